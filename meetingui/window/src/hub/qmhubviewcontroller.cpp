/*
 * Runs the meeting's tool bar: it builds the bar, wires its buttons and keeps its look in step
 * with the conference service. Changes arrive as notifications and take a turn of the main queue,
 * guarded by lifetime_, before they touch the bar. Presses go the other way: they stop if the user
 * has left, then act on the service or open a shared popover. Unmuting, turning the camera on and
 * sharing pass through gate(), whose answer may come later. Observing starts in the constructor
 * but the bar is made in loadView, so the handlers accept a null hudView_.
 */
#include "qmwindow/qmhubviewcontroller.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <utility>

#include "../views/qmwindowviews_internal.h"
#include "foundation/notification.h"
#include "foundation/queue.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmhub_internal.h"
#include "qmparticipants/qmhostcontrolviewcontroller.h"
#include "qmparticipants/qmmeetinginfo.h"
#include "qmparticipants/qmmemberroles.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetinghttpapi.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmviewutils.h"
#include "qmsdk/userpersistentdata.h"
#include "qmviews/qminteraction.h"
#include "qmviews/qmmeetingnotepopovers.h"
#include "qmviews/qmmeetingsetting.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmviewshost.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "qmwindow/qmhostadapters.h"
#include "qmwindow/qmmeetingbigview.h"
#include "qmwindow/qmmeetinghudview.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"
#include "qmwindow/qmuisdkhostevents.h"
#include "uikit/window.h"

// Each row holds the action, the type sent with the permission request, the title for an absent
// host, and the title and text for a refusal. The unmute row must stay first, as QMHubGateRowOf
// falls back to it.
const QMHubGateRow kQMHubGateRows[3] = {
    {QMHubGated::kUnmute, "unAudioMute", "MSATER_NOT_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC",
     "MSATER_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC", "MSATER_IN_MEETING_TOAST_CAN_NOT_OPEN_MIC_DESC"},
    {QMHubGated::kCameraOn, "unVideoMute", "MSATER_NOT_IN_MEETING_TOAST_CAN_NOT_OPEN_CAMERA",
     "MSATER_IN_MEETING_TOAST_CAN_NOT_OPEN_CAMERA",
     "MSATER_IN_MEETING_TOAST_CAN_NOT_OPEN_CAMERA_DESC"},
    {QMHubGated::kShare, "share", "MSATER_NOT_IN_MEETING_TOAST_CAN_NOT_SHARE",
     "MSATER_IN_MEETING_TOAST_CAN_NOT_OPEN_SHARE",
     "MSATER_IN_MEETING_TOAST_CAN_NOT_OPEN_SHARE_DESC"},
};

const QMHubGateRow& QMHubGateRowOf(QMHubGated action) {
  for (const QMHubGateRow& row : kQMHubGateRows) {
    if (row.action == action) return row;
  }
  // An action without a row is treated as unmuting, so the caller gets a valid reference in any
  // case.
  return kQMHubGateRows[0];
}

// A host with 3 online gets kHostOfMany, a host or member who is the only one online gets kAlone,
// and a member among 5 gets kMember. A count of 0 also ends at kMember, whoever asks.
QMLeaveDialog QMLeaveDialogFor(bool isMaster, size_t onlineCount) {
  if (isMaster && onlineCount >= 2) return QMLeaveDialog::kHostOfMany;
  if (onlineCount == 1) return QMLeaveDialog::kAlone;
  return QMLeaveDialog::kMember;
}

bool QMHubRateAddressUsable(const std::optional<std::string>& address) {
  return address && address->rfind("https://", 0) == 0;
}

namespace {

using Feed = std::shared_ptr<QMFeedClient>;
using qmhub::kHubModule;
using qmhub::offers;
using qmhub::text;

// The widget's whole area in its own coordinates, hence the origin at 0, 0.
uikit::Rect hubBoundsOf(const QWidget* w) { return {0, 0, w->width(), w->height()}; }

// A click anywhere on the bar hides the reaction overlay.
class BarClicks : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      QMInteractionManager::sharedInstance()->setInteractionViewHidden(true);
    }
    // The filter only watches: the base class answers false, so the press still reaches the bar.
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

QMHubViewController::QMHubViewController(const std::string& /*nibName*/,
                                         std::shared_ptr<QMBundle> /*bundle*/,
                                         Service conferenceManager, QMMeetingBigView* bigView,
                                         std::shared_ptr<QMUISDKGuiConfigInternal> uiConfig,
                                         Delegate delegate, Block exitFullScreenHandle)
    : conferenceManager_(std::move(conferenceManager)),
      bigVideoView_(bigView),
      guiConfig_(std::move(uiConfig)),
      delegate_(std::move(delegate)),
      exitFullScreenHandler_(std::move(exitFullScreenHandle)) {
  const auto config = conferenceManager_ ? conferenceManager_->meetingConfig() : nullptr;
  const bool internal = config != nullptr && config->isQenInternal();
  // Decided once, here. finishReport relies on it to stay silent when the rate page is due.
  showRate_ =
      !internal && guiConfig_ != nullptr && QMHubRateAddressUsable(guiConfig_->meetingRateUrl());
  auto* manager = QMPopoverViewManager::sharedInstance();
  meetingInteractionViewController_ = manager->meetingInteractionViewController();
  if (auto* emoji =
          dynamic_cast<QMMeetingInteractionViewController*>(meetingInteractionViewController_)) {
    emoji->setDelegate(QMViewsHostFor(delegate_));
    // The reaction popover belongs to the shared manager and may outlive this hub and its meeting.
    // The handler therefore holds the service weakly and doesn't capture the hub at all.
    std::weak_ptr<QMConferenceManagerProtocol> weak = conferenceManager_;
    emoji->setEmojiHandler([weak](int identifier) {
      const auto service = weak.lock();
      if (service == nullptr) return;
      const auto api = service->meetingApi();
      const auto meeting = service->meetingConfig();
      // Asked first because an API without this operation would call neither handler, and the
      // reaction would vanish without a line in the log.
      if (!offers(api, meeting && meeting->isQenInternal(),
                  QMSDKMeetingApiOperation::kRequestInteractMessage)) {
        QMSDKLogf(kQMSDKLogLevelInfo, kHubModule, "Send InteractMessage Failed:%s",
                  "the meeting API in use does not offer reactions");
        return;
      }
      const auto publisher = service->publisher();
      api->requestInteractMessageWithAppointment(
          meeting.get(), publisher ? publisher->participant.get() : nullptr, identifier,
          std::nullopt,
          [](const std::optional<nlohmann::json>&) {
            QMSDKLogging(kQMSDKLogLevelInfo, kHubModule, "Send InteractMessage Success");
          },
          [](const std::optional<std::string>&, const std::optional<std::string>& message) {
            QMSDKLogf(kQMSDKLogLevelInfo, kHubModule, "Send InteractMessage Failed:%s",
                      message.value_or("").c_str());
          });
    });
  }
  // Observing comes last, when the members the handlers use are set.
  observe();
  startObserverValue();
}

QMHubViewController::~QMHubViewController() {
  // The order matters: first no new notification can arrive, then the turns already queued lose
  // their guard, and only then are the view hidden and the timers dropped. With the first two
  // steps swapped, a handler could still run on a hub whose lifetime has ended.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  lifetime_.end();
  if (isViewLoaded()) view()->hide();
  minWindowTimer_.reset();
  masterTipsTimer_.reset();
}

void QMHubViewController::observe() {
  // StopShareInternal asks for the share to be stopped; StopShareAlready reports that it has
  // ended, so only the notice window and the label are tidied.
  qmnotify::observe<qmnotify::StopShareInternal>(
      this, [this] { QMQueueOnMain(lifetime_, [this] { stopShareAction(); }); });
  qmnotify::observe<qmnotify::StopShareAlready>(
      this, [this] { QMQueueOnMain(lifetime_, [this] { closeShareWindow(); }); });
  qmnotify::observe<qmnotify::WhistlingNoise>(this, [this] {
    QMQueueOnMain(lifetime_, [this] { howlingInternalFunction(text("HOWLING_DETECTED_TIPS")); });
  });
  // Differs from the howling case only in its text; both go through the same checks and share the
  // same pause between prompts.
  qmnotify::observe<qmnotify::RingToneDetected>(this, [this] {
    QMQueueOnMain(lifetime_, [this] { howlingInternalFunction(text("RINGTONE_DETECTED_TIPS")); });
  });
  qmnotify::observe<qmnotify::SelfWeakCloseVideo>(
      this, [this] { QMQueueOnMain(lifetime_, [this] { selfWeakCloseVideo(); }); });
  qmnotify::observeMaybe<qmnotify::MeetingMasterUpdate>(
      this, [this](const std::optional<qmnotify::MasterUpdatePayload>& p) {
        if (!p) return;
        // The fields are copied into the turn, as it runs after the payload's handler has
        // returned.
        QMQueueOnMain(lifetime_, [this, id = p->masterMemberUuid, isAdd = p->isAdd] {
          meetingMasterUpdate(id, isAdd);
        });
      });
  // The bar shows only the user's own media. Every member's change comes
  // here, most on the main thread, where another member's is dropped at once
  // instead of taking a turn of the main queue; elsewhere the turn checks.
  auto ownChange = [this](const Feed& feed) {
    if (foundation::isMainThread() && !isPublisher(feed)) return;
    QMQueueOnMain(lifetime_, [this, feed] { changeButtonStatusInternal(feed); });
  };
  qmnotify::observeMaybe<qmnotify::AudioVideoChangeNotification>(
      this, [ownChange](const std::optional<qmnotify::MemberMediaPayload>& p) {
        if (p) ownChange(p->client);
      });
  qmnotify::observe<qmnotify::OnlineOfflineChangeNotification>(
      this, [ownChange](const qmnotify::MembersPayload& p) {
        if (p.clients && !p.clients->empty()) ownChange(p.clients->front());
      });
  // Serves both the start and the stop notification: the direction is read from the payload's
  // start value, not from which of the two came.
  auto noteAction = [this](const std::optional<qmnotify::SummaryPayload>& p) {
    if (!p) return;
    if (!p->start) {
      QMSDKLogging(kQMSDKLogLevelInfo, kHubModule, "meeting note notice without a start number");
      return;
    }
    QMQueueOnMain(lifetime_, [this, start = p->start] { meetingNoteAction(start); });
  };
  qmnotify::observeMaybe<qmnotify::MeetingNoteSummaryStart>(this, noteAction);
  qmnotify::observeMaybe<qmnotify::MeetingNoteSummaryStop>(this, noteAction);
}

// Follows the service's own values. The sender's address is only compared, which keeps out the
// notifications of another conference manager.
void QMHubViewController::startObserverValue() {
  const QMConferenceManagerProtocol* sender = conferenceManager_.get();
  qmnotify::observe<qmnotify::QMConferenceRoleChange>(
      this, [this, sender](const qmnotify::ConferenceRolePayload& p, const void* from) {
        if (from != sender) return;
        QMQueueOnMain(lifetime_, [this, value = p.value.isMaster] { masterChanged(value); });
      });
  // The observers below copy their starting values from the service, so without one there is
  // nothing to compare with. The role observer above needs no starting value.
  if (conferenceManager_ == nullptr) return;
  // The own microphone and camera, also when only a device came or went.
  qmnotify::observe<qmnotify::QMLocalMediaChange>(
      this, [this, sender](const qmnotify::LocalMediaPayload& p, const void* from) {
        if (from != sender) return;
        QMQueueOnMain(lifetime_, [this, media = p.value] {
          if (hudView_ != nullptr) hudView_->showLocalMedia(media, conferenceManager_->isVideoMeeting());
        });
      });
  // A value's notification carries it whole: the look follows the fields it
  // shows, each when it changed.
  qmnotify::observe<qmnotify::QMConferenceAudioVideoChange>(
      this, [this, sender, open = conferenceManager_->audioVideo().isSpeakerOpen](
                const qmnotify::ConferenceAudioVideoPayload& p, const void* from) mutable {
        // The lambda remembers the last speaker state. Starting from true, a payload with true is
        // dropped, while one with false is remembered and queues one turn. This matters because
        // showSpeakerStatue also produces a message, which would otherwise repeat with each
        // unrelated audio or video change.
        if (from != sender || p.value.isSpeakerOpen == open) return;
        open = p.value.isSpeakerOpen;
        QMQueueOnMain(lifetime_, [this, value = open] { showSpeakerStatue(value); });
      });
  const QMConferenceSummaryState& summary = conferenceManager_->summary();
  qmnotify::observe<qmnotify::QMConferenceSummaryChange>(
      this,
      [this, sender, shown = summary.isShowMeetingSummaryModule, open = summary.isOpenSummary](
          const qmnotify::ConferenceSummaryPayload& p, const void* from) mutable {
        if (from != sender) return;
        // The two fields are remembered separately, so a change of one doesn't run the other's
        // update, which could restart the notes' progress display.
        if (p.value.isShowMeetingSummaryModule != shown) {
          shown = p.value.isShowMeetingSummaryModule;
          QMQueueOnMain(lifetime_, [this, value = shown] { summaryModuleChanged(value); });
        }
        if (p.value.isOpenSummary != open) {
          open = p.value.isOpenSummary;
          QMQueueOnMain(lifetime_, [this, value = open] { openSummaryChanged(value); });
        }
      });
  // A set that repeats a value posts nothing, so the notes button starts
  // where the service's notes are, not at the display's own look: a meeting
  // whose answer withholds the notes never shows it.
  QMQueueOnMain(lifetime_,
                [this, shown = summary.isShowMeetingSummaryModule, open = summary.isOpenSummary] {
                  // Queued and not called directly, because hudView_ doesn't exist yet while the
                  // constructor runs.
                  summaryModuleChanged(shown);
                  openSummaryChanged(open);
                });
}

void QMHubViewController::loadView() {
  auto* hud = new QMMeetingHUDView();
  // Kept in its own type beside the base class's view, because the handlers need the bar's buttons
  // and labels.
  hudView_ = hud;
  logoBanner_ = new uikit::ImageView(hud);
  logoBanner_->setGeometry(16, 25, 120, 32);
  // The bar is the filter's parent, so Qt destroys the filter together with it.
  hud->installEventFilter(new BarClicks(hud));
  setView(hud);
  // Called by hand, and only after logoBanner_ exists, since it sets the banner's image.
  awakeFromNib();
}

void QMHubViewController::awakeFromNib() {
  if (guiConfig_ == nullptr) return;
  // A missing or empty name leaves the banner without an image.
  const auto logo = guiConfig_->logoBanner();
  if (logo && !logo->empty()) logoBanner_->setImage(QMWindowImage(*logo));
}

void QMHubViewController::viewDidLoad() {
  uikit::ViewController::viewDidLoad();
  setupView();
}

void QMHubViewController::setupView() {
  hudView_->setConferenceManager(conferenceManager_);
  hudView_->setBackgroundColor(qmwindow::hex("#151616", 1.0));
  const auto config = conferenceManager_ ? conferenceManager_->meetingConfig() : nullptr;
  // Phone entry and the more menu are only for internal meetings. Other meetings also lose the
  // bar's meeting information button.
  if (config != nullptr && config->isQenInternal()) {
    hudView_->phoneEnterTipsButton->show();
    hudView_->moreButton->show();
  } else {
    hudView_->phoneEnterTipsButton->hide();
    hudView_->moreButton->hide();
    hudView_->meetingInfoButton->hide();
  }
  connectButtons();
}

void QMHubViewController::connectButtons() {
  QMMeetingHUDView* h = hudView_;
  // One row for each button and its handler; a new button whose handler takes no argument only
  // needs a row here. The strip's settings button is connected separately because it passes itself
  // as the anchor.
  const std::pair<QPushButton*, void (QMHubViewController::*)()> wires[] = {
      {h->muteButton, &QMHubViewController::muteButtonPressed},
      {h->muteLocalVideoButton, &QMHubViewController::videoButtonPressed},
      {h->speakerButton, &QMHubViewController::speakerButtonPressed},
      {h->interactionButton, &QMHubViewController::interactionButtonPressed},
      {h->chatButton, &QMHubViewController::chatButtonPressed},
      {h->deskShareButton, &QMHubViewController::shareButtonPressed},
      {h->exitMeetingButton, &QMHubViewController::leaveMeetingButtonPressed},
      {h->settingButton, &QMHubViewController::settingButtonPressed},
      {h->meetingInfoButton, &QMHubViewController::meetingInfoButtonPressed},
      {h->phoneEnterTipsButton, &QMHubViewController::phoneEnterButtonPressed},
      {h->moreButton, &QMHubViewController::moreButtonPressed},
      {h->captionViewButton, &QMHubViewController::captionViewButtonPressed},
      {h->meetingControlButton, &QMHubViewController::meetingControlButtonPressed},
  };
  for (const auto& [button, handler] : wires) {
    // Copied to a plain variable because a lambda can't capture a structured binding before C++20.
    auto method = handler;
    // With the bar as context object, Qt drops the connection when the bar is destroyed.
    QObject::connect(button, &QPushButton::clicked, h, [this, method] { (this->*method)(); });
  }
  // The strip's own settings button opens the same settings, at itself.
  QObject::connect(h->meetingSettingButton, &QPushButton::clicked, h,
                   [this, h] { settingButtonPressed(h->meetingSettingButton); });
}

// Returns at once; the host's handler runs later on the IO queue.
void QMHubViewController::tellHost(const char* actionId) { QMWindowTellHost(delegate_, actionId); }

// The check at the start of the presses and flows: after leaveRoom has set hasLeft_ it answers
// true, and the name passed in tells the log what was skipped.
bool QMHubViewController::leaving(const char* what) const {
  if (!hasLeft_) return false;
  QMSDKLogf(kQMSDKLogLevelInfo, kHubModule, "%s after leaving: nothing to do", what);
  return true;
}

void QMHubViewController::showPopover(QMPopoverContentViewController* content, QWidget* anchor) {
  // A missing popover or anchor is ignored here, so callers can pass on what a lookup gave them.
  if (content == nullptr || content->currentPopover() == nullptr || anchor == nullptr) return;
  content->currentPopover()->showRelativeToRect(hubBoundsOf(anchor), anchor,
                                                uikit::RectEdge::kMinY);
}

void QMHubViewController::dialog(const std::string& title, const std::optional<std::string>& desc,
                                 const std::optional<std::string>& first, Block firstBlock,
                                 const std::optional<std::string>& second, Block secondBlock) {
  // Only two of the three buttons are used: first goes with firstBlock and second with
  // secondBlock. The leave dialog for a host of many calls the service directly because it needs
  // the third block and its own colours.
  conferenceManager_->services().showToastDialogWithTitle(
      title, desc, first, std::nullopt, second, std::nullopt, std::nullopt, std::nullopt, false,
      std::move(firstBlock), std::move(secondBlock), nullptr);
}

// Returns true only when the action has already run. False means refused or still being asked, so
// a caller may change its look only on true. After a later permission the action still runs, and
// the look has to follow from the service's notifications.
bool QMHubViewController::gate(QMHubGated which, Block action, bool onMain) {
  const auto config = conferenceManager_->meetingConfig();
  // No restriction applies without host control, and a host needs no permission: the action runs
  // at once on the caller's thread.
  if (config == nullptr || !config->isMeetingHostOpen() || conferenceManager_->isMaster()) {
    action();
    return true;
  }
  const QMHubGateRow& row = QMHubGateRowOf(which);
  // With the host away nobody could grant a request, so the dialog only explains this and no
  // request is sent.
  if (conferenceManager_->isMasterNotInMeeting()) {
    dialog(text(row.hostAbsentTitle), std::nullopt, text("BETTER_PERFORMANCE_GOT_IT"), nullptr);
    return false;
  }
  const auto api = conferenceManager_->meetingApi();
  if (!offers(api, config->isQenInternal(), QMSDKMeetingApiOperation::kPermissionCheck)) {
    // No check to ask: counted as refused without a code.
    QMSDKLogf(kQMSDKLogLevelInfo, kHubModule, "permission check for %s not offered: refused",
              row.permissionType);
    return false;
  }
  // The reply may come after the hub has gone, so both handlers carry their own copy of the
  // handle.
  const QMLifetimeHandle life = lifetime_;
  const std::string type = row.permissionType;
  api->permissionCheckWithType(
      type,
      [life, action, onMain](const std::optional<nlohmann::json>&) {
        // The reply's thread may be any: the action runs on the main queue.
        (void)onMain;
        // By now gate() has returned false. The action must therefore own what it uses or hold it
        // weakly, as the mute and camera actions do.
        QMQueueOnMain(life, action);
      },
      [this, life, which](const std::optional<std::string>& code,
                          const std::optional<std::string>&) {
        // Only this code opens the dialog that offers to apply for permission; with another code
        // or none, the press ends without a prompt.
        if (code != std::optional<std::string>("94001")) return;
        QMQueueOnMain(life, [this, which] {
          const QMHubGateRow& r = QMHubGateRowOf(which);
          // The dialog can stay open after the hub has gone. Applying needs only the service, so
          // that is held, weakly, in place of the hub.
          std::weak_ptr<QMConferenceManagerProtocol> weak = conferenceManager_;
          const std::string permission = r.permissionType;
          dialog(
              text(r.refusedTitle), text(r.refusedDesc), text("SEND_BULLET_MESSAGE"),
              [weak, permission] {
                const auto service = weak.lock();
                if (service == nullptr) return;
                const auto applyApi = service->meetingApi();
                const auto meeting = service->meetingConfig();
                // Checked anew, because the button may be pressed long after the permission check
                // was sent.
                if (!offers(applyApi, meeting && meeting->isQenInternal(),
                            QMSDKMeetingApiOperation::kPermissionApply)) {
                  QMSDKLogging(kQMSDKLogLevelInfo, kHubModule, "permission apply not offered");
                  return;
                }
                // Nothing waits for the result. A permission granted later doesn't run the action;
                // the user presses the button again.
                applyApi->permissionApply(permission, nullptr, nullptr);
              },
              text("UNMUTE_NOT_NOW"), nullptr);
        });
      });
  return false;
}

// ---- Look.

bool QMHubViewController::isPublisher(const Feed& feed) const {
  if (feed == nullptr || conferenceManager_ == nullptr) return false;
  const auto publisher = conferenceManager_->publisher();
  // Compared by uuid and not by pointer, so another feed object of the same member counts as the
  // own one.
  return publisher != nullptr && feed->uuid == publisher->uuid;
}

void QMHubViewController::changeButtonStatusInternal(const Feed& feed) {
  if (hudView_ == nullptr || !isPublisher(feed)) return;
  // The feed only decides whether to redraw. What is drawn comes from the service's local media,
  // the same source muteButtonPressed reads, so a press reverses what the bar shows.
  hudView_->showLocalMedia(conferenceManager_->localMedia(), conferenceManager_->isVideoMeeting());
}

// Besides the icon this produces the message and logs the action, so it must run once for each
// change. The observer in startObserverValue drops repeated values for that reason.
void QMHubViewController::showSpeakerStatue(bool open) {
  if (hudView_ == nullptr) return;
  const auto publisher = conferenceManager_->publisher();
  if (open) {
    conferenceManager_->services().generateSpeakerUnMuteMessage(publisher);
    QMSetButtonImage(hudView_->speakerButton, "conf_tool_speaker_normal");
  } else {
    conferenceManager_->services().generateSpeakerMuteMessage(publisher);
    QMSetButtonImage(hudView_->speakerButton, "conf_tool_speaker_mute");
  }
  QMHubBackViewLook(hudView_->sperakerBackView);
  QMViewsCommitAction({{"value", open ? "speakerUnmute" : "speakerMute"}});
}

void QMHubViewController::masterChanged(bool isMaster) {
  if (hudView_ == nullptr) return;
  const auto config = conferenceManager_->meetingConfig();
  // Being host isn't enough: host control must be open in the meeting as well. Losing either one
  // disables both buttons and dims the label to 0.2.
  const bool available = isMaster && config != nullptr && config->isMeetingHostOpen();
  hudView_->meetingControlButton->setEnabled(available);
  hudView_->meetingControlBigButton->setEnabled(available);
  QMSetButtonImage(hudView_->meetingControlButton,
                   available ? "conf_tool_meeting_manager" : "conf_tool_meeting_manager_disabled");
  QMHubLabelLook(hudView_->meetingControlLabel, text("HUBVIEW_MEETING_CONTROL_TIPS"),
                 available ? 0.6 : 0.2);
}

void QMHubViewController::summaryModuleChanged(bool shown) {
  if (hudView_ != nullptr) hudView_->captionViewButton->setVisible(shown);
}

void QMHubViewController::openSummaryChanged(bool open) {
  if (hudView_ == nullptr) return;
  // While notes are open the look is left to the progress display. The still image is set only on
  // closing.
  if (open) {
    hudView_->captionViewButton->setToolTip(QString::fromStdString(text("NOTE_OPEN_TOOLTIPS")));
    hudView_->startMeetingNoteProgress();
  } else {
    QMSetButtonImage(hudView_->captionViewButton, "conf_caption_not_open");
    hudView_->endMeetingNoteProgress();
    hudView_->captionViewButton->setToolTip(QString::fromStdString(text("NOTE_CLOSE_TOOLTIPS")));
  }
}

void QMHubViewController::loadNewSettingTips() {
  // Showing the tip doesn't mark it as seen. settingButtonPressed writes the flag, so the tip can
  // return until the user has opened the settings once.
  if (UserPersistentData::sharedInstance().isNewVersionAlreadyShow() || hudView_ == nullptr) return;
  showPopover(QMPopoverViewManager::sharedInstance()->meetingSettingNewTipsViewController(),
              hudView_->settingButton);
}

void QMHubViewController::loadNewMeetingNoteTips() {
  // Works like the settings tip: captionViewButtonPressed writes the flag.
  if (UserPersistentData::sharedInstance().isNewMeetingNoteAlreadyShow() || hudView_ == nullptr) {
    return;
  }
  showPopover(QMPopoverViewManager::sharedInstance()->meetingNoteNewTipsViewController(),
              hudView_->captionViewButton);
}

// ---- Presses.

void QMHubViewController::muteButtonPressed() {
  if (leaving("muteButtonPressed")) return;
  // Comes before the gate, so a user without a microphone isn't asked to apply for a permission
  // that would change nothing.
  if (!conferenceManager_->localMedia().microphonePresent) {
    // Nothing to switch: the press says why.
    conferenceManager_->services().generateCustomMessage(text("NO_MICROPHONE_TIPS"));
    return;
  }
  if (hudView_ != nullptr) hudView_->muteBackView->mouseClick();
  const Feed feed = conferenceManager_->publisher();
  if (feed == nullptr) {
    QMSDKLogging(kQMSDKLogLevelInfo, kHubModule, "microphone pressed without a local feed");
    tellHost(QMUISDKActionId(QMUISDKAction::kHubMute));
    return;
  }
  // The press turns what the bar shows, which is what the tile and the row
  // show too.
  const bool on = conferenceManager_->localMedia().microphoneOn;
  // Whether the switch also goes to the server. Without a phone extension it does. With one
  // online, muting stays local, and unmuting goes out only if the call state's mute is 1: off with
  // mute 1 gives true, off with mute 0 or no call state gives false.
  bool toServer = true;
  if (feed->isExtensionAndCellPhoneOnline()) {
    const auto& call = feed->participant ? feed->participant->callState : std::nullopt;
    toServer = !on && call && call->mute == 1;
  }
  bool changed = false;
  if (on) {
    // Muting needs no permission, so it doesn't pass the gate and takes effect at once.
    QMSwitchOwnMicrophone(*conferenceManager_, *feed, true, toServer);
    changed = true;
  } else {
    // The closure may wait for a permission reply. Weak references keep it from holding a meeting
    // or feed that has ended in the meantime.
    std::weak_ptr<QMFeedClient> weak = feed;
    std::weak_ptr<QMConferenceManagerProtocol> manager = conferenceManager_;
    changed = gate(
        QMHubGated::kUnmute,
        [weak, manager, toServer] {
          const auto f = weak.lock();
          const auto m = manager.lock();
          if (f && m) QMSwitchOwnMicrophone(*m, *f, false, toServer);
        },
        false);
  }
  // While the permission is still being asked, changed is false and nothing is announced, so the
  // row and the tile don't show a microphone that is still off.
  if (changed) {
    conferenceManager_->endMuteInitStage();
    // The own row and tile take the state the bar shows, the init stage
    // ended.
    qmnotify::post<qmnotify::AudioVideoChangeNotification>({feed, true, false}, this);
  }
  tellHost(QMUISDKActionId(QMUISDKAction::kHubMute));
}

void QMHubViewController::videoButtonPressed() {
  if (leaving("videoButtonPressed")) return;
  const Feed feed = conferenceManager_->publisher();
  // Without a video meeting, a local feed or a bar, neither branch runs and the press is only told
  // to the host.
  if (conferenceManager_->isVideoMeeting() && feed != nullptr && hudView_ != nullptr &&
      !conferenceManager_->localMedia().cameraPresent) {
    conferenceManager_->services().generateCustomMessage(text("NO_CAMERA_TIPS"));
  } else if (conferenceManager_->isVideoMeeting() && feed != nullptr && hudView_ != nullptr) {
    hudView_->muteVideoBackView->mouseClick();
    QMMeetingHUDView* h = hudView_;
    if (feed->videoEnabled()) {
      // Turning the camera off skips the gate, so the look can change in the same step.
      feed->muteVideo(true, true);
      QMSetButtonImage(h->muteLocalVideoButton, "conf_tool_camera_mute");
      QMHubLabelLook(h->closeVideoButtonLabel, text("Open_Camera_Tips"), 0.6);
      QMHubBackViewLook(h->muteVideoBackView);
    } else {
      std::weak_ptr<QMFeedClient> weak = feed;
      // The look changes only if the gate has run the action now; a refusal or a pending reply
      // leaves the bar as it was. The label names what the next press will do, hence the close
      // text once the camera is on.
      if (gate(
              QMHubGated::kCameraOn,
              [weak] {
                if (auto f = weak.lock()) f->muteVideo(false, true);
              },
              false)) {
        QMSetButtonImage(h->muteLocalVideoButton, "conf_tool_camera_normal");
        QMHubLabelLook(h->closeVideoButtonLabel, text("Close_Camera_Tips"), 0.6);
        QMHubBackViewLook(h->muteVideoBackView);
      }
    }
    // The two flags mark this as a video change; muteButtonPressed posts them the other way round
    // for audio.
    qmnotify::post<qmnotify::AudioVideoChangeNotification>({feed, false, true}, this);
  }
  tellHost(QMUISDKActionId(QMUISDKAction::kHubVideoMute));
}

void QMHubViewController::speakerButtonPressed() {
  if (leaving("speakerButtonPressed")) return;
  if (hudView_ != nullptr) hudView_->sperakerBackView->mouseClick();
  conferenceManager_->endMuteInitStage();
  // The icon isn't touched here. It follows when the service announces the new state and
  // showSpeakerStatue runs.
  conferenceManager_->switchSpeaker(!conferenceManager_->audioVideo().isSpeakerOpen);
  tellHost(QMUISDKActionId(QMUISDKAction::kHubSpeaker));
}

void QMHubViewController::interactionButtonPressed() {
  if (leaving("interactionButtonPressed")) return;
  if (hudView_ != nullptr)
    showPopover(meetingInteractionViewController_, hudView_->interactionButton);
  tellHost(QMUISDKActionId(QMUISDKAction::kHubEmoji));
}

void QMHubViewController::chatButtonPressed() {
  if (leaving("chatButtonPressed")) return;
  const auto config = conferenceManager_->meetingConfig();
  // With the library's own chat module the chat pane opens and the unread dot goes. Otherwise the
  // host opens its own chat, if it handles the event, and the dot is left alone.
  if (config != nullptr && config->usingSDKChatModule()) {
    qmnotify::post<qmnotify::ShowWebChatView>();
    if (hudView_ != nullptr) hudView_->messageRedDot->hide();
  } else if (QMUISDKRespondsTo(delegate_, QMUISDKMeetingEventSelector::kOnChatButtonClicked)) {
    delegate_->onChatButtonClicked();
  }
  tellHost(QMUISDKActionId(QMUISDKAction::kHubChat));
}

void QMHubViewController::settingButtonPressed() {
  // Without a bar the anchor is null: showPopover then ignores it, and the host is still told.
  settingButtonPressed(hudView_ != nullptr ? static_cast<QWidget*>(hudView_->settingButton) : nullptr);
}

void QMHubViewController::settingButtonPressed(QWidget* sender) {
  if (leaving("settingButtonPressed")) return;
  auto* manager = QMPopoverViewManager::sharedInstance();
  auto& settings = UserPersistentData::sharedInstance();
  // The first press marks the tip as seen and closes it, so it doesn't stay open over the settings
  // popover on the same button.
  if (!settings.isNewVersionAlreadyShow()) {
    settings.writeNewVersionAlreadyShowFlag();
    if (auto* tips = manager->meetingSettingNewTipsViewController()->currentPopover())
      tips->close();
  }
  auto* content = manager->meetingSettingViewController();
  // The popover is shared and may still hold another meeting's objects, so both are set at each
  // press before it opens.
  if (auto* setting = dynamic_cast<QMMeetingSettingViewController*>(content)) {
    setting->setDelegate(QMViewsHostFor(delegate_));
    setting->setConferenceManager(conferenceManager_);
  }
  showPopover(content, sender);
  tellHost(QMUISDKActionId(QMUISDKAction::kHubSettings));
}

void QMHubViewController::meetingInfoButtonPressed() {
  if (leaving("meetingInfoButtonPressed")) return;
  auto* content = QMPopoverViewManager::sharedInstance()->meetingInfoViewController();
  auto* info = dynamic_cast<QMMeetingInfoViewController*>(content);
  if (info != nullptr) info->setDelegate(QMMeetingHostFor(delegate_));
  const auto config = conferenceManager_->meetingConfig();
  // An internal meeting shows its appointment, and without one the popover stays closed. Other
  // meetings show the texts of the window's configuration, read anew at each press. The host is
  // told in each case.
  bool show = true;
  if (config != nullptr && config->isQenInternal()) {
    const auto detail = conferenceManager_->detailAppointment();
    show = detail != nullptr;
    if (show && info != nullptr) {
      info->setMeetingInfo(detail);
      info->setPublisher(conferenceManager_->publisher());
    }
  } else if (info != nullptr && guiConfig_ != nullptr) {
    QMMeetingGuiTexts texts;
    texts.meetingTopic = guiConfig_->meetingTopic();
    texts.meetingTime = guiConfig_->meetingTime();
    texts.meetingCode = guiConfig_->meetingCode();
    texts.meetingPassword = guiConfig_->meetingPassword();
    texts.meetingUrl = guiConfig_->meetingUrl();
    texts.meetingShareInfo = guiConfig_->meetingShareInfo();
    info->setMeetingGuiConfig(texts);
  }
  if (show && hudView_ != nullptr) showPopover(content, hudView_->meetingInfoButton);
  tellHost(QMUISDKActionId(QMUISDKAction::kHubMeetingInfo));
}

void QMHubViewController::meetingControlButtonPressed() {
  if (leaving("meetingControlButtonPressed")) return;
  auto* content = QMPopoverViewManager::sharedInstance()->meetingHostControlViewController();
  // The service is handed over before the popover opens, since the shared controller may still
  // hold an earlier one.
  if (auto* control = dynamic_cast<QMMeetingHostControlViewController*>(content)) {
    control->setConferenceManager(conferenceManager_);
  }
  if (hudView_ != nullptr) showPopover(content, hudView_->meetingControlButton);
}

void QMHubViewController::phoneEnterButtonPressed() {
  if (leaving("phoneEnterButtonPressed")) return;
  auto* content = QMPopoverViewManager::sharedInstance()->phoneEnterViewController();
  const auto list = conferenceManager_->phoneDailInList();
  // The list is set only if the service has one; without it the popover's content stays untouched
  // and the popover still opens.
  if (auto* phone = dynamic_cast<QMPhoneEnterViewController*>(content); phone && list) {
    phone->setDailPhoneList(list);
  }
  if (hudView_ != nullptr) showPopover(content, hudView_->phoneEnterTipsButton);
  tellHost(QMUISDKActionId(QMUISDKAction::kHubPhoneEnter));
}

void QMHubViewController::moreButtonPressed() {
  if (leaving("moreButtonPressed")) return;
  if (hudView_ != nullptr) {
    showPopover(QMPopoverViewManager::sharedInstance()->moreViewController(), hudView_->moreButton);
  }
  tellHost(QMUISDKActionId(QMUISDKAction::kHubMore));
}

void QMHubViewController::captionViewButtonPressed() {
  if (leaving("captionViewButtonPressed")) return;
  auto& settings = UserPersistentData::sharedInstance();
  // As with the settings, the first press marks the tip as seen and closes it before the notes are
  // asked for.
  if (!settings.isNewMeetingNoteAlreadyShow()) {
    settings.writeNewMeetingNoteAlreadyShowFlag();
    auto* tips = QMPopoverViewManager::sharedInstance()->meetingNoteNewTipsViewController();
    if (tips->currentPopover() != nullptr) tips->currentPopover()->close();
  }
  qmnotify::post<qmnotify::ShowCaptionView>();
  // The host is called directly and not through tellHost, so its handler runs on this thread and
  // finishes before the press returns.
  if (QMUISDKRespondsTo(delegate_, QMUISDKMeetingEventSelector::kOnInMeetingButtonClicked)) {
    delegate_->onInMeetingButtonClicked(QMUISDKActionId(QMUISDKAction::kHubMeetingNote));
  }
}

QWidget* QMHubViewController::windowWidget() const {
  // Qt's window() returns the widget itself when it has no parent, so the result is null only
  // while there is no bar.
  return hudView_ == nullptr ? nullptr : hudView_->window();
}
