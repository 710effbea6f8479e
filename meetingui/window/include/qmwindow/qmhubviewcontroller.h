// The tool hub: the controller of the meeting window's tool bar (its view is
// a QMMeetingHUDView). It keeps the buttons' look in step with the local
// participant, carries out each press through the conference service, the
// meeting API, the popovers and the auxiliary windows, tells the host of
// each press, and raises the bar's prompts: leaving, howling or a ringtone,
// a weak network with the camera on, the host role gained or lost, notes
// opened or closed by the host.
//
// Owner (the layout view controller): register the popovers' contents first
// (QMViewsRegisterMeetingPopovers, QMRegisterMeetingNotePopovers,
// QMParticipantsRegister), as the reaction, settings, information, dial-in,
// host-control and note popovers are reached through them. Make one hub per
// meeting window on the main thread, put view() in the bar area, call
// loadNewSettingTips and loadNewMeetingNoteTips once the meeting is entered
// (while their flags are unset), leaveAction for the window's close button
// and the layout's own leave paths, and destroy the hub before the service.
//
// It observes (object any) "STOP_SHARE_INTERNAL", "STOP_SHARE_ALREADY",
// "WhistlingNoise", "RingToneDetected", "SELF_WEAK_CLOSE_VIDEO",
// "MeetingMasterUpdate", "AudioVideoChangeNotification",
// "OnlineOfflineChangeNotification", "MeetingNoteSummaryStart",
// "MeetingNoteSummaryStop", and the service's isMaster, isSpeakerOpen,
// isShowMeetingSummaryModule and isOpenSummary changes (no first call: the
// bar keeps its first look until one changes). It posts
// "AudioVideoChangeNotification", "ShowWebChatView", "ShowCaptionView" and
// "ShowRatePage".
//
// Threads: presses are the main thread's. Notifications and meeting API
// replies may come on any thread: each handler hands its work to the main
// queue in the order they arrived before it reads a guard or touches a
// view; a member's media or presence change posted on the main thread is
// first checked to be the user's, another member's ending there. Presses
// reach the host on the dispatcher's I/O queue, except
// "hub-meetingNote-button" and onChatButtonClicked (at once).
#ifndef QMWINDOW_QMHUBVIEWCONTROLLER_H
#define QMWINDOW_QMHUBVIEWCONTROLLER_H

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "datetime/datetime.h"
#include "qmsdk/qmlifetime.h"
#include "uikit/image_view.h"
#include "uikit/view_controller.h"

class QMBundle;
class QMConferenceManagerProtocol;
class QMFeedClient;
class QMMeetingBigView;
class QMMeetingHUDView;
class QMTimer;
class QMUISDKGuiConfigInternal;
class QMPopoverContentViewController;
namespace foundation {
struct Notification;
}

// The actions the host-control gate guards, with their permission type and
// dialog keys.
enum class QMHubGated { kUnmute, kCameraOn, kShare };
struct QMHubGateRow {
  QMHubGated action;
  const char* permissionType;
  const char* hostAbsentTitle;
  const char* refusedTitle;
  const char* refusedDesc;
};
extern const QMHubGateRow kQMHubGateRows[3];
const QMHubGateRow& QMHubGateRowOf(QMHubGated action);

// The leave dialogs, chosen by the host role and the online count.
enum class QMLeaveDialog { kHostOfMany, kAlone, kMember };
QMLeaveDialog QMLeaveDialogFor(bool isMaster, size_t onlineCount);

// The rate address counts only over https: any other scheme is none.
bool QMHubRateAddressUsable(const std::optional<std::string>& address);

class QMHubViewController : public uikit::ViewController {
 public:
  using Service = std::shared_ptr<QMConferenceManagerProtocol>;
  using Delegate = std::shared_ptr<QMUISDKMeetingEventDelegate>;
  using Block = std::function<void()>;
  static constexpr const char* kNibName = "QMHubViewController";
  static constexpr double kHowlingPromptSeconds = 120;
  static constexpr double kMinWindowDelaySeconds = 1.0;
  static constexpr double kMasterTipsSeconds = 5.0;

  // Keeps the service, the main video view (its timer stops on leave), the
  // interface options and the host delegate; copies the full-screen exit
  // handler; wires the reaction popover and starts observing.
  QMHubViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle,
                      Service conferenceManager, QMMeetingBigView* bigView,
                      std::shared_ptr<QMUISDKGuiConfigInternal> uiConfig, Delegate delegate,
                      Block exitFullScreenHandle);
  ~QMHubViewController() override;

  QMMeetingHUDView* hudView() const { return hudView_; }
  uikit::ImageView* logoBanner() const { return logoBanner_; }
  const Delegate& delegate() const { return delegate_; }
  void setDelegate(Delegate delegate) { delegate_ = std::move(delegate); }
  bool showRate() const { return showRate_; }

  // Presses (main thread). muteButtonPressed also serves the howling prompt.
  // A press on the microphone or camera the computer lacks changes nothing
  // and shows the notice that says so (the microphone's tells the host
  // nothing either).
  void muteButtonPressed();
  void videoButtonPressed();
  void speakerButtonPressed();
  void interactionButtonPressed();
  void chatButtonPressed();
  void settingButtonPressed();
  // The settings popover at sender, the button pressed.
  void settingButtonPressed(QWidget* sender);
  void meetingInfoButtonPressed();
  void meetingControlButtonPressed();
  void phoneEnterButtonPressed();
  void moreButtonPressed();
  void captionViewButtonPressed();
  void shareButtonPressed();
  void leaveMeetingButtonPressed();
  // The layout's leave: the leave button without a press.
  void leaveAction() { leaveMeetingButtonPressed(); }

  // The look of the speaker (open or closed), with its toast and record.
  void showSpeakerStatue(bool open);
  // The microphone and camera look, when feed is the local one: the own
  // media as the service answers it (localMedia), not the server's echo.
  void changeButtonStatusInternal(const std::shared_ptr<QMFeedClient>& feed);
  void loadNewSettingTips();
  void loadNewMeetingNoteTips();
  // Share steps.
  void stopShareAction();
  void closeShareWindow();
  // Leaving: userInitiated when the user asked.
  void leaveRoom(bool userInitiated);
  bool meetingHasMaster() const;

  // The prompts' state, for the owner's checks.
  bool whistlingNoiseDialogIsShow() const { return whistlingNoiseDialogIsShow_; }
  bool selfCloseVideoDialogIsShow() const { return selfCloseVideoDialogIsShow_; }
  bool selfLeaveRoomDialogIsShow() const { return selfLeaveRoomDialogIsShow_; }
  // Once leaveRoom ran, every press and prompt is logged and does nothing:
  // the service has torn the meeting down.
  bool hasLeft() const { return hasLeft_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void setupView();
  void awakeFromNib();
  void connectButtons();
  void startObserverValue();
  void observe();
  // feed is the service's publisher, the local user. Main thread.
  bool isPublisher(const std::shared_ptr<QMFeedClient>& feed) const;
  void tellHost(const char* actionId);
  // True (and a log line) once the hub has left.
  bool leaving(const char* what) const;
  void showPopover(QMPopoverContentViewController* content, QWidget* anchor);
  // The host-control gate: action runs at once, after a granted check
  // (onMain: on the main queue, else on the reply's thread), or not at all.
  // True when it ran at once.
  bool gate(QMHubGated which, Block action, bool onMain);
  void dialog(const std::string& title, const std::optional<std::string>& desc,
              const std::optional<std::string>& first, Block firstBlock,
              const std::optional<std::string>& second = std::nullopt, Block secondBlock = nullptr);
  void setShareLabel(const char* key);
  void shareAction();
  void shareInternalFunction();
  void minWindow();
  void leaveAsHost();
  void finishForEveryone();
  void finishReport(int64_t code);
  void openRatePage();
  void howlingInternalFunction(const std::string& text);
  void showWhistlingNoiseDialogWithTitle(const std::string& text);
  void selfWeakCloseVideo();
  void meetingMasterUpdate(const std::optional<std::string>& uuid, std::optional<bool> isAdd);
  void closeNewMasterTips();
  void meetingNoteAction(std::optional<bool> start);
  void showMeetingNoteActionInternalWithMessage(const std::string& message);
  void masterChanged(bool isMaster);
  void summaryModuleChanged(bool shown);
  void openSummaryChanged(bool open);
  QWidget* windowWidget() const;

  Service conferenceManager_;
  QPointer<QMMeetingBigView> bigVideoView_;
  std::shared_ptr<QMUISDKGuiConfigInternal> guiConfig_;
  Delegate delegate_;
  QMMeetingHUDView* hudView_ = nullptr;
  uikit::ImageView* logoBanner_ = nullptr;
  QMPopoverContentViewController* meetingInteractionViewController_ = nullptr;
  Block exitFullScreenHandler_;
  bool whistlingNoiseDialogIsShow_ = false;
  bool selfCloseVideoDialogIsShow_ = false;
  bool selfLeaveRoomDialogIsShow_ = false;
  bool showRate_ = false;
  bool hasLeft_ = false;
  std::optional<datetime::Date> show5003ErrorTime_;
  std::unique_ptr<QMTimer> minWindowTimer_;
  std::unique_ptr<QMTimer> masterTipsTimer_;
  QMLifetime lifetime_;
};

#endif  // QMWINDOW_QMHUBVIEWCONTROLLER_H
