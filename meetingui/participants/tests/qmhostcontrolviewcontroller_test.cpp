// The host-control popover and the member list's action bar: toggles,
// their requests and answers, the lock, mute all, the layout without chat,
// and the bar's looks.
#include "qmparticipants/qmhostcontrolviewcontroller.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <thread>

#include "foundation/notification.h"
#include "members_fixture.h"
#include "qmparticipants/qmallactionview.h"
#include "qmparticipants/qmmembercellview.h"
#include "qmparticipants/qmparticipantspopovers.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "uikit/controls.h"
#include "uikit/popover.h"
#include "uikit/window.h"

namespace {

using memberstest::Feed;
using memberstest::Meeting;

// The controller comes from the shared popover manager, not from this struct. The destructor body
// resets that manager while the meeting, the window and the anchor still exist, because members
// are destroyed only after the body has run.
struct HostControls {
  explicit HostControls(bool internal = false) : meeting(internal) {
    // The popovers are registered before the manager is asked for one. The cast gives null when
    // the manager hands out nothing or another type, which the first toggle test asserts against.
    QMRegisterParticipantsPopovers();
    controller = dynamic_cast<QMMeetingHostControlViewController*>(
        QMPopoverViewManager::sharedInstance()->meetingHostControlViewController());
    window.makeKeyAndOrderFront();
    anchor->setGeometry(100, 300, 40, 30);
    anchor->show();
  }
  ~HostControls() { QMPopoverViewManager::resetPopoverManager(); }
  void open() {
    // The service is set again on each open. A second open() makes the rows show the record anew,
    // which is how the tests tell the record from a look that runs ahead of it.
    controller->setConferenceManager(meeting.service);
    controller->currentPopover()->showRelativeToRect(uikit::Rect{0, 0, 40, 30}, anchor,
                                                     uikit::RectEdge::kMinY);
    meeting.loop.runUntilIdle();
  }
  // Reads a row's state from its image. The index is the position in kQMHostPermissionRows, so 0
  // is unAudioMute and 3 is chat.
  std::string check(size_t row) const { return QMButtonImageName(controller->checkButton(row)); }
  Meeting meeting;
  uikit::Window window{uikit::Size{500, 400}};
  // Declared after the window because its initializer needs it; the window is its Qt parent and
  // deletes it.
  QWidget* anchor = new QWidget(&window);
  QMMeetingHostControlViewController* controller = nullptr;
};

TEST(HostControls, TheRowsAreOneTable) {
  EXPECT_EQ(kQMHostPermissionRowCount, 4u);
  EXPECT_STREQ(kQMHostPermissionRows[0].key, "unAudioMute");
  EXPECT_STREQ(kQMHostPermissionRows[3].key, "chat");
  EXPECT_FALSE(kQMHostPermissionRows[3].refreshesMembers);
}

TEST(HostControls, AToggleShowsAtOnceSendsIntegersAndStoresTheValueSentOnAnswer) {
  HostControls h;
  ASSERT_NE(h.controller, nullptr);
  h.open();
  EXPECT_EQ(h.check(0), "conf_check_off");
  h.controller->allowMuteButtonPressed();
  EXPECT_EQ(h.check(0), "conf_check_on");
  EXPECT_EQ(h.meeting.services->last("generateCustomMessage").args["text"],
            QMParticipantsText("MEETING_PRIVILEGE_ALLOW_MEMBER_MUTE"));
  ASSERT_EQ(h.meeting.apiCalls(), std::vector<std::string>{"appointmentPrivilegeUpdate"});
  const nlohmann::json body = h.meeting.api->call(0).args["privilege"];
  EXPECT_EQ(body, nlohmann::json({{"unAudioMute", 1}}));
  // nlohmann::json compares 1 and 1.0 as equal, so the line above cannot tell them apart and the
  // integer type needs its own check.
  EXPECT_TRUE(body["unAudioMute"].is_number_integer());

  // Pressed again before the answer: the same value again.
  h.controller->allowMuteButtonPressed();
  // The row already looks on, but the record stays off until an answer arrives. The second press
  // therefore sends 1 again, not 0.
  ASSERT_EQ(h.meeting.api->count(), 2u);
  EXPECT_EQ(h.meeting.api->call(1).args["privilege"], nlohmann::json({{"unAudioMute", 1}}));
  EXPECT_EQ(h.meeting.services->count("generateCustomMessage"), 2u);

  // The answer comes on another thread; a server notice set the flag
  // meanwhile: the record takes the value sent, on the main queue.
  Feed other = h.meeting.add({"u-o", "Otto"});
  // An answer that merely flipped the record would turn this true into false. Storing the value
  // sent, 1, leaves it true.
  h.meeting.service->meetingPrivilege()->unAudioMute = true;
  // join() lets the callback finish before the loop runs, so whatever it queued for the main
  // thread is waiting when runUntilIdle() starts.
  std::thread([&] { h.meeting.api->call(0).success(nlohmann::json::object()); }).join();
  h.meeting.loop.runUntilIdle();
  EXPECT_TRUE(h.meeting.service->meetingPrivilege()->unAudioMute);
  EXPECT_TRUE(other->participant->memberPrivilege->unAudioMute);

  // A failure changes nothing; reopening shows the record.
  h.controller->allowShareMemberButtonPressed();
  h.meeting.api->calls().back().failure(std::string("500"), std::string("no"));
  // Row 2 still looks on after the failure although the record is off; only the next open() brings
  // the two together.
  EXPECT_EQ(h.check(2), "conf_check_on");
  h.open();
  EXPECT_EQ(h.check(2), "conf_check_off");
  EXPECT_EQ(h.check(0), "conf_check_on");
}

TEST(HostControls, TheLockClosesAtOnceAndMuteAllPostsItsNotification) {
  HostControls h;
  h.open();
  EXPECT_EQ(h.controller->lockImageView()->imageName(), "conf_tool_meeting_control_unlock");
  EXPECT_EQ(h.controller->lockLabel()->stringValue(), QMParticipantsText("LOCK_MEETING_LABEL"));
  h.controller->lockMeetingButtonPressed();
  EXPECT_FALSE(h.controller->currentPopover()->isShown());
  // The image runs ahead of the record here too: it shows the lock at once, while isLocked turns
  // true only after the answer and a run of the loop.
  EXPECT_EQ(h.controller->lockImageView()->imageName(), "conf_tool_meeting_control_lock");
  EXPECT_EQ(h.meeting.api->calls().back().args["appointmentLockFlag"], true);
  EXPECT_FALSE(h.meeting.service->meetingPrivilege()->isLocked);
  // A success without a body is enough, so the stored lock state does not come from the reply.
  h.meeting.api->calls().back().success(std::nullopt);
  h.meeting.loop.runUntilIdle();
  EXPECT_TRUE(h.meeting.service->meetingPrivilege()->isLocked);

  int posted = 0;
  // Only the address counts, as the key under which the observer is added and removed.
  int owner = 0;
  foundation::NotificationCenter::defaultCenter().addObserver(
      &owner, qmnotify::kMuteAllByMeetingPrivilegePanel,
      [&](const foundation::Notification&) { ++posted; });
  h.open();
  h.controller->muteAllButtonPressed();
  // The observer refers to the local counter, so it has to leave the default center before this
  // test returns.
  foundation::NotificationCenter::defaultCenter().removeObserver(&owner);
  EXPECT_EQ(posted, 1);
  EXPECT_FALSE(h.controller->currentPopover()->isShown());
}

TEST(HostControls, WithoutTheChatModuleTheChatRowHidesInTheNarrowLayout) {
  HostControls h;
  // Set before open(), because opening is what applies the layout.
  h.meeting.config->setUsingSDKChatModule(false);
  h.open();
  EXPECT_TRUE(h.controller->rowView(QMMeetingHostControlViewController::kChat)->isHidden());
  EXPECT_EQ(h.controller->preferredContentSize(), (uikit::Size{295, 282}));
  EXPECT_EQ(h.controller->mainView()->height(), 282);
  // The two parts fill the height without a gap: 107 for the top and 175 for the bottom make 282,
  // so the bottom part starts at 107.
  EXPECT_EQ(h.controller->bottemView()->geometry(), QRect(0, 282 - 175, 295, 175));
  EXPECT_EQ(h.controller->topView()->geometry(), QRect(0, 0, 295, 107));
  EXPECT_EQ(h.controller->rowView(QMMeetingHostControlViewController::kShare)->geometry().y(), 107 - 10 - 40);
  EXPECT_EQ(h.controller->rowView(QMMeetingHostControlViewController::kUnmute)->geometry().y(), 107 - 90 - 40);
  h.meeting.config->setUsingSDKChatModule(true);
  h.open();
  EXPECT_FALSE(h.controller->rowView(QMMeetingHostControlViewController::kChat)->isHidden());
  // With the chat row every row and the heading lie inside the top part.
  const QRect top = h.controller->topView()->rect();
  for (size_t row = 0; row < kQMHostPermissionRowCount; ++row)
    EXPECT_TRUE(top.contains(h.controller->rowView(row)->geometry())) << row;
  EXPECT_TRUE(top.contains(h.controller->memberAuthLabelView()->geometry()));
  // QRect::bottom() is y + height - 1, so the + 1 gives the first line below the top part.
  EXPECT_EQ(h.controller->topView()->geometry().bottom() + 1,
            h.controller->bottemView()->geometry().y());
}

TEST(HostControls, OnTheHttpApiThePermissionRowsHideAndNothingIsSent) {
  HostControls h(true);
  h.open();
  EXPECT_TRUE(h.controller->topView()->isHidden());
  EXPECT_TRUE(h.controller->lockBackView()->isHidden());
  EXPECT_FALSE(h.controller->muteAllBackView()->isHidden());
  // The handlers are called directly, past the hidden rows, so the empty call list shows that they
  // send nothing themselves.
  h.controller->allowMuteButtonPressed();
  h.controller->lockMeetingButtonPressed();
  EXPECT_TRUE(h.meeting.apiCalls().empty());
}

TEST(AllActionView, LooksByEventAndAvailability) {
  uikittest::KitRunLoop loop;
  // Parks the real pointer at a fixed place before the bar exists; the hover looks below come from
  // direct calls to the handlers.
  QCursor::setPos(QPoint(790, 590));
  QMAllActionView bar;
  bar.setIsMute(true);
  EXPECT_TRUE(bar.isActionEnabled());
  EXPECT_EQ(bar.labelColor(), uikit::Color::rgb255(23, 147, 230));
  // The alpha column belongs to the label, since the background is compared at alpha 1.0 in every
  // row. A null image means the image is not compared.
  const struct {
    bool enabled;
    int event;  // 0 enter, 1 exit, 2 pressed
    const char* background;
    double alpha;
    const char* image;
  } kRows[] = {
      {true, 0, "#333333", 1.0, "conf_member_mute_all_normal"},
      {true, 1, "#3D3D3D", 1.0, "conf_member_mute_all_normal"},
      {true, 2, "#3D3D3D", 0.8, "conf_member_mute_all_pressed"},
      {false, 0, "#333333", 0.4, nullptr},
      {false, 1, "#333333", 0.4, nullptr},
      {false, 2, "#333333", 0.4, nullptr},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(std::to_string(r.enabled) + " " + std::to_string(r.event));
    // Each row starts from the enabled look with the mouse outside, so nothing is left over from
    // the row before. The row's own availability comes after that reset and before its event.
    bar.setIsActionEnabled(true);
    bar.mouseExited();
    bar.setIsActionEnabled(r.enabled);
    if (r.event == 0) bar.mouseEntered();
    if (r.event == 1) bar.mouseExited();
    if (r.event == 2) bar.pressed();
    EXPECT_EQ(bar.backgroundColor(), QMColor(QMColorUtils::colorWithHex(r.background, 1.0)));
    EXPECT_DOUBLE_EQ(bar.labelColor().alpha, r.alpha);
    if (r.image) {
      EXPECT_EQ(bar.imageView()->imageName(), r.image);
    }
  }
  QMAllActionView call;
  call.setIsMute(false);
  call.pressed();
  EXPECT_EQ(call.imageView()->imageName(), "conf_member_call_all_pressed");
}

}  // namespace
