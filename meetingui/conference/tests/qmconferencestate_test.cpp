/*
 * Checks that state changes of a conference service are announced once, with the new value, and
 * that views can read this state but not set it. StateEar subscribes to the six state
 * notifications of one service and keeps a count and the last value of each, which a table of
 * changes then compares with the service's own values. Compile-time detectors cover the closed
 * setters. The remaining tests cover how a value is turned into named fields and back, and how a
 * granted right is stored in the meeting's shared privilege record.
 */
#include "qmconference/qmconferencestate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "foundationtest/run_loop.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmsdk/qmnotifications.h"

namespace {

enum Kind { kRole, kStage, kAudioVideo, kLayout, kSummary, kMultiProjector, kKinds };
// Indexed by Kind, so the names must stay in the order of the enumerators. kKinds comes last and
// serves as the array size.
const char* const kKindNames[kKinds] = {"role",   "stage",   "audio/video",
                                        "layout", "summary", "multi-projector"};

// Hears the six state notifications of one service, as a view does, and
// keeps the last value each carried.
class StateEar {
 public:
  // The handlers registered here keep this object's address and references to its members, so an
  // ear must stay where it was built and not be copied or moved.
  explicit StateEar(const QMConferenceManagerProtocol* service) : service_(service) {
    listen<qmnotify::QMConferenceRoleChange>(kRole, role);
    listen<qmnotify::QMConferenceStageChange>(kStage, stage);
    listen<qmnotify::QMConferenceAudioVideoChange>(kAudioVideo, audioVideo);
    listen<qmnotify::QMConferenceLayoutChange>(kLayout, layout);
    listen<qmnotify::QMConferenceSummaryChange>(kSummary, summary);
    listen<qmnotify::QMMultiProjectorStateChange>(kMultiProjector, multiProjector);
  }
  // All six registrations use this object as their key, so one call removes them. A handler left
  // behind would write into a destroyed ear.
  ~StateEar() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }

  int heard[kKinds] = {};
  // Starts true and never recovers once false. It is also true when nothing was heard, so it means
  // something only next to the counts.
  bool allOnMain = true;
  // Until a notification arrives these hold default values, which may happen to equal the
  // service's. A match therefore proves little unless heard shows that something came in.
  QMConferenceRole role;
  QMConferenceStage stage;
  QMConferenceAudioVideo audioVideo;
  QMConferenceLayoutFlags layout;
  QMConferenceSummaryState summary;
  QMMultiProjectorState multiProjector;

  // The last value heard of kind is the service's value now.
  bool lastIsCurrent(Kind kind, const QMConferenceManagerProtocol& s) const {
    switch (kind) {
      case kRole:
        return role == s.role();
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
      // Reached for kKinds, which is a count and has no value to compare.
      default:
        return false;
    }
  }

 private:
  // N selects the notification and its payload type, while S is deduced from the member that is to
  // receive the value. That member is captured by reference, so each handler writes straight into
  // its own slot.
  template <class N, class S>
  void listen(Kind kind, S& last) {
    qmnotify::observe<N>(this, [this, kind, &last](const typename N::Payload& p, const void* from) {
      // The center is shared by the process, so posts from other services are skipped by comparing
      // the sender's address.
      if (from != service_) return;
      ++heard[kind];
      allOnMain = allOnMain && foundation::isMainThread();
      last = p.value;
    });
  }
  // Not owned and never dereferenced; it is just the address that senders are compared with.
  const QMConferenceManagerProtocol* service_;
};

class ConferenceStateTest : public ::testing::Test {
 protected:
  void SetUp() override { qmconferencetest::useTestSettings(); }

  // Gives each case a service of its own with its starting values, so one case's change cannot
  // turn another's into a repeat.
  std::shared_ptr<QMConferenceService> makeService() {
    auto config = std::make_shared<QMSDKMeetingConfigInternal>();
    config->setMeetingUUID(std::string("meeting-1"));
    config->setIsQenInternal(true);
    return std::make_shared<QMConferenceService>(config,
                                                 std::make_shared<QMSDKMeetingEventDelegate>());
  }

  foundationtest::TestRunLoop loop;
};

// Every command of the views and every write of the service's own rules
// changes its value once: one
// notification of its own kind with the new value, none of the others, and
// nothing when the same change comes again.
TEST_F(ConferenceStateTest, EachChangePostsItsNewValueOnceAndAnEqualOneNothing) {
  using S = QMConferenceService;
  // One row is a change, the kind of notification it should cause, and a test that is false before
  // the change and true after it.
  struct Case {
    const char* name;
    Kind kind;
    std::function<void(S&)> change;
    std::function<bool(const S&)> changed;
  };
  // Rows move a value away from where it starts: the speaker starts open, so it is closed, and
  // blur starts supported, so support is withdrawn. Values without a public command go through
  // QMConferenceStateWriter. A new row must do the same, since writing the starting value would
  // post nothing.
  const Case kCases[] = {
      {"host role", kRole, [](S& s) { QMConferenceStateWriter(s).setIsMaster(true); },
       [](const S& s) { return s.role().isMaster && s.isMaster(); }},
      {"mute stage", kStage, [](S& s) { QMConferenceStateWriter(s).setIsMuteInitStage(true); },
       [](const S& s) { return s.stage().isMuteInitStage; }},
      {"leaving by self", kStage, [](S& s) { s.startLeavingBySelf(); },
       [](const S& s) { return s.stage().isLeavingRoomBySelf; }},
      {"not alone at entry", kStage,
       [](S& s) { QMConferenceStateWriter(s).setIsOnlyPersonEnterRoom(false); },
       [](const S& s) { return !s.stage().isOnlyPersonEnterRoom; }},
      {"speaker closed", kAudioVideo, [](S& s) { s.switchSpeaker(false); },
       [](const S& s) { return !s.audioVideo().isSpeakerOpen; }},
      {"enter muted", kAudioVideo,
       [](S& s) { QMConferenceStateWriter(s).setIsEnterRoomAudioShouldMute(true); },
       [](const S& s) { return s.audioVideo().isEnterRoomAudioShouldMute; }},
      {"enter without camera", kAudioVideo,
       [](S& s) { QMConferenceStateWriter(s).setIsEnterRoomVideoShouldMute(true); },
       [](const S& s) { return s.audioVideo().isEnterRoomVideoShouldMute; }},
      {"beauty offered", kAudioVideo,
       [](S& s) { QMConferenceStateWriter(s).setIsShowBeauty(true); },
       [](const S& s) { return s.audioVideo().isShowBeauty; }},
      {"blur offered", kAudioVideo,
       [](S& s) { QMConferenceStateWriter(s).setIsShowBackgroundBlur(true); },
       [](const S& s) { return s.audioVideo().isShowBackgroundBlur; }},
      {"blur unsupported", kAudioVideo,
       [](S& s) { QMConferenceStateWriter(s).setIsSupportBackgroundBlur(false); },
       [](const S& s) { return !s.audioVideo().isSupportBackgroundBlur; }},
      {"video mixing", kLayout, [](S& s) { QMConferenceStateWriter(s).setVideoMixingFlag(true); },
       [](const S& s) { return s.layoutFlags().videoMixingFlag; }},
      {"tiles chosen", kLayout, [](S& s) { s.showCellsInVideoMixingMeeting(true); },
       [](const S& s) { return s.layoutFlags().isShowCellInVideoMixingMeeting; }},
      {"notes offered", kSummary,
       [](S& s) { QMConferenceStateWriter(s).setIsShowMeetingSummaryModule(true); },
       [](const S& s) { return s.summary().isShowMeetingSummaryModule; }},
      {"notes running", kSummary, [](S& s) { s.switchSummary(true); },
       [](const S& s) { return s.summary().isOpenSummary; }},
      {"notes language", kSummary, [](S& s) { s.chooseSummaryLanguage(std::string("en")); },
       [](const S& s) { return s.summary().summaryLanguage == std::optional<std::string>("en"); }},
      {"projection id", kMultiProjector, [](S& s) { s.projectionStarted(std::string("p-1")); },
       [](const S& s) {
         return s.multiProjector().projectId == std::optional<std::string>("p-1");
       }},
      {"ending started", kMultiProjector, [](S& s) { s.beginMultiScreenEnding(); },
       [](const S& s) { return s.multiProjector().isStopMultiScreenStage; }},
      {"audio meeting opened", kMultiProjector, [](S& s) { s.multiProjectorAudioMeetingOpened(); },
       [](const S& s) { return s.multiProjector().isOpenAudioMeetingForMultiProjector; }},
      {"host asks audio", kMultiProjector,
       [](S& s) { s.hostAsksAudioMeetingForMultiProjector(true); },
       [](const S& s) { return s.multiProjector().openAudioFromJSForMultiProjector; }},
      {"alone from entry", kMultiProjector,
       [](S& s) { QMConferenceStateWriter(s).setIsOnlyPersonFromEnterForMultiProjector(true); },
       [](const S& s) { return s.multiProjector().isOnlyPersonFromEnterForMultiProjector; }},
  };
  for (const Case& c : kCases) {
    auto service = makeService();
    // If the value already held, the change would be an equal one and the missing notification
    // would look like a fault in posting.
    ASSERT_FALSE(c.changed(*service)) << c.name;
    // Created after the service, so posts made during construction are not counted, and destroyed
    // before it, so it stops listening while the service is still alive.
    StateEar ear(service.get());
    // Nothing turns the run loop before the checks, so the notification has to be posted within
    // the change itself.
    c.change(*service);
    EXPECT_TRUE(c.changed(*service)) << c.name;
    // Checks the other kinds too: for "speaker closed" the six counts must be 0, 0, 1, 0, 0, 0.
    for (int k = 0; k < kKinds; ++k)
      EXPECT_EQ(ear.heard[k], k == c.kind ? 1 : 0) << c.name << ": " << kKindNames[k];
    EXPECT_TRUE(ear.lastIsCurrent(c.kind, *service)) << c.name;
    EXPECT_TRUE(ear.allOnMain) << c.name;

    // The count has to stay at 1; a setter that posted without comparing would bring it to 2.
    c.change(*service);
    EXPECT_EQ(ear.heard[c.kind], 1) << c.name << " again";
  }
}

// A view holds the service, or its protocol: through neither does a state
// value's setter compile, and the values read as const. (Each detector is
// false when the call is ill-formed, also for a private member.)
#define QM_CAN_CALL(Name, Arg)                                                                     \
  template <class T, class = void>                                                                 \
  struct CanCall_##Name : std::false_type {};                                                      \
  template <class T>                                                                               \
  struct CanCall_##Name<T, std::void_t<decltype(std::declval<T&>().Name(Arg))>> : std::true_type { \
  };                                                                                               \
  static_assert(!CanCall_##Name<QMConferenceService>::value, #Name " is open");                    \
  static_assert(!CanCall_##Name<QMConferenceManagerProtocol>::value, #Name " is open");
// Each line defines a detector and asserts on it at compile time. The argument must have the type
// the setter takes, as a wrong type also makes the call ill-formed and the assertion would hold
// for the wrong reason; hence the optional strings below. A renamed setter needs renaming here as
// well, because an unknown name counts as closed too.
QM_CAN_CALL(setIsMaster, true)
QM_CAN_CALL(setIsLeavingRoomBySelf, true)
QM_CAN_CALL(setIsMuteInitStage, true)
QM_CAN_CALL(setIsOnlyPersonEnterRoom, true)
QM_CAN_CALL(setIsSpeakerOpen, true)
QM_CAN_CALL(setIsEnterRoomAudioShouldMute, true)
QM_CAN_CALL(setIsEnterRoomVideoShouldMute, true)
QM_CAN_CALL(setIsShowBeauty, true)
QM_CAN_CALL(setIsShowBackgroundBlur, true)
QM_CAN_CALL(setIsSupportBackgroundBlur, true)
QM_CAN_CALL(setVideoMixingFlag, true)
QM_CAN_CALL(setIsShowCellInVideoMixingMeeting, true)
QM_CAN_CALL(setIsShowMeetingSummaryModule, true)
QM_CAN_CALL(setIsOpenSummary, true)
QM_CAN_CALL(setSummaryLanguage, std::optional<std::string>())
QM_CAN_CALL(setProjectId, std::optional<std::string>())
QM_CAN_CALL(setIsOpenAudioMeetingForMultiProjector, true)
QM_CAN_CALL(setOpenAudioFromJSForMultiProjector, true)
QM_CAN_CALL(setIsStopMultiScreenStage, true)
QM_CAN_CALL(setIsOnlyPersonFromEnterForMultiProjector, true)
#undef QM_CAN_CALL
static_assert(std::is_same_v<decltype(std::declval<QMConferenceService&>().audioVideo()),
                             const QMConferenceAudioVideo&>);
// Asked of a non-const object, for which a non-const overload would be chosen if there were one.
// So even a holder of a mutable protocol gets a read-only reference.
static_assert(std::is_same_v<decltype(std::declval<QMConferenceManagerProtocol&>().stage()),
                             const QMConferenceStage&>);
// The detector sees an open member: the service's commands.
template <class T, class = void>
struct CanSwitchSpeaker : std::false_type {};
// When the call compiles, void_t yields void, matches the default argument, and this
// specialisation is preferred. Otherwise it drops out silently and the false case remains.
template <class T>
struct CanSwitchSpeaker<T, std::void_t<decltype(std::declval<T&>().switchSpeaker(true))>>
    : std::true_type {};
// The counterpart to the checks above: it shows that this pattern can give true, so their false
// results say something about access.
static_assert(CanSwitchSpeaker<QMConferenceManagerProtocol>::value);

// On the wire a value is its fields by name, so a host reads it by text and
// a post by text reads back as the value (missing fields at their defaults).
TEST_F(ConferenceStateTest, ValuesTravelAsTheirFieldsByName) {
  QMConferenceSummaryState summary;
  summary.isOpenSummary = true;
  summary.summaryLanguage = "zh";
  const qmnotify::Wire wire = qmnotify::wireOf(qmnotify::ConferenceSummaryPayload{{summary}});
  // Asserted, not merely expected, because the next line dereferences it.
  ASSERT_TRUE(wire.userInfo);
  const foundation::UserInfo& info = *wire.userInfo;
  // Flags travel as 8-bit integers, 1 for true and 0 for false, and a false flag is still written.
  EXPECT_EQ(info.at("isOpenSummary"), foundation::Value::int8(1));
  EXPECT_EQ(info.at("isShowMeetingSummaryModule"), foundation::Value::int8(0));
  EXPECT_EQ(info.at("summaryLanguage"), *foundation::Value::text("zh"));

  // No language: no entry, and none read back.
  const qmnotify::Wire bare = qmnotify::wireOf(qmnotify::ConferenceSummaryPayload{});
  // An empty optional is left out of the map altogether, unlike a false flag, which has an entry.
  EXPECT_EQ(bare.userInfo->count("summaryLanguage"), 0u);

  std::optional<QMMultiProjectorState> heard;
  // Only the address matters, as the key for observing and for stopping.
  const int owner = 0;
  qmnotify::observe<qmnotify::QMMultiProjectorStateChange>(
      &owner, [&](const qmnotify::MultiProjectorStatePayload& p) { heard = p.value; });
  // Posts by plain name with no sender and just two of the fields, as a host without the typed
  // payload would.
  foundation::NotificationCenter::defaultCenter().post(
      qmnotify::QMMultiProjectorStateChange::name, nullptr,
      {{"isStopMultiScreenStage", foundation::Value::int8(1)},
       {"projectId", *foundation::Value::text("p-9")}});
  // The handler refers to heard, a local, so it must be gone before the test returns.
  qmnotify::stopObserving<qmnotify::QMMultiProjectorStateChange>(&owner);
  QMMultiProjectorState want;
  want.isStopMultiScreenStage = true;
  want.projectId = "p-9";
  ASSERT_TRUE(heard);
  // Compares the whole value, so fields missing from the post must have come out at the defaults
  // that want has.
  EXPECT_TRUE(*heard == want);
}

// A right the meeting API accepted lands in the meeting's one record: made
// when there is none, changed in place when there is (the registry and the
// views share it).
TEST_F(ConferenceStateTest, AcceptedRightsLandInTheMeetingsRecord) {
  struct Case {
    const char* name;
    // A pointer to member lets the same loop set and read any of the five flags.
    bool QMSDKMeetingPrivilege::*flag;
  };
  const Case kCases[] = {{"audio", &QMSDKMeetingPrivilege::unAudioMute},
                         {"video", &QMSDKMeetingPrivilege::unVideoMute},
                         {"share", &QMSDKMeetingPrivilege::share},
                         {"chat", &QMSDKMeetingPrivilege::chat},
                         {"lock", &QMSDKMeetingPrivilege::isLocked}};
  for (const Case& c : kCases) {
    auto service = makeService();
    // Clears the record first, so the next call has to make one.
    service->setMeetingPrivilege(nullptr);
    service->changeMeetingPrivilege(c.flag, true);
    // Holding on to this pointer lets the later checks tell a record changed in place from a
    // replacement.
    const auto made = service->meetingPrivilege();
    ASSERT_NE(made, nullptr) << c.name;
    EXPECT_TRUE((*made).*(c.flag)) << c.name;
    for (const Case& other : kCases) {
      // Granting one right on a new record must leave the other four off.
      if (other.flag != c.flag) {
        EXPECT_FALSE((*made).*(other.flag)) << c.name << "/" << other.name;
      }
    }

    service->changeMeetingPrivilege(c.flag, false);
    EXPECT_EQ(service->meetingPrivilege(), made) << c.name;
    // Read through the pointer taken earlier: whoever already holds the record sees the right
    // withdrawn without fetching it again.
    EXPECT_FALSE((*made).*(c.flag)) << c.name;
  }
}

}  // namespace
