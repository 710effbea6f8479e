// The projection's windows offscreen: the sharing bar's window and its
// panels drawn from the bar (frames, marks, the member panel's outline
// rows), the invite page and the share confirmation driven through their
// widgets, the tip, and a screenshot of each (named apart from the
// journey's, which runs beside these).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "projection_fixture.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmmultiprojector/qmmultiprojectorbarviews.h"
#include "qmmultiprojector/qmmultiprojectorpages.h"
#include "qmmultiprojector/qmmultiprojectorpopovers.h"
#include "qmmultiprojector/qmmultiprojectortips.h"
#include "qmmultiprojector/qmmultiprojectorwindows.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmnotifications.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "uikit/popover.h"
#include "uikittest/kit_test.h"

namespace {

using projectiontest::Feed;
using projectiontest::Projection;

// Fixture for the tests in this file: QMMultiProjectorRegister() in the constructor is paired with
// an empty factory in the destructor, so the registration does not reach past one test. The
// destructor body runs before the manager member and the Projection base are torn down.
struct Widgets : Projection {
  Widgets() {
    QMMultiProjectorRegister();
    // The library's bundle puts in its own texts the first time it loads:
    // loaded now, the keys read as themselves again.
    QMParticipant::isEnglishInterface();
    // The lookup returns its key, which is why labels are compared below with names such as
    // "CANCEL" and not with real wording.
    const QMBundleTextLookup loaded = QMSetBundleTextLookup([](const std::string& key) { return key; });
    // The bundle's own texts come back after the test.
    if (!previousTexts) previousTexts = loaded;
    // A tip an earlier test left keeps its text: the bar's first tip is new.
    QMPopoverViewManager::sharedInstance()->closeMultiProjectorTipsHover();
    self("Me");
  }
  ~Widgets() { QMWindowManager::registerMultiProjectorFactory({}); }
  // The cast is unchecked and the result is dereferenced at once, so the manager must already hold
  // the windows object made for the projection.
  QMMultiProjectorWindows& windows() {
    return *static_cast<QMMultiProjectorWindows*>(manager.multiProjectorWindows());
  }
  // Runs the loop dry before returning, so the work queued by the show call is done when a test
  // reads the bar. Viewers a test wants counted from the start are added before this call.
  QMMultiProjectorShareingWindowController* showBar() {
    manager.showMultiProjectorViewWithManager(service);
    loop.runUntilIdle();
    return windows().shareingWindowController();
  }
  // A blank picture fails the test through EXPECT, not ASSERT, so the steps after the screenshot
  // still run.
  void shot(QWidget* widget, const char* name) {
    const std::string path = uikittest::saveScreenshot(widget, uikittest::screenshotName(name));
    EXPECT_TRUE(uikittest::drewSomething(path)) << name;
  }
  QMWindowManager manager;
};

// The whole screen, not the area left free by system panels, because the bar is expected flush
// with the screen's top edge. Without a screen the result is a null rectangle.
QRect mainScreen() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect();
}

// One window goes through all the steps, so their order matters: each panel is opened while the
// previous one is still showing, and that one has to give way.
TEST(ProjectionWidgets, TheBarsWindowSitsAtTheTopCentreFloatingAndGrowsDownFromItsTop) {
  Widgets w;
  w.viewer("room-1", 2);
  w.viewer("p-1", 1);
  auto* c = w.showBar();
  ASSERT_NE(c, nullptr);
  uikit::Window* win = c->window();
  QMMultiProjectorViewBarWidget* bar = c->barView();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(win->isBorderless());
  EXPECT_TRUE(win->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(win->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(win->isMovableByWindowBackground());
  const QRect s = mainScreen();
  // On a 1920 wide screen starting at x 0 this gives x = (1920 - 360) / 2 = 780 and y = 0.
  const QRect top(s.x() + (s.width() - 360) / 2, s.y(), 360, 54);
  EXPECT_EQ(win->geometry(), top);
  // The count covers the two receivers and leaves out the projecting member, whose name stands in
  // its own field.
  EXPECT_EQ(bar->memberCountLabel->stringValue(), "2");
  EXPECT_EQ(bar->shareOwnTextField->stringValue(), "Me");
  EXPECT_EQ(bar->stopBackView->geometry(), QRect(276, 14, 68, 28));
  w.shot(win, "sharing bar alone");

  // The member panel: 482 high, the top edge kept, the member mark shown.
  bar->memberViewButton->click();
  w.loop.runUntilIdle();
  // 482 is the 54 of the tool bar plus the 428 of the member view below it, as the two rectangles
  // checked next confirm.
  EXPECT_EQ(win->geometry(), QRect(top.x(), top.y(), 360, 482));
  EXPECT_TRUE(QMMultiProjectorShown(bar->memberView));
  EXPECT_TRUE(QMMultiProjectorShown(bar->memberButtonClickedImageView));
  EXPECT_EQ(bar->shareToolBarView->geometry(), QRect(0, 0, 360, 54));
  EXPECT_EQ(bar->memberView->geometry(), QRect(0, 54, 360, 428));
  ASSERT_NE(bar->memberPanel, nullptr);
  // Projecting (me), receiving (2): two headers, three members.
  ASSERT_EQ(bar->memberPanel->rows().size(), 5u);
  // A header row has no member view and gives null. The order is header, me, header, room or
  // person, room or person, so the receivers are rows 3 and 4.
  EXPECT_EQ(bar->memberPanel->memberRow(0), nullptr);
  ASSERT_NE(bar->memberPanel->memberRow(1), nullptr);
  // The projecting member's own row offers no invite or stop control.
  EXPECT_FALSE(QMMultiProjectorShown(bar->memberPanel->memberRow(1)->inviteOrDeleteView));
  // Of the two receivers only the last one carries the split line.
  EXPECT_FALSE(QMMultiProjectorShown(bar->memberPanel->memberRow(3)->splitLine));
  EXPECT_TRUE(QMMultiProjectorShown(bar->memberPanel->memberRow(4)->splitLine));
  // The bar with mute all stays hidden while the conference's audio meeting flag is off. The
  // popover test further down sets the flag and reloads the panel to see it.
  EXPECT_FALSE(QMMultiProjectorShown(bar->memberPanel->bottomBar()));
  w.shot(win, "sharing bar alone member panel");

  // The call panel replaces it: the room view, 337 high, same top.
  bar->callAllButton->click();
  w.loop.runUntilIdle();
  // 54 for the tool bar leaves 283 for the call panel.
  EXPECT_EQ(win->geometry(), QRect(top.x(), top.y(), 360, 337));
  EXPECT_FALSE(QMMultiProjectorShown(bar->memberView));
  EXPECT_TRUE(QMMultiProjectorShown(bar->callAllView));
  EXPECT_TRUE(QMMultiProjectorShown(bar->callAllWithRoomView));
  EXPECT_TRUE(QMMultiProjectorShown(bar->callButtonClickedImageView));
  EXPECT_EQ(bar->callAllWithRoomView->closeButton->geometry(), QRect(328, 10, 22, 22));
  // The click that opens the panel also sends the request to open the audio, and sends it once.
  EXPECT_EQ(w.callsNamed("openAudioForMultiProjector").size(), 1u);
  w.shot(win, "sharing bar alone call panel");

  // The stop dialog: 237 high, its close button at (328, 151) of 360 x 183.
  bar->stopShareButton->click();
  w.loop.runUntilIdle();
  EXPECT_EQ(win->geometry(), QRect(top.x(), top.y(), 360, 237));
  EXPECT_TRUE(QMMultiProjectorShown(bar->dialogView));
  EXPECT_FALSE(QMMultiProjectorShown(bar->callAllView));
  // The 151 is counted from the bottom of the 183 high dialog, while Qt counts from the top: 183 -
  // 151 - 22 = 10, the same offset as the call panel's close button.
  EXPECT_EQ(bar->dialogView->closeButton->geometry(), QRect(328, 183 - 151 - 22, 22, 22));
  EXPECT_EQ(bar->dialogView->title->stringValue(), "MULTIPROJECTOR_STOP_PROJECTOR");
  // The button's width depends on the interface language, which is asked here as well, so the
  // check holds under either answer.
  EXPECT_EQ(bar->dialogView->firstButton->width(), QMParticipant::isEnglishInterface() ? 144 : 104);
  w.shot(win, "sharing bar alone stop dialog");
  bar->dialogView->closeButton->click();
  w.loop.runUntilIdle();
  // Closing the dialog leaves no panel open, so the window shrinks back to the 54 high bar at its
  // first position.
  EXPECT_EQ(win->geometry(), top);

  // Moved by the user: a change of height keeps the new top edge.
  win->move(top.x() - 100, top.y() + 40);
  w.loop.runUntilIdle();
  ASSERT_EQ(win->pos(), QPoint(top.x() - 100, top.y() + 40));
  // A tick redraws the bar and leaves the window where it was put.
  const int ticks = c->multiProjectorViewBar().ticks();
  // Time is the fixture's own and moves only by this call. The tick count was read before it, so
  // one second has to bring the count up by one.
  w.loop.advance(std::chrono::seconds(1));
  ASSERT_TRUE(w.loop.runUntil([&] { return c->multiProjectorViewBar().ticks() == ticks + 1; }));
  EXPECT_EQ(win->pos(), QPoint(top.x() - 100, top.y() + 40));
  bar->memberViewButton->click();
  w.loop.runUntilIdle();
  EXPECT_EQ(win->geometry(), QRect(top.x() - 100, top.y() + 40, 360, 482));
  w.manager.closeMultiProjectorView();
  // The controller is still used after the close, so closing has to hide it and not destroy it.
  EXPECT_FALSE(c->isShown());
}

// The status after the name is drawn whole up to the member button: smaller
// when it is long, never cut.
TEST(ProjectionWidgets, TheSharingStatusStandsWholeBesideTheName) {
  Widgets w;
  auto* c = w.showBar();
  ASSERT_NE(c, nullptr);
  QMMultiProjectorViewBarWidget* bar = c->barView();
  struct Case {
    const char* status;
    bool smaller;
  };
  // The cases straddle the point where the text stops fitting: "is projecting" still fits at the
  // full size, and one more word forces a smaller font.
  for (const Case& k : {Case{"正在投屏", false}, Case{"is projecting", false}, Case{"is projecting now", true}}) {
    SCOPED_TRACE(k.status);
    bar->shareingTextField->setStringValue(k.status);
    // The text is put straight into the field, so the bar is refreshed before its font and
    // geometry are read.
    bar->refresh();
    EXPECT_FALSE(bar->shareingTextField->isElided());
    EXPECT_LE(bar->shareingTextField->geometry().right(), bar->showMemberBackView->geometry().left());
    EXPECT_GT(bar->shareingTextField->geometry().left(), bar->shareOwnTextField->geometry().left());
    const int size = bar->shareingTextField->font().pixelSize();
    // Checked both ways: a short status must keep the full size just as a long one must shrink.
    // The shrinking stops at kSharingTextSmallest.
    EXPECT_EQ(size < QMMultiProjectorViewBarWidget::kSharingTextSize, k.smaller) << size;
    EXPECT_GE(size, QMMultiProjectorViewBarWidget::kSharingTextSmallest);
  }
}

TEST(ProjectionWidgets, TheBarsTimerAndTheTipDrawOnTheClock) {
  Widgets w;
  auto* c = w.showBar();
  ASSERT_NE(c, nullptr);
  QMMultiProjectorViewBar& bar = c->multiProjectorViewBar();
  w.loop.advance(std::chrono::seconds(1));
  ASSERT_TRUE(w.loop.runUntil([&] { return bar.ticks() == 1; }));
  // The shown time follows the ticks: one tick reads as one second.
  EXPECT_EQ(c->barView()->shareTimerTextField->stringValue(), "00:00:01");

  // The first tip opened at the member icon; it closes 3 s later.
  auto* tips = dynamic_cast<QMMultiProjectorTipsViewController*>(
      QMPopoverViewManager::sharedInstance()->existing(QMPopoverSlot::kMultiProjectorTips));
  // A dynamic_cast of null is null, so this one check covers both an empty slot and a controller
  // of another type.
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(tips->shownText(), "MULTIPROJECTOR_INVITE_HAS_SENT");
  w.shot(tips->view(), "multi-projector tip alone");
  w.loop.advance(std::chrono::seconds(3));
  // The bar's own count of hidden tips is awaited first. The slot is then checked as well, because
  // the tip has to be gone from the popover manager and not merely out of sight.
  ASSERT_TRUE(w.loop.runUntil([&] { return bar.tipsHidden() == 1; }));
  EXPECT_EQ(QMPopoverViewManager::sharedInstance()->existing(QMPopoverSlot::kMultiProjectorTips),
            nullptr);
}

TEST(ProjectionWidgets, TheMemberPanelAsksInThePopoverBeforeStoppingAndMutesOnlyWhoCanBe) {
  Widgets w;
  w.viewer("room-1", 2);
  auto* c = w.showBar();
  ASSERT_NE(c, nullptr);
  QMMultiProjectorViewBarWidget* bar = c->barView();
  bar->memberViewButton->click();
  w.loop.runUntilIdle();
  // With a single receiver the rows are header, me, header, room-1, which puts the room at index
  // 3.
  QMOutlineMemberView* row = bar->memberPanel->memberRow(3);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->client()->uuid, "room-1");
  row->inviteOrDeleteButton->click();
  w.loop.runUntilIdle();
  auto* dialog = dynamic_cast<QMMultiProjectorDialogViewController*>(
      QMPopoverViewManager::sharedInstance()->existing(QMPopoverSlot::kMultiProjectorDialog));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->currentPopover()->isShown());
  // To the right of the button, unless the screen ends there first.
  const QRect anchor(row->inviteOrDeleteButton->mapToGlobal(QPoint(0, 0)), row->inviteOrDeleteButton->size());
  // QRect::right() is x + width - 1, so a 1920 wide screen at x 0 ends at 1919. The popover fits
  // on the right when the button's right edge, the arrow and the view's width add up to less than
  // that; otherwise it is expected on the left edge.
  const bool roomRight = anchor.right() + uikit::Popover::kArrowLength + dialog->view()->width() <
                         mainScreen().right();
  EXPECT_EQ(dialog->currentPopover()->shownEdge(),
            roomRight ? uikit::RectEdge::kMaxX : uikit::RectEdge::kMinX);
  EXPECT_EQ(dialog->title(), "MULTIPROJECTOR_KICK_MEMBER_TITLE");
  // The click on the row has only asked the question. The request may go out only once the first
  // button is pressed.
  EXPECT_TRUE(w.callsNamed("shareMultiScreenMemberForMemberUuid").empty());
  // The popover shows the question and its two answers, whole, inside it.
  const QMMultiProjectorTwoButtonCard& card = dialog->card();
  QWidget* frame = dialog->currentPopover()->frameView();
  ASSERT_NE(card.title, nullptr);
  EXPECT_EQ(card.title->stringValue(), "MULTIPROJECTOR_KICK_MEMBER_TITLE");
  EXPECT_EQ(card.desc->stringValue(), "MULTIPROJECTOR_KICK_MEMBER_DSCE_ROOM");
  EXPECT_EQ(card.firstButtonLabel->titleText(), "MULTIPROJECTOR_CONFIRM_KICK");
  EXPECT_EQ(card.secondButtonLabel->titleText(), "CANCEL");
  for (QWidget* part : std::initializer_list<QWidget*>{card.title, card.desc, card.firstButtonLabel,
                                                       card.secondButtonLabel}) {
    EXPECT_TRUE(part->isVisible());
    // Each part is mapped into the frame's coordinates first, since its own geometry is relative
    // to its direct parent.
    EXPECT_TRUE(frame->rect().contains(QRect(part->mapTo(frame, QPoint(0, 0)), part->size())));
  }
  // heightForWidth() gives the height the wrapped text needs at its present width, so a smaller
  // label would cut off its last lines.
  EXPECT_GE(card.desc->height(), card.desc->heightForWidth(card.desc->width()));
  w.shot(frame->window(), "member panel stop popover");
  uikittest::click(card.firstButtonLabel);
  w.loop.runUntilIdle();
  EXPECT_FALSE(dialog->currentPopover()->isShown());
  auto stops = w.callsNamed("shareMultiScreenMemberForMemberUuid");
  // ASSERT is used for the size because the next lines index the first call.
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].args["memberUuid"], "room-1");
  EXPECT_EQ(stops[0].args["type"], 2);

  // Nobody's audio to mute: mute all asks nothing.
  QMConferenceStateWriter(*w.service).setIsOpenAudioMeetingForMultiProjector(true);
  // The flag was written straight into the conference state, so the panel is reloaded by hand to
  // pick it up.
  bar->memberPanel->reloadData();
  EXPECT_TRUE(QMMultiProjectorShown(bar->memberPanel->bottomBar()));
  bar->memberPanel->muteAllButton()->click();
  w.loop.runUntilIdle();
  EXPECT_FALSE(dialog->currentPopover()->isShown());
  // The dialog still holds the title of the earlier question, which shows that mute all did not
  // even prepare a new one.
  EXPECT_EQ(dialog->title(), "MULTIPROJECTOR_KICK_MEMBER_TITLE");
}

// The room take-over popover: its question and answers in view; confirm
// runs its handler and closes it, cancel only closes it.
TEST(ProjectionWidgets, TheTakeOverPopoverShowsItsQuestionAndAnswers) {
  Widgets w;
  auto* bar = w.showBar();
  ASSERT_NE(bar, nullptr);
  auto* rob = dynamic_cast<QMMultiProjectorRobRoomViewController*>(
      QMPopoverViewManager::sharedInstance()->multiProjectorRobRoomViewController());
  ASSERT_NE(rob, nullptr);
  int confirmed = 0;
  // Cancel goes first so that the shared counter can tell the two apart: it must still be 0 after
  // the first pass and 1 after the second.
  for (bool confirm : {false, true}) {
    rob->showTipsWithTitle("MULTIPROJECTOR_ROB_TITLE", "MULTIPROJECTOR_ROB_DESC", std::string("CONFIRM"),
                           std::string("CANCEL"), [&] { confirmed++; });
    // The popover hangs from a 28 x 28 rectangle in the tips button's own coordinates, which is
    // why the bar has to be on screen before this.
    rob->currentPopover()->showRelativeToRect(uikit::Rect{0, 0, 28, 28}, bar->barView()->showTipsButton,
                                              uikit::RectEdge::kMaxY);
    w.loop.runUntilIdle();
    const QMMultiProjectorTwoButtonCard& card = rob->card();
    ASSERT_TRUE(rob->currentPopover()->isShown());
    EXPECT_TRUE(card.title->isVisible());
    EXPECT_EQ(card.title->stringValue(), "MULTIPROJECTOR_ROB_TITLE");
    EXPECT_EQ(card.desc->stringValue(), "MULTIPROJECTOR_ROB_DESC");
    EXPECT_TRUE(card.firstButtonLabel->isVisible());
    EXPECT_TRUE(card.secondButtonLabel->isVisible());
    if (!confirm) w.shot(rob->currentPopover()->frameView()->window(), "take-over popover");
    uikittest::click(confirm ? card.firstButtonLabel : card.secondButtonLabel);
    w.loop.runUntilIdle();
    EXPECT_FALSE(rob->currentPopover()->isShown());
    EXPECT_EQ(confirmed, confirm ? 1 : 0);
  }
}

// The outline row's controls by the member's state.
TEST(ProjectionWidgets, OutlineRowsShowTheControlsTheMembersStateAllows) {
  Widgets w;
  Feed room = w.make({"room-9", "Room 9", 2});
  room->participant->city = "Hangzhou";
  room->participant->bu = "West";
  room->participant->extensionPhone = "7001";
  QMOutlineMemberView row;
  // The second argument changes the description: the same room reads "Hangzhou-West" with true and
  // "ROOM_COUNT_TIPS" with false.
  row.setClient(room, true);
  EXPECT_EQ(row.desc->stringValue(), "Hangzhou-West");
  EXPECT_TRUE(QMMultiProjectorShown(row.avatorView));
  EXPECT_FALSE(QMMultiProjectorShown(row.avator));
  EXPECT_EQ(row.inviteOrDeleteLabel->stringValue(), "MULTIPROJECTOR_ADD");
  row.setClient(room, false);
  EXPECT_EQ(row.desc->stringValue(), "ROOM_COUNT_TIPS");
  room->participant->bu.reset();
  // Without the bu the description falls back to the general room text, although the city and the
  // extension phone are still set.
  row.setClient(room, true);
  EXPECT_EQ(row.desc->stringValue(), "MULTIPROJECTOR_ROOM_TIPS");

  // The first row of flags is the member's state going in, the second is which controls must show.
  // In the ringing case, for example, the call button gives way to the ringing text, and the
  // microphone stays away until there is audio.
  struct Case {
    const char* what;
    bool audioMeeting, receiving, ringing, audio, muted;
    bool call, mic, green, ringText;
  };
  const Case cases[] = {
      {"audio meeting closed", false, true, false, true, false, false, false, false, false},
      {"receiving, phone not connected", true, true, false, false, false, true, false, false, false},
      {"receiving and ringing", true, true, true, false, false, false, false, false, true},
      {"receiving with audio", true, true, false, true, false, false, true, true, false},
      {"muted with audio", true, true, false, true, true, false, true, true, false},
      {"not receiving, no audio", true, false, false, false, false, false, false, false, false},
  };
  for (const Case& k : cases) {
    QMCallState state;
    state.online = 1;
    state.multiScreen = k.receiving ? 1 : 0;
    state.ringing = k.ringing ? 1 : 0;
    state.extension = k.audio ? 1 : 0;
    state.mute = k.muted ? 1 : 0;
    // The whole state is replaced for each case, so no flag of the case before can leak into this
    // one.
    room->participant->callState = state;
    QMOutlineMemberView r;
    // Set before setClient(), since no other refresh follows before the controls are checked.
    r.isOpenAudioMeeting = k.audioMeeting;
    r.setClient(room, true);
    EXPECT_EQ(QMMultiProjectorShown(r.callButton), k.call) << k.what;
    EXPECT_EQ(QMMultiProjectorShown(r.microphoneButton), k.mic) << k.what;
    EXPECT_EQ(QMMultiProjectorShown(r.callOnlineTipsView), k.green) << k.what;
    EXPECT_EQ(QMMultiProjectorShown(r.callingAudioLabel), k.ringText) << k.what;
    EXPECT_FALSE(QMMultiProjectorShown(r.hangupBackView)) << k.what;
    if (k.mic) {
      // The tooltip names what a click would do, not the present state: a muted member gets
      // UMMUTE_MEMBER, an unmuted one MUTE_MEMBER_EX.
      EXPECT_EQ(r.microphoneButton->toolTip().toStdString(), k.muted ? "UMMUTE_MEMBER" : "MUTE_MEMBER_EX");
    }
  }

  // Refusals show until the member receives; other codes show nothing.
  room->participant->callState = QMCallState{};
  const std::pair<int, const char*> refusals[] = {{1, "MULTIPROJECTOR_INVITE_STATUS_NO_ANSWER"},
                                                  {2, "MULTIPROJECTOR_INVITE_STATUS_BUSY"},
                                                  {3, "MULTIPROJECTOR_INVITE_STATUS_REJECT"},
                                                  {7, ""}};
  // The same row is reused for each code, so the last case also proves that the text left by code
  // 3 is cleared when code 7 has none.
  for (const auto& [code, key] : refusals) {
    room->multiProjectRejectCode = code;
    row.setClient(room, true);
    EXPECT_EQ(row.callRejectLabel->stringValue(), key) << code;
  }
}

TEST(ProjectionWidgets, TheInvitePagePicksFromTheSearchAndClosesOnInvite) {
  Widgets w;
  // Set before the dialog opens, so the phone call choice is already there and switched on when
  // the page is first read.
  QMConferenceStateWriter(*w.service).setIsOpenAudioMeetingForMultiProjector(true);
  w.manager.showMultiProjectorInviteDialogWithManager(w.service);
  w.loop.runUntilIdle();
  ASSERT_TRUE(w.windows().isInviteShown());
  QMMultiProjectorInvitePageWidget* page = w.windows().inviteWindowController()->pageView();
  ASSERT_NE(page, nullptr);
  const QRect s = mainScreen();
  EXPECT_EQ(w.windows().inviteWindowController()->window()->geometry().center(), s.center());
  EXPECT_TRUE(QMMultiProjectorShown(page->labelInitView));
  EXPECT_TRUE(QMMultiProjectorShown(page->selectCallPhoneButton));
  EXPECT_EQ(page->selectCallPhoneButton->state(), uikit::ControlState::kOn);

  page->searchTextField->setText("room");
  w.loop.runUntilIdle();
  auto search = w.callsNamed("findUserAndRoomWithKey");
  ASSERT_EQ(search.size(), 1u);
  // A redraw while the reply is out keeps what was typed.
  qmnotify::post<qmnotify::OpenAudioMeetingForMultiProjector>();
  w.loop.runUntilIdle();
  EXPECT_EQ(page->searchTextField->text().toStdString(), "room");
  // The reply is handed over by the test itself, which is what lets the redraw above fall between
  // request and answer.
  search.back().success(nlohmann::json::parse(
      R"([{"memberType":2,"roomId":"r7","displayName":"Room 7","city":"Hangzhou","bu":"West"},
          {"memberType":1,"empId":"e1","displayName":"Ann"},{"memberType":3,"displayName":"phone"}])"));
  w.loop.runUntilIdle();
  // The reply has three entries, but the one with memberType 3 gets no row.
  ASSERT_EQ(page->resultRows().size(), 2u);
  EXPECT_TRUE(QMMultiProjectorShown(page->searchResultView));
  w.windows().invitePage()->searchResultsViewController().rowClicked(0);
  w.loop.runUntilIdle();
  ASSERT_EQ(page->selectedRows().size(), 1u);
  EXPECT_FALSE(QMMultiProjectorShown(page->searchResultView));
  EXPECT_FALSE(QMMultiProjectorShown(page->labelInitView));
  // The three bytes are a full-width colon in UTF-8. The literal is split before the 1 because a
  // hex escape takes in every hex digit that follows, and \x9A1 would no longer be one byte.
  EXPECT_EQ(page->selectedLabel->stringValue(), "SELECTED_TIPS\xEF\xBC\x9A" "1");
  w.shot(w.windows().inviteWindowController()->window(), "multi-projector invite alone");

  page->confirmShareButton->click();
  w.loop.runUntilIdle();
  EXPECT_FALSE(w.windows().isInviteShown());
  ASSERT_EQ(w.callsNamed("addMemberMultiScreenAppointmentId").size(), 1u);
  // The phone call choice was left on, as the page had it at the start, and travels with the
  // invitation as startAudio.
  EXPECT_EQ(w.callsNamed("addMemberMultiScreenAppointmentId")[0].args["startAudio"], true);

  // The next show starts empty.
  w.manager.showMultiProjectorInviteDialogWithManager(w.service);
  w.loop.runUntilIdle();
  // The page pointer from the first show is read again, so the page is reused and its earlier
  // selection has to be cleared.
  EXPECT_TRUE(page->selectedRows().empty());
}

TEST(ProjectionWidgets, TheConfirmationDisablesRoomsThatCannotBeTakenOver) {
  Widgets w;
  Feed a = w.add({"room-a", "Room A", 2});
  Feed b = w.add({"room-b", "Room B", 2});
  // The two codes take different paths: "-20" gives a row that can be ticked and reads as in a
  // meeting, "-25" a row that is disabled and reads as in a projection.
  a->roomBusyStatusForMultiProjector = "-20";
  b->roomBusyStatusForMultiProjector = "-25";
  w.manager.showMultiProjectorConfirmDialogWithManager(w.service, {a, b}, false, true, false);
  w.loop.runUntilIdle();
  ASSERT_TRUE(w.windows().isConfirmShown());
  QMMultiProjectorConfirmPageWidget* page = w.windows().confirmWindowController()->pageView();
  ASSERT_EQ(page->rows().size(), 2u);
  EXPECT_TRUE(page->rows()[0]->checkBox->isEnabled());
  EXPECT_FALSE(page->rows()[1]->checkBox->isEnabled());
  EXPECT_EQ(page->rows()[0]->statusLabel->stringValue(), "MULTIPROJECTOR_IN_MEETING");
  EXPECT_EQ(page->rows()[1]->statusLabel->stringValue(), "MULTIPROJECTOR_IN_PROJECTOR");
  EXPECT_EQ(page->rows()[0]->desc->stringValue(), "MULTIPROJECTOR_ROOM_TIPS");

  // Nothing chosen: nothing sent, the window stays.
  page->confirmShareButton->click();
  w.loop.runUntilIdle();
  EXPECT_TRUE(w.windows().isConfirmShown());
  EXPECT_TRUE(w.callsNamed("multiScreenRobRoomWithAppointmentId").empty());

  page->selectAllButton->click();
  w.loop.runUntilIdle();
  // Select all passes over the disabled row, so confirming sends one request, for room-a, and none
  // for room-b.
  EXPECT_EQ(page->rows()[0]->checkBox->state(), uikit::ControlState::kOn);
  EXPECT_EQ(page->rows()[1]->checkBox->state(), uikit::ControlState::kOff);
  w.shot(w.windows().confirmWindowController()->window(), "share confirmation alone");
  page->confirmShareButton->click();
  w.loop.runUntilIdle();
  EXPECT_FALSE(w.windows().isConfirmShown());
  auto robs = w.callsNamed("multiScreenRobRoomWithAppointmentId");
  ASSERT_EQ(robs.size(), 1u);
  EXPECT_EQ(robs[0].args["memberUuid"], "room-a");
}

}  // namespace
