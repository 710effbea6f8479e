// A plain view: a rectangle with a layer, subviews placed by frame, and
// key-up hooks for the keys the shell's windows answer to.
//
// REQUIRES: the main thread for everything.
#ifndef UIKIT_VIEW_H
#define UIKIT_VIEW_H

#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <chrono>
#include <functional>

#include "uikit/geometry.h"
#include "uikit/layer.h"

namespace uikit {

enum class Key { kReturn, kKeypadEnter, kBackspace };

class PushButton;

// Places a widget in its parent.
void setFrame(QWidget* widget, Rect frame);
Rect frameOf(const QWidget* widget);

// The longest a repaint asked for with updateWithWindow waits: a frame of
// the meeting's video.
constexpr std::chrono::milliseconds kWindowRepaintWait{66};

// Asks for region of widget to be repainted with the next repaint of its
// window that something else asks for (a video's next frame), so both share
// one pass over the window and one flush to the screen; after
// kWindowRepaintWait without one, on its own.
void updateWithWindow(QWidget* widget, const QRegion& region);

class View : public QWidget, public Layer {
  Q_OBJECT

 public:
  explicit View(QWidget* parent = nullptr);
  ~View() override;

  void setFrame(Rect frame) { uikit::setFrame(this, frame); }
  Rect frame() const { return frameOf(this); }

  // Makes child a subview (shown, on top of the others).
  void addSubview(QWidget* child);
  // Takes this view out of its parent, keeping it alive and hidden.
  void removeFromSuperview();
  bool hasSuperview() const { return parentWidget() != nullptr; }

  // Called when Return, keypad Enter or Backspace is released in this view or
  // in a subview that does not take the release itself.
  void setKeyUpHandler(std::function<void(Key)> handler) { keyUp_ = std::move(handler); }
  // Runs the handler; false when there is none.
  bool handleKeyUp(Key key);

  // The view's default button: Return or keypad Enter pressed in this view,
  // or in a subview that does not take the key itself (a text field does
  // not), clicks it while it is enabled and shown; a held key clicks once.
  // The window or sheet the view is in does the same for a Return no view
  // took (one pressed beside this view). No other button ever takes Return,
  // the focused one included (Space presses that). Null for none. Not owned.
  void setDefaultButton(PushButton* button);
  PushButton* defaultButton() const;

  // Called after each change of the view's size, to lay its subviews out
  // for it. Empty for none.
  void setResizeHandler(std::function<void()> handler) { resized_ = std::move(handler); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  std::function<void(Key)> keyUp_;
  std::function<void()> resized_;
  QPointer<QWidget> defaultButton_;
};

// The key of a release event, if it is one of the three.
bool keyOf(const QKeyEvent* event, Key* key);

// Hands a release that a control took itself on to the nearest enclosing
// view with a key-up handler, as the release of an ignoring child would be.
void forwardKeyUp(QWidget* from, const QKeyEvent* event);

}  // namespace uikit

#endif  // UIKIT_VIEW_H
