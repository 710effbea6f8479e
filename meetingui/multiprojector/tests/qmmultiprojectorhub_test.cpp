// The hub's share, stop, take-over and leave dialog on a projection, and
// the viewer list's rows and count.
#include "qmmultiprojector/qmmultiprojectorhub.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "foundation/notification.h"
#include "projection_fixture.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmmultiprojector/qmmultiprojectorending.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotifications.h"
#include "qmviews/qmtoastdialog.h"
#include "qmviews/qmwindowmanager.h"

namespace {

using std::chrono::milliseconds;

// Drives the hub controller against a recording meeting API: a test presses a button or posts a
// notice, runs the loop, then reads the recorded calls, the hook counters and the dialog on
// screen. A recorded call gets its reply when the test calls answer, which lets the steps after a
// reply be checked apart from those before it. Dialogs and the ending live in process-wide
// objects, so the destructors here and in the base must clear them between cases. The viewer list
// test needs no hub and uses the base projection alone.
struct HubCase : projectiontest::Projection {
  explicit HubCase(bool receiver = false) {
    self("Me");
    QMConferenceStateWriter(*service).setMultiProjectorReceive(receiver);
    // A fixed yes keeps the share path from depending on the machine's own recording permission;
    // the destructor takes the probe out again.
    QMConferenceService::setScreenRecordingProbe([] { return true; });
    QMMessageMode::setMessageSink([this](const std::string& text) {
      // Parsing without exceptions gives a discarded value for bad text, and the object check
      // keeps value() from throwing on it.
      auto j = nlohmann::json::parse(text, nullptr, false);
      if (j.is_object() && j.value("path", "") == "/projector/NotifyWorkStatus") ++workStatus;
    });
    hub = QMMultiProjectorHubViewController::create(service, [this] { ++fullScreens; },
                                                    [this] { ++members; });
    QMMultiProjectorHubViewController::Hooks hooks;
    hooks.showMore = [this] { ++mores; };
    hooks.orderOut = [this] { ++orderedOut; };
    hub->setHooks(hooks);
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, qmnotify::kMultiProjectorViewerChange,
        [this](const foundation::Notification&) { ++viewerChanges; });
  }
  ~HubCase() {
    // Closing one dialog may let a waiting one appear, so this goes on until none is shown. It
    // runs before the sink and probe are cleared, since a first button can start a share or an
    // ending.
    while (QMToastDialogView* d = dialog()) {
      d->firstButton()->click();
      loop.runUntilIdle();
    }
    QMConferenceService::setScreenRecordingProbe({});
    QMMessageMode::setMessageSink({});
  }
  QMToastDialogView* dialog() {
    loop.runUntilIdle();
    auto* c = QMWindowManager::sharedInstance()->toastDialogWindowController();
    return c != nullptr && c->isShowDialog() ? c->toastDialogView() : nullptr;
  }
  void answer(const std::string& name, bool ok = true) {
    // Answers the newest call of that name. The ASSERT leaves only this helper, so after a missing
    // call the test itself goes on.
    auto calls = callsNamed(name);
    ASSERT_FALSE(calls.empty()) << name;
    if (ok) {
      calls.back().success(nullptr);
    } else {
      calls.back().failure(std::string("500"), std::string("down"));
    }
    loop.runUntilIdle();
  }
  int closes() {
    loop.runUntilIdle();
    return count(qmnotify::kQMHostUtilsCloseAppNotify);
  }
  std::shared_ptr<QMMultiProjectorHubViewController> hub;
  int workStatus = 0, fullScreens = 0, members = 0, mores = 0, orderedOut = 0, viewerChanges = 0;
};

TEST(ProjectionHub, EveryStartMakesANewProjectionIdAndReportsOne) {
  HubCase h;
  std::set<std::string> ids;
  std::vector<std::string> types;
  for (int i = 0; i < 2; ++i) {
    h.hub->shareActionInternal();
    h.loop.runUntilIdle();
    ASSERT_TRUE(h.service->multiProjector().projectId);
    // The set ends with two entries only if the rounds got different ids; the fixture's proj-1
    // must not be reused.
    ids.insert(*h.service->multiProjector().projectId);
    EXPECT_EQ(h.hub->shareLabel(), "MULTIPROJECTOR_STOP_IN_HUB");
    h.hub->stopShareAction();
    h.loop.runUntilIdle();
  }
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids.count("proj-1"), 0u);
  for (const auto& r : h.callsNamed("notifyItMonitorForMultiProjectorWithType"))
    types.push_back(r.args["type"]);
  // Each round reports 1 for the start and 2 for the stop, as strings.
  EXPECT_EQ(types, (std::vector<std::string>{"1", "2", "1", "2"}));
  EXPECT_EQ(h.orderedOut, 2);
  EXPECT_EQ(h.viewerChanges, 4);
}

// The share a sender enters with is stopped by the hub's share button,
// which says so; a receiver's hub keeps its label.
TEST(ProjectionHub, TheSendersFirstShareLetsTheHubOfferToStopIt) {
  for (const bool receiver : {false, true}) {
    SCOPED_TRACE(receiver ? "receiver" : "sender");
    HubCase h(receiver);
    // Read before the start, because a receiver's label is compared with itself and not with a
    // fixed key.
    const std::string before = h.hub->shareLabel();
    h.hub->startMProjectorForSender();
    h.loop.runUntilIdle();
    EXPECT_EQ(h.hub->shareLabel(), receiver ? before : "MULTIPROJECTOR_STOP_IN_HUB");
  }
}

TEST(ProjectionHub, AskingFirstSharesOnlyAtTheConfirmButton) {
  HubCase h;
  h.hub->shareAction(true);
  ASSERT_NE(h.dialog(), nullptr);
  EXPECT_EQ(h.dialog()->title()->stringValue(), "MULTIPROJECTOR_SHARE_TIPS_TITLE");
  // The dialog alone must not report a start; the report comes with the click below.
  EXPECT_TRUE(h.callsNamed("notifyItMonitorForMultiProjectorWithType").empty());
  h.dialog()->firstButton()->click();
  h.loop.runUntilIdle();
  EXPECT_EQ(h.callsNamed("notifyItMonitorForMultiProjectorWithType").size(), 1u);
}

TEST(ProjectionHub, StopAndTheStoppedShareSendTheirStatuses) {
  HubCase h;
  qmnotify::post<qmnotify::StopShareInternal>();
  h.loop.runUntilIdle();
  auto reports = h.callsNamed("notifyItMonitorForMultiProjectorWithType");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].args["type"], "2");
  auto statuses = h.callsNamed("notifyMultiScreenWithAppointmentId");
  ASSERT_EQ(statuses.size(), 1u);
  // The status is a number in the call's arguments while the report's type is a string, so 3 and
  // "2" are compared in different forms.
  EXPECT_EQ(statuses[0].args["status"], 3);
  EXPECT_EQ(h.hub->shareLabel(), "MULTIPROJECTOR_START_IN_HUB");
  // Stopped with no share left: status 6.
  qmnotify::post<qmnotify::StopShareAlready>();
  h.loop.runUntilIdle();
  // callsNamed returns copies, so the list is fetched again to see the new call.
  statuses = h.callsNamed("notifyMultiScreenWithAppointmentId");
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_EQ(statuses[1].args["status"], 6);
  // Taken over by nobody known: no title, a report of the end.
  qmnotify::post<qmnotify::StopShareRobAlready>();
  ASSERT_NE(h.dialog(), nullptr);
  EXPECT_EQ(h.dialog()->title()->stringValue(), "");
  EXPECT_EQ(h.callsNamed("notifyItMonitorForMultiProjectorWithType").size(), 2u);
}

TEST(ProjectionHub, AfterAKickTheButtonsOnlyLog) {
  HubCase h;
  // Despite its name this call asks nothing: it puts the hub in the kicked state that turns the
  // buttons off.
  h.hub->isKickByOthers();
  h.hub->shareScreenButtonPressed();
  h.hub->moreButtonPressed();
  h.hub->fullScreenButtonPressed();
  h.hub->memberListButtonPressed();
  h.loop.runUntilIdle();
  EXPECT_TRUE(h.api->calls().empty());
  EXPECT_EQ(h.mores + h.fullScreens + h.members + h.viewerChanges, 0);
  // The counterpart: without a kick the same three buttons reach their hooks, so the zeros above
  // aren't due to hooks that were never set.
  HubCase live;
  live.hub->moreButtonPressed();
  live.hub->fullScreenButtonPressed();
  live.hub->memberListButtonPressed();
  EXPECT_EQ(live.mores + live.fullScreens + live.members, 3);
}

TEST(ProjectionHub, TheLeaveDialogEndsForAllOrOnlyLeavesAndItsThirdButtonDoesNothing) {
  {
    // Each block has its own case, whose destruction unbinds the shared ending before the next
    // block starts.
    HubCase h;
    h.viewer("room-1", 2);
    h.hub->leaveRoomButtonPressed();
    ASSERT_NE(h.dialog(), nullptr);
    EXPECT_EQ(h.dialog()->title()->stringValue(), "MULTIPROJECTOR_END_AUDIO_MEETING");
    h.dialog()->thirdButton()->click();
    h.loop.runUntilIdle();
    EXPECT_TRUE(h.api->calls().empty());
    EXPECT_FALSE(h.service->multiProjector().isStopMultiScreenStage);
  }
  {
    HubCase h;
    h.viewer("room-1", 2);
    h.viewer("p-1", 1);
    h.hub->leaveRoomButtonPressed();
    h.dialog()->firstButton()->click();
    h.loop.runUntilIdle();
    EXPECT_TRUE(h.service->multiProjector().isStopMultiScreenStage);
    auto stops = h.callsNamed("shareMultiScreenMemberForMemberUuid");
    ASSERT_EQ(stops.size(), 1u);
    // One call stops both viewers, their ids joined by a comma in the order they were added.
    EXPECT_EQ(stops[0].args["memberUuid"], "room-1,p-1");
    EXPECT_EQ(stops[0].args["enableShare"], true);
    EXPECT_EQ(stops[0].args["enableCall"], true);
    // Even a refused stop goes on to report the work status and close, but the close waits for a
    // timer: none at once, one after 2.1 s.
    h.answer("shareMultiScreenMemberForMemberUuid", false);
    EXPECT_EQ(h.workStatus, 1);
    EXPECT_EQ(h.closes(), 0);
    h.loop.advance(milliseconds(2100));
    ASSERT_TRUE(
        h.loop.runUntil([&] { return h.count(qmnotify::kQMHostUtilsCloseAppNotify) == 1; }));
  }
  {
    // A receiver's second button only sends status 4: the viewers aren't stopped, no work status
    // goes out, and the close needs no advance of the clock.
    HubCase h(true);
    h.hub->leaveRoomButtonPressed();
    h.dialog()->secondButton()->click();
    h.loop.runUntilIdle();
    auto statuses = h.callsNamed("notifyMultiScreenWithAppointmentId");
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].args["status"], 4);
    EXPECT_TRUE(h.callsNamed("shareMultiScreenMemberForMemberUuid").empty());
    h.answer("notifyMultiScreenWithAppointmentId");
    EXPECT_TRUE(QMMultiProjectorEnding::shared().hasLeft());
    EXPECT_EQ(h.closes(), 1);
    EXPECT_EQ(h.workStatus, 0);
  }
}

TEST(ViewerList, RowsFollowTheServiceAndAnEmptyListClearsAndReportsZero) {
  projectiontest::Projection p;
  p.self("Me");
  std::vector<int32_t> counts;
  int reloads = 0, closes = 0;
  QMMultiProjectorViewerListViewController list(
      p.service, [&](int32_t n) { counts.push_back(n); }, [&] { ++closes; });
  list.setReloadHandler([&] { ++reloads; });
  auto room = p.viewer("room-1", 2);
  p.viewer("p-1", 1);
  qmnotify::post<qmnotify::MultiProjectorViewerChange>();
  p.loop.runUntilIdle();
  ASSERT_FALSE(counts.empty());
  // The count handed to the callback must match the rows, whatever their number.
  EXPECT_EQ(counts.back(), static_cast<int32_t>(list.numberOfRows()));
  ASSERT_GT(list.numberOfRows(), 0u);
  // Nobody shares: no row has the icon.
  for (size_t i = 0; i < list.numberOfRows(); ++i) EXPECT_FALSE(list.rowAt(long(i))->shareIcon);
  // Rows run from 0 to numberOfRows() - 1; an index outside gives an empty result.
  EXPECT_FALSE(list.rowAt(long(list.numberOfRows())));
  EXPECT_FALSE(list.rowAt(-1));
  p.service->removeClient(room);
  for (auto& f : p.service->participantsWithMultiProjectorViewerList()) p.service->removeClient(f);
  // Refreshes by a direct call instead of a notice; the count callback must hear the 0 and not be
  // skipped for an empty list.
  list.updateMeetingMember();
  EXPECT_EQ(list.numberOfRows(), 0u);
  EXPECT_EQ(counts.back(), 0);
  list.closeButtonPressed();
  EXPECT_EQ(closes, 1);
}

}  // namespace
