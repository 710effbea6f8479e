// A popover: a content view controller's view in a small borderless window
// beside an anchor rectangle of a view, with an arrow pointing at the anchor.
//
// The popover takes its size from the content view (its size when shown)
// and adds the arrow on the side of the anchor. Edges are named in the
// kit's top-left coordinates: kMinY puts the popover above the rectangle
// (the arrow on its top edge), kMaxY below it, kMinX to its left, kMaxX to
// its right. When the preferred side leaves the screen and the opposite one
// fits, the popover opens on the opposite side. Along its side it is moved
// to stay inside the anchor's window (when it fits) and on the screen, its
// arrow still at the anchor. A transient popover closes
// when the user presses the mouse anywhere outside it, and on Escape (the
// one shown last first); an application-defined one stays until close().
//
// The frame view fills the popover's borderless window and is the content
// view's superview: it draws the body and the arrow in white and clips
// everything in it, views added behind the content included, to that shape,
// so a view filling the frame colours the arrow too.
//
// REQUIRES: the main thread for everything. The content view controller is
// not owned (it usually owns the popover); the popover hands the content
// view back (hidden, without a parent) when it goes.
#ifndef UIKIT_POPOVER_H
#define UIKIT_POPOVER_H

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "uikit/geometry.h"

namespace uikit {

class ViewController;

// Numbered as the meeting views number them.
enum class RectEdge { kMinX = 0, kMinY = 1, kMaxX = 2, kMaxY = 3 };
enum class PopoverBehavior { kApplicationDefined = 0, kTransient = 1 };

class Popover {
 public:
  // How far the arrow reaches out of the body, and its width where it
  // leaves the body.
  static constexpr int kArrowLength = 10;
  static constexpr int kArrowWidth = 20;
  static constexpr double kCornerRadius = 6;

  Popover();
  ~Popover();
  Popover(const Popover&) = delete;
  Popover& operator=(const Popover&) = delete;

  void setContentViewController(ViewController* controller);
  ViewController* contentViewController() const { return content_; }
  void setBehavior(PopoverBehavior behavior) { behavior_ = behavior; }
  PopoverBehavior behavior() const { return behavior_; }
  // Kept for the owner; the popover opens and closes without animation.
  void setAnimates(bool animates) { animates_ = animates; }
  bool animates() const { return animates_; }

  // Shows the popover beside rect, given in view's coordinates (usually
  // view's bounds); when already shown it moves there. Nothing happens
  // without a content view controller or a view (logged).
  void showRelativeToRect(Rect rect, QWidget* view, RectEdge preferredEdge);
  bool isShown() const;
  // Hides the popover and runs the close handler; nothing when not shown.
  void close();

  // The side the popover opened on (after the screen check).
  RectEdge shownEdge() const { return edge_; }
  // Null until the popover is first shown.
  QWidget* frameView() const;
  // The frame view of the popover that view is in (view itself, when it is
  // one); null outside every popover.
  static QWidget* frameViewOf(const QWidget* view);
  // Runs after every close, by code or by a click outside.
  void setDidCloseHandler(std::function<void()> handler) { didClose_ = std::move(handler); }

 private:
  class Frame;
  friend class PopoverClicks;

  ViewController* content_ = nullptr;
  PopoverBehavior behavior_ = PopoverBehavior::kApplicationDefined;
  bool animates_ = true;
  RectEdge edge_ = RectEdge::kMinY;
  std::unique_ptr<QWidget> window_;
  Frame* frame_ = nullptr;  // in window_
  QPointer<QWidget> contentView_;
  std::function<void()> didClose_;
  uint64_t shownSerial_ = 0;
};

}  // namespace uikit

#endif  // UIKIT_POPOVER_H
