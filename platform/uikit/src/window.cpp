/*
 * Builds the kit's top-level window on a plain Qt widget and keeps the sheets that lie over it.
 * Event filters set up by the constructor see events before their widgets do: they drag windows by
 * the background, hold back input under a sheet and follow views that show or hide in a shaped
 * window. A clear window without a compositor takes its shape from a rendering of itself,
 * recomputed from a queued call. Without a window manager the window shows its own close control
 * and sets its full-screen frame itself. The content view is only lent by its controller, so the
 * window lets it go instead of deleting it.
 */
#include "uikit/window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>

#include "foundation/log.h"
#include "kit_internal.h"
#include "qt_convert.h"
#include "uikit/application.h"
#include "uikit/desktop.h"
#include "uikit/image_view.h"
#include "uikit/main_thread.h"
#include "uikit/view_controller.h"

namespace uikit {

// A view shown or hidden in a transparent window without a compositor
// changes the window's shape.
class UIKIT_INTERNAL ShapeFollower : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (t != QEvent::Show && t != QEvent::Hide) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A window's own show goes through showEvent; only the widgets inside it matter here.
    if (widget == nullptr || widget->isWindow()) return false;
    auto* window = qobject_cast<Window*>(widget->window());
    // An empty kitMask_ means the kit has set no shape, so there is none to bring up to date. The
    // update is queued, which also lets the widget handle this event first.
    if (window != nullptr && window->background_.isClear() && !window->kitMask_.isEmpty()) window->scheduleShape();
    return false;
  }
};

// Moves a window by a drag that starts on its background.
class UIKIT_INTERNAL BackgroundDrag : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease)
      return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    Window* window = windowOf(widget);
    if (window == nullptr || !window->movable_) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (t == QEvent::MouseButtonPress) {
      if (mouse->button() != Qt::LeftButton || !isBackground(widget)) return false;
      // If the window system takes over the move, dragging_ stays false and the manual path below
      // is not used.
      if (window->windowHandle() && window->windowHandle()->startSystemMove()) return true;
      window->dragging_ = true;
      // The pointer's distance from the window's corner, kept for the whole drag: a press at (350,
      // 220) on a window at (300, 200) gives (50, 20), and a move to (400, 260) then puts the
      // window at (350, 240). Both pos() and move() count the frame, so the window does not jump
      // at the start.
      window->dragOffset_ = mouse->globalPosition().toPoint() - window->pos();
      return true;
    }
    // Moves and releases that follow a press on a control belong to that control and pass through.
    if (!window->dragging_) return false;
    if (t == QEvent::MouseMove) {
      window->move(mouse->globalPosition().toPoint() - window->dragOffset_);
    } else if (mouse->button() == Qt::LeftButton) {
      window->dragging_ = false;
    }
    return true;
  }

 private:
  // The window itself, plain views, labels and pictures; not controls.
  static bool isBackground(QWidget* w) {
    // The exact meta-object is compared for View, so a subclass with its own Q_OBJECT, which may
    // want its presses, is no background. The casts let subclasses of the other types match.
    const QMetaObject* m = w->metaObject();
    return qobject_cast<Window*>(w) != nullptr || m == &View::staticMetaObject ||
           qobject_cast<QLabel*>(w) != nullptr || qobject_cast<ImageView*>(w) != nullptr;
  }
};

// Keeps the input of a window under a sheet from it and hands the window's
// activation on to the sheet, as Qt does for the parent of a window-modal
// dialog. A close is not input: it still reaches the window.
class UIKIT_INTERNAL SheetBlock : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (!isInput(t) && t != QEvent::WindowActivate) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    Window* window = widget != nullptr ? windowOf(widget) : nullptr;
    // A sheet is a top-level dialog and not a Window, so windowOf gives null for the widgets in it
    // and their input passes.
    QDialog* sheet = window != nullptr ? window->frontSheet() : nullptr;
    if (sheet == nullptr) return false;
    if (t == QEvent::WindowActivate) {
      // Qt sends WindowActivate on to child widgets too; only the window's own is acted on. The
      // call is queued so that this activation finishes first, and with the sheet as its context
      // it is dropped if the sheet is deleted before then.
      if (widget == window)
        QMetaObject::invokeMethod(
            sheet,
            [sheet] {
              sheet->raise();
              sheet->activateWindow();
            },
            Qt::QueuedConnection);
      return false;
    }
    // Accepted, the override keeps the key from the window's shortcuts too.
    if (t == QEvent::ShortcutOverride) event->accept();
    return true;
  }

 private:
  // Leave and HoverLeave are not listed, so a control that was under the pointer when the sheet
  // came up can still lose its highlight.
  static bool isInput(QEvent::Type t) {
    switch (t) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
      case QEvent::Enter:
      case QEvent::HoverEnter:
      case QEvent::HoverMove:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }
};

namespace {

// The close control the kit draws where no title bar does: a grey disc
// with a cross, darker under the pointer.
class CloseControl : public QAbstractButton {
 public:
  static constexpr int kSize = 20;
  static constexpr int kInset = 6;

  explicit CloseControl(QWidget* parent) : QAbstractButton(parent) {
    setObjectName("uikitCloseControl");
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    // A click on the control must not take the focus from a field in the window.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName("close");
    // Makes Qt repaint the control when the pointer enters or leaves, which the colour choice in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover, true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hot = underMouse() || isDown();
    p.setPen(Qt::NoPen);
    p.setBrush(hot ? QColor(0x1F, 0x38, 0x58, 0xC0) : QColor(0x1F, 0x38, 0x58, 0x40));
    // Inset by half a pixel, the disc spans 0.5 to 19.5 of the 20 pixels and its smoothed edge is
    // not cut off.
    p.drawEllipse(QRectF(0.5, 0.5, kSize - 1, kSize - 1));
    QPen cross(hot ? Qt::white : QColor(0x1F, 0x38, 0x58, 0xE0));
    cross.setWidthF(1.6);
    cross.setCapStyle(Qt::RoundCap);
    p.setPen(cross);
    // The cross runs from 6.4 to 13.6; the two add up to kSize, which keeps it centred.
    const double a = kSize * 0.32, b = kSize * 0.68;
    p.drawLine(QPointF(a, a), QPointF(b, b));
    p.drawLine(QPointF(a, b), QPointF(b, a));
  }
};

}  // namespace

void showSheet(Window* host, QDialog* sheet) {
  UIKIT_REQUIRE_MAIN_THREAD();
  // Qt's own modality stays off because SheetBlock does the blocking, guided by sheets_. The sheet
  // is therefore listed before it is shown.
  sheet->setWindowModality(Qt::NonModal);
  host->sheets_.push_back(sheet);
  sheet->show();
  sheet->raise();
  sheet->activateWindow();
}

void endSheet(QDialog* sheet) {
  UIKIT_REQUIRE_MAIN_THREAD();
  Window* host = qobject_cast<Window*>(sheet->parentWidget());
  // Asked before hide(), which gives the activation up. The host takes the keyboard back only if
  // this sheet had it and no other sheet is showing, so a sheet that ends in the background does
  // not pull the user out of another window.
  const bool hadKeyboard = sheet->isActiveWindow();
  sheet->hide();
  // Deferred, since the call may come from a handler of a button inside this dialog.
  sheet->deleteLater();
  if (host != nullptr && hadKeyboard && host->isVisible() && host->frontSheet() == nullptr)
    host->activateWindow();
}

// The newest visible sheet wins. Entries that have become null are swept only when none is
// visible; a hidden sheet that is not yet deleted stays listed but is passed over.
QDialog* Window::frontSheet() {
  for (auto it = sheets_.rbegin(); it != sheets_.rend(); ++it)
    if (QDialog* d = *it; d != nullptr && d->isVisible()) return d;
  sheets_.erase(std::remove(sheets_.begin(), sheets_.end(), nullptr), sheets_.end());
  return nullptr;
}

Window* windowOf(const QWidget* widget) {
  if (widget == nullptr) return nullptr;
  return qobject_cast<Window*>(widget->window());
}

Rect windowFrameOnScreen(const QWidget* window, Rect frame) {
  const QScreen* screen = window != nullptr ? window->screen() : nullptr;
  if (screen == nullptr) return frame;
  const QRect area = screen->geometry();
  Rect r = rectFromBottomLeft(frame, area.height());
  r.x += area.x();
  r.y += area.y();
  const QRect usable = screen->availableGeometry();
  // QRect::right() is the last pixel inside, hence the + 1. With a usable range of 0 to 1919 a
  // frame 300 wide may start at 1620 at most. For one 2000 wide the limit would be -80; the max
  // lifts it to 0, because std::clamp needs an upper bound not below the lower, and the frame then
  // starts at the left edge.
  r.x = std::clamp(r.x, usable.left(), std::max(usable.left(), usable.right() + 1 - r.width));
  r.y = std::clamp(r.y, usable.top(), std::max(usable.top(), usable.bottom() + 1 - r.height));
  return r;
}

Window::Window(Size contentSize) : QWidget(nullptr, Qt::Window) {
  UIKIT_REQUIRE_MAIN_THREAD();
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  resize(contentSize.width, contentSize.height);
  setQuitsOnClose(false);
  applyFlags();
  setBackgroundColor(Color::white());
  // Qt asks the filter installed last first, so the order of these calls decides which one sees an
  // event before the others.
  applicationFilter<BackgroundDrag>();
  applicationFilter<ShapeFollower>();
  // After the drag, so that a window under a sheet does not move either.
  applicationFilter<SheetBlock>();
}

Window::~Window() {
  // The content view belongs to its controller.
  if (QWidget* v = contentView_) {
    layout_->removeWidget(v);
    v->hide();
    // Left as a child, the view would be deleted by QWidget's destructor.
    v->setParent(nullptr);
  }
}

void Window::setTitle(const std::string& title) {
  UIKIT_REQUIRE_MAIN_THREAD();
  setWindowTitle(toQString(title));
}

std::string Window::title() const { return toUtf8(windowTitle()); }

void Window::setContentSize(Size size) {
  UIKIT_REQUIRE_MAIN_THREAD();
  resize(size.width, size.height);
}

Size Window::contentSize() const { return Size{width(), height()}; }

void Window::setContentViewController(ViewController* controller) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (controller == content_) return;
  if (QWidget* old = contentView_) {
    layout_->removeWidget(old);
    old->hide();
    old->setParent(nullptr);
  }
  content_ = controller;
  contentView_ = nullptr;
  if (controller == nullptr) return;
  // May load the view at this point and so run the controller's loadView and viewDidLoad.
  View* view = controller->view();
  contentView_ = view;
  // The view can go before the window does, along with its controller. The comparison matters
  // because the connection of a view replaced earlier is still there, and its end must not clear
  // the current one.
  QObject::connect(view, &QObject::destroyed, this, [this, view] {
    if (contentView_ == view) {
      contentView_ = nullptr;
      content_ = nullptr;
    }
  });
  layout_->addWidget(view);
  view->show();
  updateCloseControl();
}

void Window::center() {
  UIKIT_REQUIRE_MAIN_THREAD();
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (s == nullptr) return;
  const QRect area = s->availableGeometry();
  move(area.center() - QPoint(width() / 2, height() / 2));
}

void Window::placeBeside(const QWidget* other, int gap) {
  UIKIT_REQUIRE_MAIN_THREAD();
  QScreen* s = other != nullptr ? other->screen() : nullptr;
  if (other == nullptr || !other->isVisible() || s == nullptr) {
    center();
    return;
  }
  const QRect area = s->availableGeometry();
  const QRect beside = other->frameGeometry();
  // Our own frame's extra (a title bar) counts in the room we need.
  const QSize frame = frameGeometry().size().expandedTo(size());
  // Lines up the tops, moved up as far as needed to fit; a window taller than the area starts at
  // its top.
  const int y = std::clamp(beside.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
  // Right side first, then left, then the centre. In an area 1920 wide with a gap of 10 and a
  // window 400 wide, a neighbour over 100 to 899 gives 1310 <= 1920 and x = 910. A neighbour over
  // 800 to 1699 would need 2110, so the window goes left to x = 390.
  if (beside.right() + 1 + gap + frame.width() <= area.right() + 1) {
    move(beside.right() + 1 + gap, y);
  } else if (beside.left() - gap - frame.width() >= area.left()) {
    move(beside.left() - gap - frame.width(), y);
  } else {
    center();
  }
}

void Window::makeKeyAndOrderFront() {
  UIKIT_REQUIRE_MAIN_THREAD();
  show();
  raise();
  if (takesKeyboard_) activateWindow();
  windowOrderedFront(this);
}

void Window::setTakesKeyboard(bool takes) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (takes == takesKeyboard_) return;
  takesKeyboard_ = takes;
  // The attribute keeps show() from activating the window; the flag that applyFlags adds asks the
  // window system not to give it the focus later, for instance on a click.
  setAttribute(Qt::WA_ShowWithoutActivating, !takes);
  applyFlags();
}

void Window::orderOut() {
  UIKIT_REQUIRE_MAIN_THREAD();
  hide();
}

bool Window::isKeyWindow() const { return isVisible() && isActiveWindow(); }

void Window::applyFlags() {
  Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint;
  if (!(hiddenButtons_ & (1u << static_cast<unsigned>(TitleBarButton::kClose))))
    f |= Qt::WindowCloseButtonHint;
  if (!(hiddenButtons_ & (1u << static_cast<unsigned>(TitleBarButton::kMinimize))))
    f |= Qt::WindowMinimizeButtonHint;
  if (!(hiddenButtons_ & (1u << static_cast<unsigned>(TitleBarButton::kZoom))))
    f |= Qt::WindowMaximizeButtonHint;
  // Assigned rather than added: a borderless window carries none of the title bar hints gathered
  // above. The focus flag below applies to both kinds.
  if (borderless_) f = Qt::Window | Qt::FramelessWindowHint;
  if (!takesKeyboard_) f |= Qt::WindowDoesNotAcceptFocus;
  const bool shown = isVisible();
  setWindowFlags(f);  // hides a shown window
  if (shown) show();
  updateCloseControl();
}

QWidget* Window::closeControl() const {
  // isHidden() rather than isVisible(), so that the control counts as present even before the
  // window itself is on screen.
  return closeControl_ != nullptr && !closeControl_->isHidden() ? closeControl_ : nullptr;
}

// Can be called at any time and brings the control in line with the current state. It is made on
// first need and afterwards only hidden. The place depends on the width, so each resize comes
// here: a window 400 wide puts it at (374, 6). The raise puts it back above a content view added
// since.
void Window::updateCloseControl() {
  const bool wanted = !borderless_ &&
                      !(hiddenButtons_ & (1u << static_cast<unsigned>(TitleBarButton::kClose))) &&
                      !hasWindowManager();
  if (!wanted) {
    if (closeControl_ != nullptr) closeControl_->hide();
    return;
  }
  if (closeControl_ == nullptr) {
    auto* control = new CloseControl(this);
    QObject::connect(control, &QAbstractButton::clicked, this, [this] { close(); });
    closeControl_ = control;
  }
  closeControl_->move(width() - CloseControl::kSize - CloseControl::kInset, CloseControl::kInset);
  closeControl_->show();
  closeControl_->raise();
}

void Window::scheduleShape() {
  // However many changes come in before the timer fires, they cost one rendering.
  if (shapeScheduled_) return;
  shapeScheduled_ = true;
  QPointer<Window> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self == nullptr) return;
    // Cleared before the update, so that a change caused by the rendering itself can queue another
    // pass instead of being lost.
    self->shapeScheduled_ = false;
    self->updateShape();
  });
}

void Window::updateShape() {
  // A mask of the owner's stays; the kit replaces only its own.
  const bool ownersMask = !mask().isEmpty() && mask() != kitMask_;
  if (ownersMask) return;
  // An opaque, composited, hidden or empty window needs no shape from the kit. Emptying kitMask_
  // along with the mask tells ShapeFollower to stop; a hidden window gets its shape again from
  // showEvent.
  if (!background_.isClear() || hasCompositor() || !isVisible() || width() <= 0 || height() <= 0) {
    if (!kitMask_.isEmpty()) {
      clearMask();
      kitMask_ = QRegion();
    }
    return;
  }
  QImage picture(size(), QImage::Format_ARGB32_Premultiplied);
  // Pixels that nothing draws on keep an alpha of 0 and so fall outside the region.
  picture.fill(Qt::transparent);
  // All that is drawn, not only what the last shape let through.
  render(&picture, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
  // The pixels at least half opaque.
  QRegion region(QBitmap::fromImage(picture.createAlphaMask(Qt::ThresholdAlphaDither)));
  // Nothing drawn yet: the window stays whole rather than vanish.
  if (region.isEmpty()) region = QRegion(rect());
  // The same shape again sets nothing, so no drawing follows.
  if (region == kitMask_ && mask() == kitMask_) return;
  // Remembered so that the next pass can tell this mask from one the owner has set.
  kitMask_ = region;
  setMask(region);
}

void Window::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateCloseControl();
  scheduleShape();
}

void Window::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateCloseControl();
  scheduleShape();
}

void Window::keyPressEvent(QKeyEvent* event) {
  // Escape has a fixed precedence: leaving full screen, then the escape handler, then closing.
  // With a fullScreenExit_ handler the window does not change its state itself; that is left to
  // the handler.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
      (windowState() & Qt::WindowFullScreen)) {
    event->accept();
    if (fullScreenExit_) {
      // Run from a copy, since the handler may set a new one and would otherwise destroy the
      // function being executed.
      const std::function<void()> exit = fullScreenExit_;
      exit();
    } else {
      showNormal();
    }
    return;
  }
  if (escape_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    const std::function<void()> escape = escape_;
    escape();
    return;
  }
  if (closesOnEscape_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    // Goes through closeEvent, so sheets end and willClose_ runs as they do for the close control.
    close();
    return;
  }
  if (pressDefaultButton(this, event)) return;
  QWidget::keyPressEvent(event);
}

void Window::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A window manager would size a full-screen window; only without one is the frame set here.
  if (event->type() != QEvent::WindowStateChange || hasWindowManager()) return;
  const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
  const bool full = windowState() & Qt::WindowFullScreen;
  if (full && !(before & Qt::WindowFullScreen)) {
    QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (s == nullptr) return;
    // Saved before the handle gets the screen's frame. A valid normalFrame_ means there is a frame
    // to go back to, and it is reset once used.
    normalFrame_ = geometry();
    // The window's own frame: the widget's would end the full-screen state.
    if (QWindow* handle = windowHandle()) handle->setGeometry(s->geometry());
    raise();
    raiseWindowsOnTop(this);
  } else if (!full && (before & Qt::WindowFullScreen) && normalFrame_.isValid()) {
    setGeometry(normalFrame_);
    // Left before the server's answer to the full frame came, the widget
    // still has the normal frame and the line above asks nothing; the
    // window's own frame is the full one, so this asks for the normal one.
    if (QWindow* handle = windowHandle()) handle->setGeometry(normalFrame_);
    normalFrame_ = QRect();
  }
}

bool Window::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::LayoutRequest:
      // A view added later would cover the control; its drawing changes
      // the shape.
      if (closeControl_ != nullptr && !closeControl_->isHidden()) closeControl_->raise();
      if (background_.isClear()) scheduleShape();
      break;

    default:
      break;
  }
  return handled;
}

void Window::setTitleBarButtonHidden(TitleBarButton button, bool hidden) {
  UIKIT_REQUIRE_MAIN_THREAD();
  // One bit per enum value: for a button of value 2 the bit is 4, so with 1 already set hiding it
  // gives 5 and showing it again gives 1.
  const unsigned bit = 1u << static_cast<unsigned>(button);
  const unsigned before = hiddenButtons_;
  hiddenButtons_ = hidden ? (hiddenButtons_ | bit) : (hiddenButtons_ & ~bit);
  // Only a real change gets this far, because applyFlags hides and shows a visible window again.
  if (hiddenButtons_ != before) applyFlags();
}

bool Window::isTitleBarButtonHidden(TitleBarButton button) const {
  return hiddenButtons_ & (1u << static_cast<unsigned>(button));
}

void Window::setBackgroundColor(Color color) {
  UIKIT_REQUIRE_MAIN_THREAD();
  background_ = color;
  if (color.isClear()) {
    setAttribute(Qt::WA_TranslucentBackground, true);
    // Auto-fill would paint the palette's colour over what should be see-through.
    setAutoFillBackground(false);
  } else {
    setAttribute(Qt::WA_TranslucentBackground, false);
    setPaletteColor(this, QPalette::Window, color);
    setAutoFillBackground(true);
  }
  update();
  // Needed for an opaque colour as well: updateShape is where a mask left from a clear background
  // is removed.
  scheduleShape();
}

void Window::setShowsMainMenu(bool shows) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (shows == (menuBar_ != nullptr)) return;
  if (!shows) {
    layout_->setMenuBar(nullptr);
    delete menuBar_;
    menuBar_ = nullptr;
    return;
  }
  menuBar_ = new QMenuBar(this);
  // Without an application object the bar is still installed, but empty.
  if (Application* app = Application::shared()) fillMenuBar(menuBar_, app->mainMenu());
  layout_->setMenuBar(menuBar_);
}

void Window::closeEvent(QCloseEvent* event) {
  // Sheets end before willClose_ runs, so the handler finds none still presented. The event is
  // accepted after it whatever it did: the handler is told of the close and cannot refuse it.
  endSheetsOf(this);
  if (willClose_) willClose_();
  event->accept();
}

WindowController::WindowController() = default;

WindowController::~WindowController() = default;

Window* WindowController::window() {
  UIKIT_REQUIRE_MAIN_THREAD();
  // A window() call from inside loadWindow gets null instead of loading again; one from
  // windowDidLoad gets the new window, which is stored by then. A null result from loadWindow is
  // replaced by a plain window, so the first outer call returns one.
  if (!window_ && !loading_) {
    loading_ = true;
    window_ = loadWindow();
    if (!window_) window_ = std::make_unique<Window>();
    windowDidLoad();
    loading_ = false;
  }
  return window_.get();
}

void WindowController::showWindow() { window()->makeKeyAndOrderFront(); }

void WindowController::close() {
  UIKIT_REQUIRE_MAIN_THREAD();
  // Uses the member and not window(), so closing a controller whose window was never loaded does
  // not create one.
  if (window_) window_->close();
}

std::unique_ptr<Window> WindowController::loadWindow() { return std::make_unique<Window>(); }

}  // namespace uikit
