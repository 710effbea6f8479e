// The member-control popover's seven cases, its host and permission
// requests and their answers, the hang-up types, the tips and the
// call-staff popover.
#include "qmparticipants/qmmembercontrolviewcontroller.h"

#include <gtest/gtest.h>

#include <thread>

#include "members_fixture.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmparticipants/qmcallstaffviewcontroller.h"
#include "qmparticipants/qmmembercellview.h"
#include "qmparticipants/qmparticipantspopovers.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "qmviews/qmviewtexts.h"
#include "uikit/controls.h"
#include "uikit/popover.h"
#include "uikit/window.h"

namespace {

using memberstest::Feed;
using memberstest::Meeting;

// Opens the member-control popover on a meeting that records its API calls and dialogs, then
// presses its controls and reads what was recorded. Controls registers the popovers, takes the
// shared controller from the manager, and open() hands it a member with the leave and close
// callbacks. Nothing answers by itself: a test presses a dialog button by its index or calls a
// recorded call's success or failure, then runs the loop so that the answer takes effect. The
// manager is shared by the process, so the fixture resets it at its end.
struct Controls {
  explicit Controls(bool internal = false) : meeting(internal) {
    // Registration comes first, as the controller is asked from the manager in the next statement.
    QMRegisterParticipantsPopovers();
    controller = dynamic_cast<QMMeetingMemberControlViewController*>(
        QMPopoverViewManager::sharedInstance()->meetingMemberControlViewController());
    self = meeting.self("me");
    window.makeKeyAndOrderFront();
    anchor->setGeometry(100, 100, 24, 24);
    anchor->show();
  }
  // A destructor's body runs before the members are destroyed, so the popovers go while the
  // meeting, the window and the anchor they refer to still exist.
  ~Controls() { QMPopoverViewManager::resetPopoverManager(); }
  // The member is set and the items laid out before the popover shows, so it opens at the size of
  // that member's case. Opening again for another member reuses the controller, and the two
  // counters go on from where they were.
  void open(const Feed& member) {
    controller->setMemberControlView(meeting.service, member, [this] { ++leaves; }, [this] { ++closes; });
    controller->updateSubviewLayout();
    controller->currentPopover()->showRelativeToRect(uikit::Rect{0, 0, 24, 24}, anchor,
                                                     uikit::RectEdge::kMaxY);
    meeting.loop.runUntilIdle();
  }
  // Row 0 is the permission to unmute, row 1 video and row 2 screen sharing; the state is read
  // from the picture's name.
  std::string check(size_t row) const { return QMButtonImageName(controller->checkBox(row)); }
  Meeting meeting;
  uikit::Window window{uikit::Size{500, 500}};
  // A child of the window, which deletes it; the popover is placed at its rectangle.
  QWidget* anchor = new QWidget(&window);
  QMMeetingMemberControlViewController* controller = nullptr;
  Feed self;
  int leaves = 0;
  int closes = 0;
};

// One fixture serves the whole table, so each line sets the hosts, the creator and the role again,
// clearing them where they are false.
TEST(MemberControls, TheSevenCasesWithTheirItemsPlacesAndHeights) {
  const struct {
    bool isSelf, memberHost, creator, localHost, phone;
    // Places count up from the bottom edge, and -1 means that the item is hidden. Case 6 is 290
    // high: pin at 240, host at 190 and hang-up at 140 take 50 each, and the permissions fill the
    // 140 below.
    int number, height, pin, hangup, host, permissions;
  } kRows[] = {
      {true, false, false, false, false, 1, 100, 50, 0, -1, -1},
      {false, true, true, true, false, 2, 150, 100, 50, 0, -1},
      {false, true, false, true, false, 3, 100, 50, 0, -1, -1},
      {false, true, false, false, false, 4, 50, 0, -1, -1, -1},
      {false, false, false, true, true, 5, 100, 50, 0, -1, -1},
      {false, false, false, true, false, 6, 290, 240, 140, 190, 0},
      {false, false, false, false, false, 7, 50, 0, -1, -1, -1},
  };
  // An eighth case fails here until the table gets a line for it.
  ASSERT_EQ(kQMMemberControlCaseCount, 7u);
  Controls c;
  ASSERT_NE(c.controller, nullptr);
  for (const auto& r : kRows) {
    SCOPED_TRACE("case " + std::to_string(r.number));
    Feed member = r.isSelf ? c.self : c.meeting.make({"u-m", "Mia"});
    member->isCellPhoneEnter = r.phone;
    c.meeting.setHosts(r.memberHost ? std::vector<std::string>{"u-m"} : std::vector<std::string>{});
    // The creator meant here is the local user, not the member: it turns case 3 into case 2, where
    // a host can also lose the role.
    c.meeting.service->setMeetingCreatorUuid(r.creator ? std::optional<std::string>("u-self") : std::nullopt);
    QMConferenceStateWriter(*c.meeting.service).setIsMaster(r.localHost);
    c.open(member);
    // chooseCase() is the choice from the present state and shownCase() the one laid out. They
    // agree here but can differ on the HTTP API.
    EXPECT_EQ(c.controller->chooseCase(), r.number);
    EXPECT_EQ(c.controller->shownCase(), r.number);
    EXPECT_EQ(c.controller->contentSize(), (uikit::Size{246, r.height}));
    EXPECT_EQ(c.controller->itemY(QMMemberControlItem::kPin), r.pin);
    EXPECT_EQ(c.controller->itemY(QMMemberControlItem::kHangup), r.hangup);
    EXPECT_EQ(c.controller->itemY(QMMemberControlItem::kHost), r.host);
    EXPECT_EQ(c.controller->itemY(QMMemberControlItem::kPermissions), r.permissions);
    EXPECT_EQ(c.controller->hangupView()->isHidden(), r.hangup < 0);
    EXPECT_EQ(c.controller->transferToHostView()->isHidden(), r.host < 0);
    EXPECT_EQ(c.controller->avControlView()->isHidden(), r.permissions < 0);
    if (r.pin >= 0) {
      // Qt counts down from the top and bottom() is the last row inside, hence the + 1. For case 6
      // the pin ends at 290 - 240 = 50.
      EXPECT_EQ(c.controller->pinToBigVideoView()->geometry().bottom() + 1, r.height - r.pin);
    }
  }
  // The items follow the role while the popover is open.
  Feed member = c.meeting.make({"u-m", "Mia"});
  c.meeting.setHosts({});
  QMConferenceStateWriter(*c.meeting.service).setIsMaster(true);
  c.open(member);
  EXPECT_EQ(c.controller->shownCase(), 6);
  // The popover is not opened again: the role change alone must lead it from case 6 to case 7 once
  // the loop has run.
  QMConferenceStateWriter(*c.meeting.service).setIsMaster(false);
  c.meeting.loop.runUntilIdle();
  EXPECT_EQ(c.controller->shownCase(), 7);
}

// The permission rows' texts show whole in either language, at the kit's
// default font (the popover's labels are made in the language of the
// moment it first loads).
TEST(MemberControls, ThePermissionTextsShowWholeInEitherLanguage) {
  for (const char* language : {"en", "zh-Hans"}) {
    SCOPED_TRACE(language);
    // Set before the fixture is built, and the block ends the fixture before the next language, so
    // the labels are made anew each time.
    QMBundleBridge::setLanguage(std::string(language));
    {
      Controls c;
      QMConferenceStateWriter(*c.meeting.service).setIsMaster(true);
      c.open(c.meeting.make({"u-m", "Mia"}));
      ASSERT_EQ(c.controller->shownCase(), 6);
      for (size_t k = 0; k < kQMMemberPermissionRowCount; ++k) {
        uikit::Label* label = c.controller->checkLabel(k);
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->isElided()) << label->stringValue();
        // A label can hold its whole text and still reach past the popover's edge, so its right
        // end is measured in the window as well.
        EXPECT_LE(label->mapTo(label->window(), QPoint(label->width(), 0)).x(),
                  c.controller->currentPopover()->frameView()->window()->width());
      }
      c.controller->currentPopover()->close();
    }
  }
  // The language is process-wide; this takes the override back for the tests that follow.
  QMBundleBridge::setLanguage(std::nullopt);
}

TEST(MemberControls, PinOnlyPinsAndSelfLeavesWithoutADialog) {
  Controls c;
  Feed member = c.meeting.add({"u-m", "Mia"});
  c.open(member);
  c.controller->pinToBigVideoButtonPressed();
  EXPECT_EQ(c.meeting.service->lockedClient(), member);
  EXPECT_FALSE(c.controller->currentPopover()->isShown());
  // A pin stays local: it changes the locked member and closes the popover but sends nothing to
  // the meeting API.
  EXPECT_TRUE(c.meeting.apiCalls().empty());
  EXPECT_EQ(c.closes, 1);
  c.open(c.self);
  // For the own member the press runs the leave callback directly, with no dialog to confirm.
  c.controller->hangUpButton();
  EXPECT_EQ(c.leaves, 1);
  EXPECT_EQ(c.meeting.services->dialogCount(), 0u);
}

// Dialogs are pressed by their index in order of opening: 0 and 1 ask to make a host, 2 is the
// limit notice, 3 is the revoke that is cancelled and 4 the one confirmed.
TEST(MemberControls, MakeAndRevokeHostWithTheirDialogsAndTheLimitOnlyForItsCode) {
  Controls c;
  QMConferenceStateWriter(*c.meeting.service).setIsMaster(true);
  // The name holds placeholders of its own, which must come through the dialog title unchanged.
  Feed member = c.meeting.add({"u-m", "Mia %@%d"});
  c.open(member);
  c.controller->transferToHostButtonPressed();
  ASSERT_EQ(c.meeting.services->dialogCount(), 1u);
  EXPECT_EQ(c.meeting.services->last("showToastDialogWithTitle").args["title"],
            QMFormatWithArgument(QMParticipantsText("MEETING_PRIVILEGE_TRANSFER_MASTER_TITLE"), "Mia %@%d"));
  ASSERT_TRUE(c.meeting.services->pressDialogButton(0, QMRecordingServices::kFirstButton));
  ASSERT_EQ(c.meeting.apiCalls().back(), "appointmentMasterSet");
  EXPECT_EQ(c.meeting.api->calls().back().args["participant"], "u-m");
  // "940060" begins with the limit's code "94006", so the whole code must be compared. The answer
  // comes from another thread; join() ends that thread first, and the loop then runs what it left
  // for this one.
  std::thread([&] { c.meeting.api->calls().back().failure(std::string("940060"), std::string("")); }).join();
  c.meeting.loop.runUntilIdle();
  EXPECT_EQ(c.meeting.services->dialogCount(), 1u);
  c.controller->transferToHostButtonPressed();
  ASSERT_TRUE(c.meeting.services->pressDialogButton(1, QMRecordingServices::kFirstButton));
  std::thread([&] { c.meeting.api->calls().back().failure(std::string("94006"), std::string("")); }).join();
  c.meeting.loop.runUntilIdle();
  // Two questions and one limit notice make three.
  ASSERT_EQ(c.meeting.services->dialogCount(), 3u);
  EXPECT_EQ(c.meeting.services->last("showToastDialogWithTitle").args["title"],
            QMParticipantsText("MEETING_MASTER_REACH_MAX_MEMBER"));

  // A host is revoked; cancel sends nothing.
  c.meeting.setHosts({"u-m"});
  c.controller->transferToHostButtonPressed();
  EXPECT_EQ(c.meeting.services->last("showToastDialogWithTitle").args["title"],
            QMFormatWithArgument(QMParticipantsText("MEETING_PRIVILEGE_CYCLE_MASTER_TITLE"), "Mia %@%d"));
  const size_t sent = c.meeting.api->count();
  ASSERT_TRUE(c.meeting.services->pressDialogButton(3, QMRecordingServices::kSecondButton));
  EXPECT_EQ(c.meeting.api->count(), sent);
  c.controller->transferToHostButtonPressed();
  ASSERT_TRUE(c.meeting.services->pressDialogButton(4, QMRecordingServices::kFirstButton));
  EXPECT_EQ(c.meeting.apiCalls().back(), "appointmentMasterCycle");
}

// The record is the truth for a box: a press only sends the wish, and the record and the picture
// follow when the answer succeeds.
TEST(MemberControls, ACheckBoxSendsBooleansAndChangesOnlyAfterSuccess) {
  Controls c;
  QMConferenceStateWriter(*c.meeting.service).setIsMaster(true);
  Feed member = c.meeting.add({"u-m", "Mia"});
  member->participant->memberPrivilege->share = false;
  c.open(member);
  EXPECT_EQ(c.check(2), "conf_check_off");
  c.controller->allowShareScreenCheckboxPressed();
  ASSERT_EQ(c.meeting.apiCalls().back(), "changeMeetingMemberPrivilegeShare");
  EXPECT_EQ(c.meeting.api->calls().back().args["share"], true);
  EXPECT_EQ(c.check(2), "conf_check_off");
  // A second press before the answer sends true again, since the record still says false; a box
  // that had flipped early would send false.
  c.controller->allowShareScreenCheckboxPressed();
  EXPECT_EQ(c.meeting.api->calls().back().args["share"], true);
  // Makes sure that the true found below comes from the answer and not from the presses.
  member->participant->memberPrivilege->share = false;
  std::thread([&] { c.meeting.api->calls().back().success(std::nullopt); }).join();
  c.meeting.loop.runUntilIdle();
  EXPECT_TRUE(member->participant->memberPrivilege->share);
  EXPECT_EQ(c.check(2), "conf_check_on");
  EXPECT_EQ(c.meeting.services->last("generateCustomMessage").args["text"],
            QMParticipantsText("ALREADY_ALLOW_TIPS") + "Mia" + QMParticipantsText("ALLOW_SHARE_TIPS"));
  // A failure changes nothing.
  c.controller->allowCancelMuteCheckboxPressed();
  c.meeting.api->calls().back().failure(std::string("1"), std::nullopt);
  c.meeting.loop.runUntilIdle();
  EXPECT_EQ(c.check(0), "conf_check_off");
  // An answer after the popover closed changes the record, not the popover.
  c.controller->allowOpenVideoCheckboxPressed();
  c.controller->currentPopover()->close();
  // The answer belongs to a press made while the popover was open. It must still reach the
  // member's record, while the closed popover keeps its old picture.
  c.meeting.api->calls().back().success(std::nullopt);
  c.meeting.loop.runUntilIdle();
  EXPECT_TRUE(member->participant->memberPrivilege->unVideoMute);
  EXPECT_EQ(c.check(1), "conf_check_off");
}

// The type tells the server which connections to end, and the confirming dialog comes before the
// call.
TEST(MemberControls, HangUpTypesByMeetingAndLegs) {
  const struct {
    bool vorlen;
    // legs sets both extension and cellphone and gives "ALL", as does an offline member. Otherwise
    // phone chooses between "McuTelephone" and "McuExtension".
    bool online, legs, phone;
    const char* type;
  } kRows[] = {
      {false, true, false, false, "McuExtension"},
      {false, true, false, true, "McuTelephone"},
      {false, true, true, false, "ALL"},
      {false, false, false, false, "ALL"},
      {true, true, false, true, "Vorlen,FreeSWITCH"},
  };
  for (const auto& r : kRows) {
    // A new fixture for each line keeps the dialog index at 0 and the last call that line's own.
    Controls c;
    c.meeting.service->setIsVorlenMeeting(r.vorlen);
    Feed member = c.meeting.add({"u-m", "Mia", 1, r.online});
    member->isCellPhoneEnter = r.phone;
    if (r.legs) {
      member->participant->callState->extension = 1;
      member->participant->callState->cellphone = 1;
    }
    c.open(member);
    c.controller->hangUpButton();
    ASSERT_TRUE(c.meeting.services->pressDialogButton(0, QMRecordingServices::kFirstButton));
    ASSERT_EQ(c.meeting.apiCalls().back(), "hangUpMeetingMemberWithAppointment");
    EXPECT_EQ(c.meeting.api->calls().back().args["type"], r.type);
  }
  // The tips popover.
  auto* tips = dynamic_cast<QMMeetingHostChangeTipsViewController*>(
      QMPopoverViewManager::sharedInstance()->meetingHostChangeTipsViewController());
  ASSERT_NE(tips, nullptr);
  tips->view();
  EXPECT_EQ(tips->titleLabel()->stringValue(), QMParticipantsText("MEMBER_CHANGE_TO_HOST_LABEL"));
  // The fixtures of the loop are gone by now, so the manager is reset by hand.
  QMPopoverViewManager::resetPopoverManager();
}

TEST(MemberControls, OnTheHttpApiNoHostOrPermissionRows) {
  Controls c(true);
  QMConferenceStateWriter(*c.meeting.service).setIsMaster(true);
  Feed member = c.meeting.add({"u-m", "Mia"});
  c.open(member);
  EXPECT_EQ(c.controller->chooseCase(), 6);
  // The choice is still case 6, but the popover lays out case 5, pin and hang-up, because host and
  // permission changes are not offered on this API.
  EXPECT_EQ(c.controller->shownCase(), 5);
  EXPECT_TRUE(c.controller->transferToHostView()->isHidden());
  EXPECT_TRUE(c.controller->avControlView()->isHidden());
  // The handlers are called directly, past the hidden views: they must refuse on their own,
  // without a dialog or a call.
  c.controller->transferToHostButtonPressed();
  c.controller->allowShareScreenCheckboxPressed();
  EXPECT_TRUE(c.meeting.apiCalls().empty());
  EXPECT_EQ(c.meeting.services->dialogCount(), 0u);
}

TEST(CallStaff, ExtensionFirstThenCellphoneAndClosingRestoresTheButton) {
  Controls c(true);
  auto* staff = dynamic_cast<QMCallStaffViewController*>(
      QMPopoverViewManager::sharedInstance()->callStaffViewController());
  ASSERT_NE(staff, nullptr);
  // Lives on the stack though its parent is the window. Being declared after the fixture it is
  // destroyed first and leaves the window's children, so the window does not delete it.
  QMImageButton detail(&c.window);
  // Starts as pressed, so that the return to normal after closing can be seen.
  detail.setProperty("imageName", "conf_list_menu_pressed");
  detail.setIsMouseDown(true);
  Feed both = c.meeting.add({"u-b", "Bo", 1, false});
  both->participant->extensionPhone = std::string("8001");
  both->participant->cellPhone = std::string("138");
  Feed cell = c.meeting.add({"u-c", "Cy", 1, false});
  cell->participant->cellPhone = std::string("139");

  staff->callExtensionButtonPressed();  // nobody set: nothing
  EXPECT_TRUE(c.meeting.apiCalls().empty());
  // The member and the button are set before every showing, because a press closes the popover.
  // The call must already be recorded when the press returns, as the loop is not run.
  const auto call = [&](const Feed& f, bool mobile) {
    staff->setClient(f);
    staff->setDetailButton(&detail);
    staff->currentPopover()->showRelativeToRect(uikit::Rect{0, 0, 24, 24}, c.anchor, uikit::RectEdge::kMaxY);
    if (mobile)
      staff->callCellPhoneButtonPressed();
    else
      staff->callExtensionButtonPressed();
    EXPECT_FALSE(staff->currentPopover()->isShown());
    return c.meeting.api->calls().back().args;
  };
  auto args = call(both, false);
  EXPECT_EQ(args["type"], "extension");
  EXPECT_EQ(args["callNumber"], "8001");
  // Closing the popover restores both the picture and the pressed state of the button that opened
  // it.
  EXPECT_EQ(QMButtonImageName(&detail), "conf_list_menu_normal");
  EXPECT_FALSE(detail.isMouseDown());
  // Cy has no extension number, so the extension button falls back to the cellphone.
  EXPECT_EQ(call(cell, false)["type"], "cellphone");
  args = call(both, true);
  EXPECT_EQ(args["type"], "cellphone");
  EXPECT_EQ(args["callNumber"], "138");
  // Only one description shows, by the language.
  EXPECT_NE(staff->callExtensionDesc()->isHidden(), staff->callExtensionDescEn()->isHidden());
  EXPECT_EQ(staff->callExtensionDescEn()->isHidden(), !QMViewsIsEnglish());
}

}  // namespace
