/*
 * Runs timers on a virtual clock, so intervals of a minute pass without real waiting. Each test
 * creates its TestRunLoop before it schedules a timer, then moves the loop's clock to make
 * deadlines come due. Callbacks for the main queue run on the test's own thread, while those for a
 * serial queue run elsewhere and need a sync or a bounded wait before their effects are read.
 */
#include "foundation/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/queue.h"
#include "foundationtest/log_capture.h"
#include "foundationtest/run_loop.h"
#include "nimbotest/eventually.h"

using foundation::Queue;
using foundation::Timer;
using foundationtest::TestRunLoop;
using namespace std::chrono_literals;

namespace {

TEST(Timer, FiresOnTheMainQueueAtItsIntervals) {
  // The shell's intervals: login and logout time-outs, the progress label,
  // the invitation tick.
  struct Case {
    std::chrono::milliseconds interval;
    bool repeats;
    std::chrono::milliseconds advance;
    uint64_t fires;
  };
  // The advances sit on both sides of a deadline: 1199 ms covers the fires at 300, 600 and 900 ms,
  // and 1200 ms just reaches the fourth.
  const Case cases[] = {
      {60000ms, false, 59999ms, 0}, {60000ms, false, 120000ms, 1}, {10000ms, false, 10000ms, 1},
      {300ms, true, 1200ms, 4},     {300ms, true, 1199ms, 3},      {1000ms, true, 10000ms, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.interval.count()) + " ms, repeats " + std::to_string(c.repeats) +
                 ", after " + std::to_string(c.advance.count()) + " ms");
    TestRunLoop loop;
    std::thread::id firedOn;
    auto timer = Timer::schedule(Queue::main(), c.interval, c.repeats,
                                 [&](Timer&) { firedOn = std::this_thread::get_id(); });
    ASSERT_TRUE(timer);
    loop.advance(c.advance);
    EXPECT_EQ(timer->fireCount(), c.fires);
    // Without a fire, firedOn still holds the id that stands for no thread, so it could not match.
    if (c.fires > 0) {
      EXPECT_EQ(firedOn, std::this_thread::get_id());
    }
    // A one-shot loses its validity by firing; a repeating timer keeps it until it is invalidated.
    EXPECT_EQ(timer->isValid(), c.repeats || c.fires == 0);
    timer->invalidate();
  }
}

TEST(Timer, AFiredOrInvalidatedOneShotNeverRunsAgain) {
  TestRunLoop loop;
  auto fired = Timer::schedule(Queue::main(), 1s, false, [](Timer&) {});
  auto stopped = Timer::schedule(Queue::main(), 1s, false, [](Timer&) {});
  stopped->invalidate();
  loop.advance(10s);
  EXPECT_EQ(fired->fireCount(), 1u);
  EXPECT_FALSE(fired->isValid());
  EXPECT_EQ(stopped->fireCount(), 0u);
  // Invalidating a one-shot that has already fired must leave its count at 1.
  fired->invalidate();
  loop.advance(10s);
  EXPECT_EQ(fired->fireCount(), 1u);
}

TEST(Timer, InvalidatedTwiceOrFromItsOwnCallbackStopsOnceWithALogLine) {
  TestRunLoop loop;
  foundationtest::LogCapture logs;
  auto timer = Timer::schedule(
      Queue::main(), 300ms, true,
      [](Timer& t) {
        // The count already includes the fire in progress, so this stops the timer at 900 ms, and
        // the later periods of the 3 s add nothing. Waiting here for the running callback to end
        // would be waiting for itself.
        if (t.fireCount() == 3) t.invalidate();
      },
      "progress");
  loop.advance(3s);
  EXPECT_EQ(timer->fireCount(), 3u);
  EXPECT_FALSE(timer->isValid());
  // The callback's own call was the first, so only this one logs.
  timer->invalidate();
  EXPECT_EQ(logs.count("timer progress: invalidated again"), 1u);
}

TEST(Timer, InvalidateWaitsForACallbackRunningOnAnotherThread) {
  TestRunLoop loop;
  auto serial = Queue::makeSerial("test.timer");
  std::atomic<bool> inCallback{false};
  std::atomic<bool> release{false};
  std::atomic<bool> invalidateReturned{false};
  std::atomic<bool> returnedDuringCallback{false};
  auto timer = Timer::schedule(*serial, 1s, true, [&](Timer&) {
    inCallback = true;
    nimbotest::Eventually([&] { return release.load(); });
    // Read as the callback's last step: true would mean that invalidate came back while the
    // callback was still running.
    returnedDuringCallback = invalidateReturned.load();
  });
  loop.clock().AdvanceMs(1000);  // no settling: the callback holds on until released
  ASSERT_TRUE(nimbotest::Eventually([&] { return inCallback.load(); }));
  std::thread invalidator([&] {
    timer->invalidate();
    invalidateReturned = true;
  });
  // The timer turns invalid before invalidate returns, so this proves the other thread is inside
  // the call. Releasing the callback earlier could let it finish first, and the wait would go
  // untested.
  ASSERT_TRUE(nimbotest::Eventually([&] { return !timer->isValid(); }));
  release = true;
  invalidator.join();
  EXPECT_FALSE(returnedDuringCallback.load());
  loop.advance(5s);
  serial->sync([] {});
  EXPECT_EQ(timer->fireCount(), 1u);
}

TEST(Timer, RepeatsOnAWorkerQueueOnTheVirtualClock) {
  TestRunLoop loop;
  auto serial = Queue::makeSerial("test.repeat");
  std::atomic<int> fires{0};
  auto timer = Timer::schedule(*serial, 10s, true, [&](Timer&) { fires++; });
  // Fires fall at 10, 20 and 30 s; the next, at 40 s, is out of reach.
  loop.advance(35s);
  serial->sync([] {});
  EXPECT_EQ(fires.load(), 3);
  timer->invalidate();
  loop.advance(35s);
  serial->sync([] {});
  EXPECT_EQ(fires.load(), 3);
}

TEST(Timer, DropsMissedFiresInsteadOfBursting) {
  TestRunLoop loop;
  auto timer = Timer::schedule(Queue::main(), 1s, true, [](Timer&) {});
  // The deadlines at 1, 2, 3, 4 and 5 s all pass in this jump and give a single fire. The next is
  // due at 6 s, which the 500 ms below reaches; counted from the late fire it would be 6.5 s, and
  // the count would stay at 1.
  loop.clock().AdvanceMs(5500);  // one jump, nothing ran in between
  loop.runUntilIdle();
  EXPECT_EQ(timer->fireCount(), 1u);
  loop.advance(500ms);  // the schedule stays on whole seconds
  EXPECT_EQ(timer->fireCount(), 2u);
  timer->invalidate();
}

TEST(Timer, RefusesNoCallbackAndRaisesTinyIntervals) {
  TestRunLoop loop;
  foundationtest::LogCapture logs;
  EXPECT_EQ(Timer::schedule(Queue::main(), 1s, false, nullptr), nullptr);
  // A zero interval is raised rather than refused, so this timer is live and has to be stopped at
  // the end.
  auto fast = Timer::schedule(Queue::main(), 0ns, true, [](Timer&) {});
  EXPECT_EQ(fast->interval(), Timer::kMinInterval);
  EXPECT_EQ(logs.count("not scheduled"), 1u);
  EXPECT_EQ(logs.count("raised to"), 1u);
  fast->invalidate();
}

}  // namespace
