#include "qmmultiprojector/qmmultiprojectorgeometry.h"

#include <cmath>
#include <cstdio>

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
  return kQMBarSizing[0];
}

}  // namespace

std::optional<QMBarFrames> QMBarFramesFor(const QMBarVisibility& v) {
  const int open = int(v.stopDialog) + int(v.memberPanel) + int(v.callPanel);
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

bool QMTopRuleDrops(std::optional<std::pair<int, int>> version) {
  if (!version) return false;
  // Numerically newer than 10.12 means no drop.
  const auto [major, minor] = *version;
  const bool newer = major > 10 || (major == 10 && minor > 12);
  return !newer;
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
  out.y = window.height != bar.height ? window.y + window.height - bar.height : top;
  return out;
}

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
