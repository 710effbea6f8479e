/*
 * Drives the projector hub's buttons and notifications, and keeps the list of viewers. A share
 * starts from a button press or on entry from a sender, and ends by a press, a notification or
 * another member taking over; these paths update the share window, label, usage reports and
 * server. Leaving asks the user first, tells the server, then hands over to the shared ending
 * object. The viewer list refreshes itself on the change notification that the hub posts after
 * starting or stopping.
 */
#include "qmmultiprojector/qmmultiprojectorhub.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "foundation/notification.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmmultiprojector/qmmultiprojectorending.h"
#include "qmmultiprojector/qmmultiprojectorlayout.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmwindowmanager.h"

namespace {

using Hub = QMMultiProjectorHubViewController;
constexpr const char* kHubLog = Hub::kLog;
constexpr int64_t kHubEndWorkStatus = 31;

std::string hubText(const char* key) { return QMBundleText(key); }
void hubAction(const char* name) { QMMessageMode::sharedInstance().actionLog(name); }

// Binds on every use. With the same service this keeps the ending's progress, so two leave paths
// do not leave twice; with a new service it starts afresh.
QMMultiProjectorEnding& hubEnding(const std::shared_ptr<QMConferenceManagerProtocol>& service) {
  QMMultiProjectorEnding& one = QMMultiProjectorEnding::shared();
  one.bind(service);
  return one;
}

}  // namespace

std::shared_ptr<Hub> Hub::create(std::shared_ptr<QMConferenceManagerProtocol> service,
                                 std::function<void()> fullScreenHandler,
                                 std::function<void()> memberClickHandler) {
  std::shared_ptr<Hub> hub(
      new Hub(std::move(service), std::move(fullScreenHandler), std::move(memberClickHandler)));
  // Has to follow construction: observe() takes a weak pointer to the hub, which exists only once
  // a shared_ptr owns it.
  hub->observe();
  return hub;
}

Hub::QMMultiProjectorHubViewController(std::shared_ptr<QMConferenceManagerProtocol> service,
                                       std::function<void()> fullScreenHandler,
                                       std::function<void()> memberClickHandler)
    : service_(std::move(service)),
      fullScreenHandler_(std::move(fullScreenHandler)),
      memberClickHandler_(std::move(memberClickHandler)),
      shareLabel_(hubText("MULTIPROJECTOR_START_IN_HUB")) {}

Hub::~QMMultiProjectorHubViewController() {
  // The handlers capture this as a raw pointer, so they must be removed before the object goes.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void Hub::observe() {
  // Weak on purpose: a shared pointer held by the notification center would keep the hub alive,
  // and the destructor that removes the observers would never run.
  std::weak_ptr<Hub> weak = weak_from_this();
  auto onMain = [this, weak](void (Hub::*handler)()) {
    return [this, weak, handler] { QMOnMain(weak, [this, handler] { (this->*handler)(); }); };
  };
  qmnotify::observe<qmnotify::StopShareInternal>(this, onMain(&Hub::stopShareAction));
  qmnotify::observe<qmnotify::StopShareAlready>(this, onMain(&Hub::shareScreenRob));
  qmnotify::observe<qmnotify::StopShareRobAlready>(this, onMain(&Hub::robTips));
  // The audio meeting opening shows the exit group for the meeting's host.
  qmnotify::observe<qmnotify::OpenAudioMeetingForMultiProjector>(this, [weak] {
    QMPerformBlockOnMainThread([weak] {
      // Looked up again on the main thread, because the hub may have gone or the audio meeting
      // flag changed since the notification was posted.
      auto self = weak.lock();
      if (!self || !self->service_ ||
          !self->service_->multiProjector().isOpenAudioMeetingForMultiProjector)
        return;
      if (!self->service_->isMaster()) return;
      if (self->hooks_.openAudioMeeting) self->hooks_.openAudioMeeting(true);
    });
  });
}

// The text is stored as well as sent to the hook, so a label set before any hook is attached is
// not lost.
void Hub::setShareLabel(const char* key) {
  shareLabel_ = hubText(key);
  if (hooks_.shareLabel) hooks_.shareLabel(shareLabel_);
}

// Type "1" reports a start and this file sends "2" for an end; the type also picks the log line.
// The reply is logged and nothing waits for it, so a failed report does not hold up sharing.
void Hub::sendUsageReport(const char* type, const std::string& projectId) {
  auto api = service_ ? service_->meetingApi() : nullptr;
  if (!api) return;
  const bool start = std::string(type) == "1";
  api->notifyItMonitorForMultiProjectorWithType(
      type, projectId, service_->appointmentId(), "1",
      [start](const std::optional<nlohmann::json>&) {
        QMLogInfo(kHubLog, "%s", start ? "notify itmonitor projector start success"
                                       : "notify itmonitor projector end success");
      },
      [start](const std::optional<std::string>&, const std::optional<std::string>&) {
        QMLogInfo(kHubLog, "%s", start ? "notify itmonitor projector start failed"
                                       : "notify itmonitor projector end failed");
      });
}

// Entry from a sender shows the window and turns the label to stop, but does not call
// desktopShare() here, unlike a share begun from the button.
void Hub::startMProjectorForSender() {
  if (!service_ || !service_->isEnterMultiProjectorFromSender()) return;
  qmnotify::post<qmnotify::DesktopSharing>(this);
  QMWindowManager::sharedInstance()->showMultiProjectorViewWithManager(service_);
  // The hub's share button says what its press does: it stops this share.
  setShareLabel("MULTIPROJECTOR_STOP_IN_HUB");
}

void Hub::shareScreenButtonPressed() {
  hubAction("viewer-hub-share-button");
  if (isKickedByOther_ || !service_) return;
  auto shared = service_->sharedFeed();
  // Three cases: our own share is stopped, another member's share needs a confirmation before we
  // replace it, and with no share at all we start at once.
  if (shared && shared->isPublisher) {
    stopShareAction();
    return;
  }
  shareAction(shared != nullptr);
}

void Hub::shareAction(bool ask) {
  if (!ask) {
    shareActionInternal();
    return;
  }
  // The dialog may outlive the hub, so its confirm block holds a weak pointer and does nothing
  // once the hub is gone.
  std::weak_ptr<Hub> weak = weak_from_this();
  QMToastManager::sharedInstance()->showToastDialogWithTitle(
      hubText("MULTIPROJECTOR_SHARE_TIPS_TITLE"), hubText("MULTIPROJECTOR_SHARE_TIPS_DESC"),
      hubText("MULTIPROJECTOR_CONFIRM_SHARE_LABEL"), std::nullopt, hubText("CANCEL"), std::nullopt,
      std::nullopt, std::nullopt, false,
      [weak] {
        if (auto self = weak.lock()) self->shareActionInternal();
      },
      {}, {});
}

void Hub::shareActionInternal() {
  // Without permission to record the screen nothing is started and the label stays as it was, yet
  // the viewer change is still posted below.
  if (service_ && service_->isValidToVisitScreenRecording()) {
    qmnotify::post<qmnotify::DesktopSharing>(this);
    shartShareToSls();
    QMWindowManager::sharedInstance()->showMultiProjectorViewWithManager(service_);
    // No activation policies on this platform: the window stays as it is.
    QMLogInfo(kHubLog, "activation policy accessory: nothing to change here");
    service_->desktopShare();
    // Rooms that do not receive the share are put to the user in a second dialog; an empty list
    // shows none.
    auto rooms = service_->noRecvShareMemberOfRoomForMultiProjector();
    if (!rooms.empty())
      QMWindowManager::sharedInstance()->showMultiProjectorConfirmDialogWithManager(service_, rooms, true,
                                                                                   false, false);
    setShareLabel("MULTIPROJECTOR_STOP_IN_HUB");
    if (hooks_.orderOut) hooks_.orderOut();
  }
  qmnotify::post<qmnotify::MultiProjectorViewerChange>(this);
}

// Needs a non-null service_; the caller has checked it. A new id is made for every share and given
// to the service, the logger and the usage report, so their records can be matched. The logger
// gets it before the success record is committed.
void Hub::shartShareToSls() {
  const std::string projectId = QMLGXLogger::createUUID();
  service_->projectionStarted(projectId);
  QMLGXLogger::sharedInstance().setProjectId(projectId);
  QMLGXLogger::sharedInstance().commitMonitorLevel(3, 1, {{"value", "projectSuccess"}});
  sendUsageReport("1", projectId);
}

// Reached from the button and from the stop notification. stopShare() is called only when we are
// the publisher, while the window, label, report and server notice are handled in either case.
void Hub::stopShareAction() {
  if (!service_) return;
  auto shared = service_->sharedFeed();
  if (shared && shared->isPublisher) service_->stopShare();
  closeShareWindow();
  sendUsageReport("2", service_->multiProjector().projectId.value_or(""));
  // Set here as well, since closeShareWindow() skips its own label change while the whole meeting
  // is ending.
  setShareLabel("MULTIPROJECTOR_START_IN_HUB");
  if (auto api = service_->meetingApi()) {
    auto publisher = service_->publisher();
    api->notifyMultiScreenWithAppointmentId(
        service_->appointmentId(), publisher ? std::optional<std::string>(publisher->uuid) : std::nullopt,
        int64_t(3), [](const std::optional<nlohmann::json>&) {},
        [](const std::optional<std::string>&, const std::optional<std::string>&) {});
  }
  qmnotify::post<qmnotify::MultiProjectorViewerChange>(this);
}

void Hub::closeShareWindow() {
  QMOnMain(weak_from_this(), [this] {
    QMWindowManager::sharedInstance()->closeMultiProjectorView();
    // During the ending stage the window still closes, but the hub is not brought to the front,
    // and the logger's project id and the label are left alone.
    if (!service_ || service_->multiProjector().isStopMultiScreenStage) return;
    if (hooks_.bringToFront) hooks_.bringToFront();
    QMLogInfo(kHubLog, "activation policy regular: nothing to change here");
    QMLGXLogger::sharedInstance().setProjectId("");
    setShareLabel("MULTIPROJECTOR_START_IN_HUB");
  });
}

void Hub::shareScreenRob() {
  if (!service_) return;
  if (auto api = service_->meetingApi()) {
    auto publisher = service_->publisher();
    api->notifyMultiScreenWithAppointmentId(
        service_->appointmentId(), publisher ? std::optional<std::string>(publisher->uuid) : std::nullopt,
        int64_t(service_->sharedFeed() ? 3 : 6),
        [](const std::optional<nlohmann::json>&) {
          QMLogInfo(kHubLog, "notify multiscreen stop share success");
        },
        [](const std::optional<std::string>&, const std::optional<std::string>&) {
          QMLogInfo(kHubLog, "notify multiscreen stop share failed");
        });
  }
  closeShareWindow();
}

void Hub::robTips() {
  if (!service_) return;
  auto shared = service_->sharedFeed();
  std::optional<std::string> title;
  std::string robPerson;
  // A name is known only if someone else is publishing now. Otherwise the toast has no title and
  // the records carry an empty robPerson.
  if (shared && !shared->isPublisher) {
    robPerson = shared->display();
    title = robPerson + " " + hubText("MULTIPROJECTOR_SHARE_ROB");
  }
  sendUsageReport("2", service_->multiProjector().projectId.value_or(""));
  auto& lgx = QMLGXLogger::sharedInstance();
  // Being taken over is logged as two events: our projection ended, and we now watch the other
  // one.
  lgx.commitMonitorLevel(3, 1,
                         {{"value", "projectEnd"}, {"desc", "pause"}, {"reason", "seize"}, {"robPerson", robPerson}});
  lgx.commitMonitorLevel(3, 1, {{"value", "projectWatchSuccess"}, {"reason", "seize"}, {"robPerson", robPerson}});
  QMWindowManager::sharedInstance()->showToastDialogWithTitle(
      title, std::nullopt, hubText("BETTER_PERFORMANCE_GOT_IT"), QMColorUtils::colorWithHex("#0079F2", 1.0),
      std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, {}, {}, {});
  lgx.commitMonitorLevel(3, 2, {{"value", "trackChainForProjector"}, {"chain_point", "recv_signal_seize"}});
}

void Hub::leaveRoomButtonPressed() {
  hubAction("viewer-hub-leave-button");
  if (!service_) return;
  const bool listeners = !service_->audioOnlineMembersForMultiProjectorWithSelf(true).empty();
  std::weak_ptr<Hub> weak = weak_from_this();
  // Ends the meeting for everybody: the members' uuids go to the server as one comma-separated
  // list. With no members or no api there is nothing to ask, so it finishes at once.
  auto endForAll = [weak] {
    auto self = weak.lock();
    if (!self || !self->service_) return;
    // Marked before the request goes out, so a share window closed meanwhile can see the ending
    // stage and not bring the hub back to the front.
    self->service_->beginMultiScreenEnding();
    const std::string members =
        QMMultiProjectorMemberList(self->service_->participantsWithMultiProjector());
    auto api = self->service_->meetingApi();
    if (members.empty() || !api) {
      self->finishLeave();
      return;
    }
    // Success and failure both finish the leave; a failed request must not keep the user in the
    // meeting.
    auto finish = [weak](const char* line) {
      QMLogInfo(kHubLog, "%s", line);
      if (auto hub = weak.lock()) hub->finishLeave();
    };
    api->shareMultiScreenMemberForMemberUuid(
        members, int64_t(2), true, true,
        [finish](const std::optional<nlohmann::json>&) { finish("stop share for mutliProjector success"); },
        [finish](const std::optional<std::string>&, const std::optional<std::string>&) {
          finish("stop share for mutliProjector failed");
        });
  };
  // Leaves alone: the server is told with status 4 and the other members are not put in any stop
  // list. It finishes on either reply, like the block above.
  auto leaveOnly = [weak] {
    auto self = weak.lock();
    if (!self || !self->service_) return;
    self->service_->beginMultiScreenEnding();
    auto api = self->service_->meetingApi();
    if (!api) {
      self->finishLeave();
      return;
    }
    auto finish = [weak](const char* line) {
      QMLogInfo(kHubLog, "%s", line);
      if (auto hub = weak.lock()) hub->finishLeave();
    };
    auto publisher = self->service_->publisher();
    api->notifyMultiScreenWithAppointmentId(
        self->service_->appointmentId(),
        publisher ? std::optional<std::string>(publisher->uuid) : std::nullopt, int64_t(4),
        [finish](const std::optional<nlohmann::json>&) { finish("notify multiscreen stop share success"); },
        [finish](const std::optional<std::string>&, const std::optional<std::string>&) {
          finish("notify multiscreen stop share failed");
        });
  };
  // Both answers lead out of the meeting; listeners change just the description shown. Nothing is
  // sent before the user picks one.
  QMToastManager::sharedInstance()->showToastDialogWithTitle(
      hubText("MULTIPROJECTOR_END_AUDIO_MEETING"),
      hubText(listeners ? "MULTIPROJECTOR_END_AUDIO_MEETING_DESC" : "MULTIPROJECTOR_END_NO_AUDIO_MEETING_DESC"),
      hubText("MULTIPROJECTOR_STOP_AUDIO_MEETING"), std::nullopt, hubText("MULTIPROJECTOR_LEAVE_ONLY"),
      QMColorUtils::colorWithHex("#1F3858", 0.3), QMColorUtils::colorWithHex("#FFFFFF", 0.1),
      QMColorUtils::colorWithHex("#1F3858", 0.6), true, endForAll, leaveOnly, {});
}

// A client that came in from a sender reports its work status, leaves now and closes after
// kSenderCloseDelay. Any other client leaves and closes immediately.
void Hub::finishLeave() {
  if (service_ && service_->isEnterMultiProjectorFromSender()) {
    QMMessageMode::sharedInstance().notifyWorkStatus(kHubEndWorkStatus);
    hubEnding(service_).leaveAndCloseAfter(kSenderCloseDelay);
    return;
  }
  leaveRoom(true);
}

// With close false the meeting is left but the app stays open. The ending hooks run first in both
// cases.
void Hub::leaveRoom(bool close) {
  QMMultiProjectorEnding& one = hubEnding(service_);
  if (close) {
    one.leaveAndClose();
  } else {
    one.leaveOnce();
  }
}

void Hub::closeApp() { leaveRoom(true); }

void Hub::openSetting() {
  // The screen-recording settings pane exists only on the original system.
  QMLogInfo(kHubLog, "openSetting: no screen-recording settings pane to open here");
}

void Hub::fullScreenButtonPressed() {
  // After being kicked by another client the full screen, member, more and share buttons do
  // nothing. The leave button has no such check, so the user can still get out.
  if (isKickedByOther_) return;
  if (fullScreenHandler_) fullScreenHandler_();
}

void Hub::memberListButtonPressed() {
  if (isKickedByOther_) return;
  if (memberClickHandler_) memberClickHandler_();
}

void Hub::moreButtonPressed() {
  hubAction("viewer-hub-more-button");
  if (isKickedByOther_) return;
  QMLogInfo(kHubLog, "more button pressed");
  if (hooks_.showMore) hooks_.showMore();
}

// ---- Viewer list.

QMMultiProjectorViewerListViewController::QMMultiProjectorViewerListViewController(
    std::shared_ptr<QMConferenceManagerProtocol> service, std::function<void(int32_t)> memberChange,
    std::function<void()> closeHandler)
    : service_(std::move(service)),
      memberCountChange_(std::move(memberChange)),
      closeViewHandler_(std::move(closeHandler)) {
  // This class hands QMOnMain a lifetime handle where the hub uses a weak pointer, as the queued
  // update captures a raw this.
  const QMLifetimeHandle life = lifetime_;
  qmnotify::observeEach<qmnotify::MeetingMemberUpdate, qmnotify::MultiProjectorViewerChange,
                        qmnotify::MultiScreenStartEndNotification>(
      this, [this, life] { QMOnMain(life, [this] { updateMeetingMember(); }); });
}

QMMultiProjectorViewerListViewController::~QMMultiProjectorViewerListViewController() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

// Replaces the whole list, then reports the count before the reload, so the count handler runs
// ahead of the row redraw. Without a service the list becomes empty.
void QMMultiProjectorViewerListViewController::updateMeetingMember() {
  participants_ = service_ ? service_->participantsWithMultiProjectorViewerList()
                           : std::vector<std::shared_ptr<QMFeedClient>>{};
  // An empty list is shown as empty: old rows and their count would stay.
  if (memberCountChange_) memberCountChange_(static_cast<int32_t>(participants_.size()));
  if (reload_) reload_();
}

void QMMultiProjectorViewerListViewController::closeButtonPressed() {
  if (closeViewHandler_) closeViewHandler_();
}

std::optional<QMMultiProjectorViewerListViewController::Row>
QMMultiProjectorViewerListViewController::rowAt(long row) const {
  // The negative test comes first: cast to size_t, -1 would turn into a huge index. A row from
  // before the last update may also be past the end and gets nullopt.
  if (row < 0 || static_cast<size_t>(row) >= participants_.size()) return std::nullopt;
  Row out;
  out.feed = participants_[static_cast<size_t>(row)];
  auto shared = service_ ? service_->sharedFeed() : nullptr;
  // Marks the row whose uuid is that of the member now sharing; with nobody sharing no row is
  // marked.
  out.shareIcon = shared && out.feed && out.feed->uuid == shared->participantUUID();
  return out;
}
