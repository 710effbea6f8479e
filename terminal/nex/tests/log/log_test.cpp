#include <gtest/gtest.h>

#include <string>

#include "log/log_capture.h"
#include "nex/nexapp.h"
#include "nex/nexinit.h"
#include "nex/nexlog.h"
#include "nex/nexmsg.h"
#include "nex/nexvos.h"
#include "nimbotest/temp_dir.h"

namespace {

class Log : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(session_.ok()); }
  TNexLogStats Stats() {
    TNexLogStats s{};
    CNexLog::StatsGet(&s);
    return s;
  }
  LogSession session_;
  LogCapture capture_;
};

TEST_F(Log, LinesWithoutATargetQueueNothing) {
  NexLogDrain(2000);
  u32 before = Stats().dwMsgIncome;
  NexPrintf(0, 0, "never %d\n", 1);
  NexLevelPrintf(255, "never either\n");
  NexPrintf(1, 0, nullptr);
  NexPrintBuf(0, 0, "x", 1);
  EXPECT_EQ(Stats().dwMsgIncome, before);
  EXPECT_EQ(capture_.Text(), "");
}

TEST_F(Log, EmptyFormatResultIsReportedAndDropped) {
  NexLogDrain(2000);
  u32 before = Stats().dwMsgIncome;
  testing::internal::CaptureStdout();
  NexPrintf(1, 0, "%s", "");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Nex: vsprintf() failed in CNexLog::LogQuePrint()."), std::string::npos);
  EXPECT_EQ(Stats().dwMsgIncome, before);
}

TEST_F(Log, LineLengthLimits) {
  struct Row {
    size_t formatted;
    size_t arrives;  // 0: dropped
  };
  const Row rows[] = {{1, 1}, {5998, 5998}, {5999, 5998}, {6000, 0}, {7000, 0}};
  for (const Row& r : rows) {
    capture_.Clear();
    testing::internal::CaptureStdout();
    NexPrintf(1, 0, "%s", std::string(r.formatted, 'q').c_str());
    std::string out = testing::internal::GetCapturedStdout();
    auto lines = capture_.Lines();
    if (r.arrives == 0) {
      EXPECT_TRUE(lines.empty()) << r.formatted;
      EXPECT_NE(out.find("vsprintf() failed"), std::string::npos);
    } else {
      ASSERT_EQ(lines.size(), 1u) << r.formatted;
      EXPECT_EQ(lines[0].size(), r.arrives);
    }
  }
}

TEST_F(Log, OverlongRecordIsRefused) {
  std::string big(6001, 'z');
  testing::internal::CaptureStdout();
  CNexLog::LogQueWrite(NEX_LOG_TYPE_ALWAYS, 1, 0, big.c_str(), 6001);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Nex: log message too long to output."), std::string::npos);
  EXPECT_TRUE(capture_.Has("Nex: log message too long to output.\n"));
  EXPECT_EQ(capture_.Text().find("zzzz"), std::string::npos);
  std::string fits(6000, 'y');
  CNexLog::LogQueWrite(NEX_LOG_TYPE_ALWAYS, 1, 0, fits.c_str(), 6000);
  EXPECT_TRUE(capture_.Has(fits));
}

TEST_F(Log, FullQueueDropsTheNewestLine) {
  NexLogDrain(2000);
  TNexLogStats before = Stats();
  NexLogHold(TRUE);
  for (int i = 0; i < 1023; i++) NexPrintf(1, 0, "line %d\n", i);
  EXPECT_EQ(Stats().dwMsgDropped, before.dwMsgDropped);
  NexPrintf(1, 0, "the 1024th\n");
  EXPECT_EQ(Stats().dwMsgDropped, before.dwMsgDropped + 1);
  EXPECT_EQ(Stats().dwMsgIncome, before.dwMsgIncome + 1023);
  NexLogHold(FALSE);
  auto lines = capture_.Lines();
  ASSERT_EQ(lines.size(), 1023u);
  EXPECT_EQ(lines.front(), "line 0\n");
  EXPECT_EQ(lines.back(), "line 1022\n");
  EXPECT_FALSE(capture_.Has("the 1024th"));
}

TEST_F(Log, ScreenSwitchHoldsBackNormalLinesOnly) {
  NexScrnLogOff();
  EXPECT_EQ(CNexLog::ScrnLogEnableGet(), 0u);
  NexPrintf(1, 0, "printf line\n");
  NexLevelPrintf(1, "level line\n");
  NexTrcPrintf(1, 0, "trace line\n");
  NexLogDrain(2000);  // the switch is looked at when the task writes
  NexScrnLogOn();
  NexLevelPrintf(1, "level again\n");
  std::string text = capture_.Text();
  EXPECT_NE(text.find("printf line\n"), std::string::npos);
  EXPECT_EQ(text.find("level line\n"), std::string::npos);
  EXPECT_EQ(text.find("trace line\n"), std::string::npos);
  EXPECT_NE(text.find("level again\n"), std::string::npos);
}

TEST_F(Log, GlobalLevelsDecideLevelLines) {
  EXPECT_EQ(CNexLog::GlobScrnLogLevelGet(), 20);
  NexLevelPrintf(20, "at twenty\n");
  NexLevelPrintf(21, "above\n");
  NexSetLogLevel(0, 1, 1);
  EXPECT_EQ(CNexLog::GlobFileLogLevelGet(), 1);
  NexLevelPrintf(2, "level two\n");
  NexLevelPrintf(1, "level one\n");
  NexSetScrnLogLevel(0, 30);
  NexLevelPrintf(25, "screen only\n");
  NexSetFileLogLevel(0, 40);
  EXPECT_EQ(CNexLog::GlobFileLogLevelGet(), 40);
  std::string text = capture_.Text();
  EXPECT_NE(text.find("at twenty\n"), std::string::npos);
  EXPECT_EQ(text.find("above\n"), std::string::npos);
  EXPECT_EQ(text.find("level two\n"), std::string::npos);
  EXPECT_NE(text.find("level one\n"), std::string::npos);
  EXPECT_NE(text.find("screen only\n"), std::string::npos);
}

TEST_F(Log, FileFlagCountsWithoutAFile) {
  u32 before = CNexLog::FileLogNumGet();
  NexPrintf(0, 1, "file only\n");
  NexLogDrain(2000);
  EXPECT_EQ(CNexLog::FileLogNumGet(), before + 1);
  EXPECT_FALSE(capture_.Has("file only"));
  EXPECT_FALSE(NexLogFileClose());
  EXPECT_EQ(CNexLog::CurFileNoGet(), 0u);
}

TEST_F(Log, LogFileOpenChecksItsArgumentsAndOpensNothing) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(CNexLog::LogFileOpen(std::string(503, 'n').c_str(), 100, 5, nullptr), 0u);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[CNexLog::LogFileOpen]szName:"), std::string::npos);
  EXPECT_EQ(out.find("too long"), std::string::npos);

  testing::internal::CaptureStdout();
  EXPECT_EQ(NexLogFileOpenEx(std::string(300, 'p').c_str(), std::string(300, 'n').c_str(), 1, 1),
            0u);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[CNexLog::LogFileOpen]too long szname(300), szParentDir(300)"),
            std::string::npos);

  testing::internal::CaptureStdout();
  EXPECT_EQ(NexLogFileOpen("nex.log", 1024, 5), 0u);
  testing::internal::GetCapturedStdout();
  NexLogShow();
  std::string text = capture_.Text();
  EXPECT_NE(text.find("logFileOpen=0, scrnLogEnable=1, longMsgTrcEnable=0, "), std::string::npos);
  EXPECT_NE(text.find("globScrnLogLevel=20, globFileLogLevel=20, msgIncome="), std::string::npos);
  EXPECT_NE(text.find("maxMsgWaiting=1024, scrnLogNum="), std::string::npos);
}

TEST_F(Log, TraceSwitches) {
  NexSetTrcFlag(0, 1, 2);
  u16 file = 0, scrn = 0;
  NexGlobalTrcFlagGet(&file, &scrn);
  EXPECT_EQ(file, 1);
  EXPECT_EQ(scrn, 2);
  NexSetFileTrcFlag(0, 4);
  NexGlobalTrcFlagGet(&file, &scrn);
  EXPECT_EQ(file, 4);
  EXPECT_EQ(scrn, 2);
  NexTrcAllOn();
  NexGlobalTrcFlagGet(&file, &scrn);
  EXPECT_EQ(file, NEX_TRC_ALL);
  EXPECT_EQ(scrn, NEX_TRC_ALL);
  NexTrcAllOff();
  NexGlobalTrcFlagGet(&file, &scrn);
  EXPECT_EQ(file | scrn, 0);

  EXPECT_FALSE(NexSendTrcIsOn());
  NexSendTrcOn();
  EXPECT_TRUE(NexSendTrcIsOn());
  NexSendTrcOff();
  EXPECT_FALSE(NexSendTrcIsOn());
  NexRcvTrcOn();
  EXPECT_TRUE(NexRcvTrcIsOn());
  NexRcvTrcOff();
  EXPECT_FALSE(NexRcvTrcIsOn());
  NexLongMsgTrcSet(1);
  EXPECT_EQ(NexLongMsgTrcGet(), 1u);
  NexLongMsgTrcSet(0);
  // A missing app is ignored.
  NexSetLogLevel(4000, 1, 1);
  NexSetTrcFlag(4000, 7, 7);
}

TEST_F(Log, PrintFileCopiesTheTextInPieces) {
  nimbotest::TempDir dir("nexlog");
  ASSERT_TRUE(dir.ok());
  std::string content = std::string(100, 'a') + "\nshort\n";
  const std::string path = dir.Write("print.txt", content);
  ASSERT_EQ(nimbotest::FileSize(path), static_cast<long>(content.size()));
  NexPrintFile(path.c_str());
  NexPrintFile("/nonexistent/file");
  auto lines = capture_.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(79, 'a'));
  EXPECT_EQ(lines[1], std::string(21, 'a') + "\n");
  EXPECT_EQ(lines[2], "short\n");
  EXPECT_TRUE(capture_.Has("Nex: open file /nonexistent/file failed.\n"));
}

TEST_F(Log, VersionLines) {
  nexver();
  auto lines = capture_.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("nex ", 0), 0u);
  EXPECT_NE(lines[0].find("x86_64"), std::string::npos);
  EXPECT_EQ(lines[2], "release= perf=0\n");
}

TEST(LogLifecycle, StopEndsTheTaskAndDropsLaterLines) {
  {
    LogSession session;
    ASSERT_TRUE(session.ok());
    EXPECT_TRUE(CNexLog::IsRunning());
    ASSERT_TRUE(CNexLog::LogInit());  // a second start is a no-op
    EXPECT_EQ(NexTaskListCount() > 0, true);
    LogCapture capture;
    NexPrintf(1, 0, "before stop\n");
    EXPECT_TRUE(CNexLog::LogStop());
    EXPECT_FALSE(CNexLog::IsRunning());
    NexPrintf(1, 0, "after stop\n");
    EXPECT_TRUE(CNexLog::LogStop());  // nothing left to stop
    std::string text = capture.Text();
    EXPECT_NE(text.find("before stop\n"), std::string::npos);
    EXPECT_EQ(text.find("after stop\n"), std::string::npos);
  }
  // The log system can start again.
  LogSession again;
  ASSERT_TRUE(again.ok());
  LogCapture capture;
  NexPrintf(1, 0, "restarted\n");
  EXPECT_TRUE(capture.Has("restarted\n"));
}

TEST(LogLifecycle, StopWithAFullQueueStillEnds) {
  LogSession session;
  ASSERT_TRUE(session.ok());
  NexLogHold(TRUE);
  for (int i = 0; i < 1100; i++) NexPrintf(1, 0, "x %d\n", i);
  EXPECT_TRUE(CNexLog::LogStop());  // the end record is dropped; the task stops anyway
  EXPECT_FALSE(CNexLog::IsRunning());
}

TEST(LogLifecycle, EndRecordQueuedDirectlyEndsTheTask) {
  ASSERT_TRUE(CNexLog::LogInit());
  CNexLog::LogQueWrite(NEX_LOG_TYPE_ALWAYS, 1, 0, nullptr, 0);
  for (int i = 0; i < 2000 && CNexLog::IsRunning(); i++) NexDelay(1);
  EXPECT_FALSE(CNexLog::IsRunning());
  ASSERT_TRUE(CNexLog::LogInit());
  EXPECT_TRUE(CNexLog::IsRunning());
  EXPECT_TRUE(CNexLog::LogStop());
}

TEST(LogBeforeStart, LinesAreDroppedSilently) {
  CNexLog::LogStop();
  testing::internal::CaptureStdout();
  NexPrintf(1, 1, "nobody listens\n");
  NexLevelPrintf(1, "nobody\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(TextBuf, AppendsUntilFullThenKeepsTheError) {
  NexTextBuf* buf = new NexTextBuf();
  EXPECT_EQ(buf->Append("%s=%d;", "a", 1), 0);
  EXPECT_STREQ(buf->getBuf(), "a=1;");
  std::string chunk(1000, 'c');
  int rc = 0;
  for (int i = 0; i < 5 && rc == 0; i++) rc = buf->Append("%s", chunk.c_str());
  EXPECT_EQ(rc, 0);  // 4 + 5000 characters fit into 5999
  EXPECT_EQ(buf->Append("%s", chunk.c_str()), 1);
  EXPECT_TRUE(buf->HasError());
  EXPECT_EQ(buf->Append("x"), 1);
  EXPECT_EQ(buf->Used(), 5004);
  buf->Reset();
  EXPECT_FALSE(buf->HasError());
  EXPECT_EQ(buf->Append("ok"), 0);
  EXPECT_STREQ(buf->getBuf(), "ok");
  delete buf;
}

TEST(StrCopy, TruncatesAndReports) {
  char buf[4];
  EXPECT_FALSE(CNexLog::StrCopy(nullptr, 4, "a"));
  EXPECT_FALSE(CNexLog::StrCopy(buf, 0, "a"));
  EXPECT_FALSE(CNexLog::StrCopy(buf, 4, nullptr));
  EXPECT_TRUE(CNexLog::StrCopy(buf, 4, "ab"));
  EXPECT_STREQ(buf, "ab");
  EXPECT_FALSE(CNexLog::StrCopy(buf, 4, "abcd"));  // length equals the size
  EXPECT_STREQ(buf, "abc");
  EXPECT_TRUE(CNexLog::StrCopy(buf, 4, "abcdef"));
}

}  // namespace

// Levels and traces of one app, on a started platform.

namespace {

class QuietIns : public CInstance {
 public:
  void InstanceEntry(CMessage*) override {}
};

TEST(LogAppSettings, LevelAndTraceCommandsReachTheApp) {
  ASSERT_TRUE(NexInit(0, 0, nullptr, 16, 64));
  auto* app = new zTemplate<QuietIns, 1>();
  ASSERT_EQ(app->CreateApp("logtest", 300, 100, 16, 0), 0u);
  NexSetLogLevel(300, 3, 4);
  EXPECT_EQ(app->GetFileLogLevel(), 3);
  EXPECT_EQ(app->GetScrnLogLevel(), 4);
  NexSetScrnLogLevel(300, 9);
  EXPECT_EQ(app->GetFileLogLevel(), 3);
  EXPECT_EQ(app->GetScrnLogLevel(), 9);
  NexSetTrcFlag(300, 1, 2);
  EXPECT_EQ(app->GetFileTrcFlag(), 1);
  EXPECT_EQ(app->GetScrnTrcFlag(), 2);
  NexSetFileTrcFlag(300, 4);
  EXPECT_EQ(app->GetFileTrcFlag(), 4);
  EXPECT_EQ(app->GetScrnTrcFlag(), 2);
  NexTrcAllOn();
  EXPECT_EQ(app->GetFileTrcFlag(), NEX_TRC_ALL);
  EXPECT_EQ(app->GetScrnTrcFlag(), NEX_TRC_ALL);
  NexTrcAllOff();
  EXPECT_EQ(app->GetFileTrcFlag() | app->GetScrnTrcFlag(), 0);
  NexQuit();
  delete app;
}

}  // namespace
