// The fixed geometry of the sharing bar, its dialog and its tips: frames
// are (x, y, width, height) with the origin at the bottom left, as the bar
// lays its children out; uikit::rectFromBottomLeft turns them into the
// kit's top-left frames. The tables are data; one function reads each.
//
// Thread safety: plain functions and constant tables, any thread.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORGEOMETRY_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORGEOMETRY_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "uikit/geometry.h"

// ---- The bar's sizing: which panel is open decides its height.
enum class QMBarPanel { kNone, kStopDialog, kMemberPanel, kCallRoomView, kCallOther };

struct QMBarSizingRow {
  QMBarPanel panel;
  int barHeight;
  int panelHeight;  // 0: no panel frame
};
inline constexpr size_t kQMBarSizingCount = 5;
extern const QMBarSizingRow kQMBarSizing[kQMBarSizingCount];

inline constexpr int kQMBarWidth = 360;
inline constexpr int kQMBarToolHeight = 54;

// What is visible when the bar sizes itself.
struct QMBarVisibility {
  bool stopDialog = false;
  bool memberPanel = false;
  bool callPanel = false;
  // Inside the call panel: the room view shown and the person dialog hidden.
  bool callRoomViewOnly = false;
};

struct QMBarFrames {
  uikit::Rect bar;
  std::optional<uikit::Rect> panel;
  uikit::Rect toolStrip;
};

// The frames of the first matching row; nullopt (keep everything) when two
// or more panels are visible.
std::optional<QMBarFrames> QMBarFramesFor(const QMBarVisibility& visible);

// ---- Placement at the top of the screen.
// True when the bar goes 24 points lower: the system version "%d.%d" is not
// newer than "10.12" (numeric comparison). Without a version, no drop; this
// platform reports none, so it takes the newer-system branch.
bool QMTopRuleDrops(std::optional<std::pair<int, int>> systemVersion);
inline constexpr int kQMTopRuleDrop = 24;

// Where a floating page window (the invite page, the share confirmation)
// stands so that it leaves the sharing bar and its open panel uncovered,
// all in the screen's top-left coordinates: page where it is when it does
// not meet bar; otherwise beside the bar, on the left when there is room,
// else on the right, else under it, kept gap apart and on screen; when none
// fits, the place on screen that covers the least of the bar.
uikit::Rect QMClearOfTheBar(uikit::Rect page, uikit::Rect bar, uikit::Rect screen, int gap = 12);

// The window's next frame for a bar of size barSize. centre: centred at the
// top of screen. Otherwise x stays; a height change keeps the window's top
// edge, an equal height returns to the top of the screen.
uikit::Rect QMBarWindowFrame(bool centre, uikit::Rect screen, uikit::Rect window,
                             uikit::Size barSize, bool drop);

// ---- The share timer's text: "%02ld:%02ld:%02ld" of t seconds.
std::string QMStringWithTimeInterval(double seconds);

// ---- The tips popover: width by type and language, 36 high.
struct QMTipSizeRow {
  int64_t type;
  int englishWidth;
  int otherWidth;
};
inline constexpr size_t kQMTipSizeCount = 5;
extern const QMTipSizeRow kQMTipSizes[kQMTipSizeCount];
inline constexpr int kQMTipHeight = 36;
// nullopt for a type outside the table (the view keeps its frame).
std::optional<uikit::Size> QMTipSizeFor(int64_t type, bool english);
// The tip's text field in a view of that size.
uikit::Rect QMTipTextFrame(uikit::Size view, bool english);

// ---- The dialog view's children, by language.
struct QMDialogFrames {
  uikit::Rect title;
  uikit::Rect desc;
  uikit::Rect firstButton;
  uikit::Rect secondButton;
  uikit::Rect closeButton;
};
QMDialogFrames QMDialogFramesFor(bool english, uikit::Size bounds);

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORGEOMETRY_H
