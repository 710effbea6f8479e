// The queues' threads at the end of the process: the timer thread and the
// pool's workers must not run on while the exit handlers and static
// destructors do. Each case runs in a child (this program again, on this one
// test) that puts work on every kind of thread and then calls exit().
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "foundation/queue.h"
#include "nex/nexclock.h"
#include "nimbotest/peer_process.h"
#include "nimbotest/threads.h"

namespace {

constexpr char kChildSetting[] = "NIMBO_TEST_QUEUE_EXIT_CHILD";
constexpr int kThreadAliveAtExit = 3;
constexpr int kWorkNeverRan = 4;

std::set<std::string>* gBefore = nullptr;

// Registered before the queues' threads exist, so it runs after their own
// exit handler and after every static object made later was destroyed.
void FailIfAQueueThreadRuns() {
  for (const std::string& id : nimbotest::ThreadIds(getpid())) {
    if (gBefore->count(id) == 0) _exit(kThreadAliveAtExit);
  }
}

// A job that runs until the exit handlers have begun (a handler registered
// after the pool's, so run before it, lets it go), or never returns.
// Never destroyed: a job that waits for ever still waits on them at the end.
std::mutex& gMu = *new std::mutex;
std::condition_variable& gCv = *new std::condition_variable;
bool gStarted = false;
bool gEnding = false;

void LetTheBusyJobGo() {
  std::lock_guard<std::mutex> lock(gMu);
  gEnding = true;
  gCv.notify_all();
}

[[noreturn]] void RunChild(bool jobReturns) {
  if (jobReturns) std::atexit(&FailIfAQueueThreadRuns);
  // A thread made and joined first: a runtime's own helper threads (the race
  // checker starts one at the first thread) already run when they are taken.
  std::thread([] {}).join();
  gBefore = new std::set<std::string>(nimbotest::ThreadIds(getpid()));
  // The timer thread: a block armed an hour away, and one that fires.
  foundation::Queue& global = foundation::Queue::global();
  global.armAt(nex::CurrentClock().MonotonicNs() + 3600ull * 1000000000ull, [] {});
  std::shared_ptr<foundation::Queue> serial = foundation::Queue::makeSerial("exit-test");
  auto ran = std::make_shared<std::atomic<int>>(0);
  serial->after(std::chrono::milliseconds(1), [ran] { ran->fetch_add(1); });
  // Workers: jobs on the global and on a serial queue, one still busy.
  for (int i = 0; i < 8; ++i) global.async([ran] { ran->fetch_add(1); });
  serial->async([ran] { ran->fetch_add(1); });
  global.async([jobReturns] {
    std::unique_lock<std::mutex> lock(gMu);
    gStarted = true;
    gCv.notify_all();
    gCv.wait(lock, [&] { return jobReturns && gEnding; });
  });
  {
    std::unique_lock<std::mutex> lock(gMu);
    if (!gCv.wait_for(lock, std::chrono::seconds(30), [] { return gStarted; }))
      _exit(kWorkNeverRan);
  }
  serial->sync([] {});
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ran->load() < 10) {
    if (std::chrono::steady_clock::now() > end) _exit(kWorkNeverRan);
    serial->sync([] {});
  }
  std::atexit(&LetTheBusyJobGo);
  std::exit(0);
}

// Runs this test in a child with the setting; the child's exit status (-1
// when it had to be killed after a minute, -2 when a signal ended it).
int RunInChild(const std::string& mode) {
  const pid_t pid = nimbotest::SpawnSelf("queue_exit_child",
                                         "QueueExit.NoQueueThreadRunsPastTheEndOfTheProgram",
                                         kChildSetting, mode);
  return pid < 0 ? -3 : nimbotest::ReapPeer(pid, 60000);
}

TEST(QueueExit, NoQueueThreadRunsPastTheEndOfTheProgram) {
  if (const char* mode = getenv(kChildSetting)) RunChild(std::string(mode) == "returns");
  struct ExitCase {
    const char* mode;
    const char* what;
  };
  const ExitCase cases[] = {
      // Every thread is joined before the handlers registered earlier run.
      {"returns", "a busy job that returns once the exit has begun"},
      // The exit still ends: the worker is left after the bounded wait.
      {"never", "a job that waits for ever"},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunInChild(c.mode), 0);
  }
}

}  // namespace
