// Platform start and stop, the thread table and the platform task list.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "coretest/nexcoretest.h"
#include "nex/nextesting.h"
#include "nimbotest/temp_dir.h"

using namespace nextest;

namespace {

TEST(NexInit, QuitBeforeStartDoesNothing) {
  EXPECT_FALSE(IsNexInitd());
  NexQuit();
  EXPECT_FALSE(IsNexInitd());
  EXPECT_FALSE(NexInitEx(nullptr));
}

TEST(NexInit, ZeroNodesFailsTheStart) {
  TNexInitParam p = DefaultParam();
  p.dwMaxNodes = 0;
  EXPECT_FALSE(NexInitEx(&p));
  EXPECT_FALSE(IsNexInitd());
}

TEST(NexInit, ModuleNameLimit) {
  std::string name64(64, 'm');
  std::string name63(63, 'n');
  TNexInitParam p = DefaultParam();
  p.pchModuleName = name64.c_str();
  EXPECT_FALSE(NexInitEx(&p));
  EXPECT_FALSE(IsNexInitd());
  p.pchModuleName = name63.c_str();
  ASSERT_TRUE(NexInitEx(&p));
  EXPECT_EQ(std::string(NexModuleName()), name63);
  NexQuit();
}

TEST(NexInit, StartTwiceStopTwiceAndStartAgain) {
  nex::ManualClock clock;
  nex::ScopedClock scope(&clock);
  TNexInitParam p = DefaultParam();
  ASSERT_TRUE(NexInitEx(&p));
  EXPECT_TRUE(IsNexInitd());
  EXPECT_STREQ(NexModuleName(), "nex");
  // Tasks enter the list when they run: the five of the platform (the
  // console's daemon runs only while the console is on).
  ASSERT_TRUE(Eventually([] { return NexTaskListCount() >= 5; }));
  u32 tasks = NexTaskListCount();
  EXPECT_TRUE(NexAppExists(NEX_NODEMAN_APPID));
  ASSERT_TRUE(NexInitEx(&p));
  EXPECT_EQ(NexTaskListCount(), tasks);
  {
    App<2> app(60);
    NexPost(MAKEIID(60, 1), 5);
    ASSERT_TRUE(app.rec().WaitEvent(5));
    // The app is left running: the shutdown ends it.
    app.ctx.on = nullptr;
    auto t0 = std::chrono::steady_clock::now();
    NexQuit();
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    EXPECT_FALSE(IsNexInitd());
    EXPECT_FALSE(NexAppExists(60));
    EXPECT_FALSE(app.obj->m_bTaskRunning.load());
    EXPECT_EQ(NexTaskListCount(), 0u);
  }
  NexQuit();
  // Posts are refused while stopped.
  EXPECT_EQ(NexPost(MAKEIID(60, 1), 5), 1u);
  ASSERT_TRUE(NexInitEx(&p));
  {
    App<1> again(60);
    NexPost(MAKEIID(60, 1), 6);
    EXPECT_TRUE(again.rec().WaitEvent(6));
  }
  NexQuit();
  EXPECT_EQ(NexTaskListCount(), 0u);
}

TEST(NexInit, ConsoleSwitchFollowsTheStartCall) {
  TNexInitParam p = DefaultParam();
  ASSERT_TRUE(NexInitEx(&p));
  // Off: no daemon runs and nothing listens.
  EXPECT_FALSE(NexTelnetDaemonRunning());
  EXPECT_EQ(NexTelnetPortGet(), NEX_TELNET_NO_PORT);
  NexQuit();
  ASSERT_TRUE(NexInit(0, 0, nullptr, 512, 1024));
  EXPECT_TRUE(Eventually([] { return NexTelnetPortGet() != NEX_TELNET_NO_PORT; }));
  EXPECT_TRUE(NexTelnetDaemonRunning());
  NexQuit();
  EXPECT_FALSE(NexTelnetDaemonRunning());
}

class Stuck : public CInstance {
 public:
  void InstanceEntry(CMessage*) override {
    entered = true;
    // Held until the platform cancels the task; 10 s at most, should it not.
    for (int i = 0; i < 1000 && !release; i++) NexDelay(10);
  }
  static std::atomic<bool> entered;
  static std::atomic<bool> release;
};
std::atomic<bool> Stuck::entered{false};
std::atomic<bool> Stuck::release{false};

TEST(NexInit, ATaskThatDoesNotEndIsCancelledAfterTheWait) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "thread cancellation is not followed by the thread sanitizer";
#endif
  TNexInitParam p = DefaultParam();
  ASSERT_TRUE(NexInitEx(&p));
  // Kept and never used again: its task is cancelled, not ended. Each run
  // takes an object of its own.
  static auto* s_kept = new std::vector<zTemplate<Stuck, 1>*>();
  s_kept->push_back(new zTemplate<Stuck, 1>());
  zTemplate<Stuck, 1>* app = s_kept->back();
  Stuck::entered = false;
  ASSERT_EQ(app->CreateApp("stuck", 61, 100, 10, 0), 0u);
  NexPost(MAKEIID(61, 1), 1);
  ASSERT_TRUE(Eventually([] { return Stuck::entered.load(); }));
  auto t0 = std::chrono::steady_clock::now();
  NexQuit();
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(4000));
  EXPECT_FALSE(IsNexInitd());
  EXPECT_EQ(NexTaskListCount(), 0u);
  EXPECT_FALSE(NexAppExists(61));
}

TEST(KernelBits, ReadsConfig64Bit) {
  struct Case {
    const char* text;
    u32 bits;
  };
  const Case cases[] = {
      {"CONFIG_X=1\n  CONFIG_64BIT = y  \n", 64},
      {"# CONFIG_64BIT=y\n", 32},
      {"config_64bit=Y\r\n", 64},
      {"CONFIG_64BIT=n\n", 32},
      {"CONFIG_64BIT\n", 32},
      {"", 32},
  };
  nimbotest::TempDir dir("nexkbits");
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.Path("config");
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::trunc) << c.text;
    EXPECT_EQ(NexKernelBitsFromFile(path.c_str()), c.bits) << c.text;
  }
  EXPECT_EQ(NexKernelBitsFromFile("/nonexistent/config"), 32u);
  u32 bits = NexGetKernelBits();
  EXPECT_TRUE(bits == 32 || bits == 64);
}

TEST(ThreadTable, AddOverwriteLimitAndRemove) {
  u32 base = NexThreadTableCount();
  NexThreadTableAdd(0xA0001, 11, "one");
  NexThreadTableAdd(0xA0002, 12, "two");
  NexThreadTableAdd(0xA0001, 13, "one again");
  EXPECT_EQ(NexThreadTableCount(), base + 2);
  EXPECT_EQ(NexThreadTablePid(0xA0001), 13u);
  EXPECT_EQ(NexThreadTablePid(0xB0000), 0xFFFFFFFFu);
  EXPECT_TRUE(NexThreadTableSetCpu(0xA0002, 3));
  EXPECT_FALSE(NexThreadTableSetCpu(0xB0000, 3));
  EXPECT_TRUE(NexThreadTableRemove(0xA0001));
  EXPECT_FALSE(NexThreadTableRemove(0xA0001));
  EXPECT_EQ(NexThreadTablePid(0xA0002), 12u);
  for (uintptr_t h = 0xC0000; NexThreadTableCount() < NEX_THREAD_TABLE_SIZE; h++) NexThreadTableAdd(h, 1, "fill");
  NexThreadTableAdd(0xD0000, 1, "overflow");
  EXPECT_EQ(NexThreadTableCount(), static_cast<u32>(NEX_THREAD_TABLE_SIZE));
  EXPECT_EQ(NexThreadTablePid(0xD0000), 0xFFFFFFFFu);
  ShowCapture show;
  NexTaskShow();
  EXPECT_NE(show.Text().find("| TaskName : two\n"), std::string::npos);
}

TEST(TaskList, NamesWalkAndDelete) {
  EXPECT_FALSE(NexTaskListAdd(1, 1, nullptr));
  EXPECT_FALSE(NexTaskListAdd(1, 1, std::string(40, 'x').c_str()));
  ASSERT_TRUE(NexTaskListAdd(0x10, 0x10, std::string(39, 'y').c_str()));
  ASSERT_TRUE(NexTaskListAdd(0x20, 0x20, "second"));
  TNexTaskInfo info{};
  ASSERT_TRUE(NexTaskListFirst(&info));
  EXPECT_EQ(info.taskHandle, 0x20u);
  EXPECT_STREQ(info.achName, "second");
  ASSERT_TRUE(NexTaskListNext(0x20, &info));
  EXPECT_EQ(info.taskHandle, 0x10u);
  EXPECT_FALSE(NexTaskListNext(0x10, &info));
  EXPECT_FALSE(NexTaskListNext(0x99, &info));
  EXPECT_TRUE(NexTaskListDel(0x20));
  EXPECT_FALSE(NexTaskListDel(0x20));
  EXPECT_TRUE(NexTaskListDel(0x10));
  EXPECT_FALSE(NexTaskListFirst(&info));
}

}  // namespace
