// The tool hub's flows through dialogs and auxiliary windows: sharing,
// leaving and the prompts.
#include <QWidget>

#include "../views/qmwindowviews_internal.h"
#include "datetime/datetime.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmhub_internal.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmmeetingnotepopovers.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmviewshost.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "qmwindow/qmhubviewcontroller.h"
#include "qmwindow/qmmeetingbigview.h"
#include "qmwindow/qmmeetinghudview.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"
#include "qmwindow/qmuisdkhostevents.h"
#include "uikit/window.h"

using qmhub::kHubModule;
using qmhub::text;

// ---- Share.

void QMHubViewController::setShareLabel(const char* key) {
  // The argument is a text key, not the text. 0.6 is the strength masterChanged gives to an
  // available control, against 0.2 for a disabled one.
  if (hudView_ != nullptr) QMHubLabelLook(hudView_->deskShareButtonLabel, text(key), 0.6);
}

void QMHubViewController::shareButtonPressed() {
  if (leaving("shareButtonPressed")) return;
  if (hudView_ != nullptr) hudView_->desktopShareBackView->mouseClick();
  // Three cases: nobody shares, so the own share starts; the own share runs, so the press stops
  // it; another member shares, so the own share takes over.
  const auto shared = conferenceManager_->sharedFeed();
  if (shared == nullptr) {
    shareAction();
  } else if (shared->isPublisher) {
    stopShareAction();
  } else {
    if (!conferenceManager_->isVorlenMeeting()) conferenceManager_->closeClient(shared);
    shareAction();
  }
  tellHost(QMUISDKActionId(QMUISDKAction::kHubShare));
}

void QMHubViewController::shareAction() {
  // The share starts on the main queue, also when the gate lets it at once.
  gate(
      QMHubGated::kShare, [this] { QMQueueOnMain(lifetime_, [this] { shareInternalFunction(); }); },
      true);
}

// Runs on a later turn of the main queue, perhaps after a permission reply, so leaving is checked
// again here although the press has checked it already.
void QMHubViewController::shareInternalFunction() {
  if (leaving("shareInternalFunction")) return;
  // Without the right to record the screen nothing has changed yet: the label still offers sharing
  // and the window stays where it is.
  if (!conferenceManager_->isValidToVisitScreenRecording()) {
    conferenceManager_->services().showScreenRecordingDialog();
    return;
  }
  const auto publisher = conferenceManager_->publisher();
  conferenceManager_->services().showShareNotifyWindowWithDisplayName(
      publisher ? publisher->qenName() : std::string());
  conferenceManager_->desktopShare();
  setShareLabel("STOP_SHARE_HUB");
  QWidget* window = windowWidget();
  // A full-screen window first leaves full screen and is minimized only when the timer fires. The
  // timer is a member, so it outlives this call and the destructor can drop it.
  if (window != nullptr && mn_isFullScreen(*window)) {
    if (exitFullScreenHandler_) exitFullScreenHandler_();
    minWindowTimer_ = std::make_unique<QMTimer>(kMinWindowDelaySeconds, false,
                                                lifetime_.guard([this] { minWindow(); }));
    minWindowTimer_->startTimer();
  } else {
    minWindow();
  }
}

// Reached at once or from the timer. The window is looked up again each time, as it can change or
// go while the timer runs.
void QMHubViewController::minWindow() {
  if (QWidget* window = windowWidget()) window->showMinimized();
}

void QMHubViewController::stopShareAction() {
  const auto shared = conferenceManager_->sharedFeed();
  // The call also comes from the StopShareInternal notification, when the shared feed may be
  // another member's or gone. Only an own share is stopped; the notice window and the label are
  // reset in either case.
  if (shared != nullptr && shared->isPublisher) conferenceManager_->stopShare();
  closeShareWindow();
  setShareLabel("Share_Tips");
}

// Undoes what shareInternalFunction did to the screen without touching the share itself, so
// StopShareAlready can call it when the share has already ended. Only a minimized window is
// brought back; one the user has restored stays as it is.
void QMHubViewController::closeShareWindow() {
  conferenceManager_->services().closeShareNotifyWindow();
  setShareLabel("Share_Tips");
  QWidget* window = windowWidget();
  if (window != nullptr && window->isMinimized()) window->showNormal();
}

// ---- Leave.

void QMHubViewController::leaveMeetingButtonPressed() {
  if (leaving("leaveMeetingButtonPressed")) return;
  tellHost(QMUISDKActionId(QMUISDKAction::kHubLeave));
  // One leave dialog at a time. A second press is still told to the host but opens nothing until a
  // button has lifted the guard.
  if (selfLeaveRoomDialogIsShow_) return;
  selfLeaveRoomDialogIsShow_ = true;
  if (hudView_ != nullptr) hudView_->exitBackView->mouseClick();
  const size_t online = conferenceManager_->participantsWithOnline(true).size();
  // The buttons hold their own copy of the handle: reading lifetime_ through this would already be
  // wrong if the hub were gone.
  const QMLifetimeHandle life = lifetime_;
  // Every button first closes the guard; the hub may be gone by the press.
  auto button = [this, life](Block then) {
    return [this, life, then = std::move(then)] {
      if (!life.alive()) return;
      selfLeaveRoomDialogIsShow_ = false;
      // Cancel passes nullptr, so it lifts the guard and does nothing else.
      if (then) then();
    };
  };
  // Needs no lifetime check of its own, as it only runs inside button(), which has made one.
  auto leave = [this] {
    leaveRoom(true);
    finishReport(0);
  };
  auto& services = conferenceManager_->services();
  switch (QMLeaveDialogFor(conferenceManager_->isMaster(), online)) {
    case QMLeaveDialog::kHostOfMany:
      // Titles and blocks pair up in order: exit runs leaveAsHost, finish runs finishForEveryone,
      // and the third block only lifts the guard.
      services.showToastDialogWithTitle(
          text("LEAVE_ROOM_TOAST_DIALOG"), text("LEAVE_ROOM_TOAST_DIALOG_DESC"),
          text("LEAVE_ROOM_TOAST_EXIT_MEETING"), std::nullopt,
          text("LEAVE_ROOM_TOAST_FINISH_MEETING"), qmwindow::hex("#1F3858", 0.3),
          qmwindow::hex("#FFFFFF", 1.0), qmwindow::hex("#1F3858", 0.6), true,
          button([this] { leaveAsHost(); }), button([this] { finishForEveryone(); }),
          button(nullptr));
      break;
    case QMLeaveDialog::kAlone:
      dialog(text("LEAVE_ROOM_SELF_TOAST_DIALOG"), text("LEAVE_ROOM_SELF_TOAST_DIALOG_DESC"),
             text("LEAVE_ROOM_TOAST_FINISH_MEETING_SELF"), button(leave), text("CANCEL"),
             button(nullptr));
      break;
    case QMLeaveDialog::kMember:
      dialog(text("LEAVE_ROOM_OTHER_TOAST_DIALOG"), text("LEAVE_ROOM_OTHER_TOAST_DESC"),
             text("LEAVE_ROOM_TOAST_EXIT_MEETING"), button(leave), text("CANCEL"), button(nullptr));
      break;
  }
}

void QMHubViewController::leaveAsHost() {
  const auto config = conferenceManager_->meetingConfig();
  // While host control is open, a host may go only if another host is online. Otherwise the dialog
  // explains this and the hub stays in the meeting; the guard is already lifted, so leave can be
  // pressed again.
  if (config != nullptr && config->isMeetingHostOpen() && !meetingHasMaster()) {
    dialog(text("MSATER_IN_MEETING_SHOULD_TRANSFER_HOST_TITLE"),
           text("MSATER_IN_MEETING_SHOULD_TRANSFER_HOST_DESC"), text("CONFIRM_OK"), nullptr);
    return;
  }
  leaveRoom(true);
  finishReport(0);
}

void QMHubViewController::finishForEveryone() {
  const auto config = conferenceManager_->meetingConfig();
  const auto api = conferenceManager_->meetingApi();
  if (config == nullptr || api == nullptr || !config->appointmentId() ||
      config->appointmentId()->empty()) {
    // Nothing would be sent: leave as anyone would.
    QMSDKLogging(kQMSDKLogLevelInfo, kHubModule, "finish without an appointment id: leaving");
    leaveRoom(true);
    finishReport(0);
    return;
  }
  conferenceManager_->startLeavingBySelf();
  const QMLifetimeHandle life = lifetime_;
  // Both replies leave the room, so a failed request can't hold the user in the meeting. They
  // differ in the code reported: 8 after a success, 0 after a failure. The replies move to the
  // main queue, where a hub that has ended drops them.
  api->finishAppointmentWithConfig(
      config.get(),
      [this, life](const std::optional<nlohmann::json>&) {
        QMQueueOnMain(life, [this] {
          leaveRoom(true);
          finishReport(8);
        });
      },
      [this, life](const std::optional<std::string>&, const std::optional<std::string>&) {
        QMQueueOnMain(life, [this] {
          leaveRoom(true);
          finishReport(0);
        });
      });
}

// Nothing is reported for an internal meeting or when the rate page takes over. showRate_ was
// fixed in the constructor, so the answer doesn't depend on what leaveRoom has just done.
void QMHubViewController::finishReport(int64_t code) {
  const auto config = conferenceManager_->meetingConfig();
  if ((config != nullptr && config->isQenInternal()) || showRate_) return;
  if (const auto delegate = conferenceManager_->delegate()) {
    delegate->onMeetingFinish(code, std::nullopt);
  }
}

bool QMHubViewController::meetingHasMaster() const {
  const nlohmann::json list = conferenceManager_->masterMemberList();
  if (!list.is_array()) return false;
  for (const auto& entry : list) {
    if (!entry.is_object()) continue;
    const auto uuid = entry.find("memberUUID");
    if (uuid == entry.end() || !uuid->is_string()) continue;
    const auto feed = conferenceManager_->clientWithUUID(uuid->get<std::string>());
    // The local user is the one leaving and doesn't count, nor does a host who is offline. A list
    // of the own uuid and one offline member therefore gives false. Entries of another shape are
    // skipped, not treated as errors.
    if (feed != nullptr && feed->isOnline() && !feed->isPublisher) return true;
  }
  return false;
}

void QMHubViewController::leaveRoom(bool userInitiated) {
  if (leaving("leaveRoom")) return;
  // Set before the service leaves, so a press or queued turn that comes from then on stops at
  // leaving(), and a second leaveRoom does nothing.
  hasLeft_ = true;
  if (userInitiated) QMViewsCommitAction({{"value", "leaveRoom"}, {"cause", "User Click Leave"}});
  conferenceManager_->leave();
  if (bigVideoView_) bigVideoView_->stopTimer();
  const auto config = conferenceManager_->meetingConfig();
  if (config != nullptr && config->isQenInternal()) {
    // An internal meeting shows the rate page only if the service wants it and the user wasn't the
    // only one to enter. If not, the application closes, but only when the user chose to leave.
    if (conferenceManager_->isShowRate() && !conferenceManager_->stage().isOnlyPersonEnterRoom) {
      openRatePage();
    } else if (userInitiated) {
      QMHostUtils::closeApp();
    }
    return;
  }
  if (guiConfig_ != nullptr && QMHubRateAddressUsable(guiConfig_->meetingRateUrl())) {
    openRatePage();
  }
}

void QMHubViewController::openRatePage() {
  // The full-screen window is closed before the notification goes out; the page itself is opened
  // by whoever observes it.
  QMWindowManager::sharedInstance()->closeFullScreenShowHiddenWindow();
  qmnotify::post<qmnotify::ShowRatePage>();
}

// ---- Prompts.

void QMHubViewController::howlingInternalFunction(const std::string& title) {
  if (leaving("howlingInternalFunction")) return;
  // A howl is a loop from speaker to microphone, so with either of them off there is nothing to
  // warn about.
  const auto publisher = conferenceManager_->publisher();
  if (publisher == nullptr || !publisher->audioEnabled() ||
      !conferenceManager_->audioVideo().isSpeakerOpen) {
    return;
  }
  if (whistlingNoiseDialogIsShow_) {
    QMLogInfo(kHubModule, "whistlingNoise Dialog is show now");
    return;
  }
  const datetime::Date now = datetime::now();
  // The time is that of the last prompt shown, and howling and ringtone share it: one of them
  // keeps the other quiet for kHowlingPromptSeconds. A warning that is turned away doesn't move
  // it, so repeated warnings can't postpone the next prompt forever.
  if (show5003ErrorTime_ && now - *show5003ErrorTime_ < kHowlingPromptSeconds) return;
  show5003ErrorTime_ = now;
  showWhistlingNoiseDialogWithTitle(title);
}

void QMHubViewController::showWhistlingNoiseDialogWithTitle(const std::string& title) {
  QMLogInfo(kHubModule, "show Whistling Noise Dialog");
  whistlingNoiseDialogIsShow_ = true;
  const QMLifetimeHandle life = lifetime_;
  dialog(
      title, std::nullopt, text("CONFIRM_YES"),
      [this, life] {
        if (!life.alive()) return;
        const auto publisher = conferenceManager_->publisher();
        // muteButtonPressed is a switch, not a mute. If the user has muted while the dialog was
        // open, pressing it here would turn the microphone on again.
        if (publisher != nullptr && publisher->audioEnabled()) muteButtonPressed();
        conferenceManager_->switchSpeaker(false);
        whistlingNoiseDialogIsShow_ = false;
      },
      text("CONFIRM_NO"), life.guard([this] { whistlingNoiseDialogIsShow_ = false; }));
}

void QMHubViewController::selfWeakCloseVideo() {
  if (leaving("selfWeakCloseVideo")) return;
  // The warning can repeat while the dialog is open; the flag keeps it to one, and either button
  // clears it.
  if (selfCloseVideoDialogIsShow_) return;
  selfCloseVideoDialogIsShow_ = true;
  const QMLifetimeHandle life = lifetime_;
  dialog(
      text("SELF_WEAK_CLOSE_VIDEO"), std::nullopt, text("Close_Video_Tips"),
      [this, life] {
        if (!life.alive()) return;
        selfCloseVideoDialogIsShow_ = false;
        // Turning the camera off needs no permission, so this goes to the feed directly and not
        // through gate().
        if (const auto publisher = conferenceManager_->publisher())
          publisher->muteVideo(true, true);
      },
      text("Ignore_tips"), life.guard([this] { selfCloseVideoDialogIsShow_ = false; }));
}

void QMHubViewController::meetingMasterUpdate(const std::optional<std::string>& uuid,
                                              std::optional<bool> isAdd) {
  if (!uuid) {
    QMSDKLogging(kQMSDKLogLevelInfo, kHubModule, "host change without a member uuid");
    return;
  }
  const auto feed = conferenceManager_->clientWithUUID(uuid);
  if (feed == nullptr) {
    QMSDKLogging(kQMSDKLogLevelInfo, kHubModule, "host change for an unknown member");
    return;
  }
  if (!isAdd) {
    QMSDKLogging(kQMSDKLogLevelInfo, kHubModule, "host change without an isAdd number");
    return;
  }
  if (*isAdd) {
    // Another member's new role is only announced. The own one gets a popover at the control
    // button, which needs a bar that is in a window.
    if (!feed->isPublisher) {
      conferenceManager_->services().generateMeetingMasterChange(feed);
      return;
    }
    auto* tips = QMPopoverViewManager::sharedInstance()->meetingHostChangeTipsViewController();
    if (tips == nullptr || tips->currentPopover() == nullptr || hudView_ == nullptr ||
        uikit::windowOf(hudView_) == nullptr) {
      return;
    }
    showPopover(tips, hudView_->meetingControlButton);
    // The tip closes by itself. A further change replaces this timer, so the countdown starts
    // anew.
    masterTipsTimer_ = std::make_unique<QMTimer>(kMasterTipsSeconds, false,
                                                 lifetime_.guard([this] { closeNewMasterTips(); }));
    masterTipsTimer_->startTimer();
  } else if (feed->isPublisher) {
    dialog(text("MASTER_CYCLE_FOR_SELF"), std::nullopt, text("CONFIRM_OK"), nullptr);
  }
}

void QMHubViewController::closeNewMasterTips() {
  auto* tips = QMPopoverViewManager::sharedInstance()->meetingHostChangeTipsViewController();
  if (tips != nullptr && tips->currentPopover() != nullptr) tips->currentPopover()->close();
}

void QMHubViewController::meetingNoteAction(std::optional<bool> start) {
  if (!start) return;
  showMeetingNoteActionInternalWithMessage(
      text(*start ? "NOTE_OPEN_BY_MASTER" : "NOTE_CLOSE_BY_MASTER"));
}

void QMHubViewController::showMeetingNoteActionInternalWithMessage(const std::string& message) {
  // The popover is shared, so its message is set before it is shown; otherwise it would still
  // carry the text of the previous notice.
  auto* content = QMPopoverViewManager::sharedInstance()->meetingNoteActionViewController();
  if (auto* action = dynamic_cast<QMMeetingNoteActionViewController*>(content)) {
    action->setMessage(message);
  }
  if (hudView_ != nullptr) showPopover(content, hudView_->captionViewButton);
}
