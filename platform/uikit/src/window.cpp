#include "uikit/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "foundation/log.h"
#include "kit_internal.h"
#include "qt_convert.h"
#include "uikit/application.h"
#include "uikit/image_view.h"
#include "uikit/main_thread.h"
#include "uikit/view_controller.h"

namespace uikit {

// Moves a window by a drag that starts on its background. One filter on the
// application sees the presses of every widget.
class BackgroundDrag : public QObject {
 public:
  static void install() {
    static BackgroundDrag* filter = nullptr;
    if (filter == nullptr) {
      filter = new BackgroundDrag();
      filter->setParent(qApp);
      qApp->installEventFilter(filter);
    }
  }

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
      if (window->windowHandle() && window->windowHandle()->startSystemMove()) return true;
      window->dragging_ = true;
      window->dragOffset_ = mouse->globalPosition().toPoint() - window->pos();
      return true;
    }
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
    const QMetaObject* m = w->metaObject();
    return qobject_cast<Window*>(w) != nullptr || m == &View::staticMetaObject ||
           qobject_cast<QLabel*>(w) != nullptr || qobject_cast<ImageView*>(w) != nullptr;
  }
};

Window* windowOf(const QWidget* widget) {
  if (widget == nullptr) return nullptr;
  return qobject_cast<Window*>(widget->window());
}

Window::Window(Size contentSize) : QWidget(nullptr, Qt::Window) {
  UIKIT_REQUIRE_MAIN_THREAD();
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  resize(contentSize.width, contentSize.height);
  applyFlags();
  setBackgroundColor(Color::white());
  BackgroundDrag::install();
}

Window::~Window() {
  // The content view belongs to its controller.
  if (QWidget* v = contentView_) {
    layout_->removeWidget(v);
    v->hide();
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
  View* view = controller->view();
  contentView_ = view;
  QObject::connect(view, &QObject::destroyed, this, [this, view] {
    if (contentView_ == view) {
      contentView_ = nullptr;
      content_ = nullptr;
    }
  });
  layout_->addWidget(view);
  view->show();
}

void Window::center() {
  UIKIT_REQUIRE_MAIN_THREAD();
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (s == nullptr) return;
  const QRect area = s->availableGeometry();
  move(area.center() - QPoint(width() / 2, height() / 2));
}

void Window::makeKeyAndOrderFront() {
  UIKIT_REQUIRE_MAIN_THREAD();
  show();
  raise();
  activateWindow();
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
  const bool shown = isVisible();
  setWindowFlags(f);  // hides a shown window
  if (shown) show();
}

void Window::setTitleBarButtonHidden(TitleBarButton button, bool hidden) {
  UIKIT_REQUIRE_MAIN_THREAD();
  const unsigned bit = 1u << static_cast<unsigned>(button);
  const unsigned before = hiddenButtons_;
  hiddenButtons_ = hidden ? (hiddenButtons_ | bit) : (hiddenButtons_ & ~bit);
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
    setAutoFillBackground(false);
  } else {
    setAttribute(Qt::WA_TranslucentBackground, false);
    setPaletteColor(this, QPalette::Window, color);
    setAutoFillBackground(true);
  }
  update();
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
  if (Application* app = Application::shared()) fillMenuBar(menuBar_, app->mainMenu());
  layout_->setMenuBar(menuBar_);
}

void Window::closeEvent(QCloseEvent* event) {
  endSheetsOf(this);
  if (willClose_) willClose_();
  event->accept();
}

WindowController::WindowController() = default;

WindowController::~WindowController() = default;

Window* WindowController::window() {
  UIKIT_REQUIRE_MAIN_THREAD();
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
  if (window_) window_->close();
}

std::unique_ptr<Window> WindowController::loadWindow() { return std::make_unique<Window>(); }

}  // namespace uikit
