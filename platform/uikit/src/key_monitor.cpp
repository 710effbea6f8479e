#include "uikit/key_monitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "kit_internal.h"
#include "uikit/main_thread.h"

namespace uikit {

// One filter on the application for every monitor. Qt offers an unaccepted
// press to each enclosing widget in turn, and the filter sees every offer:
// only the first offer of a press counts.
class UIKIT_INTERNAL KeyDownFilter : public QObject {
 public:
  static KeyDownFilter* shared() { return applicationFilter<KeyDownFilter>(); }

  std::vector<KeyDownMonitor*> monitors;
  // The widget the press being offered to the handlers was sent to.
  QPointer<QWidget> offeredTo;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) {
      last_ = nullptr;
      return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    if (event == last_ && lastReceiver_ != nullptr && widget->isAncestorOf(lastReceiver_)) {
      lastReceiver_ = widget;
      return false;
    }
    last_ = event;
    lastReceiver_ = widget;
    const auto& key = *static_cast<QKeyEvent*>(event);
    // A handler may remove monitors, its own included.
    const std::vector<KeyDownMonitor*> now(monitors.rbegin(), monitors.rend());
    const QPointer<QWidget> outer = offeredTo;
    offeredTo = widget;
    bool dropped = false;
    for (KeyDownMonitor* m : now) {
      if (std::find(monitors.begin(), monitors.end(), m) == monitors.end()) continue;
      const KeyDownMonitor::Handler handler = m->handler_;
      if (handler && !handler(key)) {
        dropped = true;
        break;
      }
    }
    offeredTo = outer;
    return dropped;
  }

 private:
  const QEvent* last_ = nullptr;
  QPointer<QWidget> lastReceiver_;
};

KeyDownMonitor::KeyDownMonitor(Handler handler) : handler_(std::move(handler)) {
  UIKIT_REQUIRE_MAIN_THREAD();
  if (KeyDownFilter* f = KeyDownFilter::shared()) f->monitors.push_back(this);
}

KeyDownMonitor::~KeyDownMonitor() {
  if (KeyDownFilter* f = KeyDownFilter::shared())
    f->monitors.erase(std::remove(f->monitors.begin(), f->monitors.end(), this), f->monitors.end());
}

QWidget* KeyDownMonitor::receiver() {
  KeyDownFilter* f = KeyDownFilter::shared();
  return f != nullptr ? f->offeredTo.data() : nullptr;
}

int KeyDownMonitor::liveCount() {
  KeyDownFilter* f = KeyDownFilter::shared();
  return f != nullptr ? static_cast<int>(f->monitors.size()) : 0;
}

}  // namespace uikit
