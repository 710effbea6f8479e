// The program in a meeting on real media, for the benchmarks: its test build
// (the webrtcbin backend, ICE on 127.0.0.1) against cloudsim's platform and
// demo meeting as `make run` starts them, with the meeting's real media
// peer sending as a member, driven through the test build's "steps" drive,
// which does what a person does.
#ifndef NIMBO_BENCH_MEETING_DRIVER_H
#define NIMBO_BENCH_MEETING_DRIVER_H

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"
#include "program_util.h"

namespace bench {

// cloudsim and the program, signed in and waiting for steps.
class MeetingDriver {
 public:
  static constexpr int kStepMs = 90000;

  // simArgs: cloudsim's arguments beyond the meeting's; env: the program's
  // settings beyond the meeting's (a display). False (with why) when either
  // did not start.
  bool Start(std::string* why, const std::vector<std::string>& simArgs = {},
             const std::vector<std::string>& env = {}) {
    if (!tmp_.ok()) return Fail(why, "no temporary folder");
    std::vector<std::string> args = {"--aps", "--meeting", "--real-media"};
    args.insert(args.end(), simArgs.begin(), simArgs.end());
    if (!sim_.Start({}, SHELL_CLOUDSIM_PATH, args)) return Fail(why, "cloudsim did not start");
    banner_ = shelltest::ReadBanner(sim_);
    for (const char* key : {"aps_port", "ca_file", "user", "password", "cloud_meeting_number",
                            "cloud_meeting_password", "meeting_api_url", "resolve", "page_host_url"})
      if (banner_.count(key) == 0) return Fail(why, std::string("cloudsim printed no ") + key);
    commands_ = tmp_.path() + "/commands";
    if (!nimbotest::WriteFile(commands_, "")) return Fail(why, "no command file");
    const std::string dir = tmp_.path();
    std::vector<std::string> all = {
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
    if (getuid() == 0) all.push_back("QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox");
    all.insert(all.end(), env.begin(), env.end());
    if (!program_.Start(all, SHELL_TEST_PROGRAM_PATH)) return Fail(why, "the program did not start");
    if (!program_.output.WaitFor("test drive: ready for steps", 120000))
      return Fail(why, "the program did not sign in: " + program_.output.All());
    return true;
  }

  ~MeetingDriver() {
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

  // Lets the program be for ms (the "hold" step, during which the drive
  // reads no commands) and measures its processor time meanwhile: the
  // share of one processor it took; -1 when the step did not run.
  double Hold(int ms) { return HoldMeasuring(ms, program_.pid()); }

  // The same hold, measuring the processor time of another process (pid)
  // meanwhile: the program runs on as it does in every hold.
  double HoldMeasuring(int ms, pid_t pid) {
    double wall = 0;
    const double cpu = HoldReading(ms, [pid] { return CpuSecondsOf(pid); }, {}, &wall);
    return cpu < 0 || wall <= 0 ? -1 : cpu / wall;
  }

  // A hold of ms: what read() counts (seconds) from its start to its end,
  // and in *wall, when given, the seconds between; during(), when given,
  // runs on this thread once the hold began. The drive looks for no command meanwhile,
  // so a window timed here holds none of its polling. -1 when the step did
  // not run.
  double HoldReading(int ms, const std::function<double()>& read,
                     const std::function<void()>& during, double* wall = nullptr) {
    {
      std::ofstream out(commands_, std::ios::app);
      out << "hold " << ms << "\n";
    }
    const std::string step = "test drive: step " + std::to_string(++steps_);
    if (!program_.output.WaitFor(step + ": hold", kStepMs)) return -1;
    const double r0 = read();
    const auto t0 = std::chrono::steady_clock::now();
    if (during) during();
    if (!program_.output.WaitFor(step + " hold: ", ms + kStepMs)) return -1;
    const double r1 = read();
    if (wall != nullptr)
      *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    program_.output.RestOfLine(kStepMs);
    return r0 < 0 || r1 < 0 ? -1 : r1 - r0;
  }

  // The milliseconds of a "first-frame" step's line; -1 without them.
  static double Ms(const std::string& line) {
    const std::string label = "first-frame: ";
    const size_t at = line.find(label);
    return at == std::string::npos ? -1 : std::stod(line.substr(at + label.size()));
  }

  // The program's processor time so far (user and system, all threads), in
  // seconds; -1 when it cannot be read.
  double CpuSeconds() const { return CpuSecondsOf(program_.pid()); }

  // The same of its main thread alone: from schedstat's nanoseconds on a
  // processor where the kernel keeps them, as stat counts in clock ticks
  // (10 ms) that a window of some hundred events cannot resolve.
  double MainThreadCpuSeconds() const {
    const std::string task = "/proc/" + std::to_string(program_.pid()) + "/task/" +
                             std::to_string(program_.pid());
    const double run = SchedstatSeconds(task + "/schedstat");
    return run >= 0 ? run : StatSeconds(task + "/stat");
  }

  // The same of any process: from its processor clock, in nanoseconds, as
  // stat counts in clock ticks (10 ms), a few per cent of a window's.
  static double CpuSecondsOf(pid_t pid) {
    clockid_t clock;
    timespec t;
    if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &t) == 0)
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    return StatSeconds("/proc/" + std::to_string(pid) + "/stat");
  }

  // utime + stime of a stat file, in seconds; -1 when it cannot be read.
  static double StatSeconds(const std::string& path) {
    std::ifstream in(path);
    std::string stat;
    std::getline(in, stat);
    // The fields after the name, which may hold blanks, in parentheses.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    // utime and stime are the 12th and 13th fields after the name.
    for (int i = 1; i <= 13 && rest >> field; ++i)
      if (i >= 12) ticks += std::strtod(field.c_str(), nullptr);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  // The first field of a schedstat file (nanoseconds on a processor), in
  // seconds; -1 when there is none.
  static double SchedstatSeconds(const std::string& path) {
    std::ifstream in(path);
    unsigned long long ns = 0;
    if (!(in >> ns)) return -1;
    return static_cast<double>(ns) / 1e9;
  }

  // The program's resident memory in MB; -1 when it cannot be read.
  double RssMb() const {
    std::ifstream in("/proc/" + std::to_string(program_.pid()) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
  }

  std::string Output() { return program_.output.All(); }
  // cloudsim's banner (its control port and CA file, for its control routes).
  const std::map<std::string, std::string>& Banner() const { return banner_; }

 private:
  static bool Fail(std::string* why, const std::string& what) {
    *why = what;
    return false;
  }

  nimbotest::TempDir tmp_{"bench-meeting"};
  shelltest::Program sim_;
  shelltest::Program program_;
  std::map<std::string, std::string> banner_;
  std::string commands_;
  int steps_ = 0;
};

}  // namespace bench

#endif  // NIMBO_BENCH_MEETING_DRIVER_H
