// Module logging over the log stack: the level gates (console and file),
// the extended and console printers, the switches on the platform console,
// the time stamp, SAFE_MEMCPY and the stack's log file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "logstack/logstack.h"
#include "mtlog/mtlog.h"
#include "nex/nexapp.h"
#include "nex/nexclock.h"
#include "nex/nexinit.h"
#include "log/log_capture.h"
#include "mtlog_lines.h"
#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/temp_dir.h"

namespace {

using mtlogtest::Line;
using mtlogtest::LogLines;
using nimbotest::Eventually;
using nimbotest::Exists;
using nimbotest::ReadFile;
// What the platform's log task shows on the console.
using Console = LogCapture;

// Both strings are filled in by the environment's SetUp, before the first test runs, and are only
// read afterwards.
std::string g_strRoot;
std::string g_strLogFile;

// The stack's start: platform, roots, the log stack with the real file
// settings, one tag, and file output on.
class MtLogEnv : public ::testing::Environment {
 public:
  // The order matters: the platform starts first, the root directory is set before MtGetDir builds
  // the log path from it, and the log stack gets that path last. A failed assertion ends the
  // set-up at that point.
  void SetUp() override {
    TNexInitParam p;
    NexInitParamSetDefault(&p);
    p.dwMaxNodes = 16;
    ASSERT_TRUE(NexInitEx(&p));
    root_.reset(new nimbotest::TempDir("mtlog_test"));
    ASSERT_TRUE(root_->ok());
    g_strRoot = root_->path();
    ASSERT_EQ(0, MtSetRootDir((g_strRoot + "/state").c_str(), 1));
    char achDir[256] = {};
    ASSERT_EQ(1, MtGetDir(3, achDir, sizeof(achDir), 1));
    g_strLogFile = std::string(achDir) + "mtlog.txt";
    ASSERT_EQ(g_strRoot + "/state" + MT_LOG_FILE_SUBPATH, g_strLogFile);
    ASSERT_EQ(0, MtLogSetSrvAddr(g_strLogFile, 0, ""));
    MtLogRegModule("MDL_TEST", "mtlogtest", 0);
    MtLogSetAllOn(1);
  }
  void TearDown() override {
    // The platform is stopped before the temporary directory goes, so its tasks do not write into
    // a directory being removed.
    NexQuit();
    root_.reset();
  }

 private:
  std::unique_ptr<nimbotest::TempDir> root_;
};
// The initialiser registers the environment before main runs. GoogleTest takes ownership, so the
// object is not deleted here.
const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new MtLogEnv);

// Waits until a marker logged now has been written to the file.
std::string SyncedFile() {
  // The number makes each marker unique, so a marker left by an earlier call cannot end the wait
  // too soon.
  static int s_seq = 0;
  const std::string marker = "file-sync-" + std::to_string(++s_seq);
  // A warning passes its gate in any state, but the file output must be on or the marker never
  // arrives. The lines logged before it are expected ahead of it in the file.
  MtLogWarn("MDL_TEST", "%s", marker.c_str());
  std::string text;
  Eventually([&] {
    // The backup is read too, and placed first, because a roll may have moved the latest lines
    // there.
    text = ReadFile(g_strLogFile.c_str() + std::string(".1")) + ReadFile(g_strLogFile);
    return text.find(marker) != std::string::npos;
  });
  return text;
}

class MtLogTest : public ::testing::Test {
 protected:
  // The switches are global to the process. Each test starts with the console printers off and
  // all-on at 1, and several of them rely on it without setting it.
  void TearDown() override {
    lcprintfoff();
    MtLogSetAllOn(1);
  }
};

typedef void (*TPrinter)(const std::string&, const char*, ...);

TEST_F(MtLogTest, LevelGatesDecideWhatReachesTheConsoleAndTheFile) {
  struct Row {
    const char* name;
    TPrinter printer;
    bool printfOn;
    int allOn;
    bool logOn;  // "lclogon" for the row's tag
    bool dbgOn;  // "lcdbgon" for the row's tag
    bool written;
    bool console;
    bool file;
  };
  // The rows name the outcome for three separate places: the hook (written), the console and the
  // file. In "objdebug-shielded", for instance, the hook gets the line while console and file do
  // not.
  const Row rows[] = {
      // Error lines reach the file whatever the printf switch; it gates the echo.
      {"error-printf-off", MtLogError, false, 1, false, false, true, false, true},
      {"error-printf-on", MtLogError, true, 1, false, false, true, true, true},
      {"warn", MtLogWarn, false, 1, false, false, true, true, true},
      {"info-allon", MtLogInfo, false, 1, false, false, true, false, true},
      {"info-allon-logon", MtLogInfo, false, 1, true, false, true, true, true},
      // All-on 0 also switches the file output off.
      {"info-off", MtLogInfo, false, 0, false, false, false, false, false},
      {"info-off-logon", MtLogInfo, false, 0, true, false, true, true, false},
      {"debug-shielded", MtLogDebug, false, 1, false, false, false, false, false},
      {"debug-dbgon", MtLogDebug, false, 1, false, true, true, true, false},
      {"objerror-printf-off", MtObjLogError, false, 1, false, false, true, false, true},
      {"objdebug-shielded", MtObjLogDebug, false, 1, false, false, true, false, false},
      {"objdebug-dbgon", MtObjLogDebug, false, 1, false, true, true, true, false},
      {"dumpinfo-off", MtDumpLogInfo, false, 0, false, false, true, false, false},
      {"dumpinfo-allon", MtDumpLogInfo, false, 1, false, false, true, false, true},
      {"dumperror-printf-off", MtDumpLogError, false, 1, false, false, true, false, true},
      {"objwarn", MtObjLogWarn, false, 1, false, false, true, true, true},
  };
  LogLines lines;
  Console console;
  int i = 0;
  for (const Row& r : rows) {
    // Each row has a tag of its own, because lclogon and lcdbgon would otherwise stay on for the
    // rows that follow.
    const std::string tag = "MDL_GATE" + std::to_string(i++);
    MtLogRegModule(tag, "gate", 0);
    r.printfOn ? lcprintfon() : lcprintfoff();
    MtLogSetAllOn(r.allOn);
    if (r.logOn) lclogon(tag.c_str());
    if (r.dbgOn) lcdbgon(tag.c_str());
    // The semicolon closes the name. Without it, the search for "info-allon" would also find the
    // line of "info-allon-logon".
    r.printer(tag, "gate-line-%s;", r.name);
  }
  lcprintfoff();
  // A row may leave the file output off, and SyncedFile needs it on for its marker.
  MtLogSetAllOn(1);
  const std::string file = SyncedFile();
  for (const Row& r : rows) {
    const std::string text = std::string("gate-line-") + r.name + ";";
    EXPECT_EQ(r.written, lines.Has(text)) << r.name;
    EXPECT_EQ(r.console, console.Has(text)) << r.name;
    EXPECT_EQ(r.file, file.find(text) != std::string::npos) << r.name;
  }
}

TEST_F(MtLogTest, LevelLinesCarryLevelAndTag) {
  LogLines lines;
  MtLogWarn("MDL_TEST", "warn %d", 2);
  MtLogError("MDL_TEST", "error %d", 6);
  // No wait is needed: the hook is called inside the printer, on the same thread.
  std::vector<Line> all = lines.All();
  ASSERT_EQ(2u, all.size());
  EXPECT_EQ(MT_LOG_LEVEL_WARN, all[0].level);
  EXPECT_EQ("MDL_TEST", all[0].tag);
  EXPECT_EQ("warn 2", all[0].text);
  EXPECT_EQ(MT_LOG_LEVEL_ERROR, all[1].level);
  EXPECT_EQ("error 6", all[1].text);
}

TEST_F(MtLogTest, SwitchesWorkThroughThePlatformConsole) {
  // A module's switches last as long as the process: each run of the test
  // takes a module of its own, registered here for the first time.
  static int s_runs = 0;
  // The first run takes the plain name; the second finds s_runs at 1, raises it to 2 and uses
  // "MDL_CONSOLE_SW2".
  const std::string tag = "MDL_CONSOLE_SW" + (s_runs++ == 0 ? std::string() : std::to_string(s_runs));
  MtLogRegModule(tag, "sw", 0);
  Console c;
  EXPECT_NE(std::string::npos, c.Run("lcprintfon").find("[lcprintfon] show printf log!!!\n"));
  EXPECT_TRUE(MtLogIsPrintfOn());
  EXPECT_NE(std::string::npos, c.Run("lcprintfoff").find("[lcprintfoff] hide printf log!!!\n"));
  EXPECT_FALSE(MtLogIsPrintfOn());

  LogLines lines;
  // With all-on at 0 the info line depends on the tag's own switch alone, which is what the
  // commands below change.
  MtLogSetAllOn(0);
  MtLogInfo(tag, "info-before");
  MtLogDebug(tag, "debug-before");
  c.Run("lclogon " + tag);
  c.Run("lcdbgon " + tag);
  MtLogInfo(tag, "info-after");
  MtLogDebug(tag, "debug-after");
  EXPECT_FALSE(lines.Has("info-before"));
  EXPECT_FALSE(lines.Has("debug-before"));
  EXPECT_TRUE(lines.Has("info-after"));
  EXPECT_TRUE(lines.Has("debug-after"));
  EXPECT_TRUE(c.Has("INFO  - info-after"));
  EXPECT_TRUE(c.Has("DEBUG - debug-after"));
}

TEST_F(MtLogTest, ExtendedFormsAppendTheExtraTextWhenItFits) {
  LogLines lines;
  lcprintfon();
  MtLogWarnEx("MDL_TEST", "tail", "text %d", 1);
  // A level printer writes an empty text too, so only the blank and the extra text remain. The
  // console printers drop such a line.
  MtObjLogWarnEx("MDL_TEST", "tail", "%s", "");
  const std::string full(MT_LOG_TEXT_MAX - 4, 'f');
  MtDumpLogWarnEx("MDL_TEST", "tail", "%s", full.c_str());  // 8186 + 1 + 4 > 8190
  const std::string fits(MT_LOG_TEXT_MAX - 5, 'g');
  MtLogWarnEx("MDL_TEST", "tail", "%s", fits.c_str());  // exactly 8190
  MtPrintfEx("tail", "console %d", 2);
  // The text leaves room for 2 characters, while blank and "tail" need 5, so the extra text is
  // left out as a whole and not cut.
  MtPrintfExNoTime("tail", "%s", std::string(MT_PRINTF_TEXT_MAX - 2, 'c').c_str());
  std::vector<Line> all = lines.All();
  // The hook receives console lines as well, so the four level lines and the two console lines all
  // count.
  ASSERT_EQ(6u, all.size());
  EXPECT_EQ("text 1 tail", all[0].text);
  EXPECT_EQ(" tail", all[1].text);
  EXPECT_EQ(full, all[2].text);
  EXPECT_EQ(fits + " tail", all[3].text);
  EXPECT_EQ("console 2 tail", all[4].text);
  EXPECT_EQ(std::string(MT_PRINTF_TEXT_MAX - 2, 'c'), all[5].text);
}

TEST_F(MtLogTest, ConsolePrinterLineShapes) {
  Console c;
  lcprintfon();
  MtPrintf("stamped %s", "line");
  MtPrintfNoTime("bare line");
  // Two blanks stand before the bracket: one from the line format, one from the tag itself. The
  // last number may have more than two digits, since it counts the stamps of the second.
  const std::regex stamped(
      "^\\d{4}-\\d{1,2}-\\d{1,2} \\d{1,2}:\\d\\d:\\d\\d\\.\\d{2,}  \\[0000\\] stamped line\n$");
  bool found = false;
  for (const std::string& l : c.Lines()) found = found || std::regex_match(l, stamped);
  EXPECT_TRUE(found);
  bool bare = false;
  // The two leading blanks are what the line format leaves when stamp and tag are empty.
  for (const std::string& l : c.Lines()) bare = bare || l == "  bare line\n";
  EXPECT_TRUE(bare);
}

TEST_F(MtLogTest, InfoStrDropsOneTrailingNewline) {
  LogLines lines;
  struct Row {
    const char* in;
    const char* written;  // null: nothing
    const char* after;
  };
  const Row rows[] = {
      {"abc\n", "abc", "abc"},
      {"abc", "abc", "abc"},
      {"two\n\n", "two\n", "two\n"},
      {"\n", nullptr, ""},
      {"", nullptr, ""},
  };
  for (const Row& r : rows) {
    // The lines pile up over the rows, so each row compares with the number before its own call.
    size_t before = lines.All().size();
    std::string s = r.in;
    MtLogInfoStr("MDL_TEST", s);
    EXPECT_EQ(r.after, s) << r.in;
    std::vector<Line> all = lines.All();
    if (r.written == nullptr) {
      EXPECT_EQ(before, all.size()) << r.in;
    } else {
      ASSERT_EQ(before + 1, all.size()) << r.in;
      EXPECT_EQ(r.written, all.back().text);
      EXPECT_EQ(MT_LOG_LEVEL_INFO, all.back().level);
    }
  }
  // Gated like MtLogInfo: nothing written and the text left alone.
  MtLogSetAllOn(0);
  std::string s = "gated\n";
  MtLogInfoStr("MDL_TEST", s);
  // The newline is still there because the gate is tested before the string is changed.
  EXPECT_EQ("gated\n", s);
  EXPECT_FALSE(lines.Has("gated"));
}

TEST_F(MtLogTest, LongTextsAreCut) {
  LogLines lines;
  // Longer than both limits, so each of the three printers has to cut.
  std::string big(9000, 'x');
  MtLogWarn("MDL_TEST", "%s", big.c_str());
  lcprintfon();
  MtPrintf("%s", big.c_str());
  // MtLogInfoStr takes a reference it may change, so it gets a copy.
  std::string s = big;
  MtLogInfoStr("MDL_TEST", s);
  std::vector<Line> all = lines.All();
  ASSERT_EQ(3u, all.size());
  EXPECT_EQ(static_cast<size_t>(MT_LOG_TEXT_MAX), all[0].text.size());
  EXPECT_EQ(static_cast<size_t>(MT_PRINTF_TEXT_MAX), all[1].text.size());
  EXPECT_EQ(static_cast<size_t>(MT_LOG_TEXT_MAX), all[2].text.size());
}

TEST_F(MtLogTest, ConsolePrintersNeedTheSwitchAndText) {
  LogLines lines;
  // The switch is still off here, so these three lines reach neither the console nor the hook.
  MtPrintf("hidden");
  MtPrintfNoTime("hidden");
  MtPrintfEx("x", "hidden");
  lcprintfon();
  MtPrintf("%s", "");
  // The extra text alone does not make a line: the empty text is dropped before anything is
  // appended.
  MtPrintfEx("extra", "%s", "");
  MtTracePrintf("shown %d", 7);
  std::vector<Line> all = lines.All();
  ASSERT_EQ(1u, all.size());
  EXPECT_EQ(0u, all[0].level);
  EXPECT_EQ("shown 7", all[0].text);
}

TEST_F(MtLogTest, SafeMemcpyCopiesTheSmallerSizeAndReports) {
  LogLines lines;
  lcprintfon();
  char dst[4] = {'.', '.', '.', '.'};
  SAFE_MEMCPY(dst, 4, "abcdef", 6);
  EXPECT_EQ(0, memcmp(dst, "abcd", 4));
  SAFE_MEMCPY(dst, 4, "xy", 2);
  // Only the first two bytes change; "cd" is left from the copy before, and no terminator is
  // added.
  EXPECT_EQ(0, memcmp(dst, "xycd", 4));
  // A null source and a destination size of zero are both refused, so the buffer must look the
  // same afterwards.
  SAFE_MEMCPY(dst, 4, nullptr, 4);
  SAFE_MEMCPY(dst, 0, "zz", 2);
  EXPECT_EQ(0, memcmp(dst, "xycd", 4));
  std::vector<Line> all = lines.All();
  // Four calls, three reports: the copy of "xy" fits and stays silent.
  ASSERT_EQ(3u, all.size());
  EXPECT_NE(std::string::npos, all[0].text.find("SAFE_MEMCPY dwDstSize(4) < dwSrcSize(6)"));
  EXPECT_NE(std::string::npos, all[1].text.find("SAFE_MEMCPY Invalid Param("));
  EXPECT_NE(std::string::npos, all[1].text.find("mtlog_test.cpp"));
  EXPECT_NE(std::string::npos, all[1].text.find("(pDst:set,dwDstSize:4,pSrc:null,dwSrcSize:4)"));
}

int StampCount(const char* stamp) {
  std::string s(stamp);
  // Takes the digits after the last dot: "2030-6-7 8:09:11.03" gives 3.
  return atoi(s.substr(s.rfind('.') + 1).c_str());
}

TEST_F(MtLogTest, TimeStampCountsTheStampsOfOneSecond) {
  tm t{};
  t.tm_year = 2030 - 1900;
  t.tm_mon = 5;
  t.tm_mday = 7;
  t.tm_hour = 8;
  t.tm_min = 9;
  t.tm_sec = 10;
  // The fields are local time, and -1 lets mktime find out whether daylight saving applies.
  t.tm_isdst = -1;
  const int64_t wall = static_cast<int64_t>(mktime(&t)) * 1000000000LL;
  nex::ManualClock clock(1, wall);
  // Declared after the clock, so it is destroyed first and the manual clock outlives its
  // installation.
  nex::ScopedClock scoped(&clock);
  char a[65];
  // Leaves the stored second at 10. Without this stamp, an earlier test that ended at second 11
  // could make the count below go on from its value instead of starting at 1.
  MtLogGetTimeStamp(a, sizeof(a));  // a stamp of another second before
  clock.AdvanceMs(1000);
  int counts[3];
  for (int& n : counts) {
    MtLogGetTimeStamp(a, sizeof(a));
    n = StampCount(a);
  }
  // The buffer holds the last of the three stamps.
  EXPECT_EQ("2030-6-7 8:09:11.03", std::string(a));
  EXPECT_EQ(1, counts[0]);
  EXPECT_EQ(2, counts[1]);
  EXPECT_EQ(3, counts[2]);
  clock.AdvanceMs(1000);
  MtLogGetTimeStamp(a, sizeof(a));
  EXPECT_EQ("2030-6-7 8:09:12.01", std::string(a));

  // The buffer is one byte longer than the size passed, so the '#' at the end shows that nothing
  // was written past it, not even a terminator.
  char small[5] = {'#', '#', '#', '#', '#'};
  MtLogGetTimeStamp(small, 4);
  EXPECT_EQ(0, memcmp(small, "2030", 4));
  EXPECT_EQ('#', small[4]);
  MtLogGetTimeStamp(nullptr, 10);
  // Neither a null buffer nor a size of zero may change anything; the bytes from before must still
  // be there.
  MtLogGetTimeStamp(small, 0);
  EXPECT_EQ(0, memcmp(small, "2030", 4));
}

TEST_F(MtLogTest, RootDirectoriesForwardToTheUtilities) {
  char buf[256];
  ASSERT_EQ(1, MtGetDir(3, buf, sizeof(buf), 1));
  EXPECT_EQ(g_strRoot + "/state/log/", std::string(buf));
  // MtGetDir reports success as 1 and failure as 0, the other way round from MtSetRootDir, which
  // returns 0 here when it is done.
  EXPECT_EQ(0, MtGetDir(3, nullptr, sizeof(buf), 1));
  EXPECT_EQ(0, MtGetDir(9999, buf, sizeof(buf), 0));
  // The set-up gave the root of kind 1; this call gives the one of kind 0, from which directory 2
  // is built.
  EXPECT_EQ(0, MtSetRootDir((g_strRoot + "/conf-root").c_str(), 0));
  ASSERT_EQ(1, MtGetDir(2, buf, sizeof(buf), 0));
  EXPECT_EQ(g_strRoot + "/conf-root/conf/", std::string(buf));
}

TEST_F(MtLogTest, StackStartRecordAndItsPrivateFile) {
  TLogStackInitParam t = MtLogSrvAddrParam("/x/log/mtlog.txt", 0, "");
  EXPECT_EQ(0u, t.dwRemote);
  // The expected values are written out instead of taken from the constants, so a changed constant
  // fails here. 2097152 is 2 * 1024 * 1024.
  EXPECT_EQ(300, t.wFileAppId);
  EXPECT_EQ("/x/log/mtlog.txt", t.strLogFile);
  EXPECT_EQ(2097152u, t.dwMaxFileSize);
  EXPECT_EQ(50u, t.dwMaxBackupIndex);
  EXPECT_EQ("127.0.0.1", t.strRemoteAddr);
  EXPECT_EQ(9999, t.wRemotePort);
  EXPECT_EQ("", t.strServerName);
  EXPECT_EQ(0, MtLogSetSrvAddr(g_strLogFile, 0, ""));  // a second start changes nothing

  ASSERT_TRUE(Exists(g_strLogFile));
  // Log file and directory are open to their owner only.
  EXPECT_EQ(0600u, nimbotest::FileMode(g_strLogFile));
  EXPECT_EQ(0700u, nimbotest::FileMode(g_strRoot + "/state/log"));
}

// Waits until the writer has fewer than 1000 lines queued.
bool WriterKeepsUp() {
  return Eventually([] {
    CApp* app = NexAppLookup(MT_LOG_FILE_APPID);
    // Without the app there is no queue to wait for, so the wait ends at once.
    if (app == nullptr) return true;
    // Both counters only matter by their difference; the unsigned subtraction stays right even
    // when the income counter has wrapped round.
    u32 waiting = app->m_dwMsgIncome - app->m_dwMsgProcessed;
    NexAppRelease(app);
    return waiting < 1000;
  });
}

u64 FileSize(const std::string& path) {
  // A file that does not exist counts as empty.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<u64>(st.st_size) : 0;
}

TEST_F(MtLogTest, ThreeMegabytesLeaveTheFileAndOneBackup) {
  // Below the limit of a level line, so each text is written whole and the sizes below can be
  // reckoned.
  const std::string big(8000, 'm');
  // The process keeps its log file: a run before this one left backups. Roll
  // once more and drop them, so this run starts from a short file as the
  // first run did.
  if (Exists(g_strLogFile + ".1")) {
    bool rolled = false;
    // 2 MiB / 8000 is 262, and 64 more gives 326, so at most 21 rounds of 16 lines run. That is
    // enough to pass the limit once even from an empty file.
    for (int i = 0; i < 2 * 1024 * 1024 / 8000 + 64 && !rolled; i += 16) {
      const u64 before = FileSize(g_strLogFile);
      for (int k = 0; k < 16; k++) MtDumpLogInfo("MDL_TEST", "%s", big.c_str());
      SyncedFile();
      // The file only grows until it is rolled, so a smaller size than before the round shows the
      // roll. SyncedFile must come first, or the size would be read while lines are still queued.
      rolled = FileSize(g_strLogFile) < before;
    }
    ASSERT_TRUE(rolled);
    // Backups are numbered without a gap from 1, so the first missing number ends the loop.
    for (int n = 1; Exists(g_strLogFile + "." + std::to_string(n)); n++)
      ASSERT_EQ(0, unlink((g_strLogFile + "." + std::to_string(n)).c_str()));
  }
  // 3 MiB / 8000 is 393, so 394 lines are written, about 3.15 million characters. That passes the
  // 2 MiB limit once but not twice, hence a ".1" and no ".2".
  for (int i = 0; i < 3 * 1024 * 1024 / 8000 + 1; i++) {
    // Checked before each line, so the loop cannot run far ahead of the writer's queue.
    ASSERT_TRUE(WriterKeepsUp());
    MtDumpLogInfo("MDL_TEST", "%s", big.c_str());
  }
  SyncedFile();
  EXPECT_TRUE(Exists(g_strLogFile));
  EXPECT_TRUE(Exists(g_strLogFile + ".1"));
  EXPECT_FALSE(Exists(g_strLogFile + ".2"));
  EXPECT_EQ(0600u, nimbotest::FileMode(g_strLogFile + ".1"));
  struct stat st {};
  ASSERT_EQ(0, stat((g_strLogFile + ".1").c_str(), &st));
  // The line that passes the limit still goes into the old file, so the backup is a little larger
  // than 2 MiB, but by less than one line: 8000 characters plus up to 200 for what the stack adds.
  EXPECT_GT(st.st_size, 2097152);
  EXPECT_LT(st.st_size, 2097152 + 8200);
}

}  // namespace
