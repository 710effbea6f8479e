// The member panel's groups, rows and actions on a sender's projection.
#include "qmmultiprojector/qmmultiprojectormemberlist.h"

#include <gtest/gtest.h>

#include "projection_fixture.h"
#include "qmconferencetest/qmconferencestatewriter.h"

namespace {

using projectiontest::Feed;
using projectiontest::Projection;
using List = QMMultiProjectorMemberListViewController;

// Drives the member panel over the projection fixture's service and checks its rows, dialogs and
// recorded requests. A test adds feeds, calls outlineDataModel to build the rows and then
// addresses headers and members by index in one flat list, so an index holds only for the outline
// it was read from. Button presses either open the panel's dialog or record a request, and the
// test gives the reply by hand. This fixture keeps the two results that leave the panel through
// callbacks: the reported counts and the rooms handed on for confirmation.
struct Members : Projection {
  Members() {
    list.setConfirmShower([this](const std::vector<Feed>& rooms, bool audio) {
      confirmed = rooms;
      confirmedAudio = audio;
    });
  }
  std::vector<int32_t> counts;
  // Members are built in declaration order, so counts stands before the list whose callback writes
  // to it and exists even if the callback runs during construction.
  List list{service, [this](int32_t n) { counts.push_back(n); }};
  std::vector<Feed> confirmed;
  bool confirmedAudio = false;
};

TEST(MemberPanel, GroupsHaveCountedHeadersAndOnlyLaterMembersASplitLine) {
  Members m;
  Feed me = m.self("Me");
  m.service->addClient(me);
  Feed r1 = m.viewer("r1", 2);
  Feed r2 = m.viewer("r2", 1);
  Feed n1 = m.add({"n1", "N1", 2});
  m.list.outlineDataModel();
  const auto& rows = m.list.listWithAllTag();
  // Three headers and four feeds make seven rows: header 0, me 1, header 2, r1 3, r2 4, header 5,
  // n1 6.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0].title, "MULTIPROJECTOR_PROJECTING_LABEL");
  EXPECT_EQ(rows[1].feed, me);
  EXPECT_EQ(rows[2].title, "MULTIPROJECTOR_RECEIVING_LABEL(2)");
  EXPECT_EQ(rows[5].title, "MULTIPROJECTOR_NOT_RECEIVING_LABEL(1)");
  EXPECT_EQ(m.list.heightOfRow(0), 32);
  EXPECT_EQ(m.list.heightOfRow(1), 64);
  // r1 and n1 come first in their groups, so they sit directly under a header and get no line; r2
  // follows another member.
  EXPECT_FALSE(m.list.shouldAddSplitLine(r1));
  EXPECT_TRUE(m.list.shouldAddSplitLine(r2));
  EXPECT_FALSE(m.list.shouldAddSplitLine(n1));
  // The reported number equals the size of the receiving group, r1 and r2, and not the four feeds
  // listed.
  EXPECT_EQ(m.counts.back(), 2);

  // Header rows do nothing.
  const size_t before = m.api->count();
  // Row 2 is the receiving header, row 0 the projecting one and 99 lies past the end; each press
  // must return without a request or a dialog.
  m.list.addOrDeleteShareButtonPressed(2);
  m.list.inviteMemberAudioButtonPressed(0);
  m.list.audioButtonPressed(99);
  EXPECT_EQ(m.api->count(), before);
  EXPECT_FALSE(m.list.dialog().shown);

  // A feed without participant stays out; one of an unknown type is listed
  // with the others and its buttons send nothing.
  auto bare = std::make_shared<QMFeedClient>();
  bare->uuid = "bare";
  m.service->addClient(bare);
  m.add({"odd", "Odd", 7});
  m.list.outlineDataModel();
  // Only the feed named odd adds a row, since bare has no participant: seven rows become eight,
  // and the last header counts n1 and odd.
  ASSERT_EQ(m.list.listWithAllTag().size(), 8u);
  EXPECT_EQ(m.list.listWithAllTag()[5].title, "MULTIPROJECTOR_NOT_RECEIVING_LABEL(2)");
  m.list.inviteMemberAudioButtonPressed(7);
  EXPECT_EQ(m.api->count(), before);
  // Row 7 is the feed of type 7. The share button still opens a dialog for it, with the room
  // title, although pressing it sends nothing by itself.
  m.list.addOrDeleteShareButtonPressed(7);
  EXPECT_EQ(m.list.dialog().title, "MULTIPROJECTOR_INVITE_MEMBER_TITLE_ROOM");

  // Everybody gone: the outline empties and 0 is reported.
  for (const Feed& f : m.service->participants()) m.service->removeClient(f);
  m.list.outlineDataModel();
  EXPECT_TRUE(m.list.listWithAllTag().empty());
  EXPECT_EQ(m.counts.back(), 0);
}

TEST(MemberPanel, EachShareCaseShowsItsDialogAndSendsItsRequest) {
  // With the third flag true, the first flag separates A and B from C and D, and the second splits
  // each pair. D needs the second flag false and the third true; the other two combinations
  // checked with a false first flag give C.
  EXPECT_EQ(List::shareCaseFor(true, true, true), List::ShareCase::kA);
  EXPECT_EQ(List::shareCaseFor(true, false, true), List::ShareCase::kB);
  EXPECT_EQ(List::shareCaseFor(false, true, true), List::ShareCase::kC);
  EXPECT_EQ(List::shareCaseFor(false, false, false), List::ShareCase::kC);
  EXPECT_EQ(List::shareCaseFor(false, false, true), List::ShareCase::kD);

  Members m;
  // The open audio meeting is what gives the idle room case D further down; once it is closed, the
  // same row takes case C.
  QMConferenceStateWriter(*m.service).setIsOpenAudioMeetingForMultiProjector(true);
  Feed ringing = m.viewer("rx", 2);
  ringing->participant->callState->ringing = 1;
  Feed idle = m.add({"room-d", "D", 2});
  // Nobody projects here, so the receiving header is row 0, the ringing room row 1, the other
  // header row 2 and the idle room row 3.
  m.list.outlineDataModel();
  // B: stop the screen and the ringing call; ringing cleared on success.
  m.list.addOrDeleteShareButtonPressed(1);
  EXPECT_EQ(m.list.dialog().title, "MULTIPROJECTOR_KICK_MEMBER_TITLE");
  m.list.dialog().firstButtonPressed();
  auto stop = m.callsNamed("shareMultiScreenMemberForMemberUuid").back();
  EXPECT_EQ(stop.args["type"], 2);
  // The call flag goes along with the stop, so that one request ends both the projection and the
  // ringing call.
  EXPECT_EQ(stop.args["enableCall"], true);
  stop.success(nullptr);
  EXPECT_EQ(ringing->participant->callState->ringing, 0);

  // D: second button invites without the call; a busy reply opens the
  // confirmation for that room, without audio.
  m.list.addOrDeleteShareButtonPressed(3);
  EXPECT_EQ(m.list.dialog().secondButtonTitle, "MULTIPROJECTOR_INVITE_PROJECT_OPEN_AUDIO");
  m.list.dialog().secondButtonPressed();
  auto invite = m.callsNamed("shareMultiScreenMemberForMemberUuid").back();
  EXPECT_EQ(invite.args["type"], 1);
  EXPECT_EQ(invite.args["enableShare"], true);
  EXPECT_EQ(invite.args["enableCall"], false);
  // The entry carries a code but no member uuid, so the busy room has to be the one the request
  // was sent for.
  invite.success(nlohmann::json::parse(R"([{"errorCode":"-26"}])"));
  ASSERT_EQ(m.confirmed.size(), 1u);
  EXPECT_EQ(m.confirmed[0], idle);
  // The code is stored on the feed itself, where the confirmation can read it.
  EXPECT_EQ(*idle->roomBusyStatusForMultiProjector, "-26");
  EXPECT_FALSE(m.confirmedAudio);

  // C: the cancel button does nothing.
  QMConferenceStateWriter(*m.service).setIsOpenAudioMeetingForMultiProjector(false);
  const size_t sent = m.api->count();
  // The test does not rebuild the outline after closing the audio, yet row 3 now opens the case C
  // dialog.
  m.list.addOrDeleteShareButtonPressed(3);
  EXPECT_EQ(m.list.dialog().title, "MULTIPROJECTOR_INVITE_MEMBER_TITLE_ROOM");
  m.list.dialog().secondButtonPressed();
  EXPECT_EQ(m.api->count(), sent);
  EXPECT_FALSE(m.list.dialog().shown);
}

TEST(MemberPanel, CallNeedsAPhoneAndMuteAllIsRefusedWhenEveryoneIsMuted) {
  Members m;
  QMConferenceStateWriter(*m.service).setIsOpenAudioMeetingForMultiProjector(true);
  Feed noPhone = m.add({"p1", "P1", 1});
  Feed phone = m.add({"p2", "P2", 1});
  phone->participant->cellPhone = "123";
  m.add({"t1", "T", 3});
  m.list.outlineDataModel();
  // The loop presses the header as well as the three members, so the single request shows that
  // just p2, which has a phone number, is called.
  for (size_t row = 0; row < m.list.listWithAllTag().size(); ++row)
    m.list.inviteMemberAudioButtonPressed(row);
  auto calls = m.callsNamed("shareMultiScreenMemberForMemberUuid");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args["memberUuid"], "p2");

  // With the audio open, the list starts 50 lower and is 50 shorter; closed, it takes the whole
  // height: 50 + 319 = 369.
  EXPECT_EQ(m.list.memberViewFrame(), (uikit::Rect{0, 50, 360, 319}));
  QMConferenceStateWriter(*m.service).setIsOpenAudioMeetingForMultiProjector(false);
  EXPECT_EQ(m.list.memberViewFrame(), (uikit::Rect{0, 0, 360, 369}));

  // Nobody with audio online: refused, no dialog.
  m.list.muteAllButtonPressed();
  EXPECT_FALSE(m.list.dialog().shown);
  // The call state is changed directly on the participant, and isCouldMuteAll sees it without a
  // new outline.
  phone->participant->callState->cellphone = 1;
  EXPECT_TRUE(m.list.isCouldMuteAll());
  m.list.muteAllButtonPressed();
  ASSERT_TRUE(m.list.dialog().shown);
  EXPECT_EQ(m.list.dialog().title, "MULTIPROJECTOR_MUTE_ALL_TITLE");
  // The one member with audio online is now muted, so nobody is left to mute and the answer turns
  // false again.
  phone->participant->callState->mute = 1;
  EXPECT_FALSE(m.list.isCouldMuteAll());
}

}  // namespace
