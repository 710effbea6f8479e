// The entry as a host hands it its dictionaries, through the public header
// alone: whatever is missing or of the wrong type, the credentials' check
// answers with its own error at once and opens nothing; nothing throws.
#include <QenMeetingUISDK/QenMeetingUISDK.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtcbackends/backend_choice.h"

namespace {

using nlohmann::json;

// Each text is compared whole. The first has an ASCII colon and a space, the other two a
// full-width colon and no space.
constexpr char kNoMeeting[] = "非法参数: 会议ID为空";
constexpr char kNoUser[] = "非法参数：用户ID为空";
constexpr char kNoToken[] = "非法参数：会议Token为空";

// Turns each delegate call into one line, in call order, so that one comparison of the list covers
// which calls came, how many and with what values.
class Host : public QMUISDKMeetingEventDelegate {
 public:
  void onMeetingJoined() override { reports.push_back("joined"); }
  void onMeetingFinish(int64_t code, const std::optional<std::string>&) override {
    reports.push_back("finish " + std::to_string(code));
  }
  void onError(int64_t code, const std::optional<std::string>& reason) override {
    // An absent reason gets a text of its own, which keeps it apart from an empty one.
    reports.push_back("error " + std::to_string(code) + " " + reason.value_or("<none>"));
  }
  std::vector<std::string> reports;
};

// Every key of both families, each holding a value of another type than the
// one it is read as.
json everyKeyMistyped() {
  json d = json::object();
  for (const char* text : {QMSDKMeetingConfigClientAppId, QMSDKMeetingConfigMeetingDomain,
                           QMSDKMeetingConfigUserName})
    d[text] = 7;
  d[QMSDKMeetingConfigLgxInfo] = json{{"not", "a text"}};
  for (const char* flag :
       {QMSDKMeetingConfigMuteAudio, QMSDKMeetingConfigSpeakerEnabled, QMSDKMeetingConfigMuteVideo,
        QMSDKMeetingConfigAudioOnly, QMSDKMeetingConfigAllowNoMic, QMSDKMeetingConfigBeautyEnabled,
        QMSDKMeetingConfigShowBackgroundBlurModule, QMSDKMeetingConfigBackgroundBlurEnabled,
        QMSDKMeetingConfigMainSpeakingDetectEnabled, QMSDKMeetingConfigUsingSDKChatModule,
        QMSDKMeetingConfigQenInternal, QMSDKMeetingWebRTCLogEnabled})
    d[flag] = "0";
  d[QMSDKMeetingConfigBackgroundBlurType] = json::array({3});
  return d;
}

json uiEveryKeyMistyped() {
  json d = json::object();
  for (const char* text :
       {QMUISDKGuiConfigAppLogo, QMUISDKGuiConfigLogoBanner, QMUISDKGuiConfigMeetingTopic,
        QMUISDKGuiConfigMeetingPassword, QMUISDKGuiConfigMeetingTime, QMUISDKGuiConfigMeetingCode,
        QMUISDKGuiConfigMeetingUrl, QMUISDKGuiConfigMeetingShareInfo,
        QMUISDKGuiConfigMeetingRateUrl})
    d[text] = json::array();
  d[QMUISDKGuiConfigInviteMember] = "yes";
  return d;
}

// Takes d by value, so the caller's base stays as it was; on a shared key the value from more
// wins. A d that is no object is replaced by an empty one first. Adding a user id to uuid gives
// two keys, while uuid still holds one.
json with(json d, const json& more) {
  if (!d.is_object()) d = json::object();
  for (auto it = more.begin(); it != more.end(); ++it) d[it.key()] = it.value();
  return d;
}

// One row of the table: what labels a failure, ui and meeting go to the entry's constructor, and
// reason is the text expected after "error 0 ".
struct Case {
  const char* what;
  json ui;
  json meeting;
  const char* reason;
};

// The rows fix the order of the checks: meeting id, then user, then token, with only the first
// failure reported. A member id is enough for the user check: the row that gives one and no user
// id expects the token's error.
TEST(EntryInput, MissingOrMistypedCredentialsGetTheirErrorAndOpenNothing) {
  const json uuid = {{QMSDKMeetingConfigMeetingUUID, "m-1"}};
  // Both ids are valid here and the token is missing, so a row built on this alone gets as far as
  // the token check.
  const json user = with(uuid, {{QMSDKMeetingConfigUserId, "u-1"}});
  const std::vector<Case> cases = {
      {"no dictionaries", nullptr, nullptr, kNoMeeting},
      {"dictionaries that are no objects", json::array({1, 2}), "meeting", kNoMeeting},
      {"a meeting dictionary of a number", 12, 12.5, kNoMeeting},
      {"the meeting id a number, the rest given", nullptr,
       {{QMSDKMeetingConfigMeetingUUID, 42}, {QMSDKMeetingConfigUserId, "u"},
        {QMSDKMeetingConfigMeetingToken, "t"}},
       kNoMeeting},
      {"the meeting id empty", nullptr, {{QMSDKMeetingConfigMeetingUUID, ""}}, kNoMeeting},
      {"the meeting id null", nullptr, {{QMSDKMeetingConfigMeetingUUID, nullptr}}, kNoMeeting},
      {"the meeting id an object under the other family's key", nullptr,
       {{QMUISDKMeetingConfigMeetingUUID, {{"id", "m"}}}}, kNoMeeting},
      {"both user ids of other types", nullptr,
       with(uuid, {{QMSDKMeetingConfigUserId, 5}, {QMSDKMeetingConfigMemberUUID, true},
                   {QMSDKMeetingConfigMeetingToken, "t"}}),
       kNoUser},
      {"the user id empty and no member id", nullptr,
       with(uuid, {{QMSDKMeetingConfigUserId, ""}, {QMSDKMeetingConfigMeetingToken, "t"}}),
       kNoUser},
      {"the token a number", nullptr, with(user, {{QMSDKMeetingConfigMeetingToken, 99}}), kNoToken},
      {"the token an object beside a member id", nullptr,
       with(uuid, {{QMSDKMeetingConfigMemberUUID, "p-1"},
                   {QMSDKMeetingConfigMeetingToken, json::object()}}),
       kNoToken},
      {"every other key mistyped", uiEveryKeyMistyped(), with(everyKeyMistyped(), user), kNoToken},
      {"every other key mistyped and no meeting id", uiEveryKeyMistyped(), everyKeyMistyped(),
       kNoMeeting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host for each row keeps the reports of one out of the next.
    auto host = std::make_shared<Host>();
    QMUISDKMeetingMainWindow entry(c.ui, c.meeting, host);
    entry.joinMeeting();
    // Nothing runs an event loop between the join and this line, so the error has to arrive within
    // joinMeeting itself. A second report of whatever kind fails the row too.
    EXPECT_EQ(host->reports, std::vector<std::string>{std::string("error 0 ") + c.reason});
    EXPECT_EQ(entry.getMeetingMainWindow(), nullptr);
    EXPECT_EQ(entry.meetingWindow(), nullptr);
    EXPECT_EQ(entry.delegate(), host);
  }
}

// A host that chose no media backend gets the program's real one; a choice
// it made stays. The choice stays in the process: the host's environment is
// never written.
TEST(EntryMedia, TheEntryChoosesWebrtcbinOnlyWhenTheProcessChoseNoBackend) {
  const char* before = getenv("NIMBO_RTC_BACKEND");
  // Copied, because the pointer from getenv may not survive the setenv and unsetenv calls below.
  const std::string kept = before != nullptr ? before : "";
  // The empty text stands for a variable that is unset, not for one set to nothing.
  for (const char* chosen : {"", "fake"}) {
    SCOPED_TRACE(chosen);
    if (*chosen == '\0') {
      unsetenv("NIMBO_RTC_BACKEND");
    } else {
      setenv("NIMBO_RTC_BACKEND", chosen, 1);
    }
    QMUISDKMeetingMainWindow entry(nullptr, nullptr, std::make_shared<Host>());
    // Asked again with another fallback, the process keeps what it chose.
    EXPECT_STREQ(corvid::ChooseBackend("none"), *chosen == '\0' ? "gst" : chosen);
    if (*chosen == '\0') {
      EXPECT_EQ(getenv("NIMBO_RTC_BACKEND"), nullptr);
    } else {
      EXPECT_STREQ(getenv("NIMBO_RTC_BACKEND"), chosen);
    }
  }
  setenv("NIMBO_RTC_BACKEND", kept.c_str(), 1);
}

}  // namespace

