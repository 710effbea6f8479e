// `make run`'s script, with the program's test build in place of the
// program, as on a machine without a desktop: it starts the demo meeting's
// fakes beside the platform's, Xvfb, a session bus and an unlocked keyring
// of its own, the program remembers a password on them without a question,
// a person's projection by the printed demo code reaches cloudsim's media
// peer as real media, and once the run ends, by Ctrl-C, by the window's
// closing or by the program's own quit, no process it started is left and
// its folder is gone.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/processes.h"
#include "nimbotest/temp_dir.h"
#include "program_util.h"

namespace {

using shelltest::Program;

bool Installed(const char* program) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
    if (access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
  return false;
}

TEST(RunApp, WithoutADesktopTheRunHasItsOwnBusAndKeyringAndLeavesNothingBehind) {
  for (const char* needed : {"Xvfb", "dbus-daemon", "gnome-keyring-daemon", "setsid"})
    if (!Installed(needed)) GTEST_SKIP() << needed << " is not installed";
  struct Case {
    const char* drive;
    const char* driveSays;
    bool ctrlC;  // else the program ends by itself
  } const cases[] = {
      {"keyring", "test drive: the password store kept the password", true},
      {"close", "test drive: closing the login window", false},
      {"projection", "test drive: projection stopped, the panel says 投屏", false},
  };
  // The account's password and the room's code the run prints, given
  // beforehand so that the drive can type them.
  const std::string password = "Pw-run-app-3";
  const std::string code = "HY7K";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    const bool projects = std::string(c.drive) == "projection";
    nimbotest::TempDir tmp("shell-run-app");
    ASSERT_TRUE(tmp.ok());
    const std::string dir = tmp.path();
    // A build folder as the script expects it.
    for (const char* sub : {"/build", "/build/app", "/build/app/shell", "/build/tools",
                            "/build/tools/cloudsim", "/tmp"})
      ASSERT_EQ(mkdir((dir + sub).c_str(), 0700), 0);
    ASSERT_EQ(symlink(SHELL_TEST_PROGRAM_PATH, (dir + "/build/app/shell/Nimbo_Qen_Mac").c_str()),
              0);
    ASSERT_EQ(symlink(SHELL_CLOUDSIM_PATH, (dir + "/build/tools/cloudsim/cloudsim").c_str()), 0);
    const std::string mark = "RUN_APP_TEST_MARK=" + std::to_string(getpid()) + "-" + c.drive;

    std::vector<std::string> env = {"HOME=" + dir,
                                    "XDG_CONFIG_HOME=" + dir + "/cfg",
                                    "XDG_STATE_HOME=" + dir + "/state",
                                    "TMPDIR=" + dir + "/tmp",
                                    "QT_QPA_PLATFORM",
                                    "XDG_RUNTIME_DIR",
                                    std::string("NIMBO_TEST_DRIVE=") + c.drive,
                                    mark};
    const std::string hold = dir + "/stop-now";
    if (projects) {
      // The program's own backend, which the test build leaves to a setting.
      for (const std::string& e : std::vector<std::string>{
               "CLOUDSIM_ACCOUNT_PASSWORD=" + password, "CLOUDSIM_PROJECTION_CODE=" + code,
               "NIMBO_TEST_USER=demo", "NIMBO_TEST_PASSWORD=" + password,
               "NIMBO_TEST_PROJECTION_CODE=" + code, "NIMBO_TEST_PROJECTION_HOLD=" + hold,
               "NIMBO_RTC_BACKEND=gst"})
        env.push_back(e);
    }
    // libxkbcommon-x11 hands strndup buffers that are not NUL-terminated,
    // which is allowed; AddressSanitizer's strict string checks would stop
    // the program there.
    if (const char* asan = getenv("ASAN_OPTIONS"))
      env.push_back(std::string("ASAN_OPTIONS=") + asan + ":strict_string_checks=0");
    Program run;
    // Its own session and process group, as a terminal's foreground job.
    ASSERT_TRUE(run.Start(env, "/usr/bin/setsid", {SHELL_RUN_APP_PATH, dir + "/build"}));
    // The cloud meeting a person joins by number, with this run's password,
    // and how to push an invitation or a will-end notice to it.
    EXPECT_TRUE(
        run.output.WaitFor("run-app: cloud meeting to join: number 05129000001, password ", 30000))
        << run.output.All();
    EXPECT_TRUE(run.output.WaitFor("/control/cloud-meeting/invite", 30000)) << run.output.All();
    EXPECT_TRUE(run.output.WaitFor("run-app: demo meeting: domain 127.0.0.1:", 30000))
        << run.output.All();
    EXPECT_TRUE(
        run.output.WaitFor("run-app: demo projection code " + (projects ? code + " " : ""), 30000))
        << run.output.All();
    EXPECT_TRUE(run.output.WaitFor("run-app: no display; the windows open on Xvfb display", 30000))
        << run.output.All();
    EXPECT_TRUE(
        run.output.WaitFor("run-app: a session bus and an unlocked keyring of this run", 30000))
        << run.output.All();
    if (projects) {
      // The screen goes to cloudsim's peer, which tells each hundred frames.
      EXPECT_TRUE(run.output.WaitFor("test drive: holding the projection", 120000))
          << run.output.All();
      EXPECT_TRUE(run.output.WaitFor("cloudsim: the media peer decoded ", 60000))
          << run.output.All();
      EXPECT_TRUE(nimbotest::WriteFile(hold, "stop\n"));
    }
    EXPECT_TRUE(run.output.WaitFor(c.driveSays, 60000)) << run.output.All();
    if (c.ctrlC) kill(-run.pid(), SIGINT);
    EXPECT_EQ(run.Wait(60000), 0) << run.output.All();
    if (projects) {
      EXPECT_TRUE(run.output.WaitFor(" frames in all", 10000)) << run.output.All();
    }

    std::vector<std::string> left;
    const bool none = nimbotest::Eventually(
        [&] {
          left = nimbotest::MarkedProcesses(mark);
          return left.empty();
        },
        30000);
    EXPECT_TRUE(none) << "still running:\n" << nimbotest::Lines(left) << run.output.All();
    for (const std::string& p : left) kill(std::stoi(p), SIGKILL);
    DIR* d = opendir((dir + "/tmp").c_str());
    ASSERT_NE(d, nullptr);
    std::vector<std::string> kept;
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind("nimbo-run.", 0) == 0) kept.push_back(e->d_name);
    closedir(d);
    EXPECT_TRUE(kept.empty()) << nimbotest::Lines(kept);
  }
}

}  // namespace
