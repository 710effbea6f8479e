// The media framework's log: the platform's log by level without a handler,
// masked; a handler takes every line as it is.
#include "qmrtc/qmlogging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundationtest/log_capture.h"

namespace {

using namespace qmrtc;

// The levels 1, 2, 4, 8 and 16 each have a name of their own. 0, 3 and 32 match none and are
// dropped, so the eight calls leave five lines.
TEST(MediaLog, WithoutAHandlerLinesGoToThePlatformsLogByLevelMasked) {
  foundationtest::LogCapture log;
  const struct {
    int level;
    const char* expected;  // null: dropped
  } kRows[] = {
      {1, "info: line 1"},    {2, "info: line 2"}, {4, "warning: line 4"}, {8, "error: line 8"},
      {16, "debug: line 16"}, {0, nullptr},        {3, nullptr},           {32, nullptr},
  };
  std::vector<std::string> expected;
  for (const auto& row : kRows) {
    QMLogging(row.level, "line %d", row.level);
    if (row.expected) expected.push_back(row.expected);
  }
  EXPECT_EQ(expected, log.lines());
  log.clear();
  // The key stands in the format and its value in the argument, so only the finished line shows
  // the pair that has to be masked.
  QMLogging(kQMLoggingLevelError, "sent {\"token\": \"%s\"}", "abc123");
  ASSERT_EQ(1u, log.lines().size());
  EXPECT_EQ(std::string::npos, log.lines()[0].find("abc123"));
  EXPECT_EQ(1u, log.count("<redacted>"));
}

TEST(MediaLog, AHandlerTakesEveryLineUnmaskedUntilRemoved) {
  foundationtest::LogCapture log;
  std::vector<std::string> got;
  QMLoggingSetLoggingHandler([&](int level, const std::string& message) {
    got.push_back(std::to_string(level) + " " + message);
  });
  // Long enough to show a line cut off by a formatting buffer of limited size.
  const std::string longText(2000, 'x');
  QMLogging(8, "(%s:%d %s): closed %s", QMLoggingFileName("/a/b/file.cpp"), 7, "fn", "now");
  // Without a handler level 3 is dropped, as the test above shows; a handler gets it with its
  // number unchanged.
  QMLogging(3, "odd level");
  QMLogging(2, "%s", longText.c_str());
  QMLogging(2, "token=%s", "t1");
  // The handler refers to the local got, so it has to be gone before the test returns. The one
  // line in the platform's log afterwards also shows that the four handled lines did not go there
  // as well.
  QMLoggingSetLoggingHandler(nullptr);
  QMLogging(2, "after");
  EXPECT_EQ((std::vector<std::string>{"8 (file.cpp:7 fn): closed now", "3 odd level",
                                      "2 " + longText, "2 token=t1"}),
            got);
  EXPECT_EQ(std::vector<std::string>{"info: after"}, log.lines());
}

TEST(MediaLog, FileNameIsTheLastPartOfThePath) {
  EXPECT_STREQ("x.cpp", QMLoggingFileName("/src/x.cpp"));
  EXPECT_STREQ("x.cpp", QMLoggingFileName("x.cpp"));
  // A path that ends in a slash and a null path both give an empty string, which can still be
  // passed to %s.
  EXPECT_STREQ("", QMLoggingFileName("dir/"));
  EXPECT_STREQ("", QMLoggingFileName(nullptr));
}

}  // namespace

#include <glog/logging.h>

#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "qmrtc/qmrtccommonwebrtcmsgmanager.h"

namespace {

class RtcLogs : public qmrtc::QMRTCCommonWebRtcMsgDelegate {
 public:
  void didGetRTCLog(const std::string& log) override { logs.Add(log); }
  nimbotest::Recorder<std::string> logs;
};

// The media stack's glog lines reach the handler in order with their
// levels, and the RTC log collects them masked.
TEST(MediaLog, TheMediaStacksLinesReachTheHandlerAndTheRtcLog) {
  nimbotest::Recorder<std::string> got;
  qmrtc::QMLoggingSetLoggingHandler([&](int level, const std::string& message) {
    // Other lines may pass through the same handler; only the marked ones count, so the exact
    // comparison below holds.
    if (message.find("stack line") != std::string::npos)
      got.Add(std::to_string(level) + " " + message);
  });
  auto rtc = std::make_shared<RtcLogs>();
  qmrtc::QMRTCCommonWebRtcMsgManager& manager = qmrtc::QMRTCCommonWebRtcMsgManager::sharedInstance();
  manager.initWithDelegate(rtc);
  manager.startRTCLogWithMaxBytes(1 << 20);
  // The expected texts use line, line + 1 and line + 2. The three LOG statements must therefore
  // follow directly, one per line, with nothing put between them.
  const int line = __LINE__ + 1;
  LOG(INFO) << "stack line one";
  LOG(WARNING) << "stack line two";
  LOG(ERROR) << "stack line {\"token\": \"tok-secret-9\"}";
  ASSERT_TRUE(got.WaitCount(3, 10000));
  const std::string at = "(qmlogging_test.cpp:";
  // INFO, WARNING and ERROR arrive as 2, 4 and 8, and the handler sees the token as it was logged.
  EXPECT_EQ(got.Snapshot(),
            (std::vector<std::string>{
                "2 " + at + std::to_string(line) + ") stack line one",
                "4 " + at + std::to_string(line + 1) + ") stack line two",
                "8 " + at + std::to_string(line + 2) + ") stack line {\"token\": \"tok-secret-9\"}"}));
  manager.stopRTCLog();
  // Read without a wait: the whole log must have been delivered, once, by the time stopRTCLog
  // returns.
  ASSERT_EQ(rtc->logs.Snapshot().size(), 1u);
  const std::string log = rtc->logs.Snapshot()[0];
  EXPECT_NE(log.find("stack line two"), std::string::npos);
  EXPECT_EQ(log.find("tok-secret-9"), std::string::npos);
  // The handler and the manager's delegate are process-wide, and the handler refers to got; both
  // are taken back here.
  qmrtc::QMLoggingSetLoggingHandler(nullptr);
  manager.initWithDelegate({});
}

}  // namespace
