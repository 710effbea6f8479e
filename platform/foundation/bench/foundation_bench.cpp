// Queue throughput beside asio, and the cost of a notification.
//
// One iteration moves one million small blocks through a queue and waits
// until the last has run: a serial queue beside an asio strand on a thread
// pool of the same size as ours, and the global concurrent queue beside the
// asio thread pool itself. Each block bumps a counter, so the rows measure
// the queues, not the work. The asio rows show asio's own rates; ours move
// a batch through asio's counterpart as well in every iteration, in turns,
// and report ratio_vs_asio over those (above 1: the foundation moves more
// blocks per second).
//
// The notification rows post one notification with a small user information
// to 1 and to 16 observers on the poster's thread, the median of six
// repetitions, each on the next processor.
#include <benchmark/benchmark.h>

#include <asio.hpp>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "nimbobench/processors.h"
#include "nimbobench/turns.h"

namespace {

constexpr int64_t kBlocks = 1000000;

int poolSize() { return std::max(2, static_cast<int>(std::thread::hardware_concurrency())); }

// Counts blocks and wakes the waiter at the last one.
class Countdown {
 public:
  void reset(int64_t n) { left_.store(n); }
  void hit() {
    if (left_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> lock(mu_);
      cv_.notify_all();
    }
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return left_.load(std::memory_order_acquire) == 0; });
  }

 private:
  std::atomic<int64_t> left_{0};
  std::mutex mu_;
  std::condition_variable cv_;
};

// The asio rows alone, for their own rates.
template <class Post>
void run(benchmark::State& state, Post post) {
  Countdown done;
  for (auto _ : state) {
    done.reset(kBlocks);
    for (int64_t i = 0; i < kBlocks; i++) post([&done] { done.hit(); });
    done.wait();
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}

// Seconds one batch of blocks takes through post until the last has run.
template <class Post>
double batch(Countdown& done, Post& post, int64_t blocks) {
  return nimbobench::Seconds([&] {
    done.reset(blocks);
    for (int64_t i = 0; i < blocks; i++) post([&done] { done.hit(); });
    done.wait();
  });
}

// A batch of ours and one of asio's in every iteration, in turns, so both
// meet the same load; the row's time is ours, ratio_vs_asio the median of
// the iterations' asio time over ours.
template <class Ours, class Theirs>
void turns(benchmark::State& state, int64_t blocks, Ours ours, Theirs theirs) {
  Countdown done;
  nimbobench::Turns turns;
  for (auto _ : state)
    state.SetIterationTime(
        turns.Round([&] { return batch(done, ours, blocks); }, [&] { return batch(done, theirs, blocks); }));
  state.SetItemsProcessed(state.iterations() * blocks);
  if (turns.Ratio() > 0) state.counters["ratio_vs_asio"] = turns.InverseRatio();
}

asio::thread_pool& asioPool() {
  static auto* pool = new asio::thread_pool(static_cast<size_t>(poolSize()));
  return *pool;
}

void BM_AsioStrand(benchmark::State& state) {
  auto strand = asio::make_strand(asioPool());
  run(state, [&](auto f) { asio::post(strand, std::move(f)); });
}
BENCHMARK(BM_AsioStrand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SerialQueue(benchmark::State& state) {
  auto queue = foundation::Queue::makeSerial("bench.serial");
  auto strand = asio::make_strand(asioPool());
  turns(state, kBlocks, [&](auto f) { queue->async(std::move(f)); },
        [&](auto f) { asio::post(strand, std::move(f)); });
}
// Some thirty rounds, for a median that a busy stretch of the machine moves
// little.
BENCHMARK(BM_SerialQueue)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.5);

void BM_AsioThreadPool(benchmark::State& state) {
  run(state, [&](auto f) { asio::post(asioPool(), std::move(f)); });
}
BENCHMARK(BM_AsioThreadPool)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConcurrentQueue(benchmark::State& state) {
  turns(state, kBlocks / 10, [&](auto f) { foundation::Queue::global().async(std::move(f)); },
        [&](auto f) { asio::post(asioPool(), std::move(f)); });
}
// A million blocks through the asio pool take seconds here: many smaller
// pairs instead, so that the median has rounds to choose from.
BENCHMARK(BM_ConcurrentQueue)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

void BM_PostNotification(benchmark::State& state) {
  nimbobench::NextProcessor();
  foundation::NotificationCenter center;
  std::vector<int> owners(static_cast<size_t>(state.range(0)));
  std::atomic<uint64_t> seen{0};
  for (int& o : owners)
    center.addObserver(&o, "1375", [&](const foundation::Notification& n) {
      if (n.value("u32")) seen.fetch_add(1, std::memory_order_relaxed);
    });
  for (auto _ : state)
    center.post("1375", nullptr, {{"u32", foundation::Value::uint32(300)}});
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(seen.load());
}
// Each repetition on the next of the program's processors, which do not run
// alike on a shared machine: the median goes over them.
BENCHMARK(BM_PostNotification)->Arg(1)->Arg(16)->MinTime(0.1)->Repetitions(6);

}  // namespace

BENCHMARK_MAIN();
