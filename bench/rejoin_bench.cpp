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

#include "cloudsim_control.h"
#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"
#include "program_util.h"

namespace {

using shelltest::Program;

constexpr int kRounds = 3;
constexpr int kStepMs = 90000;

// cloudsim and the program, signed in and waiting for steps.
class Meeting {
 public:
  // False (with why) when either did not start.
  bool Start(std::string* why) {
    if (!tmp_.ok()) return Fail(why, "no temporary folder");
    if (!sim_.Start({}, SHELL_CLOUDSIM_PATH, {"--aps", "--meeting", "--real-media"}))
      return Fail(why, "cloudsim did not start");
    banner_ = shelltest::ReadBanner(sim_);
    for (const char* key : {"aps_port", "ca_file", "user", "password", "cloud_meeting_number",
                            "cloud_meeting_password", "meeting_api_url", "resolve", "page_host_url"})
      if (banner_.count(key) == 0) return Fail(why, std::string("cloudsim printed no ") + key);
    commands_ = tmp_.path() + "/commands";
    if (!nimbotest::WriteFile(commands_, "")) return Fail(why, "no command file");
    const std::string dir = tmp_.path();
    std::vector<std::string> env = {
        "XDG_CONFIG_HOME=" + dir + "/cfg", "XDG_STATE_HOME=" + dir + "/state", "HOME=" + dir,
        "NIMBO_APS_HOST=127.0.0.1", "NIMBO_APS_PORT=" + banner_["aps_port"],
        "NIMBO_CA_FILE=" + banner_["ca_file"], "NIMBO_MEETING_API_URL=" + banner_["meeting_api_url"],
        "NIMBO_MEETING_API_SIGNING_KEY=" + banner_["meeting_api_signing_key"],
        "NIMBO_MEETING_API_KEY=" + banner_["meeting_api_key"],
        "NIMBO_MEETING_API_SECRET=" + banner_["meeting_api_secret"],
        "NIMBO_IT_MONITOR_URL=" + banner_["it_monitor_url"],
        "NIMBO_IT_MONITOR_SALT=" + banner_["it_monitor_salt"], "NIMBO_RESOLVE=" + banner_["resolve"],
        "NIMBO_CONTENT_HOST=" + banner_["page_host_url"], "NIMBO_TEST_DRIVE=steps",
        "NIMBO_TEST_COMMANDS=" + commands_, "NIMBO_TEST_USER=" + banner_["user"],
        "NIMBO_TEST_PASSWORD=" + banner_["password"],
        "NIMBO_TEST_MEETING_NUMBER=" + banner_["cloud_meeting_number"],
        "NIMBO_TEST_MEETING_PASSWORD=" + banner_["cloud_meeting_password"],
        "NIMBO_SCREENSHOT_DIR=" + dir + "/shots", "NIMBO_RTC_BACKEND=gst",
        "NIMBO_RTC_LOCAL_ADDRESSES=127.0.0.1", "NIMBO_RTC_TEST_DEVICES=1"};
    // WebEngine refuses to run as root with its sandbox.
    if (getuid() == 0) env.push_back("QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox");
    if (!program_.Start(env, SHELL_TEST_PROGRAM_PATH)) return Fail(why, "the program did not start");
    if (!program_.output.WaitFor("test drive: ready for steps", 120000))
      return Fail(why, "the program did not sign in: " + program_.output.All());
    return true;
  }

  ~Meeting() {
    if (program_.Running()) program_.Stop(SIGTERM, 10000);
    if (sim_.Running()) sim_.Stop(SIGTERM, 10000);
  }

  // Runs the commands one after the other; the rest of the last one's
  // "step <n>" line, or "" when one failed or did not end in time.
  std::string Steps(const std::vector<std::string>& commands) {
    {
      std::ofstream out(commands_, std::ios::app);
      for (const std::string& c : commands) out << c << "\n";
    }
    std::string rest;
    for (size_t i = 0; i < commands.size(); ++i) {
      if (!program_.output.WaitFor("test drive: step " + std::to_string(++steps_) + " ", kStepMs))
        return std::string();
      rest = program_.output.RestOfLine(kStepMs);
      if (rest.find("failed") != std::string::npos) return std::string();
    }
    return rest;
  }

  // The milliseconds of a "first-frame" step's line; -1 without them.
  static double Ms(const std::string& line) {
    const std::string label = "first-frame: ";
    const size_t at = line.find(label);
    return at == std::string::npos ? -1 : std::stod(line.substr(at + label.size()));
  }

  std::string Output() { return program_.output.All(); }

 private:
  static bool Fail(std::string* why, const std::string& what) {
    *why = what;
    return false;
  }

  nimbotest::TempDir tmp_{"bench-rejoin"};
  Program sim_;
  Program program_;
  std::map<std::string, std::string> banner_;
  std::string commands_;
  int steps_ = 0;
};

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

}  // namespace

BENCHMARK_MAIN();
