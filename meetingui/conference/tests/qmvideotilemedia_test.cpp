// The main view and the tiles on feeds with media (camera streams of the
// media framework's fake engine, on the RTC fake): which feeds are received and which stop, the
// high-definition request of the main view, the remote share and its
// owner, the video-mixing tiles, and the local user's mutes that the server
// follows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundationtest/run_loop.h"
#include "qmconference/qmconferenceregistry.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconferencetest/qmrecordingmeetingapi.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmrtc/qmrtcmediaconnection.h"
#include "qmrtc/qmrtcmediasettingstore.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmrtcfake/fake_engine.h"
#include "registrydoubles/registry_fixture.h"
#include "rtcfake/fake_rtc.h"

namespace {

using registrydoubles::Feed;
using registrydoubles::member;
using registrydoubles::uuids;

class MediaTiles : public registrydoubles::RegistryFixture {
 protected:
  MediaTiles() {
    // The next connection applies no settings another test left.
    qmrtc::QMRTCMediaSettingStore::sharedInstance().reset();
  }

  qmrtcfake::ScopedFakeEngine engine_;

  // A camera stream with its tracks.
  static std::shared_ptr<qmrtc::QMRTCMediaStream> camera() {
    auto stream =
        qmrtc::QMRTCMediaStream::initWithMediaDictionary({{"audio", true}, {"video", true}}, {});
    stream->initStream();
    return stream;
  }
  // A member with its camera on, registered; online unless told.
  Feed join(const std::string& uuid, int64_t type = 1, int64_t online = 1) {
    registry_.addParticipant(member(uuid, type, online, {{"callState", {{"hasVideo", 1}}}}));
    Feed feed = registry_.clientWithUUID(uuid);
    feed->setMediaStream(camera());
    return feed;
  }
  Feed joinSelf() {
    Feed self = registrydoubles::joinPublisher(registry_, host_);
    self->setMediaStream(camera());
    return self;
  }
  // A feed of its own stream, without member.
  Feed streamFeed(const std::string& uuid) {
    Feed feed = std::make_shared<QMFeedClient>();
    feed->uuid = uuid;
    feed->setMediaStream(camera());
    registry_.addClient(feed);
    return feed;
  }
};

TEST_F(MediaTiles, TheFakeCamerasHaveMedia) {
  Feed a = join("A");
  ASSERT_TRUE(a->hasRTCMedia());
  ASSERT_TRUE(a->hasVideoMedia());
}

TEST_F(MediaTiles, ReceivesTheListedFeedsAndStopsEveryOtherPastFourTiles) {
  Feed self = joinSelf();
  Feed a = join("A");
  for (const char* id : {"B", "C", "D", "E", "F"}) join(id);
  Feed calling = join("G", 1, 0);
  calling->participant->callState->ringing = 1;
  registry_.clientWithUUID("C")->setVideoMuted(true);
  for (const Feed& f : registry_.participants()) f->isReceiveVideoByClient = f->uuid >= "D";
  host_.displaying = a;

  EXPECT_EQ((std::vector<std::string>{"SELF", "B", "C", "D"}), uuids(registry_.smallClients()));
  EXPECT_TRUE(registry_.clientWithUUID("B")->isReceiveVideoByClient);
  // Listed with its video off: not received.
  EXPECT_FALSE(registry_.clientWithUUID("C")->isReceiveVideoByClient);
  EXPECT_TRUE(registry_.clientWithUUID("D")->isReceiveVideoByClient);
  // Past the tiles, nobody else is received, the main view aside.
  EXPECT_FALSE(registry_.clientWithUUID("E")->isReceiveVideoByClient);
  EXPECT_FALSE(registry_.clientWithUUID("F")->isReceiveVideoByClient);
  EXPECT_FALSE(calling->isReceiveVideoByClient);
  EXPECT_TRUE(self->isReceiveVideoByClient);

  // The main view's feed asks for high definition; the local user's does not.
  registry_.displayClientOnMain(registry_.clientWithUUID("E"));
  registry_.displayClientOnMain(self);
  EXPECT_EQ((std::vector<std::string>{"E"}), host_.hdVideo);
}

TEST_F(MediaTiles, AnMcuMeetingShowsAClickedFeedWithMediaAndItsMainStream) {
  host_.vorlen = false;
  joinSelf();
  Feed off = join("A", 1, 0);
  Feed main = streamFeed("main");
  registry_.displayClientAutomatically();
  EXPECT_EQ("main", host_.displaying->uuid);
  registry_.clickedClientFeed(off);  // offline, with media
  EXPECT_EQ("A", host_.displaying->uuid);
  EXPECT_EQ((std::vector<std::string>{"SELF", "main"}), uuids(registry_.smallClients()));
  EXPECT_TRUE(main->isReceiveVideoByClient);
}

TEST_F(MediaTiles, TheSharersFeedIsATileWhileTheShareIsLargeAndTheShareOtherwise) {
  joinSelf();
  Feed owner = join("A");
  Feed b = join("B");
  Feed share = streamFeed("screen-A");
  host_.remoteShare = share;
  ASSERT_EQ(share, registry_.shareScreenRemoteClient());

  registry_.displayClientAutomatically();
  EXPECT_EQ("screen-A", host_.displaying->uuid);
  EXPECT_EQ((std::vector<std::string>{"screen-A"}), host_.hdVideo);
  EXPECT_EQ((std::vector<std::string>{"SELF", "A", "B"}), uuids(registry_.smallClients()));
  EXPECT_TRUE(owner->isReceiveVideoByClient);

  registry_.lockClientFeed(b);
  EXPECT_EQ("B", host_.displaying->uuid);
  EXPECT_EQ((std::vector<std::string>{"SELF", "screen-A", "A"}), uuids(registry_.smallClients()));

  // A share of the local user's own projection never shows.
  share->projectorBySelf = true;
  EXPECT_FALSE(registry_.shareScreenRemoteClient());
  // Nor does an MCU meeting list a share.
  share->projectorBySelf = false;
  host_.vorlen = false;
  EXPECT_EQ((std::vector<std::string>{"SELF", "A", "screen-A"}), uuids(registry_.smallClients()));
}

TEST_F(MediaTiles, AVideoMixingMeetingWithTilesReceivesOnlyTheMixedFeedBesideItsTiles) {
  host_.videoMixing = host_.showCells = true;
  Feed self = joinSelf();
  for (const char* id : {"A", "B"}) join(id);
  Feed mixed = streamFeed("v_participant_for_client_mixing");
  host_.mixedFeed = mixed;
  Feed share = streamFeed("screen-B");
  host_.remoteShare = share;
  for (const Feed& f : registry_.participants()) f->isReceiveVideoByClient = f != mixed;
  host_.displaying = self;

  EXPECT_EQ((std::vector<std::string>{mixed->uuid, "screen-B"}), uuids(registry_.smallClients()));
  EXPECT_TRUE(mixed->isReceiveVideoByClient);
  EXPECT_FALSE(registry_.clientWithUUID("A")->isReceiveVideoByClient);
  EXPECT_FALSE(registry_.clientWithUUID("B")->isReceiveVideoByClient);
  EXPECT_TRUE(share->isReceiveVideoByClient);
  EXPECT_TRUE(self->isReceiveVideoByClient);

  // Not showing the tiles, a Vorlen meeting stops the mixed feed.
  host_.showCells = false;
  registry_.smallClients();
  EXPECT_FALSE(mixed->isReceiveVideoByClient);
}

TEST_F(MediaTiles, TheServerFollowsTheLocalCameraAndMicrophone) {
  UserPersistentData& settings = qmconferencetest::useTestSettings();
  (void)settings;
  auto service = std::make_shared<QMConferenceService>(std::nullopt, 0, false, std::nullopt);
  auto api = std::make_shared<QMRecordingMeetingApi>();
  service->setMeetingApi(api);
  host_.manager = service;
  Feed self = joinSelf();
  self->conferenceManager = service;

  registry_.addParticipant(member("SELF", 1, 1, {{"callState", {{"vmute", 1}, {"mute", 1}}}}));
  ASSERT_EQ(2u, api->count());
  EXPECT_EQ("vmuteMemberWithAppointment", api->call(0).name);
  EXPECT_EQ(false, api->call(0).args["status"]);
  EXPECT_EQ("muteMemberWithAppointment", api->call(1).name);
  EXPECT_EQ(false, api->call(1).args["status"]);

  // In step with the server: nothing to ask.
  registry_.addParticipant(member("SELF", 1, 1, {{"callState", {{"vmute", 0}, {"mute", 0}}}}));
  EXPECT_EQ(2u, api->count());
  // With both phone legs in, the computer's microphone is muted locally.
  registry_.addParticipant(
      member("SELF", 1, 1, {{"callState", {{"mute", 1}, {"extension", 1}, {"cellphone", 1}}}}));
  EXPECT_EQ(2u, api->count());
  EXPECT_TRUE(self->audioMuted());
}

// A member list that came before the local media left the local user's
// flags muted; the camera and microphone the stream then sends are on, and
// each switch changes exactly its own track, on the first press and in
// every order.
TEST_F(MediaTiles, TheLocalSwitchesChangeExactlyTheirOwnTrackAfterAMemberListWithoutMedia) {
  Feed self = registrydoubles::joinPublisher(registry_, host_);
  registry_.addParticipant(member("SELF", 1, 1, {{"callState", {{"hasVideo", 1}}}}));
  ASSERT_TRUE(self->videoMuted());
  ASSERT_TRUE(self->audioMuted());
  self->setMediaStream(camera());
  std::shared_ptr<corvid::fake::Peer> peer = engine_->peer();
  ASSERT_NE(peer, nullptr);
  const corvid::AudioTrackHandle microphone = engine_->microphone();
  const corvid::VideoTrackHandle cameraTrack = engine_->camera();
  ASSERT_NE(microphone, nullptr);
  ASSERT_NE(cameraTrack, nullptr);
  EXPECT_TRUE(self->audioEnabled());
  EXPECT_TRUE(self->videoEnabled());

  // A press reads the feed as the buttons do and switches to the other state.
  enum Press { kCamera, kMicrophone };
  const struct {
    Press press;
    bool audioOn, videoOn;
  } kSteps[] = {
      {kCamera, true, false},      {kCamera, true, true},       {kMicrophone, false, true},
      {kCamera, false, false},     {kMicrophone, true, false},  {kCamera, true, true},
  };
  int step = 0;
  for (const auto& s : kSteps) {
    SCOPED_TRACE(step++);
    if (s.press == kCamera) {
      self->muteVideo(self->videoEnabled(), false);
    } else {
      self->muteAudio(self->audioEnabled(), false);
    }
    EXPECT_EQ(s.audioOn, self->audioEnabled());
    EXPECT_EQ(s.videoOn, self->videoEnabled());
    EXPECT_EQ(!s.audioOn, peer->Muted(microphone));
    EXPECT_EQ(!s.videoOn, peer->Muted(cameraTrack));
  }
}

TEST_F(MediaTiles, TheMediaConnectionHearsTheOnlineCountAndTheCallStatus) {
  host_.connection = qmrtc::QMRTCMediaConnection::initWithConnectionParam(
      {{"rtcWsRegInfo",
        {{"shouldRegisterBack", true},
         {"signalingServer", "wss://127.0.0.1:1/none"},
         {"regInfo", {{"token", "tok-r"}, {"memberUuid", "SELF"}}}}},
       {"bizInfo",
        {{"traceId", "trace-r"},
         {"mediaSid", "sid-r"},
         {"room", "room-r"},
         {"password", "pw-r"},
         {"timestamp_start", 1700000000000LL}}},
       {"iceServices", nlohmann::json::array()}},
      1, 0, false, false, {});
  ASSERT_TRUE(host_.connection);
  const std::shared_ptr<qmrtcfake::FakeConnection> media = engine_->lastConnection();
  ASSERT_NE(media, nullptr);
  joinSelf();
  join("A");
  join("R", 2);
  join("OFF", 1, 0);
  auto told = [&media] {
    std::vector<std::string> out;
    for (const qmrtcfake::Call& call : media->calls("setConfigIntVar")) {
      out.push_back(std::to_string(call.args.value("variable", -1)) + "=" +
                    std::to_string(call.args.value("value", -1)));
    }
    return out;
  };
  EXPECT_EQ(3u, registry_.participantsWithOnline(true).size());
  EXPECT_EQ(1u, registry_.participantsWithOnline(false).size());
  registry_.setMemberCallStatus(3);
  EXPECT_EQ((std::vector<std::string>{"1=3", "2=3"}), told());

  // A member with media is a tile online or not.
  host_.displaying = registry_.clientWithUUID("A");
  EXPECT_EQ((std::vector<std::string>{"SELF", "R", "OFF"}), uuids(registry_.smallClients()));
  EXPECT_TRUE(registry_.clientWithUUID("R")->isReceiveVideoByClient);
}

}  // namespace
