#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "nex/nexclock.h"

TEST(Clock, ManualClockReplacesAndRestores) {
  uint64_t before = nex::CurrentClock().MonotonicNs();
  {
    nex::ManualClock manual(1000, 5'000'000'000ll);
    nex::ScopedClock scope(&manual);
    EXPECT_EQ(nex::CurrentClock().MonotonicNs(), 1000u);
    manual.AdvanceMs(20000);
    EXPECT_EQ(nex::MonotonicMs(), 20000u);
    EXPECT_EQ(nex::WallSeconds(), 25);
  }
  EXPECT_GE(nex::CurrentClock().MonotonicNs(), before);
}

TEST(Clock, WallSecondsRoundsTowardsMinusInfinity) {
  nex::ManualClock manual(0, -1);
  nex::ScopedClock scope(&manual);
  EXPECT_EQ(nex::WallSeconds(), -1);
}

TEST(Clock, WatchersHearEveryCommandedMoveUntilUnwatched) {
  nex::ManualClock manual(0, 0);
  int calls = 0;
  const uint64_t id = nex::WatchClock([&] { calls++; });
  {
    nex::ScopedClock scope(&manual);  // installing is a move
    EXPECT_EQ(calls, 1);
    manual.AdvanceMs(5);
    manual.SetMonotonicNs(1);
    manual.SetWallNs(2);
    EXPECT_EQ(calls, 4);
  }  // restoring is one too
  EXPECT_EQ(calls, 5);
  nex::UnwatchClock(id);
  manual.AdvanceMs(1);
  EXPECT_EQ(calls, 5);
}

TEST(Clock, OnlyTheHostClockRunsByItself) {
  nex::ManualClock manual;
  EXPECT_TRUE(nex::SystemClock().RunsByItself());
  EXPECT_FALSE(manual.RunsByItself());
}

// A clock another thread is reading at the moment it is replaced may be
// destroyed as soon as the replacing call returns: that call waits for the
// reading to end.
TEST(Clock, ReplacingAClockWaitsForTheCallsUnderWayOnIt) {
  struct SlowClock : nex::ManualClock {
    std::atomic<bool> entered{false}, replacing{false}, replaced{false};
    std::atomic<int> inside{0};
    uint64_t MonotonicNs() override {
      inside++;
      entered = true;
      while (!replacing) std::this_thread::yield();
      // Long enough for a replacement that does not wait to return first.
      for (int i = 0; i < 20000 && !replaced; i++) std::this_thread::yield();
      inside--;
      return ManualClock::MonotonicNs();
    }
  };
  SlowClock slow;
  nex::SetClock(&slow);
  std::thread reader([] { (void)nex::CurrentClock().MonotonicNs(); });
  while (!slow.entered) std::this_thread::yield();
  slow.replacing = true;
  nex::SetClock(nullptr);
  EXPECT_EQ(slow.inside.load(), 0);
  slow.replaced = true;
  reader.join();
  EXPECT_TRUE(nex::UsingSystemClock());
  EXPECT_TRUE(nex::CurrentClock().RunsByItself());
}
