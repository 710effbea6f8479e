// A waitable event on the platform clock: timers and worker threads sleep on
// it for an interval and are woken early when they are to stop.
//
// Deadlines are the platform clock's monotonic time (nex::CurrentClock()), so
// setting the calendar clock neither shortens nor lengthens a wait, and on a
// ManualClock a timed wait ends when the test advances the clock past it.
//
// Thread safety: every method may be called from any thread; any number of
// threads may wait at once. Set wakes them all; with automatic reset the
// first to run consumes the signal and the others keep waiting, with manual
// reset the event stays signalled until Reset. A Set before a wait is kept
// for it. The event must outlive every call on it.
#ifndef RUNTIME_SIGNAL_EVENT_H
#define RUNTIME_SIGNAL_EVENT_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qmp {

class SignalEvent {
 public:
  static constexpr uint64_t kNoDeadline = UINT64_MAX;

  SignalEvent(bool manualReset, bool initiallySignalled);
  ~SignalEvent();
  SignalEvent(const SignalEvent&) = delete;
  SignalEvent& operator=(const SignalEvent&) = delete;

  void Set();
  void Reset();

  // True once signalled (consuming the signal with automatic reset), false
  // when ms milliseconds of the platform clock have passed first. -1 waits
  // without time-out; other negative values count as 0, and 0 only looks.
  bool Wait(int ms);

  // The same with a deadline in the platform clock's monotonic nanoseconds
  // (kNoDeadline: none).
  bool WaitUntil(uint64_t deadlineNs);

  // For tests: how often a timed waiter has read the clock, found its
  // deadline ahead and gone back to sleep. A test that moved a ManualClock
  // and sees this grow knows the waiter has looked at the new time.
  uint64_t Passes() const { return passes_.load(std::memory_order_acquire); }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  const bool manualReset_;
  bool signalled_;
  uint64_t clockWatch_;
  std::atomic<uint64_t> passes_{0};
};

}  // namespace qmp

#endif  // RUNTIME_SIGNAL_EVENT_H
