// The multi-projector window as a host opens it: the service by client
// mode, the centred borderless window, the join started in the
// initialiser, the close, full screen and its frames, and a screenshot of
// each view.
#include "qmmultiprojector/qmmultiprojectorwindow.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <chrono>

#include "foundation/notification.h"
#include "foundation/url_opener.h"
#include "projection_fixture.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconferencetest/qmconferenceserviceof.h"
#include "qmmultiprojector/qmmultiprojectorending.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmviews/qmmoreview.h"
#include "qmviews/qmtoastdialog.h"
#include "qmviews/qmwindowmanager.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

using std::chrono::milliseconds;

// Fixture that hooks into the making of the service. A window controller creates its service
// itself and starts the join in its constructor, so the fixture's API and services have to be put
// in through this hook; setting them after construction would be too late.
struct Host : projectiontest::Projection {
  Host() {
    QMMultiProjectorWindowControllerImpl::setServicePreparer(
        [this](const std::shared_ptr<QMConferenceManagerProtocol>& made) {
          const std::shared_ptr<QMConferenceService> s = QMConferenceServiceOf(made);
          s->setMeetingApi(api);
          s->setServices(services);
          // Keeping a shared pointer lets a test compare the service the hook saw with the one the
          // window uses, and keeps it alive after the controller is gone.
          prepared.push_back(s);
        });
  }
  // The toast dialog belongs to the shared window manager, so one left open would reach the next
  // test. Each click may bring up another dialog, hence the loop until none shows. The hook is
  // cleared last; it captures this and must not outlive the fixture.
  ~Host() {
    while (QMToastDialogView* d = dialog()) {
      d->firstButton()->click();
      loop.runUntilIdle();
    }
    QMMultiProjectorWindowControllerImpl::setServicePreparer({});
  }
  // Runs the loop first, so a dialog that was only queued is found too. Gives null when none is
  // showing.
  QMToastDialogView* dialog() {
    loop.runUntilIdle();
    auto* c = QMWindowManager::sharedInstance()->toastDialogWindowController();
    return c != nullptr && c->isShowDialog() ? c->toastDialogView() : nullptr;
  }
  // A null mode becomes an absent value, which is a different input from the empty string. The
  // project id is passed for each mode, so a test can see which modes keep it.
  std::unique_ptr<QMMultiProjectorWindowController> open(const char* mode, bool audio = false) {
    auto c = std::make_unique<QMMultiProjectorWindowController>(
        std::string("QMMultiProjectorWindowController"), std::string("meeting-9"),
        mode ? std::optional<std::string>(mode) : std::nullopt, audio, std::string("host-proj"));
    loop.runUntilIdle();
    return c;
  }
  void shot(QWidget* widget, const char* name) {
    const std::string path = uikittest::saveScreenshot(widget, uikittest::screenshotName(name));
    EXPECT_TRUE(uikittest::drewSomething(path)) << name;
  }
  std::vector<std::shared_ptr<QMConferenceService>> prepared;
};

TEST(ProjectionEntry, OnlySenderPassesTheProjectIdAndHidesWhenInactive) {
  Host h;
  struct Case {
    const char* mode;
    bool sender;
  } cases[] = {{"sender", true}, {"receiver", false}, {"", false}, {"watcher", false}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode ? c.mode : "(none)");
    auto controller = h.open(c.mode);
    auto& impl = controller->impl();
    // The join ran inside the constructor, on the service the host never saw.
    ASSERT_FALSE(h.prepared.empty());
    // The list grows over the passes, so the service of the controller just opened is the last
    // one.
    EXPECT_EQ(h.prepared.back(), impl.multiProjectorManager());
    EXPECT_EQ(impl.multiProjectorManager()->isEnterMultiProjectorFromSender(), c.sender);
    // Each controller was given "host-proj", yet only the sender keeps it; the other modes must
    // end up with an empty id.
    EXPECT_EQ(impl.multiProjectorManager()->multiProjector().projectId,
              c.sender ? "host-proj" : "");
    EXPECT_EQ(impl.hidesOnDeactivate(), c.sender);
    EXPECT_TRUE(impl.window()->isBorderless());
    // Opening does the join but does not show the window; that waits for showWindow().
    EXPECT_FALSE(impl.window()->isVisible());
  }
}

TEST(ProjectionEntry, TheWindowIsCentredOnTheWholeScreenAndClosingLeavesThenCloses) {
  Host h;
  auto controller = h.open("receiver", true);
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect s = screen->geometry();
  QWidget* w = controller->window();
  // On a 1920 x 1080 screen at the origin this is (432, 180): 864 / 2 and 360 / 2. The full
  // geometry is used, so space taken by system panels does not shift the window.
  EXPECT_EQ(w->pos(), QPoint(s.x() + (s.width() - 1056) / 2, s.y() + (s.height() - 720) / 2));
  EXPECT_TRUE(controller->impl()
                  .multiProjectorManager()
                  ->multiProjector()
                  .openAudioFromJSForMultiProjector);
  controller->showWindow();
  h.loop.runUntilIdle();
  EXPECT_TRUE(controller->windowShouldClose());
  // Leaving is recorded during the close call itself. The notification to close the application is
  // counted only after the loop has run.
  EXPECT_TRUE(QMMultiProjectorEnding::shared().hasLeft());
  h.loop.runUntilIdle();
  EXPECT_EQ(h.count(qmnotify::kQMHostUtilsCloseAppNotify), 1);
  // A second close must not notify again: the count stays at 1.
  controller->windowShouldClose();
  h.loop.runUntilIdle();
  EXPECT_EQ(h.count(qmnotify::kQMHostUtilsCloseAppNotify), 1);
}

TEST(ProjectionEntry, FullScreenAndBackGiveTheFramesAndTheScreenshots) {
  Host h;
  auto controller = h.open("sender", true);
  auto& impl = controller->impl();
  // The appointment id is put in by hand before the room is entered, since entering asks for the
  // rooms' start status by appointment, once.
  impl.multiProjectorManager()->setAppointmentId(std::string("appt-9"));
  controller->showWindow();
  impl.layout().enterRoomSuccess();
  h.loop.runUntilIdle();
  EXPECT_TRUE(impl.loadingView()->isHidden());
  EXPECT_FALSE(impl.contentView()->isHidden());
  EXPECT_EQ(h.callsNamed("getStartMultiScreenRoomStatusWithAppointmentId").size(), 1u);
  // The video keeps 16:9: 1056 * 9 / 16 = 594. It starts 44 down, which leaves 720 - 44 - 594 = 82
  // of the window below it.
  EXPECT_EQ(impl.videoView()->geometry(), QRect(0, 44, 1056, 594));
  h.shot(impl.window(), "multi-projector window sender");

  impl.layout().fullscreenButtonPressed();
  h.loop.runUntilIdle();
  EXPECT_TRUE(impl.isFullScreen());
  EXPECT_EQ(impl.videoView()->geometry().topLeft(), QPoint(0, 0));
  EXPECT_EQ(impl.videoView()->size(), impl.window()->size());
  EXPECT_FALSE(impl.videoView()->hubView()->isHidden());
  // The title over the middle of the full screen.
  const auto middleOf = [](const QWidget* w) { return w->x() + w->width() / 2; };
  EXPECT_EQ(middleOf(impl.meetingTitle()), impl.window()->width() / 2);
  h.shot(impl.window(), "multi-projector full screen");
  // Left by the hub's button, then again by Escape, as the desktop's
  // full screen is left. The sharing bar's tip, a transient popover, would
  // take the first Escape: a press on the video closes it.
  uikittest::click(impl.videoView());
  for (bool byEscape : {false, true}) {
    SCOPED_TRACE(byEscape ? "Escape" : "the hub's button");
    // The first pass starts in the full screen entered above. The second finds the window back to
    // normal and has to enter it again.
    if (!impl.isFullScreen()) {
      impl.layout().fullscreenButtonPressed();
      h.loop.runUntilIdle();
      ASSERT_TRUE(impl.isFullScreen());
    }
    if (byEscape) {
      // The key goes to a label inside the hub and not to the window, so Escape has to work from a
      // child widget as well.
      uikittest::pressKey(impl.hubView()->fullScreenLabel, Qt::Key_Escape);
    } else {
      impl.layout().fullscreenButtonPressed();
    }
    h.loop.runUntilIdle();
    EXPECT_FALSE(impl.isFullScreen());
    // The controller's own flag and Qt's window state are kept apart, so both have to show that
    // full screen was left.
    EXPECT_FALSE(impl.window()->windowState() & Qt::WindowFullScreen);
    // The normal frame, its top left on the screen, and all of it where
    // the screen is large enough.
    EXPECT_EQ(impl.window()->size(), QSize(1056, 720));
    const QRect usable = impl.window()->screen()->availableGeometry();
    EXPECT_TRUE(usable.contains(impl.window()->geometry().topLeft()));
    // On a usable area of 1024 x 768, for example, the 1056 wide window cannot fit, and only its
    // top left corner is checked.
    if (usable.width() >= 1056 && usable.height() >= 720) {
      EXPECT_TRUE(usable.contains(impl.window()->geometry()));
    }
    EXPECT_EQ(impl.videoView()->geometry(), QRect(0, 44, 1056, 594));
    EXPECT_EQ(middleOf(impl.meetingTitle()), 1056 / 2);
    EXPECT_TRUE(impl.bottemView()->isVisible());
  }

  // Leaving from the hub asks first. The dialog is left open here and is dismissed by the
  // fixture's destructor.
  impl.hub().leaveRoomButtonPressed();
  ASSERT_NE(h.dialog(), nullptr);
  h.shot(h.dialog()->window(), "multi-projector leave dialog");
}

// The window speaks the host's language, whatever the system's is; a
// language without texts leaves it.
TEST(ProjectionEntry, TheWindowSpeaksTheHostsLanguage) {
  Host h;
  const auto bundle = QMBundleBridge::getQMBundleWithIdentifier(QMBundleBridge::kLibraryBundleIdentifier);
  ASSERT_TRUE(bundle);
  // This test needs real wording, so the bundle's own texts replace the fixture's keys. The
  // replaced lookup is kept to be put back at the end.
  const QMBundleTextLookup fixtureTexts =
      QMSetBundleTextLookup([bundle](const std::string& key) { return bundle->localizedStringForKey(key, ""); });
  const struct {
    const char* language;
    bool known;
    const char *end, *more;
  } cases[] = {
      {"zh_CN", true, "结束", "更多"},
      {"en-GB", true, "End", "More"},
      {"fr", false, "End", "More"},
  };
  // The order counts: "fr" comes after "en-GB" and still expects the English words, which shows
  // that a refused language leaves the one set before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(c.known, QMMultiProjectorWindowController::setLanguage(c.language));
    // A new controller is opened for each language, after the language is set, so its labels and
    // tooltips are made with the new texts.
    auto controller = h.open("sender");
    QMMultiProjectorHubView* hub = controller->impl().hubView();
    EXPECT_EQ(c.end, hub->exitMeetingLabel->stringValue());
    EXPECT_EQ(c.more, hub->moreButton->toolTip().toStdString());
    if (c.known) h.shot(controller->impl().window(), (std::string("multi-projector window ") + c.language).c_str());
  }
  // Lookup and language are both process-wide, so both are put back for the tests that follow.
  QMSetBundleTextLookup(fixtureTexts);
  QMBundleBridge::setLanguage(std::nullopt);
}

TEST(ProjectionEntry, TheViewerListAndTheMoreMenuDrawTheirRows) {
  Host h;
  auto controller = h.open("receiver");
  auto& impl = controller->impl();
  auto service = QMConferenceServiceOf(impl.multiProjectorManager());
  auto self = h.make({"u-self", "Me"});
  self->isPublisher = true;
  service->setPublisher(self);
  for (const char* id : {"room-1", "room-2"}) {
    auto f = h.make({id, std::string("Room ") + id, 2});
    // The state is copied, changed and written back whole. The dereference relies on the fixture
    // giving a new feed a call state.
    QMCallState state = *f->participant->callState;
    state.multiScreen = 1;
    f->participant->callState = state;
    f->conferenceManager = service;
    service->addClient(f);
  }
  impl.layout().enterRoomSuccess();
  // The list is brought up to date with the added clients before the member button opens it.
  impl.viewerList().updateMeetingMember();
  impl.layout().memberButtonPressed();
  controller->showWindow();
  h.loop.runUntilIdle();
  // The row widgets, the list's own count and the number on the hub must agree, so a redraw that
  // misses one of them shows up here.
  EXPECT_EQ(impl.viewerListView()->rows.size(), impl.viewerList().numberOfRows());
  EXPECT_EQ(impl.hubView()->memberCountLabel->stringValue(), std::to_string(impl.viewerList().numberOfRows()));
  EXPECT_FALSE(impl.videoView()->memberView()->isHidden());
  // Every row lies inside the list as it shows.
  for (QWidget* row : impl.viewerListView()->rows)
    EXPECT_LE(row->mapTo(impl.viewerListView(), QPoint(0, row->height())).y(), impl.viewerListView()->height());
  h.shot(impl.window(), "multi-projector viewer list");
  h.shot(impl.window(), "multi-projector window receiver");

  // Set before the menu is made: for someone who is not staff the help and feedback entries stay
  // hidden and the view is 138 x 58.
  QMClientConfigManager::sharedInstance().setIsStaff(false);
  QMMultiProjectorMoreViewController more("QMMultiProjectorMoreViewController", nullptr);
  QWidget* view = more.view();
  EXPECT_EQ(view->size(), QSize(138, 58));
  EXPECT_TRUE(more.helpRoundView->isHidden());
  EXPECT_TRUE(more.feedRoundView->isHidden());
  EXPECT_EQ(more.showAboutPanel(), QMBundleText("MULTIPROJECTOR_VORNIK"));
  EXPECT_FALSE(more.showAboutPanel().empty());
  view->show();
  h.shot(view, "multi-projector more menu");
  // About opens the about panel with the projector's name; Escape closes it.
  uikit::Window* about = QMAboutPanel::shared().window();
  // The panel is shared and might already be open. Closing it first means that its being visible
  // below is the work of the click.
  about->close();
  uikittest::click(more.aboutButton);
  ASSERT_TRUE(about->isVisible());
  EXPECT_EQ(QMAboutPanel::shared().nameLabel()->stringValue(), QMBundleText("MULTIPROJECTOR_VORNIK"));
  h.shot(about, "multi-projector about panel");
  uikittest::pressKey(about, Qt::Key_Escape);
  EXPECT_FALSE(about->isVisible());

  // A staff member's help and feedback open the pages the meeting window's
  // more menu opens: the same settings, the feedback page by language.
  struct Opened : foundation::UrlOpener {
    // Records the address and reports success, so no browser is started and the test can compare
    // what would have opened.
    bool open(const std::string& url) override {
      urls.push_back(url);
      return true;
    }
    std::vector<std::string> urls;
  } opened;
  // The language comes from the bundle's own texts, not the fixture's keys.
  const auto bundle = QMBundleBridge::getQMBundleWithIdentifier(QMBundleBridge::kLibraryBundleIdentifier);
  ASSERT_TRUE(bundle);
  // The opener is a local object and only its address is handed over, so it is taken out again
  // before the test ends.
  foundation::setUrlOpener(&opened);
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  // The settings are shared, so the present ones are kept and restored after the clicks.
  const QMMoreMenuSettings before = QMMoreMenuSettings::current();
  QMMoreMenuSettings::set({"https://127.0.0.1:4443/help/index.html", "https://127.0.0.1:4443/feedback/en.html",
                           "https://127.0.0.1:4443/feedback/zh.html"});
  const QMBundleTextLookup fixtureTexts =
      QMSetBundleTextLookup([bundle](const std::string& key) { return bundle->localizedStringForKey(key, ""); });
  // The help address is the same for both languages, while the feedback address follows the
  // language set just before the menu is made.
  for (const char* language : {"en", "zh-Hans"}) {
    QMBundleBridge::setLanguage(std::string(language));
    QMMultiProjectorMoreViewController staff("QMMultiProjectorMoreViewController", nullptr);
    staff.view()->show();
    ASSERT_FALSE(staff.helpRoundView->isHidden());
    uikittest::click(staff.helpGuidButton);
    uikittest::click(staff.feedbackButton);
  }
  // With nothing set nothing opens.
  QMMoreMenuSettings::set({});
  {
    QMMultiProjectorMoreViewController staff("QMMultiProjectorMoreViewController", nullptr);
    staff.view()->show();
    uikittest::click(staff.helpGuidButton);
    uikittest::click(staff.feedbackButton);
  }
  QMMoreMenuSettings::set(before);
  foundation::setUrlOpener(nullptr);
  QMSetBundleTextLookup(fixtureTexts);
  QMBundleBridge::setLanguage(std::nullopt);
  QMClientConfigManager::sharedInstance().setIsStaff(false);
  // Comparing the whole list checks the order too. It holds four entries, two for each language,
  // so the clicks made with empty settings added nothing.
  EXPECT_EQ(opened.urls, (std::vector<std::string>{"https://127.0.0.1:4443/help/index.html",
                                                   "https://127.0.0.1:4443/feedback/en.html",
                                                   "https://127.0.0.1:4443/help/index.html",
                                                   "https://127.0.0.1:4443/feedback/zh.html"}));
}

}  // namespace
