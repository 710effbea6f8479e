// The projection's windows through a window manager: made on first show,
// kept, bound to each show's service, and the invite's busy rooms reaching
// the confirmation.
#include "qmmultiprojector/qmmultiprojectorwindows.h"

#include <gtest/gtest.h>

#include <functional>

#include "projection_fixture.h"
#include "qmmultiprojector/qmmultiprojectorpopovers.h"
#include "qmmultiprojector/qmmultiprojectortips.h"

namespace {

using projectiontest::Feed;
using projectiontest::Projection;

// The base supplies the loop, the service and the recorded calls; the manager is a member of this
// struct, so it is destroyed before any of them.
struct Windows : Projection {
  Windows() {
    QMMultiProjectorRegister();
    self("Me");
  }
  // The factory is registered statically and would outlast this fixture, so an empty one replaces
  // it. The body runs before the manager is destroyed.
  ~Windows() { QMWindowManager::registerMultiProjectorFactory({}); }
  // Call this only after a show: until then the manager holds no windows object and the
  // dereference would be of null. The static cast relies on the factory registered in the
  // constructor.
  QMMultiProjectorWindows& windows() {
    return *static_cast<QMMultiProjectorWindows*>(manager.multiProjectorWindows());
  }
  QMWindowManager manager;
};

TEST(ProjectionWindows, TheBarIsMadeOnceShownFloatingAndRebindsToANewService) {
  Windows w;
  // Closing before anything was shown must not create the windows object as a side effect.
  w.manager.closeMultiProjectorView();
  w.loop.runUntilIdle();
  EXPECT_EQ(w.manager.multiProjectorWindows(), nullptr);

  w.manager.showMultiProjectorViewWithManager(w.service);
  w.loop.runUntilIdle();
  auto* bar = w.windows().shareingWindowController();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isShown());
  EXPECT_EQ(bar->windowLevel(), 3);
  EXPECT_EQ(bar->multiProjectorViewBar().projectorManager(), w.service);
  EXPECT_TRUE(bar->multiProjectorViewBar().isTimerRunning());
  EXPECT_EQ(bar->multiProjectorViewBar().tipsShown(), 1);

  // No loop run separates the close from the show, so the bar meets both in one drain. The service
  // is unchanged, so the same bar returns and the tips count stays at 1.
  w.manager.closeMultiProjectorView();
  w.manager.showMultiProjectorViewWithManager(w.service);
  w.loop.runUntilIdle();
  EXPECT_EQ(w.windows().shareingWindowController(), bar);
  EXPECT_EQ(bar->multiProjectorViewBar().tipsShown(), 1);

  // A different service is what raises the tips count, here from 1 to 2, while the bar object
  // stays the same.
  auto next = std::make_shared<QMConferenceService>(w.config, std::make_shared<QMSDKMeetingEventDelegate>());
  w.manager.showMultiProjectorViewWithManager(next);
  w.loop.runUntilIdle();
  EXPECT_EQ(bar->multiProjectorViewBar().projectorManager(), next);
  EXPECT_EQ(bar->multiProjectorViewBar().tipsShown(), 2);
  // The bar is bound back to the fixture's service first, so the second service leaves when the
  // bar no longer shows it.
  w.manager.showMultiProjectorViewWithManager(w.service);
  w.loop.runUntilIdle();
  next->leave();
}

TEST(ProjectionWindows, InviteClosesAtOnceAndABusyReplyOpensTheConfirmationWithNothingChosen) {
  Windows w;
  Feed room = w.add({"uuid-r1", "Room 1", 2});
  w.manager.showMultiProjectorInviteDialogWithManager(w.service);
  w.loop.runUntilIdle();
  auto* page = w.windows().invitePage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(w.windows().isInviteShown());
  // The picked room, r9, is deliberately not the one in the reply: the confirmation must list the
  // member the reply names by uuid-r1, not the one picked here.
  QMParticipant pick;
  pick.memberType = 2;
  pick.roomId = "r9";
  page->inviteMember(pick);
  page->inviteToShareButtonPressed();
  w.loop.runUntilIdle();
  // The request is still unanswered here, so the page closes on the press and doesn't wait for the
  // result.
  EXPECT_FALSE(w.windows().isInviteShown());
  auto calls = w.callsNamed("addMemberMultiScreenAppointmentId");
  ASSERT_EQ(calls.size(), 1u);
  calls[0].success(nlohmann::json::parse(R"([{"memberUUID":"uuid-r1","errorCode":"-20"}])"));
  w.loop.runUntilIdle();
  auto* confirm = w.windows().confirmPage();
  ASSERT_NE(confirm, nullptr);
  EXPECT_TRUE(w.windows().isConfirmShown());
  EXPECT_TRUE(confirm->isRoomBusy());
  EXPECT_TRUE(confirm->selectedArray().empty());
  ASSERT_EQ(confirm->invitedArray().size(), 1u);
  EXPECT_EQ(confirm->invitedArray()[0], room);
  // Nothing is ticked when the confirmation opens, so row 0 has to be ticked for the confirm
  // button to have a room to send.
  confirm->roomCheckPressed(0);
  confirm->confirmButtonPressed();
  w.loop.runUntilIdle();
  EXPECT_FALSE(w.windows().isConfirmShown());
  auto robs = w.callsNamed("multiScreenRobRoomWithAppointmentId");
  ASSERT_EQ(robs.size(), 1u);
  EXPECT_EQ(robs[0].args["memberUuid"], "uuid-r1");
  EXPECT_EQ(robs[0].args["enableCall"], false);
}

TEST(ProjectionWindows, TipsTakeTheirSizeWhenTheViewLoadsAndUnknownTypesKeepTheFrame) {
  Windows w;
  QMPopoverViewManager popovers;
  auto* tips = dynamic_cast<QMMultiProjectorTipsViewController*>(
      popovers.multiProjectorTipsViewController());
  ASSERT_NE(tips, nullptr);
  tips->showMultiProjectorTipsWithMessage("sent", 2);
  tips->view();
  const bool english = QMParticipant::isEnglishInterface();
  // In both languages the view is 15 wider than the text frame: 260 + 15 = 275 and 291 + 15 = 306.
  // With the text starting at 13, that leaves 2 on the right.
  EXPECT_EQ(tips->viewSize(), (uikit::Size{english ? 275 : 306, 36}));
  EXPECT_EQ(tips->tipsFrame(), (uikit::Rect{13, 9, english ? 260 : 291, english ? 24 : 22}));
  EXPECT_EQ(tips->shownText(), "sent");
  // A later message waits for the next load.
  tips->showMultiProjectorTipsWithMessage("later", 0);
  EXPECT_EQ(tips->shownText(), "sent");
  popovers.closeMultiProjectorTipsHover();
  EXPECT_EQ(popovers.existing(QMPopoverSlot::kMultiProjectorTips), nullptr);

  auto* odd = dynamic_cast<QMMultiProjectorTipsViewController*>(
      popovers.multiProjectorTipsViewController());
  ASSERT_NE(odd, nullptr);
  // Type 9 has no size of its own, so loading the view must leave the initial size as it was.
  odd->showMultiProjectorTipsWithMessage("odd", 9);
  odd->view();
  EXPECT_EQ(odd->viewSize(), QMMultiProjectorTipsViewController::kInitialSize);
  popovers.closeMultiProjectorTipsHover();
}

TEST(ProjectionWindows, PopoverButtonsCallWhatTheyHaveAndCancelCallsNothing) {
  Windows w;
  QMPopoverViewManager popovers;
  auto* dialog = dynamic_cast<QMMultiProjectorDialogViewController*>(
      popovers.multiProjectorDialogViewController());
  auto* rob = dynamic_cast<QMMultiProjectorRobRoomViewController*>(
      popovers.multiProjectorRobRoomViewController());
  auto* desc = dynamic_cast<QMMultiProjectorCallDescViewController*>(
      popovers.multiProjectorCallDescViewController());
  ASSERT_TRUE(dialog && rob && desc);
  // One counter serves both popovers: the dialog's first button adds 1 and the other's adds 10, so
  // a final 11 means each handler ran exactly once.
  int first = 0;
  dialog->showDialogWithTitle(std::string("t"), std::nullopt, std::string("go"), std::nullopt,
                              [&] { ++first; }, {});
  w.loop.runUntilIdle();
  EXPECT_EQ(dialog->title(), "t");
  EXPECT_EQ(dialog->secondButtonTitle(), "");
  // The second button has neither title nor handler; pressing it must be harmless and leave the
  // count to the first button.
  dialog->secondButtonPressed();
  dialog->firstButtonPressed();
  EXPECT_EQ(first, 1);

  rob->showTipsWithTitle("take", "over", std::nullopt, std::string("no"), [&] { first += 10; });
  w.loop.runUntilIdle();
  rob->secondButtonPressed();
  EXPECT_EQ(first, 1);
  rob->firstButtonPressed();
  EXPECT_EQ(first, 11);

  desc->view();
  // The library's bundle may have installed its texts by now.
  EXPECT_EQ(desc->descText(), QMBundleText("MULTIPROJECTOR_CALL_TIPS"));
}

}  // namespace

// Escape closes the invite page and the confirmation as their close
// buttons do: nothing is sent.
TEST(ProjectionWindows, EscapeClosesTheInvitePageAndTheConfirmationSendingNothing) {
  Windows w;
  Feed room = w.add({"uuid-r1", "Room 1", 2});
  w.manager.showMultiProjectorInviteDialogWithManager(w.service);
  w.manager.showMultiProjectorConfirmDialogWithManager(w.service, {room}, true, false, false);
  w.loop.runUntilIdle();
  // Counted after both pages are up, so requests made by showing them don't affect the comparison
  // at the end.
  const size_t sent = w.api->count();
  struct Page {
    const char* name;
    uikit::Window* window;
    std::function<bool()> shown;
  };
  const Page pages[] = {
      {"invite", w.windows().inviteWindowController()->window(), [&] { return w.windows().isInviteShown(); }},
      {"confirmation", w.windows().confirmWindowController()->window(),
       [&] { return w.windows().isConfirmShown(); }}};
  for (const Page& p : pages) {
    SCOPED_TRACE(p.name);
    // On the second pass this also proves that Escape in the invite window left the confirmation
    // open.
    ASSERT_TRUE(p.shown());
    uikittest::pressKey(p.window, Qt::Key_Escape);
    uikittest::releaseKey(p.window, Qt::Key_Escape);
    w.loop.runUntilIdle();
    EXPECT_FALSE(p.shown());
  }
  EXPECT_EQ(w.api->count(), sent);
}
