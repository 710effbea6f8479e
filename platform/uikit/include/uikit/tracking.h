// Hover tracking and cursor rectangles.
//
// A TrackingArea follows the pointer over its owner widget's bounds: entry,
// exit and, when asked, movement. It also refreshes itself whenever the
// owner's geometry changes (moved, resized, shown): right after the events
// of that change, with every other area changed meanwhile, it reads where
// the pointer is and calls the entry handler when it lies inside the
// bounds, the exit handler otherwise, so a view that moves or resizes under
// a still pointer takes the right look at once.
//
// REQUIRES: the main thread for everything.
#ifndef UIKIT_TRACKING_H
#define UIKIT_TRACKING_H

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

#include "uikit/geometry.h"

class QWidget;

namespace uikit {

// Where the pointer is on screen, asked now: on X a round trip to the
// display server, which may be busy. Counted in TrackingArea::pointerReads.
QPoint readPointer();

class TrackingArea : public QObject {
  Q_OBJECT

 public:
  // Owned by owner (a child object of it); tracksMoves adds movement.
  TrackingArea(QWidget* owner, bool tracksMoves);
  ~TrackingArea() override;

  void setEnteredHandler(std::function<void()> handler) { entered_ = std::move(handler); }
  void setExitedHandler(std::function<void()> handler) { exited_ = std::move(handler); }
  // The pointer in the owner's coordinates.
  void setMovedHandler(std::function<void(Point)> handler) { moved_ = std::move(handler); }

  // Reads the pointer now and calls the entry or the exit handler.
  void refresh();
  // No handler runs again and the owner's events are no longer watched. A
  // View detaches its areas before its QWidget part is destroyed (which
  // still sends a leave); an owner of another kind whose handlers reach
  // parts of it destroyed before that must call this in its destructor.
  void detach();
  // Whether the pointer was inside at the last entry, exit or refresh.
  bool pointerInside() const { return inside_; }
  // Refreshes so far (tests).
  int refreshCount() const { return refreshes_; }
  // Readings of the pointer so far, of every area (tests).
  static int pointerReads();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Pending;

  void refreshAt(QPoint global);
  void enter();
  void exit();

  QPointer<QWidget> owner_;
  bool tracksMoves_;
  bool inside_ = false;
  bool pending_ = false;  // waits for the next refresh pass
  int refreshes_ = 0;
  std::function<void()> entered_;
  std::function<void()> exited_;
  std::function<void(Point)> moved_;
};

// The pointer's shapes the meeting views use.
enum class Cursor { kArrow, kPointingHand };

// The cursor rectangle of widget: the pointer shows cursor over widget's
// bounds (children that set none show it too) until the next call.
void setCursor(QWidget* widget, Cursor cursor);
Cursor cursorOf(const QWidget* widget);

}  // namespace uikit

#endif  // UIKIT_TRACKING_H
