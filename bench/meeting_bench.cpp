// What a meeting costs: the program's test build in cloudsim's demo meeting
// on real media (meeting_driver.h), the peer sending one 640x360 video at 15
// pictures a second and a tone, the program's own camera and microphone
// switched off, so what it does is receive, decode and show. On $DISPLAY
// when there is one (`make bench` gives it Xvfb), else offscreen.
//   BM_MeetingDecodeReference  the same stream decoded alone into fakesinks
//                      (media_decode_reference), its share of a processor;
//   BM_MeetingVideoTab the program's share over N seconds with the panel's
//                      view tab up (the main view and the tiles), and
//                      x_reference, that over the reference's (goal 1.5);
//   BM_MeetingMembersTab the same with the member list up, and x_members,
//                      the view tab's share over this one's (goal 1.2);
//   BM_MeetingJoins    resident memory at the main panel after the first
//                      meeting was left and after the tenth, and x_first,
//                      the second over the first (goal 1.1).
// N is NIMBO_BENCH_MEETING_SECONDS (20). The meeting runs once; its rows
// read the one run.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "meeting_driver.h"
#include "program_bench.h"

namespace {

constexpr const char* kSize = "640x360";
constexpr int kSettleMs = 3000;
// After a leave: the meeting's media comes down (its memory falls for some
// seconds after the window went).
constexpr int kLeftMs = 10000;
constexpr int kJoins = 10;

int Seconds() { return bench::SecondsFromEnv("NIMBO_BENCH_MEETING_SECONDS", 20); }

using bench::DisplayEnv;

// The number after "<label> " in a step's line; -1 without one.
double Number(const std::string& line, const std::string& label) {
  const size_t at = line.find(label + " ");
  return at == std::string::npos ? -1 : std::strtod(line.c_str() + at + label.size() + 1, nullptr);
}

// The number after "<key>=" in a line; -1 without one.
double Value(const std::string& line, const std::string& key) {
  const size_t at = line.find(key + "=");
  return at == std::string::npos ? -1 : std::strtod(line.c_str() + at + key.size() + 1, nullptr);
}

struct Figures {
  std::string error;  // empty when every figure was measured
  double reference = -1;
  double referenceFps = -1;
  double video = -1;
  double videoFps = -1;
  double members = -1;
  double rssFirst = -1;
  double rssLast = -1;
};

Figures Reference() {
  Figures f;
  shelltest::Program ref;
  if (!ref.Start({}, SHELL_DECODE_REFERENCE_PATH, {kSize, std::to_string(Seconds())})) {
    f.error = "the reference did not start";
    return f;
  }
  if (!ref.output.WaitFor("cpu_s=", (Seconds() + 120) * 1000)) {
    f.error = "the reference did not end: " + ref.output.All();
    return f;
  }
  const std::string line = "cpu_s=" + ref.output.RestOfLine();
  ref.Wait(10000);
  const double cpu = Value(line, "cpu_s");
  const double wall = Value(line, "wall_s");
  if (cpu < 0 || wall <= 0) {
    f.error = "the reference said: " + line;
    return f;
  }
  f.referenceFps = Value(line, "frames") / wall;
  f.reference = cpu / wall;
  return f;
}

// Its share of a processor over one hold with the given tab up, and the
// main view's pictures a second meanwhile.
bool TabShare(bench::MeetingDriver& m, const char* tab, double* share, double* fps, std::string* error) {
  if (m.Steps({std::string("tab ") + tab}).empty() || m.Hold(kSettleMs) < 0) {
    *error = std::string("the ") + tab + " tab did not come up: " + m.Output();
    return false;
  }
  const double before = Number(m.Steps({"frames"}), "main view");
  const auto t0 = std::chrono::steady_clock::now();
  *share = m.Hold(Seconds() * 1000);
  const double after = Number(m.Steps({"frames"}), "main view");
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  *fps = (after - before) / wall;
  if (*share < 0) *error = std::string("no hold on the ") + tab + " tab";
  return *share >= 0;
}

Figures Measure() {
  Figures f = Reference();
  if (!f.error.empty()) return f;
  bench::MeetingDriver m;
  if (!m.Start(&f.error, {"--video-size", kSize}, DisplayEnv())) return f;
  if (bench::MeetingDriver::Ms(m.Steps({"join", "first-frame"})) < 0 ||
      m.Steps({"camera", "microphone"}).empty()) {
    f.error = "the first join failed: " + m.Output();
    return f;
  }
  double membersFps = 0;
  if (!TabShare(m, "view", &f.video, &f.videoFps, &f.error) ||
      !TabShare(m, "list", &f.members, &membersFps, &f.error))
    return f;
  for (int join = 1; join <= kJoins; ++join) {
    if (join > 1 && bench::MeetingDriver::Ms(m.Steps({"join", "first-frame"})) < 0) {
      f.error = "join " + std::to_string(join) + " failed: " + m.Output();
      return f;
    }
    if (m.Steps({"leave"}).empty() || m.Hold(kLeftMs) < 0) {
      f.error = "leave " + std::to_string(join) + " failed: " + m.Output();
      return f;
    }
    if (join == 1) f.rssFirst = m.RssMb();
    if (join == kJoins) f.rssLast = m.RssMb();
  }
  return f;
}

const Figures& Run() {
  static const Figures* figures = new Figures(Measure());
  return *figures;
}

bool Failed(benchmark::State& state) {
  if (Run().error.empty()) return false;
  state.SkipWithError(Run().error.c_str());
  return true;
}

void BM_MeetingDecodeReference(benchmark::State& state) {
  for (auto _ : state) {
    if (Failed(state)) return;
    state.counters["cpu_share"] = Run().reference;
    state.counters["fps"] = Run().referenceFps;
  }
}

void BM_MeetingVideoTab(benchmark::State& state) {
  for (auto _ : state) {
    if (Failed(state)) return;
    state.counters["cpu_share"] = Run().video;
    state.counters["fps"] = Run().videoFps;
    state.counters["x_reference"] = Run().video / Run().reference;
  }
}

void BM_MeetingMembersTab(benchmark::State& state) {
  for (auto _ : state) {
    if (Failed(state)) return;
    state.counters["cpu_share"] = Run().members;
    state.counters["x_members"] = Run().video / Run().members;
  }
}

void BM_MeetingJoins(benchmark::State& state) {
  for (auto _ : state) {
    if (Failed(state)) return;
    state.counters["rss_first_mb"] = Run().rssFirst;
    state.counters["rss_last_mb"] = Run().rssLast;
    state.counters["x_first"] = Run().rssLast / Run().rssFirst;
  }
}

BENCHMARK(BM_MeetingDecodeReference)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MeetingVideoTab)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MeetingMembersTab)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MeetingJoins)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
