// The entry: what it reads and keeps, the credential checks with their
// order and exact texts, and a join that passes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "foundationtest/log_capture.h"
#include "hostdoubles.h"
#include "nimbotest/eventually.h"
#include "rtc/peer_connection.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmviews/qmviewtexts.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"
#include "qmwindow/qmuisdkmeetingmainwindowinternal.h"
#include "qmwindow/qmuisdkmeetingwindow.h"
#include "uikit/window.h"

namespace {

using nlohmann::json;
using windowtest::HostCall;
using windowtest::RequiredOnlyHost;

// A distinctive value, so the log test can search the captured lines for it and find it only if
// the token itself was written out.
constexpr const char* kEntryToken = "tok-51c0ffee77";
constexpr const char* kNoMeetingId = "非法参数: 会议ID为空";
constexpr const char* kNoUserId = "非法参数：用户ID为空";
constexpr const char* kNoToken = "非法参数：会议Token为空";

// An entry chooses the webrtcbin backend for a process that chose none, in
// the environment: each test gives the next one the choice it found.
class Entry : public ::testing::Test {
 protected:
  // Copies the value into a string because the pointer from getenv may stop being valid once the
  // environment is changed. had_ keeps "not set" apart from "set to an empty text".
  void SetUp() override {
    const char* set = getenv(corvid::kBackendSetting);
    had_ = set != nullptr;
    if (had_) before_ = set;
  }
  // A variable that was absent is removed again and not set to empty, since the two are different
  // states for whoever reads it next.
  void TearDown() override {
    if (had_)
      setenv(corvid::kBackendSetting, before_.c_str(), 1);
    else
      unsetenv(corvid::kBackendSetting);
  }

 private:
  bool had_ = false;
  // Holds a value only when had_ is true.
  std::string before_;
};

// Every line logged before it has come out once it has: the log's queue is in order.
void waitForMarker(foundationtest::LogCapture& log, const std::string& marker) {
  // Each marker text must be used once per capture, because the wait below looks for a count of
  // exactly one.
  QMSDKLogging(kQMSDKLogLevelWarn, "Marker", marker.c_str());
  // A failed ASSERT leaves only this helper, so the calling test goes on to its next line even
  // when the marker never arrives.
  ASSERT_TRUE(nimbotest::Eventually([&] { return log.count("W/Marker: " + marker) == 1; }));
}

TEST_F(Entry, ReadsBothDictionariesAndCopiesTheMeetingCode) {
  // The meeting code comes from the first dictionary, and the same key in the second is a decoy
  // that must lose. The number 1 for the invite option must read as true, and allowNoMic is given
  // as false because its default, checked below, is true.
  const QMUISDKMeetingMainWindow entry(
      json{{QMUISDKGuiConfigMeetingCode, "123 456"}, {QMUISDKGuiConfigInviteMember, 1}},
      json{{QMSDKMeetingConfigMeetingUUID, "m-1"},
           {"meetingCode", "from the wrong dictionary"},
           {QMSDKMeetingConfigAllowNoMic, false}},
      nullptr);
  const auto meeting = QMUISDKMeetingMainWindowInternal::meetingConfig(entry);
  const auto gui = QMUISDKMeetingMainWindowInternal::guiConfig(entry);
  EXPECT_EQ("123 456", meeting->meetingCode());
  EXPECT_EQ("m-1", meeting->meetingUUID());
  EXPECT_FALSE(meeting->allowNoMic());
  EXPECT_TRUE(gui->meetingInviteMember());

  // Null JSON stands for a dictionary not given. The result must describe itself exactly as a
  // config built from null does, with the meeting code absent and not empty.
  const QMUISDKMeetingMainWindow bare(json(), json(), nullptr);
  const auto defaults = QMUISDKMeetingMainWindowInternal::meetingConfig(bare);
  EXPECT_EQ(QMSDKMeetingConfigInternal(json()).description(), defaults->description());
  EXPECT_TRUE(defaults->allowNoMic());
  EXPECT_FALSE(defaults->meetingCode().has_value());
  // Construction alone opens no window; both getters stay null until a join passes its checks.
  EXPECT_EQ(nullptr, bare.getMeetingMainWindow());
  EXPECT_EQ(nullptr, bare.meetingWindow());
}

// The library speaks the language its host gives: the meeting window,
// its alerts and settings with the host's own windows.
TEST_F(Entry, TakesTheHostsLanguageForTheLibrarysTexts) {
  QMBundleBridge::setLanguage(std::nullopt);
  // The language in force with no choice made depends on the machine, so it is read here and not
  // written into the cases.
  const std::string system = QMBundleBridge::language();
  const struct {
    json given;
    const char* language;  // the library's afterwards; null: the system's
  } cases[] = {
      {"zh-Hans", "zh-Hans"}, {"zh", "zh-Hans"},  {"zh-CN", "zh-Hans"}, {"en", "en"},
      {"en-GB", "en"},        {"fr", nullptr},    {5, nullptr},         {json(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.dump());
    // The choice is library-wide and outlives an entry. Without this reset the "fr" case would
    // still see the "en" left by the case before it and not the system's language.
    QMBundleBridge::setLanguage(std::nullopt);
    json meeting = {{QMSDKMeetingConfigMeetingUUID, "m-1"}};
    // The null case leaves the key out altogether, unlike the case with 5, where the key is there
    // but holds no text. Both end with the system's language.
    if (!c.given.is_null()) meeting[QMUISDKMeetingConfigLanguage] = c.given;
    const QMUISDKMeetingMainWindow entry(json(), meeting, nullptr);
    EXPECT_EQ(QMBundleBridge::language(), c.language != nullptr ? std::string(c.language) : system);
  }
  // A text of the meeting window in each.
  QMBundleBridge::setLanguage(std::nullopt);
  { const QMUISDKMeetingMainWindow zh(json(), json{{QMUISDKMeetingConfigLanguage, "zh-Hans"}}, nullptr); }
  // The entry in the braces above is already destroyed here, so the text also shows that the
  // language stays after the entry that set it.
  const std::string chinese = QMViewsText("SETTING_WINDOW_TITLE");
  { const QMUISDKMeetingMainWindow en(json(), json{{QMUISDKMeetingConfigLanguage, "en"}}, nullptr); }
  const std::string english = QMViewsText("SETTING_WINDOW_TITLE");
  EXPECT_NE(chinese, english);
  // Two different texts could still include an empty one, so the Chinese text is checked for
  // content as well.
  EXPECT_FALSE(chinese.empty());
  // Leaves no chosen language behind for the tests that follow in this process.
  QMBundleBridge::setLanguage(std::nullopt);
}

TEST_F(Entry, HoldsTheDelegateByOwnership) {
  auto host = std::make_shared<RequiredOnlyHost>();
  const std::weak_ptr<RequiredOnlyHost> watch = host;
  // The host is moved in, so the entry holds the only strong reference. watch observes the
  // lifetime without extending it.
  auto entry = std::make_unique<QMUISDKMeetingMainWindow>(json(), json(), std::move(host));
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(watch.lock(), entry->delegate());
  // With no configuration the first credential check fails, which gives the host one call and
  // proves the held delegate is the one being used.
  entry->joinMeeting();
  EXPECT_EQ(1u, watch.lock()->calls.Count());
  // Destroying the entry must free the host, so nothing reached by the join may have kept a
  // reference of its own.
  entry.reset();
  EXPECT_TRUE(watch.expired());
}

TEST_F(Entry, CredentialChecksRunInOrderAndTheFirstFailingOneWins) {
  // The order is meeting id, user, token. With only meetingUUID "m" both user and token are
  // missing, and the user text is the one reported. Either userId or memberUUID is enough for the
  // second check. Values of another type, such as 42 or 7, count as missing, while a single blank
  // counts as content because nothing is trimmed.
  const struct {
    const char* what;
    json meeting;
    const char* reason;  // null: the checks pass
  } cases[] = {
      {"nothing at all", json::object(), kNoMeetingId},
      {"no meeting id though user and token are there",
       {{"userId", "e"}, {"memberUUID", "u"}, {"meetingToken", kEntryToken}},
       kNoMeetingId},
      {"an empty meeting id",
       {{"meetingUUID", ""}, {"userId", "e"}, {"meetingToken", kEntryToken}},
       kNoMeetingId},
      {"a meeting id that is no text",
       {{"meetingUUID", 42}, {"userId", "e"}, {"meetingToken", kEntryToken}},
       kNoMeetingId},
      {"no user and no token", {{"meetingUUID", "m"}}, kNoUserId},
      {"both user ids empty",
       {{"meetingUUID", "m"}, {"userId", ""}, {"memberUUID", ""}, {"meetingToken", kEntryToken}},
       kNoUserId},
      {"no token", {{"meetingUUID", "m"}, {"memberUUID", "u"}}, kNoToken},
      {"an empty token", {{"meetingUUID", "m"}, {"userId", "e"}, {"meetingToken", ""}}, kNoToken},
      {"a token that is no text",
       {{"meetingUUID", "m"}, {"userId", "e"}, {"meetingToken", 7}},
       kNoToken},
      {"user id alone",
       {{"meetingUUID", "m"}, {"userId", "e"}, {"meetingToken", kEntryToken}},
       nullptr},
      {"user id empty, member uuid present",
       {{"meetingUUID", "m"}, {"userId", ""}, {"memberUUID", "u"}, {"meetingToken", kEntryToken}},
       nullptr},
      {"blanks are content",
       {{"meetingUUID", " "}, {"userId", " "}, {"meetingToken", " "}},
       nullptr},
  };
  for (const auto& c : cases) {
    auto host = std::make_shared<RequiredOnlyHost>();
    QMUISDKMeetingMainWindow entry(json(), c.meeting, host);
    entry.joinMeeting();
    // The calls are read right after joinMeeting with no waiting, so a report delivered later
    // would be missed and fail the case.
    const std::vector<HostCall> calls = host->calls.Snapshot();
    if (c.reason == nullptr) {
      // Passing credentials open the meeting window at once.
      EXPECT_TRUE(calls.empty()) << c.what;
      ASSERT_NE(nullptr, entry.meetingWindow()) << c.what;
      EXPECT_EQ(entry.meetingWindow()->window(), entry.getMeetingMainWindow()) << c.what;
      // Each passing case opens a real window, which is closed before the next case builds its own
      // entry.
      entry.meetingWindow()->closeWindow();
      continue;
    }
    EXPECT_EQ(nullptr, entry.getMeetingMainWindow()) << c.what;
    EXPECT_EQ(nullptr, entry.meetingWindow()) << c.what;
    // At once, on this thread, and nothing else.
    ASSERT_EQ(1u, calls.size()) << c.what;
    EXPECT_EQ("onError", calls[0].method) << c.what;
    // The code is 0 for each of the three failures, so the host can tell them apart only by the
    // text.
    EXPECT_EQ(0, calls[0].code) << c.what;
    EXPECT_EQ(c.reason, calls[0].reason) << c.what;
    EXPECT_EQ(std::this_thread::get_id(), calls[0].thread) << c.what;
  }
  // An ASCII colon and a blank in the first, full-width colons without one in the others.
  EXPECT_EQ("\xE9\x9D\x9E\xE6\xB3\x95\xE5\x8F\x82\xE6\x95\xB0: ", std::string(kNoMeetingId, 14));
  // The shared prefix is four characters of three bytes each, 12 in all. The first text adds a
  // colon and a blank for 14 bytes; this one adds a three-byte colon and one more character for
  // 18. Spelling out the bytes catches a colon swapped by an editor, which is hard to see in the
  // literals.
  EXPECT_EQ("\xE9\x9D\x9E\xE6\xB3\x95\xE5\x8F\x82\xE6\x95\xB0\xEF\xBC\x9A\xE7\x94\xA8",
            std::string(kNoUserId, 18));
  // Starts at byte 12 to skip the shared prefix, then covers three characters of three bytes and
  // the five letters of Token, 14 bytes.
  EXPECT_EQ(
      "\xEF\xBC\x9A\xE4\xBC\x9A\xE8\xAE\xAE"
      "Token",
      std::string(kNoToken + 12, 14));
}

TEST_F(Entry, CredentialErrorsArriveOnTheThreadThatJoins) {
  auto host = std::make_shared<RequiredOnlyHost>();
  QMUISDKMeetingMainWindow entry(json(), json{{"meetingUUID", "m"}}, host);
  // Written by the other thread and read only after join, which orders the two accesses, so it
  // needs no lock.
  std::thread::id joiner;
  std::thread other([&] {
    joiner = std::this_thread::get_id();
    entry.joinMeeting();
  });
  other.join();
  const std::vector<HostCall> calls = host->calls.Snapshot();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(joiner, calls[0].thread);
  EXPECT_EQ(kNoUserId, calls[0].reason);
}

TEST_F(Entry, AJoinThatPassesLogsOneMaskedLineAndOpensTheMeetingWindow) {
  // Created before the entry, so lines logged during construction are captured too.
  foundationtest::LogCapture log;
  auto host = std::make_shared<RequiredOnlyHost>();
  QMUISDKMeetingMainWindow entry(
      json{{QMUISDKGuiConfigMeetingPassword, "pw-31337"}},
      json{{"meetingUUID", "m-9"}, {"memberUUID", "u-9"}, {"meetingToken", kEntryToken}}, host);
  entry.joinMeeting();
  // Log lines come out through a queue. Waiting for a marker sent after the join makes sure the
  // join's own lines have arrived; without it the zero counts below could pass merely because
  // nothing had been written yet.
  waitForMarker(log, "after the join");
  ASSERT_NE(nullptr, entry.getMeetingMainWindow());
  EXPECT_TRUE(entry.getMeetingMainWindow()->isVisible());
  entry.meetingWindow()->closeWindow();
  EXPECT_EQ(1u, log.count("joinMeeting: "));
  EXPECT_EQ(1u, log.count("meetingUUID=\"m-9\""));
  EXPECT_EQ(1u, log.count("meetingToken=<redacted>"));
  EXPECT_EQ(0u, log.count(kEntryToken));
  // The meeting password comes from the GUI dictionary, and it must not reach the log either.
  EXPECT_EQ(0u, log.count("pw-31337"));
}

TEST_F(Entry, ARefusedJoinWithoutADelegateOpensNothing) {
  // The token is missing, so the third check refuses the join. With a null delegate there is no
  // one to tell, and the refusal must still end quietly without a window.
  QMUISDKMeetingMainWindow entry(json(), json{{"meetingUUID", "m"}, {"userId", "e"}}, nullptr);
  entry.joinMeeting();
  EXPECT_EQ(nullptr, entry.getMeetingMainWindow());
  EXPECT_EQ(nullptr, entry.meetingWindow());
}

}  // namespace
