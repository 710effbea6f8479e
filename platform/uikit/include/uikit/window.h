// A top-level window with a content view controller.
//
// Closing a window hides it (it is not destroyed); its content view goes back
// to its controller when the window is destroyed. While a sheet (an alert, a
// presented view) is up on it the window takes no input, but it can still be
// closed, the window manager's close included, and its sheets end with it. Title-bar buttons can be
// hidden one by one (the window manager is asked through the window's
// hints). A window movable by its background follows a drag that starts on
// its background or a plain View rather than a control.
//
// Without a window manager (desktop.h) nothing draws a title bar: a window
// with a title bar whose close button is not hidden then shows the kit's own
// close control in its top right corner, above its content. Without a
// compositor a transparent window is cut to what its views draw (the
// pixels at least half opaque), unless its owner set a mask of its own.
// A window that closes on Escape closes when Escape reaches it unused.
//
// REQUIRES: the main thread for everything.
#ifndef UIKIT_WINDOW_H
#define UIKIT_WINDOW_H

#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uikit/geometry.h"

class QDialog;
class QVBoxLayout;
class QMenuBar;

namespace uikit {

class ViewController;

enum class TitleBarButton { kClose, kMinimize, kZoom };

class Window : public QWidget {
  Q_OBJECT

 public:
  explicit Window(Size contentSize = Size{480, 360});
  ~Window() override;

  void setTitle(const std::string& title);
  std::string title() const;
  void setContentSize(Size size);
  Size contentSize() const;

  // The controller's view fills the window. The controller keeps owning it.
  void setContentViewController(ViewController* controller);
  ViewController* contentViewController() const { return content_; }

  // Centres the window on its screen.
  void center();
  // Puts the window beside other, its top at other's top (kept on the
  // screen), so that it covers none of it: to the right when the usable
  // part of other's screen has room there, else to the left, else centred
  // on the screen. With no other shown, centred.
  void placeBeside(const QWidget* other, int gap = 12);
  // Shows it in front of the others and makes it take the keyboard, when
  // it takes the keyboard at all.
  void makeKeyAndOrderFront();
  // A window that never takes the keyboard (a tip, a strip beside another
  // window): shown, it leaves the keyboard where it was. Takes it by
  // default.
  void setTakesKeyboard(bool takes);
  bool takesKeyboard() const { return takesKeyboard_; }
  // Hides it without closing.
  void orderOut();
  bool isKeyWindow() const;

  void setMovableByWindowBackground(bool movable) { movable_ = movable; }
  bool isMovableByWindowBackground() const { return movable_; }
  void setTitleBarButtonHidden(TitleBarButton button, bool hidden);
  bool isTitleBarButtonHidden(TitleBarButton button) const;

  // A clear colour makes the window transparent.
  void setBackgroundColor(Color color);
  Color backgroundColor() const { return background_; }

  // No title bar and no frame; with a clear background the window shows
  // only what its views draw.
  void setBorderless(bool borderless);
  bool isBorderless() const { return borderless_; }

  // Makes child a child window of this one: kept above it, and moved by as
  // much as this window moves, until removeChildWindow or either window goes.
  // A window has at most one parent; adding it to another takes it from the
  // first. Adding does not show the child; a shown child is raised. Not owned.
  void addChildWindow(Window* child);
  void removeChildWindow(Window* child);
  Window* parentWindow() const { return parent_; }
  std::vector<Window*> childWindows() const;

  // Puts the application's main menu in the window.
  void setShowsMainMenu(bool shows);
  bool showsMainMenu() const { return menuBar_ != nullptr; }

  // A window that quits on close asks the application to terminate when it
  // closes and no other such window is shown: the program's main window.
  // Off by default, so closing a dialog, a bar or a meeting's window never
  // ends the program.
  void setQuitsOnClose(bool quits) { setAttribute(Qt::WA_QuitOnClose, quits); }
  bool quitsOnClose() const { return testAttribute(Qt::WA_QuitOnClose); }

  // Called when the window is closed (by the user or by close()).
  void setWillCloseHandler(std::function<void()> handler) { willClose_ = std::move(handler); }

  // Escape pressed in a full-screen window (and not taken by a view in it)
  // ends its full screen, as the desktop does: handler ends it its own way;
  // without one the window shows normal again.
  void setFullScreenExitHandler(std::function<void()> handler) { fullScreenExit_ = std::move(handler); }

  // Escape pressed in the window (and not taken by a view in it) closes it,
  // as the window manager's close does. Off by default.
  void setClosesOnEscape(bool closes) { closesOnEscape_ = closes; }
  bool closesOnEscape() const { return closesOnEscape_; }
  // Escape pressed in the window (and not taken by a view in it) calls
  // handler instead, for a window that answers it its own way (a dialog's
  // cancel). Unset: the above.
  void setEscapeHandler(std::function<void()> handler) { escape_ = std::move(handler); }

  // The kit's close control while it is shown, else null.
  QWidget* closeControl() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Without a window manager, the kit sizes a full-screen window to its
  // screen and puts it back where it was after.
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend class BackgroundDrag;
  friend class ShapeFollower;
  friend class SheetBlock;
  friend void showSheet(Window* host, QDialog* sheet);
  friend void endSheet(QDialog* sheet);
  void applyFlags();
  // The sheet shown on top, or null.
  QDialog* frontSheet();
  // The kit's close control shown, placed and on top, or hidden.
  void updateCloseControl();
  // The shape of a transparent window without a compositor, on the next
  // turn of the event loop.
  void scheduleShape();
  void updateShape();

  QVBoxLayout* layout_;
  QMenuBar* menuBar_ = nullptr;
  ViewController* content_ = nullptr;
  QWidget* contentView_ = nullptr;
  bool movable_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
  unsigned hiddenButtons_ = 0;
  bool borderless_ = false;
  QPointer<Window> parent_;
  std::vector<QPointer<Window>> children_;
  Color background_ = Color::white();
  std::function<void()> willClose_;
  std::function<void()> fullScreenExit_;
  std::function<void()> escape_;
  std::vector<QPointer<QDialog>> sheets_;
  bool closesOnEscape_ = false;
  bool takesKeyboard_ = true;
  QWidget* closeControl_ = nullptr;
  bool shapeScheduled_ = false;
  // The mask the kit set for the transparency, to tell it from an owner's.
  QRegion kitMask_;
  // Where the window was before the kit made it cover its screen.
  QRect normalFrame_;
};

// The window that widget is in, when it is one of the kit's.
Window* windowOf(const QWidget* widget);

// A window frame given from the bottom left of its screen (as the meeting
// layouts are written) as a top-left frame on window's screen; on a screen
// too small for it, its top left corner stays on the usable part, title and
// close controls included.
Rect windowFrameOnScreen(const QWidget* window, Rect frame);

class WindowController {
 public:
  WindowController();
  virtual ~WindowController();
  WindowController(const WindowController&) = delete;
  WindowController& operator=(const WindowController&) = delete;

  // Builds the window on first use: loadWindow(), then windowDidLoad().
  Window* window();
  bool isWindowLoaded() const { return window_ != nullptr; }
  // Brings the window to the front as key window.
  void showWindow();
  void close();

 protected:
  virtual std::unique_ptr<Window> loadWindow();
  virtual void windowDidLoad() {}

 private:
  std::unique_ptr<Window> window_;
  bool loading_ = false;
};

}  // namespace uikit

#endif  // UIKIT_WINDOW_H
