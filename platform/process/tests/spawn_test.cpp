#include "process/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "nimbotest/files.h"
#include "nimbotest/signals.h"
#include "nimbotest/temp_dir.h"

namespace {

constexpr int kStrayFd = 57;

void OnUsr2(int) {}

unsigned long long SignalSet(pid_t pid, const std::string& name) {
  return nimbotest::SignalSet(nimbotest::ReadFile("/proc/" + std::to_string(pid) + "/status"), name);
}

// A sleeping child started from a thread that blocks the stop signals, while
// this process ignores SIGPIPE, catches SIGUSR2 and holds kStrayFd open
// across exec. posix_spawn returns once the child runs its image, so its
// state can be read from here.
pid_t StartFromADirtyThread(const process::SpawnOptions& options) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction catcher {};
  catcher.sa_handler = &OnUsr2;
  struct sigaction oldPipe {};
  struct sigaction oldUsr2 {};
  sigaction(SIGPIPE, &ignore, &oldPipe);
  sigaction(SIGUSR2, &catcher, &oldUsr2);
  const int null = open("/dev/null", O_RDONLY);
  const int stray = dup2(null, kStrayFd);
  close(null);
  pid_t pid = -1;
  nimbotest::OnAThreadBlockingTheStopSignals([&] {
    std::string sleep = "/bin/sleep", seconds = "600";
    char* argv[] = {&sleep[0], &seconds[0], nullptr};
    if (process::spawn("/bin/sleep", argv, nullptr, &pid, options) != 0) pid = -1;
  });
  close(stray);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  sigaction(SIGUSR2, &oldUsr2, nullptr);
  return pid;
}

TEST(Spawn, TheChildStartsWithNoBlockedOrIgnoredSignalAndNoneOfOurDescriptors) {
  for (bool newSession : {false, true}) {
    SCOPED_TRACE(newSession ? "in a session of its own" : "in our session");
    process::SpawnOptions options;
    options.newSession = newSession;
    const pid_t child = StartFromADirtyThread(options);
    ASSERT_GT(child, 0);
    EXPECT_EQ(SignalSet(child, "SigBlk"), 0u);
    EXPECT_EQ(SignalSet(child, "SigIgn") & ~nimbotest::kLibcSignals, 0u);
    EXPECT_FALSE(
        nimbotest::Exists("/proc/" + std::to_string(child) + "/fd/" + std::to_string(kStrayFd)));
    EXPECT_EQ(getsid(child), newSession ? child : getsid(0));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
}

TEST(Spawn, AnImageThatCannotRunIsTheResult) {
  nimbotest::TempDir tmp("spawn");
  ASSERT_TRUE(tmp.ok());
  const std::string plain = tmp.Write("plain", "not a program\n");
  ASSERT_EQ(chmod(plain.c_str(), 0600), 0);
  struct Case {
    std::string path;
    int rc;
  };
  const Case cases[] = {{tmp.Path("missing"), ENOENT}, {plain, EACCES}};
  for (const Case& c : cases) {
    std::string arg0 = c.path;
    char* argv[] = {&arg0[0], nullptr};
    pid_t pid = -1;
    EXPECT_EQ(process::spawn(c.path.c_str(), argv, nullptr, &pid), c.rc) << c.path;
  }
  pid_t pid = -1;
  EXPECT_EQ(process::spawn("/bin/true", nullptr, nullptr, &pid), EINVAL);
}

TEST(Spawn, StandardOutputGoesWhereTheCallerSaysAndNothingElseOfOursIsInherited) {
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  process::SpawnOptions options;
  options.standardOutput = pipeFds[1];
  std::string sh = "/bin/sh", c = "-c", script = "echo out; ls /proc/self/fd | tr '\\n' ' '";
  char* argv[] = {&sh[0], &c[0], &script[0], nullptr};
  pid_t pid = -1;
  ASSERT_EQ(process::spawn("/bin/sh", argv, nullptr, &pid, options), 0);
  close(pipeFds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    ASSERT_GT(n, 0);
    out.append(buf, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // ls itself holds one more descriptor while it lists them.
  EXPECT_EQ(out, "out\n0 1 2 3 ") << out;
}

TEST(Spawn, AQuietChildReadsAndWritesNothingOfOurs) {
  nimbotest::TempDir tmp("spawn");
  ASSERT_TRUE(tmp.ok());
  const std::string links = tmp.Path("links");
  process::SpawnOptions options;
  options.quiet = true;
  std::string sh = "/bin/sh", c = "-c",
              script = "readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2 | cat >" + links +
                       "; echo lost; echo lost >&2";
  char* argv[] = {&sh[0], &c[0], &script[0], nullptr};
  pid_t pid = -1;
  ASSERT_EQ(process::spawn("/bin/sh", argv, nullptr, &pid, options), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(nimbotest::ReadFile(links), "/dev/null\n/dev/null\n/dev/null\n");
}

// A guard reads the pipe whose writer is its caller, quiet or not.
TEST(Spawn, StandardInputComesFromTheCallersPipeAndWinsOverQuiet) {
  nimbotest::TempDir tmp("spawn");
  ASSERT_TRUE(tmp.ok());
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet" : "not quiet");
    const std::string got = tmp.Path(quiet ? "quiet" : "loud");
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    process::SpawnOptions options;
    options.quiet = quiet;
    options.standardInput = pipeFds[0];
    std::string sh = "/bin/sh", c = "-c", script = "cat >" + got;
    char* argv[] = {&sh[0], &c[0], &script[0], nullptr};
    pid_t pid = -1;
    ASSERT_EQ(process::spawn("/bin/sh", argv, nullptr, &pid, options), 0);
    close(pipeFds[0]);
    ASSERT_EQ(write(pipeFds[1], "line\n", 5), 5);
    // Our end closed, the child reads the end of its input and ends.
    close(pipeFds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(nimbotest::ReadFile(got), "line\n");
  }
}

TEST(Spawn, FindProgramWalksTheAbsoluteEntriesOfPath) {
  nimbotest::TempDir tmp("findprogram");
  ASSERT_TRUE(tmp.ok());
  const std::string tool = tmp.Write("bin/tool", "#!/bin/sh\n");
  ASSERT_EQ(chmod(tool.c_str(), 0700), 0);
  tmp.Write("plain/tool", "not executable\n");
  const char* saved = getenv("PATH");
  const std::string before = saved != nullptr ? saved : "";
  const struct {
    std::string path;
    std::string name;
    std::string found;
  } kRows[] = {
      {"relative:" + tmp.Path("plain") + ":" + tmp.Path("bin"), "tool", tool},
      {tmp.Path("plain"), "tool", ""},
      {tmp.Path("bin"), "bin/tool", ""},
      {tmp.Path("bin"), "", ""},
  };
  for (const auto& r : kRows) {
    setenv("PATH", r.path.c_str(), 1);
    EXPECT_EQ(process::findProgram(r.name), r.found) << r.path << " " << r.name;
  }
  setenv("PATH", "", 1);  // the usual folders
  const std::string sh = process::findProgram("sh");
  EXPECT_TRUE(sh == "/usr/local/bin/sh" || sh == "/usr/bin/sh" || sh == "/bin/sh") << sh;
  setenv("PATH", before.c_str(), 1);
}

}  // namespace
