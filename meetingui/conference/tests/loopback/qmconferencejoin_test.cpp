// The join road end to end on the loopback fakes (qmjoinfixture.h); the
// readers of its replies on their own are in qmjoinreaders_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/notification.h"
#include "foundationtest/log_capture.h"
#include "nimbotest/eventually.h"
#include "qmconference/qmdevicemanager.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmconferencetest/qmjoinfixture.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmconferencesignalchannel.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetinghttpapi.h"
#include "rtcmedia/media_provider.h"
#include "rtcmedia/signaling_connection.h"

namespace {

using nlohmann::json;
using qmconferencetest::JoinFixture;
using std::chrono::seconds;

cloudsim::MeetingReplyStep replyStep(int code, const std::string& msg) {
  cloudsim::MeetingReplyStep step;
  step.code = code;
  step.msg = msg;
  return step;
}
cloudsim::MeetingReplyStep silence() {
  cloudsim::MeetingReplyStep step;
  step.kind = cloudsim::MeetingReplyStep::kSilence;
  return step;
}
cloudsim::MediaReplyStep drop() {
  cloudsim::MediaReplyStep step;
  step.kind = cloudsim::MediaReplyStep::kDrop;
  return step;
}

class Join : public JoinFixture {
 protected:
  Join() {
    // Keys read as themselves, so a dialog names the text it shows.
    previousTexts_ = QMSetBundleTextLookup([](const std::string& key) { return key; });
  }
  ~Join() override { QMSetBundleTextLookup(previousTexts_); }

  // Every library log line so far is written (one I/O queue carries them).
  bool settleLog() {
    static std::atomic<int> next{0};
    const std::string marker = "join-settle-" + std::to_string(next++);
    QMSDKLogging(kQMSDKLogLevelInfo, "JoinTestMarker", marker.c_str());
    return nimbotest::Eventually([&] { return log_.count(marker) == 1; }, 20000);
  }

  bool dialogTitled(const std::string& title) {
    return runUntil([&] {
      for (const auto& call : services_->calls()) {
        if (call.name == "showToastDialogWithTitle" && call.args.value("title", "") == title) {
          return true;
        }
      }
      return false;
    });
  }

  // Moves the clock on as a live meeting server allows: a second at a time,
  // each once the channel's link is up (or waits for its reconnection's
  // delay) and its last ping has its pong. A leap of the clock would find
  // every pong late and every new link not yet open.
  void advanceAnswered(std::chrono::milliseconds total) {
    const std::chrono::milliseconds step(1000);
    while (total.count() > 0) {
      const std::chrono::milliseconds now = std::min(total, step);
      loop_.advance(now);
      total -= now;
      const auto channel = service_ ? service_->signalingChannel() : nullptr;
      if (!channel) continue;
      const auto& ws = *channel->signalingChannel();
      ASSERT_TRUE(runUntil([&] {
        return (ws.isReconnectPending() || ws.state() >= QMConferenceChannelWebSocket::kStateOpen) &&
               !channel->pingUnanswered();
      }));
    }
  }

  // The only dialog's first button.
  bool pressOnlyDialog() { return services_->pressDialogButton(0, QMRecordingServices::kFirstButton); }

  // The dialogs of that title so far, and the index of the first.
  size_t fatalDialogs(const std::string& title) const {
    size_t n = 0;
    for (const auto& call : services_->calls())
      if (call.name == "showToastDialogWithTitle" && call.args.value("title", "") == title) ++n;
    return n;
  }
  size_t dialogIndex(const std::string& title) const {
    size_t index = 0;
    for (const auto& call : services_->calls()) {
      if (call.name != "showToastDialogWithTitle") continue;
      if (call.args.value("title", "") == title) return index;
      ++index;
    }
    return index;
  }

  foundationtest::LogCapture log_;
  QMBundleTextLookup previousTexts_;
};

TEST_F(Join, AnExternalUserRegistersThenWalksTheRoadOverTheChannelToTheMediaSide) {
  start(false);
  ASSERT_TRUE(untilMediaCreate());

  // Signalling first; then the three requests, the ICE list, the meeting.
  ASSERT_EQ(signalling_->Messages("register").size(), 1u);
  EXPECT_EQ(signalling_->Messages("getclientconfig").size(), 1u);
  EXPECT_EQ(signalling_->Messages("geticeserverlist").size(), 1u);
  const auto info = signalling_->Messages("meetinginfo");
  ASSERT_EQ(info.size(), 1u);
  // The probe reached the STUN fake: the public address went with the ask.
  const json body = json::parse(info[0].text)["body"];
  const json detection = json::parse(body["iceServers"].get<std::string>());
  ASSERT_TRUE(detection["iceDetection"]["publicIp"].is_array()) << detection;
  EXPECT_EQ(detection["iceDetection"]["publicIp"][0]["ip"], "127.0.0.1");
  EXPECT_EQ(detection["iceDetection"]["iceRtt"].size(), 1u);
  EXPECT_TRUE(api_->Calls().empty());

  // What the meeting information and the client configuration said.
  EXPECT_EQ(service_->appointmentId(), std::optional<std::string>(kRoom));
  EXPECT_EQ(service_->uuid(), std::optional<std::string>(kMember));
  EXPECT_EQ(service_->howingMsgCount(), 12);
  EXPECT_EQ(service_->howingDetectionCount(), 24000);
  EXPECT_TRUE(service_->isShowRate());  // internal users only: left as it was
  const json biz = service_->bizInfo();
  EXPECT_EQ(biz["bizType"], "conference");
  EXPECT_EQ(biz["room"], kRoom);
  EXPECT_EQ(biz["subBizType"], "video");
  EXPECT_EQ(biz["participant"], kMember);
  EXPECT_EQ(biz["mediaSid"], service_->vorlenSid().value_or("?"));
  EXPECT_EQ(service_->rtcWsInfo()["regInfo"]["token"], kToken);
  EXPECT_EQ(service_->rtcWsInfo()["regInfo"]["zone"], "zone-1");
  // The local member's feed is the publisher; the channel joined the room.
  ASSERT_NE(service_->publisher(), nullptr);
  EXPECT_TRUE(service_->publisher()->isPublisher);
  EXPECT_EQ(service_->publisher()->uuid, kMember);
  ASSERT_TRUE(signalling_->WaitForMessages("memberlist", 1, std::chrono::milliseconds(kWaitMs)));
  EXPECT_EQ(service_->signalingChannel()->roomId(), std::optional<std::string>(kRoom));
  ASSERT_NE(service_->mediaConnection(), nullptr);

  // The media side joins: the layout and the host hear it, the time-out ends.
  ASSERT_TRUE(untilJoined());
  EXPECT_EQ(service_->enterMeetingTimeoutTimer(), nullptr);
  loop_.advance(seconds(120));
  EXPECT_EQ(dataSource_->leaveReasons.Count(), 0u);
}

TEST_F(Join, AnInternalUserWalksTheRoadOverHttpWithAnIdleSecondChannel) {
  start(true);
  ASSERT_TRUE(untilMediaCreate());
  // The switches and the dial-in numbers go out beside the road, which does
  // not wait for them: each is waited for on its own.
  for (const char* path :
       {"/conference/api/v2/getSwitchConfig", "/conference/api/getClientConfig",
        "/conference/api/v2/getCallInNumberByLetter", "/conference/gbc/getIceServerList",
        "/conference/api/meetingInfo", "/conference/api/v2/detailAppointment"}) {
    EXPECT_TRUE(runUntil([&] { return !api_->CallsTo(path).empty(); })) << path;
    EXPECT_EQ(api_->CallsTo(path).size(), 1u) << path;
  }
  EXPECT_TRUE(signalling_->Messages().empty());
  // No domain: the channel of the room has no address and stays idle.
  ASSERT_NE(service_->signalingChannel(), nullptr);
  EXPECT_EQ(service_->signalingChannel()->signalingServer(), "");
  EXPECT_EQ(service_->rtcWsInfo()["regInfo"]["token"], kToken);
  EXPECT_TRUE(service_->isShowRate());
  EXPECT_NE(service_->detailAppointment(), nullptr);
  EXPECT_EQ(service_->phoneDailInList(), json::array());
  ASSERT_TRUE(untilJoined());
  // After the detail the service watches its mute stage's end.
  QMConferenceStateWriter(*service_).setIsMuteInitStage(true);
  QMConferenceStateWriter(*service_).setIsMuteInitStage(true);
  EXPECT_EQ(services_->count("closePermanentMessageWithType"), 0u);
  QMConferenceStateWriter(*service_).setIsMuteInitStage(false);
  EXPECT_EQ(services_->count("closePermanentMessageWithType"), 1u);
}

TEST_F(Join, AnInternalUserWithADomainRegistersTheRoomChannelThere) {
  const std::string domain = "127.0.0.1:" + std::to_string(signalling_->port());
  start(true, [&](QMSDKMeetingConfigInternal& c) { c.setMeetingDomain(domain); });
  ASSERT_TRUE(untilJoined());
  EXPECT_EQ(service_->signalingChannel()->signalingServer(),
            "wss://" + domain + "/qencloudmeeting/websocket/channelwithauth");
  // Started with the connection: it talks to the fake, and asks nothing of
  // the road (that went over HTTP).
  ASSERT_TRUE(runUntil([&] { return !signalling_->Frames().empty(); }));
  EXPECT_TRUE(signalling_->Messages("getclientconfig").empty());
  EXPECT_EQ(api_->CallsTo("/conference/api/getClientConfig").size(), 1u);
}

TEST_F(Join, ABlockedExternalUserSeesTheMessageAndTheHostHearsOnlyAfterTheButton) {
  signalling_->ScriptReplies("getclientconfig",
                             {replyStep(91212, "Account blocked")});
  start(false);
  ASSERT_TRUE(dialogTitled("Account blocked"));
  EXPECT_EQ(services_->last("showToastDialogWithTitle").args.value("firstButtonText", ""),
            "LEAVE_ROOM_BY_KICK_TOAST_KNOW");
  loop_.runUntilIdle();
  EXPECT_EQ(delegate_->errors.Count(), 0u);
  EXPECT_TRUE(signalling_->Messages("geticeserverlist").empty());
  ASSERT_TRUE(pressOnlyDialog());
  ASSERT_TRUE(runUntil([&] { return delegate_->errorCount(2) == 1; }));
  EXPECT_EQ(delegate_->errors.Snapshot()[0].reason, "Account blocked");
}

TEST_F(Join, AMeetingThatIsNotFoundEndsTheJoinByTheTable) {
  // External users hear error 5 with the text; internal users quit.
  signalling_->ScriptReplies("meetinginfo",
                             {replyStep(11002, "no such meeting")});
  start(false);
  ASSERT_TRUE(dialogTitled("ERROR_MEETING_NOT_FOUND"));
  ASSERT_TRUE(pressOnlyDialog());
  ASSERT_TRUE(runUntil([&] { return delegate_->errorCount(5) == 1; }));
  EXPECT_EQ(delegate_->errors.Snapshot()[0].reason, "ERROR_MEETING_NOT_FOUND");
  EXPECT_EQ(service_->mediaConnection(), nullptr);
}

TEST_F(Join, AMeetingInformationWithoutWhatTheMediaNeedsFailsAsUnavailable) {
  json info = meetingInfo();
  info.erase("rtcZone");
  signalling_->SetReply("meetinginfo", info.dump());
  start(false);
  ASSERT_TRUE(dialogTitled("SERVER_UNAVLIABLE"));
  EXPECT_EQ(service_->publisher(), nullptr);
}

TEST_F(Join, ASilentMediaSideLeavesWithReasonTenAfterNinetySeconds) {
  // Silent for every send: the client sends an unanswered create again
  // 5 s later, and a leap of the clock would have the resend answered.
  protocol_->ScriptReplies(
      "create", std::vector<cloudsim::MediaReplyStep>(
                    QMRTCMediaSdk::QMRTCMediaSignalingConnection::kMaxSends, drop()));
  start(false);
  ASSERT_TRUE(untilMediaCreate());
  advanceAnswered(seconds(89));
  EXPECT_EQ(dataSource_->count("leaveRoomWithReason"), 0u);
  advanceAnswered(seconds(1));
  ASSERT_TRUE(runUntil([&] { return dataSource_->leaveReasons.Count() == 1; }));
  EXPECT_EQ(dataSource_->leaveReasons.Snapshot()[0], QMConferenceService::kLeaveReasonEnterTimeout);
}

TEST_F(Join, ARequestThatNeverReturnsStillEndsTheJoinAfterNinetySeconds) {
  // The channel never registers, so the road never starts: each link goes
  // at its registration's time-out and the next opens at once.
  signalling_->ScriptReplies("register", std::vector<cloudsim::MeetingReplyStep>(10, silence()));
  start(false);
  ASSERT_TRUE(signalling_->WaitForMessages("register", 1, std::chrono::milliseconds(kWaitMs)));
  loop_.runUntilIdle();
  advanceAnswered(seconds(90));
  ASSERT_TRUE(runUntil([&] { return dataSource_->leaveReasons.Count() == 1; }));
  EXPECT_EQ(dataSource_->leaveReasons.Snapshot()[0], QMConferenceService::kLeaveReasonEnterTimeout);
}

TEST_F(Join, ARefusedOrUnknownCapturePermissionLeavesWithItsReason) {
  const struct {
    int microphone;
    int camera;
    int64_t reason;
  } kRows[] = {{2, 3, 8}, {1, 3, 8}, {7, 3, 8}, {3, 2, 9}, {3, -1, 9}};
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.reason);
    auto service = std::make_shared<QMConferenceService>(makeConfig(false), delegate_);
    auto source = std::make_shared<qmconferencetest::JoinDataSource>();
    service->setDataSource(source);
    const int mic = row.microphone;
    const int cam = row.camera;
    service->setCapturePermission({[mic, cam](int32_t type) {
                                     return type == qmrtc::kQMRTCMediaDeviceAudioInput ? mic : cam;
                                   },
                                   {}});
    service->isValidToVisitMicroPhone();
    if (row.reason == 9 && qmrtc::QMRTCMediaDeviceManager::sharedInstance()
                               .getDeviceByType(qmrtc::kQMRTCMediaDeviceCamera)
                               .empty()) {
      continue;  // no camera: the camera check passes straight on
    }
    ASSERT_EQ(source->leaveReasons.Count(), 1u);
    EXPECT_EQ(source->leaveReasons.Snapshot()[0], row.reason);
  }
}

// One device kind missing, the others there; Linux's own permission.
struct MissingDevice {
  const char* name;
  bool microphone, camera, speaker;
  const char* dialog;  // null: none
  const char* error;   // the error 9 the window controller hears; null: none
  // Without a microphone, the speaker's monitor is listed among them.
  bool monitor = false;
  // A second dialog of the join (null: none).
  const char* alsoDialog = nullptr;
};

class JoinWithout : public Join, public ::testing::WithParamInterface<MissingDevice> {
 protected:
  JoinWithout() {
    const MissingDevice& row = GetParam();
    corvid::fake::Options o = corvid::fake::GetOptions();
    if (row.camera) o.devices.cameras = {{"Test camera", "cam-1"}};
    if (row.microphone) {
      o.devices.microphones = {{"Test microphone", "mic-1"}};
      o.devices.defaultMicrophone = o.devices.microphones[0];
    } else if (row.monitor) {
      // As the real library lists it: no default microphone.
      o.devices.microphones = {{"Monitor of Test speaker", "spk-1.monitor", true}};
    }
    if (row.speaker) {
      o.devices.speakers = {{"Test speaker", "spk-1"}};
      o.devices.defaultSpeaker = o.devices.speakers[0];
    }
    // As the real library: no track of a device that is not there.
    o.audioTrackFails = !row.microphone;
    if (!row.camera) o.failingCameras = {"*"};
    corvid::fake::SetOptions(o);
    QMDeviceManager::sharedInstance().updateAllDeviceName();
    permission_ = QMConferenceService::DefaultCapturePermission();
  }
  ~JoinWithout() override {
    corvid::fake::SetOptions(corvid::fake::Options());
    QMDeviceManager::sharedInstance().updateAllDeviceName();
  }
};

TEST_P(JoinWithout, TheJoinGoesOnWithTheMissingDevicesNotice) {
  const MissingDevice& row = GetParam();
  // The device manager hears of the list on the main queue.
  QMDeviceManager& devices = QMDeviceManager::sharedInstance();
  ASSERT_TRUE(runUntil([&] {
    devices.updateAllDeviceName();
    return devices.audioInputDevice().empty() != (row.microphone || row.monitor) &&
           devices.videoDevice().empty() != row.camera &&
           devices.audioOutputDevice().empty() != row.speaker;
  }));
  start(false);
  ASSERT_TRUE(untilJoined());
  EXPECT_EQ(dataSource_->leaveReasons.Count(), 0u);
  EXPECT_EQ(service_->isMicrophoneAvailable(), row.microphone);
  for (const char* dialog : {row.dialog, row.alsoDialog}) {
    if (dialog != nullptr) {
      EXPECT_TRUE(dialogTitled(dialog)) << dialog;
    }
  }
  for (const char* other : {"NO_MICROPHONE_TIPS", "NO_SPEAKER_TIPS", "NO_CAMERA_TIPS"}) {
    if (row.dialog != nullptr && std::string(other) == row.dialog) continue;
    if (row.alsoDialog != nullptr && std::string(other) == row.alsoDialog) continue;
    for (const auto& call : services_->calls()) EXPECT_NE(call.args.value("title", ""), other);
  }
  const size_t errors = delegate_->errors.CountIf([&](const qmconferencetest::JoinDelegate::Error& e) {
    return e.code == 9 && row.error != nullptr && e.reason == row.error;
  });
  EXPECT_EQ(errors, row.error != nullptr ? 1u : 0u);
  std::string reported;
  for (const auto& e : delegate_->errors.Snapshot()) reported += std::to_string(e.code) + " " + e.reason + "; ";
  EXPECT_EQ(delegate_->errors.Count(), row.error != nullptr ? 1u : 0u) << reported;
  // What is there is sent.
  ASSERT_NE(service_->publisher(), nullptr);
  EXPECT_EQ(service_->publisher()->audioEnabled(), row.microphone);
  EXPECT_EQ(service_->publisher()->videoEnabled(), row.camera);
  // And what the views are told of the own devices.
  const QMLocalMedia own = service_->localMedia();
  EXPECT_EQ(own.microphonePresent, row.microphone);
  EXPECT_EQ(own.microphoneOn, row.microphone);
  EXPECT_EQ(own.cameraPresent, row.camera);
  EXPECT_EQ(own.cameraOn, row.camera);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, JoinWithout,
    ::testing::Values(
        MissingDevice{"NoMicrophone", false, true, true, "NO_MICROPHONE_TIPS", nullptr},
        MissingDevice{"NoCamera", true, false, true, "NO_CAMERA_TIPS", "No Camera Device"},
        MissingDevice{"NoSpeaker", true, true, false, "NO_SPEAKER_TIPS", "No Speaker Device"},
        MissingDevice{"OnlyTheSpeakersMonitor", false, true, true, "NO_MICROPHONE_TIPS", nullptr,
                      true},
        // No sound server: nothing to record from nor to play on.
        MissingDevice{"NoSoundServer", false, true, false, "NO_SPEAKER_TIPS", "No Speaker Device",
                      false, "NO_MICROPHONE_TIPS"}),
    [](const ::testing::TestParamInfo<MissingDevice>& p) { return p.param.name; });

// A microphone or a camera plugged in during a meeting that began without
// one is taken at once: the meeting's media is made again with it, and the
// own controls say it is there; unplugged, they say at once that it is
// gone, with no member's news to make them look.
struct PluggedDevice {
  const char* name;
  bool microphone;  // else the camera
};

class PluggedMidMeeting : public Join, public ::testing::WithParamInterface<PluggedDevice> {
 protected:
  // The computer's devices: all but the row's kind, or all.
  void list(bool withIt) {
    const bool mic = withIt || !GetParam().microphone;
    const bool camera = withIt || GetParam().microphone;
    corvid::fake::Options o = corvid::fake::GetOptions();
    o.devices.cameras.clear();
    o.devices.microphones.clear();
    o.devices.defaultMicrophone = {};
    if (camera) o.devices.cameras = {{"Test camera", "cam-1"}};
    if (mic) {
      o.devices.microphones = {{"Test microphone", "mic-1"}};
      o.devices.defaultMicrophone = o.devices.microphones[0];
    }
    o.devices.speakers = {{"Test speaker", "spk-1"}};
    o.devices.defaultSpeaker = o.devices.speakers[0];
    // As the real library: no track of a device that is not there.
    o.audioTrackFails = !mic;
    o.failingCameras.clear();
    if (!camera) o.failingCameras = {"*"};
    corvid::fake::SetOptions(o);
    QMDeviceManager& devices = QMDeviceManager::sharedInstance();
    ASSERT_TRUE(runUntil([&] {
      devices.updateAllDeviceName();
      return devices.audioInputDevice().empty() != mic && devices.videoDevice().empty() != camera;
    }));
  }
  ~PluggedMidMeeting() override {
    corvid::fake::SetOptions(corvid::fake::Options());
    QMDeviceManager::sharedInstance().updateAllDeviceName();
  }
  bool present(const QMLocalMedia& m) const {
    return GetParam().microphone ? m.microphonePresent : m.cameraPresent;
  }
  bool on(const QMLocalMedia& m) const {
    return GetParam().microphone ? m.microphoneOn : m.cameraOn;
  }
  bool sends(const QMConferenceService::Feed& f) const {
    return GetParam().microphone ? f->audioEnabled() : f->videoEnabled();
  }
};

TEST_P(PluggedMidMeeting, IsTakenAtOnceAndUnpluggedIsGoneAtOnce) {
  ASSERT_NO_FATAL_FAILURE(list(false));
  start(false);
  ASSERT_TRUE(untilJoined());
  ASSERT_NE(service_->publisher(), nullptr);
  EXPECT_FALSE(present(service_->localMedia()));
  EXPECT_FALSE(sends(service_->publisher()));
  // The fake makes a track for the failing camera and drops it when its
  // capture fails (the real library makes none): the meeting is one
  // without the device only once that track is gone.
  ASSERT_TRUE(runUntil([&] {
    const auto self = service_->publisher();
    return self != nullptr &&
           !(GetParam().microphone ? self->hasAudioMedia() : self->hasVideoMedia());
  }));
  std::vector<QMLocalMedia> heard;
  const QMConferenceManagerProtocol* own = service_.get();
  qmnotify::observe<qmnotify::QMLocalMediaChange>(
      &heard, [&heard, own](const qmnotify::LocalMediaPayload& p, const void* from) {
        if (from == own) heard.push_back(p.value);
      });

  ASSERT_NO_FATAL_FAILURE(list(true));
  ASSERT_TRUE(runUntil([&] {
    const auto self = service_->publisher();
    return self != nullptr && sends(self) && on(service_->localMedia());
  }));
  // Taken with one rebuild of the media at most; a rebuild under way ends
  // before the count is read (none comes when the fake took the device
  // into the track it was still dropping).
  (void)runUntil([&] { return dataSource_->count("enterRoomSuccess") == 2; });
  const size_t entries = dataSource_->count("enterRoomSuccess");
  EXPECT_LE(entries, 2u);
  EXPECT_TRUE(present(service_->localMedia()));
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), service_->localMedia());
  EXPECT_EQ(dataSource_->leaveReasons.Count(), 0u);

  // Unplugged: the controls' value changes on the device's news alone.
  heard.clear();
  size_t memberNews = 0;
  foundation::NotificationCenter::defaultCenter().addObserver(
      &memberNews, qmnotify::kAudioVideoChangeNotification,
      [&memberNews](const foundation::Notification&) { ++memberNews; });
  ASSERT_NO_FATAL_FAILURE(list(false));
  ASSERT_TRUE(runUntil([&] { return !heard.empty() && !present(heard.back()); }));
  EXPECT_FALSE(on(heard.back()));
  EXPECT_EQ(heard.back(), service_->localMedia());
  EXPECT_EQ(memberNews, 0u);
  // The meeting goes on as it is: no rejoin for a device that went.
  loop_.advance(seconds(5));
  loop_.runUntilIdle();
  EXPECT_EQ(dataSource_->count("enterRoomSuccess"), entries);
  foundation::NotificationCenter::defaultCenter().removeObserver(&heard);
  foundation::NotificationCenter::defaultCenter().removeObserver(&memberNews);
}

INSTANTIATE_TEST_SUITE_P(Devices, PluggedMidMeeting,
                         ::testing::Values(PluggedDevice{"Microphone", true},
                                           PluggedDevice{"Camera", false}),
                         [](const ::testing::TestParamInfo<PluggedDevice>& p) {
                           return std::string(p.param.name);
                         });

// The publisher's watchdog on what the media library reports, through the
// whole chain: packets that move and a level above 1 raise nothing however
// long; a microphone that stops delivering raises the "no audio" dialog
// after ten samples, once; a muted one raises nothing.
TEST_F(Join, TheAudioWatchdogFiresOnlyWhenTheMicrophoneStopsDelivering) {
  corvid::fake::Options o = corvid::fake::GetOptions();
  o.devices.cameras = {{"Test camera", "cam-1"}};
  o.devices.microphones = {{"Test microphone", "mic-1"}};
  o.devices.defaultMicrophone = o.devices.microphones[0];
  o.devices.speakers = {{"Test speaker", "spk-1"}};
  o.devices.defaultSpeaker = o.devices.speakers[0];
  corvid::fake::SetOptions(o);
  QMDeviceManager::sharedInstance().updateAllDeviceName();
  start(false);
  ASSERT_TRUE(untilJoined());
  const QMConferenceService::Feed self = service_->publisher();
  ASSERT_NE(self, nullptr);
  ASSERT_TRUE(self->audioEnabled());
  // One second of the clock, and the watchdog heard that second's sample.
  auto sample = [&] {
    const uint64_t heard = self->publishStatusUpdates();
    loop_.advance(seconds(1));
    return runUntil([&] { return self->publishStatusUpdates() > heard; });
  };
  auto noAudioDialogs = [&] {
    size_t n = 0;
    for (const auto& call : services_->calls()) {
      if (call.args.value("title", "") == "ERROR_NOAUDIO_MSG") ++n;
    }
    return n;
  };
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(sample()) << i;
  EXPECT_EQ(noAudioDialogs(), 0u);
  EXPECT_FALSE(self->noILevelFlag);
  EXPECT_GT(self->packetsSent, 0);
  EXPECT_EQ(self->iLevel, corvid::fake::kMicrophoneLevel);

  o.microphoneStopped = true;
  corvid::fake::SetOptions(o);
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(sample()) << i;
  EXPECT_EQ(noAudioDialogs(), 0u);
  ASSERT_TRUE(sample());
  EXPECT_EQ(noAudioDialogs(), 1u);
  EXPECT_EQ(self->iLevel, 0);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(sample());
  EXPECT_EQ(noAudioDialogs(), 1u);

  // It delivers again; then the user mutes it, which sends nothing either.
  o.microphoneStopped = false;
  corvid::fake::SetOptions(o);
  ASSERT_TRUE(sample());
  EXPECT_FALSE(self->noAudioFlag);
  self->muteAudio(true, false);
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(sample()) << i;
  EXPECT_EQ(noAudioDialogs(), 1u);
  EXPECT_FALSE(self->noAudioFlag);
  corvid::fake::SetOptions(corvid::fake::Options());
  QMDeviceManager::sharedInstance().updateAllDeviceName();
}

TEST_F(Join, APermissionAnswerAfterTheServiceLeftIsDropped) {
  std::function<void(bool)> later;
  auto service = std::make_shared<QMConferenceService>(makeConfig(false), delegate_);
  auto source = std::make_shared<qmconferencetest::JoinDataSource>();
  service->setDataSource(source);
  service->setCapturePermission(
      {[](int32_t) { return 0; },
       [&later](int32_t, std::function<void(bool)> answer) { later = std::move(answer); }});
  service->isValidToVisitMicroPhone();
  ASSERT_TRUE(later);
  service.reset();
  later(false);
  loop_.runUntilIdle();
  EXPECT_EQ(source->leaveReasons.Count(), 0u);
}

TEST_F(Join, ARefreshRunsTheRoadAgainWithoutMuteDecisionOrTimeOut) {
  start(false);
  ASSERT_TRUE(untilJoined());
  const QMConferenceService::Feed before = service_->publisher();
  ASSERT_NE(before, nullptr);
  before->setAudioMuted(true);
  ASSERT_FALSE(before->audioEnabled());
  const bool videoOff = !before->videoEnabled();
  service_->refresh();
  EXPECT_FALSE(service_->enterRoomSuccess());
  EXPECT_TRUE(service_->isRefreshStage());
  EXPECT_EQ(dataSource_->count("refreshRoom"), 1u);
  EXPECT_EQ(service_->publisher(), nullptr);
  // The mute choices are the user's, not the configuration's.
  EXPECT_TRUE(service_->audioVideo().isEnterRoomAudioShouldMute);
  EXPECT_EQ(service_->audioVideo().isEnterRoomVideoShouldMute, videoOff);

  ASSERT_TRUE(untilMediaCreate(2));
  EXPECT_EQ(signalling_->Messages("register").size(), 2u);
  EXPECT_EQ(signalling_->Messages("meetinginfo").size(), 2u);
  EXPECT_TRUE(service_->audioVideo().isEnterRoomAudioShouldMute);
  EXPECT_EQ(service_->audioVideo().isEnterRoomVideoShouldMute, videoOff);
  EXPECT_EQ(service_->enterMeetingTimeoutTimer(), nullptr);
  ASSERT_TRUE(runUntil([&] { return dataSource_->count("enterRoomSuccess") == 2; }));
  EXPECT_FALSE(service_->isRefreshStage());
  loop_.advance(seconds(120));
  loop_.runUntilIdle();
  EXPECT_EQ(dataSource_->leaveReasons.Count(), 0u);
}

TEST_F(Join, TheIceServersAndTheClientConfigurationAreLoggedWithSecretsRedacted) {
  start(false);
  ASSERT_TRUE(untilMediaCreate());
  ASSERT_TRUE(settleLog());
  const struct {
    const char* line;
    const char* secret;
  } kRows[] = {{"iceServerForServer:", "turn-secret"}, {"clientConfig:", "config-secret"}};
  for (const auto& row : kRows) {
    bool seen = false;
    for (const std::string& line : log_.lines()) {
      if (line.find(row.line) == std::string::npos) continue;
      seen = true;
      EXPECT_EQ(line.find(row.secret), std::string::npos) << line;
      EXPECT_NE(line.find("<redacted>"), std::string::npos) << line;
    }
    EXPECT_TRUE(seen) << row.line;
  }
}

TEST_F(Join, AnotherClientConfigurationFailureGoesOnToTheIceServers) {
  signalling_->ScriptReplies("getclientconfig", {replyStep(500, "busy")});
  start(false);
  ASSERT_TRUE(untilMediaCreate());
  EXPECT_EQ(signalling_->Messages("geticeserverlist").size(), 1u);
  EXPECT_EQ(service_->howingMsgCount(), 10);
  for (const auto& call : services_->calls()) EXPECT_NE(call.args.value("title", ""), "busy");
  // No page of the built-in content host is left to load, so its name is
  // never looked up.
  EXPECT_EQ(service_->meetingWebChatUrl(), std::nullopt);
  EXPECT_EQ(service_->meetingSummaryRtShowUrl(), std::nullopt);
}

TEST_F(Join, TheDeploymentsContentHostKeepsItsPagesWhenTheConfigurationFails) {
  const std::string host = "https://127.0.0.1:" + std::to_string(signalling_->port());
  setenv("NIMBO_CONTENT_HOST", host.c_str(), 1);
  struct Unset {
    ~Unset() { unsetenv("NIMBO_CONTENT_HOST"); }
  } unset;
  signalling_->ScriptReplies("getclientconfig", {replyStep(500, "busy")});
  start(false);
  ASSERT_TRUE(untilMediaCreate());
  EXPECT_EQ(service_->meetingWebChatUrl(), host + QMConferenceService::kWebChatPath);
  EXPECT_EQ(service_->meetingSummaryRtShowUrl(), host + QMConferenceService::kSummaryRtShowPath);
}

// The meeting server stops while the join walks its road: a ping goes
// without its pong, the link is dropped and the check 5 s later reports the
// channel closed, which before the room was entered is the dialog of code 1.
// The join is held behind it, while the server is stopped and after it goes
// on: no new link, no reply of the road acted on, no media, no error, no
// enter time-out; the button then reports error 5.
struct FrozenRoad {
  const char* name;
  bool atMedia;  // stopped once the media side has the room (else at the configuration)
  int64_t stoppedSeconds;
};

void PrintTo(const FrozenRoad& road, std::ostream* os) { *os << road.name; }

class FrozenJoin : public Join, public ::testing::WithParamInterface<FrozenRoad> {};

TEST_P(FrozenJoin, IsHeldBehindTheCannotConnectDialogUntilItsButton) {
  const FrozenRoad& c = GetParam();
  const std::string title =
      "Can not connect to meeting server, check meeting Domain or local network";
  if (c.atMedia) {
    protocol_->ScriptReplies(
        "create", std::vector<cloudsim::MediaReplyStep>(
                      QMRTCMediaSdk::QMRTCMediaSignalingConnection::kMaxSends, drop()));
  } else {
    signalling_->ScriptReplies("getclientconfig", {silence()});
  }
  start(false);
  if (c.atMedia) {
    ASSERT_TRUE(untilMediaCreate());
    ASSERT_TRUE(runUntil([&] { return media_->OpenLinks() == 1; }));
  } else {
    ASSERT_TRUE(runUntil([&] { return !signalling_->Messages("getclientconfig").empty(); }));
  }
  loop_.runUntilIdle();
  // A stopped server: what it is sent waits, pings unanswered, until it
  // goes on.
  signalling_->HoldFrames(true);
  const auto channel = service_->signalingChannel();
  ASSERT_NE(channel, nullptr);
  loop_.advance(seconds(10));
  ASSERT_EQ(channel->pingCount(), 1u);
  loop_.advance(seconds(5));
  loop_.runUntilIdle();
  EXPECT_EQ(fatalDialogs(title), 0u);
  loop_.advance(seconds(5));
  ASSERT_TRUE(dialogTitled(title));
  const size_t dialogs = services_->dialogCount();
  const size_t errors = delegate_->errors.Count();
  const uint64_t links = channel->signalingChannel()->connectCount();
  EXPECT_EQ(service_->mediaConnection(), nullptr);
  // The media server sees the room's link go with the dialog.
  EXPECT_TRUE(runUntil([&] { return media_->OpenLinks() == 0; }));
  const size_t creates = protocol_->Requests("create").size();
  EXPECT_EQ(creates > 0, c.atMedia);

  loop_.advance(seconds(c.stoppedSeconds - 20));
  signalling_->HoldFrames(false);
  // Past every reply's time-out, the enter time-out and the longest wait
  // before a reconnection.
  for (int i = 0; i < 14; ++i) loop_.advance(seconds(10));
  loop_.runUntilIdle();
  EXPECT_EQ(channel->signalingChannel()->connectCount(), links);
  EXPECT_EQ(services_->dialogCount(), dialogs);
  EXPECT_EQ(service_->mediaConnection(), nullptr);
  EXPECT_EQ(protocol_->Requests("create").size(), creates);
  EXPECT_EQ(delegate_->errors.Count(), errors);
  EXPECT_EQ(dataSource_->leaveReasons.Count(), 0u);
  EXPECT_EQ(delegate_->joined.Count(), 0u);

  ASSERT_TRUE(services_->pressDialogButton(dialogIndex(title), QMRecordingServices::kFirstButton));
  ASSERT_TRUE(runUntil([&] { return delegate_->errorCount(5) == 1; }));
  EXPECT_EQ(delegate_->errors.Snapshot().back().reason, title);
  loop_.advance(seconds(30));
  loop_.runUntilIdle();
  EXPECT_EQ(channel->signalingChannel()->connectCount(), links);
  EXPECT_EQ(delegate_->errors.Count(), errors + 1);
}

INSTANTIATE_TEST_SUITE_P(
    MeetingServer, FrozenJoin,
    ::testing::Values(FrozenRoad{"AskingTheConfigurationFor40s", false, 40},
                      FrozenRoad{"AskingTheConfigurationFor120s", false, 120},
                      FrozenRoad{"ConnectingTheMediaFor40s", true, 40},
                      FrozenRoad{"ConnectingTheMediaFor120s", true, 120}),
    [](const ::testing::TestParamInfo<FrozenRoad>& row) { return std::string(row.param.name); });

TEST_F(Join, TheProjectionEntryJoinsOverTheHttpApi) {
  auto service = std::make_shared<QMConferenceService>(std::string("meeting-p"), 1, false,
                                                       std::string("project-1"));
  service->setServices(services_);
  ASSERT_EQ(service->meetingApi(), nullptr);
  service->join();
  EXPECT_NE(dynamic_cast<QMSDKMeetingHTTPApi*>(service->meetingApi().get()), nullptr);
  // Projection mode: only the client configuration is asked.
  ASSERT_TRUE(api_->WaitForCalls("/conference/api/getClientConfig", 1,
                                 std::chrono::milliseconds(kWaitMs)));
  loop_.runUntilIdle();
  EXPECT_TRUE(api_->CallsTo("/conference/api/v2/getSwitchConfig").empty());
  EXPECT_TRUE(api_->CallsTo("/conference/api/v2/getCallInNumberByLetter").empty());
}

}  // namespace
