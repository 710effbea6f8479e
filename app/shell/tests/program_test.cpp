// The built program: started with private configuration and state folders,
// the windows offscreen, the terminal stack up on them, the console off at
// the start; the program's test build ticks the settings window's telnet
// box, and the console is then logged in to over loopback; stopped by a
// signal.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/signals.h"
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
  // For the test build, which then ticks the settings window's telnet box.
  std::vector<std::string> TelnetEnv() const {
    std::vector<std::string> env = Env();
    env.push_back("NIMBO_TEST_DRIVE=telnet");
    return env;
  }
  nimbotest::TempDir tmp_{"shell-program"};
  std::string dir_;
  std::string conf_;
};

TEST_F(ProgramTest, LogsInThroughTheConsoleWithTheFileCredentialsAndStopsOnSigterm) {
  const std::string password = "Pw4-" + std::to_string(getpid());
  WriteConf("user=tester\npassword=" + password + "\n", 0600);
  Program program;
  ASSERT_TRUE(program.Start(TelnetEnv(), SHELL_TEST_PROGRAM_PATH));
  ASSERT_TRUE(program.output.WaitFor("stack: started", 20000)) << program.output.All();
  // Off at the start, with the credentials known; on once the box is ticked.
  ASSERT_TRUE(program.output.WaitFor("console: off; credentials from " + conf_)) << program.output.All();
  ASSERT_TRUE(program.output.WaitFor("test drive: ticking the settings window's telnet box")) << program.output.All();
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
  EXPECT_EQ(nimbotest::ReadFile(dir_ + "/state/nimbo/log/stdout.txt").find(password), std::string::npos);
  EXPECT_TRUE(t.WaitClosed(3000));
}

// The shipped program keeps the console off even with credentials: none of
// its listeners greets with the console's prompt.
TEST_F(ProgramTest, TheConsoleIsOffAtTheStartWithCredentials) {
  WriteConf("user=tester\npassword=Pw5-" + std::to_string(getpid()) + "\n", 0600);
  Program program;
  ASSERT_TRUE(program.Start(Env()));
  ASSERT_TRUE(program.output.WaitFor("stack: started", 20000)) << program.output.All();
  ASSERT_TRUE(program.output.WaitFor("console: off; credentials from " + conf_)) << program.output.All();
  // Printed by the main thread, before or after the stack's lines.
  ASSERT_TRUE(nimbotest::Eventually([&] {
    program.output.Drain(5);
    return program.output.All().find("Nimbo_Qen_Mac: started") != std::string::npos;
  })) << program.output.All();
  program.output.Drain(500);
  const std::vector<unsigned> ports = shelltest::ListeningPorts(program.pid());
  EXPECT_FALSE(ports.empty()) << "the data-share store and the port allocator listen";
  for (unsigned port : ports) {
    TelnetClient t;
    if (!t.Connect(port)) continue;
    EXPECT_FALSE(t.WaitFor("Username:", 300)) << "port " << port << " is the console";
  }
  EXPECT_EQ(program.output.All().find("console: telnet 127.0.0.1"), std::string::npos) << program.output.All();
  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.output.All();
}

// The test build ticks the box; without usable credentials the console
// stays off all the same.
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
    ASSERT_TRUE(program.Start(TelnetEnv(), SHELL_TEST_PROGRAM_PATH));
    ASSERT_TRUE(program.output.WaitFor("console: off", 20000)) << program.output.All();
    ASSERT_TRUE(program.output.WaitFor("test drive: ticking the settings window's telnet box", 20000)) << program.output.All();
    ASSERT_TRUE(program.output.WaitFor("no user name and password are configured for the debug console"))
        << program.output.All();
    program.output.Drain(300);
    const std::string& out = program.output.All();
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_NE(out.find("NIMBO_CONSOLE_PASSWORD=<password>"), std::string::npos) << out;
    EXPECT_NE(out.find(conf_), std::string::npos) << out;
    EXPECT_EQ(out.find("telnet 127.0.0.1"), std::string::npos) << out;
    EXPECT_EQ(program.Stop(SIGINT), 0) << program.output.All();
    EXPECT_EQ(program.output.All().find("Visible1"), std::string::npos);
  }
}

// Standard output carries the program's own lines; the stack's traces (the
// console's, the platform's start and stop, the bus events') go to the log
// folder's "stdout.txt", or back to standard output with NIMBO_LOG_STDOUT=1.
TEST_F(ProgramTest, TheStacksTracesGoToTheLogFolderUnlessStandardOutputIsAskedFor) {
  const std::string file = dir_ + "/state/nimbo/log/stdout.txt";
  for (bool toStdout : {false, true}) {
    SCOPED_TRACE(toStdout ? "NIMBO_LOG_STDOUT=1" : "NIMBO_LOG_STDOUT unset");
    unlink(file.c_str());
    std::vector<std::string> env = Env();
    if (toStdout) env.push_back("NIMBO_LOG_STDOUT=1");
    Program program;
    ASSERT_TRUE(program.Start(env));
    ASSERT_TRUE(program.output.WaitFor("console: off", 20000)) << program.output.All();
    EXPECT_EQ(program.Stop(SIGTERM), 0) << program.output.All();
    const std::string out = program.output.All();
    const std::string traces = nimbotest::ReadFile(file);
    // The person's lines stay where they were.
    for (const char* own : {"stack: started", "Nimbo_Qen_Mac: started", "Nimbo_Qen_Mac: stopped"})
      EXPECT_NE(out.find(own), std::string::npos) << own << "\n" << out;
    const std::string& shown = toStdout ? out : traces;
    const std::string& clean = toStdout ? traces : out;
    for (const char* trace : {"[nex]timebase(", "Nex telSvr: ", "Nex: Nex quit success!"}) {
      EXPECT_NE(shown.find(trace), std::string::npos) << trace << "\n" << shown;
      EXPECT_EQ(clean.find(trace), std::string::npos) << trace << "\n" << clean;
    }
    EXPECT_EQ(clean.find("HandleMsg:"), std::string::npos) << clean;
    EXPECT_EQ(out.find("traces in " + file) != std::string::npos, !toStdout) << out;
  }
}

// Only the signal waiter keeps the stop signals blocked; the program's other
// threads, and so what they start (here the desktop's handler of a link),
// have them open. The handler is a stand-in xdg-open that writes its own
// signal sets.
TEST_F(ProgramTest, ProgramsItStartsInheritNoBlockedOrIgnoredSignal) {
  using nimbotest::SignalBit;
  using nimbotest::SignalSet;
  const std::string sets = dir_ + "/handler-status";
  const std::string script = tmp_.Write("bin/xdg-open", nimbotest::SignalReportScript(sets));
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  std::vector<std::string> env = Env();
  env.push_back("NIMBO_TEST_DRIVE=link");
  env.push_back("PATH=" + dir_ + "/bin:/usr/bin:/bin");
  Program program;
  ASSERT_TRUE(program.Start(env, SHELL_TEST_PROGRAM_PATH));
  ASSERT_TRUE(program.output.WaitFor("test drive: opening the help page", 30000)) << program.output.All();
  ASSERT_TRUE(nimbotest::Eventually([&] { return nimbotest::Exists(sets); }, 20000)) << program.output.All();
  const std::string handler = nimbotest::ReadFile(sets);
  EXPECT_EQ(handler.rfind("1\nhttps://www.nimbo.example/help\n", 0), 0u) << handler;
  EXPECT_EQ(SignalSet(handler, "SigBlk"), 0u) << handler;
  // SIGPIPE, which the program ignores, is not ignored there.
  EXPECT_EQ(SignalSet(handler, "SigIgn") & ~nimbotest::kLibcSignals, 0u) << handler;

  // The threads the stack, Qt and the libraries started: none blocks a stop
  // signal but the libraries' own workers that block every signal and start
  // nothing. (The waiter, inside sigwait, shows them open too.)
  const std::string tasks = "/proc/" + std::to_string(program.pid()) + "/task";
  DIR* d = opendir(tasks.c_str());
  ASSERT_NE(d, nullptr);
  const unsigned long long everyStandard = (SignalBit(32) - 1) & ~(SignalBit(SIGKILL) | SignalBit(SIGSTOP));
  int threads = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string status = nimbotest::ReadFile(tasks + "/" + e->d_name + "/status");
    const unsigned long long blocked = SignalSet(status, "SigBlk");
    if (status.empty() || (blocked & everyStandard) == everyStandard) continue;
    threads++;
    EXPECT_EQ(blocked & (SignalBit(SIGINT) | SignalBit(SIGTERM)), 0u) << status.substr(0, status.find('\n'));
  }
  closedir(d);
  EXPECT_GT(threads, 10);
  EXPECT_EQ(program.Stop(SIGTERM), 0) << program.output.All();
}

// A test that is killed (a timeout, Ctrl-C on a benchmark) takes what it
// started with it: a program or a fake left serving would load the machine
// under every test after it. The test program plays the killed test itself.
constexpr char kStarterSetting[] = "NIMBO_TEST_PROGRAM_STARTER";

TEST(ProgramStart, WhatATestStartedEndsWhenTheTestIsKilled) {
  if (getenv(kStarterSetting) != nullptr) {
    // The starter: a long sleep started, then killed by the test above it.
    Program sleeper;
    ASSERT_TRUE(sleeper.Start({}, "/bin/sleep", {"600"}));
    std::printf("sleeper %d\n", static_cast<int>(sleeper.pid()));
    std::fflush(stdout);
    pause();
    return;
  }
  Program starter;
  ASSERT_TRUE(starter.Start({std::string(kStarterSetting) + "=1"}, "/proc/self/exe",
                            {"--gtest_filter=ProgramStart.WhatATestStartedEndsWhenTheTestIsKilled"}));
  ASSERT_TRUE(starter.output.WaitFor("sleeper ", 30000)) << starter.output.All();
  const pid_t sleeper = static_cast<pid_t>(std::strtol(starter.output.RestOfLine().c_str(), nullptr, 10));
  ASSERT_GT(sleeper, 0);
  ASSERT_EQ(starter.Stop(SIGKILL), 128 + SIGKILL);
  // Gone, or a zombie nobody reaps: either has ended.
  const auto ended = [&] {
    const std::string stat = nimbotest::ReadFile("/proc/" + std::to_string(sleeper) + "/stat");
    const size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0);
  };
  EXPECT_TRUE(nimbotest::Eventually(ended, 30000));
  if (!ended()) kill(sleeper, SIGKILL);
}

TEST(ProgramStart, APathThatDoesNotRunIsNoStart) {
  Program program;
  EXPECT_FALSE(program.Start({}, "/nonexistent/nimbo-program"));
  EXPECT_FALSE(program.Running());
}

}  // namespace
