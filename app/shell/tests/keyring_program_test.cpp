// The program in a bare X session, as a terminal start or ssh -X gives it
// (run it under platform/secret/tests/run_without_bus.sh: no session bus, a
// private Xvfb for the keyring's prompter): the password store's bus is the
// program's own, and it ends with the program with every service it
// started; SIGTERM ends a store call that waits on the keyring's dialog.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "nimbotest/eventually.h"
#include "nimbotest/processes.h"
#include "nimbotest/temp_dir.h"
#include "program_util.h"

namespace {

using shelltest::Program;

constexpr char kPrompter[] = "/usr/libexec/gcr-prompter";

bool PrompterShown(const std::string& mark) {
  for (const std::string& p : nimbotest::MarkedProcesses(mark))
    if (p.find("gcr-prompter") != std::string::npos) return true;
  return false;
}

TEST(KeyringProgram, WithoutASessionBusTheProgramsOwnEndsWithItAndSigtermEndsTheDialog) {
  const char* display = getenv("DISPLAY");
  const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS");
  if (display == nullptr || display[0] == '\0' || (bus != nullptr && bus[0] != '\0'))
    GTEST_SKIP() << "needs an X display and no session bus (run_without_bus.sh)";
  if (access(kPrompter, X_OK) != 0) GTEST_SKIP() << kPrompter << " is not installed";
  const struct {
    const char* drive;
    bool dialog;  // the drive's store call waits on the keyring's dialog; SIGTERM ends it
  } kCases[] = {
      {"keyring", true},
      // Ends by itself, the bus never used.
      {"close", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.drive);
    nimbotest::TempDir tmp("shell-keyring");
    ASSERT_TRUE(tmp.ok());
    const std::string mark = "KEYRING_PROGRAM_MARK=" + std::to_string(getpid()) + "-" + c.drive;
    Program program;
    ASSERT_TRUE(program.Start({"XDG_CONFIG_HOME=" + tmp.path() + "/cfg",
                               "XDG_STATE_HOME=" + tmp.path() + "/state", "HOME=" + tmp.path(),
                               std::string("DISPLAY=") + display,
                               std::string("NIMBO_TEST_DRIVE=") + c.drive, mark},
                              SHELL_TEST_PROGRAM_PATH));
    EXPECT_TRUE(program.output.WaitFor(
        "password store: no session bus; one of the program's own runs until it ends", 20000))
        << program.output.All();
    if (c.dialog) {
      ASSERT_TRUE(nimbotest::Eventually([&] { return PrompterShown(mark); }, 60000))
          << program.output.All();
      kill(program.pid(), SIGTERM);
      const auto sent = std::chrono::steady_clock::now();
      EXPECT_TRUE(program.output.WaitFor("test drive: the password store kept nothing", 30000))
          << program.output.All();
      EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(3));
      EXPECT_EQ(program.Wait(30000), 0) << program.output.All();
    } else {
      EXPECT_EQ(program.Wait(60000), 0) << program.output.All();
    }
    std::vector<std::string> left;
    EXPECT_TRUE(nimbotest::Eventually(
        [&] {
          left = nimbotest::MarkedProcesses(mark);
          return left.empty();
        },
        15000))
        << "still running:\n" << nimbotest::Lines(left) << program.output.All();
    for (const std::string& p : left) kill(std::stoi(p), SIGKILL);
  }
}

}  // namespace
