// The built program: started with private configuration and state folders,
// the terminal stack up on them, logged in to through its console over
// loopback, stopped by a signal.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"
#include "nimbotest/text_client.h"
#include "program_util.h"

namespace {

using nimbotest::TelnetClient;
using shelltest::Program;

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.path();
    conf_ = dir_ + "/cfg/nimbo/console.conf";
    ASSERT_EQ(mkdir((dir_ + "/cfg").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir_ + "/cfg/nimbo").c_str(), 0700), 0);
  }
  void WriteConf(const std::string& text, mode_t mode) {
    ASSERT_TRUE(nimbotest::WriteFile(conf_, text));
    ASSERT_EQ(chmod(conf_.c_str(), mode), 0);
  }
  std::vector<std::string> Env() const {
    return {"XDG_CONFIG_HOME=" + dir_ + "/cfg", "XDG_STATE_HOME=" + dir_ + "/state", "HOME=" + dir_};
  }
  nimbotest::TempDir tmp_{"shell-program"};
  std::string dir_;
  std::string conf_;
};

TEST_F(ProgramTest, LogsInThroughTheConsoleWithTheFileCredentialsAndStopsOnSigterm) {
  const std::string password = "Pw4-" + std::to_string(getpid());
  WriteConf("user=tester\npassword=" + password + "\n", 0600);
  Program program;
  ASSERT_TRUE(program.Start(Env()));
  ASSERT_TRUE(program.output.WaitFor("stack: started", 20000)) << program.output.All();
  ASSERT_TRUE(program.output.WaitFor("console: telnet 127.0.0.1 ")) << program.output.All();
  const unsigned port = static_cast<unsigned>(atoi(program.output.RestOfLine().c_str()));
  ASSERT_GE(port, 2500u);
  ASSERT_LE(port, 7999u);

  TelnetClient t;
  ASSERT_TRUE(t.Connect(port));
  ASSERT_TRUE(t.WaitFor("Username:"));
  ASSERT_TRUE(shelltest::EnterLogin(t, "tester", "wrong-" + password, "Username:"))
      << "a wrong password must not log in";
  ASSERT_TRUE(shelltest::EnterLogin(t, "tester", password, "->")) << t.All();
  t.Line("NexTaskShow");
  EXPECT_TRUE(t.WaitFor("NexTeleDaemon")) << t.All();
  // Half an hour without traffic switches the console off.
  t.Line("NexTelSvrShowState");
  EXPECT_TRUE(t.WaitFor("Nex telSvr: Timeout=1800000 ")) << t.All();
  EXPECT_NE(program.output.All().find("stack: data-share store on 127.0.0.1:"), std::string::npos);
  // The stack runs: system control shows the services that reported (the
  // linked rest application comes first in its table).
  t.Line("mtsysctrlshowservice");
  EXPECT_TRUE(t.WaitFor("m_atServiceInfo[2].Alias = dispatch")) << t.All();
  struct stat st {};
  EXPECT_EQ(stat((dir_ + "/cfg/nimbo/conf/mtcfg.db").c_str(), &st), 0);
  EXPECT_EQ(stat((dir_ + "/state/nimbo/log").c_str(), &st), 0);

  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.output.All();
  EXPECT_NE(program.output.All().find("SIGTERM, stopping"), std::string::npos);
  EXPECT_NE(program.output.All().find("Nimbo_Qen_Mac: stopped"), std::string::npos);
  EXPECT_EQ(program.output.All().find(password), std::string::npos) << "the password was printed";
  // The rest application is linked in: system control has it in its table.
  const std::string log = nimbotest::ReadFile(dir_ + "/state/nimbo/log/mtlog.txt");
  EXPECT_EQ(log.find("rest: RestStart/RestStop not found"), std::string::npos) << log;
  EXPECT_NE(log.find("[StopMtSysCtrl]..."), std::string::npos);
  EXPECT_EQ(log.find(password), std::string::npos);
  EXPECT_TRUE(t.WaitClosed(3000));
}

TEST_F(ProgramTest, WithoutUsableCredentialsTheConsoleStaysOffAndSigintStops) {
  const struct {
    const char* conf;  // null: no file
    mode_t mode;
    const char* says;
  } cases[] = {
      {nullptr, 0, "no password is set for the debug console"},
      {"user=tester\npassword=Visible1\n", 0644, "must be 0600 or stricter"},
  };
  for (const auto& c : cases) {
    unlink(conf_.c_str());
    if (c.conf != nullptr) WriteConf(c.conf, c.mode);
    Program program;
    ASSERT_TRUE(program.Start(Env()));
    ASSERT_TRUE(program.output.WaitFor("console: off", 20000)) << program.output.All();
    const std::string& out = program.output.All();
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_NE(out.find("NIMBO_CONSOLE_PASSWORD=<password>"), std::string::npos) << out;
    EXPECT_NE(out.find(conf_), std::string::npos) << out;
    EXPECT_EQ(out.find("telnet 127.0.0.1"), std::string::npos) << out;
    EXPECT_EQ(program.Stop(SIGINT), 0) << program.output.All();
    EXPECT_EQ(program.output.All().find("Visible1"), std::string::npos);
  }
}

}  // namespace
