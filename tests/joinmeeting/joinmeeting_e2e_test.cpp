// Joining a cloud meeting through the program: cloudsim's platform and demo
// meeting on loopback (as `make run` starts them), the program's test build
// offscreen signing in, typing the demo meeting's number into the join panel,
// answering the password sheet with a wrong and then the right password;
// the meeting opens with the demo meeting's credentials. Then cloudsim
// pushes an invitation (accepted, joined again) and a will-end notice of
// 300 seconds (the alert says 5 minutes). Real sockets, the real stack.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"
#include "cloudsim_control.h"
#include "program_util.h"

namespace {

using shelltest::Control;
using shelltest::Program;
using shelltest::ReadBanner;

// The notices cloudsim recorded come in after the program's own steps:
// asks until they read "join=<join>\nquit=<q>\n" for one of quits, for at
// most 30 s.
bool NoticesBecome(const std::map<std::string, std::string>& banner, int join,
                   std::initializer_list<int> quits) {
  std::vector<std::string> wants;
  for (int quit : quits)
    wants.push_back("200 join=" + std::to_string(join) + "\nquit=" + std::to_string(quit) + "\n");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string got;
  while (std::find(wants.begin(), wants.end(),
                   got = Control(banner, "GET", "/control/cloud-meeting/notices")) == wants.end()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "notices: " << got << " wanted " << wants.front();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool IsPng(const std::string& path) {
  const std::string data = nimbotest::ReadFile(path);
  return data.size() > 1000 && data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

// Pixels of the picture within 24 of the colour in each channel.
int PixelsNear(const QImage& image, int r, int g, int b) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - r) <= 24 && std::abs(qGreen(p) - g) <= 24 && std::abs(qBlue(p) - b) <= 24) ++n;
    }
  }
  return n;
}

// The ground of the pattern cloudsim's real media peer sends as a member.
constexpr int kPeerGround[] = {0x20, 0x60, 0xa0};

// The member's tile shows the peer's pattern (the window has no such blue
// of its own). The picture goes to the build's screenshots.
void CheckRealMediaShot(const std::string& shots) {
  const std::string path = shots + "/meeting window real media.png";
  QImage shot(QString::fromStdString(path));
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(PixelsNear(shot, kPeerGround[0], kPeerGround[1], kPeerGround[2]), 20000)
      << "the member's tile shows no video of the peer";
  mkdir(SHELL_BUILD_SCREENSHOT_DIR, 0700);
  EXPECT_TRUE(nimbotest::WriteFile(std::string(SHELL_BUILD_SCREENSHOT_DIR) + "/meeting window real media.png",
                                   nimbotest::ReadFile(path)));
}

// The program's test build signed in as the demo account against the
// banner's fakes, driving drive. Its log lines stay on standard output,
// where the journeys read what the entry carried and what was never
// written.
std::vector<std::string> ProgramEnv(const std::map<std::string, std::string>& banner, const std::string& dir,
                                    const std::string& drive) {
  return {"XDG_CONFIG_HOME=" + dir + "/cfg", "XDG_STATE_HOME=" + dir + "/state", "HOME=" + dir,
          "NIMBO_APS_HOST=127.0.0.1", "NIMBO_APS_PORT=" + banner.at("aps_port"), "NIMBO_CA_FILE=" + banner.at("ca_file"),
          "NIMBO_MEETING_API_URL=" + banner.at("meeting_api_url"),
          "NIMBO_MEETING_API_SIGNING_KEY=" + banner.at("meeting_api_signing_key"),
          "NIMBO_MEETING_API_KEY=" + banner.at("meeting_api_key"),
          "NIMBO_MEETING_API_SECRET=" + banner.at("meeting_api_secret"),
          "NIMBO_IT_MONITOR_URL=" + banner.at("it_monitor_url"), "NIMBO_IT_MONITOR_SALT=" + banner.at("it_monitor_salt"),
          "NIMBO_RESOLVE=" + banner.at("resolve"), "NIMBO_CONTENT_HOST=" + banner.at("page_host_url"),
          "NIMBO_TEST_DRIVE=" + drive, "NIMBO_TEST_USER=" + banner.at("user"),
          "NIMBO_TEST_PASSWORD=" + banner.at("password"), "NIMBO_LOG_STDOUT=1"};
}

// The journey; with real media the program is on the webrtcbin backend with
// ICE on 127.0.0.1, cloudsim's real peer sends as the first camera member
// and the drive holds the first meeting until the peer decoded a hundred
// frames of the program's test camera; then the window is shot once more
// and the program stopped.
void JoinJourney(bool realMedia) {
  nimbotest::TempDir tmp(realMedia ? "join-journey-real" : "join-journey");
  ASSERT_TRUE(tmp.ok());
  const std::string dir = tmp.path();
  Program sim;
  std::vector<std::string> simArgs = {"--aps", "--meeting"};
  if (realMedia) simArgs.push_back("--real-media");
  ASSERT_TRUE(sim.Start({}, SHELL_CLOUDSIM_PATH, simArgs));
  const std::map<std::string, std::string> banner = ReadBanner(sim);
  for (const char* key : {"port", "aps_port", "ca_file", "user", "password", "cloud_meeting_number",
                          "cloud_meeting_password", "meeting_uuid", "member_uuid", "meeting_token", "meeting_domain",
                          "meeting_api_url", "resolve", "page_host_url"})
    ASSERT_EQ(banner.count(key), 1u) << key << " missing in " << sim.output.All();
  const std::string number = banner.at("cloud_meeting_number");
  const std::string meetingPassword = banner.at("cloud_meeting_password");

  const std::string shots = dir + "/shots";
  const std::string hold = dir + "/hold";
  std::vector<std::string> media = {"NIMBO_RTC_TEST_DEVICES=1"};
  if (realMedia) {
    media.insert(media.end(), {"NIMBO_RTC_BACKEND=gst", "NIMBO_RTC_LOCAL_ADDRESSES=127.0.0.1",
                               "NIMBO_TEST_MEETING_HOLD=" + hold});
  } else {
    // The members' cameras show the fake media library's test pattern.
    media.push_back("NIMBO_RTC_TEST_PATTERN=1");
  }
  std::vector<std::string> env = ProgramEnv(banner, dir, "join");
  env.insert(env.end(), {"NIMBO_TEST_MEETING_NUMBER=" + number, "NIMBO_TEST_MEETING_PASSWORD=" + meetingPassword,
                         "NIMBO_SCREENSHOT_DIR=" + shots});
  // A camera and a microphone to join with.
  env.insert(env.end(), media.begin(), media.end());
  Program program;
  ASSERT_TRUE(program.Start(env, SHELL_TEST_PROGRAM_PATH));
  auto& out = program.output;
  ASSERT_TRUE(out.WaitFor("test drive: main panel shown for demo", 120000)) << out.All();
  ASSERT_TRUE(out.WaitFor("test drive: opening the join panel", 30000)) << out.All();
  // Eleven digits, grouped 3-4-4.
  ASSERT_EQ(number.size(), 11u);
  EXPECT_TRUE(out.WaitFor("test drive: number field shows " + number.substr(0, 3) + " " + number.substr(3, 4) + " " +
                              number.substr(7, 4),
                          30000))
      << out.All();
  ASSERT_TRUE(out.WaitFor("test drive: password sheet shown", 60000)) << out.All();
  EXPECT_TRUE(out.WaitFor("test drive: password sheet says 会议密码错误，请重新输入", 60000)) << out.All();
  // The entry carries the demo meeting's identities, in the order they are
  // logged; the token is never logged.
  EXPECT_TRUE(out.WaitFor("QMUISDKMeetingConfigMeetingUUID:" + banner.at("meeting_uuid"), 60000)) << out.All();
  EXPECT_TRUE(out.WaitFor("QMUISDKMeetingConfigMeetingDomain:" + banner.at("meeting_domain"), 10000)) << out.All();
  EXPECT_TRUE(out.WaitFor("QMUISDKMeetingConfigMuteAudio:0", 10000)) << out.All();
  const std::string entry = "test drive: meeting entry made for " + number;
  ASSERT_TRUE(out.WaitFor(entry, 60000)) << out.All();

  // The meeting window, then leaving through the hub: cloudsim heard the
  // join and the quit.
  ASSERT_TRUE(out.WaitFor("test drive: meeting window shown", 60000)) << out.All();
  ASSERT_TRUE(out.WaitFor("test drive: in the meeting", 60000)) << out.All();
  // Held with real media, the meeting has no quit yet; without, the drive
  // goes on to leave at once, and its quit may be in already.
  if (realMedia)
    EXPECT_TRUE(NoticesBecome(banner, 1, {0}));
  else
    EXPECT_TRUE(NoticesBecome(banner, 1, {0, 1}));
  if (realMedia) {
    // The program's camera reaches the peer; then the drive shoots the
    // window with the member's video.
    ASSERT_TRUE(out.WaitFor("test drive: holding the meeting", 60000)) << out.All();
    EXPECT_TRUE(sim.output.WaitFor("cloudsim: the meeting's media peer decoded ", 60000))
        << sim.output.All() << out.All();
    ASSERT_TRUE(nimbotest::WriteFile(hold, "go"));
    ASSERT_TRUE(out.WaitFor("test drive: screenshot \"meeting window real media\"", 60000)) << out.All();
    // Without a speaker the meeting says so first; the drive answers that
    // notice, then leaves through the hub, which ends the real media too.
    ASSERT_TRUE(out.WaitFor("test drive: left the meeting, the main panel is back", 60000)) << out.All();
    EXPECT_TRUE(NoticesBecome(banner, 1, {1}));
    EXPECT_EQ(program.Stop(SIGTERM, 30000), 0) << out.All();
    CheckRealMediaShot(shots);
    sim.Stop(SIGTERM);
    return;
  }
  ASSERT_TRUE(out.WaitFor("test drive: leaving through the hub", 60000)) << out.All();
  ASSERT_TRUE(out.WaitFor("test drive: left the meeting, the main panel is back", 60000)) << out.All();
  EXPECT_TRUE(NoticesBecome(banner, 1, {1}));

  // A pushed invitation opens the same meeting, through the password sheet.
  ASSERT_TRUE(out.WaitFor("test drive: waiting for an invitation", 60000)) << out.All();
  EXPECT_EQ(Control(banner, "POST", "/control/cloud-meeting/invite"), "200 invited\n");
  ASSERT_TRUE(out.WaitFor("test drive: invitation from Demo meeting", 60000)) << out.All();
  ASSERT_TRUE(out.WaitFor("test drive: password sheet shown", 60000)) << out.All();
  ASSERT_TRUE(out.WaitFor(entry, 60000)) << out.All();
  ASSERT_TRUE(out.WaitFor("test drive: in the meeting", 60000)) << out.All();
  // During it, a pushed will-end notice shows the alert.
  ASSERT_TRUE(out.WaitFor("test drive: waiting for a will-end notice", 120000)) << out.All();
  EXPECT_EQ(Control(banner, "POST", "/control/cloud-meeting/will-end"), "200 will end\n");
  EXPECT_TRUE(out.WaitFor("test drive: will-end alert says 会议将在5分钟后结束", 60000)) << out.All();
  ASSERT_TRUE(out.WaitFor("test drive: left the meeting, the main panel is back", 60000)) << out.All();
  EXPECT_TRUE(out.WaitFor("test drive: join journey done", 60000)) << out.All();
  EXPECT_TRUE(NoticesBecome(banner, 2, {2}));
  EXPECT_EQ(program.Wait(30000), 0) << out.All();

  const std::string& all = out.All();
  EXPECT_EQ(all.find(meetingPassword), std::string::npos) << "the meeting password was printed";
  EXPECT_EQ(all.find(banner.at("meeting_token")), std::string::npos) << "the meeting token was printed";
  const std::string log = nimbotest::ReadFile(dir + "/state/nimbo/log/mtlog.txt");
  EXPECT_EQ(log.find(meetingPassword), std::string::npos) << "the meeting password is in the log";
  EXPECT_EQ(log.find(banner.at("meeting_token")), std::string::npos) << "the meeting token is in the log";

  const std::vector<std::string> kShots = {"join meeting panel",         "join meeting panel typed",
                                           "meeting password sheet",     "meeting password sheet error",
                                           "meeting window",             "meeting invitation",
                                           "meeting will end alert",     "main panel after meeting"};
  for (const std::string& name : kShots) {
    const std::string path = shots + "/" + name + ".png";
    EXPECT_TRUE(IsPng(path)) << name;
    const std::string data = nimbotest::ReadFile(path);
    if (data.empty()) continue;
    mkdir(SHELL_BUILD_SCREENSHOT_DIR, 0700);
    EXPECT_TRUE(nimbotest::WriteFile(std::string(SHELL_BUILD_SCREENSHOT_DIR) + "/" + name + ".png", data));
  }
  sim.Stop(SIGTERM);
}

TEST(JoinMeetingJourney, JoinsTheDemoMeetingWithItsPasswordThenAnInvitationAndAWillEndNotice) {
  JoinJourney(false);
}

TEST(JoinMeetingJourney, JoinsTheDemoMeetingWithRealMediaBothWays) { JoinJourney(true); }

// The main panel's 发起会议 enters the account's own room, which asks its
// holder for no password, and leaves it again through the hub.
TEST(JoinMeetingJourney, TheMainPanelStartsTheAccountsOwnMeeting) {
  nimbotest::TempDir tmp("own-meeting");
  ASSERT_TRUE(tmp.ok());
  const std::string dir = tmp.path();
  Program sim;
  ASSERT_TRUE(sim.Start({}, SHELL_CLOUDSIM_PATH, {"--aps", "--meeting"}));
  const std::map<std::string, std::string> banner = ReadBanner(sim);
  ASSERT_EQ(banner.count("personal_room_number"), 1u) << sim.output.All();
  std::vector<std::string> env = ProgramEnv(banner, dir, "create");
  env.insert(env.end(), {"NIMBO_RTC_TEST_DEVICES=1", "NIMBO_RTC_TEST_PATTERN=1", "NIMBO_SCREENSHOT_DIR=" + dir + "/shots"});
  Program program;
  ASSERT_TRUE(program.Start(env, SHELL_TEST_PROGRAM_PATH));
  auto& out = program.output;
  ASSERT_TRUE(out.WaitFor("test drive: main panel shown for demo", 120000)) << out.All();
  ASSERT_TRUE(out.WaitFor("test drive: starting the own meeting", 30000)) << out.All();
  EXPECT_TRUE(out.WaitFor("test drive: meeting entry made for " + banner.at("personal_room_number"), 60000))
      << out.All();
  ASSERT_TRUE(out.WaitFor("test drive: in the meeting", 60000)) << out.All();
  EXPECT_TRUE(out.WaitFor("test drive: own meeting journey done", 60000)) << out.All();
  EXPECT_TRUE(NoticesBecome(banner, 1, {1}));
  EXPECT_EQ(program.Wait(30000), 0) << out.All();
  EXPECT_EQ(out.All().find("会议密码输入次数过多"), std::string::npos);
  EXPECT_TRUE(IsPng(dir + "/shots/own meeting window.png"));
  sim.Stop(SIGTERM);
}

}  // namespace
