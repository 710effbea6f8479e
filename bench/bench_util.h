// Shared pieces of the benchmark programs: the platform started once per
// program, a waitable counter and a percentile helper.
#ifndef NIMBO_BENCH_BENCH_UTIL_H
#define NIMBO_BENCH_BENCH_UTIL_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "bench_ratio.h"
#include "nex/nex.h"

namespace bench {

// Starts the platform without its console for the life of the object.
class Platform {
 public:
  Platform() {
    TNexInitParam p{};
    NexInitParamSetDefault(&p);
    p.pchModuleName = "nimbo-bench";
    ok_ = NexInitEx(&p) != 0;
    if (!ok_) fprintf(stderr, "bench: the platform did not start\n");
  }
  ~Platform() {
    if (ok_) NexQuit();
  }
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// Counts arrivals and wakes a waiter once a target is reached.
class Arrivals {
 public:
  void Expect(uint64_t target) {
    std::lock_guard<std::mutex> g(mu_);
    count_.store(0, std::memory_order_relaxed);
    target_.store(target, std::memory_order_relaxed);
  }
  // Called by the receiver for every message.
  void Add(uint64_t n = 1) {
    uint64_t now = count_.fetch_add(n, std::memory_order_acq_rel) + n;
    if (now == target_.load(std::memory_order_acquire)) {
      std::lock_guard<std::mutex> g(mu_);
      cv_.notify_all();
    }
  }
  // False when the target was not reached within timeoutMs.
  bool Wait(int timeoutMs = 10000) {
    std::unique_lock<std::mutex> g(mu_);
    return cv_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
      return count_.load(std::memory_order_acquire) >= target_.load(std::memory_order_relaxed);
    });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::atomic<uint64_t> count_{0};
  std::atomic<uint64_t> target_{0};
};

// The p-th percentile (0..100) of samples, which it sorts; 0 for none.
inline double Percentile(std::vector<double>* samples, double p) {
  if (samples->empty()) return 0;
  std::sort(samples->begin(), samples->end());
  size_t idx = static_cast<size_t>(p / 100.0 * static_cast<double>(samples->size() - 1) + 0.5);
  return (*samples)[std::min(idx, samples->size() - 1)];
}

inline double MonoNs() { return static_cast<double>(nex::CurrentClock().MonotonicNs()); }

}  // namespace bench

// main() of a benchmark program: the platform runs around the benchmarks, and
// the ratio rules of bench_ratio.h apply.
#define NIMBO_BENCH_MAIN()                                                  \
  int main(int argc, char** argv) {                                         \
    std::unique_ptr<bench::Platform> platform;                              \
    return bench::RunWithRatios(argc, argv, [&] {                           \
      platform.reset(new bench::Platform());                                \
      return platform->ok() ? 0 : 1;                                        \
    });                                                                     \
  }

#endif  // NIMBO_BENCH_BENCH_UTIL_H
