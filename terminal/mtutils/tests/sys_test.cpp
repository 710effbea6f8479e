// Files, directories, processes, clocks and random values.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mtutils/mtutils.h"
#include "nex/nexclock.h"
#include "test_util.h"

namespace {

// The system-facing helpers run here against real files, child processes and threads. Files live
// in temporary folders, and the clock tests put a manual clock in place of the real one to get
// exact values. The random tests check rules and wide bounds, since the draws can't be foretold.
// Some of them depend on the value drawn just before, so the order of the calls within a test
// matters.
constexpr u32 kExist = MtUtilsErrCode(MTUTILS_ERR_EXIST);
constexpr u32 kFileErr = MtUtilsErrCode(MTUTILS_ERR_FILE);

// Keeps only the permission bits, without the file type. The structure is zeroed first, so a path
// that can't be read gives 0.
mode_t ModeOf(const std::string& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Runs the body with the working directory and umask changed, then restores both.
class InDir {
 public:
  // A umask of 0 lets the tests see the modes the library asks for; with 022, a request for 0777
  // would also end up as 0755.
  explicit InDir(const std::string& dir) : old_mask_(umask(0)) {
    char buf[4096];
    old_ = getcwd(buf, sizeof(buf)) != nullptr ? buf : "/";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~InDir() {
    EXPECT_EQ(chdir(old_.c_str()), 0);
    umask(old_mask_);
  }

 private:
  std::string old_;
  mode_t old_mask_;
};

TEST(MakeDirs, RelativeAndAbsolutePathsLevelByLevel) {
  TempDir tmp;
  {
    // The inner scope ends before the temporary folder is removed, so the process never stands in
    // a deleted directory.
    InDir in(tmp.path());
    ASSERT_EQ(MtMakeDirs("a/b/c"), 0u);
    EXPECT_TRUE(MtIsDirExist("a/b/c"));
    ASSERT_EQ(MtMakeDirs("./d/e/"), 0u);
    EXPECT_TRUE(MtIsDirExist("d/e"));
    EXPECT_EQ(ModeOf("a"), 0755u);
    EXPECT_EQ(ModeOf("a/b/c"), 0755u);
    // An existing path is no failure for the many-level form.
    EXPECT_EQ(MtMakeDirs("a/b"), 0u);
    // The one-level form reports an existing directory with its own code, unlike the many-level
    // form above.
    EXPECT_EQ(MtMakeDir("a"), kExist);
    EXPECT_EQ(MtMakeDir("f"), 0u);
    EXPECT_EQ(ModeOf("f"), 0755u);
    ASSERT_EQ(MtMakeDirsEx("keys/sec", MTUTILS_KEY_DIR_MODE), 0u);
    EXPECT_EQ(ModeOf("keys/sec"), 0700u);
  }
  const std::string abs = tmp.Path("x/y");
  ASSERT_EQ(MtMakeDirs(abs.c_str()), 0u);
  EXPECT_TRUE(MtIsDirExist(abs.c_str()));
}

TEST(MakeDirs, LengthLimitsAndFailures) {
  TempDir tmp;
  std::string base = tmp.path() + "/";
  // 257 characters: refused, nothing created.
  std::string longPath = base + std::string(257 - base.size(), 'L');
  ASSERT_EQ(longPath.size(), 257u);
  EXPECT_EQ(MtMakeDirs(longPath.c_str()), kFileErr);
  EXPECT_FALSE(MtIsDirExist(longPath.substr(0, base.size() + 1).c_str()));
  // Exactly 256 characters without a closing "/": every level, the last included.
  std::string full = base + "m/" + std::string(256 - base.size() - 2, 'n');
  ASSERT_EQ(full.size(), 256u);
  EXPECT_EQ(MtMakeDirs(full.c_str()), 0u);
  EXPECT_TRUE(MtIsDirExist(full.c_str()));

  EXPECT_EQ(MtMakeDirs(nullptr), kFileErr);
  EXPECT_EQ(MtMakeDir(nullptr), 1u);
  EXPECT_EQ(MtMakeDir(""), 1u);
  // A file in the way.
  tmp.Write("plain", "x");
  EXPECT_EQ(MtMakeDirs(tmp.Path("plain/sub").c_str()), kFileErr);
  // The one-level form does not create missing parents.
  EXPECT_EQ(MtMakeDir(tmp.Path("no/such/parent").c_str()), 1u);
}

TEST(Files, CreateRenameRemoveSizeAndModes) {
  TempDir tmp;
  const std::string f = tmp.Path("f.txt");
  ASSERT_EQ(MtCreateFile(f.c_str()), 0u);
  EXPECT_TRUE(MtIsFileExist(f.c_str()));
  tmp.Write("f.txt", "hello");
  // The second call must leave the five bytes written above in place; the size check below proves
  // it.
  EXPECT_EQ(MtCreateFile(f.c_str()), kExist);
  u32 size = 0;
  ASSERT_EQ(MtGetFileSize(f.c_str(), &size), 0u);
  EXPECT_EQ(size, 5u);  // never truncated
  EXPECT_EQ(MtCreateFile(tmp.Path("none/f").c_str()), kFileErr);
  EXPECT_EQ(MtGetFileSize(tmp.Path("none").c_str(), &size), 1u);

  // The second argument is a selector, not a mode: 0 gives 0755 and 1 takes all permissions away.
  EXPECT_EQ(MtChmodFile(f.c_str(), 0), 0u);
  EXPECT_EQ(ModeOf(f), 0755u);
  EXPECT_EQ(MtChmodFile(f.c_str(), 1), 0u);
  EXPECT_EQ(ModeOf(f), 0u);
  EXPECT_EQ(MtChmodFile(tmp.Path("none").c_str(), 0), 1u);

  const std::string g = tmp.Path("g.txt");
  // The file has mode 0 by now, yet renaming and removing it work, because they need rights on the
  // directory and not on the file.
  EXPECT_EQ(MtRenameFile(f.c_str(), g.c_str()), 0u);
  EXPECT_FALSE(MtIsFileExist(f.c_str()));
  EXPECT_EQ(MtRenameFile(f.c_str(), g.c_str()), 1u);
  EXPECT_EQ(MtRemoveFile(g.c_str()), 0u);
  EXPECT_EQ(MtRemoveFile(g.c_str()), 1u);
  EXPECT_FALSE(MtIsFileExist(nullptr));

  char cwd[8];
  // One byte has no room for even "/" and its terminator.
  EXPECT_EQ(MtGetCurDir(cwd, 1), 1u);
  char big[4096];
  EXPECT_EQ(MtGetCurDir(big, sizeof(big)), 0u);

  // A duplicate is closed so that standard output itself stays open. The second close then meets a
  // number that is no longer in use.
  const int fd = dup(1);
  EXPECT_TRUE(MtCloseFile(nullptr, fd));
  EXPECT_FALSE(MtCloseFile(nullptr, fd));
  EXPECT_FALSE(MtCloseFile(nullptr, -1));
}

// Also collects the child, so that no zombie stays behind. Returns -1 when waiting fails or a
// signal ended the child.
int WaitExit(u32 pid) {
  int status = 0;
  if (waitpid(static_cast<pid_t>(pid), &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StartProcess, RunsTheImageItselfWithoutAShell) {
  u32 pid = 0;
  ASSERT_EQ(MtStartProcess("/bin/true", "true", &pid), 0u);
  EXPECT_EQ(WaitExit(pid), 0);
  ASSERT_EQ(MtStartProcess("/bin/false", nullptr, &pid), 0u);
  EXPECT_EQ(WaitExit(pid), 1);

  TempDir tmp;
  const std::string marker = tmp.Path("marker");
  const std::string cmd = "/bin/true; touch " + marker;
  // The whole string is taken as the path of the image, and no such file exists. A shell would
  // have run both commands and created the marker.
  EXPECT_EQ(MtStartProcess(cmd.c_str(), "x", &pid), 1u);
  EXPECT_FALSE(MtIsFileExist(marker.c_str()));
  // A missing image is reported by the call itself, not through the exit code of a child.
  EXPECT_EQ(MtStartProcess(tmp.Path("missing").c_str(), "x", &pid), 1u);
  EXPECT_EQ(MtStartProcess(nullptr, "x", &pid), MtUtilsErrCode(MTUTILS_ERR_ARG));
  EXPECT_EQ(MtStartProcess("", "x", &pid), MtUtilsErrCode(MTUTILS_ERR_ARG));
}

TEST(Clock, TickAndLocalTimeFollowTheReplaceableClock) {
  // The expected fields are in UTC, so the local zone is fixed first; tzset makes the C library
  // read the changed variable.
  setenv("TZ", "UTC", 1);
  tzset();
  // 2021-03-04 05:06:07.890 UTC
  nex::ManualClock clock(5'000'000'000ull, 1614834367'890'123'456ll);
  nex::ScopedClock scope(&clock);
  const u32 t0 = MtGetTick();
  clock.AdvanceMs(1000);
  // 1000 ms make 100 ticks, so a tick lasts 10 ms.
  EXPECT_EQ(MtGetTick() - t0, 100u);

  clock.SetWallNs(1614834367'890'123'456ll);
  TMtLocalTime t{};
  MtGetLocalTime(&t);
  EXPECT_EQ(t.nYear, 2021);
  EXPECT_EQ(t.nMonth, 3);
  EXPECT_EQ(t.nDay, 4);
  EXPECT_EQ(t.nHour, 5);
  EXPECT_EQ(t.nMinute, 6);
  EXPECT_EQ(t.nSecond, 7);
  EXPECT_EQ(t.nMilliSecond, 890);

  // Seconds must be rounded down, not towards zero: -1 ns belongs to second -1 with 999 ms, which
  // is 1969-12-31 23:59:59.999.
  clock.SetWallNs(-1);  // one nanosecond before the epoch
  MtGetLocalTime(&t);
  EXPECT_EQ(t.nYear, 1969);
  EXPECT_EQ(t.nSecond, 59);
  EXPECT_EQ(t.nMilliSecond, 999);
  MtGetLocalTime(nullptr);
}

TEST(SystemInfo, UptimeThreadIdAndErrno) {
  EXPECT_GT(MtGetUpTime(), 0u);
  MtGetIdleTime();
  // On Linux the main thread's id equals the process id; other threads get ids of their own.
  EXPECT_EQ(MtGetThreadId(), static_cast<u32>(getpid()));  // the test's main thread
  u32 other = 0;
  std::thread([&] { other = MtGetThreadId(); }).join();
  EXPECT_NE(other, MtGetThreadId());
  errno = ENOENT;
  EXPECT_EQ(MtGetLastError(), ENOENT);
  EXPECT_TRUE(MtIsLittleEndian());
}

TEST(Random, NeverThePreviousValueAndSmallRanges) {
  EXPECT_EQ(MtGetRandom(0), 0u);
  // Ranges 0 and 1 have 0 as their only answer, so the rule against repeats gives way here. It
  // also leaves 0 as the previous value, which settles the next two draws.
  EXPECT_EQ(MtGetRandom(1), 0u);
  // After a 0 (as in a fresh process) a range of 2 must give 1, then 0.
  EXPECT_EQ(MtGetRandom(2), 1u);
  EXPECT_EQ(MtGetRandom(2), 0u);

  u32 prev = MtGetRandom(3);
  int seen[3] = {0, 0, 0};
  for (int i = 0; i < 3000; i++) {
    const u32 v = MtGetRandom(3);
    ASSERT_LT(v, 3u);
    ASSERT_NE(v, prev);
    seen[v]++;
    prev = v;
  }
  // About 1000 of each value are expected, so a bound of 500 fails only on a clear bias.
  for (int c : seen) EXPECT_GT(c, 500);
  // A previous value outside the new range does not bias anything.
  MtGetRandom(100000);
  EXPECT_LT(MtGetRandom(2), 2u);
}

// A frozen clock once meant equal seeds and equal draws.
TEST(Random, FrozenClockStillGivesFreshValues) {
  nex::ManualClock clock;
  nex::ScopedClock scope(&clock);
  char a[35] = {};
  char b[35] = {};
  // 34 characters are written without a terminator; the zeroed 35th byte lets the arrays be read
  // as strings.
  ASSERT_EQ(MtGetRandomGuid(a), 0u);
  ASSERT_EQ(MtGetRandomGuid(b), 0u);
  EXPECT_NE(std::string(a), std::string(b));
  std::set<u32> values;
  for (int i = 0; i < 50; i++) values.insert(MtGetRandom(1000000));
  EXPECT_GT(values.size(), 40u);
}

TEST(Random, GuidCharactersAndNeighbours) {
  for (int round = 0; round < 200; round++) {
    char g[40];
    // "Z" is no hex digit, so it reveals both a position left unwritten and a write past the 34th.
    memset(g, 'Z', sizeof(g));
    ASSERT_EQ(MtGetRandomGuid(g), 0u);
    EXPECT_EQ(g[34], 'Z');  // no terminator written
    for (int i = 0; i < 34; i++) {
      ASSERT_TRUE((g[i] >= '0' && g[i] <= '9') || (g[i] >= 'a' && g[i] <= 'f')) << g[i];
      if (i > 0) {
        ASSERT_NE(g[i], g[i - 1]);
      }
    }
  }
  EXPECT_EQ(MtGetRandomGuid(nullptr), MtUtilsErrCode(MTUTILS_ERR_ARG));
}

TEST(Random, AGuidFromAGivenGeneratorHasTheSameFormAndFailsWithIt) {
  // Bytes counting up: 240 and above are drawn again, neighbours differ.
  static u8 s_byNext = 0;
  char g[35] = {};
  ASSERT_EQ(0u, MtGetRandomGuidFrom(g, [](u8* p, size_t n) {
              for (size_t i = 0; i < n; i++) p[i] = s_byNext++;
              return 1;
            }));
  for (int i = 1; i < 34; i++) ASSERT_NE(g[i], g[i - 1]);
  EXPECT_EQ('1', g[0]);
  // A generator that returns 0 has failed, and the call passes this on as an error.
  EXPECT_EQ(MtUtilsErrCode(MTUTILS_ERR_ARG), MtGetRandomGuidFrom(g, [](u8*, size_t) { return 0; }));
  EXPECT_EQ(MtUtilsErrCode(MTUTILS_ERR_ARG), MtGetRandomGuidFrom(g, nullptr));
}

TEST(Random, ManyThreadsDraw) {
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; t++) {
    ts.emplace_back([] {
      for (int i = 0; i < 2000; i++) {
        const u32 v = MtGetRandom(7);
        // Other threads draw in between, so a thread can't check for repeats, only the range.
        ASSERT_LT(v, 7u);
      }
    });
  }
  for (auto& t : ts) t.join();
}

TEST(Printf, WritesAtMost255Characters) {
  testing::internal::CaptureStdout();
  MtUtilsPrintf("%s", std::string(300, 'q').c_str());
  MtUtilsPrintf("%s", "");
  MtUtilsPrintf("[%d]", 7);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, std::string(255, 'q') + "[7]");
}

}  // namespace
