/*
 * Exercises semaphores, tasks, the process nice value and the spin lock, with real threads
 * competing or waiting. Where a time-out must follow the replaced clock, a helper thread waits
 * while the test moves a ManualClock and lets the wait read it before looking at the result. Task
 * tests share a TaskProbe on the test's stack with the running task: the task reports that it
 * runs, the test tells it to stop, and the test must see it end before the probe goes away. Tests
 * on real time use wide bounds.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "log/log_capture.h"
#include "nex/nexclock.h"
#include "nex/nexinit.h"
#include "nex/nexlock.h"
#include "nex/nexshow.h"
#include "nex/nextesting.h"
#include "nex/nexvos.h"
#include "nimbotest/eventually.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two more reads of the clock by the timed waits: a wait the clock's time
// ends has ended by now.
void SettleClockWaits() {
  // One further read is not enough, as it may have taken the old time just before the clock moved.
  // The counter grows only while some timed wait is in progress, so a waiter must be running or
  // about to start.
  const u64 before = NexClockWaitReads();
  EXPECT_TRUE(nimbotest::Eventually([&] { return NexClockWaitReads() >= before + 2; }));
}

long long MsSince(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

TEST(Semaphore, BinaryStartsAvailableAndIsNotRecursive) {
  SEMHANDLE sem = nullptr;
  ASSERT_TRUE(NexSemBCreate(&sem));
  // A time of 0 only tries: it returns at once whether or not the semaphore is free.
  EXPECT_TRUE(NexSemTakeByTime(sem, 0));
  EXPECT_FALSE(NexSemTakeByTime(sem, 0));  // a second take would wait
  EXPECT_TRUE(NexSemGive(sem));
  EXPECT_FALSE(NexSemGive(sem));  // already available: count stays 1
  // One take succeeds and the next fails, which shows that the refused give left no second count
  // behind.
  EXPECT_TRUE(NexSemTake(sem));
  EXPECT_FALSE(NexSemTakeByTime(sem, 0));
  EXPECT_TRUE(NexSemDelete(sem));
}

TEST(Semaphore, CountingRefusesGivesAboveMaximum) {
  SEMHANDLE sem = nullptr;
  // Starts empty with a maximum of 3: three gives fit, the fourth is refused, and exactly three
  // takes succeed afterwards.
  ASSERT_TRUE(NexSemCCreate(&sem, 0, 3));
  EXPECT_FALSE(NexSemTakeByTime(sem, 0));
  EXPECT_TRUE(NexSemGive(sem));
  EXPECT_TRUE(NexSemGive(sem));
  EXPECT_TRUE(NexSemGive(sem));
  EXPECT_FALSE(NexSemGive(sem));
  for (int i = 0; i < 3; i++) EXPECT_TRUE(NexSemTakeByTime(sem, 0));
  EXPECT_FALSE(NexSemTakeByTime(sem, 0));
  NexSemDelete(sem);
}

TEST(Semaphore, NullAndForeignHandlesAreRefused) {
  EXPECT_FALSE(NexSemBCreate(nullptr));
  EXPECT_FALSE(NexSemTake(nullptr));
  EXPECT_FALSE(NexSemGive(nullptr));
  EXPECT_FALSE(NexSemDelete(nullptr));
  // A record that is not a semaphore: its first word is not the check word.
  alignas(16) unsigned char fake[256];
  memset(fake, 0x5A, sizeof(fake));
  SEMHANDLE bogus = reinterpret_cast<SEMHANDLE>(fake);
  // Pairs a call with the text it must print for a handle it refuses. The lambda fits the timed
  // take, which has a second argument, to the common pointer type.
  struct Case {
    BOOL32 (*op)(SEMHANDLE);
    const char* line;
  };
  const Case cases[] = {
      {NexSemTake, "sem take magic error"},
      {[](SEMHANDLE h) { return NexSemTakeByTime(h, 10); }, "sem take by time magic error"},
      {NexSemGive, "sem give magic error"},
      {NexSemDelete, "sem DELETE magic error"},
  };
  for (const Case& c : cases) {
    // Captured anew for each row, so the line of one call cannot satisfy the check of another.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(c.op(bogus));
    EXPECT_NE(testing::internal::GetCapturedStdout().find(c.line), std::string::npos) << c.line;
  }
}

TEST(Semaphore, TimedTakeWaitsAboutTheTimeOrEndsAtTheGive) {
  SEMHANDLE sem = nullptr;
  ASSERT_TRUE(NexSemCCreate(&sem, 0, 1));
  auto t0 = Clock::now();
  EXPECT_FALSE(NexSemTakeByTime(sem, 50));
  long long waited = MsSince(t0);
  // The lower bound leaves 5 ms for rounding; the upper one only catches a wait that hangs.
  EXPECT_GE(waited, 45);
  EXPECT_LT(waited, 2000);

  std::thread giver([sem] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    NexSemGive(sem);
  });
  t0 = Clock::now();
  EXPECT_TRUE(NexSemTakeByTime(sem, 10000));
  // Well under the 10 s time-out, so the give ended the wait and not the time running out.
  EXPECT_LT(MsSince(t0), 5000);
  giver.join();
  NexSemDelete(sem);
}

TEST(Semaphore, TimedTakeFollowsTheReplacedClock) {
  nex::ManualClock manual;
  nex::ScopedClock scope(&manual);
  SEMHANDLE sem = nullptr;
  ASSERT_TRUE(NexSemCCreate(&sem, 0, 1));
  // -1 means the take has not returned yet; 0 is a time-out and 1 a successful take.
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = NexSemTakeByTime(sem, 20000); });
  // Comes before the first move of the clock, so the wait has begun and its whole 20 s still lie
  // ahead.
  SettleClockWaits();
  EXPECT_EQ(result.load(), -1);  // real time passing is not 20 s of the clock
  manual.AdvanceMs(19999);
  SettleClockWaits();
  EXPECT_EQ(result.load(), -1);
  // 19999 + 2 is 20001 ms, just past the time-out. Nobody gives the semaphore, so the take must
  // return 0.
  manual.AdvanceMs(2);
  waiter.join();
  EXPECT_EQ(result.load(), 0);
  NexSemDelete(sem);
}

TEST(Semaphore, StatisticsCountLiveSemaphores) {
  TNexSemStats before{};
  NexSemStatsGet(&before);
  SEMHANDLE a = nullptr, b = nullptr;
  ASSERT_TRUE(NexSemBCreate(&a));
  ASSERT_TRUE(NexSemBCreate(&b));
  TNexSemStats mid{};
  NexSemStatsGet(&mid);
  // Compared with the count at the start, since other semaphores may be alive in this process.
  EXPECT_EQ(mid.dwCount, before.dwCount + 2);
  EXPECT_GE(mid.dwMaxCount, mid.dwCount);
  NexSemDelete(a);
  NexSemDelete(b);
  TNexSemStats after{};
  NexSemStatsGet(&after);
  EXPECT_EQ(after.dwCount, before.dwCount);
  // The maximum is a high-water mark: deleting both semaphores lowers the count but not this.
  EXPECT_EQ(after.dwMaxCount, mid.dwMaxCount);
}

TEST(Semaphore, ManyTasksKeepMutualExclusion) {
  SEMHANDLE sem = nullptr;
  ASSERT_TRUE(NexSemBCreate(&sem));
  // A plain int on purpose: two tasks inside the lock together could lose an increment, and the
  // sum would fall short of 4 * 2000 = 8000.
  int counter = 0;  // guarded by sem only
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; i++) {
        CAutoLock lock(sem);
        counter++;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(counter, 8000);
  NexSemDelete(sem);
}

TEST(Task, PriorityMapping) {
  struct Row {
    u8 priority;
    BOOL32 bExplicit;
    int policy;
    int sysPriority;
  };
  // In the explicit rows the system priority is 100 minus the given one, so 19 becomes 81. From 20
  // on the rows expect the ordinary policy with priority 0; 19 and 20 are the two sides of the
  // border.
  const Row rows[] = {
      {0, TRUE, SCHED_RR, 100},    {19, TRUE, SCHED_RR, 81},     {20, FALSE, SCHED_OTHER, 0},
      {70, FALSE, SCHED_OTHER, 0}, {250, FALSE, SCHED_OTHER, 0},
  };
  for (const Row& r : rows) {
    TNexSchedMap m = NexTaskSchedMap(r.priority);
    EXPECT_EQ(m.bExplicit, r.bExplicit) << int(r.priority);
    EXPECT_EQ(m.nPolicy, r.policy) << int(r.priority);
    EXPECT_EQ(m.nSysPriority, r.sysPriority) << int(r.priority);
  }
}

// Shared by a test and its task, hence the atomics. It must outlive the task, so a test joins the
// task, or waits for done when the task is detached.
struct TaskProbe {
  std::atomic<bool> ran{false};
  std::atomic<bool> stop{false};
  std::atomic<TASKHANDLE> self{0};
  std::atomic<bool> done{false};  // the task's last access
};

void* ProbeEntry(void* p) {
  auto* probe = static_cast<TaskProbe*>(p);
  // Stored before ran is set, so a test that has seen ran can rely on self.
  probe->self = NexTaskSelf();
  probe->ran = true;
  while (!probe->stop.load()) NexDelay(1);
  probe->done = true;
  return nullptr;
}

TEST(Task, JoinableTaskRunsWithItsParameterAndIsJoined) {
  TaskProbe probe;
  TASKHANDLE id = 0;
  TASKHANDLE h = NexTaskCreate(ProbeEntry, "probe", 80, 65536, &probe, NEX_TASK_JOINABLE, &id);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(h, id);
  ASSERT_TRUE(nimbotest::Eventually([&] { return probe.ran.load(); }));
  EXPECT_EQ(probe.self.load(), h);
  EXPECT_FALSE(NexTaskJoin(h, 0));  // still running
  // A join that times out must leave the task joinable, as the join after stop shows.
  EXPECT_FALSE(NexTaskJoin(h, 20));
  probe.stop = true;
  EXPECT_TRUE(NexTaskJoin(h, 5000));
  EXPECT_FALSE(NexTaskJoin(h, 0));  // joined once only
}

// top -H, perf and gdb tell tasks apart by the system's thread name.
TEST(Task, TheSystemShowsTheTaskNameCutTo15Bytes) {
  struct Case {
    const char* name;
    const char* shown;
  };
  // Linux keeps 16 bytes for a thread name, the closing zero included, and pthread_setname_np
  // refuses a longer one instead of cutting it. "DSRpcServerTask!" has 16 characters and loses
  // just the last.
  for (const Case& c : {Case{"probe", "probe"}, Case{"DSRpcServerTask!", "DSRpcServerTask"},
                        Case{"AVeryLongTaskNameIndeed", "AVeryLongTaskNa"}}) {
    TaskProbe probe;
    TASKHANDLE h = NexTaskCreate(ProbeEntry, c.name, 80, 65536, &probe, NEX_TASK_JOINABLE, nullptr);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(nimbotest::Eventually([&] { return probe.ran.load(); }));
    char name[32] = {};
    ASSERT_EQ(pthread_getname_np(static_cast<pthread_t>(h), name, sizeof(name)), 0);
    EXPECT_STREQ(name, c.shown);
    probe.stop = true;
    EXPECT_TRUE(NexTaskJoin(h, 5000));
  }
}

TEST(Task, JoinTimeOutFollowsTheReplacedClock) {
  nex::ManualClock manual;
  nex::ScopedClock scope(&manual);
  TaskProbe probe;
  TASKHANDLE h = NexTaskCreate(ProbeEntry, "probe", 80, 65536, &probe, NEX_TASK_JOINABLE, nullptr);
  ASSERT_NE(h, 0u);
  std::atomic<int> joined{-1};
  std::thread joiner([&] { joined = NexTaskJoin(h, 1000); });
  // Makes sure the join is already waiting before the clock moves past its 1000 ms.
  SettleClockWaits();
  EXPECT_EQ(joined.load(), -1);
  manual.AdvanceMs(1001);
  joiner.join();
  EXPECT_EQ(joined.load(), 0);
  probe.stop = true;
  // The task was not harmed by the join that timed out: it still runs until stop and can then be
  // joined.
  EXPECT_TRUE(NexTaskJoin(h, 5000));
}

// Keeps a processor busy until stop, unlike ProbeEntry, which mostly sleeps and would gather
// hardly any processor time.
void* SpinEntry(void* p) {
  auto* probe = static_cast<TaskProbe*>(p);
  probe->ran = true;
  while (!probe->stop.load()) {
  }
  return nullptr;
}

// A benchmark reads a server task's share of the work from outside it.
TEST(Task, ProcessorTimeOfAnotherTaskGrowsWhileItWorks) {
  EXPECT_EQ(NexTaskCpuNs(0), 0u);
  TaskProbe probe;
  TASKHANDLE h = NexTaskCreate(SpinEntry, "spinner", 80, 65536, &probe, NEX_TASK_JOINABLE, nullptr);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(nimbotest::Eventually([&] { return probe.ran.load(); }));
  const u64 first = NexTaskCpuNs(h);
  // Waits for 20 ms more of processor time than the first reading; a loaded machine only makes
  // this take longer.
  EXPECT_TRUE(nimbotest::Eventually([&] { return NexTaskCpuNs(h) >= first + 20000000ull; }));
  probe.stop = true;
  EXPECT_TRUE(NexTaskJoin(h, 5000));
  EXPECT_GT(NexTaskCpuNs(NexTaskSelf()), 0u);
}

TEST(Task, DetachedTaskCannotBeJoinedAndAlwaysAlive) {
  TaskProbe probe;
  TASKHANDLE h = NexTaskCreate(ProbeEntry, "detached", 80, 65536, &probe, 0, nullptr);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(nimbotest::Eventually([&] { return probe.ran.load(); }));
  EXPECT_FALSE(NexTaskJoin(h, 10));
  EXPECT_TRUE(NexTaskIsAlive(h));
  probe.stop = true;
  // A detached task cannot be joined, so done is what tells that the task no longer touches the
  // probe on this stack.
  ASSERT_TRUE(nimbotest::Eventually([&] { return probe.done.load(); }));
  EXPECT_EQ(NexTaskCreate(nullptr, "x", 80, 0, nullptr, 0, nullptr), 0u);
}

void* ExitEntry(void*) {
  // Ends the thread here, so the return below is not reached; the join must succeed just as after
  // an ordinary return.
  NexTaskExit();
  return nullptr;
}

// Blocks in a cancellation point with no locals of its own: AddressSanitizer
// does not unpoison the stack frames a cancellation unwinds, and its own
// check at the end of the unwinding then reports them as a false underflow.
void* BlockEntry(void*) {
  for (;;) pause();
  return nullptr;
}

TEST(Task, ExitAndCancellationBothEndTheTask) {
  TASKHANDLE h = NexTaskCreate(ExitEntry, "exiter", 80, 65536, nullptr, NEX_TASK_JOINABLE, nullptr);
  ASSERT_NE(h, 0u);
  EXPECT_TRUE(NexTaskJoin(h, 5000));

  // Created detached, so its resources are freed when the cancellation ends it and no join is
  // needed.
  TASKHANDLE b = NexTaskCreate(BlockEntry, "blocker", 80, 65536, nullptr, 0, nullptr);
  ASSERT_NE(b, 0u);
  EXPECT_TRUE(NexTaskTerminate(b));
  EXPECT_FALSE(NexTaskTerminate(0));
}

TEST(Task, NameIsCutToSixteenCharactersInTheThreadTable) {
  LogSession log;
  ASSERT_TRUE(log.ok());
  LogCapture capture;
  TaskProbe probe;
  TASKHANDLE h = NexTaskCreate(ProbeEntry, "abcdefghijklmnopqrst", 80, 65536, &probe,
                               NEX_TASK_JOINABLE, nullptr);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(nimbotest::Eventually([&] { return probe.ran.load(); }));
  NexTaskShow();
  std::string text = capture.Text();
  EXPECT_NE(text.find("TaskName : abcdefghijklmnop\n"), std::string::npos) << text;
  // The table keeps 16 letters, a to p, one more than the system's thread name. Looking for the
  // 17th proves the cut.
  EXPECT_EQ(text.find("abcdefghijklmnopq"), std::string::npos);
  probe.stop = true;
  EXPECT_TRUE(NexTaskJoin(h, 5000));
  NexThreadTableRemove(h);
}

TEST(Task, PriorityOfTheCallingTaskIsReadBack) {
  u8 prio = 0;
  int policy = -1;
  // Both result pointers are null, which must be refused.
  EXPECT_FALSE(NexTaskGetPriority(NexTaskSelf(), nullptr, nullptr));
  ASSERT_TRUE(NexTaskGetPriority(NexTaskSelf(), &prio, &policy));
  EXPECT_EQ(policy, SCHED_OTHER);
  EXPECT_EQ(prio, 255);  // system priority 0
  EXPECT_TRUE(NexTaskSetPriority(NexTaskSelf(), 100, SCHED_OTHER));
  EXPECT_FALSE(NexTaskSetPriority(0, 100, SCHED_OTHER));
  EXPECT_FALSE(NexTaskSetAffinity(NexTaskSelf(), 1));
  EXPECT_FALSE(NexTaskSetAffinity(NexTaskSelf(), 40));
}

}  // namespace

namespace {

TEST(Semaphore, ShowGoesToStandardOutputBeforeTheStart) {
  // No log session is open in this test, so the text is expected on standard output, not in a
  // LogCapture.
  testing::internal::CaptureStdout();
  NexSemShow();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("g_qwSemTakeTotalCycle(0x"), std::string::npos);
  EXPECT_NE(out.find("g_dwNexSemTotalCount("), std::string::npos);
  EXPECT_NE(out.find("g_dwMaxSemCount("), std::string::npos);
}

TEST(Task, ProcessNice) {
  // getpriority can return -1 as a valid nice value, so only errno, cleared before the call, tells
  // an error apart.
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  // Sets the value the process already has, which needs no privilege and leaves later tests
  // unaffected.
  EXPECT_TRUE(NexSetProcessNice(static_cast<u32>(getpid()), nice));
  EXPECT_FALSE(NexSetProcessNice(0x7FFFFFF0u, 0));  // no such process
}

TEST(SpinLock, KeepsOutEveryOtherHolderWhetherWaitersSpinOrSleep) {
  CNexSpinLock mu;
  u64 counter = 0;
  constexpr int kThreads = 8;
  constexpr int kEach = 20000;
  {
    // Held until a waiter has given up spinning and sleeps.
    mu.lock();
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; i++)
      waiters.emplace_back([&] {
        mu.lock();
        counter++;
        mu.unlock();
      });
    // Waiting for a sleeper makes the unlock below take the path that has to wake one; a missed
    // wake-up would leave the joins hanging.
    EXPECT_TRUE(nimbotest::Eventually([&] { return mu.sleepers(); }));
    // Added while the lock is still held. With one increment from each of the 4 waiters the sum is
    // 104.
    counter += 100;
    mu.unlock();
    for (std::thread& th : waiters) th.join();
    EXPECT_EQ(counter, 104u);
    EXPECT_FALSE(mu.held());
  }
  counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; i++)
    threads.emplace_back([&, i] {
      for (int n = 0; n < kEach; n++) {
        // Even threads wait in lock and odd ones poll try_lock, so both ways of taking the lock
        // compete. The plain counter must still reach 8 * 20000 = 160000.
        if (i % 2 == 0) {
          mu.lock();
        } else {
          while (!mu.try_lock()) NexCpuRelax();
        }
        counter++;
        mu.unlock();
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(counter, static_cast<u64>(kThreads) * kEach);
  EXPECT_FALSE(mu.held());
}

}  // namespace
