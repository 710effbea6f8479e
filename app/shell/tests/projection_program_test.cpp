// The projection journey through the program: the platform's fakes in this
// process (access point, REST platform with the lookup routes, signalling,
// the projection demo room with its media fake and box script, the
// projection service), the program's test build signed in through the login
// window, the projection panel opened from the main panel, the demo code
// typed and started. The lookup's digest exchange and device lookup, the
// facade, the box's order of a meeting and the meeting mode over the media
// connection run for real until the projecting look; the stop brings the
// idle look. Screenshots "projection journey projecting" and "projection
// journey idle".
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cloudsim/cloudsim.h"
#include "cloudsim/platform.h"
#include "cloudsim/projection_demo.h"
#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"
#include "program_util.h"

namespace {

using shelltest::Program;
using std::chrono::milliseconds;

// Every regular file under dir, recursively.
void Files(const std::string& dir, std::vector<std::string>* out) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) Files(path, out);
    if (S_ISREG(st.st_mode)) out->push_back(path);
  }
  closedir(d);
}

TEST(ProjectionProgram, ProjectsTheScreenByTheDemoCodeIntoTheMeetingAndStops) {
  nimbotest::TempDir tmp("shell-projection");
  ASSERT_TRUE(tmp.ok());
  const std::string dir = tmp.path();

  cloudsim::TestCa ca;
  cloudsim::SafetyOptions safety;
  safety.lifetime = milliseconds(0);
  safety.idle_timeout = milliseconds(120000);
  auto accounts = std::make_shared<cloudsim::AccountStore>();
  accounts->Add({"demo", "Pw-journey-7", "0512000000001", "demo@example.com", "demo", "", "9100001"});
  cloudsim::PlatformOptions po;
  po.accounts = accounts;
  po.user = "demo";
  po.password = "Pw-journey-7";
  po.safety = safety;
  cloudsim::PlatformFake platform(&ca, po);
  cloudsim::SignallingOptions so;
  so.accounts = accounts;
  so.safety = safety;
  cloudsim::SignallingServer signalling(&ca, so);
  cloudsim::ApsOptions ao;
  ao.accounts = accounts;
  ao.plat_api = {"127.0.0.1", "", platform.port(), platform.port()};
  ao.sus = {"127.0.0.1", "", platform.port(), platform.port()};
  ao.cvs = {"127.0.0.1", "", signalling.port(), signalling.port()};
  ao.server.safety = safety;
  cloudsim::ApsServer aps(ca, ao);
  cloudsim::ProjectionDemo demo(&ca, &platform, safety);
  cloudsim::ProjectionServiceOptions pso;
  pso.track_path = "/logstores/client-log/track";
  cloudsim::ProjectionServiceFake service(ca, pso);
  const std::string serviceHost = service.BaseUrl().substr(std::string("https://").size());

  const std::string shots = dir + "/shots";
  Program program;
  ASSERT_TRUE(program.Start(
      {"XDG_CONFIG_HOME=" + dir + "/cfg", "XDG_STATE_HOME=" + dir + "/state", "HOME=" + dir,
       "NIMBO_APS_HOST=127.0.0.1", "NIMBO_APS_PORT=" + std::to_string(aps.port()),
       "NIMBO_CA_FILE=" + ca.ca_file(), "NIMBO_TEST_DRIVE=projection", "NIMBO_TEST_USER=demo",
       "NIMBO_TEST_PASSWORD=Pw-journey-7", "NIMBO_TEST_PROJECTION_CODE=" + demo.code(),
       "NIMBO_PROJECTION_LOOKUP_PORT=" + std::to_string(platform.port()),
       "NIMBO_RTC_P2P_SCRIPT=" + demo.scriptPath(), "NIMBO_PROJECTION_MEETING_WEB_HOST=" + serviceHost,
       "NIMBO_PROJECTION_USAGE_HOST=" + serviceHost, "NIMBO_PROJECTION_LOG_HOST=" + serviceHost,
       "NIMBO_PROJECTION_MEETING_CONTROL_HOST=" + serviceHost, "NIMBO_SCREENSHOT_DIR=" + shots},
      SHELL_TEST_PROGRAM_PATH));
  ASSERT_TRUE(program.output.WaitFor("test drive: screenshot \"main panel\"", 120000)) << program.output.All();
  ASSERT_TRUE(program.output.WaitFor("test drive: projection code typed", 30000)) << program.output.All();
  EXPECT_TRUE(program.output.WaitFor("test drive: the start button says 投屏中...", 30000));
  ASSERT_TRUE(program.output.WaitFor("test drive: projecting, the panel says 投屏中", 100000))
      << program.output.All();
  ASSERT_TRUE(program.output.WaitFor("test drive: projection stopped, the panel says 投屏", 100000))
      << program.output.All();
  EXPECT_EQ(program.Wait(30000), 0) << program.output.All();
  const std::string out = program.output.All();

  // The digest exchange, answered once, and the device lookup of the code.
  const std::vector<cloudsim::TokenExchange> tokens = demo.lookup().TokenExchanges();
  ASSERT_EQ(tokens.size(), 2u) << out;
  EXPECT_FALSE(tokens[0].answered);
  EXPECT_TRUE(tokens[1].verdict.ok) << tokens[1].verdict.reason;
  const std::vector<cloudsim::RecordedRequest> devices = demo.lookup().DeviceRequests();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].path, "/api/v1/esb/devices/screen_codes/" + demo.code());

  // The meeting on the media fake: created with its number and password,
  // invited to, hung up on the stop.
  const auto creates = demo.protocol().Requests("create");
  ASSERT_EQ(creates.size(), 1u) << out;
  const nlohmann::json create = nlohmann::json::parse(creates[0].text);
  EXPECT_EQ(create["body"]["bizType"], "mcu");
  EXPECT_EQ(create["body"]["destinationNumber"], demo.meeting().number);
  EXPECT_EQ(create["body"]["password"], demo.meeting().password);
  EXPECT_GE(demo.protocol().Requests("invite").size(), 1u);
  EXPECT_TRUE(demo.protocol().WaitForRequests("hangup", 1, milliseconds(10000)));

  // No secret in the output or any file the program wrote.
  const std::vector<std::string> secrets = {demo.meeting().token, demo.meeting().password,
                                            demo.lookup().AccountToken(),
                                            "8c1e2d9b04a7f3e56d2b19c80e4f7a3d61c5b092"};
  for (const std::string& s : secrets) {
    const size_t at = out.find(s);
    EXPECT_EQ(at, std::string::npos) << "printed: " << s << ": " << out.substr(at < 200 ? 0 : at - 200, 300);
  }
  std::vector<std::string> files;
  Files(dir + "/state", &files);
  Files(dir + "/cfg", &files);
  EXPECT_FALSE(files.empty());
  for (const std::string& f : files) {
    const std::string text = nimbotest::ReadFile(f);
    for (const std::string& s : secrets) {
      const size_t at = text.find(s);
      EXPECT_EQ(at, std::string::npos)
          << f << " holds " << s << ": " << text.substr(at < 200 ? 0 : at - 200, 300);
    }
  }
  for (const char* name : {"projection journey projecting", "projection journey idle"}) {
    const std::string data = nimbotest::ReadFile(shots + "/" + name + ".png");
    EXPECT_GT(data.size(), 1000u) << name;
    if (data.empty()) continue;
    mkdir(SHELL_BUILD_SCREENSHOT_DIR, 0700);
    EXPECT_TRUE(nimbotest::WriteFile(std::string(SHELL_BUILD_SCREENSHOT_DIR) + "/" + name + ".png", data));
  }
  demo.Stop();
}

}  // namespace
