// The geometry of the meeting's video views as plain functions: the render
// view's frame for a video size, the video area the overlays follow, the
// places of the main view's overlays, the duration text and the tile's name.
//
// Frames here have their origin at the bottom left of the view (y up); a
// view converts them once, with uikit::rectFromBottomLeft. W and H are the
// view's width and height. Nothing is clamped: a view smaller than an
// overlay gives it a negative offset.
//
// Thread safety: pure functions, any thread.
#ifndef QMWINDOW_QMVIDEOLAYOUT_H
#define QMWINDOW_QMVIDEOLAYOUT_H

#include <string>

#include "uikit/geometry.h"

// Truncation toward zero to a 32-bit integer; values beyond the range are
// held at its ends and not-a-number reads 0, where a plain cast would be
// undefined.
int QMTruncate(double value);

struct QMRenderFrame {
  uikit::Rect frame;
  bool isVideo16With9 = false;
};

// The render view's frame for a video of vw x vh in a view of W x H. A
// ratio equal to 16:9 in single precision, and a size not known yet (0 x
// 0), take the full width and a 16:9 height, centred. Otherwise a video
// narrower than 16:9 takes the full height, a wider one the full width.
// One side 0 is laid out without dividing by it: height 0 gives
// (0, int(H x 0.5), int(W), 0), width 0 gives (int(W x 0.5), 0, 0, int(H)).
// A negative side is no size a picture has and reads as 0.
QMRenderFrame QMLayoutVideoRenderView(double vw, double vh, double W, double H);

// The area the picture covers, which the overlays hang from: width w,
// height h, margin m above and below, top edge t = h + m.
struct QMVideoArea {
  int w = 0;
  int h = 0;
  int m = 0;
  int t = 0;
};
// With the render view shown and not 16:9, by the video's ratio against
// the view's; otherwise the 16:9 strip of the full width.
QMVideoArea QMVideoAreaFor(double vw, double vh, double W, double H, bool rendererShown,
                           bool isVideo16With9);

// The layout switch's and the lock button's x, by whether the network icon
// (and, for the lock button, the switch) shows.
int QMLayoutSwitchX(double W, bool networkShown);
int QMLockButtonX(double W, bool networkShown, bool switchShown);

// What the main view's overlays depend on beyond the video area.
struct QMBigViewState {
  double W = 0;
  double H = 0;
  bool english = false;
  bool fullScreen = false;
  bool hubShown = false;
  bool networkShown = true;
  bool switchShown = true;
  bool toastShown = false;
};

// The overlays' frames, in the main view's coordinates unless a parent is
// named.
struct QMBigViewFrames {
  uikit::Rect avatarImage, avatarName, unusualLabel, roomLabel /* in avatarName */;
  uikit::Rect name, timer, network, beauty;
  uikit::Rect layoutSwitch, lock;
  uikit::Rect lockImage, lockLabel, lockButton;  // in lock
  uikit::Rect masterNotInMeeting, masterName;
  uikit::Rect onePersonToast, toast, permanentToast, netToast;
  uikit::Rect bottomBlack, topBlack;
  uikit::Rect bottomBar, interaction;
  uikit::Rect fullScreenButton /* in bottomBar */, hub, right;
};
QMBigViewFrames QMBigViewLayout(const QMVideoArea& area, const QMBigViewState& state);

// "%02ld:%02ld:%02ld" of whole hours (not held to two digits), minutes and
// seconds. Negative or not-a-number durations read 0.
std::string QMStringWithTimeinterval(double seconds);

// A tile's name: longer than 12 characters (grapheme clusters, so an emoji
// or an accented letter is never split) it is cut to 12 and "..." follows;
// otherwise it stays as it is.
std::string QMTileName(const std::string& name);
inline constexpr int kQMTileNameLength = 12;

#endif  // QMWINDOW_QMVIDEOLAYOUT_H
