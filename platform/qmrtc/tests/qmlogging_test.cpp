// The media framework's log: the platform's log by level without a handler,
// masked; a handler takes every line as it is.
#include "qmrtc/qmlogging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundationtest/log_capture.h"

namespace {

using namespace qmrtc;

// A level must equal one of the five printed ones exactly: 3, which is 1 and 2 together, is
// dropped just like 0 and 32. Comparing the whole list also catches a dropped level that printed
// after all.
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
  QMLogging(kQMLoggingLevelError, "sent {\"token\": \"%s\"}", "abc123");
  // Fatal on a mismatch, since the next check indexes the first line.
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
  const std::string longText(2000, 'x');
  QMLogging(8, "(%s:%d %s): closed %s", QMLoggingFileName("/a/b/file.cpp"), 7, "fn", "now");
  // Dropped without a handler, but a handler gets it with its number unchanged.
  QMLogging(3, "odd level");
  QMLogging(2, "%s", longText.c_str());
  QMLogging(2, "token=%s", "t1");
  // The handler holds got by reference, so it has to be gone before the test returns.
  QMLoggingSetLoggingHandler(nullptr);
  QMLogging(2, "after");
  EXPECT_EQ((std::vector<std::string>{"8 (file.cpp:7 fn): closed now", "3 odd level",
                                      "2 " + longText, "2 token=t1"}),
            got);
  // Exactly one line: while the handler was set, nothing went to the platform's log as well.
  EXPECT_EQ(std::vector<std::string>{"info: after"}, log.lines());
}

TEST(MediaLog, FileNameIsTheLastPartOfThePath) {
  EXPECT_STREQ("x.cpp", QMLoggingFileName("/src/x.cpp"));
  EXPECT_STREQ("x.cpp", QMLoggingFileName("x.cpp"));
  EXPECT_STREQ("", QMLoggingFileName("dir/"));
  // EXPECT_STREQ tells null from "", so a null path has to give a real, empty string.
  EXPECT_STREQ("", QMLoggingFileName(nullptr));
}

}  // namespace
