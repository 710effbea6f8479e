// The sharing bar on a sender's projection: panels and sizing, the timer on
// the ManualClock, the call button and the call-all request, tips, and the
// stop dialog's end, pause and cancel with the one ending.
#include "qmmultiprojector/qmmultiprojectorviewbar.h"

#include <gtest/gtest.h>

#include <chrono>

#include "projection_fixture.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmmultiprojector/qmmultiprojectorending.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdk/qmviewutils.h"

namespace {

using projectiontest::Projection;
using std::chrono::milliseconds;
using std::chrono::seconds;
using uikit::Rect;

// Runs a sender's sharing bar from its first showing to the end of the projection, with the
// service, the requests and the clock under the test's control. The constructor binds the service,
// updates the view and starts the timer. Presses switch the panels or record requests, and
// answer() completes the newest request of a name and lets the run loop finish. Tips land in a
// list, notices are counted by the base fixture, and the end of the projection is tracked by a
// shared object outside the bar.
struct Bar : Projection {
  Bar() {
    self("Me");
    bar.setScreenFrame(Rect{0, 0, 1440, 900});
    bar.setTipShower([this](int64_t type, const std::string& message) {
      tips.push_back({type, message});
    });
    bar.setupViewWithProjectorManager(service);
    bar.updateView();
    bar.startTimer();
  }
  // The window manager's show: updateView, then the reset.
  void show() {
    bar.updateView();
    bar.resetViewToInit();
  }
  // The assertion leaves only this helper, so a missing request marks the test as failed but the
  // caller carries on with its next line.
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
  QMMultiProjectorViewBar bar;
  std::vector<QMMultiProjectorViewBar::Tip> tips;
};

TEST(SharingBar, MemberPanelGrowsTheBarDownFromAKeptTopAndClosesBack) {
  Bar b;
  // The bar is centred at the top of the screen, with y measured from the bottom: (1440 - 360) / 2
  // = 540 and 900 - 54 = 846.
  EXPECT_EQ(b.bar.windowFrame(), (Rect{540, 846, 360, 54}));
  b.bar.openMemberViewButtonPressed();
  EXPECT_FALSE(b.bar.memberViewHidden());
  EXPECT_FALSE(b.bar.memberMarkHidden());
  EXPECT_EQ(b.bar.frame().height, 482);
  // The top edge stays at 900 while the bar grows: 418 + 482 = 900, as 846 + 54 did before.
  EXPECT_EQ(b.bar.windowFrame(), (Rect{540, 418, 360, 482}));
  // Inside the taller bar the tool strip moves up to 428, since 428 + 54 = 482, and so stays in
  // the same place on the screen.
  EXPECT_EQ(b.bar.toolStripFrame(), (Rect{0, 428, 360, 54}));
  b.bar.openMemberViewButtonPressed();
  EXPECT_TRUE(b.bar.memberViewHidden());
  EXPECT_EQ(b.bar.windowFrame(), (Rect{540, 846, 360, 54}));

  // The stop dialog replaces the member panel: one panel at a time.
  b.bar.openMemberViewButtonPressed();
  b.bar.stopShareButtonPressed();
  EXPECT_TRUE(b.bar.memberViewHidden());
  EXPECT_FALSE(b.bar.dialogView().hidden);
  // The height is that of the stop dialog alone; had the member panel stayed open, its 428 would
  // have been added.
  EXPECT_EQ(b.bar.frame().height, 237);
}

TEST(SharingBar, TimerCountsOnTheClockAndSurvivesACloseAndShow) {
  Bar b;
  for (int i = 1; i <= 3; ++i) {
    // The clock moves one second at a time, and each tick is awaited before the next step, so the
    // count matches the seconds.
    b.loop.advance(seconds(1));
    ASSERT_TRUE(b.loop.runUntil([&] { return b.bar.ticks() == i; }));
  }
  EXPECT_EQ(b.bar.timerText(), "00:00:03");
  // Showing the bar again clears only the displayed text. The count runs on underneath, so the
  // next tick shows 4 and not 1.
  b.show();
  EXPECT_EQ(b.bar.timerText(), "00:00:00");
  b.loop.advance(seconds(1));
  ASSERT_TRUE(b.loop.runUntil([&] { return b.bar.ticks() == 4; }));
  EXPECT_EQ(b.bar.timerText(), "00:00:04");

  // Another service starts afresh: the flags and the timer.
  b.show();
  // The bar has been shown twice by now, but only the first showing gave a tip.
  ASSERT_EQ(b.tips.size(), 1u);
  auto other = std::make_shared<QMConferenceService>(b.config, std::make_shared<QMSDKMeetingEventDelegate>());
  b.bar.setupViewWithProjectorManager(other);
  EXPECT_FALSE(b.bar.isTimerRunning());
  b.bar.startTimer();
  b.loop.advance(seconds(1));
  // ticks() counts on across services, 4 to 5, while the displayed time starts again at 1.
  ASSERT_TRUE(b.loop.runUntil([&] { return b.bar.ticks() == 5; }));
  EXPECT_EQ(b.bar.timerText(), "00:00:01");
  b.bar.resetViewToInit();
  // The new service also resets the first-showing flag, so the reset gives a second tip.
  EXPECT_EQ(b.tips.size(), 2u);
  // The bar goes back to the fixture's service before the other one leaves, so it is not bound to
  // a service that has ended.
  b.bar.setupViewWithProjectorManager(b.service);
  other->leave();
}

TEST(SharingBar, FirstShowingShowsOneTipAndTheAutomaticCallPanelOnce) {
  Bar b;
  b.viewer("room-1", 2);
  // With this flag set, the first showing opens the call panel and sends the audio request without
  // a press.
  QMConferenceStateWriter(*b.service).setOpenAudioFromJSForMultiProjector(true);
  b.show();
  ASSERT_EQ(b.tips.size(), 1u);
  EXPECT_EQ(b.tips[0].type, 0);
  EXPECT_EQ(b.tips[0].message, "MULTIPROJECTOR_INVITE_HAS_SENT");
  EXPECT_FALSE(b.bar.callAllViewHidden());
  EXPECT_EQ(b.callsNamed("openAudioForMultiProjector").size(), 1u);
  b.show();
  EXPECT_EQ(b.tips.size(), 1u);
  // The second showing folds the automatic panel away and neither repeats the tip nor sends the
  // request again.
  EXPECT_TRUE(b.bar.callAllViewHidden());
  EXPECT_EQ(b.callsNamed("openAudioForMultiProjector").size(), 1u);

  // Only persons with audio open: type 3.
  Bar p;
  QMConferenceStateWriter(*p.service).setIsOnlyPersonFromEnterForMultiProjector(true);
  QMConferenceStateWriter(*p.service).setIsOpenAudioMeetingForMultiProjector(true);
  QMConferenceStateWriter(*p.service).setOpenAudioFromJSForMultiProjector(true);
  p.show();
  ASSERT_EQ(p.tips.size(), 1u);
  EXPECT_EQ(p.tips[0].type, 3);
  // The automatic flag is set here too, but with the audio already open and only persons entered,
  // the panel stays closed.
  EXPECT_TRUE(p.bar.callAllViewHidden());
}

TEST(SharingBar, CallButtonOpensTheAudioOnceAndAClosingPressSendsNothing) {
  Bar b;
  b.viewer("room-1", 2);
  b.viewer("p-1", 1);
  b.viewer("p-2", 1, true);
  b.bar.openAudioButtonPressed();
  // The panel opens with the press and does not wait for the reply.
  EXPECT_FALSE(b.bar.callAllViewHidden());
  EXPECT_FALSE(b.bar.callMarkHidden());
  EXPECT_EQ(b.bar.frame().height, 337);
  ASSERT_EQ(b.callsNamed("openAudioForMultiProjector").size(), 1u);
  EXPECT_EQ(b.callsNamed("openAudioForMultiProjector")[0].args["appointmentId"], "appt-1");
  // Until the reply arrives, the audio counts as closed and the tool tip still offers to open it;
  // the success below sets the state, posts one notice and changes the text.
  EXPECT_EQ(b.bar.callButtonToolTip(), "MULTIPROJRECTOR_OPEN_AUDIO_TOOLTIPS");
  b.answer("openAudioForMultiProjector");
  EXPECT_TRUE(b.service->multiProjector().isOpenAudioMeetingForMultiProjector);
  EXPECT_EQ(b.count(qmnotify::kOpenAudioMeetingForMultiProjector), 1);
  EXPECT_EQ(b.bar.callButtonToolTip(), "MULTIPROJRECTOR_CALL_ALL_TOOLTIPS");

  // Closing press: nothing sent.
  b.bar.openAudioButtonPressed();
  EXPECT_TRUE(b.bar.callAllViewHidden());
  EXPECT_TRUE(b.bar.callMarkHidden());
  EXPECT_EQ(b.bar.frame().height, 54);
  EXPECT_EQ(b.callsNamed("openAudioForMultiProjector").size(), 1u);

  // Audio open: straight to the room view; "call the others" leaves me out.
  b.bar.openAudioButtonPressed();
  EXPECT_EQ(b.callsNamed("openAudioForMultiProjector").size(), 1u);
  b.bar.callAllWithRoomView().callOtherButtonPressed();
  EXPECT_TRUE(b.bar.callAllViewHidden());
  EXPECT_FALSE(b.bar.callDialogIsShow());
  auto calls = b.callsNamed("shareMultiScreenMemberForMemberUuid");
  ASSERT_EQ(calls.size(), 1u);
  // p-2 joined with its audio already on, so it is not called again; the sender is left out as
  // well.
  EXPECT_EQ(calls[0].args["memberUuid"], "room-1,p-1");
  EXPECT_EQ(calls[0].args["type"], 1);
  // Sharing is off and calling is on: this request only calls people who already watch the
  // projection.
  EXPECT_EQ(calls[0].args["enableShare"], false);
  EXPECT_EQ(calls[0].args["enableCall"], true);
  b.answer("shareMultiScreenMemberForMemberUuid");
  ASSERT_FALSE(b.tips.empty());
  EXPECT_EQ(b.tips.back().type, 1);
  // The number between the two text keys is the count of uuids sent, here room-1 and p-1.
  EXPECT_EQ(b.tips.back().message, "MULTIPROJECTOR_CALL_HAS_SENT_FIRST2MULTIPROJECTOR_CALL_HAS_SENT_Second");

  // The audio closing again keeps the call-all tool tip.
  QMConferenceStateWriter(*b.service).setIsOpenAudioMeetingForMultiProjector(false);
  EXPECT_EQ(b.bar.callButtonToolTip(), "MULTIPROJRECTOR_CALL_ALL_TOOLTIPS");
}

TEST(SharingBar, CallAllCountsTheUuidsAndSendsNothingForNobody) {
  Bar b;
  QMConferenceStateWriter(*b.service).setIsOpenAudioMeetingForMultiProjector(true);
  b.viewer("p-1", 1);
  b.viewer("p-2", 1);
  b.viewer("p-3", 1);
  // The sender's own phone is marked as connected, so calling everybody reaches just the three
  // viewers, and the tip says 3.
  b.service->publisher()->participant->callState->cellphone = 1;
  b.bar.openAudioButtonPressed();
  // Persons only: the person dialog.
  EXPECT_FALSE(b.bar.callAllDialogView().hidden);
  EXPECT_EQ(b.bar.callAllDialogView().title, "MULTIPROJECTOR_CALL_ALL_WITH_PERSON");
  EXPECT_EQ(b.bar.frame().height, 237);
  b.bar.callAllDialogView().firstButtonPressed();
  b.answer("shareMultiScreenMemberForMemberUuid");
  ASSERT_FALSE(b.tips.empty());
  EXPECT_EQ(b.tips.back().message, "MULTIPROJECTOR_CALL_HAS_SENT_FIRST3MULTIPROJECTOR_CALL_HAS_SENT_Second");

  // A failure shows nothing.
  const size_t before = b.tips.size();
  // The earlier success did not mark anyone's audio as online, so the same call sends a request
  // again, and this time it is made to fail.
  b.bar.callAllMember(true);
  b.answer("shareMultiScreenMemberForMemberUuid", false);
  EXPECT_EQ(b.tips.size(), before);

  // Everybody's audio open: nothing sent, no tip.
  for (auto& f : b.service->participants()) f->participant->callState->cellphone = 1;
  // Earlier requests have the same name, so the number is compared with a snapshot and not with
  // zero.
  const size_t sent = b.callsNamed("shareMultiScreenMemberForMemberUuid").size();
  b.bar.callAllMember(true);
  EXPECT_EQ(b.callsNamed("shareMultiScreenMemberForMemberUuid").size(), sent);
  EXPECT_EQ(b.tips.size(), before);

  // Cancel: tip 4.
  b.bar.openAudioButtonPressed();
  b.bar.openAudioButtonPressed();
  b.bar.openAudioButtonPressed();
  b.bar.callAllDialogView().closeButtonPressed();
  EXPECT_TRUE(b.bar.callAllViewHidden());
  // Closing the dialog without calling has a tip of its own, which tells this way out apart from a
  // call that was sent.
  EXPECT_EQ(b.tips.back().type, 4);
}

TEST(SharingBar, TipsCloseAfterThreeSecondsAndInvitationNoticesPickTheirType) {
  Bar b;
  b.bar.showTipsWithType(1, "x");
  // The tip is still up at 2900 ms; the further 200 make 3100, past the three seconds, and it
  // closes once.
  b.loop.advance(milliseconds(2900));
  b.loop.runUntilIdle();
  EXPECT_EQ(b.bar.tipsHidden(), 0);
  b.loop.advance(milliseconds(200));
  ASSERT_TRUE(b.loop.runUntil([&] { return b.bar.tipsHidden() == 1; }));

  auto& center = foundation::NotificationCenter::defaultCenter();
  center.post(qmnotify::kQMMultiProjectorInviteSuccess, nullptr,
              foundation::UserInfo{{"withAudio", foundation::Value::int8(1)}});
  center.post(qmnotify::kQMMultiProjectorInviteSuccess, nullptr,
              foundation::UserInfo{{"withAudio", foundation::Value::int8(0)}});
  center.post(qmnotify::kQMMultiProjectorInviteSuccess);
  b.loop.runUntilIdle();
  // The tip from the start and two notices make three. The third notice has no withAudio value and
  // shows nothing.
  ASSERT_EQ(b.tips.size(), 3u);
  EXPECT_EQ(b.tips[1].type, 2);
  EXPECT_EQ(b.tips[1].message, "MULTIPROJECTOR_CALL_AND_INVITE_HAS_SENT");
  EXPECT_EQ(b.tips[2].type, 0);
}

TEST(StopDialog, VariantFollowsOnlineAudioAndPressingTwiceFoldsItBack) {
  Bar b;
  b.viewer("room-1", 2);
  // The audio meeting is open but the only viewer has no audio online, so the dialog takes the
  // plain variant. The open meeting alone does not choose the other one.
  QMConferenceStateWriter(*b.service).setIsOpenAudioMeetingForMultiProjector(true);
  b.bar.stopShareButtonPressed();
  EXPECT_FALSE(b.bar.dialogView().hidden);
  EXPECT_EQ(b.bar.dialogView().desc, "MULTIPROJECTOR_STOP_PROJECTOR_NO_DESC_AUDIO");
  EXPECT_EQ(b.bar.dialogView().firstButtonTitle, "MULTIPROJECTOR_STOP_PROJECTOR_BUTTON");
  EXPECT_EQ(b.bar.dialogView().firstButton.background, QMColorUtils::colorWithHex("#F04631", 1.0));
  b.bar.stopShareButtonPressed();
  EXPECT_TRUE(b.bar.dialogView().hidden);
  // The second press goes through the dialog's show call as well, so the counter reaches 2
  // although the dialog ends up hidden.
  EXPECT_EQ(b.bar.dialogView().shows, 2);
  EXPECT_EQ(b.bar.frame().height, 54);

  // A viewer with audio online turns the same dialog into the variant that ends the projection and
  // the call.
  b.viewer("p-1", 1, true);
  b.bar.stopShareButtonPressed();
  EXPECT_EQ(b.bar.dialogView().desc, "MULTIPROJECTOR_STOP_PROJECTOR_DESC");
  EXPECT_EQ(b.bar.dialogView().firstButtonTitle, "MULTIPROJECTOR_STOP_PROJECTOR_AND_CALL");
  EXPECT_EQ(b.bar.viewerUuids(), "room-1,p-1");
  b.bar.dialogView().closeButtonPressed();
  EXPECT_TRUE(b.bar.dialogView().hidden);
  EXPECT_FALSE(b.bar.stopDialogIsShow());
  // Opening, folding and cancelling the dialog only change the view; no request has been sent in
  // the whole test.
  EXPECT_TRUE(b.api->calls().empty());
}

TEST(StopDialog, EndSendsOneReportTheMembersRequestLeavesAndClosesTwoSecondsLater) {
  // The ending is run once with a successful reply and once with a failed one, because a failed
  // stop request must not keep the sender in the meeting.
  for (bool ok : {true, false}) {
    Bar b;
    b.viewer("room-1", 2);
    b.viewer("p-1", 1, true);
    QMConferenceStateWriter(*b.service).setIsOpenAudioMeetingForMultiProjector(true);
    b.bar.stopShareButtonPressed();
    b.bar.dialogView().firstButtonPressed();
    // The stage is set as soon as the button is pressed, before any reply.
    EXPECT_TRUE(b.service->multiProjector().isStopMultiScreenStage);
    auto reports = b.callsNamed("notifyItMonitorForMultiProjectorWithType");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].args["type"], "2");
    EXPECT_EQ(reports[0].args["status"], "1");
    EXPECT_EQ(reports[0].args["projectId"], "proj-1");
    EXPECT_EQ(reports[0].args["meetingId"], "appt-1");
    auto stops = b.callsNamed("shareMultiScreenMemberForMemberUuid");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].args["memberUuid"], "room-1,p-1");
    EXPECT_EQ(stops[0].args["type"], 2);
    EXPECT_EQ(stops[0].args["enableShare"], true);
    EXPECT_EQ(stops[0].args["enableCall"], true);
    // Leaving waits for the reply to the members' request, so it must not have happened yet.
    EXPECT_FALSE(QMMultiProjectorEnding::shared().hasLeft());
    b.answer("shareMultiScreenMemberForMemberUuid", ok);
    EXPECT_TRUE(QMMultiProjectorEnding::shared().hasLeft()) << ok;
    EXPECT_FALSE(b.bar.isTimerRunning());
    b.loop.advance(milliseconds(1900));
    b.loop.runUntilIdle();
    // 1900 ms after the reply the close is still waiting; the next 200 pass the two seconds and
    // bring exactly one close.
    EXPECT_EQ(b.count(qmnotify::kQMHostUtilsCloseAppNotify), 0);
    b.loop.advance(milliseconds(200));
    ASSERT_TRUE(
        b.loop.runUntil([&] { return b.count(qmnotify::kQMHostUtilsCloseAppNotify) == 1; }));
    // A second ending closes nothing more.
    b.bar.closeAbusolate();
    b.bar.leaveRoom(true);
    b.loop.runUntilIdle();
    EXPECT_EQ(b.count(qmnotify::kQMHostUtilsCloseAppNotify), 1);
  }
}

TEST(StopDialog, EmptyViewerListFinishesAtOnceAndAReceiverLeavesAndClosesAtOnce) {
  Bar b;
  b.bar.stopShareButtonPressed();
  b.bar.dialogView().firstButtonPressed();
  EXPECT_TRUE(b.callsNamed("shareMultiScreenMemberForMemberUuid").empty());
  // With no viewers there is no reply to wait for, so the delayed close is scheduled by the press
  // itself.
  EXPECT_TRUE(QMMultiProjectorEnding::shared().isClosePending());
  // Another ending closing first drops the pending close.
  b.bar.closeAbusolate();
  b.loop.runUntilIdle();
  EXPECT_FALSE(QMMultiProjectorEnding::shared().isClosePending());
  // Three seconds is well past the two-second delay, so a pending close that had survived would
  // raise the count to 2.
  b.loop.advance(seconds(3));
  b.loop.runUntilIdle();
  EXPECT_EQ(b.count(qmnotify::kQMHostUtilsCloseAppNotify), 1);

  Bar r;
  QMConferenceStateWriter(*r.service).setMultiProjectorReceive(true);
  r.viewer("room-1", 2);
  r.bar.stopShareButtonPressed();
  r.bar.dialogView().firstButtonPressed();
  auto stops = r.callsNamed("shareMultiScreenMemberForMemberUuid");
  ASSERT_EQ(stops.size(), 1u);
  // A receiver's stop leaves the call flag off, unlike the sender's ending above.
  EXPECT_EQ(stops[0].args["enableCall"], false);
  r.answer("shareMultiScreenMemberForMemberUuid");
  r.loop.runUntilIdle();
  EXPECT_TRUE(QMMultiProjectorEnding::shared().hasLeft());
  // The clock is not moved after the reply, so the receiver's close cannot have waited for the
  // two-second delay.
  EXPECT_EQ(r.count(qmnotify::kQMHostUtilsCloseAppNotify), 1);
}

TEST(StopDialog, PauseReportsPausePostsTheStopAndSendsStatusSix) {
  Bar b;
  b.viewer("room-1", 2);
  b.bar.stopShareButtonPressed();
  b.bar.dialogView().secondButtonPressed();
  EXPECT_FALSE(b.bar.stopDialogIsShow());
  EXPECT_EQ(b.count(qmnotify::kStopShareInternal), 1);
  // A pause still sends its monitor report, but the viewers get no stop request.
  EXPECT_EQ(b.callsNamed("notifyItMonitorForMultiProjectorWithType").size(), 1u);
  EXPECT_TRUE(b.callsNamed("shareMultiScreenMemberForMemberUuid").empty());
  auto status = b.callsNamed("notifyMultiScreenWithAppointmentId");
  ASSERT_EQ(status.size(), 1u);
  // The status is sent for the sender's own uuid and not for the viewers.
  EXPECT_EQ(status[0].args["memberUuid"], "u-self");
  EXPECT_EQ(status[0].args["status"], 6);
  // A pause is not an ending: the shared state stays unstarted, so a later stop can still run in
  // full.
  EXPECT_FALSE(QMMultiProjectorEnding::shared().hasStarted());
}

TEST(Dialogs, MissingColoursTakeTheDefaultsAndButtonsWithoutHandlersDoNothing) {
  QMMultiProjectorDialogView dialog;
  // The dialog is used here without a bar, so it is made visible by hand.
  dialog.hidden = false;
  dialog.showDialogWithTitle(std::nullopt, std::nullopt, std::string("ok"), std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, {}, {});
  EXPECT_EQ(dialog.title, "");
  // Every colour is passed as missing. The first button falls back to blue with white text, and
  // the second gets its default too, although it has no title.
  EXPECT_EQ(dialog.firstButton.background, QMColorUtils::colorWithHex("#0079F2", 1.0));
  EXPECT_EQ(dialog.firstButton.title, QMColorUtils::colorWithHex("#FFFFFF", 1.0));
  EXPECT_EQ(dialog.secondButton.background, QMColorUtils::colorWithHex("#1F3858", 0.1));
  dialog.firstButtonPressed();
  dialog.closeButtonPressed();
  // A press without a handler does not hide the dialog, so hiding it is left to the handlers.
  EXPECT_FALSE(dialog.hidden);
  EXPECT_EQ(dialog.frames(true).closeButton, (Rect{328, 151, 22, 22}));

  QMMultiProjectorCallAllView panel;
  int pressed = 0;
  panel.callAllButtonPressed();
  panel.showDialogWithFirstButtonHandler([&] { pressed += 1; }, [&] { pressed += 10; }, {});
  // Showing the panel again replaces all the handlers, including those now passed as empty. Of the
  // three presses that follow, only the second button adds to the sum, giving 100; an old handler
  // still in place would add 1 or 10.
  panel.showDialogWithFirstButtonHandler({}, [&] { pressed += 100; }, {});
  panel.callOtherButtonPressed();
  panel.callAllButtonPressed();
  panel.closeButtonPressed();
  EXPECT_EQ(pressed, 100);
}

}  // namespace
