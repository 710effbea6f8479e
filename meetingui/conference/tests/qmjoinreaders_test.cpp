// The join road's readers on their own: the client configuration, the
// meeting information and its failure codes, the projection's stored member
// uuid, the screen-recording check, the business information, the ICE
// detection and the publisher's audio watchdog.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "foundationtest/run_loop.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmrtc/qmrtcmediasettingstore.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmrtcfake/fake_engine.h"
#include "qmsdk/qmbundletext.h"

namespace {

using nlohmann::json;

class JoinReaders : public ::testing::Test {
 protected:
  void SetUp() override { qmconferencetest::useTestSettings(); }
  std::shared_ptr<QMConferenceService> make(bool internal) {
    auto config = std::make_shared<QMSDKMeetingConfigInternal>();
    config->setIsQenInternal(internal);
    return std::make_shared<QMConferenceService>(config, std::make_shared<QMSDKMeetingEventDelegate>());
  }
  foundationtest::TestRunLoop loop_;
};

TEST_F(JoinReaders, TheClientConfigurationTableReadsItsKeysAndSurvivesWrongTypes) {
  EXPECT_EQ(QMConferenceService::clientConfigKeyCount(), 19u);
  auto s = make(true);
  s->applyClientConfig({{"showRate", false},
                        {"rateUrl", "https://rate"},
                        {"howlingDetectionCount", 100},
                        {"macMicVolume", 99},
                        {"autoSwitchBlueToothDeviceForMac", false},
                        {"beautifierNotSupported", "A,B"}});
  EXPECT_FALSE(s->isShowRate());
  EXPECT_EQ(s->meetingRateUrl(), std::optional<std::string>("https://rate"));
  EXPECT_EQ(s->howingDetectionCount(), 100);
  EXPECT_EQ(s->macMicVolume(), 99);
  EXPECT_EQ(s->howingMsgCount(), 10);
  EXPECT_FALSE(s->autoSwitchBlueToothDeviceForMac());
  EXPECT_EQ(s->beautifierNotSupportedString(), std::optional<std::string>("A,B"));

  // Wrong kinds keep the fields as they were, a wrong whole reply too.
  auto t = make(false);
  for (const json& reply :
       {json::array(), json("x"), json(nullptr),
        json{{"howlingDetectionCount", "many"}, {"macMicVolume", json::array()},
             {"rateUrl", 5}, {"meetingChatUrl", json::object()}, {"ajbMaxPackets", "x"},
             {"howlingMsgCount", 1e300}}}) {
    t->applyClientConfig(reply);
    EXPECT_EQ(t->howingDetectionCount(), 24000) << reply;
    EXPECT_EQ(t->macMicVolume(), 153) << reply;
    EXPECT_FALSE(t->meetingRateUrl()) << reply;
    EXPECT_TRUE(t->isShowRate()) << reply;
  }
}

TEST_F(JoinReaders, TheMeetingInformationNeedsItsFourMembersAndTheTableMapsCodes) {
  const json good = {{"roomid", 5},
                     {"rtcZone", "z"},
                     {"iceServers", json::array()},
                     {"memberInfo", {{"memberUUID", "m"}}}};
  EXPECT_FALSE(QMConferenceService::meetingInfoProblem(good));
  for (const char* key : {"roomid", "rtcZone", "iceServers", "memberInfo"}) {
    json bad = good;
    bad.erase(key);
    EXPECT_EQ(QMConferenceService::meetingInfoProblem(bad), std::optional<std::string>("SERVER_UNAVLIABLE")) << key;
  }
  EXPECT_TRUE(QMConferenceService::meetingInfoProblem(json::array()));
  EXPECT_TRUE(QMConferenceService::meetingInfoProblem({{"iceServers", "stun:x"}}));

  const struct {
    const char* code;
    const char* key;
  } kRows[] = {{"11002", "ERROR_MEETING_NOT_FOUND"}, {"91214", "ERROR_MEETING_NOT_FOUND"},
               {"10000", "ERROR_MEETING_ENDED"},     {"-1009", "NO_NETWEAK_TIPS"},
               {"500", "SERVER_UNAVLIABLE"}};
  for (const auto& row : kRows) {
    EXPECT_STREQ(QMConferenceService::meetingInfoFailureKey(std::string(row.code)), row.key);
  }
  EXPECT_STREQ(QMConferenceService::meetingInfoFailureKey(std::nullopt), "SERVER_UNAVLIABLE");
}

TEST_F(JoinReaders, TheProjectionsMemberUuidIsKeptPerMeetingAtMostFiftyOneDeep) {
  UserPersistentData& settings = qmconferencetest::useTestSettings();
  json stored = json::array();
  for (int i = 0; i < 51; ++i) {
    stored.push_back({{"meetingUUID", "m-" + std::to_string(i)}, {"memberUUID", "u-" + std::to_string(i)}});
  }
  settings.writeClientMeetingInfo(stored);

  // A meeting already listed takes its uuid back.
  auto known = std::make_shared<QMConferenceService>(std::string("m-7"), 1, false, std::nullopt);
  known->memberUUid();
  EXPECT_EQ(known->uuid(), std::optional<std::string>("u-7"));
  EXPECT_EQ(known->meetingConfig()->memberUUID(), std::optional<std::string>("u-7"));
  EXPECT_EQ(settings.readClientMeetingInfo()->size(), 51u);

  // A new one drops the oldest first.
  auto fresh = std::make_shared<QMConferenceService>(std::string("m-new"), 1, false, std::nullopt);
  fresh->memberUUid();
  ASSERT_TRUE(fresh->uuid());
  EXPECT_EQ(fresh->uuid()->size(), 36u);
  const json now = *settings.readClientMeetingInfo();
  ASSERT_EQ(now.size(), 51u);
  EXPECT_EQ(now[0]["meetingUUID"], "m-1");
  EXPECT_EQ(now[50], json({{"meetingUUID", "m-new"}, {"memberUUID", *fresh->uuid()}}));
  settings.writeClientMeetingInfo(std::nullopt);
}

// The not-supported list names whole models; an empty entry names none, so
// an empty list or a stray comma never hides beauty from a computer whose
// model reads "" (none readable). Without a list only external users get it.
TEST_F(JoinReaders, BeautyIsHiddenOnlyForAModelTheListNames) {
  char folder[] = "/tmp/nimbo-model-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/product_name";
  qmrtc::QMRTCMediaSettingStore& store = qmrtc::QMRTCMediaSettingStore::sharedInstance();
  store.setComputerModelPathForTest(file);
  const struct {
    std::optional<std::string> list;
    const char* model;
    bool internalShows;
    bool externalShows;
  } kRows[] = {
      {std::string(""), "", true, true},
      {std::string(""), "Desk 5", true, true},
      {std::string(","), "", true, true},
      {std::string("A,,B"), "", true, true},
      {std::string("A,,B"), "B", false, false},
      {std::string("A,B,"), "A", false, false},
      {std::string("Desk 5,Desk 6"), "Desk 5", false, false},
      {std::string("Desk 5"), "Desk 55", true, true},
      {std::nullopt, "", false, true},
      {std::nullopt, "Desk 5", false, true},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(std::string(row.list ? "\"" + *row.list + "\"" : "no list") + " on \"" +
                 row.model + "\"");
    {
      std::ofstream out(file, std::ios::trunc);
      out << row.model << "\n";
    }
    ASSERT_EQ(store.getComputerModel(), row.model);
    for (bool internal : {true, false}) {
      auto s = make(internal);
      s->applyClientConfig(row.list ? json{{"beautifierNotSupported", *row.list}} : json::object());
      s->checkBeautyIsAvailable();
      EXPECT_EQ(s->audioVideo().isShowBeauty, internal ? row.internalShows : row.externalShows)
          << (internal ? "internal" : "external");
    }
  }
  store.setComputerModelPathForTest("/sys/class/dmi/id/product_name");
  unlink(file.c_str());
  rmdir(folder);
}

TEST_F(JoinReaders, ScreenRecordingIsAllowedOnX11AndAskedOfTheProbeWhenSet) {
  auto s = make(false);
  const char* session = std::getenv("XDG_SESSION_TYPE");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string keptSession = session ? session : "";
  const std::string keptWayland = wayland ? wayland : "";
  setenv("XDG_SESSION_TYPE", "x11", 1);
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_TRUE(s->isValidToVisitScreenRecording());
  for (bool answer : {false, true}) {
    QMConferenceService::setScreenRecordingProbe([answer] { return answer; });
    EXPECT_EQ(s->isValidToVisitScreenRecording(), answer);
  }
  QMConferenceService::setScreenRecordingProbe({});
  if (session) setenv("XDG_SESSION_TYPE", keptSession.c_str(), 1); else unsetenv("XDG_SESSION_TYPE");
  if (wayland) setenv("WAYLAND_DISPLAY", keptWayland.c_str(), 1);
}

TEST_F(JoinReaders, TheBusinessInformationFollowsTheMeetingKind) {
  const json member = {{"memberUUID", "m-1"}, {"displayName", "Me"}, {"empId", 42}};
  auto vorlen = make(false);
  vorlen->setUuid(std::string("m-1"));
  vorlen->initBizInfo({{"roomid", 9}, {"memberInfo", member}});
  json biz = vorlen->bizInfo();
  EXPECT_TRUE(vorlen->isVorlenMeeting());
  EXPECT_EQ(biz["bizType"], "conference");
  EXPECT_EQ(biz["ptype"], "mux-pubsub");
  EXPECT_EQ(biz["recvVideoDefault"], false);
  EXPECT_EQ(biz["empId"], "42");
  EXPECT_EQ(biz["participant"], "m-1");
  EXPECT_FALSE(biz.contains("number"));
  ASSERT_TRUE(vorlen->vorlenSid());
  EXPECT_EQ(biz["mediaSid"], *vorlen->vorlenSid());

  // An MCU meeting: no extension phone, so the member uuid is the number.
  auto mcu = make(false);
  mcu->initBizInfo({{"roomid", 9},
                    {"mcuAppointmentId", 5501},
                    {"memberInfo", member},
                    {"passWord", "pw"}});
  biz = mcu->bizInfo();
  EXPECT_FALSE(mcu->isVorlenMeeting());
  EXPECT_EQ(biz["bizType"], "mcu");
  EXPECT_EQ(biz["number"], "m-1");
  EXPECT_EQ(biz["destinationNumber"], "5501");
  EXPECT_EQ(biz["password"], "pw");
  EXPECT_FALSE(biz.contains("ptype"));
  EXPECT_NE(biz["mediaSid"], vorlen->bizInfo()["mediaSid"]);
  mcu->initBizInfo({{"mcuAppointmentId", 1},
                    {"memberInfo", {{"memberUUID", "m-1"}, {"extensionPhone", 8123}}}});
  EXPECT_EQ(mcu->bizInfo()["number"], "8123");
}

TEST_F(JoinReaders, TheDetectionKeepsAtMostThreeOfEach) {
  const json four = json::array({{{"ip", "a"}}, {{"ip", "b"}}, {{"ip", "c"}}, {{"ip", "d"}}});
  const json d = QMConferenceService::iceDetection(four, json::array({1, 2, 3, 4}));
  EXPECT_EQ(d["publicIp"].size(), 3u);
  EXPECT_EQ(d["publicIp"][2]["ip"], "c");
  EXPECT_EQ(d["iceRtt"], json::array({1, 2, 3}));
  EXPECT_EQ(QMConferenceService::iceDetection(json::array(), "x"), json::object());
}

TEST_F(JoinReaders, TheAudioWatchdogRaisesOnceUntilTheLevelRises) {
  qmrtcfake::ScopedFakeEngine engine;
  auto s = make(false);
  auto services = std::make_shared<QMRecordingServices>();
  s->setServices(services);
  auto feed = std::make_shared<QMFeedClient>();
  feed->isPublisher = true;
  // The watchdog watches a microphone that is there and on.
  auto stream = qmrtc::QMRTCMediaStream::initWithMediaDictionary({{"audio", true}}, {});
  stream->initStream();
  feed->setMediaStream(stream);
  ASSERT_TRUE(feed->audioEnabled());
  s->setPublisher(feed);
  s->notifactionPublish();
  int64_t sent = 0;
  // Levels of 1 or less while packets still flow: "609" after twenty.
  for (int i = 0; i < 19; ++i) feed->updatePublishStatus(1, ++sent);
  EXPECT_FALSE(feed->noILevelFlag);
  feed->updatePublishStatus(0, ++sent);
  EXPECT_TRUE(feed->noILevelFlag);
  for (int i = 0; i < 30; ++i) feed->updatePublishStatus(1, ++sent);
  EXPECT_TRUE(feed->noILevelFlag);
  EXPECT_EQ(feed->noILevelCount, 50);
  feed->updatePublishStatus(5, ++sent);
  EXPECT_FALSE(feed->noILevelFlag);
  EXPECT_EQ(feed->noILevelCount, 0);
  EXPECT_EQ(services->dialogCount(), 0u);

  // Packets that stop: one dialog after ten, none more until they move.
  for (int i = 0; i < 25; ++i) feed->updatePublishStatus(5, sent);
  EXPECT_TRUE(feed->noAudioFlag);
  EXPECT_EQ(services->dialogCount(), 1u);
  EXPECT_EQ(services->last("showToastDialogWithTitle").args.value("title", "?"),
            QMBundleText("ERROR_NOAUDIO_MSG"));
  feed->updatePublishStatus(5, ++sent);
  EXPECT_FALSE(feed->noAudioFlag);
  EXPECT_EQ(feed->noAudioCount, 0);

  // A muted microphone sends nothing on purpose.
  feed->muteAudio(true, false);
  for (int i = 0; i < 25; ++i) feed->updatePublishStatus(5, sent);
  EXPECT_FALSE(feed->noAudioFlag);
  EXPECT_EQ(services->dialogCount(), 1u);
  feed->muteAudio(false, false);
  // Without a microphone neither packets nor levels are watched.
  feed->setMediaStream(nullptr);
  for (int i = 0; i < 25; ++i) feed->updatePublishStatus(0, sent);
  EXPECT_FALSE(feed->noAudioFlag);
  EXPECT_FALSE(feed->noILevelFlag);
  EXPECT_EQ(services->dialogCount(), 1u);
  stream->close();
}

}  // namespace
