// The dispatcher's queues, the main-thread hops and the shared work queues:
// what runs inline and what is queued, the job counts and costs, delayed
// jobs.
#include "qmsdk/qmsdkdispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/queue.h"
#include "foundationtest/log_capture.h"
#include "foundationtest/run_loop.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "qmsdk/qmutility.h"

namespace {

// One of the dispatcher's two queues and its operations.
struct DispatchQueueCase {
  const char* name;
  void (*plain)(const QMBlock&);
  void (*queued)(QMBlock);
  void (*delayed)(QMBlock, double);
  foundation::Queue& (QMSDKDispatcher::*queue)() const;
  int64_t (QMSDKDispatcher::*taskId)() const;
  int64_t (QMSDKDispatcher::*lastCost)() const;
  int64_t (QMSDKDispatcher::*maxCost)() const;
  // A plain function: GCC 12's undefined-behaviour checks misread a call
  // through a pointer to a non-const member here.
  void (*setMaxCost)(int64_t);
  const char* costLine;
};

const DispatchQueueCase kDispatchQueues[] = {
    {"serial", ASYNC_RUN_ON_SERIAL_QUEUE, QMSDKDispatcher::asyncRunOnSerialQueue,
     QMSDKDispatcher::asyncRunOnSerialQueue, &QMSDKDispatcher::serialQueue,
     &QMSDKDispatcher::serialTaskId, &QMSDKDispatcher::serialLastTimeCost,
     &QMSDKDispatcher::serialMaxTimeCost,
     [](int64_t v) { QMSDKDispatcher::sharedDispatcher().setSerialMaxTimeCost(v); }, "SeiralTask["},
    {"io", ASYNC_RUN_ON_IO_QUEUE, QMSDKDispatcher::asyncRunOnIoQueue,
     QMSDKDispatcher::asyncRunOnIoQueue, &QMSDKDispatcher::ioQueue, &QMSDKDispatcher::ioTaskId,
     &QMSDKDispatcher::ioLastTimeCost, &QMSDKDispatcher::ioMaxTimeCost,
     [](int64_t v) { QMSDKDispatcher::sharedDispatcher().setIoMaxTimeCost(v); }, "IoTask["},
};

class Dispatcher : public ::testing::Test {
 protected:
  // Both queues idle: a job on each has run, the serial one first, since
  // its jobs queue log lines on the I/O queue.
  static void settleQueues() {
    for (const DispatchQueueCase& c : kDispatchQueues) {
      std::atomic<bool> done{false};
      c.queued([&] { done = true; });
      ASSERT_TRUE(nimbotest::Eventually([&] { return done.load(); })) << c.name;
    }
  }

  foundationtest::TestRunLoop loop_;
  QMSDKDispatcher& dispatcher_ = QMSDKDispatcher::sharedDispatcher();
};

TEST_F(Dispatcher, MainThreadHopsRunInlineThereAndQueueOrWaitElsewhere) {
  bool ran = false;
  QMPerformBlockOnMainThread([&] { ran = true; });
  EXPECT_TRUE(ran);
  ran = false;
  SYNC_RUN_ON_MAIN_QUEUE_WITHOUT_DEAD_LOCKING([&] { ran = true; });
  EXPECT_TRUE(ran);
  ran = false;
  QMPerformBlockSyncOnMainThread([&] { ran = true; });
  EXPECT_TRUE(ran);

  // From another thread the async hop returns first; the main thread is
  // joining and runs nothing meanwhile.
  std::atomic<bool> hopped{false};
  bool ranBeforeReturn = true;
  std::thread t([&] {
    QMPerformBlockOnMainThread([&] { hopped = true; });
    ranBeforeReturn = hopped.load();
  });
  t.join();
  EXPECT_FALSE(ranBeforeReturn);
  loop_.runUntilIdle();
  EXPECT_TRUE(hopped.load());

  // The waiting hops return once the main thread has run the block.
  for (void (*hop)(const QMBlock&) :
       {SYNC_RUN_ON_MAIN_QUEUE_WITHOUT_DEAD_LOCKING, QMPerformBlockSyncOnMainThread}) {
    std::atomic<bool> blockRan{false};
    std::atomic<bool> returned{false};
    bool ranAtReturn = false;
    std::thread w([&] {
      hop([&] { blockRan = foundation::isMainThread(); });
      ranAtReturn = blockRan.load();
      returned = true;
    });
    EXPECT_TRUE(loop_.runUntil([&] { return returned.load(); }));
    w.join();
    EXPECT_TRUE(ranAtReturn);
  }
}

TEST_F(Dispatcher, PlainFunctionsRunInlineOnTheirOwnQueueAndTheOperationsNever) {
  for (const DispatchQueueCase& c : kDispatchQueues) {
    SCOPED_TRACE(c.name);
    nimbotest::Recorder<std::string> order;
    int64_t idBefore = -1;
    int64_t idAfter = -1;
    c.queued([&] {
      idBefore = (dispatcher_.*c.taskId)();
      c.plain([&] { order.Add("inline"); });
      idAfter = (dispatcher_.*c.taskId)();
      order.Add("after plain");
      c.queued([&] { order.Add("queued"); });
      order.Add("after operation");
    });
    ASSERT_TRUE(order.WaitCount(4));
    EXPECT_EQ((std::vector<std::string>{"inline", "after plain", "after operation", "queued"}),
              order.Snapshot());
    EXPECT_EQ(idBefore, idAfter);
  }
}

TEST_F(Dispatcher, PlainFunctionsFromAnotherThreadQueueAndCountTheJob) {
  for (const DispatchQueueCase& c : kDispatchQueues) {
    SCOPED_TRACE(c.name);
    settleQueues();
    const int64_t before = (dispatcher_.*c.taskId)();
    std::atomic<int64_t> seen{-1};
    std::atomic<bool> onQueue{false};
    c.plain([&] {
      onQueue = (dispatcher_.*c.queue)().isCurrent();
      seen = (dispatcher_.*c.taskId)();
    });
    ASSERT_TRUE(nimbotest::Eventually([&] { return seen.load() >= 0; }));
    EXPECT_EQ(before + 1, seen.load());
    EXPECT_TRUE(onQueue.load());
  }
}

TEST_F(Dispatcher, JobCostsAreMillisecondsOfTheClockAndTheSerialQueueLogsThem) {
  for (const DispatchQueueCase& c : kDispatchQueues) {
    SCOPED_TRACE(c.name);
    foundationtest::LogCapture log;
    settleQueues();
    c.setMaxCost(0);
    for (const uint64_t ms : {50u, 10u}) {
      std::atomic<int64_t> id{0};
      std::atomic<int64_t> last{-1};
      std::atomic<int64_t> max{-1};
      c.queued([&] {
        id = (dispatcher_.*c.taskId)();
        loop_.clock().AdvanceMs(ms);
      });
      // The next job on the queue reads the figures before anything else
      // runs there.
      c.queued([&] {
        max = (dispatcher_.*c.maxCost)();
        last = (dispatcher_.*c.lastCost)();
      });
      ASSERT_TRUE(nimbotest::Eventually([&] { return last.load() >= 0; }));
      EXPECT_EQ(static_cast<int64_t>(ms), last.load());
      EXPECT_EQ(50, max.load());
      const std::string line = std::string(c.costLine) + std::to_string(id.load()) +
                               "]: timeCost = " + std::to_string(ms) + ", maxTimeCost = 50";
      if (c.plain == ASYNC_RUN_ON_SERIAL_QUEUE) {
        EXPECT_TRUE(nimbotest::Eventually([&] { return log.count(line) == 1; })) << line;
      }
    }
  }
}

TEST_F(Dispatcher, SerialJobsLogBothQueuesFiguresAsDebugLines) {
  foundationtest::LogCapture log;
  settleQueues();
  std::atomic<int64_t> id{0};
  QMSDKDispatcher::asyncRunOnSerialQueue([&] { id = dispatcher_.serialTaskId(); });
  settleQueues();
  const std::string serial = "debug: D/QMSDKDispatcher: (qmsdkdispatcher.cpp:";
  EXPECT_TRUE(nimbotest::Eventually([&] {
    return log.count(serial) >= 2 &&
           log.count("SeiralTask[" + std::to_string(id.load()) + "]: timeCost = ") == 1 &&
           log.count("IoTask[") >= 1;
  }));
}

TEST_F(Dispatcher, DelayedJobsRunOnTheirQueueOnceTheDelayHasPassedUncounted) {
  for (const DispatchQueueCase& c : kDispatchQueues) {
    SCOPED_TRACE(c.name);
    settleQueues();
    const int64_t before = (dispatcher_.*c.taskId)();
    std::atomic<bool> ran{false};
    std::atomic<bool> onQueue{false};
    c.delayed(
        [&] {
          onQueue = (dispatcher_.*c.queue)().isCurrent();
          ran = true;
        },
        0.5);
    loop_.advance(std::chrono::milliseconds(499));
    EXPECT_FALSE(ran.load());
    loop_.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(onQueue.load());
    EXPECT_EQ(before, (dispatcher_.*c.taskId)());

    // No delay, or a negative one: at once.
    std::atomic<int> quick{0};
    c.delayed([&] { quick++; }, 0);
    c.delayed([&] { quick++; }, -3);
    EXPECT_TRUE(nimbotest::Eventually([&] { return quick.load() == 2; }));
  }
}

TEST_F(Dispatcher, EmptyBlocksAreIgnoredSilently) {
  foundationtest::LogCapture log;
  const QMBlock none;
  SYNC_RUN_ON_MAIN_QUEUE_WITHOUT_DEAD_LOCKING(none);
  ASYNC_RUN_ON_SERIAL_QUEUE(none);
  ASYNC_RUN_ON_IO_QUEUE(none);
  QMPerformBlockOnSerialQueue(none);
  QMPerformBlockOnConcurrentQueue(none);
  QMPerformBlockOnMainThread(none);
  QMPerformBlockSyncOnMainThread(none);
  QMSDKDispatcher::asyncRunOnSerialQueue(none, 1.0);
  QMSDKDispatcher::asyncRunOnIoQueue(none, 1.0);
  settleQueues();
  loop_.advance(std::chrono::seconds(2));
  EXPECT_EQ(0u, log.count("empty"));
}

TEST(QMUtilityQueues, SerialRunsInOrderAndConcurrentRunsSideBySide) {
  nimbotest::Recorder<int> order;
  for (int i = 0; i < 100; i++) QMPerformBlockOnSerialQueue([&order, i] { order.Add(i); });
  ASSERT_TRUE(order.WaitCount(100));
  const std::vector<int> got = order.Snapshot();
  for (int i = 0; i < 100; i++) EXPECT_EQ(i, got[i]);

  // Two jobs that each wait for the other to start finish only side by side.
  // What they share outlives the test: a job may still be unwinding when the
  // test has seen both finish.
  struct Meeting {
    std::mutex mu;
    std::condition_variable cv;
    int started = 0;
    nimbotest::Recorder<bool> finished;
  };
  auto meeting = std::make_shared<Meeting>();
  for (int i = 0; i < 2; i++) {
    QMPerformBlockOnConcurrentQueue([meeting] {
      EXPECT_TRUE(QMUtility::shareInstance().concurrentQueue().isCurrent());
      bool together = false;
      {
        foundation::BlockingRegion waiting;
        std::unique_lock<std::mutex> lock(meeting->mu);
        meeting->started++;
        meeting->cv.notify_all();
        together = meeting->cv.wait_for(lock, std::chrono::seconds(10),
                                        [&] { return meeting->started == 2; });
      }
      meeting->finished.Add(together);
    });
  }
  nimbotest::Recorder<bool>& finished = meeting->finished;
  ASSERT_TRUE(finished.WaitCount(2, 15000));
  EXPECT_EQ((std::vector<bool>{true, true}), finished.Snapshot());
}

}  // namespace
