/*
 * Drives a real QMConferenceService and checks what comes out in the notification center, the
 * library log, the recorded services and the meeting API. Work handed over from another thread or
 * through performOnMain waits in the main queue until loop.runUntilIdle(), so the threading tests
 * assert that nothing has happened before that call and look for the effects after it. Worker
 * threads are joined first, which makes the early check mean "queued" and not merely "late". The
 * notification center, the client configuration and the message manager are shared by the whole
 * process, so observers keyed by a local's address are removed before that local goes out of
 * scope.
 */
#include "qmconference/qmconferenceservice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "foundationtest/log_capture.h"
#include "foundationtest/run_loop.h"
#include "nimbotest/eventually.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmmonitorrecords.h"
#include "qmconferencetest/qmrecordingmeetingapi.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmrtc/qmlogging.h"
#include "qmrtc/qmrtccommonwebrtcmsgmanager.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetinghttpapi.h"
#include "qmsdk/qmsdkmeetingwssapi.h"

namespace {

// GoogleTest builds a new fixture for each test, so the log capture and the run loop start fresh
// and are torn down after the test body's locals, the service among them, have gone.
class ServiceTest : public ::testing::Test {
 protected:
  // Settings have to be in place before a service is constructed. A test that needs a particular
  // stored value calls useTestSettings() again and writes to what it returns, also ahead of
  // construction.
  void SetUp() override { qmconferencetest::useTestSettings(); }

  // Waits until every library log line so far is written (one I/O queue
  // carries them all, in order).
  bool settleLog() {
    // The counter is static and so runs on across tests in the process: the first call waits for
    // "service-settle-0", the next for "service-settle-1". A later call therefore cannot be
    // satisfied by an earlier marker.
    static std::atomic<int> next{0};
    const std::string marker = "service-settle-" + std::to_string(next++);
    QMSDKLogging(kQMSDKLogLevelInfo, "ServiceTestMarker", marker.c_str());
    // The marker is queued behind the lines under test, so seeing it proves they were written. The
    // result is false if it does not turn up in time; callers assert on it, because a count of
    // zero means "dropped" only once the log has settled.
    return nimbotest::Eventually([&] { return log.count(marker) == 1; }, 20000);
  }

  // Members are destroyed in reverse order, so the capture is still there while the run loop is
  // torn down.
  foundationtest::LogCapture log;
  foundationtest::TestRunLoop loop;
};

// Builds a separate configuration on every call, so tests can change or keep one without touching
// another's. The flag decides which meeting API the service picks, and the UUID is what
// conferenceId() later returns.
std::shared_ptr<QMSDKMeetingConfigInternal> configFor(bool internal) {
  auto config = std::make_shared<QMSDKMeetingConfigInternal>();
  config->setMeetingUUID(std::string("meeting-1"));
  config->setIsQenInternal(internal);
  return config;
}

TEST_F(ServiceTest, TheKindOfUserPicksTheMeetingApiAndTheStaffFlag) {
  // The internal case runs first on purpose of coverage: the staff flag is process-wide, so the
  // second pass shows that a constructor also sets it back to false. The first service is gone by
  // then, which is why its observers count as 0 in that pass.
  for (bool internal : {true, false}) {
    auto config = configFor(internal);
    auto delegate = std::make_shared<QMSDKMeetingEventDelegate>();
    auto service = std::make_shared<QMConferenceService>(config, delegate);
    EXPECT_EQ(QMClientConfigManager::sharedInstance().isStaff(), internal);
    if (internal) {
      // Casting the raw pointer gives null both for an absent API and for one of the other type,
      // so this single check covers presence and kind.
      EXPECT_NE(dynamic_cast<QMSDKMeetingHTTPApi*>(service->meetingApi().get()), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<QMSDKMeetingWSSApi*>(service->meetingApi().get()), nullptr);
    }
    // Comparing shared pointers compares addresses: the service must hand back the very
    // configuration it was given, not an equal copy.
    EXPECT_EQ(service->meetingConfig(), config);
    EXPECT_EQ(config->sdkVersion(), std::optional<std::string>("1.1.0"));
    EXPECT_EQ(QMLGXLogger::sharedInstance().meetingConfig(), config);
    EXPECT_EQ(service->delegate(), delegate);
    EXPECT_EQ(service->conferenceId(), std::optional<std::string>("meeting-1"));
    EXPECT_EQ(service->conferenceMode(), 0);
    EXPECT_FALSE(service->multiProjectorReceive());
    EXPECT_FALSE(service->multiProjector().projectId);
    // The internal-only observers come with an internal configuration.
    EXPECT_EQ(foundation::NotificationCenter::defaultCenter().observerCount(
                  qmnotify::kQueryProjectorStatus),
              internal ? 1u : 0u);
  }
}

TEST_F(ServiceTest, TheProjectionEntryMakesAnInternalConfigurationAndNoMeetingApi) {
  auto& center = foundation::NotificationCenter::defaultCenter();
  // The baseline is taken before the service exists, so the later checks measure what this service
  // adds and removes whatever else may be observing the name.
  const size_t before = center.observerCount(qmnotify::kStartMeetingNoteBySelf);
  {
    // The inner scope ends the service's life before the last count is taken. This constructor
    // takes no configuration; the service makes its own from the arguments, with "room-9" becoming
    // the meeting UUID.
    auto service = std::make_shared<QMConferenceService>(std::string("room-9"), 1, true,
                                                         std::string("project-3"));
    ASSERT_NE(service->meetingConfig(), nullptr);
    EXPECT_TRUE(service->meetingConfig()->isQenInternal());
    EXPECT_EQ(service->meetingConfig()->meetingUUID(), std::optional<std::string>("room-9"));
    EXPECT_EQ(service->meetingApi(), nullptr);
    EXPECT_EQ(service->conferenceMode(), 1);
    EXPECT_TRUE(service->multiProjectorReceive());
    EXPECT_EQ(service->multiProjector().projectId, std::optional<std::string>("project-3"));
    for (const char* name : {qmnotify::kSystemWillSleep, qmnotify::kQueryProjectorStatus,
                             qmnotify::kStartMeetingNoteBySelf, qmnotify::kStopMeetingNoteAtion}) {
      EXPECT_GE(center.observerCount(name), 1u) << name;
    }
    // The loop above accepts any count from one upwards; this line pins the service's own share to
    // exactly one observer.
    EXPECT_EQ(center.observerCount(qmnotify::kStartMeetingNoteBySelf), before + 1);

    // Posted elsewhere, set on the main queue.
    std::thread([&] {
      qmnotify::post<qmnotify::StartMeetingNoteBySelf>();
      qmnotify::post<qmnotify::StopMeetingNoteAtion>();
    }).join();
    // The posts are complete once the thread is joined, so a flag that is still false shows that
    // the observer queued the change and did not write it on the posting thread.
    EXPECT_FALSE(service->startMeetingNoteBySelf());
    loop.runUntilIdle();
    EXPECT_TRUE(service->startMeetingNoteBySelf());
    EXPECT_TRUE(service->stopMeetingNoteBySelf());
  }
  // Destroying the service must take its observer out again, or the count would stay at before +
  // 1.
  EXPECT_EQ(center.observerCount(qmnotify::kStartMeetingNoteBySelf), before);
}

TEST_F(ServiceTest, StartsWithTheInitialValuesOfItsFields) {
  // Written ahead of construction, because the service is expected to start with it. The leading
  // zeros do not survive: "00042" is read back as "42".
  qmconferencetest::useTestSettings().writeWorkId(std::string("00042"));
  auto service = std::make_shared<QMConferenceService>(configFor(true), nullptr);
  EXPECT_EQ(service->empId(), std::optional<std::string>("42"));
  EXPECT_TRUE(service->audioVideo().isSupportBackgroundBlur);
  EXPECT_FALSE(service->audioVideo().isShowBackgroundBlur);
  EXPECT_TRUE(service->audioVideo().isSpeakerOpen);
  EXPECT_TRUE(service->stage().isOnlyPersonEnterRoom);
  EXPECT_TRUE(service->isVorlenMeeting());
  EXPECT_TRUE(service->isVideoMeeting());
  EXPECT_TRUE(service->isShowRate());
  EXPECT_TRUE(service->isFirstEnterStage());
  EXPECT_TRUE(service->autoSwitchBlueToothDeviceForMac());
  EXPECT_TRUE(service->isMicrophoneAvailable());
  EXPECT_FALSE(service->enterRoomSuccess());
  EXPECT_FALSE(service->isMaster());
  EXPECT_EQ(service->howingDetectionCount(), 24000);
  EXPECT_EQ(service->howingMsgCount(), 10);
  EXPECT_EQ(service->howingSuppressionCount(), 1500);
  EXPECT_EQ(service->macMicVolume(), 153);
  // A default-constructed nlohmann value is null and equals neither an empty array nor an empty
  // object, so these three lines fix the JSON type as well as the emptiness.
  EXPECT_EQ(service->masterMemberList(), nlohmann::json::array());
  EXPECT_EQ(service->bizInfo(), nlohmann::json::object());
  EXPECT_EQ(service->rtcWsInfo(), nlohmann::json::object());
  EXPECT_EQ(service->meetingSummaryRtShowUrl(),
            std::string(QMConferenceService::kDefaultContentHost) +
                "/it-service/qenmeeting-subtitle/0.0.5/index.html");
  EXPECT_EQ(service->meetingWebChatUrl(), std::string(QMConferenceService::kDefaultContentHost) +
                                              "/it-service/kestrel-chatroom/0.0.1/index.html");
  EXPECT_FALSE(service->appointmentId());
  EXPECT_FALSE(service->iceServers());
  EXPECT_EQ(service->publisher(), nullptr);
  EXPECT_EQ(service->displayingClient(), nullptr);
  EXPECT_EQ(service->mediaConnection(), nullptr);
  EXPECT_EQ(service->dataSource(), nullptr);
}

TEST_F(ServiceTest, TheDataSourceIsHeldWeakly) {
  // Overrides do nothing because the test cares about the object's lifetime, not about what the
  // service calls on it.
  struct Layout : QMConferenceManagerDataSource {
    void enterRoomSuccess() override {}
    void refreshRoom() override {}
    void leaveRoomWithReason(int64_t) override {}
    void clientRendererViewOnMainScreen(const Feed&) override {}
    void clientRendererViewOnSmallScreen() override {}
    void updateRendererViewContent(const Feed&) override {}
    RenderView rendererViewForClient(const std::string&) override { return nullptr; }
    RenderView previewRendererViewForClient(const std::string&) override { return nullptr; }
    void clientLeave(const Feed&) override {}
  };
  auto service = std::make_shared<QMConferenceService>(configFor(true), nullptr);
  auto layout = std::make_shared<Layout>();
  service->setDataSource(layout);
  EXPECT_EQ(service->dataSource(), layout);
  // This drops the last strong reference. Had the service kept one of its own, dataSource() would
  // still return the layout below.
  layout.reset();
  EXPECT_EQ(service->dataSource(), nullptr);
}

TEST_F(ServiceTest, TheMediaFrameworksLinesReachTheLibraryLogByLevel) {
  // Levels 1, 2 and 4 share one prefix, 8 and 16 have their own, and 32 and 0 must leave no line
  // at all.
  const struct {
    int level;
    const char* prefix;  // nullptr: dropped
  } kRows[] = {{1, "I/"}, {2, "I/"}, {4, "I/"}, {8, "E/"}, {16, "D/"}, {32, nullptr}, {0, nullptr}};
  auto service = std::make_shared<QMConferenceService>(configFor(true), nullptr);
  for (const auto& r : kRows) {
    // The closing period keeps the texts distinct under a substring search: without it, "level 1"
    // would also be found in the line for level 16.
    qmrtc::QMLogging(r.level, "media line of level %d.", r.level);
  }
  // Without this wait the rows expected to be dropped would pass simply because their lines had
  // not been written yet.
  ASSERT_TRUE(settleLog());
  for (const auto& r : kRows) {
    const std::string text = "media line of level " + std::to_string(r.level) + ".";
    SCOPED_TRACE(text);
    if (r.prefix == nullptr) {
      EXPECT_EQ(log.count(text), 0u);
      continue;
    }
    EXPECT_EQ(log.count(text), 1u);
    // The count above is one, so the search below has a single line to find. It is fetched whole
    // because the prefix and the handler's name stand outside the logged text.
    std::string written;
    for (const std::string& line : log.lines()) {
      if (line.find(text) != std::string::npos) written = line;
    }
    EXPECT_NE(written.find(std::string(r.prefix) + "QMRTCMediaSDK: ("), std::string::npos)
        << written;
    EXPECT_NE(written.find("LoggingHandler"), std::string::npos) << written;
  }
}

TEST_F(ServiceTest, CallsFromEveryThreadReachTheMainQueueInArrivalOrder) {
  auto service = std::make_shared<QMConferenceService>(configFor(true), nullptr);
  constexpr int kPerThread = 300;
  std::vector<std::pair<int, int>> seen;
  // Atomic because a closure that ran on the wrong thread would write it from there. The vector
  // has no lock, since the closures are all meant to run on the main thread.
  std::atomic<bool> offMain{false};
  auto note = [&](int who, int i) {
    if (!foundation::isMainThread()) offMain = true;
    seen.emplace_back(who, i);
  };
  // One queued from the main thread first: nothing may overtake it, and it
  // does not run inline.
  service->performOnMain([&] { note(0, 0); });
  // Being on the main thread already is no shortcut: performOnMain queues there as well, so the
  // closure has not run yet.
  EXPECT_TRUE(seen.empty());
  std::vector<std::thread> threads;
  for (int who = 1; who <= 2; ++who) {
    threads.emplace_back([&, who] {
      // The closures run after both loops have ended, so who and i are copied. Captured by
      // reference, they would refer to variables that no longer exist.
      for (int i = 0; i < kPerThread; ++i) service->performOnMain([&, who, i] { note(who, i); });
    });
  }
  for (auto& t : threads) t.join();
  loop.runUntilIdle();
  // One closure from the main thread and 300 from each of the two workers make 601; a lost or
  // repeated one changes the total.
  ASSERT_EQ(seen.size(), 1u + 2 * kPerThread);
  EXPECT_FALSE(offMain);
  EXPECT_EQ(seen.front(), std::make_pair(0, 0));
  // Holds the next index expected from each sender. Order is checked per thread, as the two
  // workers may interleave freely: (1,0), (2,0), (1,1) passes, while (1,1) ahead of (1,0) fails
  // because next[1] is still 0.
  int next[3] = {1, 0, 0};
  for (const auto& [who, i] : seen) {
    if (who == 0) continue;
    EXPECT_EQ(i, next[who]) << who;
    // Moving on from the index actually seen, not from the expected one, makes a single gap report
    // once and not for all that follow.
    next[who] = i + 1;
  }
}

TEST_F(ServiceTest, AHopQueuedBeforeTheServiceWentDoesNothing) {
  auto service = std::make_shared<QMConferenceService>(configFor(true), nullptr);
  bool ran = false;
  std::thread([&] { service->performOnMain([&] { ran = true; }); }).join();
  // The test's closure captures the pointer by reference and owns nothing, so this ends the
  // service while the hop is still queued. A hop that kept the service alive would go on to set
  // ran.
  service.reset();
  loop.runUntilIdle();
  EXPECT_FALSE(ran);
}

TEST_F(ServiceTest, MeetingApiRepliesHopToTheMainQueue) {
  auto service = std::make_shared<QMConferenceService>(configFor(true), nullptr);
  std::vector<std::string> seen;
  bool offMain = false;
  auto success = service->onMainSuccess([&](const std::optional<nlohmann::json>& data) {
    offMain |= !foundation::isMainThread();
    // An absent payload has to arrive as absent, so it is recorded under a word of its own.
    seen.push_back(data ? data->dump() : "nothing");
  });
  auto failure = service->onMainFailure(
      [&](const std::optional<std::string>& code, const std::optional<std::string>& message) {
        offMain |= !foundation::isMainThread();
        seen.push_back(code.value_or("-") + "/" + message.value_or("-"));
      });
  // Wrapping an empty callback gives an empty function back, so code that tests a callback before
  // calling it still sees that there is none.
  EXPECT_FALSE(service->onMainSuccess({}));
  EXPECT_FALSE(service->onMainFailure({}));
  // Success and failure alternate to show that both wrappers feed one queue and keep their common
  // order. The failure without a message comes out as "94001/-".
  std::thread([&] {
    success(nlohmann::json{{"a", 1}});
    failure(std::string("94001"), std::nullopt);
    success(std::nullopt);
  }).join();
  EXPECT_TRUE(seen.empty());
  loop.runUntilIdle();
  EXPECT_FALSE(offMain);
  EXPECT_EQ(seen, (std::vector<std::string>{"{\"a\":1}", "94001/-", "nothing"}));
}

TEST_F(ServiceTest, SignallingCallsAreHandledOnTheMainQueueInOrder) {
  auto service = std::make_shared<QMConferenceService>(configFor(false), nullptr);
  auto& center = foundation::NotificationCenter::defaultCenter();
  std::vector<std::string> chat;
  bool offMain = false;
  // The address of chat serves as the observer's key. The handler refers to locals of this test,
  // so it must be removed before they go.
  center.addObserver(&chat, qmnotify::kRecvChatPlainTextMessage,
                     [&](const foundation::Notification& n) {
                       offMain |= !foundation::isMainThread();
                       const foundation::Value* text = n.value("text");
                       // A missing or non-text value is recorded as "?", which fails the
                       // comparison below without dereferencing a null pointer.
                       chat.push_back(text ? text->textValue().value_or("?") : "?");
                     });
  std::thread([&] {
    for (int i = 1; i <= 20; ++i) {
      // The nested braces build an object: the event sits under "data" and then "body".
      service->handleQenmeetingSignalingMessage(QMSignalingMessage(
          kQMSignalingMessageSourceChannel,
          {{"data",
            {{"body",
              {{"eventId", 200},
               {"originMemberUUID", "A"},
               {"type", "plainText"},
               {"text", std::to_string(i)}}}}}}));
    }
    // Sent after the twenty messages from the same thread, so the channel state also waits for the
    // main queue.
    service->didGetConferenceSignalChannelOpenState(true);
  }).join();
  EXPECT_TRUE(chat.empty());
  EXPECT_FALSE(service->meetingChannelConnected());
  loop.runUntilIdle();
  center.removeObserver(&chat);
  EXPECT_FALSE(offMain);
  ASSERT_EQ(chat.size(), 20u);
  // Messages are numbered from 1 and the vector from 0, so slot 0 holds "1" and slot 19 holds
  // "20".
  for (int i = 0; i < 20; ++i) EXPECT_EQ(chat[static_cast<size_t>(i)], std::to_string(i + 1));
  EXPECT_TRUE(service->meetingChannelConnected());
  // The channel's state line is the system's own text.
  ASSERT_TRUE(settleLog());
  EXPECT_EQ(log.count("Wss Channel State For Qenmeeting: 1"), 1u);
}

TEST_F(ServiceTest, TheFrameworksCommonMessagesReachTheServiceOnTheMainQueueWhileItLives) {
  qmconferencetest::MonitorRecords records;
  // Kept past the service: the records' route reads it.
  const auto config = configFor(true);
  auto service = std::make_shared<QMConferenceService>(config, nullptr);
  auto& center = foundation::NotificationCenter::defaultCenter();
  std::vector<std::string> posted;
  bool offMain = false;
  // Both names are observed from the start, so a ring tone that got through after the service had
  // gone would show up in posted.
  for (const char* name : {qmnotify::kWhistlingNoise, qmnotify::kRingToneDetected}) {
    center.addObserver(&posted, name, [&](const foundation::Notification& n) {
      offMain |= !foundation::isMainThread();
      posted.push_back(n.name);
    });
  }
  auto& messages = qmrtc::QMRTCCommonWebRtcMsgManager::sharedInstance();
  std::thread([&] {
    // One howling message has two effects, the whistling notification and a "howlingSuppression"
    // record; the media error yields a record alone.
    messages.postWebRtcMsg(qmrtc::kQMRTCWebRtcMsgHowling);
    messages.postMediaError(7, 8);
  }).join();
  EXPECT_TRUE(posted.empty());
  EXPECT_TRUE(records.named("mediaError").empty());
  loop.runUntilIdle();
  EXPECT_FALSE(offMain);
  EXPECT_EQ(posted, std::vector<std::string>{qmnotify::kWhistlingNoise});
  const auto errors = records.named("mediaError");
  ASSERT_EQ(errors.size(), 1u);
  // The fallback of 0 differs from the expected 7, so a missing field fails here and is not
  // mistaken for a match.
  EXPECT_EQ(errors[0].value("errCode", 0), 7);
  EXPECT_EQ(errors[0].value("errMsg", 0), 8);
  const auto howling = records.named("howlingSuppression");
  ASSERT_EQ(howling.size(), 1u);
  EXPECT_EQ(howling[0].value("msg_type", 0), qmrtc::kQMRTCWebRtcMsgHowling);

  // Gone: the framework finds no one to tell.
  service.reset();
  // The same manager is used again with nothing behind it. The totals below must stay where they
  // were, at one notification and one record of each name.
  std::thread([&] {
    messages.postWebRtcMsg(qmrtc::kQMRTCWebRtcMsgRingTone);
    messages.postMediaError(9, 1);
  }).join();
  loop.runUntilIdle();
  center.removeObserver(&posted);
  EXPECT_EQ(posted, std::vector<std::string>{qmnotify::kWhistlingNoise});
  EXPECT_EQ(records.named("mediaError").size(), 1u);
  EXPECT_EQ(records.named("howlingSuppression").size(), 1u);
}

TEST_F(ServiceTest, ServicesAreNeverMissing) {
  auto service = std::make_shared<QMConferenceService>(configFor(true), nullptr);
  // services() is called without a check before anything was set and again after a null was set.
  // The recorder ends with one call, so neither of those two reached it.
  service->services().generateCustomMessage("before the window");
  auto recording = std::make_shared<QMRecordingServices>();
  service->setServices(recording);
  service->services().generateCustomMessage("hello");
  EXPECT_EQ(recording->last("generateCustomMessage").args["text"], "hello");
  service->setServices(nullptr);
  service->services().generateCustomMessage("after the window");
  EXPECT_EQ(recording->count("generateCustomMessage"), 1u);
}

TEST_F(ServiceTest, FeedsReachTheMeetingApiAndTheServicesThroughTheirService) {
  auto service = std::make_shared<QMConferenceService>(configFor(true), nullptr);
  auto api = std::make_shared<QMRecordingMeetingApi>();
  auto recording = std::make_shared<QMRecordingServices>();
  // Replaces the API that the constructor chose, so requests made by feeds are recorded instead of
  // sent.
  service->setMeetingApi(api);
  service->setServices(recording);
  // Set before the participant is added; the feed made from it is expected to carry the same id.
  service->setAppointmentId(std::string("42"));
  int updates = 0;
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.addObserver(&updates, qmnotify::kMeetingMemberUpdate,
                     [&](const foundation::Notification& n) {
                       EXPECT_EQ(n.object, service.get());
                       ++updates;
                     });

  // The room is described with "online" at 0, which is why it counts both as a participant and as
  // an offline room.
  service->addParticipants(nlohmann::json::array({{{"memberUUID", "room-1"},
                                                   {"memberType", 2},
                                                   {"displayName", "Room One"},
                                                   {"callState", {{"online", 0}}}}}));
  // The loop has not run, so the update was posted within addParticipants itself.
  EXPECT_EQ(updates, 1);
  const auto feed = service->clientWithUUID(std::string("room-1"));
  ASSERT_NE(feed, nullptr);
  // The feed refers back to its service through a weak pointer, so it has to be locked before use
  // and does not keep the service alive.
  EXPECT_EQ(feed->conferenceManager.lock(), service);
  EXPECT_EQ(feed->appointmentId, std::optional<std::string>("42"));
  EXPECT_EQ(service->participants().size(), 1u);
  EXPECT_EQ(service->offlineRooms().size(), 1u);

  // A busy room's refusal, on the reply's thread, asks for the seize dialog;
  // its first button seizes the room.
  feed->callMemberInternalWithNumber("100", "extension", {}, {});
  ASSERT_EQ(api->count(), 1u);
  const auto call = api->call(0);
  EXPECT_EQ(call.name, "callMeetingMemberWithAppointment");
  std::thread([&] { call.failure(std::string("-20"), std::string("busy")); }).join();
  // The dialog is already recorded when the thread has been joined, with no turn of the main loop
  // in between.
  ASSERT_EQ(recording->dialogCount(), 1u);
  EXPECT_TRUE(recording->last("showToastDialogWithTitle").args.contains("secondButtonText"));
  EXPECT_TRUE(recording->pressDialogButton(0, QMRecordingServices::kFirstButton));
  EXPECT_FALSE(recording->pressDialogButton(0, QMRecordingServices::kSecondButton));
  // The original call and the seizing one make two; the second press added no request.
  ASSERT_EQ(api->count(), 2u);
  EXPECT_EQ(api->call(1).name, "robRoomWithAppointment");

  service->removeClient(feed);
  EXPECT_EQ(updates, 2);
  EXPECT_TRUE(service->participants().empty());
  center.removeObserver(&updates);
}

}  // namespace
