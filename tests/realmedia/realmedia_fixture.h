// The fixture of the real-media journeys: cloudsim with its real media peer,
// a sound server of the test's own and the program's test build on the
// webrtcbin backend, driven through its "steps" drive.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cloudsim_control.h"
#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/pulse_server.h"
#include "nimbotest/temp_dir.h"
#include "nimbotest/threads.h"
#include "program_util.h"

namespace realmedia {

using shelltest::Control;
using shelltest::CountIn;
using shelltest::Program;
using shelltest::ReadBanner;

constexpr int kStepMs = 90000;
// The stop signal ends the program within this, in any state. Under the
// address checker the process's end also runs its leak search over the
// whole heap, which takes seconds more on a busy machine.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kStopMs = 20000;
#else
constexpr int kStopMs = 3000;
#endif
// Threads a meeting may leave for good: GLib keeps two idle threads of its
// pool for later work.
constexpr long kThreadsKept = 2;
// A leave closes the microphone and the camera within this, counted from
// the main panel's return.
constexpr int kDevicesClosedMs = 1000;
// The sound server's own microphone (a source, no speaker's monitor).
constexpr const char kServerMicrophone[] = "Microphone";

inline long ThreadCount(pid_t pid) {
  const std::string status = nimbotest::ReadFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("Threads:");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + 8));
}

// cloudsim and the program, signed in and waiting for steps.
class RealMediaMeetingJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (run_under_xvfb.sh)";
    ASSERT_TRUE(tmp_.ok());
  }

  void TearDown() override {
    if (program_.Running()) program_.Stop(SIGKILL, 10000);
    if (sim_.Running()) sim_.Stop(SIGTERM, 10000);
  }

  // devices: the gst backend's test devices ("1": camera, microphone and
  // speaker; "camera": no test microphone, the sound server has none until
  // the test plugs one; "microphone": no camera at all;
  // "": none), beside the devices of a sound server of the test's own, as a
  // desktop has one (two speakers whose monitors are microphones). But for
  // "1" the program plays on the sound server's speakers.
  // more: further settings of the program's environment.
  void Start(const std::string& devices = "1", const std::vector<std::string>& more = {}) {
    ASSERT_NO_FATAL_FAILURE(StartSoundServer());
    ASSERT_TRUE(sim_.Start({}, SHELL_CLOUDSIM_PATH, {"--aps", "--meeting", "--real-media"}));
    banner_ = ReadBanner(sim_);
    for (const char* key : {"port", "aps_port", "ca_file", "user", "password", "cloud_meeting_number",
                            "cloud_meeting_password", "meeting_api_url", "resolve", "page_host_url"})
      ASSERT_EQ(banner_.count(key), 1u) << key << " missing in " << sim_.output.All();
    const std::string dir = tmp_.path();
    commands_ = dir + "/commands";
    ASSERT_TRUE(nimbotest::WriteFile(commands_, ""));
    std::vector<std::string> env = {
        "XDG_CONFIG_HOME=" + dir + "/cfg", "XDG_STATE_HOME=" + dir + "/state", "HOME=" + dir,
        "NIMBO_APS_HOST=127.0.0.1", "NIMBO_APS_PORT=" + banner_.at("aps_port"),
        "NIMBO_CA_FILE=" + banner_.at("ca_file"), "NIMBO_MEETING_API_URL=" + banner_.at("meeting_api_url"),
        "NIMBO_MEETING_API_SIGNING_KEY=" + banner_.at("meeting_api_signing_key"),
        "NIMBO_MEETING_API_KEY=" + banner_.at("meeting_api_key"),
        "NIMBO_MEETING_API_SECRET=" + banner_.at("meeting_api_secret"),
        "NIMBO_IT_MONITOR_URL=" + banner_.at("it_monitor_url"),
        "NIMBO_IT_MONITOR_SALT=" + banner_.at("it_monitor_salt"), "NIMBO_RESOLVE=" + banner_.at("resolve"),
        "NIMBO_CONTENT_HOST=" + banner_.at("page_host_url"), "NIMBO_TEST_DRIVE=steps",
        "NIMBO_TEST_COMMANDS=" + commands_, "NIMBO_TEST_USER=" + banner_.at("user"),
        "NIMBO_TEST_PASSWORD=" + banner_.at("password"),
        "NIMBO_TEST_MEETING_NUMBER=" + banner_.at("cloud_meeting_number"),
        "NIMBO_TEST_MEETING_PASSWORD=" + banner_.at("cloud_meeting_password"),
        "NIMBO_SCREENSHOT_DIR=" + dir + "/shots", "NIMBO_RTC_BACKEND=gst",
        "NIMBO_RTC_LOCAL_ADDRESSES=127.0.0.1", "NIMBO_RTC_TEST_DEVICES=" + devices, "QT_QPA_PLATFORM=xcb",
        std::string("DISPLAY=") + getenv("DISPLAY")};
    env.insert(env.end(), pulse_->Env().begin(), pulse_->Env().end());
    env.insert(env.end(), more.begin(), more.end());
    ASSERT_TRUE(program_.Start(env, SHELL_TEST_PROGRAM_PATH));
    ASSERT_TRUE(program_.output.WaitFor("test drive: ready for steps", 120000)) << program_.output.All();
  }

  // The sound server, unless the test started it before Start.
  void StartSoundServer() {
    if (pulse_ == nullptr) pulse_ = std::make_unique<nimbotest::PulseServer>(tmp_.Path("pulse"));
    ASSERT_TRUE(pulse_->ok()) << pulse_->error();
  }

  // Before Start: the sound server gets a microphone of its own, and the
  // program records from it, as a person's choice of an earlier run that
  // its settings remember (the test tone stays listed beside it).
  void UseTheSoundServersMicrophone() {
    ASSERT_NO_FATAL_FAILURE(StartSoundServer());
    const nimbotest::CommandResult loaded = pulse_->Pactl(
        {"load-module", "module-sine-source", std::string("source_name=") + kServerMicrophone});
    ASSERT_EQ(loaded.status, 0) << loaded.out;
    const std::string settings = tmp_.path() + "/cfg/nimbo";
    ASSERT_EQ(mkdir((tmp_.path() + "/cfg").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);
    ASSERT_TRUE(nimbotest::WriteFile(settings + "/QenMeetingUISDK.plist",
                                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                                     "<dict>\n\t<key>KEY_DEV_AUDIOINPUT</key>\n\t<string>" +
                                         std::string(kServerMicrophone) + "</string>\n</dict>\n</plist>\n"));
  }
  // The program's streams recording from the sound server now.
  size_t Recording() const { return pulse_->Count("source-outputs"); }

  // Runs the next command; the rest of its "step <n>" line, or "" when it
  // failed or did not end in time.
  std::string Step(const std::string& command) {
    const int n = ++steps_;
    {
      std::ofstream out(commands_, std::ios::app);
      out << command << "\n";
      EXPECT_TRUE(out.good());
    }
    const std::string done = "test drive: step " + std::to_string(n) + " ";
    if (!program_.output.WaitFor(done, kStepMs)) {
      ADD_FAILURE() << command << " did not end: " << program_.output.All();
      return std::string();
    }
    const std::string rest = program_.output.RestOfLine(kStepMs);
    EXPECT_EQ(rest.find("failed"), std::string::npos) << command << ": " << rest;
    return rest;
  }

  // What the peer received: frames and audio packets (and the offers).
  struct Received {
    int64_t frames = -1;
    int64_t audio = -1;
    int64_t invites = -1;
  };
  Received Peer() {
    // Read on meanwhile, so a full pipe never holds the program up.
    program_.output.Drain(0);
    const std::string answer = Control(banner_, "GET", "/control/cloud-meeting/media");
    return {CountIn(answer, "frames"), CountIn(answer, "audio_packets"), CountIn(answer, "invites")};
  }
  // Waits until what the peer received satisfies done.
  bool PeerUntil(const std::function<bool(const Received&)>& done, int ms = kStepMs) {
    return nimbotest::Eventually([&] { return done(Peer()); }, ms);
  }

  // Joins, and checks frames both ways: the peer decodes the program's
  // camera, the program's main view draws the peer's.
  // The join step's line (with the tool bar's labels) goes to *line.
  void JoinWithFramesBothWays(std::string* line = nullptr) {
    const Received before = Peer();
    const std::string joined = Step("join");
    if (line != nullptr) *line = joined;
    ASSERT_NE(joined.find("in the meeting"), std::string::npos) << joined;
    EXPECT_TRUE(PeerUntil([&](const Received& r) { return r.frames >= before.frames + 30; }))
        << "the peer decodes no frames of the program's camera";
    ASSERT_TRUE(FramesGrow("main view", Step("frames"), 10)) << "the main view draws none of the peer's frames";
  }

  // The count after label in the "frames" step passes since's by more than
  // n within a step's time.
  bool FramesGrow(const std::string& label, const std::string& since, int64_t n) {
    return nimbotest::Eventually([&] { return Number(Step("frames"), label) > Number(since, label) + n; },
                                 kStepMs);
  }

  // The settings window's preview shows the live camera: its frames go on.
  void PreviewIsLive() {
    const std::string opened = Step("settings");
    ASSERT_NE(opened.find("settings preview"), std::string::npos) << opened;
    EXPECT_TRUE(FramesGrow("settings preview", opened, 10)) << "the settings preview stands still";
    Step("settings close");
  }

  // The number after "<label> " in a step's line; -1 without one.
  static int64_t Number(const std::string& line, const std::string& label) {
    const size_t at = line.find(label + " ");
    if (at == std::string::npos) return -1;
    return std::stoll(line.substr(at + label.size() + 1));
  }
  // The quoted text after "<label> " in a step's line.
  static std::string Quoted(const std::string& line, const std::string& label) {
    const size_t at = line.find(label + " \"");
    if (at == std::string::npos) return "<none>";
    const size_t from = at + label.size() + 2;
    return line.substr(from, line.find('"', from) - from);
  }

  nimbotest::TempDir tmp_{"realmedia-journey"};
  std::unique_ptr<nimbotest::PulseServer> pulse_;
  Program sim_;
  Program program_;
  std::map<std::string, std::string> banner_;
  std::string commands_;
  int steps_ = 0;
};

}  // namespace realmedia
