// The whole sign-in road through the program: cloudsim's platform on
// loopback (access point, REST platform and signalling service with one demo
// account and a test CA), the program's test build pointed at it as `make
// run` does, the login window typed into and its sign-in button pressed;
// the access-point login, the account token (4071), the platform login, the
// account information (6086) and the signalling registration (2109) run on
// the real stack, and the main panel shows the account. The program writes
// the screenshots "login window" and "main panel" into the build tree's
// screenshots folder (or $NIMBO_SCREENSHOT_DIR) and quits.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"
#include "nimbotest/threads.h"
#include "program_util.h"

namespace {

using shelltest::Program;
using shelltest::ReadBanner;

bool IsPng(const std::string& path) {
  const std::string data = nimbotest::ReadFile(path);
  return data.size() > 1000 && data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

TEST(SigninProgram, SignsInThroughTheLoginWindowAgainstCloudsimAndShowsTheMainPanel) {
  nimbotest::TempDir tmp("shell-signin");
  ASSERT_TRUE(tmp.ok());
  const std::string dir = tmp.path();
  Program sim;
  ASSERT_TRUE(sim.Start({}, SHELL_CLOUDSIM_PATH, {"--aps"}));
  const std::map<std::string, std::string> banner = ReadBanner(sim);
  for (const char* key : {"aps_port", "ca_file", "user", "password"})
    ASSERT_EQ(banner.count(key), 1u) << key << " missing in " << sim.output.All();

  const std::string shots = dir + "/shots";
  Program program;
  ASSERT_TRUE(program.Start({"XDG_CONFIG_HOME=" + dir + "/cfg", "XDG_STATE_HOME=" + dir + "/state", "HOME=" + dir,
                             "NIMBO_APS_HOST=127.0.0.1", "NIMBO_APS_PORT=" + banner.at("aps_port"),
                             "NIMBO_CA_FILE=" + banner.at("ca_file"), "NIMBO_TEST_DRIVE=signin",
                             "NIMBO_TEST_USER=" + banner.at("user"), "NIMBO_TEST_PASSWORD=" + banner.at("password"),
                             "NIMBO_SCREENSHOT_DIR=" + shots},
                            SHELL_TEST_PROGRAM_PATH));
  ASSERT_TRUE(program.output.WaitFor("stack: started", 30000)) << program.output.All();
  ASSERT_TRUE(program.output.WaitFor("test drive: signing in as " + banner.at("user"), 30000))
      << program.output.All();
  ASSERT_TRUE(program.output.WaitFor("test drive: screenshot \"login window\"")) << program.output.All();
  // The account's name and its room number, as the platform gives them.
  EXPECT_TRUE(program.output.WaitFor("test drive: main panel shown for demo, 专属会议室号9100001", 100000))
      << program.output.All();
  // Signed in, the stack's tasks and the libraries' threads all run: each
  // carries a name of its own (taken as it starts), none the program's but
  // its main thread.
  std::vector<std::string> threads;
  const bool named = nimbotest::Eventually([&] {
    threads = nimbotest::ThreadNames(program.pid());
    return nimbotest::OnlyTheMainThreadHasItsName(threads);
  });
  EXPECT_TRUE(named) << nimbotest::NameList(threads);
  EXPECT_TRUE(program.output.WaitFor("test drive: screenshot \"main panel\"")) << program.output.All();
  EXPECT_EQ(program.Wait(20000), 0) << program.output.All();
  const std::string& out = program.output.All();
  EXPECT_NE(out.find("Nimbo_Qen_Mac: stopped"), std::string::npos);
  EXPECT_EQ(out.find(banner.at("password")), std::string::npos) << "the password was printed";
  for (const char* file : {"mtlog.txt", "stdout.txt"}) {
    const std::string log = nimbotest::ReadFile(dir + "/state/nimbo/log/" + file);
    EXPECT_EQ(log.find(banner.at("password")), std::string::npos) << "the password is in " << file;
  }
  EXPECT_TRUE(IsPng(shots + "/login window.png"));
  EXPECT_TRUE(IsPng(shots + "/main panel.png"));
  // The pictures also go to the build tree's folder for people to look at.
  for (const char* name : {"login window", "main panel"}) {
    const std::string data = nimbotest::ReadFile(shots + "/" + name + ".png");
    if (data.empty()) continue;
    mkdir(SHELL_BUILD_SCREENSHOT_DIR, 0700);
    EXPECT_TRUE(nimbotest::WriteFile(std::string(SHELL_BUILD_SCREENSHOT_DIR) + "/" + name + ".png", data));
  }
  sim.Stop(SIGTERM);
}

}  // namespace
