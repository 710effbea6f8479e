#include "qmconference/qmconferencestate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "foundationtest/run_loop.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmsdk/qmnotifications.h"

namespace {

enum Kind { kStage, kAudioVideo, kLayout, kSummary, kMultiProjector, kKinds };
const char* const kKindNames[kKinds] = {"stage", "audio/video", "layout", "summary",
                                        "multi-projector"};

// Hears the five state notifications of one service, as a view does, and
// keeps the last value each carried.
class StateEar {
 public:
  explicit StateEar(const QMConferenceManagerProtocol* service) : service_(service) {
    listen<qmnotify::QMConferenceStageChange>(kStage, stage);
    listen<qmnotify::QMConferenceAudioVideoChange>(kAudioVideo, audioVideo);
    listen<qmnotify::QMConferenceLayoutChange>(kLayout, layout);
    listen<qmnotify::QMConferenceSummaryChange>(kSummary, summary);
    listen<qmnotify::QMMultiProjectorStateChange>(kMultiProjector, multiProjector);
  }
  ~StateEar() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }

  int heard[kKinds] = {};
  bool allOnMain = true;
  QMConferenceStage stage;
  QMConferenceAudioVideo audioVideo;
  QMConferenceLayoutFlags layout;
  QMConferenceSummaryState summary;
  QMMultiProjectorState multiProjector;

  // The last value heard of kind is the service's value now.
  bool lastIsCurrent(Kind kind, const QMConferenceManagerProtocol& s) const {
    switch (kind) {
      case kStage:
        return stage == s.stage();
      case kAudioVideo:
        return audioVideo == s.audioVideo();
      case kLayout:
        return layout == s.layoutFlags();
      case kSummary:
        return summary == s.summary();
      case kMultiProjector:
        return multiProjector == s.multiProjector();
      default:
        return false;
    }
  }

 private:
  template <class N, class S>
  void listen(Kind kind, S& last) {
    qmnotify::observe<N>(this, [this, kind, &last](const typename N::Payload& p, const void* from) {
      if (from != service_) return;
      ++heard[kind];
      allOnMain = allOnMain && foundation::isMainThread();
      last = p.value;
    });
  }
  const QMConferenceManagerProtocol* service_;
};

class ConferenceStateTest : public ::testing::Test {
 protected:
  void SetUp() override { qmconferencetest::useTestSettings(); }

  std::shared_ptr<QMConferenceService> makeService() {
    auto config = std::make_shared<QMSDKMeetingConfigInternal>();
    config->setMeetingUUID(std::string("meeting-1"));
    config->setIsQenInternal(true);
    return std::make_shared<QMConferenceService>(config,
                                                 std::make_shared<QMSDKMeetingEventDelegate>());
  }

  foundationtest::TestRunLoop loop;
};

// Every setter and command of the views' state changes its value once: one
// notification of its own kind with the new value, none of the others, and
// nothing when the same change comes again.
TEST_F(ConferenceStateTest, EachChangePostsItsNewValueOnceAndAnEqualOneNothing) {
  using S = QMConferenceService;
  struct Case {
    const char* name;
    Kind kind;
    std::function<void(S&)> change;
    std::function<bool(const S&)> changed;
  };
  const Case kCases[] = {
      {"mute stage", kStage, [](S& s) { s.setIsMuteInitStage(true); },
       [](const S& s) { return s.isMuteInitStage(); }},
      {"leaving by self", kStage, [](S& s) { s.startLeavingBySelf(); },
       [](const S& s) { return s.isLeavingRoomBySelf(); }},
      {"not alone at entry", kStage, [](S& s) { s.setIsOnlyPersonEnterRoom(false); },
       [](const S& s) { return !s.isOnlyPersonEnterRoom(); }},
      {"speaker closed", kAudioVideo, [](S& s) { s.switchSpeaker(false); },
       [](const S& s) { return !s.isSpeakerOpen(); }},
      {"enter muted", kAudioVideo, [](S& s) { s.setIsEnterRoomAudioShouldMute(true); },
       [](const S& s) { return s.isEnterRoomAudioShouldMute(); }},
      {"enter without camera", kAudioVideo, [](S& s) { s.setIsEnterRoomVideoShouldMute(true); },
       [](const S& s) { return s.isEnterRoomVideoShouldMute(); }},
      {"beauty offered", kAudioVideo, [](S& s) { s.setIsShowBeauty(true); },
       [](const S& s) { return s.isShowBeauty(); }},
      {"blur offered", kAudioVideo, [](S& s) { s.setIsShowBackgroundBlur(true); },
       [](const S& s) { return s.isShowBackgroundBlur(); }},
      {"blur unsupported", kAudioVideo, [](S& s) { s.setIsSupportBackgroundBlur(false); },
       [](const S& s) { return !s.isSupportBackgroundBlur(); }},
      {"video mixing", kLayout, [](S& s) { s.setVideoMixingFlag(true); },
       [](const S& s) { return s.videoMixingFlag(); }},
      {"tiles chosen", kLayout, [](S& s) { s.setIsShowCellInVideoMixingMeeting(true); },
       [](const S& s) { return s.isShowCellInVideoMixingMeeting(); }},
      {"notes offered", kSummary, [](S& s) { s.setIsShowMeetingSummaryModule(true); },
       [](const S& s) { return s.isShowMeetingSummaryModule(); }},
      {"notes running", kSummary, [](S& s) { s.setIsOpenSummary(true); },
       [](const S& s) { return s.isOpenSummary(); }},
      {"notes language", kSummary, [](S& s) { s.setSummaryLanguage(std::string("en")); },
       [](const S& s) { return s.summaryLanguage() == std::optional<std::string>("en"); }},
      {"projection id", kMultiProjector, [](S& s) { s.setProjectId(std::string("p-1")); },
       [](const S& s) { return s.projectId() == std::optional<std::string>("p-1"); }},
      {"ending started", kMultiProjector, [](S& s) { s.beginMultiScreenEnding(); },
       [](const S& s) { return s.isStopMultiScreenStage(); }},
      {"audio meeting opened", kMultiProjector, [](S& s) { s.multiProjectorAudioMeetingOpened(); },
       [](const S& s) { return s.isOpenAudioMeetingForMultiProjector(); }},
      {"host asks audio", kMultiProjector,
       [](S& s) { s.hostAsksAudioMeetingForMultiProjector(true); },
       [](const S& s) { return s.openAudioFromJSForMultiProjector(); }},
      {"alone from entry", kMultiProjector,
       [](S& s) { s.setIsOnlyPersonFromEnterForMultiProjector(true); },
       [](const S& s) { return s.isOnlyPersonFromEnterForMultiProjector(); }},
  };
  for (const Case& c : kCases) {
    auto service = makeService();
    ASSERT_FALSE(c.changed(*service)) << c.name;
    StateEar ear(service.get());
    c.change(*service);
    EXPECT_TRUE(c.changed(*service)) << c.name;
    for (int k = 0; k < kKinds; ++k)
      EXPECT_EQ(ear.heard[k], k == c.kind ? 1 : 0) << c.name << ": " << kKindNames[k];
    EXPECT_TRUE(ear.lastIsCurrent(c.kind, *service)) << c.name;
    EXPECT_TRUE(ear.allOnMain) << c.name;

    c.change(*service);
    EXPECT_EQ(ear.heard[c.kind], 1) << c.name << " again";
  }
}

// The flags the views follow by key keep their notice on every set, also an
// equal one, while their state value speaks only of a change.
TEST_F(ConferenceStateTest, KeyedNoticesComeWithEverySetTheValueOnlyWithAChange) {
  auto service = makeService();
  const QMConferenceManagerProtocol* sender = service.get();
  StateEar ear(sender);
  std::vector<std::pair<std::string, bool>> keyed;
  const int owner = 0;
  qmnotify::observe<qmnotify::QMConferencePropertyChange>(
      &owner, [&](const qmnotify::ChangePayload& p, const void* from) {
        if (from == sender) keyed.emplace_back(p.key.value_or(""), p.newValue.value_or(false));
      });
  service->setIsSpeakerOpen(true);  // as it was
  service->setIsSpeakerOpen(false);
  service->setIsOpenSummary(false);  // as it was
  const std::vector<std::pair<std::string, bool>> want = {
      {QMConferenceService::kIsSpeakerOpenKey, true},
      {QMConferenceService::kIsSpeakerOpenKey, false},
      {QMConferenceService::kIsOpenSummaryKey, false}};
  EXPECT_EQ(keyed, want);
  EXPECT_EQ(ear.heard[kAudioVideo], 1);
  EXPECT_FALSE(ear.audioVideo.isSpeakerOpen);
  EXPECT_EQ(ear.heard[kSummary], 0);
  qmnotify::stopObserving<qmnotify::QMConferencePropertyChange>(&owner);
}

// On the wire a value is its fields by name, so a host reads it by text and
// a post by text reads back as the value (missing fields at their defaults).
TEST_F(ConferenceStateTest, ValuesTravelAsTheirFieldsByName) {
  QMConferenceSummaryState summary;
  summary.isOpenSummary = true;
  summary.summaryLanguage = "zh";
  const qmnotify::Wire wire = qmnotify::wireOf(qmnotify::ConferenceSummaryPayload{{summary}});
  ASSERT_TRUE(wire.userInfo);
  const foundation::UserInfo& info = *wire.userInfo;
  EXPECT_EQ(info.at("isOpenSummary"), foundation::Value::int8(1));
  EXPECT_EQ(info.at("isShowMeetingSummaryModule"), foundation::Value::int8(0));
  EXPECT_EQ(info.at("summaryLanguage"), *foundation::Value::text("zh"));

  // No language: no entry, and none read back.
  const qmnotify::Wire bare = qmnotify::wireOf(qmnotify::ConferenceSummaryPayload{});
  EXPECT_EQ(bare.userInfo->count("summaryLanguage"), 0u);

  std::optional<QMMultiProjectorState> heard;
  const int owner = 0;
  qmnotify::observe<qmnotify::QMMultiProjectorStateChange>(
      &owner, [&](const qmnotify::MultiProjectorStatePayload& p) { heard = p.value; });
  foundation::NotificationCenter::defaultCenter().post(
      qmnotify::QMMultiProjectorStateChange::name, nullptr,
      {{"isStopMultiScreenStage", foundation::Value::int8(1)},
       {"projectId", *foundation::Value::text("p-9")}});
  qmnotify::stopObserving<qmnotify::QMMultiProjectorStateChange>(&owner);
  QMMultiProjectorState want;
  want.isStopMultiScreenStage = true;
  want.projectId = "p-9";
  ASSERT_TRUE(heard);
  EXPECT_TRUE(*heard == want);
}

// A right the meeting API accepted lands in the meeting's one record: made
// when there is none, changed in place when there is (the registry and the
// views share it).
TEST_F(ConferenceStateTest, AcceptedRightsLandInTheMeetingsRecord) {
  struct Case {
    const char* name;
    bool QMSDKMeetingPrivilege::*flag;
  };
  const Case kCases[] = {{"audio", &QMSDKMeetingPrivilege::unAudioMute},
                         {"video", &QMSDKMeetingPrivilege::unVideoMute},
                         {"share", &QMSDKMeetingPrivilege::share},
                         {"chat", &QMSDKMeetingPrivilege::chat},
                         {"lock", &QMSDKMeetingPrivilege::isLocked}};
  for (const Case& c : kCases) {
    auto service = makeService();
    service->setMeetingPrivilege(nullptr);
    service->changeMeetingPrivilege(c.flag, true);
    const auto made = service->meetingPrivilege();
    ASSERT_NE(made, nullptr) << c.name;
    EXPECT_TRUE((*made).*(c.flag)) << c.name;
    for (const Case& other : kCases) {
      if (other.flag != c.flag) {
        EXPECT_FALSE((*made).*(other.flag)) << c.name << "/" << other.name;
      }
    }

    service->changeMeetingPrivilege(c.flag, false);
    EXPECT_EQ(service->meetingPrivilege(), made) << c.name;
    EXPECT_FALSE((*made).*(c.flag)) << c.name;
  }
}

}  // namespace
