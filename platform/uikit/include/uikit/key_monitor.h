// An application-wide monitor of key presses.
//
// While a KeyDownMonitor lives, its handler sees every key press sent to a
// widget of the application, once per press and before the widget does;
// the handler's answer decides whether the press goes on (true) or is
// dropped (false); receiver() tells the handler which widget the press was
// sent to. Monitors made later see a press first. Destroying the
// monitor removes it, also from inside its own handler; a monitor owned by a
// view thus goes with the view.
//
// REQUIRES: the main thread for everything.
#ifndef UIKIT_KEY_MONITOR_H
#define UIKIT_KEY_MONITOR_H

#include <functional>

class QKeyEvent;
class QWidget;

namespace uikit {

class KeyDownMonitor {
 public:
  using Handler = std::function<bool(const QKeyEvent& event)>;

  explicit KeyDownMonitor(Handler handler);
  ~KeyDownMonitor();
  KeyDownMonitor(const KeyDownMonitor&) = delete;
  KeyDownMonitor& operator=(const KeyDownMonitor&) = delete;

  // The widget the press a handler is looking at was sent to; null
  // outside a handler.
  static QWidget* receiver();

  // How many monitors live now (tests).
  static int liveCount();

 private:
  friend class KeyDownFilter;
  Handler handler_;
};

}  // namespace uikit

#endif  // UIKIT_KEY_MONITOR_H
