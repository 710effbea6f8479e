/*
 * Drives the main queue on the test's thread under a manual clock. Both constructors bind the
 * queue to the calling thread and then install the clock. advance() moves that clock from deadline
 * to deadline, and settle() after each move brings the timer thread's and the main queue's work up
 * to the new reading.
 */
#include "foundationtest/run_loop.h"

#include <algorithm>
#include <optional>

#include "foundation/main_queue.h"
#include "foundation/testing.h"

namespace foundationtest {

TestRunLoop::TestRunLoop(std::function<void()> pump)
    : pump_(std::move(pump)), ownClock_(std::make_unique<nex::ManualClock>()), clock_(ownClock_.get()) {
  foundation::mainqueue::bindToCurrentThread();
  scope_ = std::make_unique<nex::ScopedClock>(clock_);
}

TestRunLoop::TestRunLoop(nex::ManualClock& clock, std::function<void()> pump) : pump_(std::move(pump)), clock_(&clock) {
  foundation::mainqueue::bindToCurrentThread();
  scope_ = std::make_unique<nex::ScopedClock>(clock_);
}

TestRunLoop::~TestRunLoop() {
  // Blocks that are still ready run while the manual clock is installed; only then is it taken
  // away.
  runUntilIdle();
  scope_.reset();
}

size_t TestRunLoop::runUntilIdle() {
  size_t ran = 0;
  for (;;) {
    // The pump goes first in each round because it may queue main work; the loop ends when a pump
    // leaves nothing ready.
    if (pump_) pump_();
    if (!foundation::mainqueue::hasReadyWork()) break;
    ran += foundation::mainqueue::drain();
  }
  return ran;
}

// Off-main timers due at the current reading are in their queues, and the
// main queue's due work has run.
void TestRunLoop::settle() {
  foundation::testing::settleTimerThread();
  runUntilIdle();
}

void TestRunLoop::advance(std::chrono::nanoseconds by) {
  // A negative duration counts as zero, so the clock never goes back.
  const uint64_t target = clock_->MonotonicNs() + static_cast<uint64_t>(std::max<int64_t>(0, by.count()));
  settle();
  for (;;) {
    std::optional<uint64_t> next = foundation::mainqueue::nextDeadlineNs();
    const std::optional<uint64_t> other = foundation::testing::timerThreadNextDeadlineNs();
    if (other && (!next || *other < *next)) next = other;
    if (!next || *next > target) break;
    const uint64_t now = clock_->MonotonicNs();
    // For a deadline already reached the unsigned difference could wrap, so the clock stays put
    // and settle() just runs the work.
    if (*next > now) clock_->AdvanceNs(*next - now);
    settle();
  }
  const uint64_t now = clock_->MonotonicNs();
  // The rest of the way after the last deadline: with a 10 ms repeating timer, advancing 25 ms
  // stops at 10, 20 and then 25.
  if (target > now) clock_->AdvanceNs(target - now);
  settle();
}

bool TestRunLoop::runUntil(const std::function<bool()>& done, int realMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  for (;;) {
    runUntilIdle();
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return done();
    // Short slices, so conditions that other threads change without queuing
    // main work are seen too.
    foundation::mainqueue::waitForWork(static_cast<int>(std::min<int64_t>(left, 5)));
  }
}

}  // namespace foundationtest
