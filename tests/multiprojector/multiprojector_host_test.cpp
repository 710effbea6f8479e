// The multi-projector demo host as `make run WHAT=multiprojector` starts it:
// cloudsim's projection meeting for the side, the host program offscreen
// with the demo account's stored values, real sockets. Once the window has
// joined (its room channel registered, its media created), SIGINT makes the
// host save its window, post "StopShareFromJS" and quit on the library's
// close notice; the media side saw the leave, and no key reached the output.
// The run script without a desktop gives the host a bus of its own and
// leaves nothing behind after Ctrl-C.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cloudsim_control.h"
#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/processes.h"
#include "nimbotest/temp_dir.h"
#include "program_util.h"

namespace {

using shelltest::Program;

// cloudsim's account of what the client did, verified against its test CA.
std::string Notices(const std::map<std::string, std::string>& banner) {
  const std::string answer = shelltest::Control(banner, "GET", "/control/multi-projector/notices");
  return answer.substr(answer.find(' ') + 1);
}

// The count a notices line gives, 0 when it is missing.
int NoticeCount(const std::string& notices, const std::string& key) {
  const size_t at = notices.find(key + "=");
  return at == std::string::npos ? 0 : std::stoi(notices.substr(at + key.size() + 1));
}

// Asks until the counts reach at least the wanted ones, for at most 60 s.
bool NoticesReach(const std::map<std::string, std::string>& banner,
                  const std::vector<std::pair<std::string, int>>& want) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string got;
  for (;;) {
    got = Notices(banner);
    bool reached = true;
    for (const auto& [key, n] : want) reached = reached && NoticeCount(got, key) >= n;
    if (reached) return true;
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << "notices: " << got;
  return false;
}

bool IsPng(const std::string& data) { return data.size() > 1000 && data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

class HostDemo : public ::testing::TestWithParam<const char*> {};

TEST_P(HostDemo, JoinsThenPostsTheStopOnSigintAndQuitsOnTheCloseNotice) {
  const std::string role = GetParam();
  nimbotest::TempDir tmp("multiprojector-host-" + role);
  ASSERT_TRUE(tmp.ok());
  const std::string dir = tmp.path();
  Program sim;
  ASSERT_TRUE(sim.Start({}, MP_CLOUDSIM_PATH, {"--multi-projector", role}));
  const std::map<std::string, std::string> banner = shelltest::ReadBanner(sim);
  for (const char* key : {"port", "ca_file", "mp_meeting_uuid", "mp_project_id", "mp_meeting_domain",
                          "mp_meeting_api_url", "mp_meeting_api_signing_key", "mp_meeting_api_key",
                          "mp_meeting_api_secret", "mp_it_monitor_url", "mp_it_monitor_salt"})
    ASSERT_EQ(banner.count(key), 1u) << key << " missing in " << sim.output.All();

  // The demo account's stored display name, as the run script writes it.
  ASSERT_EQ(mkdir((dir + "/cfg").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "/cfg/nimbo").c_str(), 0700), 0);
  ASSERT_TRUE(nimbotest::WriteFile(dir + "/cfg/nimbo/QenMeetingUISDK.plist",
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                   "\t<key>KEY_QENMEETING_EXTERNAL_NICKNAME</key>\n\t<string>demo</string>\n"
                                   "</dict>\n</plist>\n"));
  const std::string shots = dir + "/shots";
  ASSERT_EQ(mkdir(shots.c_str(), 0700), 0);
  const std::vector<std::string> env = {
      "XDG_CONFIG_HOME=" + dir + "/cfg", "XDG_STATE_HOME=" + dir + "/state", "HOME=" + dir,
      "NIMBO_CA_FILE=" + banner.at("ca_file"), "NIMBO_MEETING_DOMAIN=" + banner.at("mp_meeting_domain"),
      "NIMBO_MEETING_API_URL=" + banner.at("mp_meeting_api_url"),
      "NIMBO_MEETING_API_SIGNING_KEY=" + banner.at("mp_meeting_api_signing_key"),
      "NIMBO_MEETING_API_KEY=" + banner.at("mp_meeting_api_key"),
      "NIMBO_MEETING_API_SECRET=" + banner.at("mp_meeting_api_secret"),
      "NIMBO_IT_MONITOR_URL=" + banner.at("mp_it_monitor_url"),
      "NIMBO_IT_MONITOR_SALT=" + banner.at("mp_it_monitor_salt"), "NIMBO_RTC_BACKEND=fake",
      "NIMBO_RTC_TEST_DEVICES=1", "NIMBO_RTC_TEST_PATTERN=1", "NIMBO_SCREENSHOT_DIR=" + shots};
  std::vector<std::string> args = {banner.at("mp_meeting_uuid"), role, "1"};
  if (role == "sender") args.push_back(banner.at("mp_project_id"));
  Program host;
  ASSERT_TRUE(host.Start(env, MP_HOST_PATH, args));
  auto& out = host.output;
  ASSERT_TRUE(out.WaitFor("multiprojector host: window shown, " + role + " with audio", 60000)) << out.All();
  // Joined: the room channel registered on the deployment's domain and the
  // media side has the room.
  ASSERT_TRUE(NoticesReach(banner, {{"room_channel", 1}, {"media_create", 1}})) << out.All();
  // A receiver takes the sending member's screen (the picture in the shot).
  if (role == "receiver") {
    ASSERT_TRUE(NoticesReach(banner, {{"media_subscribe", 1}})) << out.All();
  } else {
    // A sender entered and asked which of the announced rooms are busy.
    ASSERT_TRUE(NoticesReach(banner, {{"room_status", 1}})) << out.All();
  }
  ASSERT_EQ(NoticeCount(Notices(banner), "media_hangup"), 0);
  EXPECT_TRUE(host.Running());

  EXPECT_EQ(host.Stop(SIGINT, 60000), 0) << out.All();
  const std::string& all = out.All();
  const size_t posted = all.find("multiprojector host: posting StopShareFromJS");
  const size_t ended = all.find("multiprojector host: the projection ended, quitting");
  ASSERT_NE(posted, std::string::npos) << all;
  ASSERT_NE(ended, std::string::npos) << all;
  EXPECT_LT(posted, ended);
  EXPECT_EQ(all.find("second signal"), std::string::npos);
  // The projection left the room.
  EXPECT_TRUE(NoticesReach(banner, {{"media_hangup", 1}}));
  for (const char* secret : {"mp_meeting_api_secret", "mp_meeting_api_signing_key", "mp_it_monitor_salt"})
    EXPECT_EQ(all.find(banner.at(secret)), std::string::npos) << secret << " was printed";

  const std::string name = "multi-projector demo " + role + ".png";
  const std::string shot = nimbotest::ReadFile(shots + "/" + name);
  EXPECT_TRUE(IsPng(shot)) << name;
  if (!shot.empty()) {
    mkdir(MP_BUILD_SCREENSHOT_DIR, 0700);
    EXPECT_TRUE(nimbotest::WriteFile(std::string(MP_BUILD_SCREENSHOT_DIR) + "/" + name, shot));
  }
  sim.Stop(SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Roles, HostDemo, ::testing::Values("sender", "receiver"),
                         [](const ::testing::TestParamInfo<const char*>& row) { return std::string(row.param); });

bool Installed(const char* program) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
    if (access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
  return false;
}

// `make run WHAT=multiprojector` without a desktop: the host gets the run's
// own session bus (no library starts one of its own behind it), and Ctrl-C
// on the terminal ends the run with nothing it started left.
TEST(RunMultiProjector, WithoutADesktopTheHostHasTheRunsBusAndCtrlCLeavesNothing) {
  for (const char* needed : {"Xvfb", "dbus-daemon", "setsid"})
    if (!Installed(needed)) GTEST_SKIP() << needed << " is not installed";
  nimbotest::TempDir tmp("run-multiprojector");
  ASSERT_TRUE(tmp.ok());
  const std::string dir = tmp.path();
  // A build folder as the script expects it.
  for (const char* sub : {"/build", "/build/meetingui", "/build/tools", "/build/tools/cloudsim", "/tmp"})
    ASSERT_EQ(mkdir((dir + sub).c_str(), 0700), 0) << sub;
  ASSERT_EQ(symlink(MP_HOST_PATH, (dir + "/build/meetingui/QenMeetingUISDK_multiprojector_host").c_str()), 0);
  ASSERT_EQ(symlink(MP_CLOUDSIM_PATH, (dir + "/build/tools/cloudsim/cloudsim").c_str()), 0);
  const std::string mark = "RUN_MP_TEST_MARK=" + std::to_string(getpid());
  std::vector<std::string> env = {"HOME=" + dir, "XDG_STATE_HOME=" + dir + "/state",
                                  "TMPDIR=" + dir + "/tmp", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", mark};
  // libxkbcommon-x11 hands strndup buffers that are not NUL-terminated,
  // which is allowed; AddressSanitizer's strict string checks would stop
  // the host there.
  if (const char* asan = getenv("ASAN_OPTIONS"))
    env.push_back(std::string("ASAN_OPTIONS=") + asan + ":strict_string_checks=0");
  Program run;
  // Its own session and process group, as a terminal's foreground job.
  ASSERT_TRUE(run.Start(env, "/usr/bin/setsid", {MP_RUN_SCRIPT_PATH, dir + "/build", "sender"}));
  ASSERT_TRUE(run.output.WaitFor("multiprojector host: window shown, sender with audio", 60000))
      << run.output.All();
  std::string bus;
  for (const std::string& p : nimbotest::MarkedProcesses(mark)) {
    EXPECT_EQ(p.find("dbus-launch"), std::string::npos) << p;
    if (p.find("QenMeetingUISDK_multiprojector_host") == std::string::npos) continue;
    const std::string vars = nimbotest::ReadFile("/proc/" + p.substr(0, p.find(' ')) + "/environ");
    const size_t at = vars.find("DBUS_SESSION_BUS_ADDRESS=");
    if (at != std::string::npos) bus = vars.substr(at, vars.find('\0', at) - at);
  }
  EXPECT_EQ(bus.rfind("DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir + "/tmp/nimbo-mp.", 0), 0u) << bus;

  kill(-run.pid(), SIGINT);
  EXPECT_EQ(run.Wait(60000), 0) << run.output.All();
  const std::vector<std::string> left = nimbotest::MarkedProcessesLeft(mark, 30000);
  EXPECT_TRUE(left.empty()) << "still running:\n" << nimbotest::Lines(left) << run.output.All();
}

}  // namespace
