/*
 * Shows a small bar near the top of the primary screen while something is shared, with a name, the
 * running time and a stop button. The controller's setupView builds the bar on the first call and
 * on later calls only sets the time back to zero. A one-second timer in the view refreshes the
 * label from a monotonic clock. The stop button ends the timer, posts the stop notification and
 * closes the window; any other close reaches the timer through the window's close handler.
 */
#include "qmviews/qmsharenotify.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <cinttypes>
#include <cmath>

#include "nex/nexclock.h"
#include "qmauxviews_internal.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"

namespace {

using qmviews::hex;
using qmviews::kRegularFont;

struct BarFrames {
  uikit::Rect name, sharing;
};

}  // namespace

QMShareNotifyDialogView::QMShareNotifyDialogView(QWidget* parent) : QMRoundView(parent) {}

QMShareNotifyDialogView::~QMShareNotifyDialogView() { stopTimer(); }

void QMShareNotifyDialogView::setupView() {
  setBackgroundColor(hex("#000000", 0.6), hex("#000000", 0.6), 5);
  shareBarIconBackView_ = new QMRoundView(this);
  shareBarIconBackView_->setBackgroundColor(hex("#FFFFFF", 0.12), hex("#FFFFFF", 0.12), 90);
  shareImage_ = new uikit::ImageView(shareBarIconBackView_);
  shareImage_->setImage(QMViewsImage("conf_share_notify_icon"));
  shareTextFielw_ =
      qmviews::plainLabel(this, std::string(), "PingFangSC-Semibold", 14, hex("#FFFFFF", 0.8));
  sharingLabel_ =
      qmviews::plainLabel(this, QMViewsText("SHARE_ING"), kRegularFont, 14, hex("#FFFFFF", 0.6));
  shareTimerLabel_ = qmviews::plainLabel(this, "00:00:00", kRegularFont, 14, hex("#FFFFFF", 0.6));
  stopShareButton_ = new QMRoundButton(this);
  stopShareButton_->setBorderColor(hex("#F04631", 0.6), hex("#F04631", 0.6), hex("#FFFFFF", 1),
                                   QMFontUtils::fontWithName("PingFangSC-Medium", 12), 13,
                                   QMViewsText("STOP_SHARE"));
  stopShareButton_->setObjectName("shareBarStopButton");
  QObject::connect(stopShareButton_, &QPushButton::clicked, this, [this] { stopButtonPressed(); });
  layoutSubviews();
  // The time runs from this call and not from the moment the bar appears on screen.
  startTimer();
}

void QMShareNotifyDialogView::resizeEvent(QResizeEvent*) { layoutSubviews(); }

void QMShareNotifyDialogView::layoutSubviews() {
  if (!shareBarIconBackView_) return;
  const bool english = QMViewsIsEnglish();
  qmviews::placeFromBottomLeft(shareBarIconBackView_, {6, 14, 24, 24});
  // Relative to the round background, its parent, and centred there: 5 + 14 + 5 and 6 + 12 + 6
  // both make 24.
  qmviews::placeFromBottomLeft(shareImage_, {5, 6, 14, 12});
  const BarFrames f = english ? BarFrames{{33, 19, 57, 24}, {75, 19, 100, 24}}
                              : BarFrames{{33, 19, 57, 22}, {85, 19, 78, 22}};
  qmviews::placeFromBottomLeft(shareTextFielw_, f.name);
  qmviews::placeFromBottomLeft(sharingLabel_, f.sharing);
  // Either frame ends before the stop button at 231: 163 + 67 = 230 in English and 160 + 67 = 227
  // otherwise.
  qmviews::placeFromBottomLeft(
      shareTimerLabel_, english ? uikit::Rect{163, 20, 67, 20} : uikit::Rect{160, 20, 67, 20});
  qmviews::placeFromBottomLeft(stopShareButton_, {231, 12, 72, 28});
}

// Drops the fraction and splits the rest: 3725.9 becomes 3725, which is 1 hour, 125 / 60 = 2
// minutes and 5 seconds, so "01:02:05". Two digits are a minimum and not a limit: 100 hours give
// "100:00:00".
std::string QMShareNotifyDialogView::stringWithTimeinterval(double seconds) {
  // Negative values and NaN count as zero; NaN must not reach the cast to an integer.
  if (!(seconds > 0)) seconds = 0;
  const int64_t whole = static_cast<int64_t>(seconds);
  const int64_t hours = whole / 3600;
  const int64_t minutes = (whole - hours * 3600) / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ":%02" PRId64, hours, minutes,
                whole % 60);
  return text;
}

void QMShareNotifyDialogView::startTimer() {
  // Stopping also clears start_, so a call while the timer runs counts from zero again.
  if (timer_) stopTimer();
  if (!start_) start_ = nex::CurrentClock().MonotonicNs();
  timer_ = std::make_unique<QMTimer>(1.0, true, [this] { showIncrTimerLabel(); });
  timer_->startTimer();
}

void QMShareNotifyDialogView::stopTimer() {
  // The stop button, the close handler and the destructor can all come here for the same share;
  // after the first one the others find no timer and return.
  if (!timer_) return;
  timer_->stopTimer();
  timer_.reset();
  start_.reset();
  end_.reset();
}

// The time is worked out from the start on each tick and not by adding one, so late ticks add up
// to no error: 65.2 seconds after the start the label reads "00:01:05". A monotonic clock also
// keeps it steady when the system time is changed.
void QMShareNotifyDialogView::showIncrTimerLabel() {
  end_ = nex::CurrentClock().MonotonicNs();
  const double seconds = start_ ? static_cast<double>(*end_ - *start_) / 1e9 : 0;
  shareTimerLabel_->setStringValue(stringWithTimeinterval(seconds));
}

void QMShareNotifyDialogView::stopButtonPressed() {
  stopTimer();
  qmnotify::post<qmnotify::StopShareInternal>();
  // Closing calls stopTimer once more through the controller's handler, where it has nothing left
  // to do.
  if (uikit::Window* win = uikit::windowOf(this)) win->close();
}

void QMShareNotifyView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Source mode replaces pixels together with their alpha. In the default mode the transparent
  // fill would change nothing, and the half-clear black would blend with what was there before.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 5, 5);
  painter.fillPath(path, CGColor(hex("#000000", 0.6)));
}

// ---- The window

QMShareNotifyWindowController::QMShareNotifyWindowController(
    const std::string& /*nibName*/, const std::optional<std::string>& displayName)
    : displayName_(displayName) {}

std::unique_ptr<uikit::Window> QMShareNotifyWindowController::loadWindow() {
  return std::make_unique<uikit::Window>(
      uikit::Size{QMShareNotifyDialogView::kWidth, QMShareNotifyDialogView::kHeight});
}

void QMShareNotifyWindowController::windowDidLoad() {
  uikit::Window* win = window();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The screen's own origin is added because it need not be 0, 0: on a primary screen that
    // starts at x 1920 the bar is centred within that screen. Without a primary screen the window
    // stays where it is.
    const QRect s = screen->geometry();
    // The design's origin is the bottom left, 56 below the screen's top.
    win->setGeometry(s.x() + (s.width() - QMShareNotifyDialogView::kWidth) / 2,
                     s.y() + kTopOffset - win->height(), win->width(), win->height());
  }
  win->setMovableByWindowBackground(true);
}

void QMShareNotifyWindowController::setupView() {
  // The view outlives a close, so a later share takes this short way. The label is reset by hand
  // because the first tick comes only after a second.
  if (view_) {
    view_->shareTimerLabel()->setStringValue("00:00:00");
    view_->startTimer();
    return;
  }
  uikit::Window* win = window();
  QMLogInfo(qmviews::kModule, "window not null");
  view_ = new QMShareNotifyDialogView(win);
  view_->setGeometry(0, 0, QMShareNotifyDialogView::kWidth, QMShareNotifyDialogView::kHeight);
  view_->setupView();
  view_->shareTextFielw()->setStringValue(
      StringUtils::stringWithAvailableWidth(displayName_.value_or(std::string()), 4));
  win->setBorderless(true);
  win->setBackgroundColor(uikit::Color::clear());
  // Above other windows, without taking the keyboard. On X11 the bar is
  // left to no window manager, so it shows on every desktop; elsewhere it
  // is an ordinary window kept on top.
  win->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Qt hides a visible widget when its window flags change, so these are set while the bar is
  // being built.
  win->setWindowFlag(Qt::X11BypassWindowManagerHint, true);
  win->setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
  win->setAttribute(Qt::WA_ShowWithoutActivating, true);
  // However it closes, the share time stops with the bar.
  win->setWillCloseHandler([this] {
    if (view_) view_->stopTimer();
  });
}
