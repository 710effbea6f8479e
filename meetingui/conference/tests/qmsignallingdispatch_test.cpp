// The service as the signal channel's delegate: envelopes as the channel
// delivers them, the server's requests, status messages by event id and the
// member handlers they lead to and the two balances on the moved clock (the
// trip through the channel is in loopback/qmsignallingchannel_test.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmnotificationnames.h"
#include "registrydoubles/dispatch_fixture.h"
#include "registrydoubles/registry_host.h"

namespace signalling_dispatch_test {

using nlohmann::json;
using registrydoubles::member;
using std::chrono::milliseconds;
using Feed = QMConferenceService::Feed;

using Notes = registrydoubles::DispatchNotes;
using Options = registrydoubles::DispatchOptions;

// make() sets up the meeting, and a loop that calls it again starts with fresh counters, so its
// rows can expect exact counts. The members A and B and the room R are there from the start, with
// SELF as the user.
class Dispatch : public registrydoubles::DispatchFixture {};

// ---- The tables

TEST_F(Dispatch, KnowsTenRequestTypesAndTheListedEventIdsOnly) {
  EXPECT_EQ(10u, QMConferenceService::signallingRequestTypeCount());
  // 0 to 11, 20 to 22, 25 to 35, 200 and 201.
  EXPECT_EQ(12u + 3u + 11u + 2u, QMConferenceService::signallingStatusEventCount());

  make();
  // The ids sit in the gaps and at the edges of the listed ranges: 12 and 19 next to 0 to 11 and
  // 20 to 22, 24 and 36 around 25 to 35, 199 and 202 around 200 and 201.
  for (int64_t id : {12, 15, 19, 23, 24, 36, 150, 199, 202, 5000, -1}) {
    // The body would add N and take A offline, so an id handled by mistake shows up in the feeds
    // as well as in the notes.
    status(id, "A",
           {{"memberList", json::array({member("N", 1, 1)})}, {"callState", {{"online", 0}}}});
  }
  // The type begins like the known appointment requests and carries the lock flag, so a match on
  // the prefix alone would lock the meeting.
  request("appointmentsomethingelse", {{"appointmentLockFlag", true}});
  EXPECT_TRUE(notes.seen().empty());
  EXPECT_TRUE(delegate->events().empty());
  EXPECT_TRUE(services->calls().empty());
  EXPECT_EQ(nullptr, feed("N"));
  EXPECT_TRUE(feed("A")->isOnline());
  EXPECT_FALSE(service->meetingPrivilege() && service->meetingPrivilege()->isLocked);
}

// ---- Server requests

TEST_F(Dispatch, LockFlagHostsAndHostOnlineFollowTheirRequests) {
  make(Options{false, true, 0, true});
  service->setMeetingPrivilege(std::make_shared<QMSDKMeetingPrivilege>());
  request("appointmentlocknotify", {{"appointmentLockFlag", true}});
  EXPECT_TRUE(service->meetingPrivilege()->isLocked);
  EXPECT_EQ(1u, notes.count(qmnotify::kUpdateMeetingLockFlag));

  const json host = {{"memberUUID", "A"}, {"displayName", "name A"}};
  request("appointmentmastersetnotify", {{"masterMemberInfo", host}});
  // An entry without memberUUID changes nothing: the list keeps the one host, and the two updates
  // counted at the end are one set and one recycle.
  request("appointmentmastersetnotify", {{"masterMemberInfo", {{"displayName", "no uuid"}}}});
  EXPECT_EQ(json::array({host}), service->masterMemberList());
  EXPECT_EQ("A", Notes::text(notes.last(qmnotify::kMeetingMasterUpdate), "masterMemberUuid"));
  EXPECT_EQ(1, Notes::flag(notes.last(qmnotify::kMeetingMasterUpdate), "isAdd"));
  EXPECT_TRUE(service->memberIsMaster("A"));
  request("appointmentmasterrecyclenotify", {{"masterMemberInfo", host}});
  EXPECT_EQ(json::array(), service->masterMemberList());
  EXPECT_EQ(0, Notes::flag(notes.last(qmnotify::kMeetingMasterUpdate), "isAdd"));
  EXPECT_EQ(2u, notes.count(qmnotify::kMeetingMasterUpdate));

  // The first broadcast clears the main view for the automatic choice; the
  // second finds the host already seen.
  service->setDisplayingClient(feed("B"));
  request("masteronlinebroadcast", json::object());
  EXPECT_TRUE(service->masterInMeeting());
  // The choice is kept now because the next line puts B back in the main view. It is compared with
  // B at the end, to prove that the first broadcast did move the view.
  const Feed chosen = service->displayingClient();
  service->setDisplayingClient(feed("B"));
  request("masteronlinebroadcast", json::object());
  EXPECT_EQ(feed("B"), service->displayingClient());
  EXPECT_NE(feed("B"), chosen);

  // The confirm requests switch the user's own host role, while the notify requests above edit the
  // list of hosts.
  request("appointmentmastersetconfirm", json::object());
  EXPECT_TRUE(service->isMaster());
  request("appointmentmasterrecycleconfirm", json::object());
  EXPECT_FALSE(service->isMaster());
}

TEST_F(Dispatch, OneMembersPrivilegesPromptWithTheLastGrantedKeyUnlessTheUserIsAHost) {
  make();
  // The lookup returns the key inside the text, so the prompt shows which key was picked. The
  // request grants unAudioMute and share and refuses unVideoMute; that makes one prompt, not two,
  // with the text of share, the later grant.
  QMSetBundleTextLookup([](const std::string& key) { return "text of " + key; });
  request("memberprivilegenotify",
          {{"memberUUID", "SELF"},
           {"memberPrivilege", {{"unAudioMute", true}, {"unVideoMute", false}, {"share", true}}}});
  ASSERT_TRUE(self->participant->memberPrivilege);
  EXPECT_TRUE(self->participant->memberPrivilege->unAudioMute);
  EXPECT_FALSE(self->participant->memberPrivilege->unVideoMute);
  EXPECT_TRUE(self->participant->memberPrivilege->share);
  ASSERT_EQ(1u, services->count("generateCustomMessage"));
  EXPECT_EQ("text of MEMBER_PRIVILEGR_ALLOW_SHARE",
            services->last("generateCustomMessage").args["text"]);

  // A value that is no boolean leaves the old one; a revoke prompts nothing.
  request("memberprivilegenotify",
          {{"memberUUID", "SELF"}, {"memberPrivilege", {{"share", "no"}, {"unAudioMute", false}}}});
  EXPECT_TRUE(self->participant->memberPrivilege->share);
  EXPECT_FALSE(self->participant->memberPrivilege->unAudioMute);
  EXPECT_EQ(1u, services->count("generateCustomMessage"));

  // Another member's grant, and the host's own, prompt nothing.
  request("memberprivilegenotify", {{"memberUUID", "A"}, {"memberPrivilege", {{"share", true}}}});
  EXPECT_TRUE(feed("A")->participant->memberPrivilege->share);
  // A place in the host list is enough to hold the prompt back; the grant itself is still stored.
  service->setMasterMemberList(json::array({{{"memberUUID", "SELF"}}}));
  request("memberprivilegenotify",
          {{"memberUUID", "SELF"}, {"memberPrivilege", {{"unVideoMute", true}}}});
  EXPECT_TRUE(self->participant->memberPrivilege->unVideoMute);
  EXPECT_EQ(1u, services->count("generateCustomMessage"));

  // The host's list takes only the keys each entry has.
  request("appointmentmastersetconfirm",
          {{"memberPrivilegeList", json::array({{{"memberUUID", "A"}, {"unAudioMute", true}},
                                                {{"memberUUID", "GONE"}, {"share", true}},
                                                "not a dictionary"})}});
  // A's entry has unAudioMute alone, so share stays true from the earlier grant. The entry for
  // GONE, who has no feed, and the plain text are passed over, and the user still becomes host.
  EXPECT_TRUE(feed("A")->participant->memberPrivilege->unAudioMute);
  EXPECT_TRUE(feed("A")->participant->memberPrivilege->share);
  EXPECT_TRUE(service->isMaster());
}

// Operation types of one member pile up in the order they come, joined by a comma, while applyTime
// takes the newest value: after unmute and then share the feed holds "unmute,share" and the time
// of the share request. GONE has no feed, so that request leaves no note.
TEST_F(Dispatch, PermissionRequestsJoinTheirOperationTypes) {
  make();
  request("permissionapplymasternotify",
          {{"memberUUID", "A"}, {"applyTime", 1700000000123LL}, {"operationType", "unmute"}});
  request("permissionapplymasternotify",
          {{"memberUUID", "A"}, {"applyTime", 1700000000456LL}, {"operationType", "share"}});
  request("permissionapplymasternotify", {{"memberUUID", "GONE"}, {"operationType", "x"}});
  EXPECT_EQ(std::optional<std::string>("unmute,share"), feed("A")->operationType);
  EXPECT_EQ(1700000000456LL, feed("A")->applyTime);
  EXPECT_EQ((std::vector<std::string>{"MeetingPermissionRequest:A", "MeetingPermissionRequest:A"}),
            notes.seen());
}

// ---- Status messages beyond the members

TEST_F(Dispatch, SummaryStartAndStopPostUnlessTheUserStartedOrStoppedIt) {
  make();
  status(26, "", {{"lang", "en"}});
  EXPECT_TRUE(notes.seen().empty());  // the module is not shown
  QMConferenceStateWriter(*service).setIsShowMeetingSummaryModule(true);
  // The by-self flag swallows one start: the state and the language are taken over, no note is
  // posted and the flag is cleared. The next 26 therefore posts.
  service->setStartMeetingNoteBySelf(true);
  status(26, "", {{"lang", "en"}});
  EXPECT_TRUE(service->summary().isOpenSummary);
  EXPECT_EQ(std::optional<std::string>("en"), service->summary().summaryLanguage);
  EXPECT_FALSE(service->startMeetingNoteBySelf());
  EXPECT_TRUE(notes.seen().empty());
  status(26, "", {{"lang", "zh"}});
  EXPECT_EQ(1, Notes::flag(notes.last(qmnotify::kMeetingNoteSummaryStart), "start"));
  EXPECT_EQ(service.get(), notes.last(qmnotify::kMeetingNoteSummaryStart)->object);

  // Stopping drops the language together with the open flag, so no old language is left behind.
  status(27, "");
  EXPECT_FALSE(service->summary().isOpenSummary);
  EXPECT_FALSE(service->summary().summaryLanguage);
  EXPECT_EQ(0, Notes::flag(notes.last(qmnotify::kMeetingNoteSummaryStop), "start"));
  // The stop has its own one-shot flag. The count of stop notes stays at 1, from the 27 before it.
  service->setStopMeetingNoteBySelf(true);
  status(27, "");
  EXPECT_FALSE(service->stopMeetingNoteBySelf());
  EXPECT_EQ(1u, notes.count(qmnotify::kMeetingNoteSummaryStop));
}

TEST_F(Dispatch, MultiRoomEventsChangeTheMembersProjectionState) {
  // The third option is the conference mode, and 1 makes the meeting a projection.
  make(Options{true, true, 1, false});
  const Feed a = feed("A");
  a->participant->callState->multiScreen = 1;
  a->multiProjectRejectCode = 7;
  status(28, "A");
  EXPECT_TRUE(a->isMultiScreenAccept);
  EXPECT_EQ(0, a->multiProjectRejectCode);

  a->multiProjectRejectCode = 3;
  status(29, "A");  // no "reasonCode": only the acceptance changes
  EXPECT_FALSE(a->isMultiScreenAccept);
  EXPECT_EQ(3, a->multiProjectRejectCode);
  status(29, "A", {{"reasonCode", 12}});
  EXPECT_EQ(12, a->multiProjectRejectCode);

  // A is made a sender first because 30 has to switch the role: a member that begins to receive
  // stops being a sender.
  a->isMultiScreenSender = true;
  status(30, "A");
  EXPECT_TRUE(a->isMultiScreenReceive);
  EXPECT_FALSE(a->isMultiScreenSender);
  status(31, "A");
  EXPECT_FALSE(a->isMultiScreenReceive);
  EXPECT_EQ(0, a->participant->callState->multiScreen);
  a->participant->callState->multiScreen = 2;
  status(32, "A");
  EXPECT_TRUE(a->isMultiScreenSender);
  status(33, "A");
  EXPECT_FALSE(a->isMultiScreenSender);
  EXPECT_EQ(0, a->participant->callState->multiScreen);
  a->isMultiScreenReceive = a->isMultiScreenSender = true;
  status(34, "A");
  EXPECT_FALSE(a->isMultiScreenReceive || a->isMultiScreenSender);
  // The three 28 and 29 messages leave a single rejection note. The five start and end notes match
  // the five messages 30 to 34.
  EXPECT_EQ((std::vector<std::string>{
                "MultiScreenRejectNotification:A", "MultiScreenStartEndNotification:A",
                "MultiScreenStartEndNotification:A", "MultiScreenStartEndNotification:A",
                "MultiScreenStartEndNotification:A", "MultiScreenStartEndNotification:A"}),
            notes.seen());

  // Without a member 28 to 34 do nothing; 35 needs none.
  notes.clear();
  for (int64_t id = 28; id <= 34; ++id) status(id, "", {{"reasonCode", 1}});
  status(35, "");
  EXPECT_EQ(std::vector<std::string>{qmnotify::kOpenAudioMeetingForMultiProjector}, notes.seen());
  EXPECT_TRUE(service->multiProjector().isOpenAudioMeetingForMultiProjector);

  // The user leaving the projection hangs up, unless already leaving.
  status(34, "SELF");
  QMConferenceStateWriter(*service).setIsLeavingRoomBySelf(true);
  status(34, "SELF");
  EXPECT_EQ(1u, layout->count("leave:0"));
}

TEST_F(Dispatch, ChatGoesToTheOverlayOrTheChatAndUnmuteRequestsOnlyForTheUser) {
  make();
  // The type picks the way: interact and ask go to the overlay through pushInteractionMessage,
  // plainText becomes a chat note.
  status(200, "", {{"originMemberUUID", "A"}, {"type", "interact"}, {"identifier", 3}});
  status(200, "", {{"originMemberUUID", "B"}, {"type", "ask"}, {"text", "<b>may I</b>"}});
  ASSERT_EQ(2u, services->count("pushInteractionMessage"));
  const auto calls = services->calls();
  EXPECT_EQ("A", calls[0].feeds.at(0)->uuid);
  EXPECT_EQ("interact", calls[0].args["type"]);
  EXPECT_EQ("", calls[0].args["text"]);
  EXPECT_EQ(3, calls[0].args["indentifier"]);
  EXPECT_EQ("<b>may I</b>", calls[1].args["text"]);

  status(200, "", {{"originMemberUUID", "A"}, {"type", "plainText"}, {"text", "hi"}, {"n", 2}});
  // Of the four chat messages one posts. The user's own text, the type question, which is neither
  // overlay nor chat here, and an empty origin are dropped.
  status(200, "", {{"originMemberUUID", "SELF"}, {"type", "plainText"}, {"text", "mine"}});
  status(200, "", {{"originMemberUUID", "A"}, {"type", "question"}});
  status(200, "", {{"originMemberUUID", ""}, {"type", "plainText"}});
  ASSERT_EQ(1u, notes.count(qmnotify::kRecvChatPlainTextMessage));
  const Notes::Note* chat = notes.last(qmnotify::kRecvChatPlainTextMessage);
  EXPECT_EQ("hi", Notes::text(chat, "text"));
  EXPECT_EQ("name A", Notes::text(chat, "originMemberName"));
  EXPECT_EQ(service.get(), chat->object);

  // An unmute request has to aim at the user and name its origin. The first aims at A and the
  // second has an empty origin, so the third is the one that posts.
  status(201, "", {{"targetMemberUUID", "A"}, {"originMemberUUID", "B"}});
  status(201, "", {{"targetMemberUUID", "SELF"}, {"originMemberUUID", ""}});
  status(201, "", {{"targetMemberUUID", "SELF"}, {"originMemberUUID", "B"}});
  ASSERT_EQ(1u, notes.count(qmnotify::kUnmuteRequest));
  EXPECT_EQ("B", Notes::text(notes.last(qmnotify::kUnmuteRequest), "originUuid"));
}

// ---- The member list at connection

TEST_F(Dispatch, MemberListAsksExternalUsersEveryTimeAndInternalUsersOnce) {
  for (bool internal : {false, true}) {
    SCOPED_TRACE(internal);
    make(Options{internal, true, 0, false});
    QMClientConfigManager::sharedInstance().setIsStaff(internal);
    // Only the user and offline rooms: alone.
    feed("A")->participant->callState->online = 0;
    feed("B")->participant->callState->online = 0;
    const json body = {{"memberList", json::array({member("C", 1, 0)})},
                       {"roomList", json::array({member("R2", 2, 0)})}};
    // The same list arrives twice, as after a second connection. External users ask for the
    // members both times, 2 notes; internal ones ask the first time, 1 note, and are offered the
    // call to the rooms once.
    status(22, "", body);
    status(22, "", body);
    EXPECT_NE(nullptr, feed("C"));
    EXPECT_NE(nullptr, feed("R2"));
    EXPECT_EQ(internal ? 1u : 2u, notes.count(qmnotify::kGetConferenceMember));
    EXPECT_EQ(internal ? 1u : 0u, services->count("showCallRoomDialogWithConferenceManager"));
    EXPECT_TRUE(service->isFirstWssConnect() == internal);
  }
}

TEST_F(Dispatch, TheCallRoomOfferNeedsOfflineRoomsStaffAndAHostOrNoOneElse) {
  struct Case {
    const char* name;
    bool otherOnline;
    bool master;
    bool staff;
    bool roomRinging;
    bool offers;
  };
  // The offer needs staff, no room being called and either an otherwise empty meeting or the host
  // role. Each refused row differs from an offered one in a single flag: the third from the second
  // in master, the fourth and fifth from the first in staff and in roomRinging.
  const Case cases[] = {
      {"alone", false, false, true, false, true},
      {"host among others", true, true, true, false, true},
      {"not alone, not host", true, false, true, false, false},
      {"not staff", false, false, false, false, false},
      {"room being called", false, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(Options{true, true, 0, false});
    QMClientConfigManager::sharedInstance().setIsStaff(c.staff);
    QMConferenceStateWriter(*service).setIsMaster(c.master);
    feed("A")->participant->callState->online = c.otherOnline ? 1 : 0;
    feed("B")->participant->callState->online = 0;
    feed("R")->participant->callState->ringing = c.roomRinging ? 1 : 0;
    status(22, "");
    EXPECT_EQ(c.offers ? 1u : 0u, services->count("showCallRoomDialogWithConferenceManager"));
    EXPECT_EQ(1u, notes.count(qmnotify::kGetConferenceMember));
  }
}

// ---- Member status

TEST_F(Dispatch, OnlineAndOfflineReachTheDelegateTheToastsAndTheRegistry) {
  make();
  status(2, "A", {{"callState", {{"online", 0}}}});
  EXPECT_FALSE(feed("A")->isOnline());
  EXPECT_EQ(1u, services->count("generateMemberOfflineMessage"));
  status(1, "A", {{"callState", {{"online", 1}, {"mute", 1}, {"vmute", 1}, {"hasVideo", 1}}}});
  EXPECT_TRUE(feed("A")->isOnline());
  EXPECT_TRUE(feed("A")->audioMuted());
  EXPECT_TRUE(feed("A")->videoMuted());
  EXPECT_EQ(1u, services->count("generateMemberOnlineMessage"));
  // Events read member:kind; here 1 came from the offline message and 0 from the online one that
  // followed.
  EXPECT_EQ((std::vector<std::string>{"A:1", "A:0"}), delegate->events());
  // Both notes are there although the clock has not moved, so an online note does not wait behind
  // the offline one.
  EXPECT_EQ((std::vector<std::string>{"OnlineOfflineChangeNotification:A",
                                      "OnlineOfflineChangeNotification:A"}),
            notes.seen());
  EXPECT_FALSE(service->stage().isOnlyPersonEnterRoom);

  // Without a member (an empty uuid, or one no feed has) nothing happens.
  status(1, "", {{"callState", {{"online", 1}}}});
  status(2, "NOBODY", {{"callState", {{"online", 0}}}});
  EXPECT_EQ(2u, delegate->events().size());
}

TEST_F(Dispatch, CallStatesAreTakenOverByTheMeetingKindsRule) {
  struct Case {
    const char* name;
    bool vorlen;
    int64_t event;
    bool startOnline;
    json sent;
    int64_t online, mute;
  };
  // A vorlen meeting takes the sent state over whole, even an online of 0 that comes with an audio
  // mute. An MCU meeting does so for event 1 only while the member is offline. For events 3 and 4
  // the event id decides: 3 with a sent mute of 0 still gives 1, 4 with a sent mute of 1 gives 0,
  // and 3 with online 0 is ignored. Event 8 takes the sent state over in this kind too.
  const Case cases[] = {
      {"vorlen online", true, 1, true, {{"online", 1}, {"mute", 1}}, 1, 1},
      {"mcu online while online", false, 1, true, {{"online", 1}, {"mute", 1}}, 1, 0},
      {"mcu online while offline", false, 1, false, {{"online", 1}, {"mute", 1}}, 1, 1},
      {"vorlen audio mute", true, 3, true, {{"online", 0}, {"mute", 1}}, 0, 1},
      {"mcu audio mute follows only the mute", false, 3, true, {{"online", 1}, {"mute", 0}}, 1, 1},
      {"mcu audio mute of no one online", false, 3, true, {{"online", 0}}, 1, 0},
      {"mcu audio unmute", false, 4, true, {{"online", 1}, {"mute", 1}}, 1, 0},
      {"mcu video mute takes it over", false, 8, true, {{"online", 0}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make(Options{false, c.vorlen, 0, false});
    feed("A")->participant->callState->online = c.startOnline ? 1 : 0;
    // Without a mute to begin with, a message that was ignored would also end at 0.
    if (c.event == 4) feed("A")->participant->callState->mute = 1;
    status(c.event, "A", {{"callState", c.sent}});
    EXPECT_EQ(c.online, feed("A")->participant->callState->online);
    EXPECT_EQ(c.mute, feed("A")->participant->callState->mute);
  }
}

TEST_F(Dispatch, AProjectionKeepsTheMultiScreenStateTheServerDoesNotSend) {
  make(Options{true, true, 1, false});
  feed("A")->participant->callState->multiScreen = 2;
  status(3, "A", {{"callState", {{"online", 1}, {"mute", 1}}}});
  EXPECT_EQ(2, feed("A")->participant->callState->multiScreen);
  status(8, "A", {{"callState", {{"online", 1}, {"vmute", 1}}}});
  // A video mute does not keep the value: the state it sends has no multiScreen, so 2 falls to 0.
  EXPECT_EQ(0, feed("A")->participant->callState->multiScreen);
}

TEST_F(Dispatch, MuteMessagesMuteLocallyToastAndReachTheDelegate) {
  make();
  status(3, "A", {{"callState", {{"online", 1}, {"mute", 1}}}});
  EXPECT_TRUE(feed("A")->audioMuted());
  status(4, "A", {{"callState", {{"online", 1}, {"mute", 0}}}});
  EXPECT_FALSE(feed("A")->audioMuted());
  status(8, "A", {{"callState", {{"online", 1}, {"vmute", 1}}}});
  EXPECT_TRUE(feed("A")->videoMuted());
  status(9, "A", {{"callState", {{"online", 1}, {"vmute", 0}}}});
  EXPECT_FALSE(feed("A")->videoMuted());
  EXPECT_EQ((std::vector<std::string>{"A:2", "A:3", "A:4", "A:5"}), delegate->events());
  EXPECT_EQ((std::vector<std::string>{"generateAudioMuteMessage", "generateAudioUnMuteMessage"}),
            services->names());
  ASSERT_EQ(4u, notes.count(qmnotify::kAudioVideoChangeNotification));
  // The last message was about video, so its note has videoAction and no audioAction at all.
  // flag() gives nullopt for the key that is not there, which differs from a 0.
  EXPECT_EQ(1, Notes::flag(notes.last(qmnotify::kAudioVideoChangeNotification), "videoAction"));
  EXPECT_EQ(std::nullopt,
            Notes::flag(notes.last(qmnotify::kAudioVideoChangeNotification), "audioAction"));

  // The user's unmute ends the entering mute.
  QMConferenceStateWriter(*service).setIsMuteInitStage(true);
  QMConferenceStateWriter(*service).setIsEnterRoomAudioShouldMute(true);
  QMConferenceStateWriter(*service).setIsEnterRoomVideoShouldMute(true);
  status(4, "SELF", {{"callState", {{"online", 1}}}});
  status(9, "SELF", {{"callState", {{"online", 1}}}});
  // The bodies held no mute or vmute, so the unmute messages by themselves end the entering stage:
  // 4 and 9 together lower all three flags.
  EXPECT_FALSE(service->stage().isMuteInitStage);
  EXPECT_FALSE(service->audioVideo().isEnterRoomAudioShouldMute);
  EXPECT_FALSE(service->audioVideo().isEnterRoomVideoShouldMute);
}

TEST_F(Dispatch, SpeakingAndFloorChangeReachTheDelegate) {
  make();
  // A mute value of 2 marks a speaking member, and the stop sets it back to 0.
  status(5, "A");
  EXPECT_EQ(2, feed("A")->participant->callState->mute);  // no version gate here
  status(6, "A");
  EXPECT_EQ(0, feed("A")->participant->callState->mute);
  status(6, "B");  // not speaking: no balance
  status(7, "B");
  status(7, "SELF");
  // The user's own turn does not move the floor: after 7 for B and for SELF the floor is still
  // B's, though the delegate hears of both.
  EXPECT_EQ(feed("B"), service->floorChangeFeed());
  EXPECT_EQ((std::vector<std::string>{"A:6", "A:7", "B:7", "B:8", "SELF:8"}), delegate->events());
  // A's start went out at once; its stop waits for the two-second check, and the clock does not
  // move here.
  EXPECT_EQ(std::vector<std::string>{"SpeakingChangeNotification:A"}, notes.seen());
}

TEST_F(Dispatch, OfflineNotificationsLeaveOneEveryTwoSecondsOnTheMovedClock) {
  make();
  const auto afterTicks = [&](uint64_t n) {
    return loop.runUntil([&] { return service->offlineChecksRun() >= n; }, 20000);
  };
  const auto offline = [&](const char* uuid) { status(2, uuid, {{"callState", {{"online", 0}}}}); };
  // A goes out at once at 0 ms. B at 300 ms and R at 600 ms fall inside its two seconds and wait.
  offline("A");
  loop.advance(milliseconds(300));
  offline("B");
  loop.advance(milliseconds(300));
  offline("R");
  EXPECT_EQ(std::vector<std::string>{"OnlineOfflineChangeNotification:A"}, notes.seen());
  ASSERT_NE(nullptr, service->offlineMessageCheckTimer());

  // The timer started with the first one waiting (B, at 300 ms).
  loop.advance(milliseconds(1699));
  // The clock stands at 300 + 300 + 1699 = 2299 ms, one short of two seconds after B began to
  // wait.
  EXPECT_EQ(1u, notes.count(qmnotify::kOnlineOfflineChangeNotification));
  loop.advance(milliseconds(1));
  ASSERT_TRUE(afterTicks(1));
  // The first check at 2300 ms sent B alone; R needs the second at 4300 ms, one member for each
  // check.
  loop.advance(milliseconds(2000));
  ASSERT_TRUE(afterTicks(2));
  EXPECT_EQ((std::vector<std::string>{"OnlineOfflineChangeNotification:A",
                                      "OnlineOfflineChangeNotification:B",
                                      "OnlineOfflineChangeNotification:R"}),
            notes.seen());
  EXPECT_EQ(nullptr, service->offlineMessageCheckTimer());
  loop.advance(std::chrono::seconds(10));
  EXPECT_EQ(2u, service->offlineChecksRun());

  // Long after the last one, the next goes at once again.
  status(2, "SELF", {{"callState", {{"online", 1}}}, {"memberSource", "x"}});
  // The clock is at 14300 ms, ten seconds after R's note, so this fourth one does not wait.
  EXPECT_EQ(4u, notes.count(qmnotify::kOnlineOfflineChangeNotification));
}

TEST_F(Dispatch, LeaveEndsTheWaitingNotificationsAndLaterMessages) {
  make();
  status(2, "A", {{"callState", {{"online", 0}}}});
  status(5, "A");
  status(2, "B", {{"callState", {{"online", 0}}}});
  status(5, "B");
  ASSERT_NE(nullptr, service->offlineMessageCheckTimer());
  ASSERT_NE(nullptr, service->talkingMessageCheckTimer());
  service->leave();
  loop.runUntilIdle();
  notes.clear();
  status(3, "SELF", {{"callState", {{"online", 1}, {"mute", 1}}}});
  // Two minutes are far more than both two-second waits, so a timer that outlived leave() would
  // have run by now.
  loop.advance(std::chrono::seconds(120));
  EXPECT_TRUE(notes.seen().empty());
  EXPECT_EQ(0u, service->offlineChecksRun());
  EXPECT_EQ(0u, service->talkingChecksRun());
  EXPECT_EQ(4u, delegate->events().size());
}

TEST_F(Dispatch, AStartAndAStopInOneWindowCancelOut) {
  make();
  status(5, "A");  // the first at once
  status(5, "B");
  // B's start is still waiting when its stop comes, so the pair is dropped and B gets no note.
  status(6, "B");
  EXPECT_NE(nullptr, service->talkingMessageCheckTimer());
  status(5, "A");  // waits once, however often
  status(5, "A");
  loop.advance(milliseconds(2000));
  ASSERT_TRUE(loop.runUntil([&] { return service->talkingChecksRun() >= 1; }, 20000));
  loop.advance(milliseconds(2000));
  // The first note is A's immediate one, the second stands for the two repeats that waited
  // together.
  EXPECT_EQ(
      (std::vector<std::string>{"SpeakingChangeNotification:A", "SpeakingChangeNotification:A"}),
      notes.seen());
  EXPECT_EQ(nullptr, service->talkingMessageCheckTimer());
  EXPECT_TRUE(service->talkingMessageCacheDic().empty());
}

TEST_F(Dispatch, TheUsersOfflineWithoutBeingOnlinePostsOnlyInAProjection) {
  for (int64_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    make(Options{true, true, mode, false});
    status(2, "SELF", {{"callState", {{"online", 0}}}});
    EXPECT_EQ(mode == 1 ? 1u : 0u, notes.count(qmnotify::kOnlineOfflineChangeNotification));
    EXPECT_TRUE(delegate->events().empty());
    // Even in the projection the note does not pass through the two-second queue: nothing is
    // cached and no time of a last note is set.
    EXPECT_TRUE(service->offlineMessageCacheArray().empty());
    EXPECT_FALSE(service->offlineMessageNotificationTime());
  }
}

TEST_F(Dispatch, PhoneLegsOfAnMcuMeeting) {
  make(Options{false, false, 0, false});
  feed("A")->participant->cellPhone = "13800000000";
  feed("A")->participant->extensionPhone = "8001";
  self->participant->cellPhone = "13900000000";
  // callType 1 with A's cell number opens the cell-phone leg, and callType 0 with 8001 the
  // extension leg. 9999 is neither of A's numbers.
  status(1, "A", {{"callType", 1}, {"callNumber", "13800000000"}});
  EXPECT_TRUE(feed("A")->isCellPhoneEnter);
  EXPECT_EQ(1, feed("A")->participant->callState->cellphone);
  status(1, "A", {{"callType", 0}, {"callNumber", "8001"}});
  EXPECT_TRUE(feed("A")->isExtensionEnter);
  status(1, "A", {{"callType", 0}, {"callNumber", "9999"}});
  status(2, "A", {{"callType", 0}, {"callNumber", "8001"}});
  EXPECT_FALSE(feed("A")->isExtensionEnter);
  // A leg that has ended is marked -1, not 0.
  EXPECT_EQ(-1, feed("A")->participant->callState->extension);

  // The user's cell-phone leg leaving mutes and tells the settings.
  status(2, "SELF", {{"memberSource", "FreeSWITCH"}, {"callNumber", "13900000000"}});
  // This message has no callType; the number matches the user's cell phone, and that leg is the
  // one that ends.
  EXPECT_EQ(-1, self->participant->callState->cellphone);
  EXPECT_EQ(1u, notes.count(qmnotify::kSelfCellPhoneLeave));
  EXPECT_EQ(1u, services->count("generateMeetingCellPhoneOfflineMessage"));
}

TEST_F(Dispatch, RemovalDeletionAndTheMeetingsEndHangUpTheUser) {
  make();
  status(10, "A");
  EXPECT_EQ(0u, layout->count("leave:0"));
  status(10, "SELF");
  EXPECT_EQ(1u, layout->count("leave:0"));
  EXPECT_EQ(std::vector<std::string>{"OnlineOfflineChangeNotification:SELF"}, notes.seen());

  // 7 is no dictionary and 3 is no text uuid, so both are skipped. SELF among the deleted members
  // hangs up a second time without cutting the list short, since B after it is deleted as well.
  status(21, "",
         {{"memberList", json::array({{{"memberUUID", "A"}},
                                      {{"memberUUID", "SELF"}},
                                      {{"memberUUID", "B"}},
                                      7,
                                      {{"memberUUID", 3}}})}});
  EXPECT_EQ(nullptr, feed("A"));
  EXPECT_EQ(nullptr, feed("B"));
  EXPECT_EQ(nullptr, feed("SELF"));
  EXPECT_EQ(2u, layout->count("leave:0"));
  // The meeting's end needs no member and hangs up even though the user's feed is already deleted.
  status(25, "");
  EXPECT_EQ(3u, layout->count("leave:0"));

  QMConferenceStateWriter(*service).setIsLeavingRoomBySelf(true);
  status(25, "");
  status(10, "SELF");
  EXPECT_EQ(3u, layout->count("leave:0"));
}

TEST_F(Dispatch, MembersAddedJoinPeopleBeforeRooms) {
  make();
  status(20, "",
         {{"roomList", json::array({member("R9", 2, 0)})},
          {"memberList", json::array({member("P9", 1, 1), "junk"})}});
  EXPECT_NE(nullptr, feed("P9"));
  EXPECT_NE(nullptr, feed("R9"));
  // A list of the wrong type is not read: a single dictionary with a memberUUID does not count as
  // a list of one.
  status(20, "", {{"memberList", "not a list"}, {"roomList", {{"memberUUID", "X"}}}});
  EXPECT_EQ(nullptr, feed("X"));
}

TEST_F(Dispatch, SubtitlesCarryTheSpeakerAndTheRecognisedTextAsPlainValues) {
  make();
  feed("A")->participant->appointmentId = 1001;
  // The body has no memberUUID. The speaker is found through sessionId, which is why the later
  // envelope without one pushes nothing.
  envelope({{"data",
             {{"type", "summary"},
              {"body",
               {{"sessionId", "Avedurozarozozxyz"},
                {"asrText", "<script>1</script>"},
                {"asrSentenceId", 4},
                {"password", "p4ss-w0rd"},
                {"other", "dropped"}}}}}});
  ASSERT_EQ(1u, services->count("pushSubTitle"));
  // The line is built from a fixed set of keys, so password and other do not reach the subtitles.
  // The text is handed on as it came, markup included.
  const json line = services->last("pushSubTitle").args["subTitle"];
  EXPECT_EQ((json{{"displayName", "name A"},
                  {"memberType", 1},
                  {"appointId", 1001},
                  {"memberUUID", "A"},
                  {"asrText", "<script>1</script>"},
                  {"asrSentenceId", 4}}),
            line);
  // No member: nothing pushed.
  envelope({{"data", {{"type", "summary"}, {"body", {{"asrText", "lost line"}}}}}});
  EXPECT_EQ(1u, services->count("pushSubTitle"));
  // The logged bodies are masked.
  ASSERT_TRUE(settleLog());
  EXPECT_EQ(0u, log.count("p4ss-w0rd"));
  // The mark has to be there at least once, or a log without the bodies would pass as well.
  EXPECT_GE(log.count("<redacted>"), 1u);
}

TEST_F(Dispatch, TipsPostTheirDictionaryExceptErrorCode5003) {
  make();
  service->handleTipsMessage({{"errorCode", 5003}, {"errorMsgEn", "quiet"}});
  service->handleTipsMessage({{"errorCode", 4001}, {"errorMsgEn", "Locked"}});
  ASSERT_EQ(1u, notes.count(qmnotify::kToastMessageIncoming));
  // The note carries the dictionary as JSON text; it is parsed before comparing, so the order of
  // keys does not matter.
  EXPECT_EQ(json({{"errorCode", 4001}, {"errorMsgEn", "Locked"}}),
            json::parse(*Notes::text(notes.last(qmnotify::kToastMessageIncoming), "message")));
}

TEST_F(Dispatch, BadEnvelopesGiveADefinedResultAndTheMeetingGoesOn) {
  make();
  json huge = json::array();
  for (int i = 0; i < 3000; ++i) huge.push_back(member("H" + std::to_string(i), 1 + i % 2, i % 2));
  const json bodies[] = {
      nullptr,
      json::array({1, 2}),
      {{"callState", "online"}},
      {{"callState", {{"online", "1"}, {"mute", json::array()}}}},
      {{"memberList", {{"a", 1}}}, {"roomList", 5}},
      {{"memberList", huge}},
      {{"memberList", json::array({json::array({json::array({member("D", 1, 1)})})})}},
      {{"originMemberUUID", 5}, {"type", json::object()}},
      {{"targetMemberUUID", json::array()}, {"reasonCode", "x"}},
  };
  for (int64_t id : {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 20,  21,
                     22, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 200, 201}) {
    for (const json& body : bodies) {
      json e = {{"data", {{"body", body}}}};
      // null and the array have no keys to set, so they go out without an event id.
      if (body.is_object()) {
        e["data"]["body"]["eventId"] = id;
        e["data"]["body"]["memberUUID"] = "A";
      }
      envelope(e);
    }
  }
  for (const char* type :
       {"appointmentlocknotify", "appointmentmastersetnotify", "appointmentmastersetconfirm",
        "memberprivilegenotify", "appointmentmasterrecyclenotify", "permissionapplymasternotify"}) {
    // The same shapes serve as request data, and a last message per type has no data at all.
    for (const json& data : bodies) request(type, data);
    service->handleQenmeetingRequestMessage(
        QMSDKApiChannelResponse(json{{"messageType", type}, {"response", false}}));
  }
  loop.runUntilIdle();
  // Event 20 adds the long list, 21 deletes it and 22 adds it again, so its last member being here
  // shows that the whole list was worked through.
  EXPECT_NE(nullptr, feed("H2999"));
  EXPECT_EQ(nullptr, feed("D"));
  // Still dispatching.
  delegate = std::make_shared<registrydoubles::RecordingDelegate>();
  service->setDelegate(delegate);
  status(5, "B");
  EXPECT_EQ(std::vector<std::string>{"B:6"}, delegate->events());
}

}  // namespace signalling_dispatch_test
