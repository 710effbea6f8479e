// The window's content logic on a projection: the endings through the one
// ending (host stop, sleep, leave reasons, the close button), the busy-room
// check, the title and full screen, all on the ManualClock.
#include "qmmultiprojector/qmmultiprojectorlayoutcontroller.h"

#include <gtest/gtest.h>

#include <chrono>

#include "foundation/notification.h"
#include "projection_fixture.h"
#include "qmconference/qmconferenceitemmodel.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmmultiprojector/qmmultiprojectorending.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmviews/qmtoastdialog.h"
#include "qmviews/qmwindowmanager.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Runs the layout controller with hooks in place of its window and hub, and follows the ways a
// projection ends. Controller calls and posted notices go in; recorded API calls, hook counters,
// dialogs and close notices come out. A step that waits for the API goes on once the test answers,
// and timed steps need the clock advanced and then the loop run. hasLeft and hasStarted belong to
// the shared ending object, so the base destructor's unbinding is what lets the next case begin
// afresh.
struct Layout : projectiontest::Projection {
  explicit Layout(bool receiver = false) {
    self("Me");
    QMConferenceStateWriter(*service).setMultiProjectorReceive(receiver);
    QMMessageMode::setMessageSink([this](const std::string& text) {
      auto j = nlohmann::json::parse(text, nullptr, false);
      if (j.is_object() && j.value("path", "") == "/projector/NotifyWorkStatus") ++workStatus31;
    });
    controller = QMMultiProjectorLayoutViewController::create(service);
    QMMultiProjectorLayoutViewController::Hooks hooks;
    hooks.isKickByOthers = [this] { ++kicked; };
    hooks.leaveRoomWithDialog = [this] { ++hubDialog; };
    hooks.contentShown = [this] { ++shown; };
    hooks.startMProjectorForSender = [this] { ++senderStarts; };
    // Full screen is just this flag: the controller asks through one hook and flips it through the
    // other, as with a real window.
    hooks.isFullScreen = [this] { return full; };
    hooks.toggleFullScreen = [this] { full = !full; };
    hooks.hubShown = [this](bool s) { hub = s; };
    hooks.hideWindow = [this] { ++hidden; };
    controller->setHooks(hooks);
  }
  ~Layout() {
    // A dialog left on screen would hold the next test's one back.
    while (QMToastDialogView* d = dialog()) {
      d->firstButton()->click();
      loop.runUntilIdle();
    }
    QMMessageMode::setMessageSink({});
  }
  QMToastDialogView* dialog() {
    loop.runUntilIdle();
    auto* c = QMWindowManager::sharedInstance()->toastDialogWindowController();
    return c != nullptr && c->isShowDialog() ? c->toastDialogView() : nullptr;
  }
  // data is the body of a success; a failure ignores it and sends 500 with a text. Only the newest
  // call of the name is answered.
  void answer(const std::string& name, bool ok = true, nlohmann::json data = nullptr) {
    auto calls = callsNamed(name);
    ASSERT_FALSE(calls.empty()) << name;
    if (ok) {
      calls.back().success(data);
    } else {
      calls.back().failure(std::string("500"), std::string("down"));
    }
    loop.runUntilIdle();
  }
  int closes() {
    // Runs pending work first, so that a close notice it posts is counted.
    loop.runUntilIdle();
    return count(qmnotify::kQMHostUtilsCloseAppNotify);
  }
  std::shared_ptr<QMMultiProjectorLayoutViewController> controller;
  int workStatus31 = 0, kicked = 0, hubDialog = 0, shown = 0, senderStarts = 0, hidden = 0;
  bool full = false, hub = false;
};

// The tests read some effects of a post without running the loop, for example the stop stage right
// after a host stop.
void post(const char* name) { foundation::NotificationCenter::defaultCenter().post(name); }

TEST(ProjectionEndings, HostStopEndsTheViewersThenLeavesAndClosesOnceAndASecondOnlyCloses) {
  // Both answers must lead to the same end: a failed stop must not keep the window open.
  for (bool ok : {true, false}) {
    Layout l;
    l.viewer("room-1", 2);
    l.viewer("p-1", 1);
    post(qmnotify::kStopShareFromJS);
    EXPECT_TRUE(l.service->multiProjector().isStopMultiScreenStage);
    auto stops = l.callsNamed("shareMultiScreenMemberForMemberUuid");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].args["memberUuid"], "room-1,p-1");
    EXPECT_EQ(stops[0].args["type"], 2);
    EXPECT_EQ(stops[0].args["enableCall"], true);
    // The stage flag is set at the post, but leaving waits for the answer to the stop call.
    EXPECT_FALSE(QMMultiProjectorEnding::shared().hasLeft());
    l.answer("shareMultiScreenMemberForMemberUuid", ok);
    EXPECT_EQ(l.workStatus31, 1);
    EXPECT_TRUE(QMMultiProjectorEnding::shared().hasLeft());
    EXPECT_EQ(l.closes(), 1);
    post(qmnotify::kStopShareFromJS);
    // The second stop comes after the projection was left: no new stop call and no second close
    // notice.
    EXPECT_EQ(l.callsNamed("shareMultiScreenMemberForMemberUuid").size(), 1u);
    EXPECT_EQ(l.closes(), 1);
  }
}

TEST(ProjectionEndings, SleepWhileWatchingShowsTheDialogAndAHostStopAfterItIsIgnored) {
  Layout l(true);
  l.viewer("room-1", 2);
  post(qmnotify::kSystemWillSleep);
  EXPECT_TRUE(l.controller->isSleepStage());
  auto status = l.callsNamed("notifyMultiScreenWithAppointmentId");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].args["status"], 4);
  ASSERT_NE(l.dialog(), nullptr);
  EXPECT_EQ(l.dialog()->title()->stringValue(), "SYSTEM_WILL_SLEEP_TIPS");
  post(qmnotify::kStopShareFromJS);
  // The sleep has begun the ending, so a host stop doesn't go on to stop the viewers.
  EXPECT_TRUE(l.callsNamed("shareMultiScreenMemberForMemberUuid").empty());
  // 19.9 s and then 0.2 s more put the 20 s timer between the two checks.
  l.loop.advance(milliseconds(19900));
  EXPECT_EQ(l.closes(), 0);
  l.loop.advance(milliseconds(200));
  ASSERT_TRUE(l.loop.runUntil([&] { return l.count(qmnotify::kQMHostUtilsCloseAppNotify) == 1; }));
  // The dialog outlasts the timer; its button must not add a second close.
  l.dialog()->firstButton()->click();
  EXPECT_EQ(l.closes(), 1);
}

TEST(ProjectionEndings, EachLeaveReasonTitlesItsDialogAndOnlyReasonZeroReports) {
  // An empty title stands for a reason without one in the table: the dialog still appears and the
  // isKickByOthers hook still runs.
  struct Case {
    int64_t reason;
    const char* title;
  } cases[] = {{0, "MULTIPROJECTOR_BY_KICK_TOAST_DIALOG"}, {1, "LEAVE_MULTIPROJECTOR_BY_OTHER_CLIENT"},
               {2, "LEAVE_ROOM_BY_SIGNAL_REGISTER_FAILED"}, {3, "NO_NETWEAK_TIPS"},
               {4, "SYSTEM_WILL_SLEEP_TIPS"}, {7, ""}, {10, "ENTER_ROOM_FAILED"}, {11, ""}, {-1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    Layout l(true);
    l.controller->leaveRoomWithReason(c.reason);
    l.loop.runUntilIdle();
    EXPECT_EQ(l.callsNamed("notifyMultiScreenWithAppointmentId").size(), c.reason == 0 ? 1u : 0u);
    EXPECT_EQ(l.kicked, 1);
    EXPECT_TRUE(QMMultiProjectorEnding::shared().hasLeft());
    ASSERT_NE(l.dialog(), nullptr);
    EXPECT_EQ(l.dialog()->title()->stringValue(), c.title);
    // The button, then the 20 s timer: one close notice.
    l.dialog()->firstButton()->click();
    EXPECT_EQ(l.closes(), 1);
    l.loop.advance(seconds(21));
    EXPECT_EQ(l.closes(), 1);
  }
}

TEST(ProjectionEndings, AReasonDuringAnEndingOnlyLeaves) {
  Layout l(true);
  // Set by hand, as if another ending were under way. The reason then brings no report, dialog,
  // kick or close of its own and only marks the projection as left.
  QMConferenceStateWriter(*l.service).setIsStopMultiScreenStage(true);
  l.controller->leaveRoomWithReason(0);
  l.loop.runUntilIdle();
  EXPECT_TRUE(l.api->calls().empty());
  EXPECT_EQ(l.kicked, 0);
  EXPECT_EQ(l.dialog(), nullptr);
  EXPECT_TRUE(QMMultiProjectorEnding::shared().hasLeft());
  EXPECT_EQ(l.closes(), 0);
}

TEST(ProjectionEndings, TheCloseButtonClosesAReceiverAtOnceAndASenderTwoSecondsLater) {
  for (bool ok : {true, false}) {
    Layout r(true);
    r.controller->closeButtonPressed();
    EXPECT_TRUE(QMMultiProjectorEnding::shared().hasLeft());
    // Either answer closes a receiver without moving the clock, and no work status is sent.
    r.answer("notifyMultiScreenWithAppointmentId", ok);
    EXPECT_TRUE(r.service->multiProjector().isStopMultiScreenStage);
    EXPECT_EQ(r.closes(), 1);
    EXPECT_EQ(r.workStatus31, 0);
  }
  // The sender does send the work status, and its close waits: none at 1.9 s, one by 2.1 s.
  Layout s;
  s.controller->closeButtonPressed();
  s.answer("notifyMultiScreenWithAppointmentId");
  EXPECT_EQ(s.workStatus31, 1);
  s.loop.advance(milliseconds(1900));
  EXPECT_EQ(s.closes(), 0);
  s.loop.advance(milliseconds(200));
  ASSERT_TRUE(s.loop.runUntil([&] { return s.count(qmnotify::kQMHostUtilsCloseAppNotify) == 1; }));
  // Another ending now closes nothing more.
  s.controller->closeApp();
  s.controller->closeAbusolate();
  EXPECT_EQ(s.closes(), 1);
  EXPECT_EQ(s.workStatus31, 1);
}

TEST(ProjectionEndings, ASenderWithTheAudioMeetingOpenHandsTheCloseToTheHub) {
  Layout l;
  QMConferenceStateWriter(*l.service).setIsOpenAudioMeetingForMultiProjector(true);
  l.controller->closeButtonPressed();
  // The hook takes over before anything is sent. hasStarted stays false, so the choice made in the
  // hub's dialog can still begin an ending.
  EXPECT_EQ(l.hubDialog, 1);
  EXPECT_TRUE(l.api->calls().empty());
  EXPECT_FALSE(QMMultiProjectorEnding::shared().hasStarted());
}

TEST(ProjectionEntering, ASenderChecksTheBusyRoomsAndOnlyKnownMembersGetAStatus) {
  Layout l;
  auto room = l.viewer("room-1", 2);
  l.controller->enterRoomSuccess();
  l.loop.runUntilIdle();
  EXPECT_EQ(l.shown, 1);
  EXPECT_EQ(l.senderStarts, 1);
  auto checks = l.callsNamed("getStartMultiScreenRoomStatusWithAppointmentId");
  ASSERT_EQ(checks.size(), 1u);
  // ghost isn't in the service and the last entry has no id, so only room-1 gets a status.
  l.answer("getStartMultiScreenRoomStatusWithAppointmentId", true,
           nlohmann::json::parse(R"([{"memberUUID":"room-1","status":"-20"},{"memberUUID":"ghost","status":"-26"},{"status":"-25"}])"));
  EXPECT_EQ(room->roomBusyStatusForMultiProjector, "-20");
  // A failure is only logged.
  l.controller->checkForNotReceiveMember();
  l.answer("getStartMultiScreenRoomStatusWithAppointmentId", false);

  // A receiver's content is shown as well, but it asks for no busy rooms.
  Layout r(true);
  r.controller->enterRoomSuccess();
  r.loop.runUntilIdle();
  EXPECT_EQ(r.shown, 1);
  EXPECT_TRUE(r.callsNamed("getStartMultiScreenRoomStatusWithAppointmentId").empty());
}

TEST(ProjectionTitle, TheAppointmentsNameReachesTheTitleAndANamelessDetailChangesNothing) {
  Layout l;
  std::string shown;
  // A fresh hook set replaces the one from the constructor, so here the controller has only the
  // title hook and the rest are empty.
  auto hooks = QMMultiProjectorLayoutViewController::Hooks{};
  hooks.title = [&](const std::string& t) { shown = t; };
  l.controller->setHooks(hooks);
  post(qmnotify::kGetAppointmentDetail);
  EXPECT_FALSE(l.controller->mprojectorTitle());
  auto detail = std::make_shared<QMConferenceItemModel>();
  l.service->setDetailAppointment(detail);
  post(qmnotify::kGetAppointmentDetail);
  EXPECT_FALSE(l.controller->mprojectorTitle());
  // The service holds this same object, so the next notice finds the name without the detail being
  // set again.
  detail->appointmentName = std::string("Weekly");
  post(qmnotify::kGetAppointmentDetail);
  EXPECT_EQ(l.controller->mprojectorTitle(), "Weekly");
  // Nothing is shared, so the window shows the waiting text, here as its key, although the name is
  // already known.
  EXPECT_EQ(shown, "MULTIPROJECTOR_WAIT_FOR_SHARE");
}

TEST(ProjectionFullScreen, TheHubHidesOneSecondAfterThePointerLeavesAndAShareLeavesFullScreen) {
  Layout l;
  // Outside full screen the pointer's leaving starts no timer.
  l.controller->mouseExitForScreen();
  EXPECT_FALSE(l.controller->isHideTimerRunning());
  l.controller->fullscreenButtonPressed();
  EXPECT_TRUE(l.full);
  l.controller->mouseEnterForFullScreen();
  EXPECT_TRUE(l.hub);
  l.controller->mouseExitForScreen();
  EXPECT_TRUE(l.controller->isHideTimerRunning());
  // The checks at 0.9 s and 1.1 s stand either side of the one-second delay.
  l.loop.advance(milliseconds(900));
  l.loop.runUntilIdle();
  EXPECT_TRUE(l.hub);
  l.loop.advance(milliseconds(200));
  ASSERT_TRUE(l.loop.runUntil([&] { return !l.hub; }));

  post(qmnotify::kDesktopSharing);
  // Full screen ends at the post itself; hiding the window follows a second later, between 0.9 and
  // 1.1 s.
  EXPECT_FALSE(l.full);
  l.loop.advance(milliseconds(900));
  EXPECT_EQ(l.hidden, 0);
  l.loop.advance(milliseconds(200));
  ASSERT_TRUE(l.loop.runUntil([&] { return l.hidden == 1; }));
  // Outside full screen a share changes nothing.
  post(qmnotify::kDesktopSharing);
  // Two seconds are enough for a hide started by this share to show up in the count.
  l.loop.advance(seconds(2));
  l.loop.runUntilIdle();
  EXPECT_EQ(l.hidden, 1);
}

}  // namespace
