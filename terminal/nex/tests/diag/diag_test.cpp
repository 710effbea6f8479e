/*
 * Checks the core-file switch, the resource limits, the descriptor listing, the mailbox display
 * and the signal handler setup. The Diag tests call a function and then compare the log text that
 * the fixture captured, in several cases together with what the kernel itself reports. Signal
 * handlers and limits belong to the whole process, so the tests on SIGSEGV and on the open-file
 * limit save the old setting and put it back at the end. The signal handler test needs no log and
 * runs without the fixture.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "log/log_capture.h"
#include "nex/nexdiag.h"
#include "nex/nexlog.h"
#include "nimbotest/temp_dir.h"

namespace {

class Diag : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(session_.ok()); }
  // Declared before capture_, so the log session is there before capturing starts and ends after
  // it.
  LogSession session_;
  LogCapture capture_;
};

// Serves only as a recognisable address to compare; SIGSEGV is never raised here.
void Marker(int) {}

TEST_F(Diag, CoreFileSwitchKeepsTheCoreLimitAndRestoresSigsegv) {
  // A platform start turns the switch on and it stays so after the quit:
  // off first, and back as it was at the end.
  const bool wasOn = NexCoreFileIsOn();
  if (wasOn) NexCoreFileSet(0);
  struct sigaction mine {};
  mine.sa_handler = Marker;
  sigemptyset(&mine.sa_mask);
  struct sigaction saved {};
  // Installed after the switch went off, because switching off puts back a stored SIGSEGV handler
  // and would overwrite Marker.
  sigaction(SIGSEGV, &mine, &saved);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &before), 0);

  EXPECT_EQ(NexCoreFileSet(1), 0);
  EXPECT_TRUE(NexCoreFileIsOn());
  rlimit on{};
  getrlimit(RLIMIT_CORE, &on);
  EXPECT_EQ(on.rlim_cur, before.rlim_cur);  // never raised to unlimited
  EXPECT_EQ(on.rlim_max, before.rlim_max);
  struct sigaction cur {};
  sigaction(SIGSEGV, nullptr, &cur);
  // While the switch is on, SIGSEGV has its default action, the one that can write a core.
  EXPECT_EQ(cur.sa_handler, SIG_DFL);

  // Switching on twice must not store the handler again: it would store SIG_DFL, and the
  // switch-off below could not bring Marker back.
  NexCoreFileSet(1);
  NexCoreFileSet(0);
  EXPECT_FALSE(NexCoreFileIsOn());
  sigaction(SIGSEGV, nullptr, &cur);
  EXPECT_EQ(cur.sa_handler, &Marker);
  // A second switch-off, for its "already disabled" line.
  NexCoreFileSet(0);
  std::string text = capture_.Text();
  EXPECT_NE(text.find("Generate core file enabled\n"), std::string::npos);
  EXPECT_NE(text.find("Generate core file already enabled\n"), std::string::npos);
  EXPECT_NE(text.find("Generate core file disabled\n"), std::string::npos);
  EXPECT_NE(text.find("Generate core file already disabled\n"), std::string::npos);
  // Goes before the switch is turned on again, so that the switch stores the process's own handler
  // and not Marker.
  sigaction(SIGSEGV, &saved, nullptr);
  if (wasOn) NexCoreFileSet(1);
}

TEST_F(Diag, OpenFileLimitIsRaisedNeverLoweredAndTheHardLimitStays) {
  rlimit orig{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &orig), 0);
  // The soft limit cannot go above the hard one, so 320 is out of reach below that.
  if (orig.rlim_max != RLIM_INFINITY && orig.rlim_max < 320) GTEST_SKIP() << "hard limit below 320";
  rlimit low = orig;
  // Starts the soft limit under 320, so the next call really has something to raise. The hard
  // limit is kept, since an ordinary process could not raise it again.
  low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);

  EXPECT_TRUE(NexSetRlimit(8, 320, 320));  // the shell's call: 8 is the open-file limit
  rlimit now{};
  getrlimit(RLIMIT_NOFILE, &now);
  EXPECT_EQ(now.rlim_cur, 320u);
  EXPECT_EQ(now.rlim_max, orig.rlim_max);

  EXPECT_TRUE(NexSetRlimit(NEX_RLIMIT_NOFILE, 100, 100));  // a lower value changes nothing
  getrlimit(RLIMIT_NOFILE, &now);
  EXPECT_EQ(now.rlim_cur, 320u);
  EXPECT_EQ(now.rlim_max, orig.rlim_max);

  // Asking for more than the hard limit raises to it.
  if (orig.rlim_max != RLIM_INFINITY && orig.rlim_max < 0x7FFFFFFF) {
    EXPECT_TRUE(NexSetRlimit(NEX_RLIMIT_NOFILE, 0x7FFFFFFF, 0x7FFFFFFF));
    getrlimit(RLIMIT_NOFILE, &now);
    EXPECT_EQ(now.rlim_cur, orig.rlim_max);
  }
  // An unknown resource number is refused, and the failure is logged with the numbers as given.
  EXPECT_FALSE(NexSetRlimit(99, 1, 1));
  EXPECT_TRUE(capture_.Has("[NexSetRlimit](res:8, cur:320, max:"));
  EXPECT_TRUE(capture_.Has(") success\n"));
  EXPECT_TRUE(capture_.Has("[NexSetRlimit](res:99, cur:1, max:1) failed :"));
  setrlimit(RLIMIT_NOFILE, &orig);
}

TEST_F(Diag, LimitsAreReadAndShownByTheirPlatformNumbers) {
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  u32 cur = 0, max = 0;
  ASSERT_TRUE(NexGetRlimit(NEX_RLIMIT_CORE, &cur, &max));
  // The platform reports 32 bits, so both sides are cut the same way; an unlimited value compares
  // as 0xFFFFFFFF.
  EXPECT_EQ(cur, static_cast<u32>(core.rlim_cur));
  // A missing output pointer makes the call fail, even with a valid resource number.
  EXPECT_FALSE(NexGetRlimit(NEX_RLIMIT_CORE, nullptr, &max));
  EXPECT_FALSE(NexGetRlimit(42, &cur, &max));
  EXPECT_TRUE(NexShowRlimit(NEX_RLIMIT_NOFILE));
  EXPECT_FALSE(NexShowRlimit(-1));
  NexShowRlimitDef();
  std::string text = capture_.Text();
  EXPECT_NE(text.find("{NexGetRlimit](res:4, cur:"), std::string::npos);
  EXPECT_NE(text.find("[NexShowRlimit]get(8) --> cur:"), std::string::npos);
  EXPECT_NE(text.find("[NexShowRlimit]get(-1) failed :"), std::string::npos);
  EXPECT_NE(text.find("[NexShowRlimitDef]RLIMIT_NOFILE:8\n"), std::string::npos);
  EXPECT_NE(text.find("[NexShowRlimitDef]RLIMIT_CORE:4\n"), std::string::npos);
}

TEST_F(Diag, DumpFdHeaderAndInvalidCount) {
  // With a count of 0 the header lines are still written, then the count is refused.
  NexDumpFd(0);
  std::string text = capture_.Text();
  EXPECT_NE(text.find("[nexdumpfd]FD_SETSIZE:1024\n"), std::string::npos);
  EXPECT_NE(text.find("[nexdumpfd]AF_INET:2, AF_INET6:" + std::to_string(AF_INET6) + "\n"),
            std::string::npos);
  EXPECT_NE(text.find("[nexdumpfd]invalid maxnum :0\n"), std::string::npos);
}

TEST_F(Diag, DumpFdDescribesPipesSocketsAndFiles) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // The three bytes stay unread in the pipe, which is where unreadnum:3 below comes from.
  ASSERT_EQ(write(p[1], "abc", 3), 3);
  int s = socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 six{};
  six.sin6_family = AF_INET6;
  six.sin6_addr = in6addr_loopback;
  // A machine without IPv6 fails here; the checks that depend on this socket are then skipped.
  bool v6 = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&six), sizeof(six)) == 0;
  int u[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, u), 0);
  nimbotest::TempDir dir("nexdiag");
  const std::string path = dir.Write("file", "");
  int f = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(f, 0);
  int top = f;
  // A failed socket is -1 and cannot win, since top starts at a valid descriptor.
  for (int fd : {p[0], p[1], s, u[0], u[1]}) top = fd > top ? fd : top;
  // The argument is a count, not the last number: with 9 as the highest descriptor, 10 covers 0 to
  // 9.
  NexDumpFd(top + 1);
  std::string text = capture_.Text();
  char line[64];
  // Numbers are padded to four digits, so descriptor 7 reads (0007).
  snprintf(line, sizeof(line), "\t(%04d)FIFO/pipe(result:0, unreadnum:3)\n", p[0]);
  EXPECT_NE(text.find(line), std::string::npos) << text;
  snprintf(line, sizeof(line), "\t(%04d)regular file\n", f);
  EXPECT_NE(text.find(line), std::string::npos);
  EXPECT_NE(text.find(std::string("\tfilename:") + path + "\n"), std::string::npos);
  EXPECT_NE(text.find("\ttype : SOCK_DGRAM\n"), std::string::npos);
  if (v6) {
    EXPECT_NE(text.find("\ttype : SOCK_STREAM\n"), std::string::npos);
    // Each 16-bit group in hex: ::1 reads 0:0:0:0:0:0:0:1.
    EXPECT_NE(text.find(":0:0:0:0:0:0:0:1@"), std::string::npos) << text;
  }
  EXPECT_NE(text.find("[nexdumpfd][summary]total valid fd nums:"), std::string::npos);
  close(p[0]);
  close(p[1]);
  if (s >= 0) close(s);
  close(u[0]);
  close(u[1]);
  close(f);
  unlink(path.c_str());
}

TEST_F(Diag, DumpFdCountsOnlyOpenDescriptors) {
  int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  // F_DUPFD_CLOEXEC returns the lowest free number from 64 up; closing it leaves a number known to
  // be unused, above the open fd.
  int hole = fcntl(fd, F_DUPFD_CLOEXEC, 64);  // a descriptor number nobody else uses
  ASSERT_GE(hole, 64);
  close(hole);
  // One more than the hole, so that the closed number is still looked at.
  NexDumpFd(hole + 1);
  std::string text = capture_.Text();
  char line[64];
  snprintf(line, sizeof(line), "[nexdumpfd]fstat(%d) fail:", hole);
  EXPECT_NE(text.find(line), std::string::npos);
  snprintf(line, sizeof(line), "[nexdumpfd]fstat(%d) successfully\n", fd);
  EXPECT_NE(text.find(line), std::string::npos);
  // Long listings wait for the queue instead of losing lines.
  snprintf(line, sizeof(line), "[nexdumpfd][debug]fstat(%d)\n", hole);
  EXPECT_NE(text.find(line), std::string::npos);
  EXPECT_NE(text.find("[nexdumpfd][summary]total valid fd nums:"), std::string::npos);
  close(fd);
}

TEST_F(Diag, SwitchesAndMailboxSizes) {
  NexMemCreate(5);
  EXPECT_EQ(NexMemCreateGet(), 5u);
  NexMemCreate(0);
  // Empties the capture so that the comparison sees only what NexMailBoxShow writes.
  capture_.Clear();
  NexMailBoxShow();
  EXPECT_EQ(capture_.Text(), "");  // mailbox creation records no sizes
}

int g_signals = 0;
void Count(int) { g_signals++; }

TEST(SignalHandler, InstallsAndRestores) {
  g_signals = 0;
  EXPECT_EQ(NexSetSignalHandler(Count), 1);
  struct sigaction cur {};
  for (int sig : {SIGINT, SIGTSTP, SIGTERM}) {
    sigaction(sig, nullptr, &cur);
    EXPECT_EQ(cur.sa_handler, &Count) << sig;
  }
  // raise returns only after the handler ran in this thread, so the count can be checked right
  // away.
  raise(SIGTERM);
  EXPECT_EQ(g_signals, 1);
  // Null sets the three signals to their default action, whatever handler was there before the
  // install; the result is 0, against 1 for an install.
  EXPECT_EQ(NexSetSignalHandler(nullptr), 0);
  for (int sig : {SIGINT, SIGTSTP, SIGTERM}) {
    sigaction(sig, nullptr, &cur);
    EXPECT_EQ(cur.sa_handler, SIG_DFL) << sig;
  }
}

}  // namespace
