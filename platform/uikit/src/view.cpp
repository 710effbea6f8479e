#include "uikit/view.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/queue.h"
#include "foundation/timer.h"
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

namespace {

// The repaints a window's widgets wait with. Qt paints every region marked
// before a window's update request in the pass that request starts: marked
// as that request comes in, they ride along with whatever asked for it.
class WindowRepaints : public QObject {
 public:
  // The window's, made on first use. Not the window's child: a child added
  // to a kit window restacks and repaints it.
  static WindowRepaints* of(QWidget* window) {
    // Kept to the end: a window may go after the program's statics.
    static auto* all = new std::map<const QObject*, WindowRepaints*>();
    WindowRepaints*& slot = (*all)[window];
    if (slot == nullptr) {
      slot = new WindowRepaints(window);
      QObject::connect(window, &QObject::destroyed, [window] {
        auto it = all->find(window);
        delete it->second;
        all->erase(it);
      });
    }
    return slot;
  }

  ~WindowRepaints() override {
    if (timer_) timer_->invalidate();
  }

  void add(QWidget* widget, const QRegion& region) {
    for (Waiting& w : waiting_) {
      if (w.widget == widget) {
        w.region += region;
        return;
      }
    }
    // The first one waiting sets the time for all: its whole wait.
    if (waiting_.empty()) arm();
    waiting_.push_back({widget, region});
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::UpdateRequest || waiting_.empty()) return false;
    markAll();
    // The window's pass took them: a timer left armed would only wake the
    // loop to find nothing, or the next ones not yet due (a label over a
    // video changes between most frames).
    if (timer_) {
      timer_->invalidate();
      timer_.reset();
    }
    return false;
  }

 private:
  struct Waiting {
    QPointer<QWidget> widget;
    QRegion region;
  };

  explicit WindowRepaints(QWidget* window) { window->installEventFilter(this); }

  void arm() {
    QPointer<WindowRepaints> self(this);
    timer_ = foundation::Timer::schedule(
        foundation::Queue::main(), kWindowRepaintWait, false,
        [self](foundation::Timer&) {
          if (self) self->fired();
        },
        "window repaint");
  }

  void fired() {
    timer_.reset();
    markAll();
  }

  void markAll() {
    std::vector<Waiting> waiting;
    waiting.swap(waiting_);
    for (const Waiting& w : waiting)
      if (w.widget) w.widget->update(w.region);
  }

  std::vector<Waiting> waiting_;
  // Armed while some wait, for the first one's latest repaint.
  std::shared_ptr<foundation::Timer> timer_;
};

}  // namespace

void updateWithWindow(QWidget* widget, const QRegion& region) {
  UIKIT_REQUIRE_MAIN_THREAD();
  QWidget* window = widget->window();
  // A widget not on screen paints when it comes on: nothing to wait for.
  if (!widget->isVisible() || window == widget) {
    widget->update(region);
    return;
  }
  WindowRepaints::of(window)->add(widget, region);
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
  // Most views over a video paint nothing themselves, with every frame: no
  // painter is begun for them.
  if (!paintsLayer()) return;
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
