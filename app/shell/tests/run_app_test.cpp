// `make run`'s script, with the program's test build in place of the
// program, as on a machine without a desktop: it starts the demo meeting's
// fakes beside the platform's, Xvfb, a session bus and an unlocked keyring
// of its own, the program remembers a password on them without a question,
// a person's projection by the printed demo code reaches cloudsim's media
// peer as real media, and once the run ends, by Ctrl-C, by the window's
// closing or by the program's own quit, no process it started is left and
// its folder is gone; Ctrl-C does so within 3 s in every state of a
// meeting on real media; and a whole session prints only the lines a
// person reads, the rest going to the log folder.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cloudsim_control.h"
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

constexpr const char* kNeeded[] = {"Xvfb", "dbus-daemon", "gnome-keyring-daemon", "setsid"};

// A build folder in dir as the script expects it, with the program's test
// build in the program's place; false when one part could not be made.
bool MakeBuildFolder(const std::string& dir) {
  for (const char* sub : {"/build", "/build/app", "/build/app/shell", "/build/tools",
                          "/build/tools/cloudsim", "/tmp"})
    if (mkdir((dir + sub).c_str(), 0700) != 0) return false;
  return symlink(SHELL_TEST_PROGRAM_PATH, (dir + "/build/app/shell/Nimbo_Qen_Mac").c_str()) == 0 &&
         symlink(SHELL_CLOUDSIM_PATH, (dir + "/build/tools/cloudsim/cloudsim").c_str()) == 0;
}

// The run's environment: no desktop, the folders in dir, the drive, and the
// mark every process of the run inherits.
std::vector<std::string> RunEnv(const std::string& dir, const std::string& drive,
                                const std::string& mark) {
  std::vector<std::string> env = {"HOME=" + dir,
                                  "XDG_CONFIG_HOME=" + dir + "/cfg",
                                  "XDG_STATE_HOME=" + dir + "/state",
                                  "TMPDIR=" + dir + "/tmp",
                                  "QT_QPA_PLATFORM",
                                  "XDG_RUNTIME_DIR",
                                  "NIMBO_TEST_DRIVE=" + drive,
                                  mark};
  // libxkbcommon-x11 hands strndup buffers that are not NUL-terminated,
  // which is allowed; AddressSanitizer's strict string checks would stop
  // the program there.
  if (const char* asan = getenv("ASAN_OPTIONS"))
    env.push_back(std::string("ASAN_OPTIONS=") + asan + ":strict_string_checks=0");
  // The leak checker's count of the suppressions it used is its own line,
  // not the program's; a leak it finds is still reported.
  if (const char* lsan = getenv("LSAN_OPTIONS"))
    env.push_back(std::string("LSAN_OPTIONS=") + lsan + ":print_suppressions=0");
  return env;
}

// A run driven through the steps the test writes to dir/commands, signed in
// as the demo account, on real media; extra holds the test's own settings.
std::vector<std::string> StepsEnv(const std::string& dir, const std::string& mark, const std::string& password,
                                  const std::vector<std::string>& extra = {}) {
  std::vector<std::string> env = RunEnv(dir, "steps", mark);
  for (const std::string& e : std::vector<std::string>{
           "CLOUDSIM_ACCOUNT_PASSWORD=" + password, "NIMBO_TEST_USER=demo", "NIMBO_TEST_PASSWORD=" + password,
           "NIMBO_TEST_COMMANDS=" + dir + "/commands", "NIMBO_RTC_BACKEND=gst"})
    env.push_back(e);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// "<number> <password>" of the cloud meeting the run prints, as a person
// types them; empty when it printed none.
std::string CloudMeetingToJoin(Program& run) {
  const std::string number = "05129000001";
  if (!run.output.WaitFor("run-app: cloud meeting to join: number " + number + ", password ", 30000)) return "";
  return number + " " + run.output.RestOfLine();
}

// No run's folder is left in dir's temporary folder.
void ExpectNoRunFolder(const std::string& dir) {
  DIR* d = opendir((dir + "/tmp").c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> kept;
  while (dirent* e = readdir(d))
    if (std::string(e->d_name).rfind("nimbo-run.", 0) == 0) kept.push_back(e->d_name);
  closedir(d);
  EXPECT_TRUE(kept.empty()) << nimbotest::Lines(kept);
}

TEST(RunApp, WithoutADesktopTheRunHasItsOwnBusAndKeyringAndLeavesNothingBehind) {
  for (const char* needed : kNeeded)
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
    ASSERT_TRUE(MakeBuildFolder(dir));
    const std::string mark = "RUN_APP_TEST_MARK=" + std::to_string(getpid()) + "-" + c.drive;
    std::vector<std::string> env = RunEnv(dir, c.drive, mark);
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
    // The printed way to look at the display takes a picture of the windows
    // on it while the program runs (no ASSERT here: the run must still end).
    if (c.ctrlC) {
      std::smatch m;
      const std::string all = run.output.All();
      const std::regex printed(R"(Xvfb display (:\d+) \((\S+display-picture) :\d+ screen\.png takes)");
      const bool found = std::regex_search(all, m, printed);
      EXPECT_TRUE(found) << all;
      Program picture;
      const std::string png = dir + "/screen.png";
      if (found && picture.Start({}, m[2].str().c_str(), {m[1].str(), png})) {
        EXPECT_EQ(picture.Wait(30000), 0) << picture.output.All();
        EXPECT_TRUE(std::regex_search(picture.output.All(), std::regex("display-picture: [1-9][0-9]* windows in ")))
            << picture.output.All();
        std::ifstream file(png, std::ios::binary);
        std::string head(8, '\0');
        file.read(&head[0], 8);
        EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
      } else {
        ADD_FAILURE() << "display-picture did not start";
      }
    }
    if (c.ctrlC) kill(-run.pid(), SIGINT);
    EXPECT_EQ(run.Wait(60000), 0) << run.output.All();
    if (projects) {
      EXPECT_TRUE(run.output.WaitFor(" frames in all", 10000)) << run.output.All();
    }

    const std::vector<std::string> left = nimbotest::MarkedProcessesLeft(mark, 30000);
    EXPECT_TRUE(left.empty()) << "still running:\n" << nimbotest::Lines(left) << run.output.All();
    ExpectNoRunFolder(dir);
  }
}

// Ctrl-C on `make run`'s terminal, in each state a person leaves the
// program in, on real media: the program, cloudsim, Xvfb, the bus and the
// keyring are all gone within 3 s, and so is the run's folder.
TEST(RunApp, CtrlCEndsTheRunAndAllItStartedWithinThreeSecondsInEveryState) {
  for (const char* needed : kNeeded)
    if (!Installed(needed)) GTEST_SKIP() << needed << " is not installed";
  struct Case {
    const char* state;
    std::vector<std::string> steps;  // "<join>" is the join with the run's meeting
    bool holdTheJoin;                // the media server leaves the join's offer unanswered
  } const cases[] = {
      {"on the main panel", {}, false},
      {"on the entering screen", {"enter <join>"}, true},
      {"in the meeting", {"join <join>"}, false},
      {"after the meeting", {"join <join>", "leave"}, false},
  };
  const std::string password = "Pw-run-app-4";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Every instruction of the program, cloudsim and the script's helpers
  // runs under the checker, several times slower.
  constexpr int kStopMs = 3 * 3000;
#else
  constexpr int kStopMs = 3000;
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    nimbotest::TempDir tmp("shell-run-app");
    ASSERT_TRUE(tmp.ok());
    const std::string dir = tmp.path();
    ASSERT_TRUE(MakeBuildFolder(dir));
    const std::string mark = "RUN_APP_TEST_MARK=" + std::to_string(getpid()) + "-steps";
    const std::string commands = dir + "/commands";
    ASSERT_TRUE(nimbotest::WriteFile(commands, ""));
    std::vector<std::string> env = StepsEnv(dir, mark, password);
    // This test times the stop. The leak checker's scan of the program's
    // heap at exit is the checker's own cost, not the stop's; the journeys
    // check the same program's leaks.
    for (std::string& e : env)
      if (e.rfind("ASAN_OPTIONS=", 0) == 0) e += ":detect_leaks=0";
    Program run;
    ASSERT_TRUE(run.Start(env, "/usr/bin/setsid", {SHELL_RUN_APP_PATH, dir + "/build"}));
    // The meeting and cloudsim's control routes, as the run prints them.
    const std::string join = CloudMeetingToJoin(run);
    ASSERT_FALSE(join.empty()) << run.output.All();
    ASSERT_TRUE(run.output.WaitFor("curl --cacert ", 30000)) << run.output.All();
    std::map<std::string, std::string> control;
    {
      const std::string rest = run.output.RestOfLine();
      control["ca_file"] = rest.substr(0, rest.find(' '));
      const size_t at = rest.find("https://127.0.0.1:");
      ASSERT_NE(at, std::string::npos) << rest;
      control["port"] = std::to_string(std::stoi(rest.substr(at + 18)));
    }
    ASSERT_TRUE(run.output.WaitFor("test drive: ready for steps", 120000)) << run.output.All();
    const int64_t invites = shelltest::CountIn(
        shelltest::Control(control, "GET", "/control/cloud-meeting/media"), "invites");
    if (c.holdTheJoin) {
      EXPECT_EQ(shelltest::Control(control, "POST", "/control/cloud-meeting/hold-next-invite"),
                "200 held\n");
    }
    int n = 0;
    for (std::string step : c.steps) {
      const size_t at = step.find("<join>");
      if (at != std::string::npos) step.replace(at, 6, join);
      {
        std::ofstream out(commands, std::ios::app);
        out << step << "\n";
      }
      ASSERT_TRUE(run.output.WaitFor("test drive: step " + std::to_string(++n) + " ", 90000))
          << run.output.All();
      const std::string done = run.output.RestOfLine();
      ASSERT_EQ(done.find("failed"), std::string::npos) << step << ": " << done;
    }
    if (c.holdTheJoin) {
      // The offer is out and unanswered: the connection waits with its
      // streams held back.
      EXPECT_TRUE(nimbotest::Eventually(
          [&] {
            run.output.Drain(0);
            return shelltest::CountIn(
                       shelltest::Control(control, "GET", "/control/cloud-meeting/media"),
                       "invites") > invites;
          },
          30000));
    }
    const auto pressed = std::chrono::steady_clock::now();
    kill(-run.pid(), SIGINT);
    EXPECT_EQ(run.Wait(kStopMs), 0) << run.output.All();
    std::vector<std::string> left;
    EXPECT_TRUE(nimbotest::Eventually(
        [&] {
          left = nimbotest::MarkedProcesses(mark);
          return left.empty();
        },
        nimbotest::MsLeft(pressed + std::chrono::milliseconds(kStopMs))))
        << "still running " << kStopMs << " ms after Ctrl-C:\n"
        << nimbotest::Lines(left) << run.output.All();
    for (const std::string& p : left) kill(std::stoi(p), SIGKILL);
    ExpectNoRunFolder(dir);
  }
}

// A program that does not stop within the run's wait after Ctrl-C (a busy
// machine) is killed, and the run still takes down all it started and its
// folder: its stop goes on past the steps that find nothing left to stop.
TEST(RunApp, AProgramKilledForItsSlowStopStillLeavesNothingBehind) {
  for (const char* needed : kNeeded)
    if (!Installed(needed)) GTEST_SKIP() << needed << " is not installed";
  nimbotest::TempDir tmp("shell-run-app");
  ASSERT_TRUE(tmp.ok());
  const std::string dir = tmp.path();
  ASSERT_TRUE(MakeBuildFolder(dir));
  // In the program's place: one that outlasts every stop signal.
  const std::string program = dir + "/build/app/shell/Nimbo_Qen_Mac";
  ASSERT_EQ(unlink(program.c_str()), 0);
  ASSERT_TRUE(nimbotest::WriteFile(
      program, "#!/bin/sh\ntrap '' INT TERM\necho 'stand-in: started'\nwhile :; do sleep 0.1; done\n"));
  ASSERT_EQ(chmod(program.c_str(), 0700), 0);
  const std::string mark = "RUN_APP_TEST_MARK=" + std::to_string(getpid()) + "-slow-stop";
  Program run;
  ASSERT_TRUE(run.Start(RunEnv(dir, "none", mark), "/usr/bin/setsid", {SHELL_RUN_APP_PATH, dir + "/build"}));
  ASSERT_TRUE(run.output.WaitFor("stand-in: started", 60000)) << run.output.All();
  kill(-run.pid(), SIGINT);
  EXPECT_EQ(run.Wait(30000), 128 + SIGKILL) << run.output.All();
  EXPECT_NE(run.output.All().find("run-app: the program ended with status 137"), std::string::npos)
      << run.output.All();
  const std::vector<std::string> left = nimbotest::MarkedProcessesLeft(mark, 30000);
  EXPECT_TRUE(left.empty()) << "still running:\n" << nimbotest::Lines(left) << run.output.All();
  ExpectNoRunFolder(dir);
}

// What a person reads on `make run`'s terminal: the script's lines, the
// program's own (where it logs, its start and stop, the stack's, the
// console's and the media's state, the settings it could not use), the
// frame counts of cloudsim's media peers, and the test build's own drive.
struct PersonLine {
  const char* what;
  const char* pattern;
};
constexpr PersonLine kPersonLines[] = {
    {"the script", R"(^run-app: .+$)"},
    {"the program's start, stop and log", R"(^Nimbo_Qen_Mac: .+$)"},
    {"the stack", R"(^stack: .+$)"},
    {"the console", R"(^console: .+$)"},
    {"the media backend", R"(^media: RTC backend \w+$)"},
    {"the access point and CA", R"(^platform: .+$)"},
    {"settings that could not be used", R"(^(log|settings|projection|network|password store): .+$)"},
    {"cloudsim's media peers", R"(^cloudsim: the (meeting's )?media peer decoded \d+ frames( in all)?$)"},
    {"the test drive", R"(^test drive: .+$)"},
};

std::vector<std::string> NotForThePerson(const std::string& output) {
  std::vector<std::regex> patterns;
  for (const PersonLine& p : kPersonLines) patterns.emplace_back(p.pattern);
  std::vector<std::string> others;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    bool known = false;
    for (const std::regex& r : patterns) known = known || std::regex_match(line, r);
    if (!known) others.push_back(line);
  }
  return others;
}

size_t LinesWith(const std::string& text, const std::string& part) {
  size_t n = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) n += line.find(part) != std::string::npos ? 1 : 0;
  return n;
}

// A whole session under `make run`'s script, on real media, as a person
// has it: sign-in, the demo meeting joined by its printed number and
// password and left, a projection by the printed code, Ctrl-C. Standard
// output and error carry only the person's lines, the stop is told once
// and the program ends once; the developers' lines (the stack's traces,
// the HTTP client's, the shell's log) are in the log file instead.
TEST(RunApp, AWholeSessionPrintsOnlyThePersonsLines) {
  for (const char* needed : kNeeded)
    if (!Installed(needed)) GTEST_SKIP() << needed << " is not installed";
  const std::string password = "Pw-run-app-5";
  const std::string code = "QX4M";
  nimbotest::TempDir tmp("shell-run-app");
  ASSERT_TRUE(tmp.ok());
  const std::string dir = tmp.path();
  ASSERT_TRUE(MakeBuildFolder(dir));
  const std::string mark = "RUN_APP_TEST_MARK=" + std::to_string(getpid()) + "-session";
  const std::string commands = dir + "/commands";
  ASSERT_TRUE(nimbotest::WriteFile(commands, ""));
  const std::vector<std::string> env = StepsEnv(dir, mark, password, {"CLOUDSIM_PROJECTION_CODE=" + code});
  Program run;
  ASSERT_TRUE(run.Start(env, "/usr/bin/setsid", {SHELL_RUN_APP_PATH, dir + "/build"}));
  const std::string join = CloudMeetingToJoin(run);
  ASSERT_FALSE(join.empty()) << run.output.All();
  ASSERT_TRUE(run.output.WaitFor("test drive: ready for steps", 120000)) << run.output.All();
  // Each step, and before the next what its media brought: the program's
  // camera decoded by the meeting's peer, its screen by the projection's.
  const struct {
    std::string step;
    const char* media;
  } steps[] = {
      {"join " + join, "cloudsim: the meeting's media peer decoded "},
      {"leave", nullptr},
      {"project " + code, "cloudsim: the media peer decoded "},
      {"stop-projecting", nullptr},
  };
  int n = 0;
  for (const auto& s : steps) {
    {
      std::ofstream out(commands, std::ios::app);
      out << s.step << "\n";
    }
    ASSERT_TRUE(run.output.WaitFor("test drive: step " + std::to_string(++n) + " ", 120000))
        << run.output.All();
    const std::string done = run.output.RestOfLine();
    ASSERT_EQ(done.find("failed"), std::string::npos) << s.step << ": " << done;
    if (s.media != nullptr) {
      ASSERT_TRUE(run.output.WaitFor(s.media, 60000)) << run.output.All();
    }
  }
  kill(-run.pid(), SIGINT);
  EXPECT_EQ(run.Wait(60000), 0) << run.output.All();
  std::vector<std::string> left;
  EXPECT_TRUE(nimbotest::Eventually(
      [&] {
        left = nimbotest::MarkedProcesses(mark);
        return left.empty();
      },
      30000))
      << nimbotest::Lines(left);
  for (const std::string& p : left) kill(std::stoi(p), SIGKILL);

  const std::string& output = run.output.All();
  const std::vector<std::string> others = NotForThePerson(output);
  EXPECT_TRUE(others.empty()) << "not for the person:\n" << nimbotest::Lines(others);
  EXPECT_EQ(LinesWith(output, ", stopping"), 1u) << output;
  EXPECT_EQ(LinesWith(output, "Nimbo_Qen_Mac: stopped"), 1u) << output;
  // The developers' lines went to the log file, from the stack, the shell
  // and the HTTP client of the projection's code lookup.
  const std::string log = nimbotest::ReadFile(dir + "/state/nimbo/log/stdout.txt");
  for (const char* part : {"HandleMsg:", "applicationDidFinishLaunching", "pchbuf="})
    EXPECT_NE(log.find(part), std::string::npos) << part;
  EXPECT_EQ(LinesWith(log, "applicationWillTerminate"), 1u);
  // A normal session logs no error of ours and reads every box as the kind
  // it holds.
  std::vector<std::string> errors;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("[platform] error: ", 0) == 0 || (line.find("value: ") != std::string::npos &&
                                                     line.find(", refused") != std::string::npos))
      errors.push_back(line);
  EXPECT_TRUE(errors.empty()) << nimbotest::Lines(errors);
}

}  // namespace
