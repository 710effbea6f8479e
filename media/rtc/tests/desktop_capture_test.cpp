/*
 * Tests desktop capture against a fake backend that plays scripts of status messages. The tests
 * start captures and compare what the Session callback recorded, and one checks the script parser
 * directly. Messages can come from another thread, so tests wait for a count before they read, and
 * they set a manual clock where delays matter.
 */
#include "rtc/desktop_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nex/nexclock.h"
#include "nimbotest/eventually.h"
#include "nimbotest/recorder.h"
#include "nimbotest/temp_dir.h"
#include "rtcfake/fake_rtc.h"

namespace {

namespace fake = corvid::fake;

// Turns each call into one string, in the order kind, code, t0, str1, t2. A capture is given its
// address, so tests declare the Session first and it is destroyed last.
class Session : public corvid::P2PDsClientSessionCb {
 public:
  void OnP2pMessage(int kind, int code, const std::string& t0, const std::string& str1,
                    const std::string& t2) override {
    {
      std::lock_guard<std::mutex> lock(mu);
      // Stored before the message is added, so a test woken by WaitCount finds the thread id
      // already there.
      threads.insert(std::this_thread::get_id());
    }
    messages.Add(std::to_string(kind) + " " + std::to_string(code) + " " + t0 + " " + str1 + " " +
                 t2);
  }
  void OnP2pMediaStats(int, const std::string& json) override { messages.Add("stats " + json); }

  nimbotest::Recorder<std::string> messages;
  std::mutex mu;
  std::set<std::thread::id> threads;
};

struct Args {
  std::string box = "10.1.2.3";
  std::string code = "AB12";
  std::string spare;
  std::string project = "proj-1";
};

// Passes the box address twice. Without second, both arguments are the same string object, which
// the fake tells apart from an equal copy.
void Start(corvid::P2pDesktopCapture& capture, Args& a, std::string* second = nullptr) {
  capture.startDesktopCapture(1, a.box, a.code, false, second != nullptr ? *second : a.box,
                              a.spare, false, 1700000000123, a.project, nullptr, true, false);
}

class DesktopCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }
};

TEST_F(DesktopCaptureTest, RecordsTheTwelveStartArgumentsAsTheyCame) {
  Session session;
  {
    corvid::P2pDesktopCapture capture(&session);
    Args a;
    Start(capture, a);
    // Equal text in another object, so the two starts differ only in sameBoxAddressObject.
    std::string other = a.box;
    Start(capture, a, &other);
  }
  // The fake's record can still be read after the capture is gone, which is how Destroyed is
  // checked.
  auto c = fake::LastCapture();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->Destroyed());
  const auto starts = c->Starts();
  ASSERT_EQ(starts.size(), 2u);
  const fake::P2pStartArgs& s = starts[0];
  EXPECT_EQ(s.linkNum, 1);
  EXPECT_EQ(s.boxAddress, "10.1.2.3");
  EXPECT_EQ(s.screenCode, "AB12");
  EXPECT_FALSE(s.ciscoRoom);
  EXPECT_EQ(s.boxAddressAgain, "10.1.2.3");
  EXPECT_TRUE(s.sameBoxAddressObject);
  EXPECT_EQ(s.spareText, "");
  EXPECT_FALSE(s.spareFlag);
  EXPECT_EQ(s.startMs, 1700000000123);
  EXPECT_EQ(s.projectId, "proj-1");
  EXPECT_EQ(s.spare, nullptr);
  EXPECT_TRUE(s.audioEnabled);
  EXPECT_FALSE(s.forceMode);
  EXPECT_FALSE(starts[1].sameBoxAddressObject);
  const auto calls = fake::Calls("startDesktopCapture");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args.size(), 12u);
  EXPECT_EQ(calls[0].object, "capture1");
}

TEST_F(DesktopCaptureTest, WithoutAScriptAStartReportsAFailedConnectionFromItsOwnThread) {
  Session session;
  corvid::P2pDesktopCapture capture(&session);
  Args a;
  Start(capture, a);
  ASSERT_TRUE(session.messages.WaitCount(1));
  EXPECT_EQ(session.messages.Snapshot()[0], "0 -31 nil nil nil");
  // The capture is still alive here, so the set is read under its mutex.
  std::lock_guard<std::mutex> lock(session.mu);
  ASSERT_EQ(session.threads.size(), 1u);
  EXPECT_NE(*session.threads.begin(), std::this_thread::get_id());
}

// Each delay counts from the step before, not from the start: after the restart the steps come at
// 0, 500 and 1500 ms.
TEST_F(DesktopCaptureTest, AScriptPlaysItsStepsOnThePlatformClock) {
  nex::ManualClock clock;
  nex::ScopedClock scoped(&clock);
  fake::SetP2pScript({{0, 10, "received"}, {500, 0, "first frame"}, {1000, -20, "bad code"}});
  Session session;
  corvid::P2pDesktopCapture capture(&session);
  Args a;
  Start(capture, a);
  ASSERT_TRUE(session.messages.WaitCount(1));
  auto c = fake::LastCapture();
  uint64_t before = c->Passes();
  clock.AdvanceMs(499);
  // One pass may have been under way when the clock moved, but the second began after that. A
  // count still at 1 then shows that nothing was due at 499 ms.
  ASSERT_TRUE(nimbotest::Eventually([&] { return c->Passes() >= before + 2; }));
  EXPECT_EQ(session.messages.Count(), 1u);
  // The new start plays the script from its first step again, so "received" is expected twice.
  capture.stopDesktopCapture();
  capture.startDesktopCapture(1, a.box, a.code, false, a.box, a.spare, false, 0, a.project,
                              nullptr, false, false);
  // Waiting for this step before moving the clock puts the next 500 ms wholly in the second run.
  ASSERT_TRUE(session.messages.WaitCount(2));
  clock.AdvanceMs(500);
  ASSERT_TRUE(session.messages.WaitCount(3));
  const uint64_t passes = c->Passes();
  // One short of the 1000 ms delay. Counted from the start of the run, the last step would already
  // have been played.
  clock.AdvanceMs(999);
  ASSERT_TRUE(nimbotest::Eventually([&] { return c->Passes() >= passes + 2; }));
  EXPECT_EQ(session.messages.Count(), 3u);
  clock.AdvanceMs(1);
  ASSERT_TRUE(session.messages.WaitCount(4));
  EXPECT_EQ(session.messages.Snapshot(),
            (std::vector<std::string>{"0 10 nil received nil", "0 10 nil received nil",
                                      "0 0 nil first frame nil", "0 -20 nil bad code nil"}));
  // Counts over both runs: one message before the stop and three after it.
  EXPECT_EQ(c->Reported(), 4u);
  EXPECT_EQ(c->Stops(), 1);
}

TEST_F(DesktopCaptureTest, AStopDropsWhatTheScriptHadYetToSay) {
  nex::ManualClock clock;
  nex::ScopedClock scoped(&clock);
  fake::SetP2pScript({{100, 0, "late"}});
  Session session;
  {
    corvid::P2pDesktopCapture capture(&session);
    Args a;
    Start(capture, a);
    capture.stopDesktopCapture();
    auto c = fake::LastCapture();
    const uint64_t before = c->Passes();
    // Well past the 100 ms of the step, so it would have been played had the stop not dropped it.
    clock.AdvanceMs(200);
    ASSERT_TRUE(nimbotest::Eventually([&] { return c->Passes() >= before + 2; }));
  }
  EXPECT_EQ(session.messages.Count(), 0u);
  // An empty script is a script too: nothing is said.
  fake::SetP2pScript({});
  {
    corvid::P2pDesktopCapture capture(&session);
    Args a;
    Start(capture, a);
  }
  // Without any script the start would have reported -31, so an empty script is not the same as
  // none.
  EXPECT_EQ(session.messages.Count(), 0u);
}

TEST_F(DesktopCaptureTest, AScriptFileNamedByTheSettingIsPlayed) {
  nimbotest::TempDir dir;
  const std::string path = dir.path() + "/script.txt";
  {
    std::ofstream out(path);
    // Mixes CR LF ends, a comment, a blank line, leading spaces and a line that is no step; only
    // the two steps are played.
    out << "# box accepts, then the first frame\r\n0 10\r\n\r\n  0 0 ON_FIRST_DECODED now\r\n"
        << "x 1\r\n";
  }
  ASSERT_EQ(setenv(fake::kP2pScriptSetting, path.c_str(), 1), 0);
  Session session;
  {
    corvid::P2pDesktopCapture capture(&session);
    Args a;
    Start(capture, a);
    EXPECT_TRUE(session.messages.WaitCount(2));
  }
  // A file that cannot be read counts as no script.
  ASSERT_EQ(setenv(fake::kP2pScriptSetting, (dir.path() + "/missing").c_str(), 1), 0);
  {
    corvid::P2pDesktopCapture capture(&session);
    Args a;
    Start(capture, a);
    EXPECT_TRUE(session.messages.WaitCount(3));
  }
  unsetenv(fake::kP2pScriptSetting);
  // A step without text sends an empty string, hence the two spaces in the first message, while
  // the failure without a script sends nil.
  EXPECT_EQ(session.messages.Snapshot(),
            (std::vector<std::string>{"0 10 nil  nil", "0 0 nil ON_FIRST_DECODED now nil",
                                      "0 -31 nil nil nil"}));
}

TEST_F(DesktopCaptureTest, ScriptLinesAreReadOrSkippedWithTheirReason) {
  struct Row {
    const char* line;
    bool taken;
    int64_t delay;
    int code;
    const char* text;
  };
  // 86400000 ms is 24 hours, the longest delay taken. 9999999999 does not fit a 32-bit int. Spaces
  // and tabs both separate the fields, and a code must be a whole number, so 1x is refused.
  const Row rows[] = {
      {"0 10", true, 0, 10, ""},
      {"250 -31 connect failed", true, 250, -31, "connect failed"},
      {"\t5\t7\tx", true, 5, 7, "x"},
      {"86400000 1", true, 86400000, 1, ""},
      {"86400001 1", false, 0, 0, ""},
      {"5", false, 0, 0, ""},
      {"5 a", false, 0, 0, ""},
      {"1 1x", false, 0, 0, ""},
      {"-5 3", false, 0, 0, ""},
      {"1 9999999999", false, 0, 0, ""},
  };
  for (const Row& r : rows) {
    std::vector<std::string> errors;
    const auto steps = fake::ParseP2pScript(std::string(r.line) + "\n", &errors);
    ASSERT_EQ(steps.size(), r.taken ? 1u : 0u) << r.line;
    EXPECT_EQ(errors.size(), r.taken ? 0u : 1u) << r.line;
    if (!r.taken) continue;
    EXPECT_EQ(steps[0].delayMs, r.delay);
    EXPECT_EQ(steps[0].code, r.code);
    EXPECT_EQ(steps[0].text, r.text);
  }
  std::vector<std::string> errors;
  // Comments and blank lines give neither a step nor an error.
  EXPECT_TRUE(fake::ParseP2pScript("# only\n\n   \n", &errors).empty());
  EXPECT_TRUE(errors.empty());
  // A text that is too long refuses the whole line and is not cut. Errors count lines from 1.
  EXPECT_TRUE(fake::ParseP2pScript("1 1 " + std::string(5000, 't'), &errors).empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].substr(0, 8), "line 1: ");
}

TEST_F(DesktopCaptureTest, ABackendNameNoBackendHasLeavesACaptureThatOnlyFails) {
  ASSERT_EQ(setenv(corvid::kBackendSetting, "nosuch", 1), 0);
  Session session;
  {
    corvid::P2pDesktopCapture capture(&session);
    Args a;
    Start(capture, a);
    // EXPECT goes on after a failure, so the setting is still removed below and does not reach
    // later tests.
    EXPECT_TRUE(session.messages.WaitCount(1));
  }
  unsetenv(corvid::kBackendSetting);
  EXPECT_EQ(session.messages.Snapshot(), (std::vector<std::string>{"0 -31 nil nil nil"}));
  // The message equals the fake's own failure, but the fake saw no capture and no call, so it did
  // not come from there.
  EXPECT_TRUE(fake::Captures().empty());
  EXPECT_TRUE(fake::Calls().empty());
}

}  // namespace
