// The feed registry: the member-list merge, registration and its
// notifications (posted with the lock released), removal, lookups, the
// member-list queries and the privileges.
#include "qmconference/qmconferenceregistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "foundation/notification.h"
#include "foundationtest/run_loop.h"
#include "nimbotest/eventually.h"
#include "qmconference/qmfeedsuserinfo.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmsdk/qmavatorimageutils.h"
#include "qmsdk/qmimagecache.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdktest/sdk_log.h"
#include "registrydoubles/registry_fixture.h"

namespace {

using registrydoubles::Feed;
using registrydoubles::Feeds;
using registrydoubles::member;
using registrydoubles::uuids;

// What one observer saw of the registry's notifications.
struct Observed {
  // Holds both observed names in the order they were posted, so comparing the whole vector also
  // proves that nothing extra arrived. It can grow longer than `clients`, because a remove-all
  // post adds a name and no client text.
  std::vector<std::string> names;
  // The "clients" of each "MeetingMemberUpdate", or "none" without them.
  std::vector<std::string> clients;
};

// Listens to the process-wide notification center for the registry's two notifications, so a test
// can call `registry_` and then compare `observed_` with what it expects. Tests that register
// feeds as setup assign `observed_ = {}` before the step they measure.
class FeedRegistry : public registrydoubles::RegistryFixture {
 protected:
  // `delegate_` and `observed_` have already been initialized when this body runs, since members
  // are constructed before it. The observers capture `this`, which ties them to the fixture's
  // lifetime.
  FeedRegistry() {
    host_.eventDelegate = delegate_;
    auto& center = foundation::NotificationCenter::defaultCenter();
    for (const char* name : {qmnotify::kMeetingMemberUpdate, qmnotify::kMeetingMemberRemoveAll}) {
      center.addObserver(this, name, [this](const foundation::Notification& n) {
        // The center is shared, so a post counts only if its object is this fixture's host.
        if (n.object != &host_) return;
        observed_.names.push_back(n.name);
        if (n.name != qmnotify::kMeetingMemberUpdate) return;
        auto feeds = QMFeedsUserInfo::feeds(n, QMFeedsUserInfo::kClientsKey);
        // "none" and "[]" are different results: the first means the post carried no client list,
        // the second that it carried an empty one.
        std::string text = feeds ? "[" : "none";
        if (feeds) {
          // The text starts as "[" with size 1, so the first uuid gets no comma. Feeds A and B
          // give "[A" and then "[A,B".
          for (const Feed& f : *feeds) text += (text.size() > 1 ? "," : "") + f->uuid;
          text += "]";
        }
        observed_.clients.push_back(text);
      });
    }
  }
  // Unsubscribes before `observed_` and `delegate_` are destroyed; a later post would otherwise
  // run a callback on a dead fixture.
  ~FeedRegistry() override { foundation::NotificationCenter::defaultCenter().removeObserver(this); }

  // Makes a feed that has a uuid but no participant record and is not yet registered. Tests that
  // need a record attach one themselves.
  Feed feed(const std::string& uuid) {
    auto f = std::make_shared<QMFeedClient>();
    f->uuid = uuid;
    return f;
  }

  std::shared_ptr<registrydoubles::RecordingDelegate> delegate_ =
      std::make_shared<registrydoubles::RecordingDelegate>();
  Observed observed_;
};

// One list yields one post naming all the added feeds, not one post per member. B arrives with
// online 0, so it is registered and posted but missing from the delegate's events.
TEST_F(FeedRegistry, MergesMembersIntoNewFeedsAndPostsTheAddedOnes) {
  registry_.addParticipants(
      nlohmann::json::array({member("A", 1, 1), member("B", 2, 0), member("C", 1, 1)}));
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), uuids(registry_.participants()));
  Feed a = registry_.clientWithUUID("A");
  ASSERT_TRUE(a);
  EXPECT_EQ("A-1", a->appointmentId.value_or(""));
  EXPECT_EQ("name A", a->display());
  EXPECT_TRUE(a->isOnline());
  EXPECT_FALSE(registry_.clientWithUUID("B")->isOnline());
  EXPECT_FALSE(host_.onlyPersonEnterRoom);
  EXPECT_EQ((std::vector<std::string>{qmnotify::kMeetingMemberUpdate}), observed_.names);
  EXPECT_EQ((std::vector<std::string>{"[A,B,C]"}), observed_.clients);
  // An external user's host hears of every online member.
  EXPECT_EQ((std::vector<std::string>{"A:0", "C:0"}), delegate_->events());

  // A second list updates the feeds in place and registers nothing new.
  registry_.addParticipants(nlohmann::json::array({member("B", 2, 1)}));
  EXPECT_TRUE(registry_.clientWithUUID("B")->isOnline());
  EXPECT_EQ(3u, registry_.participants().size());
  // Still 1, the post from the first list: an update in place does not post a member update.
  EXPECT_EQ(1u, observed_.names.size());
}

// A record the server sent without its meeting is of this meeting, so the
// member operations name it; a record's own meeting stays, and a meeting
// id that is no number is given to none.
TEST_F(FeedRegistry, ARecordWithoutItsMeetingTakesTheMeetingsId) {
  // Each row gives the host's meeting id, extra fields for the record and the id the participant
  // should end up with. An expected 0 stands for no id, through the `value_or(0)` below.
  const struct {
    const char* meeting;
    nlohmann::json extra;
    int64_t expected;
  } kRows[] = {
      {"770011", nlohmann::json::object(), 770011},
      {"770011", {{"appointmentId", 5}}, 5},
      {"A-1", nlohmann::json::object(), 0},
      {"", nlohmann::json::object(), 0},
  };
  int n = 0;
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.meeting);
    host_.appointment = std::string(row.meeting);
    // A new uuid per row makes each merge create a feed, so no id is left over from the row
    // before.
    const std::string uuid = "M" + std::to_string(++n);
    registry_.addParticipants(nlohmann::json::array({member(uuid, 1, 1, row.extra)}));
    Feed f = registry_.clientWithUUID(uuid);
    ASSERT_TRUE(f && f->participant);
    EXPECT_EQ(f->participant->appointmentId.value_or(0), row.expected);
  }
}

TEST_F(FeedRegistry, SkipsMembersItCannotKeepAndMergesTheRest) {
  registry_.addParticipants(nlohmann::json::array({
      42,
      "text",
      nullptr,
      nlohmann::json::array(),
      {{"memberType", 1}},                      // no uuid
      {{"memberUUID", ""}, {"memberType", 1}},  // empty uuid
      member("I", 3, 1, {{"email", "guest@example.com"}}),
      member("J", 3, 1, {{"email", ""}, {"cellPhone", "123"}}),
      {{"memberUUID", "K"}, {"memberType", "2"}, {"callState", "online"}},
      member("L", 1, 1, {{"memberPrivilege", 7}}),
  }));
  EXPECT_EQ((std::vector<std::string>{"J", "K", "L"}), uuids(registry_.participants()));
  // A number written as text still reads; a call state that is no
  // dictionary reads as none.
  EXPECT_TRUE(registry_.clientWithUUID("K")->isMeetingRoom());
  EXPECT_FALSE(registry_.clientWithUUID("K")->isOnline());

  // Not a list at all: nothing.
  registry_.addParticipants(nlohmann::json::object());
  registry_.addParticipants(nullptr);
  EXPECT_EQ(3u, registry_.participants().size());
}

// The first record creates feed A offline and the second, in the same list, turns it online and
// muted. The later values win, and the post names A once because only one feed was added.
TEST_F(FeedRegistry, ALaterRecordOfTheSameUuidInOneListMergesIntoTheFirstFeed) {
  registry_.addParticipants(nlohmann::json::array(
      {member("A", 1, 0), member("A", 1, 1, {{"callState", {{"mute", 1}}}})}));
  ASSERT_EQ(1u, registry_.participants().size());
  Feed a = registry_.clientWithUUID("A");
  EXPECT_TRUE(a->isOnline());
  EXPECT_TRUE(a->audioMuted());
  EXPECT_EQ((std::vector<std::string>{"[A]"}), observed_.clients);
}

// The server's call state overrides whatever mutes a remote feed had. Video is unmuted only in the
// row with hasVideo 1 and vmute 0; hasVideo 2 gives muted just as 0 does. Audio is muted for mute
// 1 but not for 0 or 2.
TEST_F(FeedRegistry, AlignsARemoteMembersMutesWithTheServer) {
  const struct {
    int64_t hasVideo, vmute, mute;
    bool videoMuted, audioMuted;
  } kRows[] = {
      {1, 0, 0, false, false},
      {0, 0, 1, true, true},   // no video: muted whatever vmute says
      {1, 1, 2, true, false},  // speaking counts as unmuted
      {2, 0, 0, true, false},
  };
  int n = 0;
  for (const auto& row : kRows) {
    const std::string uuid = "M" + std::to_string(n++);
    SCOPED_TRACE(uuid);
    Feed f = feed(uuid);
    f->participant = std::make_shared<QMParticipant>();
    // Both mutes start as the opposite of the expected result, so a merge that left them untouched
    // would fail in each row.
    f->setVideoMuted(!row.videoMuted);
    f->setAudioMuted(!row.audioMuted);
    registry_.addClient(f);
    registry_.addParticipant(member(
        uuid, 1, 1,
        {{"callState", {{"hasVideo", row.hasVideo}, {"vmute", row.vmute}, {"mute", row.mute}}}}));
    EXPECT_EQ(row.videoMuted, f->videoMuted());
    EXPECT_EQ(row.audioMuted, f->audioMuted());
  }
  // An offline record leaves the local mutes alone.
  Feed off = registry_.clientWithUUID("M0");
  // M0 ended the first row unmuted. Its hasVideo of 0 would mute the video in an online record, as
  // the second row shows, but this record is offline and the feed stays unmuted.
  registry_.addParticipant(member("M0", 1, 0, {{"callState", {{"hasVideo", 0}}}}));
  EXPECT_FALSE(off->videoMuted());
}

// The local user's own state takes precedence over a list that reports them offline, which would
// otherwise drop them from their own meeting.
TEST_F(FeedRegistry, AMemberListNeverMarksTheLocalUserOffline) {
  Feed self = registrydoubles::joinPublisher(registry_, host_);

  // The whole call state is refused, not just its online flag: mute arrives as 1 and the record
  // keeps 0.
  registry_.addParticipant(member("SELF", 1, 0, {{"callState", {{"mute", 1}}}}));
  EXPECT_TRUE(self->isOnline());
  EXPECT_EQ(0, self->participant->callState->mute);

  // Online reports are taken, and without local media the local user is muted.
  registry_.addParticipant(member("SELF", 1, 1, {{"callState", {{"ringing", 1}}}}));
  EXPECT_TRUE(self->isCalling());
  EXPECT_TRUE(self->videoMuted());
  EXPECT_TRUE(self->audioMuted());
  // SELF is the sole member online here, which sets the flag that stayed false when A and C were
  // online in the first test.
  EXPECT_TRUE(host_.onlyPersonEnterRoom);

  // Offline, the local user takes whatever the list says.
  self->participant->callState->online = 0;
  // The online flag was cleared directly on the record because a list cannot clear it. Now the
  // offline report is taken, and ringing goes from 1 back to 0.
  registry_.addParticipant(member("SELF", 1, 0, {{"callState", {{"ringing", 0}}}}));
  EXPECT_FALSE(self->isCalling());
}

// Both members are online and get registered, so the empty event list comes from the internal
// setting and not from a failed merge.
TEST_F(FeedRegistry, AnInternalUsersHostHearsOfNoMember) {
  host_.config->setIsQenInternal(true);
  registry_.addParticipants(nlohmann::json::array({member("A", 1, 1), member("R", 2, 1)}));
  EXPECT_TRUE(delegate_->events().empty());
  EXPECT_EQ(2u, registry_.participants().size());
}

// Merging an internal user's members starts photo loads. The host set here is a local port meant
// not to answer, so the load ends in the failure line whose text can be checked for the token.
TEST_F(FeedRegistry, AnInternalUsersMembersPhotosLoadWithoutTheTokenInAnyLine) {
  qmsdktest::SdkLog log;
  qmconferencetest::useTestSettings().writeAccessToken(std::string("tok-secret-17"));
  ASSERT_TRUE(QMAvatorImageUtils::setInternalPhotoHost("127.0.0.1:1"));
  host_.config->setIsQenInternal(true);
  registry_.addParticipants(nlohmann::json::array(
      {member("P", 1, 1, {{"empId", "E17"}}), member("R", 2, 1, {{"empId", "R17"}})}));
  const std::string shown = "https://127.0.0.1:1/qenwork_tfs/photo/E17.360x360.jpg not loaded";
  // The load finishes on its own time, so the test polls for up to 60 seconds until the failure
  // has been logged exactly once.
  EXPECT_TRUE(nimbotest::Eventually([&] { return log.count(shown) == 1; }, 60000));
  // The zero counts below prove something only once pending log output has arrived, so this has to
  // come before them.
  ASSERT_TRUE(log.settle());
  EXPECT_EQ(0u, log.count("tok-secret-17"));
  EXPECT_EQ(0u, log.count("R17"));  // rooms have no photo
  const auto url = QMAvatorImageUtils::photoURL("E17", "tok-secret-17");
  ASSERT_TRUE(url);
  // A failed load must leave no entry under the photo's address, or later lookups would find an
  // image that never arrived.
  EXPECT_FALSE(QMImageCache::sharedImageCache().imageDoesExist(*url));
  // The photo host and the token live outside the fixture, so both are reset for the tests that
  // follow.
  QMAvatorImageUtils::setInternalPhotoHost("");
  qmconferencetest::useTestSettings().writeAccessToken(std::nullopt);
}

// The first feed registered under a uuid wins, and duplicates and nulls are dropped. The first
// call posts "[A]". The second adds nothing yet posts "[]", and the call with an empty list posts
// nothing at all.
TEST_F(FeedRegistry, RegistersEachUuidOnceAndStillPostsWhatWasAdded) {
  Feed a = feed("A");
  registry_.addClients({a, feed("A"), nullptr});
  registry_.addClients({feed("A")});
  registry_.addClients({});
  EXPECT_EQ(1u, registry_.participants().size());
  // Compares pointers, not uuids: the feed kept is the first one, not a later one with an equal
  // uuid.
  EXPECT_EQ(a, registry_.clientWithUUID("A"));
  EXPECT_EQ((std::vector<std::string>{"[A]", "[]"}), observed_.clients);

  // A share with its owner's record announces itself; one without does not.
  Feed share = feed("screen-A");
  // The share and its owner point at one and the same record. The feed named content gets none, so
  // of the two only screen-A produces a message.
  share->participant = a->participant = std::make_shared<QMParticipant>();
  registry_.addClients({share, feed("content")});
  EXPECT_EQ(1u, services_.count("generateScreenShareMessage"));
  EXPECT_EQ("screen-A", services_.last("generateScreenShareMessage").feeds.at(0)->uuid);
}

// An observer may wait for another thread that needs the registry. If the post were made under the
// lock, that thread could not finish its lookup while the observer waited for it.
TEST_F(FeedRegistry, PostsWithTheLockReleasedSoObserversMayTakeItFromAnotherThread) {
  Feed seen;
  // The address of `seen` serves as the observer's identity. The callback captures locals by
  // reference, so it is removed before the test returns.
  foundation::NotificationCenter::defaultCenter().addObserver(
      &seen, qmnotify::kMeetingMemberUpdate, [&](const foundation::Notification&) {
        // The layout's thread looks the feed up while the poster waits for it.
        auto lookup = std::async(std::launch::async, [&] { return registry_.clientWithUUID("A"); });
        if (lookup.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
          seen = lookup.get();
        }
      });
  registry_.addClient(feed("A"));
  foundation::NotificationCenter::defaultCenter().removeObserver(&seen);
  ASSERT_TRUE(seen);
  EXPECT_EQ("A", seen->uuid);
}

// Keeping the user info alive does not keep the feeds readable. Observers that need a feed later
// must take it during the callback.
TEST_F(FeedRegistry, TheFeedsOfANotificationReadOnlyDuringItsPost) {
  std::shared_ptr<const foundation::UserInfo> kept;
  foundation::NotificationCenter::defaultCenter().addObserver(
      &kept, qmnotify::kMeetingMemberUpdate,
      [&](const foundation::Notification& n) { kept = n.userInfo; });
  registry_.addClient(feed("A"));
  foundation::NotificationCenter::defaultCenter().removeObserver(&kept);
  ASSERT_TRUE(kept);
  // Carries the same name, object and user info as the real post, so the only difference is that
  // the post has ended.
  foundation::Notification late{qmnotify::kMeetingMemberUpdate, &host_, kept};
  EXPECT_FALSE(QMFeedsUserInfo::feeds(late, QMFeedsUserInfo::kClientsKey));
  EXPECT_FALSE(QMFeedsUserInfo::client(late));
}

TEST_F(FeedRegistry, RemovesClosesAndForgetsTheMixedFeed) {
  Feed mixed = feed("x_participant_for_client_mixing");
  Feed share = feed("screen-A");
  Feed a = feed("A");
  registry_.addClients({a, share, mixed});
  host_.mixedFeed = mixed;
  a->isLocked = true;
  a->isReceiveVideoByClient = true;
  // Discards the post made by the registrations above, leaving only what the removals cause.
  observed_ = {};

  registry_.removeClient(a);
  registry_.removeClient(nullptr);
  EXPECT_FALSE(a->isLocked);
  EXPECT_FALSE(a->isReceiveVideoByClient);
  EXPECT_FALSE(registry_.isClientExists("A"));
  // Exactly one post for two calls: removing a null feed posts nothing. The text is "none" because
  // a removal carries no client list.
  EXPECT_EQ((std::vector<std::string>{"none"}), observed_.clients);

  registry_.removeClient(share);
  // The count is a total, so it also shows that removing A, which is no share, sent no stop
  // message.
  EXPECT_EQ(1u, services_.count("generateStopShareMessage"));
  registry_.removeClient(mixed);
  // The host holds its own pointer to the mixed feed, which would keep a removed feed in use if
  // the registry did not clear it.
  EXPECT_FALSE(host_.mixedFeed);
  EXPECT_TRUE(registry_.participants().empty());
}

// Each of the two feeds posts its own update before the single remove-all post, so observers see
// the removals first and the summary last. The host's publisher pointer is cleared too.
TEST_F(FeedRegistry, RemovingAllStopsTheShareRemovesEachFeedAndForgetsThePublisher) {
  registry_.addParticipants(nlohmann::json::array({member("A", 1, 1), member("B", 1, 1)}));
  host_.publisherFeed = registry_.clientWithUUID("A");
  observed_ = {};
  registry_.removeAllClient();
  EXPECT_EQ(1, host_.stopShareCalls);
  EXPECT_TRUE(registry_.participants().empty());
  EXPECT_FALSE(registry_.clientWithUUID("A"));
  EXPECT_FALSE(host_.publisherFeed);
  EXPECT_EQ(
      (std::vector<std::string>{qmnotify::kMeetingMemberUpdate, qmnotify::kMeetingMemberUpdate,
                                qmnotify::kMeetingMemberRemoveAll}),
      observed_.names);
  EXPECT_EQ((std::vector<std::string>{"small"}), layout_->calls());
}

// Closing differs from removing: the lock flag is cleared, but the feed stays registered. Closing
// a missing uuid or a null feed is allowed and changes nothing.
TEST_F(FeedRegistry, ClosingThePublisherClosesItAndKeepsEveryFeedRegistered) {
  Feed self = feed("SELF");
  self->isPublisher = true;
  self->isLocked = true;
  Feed other = feed("B");
  registry_.addClients({self, other});
  registry_.closeClient(self);
  registry_.closeClientWithUUID("B");  // no stream, no connection: nothing
  registry_.closeClientWithUUID(std::nullopt);
  registry_.closeClient(nullptr);
  EXPECT_FALSE(self->isLocked);
  EXPECT_EQ(2u, registry_.participants().size());
}

// The field that identifies a member depends on the member type: empId for type 1, roomId for type
// 2, phones for type 3. Type 4 matches nothing, even with P's empId.
TEST_F(FeedRegistry, FindsMembersByTheirKindsIdentity) {
  auto record = [](nlohmann::json m) { return QMParticipant(m); };
  registry_.addParticipants(nlohmann::json::array({
      member("P", 1, 1, {{"empId", "E1"}}),
      member("R", 2, 1, {{"roomId", "R9"}, {"empId", "R9"}}),
      member("I1", 3, 1, {{"cellPhone", "555"}}),
      member("I2", 3, 1, {{"cellPhone", "777"}, {"extensionPhone", "12"}}),
  }));
  const struct {
    nlohmann::json record;
    const char* found;
  } kRows[] = {
      {{{"memberType", 1}, {"empId", "E1"}}, "P"},
      {{{"memberType", 1}, {"empId", "E2"}}, ""},
      {{{"memberType", 2}, {"roomId", "R9"}}, "R"},
      {{{"memberType", 1}, {"roomId", "R9"}}, ""},  // kinds must agree
      {{{"memberType", 3}, {"email", ""}, {"cellPhone", "555"}}, "I1"},
      {{{"memberType", 3}, {"extensionPhone", "12"}}, "I2"},
      {{{"memberType", 3}, {"cellPhone", "999"}}, ""},
      {{{"memberType", 4}, {"empId", "E1"}}, ""},
      {nlohmann::json::object(), ""},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.record.dump());
    Feed f = registry_.isParticipantExists(record(row.record));
    // An empty expected uuid stands for no match.
    EXPECT_EQ(row.found, f ? f->uuid : std::string());
  }
  EXPECT_EQ("R", registry_.clientWithRoomId("R9")->uuid);
  // E1 is P's empId, and the room lookup must not match it. Likewise, a uuid is no stream id in
  // the line after.
  EXPECT_FALSE(registry_.clientWithRoomId("E1"));
  EXPECT_FALSE(registry_.clientWithStreamId("P"));
}

// One equal number is enough. The second lookup has cell phone 999 against I2's 777, but extension
// 12 agrees, so I2 is found.
TEST_F(FeedRegistry, InviteesWithEqualCellPhonesOrExtensionsAreTheSameMember) {
  registry_.addParticipants(nlohmann::json::array({
      member("I1", 3, 1, {{"cellPhone", "555"}, {"extensionPhone", "1"}}),
      member("I2", 3, 1, {{"cellPhone", "777"}, {"extensionPhone", "12"}}),
  }));
  Feed byCell = registry_.isParticipantExists(
      QMParticipant({{"memberType", 3}, {"email", ""}, {"cellPhone", "555"}}));
  ASSERT_TRUE(byCell);
  EXPECT_EQ("I1", byCell->uuid);
  // Different cell phones and equal extensions.
  Feed byExtension = registry_.isParticipantExists(
      QMParticipant({{"memberType", 3}, {"cellPhone", "999"}, {"extensionPhone", "12"}}));
  ASSERT_TRUE(byExtension);
  EXPECT_EQ("I2", byExtension->uuid);
}

// Rooms go to the front one by one while people are appended. P1, R1, P2, R2 therefore becomes R2,
// R1, P1, P2. The full member list keeps the order of registration.
TEST_F(FeedRegistry, OnlineListsPutRoomsFirstInReverseOrder) {
  registry_.addParticipants(
      nlohmann::json::array({member("P1", 1, 1), member("R1", 2, 1), member("P2", 1, 1),
                             member("R2", 2, 1), member("P3", 1, 0), member("R3", 2, 0)}));
  Feed bridge = feed("freeswitch");
  // The bridge and the share both carry an online type 1 record, so they would appear among the
  // people if the lists did not leave them out.
  bridge->participant = std::make_shared<QMParticipant>(member("freeswitch", 1, 1));
  Feed share = feed("screen-P1");
  share->participant = bridge->participant;
  registry_.addClients({bridge, share});
  EXPECT_EQ((std::vector<std::string>{"R2", "R1", "P1", "P2"}),
            uuids(registry_.participantsWithOnline(true)));
  EXPECT_EQ((std::vector<std::string>{"R3", "P3"}), uuids(registry_.participantsWithOnline(false)));
  EXPECT_EQ((std::vector<std::string>{"P1", "R1", "P2", "R2", "P3", "R3"}),
            uuids(registry_.memberList()));
  EXPECT_EQ((std::vector<std::string>{"R3"}), uuids(registry_.offlineRooms()));
  // R3 is still offline, but a ringing room is already being called and no longer counts as an
  // offline room.
  registry_.clientWithUUID("R3")->participant->callState->ringing = 1;
  EXPECT_TRUE(registry_.offlineRooms().empty());
}

// Neither the offline member B nor the online bridge counts as company. Only when B's record turns
// online does the answer change.
TEST_F(FeedRegistry, TheLocalUserIsAloneUntilAnotherMemberIsOnline) {
  registry_.addParticipants(nlohmann::json::array({member("SELF", 1, 1), member("B", 1, 0)}));
  host_.publisherFeed = registry_.clientWithUUID("SELF");
  Feed bridge = feed("freeswitch");
  bridge->participant = std::make_shared<QMParticipant>(member("freeswitch", 1, 1));
  registry_.addClient(bridge);
  EXPECT_TRUE(registry_.isSelfInMeeting());
  registry_.addParticipant(member("B", 1, 1));
  EXPECT_FALSE(registry_.isSelfInMeeting());
}

// The first row is the one case that gives true. Each other row flips a single condition of it, so
// each condition is shown to matter by itself.
TEST_F(FeedRegistry, TheHostIsAwayOnlyWhenTheMeetingWaitsForHimAndThisUserIsNotHost) {
  const struct {
    bool hostOpen, master, present, away;
  } kRows[] = {{true, false, false, true},
               {false, false, false, false},
               {true, true, false, false},
               {true, false, true, false}};
  for (const auto& row : kRows) {
    host_.config->setIsMeetingHostOpen(row.hostOpen);
    host_.master = row.master;
    host_.masterPresent = row.present;
    EXPECT_EQ(row.away, registry_.isMasterNotInMeeting());
  }
}

// A starts with an empty privilege dictionary and B with none, which decides who receives the copy
// at the end. Until then the messages change only the meeting's own privilege.
TEST_F(FeedRegistry, CopiesMeetingPrivilegesIntoMembersAndTakesOneRightPerMessage) {
  registry_.addParticipants(nlohmann::json::array(
      {member("A", 1, 1, {{"memberPrivilege", nlohmann::json::object()}}), member("B", 1, 1)}));
  registry_.updateMeetingMemberPrivilege();  // no meeting privilege yet: nothing
  host_.privilege = std::make_shared<QMSDKMeetingPrivilege>();
  // Only share is taken, although chat comes first in the key order of the JSON object. The choice
  // follows a fixed precedence, not the order of the message.
  registry_.updateAppointmentPrivilege({{"share", true}, {"chat", true}});
  EXPECT_TRUE(host_.privilege->share);
  EXPECT_FALSE(host_.privilege->chat);
  // A right may arrive as the number 1, and an unknown key beside it does not get in the way.
  registry_.updateAppointmentPrivilege({{"chat", 1}, {"other", true}});
  EXPECT_TRUE(host_.privilege->chat);
  registry_.updateAppointmentPrivilege({{"unAudioMute", true}, {"share", false}});
  EXPECT_TRUE(host_.privilege->unAudioMute);
  // The message also said share false, but its one right went to unAudioMute, so share keeps its
  // earlier value.
  EXPECT_TRUE(host_.privilege->share);
  registry_.updateAppointmentPrivilege({{"other", true}});
  registry_.updateAppointmentPrivilege(nlohmann::json::array());

  registry_.updateMeetingMemberPrivilege();
  const auto& a = *registry_.clientWithUUID("A")->participant->memberPrivilege;
  EXPECT_TRUE(a.share);
  EXPECT_TRUE(a.unAudioMute);
  EXPECT_FALSE(a.unVideoMute);
  // The copy fills privileges that exist and creates none, so B still has no privilege object.
  EXPECT_FALSE(registry_.clientWithUUID("B")->participant->memberPrivilege);
}

// B is found with an empty list because the host is displaying it. C is neither listed nor
// displayed, so the answer is false.
TEST_F(FeedRegistry, TheMainViewCountsAsListed) {
  registry_.addClients({feed("A"), feed("B")});
  host_.displaying = registry_.clientWithUUID("B");
  EXPECT_TRUE(registry_.isMemberInList({registry_.clientWithUUID("A")}, "A"));
  EXPECT_TRUE(registry_.isMemberInList({}, "B"));
  EXPECT_FALSE(registry_.isMemberInList({registry_.clientWithUUID("A")}, "C"));
}

}  // namespace
