// The meeting window's right-hand panel: a view tab with up to four small
// video tiles and a list tab with the member list, an add-member button
// under them, and four panes that can take the content's place: the people
// search, the invitation page, the meeting notes and the web chat (the last
// only with the library's own chat module).
//
// Owner (the layout view controller): make one per meeting window on the
// main thread and place view() (its content follows the view's size); call
// smallVideoRenderUpdate / updateRendererViewContent / meetingViewForClient
// for the tiles, hiddenView to hide the view tab's page, and
// releaseRenderView when the window tears down, before destroying the
// panel. Building it tells the host "mainview-view-button" once (and
// "mainview-list-button" in a multi-room projection).
//
// Observes (object any) "MeetingMemberUpdate", "OnlineOfflineChangeNotification",
// "MeetingMemberNetStatusUpdate", "ChangeVideoDevice", "BeautyChange",
// "ShowCaptionView", "ShowWebChatView", "StopMeetingNote",
// "MeetingNoteSummaryStart", "MeetingNoteSummaryStop",
// "AudioVideoChangeNotification", "MeetingPermissionRequest", and the
// service's isMaster (losing it hides the red dot).
//
// Threads: the main thread. Notifications may come on any thread; each
// handler copies what it needs and hands the rest to the main queue in
// arrival order.
#ifndef QMWINDOW_QMVIEWMEMBERVIEWCONTROLLER_H
#define QMWINDOW_QMVIEWMEMBERVIEWCONTROLLER_H

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"
#include "uikit/view_controller.h"

class QMBundle;
class QMConferenceManagerProtocol;
class QMFeedClient;
class QMInvitePageViewController;
class QMInviteViewController;
class QMMeetingNoteViewController;
class QMMeetingSmallView;
class QMMemberListViewController;
class QMUISDKGuiConfigInternal;
class QMWebChatViewController;

class QMViewMemberViewController : public uikit::ViewController {
 public:
  using Service = std::shared_ptr<QMConferenceManagerProtocol>;
  using Delegate = std::shared_ptr<QMUISDKMeetingEventDelegate>;
  using Feed = std::shared_ptr<QMFeedClient>;
  static constexpr const char* kNibName = "QMViewMemberViewController";
  static constexpr int kPanelWidth = 224;
  static constexpr int kPanelHeight = 630;
  static constexpr int kTileCount = 4;

  // leaveRoomByMemberList: what the member list calls when the user leaves
  // from it; only passed on.
  QMViewMemberViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle,
                             Service conferenceManager,
                             std::shared_ptr<QMUISDKGuiConfigInternal> guiConfig, Delegate delegate,
                             std::function<void()> leaveRoomByMemberList);
  ~QMViewMemberViewController() override;

  // YES hides the view tab's page; NO shows it again only while the list
  // page is hidden.
  void hiddenView(bool hidden);
  void inviteButtonPressed();
  void smallViewButtonPressed();
  void listButtonPressed();
  void releaseRenderView();

  // The tiles.
  void smallVideoRenderUpdate();
  void updateRendererViewContent(const Feed& client);
  void clientRendererForView(const Feed& client, QMMeetingSmallView* view);
  void updateViewInternalFunction(const Feed& client, QMMeetingSmallView* view);
  QMMeetingSmallView* meetingViewForClient(const Feed& client) const;

  // The panes.
  void showCaptionView();
  void showWebChatView();
  void showInvitePageView();
  void hiddenCaptionView();
  void hiddenWebChatView();
  void hiddenInvitePageView();
  void closeInviteView();

  int32_t memberCount() const { return memberCount_; }
  QWidget* originView() const { return originView_; }
  const std::vector<QMMeetingSmallView*>& smallViewArray() const { return smallViewArray_; }
  QMMemberListViewController* memberListViewController() const { return memberList_.get(); }
  QMInviteViewController* inviteViewController() const { return invite_.get(); }
  QMMeetingNoteViewController* subTitleViewController() const { return notes_.get(); }
  QMWebChatViewController* webChatViewController() const { return webChat_.get(); }
  QMInvitePageViewController* invitePageController() const { return invitePage_.get(); }

  // The interface file's views.
  QMView* smallAndMemberView = nullptr;
  QMView* videoListView = nullptr;
  uikit::View* viewAndMemberList = nullptr;
  QMView* smallView = nullptr;
  QMView* memberView = nullptr;
  QMView* searchView = nullptr;
  uikit::View* captionView = nullptr;
  uikit::View* webChatView = nullptr;
  uikit::View* invitePageView = nullptr;
  NXFancyButton* viewButton = nullptr;
  NXFancyButton* listButton = nullptr;
  QMRoundView* addMemberBackView = nullptr;
  NXFancyButton* addMemberButton = nullptr;
  uikit::Label* addMemberLabel = nullptr;
  QMView* topLine = nullptr;
  uikit::ImageView* redImageView = nullptr;
  std::array<QMMeetingSmallView*, kTileCount> sView{};

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void awakeFromNib();
  void setupView();
  void observe();
  void tellHost(const char* actionId);
  void setListTitle(double alpha);
  void setViewTitle(double alpha);
  void setBackgroundTransparent(bool transparent);
  void remember(QWidget* view);
  void restore();
  void setSubViewsHidden();
  void layoutPanel();
  void showTileMedia(const Feed& client, QMMeetingSmallView* view);
  void audioVideoAction(const Feed& client);

  Service conferenceManager_;
  std::shared_ptr<QMUISDKGuiConfigInternal> guiConfig_;
  Delegate delegate_;
  std::unique_ptr<QMMemberListViewController> memberList_;
  std::unique_ptr<QMInviteViewController> invite_;
  std::unique_ptr<QMMeetingNoteViewController> notes_;
  std::unique_ptr<QMWebChatViewController> webChat_;
  std::unique_ptr<QMInvitePageViewController> invitePage_;
  std::vector<QMMeetingSmallView*> smallViewArray_;
  std::vector<std::unique_ptr<QMMeetingSmallView>> releasedTiles_;
  int32_t memberCount_ = 0;
  QWidget* originView_ = nullptr;
  bool tabsRaised_ = false;
  bool listRaised_ = false;
  QMLifetime lifetime_;
};

#endif  // QMWINDOW_QMVIEWMEMBERVIEWCONTROLLER_H
