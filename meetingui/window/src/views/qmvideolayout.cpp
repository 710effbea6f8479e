/*
 * Computes where the meeting window puts the video and its controls, and formats the elapsed time
 * and tile names; no state is kept. Frames count from the bottom left, so a larger y is higher.
 * QMVideoAreaFor comes first and gives the picture's size, the band m under it and its top edge t;
 * QMBigViewLayout then hangs the controls from these and the view's size.
 */
#include "qmwindow/qmvideolayout.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <cmath>
#include <cstdio>
#include <limits>

// Cuts toward zero, 2.9 to 2 and -2.9 to -2. Casting NaN or a value outside int's range is
// undefined in C++, so those are caught first.
int QMTruncate(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(value);
}

namespace {

constexpr double kRatio16x9 = 16.0 / 9.0;

// Full width and 9/16 of it high: 1280 by 800 gives height 720 at y 40. A lower view makes y
// negative.
QMRenderFrame rule16x9(double W, double H) {
  const int fh = QMTruncate(W * 9 * 0.0625);
  return {{0, QMTruncate((H - fh) * 0.5), QMTruncate(W), fh}, true};
}

uikit::Rect rect(double x, double y, double w, double h) {
  return {QMTruncate(x), QMTruncate(y), QMTruncate(w), QMTruncate(h)};
}

}  // namespace

QMRenderFrame QMLayoutVideoRenderView(double vw, double vh, double W, double H) {
  // The negated test also catches NaN, which vw <= 0 would let through.
  if (!(vw > 0)) vw = 0;
  if (!(vh > 0)) vh = 0;
  if (vw == 0 && vh == 0) return rule16x9(W, H);
  // The ratio is infinite or zero on one side; spelled out so nothing
  // divides by zero or turns infinity into an integer.
  if (vh == 0) return {{0, QMTruncate(H * 0.5), QMTruncate(W), 0}, false};
  if (vw == 0) return {{QMTruncate(W * 0.5), 0, 0, QMTruncate(H)}, false};
  const double r = vw / vh;
  // Compared as floats, so a ratio off only in a double's last digits still counts as 16:9.
  if (static_cast<float>(r) == static_cast<float>(kRatio16x9)) return rule16x9(W, H);
  int fw = 0;
  int fh = 0;
  // 16:9 decides the side here, not W / H. In 1280 by 720 a square video becomes 720 by 720 at x
  // 280, a 2:1 one 1280 by 640 at y 40.
  if (r < kRatio16x9) {
    fh = QMTruncate(H);
    fw = QMTruncate(r * fh);
  } else {
    fw = QMTruncate(W);
    fh = QMTruncate(fw / r);
  }
  return {{QMTruncate((W - fw) * 0.5), QMTruncate((H - fh) * 0.5), fw, fh}, false};
}

QMVideoArea QMVideoAreaFor(double vw, double vh, double W, double H, bool rendererShown,
                           bool isVideo16With9) {
  QMVideoArea a;
  if (!(vw > 0)) vw = 0;
  if (!(vh > 0)) vh = 0;
  if (rendererShown && !isVideo16With9 && (vw > 0 || vh > 0)) {
    if (vh == 0) {
      a.w = QMTruncate(W);
      a.h = 0;
    } else if (vw == 0) {
      a.h = QMTruncate(H);
      a.w = 0;
    } else {
      // Here the view's own shape decides: r = 2 in 1280 by 720 gives 1280 <= 1440, so w 1280, h
      // 640, then m 40 and t 680.
      const double r = vw / vh;
      // W / H <= r without dividing by a zero height.
      if (W <= r * H) {
        a.w = QMTruncate(W);
        a.h = QMTruncate(a.w / r);
      } else {
        a.h = QMTruncate(H);
        a.w = QMTruncate(a.h * r);
      }
    }
  } else {
    a.w = QMTruncate(W);
    a.h = QMTruncate(W * 9 * 0.0625);
  }
  a.m = QMTruncate((H - a.h) * 0.5);
  a.t = a.h + a.m;
  return a;
}

int QMLayoutSwitchX(double W, bool networkShown) {
  return QMTruncate(W - (networkShown ? 220 : 172));
}

// The button is 80 wide. Beside the switch it ends 24 before it, at W - 244 against W - 220; alone
// it ends where the switch would.
int QMLockButtonX(double W, bool networkShown, bool switchShown) {
  if (networkShown) return QMTruncate(W - (switchShown ? 324 : 140));
  return QMTruncate(W - (switchShown ? 276 : 92));
}

QMBigViewFrames QMBigViewLayout(const QMVideoArea& a, const QMBigViewState& s) {
  const double W = s.W;
  const double H = s.H;
  const int t = a.t;
  const int m = a.m;
  QMBigViewFrames f;
  f.avatarImage = rect((W - 180) * 0.5, (H - 180) * 0.5, 180, 180);
  f.avatarName = rect((W - 160) * 0.5, (H - 160) * 0.5, 160, 160);
  const double u = s.english ? 300 : 250;
  f.unusualLabel = rect((W - u) * 0.5, (H - 290) * 0.5, u, 40);
  f.roomLabel = {30, 29, 140, 80};
  f.name = {14, t - 38, 400, 24};
  f.timer = rect(W * 0.5 - 30, t - 34, 100, 20);
  f.network = rect(W - 35, t - 35, 24, 24);
  // Left of the network icon, on its line.
  f.beauty = rect(W - 63, t - 35, 24, 24);
  f.layoutSwitch = {QMLayoutSwitchX(W, s.networkShown), t - 40, 160, 28};
  f.lock = {QMLockButtonX(W, s.networkShown, s.switchShown), t - 40, 80, 28};
  f.lockImage = {8, 7, 14, 14};
  f.lockLabel = {20, 1, 56, 24};
  f.lockButton = {0, 0, 80, 28};
  f.masterNotInMeeting = rect(0, 300, W, 42);
  f.masterName = rect(0, 260, W, 30);
  f.toast = rect(0, t - 40, W, 40);
  // The alone prompt stays up until someone comes: it sits below the top
  // row, so the name, the timer and the pin control stay readable.
  f.onePersonToast = rect(0, t - 80, W, 40);
  f.permanentToast = f.toast;
  f.netToast = s.toastShown ? rect(0, t - 80, W, 40) : f.toast;
  f.bottomBlack = {0, 0, a.w, m};
  f.topBlack = {0, t, a.w, m};
  // The interaction frame starts 2 above the bar's bottom in all three cases, so the two move
  // together; the hub's height of 82 lifts both.
  if (!s.fullScreen) {
    f.bottomBar = rect(0, 0, W, 60);
    f.interaction = {6, 2, 353, 700};
  } else if (!s.hubShown) {
    f.bottomBar = rect(0, m, W, 60);
    f.interaction = {6, m + 2, 353, 700};
  } else {
    f.bottomBar = rect(0, 82, W, 60);
    f.interaction = {6, 84, 353, 700};
  }
  f.fullScreenButton = rect(W - 58, 0, 52, 52);
  f.hub = rect(0, 0, W, 82);
  // Integer division toward zero, as C's.
  f.right = rect(W - 224, (t - 604) / 2 + 20, 224, 594);
  return f;
}

std::string QMStringWithTimeinterval(double s) {
  if (!(s > 0)) s = 0;
  // 3725.9 gives 1, 2 and 5, printed 01:02:05. Hours don't wrap at 24, and 100 hours print three
  // digits.
  const long hours = static_cast<long>(QMTruncate(s / 3600));
  const long minutes = static_cast<long>(QMTruncate((s - hours * 3600.0) / 60));
  const long seconds = static_cast<long>(QMTruncate(s)) % 60;
  char text[48];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", hours, minutes, seconds);
  return text;
}

std::string QMTileName(const std::string& name) {
  const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int clusters = 0;
  qsizetype cut = -1;
  while (finder.toNextBoundary() != -1) {
    ++clusters;
    if (clusters == kQMTileNameLength) cut = finder.position();
    // Cut only once a further cluster turns up, so a name of exactly kQMTileNameLength clusters
    // comes back whole, and no cluster is split.
    if (clusters > kQMTileNameLength) return text.left(cut).toStdString() + "...";
  }
  return name;
}
