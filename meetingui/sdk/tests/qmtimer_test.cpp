// The two timers on a moved clock: when they fire, restarts, and that
// nothing fires after a stop, an invalidate or the end of the timer.
#include "qmsdk/qmtimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "foundation/queue.h"
#include "foundationtest/run_loop.h"
#include "qmsdk/qmsdkdispatcher.h"

namespace {

using std::chrono::milliseconds;

// Each test gets its own run loop, whose clock moves only through advance. Due times are therefore
// exact to the millisecond.
class Timers : public ::testing::Test {
 protected:
  foundationtest::TestRunLoop loop_;
};

TEST_F(Timers, GcdTimerFiresOnItsQueueOnceOrEveryIntervalUntilInvalidated) {
  const struct {
    bool repeats;
    int afterThreeIntervals;
  } kRows[] = {{false, 1}, {true, 3}};
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.repeats);
    // Atomic because the action runs on the serial queue while the test's thread reads the
    // results.
    std::atomic<int> calls{0};
    std::atomic<bool> onQueue{true};
    foundation::Queue& queue = QMSDKDispatcher::sharedDispatcher().serialQueue();
    auto timer = QMSDKGCDTimer::scheduledTimerWithTimeInterval(
        1.0,
        [&] {
          onQueue = onQueue && queue.isCurrent();
          calls++;
        },
        queue, row.repeats);
    loop_.advance(milliseconds(999));
    EXPECT_EQ(0, calls.load());
    loop_.advance(milliseconds(1));
    EXPECT_EQ(1, calls.load());
    // Brings the total to 3000 ms: the single timer stays at one call, the repeating one reaches
    // three.
    loop_.advance(milliseconds(2000));
    EXPECT_EQ(row.afterThreeIntervals, calls.load());
    // A resume right before the invalidate must not keep the timer alive or bring an extra call.
    timer->resume();
    timer->invalidate();
    loop_.advance(milliseconds(5000));
    EXPECT_EQ(row.afterThreeIntervals, calls.load());
    EXPECT_TRUE(onQueue.load());
  }
}

TEST_F(Timers, GcdTimerEndsWithItsObjectAndOnTheDispatchersQueues) {
  std::atomic<int> serial{0};
  std::atomic<int> io{0};
  std::atomic<bool> onIo{false};
  auto a = QMSDKDispatcher::scheduledTimerOnSerialQueueWithTimeInterval(
      0.5, [&] { serial++; }, true);
  auto b = QMSDKDispatcher::scheduledTimerOnIoQueueWithTimeInterval(
      0.5,
      [&] {
        onIo = QMSDKDispatcher::sharedDispatcher().ioQueue().isCurrent();
        io++;
      },
      true);
  loop_.advance(milliseconds(500));
  EXPECT_EQ(1, serial.load());
  EXPECT_EQ(1, io.load());
  EXPECT_TRUE(onIo.load());
  // Dropping the returned object ends its timer. In the 3000 ms that follow, each would otherwise
  // have fired six more times.
  a.reset();
  b.reset();
  loop_.advance(milliseconds(3000));
  EXPECT_EQ(1, serial.load());
  EXPECT_EQ(1, io.load());

  // An empty action fires without effect.
  auto quiet = QMSDKGCDTimer::scheduledTimerWithTimeInterval(
      0.1, {}, QMSDKDispatcher::sharedDispatcher().ioQueue(), true);
  loop_.advance(milliseconds(300));
}

TEST_F(Timers, MainTimerFiresOnTheMainThreadOnceOrEveryIntervalUntilStopped) {
  int once = 0;
  int repeated = 0;
  bool onMain = true;
  QMTimer a(1.0, false, [&] {
    onMain = onMain && foundation::isMainThread();
    once++;
  });
  QMTimer b(1.0, true, [&] { repeated++; });
  a.startTimer();
  b.startTimer();
  loop_.advance(milliseconds(999));
  EXPECT_EQ(0, once);
  // 999 + 2001 = 3000 ms since the start: one call for the single timer, three for the repeating
  // one.
  loop_.advance(milliseconds(2001));
  EXPECT_EQ(1, once);
  EXPECT_EQ(3, repeated);
  b.stopTimer();
  // A second stop is allowed and does nothing.
  b.stopTimer();
  loop_.advance(milliseconds(3000));
  EXPECT_EQ(3, repeated);
  EXPECT_TRUE(onMain);
  // Runs the action directly, even though the timer has already fired and is not running.
  a.timeOutAction();
  EXPECT_EQ(2, once);
}

TEST_F(Timers, StartingARunningMainTimerRestartsIt) {
  int fires = 0;
  QMTimer t(1.0, false, [&] { fires++; });
  t.startTimer();
  loop_.advance(milliseconds(600));
  // The first start was due at 1000 ms; this one, at 600, moves that to 1600. So nothing has fired
  // at 1200, and the one call comes with the last 400.
  t.startTimer();
  loop_.advance(milliseconds(600));
  EXPECT_EQ(0, fires);
  loop_.advance(milliseconds(400));
  EXPECT_EQ(1, fires);
  loop_.advance(milliseconds(3000));
  EXPECT_EQ(1, fires);
}

TEST_F(Timers, MainTimerStartedElsewhereArmsOnTheMainQueueAndAStopBeforeThatWins) {
  int fires = 0;
  {
    QMTimer t(1.0, false, [&] { fires++; });
    // Joined before the clock moves, so the start has been requested but is armed only when the
    // loop runs the main queue.
    std::thread([&] { t.startTimer(); }).join();
    loop_.advance(milliseconds(1000));
    EXPECT_EQ(1, fires);

    std::thread([&] {
      t.startTimer();
      // The arming is still waiting on the main queue here, and the stop has to cancel it as well.
      t.stopTimer();
    }).join();
    loop_.advance(milliseconds(2000));
    EXPECT_EQ(1, fires);

    // Started, then gone before the main queue armed it.
    auto gone = std::make_unique<QMTimer>(1.0, true, [&] { fires++; });
    std::thread([&] { gone->startTimer(); }).join();
    // The queued arming outlives the timer and must neither touch it nor fire.
    gone.reset();
    loop_.advance(milliseconds(3000));
    EXPECT_EQ(1, fires);

    // Leaves the timer running as the block ends; fires is declared outside so that it can still
    // be counted afterwards.
    t.startTimer();
  }
  // Destroyed while running.
  loop_.advance(milliseconds(3000));
  EXPECT_EQ(1, fires);
}

}  // namespace
