// A projection into a meeting whose media server stops answering: the
// program's test build (the webrtcbin backend, the screen of a private X
// server, run under run_under_xvfb.sh) projects through the platform's
// fakes in this process into the meeting of a cloudsim process of its own
// (its media fake and real media peer), which the test then freezes with
// SIGSTOP, for 40 s and for 120 s, or kills. Within the time a meeting
// takes to show its no-network bar (40 s) the panel says the projection
// failed and goes back to its idle look, and throughout, the window answers
// each click of the drive within 100 ms. After a freeze the server answers
// again, and a new projection reaches it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cloudsim/cloudsim.h"
#include "cloudsim/platform.h"
#include "cloudsim/projection_lookup.h"
#include "cloudsim/projection_service.h"
#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"
#include "program_util.h"

namespace {

using shelltest::Program;
using std::chrono::milliseconds;

constexpr int kStepMs = 90000;
// A meeting shows its no-network bar within this of its media server's end.
constexpr int64_t kNoNetworkBarMs = 40000;
constexpr int64_t kClickAnswerMs = 100;
const char kCode[] = "FZ7Q";
const char kFailedLook[] = "投屏|开始投屏|共享失败,请稍后再试";

// What a "watch-panel" step saw.
struct Watch {
  int clicks = -1;
  int answered = -1;
  int64_t slowestMs = -1;
  std::vector<std::pair<int64_t, std::string>> changes;  // ms since the start, what the panel said

  // The first time the panel said what, -1 when never.
  int64_t When(const std::string& what) const {
    for (const auto& c : changes)
      if (c.second == what) return c.first;
    return -1;
  }
  std::string Last() const { return changes.empty() ? std::string() : changes.back().second; }
};

// "watch-panel: <n> clicks, <m> answered, slowest <x> ms; panel; <t> ms <seen>; ..."
Watch ReadWatch(const std::string& line) {
  Watch w;
  const size_t at = line.find("watch-panel: ");
  if (at == std::string::npos) return w;
  std::string rest = line.substr(at);
  long long slowest = -1;
  if (sscanf(rest.c_str(), "watch-panel: %d clicks, %d answered, slowest %lld ms", &w.clicks, &w.answered,
             &slowest) != 3)
    return w;
  w.slowestMs = slowest;
  size_t next = rest.find("; ");
  while (next != std::string::npos) {
    const size_t from = next + 2;
    next = rest.find("; ", from);
    const std::string item = rest.substr(from, next == std::string::npos ? std::string::npos : next - from);
    const size_t ms = item.find(" ms ");
    if (ms == std::string::npos) continue;
    w.changes.emplace_back(std::atoll(item.substr(0, ms).c_str()), item.substr(ms + 4));
  }
  return w;
}

std::string Text(const Watch& w) {
  std::string out = std::to_string(w.clicks) + " clicks, " + std::to_string(w.answered) + " answered, slowest " +
                    std::to_string(w.slowestMs) + " ms:";
  for (const auto& c : w.changes) out += " [" + std::to_string(c.first) + " ms " + c.second + "]";
  return out;
}

// The lines of the program's output about the projection's link and panel.
std::string ProjectionLines(const std::string& output) {
  std::string out;
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(at, end - at);
    for (const char* mark : {"test drive:", "projector_meeting", "signaling_connection", "websocket", "投屏"}) {
      if (line.find(mark) != std::string::npos) {
        out += line.substr(0, 300) + "\n";
        break;
      }
    }
    at = end + 1;
  }
  return out;
}

class FrozenPeerProjection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (run_under_xvfb.sh)";
    ASSERT_TRUE(tmp_.ok());
    const std::string dir = tmp_.path();

    // The meeting's media server, a process of its own.
    ASSERT_TRUE(media_.Start({"NIMBO_SCREENSHOT_DIR=" SHELL_BUILD_SCREENSHOT_DIR}, SHELL_CLOUDSIM_PATH,
                             {"--media", "--real-media"}));
    banner_ = shelltest::ReadBanner(media_);
    for (const char* key : {"ca_file", "media_url", "media_meeting_password", "media_meeting_token"})
      ASSERT_EQ(banner_.count(key), 1u) << "cloudsim printed no " << key << ": " << media_.output.All();

    cloudsim::SafetyOptions safety;
    safety.lifetime = milliseconds(0);
    safety.idle_timeout = milliseconds(300000);
    accounts_ = std::make_shared<cloudsim::AccountStore>();
    accounts_->Add({"demo", "Pw-frozen-5", "0512000000001", "demo@example.com", "demo", "", "9100001"});
    cloudsim::PlatformOptions po;
    po.accounts = accounts_;
    po.user = "demo";
    po.password = "Pw-frozen-5";
    po.safety = safety;
    platform_ = std::make_unique<cloudsim::PlatformFake>(&ca_, po);
    cloudsim::SignallingOptions so;
    so.accounts = accounts_;
    so.safety = safety;
    signalling_ = std::make_unique<cloudsim::SignallingServer>(&ca_, so);
    cloudsim::ApsOptions ao;
    ao.accounts = accounts_;
    ao.plat_api = {"127.0.0.1", "", platform_->port(), platform_->port()};
    ao.sus = {"127.0.0.1", "", platform_->port(), platform_->port()};
    ao.cvs = {"127.0.0.1", "", signalling_->port(), signalling_->port()};
    ao.server.safety = safety;
    aps_ = std::make_unique<cloudsim::ApsServer>(ca_, ao);
    cloudsim::ProjectionLookupOptions lo;
    lo.devices[kCode] = R"({"success":true,"ip":"127.0.0.1"})";
    lookup_ = std::make_unique<cloudsim::ProjectionLookupFake>(platform_.get(), lo);
    cloudsim::ProjectionServiceOptions pso;
    pso.track_path = "/logstores/client-log/track";
    service_ = std::make_unique<cloudsim::ProjectionServiceFake>(ca_, pso);
    const std::string serviceHost = service_->BaseUrl().substr(std::string("https://").size());

    // Both authorities: this process's fakes and the media server's.
    const std::string cas = nimbotest::ReadFile(ca_.ca_file());
    const std::string mediaCa = nimbotest::ReadFile(banner_["ca_file"]);
    ASSERT_FALSE(cas.empty());
    ASSERT_FALSE(mediaCa.empty());
    const std::string caFile = dir + "/cas.pem";
    ASSERT_TRUE(nimbotest::WriteFile(caFile, cas + "\n" + mediaCa));

    // The box accepts, then orders the meeting on the media server.
    const nlohmann::json info = {{"conferenceInfo",
                                  {{"roomid", "room-frozen"},
                                   {"mcuAppointmentId", 81234567},
                                   {"passWord", banner_["media_meeting_password"]},
                                   {"token", banner_["media_meeting_token"]},
                                   {"appointmentId", 4242},
                                   {"rtcZone", "zone-demo"},
                                   {"rtcserverWsUrl", banner_["media_url"]},
                                   {"iceServers", nlohmann::json::array()}}}};
    const std::string script = dir + "/p2p_script.txt";
    ASSERT_TRUE(nimbotest::WriteFile(script, "300 10\n300 24 " + info.dump() + "\n"));

    commands_ = dir + "/commands";
    ASSERT_TRUE(nimbotest::WriteFile(commands_, ""));
    ASSERT_TRUE(program_.Start(
        {"XDG_CONFIG_HOME=" + dir + "/cfg", "XDG_STATE_HOME=" + dir + "/state", "HOME=" + dir,
         "NIMBO_APS_HOST=127.0.0.1", "NIMBO_APS_PORT=" + std::to_string(aps_->port()), "NIMBO_CA_FILE=" + caFile,
         "NIMBO_TEST_DRIVE=steps", "NIMBO_TEST_COMMANDS=" + commands_, "NIMBO_TEST_USER=demo",
         "NIMBO_TEST_PASSWORD=Pw-frozen-5", "NIMBO_RTC_BACKEND=gst", "NIMBO_RTC_LOCAL_ADDRESSES=127.0.0.1",
         "QT_QPA_PLATFORM=xcb", std::string("DISPLAY=") + getenv("DISPLAY"),
         "NIMBO_PROJECTION_LOOKUP_PORT=" + std::to_string(platform_->port()), "NIMBO_RTC_P2P_SCRIPT=" + script,
         "NIMBO_PROJECTION_MEETING_WEB_HOST=" + serviceHost, "NIMBO_PROJECTION_USAGE_HOST=" + serviceHost,
         "NIMBO_PROJECTION_LOG_HOST=" + serviceHost, "NIMBO_PROJECTION_MEETING_CONTROL_HOST=" + serviceHost,
         "NIMBO_SCREENSHOT_DIR=" SHELL_BUILD_SCREENSHOT_DIR, "NIMBO_LOG_STDOUT=1"},
        SHELL_TEST_PROGRAM_PATH));
    ASSERT_TRUE(program_.output.WaitFor("test drive: ready for steps", 120000)) << program_.output.All();
  }

  void TearDown() override {
    // What the projection went through, for a failure's reader.
    if (HasFailure()) std::fprintf(stderr, "%s", ProjectionLines(program_.output.All()).c_str());
    if (media_.Running()) {
      kill(media_.pid(), SIGCONT);
      media_.Stop(SIGTERM, 10000);
    }
    if (program_.Running()) program_.Stop(SIGTERM, 30000);
  }

  // Runs one step; the rest of its "step <n>" line, "" when it failed or
  // did not end in time.
  std::string Step(const std::string& command, int ms = kStepMs) {
    {
      std::ofstream out(commands_, std::ios::app);
      out << command << "\n";
    }
    if (!program_.output.WaitFor("test drive: step " + std::to_string(++steps_) + " ", ms)) return std::string();
    const std::string rest = program_.output.RestOfLine(ms);
    return rest.find("failed") != std::string::npos ? std::string() : rest;
  }

  // Projecting, and the media server's peer decoding the screen: it tells
  // each hundred frames.
  void Project() {
    media_.output.Drain(100);
    media_.output.Skip();
    const std::string projecting = Step(std::string("project ") + kCode);
    ASSERT_NE(projecting.find("the panel says 投屏中"), std::string::npos) << program_.output.All();
    ASSERT_TRUE(media_.output.WaitFor("the media fake's peer decoded ", 60000)) << media_.output.All();
  }

  // Freezes (SIGSTOP) or kills the media server, watches the panel for ms
  // meanwhile, then lets a frozen one go on.
  Watch Silence(int sig, int ms) {
    EXPECT_EQ(kill(media_.pid(), sig), 0);
    const Watch w = ReadWatch(Step("watch-panel " + std::to_string(ms), ms + kStepMs));
    std::printf("the panel while the media server was %s: %s\n", sig == SIGSTOP ? "frozen" : "killed",
                Text(w).c_str());
    if (sig == SIGSTOP) {
      EXPECT_EQ(kill(media_.pid(), SIGCONT), 0);
    }
    return w;
  }

  // The panel said the projection failed within the bar's time and stayed
  // idle; every click was answered within kClickAnswerMs.
  void ExpectFailedInTimeAndAnswering(const Watch& w) {
    ASSERT_GT(w.clicks, 0) << program_.output.All();
    const int64_t failed = w.When(kFailedLook);
    EXPECT_GE(failed, 0) << Text(w);
    EXPECT_LE(failed, kNoNetworkBarMs) << Text(w);
    EXPECT_EQ(w.Last(), "投屏|开始投屏|") << Text(w);
    EXPECT_EQ(w.answered, w.clicks) << Text(w);
    EXPECT_LE(w.slowestMs, kClickAnswerMs) << Text(w);
    EXPECT_NE(program_.output.All().find("异常退出投屏 code = -42"), std::string::npos);
  }

  nimbotest::TempDir tmp_{"shell-frozen-peer"};
  Program media_;
  std::map<std::string, std::string> banner_;
  cloudsim::TestCa ca_;
  std::shared_ptr<cloudsim::AccountStore> accounts_;
  std::unique_ptr<cloudsim::PlatformFake> platform_;
  std::unique_ptr<cloudsim::SignallingServer> signalling_;
  std::unique_ptr<cloudsim::ApsServer> aps_;
  std::unique_ptr<cloudsim::ProjectionLookupFake> lookup_;
  std::unique_ptr<cloudsim::ProjectionServiceFake> service_;
  Program program_;
  std::string commands_;
  int steps_ = 0;
};

TEST_F(FrozenPeerProjection, AServerFrozenFor40sIsToldOnThePanelAndAnsweredAgainAfterwards) {
  Project();
  const Watch w = Silence(SIGSTOP, 40000);
  ExpectFailedInTimeAndAnswering(w);
  // The server answers again: a new projection reaches it.
  Project();
  EXPECT_NE(Step("stop-projecting").find("the panel says 投屏"), std::string::npos) << program_.output.All();
}

TEST_F(FrozenPeerProjection, AServerFrozenFor120sIsToldOnThePanelAndTheWindowAnswersThroughout) {
  Project();
  ExpectFailedInTimeAndAnswering(Silence(SIGSTOP, 120000));
}

TEST_F(FrozenPeerProjection, AServerKilledIsToldOnThePanel) {
  Project();
  ExpectFailedInTimeAndAnswering(Silence(SIGKILL, 40000));
}

}  // namespace
