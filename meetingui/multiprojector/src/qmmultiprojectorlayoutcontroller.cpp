/*
 * Keeps a multi-projector viewer window in step with its conference service and takes it through
 * its exits. Notifications hop to the main thread, where handlers read the service, update the
 * title or video state and tell the window through optional hooks. Exits share one pattern: mark
 * the service as ending, report to the server or the log, then hand over to the shared ending
 * object, which does the leaving and closing. Service state decides how much each exit reports, so
 * an exit already under way is not reported twice by the paths that check it.
 */
#include "qmmultiprojector/qmmultiprojectorlayoutcontroller.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "foundation/notification.h"
#include "qmconference/qmconferenceitemmodel.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmmultiprojector/qmmultiprojectorending.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmutility.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmwindowmanager.h"

namespace {

using Controller = QMMultiProjectorLayoutViewController;
constexpr const char* kLog = Controller::kLog;

std::string text(const char* key) { return QMBundleText(key); }
void action(const char* name) { QMMessageMode::sharedInstance().actionLog(name); }

// Both languages travel in one object, so the text is not picked from the bundle here.
nlohmann::json sleepMessage() {
  return {{"errorMsgEn", "The screen has been ended due to system hibernation or screen lock"},
          {"errorMsgZh", "系统挂起或者锁屏，投屏退出。"}};
}

// Binding on each access means the shared ending holds this controller's service before a leave or
// close is asked of it. Callers such as closeAbusolate pass service_ without a null check, so a
// null service is bound as well.
QMMultiProjectorEnding& ending(const std::shared_ptr<QMConferenceManagerProtocol>& service) {
  QMMultiProjectorEnding& one = QMMultiProjectorEnding::shared();
  one.bind(service);
  return one;
}

}  // namespace

std::shared_ptr<Controller> Controller::create(
    std::shared_ptr<QMConferenceManagerProtocol> service) {
  // Setup takes two steps because weak_from_this() yields nothing usable until a shared_ptr owns
  // the object. The data source and the observers therefore wait until construction is over; doing
  // either in the constructor would leave the main-thread hops without a live handle.
  std::shared_ptr<Controller> controller(new Controller(std::move(service)));
  if (controller->service_) controller->service_->setDataSource(controller);
  controller->observe();
  return controller;
}

Controller::QMMultiProjectorLayoutViewController(
    std::shared_ptr<QMConferenceManagerProtocol> service)
    : service_(std::move(service)) {}

Controller::~QMMultiProjectorLayoutViewController() {
  // The registered callbacks hold a raw this, so they go first. The timers are stopped after that,
  // each of them possibly never created.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  if (timer_) timer_->stopTimer();
  if (dialogClose_) dialogClose_->stopTimer();
  if (hideWindow_) hideWindow_->stopTimer();
}

void Controller::observe() {
  // Turns a member function into a notification callback. The callback runs wherever the notice is
  // posted and only queues the handler; the weak handle is taken at that moment, not at
  // registration.
  auto hop = [this](void (Controller::*handler)()) {
    return [this, handler] {
      QMOnMain(weak_from_this(), [this, handler] { (this->*handler)(); });
    };
  };
  qmnotify::observe<qmnotify::DesktopSharing>(this, hop(&Controller::willDesktopShareAction));
  qmnotify::observe<qmnotify::StopShareFromJS>(this, hop(&Controller::stopShareFromJs));
  qmnotify::observe<qmnotify::SystemWillSleep>(this, hop(&Controller::systemWillSleep));
  qmnotify::observe<qmnotify::GetAppointmentDetail>(this, hop(&Controller::updateAppointmentInfo));
  qmnotify::observeEach<qmnotify::OpenAudioMeetingForMultiProjector,
                        qmnotify::OnlineOfflineChangeNotification>(
      this, hop(&Controller::showWindowTitle));
}

bool Controller::isSender() const { return service_ && service_->isEnterMultiProjectorFromSender(); }

// No service and no shared feed both count as not sharing, so leaveRoomWithReason then takes the
// watcher's branch.
bool Controller::isSharingSelf() const {
  if (!service_) return false;
  auto shared = service_->sharedFeed();
  return shared && shared->isPublisher;
}

// ---- Title.

void Controller::showWindowTitle() {
  if (!service_) return;
  const bool shared = service_->sharedFeed() != nullptr;
  const size_t listeners = service_->audioOnlineMembersForMultiProjectorWithSelf(true).size();
  // The title is worked out afresh from the audio state, the presence of a share, the listener
  // count and the meeting name, so callers need not say what changed. It is stored even when no
  // title hook is set.
  title_ =
      QMMultiProjectorTitle(service_->multiProjector().isOpenAudioMeetingForMultiProjector, shared,
                            listeners, mprojectorTitle_, text("MULTIPROJECTOR_WAIT_FOR_SHARE"),
                            text("MULTIPROJECTOR_AUDIO_MEETING_IS_OPEN"));
  if (hooks_.title) hooks_.title(title_);
}

void Controller::updateAppointmentInfo() {
  // The service posts the detail without user info; it keeps the model.
  auto detail = service_ ? service_->detailAppointment() : nullptr;
  if (!detail) {
    QMLogWarn(kLog, "appointment detail notice without a detail");
    return;
  }
  // An empty name leaves the earlier mprojectorTitle_ in place instead of blanking the title.
  if (!StringUtils::isNotEmpty(detail->appointmentName)) {
    QMLogWarn(kLog, "appointment detail without a name");
    return;
  }
  mprojectorTitle_ = detail->appointmentName;
  showWindowTitle();
}

// ---- Rendering.

void Controller::clientRendererViewOnMainScreen(const Feed& feed) {
  // The block captures its own copy of the feed handle, because the caller's reference may be gone
  // by the time it runs.
  QMOnMain(weak_from_this(), [this, feed] { clientRendererForView(feed); });
}

void Controller::updateRendererViewContent(const Feed& feed) {
  QMOnMain(weak_from_this(), [this, feed] { clientRendererForView(feed); });
}

Controller::RenderView Controller::rendererViewForClient(const std::string&) { return rendererView_; }

// Settles on one of three pictures: own feed, renderer hidden; another's feed with live video,
// renderer shown; another's feed without video, renderer hidden and the no-share view back. Each
// path sets the flags first and calls changed() afterwards, so the hook sees a complete state.
void Controller::clientRendererForView(const Feed& feed) {
  if (!feed) {
    QMLogWarn(kLog, "rendering rule without a feed");
    return;
  }
  auto shared = service_ ? service_->sharedFeed() : nullptr;
  auto changed = [this] {
    if (hooks_.videoChanged) hooks_.videoChanged();
  };
  if (feed->isPublisher) {
    // This computer's own screen is never played back to it.
    video_.client = feed;
    video_.rendererHidden = true;
    video_.blackBackground = false;
    // Someone else is sharing although the rule names the own feed: the background turns black and
    // noPersonShareHidden keeps its previous value.
    if (shared && !shared->isPublisher) {
      video_.blackBackground = true;
      changed();
      showWindowTitle();
      return;
    }
    // A share that reaches this line is the own one, since the branch above returned for others.
    // With no share at all the value is false and the no-share view appears.
    video_.noPersonShareHidden = shared != nullptr;
  } else {
    video_.blackBackground = true;
    video_.rendererHidden = false;
    video_.noPersonShareHidden = true;
    // The renderer must come off the old feed before video_.client is overwritten, as the old feed
    // can't be reached from here afterwards. Going from uuid "a" to "b" detaches and clears the
    // flag; a second call for "a" keeps the attachment, and the flag stops a double addRenderer.
    if (video_.client && video_.client->uuid != feed->uuid && video_.isVideoRenderer) {
      video_.client->removeRenderer(rendererView_);
      video_.isVideoRenderer = false;
    }
    video_.client = feed;
    if (feed->mediaStream() && feed->videoEnabled()) {
      // Attaching waits for RTC media. Without it the view is still shown and isVideoRenderer
      // stays false, so a later call for the same feed can attach.
      if (!video_.isVideoRenderer && feed->hasRTCMedia()) {
        feed->addRenderer(rendererView_);
        video_.isVideoRenderer = true;
      }
      changed();
      showWindowTitle();
      return;
    }
    // No stream, or video switched off: the three flags set at the top of this branch are
    // reversed. The renderer's attachment is left alone, so video that resumes on the same feed
    // needs no new addRenderer.
    video_.noPersonShareHidden = false;
    video_.rendererHidden = true;
    video_.blackBackground = false;
  }
  changed();
  showWindowTitle();
}

// ---- Entering and the busy rooms.

void Controller::enterRoomSuccess() {
  QMLogInfo(kLog, "enterRoom success");
  QMOnMain(weak_from_this(), [this] {
    if (hooks_.contentShown) hooks_.contentShown();
    if (hooks_.startMProjectorForSender) hooks_.startMProjectorForSender();
    // Only the sender looks for rooms that did not receive the projection, and only after the
    // content and projector hooks have run.
    if (isSender()) checkForNotReceiveMember();
  });
}

void Controller::checkForNotReceiveMember() {
  auto api = service_ ? service_->meetingApi() : nullptr;
  if (!api) return;
  std::weak_ptr<Controller> weak = weak_from_this();
  api->getStartMultiScreenRoomStatusWithAppointmentId(
      service_->appointmentId(),
      [weak](const std::optional<nlohmann::json>& data) {
        // The reply may arrive after the window is gone, so the controller is locked for the
        // length of the callback and the reply is dropped if that fails.
        auto self = weak.lock();
        if (!self) return;
        const auto entries = QMRoomStatusEntriesFromReply(data);
        if (!entries.empty()) self->notRecvMember(entries);
        QMLogInfo(kLog, "getStartMultiScreenRoomStatus: %zu entries", entries.size());
      },
      [](const std::optional<std::string>& code, const std::optional<std::string>& message) {
        QMLogWarn(kLog, "getStartMultiScreenRoomStatus failed with %s %s", code.value_or("").c_str(),
                  message.value_or("").c_str());
      });
}

void Controller::notRecvMember(const std::vector<QMRoomStatusEntry>& entries) {
  if (!service_) return;
  // The statuses are applied to the service first and the resulting feeds are what the dialog
  // lists. Entries that lead to no feed open no dialog.
  const auto feeds = QMApplyRoomStatuses(*service_, entries);
  if (feeds.empty()) return;
  QMWindowManager::sharedInstance()->showMultiProjectorConfirmDialogWithManager(service_, feeds, false,
                                                                               true, false);
}

// ---- Full screen.

void Controller::fullscreenButtonPressed() {
  action("viewer-fullscreen-button");
  // The window's own answer wins over fullScreen_, which serves only when no hook is set. The
  // state is read before the toggle, so full means the state being left.
  const bool full = hooks_.isFullScreen ? hooks_.isFullScreen() : fullScreen_;
  fullScreen_ = !full;
  if (hooks_.toggleFullScreen) hooks_.toggleFullScreen();
  // Going on here would change the view and post the notice a second time, since exitFullScreen
  // does both. Entering, with full false, runs through to the end.
  if (full) return;  // leaving: the window's exit runs exitFullScreen
  if (hooks_.changeViewForFullScreen) hooks_.changeViewForFullScreen(true);
  if (service_ && QMToastManager::sharedInstance())
    QMToastManager::sharedInstance()->generateEscMessage(service_->publisher());
  qmnotify::post<qmnotify::ViewDidEnterScreenMode>(this);
}

void Controller::exitFullScreen() {
  fullScreen_ = false;
  // A hide still pending from full screen is dropped along with the mode.
  stopRightHiddenTimer();
  if (hooks_.changeViewForFullScreen) hooks_.changeViewForFullScreen(false);
  qmnotify::post<qmnotify::ViewDidEnterScreenMode>(this);
}

void Controller::willDesktopShareAction() {
  const bool full = hooks_.isFullScreen ? hooks_.isFullScreen() : fullScreen_;
  if (!full) return;
  // Full screen is certain at this point, so the button's toggle acts as leaving. It also logs the
  // button action, as a real press would.
  fullscreenButtonPressed();
  std::weak_ptr<Controller> weak = weak_from_this();
  if (hideWindow_) hideWindow_->stopTimer();
  // The window is hidden only after a delay that follows the exit from full screen. An earlier
  // pending hide was stopped above, so repeated share notices push the moment back and leave one
  // hide due.
  hideWindow_ = std::make_unique<QMTimer>(kQMMultiProjectorHideAfterShare, false, [weak] {
    auto self = weak.lock();
    if (self && self->hooks_.hideWindow) self->hooks_.hideWindow();
  });
  hideWindow_->startTimer();
}

void Controller::mouseEnterForFullScreen() {
  const bool full = hooks_.isFullScreen ? hooks_.isFullScreen() : fullScreen_;
  if (!full) return;
  // The pending hide is cancelled before the hub is shown; otherwise it could vanish while the
  // mouse is over it.
  stopRightHiddenTimer();
  if (hooks_.hubShown) hooks_.hubShown(true);
  qmnotify::post<qmnotify::HubAndRightViewsShow>(this);
}

void Controller::mouseExitForScreen() {
  // The mode is tested inside the block, so a switch out of full screen made before the block runs
  // is respected.
  QMOnMain(weak_from_this(), [this] {
    const bool full = hooks_.isFullScreen ? hooks_.isFullScreen() : fullScreen_;
    if (!full) return;
    stopRightHiddenTimer();
    startRightHiddenTimer();
  });
}

void Controller::startRightHiddenTimer() {
  stopRightHiddenTimer();
  std::weak_ptr<Controller> weak = weak_from_this();
  timer_ = std::make_unique<QMTimer>(kQMMultiProjectorHubHideDelay, false, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Tested again when the timer fires, because full screen may have ended during the delay.
    // Outside it the hub is left as it is.
    const bool full = self->hooks_.isFullScreen ? self->hooks_.isFullScreen() : self->fullScreen_;
    if (full && self->hooks_.hubShown) self->hooks_.hubShown(false);
  });
  timer_->startTimer();
}

void Controller::stopRightHiddenTimer() {
  if (!timer_) return;
  timer_->stopTimer();
  // Dropped on the main queue's next turn: this may run inside its block.
  std::shared_ptr<QMTimer> old(timer_.release());
  QMPerformBlockOnMainThread([old] {});
}

void Controller::memberButtonPressed() {
  action("viewer-member-button");
  if (hooks_.toggleMemberList) hooks_.toggleMemberList();
}

void Controller::changeMemberCountLabel(int count) {
  QMOnMain(weak_from_this(), [this, count] {
    if (hooks_.memberCount) hooks_.memberCount(count);
  });
}

// ---- Endings.

void Controller::sendProjectionEndReport() {
  // Nothing waits for this report: both replies only write a log line, and the exit goes on
  // whatever the outcome.
  auto api = service_ ? service_->meetingApi() : nullptr;
  if (!api) return;
  api->notifyItMonitorForMultiProjectorWithType(
      "2", service_->multiProjector().projectId, service_->appointmentId(), "1",
      [](const std::optional<nlohmann::json>&) {
        QMLogInfo(kLog, "notify itmonitor projector end success");
      },
      [](const std::optional<std::string>&, const std::optional<std::string>&) {
        QMLogInfo(kLog, "notify itmonitor projector end failed");
      });
}

// Runs done after success and failure alike, so an exit never hangs on a refused request. Without
// an api, done runs before this method returns; an empty done is allowed and means the caller does
// not wait.
void Controller::sendWatcherStatus(const char* success, const char* failure,
                                   std::function<void()> done) {
  auto api = service_ ? service_->meetingApi() : nullptr;
  if (!api) {
    if (done) done();
    return;
  }
  auto publisher = service_->publisher();
  std::weak_ptr<Controller> weak = weak_from_this();
  auto finish = [weak, done](const std::string& line) {
    QMLogInfo(kLog, "%s", line.c_str());
    // The callbacks passed as done capture a raw this, so they are skipped once the controller is
    // gone. The log line is written either way.
    if (done && weak.lock()) done();
  };
  api->notifyMultiScreenWithAppointmentId(
      service_->appointmentId(), publisher ? std::optional<std::string>(publisher->uuid) : std::nullopt,
      int64_t(4), [finish, s = std::string(success)](const std::optional<nlohmann::json>&) { finish(s); },
      [finish, f = std::string(failure)](const std::optional<std::string>&,
                                         const std::optional<std::string>&) { finish(f); });
}

// Unlike sendWatcherStatus, this needs a non-empty done, which is called without a test. With no
// members or no api it runs at once, otherwise after the reply, so code following the call can't
// assume the room has or hasn't been left.
void Controller::stopShareForViewers(std::function<void()> done) {
  const std::string members =
      service_ ? QMMultiProjectorMemberList(service_->participantsWithMultiProjector()) : std::string();
  auto api = service_ ? service_->meetingApi() : nullptr;
  if (members.empty() || !api) {
    done();
    return;
  }
  std::weak_ptr<Controller> weak = weak_from_this();
  auto finish = [weak, done](const char* line) {
    QMLogInfo(kLog, "%s", line);
    if (weak.lock()) done();
  };
  api->shareMultiScreenMemberForMemberUuid(
      members, int64_t(2), true, true,
      [finish](const std::optional<nlohmann::json>&) { finish("stop share for mutliProjector success"); },
      [finish](const std::optional<std::string>&, const std::optional<std::string>&) {
        finish("stop share for mutliProjector failed");
      });
}

void Controller::commit(QMProjectionEndRecord which) {
  const QMProjectionEndRecordRow& row = QMProjectionEndRecordFor(which);
  // The parameters are stored as JSON text and parsed on each commit. parse throws on malformed
  // text, so a new row in the table must hold valid JSON.
  QMLGXLogger::sharedInstance().commitMonitorLevel(3, row.group, nlohmann::json::parse(row.params));
}

void Controller::stopShareFromJs() {
  // The sleep handler runs its own exit, so a stop request arriving after it is ignored.
  if (isSleepStage_) return;
  if (!service_) return;
  // The ending has already begun elsewhere: only leaving remains, with no second report, viewer
  // request or record.
  if (service_->multiProjector().isStopMultiScreenStage) {
    leaveRoom(true);
    return;
  }
  service_->beginMultiScreenEnding();
  if (isSharingSelf()) sendProjectionEndReport();
  // Leaving waits for the viewers' request to be answered, and the sender's work status goes out
  // just before it.
  stopShareForViewers([this] {
    if (isSender()) QMMessageMode::sharedInstance().notifyWorkStatus(kEndWorkStatus);
    leaveRoom(true);
  });
  commit(QMProjectionEndRecord::kHostStop);
}

void Controller::systemWillSleep() {
  QMLogInfo(kLog, "get system sleep notification");
  if (!service_) return;
  service_->beginMultiScreenEnding();
  // Set before the requests below, so a stop notice that comes in while they are pending returns
  // at once.
  isSleepStage_ = true;
  auto publisher = service_->publisher();
  // Sharing is judged by the publisher's associated share feed here, not by isSharingSelf().
  const bool sharing = publisher && publisher->associcateShareFeed;
  auto senderEnds = [this] {
    QMMessageMode::sharedInstance().notifyErrorStatus(kSleepErrorStatus, sleepMessage());
    leaveRoom(true);
  };
  if (sharing) {
    sendProjectionEndReport();
    commit(QMProjectionEndRecord::kSleepSharing);
    // While sharing, everyone leaves without a dialog once the viewers' request is done. While
    // watching, nothing is awaited: the sender leaves at once, and others get a dialog whose
    // button or timer closes the app.
    stopShareForViewers([this, senderEnds] {
      if (isSender()) {
        senderEnds();
      } else {
        leaveRoom(true);
      }
    });
    return;
  }
  QMLogInfo(kLog, "notification stop look status");
  sendWatcherStatus("notify multiscreen stop look success", "notify multiscreen stop look failed", {});
  commit(QMProjectionEndRecord::kSleepWatching);
  if (isSender()) {
    senderEnds();
  } else {
    showSystemSleepDialog();
  }
}

void Controller::showEndDialog(const std::string& title) {
  std::weak_ptr<Controller> weak = weak_from_this();
  auto close = [weak] {
    if (auto self = weak.lock()) self->closeApp();
  };
  if (QMToastManager* toasts = QMToastManager::sharedInstance()) {
    toasts->showToastDialogWithTitle(title, std::nullopt, text("LEAVE_ROOM_BY_KICK_TOAST_KNOW"),
                                     std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, false, close, {}, {});
  }
  // The button and the timer both end here; closeApp runs its work once.
  QMOnMain(weak_from_this(), [this, close] {
    // A second dialog keeps the first timer, so the closing time is not pushed back. The timer is
    // armed even when there is no toast manager to show the text.
    if (dialogClose_) return;
    dialogClose_ = std::make_unique<QMTimer>(kQMMultiProjectorDialogClose, false, close);
    dialogClose_->startTimer();
  });
}

void Controller::showSystemSleepDialog() { showEndDialog(text("SYSTEM_WILL_SLEEP_TIPS")); }

void Controller::leaveRoomWithReason(int64_t reason) {
  QMOnMain(weak_from_this(), [this, reason] {
    auto& service = service_;
    if (!service) return;
    // Reason 0 is reported only if no ending has begun, as a sharer or as a watcher. Other reasons
    // go straight to the dialog.
    if (reason == 0 && !service->multiProjector().isStopMultiScreenStage) {
      if (isSharingSelf()) {
        sendProjectionEndReport();
        commit(QMProjectionEndRecord::kByOtherSharing);
      } else {
        sendWatcherStatus("notify multiscreen for exit look success",
                          "notify multiscreen for exit look failed", {});
        commit(QMProjectionEndRecord::kByOtherWatching);
      }
    }
    // Comes before leaving, because the dialog's title depends on the ending stage and sharing
    // state still held by the service.
    kickMemberByOther(reason);
    ending(service).leaveOnce();
  });
}

void Controller::kickMemberByOther(int64_t reason) {
  // An exit already in progress on this side needs no notice about being removed.
  if (!service_ || service_->multiProjector().isStopMultiScreenStage) return;
  if (hooks_.isKickByOthers) hooks_.isKickByOthers();
  const auto key = QMLeaveReasonTitleKey(reason, isSharingSelf());
  // A reason without a title key still opens the dialog, with an empty title, so the closing timer
  // runs all the same.
  showEndDialog(key ? text(key->c_str()) : std::string());
}

void Controller::closeButtonPressed() {
  action("viewer-close-button");
  if (!service_) return;
  // A sender with an open audio meeting has to choose first. This method then only calls the hook:
  // no record, no leave, no status.
  if (isSender() && service_->multiProjector().isOpenAudioMeetingForMultiProjector) {
    if (hooks_.leaveRoomWithDialog) hooks_.leaveRoomWithDialog();
    return;
  }
  commit(QMProjectionEndRecord::kCloseButton);
  // The room is left at once, but closing waits for the status reply below, whether it succeeds or
  // fails. A watcher then closes immediately; the sender reports the end of work and closes after
  // kSenderCloseDelay.
  ending(service_).leaveOnce();
  sendWatcherStatus("notify multiscreen for exit look success",
                    "notify multiscreen for exit look failed", [this] {
                      service_->beginMultiScreenEnding();
                      if (!isSender()) {
                        ending(service_).closeNow();
                        return;
                      }
                      QMMessageMode::sharedInstance().notifyWorkStatus(kEndWorkStatus);
                      ending(service_).leaveAndCloseAfter(kSenderCloseDelay);
                    });
}

void Controller::leaveRoom(bool close) {
  QMMultiProjectorEnding& one = ending(service_);
  if (close) {
    one.leaveAndClose();
  } else {
    one.leaveOnce();
  }
}

// Reached from the dialog's button and from its timer. Stopping the timer and testing hasClosed()
// let the second arrival return before it sends the end status again. closeNow comes last, after
// the service is marked and the status is sent.
void Controller::closeApp() {
  QMMultiProjectorEnding& one = ending(service_);
  if (dialogClose_) dialogClose_->stopTimer();
  if (one.hasClosed()) return;
  if (service_) service_->beginMultiScreenEnding();
  if (isSender()) QMMessageMode::sharedInstance().notifyWorkStatus(kEndWorkStatus);
  one.closeNow();
}

// The bare close: unlike closeApp it neither marks the service as ending nor sends a work status.
void Controller::closeAbusolate() { ending(service_).closeNow(); }
