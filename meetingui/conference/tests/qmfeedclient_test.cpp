// The feed's derived state, its reset on close, the member actions with
// their records and requests, and the dialogs of a member call's failure.
#include "qmconference/qmfeedclient.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "nimbotest/recorder.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedavatar.h"
#include "qmconferencetest/qmrecordingmeetingapi.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdktest/sdk_log.h"

namespace {

using nlohmann::json;

std::shared_ptr<QMParticipant> member(const json& d) { return std::make_shared<QMParticipant>(d); }

json state(int64_t online, int64_t extension = 0, int64_t cellphone = 0) {
  return {{"online", online}, {"extension", extension}, {"cellphone", cellphone}};
}

TEST(QMFeedClientState, StartsAsTheServiceExpects) {
  const QMFeedClient f;
  EXPECT_TRUE(f.isReceiveVideoByServer);
  EXPECT_FALSE(f.isReceiveVideoByClient);
  EXPECT_EQ(f.isWeakNet, 1);
  EXPECT_EQ(f.netScore, 4);
  EXPECT_EQ(f.packetsSent, 0);
  EXPECT_FALSE(f.projectorBySelf || f.isLocked || f.isPublisher || f.noAudioFlag);
  EXPECT_EQ(f.participant, nullptr);
  EXPECT_EQ(f.mediaStream(), nullptr);
}

TEST(QMFeedClientState, NamesFallBackInTheirOrder) {
  struct Row {
    json participant;  // null: none
    std::optional<std::string> display, empId;
    std::string shownDisplay, shownEmpId, qenName;
  };
  const Row rows[] = {
      {{{"displayName", "Ada"}, {"empId", "P1"}, {"aliasName", "A"}, {"lastName", "L"}},
       "Stream",
       "F1",
       "Ada",
       "F1",
       "A"},
      {{{"displayName", ""}, {"empId", "P1"}, {"lastName", "L"}},
       "Stream",
       "",
       "Stream",
       "P1",
       "L"},
      {{{"aliasName", ""}, {"lastName", ""}}, std::nullopt, std::nullopt, "", "", ""},
      {nullptr, "Share", "F2", "Share", "F2", "Share"},
      {nullptr, std::nullopt, std::nullopt, "", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.participant.dump());
    QMFeedClient f;
    if (!row.participant.is_null()) f.participant = member(row.participant);
    f.setDisplay(row.display);
    f.setEmpId(row.empId);
    EXPECT_EQ(f.display(), row.shownDisplay);
    EXPECT_EQ(f.empId(), row.shownEmpId);
    EXPECT_EQ(f.qenName(), row.qenName);
  }
}

TEST(QMFeedClientState, KindsOfFeedFromTheirIds) {
  struct Row {
    std::string uuid;
    std::optional<std::string> mtype;
    bool share, freeSwitch, mixing;
    std::string owner;
  };
  const Row rows[] = {
      {"screen-m-1", std::nullopt, true, false, false, "m-1"},
      {"content", std::nullopt, true, false, false, "content"},
      {"s-9", "screen", true, false, false, "s-9"},
      {"s-9", "content", true, false, false, "s-9"},
      {"freeswitch", std::nullopt, false, true, false, "freeswitch"},
      {"x_participant_for_client_mixing_1", std::nullopt, false, false, true,
       "x_participant_for_client_mixing_1"},
      {"participant-for-client-mixing", std::nullopt, false, false, true,
       "participant-for-client-mixing"},
      {"m-screen-1", std::nullopt, false, false, false, "m-screen-1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.uuid);
    QMFeedClient f;
    f.uuid = row.uuid;
    f.mtype = row.mtype;
    EXPECT_EQ(f.isShareScreen(), row.share);
    EXPECT_EQ(f.isFreeSwitchFeed(), row.freeSwitch);
    EXPECT_EQ(f.isClientMixingFeed(), row.mixing);
    EXPECT_EQ(f.participantUUID(), row.owner);
    // A share is online without any member.
    EXPECT_EQ(f.isOnline(), row.share);
  }
  // The stored flag is not what the id says.
  QMFeedClient f;
  f.setIsFreeSwitchFeed(true);
  EXPECT_FALSE(f.isFreeSwitchFeed());
}

TEST(QMFeedClientState, CallStateQuestions) {
  QMFeedClient f;
  EXPECT_FALSE(f.isOnline() || f.isCalling() || f.isSpeaking() || f.isMeetingRoom() ||
               f.isMultiProjectorAudioOpen() || f.isMultiProjectorSender());
  f.participant = member({{"memberType", 2},
                          {"roomType", 1},
                          {"callState",
                           {{"online", 1},
                            {"ringing", 1},
                            {"mute", 2},
                            {"extension", 1},
                            {"cellphone", 1},
                            {"multiScreen", 2}}}});
  EXPECT_TRUE(f.isOnline());
  EXPECT_TRUE(f.isCalling());
  EXPECT_TRUE(f.isSpeaking());
  EXPECT_TRUE(f.isExtensionAndCellPhoneOnline());
  EXPECT_TRUE(f.isMeetingRoom());
  EXPECT_TRUE(f.isCisioRoom());
  EXPECT_TRUE(f.isMultiProjectorSender());
  EXPECT_FALSE(f.isMultiProjectorReceive());
  f.isMultiScreenReceive = true;
  EXPECT_TRUE(f.isMultiProjectorReceive());

  struct Row {
    int64_t memberType, online, extension, cellphone;
    bool open;
  };
  const Row rows[] = {
      {1, 1, 0, 1, true},   {1, 1, 1, -1, false}, {2, 1, 1, -1, true},
      {2, 1, -1, 1, false}, {2, 0, 1, 1, false},  {3, 1, 1, 1, false},
  };
  for (const Row& r : rows) {
    f.participant = member(
        {{"memberType", r.memberType}, {"callState", state(r.online, r.extension, r.cellphone)}});
    EXPECT_EQ(f.isMultiProjectorAudioOpen(), r.open) << r.memberType << r.online << r.extension;
  }
}

TEST(QMFeedClientState, EnabledStatesOfOthersFollowTheirMutes) {
  QMFeedClient f;
  EXPECT_TRUE(f.audioEnabled() && f.videoEnabled());
  f.setAudioMuted(true);
  EXPECT_FALSE(f.audioEnabled());
  EXPECT_TRUE(f.videoEnabled());
  // The publisher asks its stream, and has none.
  f.isPublisher = true;
  f.setAudioMuted(false);
  EXPECT_FALSE(f.audioEnabled() || f.videoEnabled() || f.hasRTCMedia());
}

TEST(QMFeedClientState, CloseResetsTheMediaStateOnly) {
  QMFeedClient f;
  f.uuid = "m-1";
  f.participant = member({{"memberUUID", "m-1"}});
  f.isLocked = true;
  f.isReceiveVideoByServer = false;
  f.isReceiveVideoByClient = true;
  f.isWeakNet = 3;
  f.netScore = 1;
  f.noAudioCount = 5;
  f.noILevelCount = 6;
  f.noAudioFlag = f.noILevelFlag = true;
  f.packetsSent = 99;
  f.projectorBySelf = true;
  f.close();
  EXPECT_FALSE(f.isLocked);
  EXPECT_TRUE(f.isReceiveVideoByServer);
  EXPECT_FALSE(f.isReceiveVideoByClient);
  EXPECT_EQ(f.isWeakNet, 1);
  EXPECT_EQ(f.netScore, 4);
  EXPECT_EQ(f.noAudioCount + f.noILevelCount, 0);
  EXPECT_FALSE(f.noAudioFlag || f.noILevelFlag || f.projectorBySelf);
  EXPECT_EQ(f.packetsSent, 0);
  EXPECT_EQ(f.uuid, "m-1");
  ASSERT_NE(f.participant, nullptr);
}

TEST(QMFeedClientState, CloseClosesAndDropsTheStream) {
  QMFeedClient f;
  f.uuid = "m-1";
  auto stream = qmrtc::QMRTCMediaStream::initWithMediaDictionary(
      json{{"audio", true}, {"video", true}, {"id", "m-1"}}, {});
  ASSERT_NE(stream, nullptr);
  f.setMediaStream(stream);
  // Nothing made yet: no media, so nothing plays and the publisher's
  // tracks are off.
  EXPECT_FALSE(f.hasRTCMedia() || f.hasAudioMedia() || f.hasVideoMedia());
  f.isPublisher = true;
  EXPECT_FALSE(f.audioEnabled() || f.videoEnabled());
  f.addRenderer(nullptr);
  f.removeRenderer(nullptr);
  f.close();
  EXPECT_EQ(f.mediaStream(), nullptr);
}

TEST(QMFeedClientState, AvatarMemberOfAFeed) {
  QMFeedClient f;
  EXPECT_EQ(QMAvatorMemberOfClient(f).memberType, 0);
  f.participant = member({{"memberType", 1}, {"empId", "E7"}});
  EXPECT_EQ(QMAvatorMemberOfClient(f).memberType, 1);
  EXPECT_EQ(QMAvatorMemberOfClient(f).empId, "E7");
  f.setEmpId("E8");
  EXPECT_EQ(QMAvatorMemberOfClient(f).empId, "E8");
}

// A feed of a service whose meeting API and services record; monitor
// records arrive through the host outlet of a staff user.
class QMFeedClientActions : public ::testing::Test {
 protected:
  QMFeedClientActions() {
    QMBundleBridge::setLanguage("en");
    service_->setMeetingApi(api_);
    service_->setServices(services_);
    // The sink may run once more after the fixture is gone; it holds the
    // recorder it fills.
    QMMessageMode::setMessageSink([records = records_](const std::string& text) {
      const json m = json::parse(text, nullptr, false);
      if (m.is_object() && m.value("path", "").find("UploadLogToLGX") != std::string::npos) {
        records->Add(json::parse(m["body"]["log"].get<std::string>(), nullptr, false));
      }
    });
    auto config = std::make_shared<QMSDKMeetingConfigInternal>();
    config->setIsQenInternal(true);
    config_ = config;
    QMLGXLogger::sharedInstance().setMeetingConfig(config_);
    QMClientConfigManager::sharedInstance().setIsStaff(true);
    feed_->uuid = "m-1";
    feed_->conferenceManager = service_;
  }
  ~QMFeedClientActions() override {
    // Records go out in order: once this one is in, none of the test's is
    // still on its way to the next test.
    QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, {{"value", "end of test"}});
    EXPECT_TRUE(records_->WaitCountIf(
        [](const json& r) { return r.is_object() && r.value("value", "") == "end of test"; }, 1,
        20000));
    QMMessageMode::setMessageSink({});
    QMLGXLogger::sharedInstance().setMeetingConfig(nullptr);
    QMClientConfigManager::sharedInstance().setIsStaff(false);
    QMBundleBridge::setLanguage(std::nullopt);
  }

  void setMember(const json& d) { feed_->participant = member(d); }
  // The monitor records so far, once n have come.
  std::vector<json> records(size_t n) {
    EXPECT_TRUE(records_->WaitCount(n, 20000));
    return records_->Snapshot();
  }

  // Before the service reads the user settings.
  UserPersistentData& settings_ = qmconferencetest::useTestSettings();
  std::shared_ptr<QMConferenceService> service_ =
      std::make_shared<QMConferenceService>(std::nullopt, 0, false, std::nullopt);
  std::shared_ptr<QMRecordingMeetingApi> api_ = std::make_shared<QMRecordingMeetingApi>();
  std::shared_ptr<QMRecordingServices> services_ = std::make_shared<QMRecordingServices>();
  std::shared_ptr<QMSDKMeetingConfigInternal> config_;
  std::shared_ptr<QMFeedClient> feed_ = std::make_shared<QMFeedClient>();
  std::shared_ptr<nimbotest::Recorder<json>> records_ =
      std::make_shared<nimbotest::Recorder<json>>();
};

TEST_F(QMFeedClientActions, MuteGoesToTheServerOnlyForAnOnlineMember) {
  feed_->muteAudio(true, true);  // no member
  EXPECT_TRUE(feed_->audioMuted());
  setMember({{"memberUUID", "m-1"}, {"callState", state(0)}});
  feed_->muteAudio(true, true);    // offline
  feed_->muteAudio(false, false);  // local only
  EXPECT_FALSE(feed_->audioMuted());
  EXPECT_EQ(api_->count(), 0u);

  setMember({{"memberUUID", "m-1"}, {"displayName", ""}, {"callState", state(1)}});
  feed_->muteAudio(true, true);
  ASSERT_EQ(api_->count(), 1u);
  EXPECT_EQ(api_->call(0).name, "muteMemberWithAppointment");
  EXPECT_EQ(api_->call(0).args, (json{{"participant", "m-1"}, {"status", true}}));
  const json record = records(1)[0];
  EXPECT_EQ(record["value"], "mute");
  // An empty display name still gives the parameter, empty.
  EXPECT_EQ(record["to"], "");

  // The camera asks for a member only, online or not.
  setMember({{"memberUUID", "m-1"}, {"displayName", "Ada"}, {"callState", state(0)}});
  feed_->muteVideo(false, true);
  ASSERT_EQ(api_->count(), 2u);
  EXPECT_EQ(api_->call(1).name, "vmuteMemberWithAppointment");
  EXPECT_EQ(api_->call(1).args["status"], false);
  const json video = records(2)[1];
  EXPECT_EQ(video["value"], "unmuteVideo");
  EXPECT_EQ(video["to"], "Ada");
}

TEST_F(QMFeedClientActions, HangUpsNameTheLegsToEnd) {
  struct Row {
    json callState;
    bool cellPhoneEnter;
    std::string type;
  };
  const Row rows[] = {
      {state(0), false, "ALL"},
      {state(1, 1, 1), true, "ALL"},
      {state(1, -1, 1), true, "McuTelephone"},
      {state(1, 1, -1), false, "McuExtension"},
  };
  size_t n = 0;
  for (const Row& row : rows) {
    setMember({{"memberUUID", "m-1"}, {"memberType", 2}, {"callState", row.callState}});
    feed_->isCellPhoneEnter = row.cellPhoneEnter;
    feed_->hangupMcuConferenceCall();
    const auto c = api_->call(n++);
    EXPECT_EQ(c.name, "hangUpMeetingMemberWithAppointment");
    EXPECT_EQ(c.args["type"], row.type) << row.callState.dump();
  }
  feed_->hangupConferenceCall();
  EXPECT_EQ(api_->call(n++).args["type"], "Vorlen,FreeSWITCH");
  feed_->hangupConferenceCellCall();
  EXPECT_EQ(api_->call(n++).args["type"], "FreeSWITCH");
  const std::vector<json> got = records(n);
  EXPECT_EQ(got.back()["value"], "hangupInConference");
  EXPECT_TRUE(got.back().contains("callee"));
}

TEST_F(QMFeedClientActions, CallsNeedANumberAndAType) {
  setMember({{"memberUUID", "m-1"}, {"displayName", "Ada"}});
  int handled = 0;
  auto success = [&](const std::optional<json>&) { ++handled; };
  auto failure = [&](const std::optional<std::string>&, const std::optional<std::string>&) {
    ++handled;
  };
  feed_->callMemberInternalWithNumber("", "cellphone", success, failure);
  feed_->callMemberInternalWithNumber("138", "", success, failure);
  EXPECT_EQ(api_->count(), 0u);
  EXPECT_EQ(handled, 0);

  // Without a cell phone the failure comes at once, with two empty texts.
  std::optional<std::string> code, message;
  feed_->makeCellPhoneCallWithSuccessBlock(success, [&](const auto& c, const auto& m) {
    code = c;
    message = m;
  });
  EXPECT_EQ(code, "");
  EXPECT_EQ(message, "");
  EXPECT_EQ(api_->count(), 0u);

  // Extension first, then the cell phone.
  setMember({{"memberUUID", "m-1"}, {"cellPhone", "138"}, {"extensionPhone", "6001"}});
  feed_->makeConferenceCall();
  setMember({{"memberUUID", "m-1"}, {"cellPhone", "138"}, {"extensionPhone", ""}});
  feed_->makeConferenceCall();
  setMember({{"memberUUID", "m-1"}});
  feed_->makeConferenceCall();
  ASSERT_EQ(api_->count(), 2u);
  EXPECT_EQ(api_->call(0).args["callNumber"], "6001");
  EXPECT_EQ(api_->call(0).args["type"], "extension");
  EXPECT_EQ(api_->call(1).args["callNumber"], "138");
  EXPECT_EQ(api_->call(1).args["type"], "cellphone");
  const json record = records(2)[0];
  EXPECT_EQ(record["value"], "callInConference");
  EXPECT_EQ(record["calleeNumber"], "6001");
}

TEST_F(QMFeedClientActions, CallResultsReachTheCaller) {
  setMember({{"memberUUID", "m-1"}, {"displayName", "Ada"}, {"cellPhone", "138"}});
  std::optional<json> reply;
  std::optional<std::string> failedWith;
  feed_->makeCellPhoneCallWithSuccessBlock(
      [&](const std::optional<json>& data) { reply = data; },
      [&](const std::optional<std::string>& c, const std::optional<std::string>&) {
        failedWith = c;
      });
  feed_->makeCellPhoneCallWithSuccessBlock(
      [&](const std::optional<json>& data) { reply = data; },
      [&](const std::optional<std::string>& c, const std::optional<std::string>&) {
        failedWith = c;
      });
  ASSERT_EQ(api_->count(), 2u);
  api_->call(0).success(json{{"ok", 1}});
  EXPECT_EQ(reply, (json{{"ok", 1}}));
  api_->call(1).failure(std::string("-7"), std::string("busy"));
  EXPECT_EQ(failedWith, "-7");
  // No dialog for a code without one.
  EXPECT_EQ(services_->dialogCount(), 0u);
}

TEST_F(QMFeedClientActions, FailureCodesRaiseTheirDialogs) {
  ASSERT_EQ(std::size(QMFeedClient::kCallErrorDialogs), 6u);
  setMember({{"memberUUID", "m-1"},
             {"displayName", "Room 5"},
             {"appointmentId", 4711},
             {"cellPhone", "138"}});
  struct Row {
    std::string code;
    std::string title;
    std::string first;
    json second;
  };
  const Row rows[] = {
      {"-20", "Room 5 is in another meeting", "Take over the room", "Cancel"},
      {"-26", "Room 5 is in a multi-room projection", "Take over the room", "Cancel"},
      {"-25", "Room 5 is projecting", "OK", nullptr},
      {"-16", "The meeting room is being called", "OK", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    services_->clear();
    feed_->meetingRoomCallError(row.code);
    ASSERT_EQ(services_->dialogCount(), 1u);
    const auto c = services_->last("showToastDialogWithTitle");
    EXPECT_EQ(c.args["title"], row.title);
    EXPECT_EQ(c.args["firstButtonText"], row.first);
    EXPECT_EQ(c.args.value("secondButtonText", json()), row.second);
    EXPECT_FALSE(c.args.value("showThirdButton", false));
  }
  services_->clear();
  feed_->meetingRoomCallError("-99");
  EXPECT_EQ(services_->dialogCount(), 0u);

  // A member call refused as busy offers to take the room over.
  feed_->makeConferenceCellCall();
  ASSERT_EQ(api_->count(), 1u);
  api_->call(0).failure(std::string("-20"), std::string("busy"));
  ASSERT_EQ(services_->dialogCount(), 1u);
  ASSERT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kFirstButton));
  ASSERT_EQ(api_->count(), 2u);
  const auto rob = api_->call(1);
  EXPECT_EQ(rob.name, "robRoomWithAppointment");
  EXPECT_EQ(rob.args["appointment"], 4711);
  EXPECT_EQ(rob.args["memberUuid"], "m-1");
  rob.success(std::nullopt);
  std::vector<json> got = records(2);
  EXPECT_EQ(got[1]["value"], "robMeetingRoom");
  EXPECT_EQ(got[1]["roomName"], "Room 5");

  // A dialog that outlives its feed robs nothing.
  services_->clear();
  feed_->meetingRoomCallError("-26");
  feed_.reset();
  EXPECT_TRUE(services_->pressDialogButton(0, QMRecordingServices::kFirstButton));
  EXPECT_EQ(api_->count(), 2u);
}

TEST_F(QMFeedClientActions, UnmuteRequestPassesTheResultOn) {
  setMember({{"memberUUID", "m-1"}});
  std::optional<std::string> message;
  feed_->ummuteRequestWithSuccessBlock({}, [&](const auto&, const auto& m) { message = m; });
  ASSERT_EQ(api_->count(), 1u);
  EXPECT_EQ(api_->call(0).name, "unmuteRequestWithAppointment");
  api_->call(0).failure(std::string("1"), std::string("no"));
  EXPECT_EQ(message, "no");
}

}  // namespace
