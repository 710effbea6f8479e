// The program's cost of doing nothing: signed in at the main panel against
// cloudsim's platform (the test build's "idle" drive), its wake-ups a second
// over a window of real time, counted from the kernel's per-thread context
// switches (/proc/PID/task/*/status), and its resident memory; beside a bare
// Qt Widgets window measured the same way in the same run, once with the
// program's attributes (shared GL contexts, which its web panes need) and
// once without. The rows:
//   wakeups_per_s  switches of all its threads a second (goal: 5 at most);
//   rss_mb         resident memory at the window's end;
//   rss_ratio      the program's over the bare window's with its attributes.
// The busiest threads go to standard error. NIMBO_BENCH_IDLE_SECONDS sets
// the window (30 s). On a display (DISPLAY) the windows go there as xcb
// windows; else offscreen.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_ratio.h"
#include "program_bench.h"
#include "nimbotest/temp_dir.h"
#include "program_util.h"

namespace {

using shelltest::Program;
using shelltest::ReadBanner;

int WindowSeconds() { return bench::SecondsFromEnv("NIMBO_BENCH_IDLE_SECONDS", 30); }

using bench::DisplayEnv;

// A line "Name:\t<number>" of a status file.
uint64_t StatusField(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::strtoull(line.c_str() + name.size() + 1, nullptr, 10);
  }
  return 0;
}

struct Thread {
  std::string name;
  uint64_t switches = 0;
};

// Every thread's context switches, by thread id.
std::map<int, Thread> Switches(pid_t pid) {
  std::map<int, Thread> out;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = dir + "/" + e->d_name;
    Thread t;
    std::ifstream comm(task + "/comm");
    std::getline(comm, t.name);
    t.switches = StatusField(task + "/status", "voluntary_ctxt_switches") +
                 StatusField(task + "/status", "nonvoluntary_ctxt_switches");
    out[atoi(e->d_name)] = t;
  }
  closedir(d);
  return out;
}

struct Idle {
  double wakeupsPerSecond = 0;
  double rssMb = 0;
  size_t threads = 0;
};

// Reads the program's output on meanwhile, so a full pipe never holds it up.
void Pass(Program& p, std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) p.output.Drain(200);
}

Idle Measure(Program& p, const char* what) {
  Pass(p, std::chrono::seconds(3));  // what the last step started settles
  const std::map<int, Thread> before = Switches(p.pid());
  const auto start = std::chrono::steady_clock::now();
  Pass(p, std::chrono::seconds(WindowSeconds()));
  const std::map<int, Thread> after = Switches(p.pid());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Idle m;
  std::vector<std::pair<uint64_t, std::string>> busiest;
  uint64_t total = 0;
  for (const auto& [tid, t] : after) {
    const auto was = before.find(tid);
    const uint64_t n = t.switches - (was != before.end() ? was->second.switches : 0);
    total += n;
    busiest.emplace_back(n, t.name);
  }
  std::sort(busiest.rbegin(), busiest.rend());
  fprintf(stderr, "%s: %zu threads, the busiest:", what, after.size());
  for (size_t i = 0; i < busiest.size() && i < 6; i++)
    fprintf(stderr, " %s %.1f/s", busiest[i].second.c_str(), busiest[i].first / seconds);
  fprintf(stderr, "\n");
  m.wakeupsPerSecond = total / seconds;
  m.rssMb = StatusField("/proc/" + std::to_string(p.pid()) + "/status", "VmRSS") / 1024.0;
  m.threads = after.size();
  return m;
}

void Report(benchmark::State& state, const Idle& m) {
  state.counters["wakeups_per_s"] = m.wakeupsPerSecond;
  state.counters["rss_mb"] = m.rssMb;
  state.counters["threads"] = static_cast<double>(m.threads);
}

void Bare(benchmark::State& state, bool shareGl) {
  for (auto _ : state) {
    Program window;
    std::vector<std::string> args;
    if (shareGl) args.push_back("--share-gl");
    if (!window.Start(DisplayEnv(), SHELL_BARE_WINDOW_PATH, args) || !window.output.WaitFor("ready", 30000)) {
      state.SkipWithError("the bare window did not start");
      return;
    }
    Report(state, Measure(window, shareGl ? "bare window, shared GL" : "bare window"));
    window.Stop(SIGTERM);
  }
}

void BM_IdleBareWindowSharedGl(benchmark::State& state) { Bare(state, true); }
void BM_IdleBareWindow(benchmark::State& state) { Bare(state, false); }

void BM_IdleProgram(benchmark::State& state) {
  for (auto _ : state) {
    nimbotest::TempDir tmp("bench-idle");
    Program sim;
    if (!tmp.ok() || !sim.Start({}, SHELL_CLOUDSIM_PATH, {"--aps"})) {
      state.SkipWithError("cloudsim did not start");
      return;
    }
    const std::map<std::string, std::string> banner = ReadBanner(sim);
    if (banner.count("aps_port") == 0 || banner.count("user") == 0) {
      state.SkipWithError("cloudsim gave no access point");
      return;
    }
    const std::string dir = tmp.path();
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir + "/cfg", "XDG_STATE_HOME=" + dir + "/state",
                                    "HOME=" + dir, "NIMBO_APS_HOST=127.0.0.1",
                                    "NIMBO_APS_PORT=" + banner.at("aps_port"), "NIMBO_CA_FILE=" + banner.at("ca_file"),
                                    "NIMBO_TEST_DRIVE=idle", "NIMBO_TEST_USER=" + banner.at("user"),
                                    "NIMBO_TEST_PASSWORD=" + banner.at("password"),
                                    "NIMBO_SCREENSHOT_DIR=" + dir + "/shots"};
    for (const std::string& v : DisplayEnv()) env.push_back(v);
    Program program;
    if (!program.Start(env, SHELL_TEST_PROGRAM_PATH) ||
        !program.output.WaitFor("test drive: idle at the main panel", 120000)) {
      fprintf(stderr, "%s\n", program.output.All().c_str());
      state.SkipWithError("the program did not reach the main panel");
      return;
    }
    Report(state, Measure(program, "program at the main panel"));
    program.Stop(SIGTERM);
    sim.Stop(SIGTERM);
  }
}

BENCHMARK(BM_IdleBareWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleBareWindowSharedGl)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleProgram)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  bench::AddRatio("BM_IdleProgram", "BM_IdleBareWindowSharedGl", "rss_ratio", "rss_mb");
  bench::AddRatio("BM_IdleBareWindowSharedGl", "BM_IdleBareWindow", "rss_ratio", "rss_mb");
  return bench::RunWithRatios(argc, argv);
}
