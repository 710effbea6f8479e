/*
 * Works out sizes and positions for the bar, its panels, tips and dialogs, and formats elapsed
 * time. The functions keep no state: they read constant tables and their arguments and return
 * plain values. Bar heights come from a table row chosen by the open panel, while window placement
 * works in screen coordinates.
 */
#include "qmmultiprojector/qmmultiprojectorgeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// In each row the bar height is the panel height plus 54, for example 428 + 54 = 482, so a changed
// panel height needs its bar height changed too.
const QMBarSizingRow kQMBarSizing[kQMBarSizingCount] = {
    {QMBarPanel::kNone, 54, 0},
    {QMBarPanel::kStopDialog, 237, 183},
    {QMBarPanel::kMemberPanel, 482, 428},
    {QMBarPanel::kCallRoomView, 337, 283},
    {QMBarPanel::kCallOther, 237, 183},
};

const QMTipSizeRow kQMTipSizes[kQMTipSizeCount] = {
    {0, 185, 128}, {1, 150, 192}, {2, 275, 306}, {3, 285, 266}, {4, 350, 336},
};

namespace {

struct DialogRow {
  uikit::Rect title, desc, first, second;
};
// English first, then every other language.
const DialogRow kDialogRows[2] = {
    {{32, 126, 320, 40}, {32, 68, 320, 60}, {200, 28, 144, 32}, {40, 28, 144, 32}},
    {{32, 126, 320, 40}, {32, 88, 320, 40}, {236, 28, 104, 32}, {120, 28, 104, 32}},
};

const QMBarSizingRow& rowOf(QMBarPanel panel) {
  for (const QMBarSizingRow& row : kQMBarSizing)
    if (row.panel == panel) return row;
  // A panel with no row falls back to the first one, so kNone has to stay at the top of the table.
  return kQMBarSizing[0];
}

}  // namespace

std::optional<QMBarFrames> QMBarFramesFor(const QMBarVisibility& v) {
  const int open = int(v.stopDialog) + int(v.memberPanel) + int(v.callPanel);
  // The panels exclude each other, and with two open there is no row to choose. The caller gets
  // nullopt rather than a guess.
  if (open >= 2) return std::nullopt;
  QMBarPanel panel = QMBarPanel::kNone;
  if (v.stopDialog) panel = QMBarPanel::kStopDialog;
  if (v.memberPanel) panel = QMBarPanel::kMemberPanel;
  if (v.callPanel) panel = v.callRoomViewOnly ? QMBarPanel::kCallRoomView : QMBarPanel::kCallOther;
  const QMBarSizingRow& row = rowOf(panel);
  QMBarFrames frames;
  frames.bar = uikit::Rect{0, 0, kQMBarWidth, row.barHeight};
  if (row.panelHeight > 0) frames.panel = uikit::Rect{0, 0, kQMBarWidth, row.panelHeight};
  frames.toolStrip = uikit::Rect{0, row.panelHeight, kQMBarWidth, kQMBarToolHeight};
  return frames;
}

// True up to and including 10.12: 10.12 drops, while 10.13 and 11.0 do not. An unknown version
// does not drop either.
bool QMTopRuleDrops(std::optional<std::pair<int, int>> version) {
  if (!version) return false;
  // Numerically newer than 10.12 means no drop.
  const auto [major, minor] = *version;
  const bool newer = major > 10 || (major == 10 && minor > 12);
  return !newer;
}

namespace {
// Strict comparisons: rectangles that merely share an edge do not meet.
bool meets(const uikit::Rect& a, const uikit::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
bool inside(const uikit::Rect& r, const uikit::Rect& screen) {
  return r.x >= screen.x && r.y >= screen.y && r.x + r.width <= screen.x + screen.width &&
         r.y + r.height <= screen.y + screen.height;
}
// When high is below low, as with a page larger than the screen, low wins and the page lines up
// with the screen's origin.
int clamp(int v, int low, int high) { return high < low ? low : std::min(std::max(v, low), high); }
long overlap(const uikit::Rect& a, const uikit::Rect& b) {
  const long w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const long h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}
}  // namespace

// A page that does not touch the bar comes back unchanged, even if it is partly off the screen.
// Otherwise the two sides in x are tried first, then the place past the bar in y, and the first
// that fits the screen and clears the bar is taken.
uikit::Rect QMClearOfTheBar(uikit::Rect page, uikit::Rect bar, uikit::Rect screen, int gap) {
  if (!meets(page, bar)) return page;
  const int y = clamp(page.y, screen.y, screen.y + screen.height - page.height);
  const int x = clamp(page.x, screen.x, screen.x + screen.width - page.width);
  const uikit::Rect choices[] = {
      {bar.x - gap - page.width, y, page.width, page.height},
      {bar.x + bar.width + gap, y, page.width, page.height},
      {x, bar.y + bar.height + gap, page.width, page.height},
  };
  for (const uikit::Rect& c : choices)
    if (inside(c, screen) && !meets(c, bar)) return c;
  // No room anywhere: on the screen, covering as little of the bar as it can.
  uikit::Rect best = page;
  long least = overlap(page, bar);
  for (uikit::Rect c : choices) {
    c.x = clamp(c.x, screen.x, screen.x + screen.width - c.width);
    c.y = clamp(c.y, screen.y, screen.y + screen.height - c.height);
    // Strictly less, so on a tie the earlier choice stays, beginning with the page where it
    // already was.
    if (overlap(c, bar) < least) {
      least = overlap(c, bar);
      best = c;
    }
  }
  return best;
}

uikit::Rect QMBarWindowFrame(bool centre, uikit::Rect screen, uikit::Rect window,
                             uikit::Size bar, bool drop) {
  const int top = screen.y + screen.height - bar.height - (drop ? kQMTopRuleDrop : 0);
  uikit::Rect out{0, 0, bar.width, bar.height};
  if (centre) {
    out.x = int((screen.width - bar.width) * 0.5 + screen.x);
    out.y = top;
    return out;
  }
  out.x = window.x;
  // A height change keeps the window's upper edge in place: y 600 and height 237 with a 54 high
  // bar give 600 + 237 - 54 = 783, and both end at 837. With equal heights the bar goes to the top
  // of the screen.
  out.y = window.height != bar.height ? window.y + window.height - bar.height : top;
  return out;
}

// Fractions are cut, not rounded: 3725.9 gives 1 hour, 2 minutes and 5 seconds, "01:02:05".
// Negative or non-finite input shows as zero, and hours may grow past two digits.
std::string QMStringWithTimeInterval(double t) {
  if (!std::isfinite(t) || t < 0) t = 0;
  const long hours = long(t / 3600);
  const long minutes = long((t - double(hours) * 3600) / 60);
  const long seconds = long(t) % 60;
  char text[64];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", hours, minutes, seconds);
  return text;
}

std::optional<uikit::Size> QMTipSizeFor(int64_t type, bool english) {
  for (const QMTipSizeRow& row : kQMTipSizes)
    if (row.type == type) return uikit::Size{english ? row.englishWidth : row.otherWidth, kQMTipHeight};
  return std::nullopt;
}

uikit::Rect QMTipTextFrame(uikit::Size view, bool english) {
  return uikit::Rect{13, 9, view.width - 15, english ? 24 : 22};
}

QMDialogFrames QMDialogFramesFor(bool english, uikit::Size bounds) {
  const DialogRow& row = kDialogRows[english ? 0 : 1];
  return QMDialogFrames{row.title, row.desc, row.first, row.second,
                        uikit::Rect{bounds.width - 32, bounds.height - 32, 22, 22}};
}
