// The main queue's driver in tests: the test's thread becomes the main
// thread, a ManualClock replaces the clock, and the test runs due work by
// advancing it. Nothing waits for real time except runUntil's bounded wait
// for work that other threads hand to the main queue.
//
// Not thread-safe: one per test, on the test's thread.
#ifndef FOUNDATIONTEST_RUN_LOOP_H
#define FOUNDATIONTEST_RUN_LOOP_H

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "nex/nexclock.h"

namespace foundationtest {

class TestRunLoop {
 public:
  // pump runs between steps (the window kit passes Qt's event processing).
  explicit TestRunLoop(std::function<void()> pump = {});
  // On the caller's clock, which must outlive the loop: for a test whose
  // other parts (a whole stack) already run on it.
  explicit TestRunLoop(nex::ManualClock& clock, std::function<void()> pump = {});
  ~TestRunLoop();
  TestRunLoop(const TestRunLoop&) = delete;
  TestRunLoop& operator=(const TestRunLoop&) = delete;

  nex::ManualClock& clock() { return *clock_; }

  // Runs main-queue work (and the pump) until none is ready; returns how many
  // blocks ran.
  size_t runUntilIdle();

  // Moves the clock forward by `by` in steps: to each armed deadline within
  // it (main queue and timer thread), in order, running what is due at each
  // step before the next, so a repeating timer fires once per interval.
  void advance(std::chrono::nanoseconds by);
  template <class Rep, class Period>
  void advance(std::chrono::duration<Rep, Period> by) {
    advance(std::chrono::duration_cast<std::chrono::nanoseconds>(by));
  }

  // Runs main-queue work as it comes until done() holds or realMs real
  // milliseconds have passed; true when done() held.
  bool runUntil(const std::function<bool()>& done, int realMs = 5000);

 private:
  void settle();

  std::function<void()> pump_;
  std::unique_ptr<nex::ManualClock> ownClock_;
  nex::ManualClock* clock_;
  std::unique_ptr<nex::ScopedClock> scope_;
};

}  // namespace foundationtest

#endif  // FOUNDATIONTEST_RUN_LOOP_H
