// Timer lateness with 10,000 armed timers: how long after its due time an
// expiry reaches the instance, read from the platform clock when the
// instance handles it. Reported as counters in milliseconds; "early" counts
// expiries before their due time (there should be none). The wheel's bound
// is 0..120 ms late for its 100 ms step: each of the ten repetitions shows
// its p100 (late_p100_ms) and whether it stayed within (within_bound).
//
// AllFire: 10,000 timers spread over 100..600 ms all fire.
// BehindArmed: 10,000 timers armed for a minute stay in the wheel while 500
// probe timers spread over 100..600 ms fire; then the 10,000 are killed.
#include <cstring>
#include <vector>

#include "bench_util.h"

namespace {

constexpr u16 kTimerApp = 203;
constexpr int kInstances = 100;
constexpr int kArmed = 10000;
constexpr int kPerInstance = kArmed / kInstances;
constexpr int kProbes = 500;
constexpr u32 kProbeIdBase = 1000;  // probe timer ids, above the armed ones
constexpr u32 kSpreadMinMs = 100;
constexpr u32 kSpreadMs = 500;
constexpr u32 kLongMs = 60000;

struct TimerState {
  bench::Arrivals arrivals;
  std::vector<double> dueNs = std::vector<double>(kArmed + kProbes);
  std::vector<double> lateNs = std::vector<double>(kArmed + kProbes);
};
TimerState& Run() {
  static auto* s = new TimerState();
  return *s;
}

class TimerIns : public CInstance {
 public:
  void InstanceEntry(CMessage* m) override {
    if (m->type != NEX_MSGTYPE_TIMEOUT || m->content == nullptr || m->length != 8) return;
    const double now = bench::MonoNs();
    u64 slot = 0;
    memcpy(&slot, m->content, sizeof(slot));
    TimerState& s = Run();
    if (slot >= s.lateNs.size()) return;
    s.lateNs[slot] = now - s.dueNs[slot];
    s.arrivals.Add();
  }
};
using TimerApp = zTemplate<TimerIns, kInstances>;

TimerApp* App() {
  static TimerApp* app = [] {
    auto* a = new TimerApp();  // lives until the platform quits
    return a->CreateApp("BenchTimer", kTimerApp, 100, NexMaxQueueLenGet(), 0) == 0 ? a : nullptr;
  }();
  return app;
}

// A spread of due times that is not in arming order.
u32 SpreadMs(int i) { return kSpreadMinMs + static_cast<u32>((i * 7919) % (kSpreadMs + 1)); }

bool Arm(TimerApp* app, int slot, u16 ins, u32 timerId, u32 ms) {
  TimerState& s = Run();
  s.dueNs[static_cast<size_t>(slot)] = bench::MonoNs() + ms * 1e6;
  return app->GetInstance(ins)->SetTimer(timerId, ms, static_cast<u32>(slot)) == 0;
}

void Report(benchmark::State& state, int first, int count) {
  std::vector<double> ms;
  double sum = 0;
  int early = 0;
  for (int i = first; i < first + count; i++) {
    const double late = Run().lateNs[static_cast<size_t>(i)] / 1e6;
    if (late < 0) early++;
    sum += late;
    ms.push_back(late);
  }
  state.counters["timers"] = count;
  state.counters["late_mean_ms"] = count > 0 ? sum / count : 0;
  state.counters["late_p50_ms"] = bench::Percentile(&ms, 50);
  state.counters["late_p99_ms"] = bench::Percentile(&ms, 99);
  state.counters["late_min_ms"] = ms.empty() ? 0 : ms.front();
  state.counters["late_max_ms"] = ms.empty() ? 0 : ms.back();
  state.counters["late_p100_ms"] = ms.empty() ? 0 : ms.back();
  state.counters["within_bound"] = !ms.empty() && ms.back() <= 120.0 && early == 0 ? 1 : 0;
  state.counters["early"] = early;
}

void BM_TimerLatenessAllFire(benchmark::State& state) {
  TimerApp* app = App();
  if (app == nullptr) {
    state.SkipWithError("timer app not created");
    return;
  }
  for (auto _ : state) {
    Run().arrivals.Expect(kArmed);
    for (int i = 0; i < kArmed; i++) {
      if (!Arm(app, i, static_cast<u16>(1 + i / kPerInstance), static_cast<u32>(1 + i % kPerInstance),
               SpreadMs(i))) {
        state.SkipWithError("SetTimer failed");
        return;
      }
    }
    if (!Run().arrivals.Wait(10000)) {
      state.SkipWithError("expiries missing");
      return;
    }
  }
  Report(state, 0, kArmed);
}

void BM_TimerLatenessBehindArmed(benchmark::State& state) {
  TimerApp* app = App();
  if (app == nullptr) {
    state.SkipWithError("timer app not created");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < kArmed; i++) {
      if (!Arm(app, i, static_cast<u16>(1 + i / kPerInstance), static_cast<u32>(1 + i % kPerInstance),
               kLongMs)) {
        state.SkipWithError("SetTimer failed");
        return;
      }
    }
    Run().arrivals.Expect(kProbes);
    for (int p = 0; p < kProbes; p++) {
      if (!Arm(app, kArmed + p, static_cast<u16>(1 + p % kInstances),
               kProbeIdBase + static_cast<u32>(p / kInstances), SpreadMs(p))) {
        state.SkipWithError("SetTimer failed");
        return;
      }
    }
    const bool fired = Run().arrivals.Wait(10000);
    for (int i = 0; i < kArmed; i++)
      app->GetInstance(static_cast<u16>(1 + i / kPerInstance))
          ->KillTimer(static_cast<u32>(1 + i % kPerInstance));
    if (!fired) {
      state.SkipWithError("probe expiries missing");
      return;
    }
  }
  state.counters["armed"] = kArmed;
  Report(state, kArmed, kProbes);
}

BENCHMARK(BM_TimerLatenessAllFire)->Iterations(1)->Repetitions(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimerLatenessBehindArmed)->Iterations(1)->Repetitions(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

NIMBO_BENCH_MAIN()
