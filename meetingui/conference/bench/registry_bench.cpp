// The feed registry under a large meeting, each against a reference timed
// in turns with it in every iteration:
// - DisplayAndSmallClients: the main-view choice (displayClientAutomatically)
//   followed by the small-tile list (smallClients) with 1,000 registered
//   feeds, against one plain walk copying the registry ("x_walk", goal: at
//   most 5).
// - AddParticipants: 2,000 member dictionaries merged into an empty
//   registry, against reading the same dictionaries into member records
//   alone ("x_parse", goal: at most 2).
// Members are online people with a room every tenth; the layout reads
// nothing back, so only the service's own work is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "../tests/registrydoubles/registry_host.h"
#include "qmsdk/qmparticipant.h"

namespace {

using Clock = std::chrono::steady_clock;
using registrydoubles::Feeds;

nlohmann::json members(int count, const std::string& prefix) {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < count; i++) {
    const std::string uuid = prefix + std::to_string(i) + "-5f0c9a7e";
    list.push_back(registrydoubles::member(
        uuid, i % 10 == 9 ? 2 : 1, 1,
        {{"empId", std::to_string(100000 + i)},
         {"appointmentId", 4242},
         {"memberId", i},
         {"cellPhone", "1380000" + std::to_string(i)},
         {"callState", {{"mute", i % 3 == 0 ? 1 : 0}, {"hasVideo", 1}, {"vmute", 0}}}}));
  }
  return list;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_DisplayAndSmallClients(benchmark::State& state) {
  registrydoubles::RegistryHost host;
  auto layout = std::make_shared<registrydoubles::ScriptedDataSource>();
  host.layout = layout;
  QMConferenceRegistry registry(host);
  registrydoubles::joinPublisher(registry, host);
  registry.addParticipants(members(999, "m"));
  if (registry.participants().size() != 1000) {
    state.SkipWithError("the registry did not take 1,000 feeds");
    return;
  }
  double ours = 0;
  double walk = 0;
  size_t tiles = 0;
  size_t seen = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    registry.displayClientAutomatically();
    Feeds list = registry.smallClients();
    const Clock::time_point t1 = Clock::now();
    Feeds copy = registry.participants();
    for (const auto& feed : copy) seen += feed->uuid.size();
    const Clock::time_point t2 = Clock::now();
    benchmark::DoNotOptimize(seen);
    tiles = list.size();
    layout->clear();
    ours += seconds(t1 - t0);
    walk += seconds(t2 - t1);
    state.SetIterationTime(seconds(t1 - t0));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["x_walk"] = walk > 0 ? ours / walk : 0;
  state.counters["ours_us"] = n > 0 ? ours / n * 1e6 : 0;
  state.counters["walk_us"] = n > 0 ? walk / n * 1e6 : 0;
  state.counters["tiles"] = static_cast<double>(tiles);
}
BENCHMARK(BM_DisplayAndSmallClients)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5)
    ->Repetitions(3);

void BM_AddParticipants(benchmark::State& state) {
  const nlohmann::json list = members(2000, "p");
  double ours = 0;
  double parse = 0;
  size_t kept = 0;
  for (auto _ : state) {
    registrydoubles::RegistryHost host;
    auto registry = std::make_unique<QMConferenceRegistry>(host);
    const Clock::time_point t0 = Clock::now();
    registry->addParticipants(list);
    const Clock::time_point t1 = Clock::now();
    for (const nlohmann::json& dictionary : list) {
      QMParticipant record(dictionary);
      benchmark::DoNotOptimize(record);
    }
    const Clock::time_point t2 = Clock::now();
    kept = registry->participants().size();
    ours += seconds(t1 - t0);
    parse += seconds(t2 - t1);
    state.SetIterationTime(seconds(t1 - t0));
    state.PauseTiming();
    registry.reset();
    state.ResumeTiming();
  }
  if (kept != 2000) state.SkipWithError("the registry did not take 2,000 members");
  const double n = static_cast<double>(state.iterations());
  state.counters["x_parse"] = parse > 0 ? ours / parse : 0;
  state.counters["ours_ms"] = n > 0 ? ours / n * 1e3 : 0;
  state.counters["parse_ms"] = n > 0 ? parse / n * 1e3 : 0;
}
BENCHMARK(BM_AddParticipants)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
