/*
 * Drives the task wheel with a clock that is just a number, so no test sleeps or depends on real
 * time. A task is posted with a delay and the current millisecond, Advance runs what is due by the
 * time it is given, and NextDue tells the earliest pending time. A callback returns true to run
 * again after its period and false to be finished.
 */
#include <gtest/gtest.h>

#include <vector>

#include "websocket/wsstaskwheel.h"

namespace {

struct Fired {
  int id;
  uint64_t at;
};

TEST(TaskWheel, RunsEachTaskAtItsDueMillisecondOnEveryLevel) {
  // One delay per level and the edges between them.
  const int32_t kDelays[] = {1, 2, 255, 256, 257, 16383, 16384, 16385, 70000, (1 << 20) + 3};
  const uint64_t kStart = 1000;
  CWSSTaskWheel wheel(kStart);
  std::vector<Fired> fired;
  uint64_t now = kStart;
  for (int i = 0; i < static_cast<int>(sizeof(kDelays) / sizeof(kDelays[0])); ++i) {
    // The index is captured by value because the loop variable is gone when the task runs; now is
    // captured by reference so that the task records the clock of its own pass.
    wheel.Post([&, i](TWSSTaskNode*) {
      fired.push_back({i, now});
      return false;
    }, kDelays[i], kStart);
  }
  // The longest delay falls due 7 ms before this end, at 1000 + 1048579 = 1049579.
  const uint64_t end = kStart + (1 << 20) + 10;
  for (now = kStart; now <= end; ++now) wheel.Advance(now);
  ASSERT_EQ(sizeof(kDelays) / sizeof(kDelays[0]), fired.size());
  for (size_t i = 0; i < fired.size(); ++i) {
    // The delays are listed in ascending order, so the firing order must equal the index order.
    EXPECT_EQ(static_cast<int>(i), fired[i].id);
    EXPECT_EQ(kStart + static_cast<uint64_t>(kDelays[i]), fired[i].at) << "delay " << kDelays[i];
  }
  EXPECT_EQ(0u, wheel.Pending());
}

TEST(TaskWheel, AJumpOfTheClockRunsWhatFellDueAndNothingEarly) {
  CWSSTaskWheel wheel(0);
  int ran = 0;
  wheel.Post([&](TWSSTaskNode*) { ++ran; return false; }, 3000, 0);
  wheel.Post([&](TWSSTaskNode*) { ++ran; return false; }, 20000, 0);
  wheel.Advance(2999);
  EXPECT_EQ(0, ran);
  wheel.Advance(3000);
  EXPECT_EQ(1, ran);
  wheel.Advance(19999);
  EXPECT_EQ(1, ran);
  // One step from 19999 to 500000 passes the due time 20000, and the task still runs exactly once.
  wheel.Advance(500000);
  EXPECT_EQ(2, ran);
  uint64_t due = 0;
  EXPECT_FALSE(wheel.NextDue(&due));
}

TEST(TaskWheel, DelayZeroRunsOnTheNextPassWhileTheClockStandsStill) {
  CWSSTaskWheel wheel(50);
  int ran = 0;
  // Millisecond 50 is already processed before the post, so the task has to run without the clock
  // moving on.
  wheel.Advance(50);
  wheel.Post([&](TWSSTaskNode*) { ++ran; return false; }, 0, 50);
  uint64_t due = 99;
  ASSERT_TRUE(wheel.NextDue(&due));
  // A task with no delay is reported as due at 0, not at the current 50; the initial 99 shows that
  // NextDue wrote the value.
  EXPECT_EQ(0u, due);
  EXPECT_EQ(1u, wheel.Advance(50));
  EXPECT_EQ(1, ran);
  EXPECT_EQ(0u, wheel.Advance(50));
}

TEST(TaskWheel, PeriodicTasksRunAgainUntilTheyRemoveThemselves) {
  CWSSTaskWheel wheel(0);
  std::vector<uint64_t> at;
  uint64_t now = 0;
  wheel.Post([&](TWSSTaskNode* self) {
    at.push_back(now);
    // The removal outweighs the true returned below, so nothing runs at 400.
    if (at.size() == 3) wheel.Remove(self);  // its own node, while it runs
    return true;
  }, 100, 0);
  for (now = 0; now <= 1000; ++now) wheel.Advance(now);
  EXPECT_EQ((std::vector<uint64_t>{100, 200, 300}), at);
  EXPECT_EQ(0u, wheel.Pending());
}

TEST(TaskWheel, ARemovedTaskNeverRunsAndNextDueFollowsTheEarliest) {
  CWSSTaskWheel wheel(0);
  // The tasks add 1 and 10, so the final sum of 10 tells that only the second one ran.
  int ran = 0;
  TWSSTaskNode* a = wheel.Post([&](TWSSTaskNode*) { ran += 1; return false; }, 10, 0);
  wheel.Post([&](TWSSTaskNode*) { ran += 10; return false; }, 40000, 0);
  uint64_t due = 0;
  ASSERT_TRUE(wheel.NextDue(&due));
  EXPECT_EQ(10u, due);
  wheel.Remove(a);
  ASSERT_TRUE(wheel.NextDue(&due));
  EXPECT_EQ(40000u, due);
  wheel.Advance(40000);
  EXPECT_EQ(10, ran);
}

}  // namespace
