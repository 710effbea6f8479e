#include "uikit/tracking.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <vector>

#include "foundation/queue.h"
#include "kit_internal.h"
#include "uikit/main_thread.h"

namespace uikit {

namespace {

int gPointerReads = 0;

}  // namespace

QPoint readPointer() {
  gPointerReads++;
  return QCursor::pos();
}

// The areas whose owners moved, resized or showed since the last pass. A
// page that shows brings a tracked view per row and button with it: one
// pass after those events refreshes them all from one reading of the
// pointer, where a reading each made a busy display server hold a tab's
// switch for seconds.
class UIKIT_INTERNAL TrackingArea::Pending {
 public:
  static void add(TrackingArea* area) {
    if (area->pending_) return;
    area->pending_ = true;
    std::vector<QPointer<TrackingArea>>& all = areas();
    all.push_back(area);
    if (all.size() == 1) foundation::Queue::main().async(&Pending::run);
  }

 private:
  static std::vector<QPointer<TrackingArea>>& areas() {
    static auto* all = new std::vector<QPointer<TrackingArea>>();
    return *all;
  }

  static void run() {
    std::vector<QPointer<TrackingArea>> due;
    due.swap(areas());
    bool read = false;
    QPoint at;
    for (const QPointer<TrackingArea>& area : due) {
      if (!area) continue;
      area->pending_ = false;
      if (area->owner_ == nullptr) continue;
      // Read once, and only for an area still there.
      if (!read) at = readPointer();
      read = true;
      area->refreshAt(at);
    }
  }
};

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

int TrackingArea::pointerReads() { return gPointerReads; }

void TrackingArea::refresh() {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (owner_ == nullptr) return;
  refreshAt(readPointer());
}

void TrackingArea::refreshAt(QPoint global) {
  refreshes_++;
  // The pointer itself, not the last event: nothing moved it.
  const QPoint at = owner_->mapFromGlobal(global);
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
      Pending::add(this);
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
