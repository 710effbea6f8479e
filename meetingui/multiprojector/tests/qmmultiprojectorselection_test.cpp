// The invite page's selection and request, the share confirmation's choice
// and request, and the replies they read.
#include <gtest/gtest.h>

#include "projection_fixture.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmmultiprojector/qmmultiprojectorconfirm.h"
#include "qmmultiprojector/qmmultiprojectorinvite.h"
#include "qmmultiprojector/qmmultiprojectorreplies.h"
#include "qmsdk/qmnotificationnames.h"

namespace {

using projectiontest::Feed;
using projectiontest::Projection;

// Passes hand-built records, feeds and JSON replies through the invite page, the share
// confirmation, the search list and the reply parsers. The invite page collects picks, sends them
// as one request and closes. Busy entries in the reply are matched to feeds in the meeting, their
// codes are stored on those feeds, and the feeds go to the confirmation, which uses the codes to
// decide what can be chosen. Requests are recorded and answered by the test, so replies can arrive
// late or out of order.
QMParticipant person(const std::string& empId) {
  QMParticipant p;
  p.memberType = 1;
  p.empId = empId;
  p.memberUUID = "uuid-" + empId;
  return p;
}
// No bu is set here, which is why the request made from such a record carries an empty string for
// it.
QMParticipant room(const std::string& roomId) {
  QMParticipant p;
  p.memberType = 2;
  p.roomId = roomId;
  p.memberUUID = "uuid-" + roomId;
  p.city = "Hangzhou";
  return p;
}

struct Confirm : Projection {
  Confirm() { page.setCloseHandler([this] { ++closes; }); }
  // Builds a new feed with its status already stored, as a busy reply would leave it. Type 2 is a
  // room and 1 a person.
  Feed busy(const std::string& uuid, const std::string& status, int64_t type = 2) {
    Feed f = make({uuid, uuid, type});
    f->roomBusyStatusForMultiProjector = status;
    return f;
  }
  QMMultiProjectorConfirmViewController page{service};
  int closes = 0;
};

TEST(ShareConfirmation, StatusTableDecidesWhatCanBeChosenAndSelectAllSkipsTheRest) {
  ASSERT_EQ(kQMRoomStatusCount, 4u);
  EXPECT_TRUE(QMRoomStatusChoosable(std::string("-20")));
  EXPECT_FALSE(QMRoomStatusChoosable(std::string("-27")));
  // A code with no special meaning in these tests stays choosable, so an unexpected status does
  // not lock a room out.
  EXPECT_TRUE(QMRoomStatusChoosable(std::string("-99")));

  Confirm c;
  // The first flag picks the request, false for the rob call and true for the share call, and the
  // second becomes enableCall.
  c.page.showMultiProjectorConfirmDialogWithList(
      {c.busy("a", "-20"), c.busy("b", "-25"), c.busy("d", "-27"), c.busy("e", "-26")}, false, true,
      true);
  EXPECT_EQ(c.page.statusTextKey(1), "MULTIPROJECTOR_IN_PROJECTOR");
  EXPECT_FALSE(c.page.isRowEnabled(1));
  // Row 1 is disabled by its status, so the press is ignored. The empty selection also shows that
  // nothing is chosen at the start in this mode.
  c.page.roomCheckPressed(1);
  EXPECT_TRUE(c.page.selectedArray().empty());
  c.page.selectedAllButtonPressed();
  // Only a and e can be chosen; b and d are skipped. The all-selected state therefore means every
  // choosable room, here two of four.
  ASSERT_EQ(c.page.selectedArray().size(), 2u);
  EXPECT_TRUE(c.page.isAllSelected());
  // With everything choosable already selected, the same button clears the selection.
  c.page.selectedAllButtonPressed();
  EXPECT_TRUE(c.page.selectedArray().empty());

  // Nothing chosen: nothing sent, still open.
  c.page.confirmButtonPressed();
  EXPECT_TRUE(c.api->calls().empty());
  EXPECT_EQ(c.closes, 0);
}

TEST(ShareConfirmation, RoomsGoInChosenOrderAndRemovedRowsAreNotSent) {
  Confirm c;
  c.page.showMultiProjectorConfirmDialogWithList({c.busy("uuidA", "-20"), c.busy("uuidB", "-26"),
                                                  c.busy("uuidC", "-20"), c.busy("p", "", 1)},
                                                 false, true, true);
  // The presses choose B, A, C and then the person, so the request can be checked for press order
  // against row order.
  c.page.roomCheckPressed(1);
  c.page.roomCheckPressed(0);
  c.page.roomCheckPressed(2);
  c.page.roomCheckPressed(3);
  // Removing row 2 must also take uuidC out of the selection, or the request would still name a
  // room that is no longer listed.
  c.page.deleteMemberButtonPressed(2);
  // The argument is a newly made feed with the same uuid, not the object that was in the list.
  EXPECT_FALSE(c.page.isRoomSelected(c.busy("uuidC", "-20")));
  c.page.confirmButtonPressed();
  auto calls = c.callsNamed("multiScreenRobRoomWithAppointmentId");
  ASSERT_EQ(calls.size(), 1u);
  // B comes before A because it was pressed first; uuidC was removed, and the person is left out
  // since only rooms are sent.
  EXPECT_EQ(calls[0].args["memberUuid"], "uuidB,uuidA");
  EXPECT_EQ(calls[0].args["enableCall"], true);
  // The page closes as soon as the request is sent; no reply has been given at this point.
  EXPECT_EQ(c.closes, 1);

  // Share mode: every room chosen at first, type 1, share, no call.
  c.page.showMultiProjectorConfirmDialogWithList({c.busy("uuidA", ""), c.busy("uuidB", "")}, true,
                                                 false, true);
  // No row is pressed beforehand, so both uuids in the request come from the initial selection. An
  // empty status does not keep a room out of it.
  c.page.confirmButtonPressed();
  auto shares = c.callsNamed("shareMultiScreenMemberForMemberUuid");
  ASSERT_EQ(shares.size(), 1u);
  EXPECT_EQ(shares[0].args["memberUuid"], "uuidA,uuidB");
  EXPECT_EQ(shares[0].args["type"], 1);
  EXPECT_EQ(shares[0].args["enableShare"], true);
  EXPECT_EQ(shares[0].args["enableCall"], false);

  // Only a person chosen: nothing sent, closed.
  const size_t sent = c.api->count();
  c.page.showMultiProjectorConfirmDialogWithList({c.busy("p", "", 1)}, true, true, false);
  c.page.confirmButtonPressed();
  EXPECT_EQ(c.api->count(), sent);
  // The rob request, the share request and this confirmation each closed the page once. A
  // selection without rooms closes it, while an empty selection leaves it open.
  EXPECT_EQ(c.closes, 3);
}

struct Invite : Projection {
  Invite() {
    page.setCloseHandler([this] { ++closes; });
    page.setConfirmShower([this](const std::vector<Feed>& rooms, bool audio) {
      confirmed = rooms;
      confirmedAudio = audio;
    });
  }
  // The page reports to the fixture only through the two handlers, which are set in the
  // constructor body when all the members exist.
  QMMultiProjectorInviteViewController page{service};
  int closes = 0;
  std::vector<Feed> confirmed;
  bool confirmedAudio = false;
};

TEST(InvitePage, PicksRefuseRepeatsMembersAndTheTwoHundredthEntry) {
  Invite v;
  // 198 members in the meeting leave space for two picks: 198 + 2 = 200, and a third is refused.
  for (int i = 0; i < 198; ++i) {
    Feed f = v.add({"m" + std::to_string(i), "M", 1, i % 2 == 0});
    f->participant->empId = "m" + std::to_string(i);
  }
  v.page.updateView();
  EXPECT_FALSE(v.page.callOptionShown());
  using Pick = QMMultiProjectorInviteViewController::Pick;
  EXPECT_EQ(v.page.inviteMember(room("r1")), Pick::kAdded);
  EXPECT_EQ(v.page.inviteMember(room("r1")), Pick::kAlreadySelected);
  // A repeated pick is refused silently, unlike the limit and the member already in the meeting,
  // which both set a message.
  EXPECT_FALSE(v.page.message());
  EXPECT_EQ(v.page.inviteMember(person("e1")), Pick::kAdded);
  EXPECT_EQ(v.page.inviteMember(person("e2")), Pick::kLimit);
  ASSERT_TRUE(v.page.message());
  EXPECT_EQ(*v.page.message(), "MULTIPROJECTOR_MEMBER_MAX_TIPS");
  // The bytes are a full-width colon in UTF-8. The literal is split because a hex escape takes
  // every hex digit after it and would swallow the 2. The refused picks are not counted.
  EXPECT_EQ(v.page.selectedTitle(), "SELECTED_TIPS\xEF\xBC\x9A" "2");

  QMParticipant member;
  member.memberType = 1;
  member.memberUUID = "m3";
  member.empId = "m3";
  // Taking one pick back brings the total to 199, so the next pick is answered by the meeting
  // check and not by the limit.
  v.page.deleteFromSelectedArray(1);
  EXPECT_EQ(v.page.inviteMember(member), Pick::kInMeeting);
  ASSERT_TRUE(v.page.message());
  EXPECT_EQ(*v.page.message(), "MULTIPROJECTOR_IN_PARTICIPANT_LIST");

  // Updating the view drops the earlier picks; otherwise r1 would still be first when the search
  // result is checked below.
  v.page.updateView();
  EXPECT_TRUE(v.page.invitedArray().empty());

  // A search text of blanks searches nothing; a click on a result picks it.
  const size_t sent = v.api->count();
  v.page.doSearch(std::string("   "));
  EXPECT_EQ(v.api->count(), sent);
  v.page.doSearch(std::string(" room "));
  auto search = v.callsNamed("findUserAndRoomWithKey");
  ASSERT_EQ(search.size(), 1u);
  // The blanks around the keyword are trimmed before it is sent.
  EXPECT_EQ(search[0].args["key"], "room");
  search[0].success(nlohmann::json::parse(R"([{"memberType":2,"roomId":"r7"}])"));
  v.page.searchResultsViewController().rowClicked(0);
  ASSERT_EQ(v.page.invitedArray().size(), 1u);
  EXPECT_EQ(*v.page.invitedArray()[0].roomId, "r7");
}

TEST(InvitePage, InviteSendsTheRecordsClosesAtOnceAndHandsBusyRoomsToTheConfirmation) {
  Invite v;
  // This room is in the meeting but is not among those invited below; it is there so that a uuid
  // in the reply can find its feed.
  Feed busyRoom = v.add({"uuid-r2", "Room 2", 2});
  // The audio state is set before updateView, which then shows the call option and has it checked.
  QMConferenceStateWriter(*v.service).setIsOpenAudioMeetingForMultiProjector(true);
  v.page.updateView();
  EXPECT_TRUE(v.page.callOptionShown());
  EXPECT_TRUE(v.page.callChecked());
  v.page.inviteMember(room("r9"));
  v.page.inviteMember(person("e1"));
  v.page.inviteToShareButtonPressed();
  // The close comes before any reply, so the page is already closed when the answer is handled.
  EXPECT_EQ(v.closes, 1);
  auto calls = v.callsNamed("addMemberMultiScreenAppointmentId");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args["startAudio"], true);
  EXPECT_EQ(calls[0].args["members"][0]["roomId"], "r9");
  EXPECT_EQ(calls[0].args["members"][0]["bu"], "");
  // The whole object is compared: a person's record holds the type and the empId and no room
  // fields.
  EXPECT_EQ(calls[0].args["members"][1], (nlohmann::json{{"memberType", 1}, {"empId", "e1"}}));
  // The first entry matches the feed added above. The second names a uuid without a feed and is
  // dropped, leaving one room to confirm.
  calls[0].success(nlohmann::json::parse(
      R"([{"memberUUID":"uuid-r2","errorCode":"-26"},{"memberUUID":"nobody","errorCode":"-20"}])"));
  v.loop.runUntilIdle();
  ASSERT_EQ(v.confirmed.size(), 1u);
  EXPECT_EQ(v.confirmed[0], busyRoom);
  EXPECT_EQ(*busyRoom->roomBusyStatusForMultiProjector, "-26");
  // The call choice made on the invite page travels on to the confirmation.
  EXPECT_TRUE(v.confirmedAudio);
  EXPECT_EQ(v.count(qmnotify::kQMMultiProjectorInviteSuccess), 1);

  // An empty reply: the notice, no confirmation.
  v.confirmed.clear();
  v.page.updateView();
  v.page.inviteMember(room("r8"));
  v.page.inviteToShareButtonPressed();
  v.callsNamed("addMemberMultiScreenAppointmentId").back().success(nlohmann::json::array());
  v.loop.runUntilIdle();
  EXPECT_TRUE(v.confirmed.empty());
  EXPECT_EQ(v.count(qmnotify::kQMMultiProjectorInviteSuccess), 2);
}

TEST(ProjectionReplies, BadInviteEntriesAndSearchRecordsGetDefinedResults) {
  // Three entries survive: r1, r2 with its numeric code turned into text, and r4 with its unusual
  // code. Dropped are the empty and the missing uuid, the missing code, the second r1, the array
  // used as a code and the bare 7.
  auto rooms = QMBusyRoomsFromInviteReply(nlohmann::json::parse(R"([
      {"memberUUID":"r1","errorCode":"-20"}, {"memberUUID":"r2","errorCode":-26},
      {"memberUUID":"","errorCode":"-25"}, {"errorCode":"-27"}, {"memberUUID":"r3"},
      {"memberUUID":"r1","errorCode":"-25"}, {"memberUUID":"r4","errorCode":"-99"},
      {"memberUUID":"r5","errorCode":[1]}, 7])"));
  ASSERT_EQ(rooms.size(), 3u);
  EXPECT_EQ(rooms[1].errorCode, "-26");
  EXPECT_EQ(rooms[2].memberUUID, "r4");
  // An object in place of an array, or no data at all, gives an empty list rather than an error.
  EXPECT_TRUE(QMBusyRoomsFromInviteReply(nlohmann::json{{"memberUUID", "x"}}).empty());
  EXPECT_TRUE(QMBusyRoomsFromInviteReply(std::nullopt).empty());

  // Only types 1 and 2 become entries. The phone of type 3, the unknown type 7 and the plain
  // string are skipped, and the order is kept.
  auto entries = QMProjectionSearchEntries(nlohmann::json::parse(
      R"([{"memberType":3,"displayName":"Phone"},{"memberType":2,"roomId":"ra"},
          {"memberType":7},{"memberType":1,"empId":"e"},"x"])"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(*entries[0].roomId, "ra");
  EXPECT_TRUE(QMProjectionSearchEntries(nlohmann::json::parse(R"([{"memberType":3}])")).empty());

  QMSearchReplyOrder order;
  const uint64_t first = order.nextRequest();
  const uint64_t second = order.nextRequest();
  // Accepting the second request makes the first one stale, so its late reply is refused.
  EXPECT_TRUE(order.accept(second));
  EXPECT_FALSE(order.accept(first));
  const uint64_t third = order.nextRequest();
  // Clearing also refuses a request that is still open, even though no newer one has been
  // accepted.
  order.clear();
  EXPECT_FALSE(order.accept(third));

  // The empty parts and the second a are dropped, and the rest keep the order of their first
  // appearance.
  EXPECT_EQ(QMMultiProjectorJoinUuids(QMMultiProjectorUuidList("a,,b,a,c,", "t")), "a,b,c");
}

TEST(ProjectionSearch, LateRepliesAreDroppedPhonesLeftOutAndAnEmptyKeywordSendsNothing) {
  Projection p;
  QMMultiProjectorSearchResultViewController list(p.service);
  std::vector<std::string> clicked;
  list.setClickBlock([&](const QMParticipant& e) { clicked.push_back(e.roomId.value_or("")); });
  p.posted.clear();
  foundation::NotificationCenter::defaultCenter().addObserver(
      &list, qmnotify::kEndSearch,
      [&](const foundation::Notification&) { ++p.posted[qmnotify::kEndSearch]; });
  list.searchWithKeyword(std::string(""));
  // No request goes out for an empty keyword, but the end of the search is still announced, so
  // observers are told it is over.
  EXPECT_EQ(p.api->count(), 0u);
  EXPECT_EQ(p.posted[qmnotify::kEndSearch], 1);

  list.searchWithKeyword(std::string("ro"));
  list.searchWithKeyword(std::string("room"));
  auto calls = p.callsNamed("findUserAndRoomWithKey");
  ASSERT_EQ(calls.size(), 2u);
  // The newer request is answered first and the older one after it. The results must still show
  // the newer reply, without its phone entry.
  calls[1].success(nlohmann::json::parse(R"([{"memberType":2,"roomId":"new"},{"memberType":3}])"));
  calls[0].success(nlohmann::json::parse(R"([{"memberType":2,"roomId":"old"}])"));
  ASSERT_EQ(list.searchFirstResultsArray().size(), 1u);
  EXPECT_EQ(*list.searchFirstResultsArray()[0].roomId, "new");
  // Row 5 does not exist and is ignored; row 0 reports its record and then empties the results.
  list.rowClicked(5);
  list.rowClicked(0);
  EXPECT_EQ(clicked, std::vector<std::string>{"new"});
  EXPECT_TRUE(list.searchFirstResultsArray().empty());

  list.searchWithKeyword(std::string("x"));
  p.callsNamed("findUserAndRoomWithKey").back().success(nlohmann::json::parse(R"([{"memberType":3}])"));
  // A reply holding nothing but phones counts as no result, because the entries are filtered
  // first.
  EXPECT_TRUE(list.isNoResultShown());
  // The notification centre outlives this test and its callback refers to local variables, so the
  // observer is removed before they go.
  foundation::NotificationCenter::defaultCenter().removeObserver(&list);

  QMParticipant r = room("r");
  r.city = "ABCDEFGHIJKLMNOPQRST";
  QMSearchRowTexts texts = QMProjectionSearchRowTexts(r, true);
  // The city has 20 letters; the first 18 are kept and three dots follow, while the tool tip
  // carries the full text.
  EXPECT_EQ(texts.dept, "ABCDEFGHIJKLMNOPQR...");
  EXPECT_EQ(*texts.deptToolTip, "ABCDEFGHIJKLMNOPQRST");
  r.city = "";
  // With neither a city nor a bu, the row falls back to the general room text; once bu is set, it
  // is shown instead.
  EXPECT_EQ(QMProjectionSearchRowTexts(r, false).dept, "MULTIPROJECTOR_ROOM_TIPS");
  r.bu = "BU";
  EXPECT_EQ(QMProjectionSearchRowTexts(r, false).dept, "BU");
}

}  // namespace
