// Timers on a ManualClock: the timer task sleeps until the clock is moved or
// a timer is armed; the tests move the clock and wait (bounded, real) for
// the expiry, or for the task's passes over the moved clock.
#include <cstdlib>
#include <ctime>

#include "coretest/nexcoretest.h"
#include "coretest/timer_passes.h"

using namespace nextest;

namespace {

constexpr u16 kApp = 70;

// Waits until the timer task ran over the clock that moved: what is due
// has been posted, what is not stays.
void Settle() { ASSERT_TRUE(WaitTimerPasses()); }

TNexTimerStats Stats() {
  TNexTimerStats s{};
  NexTimerStatsGet(&s);
  return s;
}

u64 Param(const Rec& r) {
  u64 v = 0;
  if (r.content.size() == 8) memcpy(&v, r.content.data(), 8);
  return v;
}

class TimerTest : public ManualPlatform {};

TEST_F(TimerTest, RelativeTimerFiresAtItsStepAndNeverEarly) {
  App<2> app(kApp);
  CInstance* ins = app.Ins(1);
  ASSERT_EQ(ins->SetTimer(1, 1000, 77), 0u);
  clock_.AdvanceMs(990);
  Settle();
  EXPECT_EQ(app.rec().CountEvent(1), 0u);
  clock_.AdvanceMs(130);
  ASSERT_TRUE(app.rec().WaitEvent(1));
  Rec r = app.rec().All().back();
  EXPECT_EQ(r.type, NEX_MSGTYPE_TIMEOUT);
  EXPECT_EQ(r.insId, 1);
  EXPECT_EQ(r.srcid, 0u);
  EXPECT_EQ(Param(r), 77u);
  // A 10 ms timer waits for the next 100 ms step.
  ASSERT_EQ(ins->SetTimer(2, 10), 0u);
  clock_.AdvanceMs(110);
  EXPECT_TRUE(app.rec().WaitEvent(2));
  EXPECT_EQ(ins->KillTimer(1), 1u);  // expired: its record is gone
}

// The bound of the wheel: an expiry is never early and comes at the first
// 100 ms step at or after its time, so less than 100 ms late on the clock,
// from wherever inside a tick the timer was set.
TEST_F(TimerTest, ExpiryComesWithinOneStepOfItsTime) {
  App<1> app(kApp);
  CInstance* ins = app.Ins(1);
  struct Case {
    u64 offsetNs;  // where inside a 100 ms step the timer is set
    u32 ms;
  };
  const Case cases[] = {
      {0, 100},           {1, 100},          {9999999, 100},  {5000000, 10},
      {99999999, 100},    {30000000, 101},   {70000000, 1000}, {12345678, 250},
  };
  u16 id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offsetNs << " ns, " << c.ms << " ms");
    const u64 step = 100000000ull;
    clock_.AdvanceNs(step - clock_.MonotonicNs() % step + c.offsetNs);
    const u64 due = clock_.MonotonicNs() + c.ms * 1000000ull;
    ASSERT_EQ(ins->SetTimer(id, c.ms), 0u);
    clock_.AdvanceNs(due - 1 - clock_.MonotonicNs());
    Settle();
    EXPECT_EQ(app.rec().CountEvent(id), 0u) << "early";
    clock_.AdvanceNs(due + step - 1 - clock_.MonotonicNs());
    EXPECT_TRUE(app.rec().WaitEvent(id)) << "later than one step";
    id++;
  }
}

// Between passes the task sleeps until a step that has a timer (this one's
// or the platform's own), never past the next one due.
TEST_F(TimerTest, TheTaskSleepsUntilTheStepOfItsNextTimer) {
  App<1> app(kApp);
  CInstance* ins = app.Ins(1);
  Settle();
  auto asleepUntilAtMost = [](u64 last) {
    return nimbotest::Eventually([&] {
      const u64 wake = NexTimerWakeTick();
      return wake != 0 && wake > NexTimerCurrentTick() && wake <= last;
    });
  };
  ASSERT_EQ(ins->SetTimer(1, 5000), 0u);
  const u64 due = NexTimerCurrentTick() + 500;
  ASSERT_TRUE(asleepUntilAtMost(due + 10)) << NexTimerWakeTick() << " for " << due;
  // A move of the clock wakes it for a pass; it sleeps again.
  const u32 passes = NexTimerPassesRun();
  clock_.AdvanceMs(2000);
  ASSERT_TRUE(nimbotest::Eventually([&] { return NexTimerPassesRun() != passes; }));
  ASSERT_TRUE(asleepUntilAtMost(due + 10));
  EXPECT_EQ(app.rec().CountEvent(1), 0u);
  // A timer armed for earlier wakes it for its own step.
  ASSERT_EQ(ins->SetTimer(2, 1000), 0u);
  const u64 second = NexTimerCurrentTick() + 100;
  ASSERT_TRUE(asleepUntilAtMost(second + 10));
  clock_.AdvanceMs(1100);
  ASSERT_TRUE(app.rec().WaitEvent(2));
  ASSERT_TRUE(asleepUntilAtMost(due + 10));
  clock_.AdvanceMs(2000);
  ASSERT_TRUE(app.rec().WaitEvent(1));
}

TEST_F(TimerTest, SetAgainReplacesAndKillStops) {
  App<2> app(kApp);
  CInstance* ins = app.Ins(1);
  EXPECT_EQ(ins->KillTimer(9), 1u);
  ASSERT_EQ(ins->SetTimer(3, 500), 0u);
  ASSERT_EQ(ins->SetTimer(3, 2000), 0u);
  clock_.AdvanceMs(600);
  Settle();
  EXPECT_EQ(app.rec().CountEvent(3), 0u);
  clock_.AdvanceMs(1600);
  ASSERT_TRUE(app.rec().WaitEvent(3));
  clock_.AdvanceMs(3000);
  Settle();
  EXPECT_EQ(app.rec().CountEvent(3), 1u);

  ASSERT_EQ(ins->SetTimer(4, 300), 0u);
  EXPECT_EQ(ins->KillTimer(4), 0u);
  EXPECT_EQ(ins->KillTimer(4), 1u);
  clock_.AdvanceMs(1000);
  Settle();
  EXPECT_EQ(app.rec().CountEvent(4), 0u);

  // An instance addressed by alias cannot own a timer.
  TestIns loose;
  loose.InitBase(kApp, NEX_INS_ALIAS, 0);
  EXPECT_EQ(loose.SetTimer(1, 100), 1u);
  TestIns orphan;
  orphan.InitBase(kApp + 1, 1, 0);
  EXPECT_EQ(orphan.SetTimer(1, 100), 1u);
}

TEST_F(TimerTest, LongTimersWithoutWaiting) {
  App<1> app(kApp);
  ASSERT_EQ(app.Ins(1)->SetTimer(5, 20 * 1000), 0u);
  ASSERT_EQ(app.Ins(1)->SetTimer(6, 25 * 60 * 1000), 0u);
  clock_.AdvanceMs(19 * 1000);
  Settle();
  EXPECT_EQ(app.rec().CountEvent(5), 0u);
  clock_.AdvanceMs(1200);
  ASSERT_TRUE(app.rec().WaitEvent(5));
  clock_.AdvanceMs(24 * 60 * 1000);
  Settle();
  EXPECT_EQ(app.rec().CountEvent(6), 0u);
  clock_.AdvanceMs(2 * 60 * 1000);
  // The wheel catches up at most 513 steps a pass: give it a few seconds.
  EXPECT_TRUE(app.rec().WaitEvent(6, 5000));
}

TEST_F(TimerTest, ManyTimersFireInTimeOrder) {
  App<1> app(kApp, 1000);
  for (u16 i = 0; i < 50; i++) ASSERT_EQ(app.Ins(1)->SetTimer(100 + i, 5000 - i * 100), 0u);
  clock_.AdvanceMs(6000);
  ASSERT_TRUE(app.rec().WaitCount(50, 5000));
  std::vector<Rec> all = app.rec().All();
  for (size_t i = 1; i < all.size(); i++) EXPECT_GT(all[i - 1].event, all[i].event);
}

TEST_F(TimerTest, FullQueueRetriesThenDrops) {
  App<1> app(kApp, 2);
  Gate gate;
  app.ctx.on = [&](CInstance*, CMessage* m) {
    if (m->event == 40) gate.Wait();
  };
  NexPost(MAKEIID(kApp, 1), 40);
  ASSERT_TRUE(app.rec().WaitEvent(40));
  ASSERT_EQ(NexPost(MAKEIID(kApp, 1), 41), 0u);
  TNexTimerStats before = Stats();
  ASSERT_EQ(app.Ins(1)->SetTimer(5, 100), 0u);
  void* handle = nullptr;
  ASSERT_EQ(app.Ins(1)->SetDataTimer(&handle, 6, 100, "payload", 7), 0u);
  clock_.AdvanceMs(300);
  ASSERT_TRUE(Eventually([&] { return Stats().dwReorder > before.dwReorder; }));
  clock_.AdvanceMs(20000);
  ASSERT_TRUE(Eventually([&] { return Stats().dwDropped >= before.dwDropped + 2; }, 5000));
  EXPECT_EQ(NexTimerCountApp(kApp), 0u);
  EXPECT_EQ(app.Ins(1)->KillTimer(5), 1u);
  EXPECT_EQ(app.Ins(1)->KillDataTimer(handle), 1u);
  gate.Open();
  ASSERT_TRUE(app.rec().WaitEvent(41));
  Settle();
  EXPECT_EQ(app.rec().CountEvent(5) + app.rec().CountEvent(6), 0u);
}

TEST_F(TimerTest, DataTimerCarriesACopyUntilKilled) {
  App<1> app(kApp);
  char data[] = "copied";
  void* handle = nullptr;
  EXPECT_EQ(app.Ins(1)->SetDataTimer(nullptr, 7, 100, data, 6), 1u);
  ASSERT_EQ(app.Ins(1)->SetDataTimer(&handle, 7, 100, data, 6), 0u);
  data[0] = 'X';
  clock_.AdvanceMs(250);
  ASSERT_TRUE(app.rec().WaitEvent(7));
  EXPECT_EQ(app.rec().All().back().content, Bytes("copied"));
  // The handle stays valid until it is killed, after the expiry too.
  EXPECT_EQ(app.Ins(1)->KillDataTimer(handle), 0u);
  EXPECT_EQ(app.Ins(1)->KillDataTimer(handle), 1u);
  EXPECT_EQ(app.Ins(1)->KillDataTimer(nullptr), 1u);
  // Killed before it fires: nothing arrives.
  ASSERT_EQ(app.Ins(1)->SetDataTimer(&handle, 8, 100, data, 6), 0u);
  EXPECT_EQ(app.Ins(1)->KillDataTimer(handle), 0u);
  clock_.AdvanceMs(300);
  Settle();
  EXPECT_EQ(app.rec().CountEvent(8), 0u);
}

TEST_F(TimerTest, EndingAnAppKillsItsTimersFirst) {
  TNexTimerStats before = Stats();
  {
    App<2> app(kApp);
    void* handle = nullptr;
    ASSERT_EQ(app.Ins(1)->SetTimer(1, 500), 0u);
    ASSERT_EQ(app.Ins(2)->SetDataTimer(&handle, 2, 500, "abc", 3), 0u);
    time_t later = static_cast<time_t>(nex::WallSeconds()) + 3600;
    tm lt{};
    localtime_r(&later, &lt);
    ASSERT_EQ(app.Ins(2)->SetAbsTimer(3, static_cast<u16>(lt.tm_year + 1900), static_cast<u8>(lt.tm_mon + 1),
                                      static_cast<u8>(lt.tm_mday), static_cast<u8>(lt.tm_hour),
                                      static_cast<u8>(lt.tm_min), static_cast<u8>(lt.tm_sec)),
              0u);
    EXPECT_EQ(NexTimerCountApp(kApp), 3u);
  }
  EXPECT_EQ(NexTimerCountApp(kApp), 0u);
  clock_.AdvanceMs(2 * 3600 * 1000);
  Settle();
  EXPECT_EQ(Stats().dwDropped, before.dwDropped);
}

TEST_F(TimerTest, AbsoluteTimers) {
  App<1> app(kApp);
  CInstance* ins = app.Ins(1);
  EXPECT_EQ(ins->SetAbsTimer(1, 2030, 13, 1, 0, 0, 0), 1u);
  EXPECT_EQ(ins->SetAbsTimer(1, 2030, 1, 32, 0, 0, 0), 1u);
  EXPECT_EQ(ins->SetAbsTimer(1, 2030, 1, 1, 24, 0, 0), 1u);
  EXPECT_EQ(ins->SetAbsTimer(1, 2000, 1, 1, 0, 0, 0), 1u);
  time_t soon = static_cast<time_t>(nex::WallSeconds()) + 10;
  tm lt{};
  localtime_r(&soon, &lt);
  auto arm = [&](u32 id, u32 param) {
    return ins->SetAbsTimer(id, static_cast<u16>(lt.tm_year + 1900), static_cast<u8>(lt.tm_mon + 1),
                            static_cast<u8>(lt.tm_mday), static_cast<u8>(lt.tm_hour),
                            static_cast<u8>(lt.tm_min), static_cast<u8>(lt.tm_sec), param);
  };
  ASSERT_EQ(arm(2, 22), 0u);
  ASSERT_EQ(arm(3, 33), 0u);
  ASSERT_EQ(arm(4, 44), 0u);
  EXPECT_EQ(ins->DelAbsTimer(4), 0u);
  EXPECT_EQ(ins->DelAbsTimer(4), 1u);
  clock_.AdvanceMs(5000);
  Settle();
  EXPECT_EQ(app.rec().CountEvent(2), 0u);
  clock_.AdvanceMs(6000);
  ASSERT_TRUE(app.rec().WaitCount(2));
  std::vector<Rec> all = app.rec().All();
  EXPECT_EQ(all[0].event, 2);
  EXPECT_EQ(Param(all[0]), 22u);
  EXPECT_EQ(all[1].event, 3);
  Settle();
  EXPECT_EQ(app.rec().CountEvent(4), 0u);
  // KillTimer also reaches an absolute timer armed under the id.
  soon = static_cast<time_t>(nex::WallSeconds()) + 10;
  localtime_r(&soon, &lt);
  ASSERT_EQ(arm(5, 0), 0u);
  EXPECT_EQ(ins->KillTimer(5), 0u);
  clock_.AdvanceMs(20000);
  Settle();
  EXPECT_EQ(app.rec().CountEvent(5), 0u);
}

// A wall clock in summer time: the date's own offset must be used.
class SummerTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/share/zoneinfo/Europe/Berlin", R_OK) != 0) GTEST_SKIP() << "no time zone data";
    const char* old = getenv("TZ");
    if (old != nullptr) oldTz_ = old;
    hadTz_ = old != nullptr;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // 2030-07-01 08:00:00 UTC is 10:00:00 local summer time (UTC+2).
    clock_.reset(new nex::ManualClock(nex::SystemClock().MonotonicNs(), 1909123200ll * 1000000000ll));
    scope_.reset(new nex::ScopedClock(clock_.get()));
    TNexInitParam p = DefaultParam();
    ASSERT_TRUE(NexInitEx(&p));
  }
  void TearDown() override {
    NexQuit();
    scope_.reset();
    if (hadTz_) setenv("TZ", oldTz_.c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  std::unique_ptr<nex::ManualClock> clock_;
  std::unique_ptr<nex::ScopedClock> scope_;
  std::string oldTz_;
  bool hadTz_ = false;
};

TEST_F(SummerTimeTest, AbsoluteTimerUsesDaylightSavingTime) {
  App<1> app(kApp);
  ASSERT_EQ(app.Ins(1)->SetAbsTimer(1, 2030, 7, 1, 10, 0, 20), 0u);
  clock_->AdvanceMs(15000);
  Settle();
  EXPECT_EQ(app.rec().CountEvent(1), 0u);
  clock_->AdvanceMs(15000);
  EXPECT_TRUE(app.rec().WaitEvent(1));
  // One hour earlier than now is in the past.
  EXPECT_EQ(app.Ins(1)->SetAbsTimer(2, 2030, 7, 1, 9, 30, 0), 1u);
}

// The 32-bit tick wraps 500 ms after the start.
class TickWrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TNexInitParam p = DefaultParam();
    ASSERT_TRUE(NexInitEx(&p));
  }
  void TearDown() override { NexQuit(); }
  nex::ManualClock clock_{(0x100000000ull - 50) * 10000000ull, nex::SystemClock().WallNs()};
  nex::ScopedClock scope_{&clock_};
};

TEST_F(TickWrapTest, TimerAcrossTheWrapFiresOnTime) {
  App<1> app(kApp);
  EXPECT_GT(NexTickGet(), 0xFFFFFF00u);
  ASSERT_EQ(app.Ins(1)->SetTimer(1, 1000), 0u);
  clock_.AdvanceMs(900);
  Settle();
  EXPECT_LT(NexTickGet(), 100u);
  EXPECT_EQ(app.rec().CountEvent(1), 0u);
  clock_.AdvanceMs(220);
  EXPECT_TRUE(app.rec().WaitEvent(1));
  EXPECT_GE(NexTimerCurrentTick(), 0x100000000ull);
}

TEST_F(TimerTest, ShowCommands) {
  App<1> app(kApp);
  ASSERT_EQ(app.Ins(1)->SetTimer(1, 5000), 0u);
  ShowCapture show;
  NexTimerShow();
  NexTimerShowAll();
  NexTimerZoneCheck();
  std::string text = show.Text();
  EXPECT_NE(text.find("total active timer "), std::string::npos);
  EXPECT_NE(text.find("m_nBaseTick(0x"), std::string::npos);
  EXPECT_NE(text.find("Timer target appId=70, instId=1, timerid=1,"), std::string::npos);
  EXPECT_NE(text.find("timer zone check finished\n"), std::string::npos);
  EXPECT_EQ(text.find("ruined"), std::string::npos);
}

// A few real-time checks with wide bounds.
class RealTimerTest : public RealPlatform {};

TEST_F(RealTimerTest, TimerFiresNotBeforeItsTime) {
  App<1> app(kApp);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(app.Ins(1)->SetTimer(1, 200), 0u);
  ASSERT_TRUE(app.rec().WaitEvent(1, 5000));
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  EXPECT_GE(took.count(), 200);
  EXPECT_LT(took.count(), 3000);
}

}  // namespace
