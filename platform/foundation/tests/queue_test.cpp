#include "foundation/queue.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/main_queue.h"
#include "foundation/testing.h"
#include "foundationtest/log_capture.h"
#include "foundationtest/run_loop.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"

using foundation::Queue;
using foundationtest::TestRunLoop;
using namespace std::chrono_literals;

namespace {

// A latch with a bounded wait, so a broken queue fails the test instead of
// hanging it.
class Latch {
 public:
  // Notifies under the lock: the waiter may destroy the latch as soon as it
  // sees it open.
  void open() {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  bool wait(int ms = 5000) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

TEST(SerialQueue, KeepsEachPostersOrderAndRunsOneBlockAtATime) {
  constexpr int kPosters = 8;
  constexpr int kEach = 5000;
  auto queue = Queue::makeSerial("test.serial");
  std::vector<int> last(kPosters, -1);
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> outOfOrder{0};
  std::atomic<int> done{0};
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; p++) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kEach; i++) {
        queue->async([&, p, i] {
          if (inside.fetch_add(1) != 0) overlaps++;
          if (last[p] != i - 1) outOfOrder++;
          last[p] = i;
          inside.fetch_sub(1);
          done++;
        });
      }
    });
  }
  for (std::thread& t : posters) t.join();
  ASSERT_TRUE(nimbotest::Eventually([&] { return done.load() == kPosters * kEach; }));
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(outOfOrder.load(), 0);
  for (int p = 0; p < kPosters; p++) EXPECT_EQ(last[p], kEach - 1);
}

TEST(SerialQueue, KeepsOrderWhileItEmptiesAndRefillsAndBlocksQueueMore) {
  // Each poster's sync lets the queue run dry between rounds, so pushes keep
  // meeting a drain that is just ending. A block's follow-up, queued from
  // inside it, must run after it, once, on the queue.
  constexpr int kPosters = 8;
  constexpr int kRounds = 300;
  auto queue = Queue::makeSerial("test.refill");
  std::vector<int> last(kPosters, -1);
  std::vector<int> followed(kPosters, -1);
  std::atomic<int> inside{0};
  std::atomic<int> faults{0};
  std::atomic<int> followUps{0};
  // Runs as a block of the queue, alone, in its turn.
  auto step = [&](int p, int seq) {
    if (inside.fetch_add(1) != 0 || !queue->isCurrent() || Queue::current() != queue.get()) {
      faults++;
    }
    if (last[p] != seq - 1) faults++;
    last[p] = seq;
    inside.fetch_sub(1);
  };
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; p++) {
    posters.emplace_back([&, p] {
      for (int r = 0; r < kRounds; r++) {
        queue->async([&, p, r] {
          step(p, 3 * r);
          queue->async([&, p, r] {
            if (!queue->isCurrent() || last[p] < 3 * r || followed[p] != r - 1) faults++;
            followed[p] = r;
            followUps++;
          });
        });
        queue->async([&, p, r] { step(p, 3 * r + 1); });
        queue->sync([&, p, r] { step(p, 3 * r + 2); });
        // The sync came back after its block, and so after the two before it.
        if (last[p] != 3 * r + 2) faults++;
      }
    });
  }
  for (std::thread& t : posters) t.join();
  ASSERT_TRUE(nimbotest::Eventually([&] { return followUps.load() == kPosters * kRounds; }));
  queue->sync([] {});
  EXPECT_EQ(faults.load(), 0);
  for (int p = 0; p < kPosters; p++) EXPECT_EQ(followed[p], kRounds - 1);
}

TEST(SerialQueue, DestroysABlocksCapturesOnItselfBeforeTheNextBlock) {
  auto queue = Queue::makeSerial("test.captures");
  std::mutex mu;
  std::vector<std::string> events;
  auto note = [&](std::string what) {
    std::lock_guard<std::mutex> lock(mu);
    events.push_back(std::move(what) + (queue->isCurrent() ? "" : " off the queue"));
  };
  // Move-only, so the block is kept as it is, never copied into a Block.
  struct Witness {
    std::function<void(std::string)> note;
    int n;
    ~Witness() { note("drop " + std::to_string(n)); }
  };
  Latch hold;
  queue->async([&] { hold.wait(); });
  for (int i = 0; i < 3; i++) {
    std::unique_ptr<Witness> w(new Witness{note, i});
    queue->async([&note, i, w = std::move(w)] { note("run " + std::to_string(i)); });
  }
  hold.open();
  queue->sync([] {});
  EXPECT_EQ(events, (std::vector<std::string>{"run 0", "drop 0", "run 1", "drop 1", "run 2",
                                              "drop 2"}));
}

TEST(SerialQueue, RunsBlocksOfEverySizeAndAlignmentWithTheirCaptures) {
  // Small blocks share their poster's slabs, larger and over-aligned ones
  // do not; each must come back whole and be freed the way it was made.
  auto queue = Queue::makeSerial("test.sizes");
  struct alignas(64) Aligned {
    char bytes[64];
  };
  std::vector<std::string> seen;
  auto post = [&](auto payload, std::string name) {
    std::fill(std::begin(payload.bytes), std::end(payload.bytes), name[0]);
    queue->async([&seen, payload, name] {
      const bool whole = std::all_of(std::begin(payload.bytes), std::end(payload.bytes),
                                     [&](char c) { return c == name[0]; });
      const bool aligned = reinterpret_cast<uintptr_t>(&payload) % alignof(decltype(payload)) == 0;
      seen.push_back(name + (whole ? "" : " torn") + (aligned ? "" : " misaligned"));
    });
  };
  struct Small {
    char bytes[8];
  };
  struct Large {
    char bytes[4000];
  };
  for (int round = 0; round < 100; round++) {
    post(Small{}, "small");
    post(Large{}, "large");
    post(Aligned{}, "aligned");
  }
  queue->sync([] {});
  ASSERT_EQ(seen.size(), 300u);
  for (size_t i = 0; i < seen.size(); i++) {
    EXPECT_EQ(seen[i], (std::vector<std::string>{"small", "large", "aligned"}[i % 3]));
  }
}

TEST(ConcurrentQueue, TwoBlocksOverlap) {
  // Each block waits for the other to have started: only running side by
  // side lets both finish.
  auto queue = Queue::makeConcurrent("test.concurrent");
  Latch aStarted, bStarted;
  std::atomic<int> bothSeen{0};
  queue->async([&] {
    aStarted.open();
    if (bStarted.wait()) bothSeen++;
  });
  queue->async([&] {
    bStarted.open();
    if (aStarted.wait()) bothSeen++;
  });
  ASSERT_TRUE(nimbotest::Eventually([&] { return bothSeen.load() == 2; }));
}

TEST(SerialQueue, SyncRunsInlineOnItselfAndWaitsFromElsewhere) {
  auto serial = Queue::makeSerial("test.sync");
  auto other = Queue::makeSerial("test.other");
  std::vector<std::string> order;
  serial->sync([&] {
    order.push_back("outer");
    EXPECT_TRUE(serial->isCurrent());
    EXPECT_EQ(Queue::current(), serial.get());
    // Inline: queuing it would wait for the outer block forever.
    serial->sync([&] { order.push_back("nested"); });
    // Further down the stack, through a concurrent queue's inline sync.
    Queue::global().sync([&] {
      EXPECT_EQ(Queue::current(), &Queue::global());
      EXPECT_TRUE(serial->isCurrent());
      serial->sync([&] { order.push_back("deeper"); });
    });
    other->sync([&] {
      EXPECT_TRUE(other->isCurrent());
      order.push_back("other");
    });
  });
  order.push_back("after");
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "nested", "deeper", "other", "after"}));
  EXPECT_FALSE(serial->isCurrent());
}

TEST(SerialQueue, SyncAfterAsyncRunsInQueueOrder) {
  auto serial = Queue::makeSerial("test.order");
  std::vector<int> seen;
  for (int i = 0; i < 100; i++) serial->async([&seen, i] { seen.push_back(i); });
  serial->sync([&] { seen.push_back(100); });
  ASSERT_EQ(seen.size(), 101u);
  for (int i = 0; i <= 100; i++) EXPECT_EQ(seen[static_cast<size_t>(i)], i);
}

TEST(SerialQueue, PendingBlocksKeepADroppedQueueAlive) {
  std::atomic<int> ran{0};
  Latch release;
  {
    auto queue = Queue::makeSerial("test.dropped");
    queue->async([&] { release.wait(); });
    for (int i = 0; i < 10; i++) queue->async([&] { ran++; });
  }
  release.open();
  EXPECT_TRUE(nimbotest::Eventually([&] { return ran.load() == 10; }));
}

TEST(ThreadPool, WorkersWaitingInSyncDoNotStarveIt) {
  // More blocks than the pool has workers, each waiting in sync for a serial
  // queue that needs a worker of its own to run.
  const int blocks = 2 * static_cast<int>(std::max(2u, std::thread::hardware_concurrency())) + 2;
  auto serial = Queue::makeSerial("test.starve");
  Latch allArrived;
  std::atomic<int> arrived{0};
  std::atomic<int> finished{0};
  for (int i = 0; i < blocks; i++) {
    Queue::global().async([&] {
      if (arrived.fetch_add(1) + 1 == blocks) allArrived.open();
      // Every block is on a worker before any sync can finish.
      serial->sync([&] { allArrived.wait(); });
      finished++;
    });
  }
  EXPECT_TRUE(nimbotest::Eventually([&] { return finished.load() == blocks; }, 10000));
  EXPECT_LE(foundation::testing::poolThreadCount(), 64);
}

TEST(ThreadPool, WorkersAndTheTimerThreadCarryNames) {
  char name[16] = {};
  Latch ran;
  Queue::global().async([&] {
    pthread_getname_np(pthread_self(), name, sizeof(name));
    ran.open();
  });
  ASSERT_TRUE(ran.wait());
  EXPECT_STREQ(name, "QueueWorker");
  auto serial = Queue::makeSerial("test.names");
  serial->after(3600s, [] {});  // the timer thread exists from here on
  bool timers = false;
  DIR* d = opendir("/proc/self/task");
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) {
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string line;
    if (std::getline(comm, line) && line == "QueueTimers") timers = true;
  }
  closedir(d);
  EXPECT_TRUE(timers);
}

TEST(MainQueue, RunsOnlyWhenDrivenInOrderOnTheMainThread) {
  TestRunLoop loop;
  std::vector<int> seen;
  std::thread::id ranOn;
  for (int i = 0; i < 5; i++) {
    Queue::main().async([&, i] {
      seen.push_back(i);
      ranOn = std::this_thread::get_id();
    });
  }
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(foundation::mainqueue::hasReadyWork());
  EXPECT_EQ(loop.runUntilIdle(), 5u);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(Queue::main().isCurrent());
}

TEST(MainQueue, SyncFromAWorkerRunsOnTheMainThread) {
  TestRunLoop loop;
  const std::thread::id mainId = std::this_thread::get_id();
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> returned{false};
  Queue::global().async([&] {
    EXPECT_FALSE(foundation::isMainThread());
    Queue::main().sync([&] { ranOnMain = std::this_thread::get_id() == mainId; });
    returned = true;
  });
  EXPECT_TRUE(loop.runUntil([&] { return returned.load(); }));
  EXPECT_TRUE(ranOnMain.load());
  // On the main thread itself it runs inline.
  bool inline_ = false;
  Queue::main().sync([&] { inline_ = true; });
  EXPECT_TRUE(inline_);
}

TEST(MainQueue, RunOnMainThreadAndWaitServesAMainThreadThatWaits) {
  TestRunLoop loop;
  auto serial = Queue::makeSerial("test.mainwait");
  std::thread::id builtOn;
  // The main thread waits for the serial queue, whose block needs the main
  // thread: the wait itself runs the call.
  serial->sync([&] {
    foundation::runOnMainThreadAndWait([&] { builtOn = std::this_thread::get_id(); });
  });
  EXPECT_EQ(builtOn, std::this_thread::get_id());
}

TEST(MainQueue, WakeHandlerHearsOfWorkOncePerDrain) {
  TestRunLoop loop;
  std::atomic<int> wakes{0};
  foundation::mainqueue::setWakeHandler([&] { wakes++; });
  Queue::main().async([] {});
  Queue::main().async([] {});
  EXPECT_EQ(wakes.load(), 1);
  loop.runUntilIdle();
  Queue::main().async([] {});
  EXPECT_EQ(wakes.load(), 2);
  foundation::mainqueue::setWakeHandler({});
  Queue::main().async([] {});
  EXPECT_EQ(wakes.load(), 2);
  loop.runUntilIdle();
}

// The driver reads the next deadline after each drain, so a timer that work
// of the drain arms needs no wake-up; one armed anywhere else does.
TEST(MainQueue, OnlyATimerArmedOutsideADrainWakesTheDriver) {
  TestRunLoop loop;
  std::atomic<int> wakes{0};
  foundation::mainqueue::setWakeHandler([&] { wakes++; });
  std::vector<std::string> fired;
  Queue::main().after(10s, [&] { fired.push_back("outside"); });
  EXPECT_EQ(wakes.load(), 1) << "armed on the main thread, outside a drain";
  foundation::mainqueue::drain();  // the driver's answer: wake-ups count again
  Queue::main().async([&] { Queue::main().after(5s, [&] { fired.push_back("drained"); }); });
  EXPECT_EQ(wakes.load(), 2) << "the block itself";
  loop.runUntilIdle();
  EXPECT_EQ(wakes.load(), 2) << "armed by the drained block";
  EXPECT_EQ(foundation::mainqueue::nextDeadlineNs(),
            std::optional<uint64_t>(loop.clock().MonotonicNs() + 5'000'000'000ULL));
  std::thread([&] { Queue::main().after(1s, [&] { fired.push_back("thread"); }); }).join();
  EXPECT_EQ(wakes.load(), 3) << "armed by another thread";
  foundation::mainqueue::setWakeHandler({});
  loop.advance(10s);
  EXPECT_EQ(fired, (std::vector<std::string>{"thread", "drained", "outside"}));
}

TEST(After, FiresWhenTheClockPassesItsDeadlineNotATickBefore) {
  TestRunLoop loop;
  auto serial = Queue::makeSerial("test.after");
  struct Case {
    Queue* queue;
    std::chrono::nanoseconds delay;
  };
  const Case cases[] = {
      {&Queue::main(), 300ms}, {&Queue::main(), 60s}, {serial.get(), 10s}, {serial.get(), 1ns}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue->label() + " " + std::to_string(c.delay.count()) + " ns");
    std::atomic<int> fired{0};
    c.queue->after(c.delay, [&] { fired++; });
    loop.clock().AdvanceNs(static_cast<uint64_t>(c.delay.count()) - 1);
    loop.advance(0ns);
    serial->sync([] {});  // anything the timer thread queued has run
    EXPECT_EQ(fired.load(), 0);
    loop.clock().AdvanceNs(1);
    loop.advance(0ns);
    EXPECT_TRUE(nimbotest::Eventually([&] { return fired.load() == 1; }));
  }
}

TEST(After, BlocksDueTogetherRunInDeadlineOrderThenArmingOrder) {
  TestRunLoop loop;
  std::vector<std::string> order;
  Queue::main().after(2s, [&] { order.push_back("2s-a"); });
  Queue::main().after(1s, [&] { order.push_back("1s"); });
  Queue::main().after(2s, [&] { order.push_back("2s-b"); });
  Queue::main().async([&] { order.push_back("now"); });
  loop.clock().AdvanceMs(5000);  // all due at once
  loop.runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"now", "1s", "2s-a", "2s-b"}));
}

TEST(Queue, EmptyBlocksAreRefusedWithALogLine) {
  foundationtest::LogCapture logs;
  auto serial = Queue::makeSerial("test.empty");
  serial->async({});
  serial->sync({});
  serial->after(1s, {});
  // Callables kept as they are: a null function pointer, an empty function
  // of another kind.
  void (*none)() = nullptr;
  serial->async(none);
  serial->async(std::function<int()>());
  serial->sync([] {});
  EXPECT_EQ(logs.count("test.empty"), 5u);
}

}  // namespace
