/*
 * Runs a meeting side panel whose two tabs show video tiles and the member list, with panes for
 * search, captions, web chat and invitations laid over them. loadView builds the widgets,
 * setupView fills the holders with the child controllers' views and picks the first tab, and
 * layoutPanel places them from the current size and two raised flags. Conference notifications
 * queue their work on the main queue under lifetime_, where smallVideoRenderUpdate matches clients
 * to tiles. A renderer's isVideoRenderer flag records that it is attached, and originView_ holds
 * the view that a closing pane brings back.
 */
#include "qmwindow/qmviewmemberviewcontroller.h"

#include <QEvent>
#include <QVBoxLayout>
#include <set>

#include "../views/qmwindowviews_internal.h"
#include "foundation/notification.h"
#include "foundation/queue.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedavatar.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmparticipants/qminvite.h"
#include "qmparticipants/qminvitepage.h"
#include "qmparticipants/qmmemberlistviewcontroller.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmmeetingnoteviewcontroller.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwebchatviewcontroller.h"
#include "qmwindow/qmhostadapters.h"
#include "qmwindow/qmmeetinghudview.h"
#include "qmwindow/qmmeetingsmallview.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"
#include "qmwindow/qmuisdkhostevents.h"

namespace {

constexpr const char* kPanelModule = "QMViewMemberViewController";
constexpr int kTileWidth = 160;
constexpr int kTileHeight = 120;
// Distance from one tile's top to the next: the 120 of the tile and a gap of 4.
constexpr int kTileStep = 124;
// How far the tabs move up when the add-member button is gone, or the pages when the tabs are
// gone.
constexpr int kShift = 44;

uikit::Color panelColour() { return qmwindow::hex("#292929", 1.0); }

// Makes child fill holder, as the "V:|[subView]|" and "H:|[subView]|"
// constraints would.
void fill(QWidget* holder, QWidget* child) {
  // A null child leaves the holder without a layout. A widget takes one layout, so each holder may
  // be filled once.
  if (child == nullptr) return;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(child);
  child->show();
}

// Relays the panel view's resizes to its layout.
class Resizes : public QObject {
 public:
  Resizes(QObject* parent, std::function<void()> relayout)
      : QObject(parent), relayout_(std::move(relayout)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter runs before the view handles the event, but the widget already has its new size,
    // so the layout can read width() and height(). The base class returns false, which lets the
    // event go on to the view.
    if (event->type() == QEvent::Resize) relayout_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> relayout_;
};

bool hasVideo(const QMFeedClient& c) { return c.mediaStream() != nullptr && c.videoEnabled(); }

}  // namespace

QMViewMemberViewController::QMViewMemberViewController(
    const std::string& /*nibName*/, std::shared_ptr<QMBundle> /*bundle*/, Service conferenceManager,
    std::shared_ptr<QMUISDKGuiConfigInternal> guiConfig, Delegate delegate,
    std::function<void()> leaveRoomByMemberList)
    : conferenceManager_(std::move(conferenceManager)),
      guiConfig_(std::move(guiConfig)),
      delegate_(std::move(delegate)) {
  // Copied so that the member list's callback carries its own handle; the destructor ends
  // lifetime_, to which the queued work is tied.
  const QMLifetimeHandle life = lifetime_;
  memberList_ = std::make_unique<QMMemberListViewController>(
      conferenceManager_, std::move(leaveRoomByMemberList), QMMemberListHostFor(delegate_),
      [this, life](int64_t count) {
        QMOnMain(life, [this, count] {
          memberCount_ = static_cast<int32_t>(count);
          // A count may arrive before loadView has made the button. It is then just stored, and
          // setupView's first tab press puts it in the title. The alpha follows the tab state: 1.0
          // while the list shows, 0.6 while it does not.
          if (listButton != nullptr) setListTitle(memberView->isHidden() ? 0.6 : 1.0);
        });
      });
  invite_ =
      std::make_unique<QMInviteViewController>(conferenceManager_, [this] { closeInviteView(); });
  notes_ = std::make_unique<QMMeetingNoteViewController>(conferenceManager_,
                                                         [this] { hiddenCaptionView(); });
  // webChat_ stays null unless the meeting uses the SDK chat module, so setupView tests it before
  // filling webChatView.
  const auto config = conferenceManager_->meetingConfig();
  if (config != nullptr && config->usingSDKChatModule()) {
    webChat_ = std::make_unique<QMWebChatViewController>(conferenceManager_,
                                                         [this] { hiddenWebChatView(); });
    // The chat's callback holds this copy of the delegate and does not capture the controller.
    Delegate host = delegate_;
    webChat_->setDelegate([host](const std::string& actionId) {
      if (QMUISDKRespondsTo(host, QMUISDKMeetingEventSelector::kOnInMeetingButtonClicked)) {
        host->onInMeetingButtonClicked(actionId);
      }
    });
  }
  // Without a GUI configuration the invite page gets no texts at all, rather than a set of empty
  // ones.
  std::optional<QMMeetingGuiTexts> texts;
  if (guiConfig_ != nullptr) {
    texts = QMMeetingGuiTexts{guiConfig_->meetingTopic(), guiConfig_->meetingTime(),
                              guiConfig_->meetingCode(),  guiConfig_->meetingPassword(),
                              guiConfig_->meetingUrl(),   guiConfig_->meetingShareInfo()};
  }
  invitePage_ = std::make_unique<QMInvitePageViewController>(
      conferenceManager_, [this] { hiddenInvitePageView(); }, texts, QMMeetingHostFor(delegate_));
  // Comes last because the handlers use the child controllers created above.
  observe();
}

QMViewMemberViewController::~QMViewMemberViewController() {
  // Observers go first so that no new notification reaches the object, then the lifetime ends for
  // work already queued, and the view is hidden last.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  lifetime_.end();
  // Hidden while every view is whole: hiding sends the pointer's leave to
  // the tiles' tracking areas.
  if (isViewLoaded()) view()->hide();
}

void QMViewMemberViewController::tellHost(const char* actionId) {
  QMWindowTellHost(delegate_, actionId);
}

void QMViewMemberViewController::observe() {
  const QMLifetimeHandle life = lifetime_;
  // The serial block may run when the controller is already gone. It therefore uses its own copy
  // of life and touches this just inside the main-queue block.
  auto update = [this, life] {
    QMPerformBlockOnSerialQueue(
        [this, life] { QMQueueOnMain(life, [this] { smallVideoRenderUpdate(); }); });
  };
  qmnotify::observe<qmnotify::MeetingMemberUpdate>(this, update);
  qmnotify::observe<qmnotify::OnlineOfflineChangeNotification>(this, update);
  qmnotify::observe<qmnotify::MeetingMemberNetStatusUpdate>(
      this, [this](const qmnotify::MemberPayload& p) {
        // Copied out of the payload, because the queued block runs after the payload reference may
        // have ended.
        Feed client = p.client;
        if (client == nullptr) return;
        QMQueueOnMain(lifetime_, [this, client] {
          if (auto* tile = meetingViewForClient(client)) tile->checkNetStatus();
        });
      });
  auto ownPicture = [this] {
    QMQueueOnMain(lifetime_, [this] {
      // The array is empty until awakeFromNib has run and again after releaseRenderView, so a late
      // notification ends here.
      if (smallViewArray_.empty()) return;
      QMMeetingSmallView* first = smallViewArray_.front();
      const Feed client = first->client();
      // A camera or beauty change redraws the first tile, and just when that tile holds the
      // publisher.
      if (client != nullptr && client->isPublisher) updateViewInternalFunction(client, first);
    });
  };
  qmnotify::observe<qmnotify::ChangeVideoDevice>(this, ownPicture);
  qmnotify::observe<qmnotify::BeautyChange>(this, ownPicture);
  qmnotify::observe<qmnotify::ShowCaptionView>(
      this, [this] { QMQueueOnMain(lifetime_, [this] { showCaptionView(); }); });
  qmnotify::observe<qmnotify::ShowWebChatView>(
      this, [this] { QMQueueOnMain(lifetime_, [this] { showWebChatView(); }); });
  qmnotify::observe<qmnotify::StopMeetingNote>(
      this, [this] { QMQueueOnMain(lifetime_, [this] { hiddenCaptionView(); }); });
  auto summary = [this] {
    QMQueueOnMain(lifetime_, [this] {
      // A closed pane needs no refresh here, since showCaptionView calls showView itself when it
      // opens.
      if (captionView != nullptr && !captionView->isHidden()) notes_->showView();
    });
  };
  qmnotify::observe<qmnotify::MeetingNoteSummaryStart>(this, summary);
  qmnotify::observe<qmnotify::MeetingNoteSummaryStop>(this, summary);
  qmnotify::observe<qmnotify::AudioVideoChangeNotification>(
      this, [this](const qmnotify::MemberMediaPayload& p) {
        if (!p.videoAction) return;
        Feed client = p.client;
        if (client == nullptr) return;
        QMQueueOnMain(lifetime_, [this, client] { audioVideoAction(client); });
      });
  qmnotify::observe<qmnotify::MeetingPermissionRequest>(this, [this] {
    QMQueueOnMain(lifetime_, [this] {
      // The dot marks a request that came while the tiles were showing; listButtonPressed clears
      // it when the list is opened.
      if (smallView != nullptr && !smallView->isHidden()) redImageView->show();
    });
  });
  const QMConferenceManagerProtocol* sender = conferenceManager_.get();
  qmnotify::observe<qmnotify::QMConferenceRoleChange>(
      this, [this, sender](const qmnotify::ConferenceRolePayload& p, const void* from) {
        // The raw pointer serves for identity alone: a role change sent by another conference
        // manager is ignored.
        if (from != sender) return;
        // A user who is now master keeps the dot; losing that role removes it, as the request no
        // longer concerns them.
        if (p.value.isMaster) return;
        QMQueueOnMain(lifetime_, [this] {
          if (redImageView != nullptr) redImageView->hide();
        });
      });
}

// ---- The interface file.

void QMViewMemberViewController::loadView() {
  // Qt stacks later siblings above earlier ones. The order here puts the red dot over the tabs,
  // and the search, caption, chat and invite panes over videoListView.
  auto* root = new uikit::View();
  root->resize(kPanelWidth, kPanelHeight);
  smallAndMemberView = new QMView(root);
  videoListView = new QMView(smallAndMemberView);
  videoListView->setBackgroundColor(uikit::Color::clear());
  viewAndMemberList = new uikit::View(videoListView);
  smallView = new QMView(viewAndMemberList);
  memberView = new QMView(viewAndMemberList);
  for (size_t i = 0; i < sView.size(); i++) sView[i] = new QMMeetingSmallView(smallView);
  viewButton = new NXFancyButton(videoListView);
  listButton = new NXFancyButton(videoListView);
  topLine = new QMView(videoListView);
  addMemberBackView = new QMRoundView(videoListView);
  addMemberLabel = new uikit::Label(std::string(), addMemberBackView);
  addMemberLabel->setAlignment(Qt::AlignCenter);
  addMemberButton = new NXFancyButton(addMemberBackView);
  redImageView = new uikit::ImageView(videoListView);
  redImageView->setImage(QMWindowImage("conf_message_red_dot"));
  redImageView->hide();
  searchView = new QMView(smallAndMemberView);
  captionView = new uikit::View(smallAndMemberView);
  webChatView = new uikit::View(smallAndMemberView);
  invitePageView = new uikit::View(smallAndMemberView);
  // The filter is a child of root and is deleted with it, and so are the connections below, which
  // name root as their context.
  root->installEventFilter(new Resizes(root, [this] { layoutPanel(); }));
  QObject::connect(viewButton, &QPushButton::clicked, root, [this] { smallViewButtonPressed(); });
  QObject::connect(listButton, &QPushButton::clicked, root, [this] { listButtonPressed(); });
  QObject::connect(addMemberButton, &QPushButton::clicked, root, [this] { inviteButtonPressed(); });
  // layoutPanel reads the root through view(), so it has to be set before that call.
  setView(root);
  awakeFromNib();
  layoutPanel();
}

// Fills smallViewArray_ in the order of sView, the order in which layoutPanel stacks the tiles
// from the top. The first client therefore gets the top tile.
void QMViewMemberViewController::awakeFromNib() {
  for (QMMeetingSmallView* tile : sView) {
    tile->setConferenceManager(conferenceManager_);
    tile->setDelegate(delegate_);
    smallViewArray_.push_back(tile);
  }
  topLine->setBackgroundColor(QMMeetingHUDView::horLineColor());
  topLine->setProperty("qmBoxHeight", 0.6);
}

// The y values given to place count up from the bottom edge. With h = 700 the add-member button
// spans 662 to 692, the tabs 616 to 644, the line sits at 612, and the pages are 568 high. Raised
// tabs start at 660 and their line at 656; raised pages span 44 to 612 and so end at the line.
void QMViewMemberViewController::layoutPanel() {
  QWidget* root = view();
  const int w = root->width();
  const int h = root->height();
  for (QWidget* full :
       {static_cast<QWidget*>(smallAndMemberView), static_cast<QWidget*>(videoListView),
        static_cast<QWidget*>(searchView), static_cast<QWidget*>(captionView),
        static_cast<QWidget*>(webChatView), static_cast<QWidget*>(invitePageView)}) {
    full->setGeometry(0, 0, w, h);
  }
  // From the top: the add-member button, the tabs with the line under them,
  // the tab pages.
  qmwindow::place(addMemberBackView, {12, h - 38, w - 24, 30});
  addMemberLabel->setGeometry(0, 0, w - 24, 30);
  addMemberButton->setGeometry(0, 0, w - 24, 30);
  const int tabsY = h - 84 + (tabsRaised_ ? kShift : 0);
  qmwindow::place(viewButton, {12, tabsY, (w - 24) / 2, 28});
  qmwindow::place(listButton, {12 + (w - 24) / 2, tabsY, (w - 24) / 2, 28});
  qmwindow::place(redImageView, {w - 24, tabsY + 18, 8, 8});
  // The line under the tabs goes up with them.
  qmwindow::place(topLine, {0, h - 88 + (tabsRaised_ ? kShift : 0), w, 1});
  // isHidden reports an explicit hide, not whether the widget is on screen, so this also works
  // before the panel is shown. Without the add-member button in mode 0 the pages take a fixed
  // height instead of following the panel's.
  const bool compact = addMemberBackView->isHidden() && conferenceManager_->conferenceMode() == 0;
  const int pagesHeight = compact ? 542 : h - 132;
  qmwindow::place(viewAndMemberList, {0, listRaised_ ? kShift : 0, w, pagesHeight});
  smallView->setGeometry(0, 0, w, pagesHeight);
  memberView->setGeometry(0, 0, w, pagesHeight);
  for (size_t i = 0; i < sView.size(); i++) {
    // Tops are 8, 132, 256 and so on, measured down from the page's top. On a page 542 high the
    // first tile gets y = 542 - 8 - 120 = 414 and the second 290.
    const int top = 8 + static_cast<int>(i) * kTileStep;
    sView[i]->resize(kTileWidth, kTileHeight);
    qmwindow::place(
        sView[i], {(w - kTileWidth) / 2, pagesHeight - top - kTileHeight, kTileWidth, kTileHeight});
  }
}

void QMViewMemberViewController::viewDidLoad() {
  uikit::ViewController::viewDidLoad();
  setupView();
}

void QMViewMemberViewController::setupView() {
  const uikit::Color colour = panelColour();
  smallAndMemberView->setBackgroundColor(colour);
  memberView->setBackgroundColor(colour);
  smallView->setBackgroundColor(colour);
  viewButton->setBackgroundColor(colour, 0);
  listButton->setBackgroundColor(colour, 0);
  addMemberBackView->setBackgroundColor(qmwindow::hex("#0079F2", 1.0),
                                        qmwindow::hex("#1A86F3", 1.0), 15);
  // Keeps the button above the label that shares its area, so that it receives the clicks.
  addMemberButton->raise();
  const auto config = conferenceManager_->meetingConfig();
  const bool internal = config != nullptr && config->isQenInternal();
  addMemberLabel->setTextColor(uikit::Color::white());
  addMemberLabel->setFont(QMFontUtils::fontWithName("PingFangSC-Regular", 12));
  addMemberLabel->setStringValue(
      QMViewsText(internal ? "ADD_MEMBER_TIPS" : "ADD_MEMBER_TIPS_OUTER"));
  fill(memberView, memberList_->view());
  memberView->hide();
  fill(captionView, notes_->view());
  if (webChat_) {
    fill(webChatView, webChat_->view());
    webChat_->setupView();
  }
  fill(invitePageView, invitePage_->view());
  fill(searchView, invite_->view());
  for (QWidget* holder :
       {static_cast<QWidget*>(captionView), static_cast<QWidget*>(webChatView),
        static_cast<QWidget*>(invitePageView), static_cast<QWidget*>(searchView)}) {
    holder->hide();
  }
  // Both pages must be hidden first: smallViewButtonPressed sets the tab images and titles just
  // when smallView is hidden.
  smallView->hide();
  memberView->hide();
  smallViewButtonPressed();
  // Outside mode 0 there are no tabs, and the member list is the whole content, moved up into
  // their place. The host is told of both tab actions on this path, first the tiles and then the
  // list.
  if (conferenceManager_->conferenceMode() != 0) {
    viewButton->hide();
    listButton->hide();
    listButtonPressed();
    listRaised_ = true;
  } else {
    // The button stays if the configuration allows inviting and the meeting is either not internal
    // or used by staff. An internal user who is not staff loses it even with meetingInviteMember()
    // true, and the tabs rise into the space.
    const bool keep = (!internal || QMClientConfigManager::sharedInstance().isStaff()) &&
                      guiConfig_ != nullptr && guiConfig_->meetingInviteMember();
    if (!keep) {
      addMemberBackView->hide();
      tabsRaised_ = true;
    }
  }
  // loadView laid the panel out before the raised flags and hidden buttons were settled, so it is
  // done again.
  layoutPanel();
}

// ---- Tabs.

void QMViewMemberViewController::setViewTitle(double alpha) {
  viewButton->setFancyTitleWithText(QMViewsText("SMALL_VIEW_TIPS"), qmwindow::hex("#FFFFFF", alpha),
                                    QMFontUtils::fontWithName("PingFangSC-Regular", 12));
}

void QMViewMemberViewController::setListTitle(double alpha) {
  const std::string title = QMViewsText("LIST_TIPS") + "(" + std::to_string(memberCount_) + ")";
  listButton->setFancyTitleWithText(title, qmwindow::hex("#FFFFFF", alpha),
                                    QMFontUtils::fontWithName("PingFangSC-Regular", 12));
}

// Pressing the selected tab again changes nothing on screen, but the host is still told of each
// press.
void QMViewMemberViewController::smallViewButtonPressed() {
  if (smallView->isHidden()) {
    QMLogInfo(kPanelModule, "Button Pressed With Small View start");
    QMSetButtonImage(viewButton, "conf_tab_selected_left");
    setViewTitle(1.0);
    QMSetButtonImage(listButton, "conf_tab_back_right");
    setListTitle(0.6);
    memberView->hide();
    smallView->show();
    QMLogInfo(kPanelModule, "Button Pressed With Small View end");
  }
  tellHost(QMUISDKActionId(QMUISDKAction::kMainViewView));
}

void QMViewMemberViewController::listButtonPressed() {
  if (memberView->isHidden()) {
    QMLogInfo(kPanelModule, "Button Pressed With Member View start");
    QMSetButtonImage(listButton, "conf_tab_selected_right");
    setListTitle(1.0);
    QMSetButtonImage(viewButton, "conf_tab_back_left");
    setViewTitle(0.6);
    memberView->show();
    smallView->hide();
    QMLogInfo(kPanelModule, "Button Pressed With Member View end");
  }
  // Outside the test above, so the dot also goes when the list is already open.
  redImageView->hide();
  tellHost(QMUISDKActionId(QMUISDKAction::kMainViewList));
}

// Undoing the hide brings the tiles back just when the member list is not showing; otherwise both
// pages would be visible in the same place.
void QMViewMemberViewController::hiddenView(bool hidden) {
  if (hidden) {
    smallView->hide();
  } else if (memberView->isHidden()) {
    smallView->show();
  }
}

// ---- Add member and the panes.

void QMViewMemberViewController::inviteButtonPressed() {
  const auto config = conferenceManager_->meetingConfig();
  const bool internal = config != nullptr && config->isQenInternal();
  const bool invites = guiConfig_ != nullptr && guiConfig_->meetingInviteMember();
  // Internal meetings, and those where the configuration does not offer inviting, use the search
  // pane. The rest open the invite page if there is share text, and otherwise leave the invitation
  // to the host's onInviteClicked. The action id below is sent in each case.
  if (internal || !invites) {
    videoListView->hide();
    searchView->show();
    invite_->hideSearchResultsView();
  } else {
    const auto share = guiConfig_->meetingShareInfo();
    if (share && !share->empty()) {
      showInvitePageView();
    } else if (QMUISDKRespondsTo(delegate_, QMUISDKMeetingEventSelector::kOnInviteClicked)) {
      delegate_->onInviteClicked();
    }
  }
  tellHost(QMUISDKActionId(QMUISDKAction::kMainViewInvite));
}

void QMViewMemberViewController::closeInviteView() {
  videoListView->show();
  searchView->hide();
}

void QMViewMemberViewController::setBackgroundTransparent(bool transparent) {
  smallAndMemberView->setBackgroundColor(transparent ? qmwindow::hex("#FFFFFF", 0) : panelColour());
}

// There is one slot: a second call before restore() replaces the first view, which then stays
// hidden. Callers close an open pane first for that reason.
void QMViewMemberViewController::remember(QWidget* v) {
  originView_ = v;
  v->hide();
}

void QMViewMemberViewController::restore() {
  if (originView_ != nullptr) originView_->show();
  // Cleared so that closing a pane a second time does not show a view again.
  originView_ = nullptr;
}

// Neither touches captionView nor restores originView_; showWebChatView closes the captions
// through hiddenCaptionView beforehand.
void QMViewMemberViewController::setSubViewsHidden() {
  webChatView->hide();
  invitePageView->hide();
  searchView->hide();
}

void QMViewMemberViewController::showCaptionView() {
  setBackgroundTransparent(true);
  // Going on with the pane already open would find videoListView hidden and remember searchView,
  // so closing the captions would lead to the wrong view.
  if (!captionView->isHidden()) return;
  // One pane at a time: the chat gives its place back first, so the one
  // remembered view stays the panel's own content.
  if (!webChatView->isHidden()) hiddenWebChatView();
  // If the search pane is open, videoListView is hidden and the search is what comes back after
  // the captions close.
  remember(videoListView->isHidden() ? static_cast<QWidget*>(searchView)
                                     : static_cast<QWidget*>(videoListView));
  captionView->show();
  notes_->showView();
}

void QMViewMemberViewController::showWebChatView() {
  // The chat button opens the chat and, pressed again, closes it.
  if (!webChatView->isHidden()) {
    hiddenWebChatView();
    return;
  }
  // Closing the captions may bring the search pane back, so setSubViewsHidden has to follow. The
  // chat then remembers videoListView, and closing it leads to the tabs.
  if (!captionView->isHidden()) hiddenCaptionView();
  setSubViewsHidden();
  setBackgroundTransparent(true);
  remember(videoListView);
  webChatView->show();
}

void QMViewMemberViewController::showInvitePageView() {
  setSubViewsHidden();
  setBackgroundTransparent(true);
  remember(videoListView);
  invitePageView->show();
  invitePage_->showView();
}

void QMViewMemberViewController::hiddenCaptionView() {
  setBackgroundTransparent(false);
  restore();
  captionView->hide();
}

void QMViewMemberViewController::hiddenWebChatView() {
  setBackgroundTransparent(false);
  restore();
  webChatView->hide();
}

void QMViewMemberViewController::hiddenInvitePageView() {
  setBackgroundTransparent(false);
  restore();
  invitePageView->hide();
}

// ---- Tiles.

void QMViewMemberViewController::smallVideoRenderUpdate() {
  if (smallViewArray_.empty()) return;
  // Each client once and never a missing one: a second tile for the same
  // member would attach its renderer twice.
  std::vector<Feed> clients;
  std::set<std::string> seen;
  for (const Feed& c : conferenceManager_->smallClients()) {
    // insert reports false for a uuid already seen. A list of A, B, A thus fills two tiles, and
    // the order of first appearance is kept.
    if (c == nullptr || !seen.insert(c->uuid).second) {
      QMLogInfo(kPanelModule, "tile list entry skipped: %s", c ? "a repeated member" : "none");
      continue;
    }
    clients.push_back(c);
  }
  // Clients beyond the number of tiles are not shown.
  const size_t shown = std::min(clients.size(), smallViewArray_.size());
  for (size_t i = 0; i < shown; i++) {
    QMMeetingSmallView* tile = smallViewArray_[i];
    tile->show();
    // A tile that already holds this client is refreshed in place; any other is bound anew, which
    // also handles its renderer and avatar.
    if (tile->client() == clients[i]) {
      updateRendererViewContent(clients[i]);
    } else {
      clientRendererForView(clients[i], tile);
    }
  }
  for (size_t i = shown; i < smallViewArray_.size(); i++) {
    smallViewArray_[i]->hide();
    // Clearing the client keeps meetingViewForClient from finding a hidden tile.
    smallViewArray_[i]->setClient(nullptr);
  }
}

QMMeetingSmallView* QMViewMemberViewController::meetingViewForClient(const Feed& client) const {
  if (client == nullptr) return nullptr;
  for (QMMeetingSmallView* tile : smallViewArray_) {
    // Compared by uuid, so a different Feed object for the same member still finds the tile.
    if (tile->client() != nullptr && tile->client()->uuid == client->uuid) return tile;
  }
  return nullptr;
}

// Callers have checked hasVideo. The order of cases matters: a shared screen or such a room in
// this kind of meeting shows the picture even if the server delivers its video.
void QMViewMemberViewController::showTileMedia(const Feed& client, QMMeetingSmallView* view) {
  const auto& render = view->rendererView();
  if ((client->isShareScreen() || client->isCisioRoom()) && conferenceManager_->isVorlenMeeting()) {
    view->changeVideoAndImage(false);
  } else if (client->isReceiveVideoByServer) {
    view->changeVideoAndImage(true);
    // The flag keeps a renderer from being added twice over repeated updates. Without RTC media
    // yet it stays false, and a later update attaches the renderer.
    if (render != nullptr && !render->isVideoRenderer && client->hasRTCMedia()) {
      client->addRenderer(render);
      render->isVideoRenderer = true;
    }
  } else {
    view->changeVideoAndImage(false);
  }
}

void QMViewMemberViewController::clientRendererForView(const Feed& client,
                                                       QMMeetingSmallView* view) {
  if (client == nullptr || view == nullptr) return;
  const auto& render = view->rendererView();
  // Read before setClient replaces it, since the old client is needed to detach the renderer.
  const Feed old = view->client();
  // When a tile passes from A to B, A must stop drawing into its renderer. Clearing the flag then
  // lets showTileMedia attach the same renderer to B.
  if (old != nullptr && old->uuid != client->uuid && render != nullptr && render->isVideoRenderer) {
    old->removeRenderer(render);
    render->isVideoRenderer = false;
  }
  view->setClient(client);
  view->setName(client->display());
  // Loaded even when video is on, so the avatar is there if the tile changes to the picture.
  loadAvatorImage(*view->avatarImageView, *client);
  if (hasVideo(*client)) {
    showTileMedia(client, view);
  } else {
    view->changeVideoAndImage(false);
    if (render != nullptr) render->isVideoRenderer = false;
  }
  view->checkNetStatus();
}

void QMViewMemberViewController::updateViewInternalFunction(const Feed& client,
                                                            QMMeetingSmallView* view) {
  // Refreshes a tile but does not rebind it: a null tile, or one that now shows another member, is
  // left alone. Callers rely on this and pass tiles unchecked.
  if (client == nullptr || view == nullptr || view->client() == nullptr ||
      view->client()->uuid != client->uuid) {
    return;
  }
  view->setName(client->display());
  if (hasVideo(*client)) {
    showTileMedia(client, view);
  } else {
    view->changeVideoAndImage(false);
    loadAvatorImage(*view->avatarImageView, *client);
    const auto& render = view->rendererView();
    if (render != nullptr && render->isVideoRenderer && client->hasRTCMedia()) {
      client->removeRenderer(render);
      render->isVideoRenderer = false;
    }
  }
  view->checkNetStatus();
}

void QMViewMemberViewController::updateRendererViewContent(const Feed& client) {
  if (client == nullptr) return;
  QMMeetingSmallView* tile = meetingViewForClient(client);
  updateViewInternalFunction(client, tile);
  // When the publisher's tile is a big view, the first tile is refreshed too; the uuid test in
  // updateViewInternalFunction drops the call if another member is there.
  if (client->isPublisher && !client->isShareScreen() && tile != nullptr && tile->isBigView() &&
      !smallViewArray_.empty()) {
    updateViewInternalFunction(client, smallViewArray_.front());
  }
}

void QMViewMemberViewController::audioVideoAction(const Feed& client) {
  // Also covers a null client: meetingViewForClient returns null for it, and the test stops before
  // client is used.
  if (meetingViewForClient(client) == nullptr || !client->hasRTCMedia() ||
      !client->videoEnabled()) {
    return;
  }
  conferenceManager_->receiveVideoOf(client);
}

void QMViewMemberViewController::releaseRenderView() {
  // Emptied first, so that later updates and lookups find no tile while these are taken apart.
  smallViewArray_.clear();
  for (QMMeetingSmallView*& tile : sView) {
    if (tile == nullptr) continue;
    const auto& render = tile->rendererView();
    if (render != nullptr) {
      // Detaching goes through the tile's client, so it has to come before setClient(nullptr).
      if (render->isVideoRenderer && tile->client() != nullptr) {
        tile->client()->removeRenderer(render);
      }
      render->isVideoRenderer = false;
      render->hide();
    }
    tile->setClient(nullptr);
    tile->hide();
    // Without a parent the tile is no longer deleted along with smallView; it is kept in
    // releasedTiles_ instead.
    tile->setParent(nullptr);
    releasedTiles_.emplace_back(tile);
    // tile refers to the array slot, so a second call skips it.
    tile = nullptr;
  }
}
