// Status messages through the conference service's dispatch: 10,000 audio
// mute, unmute and speaking envelopes of 100 members, as the channel reads
// them (JSON text to envelope) and hands them to the service, which hops to
// the main queue and runs the member handlers; against reading the same
// envelopes alone ("x_parse", goal: at most 3). Nobody observes the
// notifications and the services ask nothing, so only the service's own work
// is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../tests/registrydoubles/registry_host.h"
#include "foundationtest/run_loop.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmsdkapichannel.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMembers = 100;
constexpr int kMessages = 10000;

std::string uuidOf(int i) { return "m" + std::to_string(i) + "-5f0c9a7e-33d1"; }

std::vector<std::string> envelopes() {
  std::vector<std::string> out;
  const int kinds[] = {3, 4, 5};  // audio mute, audio unmute, speaking
  for (int i = 0; i < kMessages; i++) {
    const int event = kinds[i % 3];
    nlohmann::json e = {
        {"messageId", "A1B2C3D4-0000-4000-8000-" + std::to_string(100000000000 + i)},
        {"topic", "meeting_status"},
        {"messageType", "status"},
        {"response", false},
        {"bornTime", 1700000000000LL + i},
        {"arriveTime", 1700000000000LL + i},
        {"from", {{"sessionId", "system"}}},
        {"to", {{"sessionId", "SELF"}}},
        {"data",
         {{"type", "status"},
          {"body",
           {{"eventId", event},
            {"memberUUID", uuidOf(i % kMembers)},
            {"appointmentId", 4242},
            {"callState",
             {{"online", 1}, {"mute", event == 3 ? 1 : 0}, {"vmute", 0}, {"hasVideo", 1}}}}}}}};
    out.push_back(e.dump());
  }
  return out;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_StatusDispatch(benchmark::State& state) {
  foundationtest::TestRunLoop loop;
  auto config = std::make_shared<QMSDKMeetingConfigInternal>();
  config->setMeetingUUID(std::string("meeting-1"));
  auto service = std::make_shared<QMConferenceService>(config, nullptr);
  auto quiet = std::make_shared<registrydoubles::QuietServices>();
  auto delegate = std::make_shared<QMSDKMeetingEventDelegate>();
  service->setServices(quiet);
  service->setDelegate(delegate);
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < kMembers; i++) list.push_back(registrydoubles::member(uuidOf(i), 1, 1));
  service->addParticipants(list);
  loop.runUntilIdle();
  if (service->participants().size() != kMembers) {
    state.SkipWithError("the registry did not take the members");
    return;
  }
  const std::vector<std::string> texts = envelopes();

  double ours = 0;
  double parse = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (const std::string& text : texts) {
      const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
      const QMSDKApiChannelResponse response(message);
      benchmark::DoNotOptimize(response);
      service->handleQenmeetingSignalingMessage(
          QMSignalingMessage(kQMSignalingMessageSourceChannel, message));
    }
    loop.runUntilIdle();
    const Clock::time_point t1 = Clock::now();
    for (const std::string& text : texts) {
      const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
      const QMSDKApiChannelResponse response(message);
      benchmark::DoNotOptimize(response);
      QMSignalingMessage read(kQMSignalingMessageSourceChannel, message);
      benchmark::DoNotOptimize(read);
    }
    const Clock::time_point t2 = Clock::now();
    ours += seconds(t1 - t0);
    parse += seconds(t2 - t1);
    state.SetIterationTime(seconds(t1 - t0));
    // The talking balance lets its waiting members go between rounds.
    state.PauseTiming();
    loop.advance(std::chrono::seconds(2 * kMembers + 2));
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["x_parse"] = parse > 0 ? ours / parse : 0;
  state.counters["ours_ms"] = n > 0 ? ours / n * 1e3 : 0;
  state.counters["parse_ms"] = n > 0 ? parse / n * 1e3 : 0;
}
BENCHMARK(BM_StatusDispatch)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(3);

}  // namespace
