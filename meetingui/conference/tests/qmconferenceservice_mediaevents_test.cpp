// The service's side of its media connection on the media framework's fake
// engine (no meeting joined), driven through the event delegate and the fake
// connection's events, seen in the calls the connection records and the
// local tracks on the RTC fake: the event table, the local streams it makes
// and publishes, the screen share, remote shares, network states, howling
// notices, the records, and the controls.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/notification.h"
#include "foundationtest/log_capture.h"
#include "foundationtest/run_loop.h"
#include "nimbotest/eventually.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmdevicemanager.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmconferencetest/qmmonitorrecords.h"
#include "qmconferencetest/qmrecordingmeetingapi.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmrtc/qmrtcmediaconnection.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmrtcfake/fake_engine.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmhash.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "registrydoubles/registry_host.h"
#include "rtcfake/fake_rtc.h"

namespace {

using nlohmann::json;
using qmrtc::QMRTCMediaEventInfo;
using qmrtc::QMRTCMediaStream;
namespace fake = corvid::fake;
using Feed = QMConferenceService::Feed;

// Counts join callbacks. The fixture makes one delegate and hands it to each service that start()
// builds, so the count carries on across restarts and a test compares it with a value read
// beforehand.
class JoinedDelegate : public QMSDKMeetingEventDelegate {
 public:
  void onMeetingJoined() override { ++joined; }
  std::atomic<int> joined{0};
};

// The memberUuid here is the uuid start() gives the publisher, so the connection and the local
// feed name the same member. Nothing in these tests waits for the signaling server; events are
// raised on the fake or handed to the service.
json connectionParam() {
  return {{"rtcWsRegInfo",
           {{"shouldRegisterBack", true},
            {"signalingServer", "wss://127.0.0.1:1/none"},
            {"regInfo", {{"token", "tok-m"}, {"memberUuid", "me"}}}}},
          {"bizInfo",
           {{"traceId", "trace-m"},
            {"mediaSid", "sid-m"},
            {"room", "room-m"},
            {"password", "pw-m"},
            {"timestamp_start", 1700000000000LL}}},
          {"iceServices", json::array()}};
}

QMRTCMediaEventInfo withStream(std::shared_ptr<QMRTCMediaStream> stream) {
  QMRTCMediaEventInfo info;
  info.stream = std::move(stream);
  return info;
}
QMRTCMediaEventInfo withDictionary(json dictionary) {
  QMRTCMediaEventInfo info;
  info.dictionary = std::move(dictionary);
  return info;
}
// Leaves hasText at its default, which the service has to read as "no text" even though the string
// is filled.
QMRTCMediaEventInfo unflaggedText(std::string text) {
  QMRTCMediaEventInfo info;
  info.text = std::move(text);
  return info;
}
// Sets the flag along with the string, because the text counts only when hasText says so.
QMRTCMediaEventInfo withText(std::string text) {
  QMRTCMediaEventInfo info;
  info.text = std::move(text);
  info.hasText = true;
  return info;
}

// Each test starts with an internal user's meeting from SetUp(); a test that needs another user or
// a projection calls start() again, which swaps the service, connection and publisher but keeps
// the data source, services and API doubles with whatever they have recorded.
class MediaEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmconferencetest::useTestSettings();
    for (const char* name :
         {qmnotify::kStopShareAlready, qmnotify::kStopShareRobAlready,
          qmnotify::kSelfWeakCloseVideo, qmnotify::kReceiveVideoChangeNotification,
          qmnotify::kMeetingMemberNetStatusUpdate, qmnotify::kAudioVideoChangeNotification,
          qmnotify::kWhistlingNoise, qmnotify::kRingToneDetected}) {
      // The fixture's address is the observer key for all of these names, so the single
      // removeObserver(this) in TearDown() drops them together. The name is captured by value
      // since the loop variable is gone when a notification arrives.
      foundation::NotificationCenter::defaultCenter().addObserver(
          this, name, [this, name](const foundation::Notification&) { ++posted_[name]; });
    }
    start(config(true));
  }

  void TearDown() override {
    // Records are settled while the service still exists, and the observers go before it is
    // released, so nothing posted during its destruction reaches posted_.
    settleRecords();
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    service_.reset();
    connection_.reset();
  }

  // The internal flag also decides whether records can be read back: start() derives
  // recordsRouted_ from it for an ordinary meeting.
  static std::shared_ptr<QMSDKMeetingConfigInternal> config(bool internal) {
    auto c = std::make_shared<QMSDKMeetingConfigInternal>();
    c->setMeetingUUID(std::string("meeting-m"));
    c->setIsQenInternal(internal);
    return c;
  }

  // A fresh fake engine, and a service with its media connection (not
  // connected) and its publisher "me".
  void start(std::shared_ptr<QMSDKMeetingConfigInternal> c, int64_t mode = 0,
             bool receive = false) {
    // The old service and connection go first, so that calls made while they are torn down are
    // wiped by the two resets and do not count towards the new round.
    service_.reset();
    connection_.reset();
    engine_->reset();
    fake::Reset();
    // Mode 0 is an ordinary meeting built from the configuration. Any other mode builds a
    // projection, where c is not used and receive tells a receiving room from a sender.
    if (mode == 0) {
      service_ = std::make_shared<QMConferenceService>(std::move(c), delegate_);
    } else {
      service_ = std::make_shared<QMConferenceService>(std::string("meeting-p"), mode, receive,
                                                       std::string("project-p"));
      service_->setDelegate(delegate_);
      // The projection's records take an internal user's route too.
      QMLGXLogger::sharedInstance().setMeetingConfig(recordConfig_);
    }
    // The order of the condition matters: for a projection the meeting configuration is not
    // consulted at all.
    recordsRouted_ = mode != 0 || service_->meetingConfig()->isQenInternal();
    service_->setDataSource(dataSource_);
    service_->setServices(services_);
    service_->setMeetingApi(api_);
    // The connection takes the service's own event delegate, so an event raised on the fake
    // travels through the real connection into the service. This needs the service to exist
    // already.
    connection_ = qmrtc::QMRTCMediaConnection::initWithConnectionParam(
        connectionParam(), 1, 0, true, false, service_->mediaEventDelegate());
    ASSERT_NE(connection_, nullptr);
    // Read straight after the connection is made, since it is the engine's latest one. A test that
    // makes a further connection later still has this one in media_.
    media_ = engine_->lastConnection();
    ASSERT_NE(media_, nullptr);
    service_->setMediaConnection(connection_);
    publisher_ = std::make_shared<QMFeedClient>();
    publisher_->uuid = "me";
    publisher_->isPublisher = true;
    publisher_->participant = std::make_shared<QMParticipant>();
    publisher_->participant->memberUUID = std::string("me");
    publisher_->participant->storedDisplayName = std::string("Me");
    publisher_->conferenceManager = service_;
    service_->addClient(publisher_);
    service_->setPublisher(publisher_);
    // Work queued by the setup runs first and its notifications are then forgotten, so the counts
    // in a test start from zero.
    loop_.runUntilIdle();
    posted_.clear();
  }

  // Records reach the host's outlet on an internal user's route only.
  void settleRecords() {
    if (recordsRouted_) {
      ASSERT_TRUE(records_.settle());
    }
  }
  // An empty answer says something about the service only where records are routed. That holds for
  // projections and internal users, the cases in which the tests expect no record.
  std::vector<json> recordsNamed(const std::string& value) {
    if (!recordsRouted_) return {};
    return records_.named(value);
  }

  // Settles the log so far (one I/O queue writes every line in order).
  void settleLog() {
    // The counter is static so that no two markers are the same, even across tests in one process;
    // otherwise the wait for exactly one match could end on an older line or not at all.
    static std::atomic<int> next{0};
    const std::string marker = "media-log-" + std::to_string(next++);
    QMSDKLogging(kQMSDKLogLevelInfo, "MediaEventsMarker", marker.c_str());
    ASSERT_TRUE(nimbotest::Eventually([&] { return log_.count(marker) == 1; }, 20000));
  }

  // Members are destroyed in reverse order of declaration, so the log capture, the run loop and
  // the records outlive the doubles, the fake engine and the service that use them.
  foundationtest::LogCapture log_;
  foundationtest::TestRunLoop loop_;
  qmconferencetest::MonitorRecords records_;
  // An internal configuration kept apart from the service's own. It is handed to the shared logger
  // for projections, which are not built from a configuration.
  std::shared_ptr<QMSDKMeetingConfigInternal> recordConfig_ = config(true);
  bool recordsRouted_ = true;
  std::shared_ptr<JoinedDelegate> delegate_ = std::make_shared<JoinedDelegate>();
  std::shared_ptr<registrydoubles::ScriptedDataSource> dataSource_ =
      std::make_shared<registrydoubles::ScriptedDataSource>();
  std::shared_ptr<QMRecordingServices> services_ = std::make_shared<QMRecordingServices>();
  std::shared_ptr<QMRecordingMeetingApi> api_ = std::make_shared<QMRecordingMeetingApi>();
  qmrtcfake::ScopedFakeEngine engine_;
  // connection_'s side in the engine: what the service asked of it.
  std::shared_ptr<qmrtcfake::FakeConnection> media_;
  std::shared_ptr<qmrtc::QMRTCMediaConnection> connection_;
  std::shared_ptr<QMConferenceService> service_;
  Feed publisher_;
  // Counts by notification name. Indexing a name that was not posted yields 0, so a test can
  // expect zero without checking for the key.
  std::map<std::string, int> posted_;
};

TEST_F(MediaEventsTest, TheEventTableHasOneRowPerNumberAndDropsInfoOfTheWrongKind) {
  using Kind = QMConferenceService::MediaEventInfo;
  const auto& rows = QMConferenceService::kMediaEventRows;
  size_t acting = 0;
  for (size_t i = 0; i < QMConferenceService::kMediaEventRowCount; ++i) {
    // Row i has to describe event i, so inserting or removing a row in the middle shifts the later
    // ones and fails here.
    EXPECT_EQ(rows[i].event, static_cast<int>(i));
    // Counts the rows with a handler: events 0 to 23 make 24 rows, and the five without one leave
    // 19.
    acting += rows[i].action != nullptr ? 1 : 0;
  }
  // 1, 8, 10, 16 and 17 do nothing.
  EXPECT_EQ(acting, 19u);
  EXPECT_EQ(rows[1].action, nullptr);
  EXPECT_EQ(rows[0].info, Kind::kNone);
  EXPECT_EQ(rows[7].info, Kind::kStream);
  EXPECT_EQ(rows[12].info, Kind::kText);
  EXPECT_EQ(rows[18].info, Kind::kDictionary);

  // Info of the wrong kind changes nothing.
  auto other = std::make_shared<QMFeedClient>();
  other->uuid = "bob";
  service_->addClient(other);
  // Bob is a registered feed, so an event let through by mistake would find its target and show up
  // in the checks below. The array for event 14 shows that JSON alone is not enough, and the null
  // stream for 23 that an empty pointer counts as no info.
  const struct {
    int event;
    QMRTCMediaEventInfo info;
  } kWrong[] = {
      {13, withText("bob")},
      {14, withDictionary(json::array({"bob"}))},
      {11, withDictionary({{"memberUUID", "bob"}})},
      {7, withDictionary({{"stream", "bob"}})},
      {23, withStream(nullptr)},
      // A text the info does not say it carries is none.
      {12, unflaggedText("bob")},
  };
  for (const auto& row : kWrong) {
    service_->rtcConnection(*connection_, row.event, row.info);
  }
  // Numbers past the table do nothing.
  service_->rtcConnection(*connection_, 24, withDictionary({{"x", 1}}));
  service_->rtcConnection(*connection_, -1, {});
  loop_.runUntilIdle();
  // These are a new feed's starting values. The score would move with event 13, the weak state
  // with 14 and the video flag with 12, while a share accepted from event 7 would raise the
  // participant count above the publisher and bob.
  EXPECT_EQ(other->netScore, 4);
  EXPECT_EQ(other->isWeakNet, 1);
  EXPECT_TRUE(other->isReceiveVideoByServer);
  EXPECT_EQ(service_->participants().size(), 2u);

  // The failure rows reach the failure handlers: a cause 606 hangs up.
  service_->rtcConnection(*connection_, 18, withDictionary({{"causeCode", 606}}));
  loop_.runUntilIdle();
  EXPECT_EQ(dataSource_->count("leave:1"), 1u);

  // Event 19 lets the connection in use go, not another.
  auto earlier = qmrtc::QMRTCMediaConnection::initWithConnectionParam(
      connectionParam(), 1, 0, true, false, service_->mediaEventDelegate());
  service_->rtcConnection(*earlier, 19, {});
  loop_.runUntilIdle();
  EXPECT_EQ(service_->mediaConnection(), connection_);
  service_->rtcConnection(*connection_, 19, {});
  loop_.runUntilIdle();
  EXPECT_EQ(service_->mediaConnection(), nullptr);
}

TEST_F(MediaEventsTest, TheConnectedEventPublishesTheCameraStreamWithTheMuteChoices) {
  // The microphone ends up muted when either the mute stage or the entry choice asks for it: row
  // two has only the first, row three only the second. The speaker depends on speakerOpen alone,
  // so row two is the one that mutes it.
  const struct {
    bool muteInit, speakerOpen, audioShouldMute;
    bool audioMuted;
    int audioNotices;
    bool speakerMuted;
  } kRows[] = {
      // The views hear of the ready stream once, with what it took on.
      {false, true, false, false, 1, false},
      {true, false, false, true, 1, true},
      {false, true, true, true, 1, false},
  };
  for (const auto& row : kRows) {
    // A fresh start per row keeps the published list at one stream and the notice count at one;
    // without it both would add up over the rows.
    start(config(true));
    records_.clear();
    // The choices have to be in place before the connected event, because the new stream takes
    // them on while that event is handled.
    QMConferenceStateWriter(*service_).setIsMuteInitStage(row.muteInit);
    QMConferenceStateWriter(*service_).setIsSpeakerOpen(row.speakerOpen);
    QMConferenceStateWriter(*service_).setIsEnterRoomAudioShouldMute(row.audioShouldMute);
    // Taken per row since the delegate's counter is not reset by start().
    const int joined = delegate_->joined;
    ASSERT_TRUE(media_->raise(qmrtc::kQMRTCEventConnected));
    loop_.runUntilIdle();
    EXPECT_EQ(delegate_->joined, joined + 1);
    ASSERT_NE(publisher_->mediaStream(), nullptr);
    EXPECT_FALSE(publisher_->mediaStream()->hasScreen());
    EXPECT_EQ(publisher_->mtype.value_or(""), "main");
    ASSERT_EQ(media_->published().size(), 1u);
    // The very same stream object must be both the publisher's and the published one, so that a
    // later mute on the feed acts on what is sent.
    EXPECT_EQ(media_->published()[0], publisher_->mediaStream());
    EXPECT_EQ(publisher_->audioMuted(), row.audioMuted) << row.muteInit << row.audioShouldMute;
    EXPECT_EQ(posted_[qmnotify::kAudioVideoChangeNotification], row.audioNotices);
    EXPECT_EQ(connection_->getSpeakerDeviceStatus().value("speakerMute", false), row.speakerMuted);
    const std::vector<json> selected = recordsNamed("deviceSelected");
    ASSERT_EQ(selected.size(), 1u);
    // No blur asked: the configuration says so for later.
    EXPECT_EQ(service_->meetingConfig()->backgroundBlurType(), -1);
  }
}

// The views hear of every change of the local user's own microphone and
// camera, whoever makes it, once, with what moved: the ready stream's
// entry mutes, a switch, a grant that came later; an unchanged switch and
// another member's change tell nothing.
TEST_F(MediaEventsTest, TheOwnMicrophoneAndCameraChangesReachTheViewsOnceEach) {
  // The device manager is a shared instance, so the lists are filled and reread before the service
  // starts, and emptied and reread at the end so that later tests do not find these devices.
  engine_->setDevices(qmrtc::kQMRTCMediaDeviceCamera, {{"cam-1", "Camera"}});
  engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioInput, {{"mic-1", "Mic"}});
  QMDeviceManager::sharedInstance().updateAllDeviceName();
  start(config(true));
  std::vector<qmnotify::MemberMediaPayload> heard;
  // The vector's address serves as observer key and the callback holds a reference to it, so the
  // observer has to be removed before the vector goes out of scope.
  qmnotify::observe<qmnotify::AudioVideoChangeNotification>(
      &heard, [&heard](const qmnotify::MemberMediaPayload& p) { heard.push_back(p); });
  // Drains the loop, turns each payload into a short text such as "self audio video", and empties
  // the list, so each call reports only what came since the previous one.
  auto takeHeard = [&] {
    loop_.runUntilIdle();
    std::vector<std::string> out;
    for (const auto& p : heard) {
      out.push_back((p.client == publisher_ ? std::string("self") : std::string("other")) +
                    (p.audioAction ? " audio" : "") + (p.videoAction ? " video" : ""));
    }
    heard.clear();
    return out;
  };
  // Only the camera is muted on entry. The single notice still names both audio and video, as the
  // ready stream reports its whole state at once.
  QMConferenceStateWriter(*service_).setIsEnterRoomVideoShouldMute(true);
  ASSERT_TRUE(media_->raise(qmrtc::kQMRTCEventConnected));
  loop_.runUntilIdle();
  EXPECT_EQ(takeHeard(), std::vector<std::string>{"self audio video"});
  EXPECT_TRUE(publisher_->audioEnabled());
  EXPECT_FALSE(publisher_->videoEnabled());
  EXPECT_TRUE(engine_->peer()->Muted(engine_->camera()));
  // Presence and state are separate: the muted camera still counts as present, it is merely not
  // on.
  const QMLocalMedia ready = service_->localMedia();
  EXPECT_TRUE(ready.microphonePresent && ready.microphoneOn && ready.cameraPresent);
  EXPECT_FALSE(ready.cameraOn);

  // The second call asks for the state already reached, so the two calls together give one notice.
  publisher_->muteAudio(true, false);
  publisher_->muteAudio(true, false);
  EXPECT_EQ(takeHeard(), std::vector<std::string>{"self audio"});
  publisher_->setVideoMuted(false);
  EXPECT_EQ(takeHeard(), std::vector<std::string>{"self video"});
  EXPECT_TRUE(service_->localMedia().cameraOn);
  EXPECT_FALSE(service_->localMedia().microphoneOn);
  // A member's own switches are the server's news, told by its handlers.
  Feed other = std::make_shared<QMFeedClient>();
  other->uuid = "other";
  other->conferenceManager = service_;
  service_->addClient(other);
  other->muteAudio(true, false);
  EXPECT_TRUE(takeHeard().empty());
  foundation::NotificationCenter::defaultCenter().removeObserver(&heard);
  engine_->setDevices(qmrtc::kQMRTCMediaDeviceCamera, {});
  engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioInput, {});
  QMDeviceManager::sharedInstance().updateAllDeviceName();
}

// The server may say the local user is online before the local stream is
// ready: it hears the entry's mutes then, and the stream still takes them
// on, so what the join chose is what sends.
TEST_F(MediaEventsTest, AnOnlineMessageBeforeTheStreamLeavesTheEntrysMutesForIt) {
  engine_->setDevices(qmrtc::kQMRTCMediaDeviceCamera, {{"cam-1", "Camera"}});
  QMDeviceManager::sharedInstance().updateAllDeviceName();
  start(config(false));
  service_->setUuid(std::string("me"));
  QMConferenceStateWriter(*service_).setIsEnterRoomAudioShouldMute(true);
  QMConferenceStateWriter(*service_).setIsEnterRoomVideoShouldMute(true);
  // The message says unmuted for both, the opposite of the entry choices set above, so the service
  // has to correct the server and cannot simply accept its state.
  const json online = {{"callState", {{"online", 1}, {"mute", 0}, {"vmute", 0}}}};
  service_->handleOnlineMessage(online, publisher_);
  loop_.runUntilIdle();
  std::vector<std::string> sent;
  for (const auto& c : api_->calls())
    sent.push_back(c.name + (c.args.value("status", false) ? " on" : " off"));
  // "status" is the mute: the server hears both muted.
  EXPECT_EQ(sent, (std::vector<std::string>{"muteMemberWithAppointment on",
                                            "vmuteMemberWithAppointment on"}));
  // Telling the server must not use the choices up. If the flags were cleared here, the stream
  // made by the connected event would start unmuted.
  EXPECT_TRUE(service_->audioVideo().isEnterRoomAudioShouldMute);
  EXPECT_TRUE(service_->audioVideo().isEnterRoomVideoShouldMute);
  ASSERT_TRUE(media_->raise(qmrtc::kQMRTCEventConnected));
  loop_.runUntilIdle();
  EXPECT_FALSE(publisher_->audioEnabled());
  EXPECT_FALSE(publisher_->videoEnabled());
  EXPECT_TRUE(engine_->peer()->Muted(engine_->microphone()));
  EXPECT_TRUE(engine_->peer()->Muted(engine_->camera()));
  // Once the stream sends, an online message ends the entry's choices.
  service_->handleOnlineMessage(online, publisher_);
  // With the stream sending, the same message now clears both flags, but the microphone stays
  // muted: ending the entry choice is not an unmute.
  EXPECT_FALSE(service_->audioVideo().isEnterRoomAudioShouldMute);
  EXPECT_FALSE(service_->audioVideo().isEnterRoomVideoShouldMute);
  EXPECT_FALSE(publisher_->audioEnabled());
  engine_->setDevices(qmrtc::kQMRTCMediaDeviceCamera, {});
  QMDeviceManager::sharedInstance().updateAllDeviceName();
}

// Camera effects the media layer refuses reach the person as a notice: a
// background asked for before the camera came, without the effects'
// library, turns the choice off; a refused picture leaves the choice to its
// window.
TEST_F(MediaEventsTest, RefusedCameraEffectsBecomeANoticeAndAnUnavailableChoiceGoesOff) {
  // mkdtemp writes the final name into this array, so it must be writable and not a pointer to a
  // literal. The empty folder is what makes the effects library impossible to find.
  char empty[] = "/tmp/nimbo-noeffects-XXXXXX";
  ASSERT_NE(mkdtemp(empty), nullptr);
  setenv(corvid::kEffectsFolderSetting, empty, 1);
  service_->meetingConfig()->setBackgroundBlurEnabled(true);
  service_->meetingConfig()->setBackgroundBlurType(0);
  service_->meetingConfig()->setBeautyEnabled(true);
  // Made with the service's stream delegate, which is the path by which a refusal reaches the
  // service and becomes a message.
  std::shared_ptr<QMRTCMediaStream> camera = QMRTCMediaStream::initWithMediaDictionary(
      {{"audio", true}, {"video", true}, {"QMRTCMedia-Video-Beauty", true}},
      service_->mediaStreamDelegate());
  // Accepted, because nothing is loaded until the stream is initialised; the refusal only follows
  // from initStream().
  ASSERT_TRUE(camera->setBackgroundBlur(true, qmrtc::kRTCVideoBlurModeBlur, std::nullopt));
  camera->initStream();
  ASSERT_TRUE(loop_.runUntil([&] { return services_->count("generateCustomMessage") >= 1; }));
  EXPECT_EQ(services_->last("generateCustomMessage").args["text"],
            QMBundleText("BACKGROUND_EFFECTS_UNAVAILABLE"));
  // The whole choice is withdrawn on both sides. Configuration and stream have to agree, or the
  // next stream would ask again for effects that cannot run. Beauty goes off with the background.
  EXPECT_FALSE(service_->meetingConfig()->backgroundBlurEnabled());
  EXPECT_EQ(service_->meetingConfig()->backgroundBlurType(), -1);
  EXPECT_FALSE(service_->meetingConfig()->beautyEnabled());
  EXPECT_FALSE(camera->backgroundBlur().enabled);
  EXPECT_FALSE(camera->beautyFlag());
  // The setting belongs to the process, so it is removed before the second half and before other
  // tests. rmdir succeeds only on an empty folder.
  unsetenv(corvid::kEffectsFolderSetting);
  rmdir(empty);

  // With the library, a picture that is none is refused and said so.
  service_->meetingConfig()->setBackgroundBlurEnabled(true);
  service_->meetingConfig()->setBackgroundBlurType(0);
  ASSERT_TRUE(camera->setBackgroundBlur(true, qmrtc::kRTCVideoBlurModeBlur, std::nullopt));
  // This refusal is immediate, unlike the first one: the call itself returns false, and the blur
  // set just before stays in force, as the mode check below shows.
  EXPECT_FALSE(camera->setBackgroundBlur(true, qmrtc::kRTCVideoBlurModePicture,
                                         std::string("/nonexistent/background_9.jpg")));
  // Waits for two because the count still includes the message from the first half.
  ASSERT_TRUE(loop_.runUntil([&] { return services_->count("generateCustomMessage") >= 2; }));
  EXPECT_EQ(services_->last("generateCustomMessage").args["text"],
            QMBundleText("BACKGROUND_PICTURE_REFUSED"));
  EXPECT_TRUE(service_->meetingConfig()->backgroundBlurEnabled());
  EXPECT_EQ(camera->backgroundBlur().mode, qmrtc::kRTCVideoBlurModeBlur);
  camera->close();
}

TEST_F(MediaEventsTest, AProjectionPublishesItsScreenOrAStreamWithoutMedia) {
  // A screen is made when the room is not a receiver and it is either a first join or a rejoin
  // that shared before. Row four is a rejoin without an earlier share, so it makes none.
  const struct {
    bool receive, refresh, sharedBefore;
    size_t screens;
  } kRows[] = {
      {false, false, false, 1},  // the sender shares
      {true, false, false, 0},   // a receiving room publishes nothing
      {false, true, true, 1},    // a rejoin shares again only when it shared
      {false, true, false, 0},
  };
  for (const auto& row : kRows) {
    start(config(true), 1, row.receive);
    service_->setIsRefreshStage(row.refresh);
    service_->setIsSelfShareForMultiProjector(row.sharedBefore);
    service_->handleMediaEvent(0, {});
    loop_.runUntilIdle();
    EXPECT_EQ(fake::CallCount("CreateScreenTrack"), row.screens);
    // One stream goes out in each row. Where no screen track was made, it is the stream without
    // media, so the count alone does not tell the cases apart and the screen count is checked too.
    EXPECT_EQ(media_->published().size(), 1u);
    // Neither becomes the publisher's camera stream.
    EXPECT_EQ(publisher_->mediaStream(), nullptr);
    EXPECT_EQ(service_->shareScreenLocalClient() != nullptr, row.screens == 1);
  }
}

TEST_F(MediaEventsTest, TheShareStartsOnceAndStopsWithItsNotices) {
  // The second call comes before the loop has run, so the service has to remember a share that is
  // still being made; the third finds it running. One screen track for three calls covers both.
  service_->desktopShare();
  service_->desktopShare();  // still starting: nothing more
  loop_.runUntilIdle();
  service_->desktopShare();  // running: nothing more
  loop_.runUntilIdle();
  EXPECT_EQ(fake::CallCount("CreateScreenTrack"), 1u);
  Feed share = service_->shareScreenLocalClient();
  ASSERT_NE(share, nullptr);
  // The share's uuid is "screen-" followed by the publisher's: "me" gives "screen-me".
  EXPECT_EQ(share->uuid, "screen-me");
  EXPECT_TRUE(share->isPublisher);
  EXPECT_EQ(share->mtype.value_or(""), "screen");
  // A local share uses the publisher's own participant object, whereas a remote share gets a copy
  // of its owner's.
  EXPECT_EQ(share->participant, publisher_->participant);
  EXPECT_EQ(publisher_->associcateShareFeed, share);
  EXPECT_EQ(service_->sharedFeed(), share);
  EXPECT_EQ(media_->published().size(), 1u);
  EXPECT_EQ(recordsNamed("share").size(), 1u);

  service_->stopShare();
  EXPECT_EQ(service_->shareScreenLocalClient(), nullptr);
  // Stopping has to undo each link: the service's pointer, the registry entry and the publisher's
  // reference. One left behind would keep a dead feed reachable.
  EXPECT_EQ(service_->clientWithUUID(std::string("screen-me")), nullptr);
  EXPECT_EQ(publisher_->associcateShareFeed, nullptr);
  EXPECT_EQ(posted_[qmnotify::kStopShareAlready], 1);
  EXPECT_EQ(recordsNamed("endShare").size(), 1u);
  const std::vector<std::string> told = services_->names();
  EXPECT_EQ(std::count(told.begin(), told.end(), "generateStopShareMessage"), 1);

  // Without a share: nothing at all.
  dataSource_->clear();
  service_->stopShare();
  EXPECT_EQ(posted_[qmnotify::kStopShareAlready], 1);
  EXPECT_TRUE(dataSource_->calls().empty());

  // A new share may start once the last one stopped.
  service_->desktopShare();
  loop_.runUntilIdle();
  // The count runs on from the first share, so two means exactly one new track.
  EXPECT_EQ(fake::CallCount("CreateScreenTrack"), 2u);
  EXPECT_NE(service_->shareScreenLocalClient(), nullptr);
}

TEST_F(MediaEventsTest, AProjectionsShareStoppedDuringARejoinPostsNothing) {
  const struct {
    bool refresh;
    int notices;
  } kRows[] = {{false, 1}, {true, 0}};
  for (const auto& row : kRows) {
    start(config(true), 1, false);
    service_->desktopShare();
    loop_.runUntilIdle();
    ASSERT_NE(service_->shareScreenLocalClient(), nullptr);
    // The projection tells the server of its share.
    ASSERT_EQ(api_->count(), 1u);
    EXPECT_EQ(api_->call(0).name, "notifyMultiScreenWithAppointmentId");
    // Set only after the share is running, so the flag affects the stop and not the start.
    service_->setIsRefreshStage(row.refresh);
    service_->stopShare();
    EXPECT_EQ(service_->shareScreenLocalClient(), nullptr);
    EXPECT_EQ(posted_[qmnotify::kStopShareAlready], row.notices) << row.refresh;
    // Holds for both rows: a projection writes no end record, unlike the ordinary meeting's share,
    // which writes one.
    EXPECT_TRUE(recordsNamed("endShare").empty());
    // start() hands api_ to the next service, so a new recorder here keeps the next row's call
    // count at one.
    api_ = std::make_shared<QMRecordingMeetingApi>();
  }
}

TEST_F(MediaEventsTest, ARemoteShareStopsTheLocalOneAndTakesTheMainView) {
  // The share is tied to its owner through the id: "screen-bob" belongs to the feed "bob", which
  // therefore has to be registered before the stream arrives.
  auto bob = std::make_shared<QMFeedClient>();
  bob->uuid = "bob";
  bob->participant = std::make_shared<QMParticipant>();
  bob->participant->memberUUID = std::string("bob");
  service_->addClient(bob);
  service_->desktopShare();
  loop_.runUntilIdle();
  ASSERT_NE(service_->shareScreenLocalClient(), nullptr);

  auto remote = QMRTCMediaStream::initWithMediaDictionary(
      {{"id", "screen-bob"}, {"screen", true}, {"display", ql_stringByBase64Encoding("Bob")}},
      std::weak_ptr<qmrtc::QMRTCMediaStreamDelegate>());
  service_->handleMediaEvent(7, withStream(remote));
  Feed share = service_->clientWithUUID(std::string("screen-bob"));
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(share->display(), "Bob");
  EXPECT_EQ(share->mediaStream(), remote);
  EXPECT_EQ(bob->associcateShareFeed, share);
  ASSERT_NE(share->participant, nullptr);
  EXPECT_NE(share->participant, bob->participant);  // a copy
  EXPECT_EQ(service_->remoteShareScreenFeed(), share);
  EXPECT_EQ(service_->shareScreenLocalClient(), nullptr);
  // Being displaced posts two notices, the one for a share taken over and the ordinary one for a
  // stopped share, so an observer of either hears of it.
  EXPECT_EQ(posted_[qmnotify::kStopShareRobAlready], 1);
  EXPECT_EQ(posted_[qmnotify::kStopShareAlready], 1);
  EXPECT_EQ(service_->shareScreenCacheId().value_or(""), "screen-bob");

  // Gone again: the owner forgets it, the registry too.
  service_->handleMediaEvent(9, withStream(remote));
  EXPECT_EQ(service_->clientWithUUID(std::string("screen-bob")), nullptr);
  EXPECT_EQ(bob->associcateShareFeed, nullptr);
  EXPECT_EQ(service_->remoteShareScreenFeed(), nullptr);
}

TEST_F(MediaEventsTest, AnInternalUsersOwnProjectionIsMarkedAsSuch) {
  auto remote = QMRTCMediaStream::initWithMediaDictionary(
      {{"id", "screen-box"}, {"screen", true}, {"display", "Me"}},
      std::weak_ptr<qmrtc::QMRTCMediaStreamDelegate>());
  service_->handleMediaEvent(7, withStream(remote));
  Feed share = service_->clientWithUUID(std::string("screen-box"));
  ASSERT_NE(share, nullptr);
  EXPECT_TRUE(share->projectorBySelf);
  EXPECT_EQ(service_->lockedFeed(), nullptr);
  EXPECT_FALSE(service_->shareScreenCacheId().has_value());
}

TEST_F(MediaEventsTest, NetworkGradesAndWeakStatesReachTheFeed) {
  auto bob = std::make_shared<QMFeedClient>();
  bob->uuid = "bob";
  bob->setDisplay(std::string("Bob"));
  service_->addClient(bob);
  // Grades are held to 1 through 4: 0 rises to 1 and 9 drops to 4. The string "3" is read as a
  // number, and "x", which is none, ends at 1.
  const struct {
    json grade;
    int64_t score;
  } kGrades[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {9, 4}, {"3", 3}, {"x", 1}};
  for (const auto& row : kGrades) {
    service_->handleMediaEvent(13, withDictionary({{"stream", "bob"}, {"grade", row.grade}}));
    EXPECT_EQ(bob->netScore, row.score) << row.grade;
  }
  // One notification per event, eight in all, including those that leave the score as it was, such
  // as grade 1 after grade 0.
  EXPECT_EQ(posted_[qmnotify::kMeetingMemberNetStatusUpdate], 8);

  // A DISCONNECTED status outranks the weak flag: both rows with it give state 3 and the weak
  // text, even where weak is false. Without a status, the flag chooses between 2 and 1.
  const struct {
    json weak;
    const char* status;
    int64_t state;
    const char* text;
  } kWeak[] = {
      {true, "", 2, "Bob 弱网"},
      {false, "", 1, "Bob 弱网恢复"},
      {false, "DISCONNECTED", 3, "Bob 弱网"},
      {true, "DISCONNECTED", 3, "Bob 弱网"},
  };
  records_.clear();
  for (const auto& row : kWeak) {
    json info = {{"stream", "bob"}, {"weak", row.weak}};
    // The key is left out rather than sent empty, so the record check below can tell an absent
    // status from a present one.
    if (*row.status) info["status"] = row.status;
    service_->handleMediaEvent(14, withDictionary(info));
    EXPECT_EQ(bob->isWeakNet, row.state) << info;
  }
  const std::vector<json> weak = recordsNamed("weakNet");
  ASSERT_EQ(weak.size(), 4u);
  for (size_t i = 0; i < weak.size(); ++i) {
    EXPECT_EQ(weak[i].value("networkStatus", ""), kWeak[i].text);
    EXPECT_EQ(weak[i].contains("status"), *kWeak[i].status != '\0');
  }
  // Not the publisher nor the main view: no tip.
  EXPECT_TRUE(services_->names().empty());
  service_->handleMediaEvent(14, withDictionary({{"stream", "me"}, {"weak", true}}));
  ASSERT_EQ(services_->names().size(), 1u);
  EXPECT_EQ(services_->names()[0], "checkWeakTipsForPublisher");

  // The server's video state of a member, and of the user's own camera.
  service_->handleMediaEvent(12, withText("bob"));
  EXPECT_FALSE(bob->isReceiveVideoByServer);
  EXPECT_EQ(posted_[qmnotify::kReceiveVideoChangeNotification], 1);
  // A uuid without a feed is dropped, so the notification count stays at one.
  service_->handleMediaEvent(12, withText("nobody"));
  EXPECT_EQ(posted_[qmnotify::kReceiveVideoChangeNotification], 1);
}

TEST_F(MediaEventsTest, HowlingNoticesWaitTwentySecondsAfterAnyNotice) {
  // Timeline: this message opens the window at 0 s, the howls at 10.0 and 20.0 s are held back,
  // and the one at 20.001 s is posted. Held-back notices do not restart the window, or the last
  // one would be silent too.
  service_->handleCommonWebRtcMsg(1);  // posts nothing, starts the window
  loop_.clock().AdvanceMs(10000);
  service_->handleCommonWebRtcMsg(qmrtc::kQMRTCWebRtcMsgHowling);
  loop_.clock().AdvanceMs(10000);  // 20.0 s: still quiet
  service_->handleCommonWebRtcMsg(qmrtc::kQMRTCWebRtcMsgHowling);
  EXPECT_EQ(posted_[qmnotify::kWhistlingNoise], 0);
  loop_.clock().AdvanceMs(1);
  service_->handleCommonWebRtcMsg(qmrtc::kQMRTCWebRtcMsgHowling);
  EXPECT_EQ(posted_[qmnotify::kWhistlingNoise], 1);
  loop_.clock().AdvanceMs(5000);
  // The window is shared by both kinds: a ring tone 5 s after the posted howl is held back, and
  // the next, 25.001 s after that howl, gets through.
  service_->handleCommonWebRtcMsg(qmrtc::kQMRTCWebRtcMsgRingTone);
  EXPECT_EQ(posted_[qmnotify::kRingToneDetected], 0);
  loop_.clock().AdvanceMs(20001);
  service_->handleCommonWebRtcMsg(qmrtc::kQMRTCWebRtcMsgRingTone);
  EXPECT_EQ(posted_[qmnotify::kRingToneDetected], 1);
  // All six calls leave a record, posted or not; only the notification is subject to the window.
  EXPECT_EQ(recordsNamed("howlingSuppression").size(), 6u);
}

TEST_F(MediaEventsTest, MediaUpWritesTheEnterRecordAndEndsARejoin) {
  // The enter time is measured from this mark on the loop's clock, so advancing 2500 ms must give
  // a useTimer of about 2.5, in seconds.
  service_->setStartEnterTimer(datetime::now());
  loop_.clock().AdvanceMs(2500);
  records_.clear();
  service_->handleMediaEvent(2, {});
  EXPECT_TRUE(service_->enterRoomSuccess());
  EXPECT_EQ(dataSource_->count("enterRoomSuccess"), 1u);
  std::vector<json> enter = recordsNamed("enterRoom");
  ASSERT_EQ(enter.size(), 1u);
  EXPECT_NEAR(enter[0].value("useTimer", 0.0), 2.5, 0.01);
  EXPECT_TRUE(enter[0].contains("empType"));
  EXPECT_TRUE(enter[0].contains("speakerMute"));
  EXPECT_TRUE(recordsNamed("mediaReconnectSuccess").empty());

  service_->setIsRefreshStage(true);
  // The same event during a rejoin writes a second enter record, adds the reconnect record and
  // clears the refresh flag, so a third one would count as an ordinary entry.
  service_->handleMediaEvent(2, {});
  EXPECT_FALSE(service_->isRefreshStage());
  EXPECT_EQ(recordsNamed("enterRoom").size(), 2u);
  EXPECT_EQ(recordsNamed("mediaReconnectSuccess").size(), 1u);
}

TEST_F(MediaEventsTest, AnExternalHostOpeningTheMeetingTellsTheServerOutsideARejoin) {
  auto c = config(false);
  c->setIsMeetingHostOpen(true);
  start(c);
  QMConferenceStateWriter(*service_).setIsMaster(true);
  // The first event falls in a rejoin, so the server is not told, but it also ends the rejoin.
  // That is why the identical second event does tell it.
  service_->setIsRefreshStage(true);
  service_->handleMediaEvent(2, {});
  EXPECT_EQ(api_->count(), 0u);
  service_->handleMediaEvent(2, {});
  ASSERT_EQ(api_->count(), 1u);
  EXPECT_EQ(api_->call(0).name, "notifyMasterOnlineWithMember");
  EXPECT_EQ(api_->call(0).args.value("participant", ""), "me");
}

TEST_F(MediaEventsTest, HangingUpGoesToTheLayoutUnlessTheUserLeavesAlready) {
  service_->hangupWithReason(6);
  // Sleep arrives as a notification and ends the meeting with reason 4, where a direct hang-up
  // passes its own reason through, here 6.
  qmnotify::post<qmnotify::SystemWillSleep>();
  loop_.runUntilIdle();
  EXPECT_EQ(dataSource_->calls(), (std::vector<std::string>{"leave:6", "leave:4"}));
  // With this flag the layout is not asked again, since the user's own leaving is already under
  // way; the call only writes a log line.
  QMConferenceStateWriter(*service_).setIsLeavingRoomBySelf(true);
  service_->hangupWithReason(0);
  EXPECT_EQ(dataSource_->calls().size(), 2u);
  // The line is the system's own text for a hang-up the user made.
  settleLog();
  EXPECT_EQ(log_.count("自己挂断的行为"), 1u);
}

TEST_F(MediaEventsTest, ControlsActOnTheConnectionAndNothingWithoutOne) {
  // Bob is not registered with the service: the control works on the feed it is given and takes
  // the id for the request from it.
  auto bob = std::make_shared<QMFeedClient>();
  bob->uuid = "bob";
  service_->enableHDVideo(bob);
  EXPECT_TRUE(bob->isReceiveVideoByClient);
  ASSERT_EQ(media_->calls("enableHDVideo").size(), 1u);
  EXPECT_EQ(media_->calls("enableHDVideo")[0].args.value("feedId", ""), "bob");
  service_->muteSpeaker(true);
  EXPECT_TRUE(connection_->getSpeakerDeviceStatus().value("speakerMute", false));
  EXPECT_TRUE(media_->speakerMuted());

  service_->setMediaConnection(nullptr);
  // Read after the connection is detached, so anything the detaching itself asked for is not
  // counted. The fixture's own reference keeps the fake readable.
  const size_t asked = media_->log().calls().size();
  auto carol = std::make_shared<QMFeedClient>();
  service_->enableHDVideo(carol);
  // The flag follows a request that was made; without a connection there is none, so it must stay
  // false.
  EXPECT_FALSE(carol->isReceiveVideoByClient);
  service_->muteSpeaker(false);
  service_->sendChatMessage("");
  service_->streamVideo(bob, false);
  service_->desktopShare();  // no connection needed to make it; publishing waits
  loop_.runUntilIdle();
  // Still muted from the call before the detach, which shows that the later unmute did not reach
  // the old connection.
  EXPECT_TRUE(media_->speakerMuted());
  EXPECT_TRUE(media_->published().empty());
  EXPECT_EQ(media_->log().calls().size(), asked);
  EXPECT_TRUE(service_->checkMicphoneAvailable());
}

TEST_F(MediaEventsTest, MediaErrorsAndLogsAreRecordedInAMeetingOnly) {
  service_->didGetMediaError(7, 8);
  service_->didGetRTCLog("line one");
  // An empty line is dropped, so only "line one" is recorded.
  service_->didGetRTCLog("");
  loop_.runUntilIdle();
  std::vector<json> errors = recordsNamed("mediaError");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].value("errCode", 0), 7);
  EXPECT_EQ(errors[0].value("errMsg", 0), 8);
  std::vector<json> logs = recordsNamed("webrtcLog");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].value("webrtcLog", ""), "line one");

  // A projection is outside the meeting case, yet its records are routed, so the empty result
  // below means that none was written and not that it could not be seen.
  start(config(true), 1, true);
  records_.clear();
  service_->didGetMediaError(7, 8);
  loop_.runUntilIdle();
  EXPECT_TRUE(recordsNamed("mediaError").empty());
}

TEST(MediaEventsBlur, NeedsProcessorsByTheirSpeed) {
  // The rows sit on the limits: 4 processors need 200 MHz and 8 need 120 MHz, each failing one
  // hertz lower. 16 pass at any speed, even 0, while 15 are still held to the limit for 8, and 3
  // fail even at 4 GHz.
  const struct {
    unsigned int processors;
    int64_t hertz;
    bool supported;
  } kRows[] = {
      {4, 200000000, true},  {4, 199999999, false}, {8, 120000000, true},
      {8, 119999999, false}, {16, 0, true},         {15, 119999999, false},
      {3, 4000000000, false},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(QMConferenceService::backGroundBlurSupported(row.processors, row.hertz),
              row.supported)
        << row.processors << " " << row.hertz;
  }
}

}  // namespace
