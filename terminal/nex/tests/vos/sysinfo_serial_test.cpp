/*
 * Checks the processor, memory and disk figures, the serial port calls and the small string
 * helpers, mostly against inputs the tests control. Statistics come from temporary files in the
 * layout of /proc, and a pseudo terminal plays the serial line, with the test holding the far end.
 * The path settings and the processor state outlive a test, so the tests that change them put them
 * back. A manual clock moves the time between processor samples, while the serial timeouts run in
 * real time.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "log/log_capture.h"
#include "nex/nexclock.h"
#include "nex/nexshow.h"
#include "nex/nexvos.h"
#include "nexvos/nexvos_internal.h"
#include "nimbotest/temp_dir.h"

namespace {

// A file whose contents a test can replace while its path stays the same, so a path setting made
// once stays good. dir_ is declared before path_ because members are built in that order and the
// path is made inside the directory.
class TempFile {
 public:
  TempFile() : path_(dir_.Write("info", "")) { EXPECT_TRUE(dir_.ok()); }
  void Write(const std::string& text) {
    // Mode "w" empties the file first, so nothing of an earlier text remains. A failed assertion
    // below leaves this method, not the calling test.
    FILE* f = fopen(path_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
  }
  const char* path() const { return path_.c_str(); }

 private:
  nimbotest::TempDir dir_{"nexvos"};
  std::string path_;
};

class CpuInfo : public testing::Test {
 protected:
  // The counters and the last sample are shared by the tests; without the reset a first call might
  // not be a first sample.
  void SetUp() override { NexCpuStateReset(); }
  void TearDown() override {
    // The test's own TempFile is gone by now, so its path must not stay set.
    NexCpuStatPathSet(nullptr);
    NexCpuStateReset();
  }
};

TEST_F(CpuInfo, IdleShareBetweenSamplesAndShortIntervals) {
  nex::ManualClock manual;
  nex::ScopedClock scope(&manual);
  TempFile stat;
  // Idle is the fourth number and the total takes the first four: 100 + 0 + 100 + 800 = 1000. With
  // the two fives it would be 1010, and the share computed below would come to 34 instead of 33.
  // The intr line in front has to be passed over.
  stat.Write("intr 1 2 3\ncpu  100 0 100 800 5 5\ncpu0 1 1 1 1\n");
  NexCpuStatPathSet(stat.path());
  u8 idle = 0;
  ASSERT_TRUE(NexGetCpuInfo(&idle));
  EXPECT_EQ(idle, 100);  // first sample: the stored value

  // 1 s later: answered from the stored value.
  manual.AdvanceMs(1000);
  // These figures go unused at this point; the call 2 s later is the one that reads them.
  stat.Write("cpu  200 0 200 900 0\n");
  ASSERT_TRUE(NexGetCpuInfo(&idle));
  EXPECT_EQ(idle, 100);
  TNexCpuCounters c{};
  NexCpuCountersGet(&c);
  EXPECT_EQ(c.dwShortInterval, 1u);

  // 3 s after the first sample: (900-800)*100 / (1300-1000) = 33.
  manual.AdvanceMs(2000);
  ASSERT_TRUE(NexGetCpuInfo(&idle));
  EXPECT_EQ(idle, 33);
  // The short-interval answer counts as a call but not as a success: 3 calls are 2 samples and 1
  // stored answer. The extremes include the 100 given for the first sample.
  NexCpuCountersGet(&c);
  EXPECT_EQ(c.dwCalls, 3u);
  EXPECT_EQ(c.dwSuccess, 2u);
  EXPECT_EQ(c.dwMinIdle, 33u);
  EXPECT_EQ(c.dwMaxIdle, 100u);
  EXPECT_FALSE(NexGetCpuInfo(nullptr));
}

TEST_F(CpuInfo, MissingOrUnreadableStatisticsFail) {
  LogSession log;
  ASSERT_TRUE(log.ok());
  LogCapture capture;
  NexCpuStatPathSet("/nonexistent/stat");
  u8 idle = 0;
  EXPECT_FALSE(NexGetCpuInfo(&idle));
  TempFile stat;
  stat.Write("nothing here\n");
  NexCpuStatPathSet(stat.path());
  // Fails although it follows the first call at once: a failed call leaves no stored value that
  // could answer within the short interval.
  EXPECT_FALSE(NexGetCpuInfo(&idle));
  TNexCpuCounters c{};
  NexCpuCountersGet(&c);
  EXPECT_EQ(c.dwFailed, 2u);
  NexCpuShow();
  std::string text = capture.Text();
  // The log text names /proc/stat even though another path is set.
  EXPECT_NE(text.find("Nex : NexGetCpuInfo fopen /proc/stat failed! errno : "), std::string::npos);
  EXPECT_NE(text.find("Nex : NexGetCpuInfo sscanf cpu stat failed!\n"), std::string::npos);
  EXPECT_EQ(text.find("Last Idle Cpu percent"), std::string::npos);
  // One more than the 2 counted above, because the show asks for a sample of its own. That one
  // fails too, which is why no idle line appears.
  EXPECT_NE(text.find("g_dwNexGetCpuFailedNum : 3\n"), std::string::npos);
  EXPECT_TRUE(NexCpuInfoLockCreate());
  EXPECT_TRUE(NexCpuInfoLockDelete());
}

TEST(MemInfo, ReadsTotalAndFree) {
  TempFile f;
  // MemFree stands first to show that lines are found by name, not by position. Used is total
  // minus free, 4000 - 1000 = 3000, so buffers count as used.
  f.Write("MemFree:  1000 kB\nMemTotal:  4000 kB\nBuffers: 1 kB\n");
  NexMemInfoPathSet(f.path());
  TNexMemInfo m{};
  EXPECT_TRUE(NexGetMemInfo(&m));
  EXPECT_EQ(m.qwTotalKB, 4000u);
  EXPECT_EQ(m.qwUsedKB, 3000u);
  EXPECT_EQ(m.qwFreeKB, 1000u);

  f.Write("MemTotal:  4000 kB\n");
  // The 7 lets the check tell a cleared field from one that was left alone.
  m.qwTotalKB = 7;
  EXPECT_FALSE(NexGetMemInfo(&m));
  EXPECT_EQ(m.qwTotalKB, 0u);  // zeroed when MemFree is missing

  f.Write("Buffers: 1 kB\n");
  m.qwTotalKB = 7;
  EXPECT_FALSE(NexGetMemInfo(&m));
  EXPECT_EQ(m.qwTotalKB, 7u);  // untouched without MemTotal
  NexMemInfoPathSet(nullptr);
  EXPECT_FALSE(NexGetMemInfo(nullptr));
}

TEST(DiskInfo, FiguresAndArguments) {
  TNexDiskInfo d{};
  ASSERT_TRUE(NexGetDiskInfo("/", &d));
  EXPECT_GT(d.qwTotalMB, 0u);
  EXPECT_LE(d.qwUsedMB, d.qwTotalMB);
  EXPECT_FALSE(NexGetDiskInfo("", &d));
  EXPECT_FALSE(NexGetDiskInfo(std::string(256, 'a').c_str(), &d));
  EXPECT_FALSE(NexGetDiskInfo("/", nullptr));
  EXPECT_FALSE(NexGetDiskInfo("/nonexistent/dir", &d));
}

// A pseudo terminal entered as serial port 3.
class SerialPort : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(slave_, &raw);
    // Raw mode hands bytes over as they come. In the default line mode "ab" without a newline
    // would not reach the reader.
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    ASSERT_TRUE(NexSerialAttach(3, slave_));
  }
  void TearDown() override {
    // The slave was entered in the port table, so it is given back through the serial layer; the
    // master was not, and is closed directly.
    NexSerialClose(slave_);
    close(master_);
  }
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(SerialPort, OpenGivesTheSameDescriptorAndRefusesBadPorts) {
  EXPECT_EQ(NexSerialOpen(3), slave_);
  EXPECT_EQ(NexSerialOpen(3), slave_);
  // Failure is 0 here, not -1, and NexSerialClose refuses 0 accordingly.
  EXPECT_EQ(NexSerialOpen(10), 0);
  EXPECT_FALSE(NexSerialAttach(3, 99));
  EXPECT_FALSE(NexSerialClose(0));
  EXPECT_FALSE(NexSerialClose(12345));
}

TEST_F(SerialPort, TotalTimeoutEndsTheReadWithTheBytesThatArrived) {
  // The second and third values are the per-byte and the constant part of the total read time, as
  // the read-back below confirms.
  TNexCommTimeouts to{0, 10, 100, 0, 0};
  ASSERT_TRUE(NexSetCommTimeouts(slave_, &to));
  TNexCommTimeouts back{};
  ASSERT_TRUE(NexGetCommTimeouts(slave_, &back));
  EXPECT_EQ(back.dwReadTotalTimeoutMultiplier, 10u);
  EXPECT_EQ(back.dwReadTotalTimeoutConstant, 100u);
  ASSERT_EQ(write(master_, "ab", 2), 2);
  u8 buf[8] = {};
  u32 got = 0;
  auto t0 = std::chrono::steady_clock::now();
  // The time is worked out from the 5 bytes asked for, not from the 2 that arrive, which would
  // give 120 ms. Running out of time is still TRUE; the caller learns of the short read from the
  // count.
  ASSERT_TRUE(NexSerialRead(slave_, buf, 5, &got));
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "ab");
  EXPECT_GE(ms, 100);  // about 150 ms: 10 x 5 + 100
  EXPECT_LT(ms, 3000);
}

TEST_F(SerialPort, IntervalTimeoutAndWrite) {
  // With no total time set, the gap between bytes ends the read: 3 bytes are there, nothing
  // follows for 30 ms, and the call returns short of the 8 asked for.
  TNexCommTimeouts to{30, 0, 0, 0, 0};
  ASSERT_TRUE(NexSetCommTimeouts(slave_, &to));
  ASSERT_EQ(write(master_, "xyz", 3), 3);
  u8 buf[8] = {};
  u32 got = 0;
  ASSERT_TRUE(NexSerialRead(slave_, buf, 8, &got));
  EXPECT_EQ(got, 3u);
  u32 written = 0;
  ASSERT_TRUE(NexSerialWrite(slave_, reinterpret_cast<const u8*>("ok"), 2, &written));
  EXPECT_EQ(written, 2u);
  char back[4] = {};
  ASSERT_EQ(read(master_, back, 2), 2);
  EXPECT_FALSE(NexSerialWrite(slave_, reinterpret_cast<const u8*>("ok"), 2, nullptr));
  EXPECT_FALSE(NexSerialRead(slave_, nullptr, 1, &got));
  EXPECT_FALSE(NexSerialRead(slave_, buf, 0, &got));
  EXPECT_FALSE(NexSerialRead(777, buf, 1, &got));
  EXPECT_FALSE(NexGetCommTimeouts(0, &to));
  EXPECT_FALSE(NexSetCommTimeouts(777, &to));
}

TEST_F(SerialPort, CommStateSetsTheLineAndRefusesUnknownParity) {
  LogSession log;
  ASSERT_TRUE(log.ok());
  LogCapture capture;
  // A pseudo terminal keeps the speed; it forces 8 bits without parity.
  TNexDcb dcb{19200, 7, NEX_PARITY_EVEN, 2, 0};
  ASSERT_TRUE(NexSetCommState(slave_, &dcb));
  termios tio{};
  ASSERT_EQ(tcgetattr(slave_, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
  for (u8 parity = NEX_PARITY_NONE; parity <= NEX_PARITY_SPACE; parity++) {
    TNexDcb each{9600, 8, parity, 1, 0};
    EXPECT_TRUE(NexSetCommState(slave_, &each)) << int(parity);
  }
  TNexDcb fast{115200, 8, NEX_PARITY_NONE, 1, 0};
  ASSERT_TRUE(NexSetCommState(slave_, &fast));

  // 55 is one past the accepted range. The request also asks for 9600, so a speed still at 115200
  // shows that the refusal came before the speed was applied.
  TNexDcb bad{9600, 8, 55, 1, 0};
  EXPECT_FALSE(NexSetCommState(slave_, &bad));
  ASSERT_EQ(tcgetattr(slave_, &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));  // unchanged
  EXPECT_TRUE(capture.Has("[NexSetCommState][error]unknown parity 55 from [50, 54]\n"));
  TNexDcb badSize{9600, 9, NEX_PARITY_NONE, 1, 0};
  EXPECT_FALSE(NexSetCommState(slave_, &badSize));
  TNexDcb badStop{9600, 8, NEX_PARITY_NONE, 3, 0};
  EXPECT_FALSE(NexSetCommState(slave_, &badStop));
  TNexDcb badBaud{12345, 8, NEX_PARITY_NONE, 1, 0};
  EXPECT_FALSE(NexSetCommState(slave_, &badBaud));
  EXPECT_FALSE(NexSetCommState(0, &dcb));
  EXPECT_FALSE(NexSetCommState(slave_, nullptr));
}

// The test opens no port 5; what decides the result in these cases is whether an argument is zero
// or null.
TEST(SerialStubs, SucceedExactlyWithNonZeroArguments) {
  TNexDcb dcb{};
  u32 errors = 0;
  EXPECT_TRUE(NexGetCommState(5, &dcb));
  EXPECT_FALSE(NexGetCommState(0, &dcb));
  EXPECT_TRUE(NexPurgeComm(5, 1));
  EXPECT_FALSE(NexPurgeComm(5, 0));
  EXPECT_TRUE(NexEscapeCommFunction(5, 2));
  EXPECT_FALSE(NexEscapeCommFunction(0, 2));
  EXPECT_TRUE(NexClearCommError(5, &errors));
  EXPECT_FALSE(NexClearCommError(5, nullptr));
}

TEST(Helpers, CharactersAndStrings) {
  for (u32 c = 0; c < 256; c++) {
    const bool digit = c >= '0' && c <= '9';
    const bool hex = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    // Compared with 0 first because the result may be any non-zero value for a match.
    EXPECT_EQ(NexIsDigit(c) != 0, digit) << c;
    EXPECT_EQ(NexIsHexDigit(c) != 0, hex) << c;
  }
  char dst[4] = {'x', 'x', 'x', 'x'};
  // The result is the full source length, so a value not below the size means the text was cut: 10
  // against 4 leaves 3 characters and the terminator.
  EXPECT_EQ(NexStrCopy(dst, "0123456789", sizeof(dst)), 10u);
  EXPECT_STREQ(dst, "012");
  char untouched[2] = {'q', 'q'};
  EXPECT_EQ(NexStrCopy(untouched, "abc", 0), 3u);
  EXPECT_EQ(untouched[0], 'q');

  // The length form copies bytes up to a cut the caller chose (no terminator
  // needed in the source, a zero byte inside is copied like any other).
  struct CopyRow {
    const char* src;
    size_t len;
    u32 size;
    const char* out;
    size_t outLen;
  };
  // The bytes kept are the smaller of len and size - 1: 6 into size 4 keeps 3, and 6 into size 7
  // just fits with its terminator.
  const CopyRow copies[] = {
      {"abcdef", 3, 8, "abc", 3},   {"abcdef", 6, 4, "abc", 3},   {"abcdef", 0, 4, "", 0},
      {"abcdef", 6, 1, "", 0},      {"ab\0cd", 5, 8, "ab\0cd", 5}, {"abcdef", 6, 7, "abcdef", 6},
  };
  for (const CopyRow& r : copies) {
    char buf[8];
    memset(buf, 'z', sizeof(buf));
    EXPECT_EQ(NexStrCopyN(buf, r.src, r.len, r.size), r.len) << r.src << " " << r.size;
    // Compared by explicit length, as a C string comparison would stop at the zero inside
    // "ab\0cd".
    EXPECT_EQ(std::string(buf, r.outLen), std::string(r.out, r.outLen)) << r.src << " " << r.size;
    EXPECT_EQ(buf[r.outLen], '\0') << r.src << " " << r.size;
    // With size 8 there is no byte of buf after the limit, so the filler can't be checked.
    if (r.size < sizeof(buf)) {
      EXPECT_EQ(buf[r.size], 'z') << "wrote past the size";
    }
  }
  char whole[4];
  EXPECT_EQ(NexStrCopy(whole, "wxyz"), 4u);  // the array form takes the array's size
  EXPECT_STREQ(whole, "wxy");
  EXPECT_EQ(NexStrCopyN(untouched, "abc", 3, 0), 3u);
  EXPECT_EQ(untouched[0], 'q');

  struct Row {
    const char* in;
    const char* out;
  };
  // The backslash separates directories and the slash does not, so "a/b.c" keeps its "a/". The
  // name ends at the first dot, not the last: "file.tar.gz" gives "file".
  const Row rows[] = {
      {"C:\\dir\\sub\\file.tar.gz", "file"},
      {"plain.txt", "plain"},
      {"noext", "noext"},
      {"dir\\", ""},
      {"a/b.c", "a/b"},
  };
  for (const Row& r : rows) {
    std::string buf = r.in;
    EXPECT_STREQ(NexGetFileBaseName(&buf[0]), r.out) << r.in;
  }
}

TEST(Helpers, ConsoleDumps) {
  LogSession log;
  ASSERT_TRUE(log.ok());
  LogCapture capture;
  EXPECT_EQ(nexfeatureshow(), 0);
  // The 1 comes together with the failure line checked at the end.
  EXPECT_EQ(nexnicdump(), 1);
  std::string text = capture.Text();
  EXPECT_NE(text.find("[nexfeatureshow]*unix version\n"), std::string::npos);
  EXPECT_NE(text.find("[nexfeatureshow]max app:4096, max inst:65000, max timer:5000\n"),
            std::string::npos);
  EXPECT_NE(text.find("[nexfeatureshow]system support getifaddrs\n"), std::string::npos);
  EXPECT_NE(text.find("[nexnicdump]get net adapter info fail\n"), std::string::npos);
}

}  // namespace
