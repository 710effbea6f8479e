/*
 * Checks the mailboxes, the 10 ms tick and the local time calls through their public functions.
 * Mailbox tests create a read and a write end, send fixed-size records and look at order,
 * capacity, refusals and end of data. Tick and time tests put a ManualClock in place through a
 * ScopedClock, so the expected numbers are exact; the clock is declared first because the scope
 * that refers to it must end before it. The delay test alone measures real time, with wide bounds.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <set>
#include <thread>
#include <vector>

#include "log/log_capture.h"
#include "nex/nexclock.h"
#include "nex/nexshow.h"
#include "nex/nexvos.h"

namespace {

// Closes both ends when the test's scope ends, also when an ASSERT returns early; -1 stands for an
// end that was not opened.
struct Mailbox {
  MAILBOXID rd = -1;
  MAILBOXID wr = -1;
  ~Mailbox() { NexCloseMailbox(rd, wr); }
};

TEST(Mailbox, RecordsGoThroughInOrder) {
  Mailbox mb;
  // Starts at 7 so that the 0 expected below shows the call wrote it.
  s32 extra = 7;
  ASSERT_TRUE(NexCreateMailboxEx("t", 16, 8, &mb.rd, &mb.wr, &extra));
  EXPECT_EQ(extra, 0);
  for (u64 v = 1; v <= 5; v++) ASSERT_TRUE(NexSndMsg(mb.wr, &v, sizeof(v)));
  for (u64 v = 1; v <= 5; v++) {
    u64 got = 0;
    u32 len = 0;
    ASSERT_TRUE(NexRcvMsg(mb.rd, 0, &got, sizeof(got), &len));
    EXPECT_EQ(len, 8u);
    EXPECT_EQ(got, v);
  }
  EXPECT_FALSE(NexSndMsg(0, &extra, 4));
  EXPECT_FALSE(NexSndMsg(mb.wr, nullptr, 4));
  EXPECT_FALSE(NexCreateMailbox("t", 1, 8, nullptr, &mb.wr));
}

TEST(Mailbox, AFullMailboxFailsTheWriteInsteadOfBlocking) {
  Mailbox mb;
  ASSERT_TRUE(NexCreateMailbox("t", 4, 8, &mb.rd, &mb.wr));
  // Nobody reads: writes succeed until the pipe is full, then fail at once.
  u64 v = 0;
  u32 accepted = 0;
  while (NexSndMsg(mb.wr, &v, sizeof(v))) {
    // Ends the loop if writes never fail; accepted is then 10,000,001 and the upper bound below
    // reports it.
    if (++accepted > 10'000'000) break;
  }
  EXPECT_GT(accepted, 0u);
  EXPECT_LT(accepted, 10'000'000u);
  EXPECT_FALSE(NexSndMsg(mb.wr, &v, sizeof(v)));
  // Once the reader has taken a page worth of records, writes go in again.
  for (int i = 0; i < 512; i++) {
    // 512 records of 8 bytes are 4096 bytes. A Linux pipe gives room back by whole page buffers,
    // so taking a single record need not let a write in again.
    u64 got = 0;
    ASSERT_TRUE(NexRcvMsg(mb.rd, 0, &got, sizeof(got), nullptr));
  }
  EXPECT_TRUE(NexSndMsg(mb.wr, &v, sizeof(v)));
}

TEST(Mailbox, IsSizedToHoldItsQueue) {
  Mailbox mb;
  // 15000 records of 8 bytes are 120000 bytes, more than the 65536 a Linux pipe holds by default,
  // so the creation has to enlarge the pipe for all the writes to succeed unread.
  const u32 kQueue = 15000;  // an app's queue length on a 64-bit kernel
  ASSERT_TRUE(NexCreateMailbox("NexAppMailbox", kQueue, 8, &mb.rd, &mb.wr));
  u32 accepted = 0;
  for (u64 v = 0; v < kQueue; v++) accepted += NexSndMsg(mb.wr, &v, sizeof(v)) ? 1 : 0;
  EXPECT_EQ(accepted, kQueue);
}

TEST(Mailbox, LargeMailboxLogsTheSizeWarning) {
  LogSession log;
  ASSERT_TRUE(log.ok());
  LogCapture capture;
  Mailbox mb;
  ASSERT_TRUE(NexCreateMailbox("t", 1024, 80, &mb.rd, &mb.wr));
  EXPECT_TRUE(
      capture.Has("[NexCreateMailboxEx][WARNING]pipe size to large, 1024 * 80 = 90112\n"));
}

TEST(Mailbox, RecordsOfConcurrentWritersStayWhole) {
  Mailbox mb;
  ASSERT_TRUE(NexCreateMailbox("t", 4096, 8, &mb.rd, &mb.wr));
  constexpr int kWriters = 4;
  constexpr u64 kEach = 2000;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; w++) {
    writers.emplace_back([&mb, w] {
      for (u64 i = 0; i < kEach; i++) {
        // The writer's number goes in the high word and its count in the low one: writer 2 at
        // count 5 sends 0x200000005. A record mixed from two writes would tend to break the ranges
        // checked below.
        u64 v = (static_cast<u64>(w) << 32) | i;
        while (!NexSndMsg(mb.wr, &v, sizeof(v))) std::this_thread::yield();
      }
    });
  }
  // 8000 reads that give 8000 distinct values show that no record was lost or doubled.
  std::set<u64> seen;
  for (u64 n = 0; n < kWriters * kEach; n++) {
    u64 v = 0;
    u32 len = 0;
    ASSERT_TRUE(NexRcvMsg(mb.rd, 0, &v, sizeof(v), &len));
    ASSERT_EQ(len, 8u);
    ASSERT_LT(v >> 32, static_cast<u64>(kWriters));
    ASSERT_LT(v & 0xFFFFFFFFu, kEach);
    seen.insert(v);
  }
  // The join comes after the reads because a writer facing a full mailbox loops until the reader
  // makes room.
  for (auto& t : writers) t.join();
  EXPECT_EQ(seen.size(), kWriters * kEach);
}

TEST(Mailbox, ReadFailsWhenEveryWriterIsGone) {
  // Plain handles instead of Mailbox, since the test closes each end itself. len starts at 9 to
  // show that the failed read sets it to 0.
  MAILBOXID rd = -1, wr = -1;
  ASSERT_TRUE(NexCreateMailbox("t", 4, 8, &rd, &wr));
  close(wr);
  u64 v = 0;
  u32 len = 9;
  EXPECT_FALSE(NexRcvMsg(rd, 0, &v, sizeof(v), &len));
  EXPECT_EQ(len, 0u);
  close(rd);
}

TEST(Tick, CountsTenMillisecondUnitsOfTheClock) {
  nex::ManualClock manual(123'456'789'000ull, 0);
  nex::ScopedClock scope(&manual);
  // 123,456,789,000 ns divided by 10,000,000 is 12345.67, and the fraction is dropped.
  EXPECT_EQ(NexTickGet(), 12345u);
  manual.AdvanceMs(9);
  EXPECT_EQ(NexTickGet(), 12346u);  // 123.465789 s
  manual.AdvanceMs(1000);
  EXPECT_EQ(NexTickGet(), 12446u);
  EXPECT_EQ(NexTickGetEx(), NexTickGet());
  EXPECT_EQ(NexTickGetSafe(), NexTickGet());
  EXPECT_EQ(NexClkRateGet(), 100u);
}

TEST(Tick, DifferencesStayRightAcrossTheWrap) {
  nex::ManualClock manual(4294967295ull * 10'000'000ull, 0);
  nex::ScopedClock scope(&manual);
  u32 before = NexTickGet();
  EXPECT_EQ(before, 0xFFFFFFFFu);
  manual.AdvanceMs(10);
  u32 after = NexTickGet();
  EXPECT_EQ(after, 0u);
  // The unsigned subtraction wraps as the tick does: 0 - 0xFFFFFFFF is 1. After 250 ms more it
  // gives 26.
  EXPECT_EQ(static_cast<u32>(after - before), 1u);
  manual.AdvanceMs(250);
  EXPECT_EQ(static_cast<u32>(NexTickGet() - before), 26u);
}

TEST(Tick, MillisecondsRoundUpToTicks) {
  const u32 rows[][2] = {{0, 0}, {1, 1}, {10, 1}, {11, 2}, {100, 10}, {1999, 200}};
  for (const auto& r : rows) EXPECT_EQ(NexMsToTick(r[0]), r[1]) << r[0];
}

TEST(Tick, DelaySleepsReally) {
  nex::ManualClock manual;
  nex::ScopedClock scope(&manual);
  auto t0 = std::chrono::steady_clock::now();
  // The manual clock is not moved here, so a delay that followed it would not return.
  NexDelay(30);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  EXPECT_GE(ms, 25);
  EXPECT_LT(ms, 3000);
}

TEST(TimeInfo, LocalTimeOfTheClock) {
  tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 7;
  local.tm_min = 8;
  local.tm_sec = 9;
  // With -1 mktime itself finds whether summer time applies, so the test holds in whatever zone it
  // runs.
  local.tm_isdst = -1;
  time_t t = mktime(&local);
  ASSERT_NE(t, static_cast<time_t>(-1));
  // The extra 999 ms must not round the second up: wSecond stays 9. Months differ by one, as
  // tm_mon 2 is March and wMonth is 3.
  nex::ManualClock manual(1, static_cast<int64_t>(t) * 1'000'000'000ll + 999'000'000ll);
  nex::ScopedClock scope(&manual);
  TNexTimeInfo info{};
  ASSERT_TRUE(NexGetTimeInfo(&info));
  EXPECT_EQ(info.wYear, 2024);
  EXPECT_EQ(info.wMonth, 3);
  EXPECT_EQ(info.wDay, 5);
  EXPECT_EQ(info.wHour, 7);
  EXPECT_EQ(info.wMinute, 8);
  EXPECT_EQ(info.wSecond, 9);
  EXPECT_FALSE(NexGetTimeInfo(nullptr));
  EXPECT_FALSE(NexSetTimeInfo(nullptr));
}

TEST(TimeInfo, TickLockIsCreatedAndDeletedOnce) {
  EXPECT_TRUE(NexTickLockCreate());
  EXPECT_TRUE(NexTickLockCreate());
  EXPECT_NE(NexTickGetSafe(), 0xFFFFFFFFu);
  EXPECT_TRUE(NexTickLockDelete());
  EXPECT_TRUE(NexTickLockDelete());
}

TEST(TimeInfo, TimebaseShowPrintsTheRawValues) {
  testing::internal::CaptureStdout();
  NexTimebaseShow();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\ttimebase(numer:1, denom:1\n"), std::string::npos);
  EXPECT_NE(out.find("\tmach_absolute_time:"), std::string::npos);
  EXPECT_NE(out.find("\tCLOCL_UPTIME_RAW:"), std::string::npos);
}

}  // namespace
