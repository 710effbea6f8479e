// The main video view on the offscreen kit with camera feeds of the fake
// media library: the subviews' order, the render view's frame following the
// video size, the overlays, the name's mute mark, the network and beauty
// icons, the layout switch, the duration and idle timers on the manual
// clock, the notifications, the lock button and screenshots.
#include "qmwindow/qmmeetingbigview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/notification.h"
#include "qmconference/qmconferenceitemmodel.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "uikit/window.h"
#include "windowtest/media_fixture.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using uikit::Rect;
using windowtest::Feed;

using windowtest::designFrame;

// Fixture for the tests below: a 1000 x 700 window holding one big view of the same size, starting
// in picture-in-picture mode, with feeds from the media fixture and timers driven by the manual
// clock of loop_. Expected frames are in design coordinates with the origin at the bottom left, so
// a larger y lies higher up.
class BigView : public windowtest::MediaFixture {
 protected:
  // The view already exists here, because its member initializer runs before this body. The loop
  // is drained at the end so that work queued by showing the window is not counted in a test.
  BigView() {
    window.setContentSize(uikit::Size{1000, 700});
    view->setGeometry(0, 0, 1000, 700);
    view->setHidden(false);
    view->PipMode();
    window.makeKeyAndOrderFront();
    loop_.runUntilIdle();
  }
  // The notification center is shared by the whole process. A handler that a test registered under
  // this fixture captures the fixture and locals of the test, so it must be gone before the next
  // test posts.
  ~BigView() override { foundation::NotificationCenter::defaultCenter().removeObserver(this); }

  // A member with video playing in the view.
  Feed playing(const std::string& uuid, const std::string& name) {
    // The client goes in before the name, because setName reads the feed's mute state and, for a
    // muted feed, its display name. The renderer is added last, once the feed has its stream.
    Feed f = member(uuid, name);
    f->setMediaStream(camera());
    view->setClient(f);
    view->setName(name);
    view->changeVideoAndImage(true);
    f->addRenderer(view->rendererView());
    return f;
  }

  // Declared first, so it exists when the view takes its address and is destroyed after the
  // window.
  QMInteractionManager interactions;
  uikit::Window window;
  QMMeetingBigView* view = new QMMeetingBigView(&window, &interactions);
};

// Qt paints later siblings over earlier ones, so this list is the stacking order from back to
// front. Moving a subview in it changes what covers what, for example the black bars lying under
// the video.
TEST_F(BigView, SubviewsStackInTheirOrder) {
  std::vector<QObject*> expected = {view->topBlackView,
                                    view->bottomBlackView,
                                    view->rendererView().get(),
                                    view->avatarImageView,
                                    view->avatarNameView,
                                    view->unusualImageView,
                                    view->unusualLabel,
                                    view->bottemView,
                                    view->interactionView,
                                    view->rightView,
                                    view->hubView,
                                    view->nameLabel,
                                    view->timerLabel,
                                    view->networkStatusImageView,
                                    view->beautyStatusImageView,
                                    view->lockAndUnlockInBigView,
                                    view->toastPermanentView,
                                    view->onePersonToastView,
                                    view->netToastView,
                                    view->toastView,
                                    view->masterNotInMeetingLabel,
                                    view->masterNameLabel,
                                    view->switchCellAndPipBigView};
  std::vector<QObject*> widgets;
  for (QObject* child : view->children()) {
    // children() may also hold objects that are not widgets, such as timers, and these have no
    // place in the stack.
    if (child->isWidgetType()) widgets.push_back(child);
  }
  EXPECT_EQ(widgets, expected);
  EXPECT_TRUE(view->isBigView());
  EXPECT_TRUE(view->isVorlenMeeting());
  EXPECT_EQ(view->roomLabel->parentWidget(), view->avatarNameView);
  EXPECT_EQ(view->fullScreenButton->parentWidget(), view->bottemView);
  EXPECT_EQ(view->speakerStatusImageView, nullptr);
  EXPECT_EQ(view->shareBackView, nullptr);
  EXPECT_EQ(view->timerLabel->stringValue(), "00:00:00");
}

// The video is fitted into 1000 x 700 with its ratio kept and fractions dropped. 1920 x 1080 gives
// a height of 562.5, so 562, and (700 - 562) / 2 = 69 is left below and above. The frame is
// awaited through the loop, since the new size need not be applied by the time deliver returns.
TEST_F(BigView, TheRenderViewFollowsTheVideoSizeAndTheOverlaysItsArea) {
  playing("u-ann", "Ann");
  ASSERT_TRUE(deliver(*view->rendererView(), 1920, 1080));
  ASSERT_TRUE(loop_.runUntil([&] { return designFrame(view->rendererView().get()) ==
                                          Rect{0, 69, 1000, 562}; }));
  EXPECT_TRUE(view->isVideo16With9());
  // The label hangs 14 below the top edge of the video: 69 + 562 = 631, and 593 + 24 + 14 = 631.
  EXPECT_EQ(designFrame(view->nameLabel), (Rect{14, 593, 400, 24}));
  EXPECT_EQ(designFrame(view->topBlackView), (Rect{0, 631, 1000, 69}));
  shoot(&window, "main video view");

  // Here the height is the limit: 700 * 4 / 3 gives a width of 933, and half of the remaining 67
  // is the x of 33. The bars shrink to height 0 but take the video's width, while the name keeps
  // its x of 14 from the view's edge.
  ASSERT_TRUE(deliver(*view->rendererView(), 1280, 960));
  ASSERT_TRUE(loop_.runUntil([&] { return designFrame(view->rendererView().get()) ==
                                          Rect{33, 0, 933, 700}; }));
  EXPECT_FALSE(view->isVideo16With9());
  EXPECT_EQ(designFrame(view->nameLabel), (Rect{14, 662, 400, 24}));
  EXPECT_EQ(designFrame(view->bottomBlackView), (Rect{0, 0, 933, 0}));
  shoot(&window, "main video view 4x3");

  // A wider picture gives 1000 * 800 / 1920 = 416 and a y of 142. The toast strip ends at the
  // video's top edge, 518 + 40 = 142 + 416, and not at the view's.
  ASSERT_TRUE(deliver(*view->rendererView(), 1920, 800));
  ASSERT_TRUE(loop_.runUntil([&] { return designFrame(view->rendererView().get()) ==
                                          Rect{0, 142, 1000, 416}; }));
  EXPECT_EQ(designFrame(view->toastView), (Rect{0, 518, 1000, 40}));
}

TEST_F(BigView, NoVideoShowsTheAvatarOrTheRoomPlate) {
  Feed ann = member("u-ann", "Ann");
  view->setClient(ann);
  view->setName(std::string("Ann"));
  view->changeVideoAndImage(false);
  EXPECT_TRUE(view->rendererView()->isHidden());
  EXPECT_FALSE(view->avatarImageView->isHidden());
  EXPECT_TRUE(view->avatarNameView->isHidden());
  EXPECT_EQ(view->backgroundColor(), QMColorUtils::colorWithHex("#9FCAFA", 1.0));
  // The avatar is centred in the view: (1000 - 180) / 2 = 410 and (700 - 180) / 2 = 260.
  EXPECT_EQ(designFrame(view->avatarImageView), (Rect{410, 260, 180, 180}));
  shoot(&window, "main video view avatar");

  // The third argument makes this feed a room, which swaps the avatar for the plate with the room
  // label. The same view is reused, so the avatar from the first half has to be hidden again.
  Feed room = member("r-1", "Room 1", 2);
  view->setClient(room);
  view->setName(std::string("Room 1"));
  view->changeVideoAndImage(false);
  EXPECT_TRUE(view->avatarImageView->isHidden());
  EXPECT_FALSE(view->avatarNameView->isHidden());
  EXPECT_EQ(view->roomLabel->stringValue(), QMViewsText("IN_MEETING_TIPS"));
  shoot(&window, "main video view room");
}

// An unmuted name is one run of plain text. A mute value of 1 adds a second, coloured run, and the
// text then has to be escaped so that characters such as < in a name still show as typed.
TEST_F(BigView, AMutedFeedsNameCarriesTheOrangeMark) {
  Feed ann = member("u-ann", "Ann <b>&");
  view->setClient(ann);
  view->setName(std::string("Ann <b>&"));
  ASSERT_EQ(view->nameRuns().size(), 1u);
  EXPECT_EQ(view->nameLabel->textFormat(), Qt::PlainText);
  ann->participant->callState->mute = 1;
  // The display name, whatever name was given.
  view->setName(std::string("someone else"));
  ASSERT_EQ(view->nameRuns().size(), 2u);
  EXPECT_EQ(view->nameRuns()[0].text, "Ann <b>& ");
  EXPECT_EQ(view->nameRuns()[1].text, QMViewsText("Mute_In_Big_View"));
  EXPECT_EQ(view->nameRuns()[1].color, QMColorUtils::colorWithHex("#FF6F00", 1.0));
  // Markup in a name is text.
  EXPECT_TRUE(view->nameLabel->text().contains("&lt;b&gt;&amp;"));
  view->setName(std::nullopt);
  EXPECT_TRUE(view->nameLabel->isHidden());
  view->setName(std::string(""));
  EXPECT_TRUE(view->nameLabel->isHidden());
}

// The tip changes between 3 and 2: scores of 3 and more are good, 2 and less are bad, negative
// ones included.
TEST_F(BigView, NetworkIconsByScoreOnlyInThePlatformsMeetings) {
  Feed ann = member("u-ann", "Ann");
  view->setClient(ann);
  struct Row {
    int64_t score;
    const char* tip;
  };
  const Row rows[] = {{7, "NETWORK_GOOD_TOOLTIP"}, {4, "NETWORK_GOOD_TOOLTIP"},
                      {3, "NETWORK_GOOD_TOOLTIP"}, {2, "NETWORK_BAD_TOOLTIP"},
                      {0, "NETWORK_BAD_TOOLTIP"},  {-9, "NETWORK_BAD_TOOLTIP"}};
  for (const Row& r : rows) {
    ann->netScore = r.score;
    view->checkNetStatus();
    EXPECT_FALSE(view->networkStatusImageView->isHidden()) << r.score;
    EXPECT_EQ(view->networkStatusImageView->toolTip().toStdString(), QMViewsText(r.tip)) << r.score;
  }
  // Not the platform's media server: the icon is left as it is.
  view->setIsVorlenMeeting(false);
  // A score of 4 gave the good tip in the loop, so the bad tip still standing from the last row,
  // -9, proves that the check left the icon untouched.
  ann->netScore = 4;
  view->checkNetStatus();
  EXPECT_EQ(view->networkStatusImageView->toolTip().toStdString(),
            QMViewsText("NETWORK_BAD_TOOLTIP"));
  view->setIsVorlenMeeting(true);
  Feed self = member("self", "Me");
  // For the own feed the check hides the icon, even in the platform's meetings.
  self->isPublisher = true;
  view->setClient(self);
  view->checkNetStatus();
  EXPECT_TRUE(view->networkStatusImageView->isHidden());
}

// The buttons are placed from the right edge, and checkNetStatus lays them out again. With the
// icon shown, the switch ends at 780 + 160 = 940 and the lock stands 24 to its left, 676 + 80 =
// 756. Both sit 12 below the video's top edge, 591 + 28 + 12 = 631.
TEST_F(BigView, TheLockButtonAndSwitchMoveWithTheNetworkIcon) {
  playing("u-ann", "Ann");
  ASSERT_TRUE(deliver(*view->rendererView(), 1920, 1080));
  view->checkNetStatus();
  EXPECT_EQ(designFrame(view->lockAndUnlockInBigView).x, 1000 - 324);
  EXPECT_EQ(designFrame(view->switchCellAndPipBigView), (Rect{780, 591, 160, 28}));
  // With the switch hidden the lock takes over its right edge: 860 + 80 = 940.
  view->switchCellAndPipBigView->setHidden(true);
  view->checkNetStatus();
  EXPECT_EQ(designFrame(view->lockAndUnlockInBigView), (Rect{1000 - 140, 591, 80, 28}));
  view->networkStatusImageView->setHidden(true);
  // Outside the platform's meetings the check leaves the icon as it is. Without this line it would
  // show the icon again for this feed and the lock would not move to 908, which is 12 from the
  // right edge.
  view->setIsVorlenMeeting(false);
  view->checkNetStatus();
  EXPECT_EQ(designFrame(view->lockAndUnlockInBigView).x, 1000 - 92);
}

// The rows amount to publisher and enabled and (staff or not internal). The third row is the
// telling one: an internal build without a staff user hides the icon although the other two
// conditions hold.
TEST_F(BigView, TheBeautyIconShowsOnlyForTheOwnFeedWhereItIsAllowed) {
  struct Row {
    bool publisher, enabled, staff, internal, shown;
  };
  const Row rows[] = {
      {true, true, true, true, true},    {true, true, false, false, true},
      {true, true, false, true, false},  {true, false, true, false, false},
      {false, true, true, false, false},
  };
  for (const Row& r : rows) {
    Feed f = member("f", "F");
    f->isPublisher = r.publisher;
    // Each row sets all its inputs, since the configuration objects carry their values over from
    // the row before.
    config_->setBeautyEnabled(r.enabled);
    config_->setIsQenInternal(r.internal);
    QMClientConfigManager::sharedInstance().setIsStaff(r.staff);
    view->setClient(f);
    view->changeVideoAndImage(true);
    EXPECT_EQ(!view->beautyStatusImageView->isHidden(), r.shown)
        << r.publisher << r.enabled << r.staff << r.internal;
    // The icon belongs to the video: switching to the image hides it, also in the rows where it
    // was shown.
    view->changeVideoAndImage(false);
    EXPECT_TRUE(view->beautyStatusImageView->isHidden());
  }
}

// Both segments together span 160 and overlap by 20. In cell mode they cover 0 to 80 and 60 to
// 160, in picture-in-picture mode 0 to 100 and 80 to 160, so the stacking order decides who owns
// the shared strip.
TEST_F(BigView, TheSwitchSegmentsOverlapAndAPressAlwaysSwitches) {
  view->CellMode();
  EXPECT_TRUE(view->cellMode());
  EXPECT_EQ(designFrame(view->switchCellInBigView), (Rect{0, 0, 80, 28}));
  EXPECT_EQ(designFrame(view->switchPipInBigView), (Rect{60, 0, 100, 28}));
  EXPECT_EQ(designFrame(view->switchCellLabel), (Rect{38, 4, 44, 22}));
  // The selected segment lies on top.
  EXPECT_EQ(view->switchCellAndPipBigView->children().last(), view->switchCellInBigView);
  view->PipMode();
  EXPECT_FALSE(view->cellMode());
  EXPECT_EQ(designFrame(view->switchCellInBigView), (Rect{0, 0, 100, 28}));
  EXPECT_EQ(designFrame(view->switchPipInBigView), (Rect{80, 0, 80, 28}));
  EXPECT_EQ(view->switchCellAndPipBigView->children().last(), view->switchPipInBigView);

  std::vector<std::string> asked;
  // The handlers set the mode themselves, so the next press starts from the new one. What a press
  // asks for depends on the current mode and not on which button was hit: two presses on the same
  // button ask for "cell" and then "pip".
  view->mouseSetLayoutPipHandler = [&] { asked.push_back("pip"); view->PipMode(); };
  // Without the cell handler a press asks for nothing.
  view->switchPipInBigButton->click();
  EXPECT_TRUE(asked.empty());
  view->mouseSetLayoutCellHandler = [&] { asked.push_back("cell"); view->CellMode(); };
  // A press on the selected segment switches too.
  view->switchPipInBigButton->click();
  view->switchPipInBigButton->click();
  view->switchCellInBigButton->click();
  EXPECT_EQ(asked, (std::vector<std::string>{"cell", "pip", "cell"}));
}

// The label shows the time since the stored start, not a count of ticks. Stopping freezes the text
// but the time goes on: 3 s running, 10 s stopped and 1 s running again read 00:00:14.
TEST_F(BigView, TheDurationCountsOnTheClockAndStopKeepsTheStart) {
  view->startTimer();
  ASSERT_TRUE(view->start().has_value());
  const uint64_t start = *view->start();
  loop_.advance(seconds(3));
  ASSERT_TRUE(loop_.runUntil([&] { return view->timerLabel->stringValue() == "00:00:03"; }));
  view->stopTimer();
  EXPECT_FALSE(view->isTimerRunning());
  loop_.advance(seconds(10));
  loop_.runUntilIdle();
  EXPECT_EQ(view->timerLabel->stringValue(), "00:00:03");
  view->startTimer();
  EXPECT_EQ(*view->start(), start);
  loop_.advance(seconds(1));
  ASSERT_TRUE(loop_.runUntil([&] { return view->timerLabel->stringValue() == "00:00:14"; }));
  view->stopTimer();
}

TEST_F(BigView, ActivityShowsTheHubAndFiveIdleSecondsHideIt) {
  int entered = 0;
  int exited = 0;
  view->mouseEnterHandler = [&] { ++entered; };
  view->mouseExitHandler = [&] { ++exited; };
  // A key press anywhere in the application is activity.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  // The event goes to the window and not to the view, which shows that the view also notices keys
  // sent to other widgets.
  QApplication::sendEvent(&window, &press);
  EXPECT_EQ(entered, 1);
  EXPECT_TRUE(view->isIdleTimerRunning());
  loop_.advance(milliseconds(4900));
  loop_.runUntilIdle();
  EXPECT_EQ(exited, 0);
  // This call counts as a second entry. The 9.8 s that have passed after the next step do not end
  // the idle time, as just 4.9 s of them follow the restart; the last 200 ms bring it to 5.1 s.
  view->viewHandle();  // restarts the idle time
  loop_.advance(milliseconds(4900));
  loop_.runUntilIdle();
  EXPECT_EQ(exited, 0);
  loop_.advance(milliseconds(200));
  ASSERT_TRUE(loop_.runUntil([&] { return exited == 1; }));
  // Only the big view counts activity.
  view->setIsBigView(false);
  view->viewHandle();
  // The count stays at 2, from the key press and the earlier viewHandle, so the call just made was
  // ignored.
  EXPECT_EQ(entered, 2);
}

// The window outlives the view here, and the key press reaches the application after the view is
// gone. The test passes if nothing touches the deleted view.
TEST_F(BigView, TheKeyMonitorDoesNotKeepTheViewAlive) {
  delete view;
  view = nullptr;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(&window, &press);
  loop_.runUntilIdle();
}

// The same screen mode notification both enters and leaves full screen, so posting it twice
// returns to the start. The bottom bar is raised to y 82 while full screen and the hub are both
// on, and is back at 0 when both are off.
TEST_F(BigView, NotificationsToggleFullScreenAndTheHub) {
  qmnotify::post<qmnotify::ViewDidEnterScreenMode>();
  EXPECT_TRUE(view->isFullScreenMode());
  qmnotify::post<qmnotify::HubAndRightViewsShow>();
  EXPECT_TRUE(view->isShowHubView());
  EXPECT_EQ(designFrame(view->bottemView), (Rect{0, 82, 1000, 60}));
  qmnotify::post<qmnotify::HubAndRightViewsHidden>();
  EXPECT_FALSE(view->isShowHubView());
  qmnotify::post<qmnotify::ViewDidEnterScreenMode>();
  EXPECT_FALSE(view->isFullScreenMode());
  EXPECT_EQ(designFrame(view->bottemView), (Rect{0, 0, 1000, 60}));

  // The layout notifications may come from any thread.
  std::thread poster([&] { qmnotify::post<qmnotify::LiveLayoutCellMode>(); });
  poster.join();
  // The post has finished once the thread is joined, yet the mode is unchanged: the switch is
  // queued and takes effect when the loop runs on the test's own thread.
  EXPECT_FALSE(view->cellMode());
  ASSERT_TRUE(loop_.runUntil([&] { return view->cellMode(); }));
  std::thread poster2([&] { qmnotify::post<qmnotify::LiveLayoutPiPMode>(); });
  poster2.join();
  ASSERT_TRUE(loop_.runUntil([&] { return !view->cellMode(); }));
}

// The text of the label is the state: a click posts the lock notification at first, and the unlock
// one after the label reads as unlock. The two direct calls at the end add one more of each, in
// that order.
TEST_F(BigView, TheLockButtonPostsByItsLabel) {
  auto& center = foundation::NotificationCenter::defaultCenter();
  std::vector<std::string> posted;
  for (const char* name : {qmnotify::kLockClickMember, qmnotify::kUnlockMember}) {
    center.addObserver(this, name, [&posted, this](const foundation::Notification& n) {
      // Observers can tell which view was meant, as the view passes itself as the sender.
      EXPECT_EQ(n.object, view);
      posted.push_back(n.name);
    });
  }
  view->lockAndUnlockInBigButton->click();
  view->lockAndUnlockLabel->setStringValue(QMViewsText("Unlock_In_Big_View"));
  view->lockAndUnlockInBigButton->click();
  view->setLockStatus();
  view->unlockButtonPressed();
  EXPECT_EQ(posted,
            (std::vector<std::string>{qmnotify::kLockClickMember, qmnotify::kUnlockMember,
                                      qmnotify::kLockClickMember, qmnotify::kUnlockMember}));
}

// Each strip has its own role, so the four are compared one by one; two swapped strips would send
// toasts to the wrong place.
TEST_F(BigView, ItHandsItsFourStripsToTheToastManager) {
  QMWindowManager windows;
  QMToastManager toasts(&windows);
  view->handToastManager(&toasts);
  EXPECT_EQ(toasts.toastView(), view->toastView);
  EXPECT_EQ(toasts.netToastView(), view->netToastView);
  EXPECT_EQ(toasts.permanentToastView(), view->toastPermanentView);
  EXPECT_EQ(toasts.onePersonToastView(), view->onePersonToastView);
}

TEST_F(BigView, EveryClickHidesTheInteractionOverlay) {
  EXPECT_EQ(view->interactionView->messageView().size(),
            static_cast<size_t>(QMInteractionView::kBubbleCount));
  // The second round shows that the click still works after the overlay has been hidden and shown
  // again.
  for (int i = 0; i < 2; ++i) {
    interactions.setInteractionViewHidden(false);
    EXPECT_FALSE(view->interactionView->isHidden());
    uikittest::click(view);
    loop_.runUntilIdle();
    EXPECT_TRUE(view->interactionView->isHidden());
  }
}

}  // namespace

namespace {

// Extreme input must leave the view in a known state. Mute values of 5, -3 and 2 add no mark,
// because only 1 counts as muted, so each name stays a single run with its text unchanged, and an
// empty name hides the label.
TEST_F(BigView, BadFeedsGiveADefinedLook) {
  const std::string longName(500, 'n');
  struct Row {
    std::string name;
    int64_t mute;
    int64_t score;
  };
  const Row rows[] = {{"", 0, 4},
                      {longName, 5, 1000000},
                      {"😀👩‍👩‍👧‍👦 name", -3, -1000000},
                      {"<script>x</script>", 2, 0}};
  for (const Row& r : rows) {
    Feed f = member("f", r.name);
    f->participant->callState->mute = r.mute;
    f->netScore = r.score;
    view->setClient(f);
    view->setName(r.name);
    view->checkNetStatus();
    view->changeVideoAndImage(false);
    view->updateLayout();
    EXPECT_EQ(view->nameLabel->isHidden(), r.name.empty());
    if (!r.name.empty()) {
      ASSERT_EQ(view->nameRuns().size(), 1u);
      EXPECT_EQ(view->nameRuns()[0].text, r.name);
    }
  }
  // A feed without member record or call state.
  auto bare = std::make_shared<QMFeedClient>();
  view->setClient(bare);
  view->setName(std::string("bare"));
  view->checkNetStatus();
  view->changeVideoAndImage(false);
  EXPECT_FALSE(view->avatarImageView->isHidden());
  // The same steps must also run with no feed at all, even when video is asked for.
  view->setClient(nullptr);
  view->setName(std::string("nobody"));
  view->checkNetStatus();
  view->changeVideoAndImage(true);
  // Notifications carrying anything.
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kHubAndRightViewsShow, this,
                                                       foundation::UserInfo{});
  EXPECT_TRUE(view->isShowHubView());
}

}  // namespace
