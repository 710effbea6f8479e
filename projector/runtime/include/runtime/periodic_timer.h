// A timer thread on the platform clock: Start calls a function every
// interval until stopped, StartOnce calls one once after a delay unless
// stopped first. A timer is started once, either way; a stopped timer is not
// started again (its owner makes a new one).
//
// Periodic: the first call comes one interval after Start; each next one an
// interval after the previous call returned. One-shot: the call comes on a
// thread of its own, the delay after StartOnce; that thread never touches
// the timer object.
//
// Thread safety: every method may be called from any thread. Once Stop
// returns, the callback is not running on another thread and never starts
// again; Stop from within the callback returns at once (the running call
// finishes). So Stop must not be called while holding a lock that the
// callback takes. The destructor stops the timer, then waits for its thread
// to end (unless it runs on that thread itself, which then ends by itself).
//
// Failure: Start and StartOnce throw std::system_error "thread constructor
// failed" when no thread can be made, and return false (doing nothing) on a
// timer that was started or stopped before.
#ifndef RUNTIME_PERIODIC_TIMER_H
#define RUNTIME_PERIODIC_TIMER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace qmp {

class PeriodicTimer {
 public:
  using Callback = std::function<void()>;

  PeriodicTimer();
  ~PeriodicTimer();
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  // Intervals below 1 ms count as 1 ms.
  bool Start(int intervalMs, Callback callback);
  // A delay below 0 counts as 0.
  bool StartOnce(int delayMs, Callback callback);
  void Stop();

  // For tests: callbacks that have returned, and the passes of the timer's
  // waits (SignalEvent::Passes): after moving a ManualClock, a test waits
  // for the passes to grow before it reads the calls.
  uint64_t Calls() const;
  uint64_t Passes() const;

 private:
  struct State;
  bool Launch(int ms, Callback callback, bool periodic);
  static void Run(const std::shared_ptr<State>& s, uint64_t deadlineNs, uint64_t intervalNs,
                  bool periodic);

  std::shared_ptr<State> state_;
  std::thread thread_;  // the timer's thread, joined by its end (unless it ends itself)
};

}  // namespace qmp

#endif  // RUNTIME_PERIODIC_TIMER_H
