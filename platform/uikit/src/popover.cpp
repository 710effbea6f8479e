/*
 * Shows a view controller's view in a borderless window next to an anchor, with an arrow pointing
 * at it. showRelativeToRect() picks the side, places the window and has the frame build the
 * outline that both painting and mask use. One event filter on the application closes transient
 * popovers; it holds plain pointers, which the constructor adds and the destructor must remove.
 * The content view is borrowed: showing puts it under the frame, and it has to leave before the
 * frame is deleted, since Qt deletes children with their parent.
 */
#include "uikit/popover.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "foundation/log.h"
#include "kit_internal.h"
#include "uikit/desktop.h"
#include "uikit/main_thread.h"
#include "uikit/view_controller.h"

namespace uikit {

// The body and the arrow, with the mask that clips the views in it to them.
// A child widget's mask clips on every platform; a window's does not.
class Popover::Frame : public QWidget {
 public:
  explicit Frame(QWidget* window) : QWidget(window) {}

  // body and arrowAt are in the frame's coordinates, arrowAt running along the side that carries
  // the arrow. The tip goes to the frame's outer edge, so the frame needs its final size before
  // this is called.
  void shape(QRect body, RectEdge edge, int arrowAt) {
    path_ = QPainterPath();
    path_.addRoundedRect(QRectF(body), kCornerRadius, kCornerRadius);
    const double half = kArrowWidth / 2.0;
    QPolygonF arrow;
    switch (edge) {
      case RectEdge::kMinY:  // above the anchor: the arrow hangs from the bottom
        // QRect::bottom() is the last row inside: a body 100 high at 0 has bottom() 99, and the
        // arrow's base must sit at 100 to touch it without a gap. right() below is the same.
        arrow << QPointF(arrowAt - half, body.bottom() + 1) << QPointF(arrowAt, height())
              << QPointF(arrowAt + half, body.bottom() + 1);
        break;
      case RectEdge::kMaxY:
        arrow << QPointF(arrowAt - half, body.top()) << QPointF(arrowAt, 0)
              << QPointF(arrowAt + half, body.top());
        break;
      case RectEdge::kMaxX:
        arrow << QPointF(body.left(), arrowAt - half) << QPointF(0, arrowAt)
              << QPointF(body.left(), arrowAt + half);
        break;
      case RectEdge::kMinX:
        arrow << QPointF(body.right() + 1, arrowAt - half) << QPointF(width(), arrowAt)
              << QPointF(body.right() + 1, arrowAt + half);
        break;
    }
    QPainterPath tip;
    tip.addPolygon(arrow);
    tip.closeSubpath();
    // Joined into one outline, so that the mask made from it covers body and arrow as a single
    // polygon.
    path_ = path_.united(tip);
    setMask(QRegion(path_.toFillPolygon().toPolygon()));
    update();
  }

  // The borderless, transparent window the frame fills.
  static QWidget* makeWindow() {
    auto* w = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    w->setAttribute(Qt::WA_TranslucentBackground, true);
    // Showing the popover leaves the keyboard with the window that had it.
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    return w;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path_, Qt::white);
  }

 private:
  QPainterPath path_;
};

// Closes transient popovers on a press outside them, and the one shown last
// on Escape (the key goes to the window under it: a popover never takes the
// keyboard).
class UIKIT_INTERNAL PopoverClicks : public QObject {
 public:
  static PopoverClicks* shared() { return applicationFilter<PopoverClicks>(); }
  std::vector<Popover*> popovers;
  // Counts shows over all popovers; the highest shownSerial_ marks the one shown last.
  uint64_t shows = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
      // The filter also sees the press on its way to the QWindow, which is no widget; only the
      // delivery to a widget counts.
      if (!qobject_cast<QWidget*>(watched)) return false;
      Popover* last = nullptr;
      for (Popover* p : popovers)
        if (p->behavior() == PopoverBehavior::kTransient && p->isShown() &&
            (last == nullptr || p->shownSerial_ > last->shownSerial_))
          last = p;
      if (last == nullptr) return false;
      last->close();
      // The key is eaten: one Escape closes one popover, and the widget under it does not act on
      // it too.
      return true;
    }
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    // close() runs a handler that may create or destroy popovers, so the loop walks a copy and
    // skips those that have left the list meanwhile.
    const std::vector<Popover*> now = popovers;
    for (Popover* p : now) {
      if (std::find(popovers.begin(), popovers.end(), p) == popovers.end()) continue;
      if (p->behavior() != PopoverBehavior::kTransient || !p->isShown()) continue;
      // Windows are compared, not widgets: a press on the content or the arrow keeps the popover
      // open, one in another popover's window closes it.
      if (widget->window() != p->frameView()->window()) p->close();
    }
    // The press still reaches its widget, so a click that closes a popover also does its usual
    // work.
    return false;
  }
};

Popover::Popover() {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (PopoverClicks* c = PopoverClicks::shared()) c->popovers.push_back(this);
}

Popover::~Popover() {
  if (PopoverClicks* c = PopoverClicks::shared())
    c->popovers.erase(std::remove(c->popovers.begin(), c->popovers.end(), this), c->popovers.end());
  // The view may have been moved to another parent since it was shown; then it is not this
  // popover's to detach.
  if (contentView_ != nullptr && frame_ != nullptr && contentView_->parentWidget() == frame_) {
    contentView_->hide();
    contentView_->setParent(nullptr);
  }
}

void Popover::setContentViewController(ViewController* controller) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (controller == content_) return;
  // Closed while content_ is still the old controller, which is what the close handler sees.
  if (isShown()) close();
  if (contentView_ != nullptr && frame_ != nullptr && contentView_->parentWidget() == frame_) {
    contentView_->hide();
    contentView_->setParent(nullptr);
  }
  contentView_ = nullptr;
  content_ = controller;
}

QWidget* Popover::frameView() const { return frame_; }

QWidget* Popover::frameViewOf(const QWidget* view) {
  // Starts at view itself and walks outwards. Frame has no Q_OBJECT, so qobject_cast could not
  // tell it from a plain QWidget.
  for (const QWidget* w = view; w != nullptr; w = w->parentWidget())
    if (auto* frame = dynamic_cast<const Frame*>(w)) return const_cast<Frame*>(frame);
  return nullptr;
}

bool Popover::isShown() const { return window_ != nullptr && window_->isVisible(); }

namespace {

RectEdge opposite(RectEdge e) {
  switch (e) {
    case RectEdge::kMinX:
      return RectEdge::kMaxX;
    case RectEdge::kMaxX:
      return RectEdge::kMinX;
    case RectEdge::kMinY:
      return RectEdge::kMaxY;
    case RectEdge::kMaxY:
      return RectEdge::kMinY;
  }
  return e;
}

// The frame's place for an anchor (global) and a body size.
QRect frameFor(const QRect& a, QSize body, RectEdge edge) {
  // The arrow adds its length only on the axis that leads away from the anchor.
  const int L = Popover::kArrowLength;
  const bool vertical = edge == RectEdge::kMinY || edge == RectEdge::kMaxY;
  const QSize size = vertical ? QSize(body.width(), body.height() + L)
                              : QSize(body.width() + L, body.height());
  QPoint at;
  switch (edge) {
    case RectEdge::kMinY:
      at = QPoint(a.center().x() - size.width() / 2, a.top() - size.height());
      break;
    case RectEdge::kMaxY:
      // Centred on the anchor: one at x 100 and 50 wide has its centre at 124, so a body 200 wide
      // starts at 24. The + 1 puts the frame on the first row below the anchor.
      at = QPoint(a.center().x() - size.width() / 2, a.bottom() + 1);
      break;
    case RectEdge::kMinX:
      at = QPoint(a.left() - size.width(), a.center().y() - size.height() / 2);
      break;
    case RectEdge::kMaxX:
      at = QPoint(a.right() + 1, a.center().y() - size.height() / 2);
      break;
  }
  return QRect(at, size);
}

// Checks only the axis leading away from the anchor. On the other one the frame can be slid into
// place later, without covering the anchor.
bool fitsOnAxis(const QRect& frame, const QRect& screen, RectEdge edge) {
  if (edge == RectEdge::kMinY || edge == RectEdge::kMaxY)
    return frame.top() >= screen.top() && frame.bottom() <= screen.bottom();
  return frame.left() >= screen.left() && frame.right() <= screen.right();
}

}  // namespace

void Popover::showRelativeToRect(Rect rect, QWidget* view, RectEdge preferredEdge) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (content_ == nullptr || view == nullptr) {
    foundation::log(foundation::LogLevel::kWarning,
                    "uikit: popover shown without content or anchor view");
    return;
  }
  // Made on the first show and reused by later ones.
  if (!window_) {
    window_.reset(Frame::makeWindow());
    frame_ = new Frame(window_.get());
  }
  View* content = content_->view();
  if (content->parentWidget() != frame_) {
    const QSize size = content->size();
    content->setParent(frame_);
    content->resize(size);
  }
  contentView_ = content;
  // The view's present size becomes the body's size, so content has to be sized before the popover
  // is shown.
  const QSize body = content->size();
  const QRect anchor(view->mapToGlobal(QPoint(rect.x, rect.y)), QSize(rect.width, rect.height));

  QScreen* screen = view->screen() ? view->screen() : QGuiApplication::primaryScreen();
  // With no screen the rectangle is invalid, and each check against the screen is skipped.
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
  RectEdge edge = preferredEdge;
  QRect frame = frameFor(anchor, body, edge);
  if (area.isValid() && !fitsOnAxis(frame, area, edge)) {
    const QRect other = frameFor(anchor, body, opposite(edge));
    // The side changes only if the opposite one fits; when neither does, the preferred edge stays.
    if (fitsOnAxis(other, area, opposite(edge))) {
      edge = opposite(edge);
      frame = other;
    }
  }
  // Along the edge the popover stays inside the anchor's window, when it
  // fits there, and on screen; the arrow keeps to the anchor.
  const bool vertical = edge == RectEdge::kMinY || edge == RectEdge::kMaxY;
  if (const QWidget* top = view->window(); top != nullptr && top != view) {
    const QRect inside = top->geometry();
    // In a window from 0 to 300, a frame 200 wide placed at 150 moves to 100. The width test also
    // keeps the bounds in order, which std::clamp requires.
    if (vertical && frame.width() <= inside.width())
      frame.moveLeft(std::clamp(frame.left(), inside.left(), inside.right() + 1 - frame.width()));
    if (!vertical && frame.height() <= inside.height())
      frame.moveTop(std::clamp(frame.top(), inside.top(), inside.bottom() + 1 - frame.height()));
  }
  // Done after the window's limits, so the screen wins where the two disagree.
  if (area.isValid()) {
    if (vertical && frame.width() <= area.width())
      frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width()));
    if (!vertical && frame.height() <= area.height())
      frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
  }
  edge_ = edge;

  const int L = kArrowLength;
  QRect bodyRect(QPoint(0, 0), body);
  // An arrow at the top or left needs room before the body; at the bottom or right it takes the
  // space after it.
  if (edge == RectEdge::kMaxY) bodyRect.moveTop(L);
  if (edge == RectEdge::kMaxX) bodyRect.moveLeft(L);
  // The nearest the arrow's middle may come to a corner: its base then starts where the rounding
  // ends.
  const int lo = static_cast<int>(kCornerRadius) + kArrowWidth / 2;
  // Measured from the frame's final place: a frame slid 50 to the left has its arrow 50 further
  // right, still at the anchor.
  int arrowAt = vertical ? anchor.center().x() - frame.left() : anchor.center().y() - frame.top();
  const int extent = vertical ? body.width() : body.height();
  // A side too short for both margins gets the arrow in its middle.
  arrowAt = extent >= 2 * lo ? std::clamp(arrowAt, lo, extent - lo) : extent / 2;

  window_->setGeometry(frame);
  frame_->setGeometry(QRect(QPoint(0, 0), frame.size()));
  content->setGeometry(bodyRect);
  content->show();
  // Needs the geometry set above, as the arrow's tip is taken from the frame's width and height.
  frame_->shape(bodyRect, edge, arrowAt);
  // Without a compositor the window's transparent corners would show black:
  // the window itself takes the frame's shape.
  if (hasCompositor())
    window_->clearMask();
  else
    window_->setMask(frame_->mask());
  frame_->show();
  // Showing an open popover again also makes it the latest, and so the first that Escape closes.
  if (PopoverClicks* c = PopoverClicks::shared()) shownSerial_ = ++c->shows;
  window_->show();
  window_->raise();
  // Comes after show(), which creates the native window that windowHandle() returns.
  if (QWidget* top = view->window(); top != nullptr && top->windowHandle() != nullptr &&
                                     window_->windowHandle() != nullptr)
    window_->windowHandle()->setTransientParent(top->windowHandle());
}

void Popover::close() {
  UIKIT_REQUIRE_MAIN_THREAD();
  // Closing a hidden popover does nothing, so the handler runs once for each time it was open.
  if (!isShown()) return;
  window_->hide();
  if (didClose_) {
    // Runs from a copy, after hiding: the handler may replace didClose_ or destroy the popover,
    // and no member is touched afterwards.
    const std::function<void()> handler = didClose_;
    handler();
  }
}

}  // namespace uikit
