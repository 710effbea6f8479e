// Leaving a meeting and joining it again on real media: the program's test
// build (offscreen, the webrtcbin backend, ICE on 127.0.0.1) against
// cloudsim's platform and demo meeting as `make run` starts them, with the
// meeting's real media peer sending as a member. The program's "steps" drive
// does what a person does and times it on the program's own clock.
//   BM_LeaveAndJoinAgain  the first join's time, from the join panel to the
//                         main view's first decoded frame (first_join_ms),
//                         then, kRounds times, the time from the press of
//                         Leave to the next join's first decoded frame (the
//                         median, again_ms, also the row's time), and
//                         x_first = again_ms / first_join_ms.
//   BM_JoinAgainToFirstFrame  the web panes' engine started first (its own
//                         time, web_engine_ms), the first join's time from
//                         its click to the main view's first decoded frame
//                         (first_join_ms), then, kRounds times, after a
//                         leave, the same for a join again (the median,
//                         again_ms, also the row's time), and x_first =
//                         again_ms / first_join_ms.
// The first join also starts what lives for the process (the web panes'
// engine, GStreamer's plugins and clock), so the again rounds have less to
// do; a leave that left the last meeting's media or threads behind, or a
// join that waited for them, shows as a ratio above 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "meeting_driver.h"

namespace {

using Meeting = bench::MeetingDriver;

constexpr int kRounds = 3;

void BM_LeaveAndJoinAgain(benchmark::State& state) {
  for (auto _ : state) {
    Meeting meeting;
    std::string why;
    if (!meeting.Start(&why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    const double first = Meeting::Ms(meeting.Steps({"mark", "join", "first-frame"}));
    if (first < 0) {
      state.SkipWithError(("the first join drew no frame: " + meeting.Output()).c_str());
      return;
    }
    std::vector<double> again;
    for (int round = 0; round < kRounds; ++round) {
      const double ms = Meeting::Ms(meeting.Steps({"mark", "leave", "join", "first-frame"}));
      if (ms < 0) {
        state.SkipWithError(("a join again drew no frame: " + meeting.Output()).c_str());
        return;
      }
      again.push_back(ms);
    }
    std::sort(again.begin(), again.end());
    const double median = again[again.size() / 2];
    state.SetIterationTime(median / 1000.0);
    state.counters["first_join_ms"] = first;
    state.counters["again_ms"] = median;
    state.counters["again_max_ms"] = again.back();
    state.counters["x_first"] = median / first;
  }
}
BENCHMARK(BM_LeaveAndJoinAgain)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The milliseconds of a "web-engine" step's line; -1 without them.
double WebEngineMs(const std::string& line) {
  const std::string label = "started in ";
  const size_t at = line.find(label);
  return at == std::string::npos ? -1 : std::stod(line.substr(at + label.size()));
}

void BM_JoinAgainToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    Meeting meeting;
    std::string why;
    if (!meeting.Start(&why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    const double engine = WebEngineMs(meeting.Steps({"web-engine"}));
    if (engine < 0) {
      state.SkipWithError(("the web engine did not start: " + meeting.Output()).c_str());
      return;
    }
    const double first = Meeting::Ms(meeting.Steps({"mark", "join", "first-frame"}));
    if (first < 0) {
      state.SkipWithError(("the first join drew no frame: " + meeting.Output()).c_str());
      return;
    }
    std::vector<double> again;
    for (int round = 0; round < kRounds; ++round) {
      const double ms = meeting.Steps({"leave"}).empty()
                            ? -1
                            : Meeting::Ms(meeting.Steps({"mark", "join", "first-frame"}));
      if (ms < 0) {
        state.SkipWithError(("a join again drew no frame: " + meeting.Output()).c_str());
        return;
      }
      again.push_back(ms);
    }
    std::sort(again.begin(), again.end());
    const double median = again[again.size() / 2];
    state.SetIterationTime(median / 1000.0);
    state.counters["web_engine_ms"] = engine;
    state.counters["first_join_ms"] = first;
    state.counters["again_ms"] = median;
    state.counters["again_max_ms"] = again.back();
    state.counters["x_first"] = median / first;
  }
}
BENCHMARK(BM_JoinAgainToFirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
