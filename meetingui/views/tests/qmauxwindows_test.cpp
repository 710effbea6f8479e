// The window manager's small meeting windows on the offscreen kit and the
// ManualClock: the better-performance card, the share notification, the
// screen-recording permission window and the full-screen strip, and what
// the conference service asks of them, with screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <functional>
#include <string>
#include <vector>

#include "foundation/notification.h"
#include "foundationtest/recording_url_opener.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdk/qmstringutils.h"
#include "qmviews/qminteraction.h"
#include "qmviews/qmmanagerservices.h"
#include "qmviews/qmperformancebetter.h"
#include "qmviews/qmscreenrecording.h"
#include "qmviews/qmsharenotify.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "uikittest/kit_test.h"

namespace {

// Scope guard for the bundle language: the destructor passes nullopt, which drops the override, so
// the setting also goes away when an ASSERT returns early from a test. Tests declare it before
// AuxWindows, so the windows are built after the language is set and destroyed before it is
// dropped.
struct AuxLanguage {
  explicit AuxLanguage(const char* language) { QMBundleBridge::setLanguage(language); }
  ~AuxLanguage() { QMBundleBridge::setLanguage(std::nullopt); }
};

// Stage shared by the window tests: a run loop, a manager and a shown meeting window. The loop is
// declared first, so it is built before the manager and the window and outlives both.
struct AuxWindows {
  uikittest::KitRunLoop loop;
  QMWindowManager manager{[](const std::string&) { return true; }};
  uikit::Window parent{uikit::Size{1000, 640}};

  AuxWindows() {
    // The origin is away from (0, 0) on purpose of the checks below: a position that forgot to add
    // the parent's origin would come out 100 too small and fail.
    parent.setGeometry(100, 100, 1000, 640);
    parent.setBackgroundColor(uikit::Color::rgb255(0xDD, 0xE1, 0xE6));
    parent.makeKeyAndOrderFront();
    manager.parentWindowInit(&parent);
    loop.runUntilIdle();
  }
  // The parent with the child drawn where it stands.
  std::string shot(QWidget* child, const std::string& name) {
    // Child and parent are separate windows, so grabbing the parent does not include the child.
    // Both are painted into one image of the parent's size, and whatever part of the child lies
    // outside the parent is cut off.
    QImage image(parent.size(), QImage::Format_ARGB32);
    image.fill(QColor(0xDD, 0xE1, 0xE6));
    QPainter painter(&image);
    painter.drawPixmap(0, 0, parent.grab());
    // Both geometries are in screen coordinates, so their difference is the child's place inside
    // the image. A strip at x 1087 over the parent at x 100 is drawn at 987.
    painter.drawPixmap(child->geometry().topLeft() - parent.geometry().topLeft(), child->grab());
    painter.end();
    const std::string path =
        uikittest::screenshotDir() + "/" + uikittest::screenshotName(name) + ".png";
    // A failed save gives an empty path, which callers hand straight to drewSomething.
    return image.save(QString::fromStdString(path)) ? path : std::string();
  }
};

// Turns a widget's top-left frame into the bottom-left coordinates the expected values use.
// Flipping y to height - y - h is its own inverse, so the same conversion serves both ways: in a
// parent 100 high, a 20 high view at y 10 becomes y 70. The widget must have a parent, which is
// dereferenced.
uikit::Rect fromBottomLeft(QWidget* w) {
  return uikit::rectFromBottomLeft(uikit::frameOf(w), w->parentWidget()->height());
}

TEST(BetterPerformanceWindow, TheCardIsLaidOutByLanguage) {
  struct Case {
    const char* language;
    uikit::Rect desc;
    uikit::Rect title;
  };
  // The description keeps its top edge in both languages, 60 + 100 = 80 + 80 = 160 from the
  // bottom, and the English one reaches 20 lower. The title keeps its size and only its left edge
  // moves, from 220 to 256.
  for (const Case& c : {Case{"en", {32, 60, 576, 100}, {220, 19, 360, 22}},
                        Case{"zh-Hans", {32, 80, 576, 80}, {256, 19, 360, 22}}}) {
    AuxLanguage language(c.language);
    AuxWindows w;
    w.manager.showToastSubTitleBetterWindow();
    w.loop.runUntilIdle();
    QMUserPerformanceBetterView* card =
        w.manager.toastSubtitleBetterWindowController()->userPerformanceBetterView();
    ASSERT_NE(card, nullptr);
    // Confirms that the language switch took hold, so a wrong frame below points at the layout and
    // not at the wrong language.
    EXPECT_EQ(QMViewsIsEnglish(), std::string(c.language) == "en");
    EXPECT_EQ(fromBottomLeft(card->headerView()), (uikit::Rect{0, 184, 640, 54}));
    EXPECT_EQ(fromBottomLeft(card->closeButton()), (uikit::Rect{608, 18, 14, 14}));
    EXPECT_EQ(fromBottomLeft(card->knowButton()), (uikit::Rect{504, 24, 104, 32}));
    EXPECT_EQ(fromBottomLeft(card->desc()), c.desc);
    EXPECT_EQ(fromBottomLeft(card->title()), c.title);
    EXPECT_EQ(card->title()->stringValue(), QMViewsText("BETTER_PERFORMANCE"));
    EXPECT_EQ(card->knowButton()->titleText(), QMViewsText("BETTER_PERFORMANCE_GOT_IT"));
    uikit::Window* win = w.manager.toastSubtitleBetterWindowController()->window();
    EXPECT_TRUE(win->isBorderless());
    EXPECT_EQ(win->parentWindow(), &w.parent);
    EXPECT_EQ(win->geometry().center(), w.parent.geometry().center());
    if (std::string(c.language) == "en") {
      EXPECT_TRUE(uikittest::drewSomething(w.shot(win, "better performance window")));
    }
  }
}

TEST(BetterPerformanceWindow, EitherButtonClosesItAndItShowsAgain) {
  AuxWindows w;
  // Four openings in the order know, close, know, close, so each button is also tried on a window
  // that the other one closed before.
  for (int round = 0; round < 2; ++round) {
    for (bool know : {true, false}) {
      w.manager.showToastSubTitleBetterWindow();
      w.loop.runUntilIdle();
      auto* controller = w.manager.toastSubtitleBetterWindowController();
      ASSERT_TRUE(controller->window()->isVisible());
      QMUserPerformanceBetterView* card = controller->userPerformanceBetterView();
      // The cast gives both branches of the conditional a common type, since the two getters need
      // not return the same button class.
      uikittest::click(know ? static_cast<QWidget*>(card->knowButton()) : card->closeButton());
      w.loop.runUntilIdle();
      EXPECT_FALSE(controller->window()->isVisible());
    }
  }
  w.manager.closeToastSubTitleBetterWindow();  // already closed: nothing
  w.loop.runUntilIdle();
}

// ---- The share notification

TEST(ShareNotification, TimesTextsAsHoursMinutesAndSeconds) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Fractions are dropped, not rounded (59.9 gives 59), and a negative time shows as zero. Hours
  // do not wrap at a day: 25 * 3600 + 61 = 90061 seconds is 25 hours, 1 minute and 1 second.
  for (const Case& c :
       {Case{0, "00:00:00"}, Case{59.9, "00:00:59"}, Case{3599, "00:59:59"}, Case{3600, "01:00:00"},
        Case{25 * 3600 + 61, "25:01:01"}, Case{-4, "00:00:00"}}) {
    EXPECT_EQ(QMShareNotifyDialogView::stringWithTimeinterval(c.seconds), c.text) << c.seconds;
  }
}

TEST(ShareNotification, TheBarSitsAtTheTopCountsAndStopsOnce) {
  AuxLanguage language("en");
  AuxWindows w;
  int stops = 0;
  // The address of the counter is the observer's key, used again for the removal at the end. The
  // block holds the counter by reference, so it must be removed before the counter goes out of
  // scope.
  foundation::NotificationCenter::defaultCenter().addObserver(
      &stops, qmnotify::kStopShareInternal, [&](const foundation::Notification&) { ++stops; });
  w.manager.showShareNotifyWindowWithDisplayName(std::string("Alexandra Chen"));
  w.loop.runUntilIdle();
  QMShareNotifyWindowController* c = w.manager.shareNotifyWindowController();
  ASSERT_NE(c, nullptr);
  uikit::Window* win = c->window();
  EXPECT_TRUE(win->isVisible());
  EXPECT_EQ(win->width(), 308);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Centred on the primary screen, not on the meeting window: a screen 800 wide starting at 0
  // gives x = (800 - 308) / 2 = 246.
  EXPECT_EQ(win->x(), screen.x() + (screen.width() - 308) / 2);
  // QRect::bottom() is top + height - 1, so the 1 is added back to get the real lower edge, 56
  // below the top of the screen.
  EXPECT_EQ(win->geometry().bottom() + 1, screen.y() + 56);
  EXPECT_TRUE(win->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(win->parentWindow(), nullptr);
  QMShareNotifyDialogView* bar = c->dialogView();
  // Compared with the helper's own result, so this proves only that the bar cuts with a width of
  // 4. The literal results of cutting are in NamesAreCutByTheirKind.
  EXPECT_EQ(bar->shareTextFielw()->stringValue(),
            StringUtils::stringWithAvailableWidth("Alexandra Chen", 4));
  EXPECT_EQ(bar->shareTimerLabel()->stringValue(), "00:00:00");
  // The clock is moved by hand, so the 61 seconds pass without a real wait.
  w.loop.advance(std::chrono::seconds(61));
  EXPECT_EQ(bar->shareTimerLabel()->stringValue(), "00:01:01");
  const std::string shot =
      uikittest::saveScreenshot(win, uikittest::screenshotName("share notification"));
  EXPECT_TRUE(uikittest::drewSomething(shot));
  uikittest::click(bar->stopShareButton());
  w.loop.runUntilIdle();
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(win->isVisible());
  EXPECT_FALSE(bar->isTimerRunning());
  // A second share keeps the first name and counts from zero again.
  w.manager.showShareNotifyWindowWithDisplayName(std::string("Bo"));
  w.loop.runUntilIdle();
  EXPECT_TRUE(win->isVisible());
  EXPECT_EQ(bar->shareTextFielw()->stringValue(),
            StringUtils::stringWithAvailableWidth("Alexandra Chen", 4));
  EXPECT_EQ(bar->shareTimerLabel()->stringValue(), "00:00:00");
  w.loop.advance(std::chrono::seconds(2));
  EXPECT_EQ(bar->shareTimerLabel()->stringValue(), "00:00:02");
  // Closed from outside: the time stops too, and restarts at the next show.
  w.manager.closeShareNotifyWindow();
  w.loop.runUntilIdle();
  EXPECT_FALSE(bar->isTimerRunning());
  // Five more seconds leave the label at 2, which shows that the count really stopped and was not
  // merely hidden with the window.
  w.loop.advance(std::chrono::seconds(5));
  EXPECT_EQ(bar->shareTimerLabel()->stringValue(), "00:00:02");
  w.manager.showShareNotifyWindowWithDisplayName(std::nullopt);
  w.loop.runUntilIdle();
  EXPECT_TRUE(bar->isTimerRunning());
  // Still 1 after the manager's own close: only the click on the stop button posted the
  // notification.
  EXPECT_EQ(stops, 1);
  foundation::NotificationCenter::defaultCenter().removeObserver(&stops);
}

TEST(ShareNotification, NamesAreCutByTheirKind) {
  AuxWindows w;
  struct Case {
    std::optional<std::string> name;
    std::string shown;
  };
  // Only the first controller's name counts, so each case has a manager.
  for (const Case& c : {Case{std::nullopt, ""}, Case{std::string("张三丰大师傅"), "张三丰大..."},
                        Case{std::string("Ann (QA) - 2"), "Ann (QA) - 2"},
                        Case{std::string("<b>Ann</b>"), "<b>A..."}}) {
    // This manager is never given a parent window: the share bar is placed by the screen and shows
    // without one. The outer fixture supplies the run loop.
    QMWindowManager manager{[](const std::string&) { return true; }};
    manager.showShareNotifyWindowWithDisplayName(c.name);
    w.loop.runUntilIdle();
    uikit::Label* name = manager.shareNotifyWindowController()->dialogView()->shareTextFielw();
    EXPECT_EQ(name->stringValue(), c.shown);
    // Qt labels by default guess whether a text is rich text, so a name such as <b>Ann</b> could
    // be rendered as bold. Plain text shows the characters as typed.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    manager.closeShareNotifyWindow();
    w.loop.runUntilIdle();
  }
}

// ---- The screen-recording window and the full-screen strip

TEST(ScreenRecordingWindow, BothButtonsCloseItAndOnlyOneAsksForTheSettings) {
  for (const char* language : {"en", "zh-Hans"}) {
    AuxLanguage l(language);
    AuxWindows w;
    foundationtest::RecordingUrlOpener opener;
    w.manager.showScreenRecordingDialog();
    w.loop.runUntilIdle();
    QMScreenRecordingWindowController* c = w.manager.screenRecordingWindowController();
    QMScreenRecordingView* v = c->screenRecordingView();
    const bool english = std::string(language) == "en";
    const uikit::Rect title =
        english ? uikit::Rect{20, 35, 302, 124} : uikit::Rect{30, 50, 282, 104};
    // The gap between the buttons is 13 in both layouts: 64 + 72 + 13 = 149 and 104 + 72 + 13 =
    // 189. A change to the cancel button's place or width has to move the other one too.
    const uikit::Rect cancel = english ? uikit::Rect{64, 10, 72, 28} : uikit::Rect{104, 20, 72, 28};
    const uikit::Rect open =
        english ? uikit::Rect{149, 10, 152, 28} : uikit::Rect{189, 20, 112, 28};
    EXPECT_EQ(fromBottomLeft(v->titleLabel()), title);
    EXPECT_EQ(fromBottomLeft(v->cancelButton()), cancel);
    EXPECT_EQ(fromBottomLeft(v->openSettingButton()), open);
    EXPECT_EQ(c->window()->parentWindow(), &w.parent);
    if (english) {
      EXPECT_TRUE(uikittest::drewSomething(w.shot(c->window(), "screen recording window")));
    }
    uikittest::click(v->cancelButton());
    // Checked with no loop run after the click, so the button has to hide the window at once, not
    // through a queued call.
    EXPECT_FALSE(c->window()->isVisible());
    w.manager.showScreenRecordingDialog();
    w.loop.runUntilIdle();
    // The controller fetched before the first close is used again here, so showing the dialog a
    // second time must reuse it and its window.
    EXPECT_TRUE(c->window()->isVisible());
    uikittest::click(v->openSettingButton());
    EXPECT_FALSE(c->window()->isVisible());
    // The address has no handler on this desktop: nothing is opened.
    EXPECT_TRUE(opener.opened().empty());
  }
}

TEST(FullScreenStrip, ItsTwoPlacesAndItsPresses) {
  AuxWindows w;
  const void* pressedBy = nullptr;
  int presses = 0;
  foundation::NotificationCenter::defaultCenter().addObserver(
      &presses, qmnotify::kFullScreenShowAndHiddenPressed, [&](const foundation::Notification& n) {
        // The sender is kept as a bare pointer and only compared by identity with the strip's
        // view.
        ++presses;
        pressedBy = n.object;
      });
  w.manager.showFullScreenHiddenWindow(320);
  w.loop.runUntilIdle();
  QMFullScreenShowHiddenWindowController* c = w.manager.fullScreenShowHiddenWindowController();
  uikit::Window* strip = c->window();
  QMFullScreenShowHiddenView* view = c->fullScreenShowHiddenView();
  const QRect p = w.parent.geometry();
  // The parent's right edge is at 100 + 1000 = 1100, so the hidden place starts at 1087 and the
  // shown one below at 1100 - 236 = 864.
  EXPECT_EQ(strip->x(), p.x() + p.width() - 13);
  // 320 above the parent's bottom, in the design's coordinates.
  EXPECT_EQ(p.y() + p.height() - (strip->y() + strip->height()), 320);
  EXPECT_EQ(view->imageName(), "conf_fullscreen_show");
  EXPECT_TRUE(uikittest::drewSomething(w.shot(strip, "full screen strip")));
  w.manager.showFullScreenShowWindow();
  w.loop.runUntilIdle();
  EXPECT_EQ(strip->x(), p.x() + p.width() - 236);
  EXPECT_EQ(strip->y(), p.y() + (p.height() - strip->height()) / 2);
  EXPECT_EQ(view->imageName(), "conf_fullscreen_show_and_hidden");
  // First press: the image for a hidden list, then the other.
  uikittest::click(view->showHiddenButton());
  // The image was already this one before the click, so it cannot prove the press. The list state
  // and the counter after it do.
  EXPECT_EQ(view->imageName(), "conf_fullscreen_show_and_hidden");
  EXPECT_TRUE(view->showList());
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(pressedBy, view);
  uikittest::click(view->showHiddenButton());
  EXPECT_EQ(view->imageName(), "conf_fullscreen_show");
  EXPECT_EQ(presses, 2);
  // The manager's image leaves the list state alone.
  w.manager.showFullScreenHiddenWindow(100);
  w.loop.runUntilIdle();
  EXPECT_FALSE(view->showList());
  w.manager.closeFullScreenShowHiddenWindow();
  w.loop.runUntilIdle();
  EXPECT_FALSE(strip->isVisible());
  foundation::NotificationCenter::defaultCenter().removeObserver(&presses);
}

// The notices that come beside the meeting by themselves leave the
// keyboard with the meeting window (its Esc ends the full screen): each is
// shown and the meeting window keeps the keyboard.
TEST(MeetingNotices, ShowWithoutTakingTheKeyboard) {
  // One row for each notice: how to show it and how to find its window. The window is looked up
  // after the show call, because the getter goes through the notice's controller.
  struct Notice {
    const char* name;
    std::function<void(QMWindowManager&)> show;
    std::function<uikit::Window*(QMWindowManager&)> window;
  };
  const Notice notices[] = {
      {"full-screen strip", [](QMWindowManager& m) { m.showFullScreenShowWindow(); },
       [](QMWindowManager& m) { return m.fullScreenShowHiddenWindowController()->window(); }},
      {"tip", [](QMWindowManager& m) { m.showToastTipsWindow(); },
       [](QMWindowManager& m) { return m.toastTipsWindowController()->window(); }},
      {"better-performance card", [](QMWindowManager& m) { m.showToastSubTitleBetterWindow(); },
       [](QMWindowManager& m) { return m.toastSubtitleBetterWindowController()->window(); }},
      {"screen-recording notice", [](QMWindowManager& m) { m.showScreenRecordingDialog(); },
       [](QMWindowManager& m) { return m.screenRecordingWindowController()->window(); }},
  };
  for (const Notice& n : notices) {
    SCOPED_TRACE(n.name);
    // A new stage for each notice, so no earlier notice is still up to influence which window is
    // active.
    AuxWindows w;
    n.show(w.manager);
    w.loop.runUntilIdle();
    uikit::Window* notice = n.window(w.manager);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    // The window's own flag can be checked on any platform, unlike the active window below.
    EXPECT_FALSE(notice->takesKeyboard());
    // The offscreen platform gives every shown window the keyboard; on a
    // real display the meeting keeps it.
    if (uikittest::platformName() == "xcb") {
      // Waits for the unwanted outcome, giving the window system time to activate the notice.
      // Running into the limit is the good case, so the result is ignored and the next line
      // decides.
      w.loop.runUntil([&] { return QApplication::activeWindow() == notice; }, 300);
      EXPECT_EQ(QApplication::activeWindow(), &w.parent);
    }
  }
}

// ---- What the conference service asks

TEST(ManagerServicesWindows, TheServiceReachesTheShareRecordingAndInteractionWindows) {
  AuxWindows w;
  QMToastManager toasts(&w.manager);
  // The services object works through pointers to the two managers, so it is declared last and
  // destroyed first.
  QMManagerServices services(&toasts, &w.manager);
  services.showShareNotifyWindowWithDisplayName("Dana");
  services.showScreenRecordingDialog();
  w.loop.runUntilIdle();
  ASSERT_NE(w.manager.shareNotifyWindowController(), nullptr);
  EXPECT_TRUE(w.manager.shareNotifyWindowController()->window()->isVisible());
  EXPECT_TRUE(w.manager.screenRecordingWindowController()->window()->isVisible());
  services.closeShareNotifyWindow();
  w.loop.runUntilIdle();
  EXPECT_FALSE(w.manager.shareNotifyWindowController()->window()->isVisible());
  QMInteractionManager* interactions = QMInteractionManager::sharedInstance();
  // The interaction manager is a shared instance that outlives the test. Popping before the push
  // keeps a leftover message out of the count, and popping afterwards takes this one away again.
  interactions->popInteractionMessage();
  services.pushInteractionMessage({std::make_shared<QMFeedClient>(), "interact", "", 2});
  EXPECT_EQ(interactions->messages().size(), 1u);
  interactions->popInteractionMessage();
  w.loop.runUntilIdle();
}

}  // namespace
