#include "uikit/view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "kit_internal.h"
#include "uikit/controls.h"
#include "uikit/main_thread.h"
#include "uikit/tracking.h"

namespace uikit {

void setFrame(QWidget* widget, Rect frame) {
  UIKIT_REQUIRE_MAIN_THREAD();
  widget->setGeometry(frame.x, frame.y, frame.width, frame.height);
}

Rect frameOf(const QWidget* widget) {
  const QRect g = widget->geometry();
  return Rect{g.x(), g.y(), g.width(), g.height()};
}

View::View(QWidget* parent) : QWidget(parent), Layer(this) {
  UIKIT_REQUIRE_MAIN_THREAD();
  setAttribute(Qt::WA_StyledBackground, false);
}

View::~View() {
  // QWidget's destructor still sends the pointer's leave to this view, when
  // whatever the handlers reach of the subclass is gone already.
  for (TrackingArea* area : findChildren<TrackingArea*>(Qt::FindDirectChildrenOnly)) area->detach();
}

void View::addSubview(QWidget* child) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (child == nullptr || child == this) return;
  const QRect g = child->geometry();
  child->setParent(this);
  child->setGeometry(g);
  child->raise();
  child->show();
}

void View::removeFromSuperview() {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (parentWidget() == nullptr) return;
  hide();
  const QRect g = geometry();
  setParent(nullptr);
  setGeometry(g);
}

void View::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintLayer(painter);
}

bool keyOf(const QKeyEvent* event, Key* key) {
  if (event->isAutoRepeat()) return false;
  switch (event->key()) {
    case Qt::Key_Return:
      *key = Key::kReturn;
      return true;
    case Qt::Key_Enter:
      *key = (event->modifiers() & Qt::KeypadModifier) ? Key::kKeypadEnter : Key::kReturn;
      return true;
    case Qt::Key_Backspace:
      *key = Key::kBackspace;
      return true;
    default:
      return false;
  }
}

bool View::handleKeyUp(Key key) {
  if (!keyUp_) return false;
  keyUp_(key);
  return true;
}

void View::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (resized_) {
    // A copy: the handler may replace itself.
    const std::function<void()> handler = resized_;
    handler();
  }
}

void View::setDefaultButton(PushButton* button) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (auto* old = defaultButton()) old->setDefault(false);
  defaultButton_ = button;
  if (button != nullptr) button->setDefault(true);
}

PushButton* View::defaultButton() const { return static_cast<PushButton*>(defaultButton_.data()); }

void View::keyPressEvent(QKeyEvent* event) {
  Key key;
  PushButton* button = defaultButton();
  if (button != nullptr && keyOf(event, &key) && key != Key::kBackspace && button->isEnabled() &&
      button->isVisible()) {
    event->accept();
    button->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool pressDefaultButton(QWidget* window, QKeyEvent* event) {
  Key key;
  if (!keyOf(event, &key) || key == Key::kBackspace) return false;
  // The modifiers a plain Return or keypad Enter carries, no others.
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  for (PushButton* button : window->findChildren<PushButton*>()) {
    if (!button->isDefault() || !button->isVisibleTo(window) || button->window() != window) continue;
    event->accept();
    if (button->isEnabled()) button->click();
    return true;
  }
  return false;
}

void View::keyReleaseEvent(QKeyEvent* event) {
  Key key;
  if (keyOf(event, &key) && handleKeyUp(key)) {
    event->accept();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

void forwardKeyUp(QWidget* from, const QKeyEvent* event) {
  Key key;
  if (!keyOf(event, &key)) return;
  for (QWidget* w = from->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* v = qobject_cast<View*>(w); v != nullptr && v->handleKeyUp(key)) return;
    if (w->isWindow()) return;
  }
}

}  // namespace uikit
