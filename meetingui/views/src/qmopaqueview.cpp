#include "qmviews/qmopaqueview.h"

#include <QPointer>

#include "qmsdk/qmtimer.h"
#include "uikit/key_monitor.h"

QMOpaqueView::QMOpaqueView(QWidget* parent) : QMBaseView(parent, true, true) {
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  setFocusPolicy(Qt::StrongFocus);
  trackingArea()->setMovedHandler([this](uikit::Point) { viewHandle(); });
  keyMonitor_ = std::make_unique<uikit::KeyDownMonitor>([this](const QKeyEvent&) {
    viewHandle();
    return true;
  });
}

// The monitor first: no key press reaches a view being torn down.
QMOpaqueView::~QMOpaqueView() {
  keyMonitor_.reset();
  stopRightHiddenTimer();
}

void QMOpaqueView::viewHandle() {
  if (!isBigView_) return;
  if (mouseEnterHandler_) {
    const QMHandler handler = mouseEnterHandler_;
    handler();
  }
  stopRightHiddenTimer();
  startRightHiddenTimer();
}

void QMOpaqueView::startRightHiddenTimer() {
  stopRightHiddenTimer();
  // The timer's block runs on the main queue; the view may be gone by then
  // only if the timer is, which stops it first.
  QPointer<QMOpaqueView> self(this);
  timer_ = std::make_unique<QMTimer>(kIdleSeconds, false, [self] {
    if (self == nullptr) return;
    if (self->mouseExitHandler_) {
      const QMHandler handler = self->mouseExitHandler_;
      handler();
    }
  });
  timer_->startTimer();
}

void QMOpaqueView::stopRightHiddenTimer() {
  if (!timer_) return;
  timer_->stopTimer();
  timer_.reset();
}

void QMOpaqueView::mouseEntered() {
  if (!isBigView_) uikit::setCursor(this, uikit::Cursor::kPointingHand);
}

void QMOpaqueView::mouseExited() { uikit::setCursor(this, uikit::Cursor::kArrow); }
