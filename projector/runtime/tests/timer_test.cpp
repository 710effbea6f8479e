#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "runtime/periodic_timer.h"
#include "runtime/signal_event.h"

using nimbotest::Eventually;
using qmp::PeriodicTimer;
using qmp::SignalEvent;

namespace {

// Moves the clock and returns once the waiter behind passes has looked at
// the new time.
template <class Waiter>
bool AdvanceSeen(nex::ManualClock& clock, uint64_t ms, const Waiter& waiter) {
  const uint64_t before = waiter.Passes();
  clock.AdvanceMs(ms);
  return Eventually([&] { return waiter.Passes() > before; });
}

TEST(SignalEvent, KeepsASetForTheNextWaitAndOnlyLooksWithZero) {
  struct Case {
    const char* what;
    bool manual;
    bool initially;
    bool setFirst;
    int ms;
    bool first;
    bool second;  // a second Wait(0) right after
  };
  const Case cases[] = {
      {"unsignalled, zero", false, false, false, 0, false, false},
      {"unsignalled, negative counts as zero", false, false, false, -5, false, false},
      {"signalled automatic: consumed", false, true, false, 0, true, false},
      {"signalled manual: stays", true, true, false, 0, true, true},
      {"a Set before the wait is kept", false, false, true, -1, true, false},
      {"a Set before a timed wait", true, false, true, 1000, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignalEvent event(c.manual, c.initially);
    if (c.setFirst) event.Set();
    EXPECT_EQ(event.Wait(c.ms), c.first);
    EXPECT_EQ(event.Wait(0), c.second);
  }
  SignalEvent manual(true, true);
  manual.Reset();
  EXPECT_FALSE(manual.Wait(0));
}

TEST(SignalEvent, TimedWaitFollowsTheMonotonicClockNotTheCalendar) {
  nex::ManualClock clock;
  nex::ScopedClock scoped(&clock);
  SignalEvent event(false, false);
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = event.Wait(5000) ? 1 : 0; });
  ASSERT_TRUE(Eventually([&] { return event.Passes() >= 1; }));
  const uint64_t before = event.Passes();
  clock.SetWallNs(clock.WallNs() + 3600ll * 1000000000ll);
  ASSERT_TRUE(Eventually([&] { return event.Passes() > before; }));
  EXPECT_EQ(result.load(), -1) << "a calendar jump ended the wait";
  ASSERT_TRUE(AdvanceSeen(clock, 4999, event));
  EXPECT_EQ(result.load(), -1);
  clock.AdvanceMs(1);
  waiter.join();
  EXPECT_EQ(result.load(), 0);
}

TEST(SignalEvent, SetWakesEveryWaiterAndAnAutomaticResetLetsOneThrough) {
  for (const bool manual : {true, false}) {
    SCOPED_TRACE(manual ? "manual reset" : "automatic reset");
    SignalEvent event(manual, false);
    std::atomic<int> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; i++)
      waiters.emplace_back([&] {
        if (event.Wait(-1)) through++;
      });
    event.Set();
    if (manual) {
      ASSERT_TRUE(Eventually([&] { return through == 3; }));
      EXPECT_TRUE(event.Wait(0));
    } else {
      ASSERT_TRUE(Eventually([&] { return through == 1; }));
      EXPECT_FALSE(event.Wait(0)) << "the signal was not consumed";
      for (int next = 2; next <= 3; next++) {
        event.Set();
        ASSERT_TRUE(Eventually([&] { return through == next; }));
      }
    }
    for (std::thread& t : waiters) t.join();
  }
}

TEST(PeriodicTimer, OfOneSecondStoppedAtTwoAndAHalfHasCalledTwice) {
  nex::ManualClock clock;
  nex::ScopedClock scoped(&clock);
  std::vector<uint64_t> calledAtMs;
  const uint64_t startMs = nex::MonotonicMs();
  PeriodicTimer timer;
  ASSERT_TRUE(timer.Start(1000, [&] { calledAtMs.push_back(nex::MonotonicMs() - startMs); }));
  ASSERT_TRUE(Eventually([&] { return timer.Passes() >= 1; }));
  for (uint64_t call = 1; call <= 2; call++) {
    ASSERT_TRUE(AdvanceSeen(clock, 999, timer));
    EXPECT_EQ(timer.Calls(), call - 1);
    const uint64_t before = timer.Passes();
    clock.AdvanceMs(1);
    // The next wait has begun: the call has returned.
    ASSERT_TRUE(Eventually([&] { return timer.Passes() > before && timer.Calls() == call; }));
  }
  ASSERT_TRUE(AdvanceSeen(clock, 500, timer));
  timer.Stop();
  clock.AdvanceMs(5000);
  EXPECT_EQ(timer.Calls(), 2u);
  EXPECT_EQ(calledAtMs, (std::vector<uint64_t>{1000, 2000}));
}

TEST(PeriodicTimer, OneShotFiresOnceAtItsDelayUnlessCancelledFirst) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled at 3 s" : "left alone");
    nex::ManualClock clock;
    nex::ScopedClock scoped(&clock);
    const uint64_t startMs = nex::MonotonicMs();
    // Released when the one-shot's thread ends.
    auto alive = std::make_shared<std::atomic<uint64_t>>(0);
    std::weak_ptr<std::atomic<uint64_t>> threadHolds = alive;
    auto timer = std::make_unique<PeriodicTimer>();
    ASSERT_TRUE(timer->StartOnce(5000, [alive] { *alive = nex::MonotonicMs(); }));
    ASSERT_TRUE(Eventually([&] { return timer->Passes() >= 1; }));
    ASSERT_TRUE(AdvanceSeen(clock, 3000, *timer));
    if (cancel) {
      timer->Stop();
      timer.reset();  // at once: the waiting thread keeps its own state
      clock.AdvanceMs(5000);
      alive.reset();
      ASSERT_TRUE(Eventually([&] { return threadHolds.expired(); }));
      continue;
    }
    ASSERT_TRUE(AdvanceSeen(clock, 1999, *timer));
    EXPECT_EQ(timer->Calls(), 0u);
    clock.AdvanceMs(1);
    ASSERT_TRUE(Eventually([&] { return timer->Calls() == 1; }));
    EXPECT_EQ(alive->load() - startMs, 5000u);
    alive.reset();
    ASSERT_TRUE(Eventually([&] { return threadHolds.expired(); }));
    clock.AdvanceMs(10000);
    EXPECT_EQ(timer->Calls(), 1u);
  }
}

TEST(PeriodicTimer, StopEndsAWaitMidIntervalAndWorksFromTheCallback) {
  nex::ManualClock clock;
  nex::ScopedClock scoped(&clock);
  {
    PeriodicTimer timer;
    ASSERT_TRUE(timer.Start(60000, [] {}));
    ASSERT_TRUE(Eventually([&] { return timer.Passes() >= 1; }));
    timer.Stop();
  }  // joins: the stop woke the thread in the middle of its interval
  PeriodicTimer self;
  ASSERT_TRUE(self.Start(1000, [&self] { self.Stop(); }));
  ASSERT_TRUE(Eventually([&] { return self.Passes() >= 1; }));
  clock.AdvanceMs(1000);
  ASSERT_TRUE(Eventually([&] { return self.Calls() == 1; }));
  clock.AdvanceMs(5000);
  EXPECT_EQ(self.Calls(), 1u);
}

TEST(PeriodicTimer, StopReturnsOnlyOnceARunningCallbackHasReturned) {
  nex::ManualClock clock;
  nex::ScopedClock scoped(&clock);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<bool> entered{false}, finished{false};
  PeriodicTimer timer;
  ASSERT_TRUE(timer.Start(1000, [&] {
    entered = true;
    gate.wait();
    finished = true;
  }));
  ASSERT_TRUE(Eventually([&] { return timer.Passes() >= 1; }));
  clock.AdvanceMs(1000);
  ASSERT_TRUE(Eventually([&] { return entered.load(); }));
  std::atomic<int> finishedWhenStopped{-1};
  std::thread stopper([&] {
    timer.Stop();
    finishedWhenStopped = finished ? 1 : 0;
  });
  release.set_value();
  stopper.join();
  EXPECT_EQ(finishedWhenStopped.load(), 1);
}

TEST(PeriodicTimer, StartsOnceAndNeverAfterAStop) {
  PeriodicTimer periodic;
  ASSERT_TRUE(periodic.Start(60000, [] {}));
  EXPECT_FALSE(periodic.Start(60000, [] {}));
  EXPECT_FALSE(periodic.StartOnce(60000, [] {}));
  PeriodicTimer stopped;
  stopped.Stop();
  EXPECT_FALSE(stopped.StartOnce(10, [] {}));
  periodic.Stop();
}

}  // namespace
