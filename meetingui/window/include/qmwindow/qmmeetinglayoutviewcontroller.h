// The meeting window's content: the joining screen, the header, the main
// video view with its side-panel and hub hosts, and the leave and rate pages.
// It is the conference service's data source: it hears the meeting entered,
// re-joined and left, binds the main view's renderer to the client the
// service chose, and ends the meeting with the dialog of the leave reason.
//
// Frames are given from the parent's bottom left, as the window's geometry
// is written; qmwindow::place turns them into the kit's top-left frames.
//
// Thread safety: the data-source operations may come from any thread; view
// work is moved to the main thread. Everything else is main-thread only.
#ifndef QMWINDOW_QMMEETINGLAYOUTVIEWCONTROLLER_H
#define QMWINDOW_QMMEETINGLAYOUTVIEWCONTROLLER_H

#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "foundation/notification.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmsdk/qmlifetime.h"
#include "qmviews/qmview.h"
#include "qmwindow/qmloadingview.h"
#include "qmwindow/qmmaccontrolview.h"
#include "qmwindow/qmmeetingbigview.h"
#include "uikit/view_controller.h"

class QMConferenceManagerProtocol;
struct QMConferenceItemModel;
class QMHubViewController;
class QMTimer;
class QMViewMemberViewController;
class QMUISDKGuiConfigInternal;

// What a leave reason shows and what its acknowledgement reports.
struct QMLeaveReasonRow {
  enum Report { kNone, kFinish, kError };
  int64_t reason;
  const char* titleKey;
  Report report;
  int64_t code;
  // Null: no text (an absent reason).
  const char* text;
};

// The mode the joining screen's banner shows for the join choice of a
// video meeting; null: the banner is left as it is.
struct QMJoinModeRow {
  bool audioMuted;
  bool videoMuted;
  const char* mode;
};

class QMMeetingLayoutViewController;

// A notification the controller observes, in the order it registers them.
struct QMLayoutObserverRow {
  const char* name;
  void (QMMeetingLayoutViewController::*handler)(const foundation::Notification&);
  // Handled on the main thread; otherwise on the posting thread (those read
  // feeds, which the poster holds only while it posts).
  bool onMain;
};

class QMMeetingLayoutViewController : public uikit::ViewController,
                                      public QMConferenceManagerDataSource {
 public:
  using HostDelegate = std::shared_ptr<QMUISDKMeetingEventDelegate>;

  static constexpr const char* kTag = "QMMeetingLayoutViewController";
  static constexpr int kWindowWidth = 1280;
  static constexpr int kWindowHeight = 720;
  static constexpr int kHeaderHeight = 44;
  static constexpr double kAutoHideSeconds = 1.0;
  static constexpr double kHideMemberListSeconds = 2.0;
  static constexpr double kInternalCloseSeconds = 30.0;
  static constexpr double kRoomFullCloseSeconds = 3.0;
  // The windowed main view and the window after full screen, from the
  // bottom left.
  static constexpr uikit::Rect kWindowedBigView{0, 82, 1056, 594};
  static constexpr uikit::Rect kWindowAfterFullScreen{100, 150, 1280, 720};

  static constexpr size_t kJoinModeCount = 4;
  static const QMJoinModeRow kJoinModes[kJoinModeCount];
  // The banner's mode for a video meeting joined so; nothing: unchanged.
  static std::optional<std::string> joinMode(bool audioMuted, bool videoMuted);

  static constexpr size_t kObserverCount = 21;
  static const QMLayoutObserverRow kObservers[kObserverCount];

  static constexpr size_t kLeaveReasonCount = 11;
  static const QMLeaveReasonRow kLeaveReasons[kLeaveReasonCount];
  // The row of that reason; null outside the table.
  static const QMLeaveReasonRow* leaveReasonRow(int64_t reason);

  QMMeetingLayoutViewController(std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
                                std::shared_ptr<QMUISDKGuiConfigInternal> guiConfig,
                                HostDelegate delegate);
  ~QMMeetingLayoutViewController() override;

  // Registers as the service's data source (weakly held there); call once
  // the controller is owned by a shared pointer.
  void attach(const std::shared_ptr<QMMeetingLayoutViewController>& self);

  // QMConferenceManagerDataSource.
  void enterRoomSuccess() override;
  void refreshRoom() override;
  void leaveRoomWithReason(int64_t reason) override;
  void clientRendererViewOnMainScreen(const Feed& feed) override;
  void clientRendererViewOnSmallScreen() override;
  void updateRendererViewContent(const Feed& feed) override;
  RenderView rendererViewForClient(const std::string& uuid) override;
  RenderView previewRendererViewForClient(const std::string&) override { return nullptr; }
  void clientLeave(const Feed&) override {}

  // Asks to call every member not in the meeting.
  void callAllMember();
  // The dialog of a member's request that the user speak; names are cut to
  // this many characters.
  static constexpr int kUnmuteNameLength = 8;
  void unmuteRequestAction(const std::string& originUuid);

  // Leaving.
  void leaveRoom(bool byUser);
  void closeButtonPressed();
  void showLeaveMeetingPage();
  void showRatePage();
  // The rate address of this meeting; none when it must not be loaded.
  std::optional<std::string> rateUrl() const;
  static void openSetting(int64_t reason);
  void closeApp();

  // Full screen.
  bool isFullScreen() const;
  void fullscreenButtonPressed();
  void exitFullScreen();
  void escPressed();
  void changeViewForFullScreen(bool fullScreen);
  void mouseEnterForFullScreen();
  void mouseExitForScreen();
  void startRightHiddenTimer();
  void stopRightHiddenTimer();
  bool isRightHiddenTimerRunning() const { return timer_ != nullptr; }
  void hiddenMemberList();
  void fullScreenShowAndHiddenPressed();
  bool fullScreenMemberViewShow() const { return fullScreenMemberViewShow_; }

  // Renderer binding.
  void clientRendererForView(const Feed& client, QMMeetingBigView* view);
  void updateViewInternalFunction(const Feed& client, QMMeetingBigView* view);
  std::string masterNameStr() const;
  const std::string& renderString() const { return renderString_; }

  // Title.
  void updateTitle();
  std::optional<std::string> titleText() const;
  // An internal user's title from the appointment; nothing without a name
  // and a meeting code.
  std::optional<std::string> appointmentTitleText(const QMConferenceItemModel& detail) const;

  // The header's meeting information popover; tells the host.
  void meetingInfoButtonPressed();
  // The person count text of the joining screen for count people online.
  static std::string personCountText(size_t count);

  // Notification handlers (kObservers).
  void newChatMessageIncoming(const foundation::Notification& n);
  void updateLocalContent(const foundation::Notification& n);
  void updateAppointmentInfo(const foundation::Notification& n);
  void getAppointmentRateUrl(const foundation::Notification& n);
  void showCaptionView(const foundation::Notification& n);
  void showWebChatView(const foundation::Notification& n);
  void onlineOfflineChangeStatus(const foundation::Notification& n);
  void receiveVideoChangeStatus(const foundation::Notification& n);
  void audioVideoChangeStatus(const foundation::Notification& n);
  void unmuteRequest(const foundation::Notification& n);
  void meetingMemberNetStatusUpdate(const foundation::Notification& n);
  void getAppointmentMember(const foundation::Notification& n);
  void showRatePageNotification(const foundation::Notification& n);
  void netWorkUnAvaliableNotification(const foundation::Notification& n);
  void netWorkAvaliable(const foundation::Notification&) {}
  void lockAndUnlockMember(const foundation::Notification& n);
  void unlockFromBigView(const foundation::Notification& n);
  void lockClickedMember(const foundation::Notification& n);
  void meetingLockFlagUpdate(const foundation::Notification& n);
  void fullScreenShowAndHiddenNotification(const foundation::Notification& n);

  void releaseRenderView();
  bool isStartEnter() const { return isStartEnter_; }
  QMViewMemberViewController* viewMemberViewController() const {
    return viewMemberViewController_.get();
  }
  QMHubViewController* hubViewController() const { return hubViewController_.get(); }

  QMLoadingView* loadingView = nullptr;
  QMView* meetingView = nullptr;
  QMHeaderView* headerView = nullptr;
  uikit::View* rightView = nullptr;
  QMView* bottemView = nullptr;
  QMMeetingRateView* meetingRateView = nullptr;
  uikit::View* middleLine = nullptr;
  QMMeetingBigView* bigVideoView = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void setupView();
  void layoutWindowed();
  void observe();
  // The service's videoMixingFlag changes show or hide the layout switch.
  void observeVideoMixingFlag();
  void showVorlenLook();
  void fillJoiningScreen(const std::shared_ptr<QMConferenceItemModel>& detail);
  void showFullScreenPanel();
  // The full-screen frames for the root view's size now.
  void fitFullScreen();
  void hostClicked(const std::string& actionId) const;
  void showLeaveDialog(int64_t reason);
  // The leave dialog's button, also after this controller is gone:
  // windowOpen says whether its meeting window is still to be closed.
  static void acknowledgeLeave(int64_t reason, bool internal, bool windowOpen,
                               const std::shared_ptr<QMSDKMeetingEventDelegate>& delegate);
  void showRoomFullDialog();
  void netWorkUnAvaliable();
  bool isInternal() const;
  void renderActionStringForName(const std::string& name, bool isAdd);
  void checkLockTips(QMMeetingBigView* view);
  bool showHostAbsence(QMMeetingBigView* view, bool refresh);
  void bindStreamOf(const Feed& client, QMMeetingBigView* view);
  // The panel pinned to the four edges of host; the hub sized to host.
  void placePanel(QWidget* host);
  void placeHub(QWidget* host);
  void afterOnMain(double seconds, std::function<void()> block);

  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  std::shared_ptr<QMUISDKGuiConfigInternal> guiConfig_;
  HostDelegate delegate_;
  std::unique_ptr<QMViewMemberViewController> viewMemberViewController_;
  std::unique_ptr<QMHubViewController> hubViewController_;
  std::unique_ptr<QMTimer> timer_;
  std::vector<std::unique_ptr<QMTimer>> delayed_;
  bool isStartEnter_ = false;
  bool fullScreenMemberViewShow_ = false;
  bool fullScreen_ = false;
  std::string renderString_;
  std::optional<std::string> rateUrl_;
  std::shared_ptr<QMSDKMeetingEventDelegate> leaveDelegate_;
  QMLifetime lifetime_;
};

#endif  // QMWINDOW_QMMEETINGLAYOUTVIEWCONTROLLER_H
