// The SDK log under a flood, against the same lines written straight to the
// sink, both in every iteration:
// - SdkLogFlood: 8 threads log 100,000 lines through QMSDKLogging (caller's
//   formatting, one I/O-queue job a line, masking, the sink); the time until
//   the last line is written, against one thread formatting the same lines
//   and handing them to the sink itself ("x_direct", goal: at most 3).
// - The delay of one I/O-queue job submitted while the flood is half queued
//   ("flood_delay_us"), against the same job on an idle queue
//   ("idle_delay_us").
// The sink counts lines; the platform's log lock is taken on both sides.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmsdk/qmsdklogging.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThreads = 8;
constexpr int kLines = 100000;

// Counts the lines the sink gets and wakes a waiter at a target.
class CountingSink {
 public:
  CountingSink() {
    previous_ = foundation::setLogSink([this](foundation::LogLevel, std::string_view line) {
      bytes_ += line.size();
      std::lock_guard<std::mutex> lock(mu_);
      if (++count_ >= target_) cv_.notify_all();
    });
  }
  ~CountingSink() { foundation::setLogSink(previous_); }

  void reset(int64_t target) {
    std::lock_guard<std::mutex> lock(mu_);
    count_ = 0;
    target_ = target;
  }
  bool wait() {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(60), [&] { return count_ >= target_; });
  }

 private:
  foundation::LogSink previous_;
  std::mutex mu_;
  std::condition_variable cv_;
  int64_t count_ = 0;
  int64_t target_ = 0;
  size_t bytes_ = 0;  // touched under the platform's log lock
};

#define BENCH_LINE_FORMAT "participant %d joined the meeting, value=%u, state=%s"

void writeDirect() {
  for (int i = 0; i < kLines; i++) {
    char text[256];
    snprintf(text, sizeof text, "(%s:%d %s): " BENCH_LINE_FORMAT, QMSDKLoggingFileName(__FILE__),
             __LINE__, __PRETTY_FUNCTION__, i, 42u, "connected");
    std::string line = "I/Bench: ";
    line += text;
    foundation::log(foundation::LogLevel::kInfo, line);
  }
}

// Microseconds from submission to the start of one I/O-queue job.
double ioJobDelayUs() {
  std::mutex mu;
  std::condition_variable cv;
  bool ran = false;
  Clock::time_point started;
  const Clock::time_point submitted = Clock::now();
  QMSDKDispatcher::asyncRunOnIoQueue([&] {
    std::lock_guard<std::mutex> lock(mu);
    started = Clock::now();
    ran = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(mu);
  cv.wait(lock, [&] { return ran; });
  return std::chrono::duration<double, std::micro>(started - submitted).count();
}

void BM_SdkLogFlood(benchmark::State& state) {
  CountingSink sink;
  double floodSeconds = 0;
  double directSeconds = 0;
  double floodDelay = 0;
  double idleDelay = 0;
  for (auto _ : state) {
    sink.reset(kLines);
    const Clock::time_point d0 = Clock::now();
    writeDirect();
    const double direct = std::chrono::duration<double>(Clock::now() - d0).count();

    idleDelay += ioJobDelayUs();

    sink.reset(kLines);
    std::atomic<int> queued{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
      threads.emplace_back([&] {
        while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
        for (int i = 0; i < kLines / kThreads; i++) {
          QMLogInfo("Bench", BENCH_LINE_FORMAT, i, 42u, "connected");
          queued.fetch_add(1, std::memory_order_relaxed);
        }
      });
    }
    const Clock::time_point f0 = Clock::now();
    go.store(true, std::memory_order_release);
    while (queued.load(std::memory_order_relaxed) < kLines / 2) std::this_thread::yield();
    floodDelay += ioJobDelayUs();
    for (std::thread& t : threads) t.join();
    if (!sink.wait()) {
      state.SkipWithError("the flood's lines did not all arrive");
      break;
    }
    const double flood = std::chrono::duration<double>(Clock::now() - f0).count();
    state.SetIterationTime(flood);
    floodSeconds += flood;
    directSeconds += direct;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["x_direct"] = directSeconds > 0 ? floodSeconds / directSeconds : 0;
  state.counters["flood_ms"] = n > 0 ? floodSeconds / n * 1000 : 0;
  state.counters["direct_ms"] = n > 0 ? directSeconds / n * 1000 : 0;
  state.counters["flood_delay_us"] = n > 0 ? floodDelay / n : 0;
  state.counters["idle_delay_us"] = n > 0 ? idleDelay / n : 0;
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_SdkLogFlood)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
