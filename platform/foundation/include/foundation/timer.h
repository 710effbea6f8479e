// Timers on a queue, one-shot or repeating, on the replaceable clock.
//
// A scheduled timer keeps itself alive until it is invalidated or, for a
// one-shot, has fired; the owner keeps the returned pointer to invalidate it.
// A repeating timer's deadlines follow one another by its interval from the
// first one; when the queue falls behind by more than an interval, the missed
// fires are dropped, not run in a burst.
//
// Thread safety: every method may be called from any thread. Once invalidate()
// returns, the callback is not running on another thread and never runs
// again; invalidate() from within the callback returns at once (the running
// call finishes). A fired one-shot is invalid and never runs again.
#ifndef FOUNDATION_TIMER_H
#define FOUNDATION_TIMER_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace foundation {

class Queue;
namespace detail {
class Gate;
}

class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  // Shortest interval of a repeating timer; shorter ones are raised to it.
  static constexpr std::chrono::nanoseconds kMinInterval = std::chrono::milliseconds(1);

  // Arms a timer whose first fire comes after interval. An empty callback is
  // refused (null result and a log line). name appears in log lines only.
  static std::shared_ptr<Timer> schedule(Queue& queue, std::chrono::nanoseconds interval,
                                         bool repeats, Callback callback,
                                         std::string name = std::string());
  template <class Rep, class Period>
  static std::shared_ptr<Timer> schedule(Queue& queue, std::chrono::duration<Rep, Period> interval,
                                         bool repeats, Callback callback,
                                         std::string name = std::string()) {
    return schedule(queue, std::chrono::duration_cast<std::chrono::nanoseconds>(interval),
                    repeats, std::move(callback), std::move(name));
  }

  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Stops the timer for good. A second call does nothing but log.
  void invalidate();
  bool isValid() const;
  bool repeats() const { return repeats_; }
  std::chrono::nanoseconds interval() const { return interval_; }
  const std::string& name() const { return name_; }
  // How many times the callback has started.
  uint64_t fireCount() const;

 private:
  struct Private {};

 public:
  Timer(Private, std::shared_ptr<Queue> queue, std::chrono::nanoseconds interval, bool repeats,
        Callback callback, std::string name);

 private:
  void arm(uint64_t deadlineNs);
  void fire(uint64_t token);

  const std::shared_ptr<Queue> queue_;
  const std::chrono::nanoseconds interval_;
  const bool repeats_;
  const std::string name_;
  Callback callback_;
  std::unique_ptr<detail::Gate> gate_;

  mutable std::mutex mu_;
  uint64_t armId_ = 0;        // the queue's id of the pending arming, 0 when none
  uint64_t armToken_ = 0;     // counts armings
  uint64_t armedToken_ = 0;   // the pending arming's token; a fire of another is stale
  uint64_t deadlineNs_ = 0;   // of the pending arming
  uint64_t fires_ = 0;
};

}  // namespace foundation

#endif  // FOUNDATION_TIMER_H
