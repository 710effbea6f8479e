// The invite pane on the ManualClock against a conference service with a
// recording meeting API: the selection rules and the limit of 60, the
// duplicate test, the count, the invitation with its follow-ups at 2.0 s and
// 5.0 s, the room-status dialogs, the websocket API, and a screenshot.
#include "qmparticipants/qminvite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "qmparticipants/qmparticipantstexts.h"
#include "qmparticipantstest/invite_meeting.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

using qmparticipantstest::InviteMeeting;
using qmparticipantstest::person;
using qmparticipantstest::room;
using std::chrono::milliseconds;

// Takes the raw record, so a case can leave out or blank any field.
QMParticipant entry(const nlohmann::json& record) { return QMParticipant(record); }

// The service lives in the base class and so outlives the pane. The window is declared last and
// goes first, while its content controller still exists.
struct Pane : InviteMeeting {
  int closed = 0;
  // Taken inside the close callback, so a test can tell that the selection was emptied before
  // closing and not after it.
  bool emptyWhenClosed = false;
  std::vector<int32_t> callStatus;
  std::unique_ptr<QMInviteViewController> pane;
  uikit::Window window{uikit::Size{300, 560}};

  explicit Pane(bool internal = true) : InviteMeeting(internal) {
    // The callback reads the pane pointer, which is assigned only once make_unique returns, so it
    // must not run during construction.
    pane = std::make_unique<QMInviteViewController>(service, [this] {
      ++closed;
      emptyWhenClosed = pane->invitedArray().empty();
    });
    pane->setCallStatusSink([this](int32_t s) { callStatus.push_back(s); });
    window.setContentViewController(pane.get());
    window.makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  // Returns the recorded calls by value. Their success callbacks still reach the pane, so a test
  // answers a request by calling one on the copy.
  std::vector<qmparticipantstest::InviteApi::Call> calls(const std::string& name) { return api->named(name); }
};

TEST(InvitePane, SelectionRules) {
  Pane p;
  nlohmann::json bo = person("2", 0, "Bo");
  // Gives Bo the number that the call request is expected to carry further down.
  bo["extensionPhone"] = "8002";
  p.members({person("1", 1, "Ann"), bo, room("301")});

  // Cy is not in the meeting, so no dialog is due and the entry goes straight into the selection.
  const QMParticipant fresh = entry(person("77", 0, "Cy"));
  p.pane->inviteMember(fresh);
  p.pane->inviteMember(fresh);  // already selected: nothing
  EXPECT_EQ(p.pane->invitedArray().size(), 1u);
  EXPECT_EQ(p.services->dialogCount(), 0u);

  // In the meeting and online: the dialog, one button, nothing selected.
  p.pane->inviteMember(entry(person("1")));
  ASSERT_EQ(p.services->dialogCount(), 1u);
  auto dialog = p.services->last("showToastDialogWithTitle");
  // The entry was built without a name, yet the title says Ann: the name is taken from the member
  // in the meeting, not from the entry.
  EXPECT_EQ(dialog.args["title"], "Ann" + QMParticipantsText("PARTICIPANT_IN_ONLONE_TIPS"));
  EXPECT_EQ(dialog.args["firstButtonText"], QMParticipantsText("CONFIRM_OK"));
  EXPECT_FALSE(dialog.args.contains("secondButtonText"));

  // In the meeting but offline: yes calls the member, the selection stays.
  p.pane->inviteMember(entry(person("2")));
  ASSERT_EQ(p.services->dialogCount(), 2u);
  dialog = p.services->last("showToastDialogWithTitle");
  EXPECT_EQ(dialog.args["title"], "Bo" + QMParticipantsText("PARTICIPANT_IN_OFFLINE_TIPS"));
  EXPECT_EQ(dialog.args["firstButtonText"], QMParticipantsText("CONFIRM_YES"));
  EXPECT_EQ(dialog.args["secondButtonText"], QMParticipantsText("CONFIRM_NO"));
  // Showing the question calls nobody; the request goes out only with the first button.
  EXPECT_TRUE(p.calls("callMeetingMemberWithAppointment").empty());
  // Dialogs are counted from 0, so 1 is the second one, about Bo.
  EXPECT_TRUE(p.services->pressDialogButton(1, QMRecordingServices::kFirstButton));
  ASSERT_EQ(p.calls("callMeetingMemberWithAppointment").size(), 1u);
  EXPECT_EQ(p.calls("callMeetingMemberWithAppointment")[0].args["callNumber"], "8002");
  EXPECT_EQ(p.pane->invitedArray().size(), 1u);
  EXPECT_FALSE(p.pane->isSearchResultsShown());
}

TEST(InvitePane, TheMeetingAndTheSelectionStayBelowSixty) {
  // The fourth invitee finds 56 + 3 = 59 and is accepted, or 57 + 3 = 60 and is refused with the
  // dialog. The sum is taken before adding, so the total may reach 60 but not pass it.
  for (int members : {56, 57}) {
    Pane p;
    nlohmann::json list = nlohmann::json::array();
    // Every other member is offline and still counts: with only the online ones, 57 members would
    // give 28 and the limit would not be met. The ids start at 1000 to stay clear of the invitees
    // 0 to 2, who would otherwise bring up the in-meeting dialog.
    for (int i = 0; i < members; ++i) list.push_back(person(std::to_string(1000 + i), i % 2));
    p.members(list);
    for (int i = 0; i < 3; ++i) p.pane->inviteMember(entry(person(std::to_string(i), 0)));
    ASSERT_EQ(p.pane->invitedArray().size(), 3u) << members;
    p.pane->inviteMember(entry(room("900")));
    if (members == 56) {
      EXPECT_EQ(p.pane->invitedArray().size(), 4u);
      EXPECT_EQ(p.services->dialogCount(), 0u);
    } else {
      EXPECT_EQ(p.pane->invitedArray().size(), 3u);
      ASSERT_EQ(p.services->dialogCount(), 1u);
      EXPECT_EQ(p.services->last("showToastDialogWithTitle").args["title"],
                QMParticipantsText("MEMBER_MAX_TIPS"));
    }
  }
}

TEST(InvitePane, TheDuplicateTestByType) {
  struct Case {
    nlohmann::json a, b;
    bool same;
  };
  // The types must match first. Type 1 then compares empId and type 2 roomId, while for type 3 one
  // shared email, cell phone or extension is enough even if another field differs. Empty or
  // missing fields match nothing, and two type 4 records differ even with the same empId.
  const Case cases[] = {
      {{{"memberType", 1}, {"empId", "7"}}, {{"memberType", 1}, {"empId", "7"}}, true},
      {{{"memberType", 1}, {"empId", "7"}}, {{"memberType", 1}, {"empId", "8"}}, false},
      {{{"memberType", 1}, {"empId", "7"}}, {{"memberType", 2}, {"empId", "7"}}, false},
      {{{"memberType", 2}, {"roomId", "r"}}, {{"memberType", 2}, {"roomId", "r"}}, true},
      {{{"memberType", 2}, {"roomId", "r"}}, {{"memberType", 2}, {"roomId", "s"}}, false},
      {{{"memberType", 3}, {"email", "a@x"}}, {{"memberType", 3}, {"email", "a@x"}}, true},
      {{{"memberType", 3}, {"cellPhone", "139"}, {"email", "a@x"}},
       {{"memberType", 3}, {"cellPhone", "139"}, {"email", "b@x"}}, true},
      {{{"memberType", 3}, {"extensionPhone", "8001"}, {"cellPhone", "1"}},
       {{"memberType", 3}, {"extensionPhone", "8001"}, {"cellPhone", "2"}}, true},
      {{{"memberType", 3}, {"email", ""}}, {{"memberType", 3}, {"email", ""}}, false},
      {{{"memberType", 3}}, {{"memberType", 3}}, false},
      {{{"memberType", 4}, {"empId", "7"}}, {{"memberType", 4}, {"empId", "7"}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QMIsSameInvitee(entry(c.a), entry(c.b)), c.same) << c.a << " / " << c.b;

  // The pane applies the same test when selecting. Case 7 shares only the extension 8001, and its
  // second record is not added.
  Pane p;
  p.pane->inviteMember(entry(cases[7].a));
  p.pane->inviteMember(entry(cases[7].b));
  EXPECT_EQ(p.pane->invitedArray().size(), 1u);
}

TEST(InvitePane, TheCountAndTheConfirmArea) {
  Pane p;
  const std::string selected = QMParticipantsText("SELECTED_TIPS");
  EXPECT_EQ(p.pane->countLabel()->stringValue(), selected + "(0)");
  EXPECT_EQ(p.pane->confirmAreaColor(), qmparticipantstest::hexColour("#B2D6FB"));
  EXPECT_TRUE(p.pane->isEmptyStateShown());
  p.pane->inviteMember(entry(person("5", 0, "Eve")));
  p.pane->inviteMember(entry(room("301")));
  EXPECT_EQ(p.pane->countLabel()->stringValue(), selected + "(2)");
  EXPECT_EQ(p.pane->confirmAreaColor(), qmparticipantstest::hexColour("#0179F2"));
  EXPECT_FALSE(p.pane->isEmptyStateShown());
  ASSERT_NE(p.pane->selectedCellForRow(1), nullptr);
  EXPECT_EQ(p.pane->selectedCellForRow(1)->name->stringValue(), "Room 301");
  // Index 0 removes Eve. Index 5 then lies past the one entry left and is ignored, so the room
  // stays.
  p.pane->deleteFromSelectedArrayButtonPressed(0);
  p.pane->deleteFromSelectedArrayButtonPressed(5);
  ASSERT_EQ(p.pane->invitedArray().size(), 1u);
  EXPECT_EQ(p.pane->invitedArray()[0].roomId, std::optional<std::string>("301"));
  EXPECT_EQ(p.pane->countLabel()->stringValue(), selected + "(1)");

  const std::string shot =
      uikittest::saveScreenshot(&p.window, uikittest::screenshotName("invite pane selection"));
  EXPECT_TRUE(uikittest::drewSomething(shot));
}

TEST(InvitePane, TheInvitationAndItsFollowUps) {
  Pane p;
  p.members(nlohmann::json::array({person("1", 1, "Ann")}));
  // An empty selection also leaves the pane open, unlike a confirmed one.
  p.pane->comfirmAddButtonPressed();  // nothing selected: nothing
  EXPECT_TRUE(p.calls("addMeetingMemberWithAppointment").empty());
  EXPECT_EQ(p.closed, 0);

  p.pane->inviteMember(entry(person("5", 0, "Eve")));
  p.pane->inviteMember(entry(room("601")));
  p.pane->inviteMember(entry(room("602")));
  p.pane->inviteMember(entry(room("603")));
  p.pane->comfirmAddButtonPressed();
  ASSERT_EQ(p.calls("addMeetingMemberWithAppointment").size(), 1u);
  EXPECT_EQ(p.calls("addMeetingMemberWithAppointment")[0].args["appointment"], 4711);
  // One request carries all four invitees.
  ASSERT_EQ(p.api->invited.size(), 1u);
  EXPECT_EQ(p.api->invited[0].size(), 4u);
  // The pane closes before any answer is in, with its selection already gone. The later room check
  // therefore cannot rely on invitedArray().
  EXPECT_EQ(p.closed, 1);
  EXPECT_TRUE(p.emptyWhenClosed);
  EXPECT_TRUE(p.pane->invitedArray().empty());

  // Success: the call status at once and after 5.0 s, the rooms after 2.0 s.
  p.calls("addMeetingMemberWithAppointment")[0].success(nlohmann::json::object());
  EXPECT_EQ(p.callStatus, (std::vector<int32_t>{1}));
  // The rooms join: 601 rings, 602 is online, 603 neither.
  p.members({room("601", 0, 1), room("602", 1, 0), room("603", 0, 0)});
  // 1999 ms and then 1 ms more pin the request to exactly 2.0 s; the 3000 ms further down bring
  // the total to 5.0 s.
  p.loop.advance(milliseconds(1999));
  EXPECT_TRUE(p.calls("getMeetingRoomStatusWithAppointment").empty());
  p.loop.advance(milliseconds(1));
  ASSERT_EQ(p.calls("getMeetingRoomStatusWithAppointment").size(), 1u);
  EXPECT_EQ(p.calls("getMeetingRoomStatusWithAppointment")[0].args["rooms"], "603");
  p.loop.advance(milliseconds(3000));
  EXPECT_EQ(p.callStatus, (std::vector<int32_t>{1, -1}));

  // "share" asks for the projector dialog; the others ask for nothing.
  p.calls("getMeetingRoomStatusWithAppointment")[0].success(nlohmann::json::array({
      {{"roomId", "603"}, {"status", "share"}},
      {{"roomId", "603"}, {"status", "idle"}},
      {{"roomId", "602"}, {"status", "inothermeeting"}},  // online meanwhile
      {{"status", "share"}},
      "share",
  }));
  p.loop.runUntilIdle();
  // Five entries give one dialog. An idle room, a room that is online by now, an entry without a
  // roomId and a bare string are all passed over.
  ASSERT_EQ(p.services->dialogCount(), 1u);
  EXPECT_NE(p.services->last("showToastDialogWithTitle").args["title"].get<std::string>().find(
                "Room 603"),
            std::string::npos);
}

TEST(InvitePane, RoomStatusRepliesGiveTheDialogCodes) {
  struct Case {
    nlohmann::json data;
    std::vector<std::string> tips;
  };
  // "inothermeeting" gives -20 and "share" gives -25, in reply order; "free" gives nothing. A
  // numeric roomId, a missing status or a non-object entry is skipped, and a reply that is not an
  // array yields no tips.
  const Case cases[] = {
      {nlohmann::json::array({{{"roomId", "1"}, {"status", "inothermeeting"}},
                              {{"roomId", "2"}, {"status", "share"}},
                              {{"roomId", "3"}, {"status", "free"}}}),
       {"1:-20", "2:-25"}},
      {nlohmann::json::array({{{"roomId", 1}, {"status", "share"}}, {{"roomId", "4"}}, 7}), {}},
      {nlohmann::json::object({{"roomId", "1"}, {"status", "share"}}), {}},
      {nullptr, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const QMRoomStatusTip& t : QMRoomStatusTipsFromReply(c.data))
      got.push_back(t.roomId + ":" + t.code);
    EXPECT_EQ(got, c.tips) << c.data;
  }
  // No room left to ask about: no request.
  Pane p;
  p.members(nlohmann::json::array({room("701", 1, 0)}));
  // Makes sure 701 really is in the meeting, so that it is dropped for being online and not for
  // being unknown like "nope".
  ASSERT_NE(p.feed("room-701"), nullptr);
  p.pane->findRoomStatus({"701", "nope"});
  EXPECT_TRUE(p.calls("getMeetingRoomStatusWithAppointment").empty());
}

TEST(InvitePane, TheRecordNamesTheInviteesOnlyWhenOneHasAName) {
  EXPECT_EQ(QMInviteViewController::inviteRecord({entry(person("1", 0, "Ann")), entry(room("2"))}),
            (nlohmann::json{{"value", "invite"}, {"to", "Ann,Room 2"}}));
  // Without a name the "to" key is left out altogether, not written as an empty text.
  EXPECT_EQ(QMInviteViewController::inviteRecord({entry({{"memberType", 3}})}),
            (nlohmann::json{{"value", "invite"}}));
}

TEST(InvitePane, WithTheWebsocketApiConfirmOnlyCloses) {
  Pane p(false);
  p.pane->inviteMember(entry(person("5", 0, "Eve")));
  p.pane->comfirmAddButtonPressed();
  EXPECT_EQ(p.closed, 1);
  EXPECT_TRUE(p.pane->invitedArray().empty());
  EXPECT_EQ(p.api->count(), 0u);
  // 6.0 s passes both follow-up times, so the empty status list shows that the 5.0 s report was
  // never scheduled.
  p.loop.advance(milliseconds(6000));
  EXPECT_TRUE(p.callStatus.empty());
}

}  // namespace
