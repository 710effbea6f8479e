#include "runtime/task_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "nimbotest/eventually.h"

using nimbotest::Eventually;
using qmp::ProjectionTaskQueue;
using qmp::ProjectionWorker;

namespace {

ProjectionTaskQueue& Queue() { return ProjectionTaskQueue::Instance(); }

bool Ready(const std::future<void>& f) {
  return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool Broken(std::future<void>& f) {
  try {
    f.get();
  } catch (const std::future_error& e) {
    return e.code() == std::future_errc::broken_promise;
  }
  return false;
}

TEST(ProjectionTaskQueue, RunsTasksOneAtATimeInQueueOrderFromManyThreads) {
  ProjectionWorker worker;
  constexpr int kPerThread = 500;
  std::mutex postMu;  // makes the order of entry known
  std::vector<int> posted, ran;
  std::atomic<int> inside{0}, overlaps{0};
  auto poster = [&](int base) {
    for (int i = 0; i < kPerThread; i++) {
      std::lock_guard<std::mutex> lock(postMu);
      posted.push_back(base + i);
      Queue().PostTask([&, id = base + i] {
        if (inside.fetch_add(1) != 0) overlaps++;
        ran.push_back(id);
        inside.fetch_sub(1);
      });
    }
  };
  std::thread a(poster, 0), b(poster, 100000);
  a.join();
  b.join();
  Queue().PostTask([] {}).wait();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(ran, posted);
}

TEST(ProjectionTaskQueue, ATaskExceptionLandsInItsFutureAndTasksMayPostTasks) {
  ProjectionWorker worker;
  std::future<void> thrown = Queue().PostTask([] { throw std::runtime_error("refused"); });
  try {
    thrown.get();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "refused");
  }
  std::promise<std::future<void>> inner;
  std::atomic<bool> innerRan{false};
  Queue().PostTask([&] { inner.set_value(Queue().PostTask([&] { innerRan = true; })); }).wait();
  inner.get_future().get().wait();
  EXPECT_TRUE(innerRan.load());
}

TEST(ProjectionTaskQueue, TasksLeftWhenTheWorkerStopsAreDroppedAndNeverRunByTheNext) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<bool> lateRan{false};
  std::future<void> late;
  {
    auto worker = std::make_unique<ProjectionWorker>();
    std::atomic<bool> entered{false};
    std::future<void> busy = Queue().PostTask([gate, &entered] {
      entered = true;
      gate.wait();
    });
    ASSERT_TRUE(Eventually([&] { return entered.load(); }));
    std::thread stopper([&] { worker.reset(); });
    ASSERT_TRUE(Eventually([] { return !Queue().Running(); }));
    late = Queue().PostTask([&] { lateRan = true; });
    EXPECT_TRUE(Ready(late)) << "a task posted to a stopping worker waits";
    release.set_value();
    stopper.join();
    busy.get();
  }
  EXPECT_TRUE(Broken(late));
  // Posts from several threads across a stop: each task runs before the
  // worker is gone or is dropped, never after.
  std::atomic<bool> joined{false}, posting{true};
  std::atomic<int> ranAfterJoin{0};
  std::vector<std::vector<std::future<void>>> futures(3);
  std::vector<std::thread> posters;
  const uint64_t before = Queue().TasksRun();
  auto worker = std::make_unique<ProjectionWorker>();
  for (auto& mine : futures)
    posters.emplace_back([&] {
      while (posting)
        mine.push_back(Queue().PostTask([&] {
          if (joined) ranAfterJoin++;
        }));
    });
  ASSERT_TRUE(Eventually([&] { return Queue().TasksRun() > before + 100; }));
  worker.reset();
  joined = true;
  posting = false;
  for (std::thread& t : posters) t.join();
  size_t run = 0;
  for (auto& mine : futures)
    for (std::future<void>& f : mine) {
      ASSERT_TRUE(Ready(f));
      if (!Broken(f)) run++;
    }
  EXPECT_GT(run, 100u);
  ProjectionWorker next;
  Queue().PostTask([] {}).wait();
  EXPECT_EQ(ranAfterJoin.load(), 0);
  EXPECT_FALSE(lateRan.load());
}

TEST(ProjectionTaskQueue, AWorkerDestroyedAtOnceJoinsAndOnlyOneExistsAtATime) {
  for (int i = 0; i < 50; i++) {
    ProjectionWorker worker;
    if (i % 2) Queue().PostTask([] {});
  }
  ProjectionWorker worker;
  EXPECT_THROW(ProjectionWorker(), std::logic_error);
  EXPECT_TRUE(Queue().Running());
  Queue().PostTask([] {}).wait();
}

}  // namespace
