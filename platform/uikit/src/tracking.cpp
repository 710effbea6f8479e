#include "uikit/tracking.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include "uikit/main_thread.h"

namespace uikit {

TrackingArea::TrackingArea(QWidget* owner, bool tracksMoves)
    : QObject(owner), owner_(owner), tracksMoves_(tracksMoves) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (owner == nullptr) return;
  if (tracksMoves) owner->setMouseTracking(true);
  owner->installEventFilter(this);
}

TrackingArea::~TrackingArea() = default;

void TrackingArea::detach() {
  if (owner_ != nullptr) owner_->removeEventFilter(this);
  owner_ = nullptr;
  entered_ = nullptr;
  exited_ = nullptr;
  moved_ = nullptr;
}

void TrackingArea::enter() {
  inside_ = true;
  if (entered_) entered_();
}

void TrackingArea::exit() {
  inside_ = false;
  if (exited_) exited_();
}

void TrackingArea::refresh() {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (owner_ == nullptr) return;
  refreshes_++;
  // The pointer itself, not the last event: nothing moved it.
  const QPoint at = owner_->mapFromGlobal(QCursor::pos());
  if (owner_->rect().contains(at))
    enter();
  else
    exit();
}

bool TrackingArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched != owner_) return false;
  switch (event->type()) {
    case QEvent::Enter:
      enter();
      break;
    case QEvent::Leave:
      exit();
      break;
    case QEvent::MouseMove:
      if (tracksMoves_ && moved_) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        moved_(Point{p.x(), p.y()});
      }
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
      refresh();
      break;
    default:
      break;
  }
  return false;
}

void setCursor(QWidget* widget, Cursor cursor) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (widget == nullptr) return;
  widget->setCursor(cursor == Cursor::kPointingHand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

Cursor cursorOf(const QWidget* widget) {
  return widget != nullptr && widget->cursor().shape() == Qt::PointingHandCursor
             ? Cursor::kPointingHand
             : Cursor::kArrow;
}

}  // namespace uikit
