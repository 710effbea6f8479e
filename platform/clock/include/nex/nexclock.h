// The replaceable clock of the terminal stack and of platform/.
//
// Every tick, timer, time-out and time stamp of the stack reads time through
// nex::CurrentClock(), so tests can install a ManualClock and advance it
// instead of sleeping. Sleeping itself (NexDelay, poll time-outs) stays real:
// loops wake on short real intervals and decide by the clock.
//
// Thread safety: CurrentClock/SetClock and every Clock method may be called
// from any thread. The caller of SetClock keeps ownership of the clock and must
// keep it alive until it is replaced (ScopedClock does that); the replacing
// SetClock returns once no thread is still in a call on it.
#ifndef NEX_NEXCLOCK_H
#define NEX_NEXCLOCK_H

#include <atomic>
#include <cstdint>
#include <functional>

namespace nex {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time in nanoseconds since an arbitrary origin; never goes back.
  virtual uint64_t MonotonicNs() = 0;
  // Wall-clock time in nanoseconds since the Unix epoch (UTC).
  virtual int64_t WallNs() = 0;
  // False for a clock that moves only when told (ManualClock): a waiter for
  // one of its deadlines waits for WatchClock's call, not for real time.
  virtual bool RunsByItself() { return true; }
};

// The host's clocks (CLOCK_MONOTONIC and CLOCK_REALTIME).
Clock& SystemClock();

// The clock in use: each call on it goes to the clock installed at the time.
Clock& CurrentClock();

// Whether no clock is installed (the host's clocks are in use).
bool UsingSystemClock();

// Installs a clock; nullptr restores the system clock.
void SetClock(Clock* clock);

// Watchers are called after the clock was moved by command: a ManualClock
// advanced or set, or SetClock. They run on the thread that moved it, one at a
// time under a lock, so they must be short and must neither move the clock
// nor watch or unwatch. Once UnwatchClock returns its watcher is not called
// again. Ids are never 0.
uint64_t WatchClock(std::function<void()> watcher);
void UnwatchClock(uint64_t id);

// Monotonic milliseconds and wall seconds of the current clock, for brevity.
uint64_t MonotonicMs();
int64_t WallSeconds();

// A clock that moves only when told. Starts at the system's current readings
// unless given explicit ones, so calendar-based code sees a sensible date.
class ManualClock : public Clock {
 public:
  ManualClock();
  ManualClock(uint64_t monotonicNs, int64_t wallNs);
  uint64_t MonotonicNs() override { return mono_.load(std::memory_order_acquire); }
  int64_t WallNs() override { return wall_.load(std::memory_order_acquire); }
  bool RunsByItself() override { return false; }
  // Moves both clocks forward.
  void AdvanceMs(uint64_t ms) { AdvanceNs(ms * 1000000ull); }
  void AdvanceNs(uint64_t ns);
  // Sets the wall clock alone (the monotonic clock is left as it is).
  void SetWallNs(int64_t ns);
  void SetMonotonicNs(uint64_t ns);

 private:
  std::atomic<uint64_t> mono_;
  std::atomic<int64_t> wall_;
};

// Installs a clock for the lifetime of the object and restores the previous one.
class ScopedClock {
 public:
  explicit ScopedClock(Clock* clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace nex

#endif  // NEX_NEXCLOCK_H
