#include "qmparticipants/qmavrowview.h"

#include <QEvent>
#include <QPainter>
#include <QPaintEvent>

#include "qmsdk/qmtimer.h"
#include "qmsdk/qmviewutils.h"
#include "uikit/tracking.h"

QMAVRowView::QMAVRowView(QWidget* parent)
    : uikit::View(parent),
      callingProgress_(new QMNamedImageView(this)),
      callingMobileProgress_(new QMNamedImageView(this)) {
  updateOpaque();
  createTrackingArea();
}

QMAVRowView::~QMAVRowView() {
  // The timer's block points at this row.
  if (repeatingTimer_) repeatingTimer_->stopTimer();
}

void QMAVRowView::awakeFromNib() {
  callingProgress_->hide();
  callingMobileProgress_->hide();
}

bool QMAVRowView::mouseInView() const {
  if (parentWidget() == nullptr || isHidden() || !isVisible()) return false;
  const QPoint at = mapFromGlobal(uikit::readPointer());
  return visibleRegion().contains(at);
}

void QMAVRowView::createTrackingArea() {
  delete trackingArea_;
  trackingArea_ = new uikit::TrackingArea(this, false);
  trackingArea_->setEnteredHandler([this] {
    // Qt may report an entry for a row that is not on screen.
    if (mouseInView()) mouseEntered();
  });
  trackingArea_->setExitedHandler([this] { mouseExited(); });
}

void QMAVRowView::updateTrackingAreas() {
  if (mouseInView())
    mouseEntered();
  else
    mouseExited();
  createTrackingArea();
}

void QMAVRowView::setBackgroundColor(const QMColor& color) {
  if (backgroundColor_ == color) return;
  backgroundColor_ = color;
  updateOpaque();
  update();
}

// A row filled with a solid colour covers all beneath it: a repaint inside
// it draws nothing of its parents. (A clear view inside it is still drawn
// from the window down; see the member row's microphone.)
void QMAVRowView::updateOpaque() {
  setAttribute(Qt::WA_OpaquePaintEvent, !backgroundColor_ || CGColor(*backgroundColor_).alpha() == 255);
}

void QMAVRowView::paintEvent(QPaintEvent* event) {
  {
    QPainter p(this);
    p.fillRect(rect(), backgroundColor_ ? CGColor(*backgroundColor_) : QColor(Qt::white));
  }
  uikit::View::paintEvent(event);
}

bool QMAVRowView::event(QEvent* event) {
  const bool handled = uikit::View::event(event);
  switch (event->type()) {
    case QEvent::Hide:
      viewDidHide();
      break;
    case QEvent::Show:
      viewDidUnhide();
      break;
    case QEvent::ParentChange:
      viewDidMoveToWindow();
      break;
    default:
      break;
  }
  return handled;
}

void QMAVRowView::viewDidHide() { mouseExited(); }

// The tracking area's pass after the show gives the look, from the one
// reading of the pointer that serves every row shown with this one.
void QMAVRowView::viewDidUnhide() {}

void QMAVRowView::viewDidMoveToWindow() {
  if (parentWidget() != nullptr && mouseInView())
    mouseEntered();
  else if (parentWidget() == nullptr)
    mouseExited();
}

void QMAVRowView::startAnimation(QMNamedImageView* view) {
  if (repeatingTimer_) repeatingTimer_->stopTimer();
  repeatingTimer_ = std::make_unique<QMTimer>(kCallingFrameInterval, true,
                                              [this, view] { animate(view); });
  repeatingTimer_->startTimer();
  callingProgressValue_ = 1;
}

void QMAVRowView::animate(QMNamedImageView* view) {
  view->setImageNamed("meeting_calling_" + std::to_string(callingProgressValue_));
  view->show();
  callingProgressValue_ = callingProgressValue_ < 3 ? callingProgressValue_ + 1 : 0;
}

void QMAVRowView::endAnimation(QMNamedImageView* view) {
  if (repeatingTimer_) repeatingTimer_->stopTimer();
  repeatingTimer_.reset();
  view->hide();
}

void QMAVRowView::startCallingProgress() { startAnimation(callingProgress_); }
void QMAVRowView::startCallingMobileProgress() { startAnimation(callingMobileProgress_); }
void QMAVRowView::animateCallingImage() { animate(callingProgress_); }
void QMAVRowView::animateCallingMobileImage() { animate(callingMobileProgress_); }
void QMAVRowView::endCallingProgress() { endAnimation(callingProgress_); }
void QMAVRowView::endCallingMobileProgress() { endAnimation(callingMobileProgress_); }
bool QMAVRowView::isCallingAnimationRunning() const { return repeatingTimer_ != nullptr; }
