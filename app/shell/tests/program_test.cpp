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

extern char** environ;

namespace {

using nimbotest::TelnetClient;
using nimbotest::TextReader;

// The program as a child process with its standard output and error on a pipe.
class Program {
 public:
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // env: the variables to set on top of the test's own environment, from
  // which the console settings and the configuration folders are removed.
  bool Start(const std::vector<std::string>& env) {
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; e++) {
      std::string v = *e;
      if (v.rfind("NIMBO_CONSOLE_", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
          v.rfind("XDG_STATE_HOME=", 0) == 0 || v.rfind("HOME=", 0) == 0)
        continue;
      vars.push_back(v);
    }
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(&v[0]);
    envp.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    char path[] = SHELL_PROGRAM_PATH;
    char* argv[] = {path, nullptr};
    int rc = posix_spawn(&pid_, path, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
    output.Reset(out_);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  // Sends sig and waits (bounded) for the end; the exit status, or -1.
  int Stop(int sig, int ms = 10000) {
    if (pid_ <= 0) return -1;
    kill(pid_, sig);
    int status = 0;
    if (!nimbotest::Eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, ms)) return -1;
    pid_ = -1;
    output.Drain(2000);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  TextReader output;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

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
  t.Line("tester");
  ASSERT_TRUE(t.WaitFor("Password:"));
  t.Line("wrong-" + password);
  ASSERT_TRUE(t.WaitFor("Username:")) << "a wrong password must not log in";
  t.Line("tester");
  ASSERT_TRUE(t.WaitFor("Password:"));
  t.Line(password);
  ASSERT_TRUE(t.WaitFor("->")) << t.All();
  t.Line("NexTaskShow");
  EXPECT_TRUE(t.WaitFor("NexTeleDaemon")) << t.All();
  // The stack runs: system control shows the services that reported.
  t.Line("mtsysctrlshowservice");
  EXPECT_TRUE(t.WaitFor("m_atServiceInfo[1].Alias = dispatch")) << t.All();
  struct stat st {};
  EXPECT_EQ(stat((dir_ + "/cfg/nimbo/conf/mtcfg.db").c_str(), &st), 0);
  EXPECT_EQ(stat((dir_ + "/state/nimbo/log").c_str(), &st), 0);

  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.output.All();
  EXPECT_NE(program.output.All().find("SIGTERM, stopping"), std::string::npos);
  EXPECT_NE(program.output.All().find("Nimbo_Qen_Mac: stopped"), std::string::npos);
  EXPECT_EQ(program.output.All().find(password), std::string::npos) << "the password was printed";
  // Services that are not linked in yet are logged as not found.
  const std::string log = nimbotest::ReadFile(dir_ + "/state/nimbo/log/mtlog.txt");
  EXPECT_NE(log.find("rest: RestStart/RestStop not found"), std::string::npos) << log;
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
