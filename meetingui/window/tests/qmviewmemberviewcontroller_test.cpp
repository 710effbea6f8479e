// The member side panel on a real conference service with real panes: its
// set-up, tabs, add-member paths, overlay panes and the four tiles bound to
// feeds on the fake media backend.
#include "qmwindow/qmviewmemberviewcontroller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/notification.h"
#include "hostdoubles.h"
#include "qmconference/qmfeedsuserinfo.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmnotificationnames.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmmeetingnoteviewcontroller.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwebchatviewcontroller.h"
#include "qmwindow/qmmeetinghudview.h"
#include "qmwindow/qmmeetingsmallview.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"
#include "uikit/window.h"
#include "webviewtest/sanitizer_options.h"
#include "windowtest/media_fixture.h"

namespace {

using windowtest::Feed;

// Records what the panel reports to the host. Button ids are written on the I/O queue while a test
// reads them on its own thread, so they sit behind a mutex and are read through ids(), not
// directly.
class PanelHost : public windowtest::RequiredOnlyHost {
 public:
  // Claims just the two calls this double overrides, so a test sees the panel's reports without
  // taking part in other host events.
  bool respondsToSelector(QMUISDKMeetingEventSelector selector) const override {
    return selector == QMUISDKMeetingEventSelector::kOnInMeetingButtonClicked ||
           selector == QMUISDKMeetingEventSelector::kOnInviteClicked;
  }
  void onInMeetingButtonClicked(const std::string& actionId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.push_back(actionId);
  }
  void onInviteClicked() override { invites++; }
  // Every id sent so far: the I/O queue is serial, so a marker queued after
  // them runs after them.
  std::vector<std::string> ids() {
    // The marker can capture this local by reference because the loop below does not leave before
    // the marker has run. The flag is atomic since it is set on one thread and read on another.
    std::atomic<bool> done{false};
    QMSDKDispatcher::asyncRunOnIoQueue([&] { done = true; });
    while (!done) std::this_thread::yield();
    // Waiting for the marker covers the ids sent before it. The lock is still needed for the copy,
    // as another click could append at the same moment.
    std::lock_guard<std::mutex> lock(mutex_);
    return ids_;
  }
  // Plain counter for one test at a time. A test that builds several panels against this one host
  // sets it back to 0 itself.
  int invites = 0;

 private:
  std::mutex mutex_;
  std::vector<std::string> ids_;
};

// Holds everything one panel needs: the host double, the GUI configuration, a window to lie in and
// the controller. Tests change config_, gui or service_ first and call make() afterwards, since
// the controller receives its service, configuration and host when it is constructed.
class Panel : public windowtest::MediaFixture {
 protected:
  ~Panel() override {
    // The tiles are released while the controller still exists, so that they let go of their feeds
    // first. The check covers tests that have already reset the panel themselves.
    if (panel) panel->releaseRenderView();
    panel.reset();
    // The staff flag lives in a shared singleton and outlives the fixture, so a value left at true
    // would change the add-member rule for the next test.
    QMClientConfigManager::sharedInstance().setIsStaff(false);
    QMSDKDispatcher::syncRunOnMainQueueWithoutDeadlocking([] {});
  }
  void make() {
    // The new controller is constructed before the assignment destroys a previous one. Loops that
    // build a panel per row therefore reset it first; otherwise two panels would listen to the
    // same notices for a moment.
    panel = std::make_unique<QMViewMemberViewController>(QMViewMemberViewController::kNibName,
                                                         nullptr, service_, gui, host, [] {});
    QWidget* v = panel->view();
    v->setParent(&window);
    // The window gets exactly the panel's size, so positions measured in the panel and in the
    // window agree.
    window.setContentSize(
        {QMViewMemberViewController::kPanelWidth, QMViewMemberViewController::kPanelHeight});
    v->setGeometry(0, 0, QMViewMemberViewController::kPanelWidth,
                   QMViewMemberViewController::kPanelHeight);
    // Runs what the building has queued, so a test starts from a finished panel and not from one
    // halfway through its set-up.
    loop_.runUntilIdle();
  }
  // An online member with a camera stream.
  Feed streaming(const std::string& uuid, const std::string& name) {
    Feed f = member(uuid, name);
    // The stream is set before the feed joins the service, so whoever hears of the new member
    // already finds its video there.
    f->setMediaStream(camera());
    service_->addClient(f);
    return f;
  }
  // Lets the tile updates the registry's notices queued run: they pass the
  // shared serial queue, then the main queue.
  void settle() {
    // The marker is queued behind the pending tile updates. When it has run, they have passed the
    // serial queue, and the idle run below lets their main-queue half finish.
    std::atomic<bool> done{false};
    QMPerformBlockOnSerialQueue([&] { done = true; });
    ASSERT_TRUE(loop_.runUntil([&] { return done.load(); }));
    loop_.runUntilIdle();
  }
  // Posts without a sender and then drains the loop, so the panel's reaction can be checked on the
  // very next line. Notices that need a sender are posted directly.
  void post(const char* name, foundation::UserInfo info = {}) {
    foundation::NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
    loop_.runUntilIdle();
  }

  std::shared_ptr<PanelHost> host = std::make_shared<PanelHost>();
  std::shared_ptr<QMUISDKGuiConfigInternal> gui = std::make_shared<QMUISDKGuiConfigInternal>();
  uikit::Window window;
  std::unique_ptr<QMViewMemberViewController> panel;
};

std::string panelTitle(const NXFancyButton* b) { return b->titleText(); }
// Gives -1 when the button has no title or no colour. No real alpha has that value, so a missing
// title fails the comparison instead of dereferencing null.
double panelAlpha(const NXFancyButton* b) {
  return b->fancyTitle() && b->fancyTitle()->color ? b->fancyTitle()->color->alpha : -1;
}

TEST_F(Panel, BuildingOpensTheViewTabAndReportsItOnce) {
  make();
  EXPECT_FALSE(panel->smallView->isHidden());
  EXPECT_TRUE(panel->memberView->isHidden());
  EXPECT_EQ(imageNameOf(panel->viewButton), "conf_tab_selected_left");
  // No member has been added yet, so the count in the title is 0. The title of the tab that is not
  // selected is dimmed to 0.6, the selected one stays at 1.0.
  EXPECT_EQ(panelTitle(panel->listButton), QMViewsText("LIST_TIPS") + "(0)");
  EXPECT_DOUBLE_EQ(panelAlpha(panel->listButton), 0.6);
  EXPECT_DOUBLE_EQ(panelAlpha(panel->viewButton), 1.0);
  EXPECT_EQ(panel->webChatViewController(), nullptr);
  EXPECT_EQ(panel->smallViewArray().size(), 4u);
  EXPECT_EQ(panel->smallAndMemberView->backgroundColor(), QMColorUtils::colorWithHex("#292929", 1));
  // Building selects the view tab through the same path as a click, so one id goes out although
  // nobody pressed anything. Comparing the whole list also catches a second report.
  EXPECT_EQ(host->ids(), (std::vector<std::string>{"mainview-view-button"}));
}

TEST_F(Panel, TheWebChatPaneOnlyWithTheLibrarysChat) {
  // Has to be set before make(): the chat controller exists only if the flag is on while the panel
  // is being built. Even then its pane starts hidden.
  config_->setUsingSDKChatModule(true);
  make();
  ASSERT_NE(panel->webChatViewController(), nullptr);
  EXPECT_TRUE(panel->webChatView->isHidden());
}

// The add-member area stays when inviting is on and the client is either not internal or staff.
// Row three is internal without staff, so it goes even though inviting is on; row four differs
// only in the staff flag and keeps it.
TEST_F(Panel, TheAddMemberRule) {
  struct Row {
    bool internal, staff, invite, kept;
  } rows[] = {{false, false, true, true},
              {false, false, false, false},
              {true, false, true, false},
              {true, true, true, true},
              {true, true, false, false}};
  for (const Row& r : rows) {
    config_->setIsQenInternal(r.internal);
    QMClientConfigManager::sharedInstance().setIsStaff(r.staff);
    gui->setMeetingInviteMember(r.invite);
    make();
    EXPECT_EQ(!panel->addMemberBackView->isHidden(), r.kept) << r.internal << r.staff << r.invite;
    if (!r.kept) {
      // Without the add-member area the tabs and lists take over its space, which gives them this
      // fixed size.
      EXPECT_EQ(panel->viewAndMemberList->size(), QSize(224, 542));
    }
    // The line stays under the tabs, wherever they are, and above the
    // first tile.
    const QRect tabs = panel->viewButton->geometry();
    // QRect::bottom() is top plus height minus 1. Tabs at y 10 with height 30 have bottom() 39, so
    // the line may start anywhere from 39 to 45 to pass the checks below.
    const QRect line = panel->topLine->geometry();
    // The tile sits deeper in the widget tree, so its corner is first mapped to the panel's view.
    // Its own geometry would be relative to its parent and could not be compared with the line.
    const QRect firstTile(panel->sView[0]->mapTo(panel->view(), QPoint(0, 0)), panel->sView[0]->size());
    EXPECT_GE(line.top(), tabs.bottom()) << r.internal << r.staff << r.invite;
    EXPECT_LT(line.bottom(), firstTile.top()) << r.internal << r.staff << r.invite;
    EXPECT_LE(line.top() - tabs.bottom(), 6) << "the line left the tabs";
    // The label's text depends on the internal flag alone. It is compared in the rows where the
    // area is hidden as well.
    EXPECT_EQ(panel->addMemberLabel->stringValue(),
              QMViewsText(r.internal ? "ADD_MEMBER_TIPS" : "ADD_MEMBER_TIPS_OUTER"));
    // Ends this row's panel before the next row changes the flags and builds another one.
    panel.reset();
  }
}

TEST_F(Panel, TabsTitlesAndTheRedDot) {
  make();
  // The active tab pressed again: nothing changes, the click still goes out.
  panel->smallViewButtonPressed();
  EXPECT_FALSE(panel->smallView->isHidden());
  // A permission request while the view tab shows: the dot; the list tab
  // always hides it.
  post(qmnotify::kMeetingPermissionRequest);
  // The request arrives while the member list is out of sight, which is the case the dot is for.
  EXPECT_FALSE(panel->redImageView->isHidden());
  panel->listButtonPressed();
  EXPECT_TRUE(panel->redImageView->isHidden());
  EXPECT_FALSE(panel->memberView->isHidden());
  EXPECT_DOUBLE_EQ(panelAlpha(panel->listButton), 1.0);
  // With the list already showing, the same request must leave the dot hidden.
  post(qmnotify::kMeetingPermissionRequest);
  EXPECT_TRUE(panel->redImageView->isHidden());
  // A second press on the selected list tab changes no view, but it adds another id to the list
  // compared at the end.
  panel->listButtonPressed();
  // Back to the view tab; losing the host role hides the dot.
  panel->smallViewButtonPressed();
  post(qmnotify::kMeetingPermissionRequest);
  ASSERT_FALSE(panel->redImageView->isHidden());
  // Gaining the host role comes first for two reasons: it must leave the dot alone, and it makes
  // the next write a real change from host to not host.
  QMConferenceStateWriter(*service_).setIsMaster(true);
  loop_.runUntilIdle();
  EXPECT_FALSE(panel->redImageView->isHidden());
  QMConferenceStateWriter(*service_).setIsMaster(false);
  loop_.runUntilIdle();
  EXPECT_TRUE(panel->redImageView->isHidden());
  // Five ids: one from the building, then one for each of the four presses. Presses on a tab that
  // is already selected count too, so both names appear twice in a row.
  EXPECT_EQ(host->ids(), (std::vector<std::string>{"mainview-view-button", "mainview-view-button",
                                                   "mainview-list-button", "mainview-list-button",
                                                   "mainview-view-button"}));
  // hiddenView keeps the list tab as it is.
  panel->hiddenView(true);
  EXPECT_TRUE(panel->smallView->isHidden());
  panel->hiddenView(false);
  EXPECT_FALSE(panel->smallView->isHidden());
}

// A new count means a new title text. The rewrite has to carry over the 0.6 alpha of an unselected
// tab, or the list title would light up while the view tab is open.
TEST_F(Panel, AMemberCountChangeKeepsTheInactiveListTitleDimmed) {
  make();
  Feed a = member("A", "Alice");
  Feed b = member("B", "Bob");
  service_->addClient(a);
  service_->addClient(b);
  QMFeedsUserInfo info(QMFeedsUserInfo::kClientsKey, {a, b});
  // Posted directly and not through post(), because this notice names the service as its sender.
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kMeetingMemberUpdate,
                                                       service_.get(), info.userInfo());
  // The count reaches the panel through queued work, so the test waits for it to change instead of
  // reading it right after the post.
  ASSERT_TRUE(loop_.runUntil([&] { return panel->memberCount() > 0; }));
  loop_.runUntilIdle();
  // The number is read back from the panel. The check is that title and count agree, not that the
  // count has a particular value.
  EXPECT_EQ(panelTitle(panel->listButton),
            QMViewsText("LIST_TIPS") + "(" + std::to_string(panel->memberCount()) + ")");
  EXPECT_DOUBLE_EQ(panelAlpha(panel->listButton), 0.6);
}

TEST_F(Panel, AMultiRoomProjectionOpensTheListTab) {
  // The replacement is made before make(), as the controller is handed service_ on construction.
  // The fresh service has none of the fixture's collaborators yet, so they are set again.
  service_ = std::make_shared<QMConferenceService>(std::string("c1"), 1, false, std::nullopt);
  service_->setServices(services_);
  make();
  EXPECT_TRUE(panel->viewButton->isHidden());
  EXPECT_FALSE(panel->memberView->isHidden());
  // Both ids go out: the building selects the view tab as usual and then moves on to the list tab,
  // whose button is the only one of the two left to press.
  EXPECT_EQ(host->ids(),
            (std::vector<std::string>{"mainview-view-button", "mainview-list-button"}));
}

// Where the add button leads: internal clients get the search pane, and so do others while
// inviting is off. With inviting on for an outside client, the share text decides between the
// invitation page and the host's own handler.
TEST_F(Panel, AddMemberSearchInvitationPageOrTheHost) {
  struct Row {
    bool internal, invite;
    std::optional<std::string> share;
    const char* pane;  // "search", "page" or "host"
  } rows[] = {{true, true, std::nullopt, "search"},
              {false, false, std::nullopt, "search"},
              {false, true, std::string("Join us"), "page"},
              {false, true, std::string(""), "host"}};
  for (const Row& r : rows) {
    config_->setIsQenInternal(r.internal);
    // Staff is on in every row, so that an internal client passes the add-member rule and only the
    // columns of the table make the difference.
    QMClientConfigManager::sharedInstance().setIsStaff(true);
    gui->setMeetingInviteMember(r.invite);
    gui->setMeetingShareInfo(r.share);
    // The host is shared by the rows, so its counter starts again here. The ids are left to pile
    // up for the total after the loop.
    host->invites = 0;
    make();
    panel->inviteButtonPressed();
    const std::string pane = r.pane;
    EXPECT_EQ(!panel->searchView->isHidden(), pane == "search") << pane;
    EXPECT_EQ(!panel->invitePageView->isHidden(), pane == "page") << pane;
    EXPECT_EQ(host->invites, pane == "host" ? 1 : 0) << pane;
    // The search pane takes the place of the video list, so closing it has to bring the list back.
    if (pane == "search") {
      EXPECT_TRUE(panel->videoListView->isHidden());
      panel->closeInviteView();
      EXPECT_FALSE(panel->videoListView->isHidden());
    }
    panel.reset();
  }
  const auto ids = host->ids();
  // One id per row, whichever pane opened. They are counted instead of compared as a list because
  // each panel's building puts its own tab id in between.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "mainview-invite-button"), 4);
}

TEST_F(Panel, OverlayPanesRememberOneView) {
  config_->setUsingSDKChatModule(true);
  make();
  // Notes over the search pane remember the search pane.
  panel->inviteButtonPressed();
  // The steps below compare against this pane as the remembered one, so the test stops here if it
  // did not open.
  ASSERT_FALSE(panel->searchView->isHidden());
  post(qmnotify::kShowCaptionView);
  EXPECT_FALSE(panel->captionView->isHidden());
  EXPECT_EQ(panel->originView(), panel->searchView);
  // An overlay turns the container's background transparent; the dark colour returns when the last
  // overlay has gone, as the end of this test checks.
  EXPECT_EQ(panel->smallAndMemberView->backgroundColor(), QMColorUtils::colorWithHex("#FFFFFF", 0));
  // Asked again while open: nothing more is remembered.
  post(qmnotify::kShowCaptionView);
  // Remembering a second time could replace the search pane with the notes pane itself, and
  // closing the notes would then have nothing proper to return to.
  EXPECT_EQ(panel->originView(), panel->searchView);
  post(qmnotify::kStopMeetingNote);
  EXPECT_TRUE(panel->captionView->isHidden());
  EXPECT_FALSE(panel->searchView->isHidden());
  // The memory is emptied on the way back, so the next overlay records its own starting pane and
  // not an old one.
  EXPECT_EQ(panel->originView(), nullptr);
  panel->closeInviteView();
  // The web chat replaces the content and gives it back.
  post(qmnotify::kShowWebChatView);
  EXPECT_FALSE(panel->webChatView->isHidden());
  EXPECT_TRUE(panel->videoListView->isHidden());
  panel->hiddenWebChatView();
  EXPECT_FALSE(panel->videoListView->isHidden());
  EXPECT_EQ(panel->smallAndMemberView->backgroundColor(), QMColorUtils::colorWithHex("#292929", 1));
}

// Every visible control of a pane lies inside the panel, so none is cut
// off at its right edge, and every title fits its button and every
// one-line text its label.
std::vector<std::string> outsideThePanel(QWidget* pane, int panelWidth) {
  // The result is a list of names and not a yes or no, so a failed comparison with an empty list
  // prints which controls are at fault.
  std::vector<std::string> out;
  for (QWidget* w : pane->findChildren<QWidget*>()) {
    // isVisible() is true only if the parents are shown too. The window must be on screen before
    // this is called, or all controls are skipped and the list is empty for no good reason.
    if (!w->isVisible() || w->width() == 0) continue;
    const QRect r(w->mapTo(pane, QPoint(0, 0)), w->size());
    const std::string name = w->metaObject()->className() + std::string(" ") + w->objectName().toStdString();
    // QRect::right() is left plus width minus 1. In a panel 224 wide, a control at x 200 with
    // width 24 ends at 223 and passes, while one at x 201 ends at 224 and is reported.
    if (r.right() >= panelWidth) out.push_back(name);
    if (auto* b = dynamic_cast<QMTitledButton*>(w); b != nullptr && b->titleWidth() > b->width())
      out.push_back("cut title " + b->titleText());
    if (auto* l = dynamic_cast<uikit::Label*>(w); l != nullptr && l->isElided())
      out.push_back("cut text " + l->stringValue());
  }
  return out;
}

// The chat pane fills the panel's width with its close button on it; the
// chat button opens and closes it, and the video strip comes back, also
// after the notes took its place meanwhile.
TEST_F(Panel, TheChatPaneFitsThePanelAndEveryWayOutBringsTheStripBack) {
  config_->setUsingSDKChatModule(true);
  make();
  // The checks below use isVisible(), which needs a window that is really shown; the other tests
  // mostly get by with isHidden().
  window.makeKeyAndOrderFront();
  const int w = QMViewMemberViewController::kPanelWidth;
  QMWebChatViewController* chat = panel->webChatViewController();
  ASSERT_NE(chat, nullptr);
  post(qmnotify::kShowWebChatView);
  ASSERT_TRUE(chat->view()->isVisible());
  EXPECT_EQ(chat->view()->width(), w);
  EXPECT_EQ(outsideThePanel(chat->view(), w), std::vector<std::string>());
  ASSERT_TRUE(chat->closeButton->isVisible());
  // Goes through the button as a user would, so its wiring back to the panel is tested together
  // with the pane's closing.
  uikittest::click(chat->closeButton);
  EXPECT_TRUE(panel->webChatView->isHidden());
  EXPECT_TRUE(panel->videoListView->isVisible());
  // The chat button again: open, then closed by the same button.
  post(qmnotify::kShowWebChatView);
  EXPECT_TRUE(panel->webChatView->isVisible());
  // The same notice both opens and closes the chat: what it does depends on whether the pane is
  // showing when it arrives.
  post(qmnotify::kShowWebChatView);
  EXPECT_TRUE(panel->webChatView->isHidden());
  EXPECT_TRUE(panel->videoListView->isVisible());
  // Chat, then notes in its place, then the notes closed: the strip.
  post(qmnotify::kShowWebChatView);
  post(qmnotify::kShowCaptionView);
  EXPECT_TRUE(panel->webChatView->isHidden());
  EXPECT_TRUE(panel->captionView->isVisible());
  QMMeetingNoteViewController* notes = panel->subTitleViewController();
  EXPECT_EQ(outsideThePanel(notes->view(), w), std::vector<std::string>());
  shoot(panel->view(), "side panel notes fitting");
  // The notes took the chat's place, yet closing them must lead to the video strip and not to a
  // chat pane that is already closed.
  uikittest::click(notes->closeButton);
  EXPECT_TRUE(panel->captionView->isHidden());
  EXPECT_TRUE(panel->videoListView->isVisible());
  EXPECT_EQ(panel->originView(), nullptr);
}

// The notes' introduction wraps within the panel: no text is cut, in
// either language.
TEST_F(Panel, TheNotesIntroductionWrapsWithinThePanel) {
  for (const char* language : {"en", "zh-Hans"}) {
    SCOPED_TRACE(language);
    // Chosen before make(), so that the panel is built with this language's texts and measured
    // with them.
    QMBundleBridge::setLanguage(std::string(language));
    make();
    panel->view()->show();
    window.makeKeyAndOrderFront();
    post(qmnotify::kShowCaptionView);
    QMMeetingNoteViewController* notes = panel->subTitleViewController();
    ASSERT_TRUE(notes->view()->isVisible());
    for (uikit::Label* l : notes->view()->findChildren<uikit::Label*>()) {
      if (!l->isVisible() || l->text().isEmpty()) continue;
      // A wrapping label needs the height of all its lines at its present width, which
      // heightForWidth gives. A one-line label needs only the height of its font.
      const int needed = l->wordWrap() ? l->heightForWidth(l->width())
                                       : l->fontMetrics().height();
      EXPECT_GE(l->height(), needed) << l->text().toStdString();
    }
    EXPECT_EQ(outsideThePanel(notes->view(), QMViewMemberViewController::kPanelWidth),
              std::vector<std::string>());
    shoot(panel->view(), std::string("side panel notes ") + language);
    panel.reset();
  }
  // The language is static state shared by the whole test program, so the override is taken away
  // again for the tests that follow.
  QMBundleBridge::setLanguage(std::nullopt);
}

TEST_F(Panel, TheFourTilesFollowTheSmallClients) {
  make();
  // The service lists tile clients only after the room has been entered; switching this back off
  // is how the end of the test empties the tiles.
  service_->setEnterRoomSuccess(true);
  std::vector<Feed> feeds;
  // Five members for four tiles, so there can be one too many to place.
  for (int i = 0; i < 5; i++) {
    feeds.push_back(streaming("M" + std::to_string(i), "Member " + std::to_string(i)));
  }
  settle();
  // The service decides who is listed and in which order. The expectations are taken from its
  // answer, so the test checks that the panel follows it and assumes no order of its own.
  const auto clients = service_->smallClients();
  panel->smallVideoRenderUpdate();
  const size_t shown = std::min<size_t>(clients.size(), 4);
  for (size_t i = 0; i < 4; i++) {
    QMMeetingSmallView* tile = panel->smallViewArray()[i];
    if (i < shown) {
      EXPECT_FALSE(tile->isHidden()) << i;
      EXPECT_EQ(tile->client(), clients[i]) << i;
      EXPECT_EQ(panel->meetingViewForClient(clients[i]), tile);
    } else {
      EXPECT_TRUE(tile->isHidden()) << i;
      EXPECT_EQ(tile->client(), nullptr) << i;
    }
  }
  if (clients.size() > 4) {
    EXPECT_EQ(panel->meetingViewForClient(clients[4]), nullptr);
  }
  // No clients: every tile hidden without one.
  service_->setEnterRoomSuccess(false);
  // The flag alone does not refresh the tiles. This notice makes the panel read the list again,
  // and the wait below covers the queues on the way.
  post(qmnotify::kMeetingMemberUpdate);
  ASSERT_TRUE(loop_.runUntil([&] {
    for (auto* tile : panel->smallViewArray()) {
      if (!tile->isHidden() || tile->client() != nullptr) return false;
    }
    return true;
  }));
}

// A service whose tile list the test writes.
class ListedService : public QMConferenceService {
 public:
  using QMConferenceService::QMConferenceService;
  // Hands the list over exactly as written, nulls and repeats included, so whatever gets dropped
  // is dropped by the panel.
  Feeds smallClients() override { return listed; }
  Feeds listed;
};

TEST_F(Panel, ATileListWithGapsRepeatsOrMoreThanFourShowsEachMemberOnce) {
  // A second pointer of the derived type, because service_ only knows the base class and the rows
  // need to write the list.
  auto listed = std::make_shared<ListedService>(config_, nullptr);
  service_ = listed;
  service_->setServices(services_);
  service_->setMeetingApi(api_);
  make();
  std::vector<Feed> f;
  for (int i = 0; i < 6; i++) f.push_back(member("M" + std::to_string(i), "Member"));
  struct Row {
    const char* name;
    std::vector<Feed> list;
    std::vector<Feed> tiles;  // the four tiles' clients, nil for a hidden one
  } rows[] = {
      {"six members", {f[0], f[1], f[2], f[3], f[4], f[5]}, {f[0], f[1], f[2], f[3]}},
      {"gaps and repeats", {nullptr, f[1], f[1], nullptr, f[2]}, {f[1], f[2], nullptr, nullptr}},
      {"repeats past the fourth",
       {f[0], f[0], f[1], f[2], f[2], f[3], f[4]},
       {f[0], f[1], f[2], f[3]}},
      {"none", {}, {nullptr, nullptr, nullptr, nullptr}},
  };
  // All rows run on one panel, so tiles must also drop clients of the row before. In "gaps and
  // repeats" the nulls and the second f[1] are passed over, leaving f[1] and f[2]. In "repeats
  // past the fourth", cutting to four entries before removing repeats would leave just f[0], f[1]
  // and f[2]; the repeats have to go first.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    listed->listed = r.list;
    panel->smallVideoRenderUpdate();
    for (size_t i = 0; i < 4; i++) {
      QMMeetingSmallView* tile = panel->smallViewArray()[i];
      EXPECT_EQ(tile->client(), r.tiles[i]) << i;
      EXPECT_EQ(tile->isHidden(), r.tiles[i] == nullptr) << i;
    }
  }
  EXPECT_EQ(panel->meetingViewForClient(f[4]), nullptr);
  // Hidden tiles have a null client, so a lookup that simply compared pointers would return the
  // first of them here.
  EXPECT_EQ(panel->meetingViewForClient(nullptr), nullptr);
}

TEST_F(Panel, BindingAttachesTheRendererOnceAndReleaseDetachesIt) {
  make();
  Feed a = streaming("A", "Alice");
  Feed b = member("B", "Bob");
  service_->addClient(b);
  // Lets the updates caused by adding the members finish first; one arriving later could bind the
  // tiles again in the middle of the steps below.
  settle();
  QMMeetingSmallView* tile = panel->smallViewArray()[0];
  panel->clientRendererForView(a, tile);
  ASSERT_NE(tile->rendererView(), nullptr);
  EXPECT_EQ(tile->client(), a);
  // The renderer is attached only for a feed that has media with its video on, so this must hold
  // before the flag on the next line means anything.
  ASSERT_TRUE(a->hasRTCMedia() && a->videoEnabled());
  EXPECT_TRUE(tile->rendererView()->isVideoRenderer);
  // The first feed a new tile gets draws into it.
  tile->show();
  window.show();
  EXPECT_TRUE(deliver(*tile->rendererView(), 640, 360));
  // Refreshing the same client keeps one attachment.
  panel->updateRendererViewContent(a);
  // Another client on the tile drops the first one's renderer.
  panel->clientRendererForView(b, tile);
  // The second member has no stream, so nothing attaches in place of the renderer that was dropped
  // and the flag stays off.
  EXPECT_FALSE(tile->rendererView()->isVideoRenderer);
  EXPECT_EQ(tile->client(), b);
  // A video notice for a tiled member asks the service for its video once.
  panel->clientRendererForView(a, tile);
  ASSERT_EQ(panel->meetingViewForClient(a), tile);
  // Cleared by hand, so that a true value afterwards can only come from the notice.
  a->isReceiveVideoByClient = false;
  QMFeedsUserInfo holder(QMFeedsUserInfo::kClientKey, {a});
  foundation::UserInfo info = holder.userInfo();
  info.emplace("videoAction", foundation::Value::int8(1));
  post(qmnotify::kAudioVideoChangeNotification, info);
  EXPECT_EQ(a->isReceiveVideoByClient, a->hasRTCMedia() && a->videoEnabled());
  panel->releaseRenderView();
  EXPECT_TRUE(panel->smallViewArray().empty());
  // The test still reads the tile through its pointer here, so the release must take tiles out of
  // the panel without deleting them on the spot.
  EXPECT_EQ(tile->parentWidget(), nullptr);
  EXPECT_EQ(tile->client(), nullptr);
  // Updates after the release do nothing.
  panel->smallVideoRenderUpdate();
}

TEST_F(Panel, BadNoticesAreIgnored) {
  make();
  foundation::NotificationCenter::defaultCenter().post(qmnotify::kMeetingMemberNetStatusUpdate,
                                                       nullptr);
  foundation::UserInfo notFeed;
  // The right key with a number where a feed belongs: the handlers have to check the value's type
  // before using it.
  notFeed.emplace("client", foundation::Value::int32(1));
  post(qmnotify::kMeetingMemberNetStatusUpdate, notFeed);
  post(qmnotify::kAudioVideoChangeNotification, notFeed);
  QMFeedsUserInfo none(QMFeedsUserInfo::kClientsKey, {});
  post(qmnotify::kOnlineOfflineChangeNotification, none.userInfo());
  // These notices arrive with no user info at all, while no tile has a member to act on.
  post(qmnotify::kChangeVideoDevice);
  post(qmnotify::kBeautyChange);
  post(qmnotify::kMeetingNoteSummaryStart);
  EXPECT_TRUE(panel->captionView->isHidden());
}

TEST_F(Panel, Screenshots) {
  config_->setUsingSDKChatModule(true);
  make();
  window.show();
  service_->setEnterRoomSuccess(true);
  // The fake backend has one camera: the four members share its stream,
  // so each tile draws the frames handed to it.
  const auto stream = camera();
  for (int i = 0; i < 4; i++) {
    Feed f = member("T" + std::to_string(i), "Tile " + std::to_string(i));
    f->setMediaStream(stream);
    service_->addClient(f);
  }
  settle();
  panel->smallVideoRenderUpdate();
  for (QMMeetingSmallView* tile : panel->smallViewArray()) {
    ASSERT_NE(tile->rendererView(), nullptr);
    // Each tile is handed its own frame, so no screenshot depends on when the shared camera
    // delivers.
    ASSERT_TRUE(deliver(*tile->rendererView(), 640, 360));
  }
  shoot(panel->view(), "member side panel");
  panel->listButtonPressed();
  shoot(panel->view(), "member side panel list");
  panel->smallViewButtonPressed();
  post(qmnotify::kShowCaptionView);
  shoot(panel->view(), "side panel notes");
  // Closes the notes first, so the chat picture starts from the plain panel and not from another
  // overlay.
  panel->hiddenCaptionView();
  post(qmnotify::kShowWebChatView);
  shoot(panel->view(), "side panel web chat");
}

}  // namespace
