// The SDK log: the level table, the line prefix, the printer slot, order
// across threads, lines logged from the I/O queue itself, and that secrets
// never get through.
#include "qmsdk/qmsdklogging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log.h"
#include "foundationtest/log_capture.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "qmsdk/qmsdkdispatcher.h"

namespace {

// A line that every earlier line has come out before: the I/O queue is in
// order, so once the marker is there they are all written.
void waitForMarker(foundationtest::LogCapture& log, const std::string& marker) {
  // Logged through the same call as the lines under test, so it takes its place behind them. It
  // must be logged while no printer is set: with one set, the marker would go to the printer and
  // the capture would never show it.
  QMSDKLogging(kQMSDKLogLevelWarn, "Marker", marker.c_str());
  // count matches part of a line, and the wait wants exactly one match. A later marker in the same
  // test may therefore not be the beginning of an earlier one: "long" and then "long printer"
  // works, the other way round "long" would match twice. A failed ASSERT here leaves only this
  // helper, and the calling test goes on.
  ASSERT_TRUE(nimbotest::Eventually([&] { return log.count("W/Marker: " + marker) == 1; }))
      << marker;
}

// Flattens each callback into one text and adds it to a single recorder, so a test can compare the
// order across all kinds of call with one vector. Both error overloads begin with "error"; what
// follows, plain text or dumped JSON, tells them apart.
class RecordingPrinter final : public QMSDKLoggerProtocol {
 public:
  void info(const std::string& tag, const std::string& msg) override {
    lines.Add("info " + tag + " " + msg);
  }
  void debug(const std::string& tag, const std::string& msg) override {
    lines.Add("debug " + tag + " " + msg);
  }
  void warn(const std::string& tag, const std::string& msg) override {
    lines.Add("warn " + tag + " " + msg);
  }
  void error(const std::string& tag, const std::string& msg) override {
    lines.Add("error " + tag + " " + msg);
  }
  void action(const std::string& a, const std::string& p, const nlohmann::json& params) override {
    // dump() without an indent writes compact JSON with its keys sorted, which the expected texts
    // in the tests rely on.
    lines.Add("action " + a + " " + p + " " + params.dump());
  }
  void event(const std::string& e, const std::string& p, const nlohmann::json& params) override {
    lines.Add("event " + e + " " + p + " " + params.dump());
  }
  void error(const std::string& e, const std::string& p, const nlohmann::json& params) override {
    lines.Add("error " + e + " " + p + " " + params.dump());
  }
  nimbotest::Recorder<std::string> lines;
};

TEST(SdkLogging, LevelTableSendsEachLevelToItsLineAndDropsTheRest) {
  // The level is compared as a whole value, not as a set of bits: 3 would be 1 and 2 together, yet
  // its line is dropped. Levels 1 and 2 both come out as info.
  const struct {
    unsigned int level;
    const char* line;  // as the log capture shows it; null: dropped
  } kRows[] = {
      {1, "info: I/T: one"},
      {2, "info: I/T: two"},
      {4, "warning: W/T: four"},
      {8, "error: E/T: eight"},
      {16, "debug: D/T: sixteen"},
      {0, nullptr},
      {3, nullptr},
      {32, nullptr},
      {0xffffffffu, nullptr},
  };
  foundationtest::LogCapture log;
  for (const auto& r : kRows) {
    // The message is the last word of the expected line, so "warning: W/T: four" logs "four". A
    // row without a line logs "dropped" and its level, for example "dropped3", so that one search
    // at the end finds any of them.
    const std::string text = r.line != nullptr
                                 ? std::string(r.line).substr(std::string(r.line).rfind(' ') + 1)
                                 : "dropped" + std::to_string(r.level);
    QMSDKLogging(r.level, "T", text.c_str());
  }
  waitForMarker(log, "levels");
  size_t written = 0;
  for (const auto& r : kRows) {
    if (r.line == nullptr) continue;
    EXPECT_EQ(1u, log.count(r.line)) << r.line;
    written++;
  }
  // Makes sure the loop really checked the five written levels and did not skip them as dropped
  // rows.
  EXPECT_EQ(5u, written);
  EXPECT_EQ(0u, log.count("dropped"));
}

TEST(SdkLogging, FileNameIsTheLastPartOfThePath) {
  EXPECT_STREQ("c.mm", QMSDKLoggingFileName("/a/b/c.mm"));
  EXPECT_STREQ("c.mm", QMSDKLoggingFileName("c.mm"));
  EXPECT_STREQ("", QMSDKLoggingFileName("dir/"));
  // A null path gives an empty text and not a null pointer; EXPECT_STREQ tells the two apart.
  EXPECT_STREQ("", QMSDKLoggingFileName(nullptr));
}

TEST(SdkLogging, MacroPutsFileLineAndFunctionInFront) {
  foundationtest::LogCapture log;
  // The macro call must stay on the line right after this one, or the expected line number is
  // wrong.
  const int line = __LINE__ + 1;
  QMLogInfo("Macro", "value %d of %s", 7, "seven");
  // A null tag and a null message are accepted and each is written as "(null)".
  QMSDKLogging(kQMSDKLogLevelError, nullptr, nullptr);
  waitForMarker(log, "macro");
  // The function part is the full signature in GCC's spelling and contains the suite and test
  // names, so renaming the test changes this text too.
  const std::string expected =
      "info: I/Macro: (qmsdklogging_test.cpp:" + std::to_string(line) + " " +
      "virtual void {anonymous}::SdkLogging_MacroPutsFileLineAndFunctionInFront_Test::"
      "TestBody()): value 7 of seven";
  EXPECT_EQ(1u, log.count(expected)) << ::testing::PrintToString(log.lines());
  EXPECT_EQ(1u, log.count("error: E/(null): (null)"));
}

TEST(SdkLogging, PrinterGetsTheLinesLoggedAfterItIsSetAndTheSystemLogTheOnesBefore) {
  foundationtest::LogCapture log;
  auto printer = std::make_shared<RecordingPrinter>();
  QMSDKLogging(kQMSDKLogLevelInfo, "P", "before");
  // No marker is waited for between the calls, so "before" may still be queued when the printer is
  // set. It must reach the system log all the same: what counts is the order of the calls, not the
  // moment of writing. The same holds for the lines just before the slot is cleared.
  QMSDKLogger::setLoggerPrinter(printer);
  QMSDKLogging(kQMSDKLogLevelInfo, "P", "after");
  QMSDKLogging(kQMSDKLogLevelDebug, "P", "debug");
  QMSDKLogger::warn("P", "warned");
  QMSDKLogger::error("P", "failed");
  // Parameters are masked by key before the printer sees them: the value of "token" is replaced,
  // "id" passes unchanged.
  QMSDKLogger::action("tap", "button", nlohmann::json{{"id", 1}, {"token", "t0k"}});
  QMSDKLogger::event("ev", "point", nlohmann::json::object());
  QMSDKLogger::error("err", "point", nlohmann::json::array());
  QMSDKLogger::setLoggerPrinter(nullptr);
  QMSDKLogging(kQMSDKLogLevelInfo, "P", "cleared");
  waitForMarker(log, "printer");
  EXPECT_EQ(
      (std::vector<std::string>{"info P after", "debug P debug", "warn P warned", "error P failed",
                                R"(action tap button {"id":1,"token":"<redacted>"})",
                                "event ev point {}", "error err point []"}),
      printer->lines.Snapshot());
  EXPECT_EQ(1u, log.count("info: I/P: before"));
  EXPECT_EQ(1u, log.count("info: I/P: cleared"));
  EXPECT_EQ(0u, log.count("I/P: after"));

  // With the slot empty again, an action goes to the system log as an info line, its parameters
  // masked there too.
  QMSDKLogger::action("tap", "button", nlohmann::json{{"passWord", "x"}});
  waitForMarker(log, "point");
  EXPECT_EQ(1u, log.count(R"(info: Action/tap: button {"passWord":"<redacted>"})"));
}

TEST(SdkLogging, SecretsAreMaskedInEveryLine) {
  foundationtest::LogCapture log;
  // Masking replaces just the values: the spacing of the JSON and the "user" pair stay as they
  // were.
  QMSDKLogging(kQMSDKLogLevelInfo, "S",
               R"(reply {"accessToken": "abc", "passWord": "p4ss", "user": "u"})");
  // In a URL the masked value ends at the "&", so "id=1" after it survives.
  QMLogWarn("S", "url %s", "https://h/p?accessToken=abc&id=1");
  waitForMarker(log, "secrets");
  EXPECT_EQ(
      1u,
      log.count(
          R"(I/S: reply {"accessToken": "<redacted>", "passWord": "<redacted>", "user": "u"})"));
  EXPECT_EQ(1u, log.count("): url https://h/p?accessToken=<redacted>&id=1"));
  EXPECT_EQ(0u, log.count("abc"));
  EXPECT_EQ(0u, log.count("p4ss"));
}

// A server's or a page's text in a message: one line, no terminal control.
TEST(SdkLogging, TextFromOutsideComesEscapedOnOneLine) {
  foundationtest::LogCapture log;
  // The zero byte ends the text for c_str(), so the "x" after it never reaches the log.
  const std::string forged = std::string("\x1b]0;TITLE\x07\x1b[31mname\r\nFAKE LOG LINE: ") + '\0' + "x";
  QMLogWarn("E", "member %s joined", forged.c_str());
  QMSDKLogging(kQMSDKLogLevelInfo, "E", (std::string("reply \"a\\b\"\n") + forged).c_str());
  waitForMarker(log, "escaped");
  // Two spaces before "joined": one ends the forged text, the other comes from the format.
  EXPECT_EQ(1u, log.count(R"(): member \x1b]0;TITLE\x07\x1b[31mname\r\nFAKE LOG LINE:  joined)"));
  // A backslash already in the text is doubled, so a written "\n" can be told from an escaped line
  // break. Quotes stay as they are.
  EXPECT_EQ(1u, log.count(R"(I/E: reply "a\\b"\n\x1b]0;TITLE\x07\x1b[31mname\r\nFAKE LOG LINE: )"));
  EXPECT_EQ(0u, log.count("\x1b"));
  EXPECT_EQ(0u, log.count("\n"));
}

TEST(SdkLogging, LongLinesAndTagsComeWholeAndThePrinterGetsTagAndMaskedTextApart) {
  foundationtest::LogCapture log;
  const std::string tag(300, 't');
  const std::string text(2000, 'x');
  // The secret comes in as an argument, so masking has to work on the formatted text; the format
  // alone holds only "token=%s".
  QMSDKLogf(kQMSDKLogLevelInfo, tag.c_str(), "%s token=%s", text.c_str(), "s3cr3t");
  waitForMarker(log, "long");
  EXPECT_EQ(1u, log.count("info: I/" + tag + ": " + text + " token=<redacted>"));

  auto printer = std::make_shared<RecordingPrinter>();
  QMSDKLogger::setLoggerPrinter(printer);
  // The tag reaches the printer as given, "key=k", while the message beside it is masked both in
  // its JSON and in its "secret=" part.
  QMSDKLogging(kQMSDKLogLevelWarn, "key=k", R"({"pwd": "p"} secret=s)");
  QMSDKLogf(kQMSDKLogLevelError, tag.c_str(), "%s", text.c_str());
  QMSDKLogger::setLoggerPrinter(nullptr);
  waitForMarker(log, "long printer");
  EXPECT_EQ((std::vector<std::string>{R"(warn key=k {"pwd": "<redacted>"} secret=<redacted>)",
                                      "error " + tag + " " + text}),
            printer->lines.Snapshot());
}

TEST(SdkLogging, LinesFromTheIoQueueItselfComeAfterTheJob) {
  nimbotest::Recorder<std::string> order;
  // The sink holds a reference to order, so the previous sink is put back before the test ends and
  // order goes away.
  auto previous = foundation::setLogSink([&](foundation::LogLevel, std::string_view line) {
    if (line.find("I/Q: from the job") != std::string_view::npos) order.Add("line");
  });
  QMSDKDispatcher::asyncRunOnIoQueue([&] {
    // Logging on the I/O queue queues the line behind the running job instead of writing it on the
    // spot, hence "job end" comes first.
    QMSDKLogging(kQMSDKLogLevelInfo, "Q", "from the job");
    order.Add("job end");
  });
  ASSERT_TRUE(order.WaitCount(2));
  foundation::setLogSink(previous);
  EXPECT_EQ((std::vector<std::string>{"job end", "line"}), order.Snapshot());
}

TEST(SdkLogging, ConcurrentThreadsKeepTheirOrderAndWholeLines) {
  foundationtest::LogCapture log;
  constexpr int kLines = 500;
  auto writer = [](const char* tag) {
    for (int i = 0; i < kLines; i++)
      QMSDKLogging(kQMSDKLogLevelInfo, tag, (std::string(tag) + " " + std::to_string(i)).c_str());
  };
  std::thread a(writer, "A");
  std::thread b(writer, "B");
  a.join();
  b.join();
  waitForMarker(log, "threads");
  // The number expected next from each thread. The two may interleave in any way, but each
  // thread's own lines must count up from 0 without a gap.
  int next[2] = {0, 0};
  for (const std::string& line : log.lines()) {
    for (int k = 0; k < 2; k++) {
      const std::string tag = k == 0 ? "A" : "B";
      const std::string prefix = "info: I/" + tag + ": " + tag + " ";
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      // Compares the whole line, so text of the other thread mixed into it would fail as well as a
      // wrong number.
      EXPECT_EQ(prefix + std::to_string(next[k]), line);
      next[k]++;
    }
  }
  // Without the totals, lines lost at the end would go unnoticed, as the loop only checks lines
  // that are there.
  EXPECT_EQ(kLines, next[0]);
  EXPECT_EQ(kLines, next[1]);
}

}  // namespace
