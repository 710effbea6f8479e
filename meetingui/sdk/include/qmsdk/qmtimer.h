// The meeting library's two timers, both on the platform's clock (a test
// moves a nex::ManualClock; nothing here sleeps).
//
// QMTimer runs its completion block on the main queue. startTimer stops a
// running timer first, so a restart never lets the old one fire again; off
// the main thread it arms the timer through the main queue, and a stopTimer
// or destruction that comes before that arming still wins. Once stopTimer or
// the destructor returns, the block never starts again (one already running
// on the main thread finishes).
//
// QMSDKGCDTimer calls its action on a given queue, first after the interval
// and, when it repeats, every interval after that, with a leeway of 0.1 s
// (it may come that much late, never early). It runs from creation until
// invalidate, destruction or, for a one-shot, its firing; once invalidate or
// the destructor returns, the action is not running on another thread and
// never runs again. The timer keeps its action (and what the action holds)
// until then.
//
// Thread safety: both may be driven from any thread; QMTimer's block always
// runs on the main thread, QMSDKGCDTimer's action on its queue.
#ifndef QMSDK_QMTIMER_H
#define QMSDK_QMTIMER_H

#include <chrono>
#include <functional>
#include <memory>

#include "qmsdk/qmsdkdispatcher.h"

namespace foundation {
class Queue;
class Timer;
}  // namespace foundation

class QMTimer {
 public:
  // Stores the three; does not start. An interval below 0 (or not a number)
  // is taken as 0.
  QMTimer(double timeInterval, bool isRepeat, QMBlock completionBlock);
  ~QMTimer();
  QMTimer(const QMTimer&) = delete;
  QMTimer& operator=(const QMTimer&) = delete;

  void startTimer();
  void stopTimer();
  // What a firing does: the completion block, when there is one.
  void timeOutAction() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class QMSDKGCDTimer {
 public:
  static constexpr std::chrono::milliseconds kLeeway{100};

  // Creates the timer on queue and starts it. An empty action fires without
  // effect. An interval below 0 (or not a number) is taken as 0.
  QMSDKGCDTimer(double timeInterval, std::function<void()> action, foundation::Queue& queue,
                bool repeats);
  static std::shared_ptr<QMSDKGCDTimer> scheduledTimerWithTimeInterval(double timeInterval,
                                                                       std::function<void()> action,
                                                                       foundation::Queue& queue,
                                                                       bool repeats);
  ~QMSDKGCDTimer();
  QMSDKGCDTimer(const QMSDKGCDTimer&) = delete;
  QMSDKGCDTimer& operator=(const QMSDKGCDTimer&) = delete;

  // The timer runs from creation and nothing suspends it: nothing to do.
  void resume() {}
  void invalidate();

 private:
  std::shared_ptr<foundation::Timer> timer_;
};

#endif  // QMSDK_QMTIMER_H
