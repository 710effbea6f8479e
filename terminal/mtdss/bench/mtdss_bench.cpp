// mtDscSetData and mtDscGetData of 200-byte and 8 KB values from 1 and 8
// threads: operations per second (items_per_second) and the 99th
// percentile of one call (p99_us, the mean of the threads' own p99); three
// repetitions, medians. Goal: 8 threads' gets of 200 bytes reach 3 times one
// thread's rate (the client keeps a small pool of connections; the server is
// one task, so the 8 KB rows stay bound by its XML and base64 work). The get
// rows also give the server task's processor time per request (server_us):
// one task serves every get, so 8 threads can at most gain the round trip
// over that time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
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

void BM_DscGet(benchmark::State& state) {
  StartOnce();
  const mt::TBytes v = Value(static_cast<size_t>(state.range(0)));
  const std::string key = Key(state, "get");
  if (mtDscSetData(key, &v) != 0) state.SkipWithError("mtDscSetData failed");
  mt::TBytes out;
  std::vector<double> us;
  us.reserve(1 << 16);
  // The first thread reads the server's clock and count around the loop;
  // the loop's start and end wait for every thread.
  const bool first = state.thread_index() == 0;
  const u64 cpu0 = first ? DssRpcServerTaskCpuNs() : 0;
  const u64 req0 = first ? DssRpcRequestCount() : 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (mtDscGetData(key, &out) != 0) state.SkipWithError("mtDscGetData failed");
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["p99_us"] = benchmark::Counter(P99Us(us), benchmark::Counter::kAvgThreads);
  if (first) {
    const u64 cpu = DssRpcServerTaskCpuNs();
    const u64 req = DssRpcRequestCount() - req0;
    if (req != 0 && cpu0 != 0 && cpu >= cpu0)
      state.counters["server_us"] = static_cast<double>(cpu - cpu0) / 1000.0 / static_cast<double>(req);
  }
}

BENCHMARK(BM_DscSet)->Arg(200)->Arg(8192)->Threads(1)->Threads(8)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_DscGet)->Arg(200)->Arg(8192)->Threads(1)->Threads(8)->UseRealTime()->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
