// The main view's choice and the small tiles, on feeds without media (their
// presence is their call state): the order of preferences, the clicked
// feed's 10 s on the moved clock, the tile thresholds, and the projection's
// member queries.
#include <gtest/gtest.h>

#include <chrono>

#include "foundationtest/run_loop.h"
#include "qmconference/qmconferenceregistry.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmrtc/qmrtcmediastream.h"
#include "registrydoubles/registry_fixture.h"

namespace {

using registrydoubles::Feed;
using registrydoubles::Feeds;
using registrydoubles::member;
using registrydoubles::uuids;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The feeds made here have no stream, so whether a member counts as present rests on its call
// state alone. Tests make someone leave by writing online = 0 into the shared participant and then
// asking the registry again. host_ holds what the registry reads and writes between calls: the
// main view, the clicked feed, the floor holder and the mode.
class Tiles : public registrydoubles::RegistryFixture {
 protected:
  // A member's feed, registered; present when online.
  Feed join(const std::string& uuid, int64_t type = 1, int64_t online = 1,
            nlohmann::json extra = nlohmann::json::object()) {
    // The lookup returns the feed the registry itself holds, so a later change to its participant
    // or flags is seen by the registry's next choice.
    registry_.addParticipant(member(uuid, type, online, std::move(extra)));
    return registry_.clientWithUUID(uuid);
  }
  Feed joinSelf() { return registrydoubles::joinPublisher(registry_, host_); }
  // An empty main view reads as "-", so a check on it fails with a readable text instead of
  // following a null feed.
  std::string mainView() const {
    return host_.displaying ? host_.displaying->uuid : std::string("-");
  }
};

// Starts from the speaker and takes candidates away one at a time, then adds a pin and a click on
// top. The joining order matters: A comes before B, so A is the default once speaker and room drop
// out.
TEST_F(Tiles, TheMainViewFollowsClickPinShareSpeakerRoomAndDefaultInThatOrder) {
  Feed self = joinSelf();
  Feed a = join("A");
  Feed room = join("R", 2);
  Feed floor = join("F");
  Feed b = join("B");
  host_.floorFeed = floor;

  registry_.displayClientAutomatically();
  EXPECT_EQ("F", mainView());
  // host_.floorFeed still points at F; its call state alone makes the choice pass on to the room.
  floor->participant->callState->online = 0;  // the speaker left
  registry_.displayClientAutomatically();
  EXPECT_EQ("R", mainView());
  room->setAudioMuted(true);  // a room counts only with its audio on
  registry_.displayClientAutomatically();
  EXPECT_EQ("A", mainView());

  // Pinning and clicking redraw the main view themselves, so no displayClientAutomatically() is
  // needed before the checks.
  registry_.lockClientFeed(b);
  EXPECT_EQ("B", mainView());
  EXPECT_TRUE(b->isLocked);
  registry_.clickedClientFeed(a);
  EXPECT_EQ("A", mainView());
  EXPECT_EQ(a, registry_.clickedClient());

  // A new pin takes the old one's mark; unpinning clears it.
  registry_.lockClientFeed(room);
  EXPECT_FALSE(b->isLocked);
  EXPECT_EQ(room, registry_.lockedClient());
  // Pinning the pinned feed again must leave its mark on. Setting the new mark first and clearing
  // the old one afterwards would lose it here.
  registry_.lockClientFeed(room);
  EXPECT_TRUE(room->isLocked);
  registry_.lockClientFeed(nullptr);
  EXPECT_FALSE(room->isLocked);
  EXPECT_FALSE(registry_.lockedClient());

  // A clicked or pinned feed that left is passed over.
  host_.clicked = nullptr;
  // The clock has not moved, so the click on A would still hold had it not been dropped above. A
  // is also the expected default, and the check would then pass without testing the pin.
  registry_.lockClientFeed(b);
  b->participant->callState->online = 0;
  // B and F are offline and the room is muted, so the choice falls through to A.
  registry_.displayClientAutomatically();
  EXPECT_EQ("A", mainView());

  // Alone: the publisher.
  for (const Feed& f : {a, room, b, floor}) f->participant->callState->online = 0;
  registry_.displayClientAutomatically();
  EXPECT_EQ("SELF", mainView());
  EXPECT_EQ(self, host_.displaying);
}

TEST_F(Tiles, AClickHoldsTheMainViewTenSecondsFromTheLastClick) {
  joinSelf();
  Feed a = join("A");
  Feed b = join("B");
  registry_.lockClientFeed(a);
  registry_.clickedClientFeed(b);
  EXPECT_EQ("B", mainView());
  // Nine seconds is just short of the limit. With the second click and nine more, 18 s have passed
  // since the first click but 9 s since the last, so B stays; one further second makes ten and
  // ends the hold.
  loop_.advance(seconds(9));
  EXPECT_EQ("B", mainView());
  registry_.clickedClientFeed(b);  // restarts the ten seconds
  loop_.advance(seconds(9));
  EXPECT_EQ("B", mainView());
  EXPECT_EQ(b, registry_.clickedClient());
  loop_.advance(seconds(1));
  EXPECT_EQ("A", mainView());  // back to the pinned feed
  EXPECT_FALSE(registry_.clickedClient());
  EXPECT_FALSE(host_.clickedTimer);
  // A timer that fired again would show up in this stretch; the pinned feed has to stay.
  loop_.advance(seconds(30));
  EXPECT_EQ("A", mainView());
}

TEST_F(Tiles, AClickDoesNothingWhileTheMeetingWaitsForItsHost) {
  joinSelf();
  Feed a = join("A");
  host_.config->setIsMeetingHostOpen(true);
  registry_.clickedClientFeed(a);
  EXPECT_FALSE(registry_.clickedClient());
  EXPECT_FALSE(host_.clickedTimer);
  // The log is not cleared beforehand, so this also relies on the joins telling the layout
  // nothing.
  EXPECT_TRUE(layout_->calls().empty());
}

TEST_F(Tiles, TheTimersExpiryAfterARefreshFindsNothingToClear) {
  joinSelf();
  Feed a = join("A");
  registry_.clickedClientFeed(a);
  host_.clicked = nullptr;  // what a refresh clears
  // Clearing the clicked feed does not stop the timer, so its callback runs with no clicked feed.
  // A keeps the main view, being the default as well.
  loop_.advance(seconds(10));
  EXPECT_FALSE(registry_.clickedClient());
  EXPECT_EQ("A", mainView());
}

TEST_F(Tiles, AClickTimerThatOutlivesItsRegistryDoesNothing) {
  joinSelf();
  Feed a = join("A");
  {
    // A second registry on the same host sets the timer and is destroyed at the end of the block.
    // The timer belongs to the host and stays armed, so its callback must notice that the registry
    // is gone before using it.
    QMConferenceRegistry other(host_);
    other.addClient(a);
    other.clickedClientFeed(a);
  }
  ASSERT_TRUE(host_.clickedTimer);
  loop_.advance(seconds(10));
  EXPECT_EQ(a, host_.clicked);  // nobody cleared it
}

TEST_F(Tiles, AnMcuMeetingShowsOnlyFeedsWithMedia) {
  host_.vorlen = false;
  joinSelf();
  Feed a = join("A");
  registry_.clickedClientFeed(a);
  EXPECT_EQ("SELF", mainView());
  registry_.lockClientFeed(a);
  EXPECT_EQ("SELF", mainView());
  // Online members without media make no tiles there either.
  EXPECT_TRUE(registry_.smallClients().empty());
  // The list was empty while the publisher had the main view. With A put there by hand the
  // publisher becomes a tile, although it has no media either.
  host_.displaying = a;
  EXPECT_EQ((std::vector<std::string>{"SELF"}), uuids(registry_.smallClients()));
}

TEST_F(Tiles, AProjectionShowsTheRemoteShareOrThePublisherAndOtherModesNothing) {
  host_.mode = 1;
  joinSelf();
  join("A");
  registry_.displayClientAutomatically();
  EXPECT_EQ("SELF", mainView());
  host_.mode = 2;
  layout_->clear();
  registry_.displayClientAutomatically();
  // Even showing a null feed would log a main view and a tile redraw, so an empty log means that
  // nothing was shown at all.
  EXPECT_TRUE(layout_->calls().empty());
}

TEST_F(Tiles, AVideoMixingMeetingShowingTilesPutsTheMixedFeedLarge) {
  host_.videoMixing = true;
  joinSelf();
  join("A");
  // The setter chooses the main view itself, and without a mixed feed it falls back to the
  // publisher, not to A.
  registry_.setIsShowCellInVideoMixingMeeting(true);
  EXPECT_TRUE(host_.showCells);
  EXPECT_EQ("SELF", mainView());  // no mixed feed yet
  Feed mixed = std::make_shared<QMFeedClient>();
  mixed->uuid = "m_participant_for_client_mixing";
  registry_.addClient(mixed);
  host_.mixedFeed = mixed;
  registry_.displayClientAutomatically();
  EXPECT_EQ(mixed->uuid, mainView());
  EXPECT_EQ((std::vector<std::string>{"SELF"}), uuids(registry_.smallClients()));
  // Publisher and mixed feed change places: whichever is not large is the tile. With A large,
  // neither is listed.
  host_.displaying = host_.publisherFeed;
  EXPECT_EQ((std::vector<std::string>{mixed->uuid}), uuids(registry_.smallClients()));
  host_.displaying = registry_.clientWithUUID("A");
  EXPECT_TRUE(registry_.smallClients().empty());
  registry_.setIsShowCellInVideoMixingMeeting(false);
  EXPECT_EQ("A", mainView());
}

TEST_F(Tiles, ShowingAFeedTellsTheLayoutTheWeakTipAndTheTiles) {
  Feed self = joinSelf();
  Feed a = join("A");
  layout_->clear();
  // Showing the same feed again is an update, while a repeated null is logged as a new main view
  // both times. Each of the four calls also redraws the tiles and checks the weak tip once.
  registry_.displayClientOnMain(a);
  registry_.displayClientOnMain(a);
  registry_.displayClientOnMain(nullptr);
  registry_.displayClientOnMain(nullptr);
  EXPECT_EQ((std::vector<std::string>{"main:A", "small", "update:A", "small", "main:-", "small",
                                      "main:-", "small"}),
            layout_->calls());
  EXPECT_EQ(4u, services_.count("checkWeakTipsForPublisher"));
  auto tip = services_.calls().front();
  EXPECT_EQ((std::vector<std::string>{"SELF", "A"}), uuids(tip.feeds));
  // Feeds without a stream never ask for high definition.
  EXPECT_TRUE(host_.hdVideo.empty());
}

TEST_F(Tiles, TheLayoutReadsTheTilesWhenToldToRedraw) {
  joinSelf();
  join("A");
  join("B");
  Feeds seen;
  // The tiles are read from inside the redraw, so the main view has to be stored before the layout
  // is told; otherwise A would still be among them.
  layout_->onSmallScreen = [&] { seen = registry_.smallClients(); };
  registry_.displayClientAutomatically();
  EXPECT_EQ("A", mainView());
  EXPECT_EQ((std::vector<std::string>{"SELF", "B"}), uuids(seen));
}

TEST_F(Tiles, NoTilesBeforeEntering) {
  joinSelf();
  join("A");
  host_.entered = false;
  EXPECT_TRUE(registry_.smallClients().empty());
}

TEST_F(Tiles, AloneThePublisherIsATileEvenInTheMainView) {
  Feed self = joinSelf();
  host_.displaying = self;
  join("OFF", 1, 0);
  EXPECT_EQ((std::vector<std::string>{"SELF"}), uuids(registry_.smallClients()));
  // With another member present the publisher no longer doubles as a tile while it is large. The
  // offline member above did not count as company.
  join("A");
  EXPECT_EQ((std::vector<std::string>{"A"}), uuids(registry_.smallClients()));
  // While the host is away the publisher stays, and the main view joins it.
  host_.config->setIsMeetingHostOpen(true);
  host_.displaying = registry_.clientWithUUID("A");
  EXPECT_EQ((std::vector<std::string>{"SELF", "A"}), uuids(registry_.smallClients()));
}

TEST_F(Tiles, TheFloorHolderAndTheRegistryFillAtMostFourTiles) {
  joinSelf();
  Feed a = join("A");
  for (const char* id : {"B", "C", "D", "E"}) join(id);
  host_.displaying = a;
  // E joined last but, as floor holder, comes right after the publisher and is not repeated. B and
  // C fill the four places and D is left out.
  host_.floorFeed = registry_.clientWithUUID("E");
  EXPECT_EQ((std::vector<std::string>{"SELF", "E", "B", "C"}), uuids(registry_.smallClients()));
  // An offline floor holder without media is not listed.
  host_.floorFeed->participant->callState->online = 0;
  EXPECT_EQ((std::vector<std::string>{"SELF", "B", "C", "D"}), uuids(registry_.smallClients()));
}

TEST_F(Tiles, MembersBeingCalledTakeTheFreeTilesOfAVorlenMeeting) {
  joinSelf();
  Feed a = join("A");
  join("C", 1, 0, {{"callState", {{"ringing", 1}}}});
  host_.displaying = a;
  EXPECT_EQ((std::vector<std::string>{"SELF", "C"}), uuids(registry_.smallClients()));
  // Three online members and the publisher make four, so C, still ringing, loses its tile although
  // it joined before them.
  for (const char* id : {"B", "D", "E"}) join(id);
  EXPECT_EQ((std::vector<std::string>{"SELF", "B", "D", "E"}), uuids(registry_.smallClients()));
  // An MCU meeting lists nobody without media.
  host_.vorlen = false;
  EXPECT_EQ((std::vector<std::string>{"SELF"}), uuids(registry_.smallClients()));
}

TEST_F(Tiles, TheBridgeOwnProjectionsAndNamelessFeedsMakeNoTiles) {
  joinSelf();
  Feed a = join("A");
  host_.displaying = a;
  Feed bridge = join("freeswitch");
  Feed own = join("P");
  own->projectorBySelf = true;
  // The participant is online and has a uuid, but the feed's own is left unset, and that keeps it
  // out.
  Feed nameless = std::make_shared<QMFeedClient>();
  nameless->participant = std::make_shared<QMParticipant>(member("x", 1, 1));
  registry_.addClient(nameless);
  // Holding the floor is no way round the exclusion, for the bridge or for an own projection.
  host_.floorFeed = bridge;
  EXPECT_EQ((std::vector<std::string>{"SELF"}), uuids(registry_.smallClients()));
  host_.floorFeed = own;
  EXPECT_EQ((std::vector<std::string>{"SELF"}), uuids(registry_.smallClients()));
  EXPECT_EQ("A", registry_.defaultClient()->uuid);
}

TEST_F(Tiles, TheFloorHolderCountsOnlyWhenPresentAndNotTheLocalUser) {
  Feed self = joinSelf();
  Feed f = join("F");
  host_.floorFeed = f;
  EXPECT_EQ(f, registry_.floorChangeClient());
  host_.floorFeed = self;
  EXPECT_FALSE(registry_.floorChangeClient());
  host_.floorFeed = join("freeswitch");
  EXPECT_FALSE(registry_.floorChangeClient());
  // F was accepted above, so this flag alone turns it away. It is taken back before F goes
  // offline, to test each cause by itself.
  f->projectorBySelf = true;
  host_.floorFeed = f;
  EXPECT_FALSE(registry_.floorChangeClient());
  f->projectorBySelf = false;
  f->participant->callState->online = 0;
  EXPECT_FALSE(registry_.floorChangeClient());

  // The reset has to reach the publisher's feed as well as the member's.
  f->floorChange = self->floorChange = true;
  registry_.resetFloorChangeToDefault();
  EXPECT_FALSE(f->floorChange);
  EXPECT_FALSE(self->floorChange);
}

TEST_F(Tiles, TheLocalShareIsPreferredAndARemoteShareNeedsMedia) {
  Feed self = joinSelf();
  Feed local = std::make_shared<QMFeedClient>();
  local->uuid = "screen-SELF";
  local->isPublisher = true;
  registry_.addClient(local);
  EXPECT_FALSE(registry_.shareScreenLocalClient());  // no stream yet
  // initStream() is not called, so the stream has no tracks. That is enough for the local share,
  // while the remote share below, built the same way, is refused.
  local->setMediaStream(qmrtc::QMRTCMediaStream::initWithMediaDictionary({{"screen", true}}, {}));
  EXPECT_EQ(local, registry_.shareScreenLocalClient());

  Feed remote = std::make_shared<QMFeedClient>();
  remote->uuid = "screen-A";
  remote->setMediaStream(qmrtc::QMRTCMediaStream::initWithMediaDictionary({{"screen", true}}, {}));
  registry_.addClient(remote);
  host_.remoteShare = remote;
  EXPECT_FALSE(registry_.shareScreenRemoteClient());  // a stream without media
  EXPECT_EQ(local, registry_.sharedFeed());
  registry_.removeClient(local);
  EXPECT_FALSE(registry_.sharedFeed());
}

class Projection : public Tiles {
 protected:
  // A member of the projection: sends (2) or receives (1) the screen; its
  // audio leg (a person's cell phone, a room's extension) open or not.
  Feed projector(const std::string& uuid, int64_t type, int64_t screen, bool audio) {
    // A closed leg is written as -1, and the leg of the other kind is left unset.
    const char* leg = type == 2 ? "extension" : "cellphone";
    return join(uuid, type, 1, {{"callState", {{"multiScreen", screen}, {leg, audio ? 1 : -1}}}});
  }
};

TEST_F(Projection, TellsWhoReceivesTheScreenAndWhoseAudioIsOpen) {
  Feed self = joinSelf();
  self->participant->callState->multiScreen = 2;
  Feed r1 = projector("R1", 2, 1, true);
  Feed p1 = projector("P1", 1, 0, false);
  Feed r2 = projector("R2", 2, 0, false);
  Feed p2 = projector("P2", 1, 1, true);
  // The two flags are set against the call state. P2 still counts as receiving because its
  // multiScreen is 1, and P1 as not receiving because its is 0.
  p2->isMultiScreenReceive = false;
  p1->isMultiScreenSender = true;
  // Its values would put it in both the receiving and the open-audio list, so its absence shows
  // that the bridge is filtered out.
  Feed bridge = projector("freeswitch", 1, 1, true);

  EXPECT_EQ((std::vector<std::string>{"R1", "P2"}),
            uuids(registry_.screenReceiveOtheMembersForMultiProjector()));
  EXPECT_EQ((std::vector<std::string>{"P1", "R2"}),
            uuids(registry_.noRecvShareMemberForMultiProjector()));
  EXPECT_EQ((std::vector<std::string>{"R2"}),
            uuids(registry_.noRecvShareMemberOfRoomForMultiProjector()));
  EXPECT_EQ((std::vector<std::string>{"R1", "P2"}),
            uuids(registry_.audioOnlineMembersForMultiProjectorWithSelf(false)));
  // The local user's audio is not open: left out unless asked for.
  EXPECT_EQ("P1,R2", registry_.audioOfflineUuidsForMultiProjectorWithSelf(false));
  EXPECT_EQ("SELF,P1,R2", registry_.audioOfflineUuidsForMultiProjectorWithSelf(true));
  self->participant->callState->cellphone = 1;
  EXPECT_EQ((std::vector<std::string>{"SELF", "R1", "P2"}),
            uuids(registry_.audioOnlineMembersForMultiProjectorWithSelf(true)));
  // SELF, R1 and P2 belong by a multiScreen above 0, P1 by its sender flag alone. R2 has neither.
  EXPECT_EQ((std::vector<std::string>{"SELF", "R1", "P1", "P2"}),
            uuids(registry_.participantsWithMultiProjector()));
  EXPECT_FALSE(registry_.isOnlyPersonCallNotOnlineForMultiProjector());
  // R2 was the one room with closed audio. Once it is open, P1, a person, is the only one left,
  // and the answer turns true.
  r2->participant->callState->extension = 1;
  EXPECT_TRUE(registry_.isOnlyPersonCallNotOnlineForMultiProjector());
  EXPECT_EQ("P1", registry_.audioOfflineUuidsForMultiProjectorWithSelf(true));
  p1->participant->callState->cellphone = 1;
  EXPECT_EQ("", registry_.audioOfflineUuidsForMultiProjectorWithSelf(true));
}

TEST_F(Projection, PeopleOnlyCountAsAllCalledWhateverTheirAudio) {
  joinSelf();
  projector("P1", 1, 1, false);
  projector("P2", 1, 0, true);
  // Without a room the answer is true, though P2's audio is open and P1's is closed.
  EXPECT_TRUE(registry_.isOnlyPersonCallNotOnlineForMultiProjector());
  host_.receiving = true;
  EXPECT_FALSE(registry_.isEnterMultiProjectorFromSender());
  host_.receiving = false;
  EXPECT_TRUE(registry_.isEnterMultiProjectorFromSender());
}

TEST_F(Projection, TheViewerListPutsTheSharersFeedFirstAndOnlyOnce) {
  Feed self = joinSelf();
  self->participant->callState->multiScreen = 1;
  projector("R1", 2, 1, true);
  Feed owner = projector("O", 1, 1, true);
  projector("P1", 1, 0, true);
  EXPECT_EQ((std::vector<std::string>{"SELF", "R1", "O"}),
            uuids(registry_.participantsWithMultiProjectorViewerList()));

  Feed share = std::make_shared<QMFeedClient>();
  // Nothing but this uuid ties the share to O. O moves from last place to first, and the share's
  // own feed is not listed.
  share->uuid = "screen-O";
  share->isPublisher = true;
  share->setMediaStream(qmrtc::QMRTCMediaStream::initWithMediaDictionary({{"screen", true}}, {}));
  registry_.addClient(share);
  EXPECT_EQ((std::vector<std::string>{"O", "SELF", "R1"}),
            uuids(registry_.participantsWithMultiProjectorViewerList()));
}

}  // namespace
