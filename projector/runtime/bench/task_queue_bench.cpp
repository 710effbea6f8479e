// A task posted to the projection worker until it has run, beside the least
// such a hand-off can cost: a bare condition-variable hand-off to a thread
// of its own (the poster hands over a call and waits until the other thread
// has made it). Both carry one empty call; 1 in x_cv would be as fast as the
// bare hand-off. Five repetitions; the summary reads the median's.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "runtime/task_queue.h"

namespace {

// One slot, one thread that runs what lands in it, one signal back.
class CvHandOff {
 public:
  CvHandOff() : thread_([this] { Run(); }) {}
  ~CvHandOff() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    posted_.notify_one();
    thread_.join();
  }
  // Each side signals after unlocking, so the woken thread finds the lock free.
  void PostAndWait(std::function<void()> call) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      call_ = std::move(call);
      done_ = false;
    }
    posted_.notify_one();
    std::unique_lock<std::mutex> lock(mu_);
    ran_.wait(lock, [this] { return done_; });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      posted_.wait(lock, [this] { return stop_ || call_; });
      if (stop_) return;
      std::function<void()> call = std::move(call_);
      call_ = nullptr;
      lock.unlock();
      call();
      lock.lock();
      done_ = true;
      lock.unlock();
      ran_.notify_one();
      lock.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable posted_, ran_;
  std::function<void()> call_;
  bool done_ = false;
  bool stop_ = false;
  std::thread thread_;
};

std::atomic<uint64_t> g_calls{0};

double NsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration times a round of bare hand-offs and a round of posts to
// the worker, in turns, so that both meet the same load; x_cv is the median
// over the iterations of the worker's round over the bare one's, which a
// round that lost the processor to another program cannot move much. The
// row's time is the worker's.
constexpr int kRound = 16;

void BM_PostTaskUntilRun(benchmark::State& state) {
  CvHandOff handOff;
  qmp::ProjectionWorker worker;
  qmp::ProjectionTaskQueue& queue = qmp::ProjectionTaskQueue::Instance();
  auto call = [] { g_calls.fetch_add(1, std::memory_order_relaxed); };
  for (int i = 0; i < 1000; i++) {  // warm-up
    handOff.PostAndWait(call);
    queue.PostTask(call).wait();
  }
  std::vector<double> ratios;
  double cvNs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRound; i++) handOff.PostAndWait(call);
    const double cv = NsSince(t0);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRound; i++) queue.PostTask(call).wait();
    const double ns = NsSince(t0);
    cvNs += cv;
    ratios.push_back(cv > 0 ? ns / cv : 0);
    state.SetIterationTime(ns / 1e9);
  }
  std::sort(ratios.begin(), ratios.end());
  const double n = static_cast<double>(state.iterations()) * kRound;
  state.counters["cv_us"] = cvNs / n / 1000.0;
  state.counters["x_cv"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  state.SetItemsProcessed(state.iterations() * kRound);
}
BENCHMARK(BM_PostTaskUntilRun)->UseManualTime()->MinTime(0.5)->Repetitions(5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
