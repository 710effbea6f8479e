// The call-room window through the window manager: every offline room
// ticked at each show (also for a later meeting's service), ticking and
// select-all with the call area's colour, the calls placed, the second line's
// cut, and a screenshot.
#include "qmparticipants/qmcallroom.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/notification.h"
#include "qmparticipants/qmparticipants.h"
#include "qmparticipantstest/invite_meeting.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmviews/qmwindowmanager.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

using qmparticipantstest::InviteMeeting;
using qmparticipantstest::room;

// Adds three rooms and one person to the meeting. The window manager is a shared instance, so its
// controller and window outlive one fixture and carry over into the next, which the test with two
// meetings relies on.
struct CallRoom : InviteMeeting {
  QMWindowManager& windows = *QMWindowManager::sharedInstance();
  CallRoom() {
    QMParticipantsRegister();
    // The person must never become a row: four members go in here, and the tests count three rows.
    members({room("301"), room("302"), room("303"), qmparticipantstest::person("9", 1)});
  }
  // Hands over this fixture's own service at each show, then drains the loop so the rows can be
  // read straight away.
  QMCallRoomWindowController* show() {
    windows.showCallRoomDialogWithConferenceManager(service);
    loop.runUntilIdle();
    return static_cast<QMCallRoomWindowController*>(windows.callRoomWindowController());
  }
  // Shows the window again on each call, which ticks every room anew. Tests therefore keep the
  // returned pointer rather than call this after changing the selection.
  QMCallRoomViewController* list() { return show()->callRoomViewController(); }
  // The order of the checks matters: the window is asked for only once a controller exists and has
  // loaded it.
  bool windowShown() {
    auto* c = windows.callRoomWindowController();
    return c && c->isWindowLoaded() && c->window()->isVisible();
  }
  // Gives each placed call as "participant:type", such as "room-303:extension", in the order the
  // API recorded them.
  std::vector<std::string> called() {
    std::vector<std::string> out;
    for (const auto& c : api->named("callMeetingMemberWithAppointment"))
      out.push_back(c.args["participant"].get<std::string>() + ":" +
                    c.args["type"].get<std::string>());
    return out;
  }
};

// No colour gives -1, which no real alpha equals, so a missing colour fails both the 1.0 and the
// 0.5 checks.
double alphaOf(const QMColor& c) { return c ? c->alpha : -1; }

TEST(CallRoom, OpensWithEveryOfflineRoomTickedAndTheCallAreaOpaque) {
  CallRoom m;
  QMCallRoomViewController* list = m.list();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(m.windowShown());
  EXPECT_TRUE(m.windows.callRoomWindowController()->window()->isBorderless());
  ASSERT_EQ(list->numberOfRowsInTableView(), 3u);
  EXPECT_EQ(list->selectedArray().size(), 3u);
  EXPECT_TRUE(list->isAllSelected());
  EXPECT_EQ(list->selectAllButton()->state(), uikit::ControlState::kOn);
  EXPECT_EQ(alphaOf(list->callAreaColor()), 1.0);
  ASSERT_NE(list->cellForRow(0), nullptr);
  EXPECT_EQ(list->cellForRow(0)->name->stringValue(), "Room 301");
  EXPECT_EQ(list->cellForRow(0)->checkBox->state(), uikit::ControlState::kOn);
  EXPECT_EQ(list->cellForRow(3), nullptr);

  const std::string shot = uikittest::saveScreenshot(
      m.windows.callRoomWindowController()->window(), uikittest::screenshotName("call room rows"));
  EXPECT_TRUE(uikittest::drewSomething(shot));
}

TEST(CallRoom, TickingAndSelectAllFollowTheSelection) {
  CallRoom m;
  QMCallRoomViewController* list = m.list();
  // Two of three stay ticked. The call area fades to 0.5 only when the selection is empty, not
  // when it is partial.
  list->roomCheckPressed(1);
  EXPECT_FALSE(list->isAllSelected());
  EXPECT_EQ(list->selectAllButton()->state(), uikit::ControlState::kOff);
  EXPECT_EQ(list->cellForRow(1)->checkBox->state(), uikit::ControlState::kOff);
  EXPECT_EQ(alphaOf(list->callAreaColor()), 1.0);

  // From a partial selection the button fills it up; only a full selection is cleared by the
  // press.
  list->selectAllButtonPressed();  // ticks all three again
  EXPECT_TRUE(list->isAllSelected());
  EXPECT_EQ(list->selectedArray().size(), 3u);
  list->selectAllButtonPressed();  // and none
  EXPECT_TRUE(list->selectedArray().empty());
  EXPECT_EQ(list->selectAllButton()->state(), uikit::ControlState::kOff);
  EXPECT_EQ(alphaOf(list->callAreaColor()), 0.5);

  // A box whose row is gone only refreshes the select-all state.
  list->roomCheckPressed(7);
  list->roomCheckPressed(-1);
  EXPECT_TRUE(list->selectedArray().empty());

  // Nothing ticked: the call sends nothing and the window stays.
  list->callButtonPressed();
  m.loop.runUntilIdle();
  EXPECT_TRUE(m.called().empty());
  EXPECT_TRUE(m.windowShown());
}

TEST(CallRoom, ACallReachesEveryTickedRoomInSelectionOrderAndCloses) {
  CallRoom m;
  QMCallRoomViewController* list = m.list();
  // Starting from none makes the ticking order the selection order: row 2, then row 0. Calls made
  // in row order would put room 301 first and fail below.
  list->selectAllButtonPressed();  // none
  list->roomCheckPressed(2);
  list->roomCheckPressed(0);
  // Room 303 starts to ring: it leaves the list at the next member notice,
  // and, ticked, is still called.
  m.setCallState("room-303", 0, 1);
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kOnlineOfflineChangeNotification);
  m.loop.runUntilIdle();
  // Row 2 no longer exists, yet room 303 must still be called, so the selection has to hold the
  // rooms themselves and not row numbers.
  EXPECT_EQ(list->numberOfRowsInTableView(), 2u);
  list->callButtonPressed();
  m.loop.runUntilIdle();
  EXPECT_EQ(m.called(), (std::vector<std::string>{"room-303:extension", "room-301:extension"}));
  EXPECT_FALSE(m.windowShown());
  EXPECT_EQ(list->selectedArray().size(), 2u);  // kept
}

TEST(CallRoom, EachShowListsTheShowingMeetingWithAllItsRoomsTicked) {
  CallRoom first;
  QMCallRoomWindowController* controller = first.show();
  // Leaves two of three ticked, so a selection carried over to the second meeting would show.
  first.list()->roomCheckPressed(0);
  first.windows.closeCallRoomWindow();
  first.loop.runUntilIdle();

  CallRoom second;
  // Adds to the three rooms from the constructor, hence four rows below.
  second.members(nlohmann::json::array({room("401")}));
  EXPECT_EQ(second.show(), controller);  // the same controller and window
  QMCallRoomViewController* list = controller->callRoomViewController();
  ASSERT_EQ(list->numberOfRowsInTableView(), 4u);
  EXPECT_TRUE(list->isAllSelected());
  list->callButtonPressed();
  second.loop.runUntilIdle();
  EXPECT_EQ(second.called().size(), 4u);
  // Each fixture records its own calls, so this catches a reused controller that still calls
  // through the first meeting's service.
  EXPECT_TRUE(first.called().empty());
}

TEST(CallRoom, TheSecondLineIsCutAfterNineteen) {
  struct Case {
    std::string city, bu, shown;
  };
  // The limit counts characters, hyphen included: 9+1+9 is 19 and stays whole. From 20 on, the
  // first 20 are kept and dots follow, so 10+1+10 loses its final "0". The Chinese line is 14+1+5,
  // also 20, but 58 bytes in UTF-8; a cut by bytes would fail it.
  const Case cases[] = {
      {"Shanghai", "B2", "Shanghai-B2"},
      {"abcdefghi", "123456789", "abcdefghi-123456789"},             // 19
      {"abcdefghij", "123456789", "abcdefghij-123456789..."},         // 20
      {"abcdefghij", "1234567890", "abcdefghij-123456789..."},        // 21
      {"上海市浦东新区张江高科技园区", "一号楼二层", "上海市浦东新区张江高科技园区-一号楼二层..."},
  };
  for (const Case& c : cases) {
    QMFeedClient f;
    f.participant = std::make_shared<QMParticipant>();
    f.participant->city = c.city;
    f.participant->bu = c.bu;
    EXPECT_EQ(QMCallRoomCellView::secondLine(f), c.shown) << c.city << c.bu;
  }
}

}  // namespace
