#include <gtest/gtest.h>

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
