// Child windows and borderless windows of Window.
#include <QApplication>
#include <QMoveEvent>
#include <QWindow>
#include <algorithm>

#include "kit_internal.h"
#include "uikit/desktop.h"
#include "uikit/main_thread.h"
#include "uikit/window.h"

namespace uikit {

namespace {

// The window manager keeps a transient window above the one it is for. The
// native windows are not made here: a window's transparency must be set
// before its native window exists, so the link waits until both are shown.
void linkTransient(Window* child) {
  Window* parent = child->parentWindow();
  QWindow* handle = child->windowHandle();
  if (parent == nullptr || handle == nullptr || parent->windowHandle() == nullptr) return;
  if (handle->transientParent() != parent->windowHandle())
    handle->setTransientParent(parent->windowHandle());
}

}  // namespace

void Window::setBorderless(bool borderless) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (borderless == borderless_) return;
  borderless_ = borderless;
  applyFlags();
}

void Window::addChildWindow(Window* child) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (child == nullptr || child == this) return;
  // A window cannot sit above one of its own descendants.
  for (Window* up = this; up != nullptr; up = up->parent_)
    if (up == child) return;
  if (child->parent_ != nullptr && child->parent_ != this) child->parent_->removeChildWindow(child);
  if (child->parent_ != this) {
    child->parent_ = this;
    children_.push_back(child);
  }
  linkTransient(child);
  if (child->isVisible()) {
    child->raise();
    raiseChildWindows(child);
  }
}

void Window::removeChildWindow(Window* child) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (child == nullptr || child->parent_ != this) return;
  child->parent_ = nullptr;
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
  if (QWindow* handle = child->windowHandle()) handle->setTransientParent(nullptr);
}

std::vector<Window*> Window::childWindows() const {
  std::vector<Window*> out;
  for (const QPointer<Window>& c : children_)
    if (c != nullptr && c->parent_ == this) out.push_back(c);
  return out;
}

void Window::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  const QPoint delta = event->pos() - event->oldPos();
  if (delta.isNull()) return;
  // Each child's own move carries its children along.
  for (Window* c : childWindows()) c->move(c->pos() + delta);
}

void windowOrderedFront(Window* window) {
  linkTransient(window);
  raiseChildWindows(window);
  raiseWindowsOnTop(window);
}

void raiseWindowsOnTop(const QWidget* except) {
  // A window manager keeps them on top itself.
  if (hasWindowManager()) return;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != except && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) w->raise();
  }
}

void raiseChildWindows(Window* window) {
  for (Window* c : window->childWindows()) {
    if (!c->isVisible()) continue;
    linkTransient(c);
    c->raise();
    raiseChildWindows(c);
  }
}

}  // namespace uikit
