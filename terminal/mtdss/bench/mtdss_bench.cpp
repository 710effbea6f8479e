// mtDscSetData of 200-byte and 8 KB values from 1 and 8 threads: operations
// per second (items_per_second) and the 99th percentile of one call (p99_us,
// the mean of the threads' own p99); three repetitions, medians. Gets: five
// repetitions, medians.
//
// Gets are timed in turns: every iteration runs a round of gets from one
// thread and a round from 8 threads (8 times the lone thread's gets, shared
// out as the threads get to them; which round goes first alternates), so
// both sides of the ratio ran under the same load. x_one is the median over the iterations of the 8 threads' rate
// over the lone thread's; one_per_s and eight_per_s are the rates over all
// rounds. Goal: x_one of 200-byte gets >= 3 (the client keeps a small pool of
// connections; the server is one task, so the 8 KB rows stay bound by its
// XML and base64 work). The rows also give the server task's processor time
// per request in the 8 threads' rounds (server_us) and in the lone thread's
// (server_alone_us): one task serves every get, so 8 threads can at most gain
// the round trip over that time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mtdss/mtdss.h"
#include "mtdss/mtdsstesting.h"
#include "nex/nexinit.h"
#include "structbase.pb.h"

namespace {

void StartOnce() {
  static std::once_flag s_cOnce;
  std::call_once(s_cOnce, [] {
    TNexInitParam p{};
    NexInitParamSetDefault(&p);
    NexInitEx(&p);
    u16 port = 0;
    InitDSS(&port);
    InitDSSClient(port);
  });
}

double P99Us(std::vector<double>& us) {
  if (us.empty()) return 0;
  std::sort(us.begin(), us.end());
  return us[static_cast<size_t>(static_cast<double>(us.size() - 1) * 0.99)];
}

mt::TBytes Value(size_t n) {
  mt::TBytes m;
  // Leaves room for the tag and the length prefix.
  m.set_value(std::string(n > 4 ? n - 4 : n, 'v'));
  return m;
}

std::string Key(const benchmark::State& state, const char* what) {
  return std::string("emMt_Rt_Bench_") + what + "_" + std::to_string(state.range(0)) + "_" +
         std::to_string(state.thread_index());
}

void BM_DscSet(benchmark::State& state) {
  StartOnce();
  const mt::TBytes v = Value(static_cast<size_t>(state.range(0)));
  const std::string key = Key(state, "set");
  std::vector<double> us;
  us.reserve(1 << 16);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (mtDscSetData(key, &v) != 0) state.SkipWithError("mtDscSetData failed");
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["p99_us"] = benchmark::Counter(P99Us(us), benchmark::Counter::kAvgThreads);
}

constexpr int kThreads = 8;
// Gets per thread in a round: a round stays a few times longer than a
// scheduler's time slice, so one stall moves one iteration's ratio only.
constexpr int kGetsPerRound = 48;

// kThreads workers that live as long as the crew; Round(n) runs the job on
// the first n of them at once and returns when all n are done.
class Crew {
 public:
  explicit Crew(std::function<void(int)> job) : job_(std::move(job)) {
    for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this, i] { Work(i); });
  }
  ~Crew() {
    {
      std::lock_guard<std::mutex> g(mu_);
      stop_ = true;
    }
    go_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;
  // Seconds from the start of the round until its last worker is done.
  double Round(int n) {
    std::unique_lock<std::mutex> g(mu_);
    const auto t0 = std::chrono::steady_clock::now();
    active_ = n;
    left_ = n;
    ++round_;
    go_.notify_all();
    done_.wait(g, [&] { return left_ == 0; });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

 private:
  void Work(int i) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> g(mu_);
        go_.wait(g, [&] { return stop_ || (round_ != seen && i < active_); });
        if (stop_) return;
        seen = round_;
      }
      job_(i);
      std::lock_guard<std::mutex> g(mu_);
      if (--left_ == 0) done_.notify_one();
    }
  }
  std::function<void(int)> job_;
  std::mutex mu_;
  std::condition_variable go_;
  std::condition_variable done_;
  uint64_t round_ = 0;
  int active_ = 0;
  int left_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

double Median(std::vector<double>* v) {
  if (v->empty()) return 0;
  std::sort(v->begin(), v->end());
  const size_t n = v->size();
  return n % 2 ? (*v)[n / 2] : ((*v)[n / 2 - 1] + (*v)[n / 2]) / 2;
}

void BM_DscGet(benchmark::State& state) {
  StartOnce();
  const mt::TBytes v = Value(static_cast<size_t>(state.range(0)));
  std::vector<std::string> keys;
  for (int i = 0; i < kThreads; ++i) {
    keys.push_back(std::string("emMt_Rt_Bench_get_") + std::to_string(state.range(0)) + "_" +
                   std::to_string(i));
    if (mtDscSetData(keys.back(), &v) != 0) state.SkipWithError("mtDscSetData failed");
  }
  std::atomic<bool> failed{false};
  // The round's gets are shared out as the threads get to them, so that a
  // thread the machine holds back does not leave the others idle at the end.
  std::atomic<int> budget{0};
  Crew crew([&](int i) {
    mt::TBytes out;
    while (budget.fetch_sub(1, std::memory_order_relaxed) > 0)
      if (mtDscGetData(keys[static_cast<size_t>(i)], &out) != 0) failed = true;
  });
  // One round of n threads: its seconds; the server's processor time and
  // requests in it are added to *cpu and *req.
  auto round = [&](int n, u64* cpu, u64* req) {
    const u64 cpu0 = DssRpcServerTaskCpuNs();
    const u64 req0 = DssRpcRequestCount();
    budget.store(n * kGetsPerRound);
    const double s = crew.Round(n);
    const u64 cpu1 = DssRpcServerTaskCpuNs();
    if (cpu0 != 0 && cpu1 >= cpu0) *cpu += cpu1 - cpu0;
    *req += DssRpcRequestCount() - req0;
    return s;
  };
  std::vector<double> ratios;
  double oneSec = 0, eightSec = 0;
  u64 oneCpu = 0, oneReq = 0, eightCpu = 0, eightReq = 0;
  int turn = 0;
  for (auto _ : state) {
    double one, eight;
    if (turn++ % 2 == 0) {
      one = round(1, &oneCpu, &oneReq);
      eight = round(kThreads, &eightCpu, &eightReq);
    } else {
      eight = round(kThreads, &eightCpu, &eightReq);
      one = round(1, &oneCpu, &oneReq);
    }
    oneSec += one;
    eightSec += eight;
    if (eight > 0) ratios.push_back(kThreads * one / eight);
    state.SetIterationTime(eight);
  }
  if (failed) state.SkipWithError("mtDscGetData failed");
  const double gets = static_cast<double>(state.iterations()) * kGetsPerRound;
  state.SetItemsProcessed(static_cast<int64_t>(gets) * kThreads);
  state.counters["x_one"] = Median(&ratios);
  if (oneSec > 0) state.counters["one_per_s"] = gets / oneSec;
  if (eightSec > 0) state.counters["eight_per_s"] = gets * kThreads / eightSec;
  if (eightReq != 0) state.counters["server_us"] = static_cast<double>(eightCpu) / 1000.0 / static_cast<double>(eightReq);
  if (oneReq != 0) state.counters["server_alone_us"] = static_cast<double>(oneCpu) / 1000.0 / static_cast<double>(oneReq);
}

BENCHMARK(BM_DscSet)->Arg(200)->Arg(8192)->Threads(1)->Threads(8)->UseRealTime()->Repetitions(3);
// Many short rounds: the median of their ratios is what a loaded machine
// leaves steady. The 8 KB gets take about 2.5 times as long.
BENCHMARK(BM_DscGet)->Arg(200)->UseManualTime()->Iterations(40)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DscGet)->Arg(8192)->UseManualTime()->Iterations(16)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
