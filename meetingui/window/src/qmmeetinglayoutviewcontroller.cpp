/*
 * Runs the meeting window: it builds the views, moves them between the joining screen, the meeting
 * and the leave page, binds the displayed member's video to the main view and switches full
 * screen. Notifications arrive through the kObservers table, and the conference manager uses the
 * object as its data source once attach has run. View work coming from other threads is queued
 * with QMOnMain under lifetime_, which drops it when the controller is gone. The member panel and
 * the hub exist once each and are moved between the windowed and the full-screen hosts.
 * releaseRenderView takes the timers and both controllers down.
 */
#include "qmwindow/qmmeetinglayoutviewcontroller.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>

#include "foundation/notification.h"
#include "foundation/percent_encoding.h"
#include "foundation/url_opener.h"
#include "qmconference/qmconferenceitemmodel.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmparticipants/qmmeetinghost.h"
#include "qmparticipants/qmmeetinginfo.h"
#include "qmparticipants/qmparticipants.h"
#include "qmparticipants/qmparticipantspopovers.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmdateutils.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/userpersistentdata.h"
#include "qmviews/qminteraction.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmviewshost.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "qmwindow/qmhostadapters.h"
#include "qmwindow/qmhubviewcontroller.h"
#include "qmwindow/qmmeetinghudview.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"
#include "qmwindow/qmviewmemberviewcontroller.h"
#include "uikit/main_thread.h"
#include "uikit/window.h"
#include "views/qmwindowviews_internal.h"
#include "webview/webview.h"

using qmwindow::place;

// Reason 7 reports a finish so that a host learns the meeting is over.
const QMLeaveReasonRow QMMeetingLayoutViewController::kLeaveReasons[kLeaveReasonCount] = {
    {0, "LEAVE_ROOM_BY_KICK_TOAST_DIALOG", QMLeaveReasonRow::kFinish, 5, nullptr},
    {1, "LEAVE_ROOM_BY_OTHER_CLIENT", QMLeaveReasonRow::kFinish, 4,
     "Other client join the meeting with same userId"},
    {2, "LEAVE_ROOM_BY_SIGNAL_REGISTER_FAILED", QMLeaveReasonRow::kNone, 0, nullptr},
    {3, "NO_NETWEAK_TIPS", QMLeaveReasonRow::kNone, 0, nullptr},
    {4, "SYSTEM_WILL_SLEEP_TIPS", QMLeaveReasonRow::kFinish, 10, "nil"},
    {5, "NO_NETWEAK_TIPS", QMLeaveReasonRow::kNone, 0, nullptr},
    {6, "ROOM_FULL_EXTERNAL", QMLeaveReasonRow::kNone, 0, nullptr},
    {7, "ROOM_LOCKED", QMLeaveReasonRow::kFinish, 5, "meeting locked"},
    {8, "NO_MICROPHONE_ACCESS_RIGHT", QMLeaveReasonRow::kError, 4,
     "Microphone Device Permission Not Grant"},
    {9, "NO_CAMERA_ACCESS_RIGHT", QMLeaveReasonRow::kError, 4,
     "Camera Device Permission Not Grant"},
    {10, "ENTER_ROOM_FAILED", QMLeaveReasonRow::kError, 6,
     "join meeting timeout, please check local network"},
};

// Searches by the reason field, so the table's order does not matter. A reason without a row, such
// as 11, gives null; showLeaveDialog then has an empty title and acknowledgeLeave reports nothing.
const QMLeaveReasonRow* QMMeetingLayoutViewController::leaveReasonRow(int64_t reason) {
  for (const QMLeaveReasonRow& row : kLeaveReasons) {
    if (row.reason == reason) return &row;
  }
  return nullptr;
}

namespace {

bool nonEmpty(const std::optional<std::string>& s) { return s && !s->empty(); }

// Parts of the main view it has not made are left alone.
void setHidden(QWidget* w, bool hidden) {
  if (w != nullptr) w->setHidden(hidden);
}

std::shared_ptr<QMBundle> libraryBundle() {
  return QMBundleBridge::getQMBundleWithIdentifier(QMBundleBridge::kLibraryBundleIdentifier);
}

// The first count user-perceived characters of text, and "..." when that
// cut something.
std::string cutGraphemes(const std::string& text, int count) {
  // Works on graphemes, so an accent or a joined emoji is not split from its base. With count 3,
  // "abc" ends at position 3, the full size, and returns unchanged, while "abcd" stops at 3 of 4
  // and becomes "abc...". Empty text returns as it is.
  const QString q = QString::fromStdString(text);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, q);
  int n = 0;
  qsizetype at = 0;
  while (n < count && finder.toNextBoundary() != -1) {
    at = finder.position();
    ++n;
  }
  if (at >= q.size()) return text;
  return q.left(at).toStdString() + "...";
}

// A frame from its parent's bottom left.
uikit::Rect bottomLeftFrame(const QWidget* w) {
  // Without a parent the height counts as 0. The result feeds the full-screen side window, which
  // is given a vertical position counted from the bottom.
  const int h = w->parentWidget() ? w->parentWidget()->height() : 0;
  return uikit::rectFromBottomLeft(uikit::frameOf(w), h);
}

// The full-screen button's picture, kept as its "qmImageName", and tip for
// the layout it leads back out of.
void showFullScreenMark(NXFancyButton* button, bool fullScreen) {
  if (button == nullptr) return;
  const char* image =
      fullScreen ? "conf_big_view_exit_screen_normal" : "conf_big_view_full_screen_normal";
  button->setImage(QMWindowImage(image));
  button->setProperty("qmImageName", QString::fromLatin1(image));
  button->setToolTip(
      QString::fromStdString(QMViewsText(fullScreen ? "EXIT_FULLSCREEN_TIPS" : "FULLSCREEN_TIPS")));
}

// An absent value becomes an empty one, so the parameter's name still stands in the address with
// nothing after it.
std::string encoded(const std::optional<std::string>& value) {
  return foundation::percentEncode(value.value_or(""));
}

}  // namespace

QMMeetingLayoutViewController::QMMeetingLayoutViewController(
    std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
    std::shared_ptr<QMUISDKGuiConfigInternal> guiConfig, HostDelegate delegate)
    : conferenceManager_(std::move(conferenceManager)),
      guiConfig_(std::move(guiConfig)),
      delegate_(std::move(delegate)) {
  QMViewsRegisterMeetingPopovers();
  QMParticipantsRegister();
  QMRegisterParticipantsPopovers();
  // The leave callback looks the hub up when it is pressed, because the hub is not made until
  // setupView. It may capture this plainly, as this object owns the member controller and drops it
  // in releaseRenderView.
  viewMemberViewController_ = std::make_unique<QMViewMemberViewController>(
      QMViewMemberViewController::kNibName, libraryBundle(), conferenceManager_, guiConfig_,
      delegate_, [this] {
        if (hubViewController_) hubViewController_->leaveAction();
      });
  observe();
}

QMMeetingLayoutViewController::~QMMeetingLayoutViewController() {
  QMLogInfo(kTag, "QMMeetingLayoutViewController dealloc");
  // Comes before the teardown, so that no new notification is delivered to handlers whose views
  // are being released.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  releaseRenderView();
}

void QMMeetingLayoutViewController::attach(
    const std::shared_ptr<QMMeetingLayoutViewController>& self) {
  // Done here and not in the constructor, because the manager takes a shared pointer to this
  // object and none exists while it is being constructed. Until this call the manager has no data
  // source from here.
  if (conferenceManager_) conferenceManager_->setDataSource(self);
}

using Layout = QMMeetingLayoutViewController;

// The last column says where the handler runs. With true the notification is copied and the
// handler queued to the main thread; with false it runs at once on the thread that posted. A
// handler in a false row that needs views must queue that part itself, as
// updateRendererViewContent does for the two media rows.
const QMLayoutObserverRow QMMeetingLayoutViewController::kObservers[kObserverCount] = {
    {qmnotify::kRecvChatPlainTextMessage, &Layout::newChatMessageIncoming, true},
    {qmnotify::kChangeVideoDevice, &Layout::updateLocalContent, true},
    {qmnotify::kBeautyChange, &Layout::updateLocalContent, true},
    {qmnotify::kGetAppointmentDetail, &Layout::updateAppointmentInfo, true},
    {qmnotify::kGetAppointmentRateUrl, &Layout::getAppointmentRateUrl, true},
    {qmnotify::kShowCaptionView, &Layout::showCaptionView, true},
    {qmnotify::kShowWebChatView, &Layout::showWebChatView, true},
    {qmnotify::kOnlineOfflineChangeNotification, &Layout::onlineOfflineChangeStatus, true},
    {qmnotify::kReceiveVideoChangeNotification, &Layout::receiveVideoChangeStatus, false},
    {qmnotify::kAudioVideoChangeNotification, &Layout::audioVideoChangeStatus, false},
    {qmnotify::kUnmuteRequest, &Layout::unmuteRequest, false},
    {qmnotify::kMeetingMemberNetStatusUpdate, &Layout::meetingMemberNetStatusUpdate, true},
    {qmnotify::kGetConferenceMember, &Layout::getAppointmentMember, true},
    {qmnotify::kShowRatePage, &Layout::showRatePageNotification, true},
    {qmnotify::kNetWorkUnAvaliable, &Layout::netWorkUnAvaliableNotification, true},
    {qmnotify::kNetWorkAvaliable, &Layout::netWorkAvaliable, false},
    {qmnotify::kLockMember, &Layout::lockAndUnlockMember, false},
    {qmnotify::kUnlockMember, &Layout::unlockFromBigView, false},
    {qmnotify::kLockClickMember, &Layout::lockClickedMember, false},
    {qmnotify::kUpdateMeetingLockFlag, &Layout::meetingLockFlagUpdate, true},
    {qmnotify::kFullScreenShowAndHiddenPressed, &Layout::fullScreenShowAndHiddenNotification, true},
};

// The first column is audio muted, the second video muted, and the text names what is muted: both
// muted gives "AudioAndVideo". With nothing muted the mode is null, and joinMode returns nothing.
const QMJoinModeRow QMMeetingLayoutViewController::kJoinModes[kJoinModeCount] = {
    {true, true, "AudioAndVideo"},
    {true, false, "AudioOnly"},
    {false, true, "VideoOnly"},
    {false, false, nullptr},
};

std::optional<std::string> QMMeetingLayoutViewController::joinMode(bool audioMuted,
                                                                   bool videoMuted) {
  for (const QMJoinModeRow& row : kJoinModes) {
    if (row.audioMuted == audioMuted && row.videoMuted == videoMuted && row.mode != nullptr)
      return std::string(row.mode);
  }
  return std::nullopt;
}

void QMMeetingLayoutViewController::observe() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  const QMLifetimeHandle life = lifetime_;
  for (const QMLayoutObserverRow& row : kObservers) {
    // Points into the static table, so the pointer outlives the observer that captures it.
    const QMLayoutObserverRow* r = &row;
    center.addObserver(this, row.name, [this, life, r](const foundation::Notification& n) {
      if (!life.alive()) return;
      if (!r->onMain) {
        (this->*(r->handler))(n);
        return;
      }
      // The reference is good for the length of the delivery, while the handler may run later on
      // the main thread, so it gets its own copy. QMOnMain takes the lifetime again because the
      // controller can go in between.
      foundation::Notification copy = n;
      QMOnMain(life, [this, r, copy] { (this->*(r->handler))(copy); });
    });
  }
  observeVideoMixingFlag();
}

void QMMeetingLayoutViewController::observeVideoMixingFlag() {
  const QMLifetimeHandle life = lifetime_;
  const QMConferenceManagerProtocol* sender = conferenceManager_.get();
  if (sender == nullptr) return;
  // The lambda keeps the last flag it saw in shown, starting from the manager's present one.
  // Notices from another manager, or with the flag unchanged, end early: false followed by false
  // queues nothing, false followed by true queues one update that reveals the switch. The value is
  // copied for the main thread, since shown can change again before the block runs.
  qmnotify::observe<qmnotify::QMConferenceLayoutChange>(
      this, [this, life, sender, shown = conferenceManager_->layoutFlags().videoMixingFlag](
                const qmnotify::ConferenceLayoutPayload& p, const void* from) mutable {
        if (!life.alive() || from != sender || p.value.videoMixingFlag == shown) return;
        shown = p.value.videoMixingFlag;
        QMOnMain(life, [this, value = shown] {
          setHidden(bigVideoView ? bigVideoView->switchCellAndPipBigView : nullptr, !value);
        });
      });
}

void QMMeetingLayoutViewController::newChatMessageIncoming(const foundation::Notification&) {
  QMMeetingHUDView* hud = hubViewController_ ? hubViewController_->hudView() : nullptr;
  if (hud == nullptr || hud->messageRedDot == nullptr) return;
  // A chat view that was never made counts as closed, so the dot appears. With the chat open the
  // message is in sight and the dot is left as it is.
  uikit::View* chat = viewMemberViewController_ ? viewMemberViewController_->webChatView : nullptr;
  if (chat == nullptr || chat->isHidden()) hud->messageRedDot->show();
}

void QMMeetingLayoutViewController::updateLocalContent(const foundation::Notification&) {
  // Device and beauty changes alter the own picture, so the main view is refreshed only when it
  // shows the publisher.
  if (bigVideoView && bigVideoView->client() && bigVideoView->client()->isPublisher)
    updateViewInternalFunction(bigVideoView->client(), bigVideoView);
}

void QMMeetingLayoutViewController::getAppointmentRateUrl(const foundation::Notification&) {
  // Without a usable address rateUrl_ becomes empty and the rating view keeps what it has loaded.
  rateUrl_ = rateUrl();
  if (rateUrl_ && meetingRateView) meetingRateView->loadWebViewWithUrl(*rateUrl_);
}

void QMMeetingLayoutViewController::showFullScreenPanel() {
  if (!isFullScreen() || bigVideoView == nullptr) return;
  // The flag has to follow the view, because fullScreenShowAndHiddenPressed decides by it. Left
  // false here, the next press would show a panel that is already up instead of hiding it.
  fullScreenMemberViewShow_ = true;
  bigVideoView->rightView->show();
  QMWindowManager::sharedInstance()->showFullScreenShowWindow();
}

void QMMeetingLayoutViewController::showCaptionView(const foundation::Notification&) {
  showFullScreenPanel();
}

void QMMeetingLayoutViewController::showWebChatView(const foundation::Notification&) {
  showFullScreenPanel();
}

void QMMeetingLayoutViewController::onlineOfflineChangeStatus(const foundation::Notification&) {
  if (bigVideoView && bigVideoView->onePersonToastView && !conferenceManager_->isSelfInMeeting())
    bigVideoView->onePersonToastView->hiddenToastView();
}

void QMMeetingLayoutViewController::receiveVideoChangeStatus(const foundation::Notification& n) {
  Feed client = qmnotify::payloadOf<qmnotify::MemberPayload>(n).client;
  if (!client) {
    QMLogWarn(kTag, "%s without a client: ignored", n.name.c_str());
    return;
  }
  updateRendererViewContent(client);
}

void QMMeetingLayoutViewController::audioVideoChangeStatus(const foundation::Notification& n) {
  Feed client = qmnotify::payloadOf<qmnotify::MemberMediaPayload>(n).client;
  if (!client) {
    QMLogWarn(kTag, "%s without a client: ignored", n.name.c_str());
    return;
  }
  // While a share is displayed, its feed has a uuid of its own and participantUUID names the
  // owner. A change of the owner is copied into the share's feed and redrawn there; a change of
  // another member returns, since the main view does not show that member.
  Feed displaying = conferenceManager_->displayingClient();
  if (displaying && displaying->isShareScreen()) {
    // The share shows its owner's name and state.
    if (client->uuid == displaying->participantUUID()) {
      displaying->participant = client->participant;
      updateRendererViewContent(displaying);
    }
    return;
  }
  updateRendererViewContent(client);
}

void QMMeetingLayoutViewController::unmuteRequest(const foundation::Notification& n) {
  // The notice is handled on the posting thread and carries just the asker's id;
  // unmuteRequestAction finds the member for it.
  const std::optional<std::string> uuid = qmnotify::payloadOf<qmnotify::UnmutePayload>(n).originUuid;
  if (!uuid) {
    QMLogWarn(kTag, "UnmuteRequest without an originUuid text: ignored");
    return;
  }
  unmuteRequestAction(*uuid);
}

void QMMeetingLayoutViewController::meetingMemberNetStatusUpdate(const foundation::Notification&) {
  if (bigVideoView) bigVideoView->checkNetStatus();
}

void QMMeetingLayoutViewController::showRatePageNotification(const foundation::Notification&) {
  showRatePage();
}

void QMMeetingLayoutViewController::netWorkUnAvaliableNotification(
    const foundation::Notification&) {
  netWorkUnAvaliable();
}

// Pins: the member list's button toggles, the main view's pin and unpin.
void QMMeetingLayoutViewController::lockAndUnlockMember(const foundation::Notification& n) {
  Feed client = qmnotify::payloadOf<qmnotify::MemberPayload>(n).client;
  if (!client) {
    QMLogWarn(kTag, "lockMember without a client: ignored");
    return;
  }
  conferenceManager_->lockClientFeed(client->isLocked ? nullptr : client);
}

void QMMeetingLayoutViewController::unlockFromBigView(const foundation::Notification&) {
  hostClicked("mainview-lock-button");
  conferenceManager_->lockClientFeed(nullptr);
}

void QMMeetingLayoutViewController::lockClickedMember(const foundation::Notification&) {
  hostClicked("mainview-lock-button");
  // With nobody displayed this passes null, which is the same call that unpins.
  conferenceManager_->lockClientFeed(conferenceManager_->displayingClient());
}

void QMMeetingLayoutViewController::meetingLockFlagUpdate(const foundation::Notification&) {
  // The state is read from the manager, not from the notice, and a missing privilege counts as
  // unlocked. updateTitle then adds or drops the lock mark for external users; for internal ones
  // titleText gives nothing and the header stays.
  auto privilege = conferenceManager_->meetingPrivilege();
  conferenceManager_->services().generateCustomMessage(QMViewsText(
      privilege && privilege->isLocked ? "MEETING_PRIVILEGE_MEETING_LOCK"
                                       : "MEETING_PRIVILEGE_MEETING_UN_LOCK"));
  updateTitle();
}

void QMMeetingLayoutViewController::fullScreenShowAndHiddenNotification(
    const foundation::Notification&) {
  fullScreenShowAndHiddenPressed();
}

// ---- The joining screen.

void QMMeetingLayoutViewController::showVorlenLook() {
  if (bigVideoView == nullptr) return;
  if (conferenceManager_->isVorlenMeeting()) {
    bigVideoView->setIsVorlenMeeting(true);
    return;
  }
  setHidden(bigVideoView->interactionView, true);
  setHidden(bigVideoView->nameLabel, true);
  setHidden(bigVideoView->networkStatusImageView, true);
  bigVideoView->setIsVorlenMeeting(false);
}

std::optional<std::string> QMMeetingLayoutViewController::appointmentTitleText(
    const QMConferenceItemModel& detail) const {
  // With neither a name nor a code there is no title, and the caller leaves the header alone. Name
  // "Plan" and code "42" give "Plan(", the code tip, ":42" and ")"; a locked meeting gets a comma
  // and the lock text before the closing bracket. An empty name gives just the bracketed part.
  const std::string name = detail.appointmentName.value_or("");
  const std::string code = detail.password.value_or("");
  if (name.empty() && code.empty()) return std::nullopt;
  auto privilege = conferenceManager_->meetingPrivilege();
  std::string title = name + "(" + QMViewsText("MEETING_PASSWORD_TIPS") + ":" + code;
  if (privilege && privilege->isLocked) title += "," + QMViewsText("Unlock_Member_ToolTips");
  return title + ")";
}

void QMMeetingLayoutViewController::fillJoiningScreen(
    const std::shared_ptr<QMConferenceItemModel>& detail) {
  // detail is null for an external user, whose title comes from the gui config through
  // updateTitle. The header is filled before the test for loadingView, so it does not depend on
  // the joining screen. A missing meeting config counts as nothing muted.
  std::shared_ptr<QMSDKMeetingConfigInternal> config = conferenceManager_->meetingConfig();
  const bool audioMuted = config && config->muteAudio();
  const bool videoMuted = config && config->muteVideo();
  showVorlenLook();
  if (detail) {
    if (auto title = appointmentTitleText(*detail); nonEmpty(title) && headerView)
      headerView->setTitle(*title);
  } else {
    updateTitle();
  }
  if (loadingView == nullptr) return;
  setHidden(loadingView->loadingView1, true);
  setHidden(loadingView->loadingView2, false);
  setHidden(loadingView->loadingView3, false);
  // A voice meeting has no camera to speak of: muted audio gives "AudioOnly" whatever the video
  // setting says, and unmuted audio gives no mode. Other meetings look up both settings in
  // kJoinModes.
  const bool voice = detail && detail->meetingType == QMConferenceItemModel::kAudioMeetingType;
  std::optional<std::string> mode;
  if (voice) {
    if (audioMuted) mode = std::string("AudioOnly");
  } else {
    mode = joinMode(audioMuted, videoMuted);
  }
  if (loadingView->loadingSmallLabel)
    loadingView->loadingSmallLabel->setText(QString::fromStdString(
        QMViewsText(voice ? "ENTERING_VOICE_ROOM_TIPS" : "ENTERING_VIDEO_ROOM_TIPS")));
  // No mode means that nothing is to be marked as muted, and the text set earlier is kept rather
  // than cleared.
  if (mode) loadingView->defaultSettingMode = mode;
  // Topic, time and code are filled in while the joining screen is visible. An external user gets
  // the topic alone, since time and code come from the details. Missing start or end times are
  // passed on as 0.
  if (!loadingView->isHidden()) {
    const std::optional<std::string> name =
        detail ? detail->appointmentName : guiConfig_->meetingTopic();
    if (nonEmpty(name) && loadingView->meetingTitleLabel)
      loadingView->meetingTitleLabel->setText(QString::fromStdString(*name));
    if (detail && loadingView->timePasswordLabel) {
      const std::string time = QMDateUtils::timeStringWithStartTime(
          detail->starttimeGMT.value_or(0), detail->endtimeGMT.value_or(0));
      loadingView->timePasswordLabel->setText(QString::fromStdString(
          time + " " + QMViewsText("MEETING_PASSWORD_TIPS") + ": " +
          detail->password.value_or("")));
    }
  }
  loadingView->layoutContent();
  loadingView->update();
}

void QMMeetingLayoutViewController::updateAppointmentInfo(const foundation::Notification& n) {
  // After the first entry the joining screen has done its work, so late details change neither it
  // nor the header.
  if (isStartEnter_) return;
  // The two kinds of user differ in where the details come from: an internal user's are asked from
  // the manager, while for an external user the content of the notice is left unread and the gui
  // config is used.
  if (isInternal()) {
    // The service keeps the details it fetched; the notice says they came.
    std::shared_ptr<QMConferenceItemModel> detail = conferenceManager_->detailAppointment();
    if (!detail) {
      QMLogInfo(kTag, "GetAppointmentDetail without the appointment details: ignored");
      return;
    }
    fillJoiningScreen(detail);
    return;
  }
  if (n.userInfo) QMLogInfo(kTag, "GetAppointmentDetail details for an external user: not read");
  fillJoiningScreen(nullptr);
}

std::string QMMeetingLayoutViewController::personCountText(size_t count) {
  // The parts are joined in a fixed order: lead text, number, ending. Count 1 takes the singular
  // ending and other counts, 0 included, the plural one. English gets a space after the number;
  // the lead text must bring its own.
  const std::string already = QMViewsText("ALREADY_TIPS");
  const std::string entering =
      QMViewsText(count == 1 ? "HAS_ENTERING_TIPS_1" : "HAS_ENTERING_TIPS_MORE");
  return already + std::to_string(count) + (QMViewsIsEnglish() ? " " : "") + entering;
}

void QMMeetingLayoutViewController::getAppointmentMember(const foundation::Notification&) {
  if (loadingView == nullptr) return;
  if (!isStartEnter_) {
    // Nobody online shows the "no person" label in place of the avatars, and the count text is
    // then left unset. Once the meeting was entered the labels stay as they are and the screen is
    // merely laid out again.
    const size_t online = conferenceManager_->participantsWithOnline(true).size();
    setHidden(loadingView->noPersonLabel, online > 0);
    setHidden(loadingView->avatorView, online == 0);
    if (online > 0 && loadingView->personCountLabel)
      loadingView->personCountLabel->setText(QString::fromStdString(personCountText(online)));
  }
  loadingView->layoutContent();
  loadingView->update();
}

void QMMeetingLayoutViewController::meetingInfoButtonPressed() {
  auto* content = QMPopoverViewManager::sharedInstance()->meetingInfoViewController();
  // Null when the popover's content is another type or was never made; the texts are then not
  // filled in, and the click is still reported to the host.
  auto* info = dynamic_cast<QMMeetingInfoViewController*>(content);
  bool show = true;
  if (isInternal()) {
    std::shared_ptr<QMConferenceItemModel> detail = conferenceManager_->detailAppointment();
    // An internal user without fetched details gets no popover, because there would be nothing to
    // put in it. An external user's texts come from the gui config, so show stays true.
    show = detail != nullptr;
    if (info != nullptr) {
      info->setDelegate(QMMeetingHostFor(delegate_));
      if (show) info->setMeetingInfo(detail);
      info->setPublisher(conferenceManager_->publisher());
    }
  } else if (info != nullptr) {
    QMMeetingGuiTexts texts;
    texts.meetingTopic = guiConfig_->meetingTopic();
    texts.meetingTime = guiConfig_->meetingTime();
    texts.meetingCode = guiConfig_->meetingCode();
    texts.meetingPassword = guiConfig_->meetingPassword();
    texts.meetingUrl = guiConfig_->meetingUrl();
    texts.meetingShareInfo = guiConfig_->meetingShareInfo();
    info->setMeetingGuiConfig(texts);
  }
  QWidget* anchor = headerView ? headerView->meetingInfoButton : nullptr;
  if (show && content != nullptr && content->currentPopover() != nullptr && anchor != nullptr) {
    // The rectangle is the whole button in its own coordinates, so the popover hangs on the
    // button's edge wherever the header is.
    content->currentPopover()->showRelativeToRect({0, 0, anchor->width(), anchor->height()},
                                                  anchor, uikit::RectEdge::kMinY);
  }
  hostClicked("mainview-meetinginfo-button");
}

namespace {

// The root view tells its controller when the window resized it: in full
// screen the screen's size comes after the switch.
class LayoutRootView : public uikit::View {
 public:
  // Empty until loadView sets it. It is called after the base class has handled the event, so the
  // handler sees the new size.
  std::function<void()> resized;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    uikit::View::resizeEvent(event);
    if (resized) resized();
  }
};

}  // namespace

void QMMeetingLayoutViewController::loadView() {
  auto* root = new LayoutRootView();
  root->resize(kWindowWidth, kWindowHeight);
  const QMLifetimeHandle life = lifetime_;
  // The windowed layout is made of fixed frames, so only full screen follows the window's size.
  root->resized = [this, life] {
    if (life.alive() && fullScreen_) fitFullScreen();
  };
  setView(root);
}

void QMMeetingLayoutViewController::fitFullScreen() {
  // The root exists from loadView on but these views come with setupView, so an early resize finds
  // nothing to fit. The order below matters: meetingView takes the root's size, the main view
  // takes meetingView's, and the hub is placed after updateLayout has sized its host.
  if (bigVideoView == nullptr || meetingView == nullptr) return;
  uikit::setFrame(meetingView, {0, 0, view()->width(), view()->height()});
  place(bigVideoView, {0, 0, meetingView->width(), meetingView->height()});
  bigVideoView->updateLayout();
  placeHub(bigVideoView->hubView);
}

void QMMeetingLayoutViewController::viewDidLoad() {
  uikit::ViewController::viewDidLoad();
  setupView();
}

void QMMeetingLayoutViewController::setupView() {
  uikit::View* root = view();
  root->setCornerRadius(5.0);
  // The order of creation is also the stacking order among siblings, later ones above. All are
  // children of root or meetingView and so are deleted by Qt with their parent.
  meetingView = new QMView(root);
  headerView = new QMHeaderView(root);
  loadingView = new QMLoadingView(root);
  meetingRateView = new QMMeetingRateView(root);
  bigVideoView = new QMMeetingBigView(meetingView);
  bigVideoView->setIsBigView(true);
  rightView = new uikit::View(meetingView);
  bottemView = new QMView(meetingView);
  middleLine = new uikit::View(meetingView);
  middleLine->setBackgroundColor(qmwindow::hex("#BBC3CC", 1.0));
  // Frames are set before the setupView calls, so that those find the views at their windowed
  // size.
  layoutWindowed();
  headerView->setupView();
  loadingView->setupView();
  meetingRateView->setupView();

  // The window opens on the joining screen; enterRoomSuccess swaps it for meetingView and the
  // header.
  meetingView->hide();
  headerView->hide();
  meetingRateView->hide();
  loadingView->show();

  QObject::connect(headerView->controlView->closeButton, &QPushButton::clicked, [this] { closeButtonPressed(); });
  if (headerView->controlView->hoverShowMaxButton) {
    QObject::connect(headerView->controlView->maxButton, &QPushButton::clicked, [this] { fullscreenButtonPressed(); });
  }
  QObject::connect(headerView->meetingInfoButton, &QPushButton::clicked,
                   [this] { meetingInfoButtonPressed(); });
  // Both texts are needed: with a topic but no code the button stays hidden.
  headerView->meetingInfoButton->setHidden(
      !(nonEmpty(guiConfig_->meetingTopic()) && nonEmpty(guiConfig_->meetingCode())));
  updateTitle();

  bigVideoView->setBackgroundColor(qmwindow::hex("#9FCAFA", 1.0));
  QObject::connect(bigVideoView->fullScreenButton, &QPushButton::clicked, [this] { fullscreenButtonPressed(); });
  bigVideoView->mouseEnterHandler = [this] { mouseEnterForFullScreen(); };
  bigVideoView->mouseExitHandler = [this] { mouseExitForScreen(); };
  // The view and the manager are told together, because clientRendererForView reads the manager's
  // layout flags while the view arranges itself. Both layout switches also drop the pin and the
  // clicked member, so a choice made in one layout does not carry over into the other.
  bigVideoView->mouseSetLayoutCellHandler = [this] {
    bigVideoView->CellMode();
    conferenceManager_->showCellsInVideoMixingMeeting(true);
    conferenceManager_->lockClientFeed(nullptr);
    conferenceManager_->clickedClientFeed(nullptr);
  };
  bigVideoView->mouseSetLayoutPipHandler = [this] {
    bigVideoView->PipMode();
    conferenceManager_->showCellsInVideoMixingMeeting(false);
    conferenceManager_->lockClientFeed(nullptr);
    conferenceManager_->clickedClientFeed(nullptr);
  };
  bigVideoView->PipMode();
  conferenceManager_->showCellsInVideoMixingMeeting(false);
  // No feed renders into the main view yet.
  if (bigVideoView->rendererView()) bigVideoView->rendererView()->isVideoRenderer = false;
  // Sets the first state of the switch. observeVideoMixingFlag reacts to changes alone, so a flag
  // that was already on at the start would otherwise leave the switch as it was made.
  setHidden(bigVideoView->switchCellAndPipBigView,
            !conferenceManager_->layoutFlags().videoMixingFlag);

  // Made after the main view because it takes a pointer to it. The full-screen callback uses this
  // plainly, as this object owns the hub.
  hubViewController_ = std::make_unique<QMHubViewController>(
      QMHubViewController::kNibName, libraryBundle(), conferenceManager_, bigVideoView, guiConfig_,
      delegate_, [this] { fullscreenButtonPressed(); });
  placePanel(rightView);
  placeHub(bottemView);

  QMToastManager* toasts = QMToastManager::sharedInstance();
  toasts->initToastView(bigVideoView->toastView);
  toasts->initNetToastView(bigVideoView->netToastView);
  toasts->initPermanentToastView(bigVideoView->toastPermanentView);
  toasts->initOnPersonToastView(bigVideoView->onePersonToastView);
}

void QMMeetingLayoutViewController::placePanel(QWidget* host) {
  if (!viewMemberViewController_ || host == nullptr) return;
  QWidget* panel = viewMemberViewController_->view();
  // A host gets its layout at the first placement and keeps it for later ones, so moving back and
  // forth between rightView and the main view's rightView does not add layouts.
  auto* pin = qobject_cast<QVBoxLayout*>(host->layout());
  if (pin == nullptr) {
    pin = new QVBoxLayout(host);
    pin->setContentsMargins(0, 0, 0, 0);
    pin->setSpacing(0);
  }
  // A widget has one parent: this takes the panel out of its former host and that host's layout.
  // Qt also hides a widget whose parent changes, hence the show below.
  panel->setParent(host);
  pin->addWidget(panel);
  panel->show();
}

void QMMeetingLayoutViewController::placeHub(QWidget* host) {
  if (!hubViewController_ || host == nullptr) return;
  QWidget* hub = hubViewController_->view();
  hub->setParent(host);
  // No layout pins the hub, so it has the host's size as of now. The host must be sized first, and
  // a later resize needs another call, as fitFullScreen does.
  hub->setGeometry(0, 0, host->width(), host->height());
  hub->show();
}

void QMMeetingLayoutViewController::layoutWindowed() {
  uikit::View* root = view();
  // The height left for the meeting below the header.
  const int h = kWindowHeight - kHeaderHeight;
  uikit::setFrame(loadingView, {0, 0, kWindowWidth, kWindowHeight});
  uikit::setFrame(meetingRateView, {0, 0, kWindowWidth, kWindowHeight});
  uikit::setFrame(headerView, {0, 0, kWindowWidth, kHeaderHeight});
  uikit::setFrame(meetingView, {0, kHeaderHeight, kWindowWidth, h});
  (void)root;
  place(bigVideoView, kWindowedBigView);
  // Main view, separator and panel fill the row without a gap. With a main view 800 wide in a
  // window of 1000, the line stands at 800 with width 1, and the panel starts at 801 with 1000 -
  // 800 - 1 = 199.
  place(middleLine, {kWindowedBigView.width, kWindowedBigView.y, 1, kWindowedBigView.height});
  place(rightView, {kWindowedBigView.width + 1, kWindowedBigView.y,
                    kWindowWidth - kWindowedBigView.width - 1, kWindowedBigView.height});
  place(bottemView, {0, 0, kWindowWidth, kWindowedBigView.y});
}

bool QMMeetingLayoutViewController::isInternal() const {
  // Without a manager or a config the user counts as external, so the paths that need appointment
  // details are not taken.
  auto config = conferenceManager_ ? conferenceManager_->meetingConfig() : nullptr;
  return config && config->isQenInternal();
}

void QMMeetingLayoutViewController::afterOnMain(double seconds, std::function<void()> block) {
  QMOnMain(lifetime_, [this, seconds, block = std::move(block)] {
    // The timer is made on the main thread and kept in delayed_, since dropping it at the end of
    // this block would end it before its time. Fired timers stay in the list until
    // releaseRenderView clears it. The guard keeps the block from running after the controller is
    // gone.
    delayed_.push_back(std::make_unique<QMTimer>(seconds, false, lifetime_.guard(block)));
    delayed_.back()->startTimer();
  });
}

void QMMeetingLayoutViewController::hostClicked(const std::string& actionId) const {
  // The block runs later on the IO queue and may outlive the controller, so it holds the delegate
  // and the id by value and not this. The host is therefore called off the main thread. A delegate
  // that does not implement the call is left out here.
  HostDelegate delegate = delegate_;
  if (!delegate ||
      !delegate->respondsToSelector(QMUISDKMeetingEventSelector::kOnInMeetingButtonClicked))
    return;
  QMSDKDispatcher::asyncRunOnIoQueue([delegate, actionId] {
    delegate->onInMeetingButtonClicked(actionId);
  });
}

// ---- Entering and re-joining.

void QMMeetingLayoutViewController::enterRoomSuccess() {
  if (!conferenceManager_) return;
  std::shared_ptr<QMSDKMeetingConfigInternal> config = conferenceManager_->meetingConfig();
  // The part inside runs at the first entry alone; a return after refreshRoom skips to the last
  // block, which swaps the views back.
  if (!isStartEnter_) {
    if (auto detail = conferenceManager_->detailAppointment()) {
      // Picks what the lone-person toast offers. One listed member and no rooms always shows it,
      // with inviting as its action. With five members it depends on who is online: nobody or just
      // the user shows it with calling everyone, two people online show nothing, and one person
      // who is not the user shows nothing either.
      const bool oneMember = detail->memberList && detail->memberList->size() == 1 &&
                             (!detail->roomList || detail->roomList->empty());
      bool show = oneMember;
      if (!oneMember) {
        auto online = conferenceManager_->participantsWithOnline(true);
        show = online.empty() || (online.size() == 1 && online[0] && online[0]->isPublisher);
      }
      if (show) {
        QMOnMain(lifetime_, [this, detail, oneMember] {
          if (bigVideoView == nullptr || bigVideoView->onePersonToastView == nullptr) return;
          bigVideoView->onePersonToastView->showToastWithMeetingInfo(
              detail, oneMember, [this, oneMember] {
                if (!oneMember)
                  callAllMember();
                else if (viewMemberViewController_)
                  viewMemberViewController_->inviteButtonPressed();
              });
        });
      }
    }
    // Tells a participant that the host does not allow what the own settings ask for. A missing
    // privilege counts as allowed, and the host is not told.
    if (config && config->isMeetingHostOpen() && !conferenceManager_->isMaster()) {
      auto privilege = conferenceManager_->meetingPrivilege();
      const bool audioAllowed = privilege ? privilege->unAudioMute : true;
      const bool videoAllowed = privilege ? privilege->unVideoMute : true;
      const bool audioOn = !config->muteAudio();
      const bool videoOn = !config->muteVideo();
      const char* key = nullptr;
      // The combined case has to come first, or the audio branch would take it and the camera
      // would go unmentioned. Audio forbidden and wanted with video allowed gives the audio text;
      // audio forbidden but muted at joining gives none, as nothing was refused.
      if (!audioAllowed && audioOn && !videoAllowed && videoOn)
        key = "MASTER_NOT_ALLOW_AUDIO_AND_VIDEO";
      else if (!audioAllowed && audioOn)
        key = "MASTER_NOT_ALLOW_OPEN_AUDIO_BUT_SELECT_OPEN";
      else if (!videoAllowed && videoOn)
        key = "MASTER_NOT_ALLOW_OPEN_VIDEO_BUT_SELECT_OPEN";
      if (key != nullptr) {
        conferenceManager_->services().showToastDialogWithTitle(
            QMViewsText(key), std::nullopt, QMViewsText("BETTER_PERFORMANCE_GOT_IT"),
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, {}, {},
            {});
      }
    }
    // From here on updateAppointmentInfo ignores new details and getAppointmentMember leaves the
    // head count alone.
    isStartEnter_ = true;
    QMOnMain(lifetime_, [this] {
      if (bigVideoView) bigVideoView->startTimer();
    });
  }
  QMOnMain(lifetime_, [this] {
    // loadingView stands for the whole set: setupView makes these views together, so without it
    // there is nothing to swap.
    if (loadingView == nullptr) return;
    // The bar's first frame shows the own microphone and camera as they are.
    if (hubViewController_)
      hubViewController_->changeButtonStatusInternal(conferenceManager_->publisher());
    loadingView->hide();
    loadingView->hiddenMeetingInfoView();
    meetingView->show();
    headerView->show();
    meetingRateView->hide();
    if (viewMemberViewController_) viewMemberViewController_->hiddenView(false);
    if (isInternal() && hubViewController_) {
      if (!UserPersistentData::sharedInstance().isNewVersionAlreadyShow())
        hubViewController_->loadNewSettingTips();
      if (!UserPersistentData::sharedInstance().isNewMeetingNoteAlreadyShow())
        hubViewController_->loadNewMeetingNoteTips();
    }
  });
}

void QMMeetingLayoutViewController::clientRendererViewOnSmallScreen() {
  if (viewMemberViewController_) viewMemberViewController_->smallVideoRenderUpdate();
}

void QMMeetingLayoutViewController::callAllMember() {
  const QMLifetimeHandle life = lifetime_;
  // The call-all texts belong to the member pane's table.
  conferenceManager_->services().showToastDialogWithTitle(
      QMParticipantsText("CALL_ALL_TOAST_DIALOG"), QMParticipantsText("CALL_ALL_TOAST_DIALOG_DESC"),
      QMParticipantsText("CONFIRM"), std::nullopt, QMParticipantsText("CANCEL"), std::nullopt,
      std::nullopt, std::nullopt, false,
      [this, life] {
        if (!life.alive()) return;
        // The user is in the meeting whatever the member list says of its
        // own record (or of a second record of the same employee): never
        // ring the user's own phone.
        const Feed self = conferenceManager_->publisher();
        const std::string selfEmployee = self ? self->empId() : std::string();
        for (const Feed& f : conferenceManager_->participantsWithOnline(false)) {
          if (!f || f->isPublisher || (self && f->uuid == self->uuid)) continue;
          // The test for an empty id is needed: a user without an employee id would otherwise
          // match every member who has none, and those would not be called.
          if (!selfEmployee.empty() && f->empId() == selfEmployee) continue;
          f->makeConferenceCall();
        }
      },
      {}, {});
}

void QMMeetingLayoutViewController::unmuteRequestAction(const std::string& originUuid) {
  // The asker is looked up when the request comes, so the dialog can name them; an id that belongs
  // to no member is logged and shows no dialog.
  Feed asker = conferenceManager_->clientWithUUID(originUuid);
  if (!asker) {
    QMLogWarn(kTag, "UnmuteRequest from an unknown member: ignored");
    return;
  }
  const QMLifetimeHandle life = lifetime_;
  conferenceManager_->services().showToastDialogWithTitle(
      cutGraphemes(asker->display(), kUnmuteNameLength) + QMViewsText("UNMUTE_RECEIVE_TOAST"),
      std::nullopt, QMViewsText("UMMUTE_MEMBER"), std::nullopt, QMViewsText("UNMUTE_NOT_NOW"),
      std::nullopt, std::nullopt, std::nullopt, false,
      [this, life] {
        if (!life.alive()) return;
        // The publisher is fetched when the user agrees, since the record may have been replaced
        // while the dialog was open. Declining has an empty callback and leaves the microphone as
        // it is.
        if (Feed self = conferenceManager_->publisher()) self->muteAudio(false, true);
      },
      {}, {});
}

void QMMeetingLayoutViewController::refreshRoom() {
  QMOnMain(lifetime_, [this] {
    if (loadingView == nullptr) return;
    loadingView->show();
    meetingView->hide();
    headerView->hide();
    if (viewMemberViewController_) viewMemberViewController_->hiddenView(true);
    // The main view must forget its member and the renderer flag. bindStreamOf adds a renderer
    // only while isVideoRenderer is false, so with the flag left true the picture would not be
    // attached after joining again.
    if (bigVideoView->client()) {
      if (bigVideoView->rendererView()) bigVideoView->rendererView()->isVideoRenderer = false;
      bigVideoView->setClient(nullptr);
    }
  });
}

// ---- Renderer binding.

void QMMeetingLayoutViewController::clientRendererViewOnMainScreen(const Feed& feed) {
  if (!feed) {
    QMLogWarn(kTag, "clientRendererViewOnMainScreen without a client: ignored");
    return;
  }
  // bigVideoView is read inside the block, on the main thread, where the views belong.
  QMOnMain(lifetime_, [this, feed] { clientRendererForView(feed, bigVideoView); });
}

void QMMeetingLayoutViewController::updateRendererViewContent(const Feed& feed) {
  if (!feed) return;
  QMOnMain(lifetime_, [this, feed] {
    if (bigVideoView == nullptr) return;
    const Feed& shown = bigVideoView->client();
    Feed displaying = conferenceManager_->displayingClient();
    // Lets through the member in the view and the one the manager displays, which differ while a
    // switch is under way. updateViewInternalFunction compares with the view's member again, so
    // for a displayed member who is not yet in the view it brings the host's absence up to date
    // and stops there.
    if ((shown && shown->uuid == feed->uuid) || (displaying && displaying->uuid == feed->uuid))
      updateViewInternalFunction(feed, bigVideoView);
  });
}

QMConferenceManagerDataSource::RenderView QMMeetingLayoutViewController::rendererViewForClient(
    const std::string& uuid) {
  Feed displaying = conferenceManager_ ? conferenceManager_->displayingClient() : nullptr;
  // The one renderer belongs to the displayed member; a question about another uuid gets null.
  if (!displaying || displaying->uuid != uuid || bigVideoView == nullptr) return nullptr;
  return bigVideoView->rendererView();
}

std::string QMMeetingLayoutViewController::masterNameStr() const {
  std::string out;
  // The names are joined by commas without spaces, "Ann" and "Bo" giving "Ann,Bo". A list that is
  // no array gives an empty text.
  const nlohmann::json list = conferenceManager_->masterMemberList();
  if (!list.is_array()) return out;
  bool first = true;
  for (const nlohmann::json& m : list) {
    std::string name;
    if (m.is_object() && m.contains("displayName") && m["displayName"].is_string())
      name = m["displayName"].get<std::string>();
    out += first ? name : "," + name;
    first = false;
  }
  return out;
}

void QMMeetingLayoutViewController::renderActionStringForName(const std::string& name,
                                                              bool isAdd) {
  // The text grows over the meeting and is logged whole, so the last such line in the log shows in
  // order who entered and left the main view. Two calls leave two parts, each led by a semicolon.
  renderString_ += ";" + name + (isAdd ? " 加入主窗" : " 移除主窗");
  QMLogInfo(kTag, "renderString:%s", renderString_.c_str());
}

bool QMMeetingLayoutViewController::showHostAbsence(QMMeetingBigView* view, bool refresh) {
  // Returns true when the host's absence has taken over the main view. The caller must then stop,
  // because binding a member would bring back what is hidden here.
  if (conferenceManager_->isMasterNotInMeeting()) {
    setHidden(view->masterNotInMeetingLabel, false);
    setHidden(view->masterNameLabel, false);
    if (view->masterNameLabel) view->masterNameLabel->setText(
        QString::fromStdString(QMViewsText("MASTER_NAME_LABEL") + " " + masterNameStr()));
    for (QWidget* w : std::initializer_list<QWidget*>{
             view->lockAndUnlockInBigView, view->nameLabel, view->networkStatusImageView,
             view->avatarImageView, view->rendererView().get(), view->switchCellAndPipBigView})
      if (w) w->hide();
    // Only a refresh hides the lone-person toast; binding a new member leaves it to its own logic.
    if (refresh && view->onePersonToastView) setHidden(view->onePersonToastView, true);
    return true;
  }
  // The host is there: what the absence hid comes back, avatar and renderer both. The binding that
  // follows chooses between these two through changeVideoAndImage. The layout switch is not in
  // this list because it depends on the mixing flag.
  for (QWidget* w : std::initializer_list<QWidget*>{
           view->lockAndUnlockInBigView, view->nameLabel, view->networkStatusImageView,
           view->avatarImageView, view->rendererView().get()})
    if (w) w->show();
  setHidden(view->masterNotInMeetingLabel, true);
  setHidden(view->masterNameLabel, true);
  setHidden(view->switchCellAndPipBigView, !conferenceManager_->layoutFlags().videoMixingFlag);
  return false;
}

void QMMeetingLayoutViewController::bindStreamOf(const Feed& client, QMMeetingBigView* view) {
  const RenderView& renderer = view->rendererView();
  // The callers check that the member has a stream and an enabled camera; mediaStream is used here
  // without a test.
  const std::string streamId = client->mediaStream()->getID();
  // The renderer still names another stream, say "s1" while this member sends "s2". The member who
  // owns "s1" is told to let go of it; an owner who is no longer known is passed over.
  if (renderer && !renderer->renderStreamId.empty() && renderer->renderStreamId != streamId) {
    if (Feed other = conferenceManager_->clientWithStreamId(renderer->renderStreamId)) {
      renderActionStringForName(other->display(), false);
      other->removeRenderer(renderer);
    }
  }
  if (client->isReceiveVideoByServer) {
    view->changeVideoAndImage(true);
    // Updates come often for the same member. The flag remembers that the renderer is attached, so
    // they do not add it to the stream a second time; without RTC media the flag stays false and a
    // later update tries again.
    if (renderer && !renderer->isVideoRenderer && client->hasRTCMedia()) {
      renderActionStringForName(client->display(), true);
      client->addRenderer(renderer);
      renderer->isVideoRenderer = true;
    }
  } else {
    view->changeVideoAndImage(false);
    // The camera is on but the server passes no video, so the avatar stands in and the label marks
    // the state as unusual.
    view->loadAvatarOf(*client);
    setHidden(view->unusualLabel, false);
  }
}

void QMMeetingLayoutViewController::clientRendererForView(const Feed& client,
                                                          QMMeetingBigView* view) {
  if (!client || view == nullptr) return;
  // With the host absent the view's member is not changed either, so the switch happens at the
  // next call after the host is there.
  if (showHostAbsence(view, false)) return;
  const RenderView& renderer = view->rendererView();
  // Copied and not taken by reference, because setClient below replaces the member the view holds.
  const Feed old = view->client();
  // Changing from A to B: A gives the renderer up and the flag goes false, so bindStreamOf can
  // then attach it to B. When the same member is set again this is skipped and the running picture
  // is not interrupted.
  if (old && old->uuid != client->uuid && renderer && renderer->isVideoRenderer) {
    renderActionStringForName(old->display(), false);
    old->removeRenderer(renderer);
    renderer->isVideoRenderer = false;
  }
  view->setClient(client);
  // A share and the cell layout show more than one person's picture or none, so a single name and
  // the meeting timer are left off the main view.
  if (client->isShareScreen() || conferenceManager_->layoutFlags().isShowCellInVideoMixingMeeting) {
    setHidden(view->nameLabel, true);
    setHidden(view->timerLabel, true);
  } else {
    setHidden(view->nameLabel, false);
    view->setName(client->display());
    setHidden(view->timerLabel, false);
  }
  if (client->mediaStream() && client->videoEnabled()) {
    bindStreamOf(client, view);
  } else {
    view->changeVideoAndImage(false);
    view->loadAvatarOf(*client);
    if (renderer) renderer->isVideoRenderer = false;
  }
  view->checkNetStatus();
  setHidden(view->speakerStatusImageView, !client->isSpeaking());
  checkLockTips(view);
}

void QMMeetingLayoutViewController::updateViewInternalFunction(const Feed& client,
                                                               QMMeetingBigView* view) {
  if (!client || view == nullptr) return;
  if (showHostAbsence(view, true)) return;
  // Refreshes the member already in the view and never changes who that is; clientRendererForView
  // does the changing.
  if (!view->client() || view->client()->uuid != client->uuid) return;
  view->setName(client->display());
  const RenderView& renderer = view->rendererView();
  if (client->mediaStream() && client->videoEnabled()) {
    bindStreamOf(client, view);
  } else {
    view->changeVideoAndImage(false);
    view->loadAvatarOf(*client);
    // The camera was switched off: the renderer leaves the stream and the flag is cleared, so that
    // bindStreamOf attaches it again when the camera comes back. A view that had only the avatar
    // skips this.
    if (renderer && renderer->isVideoRenderer && client->hasRTCMedia()) {
      renderActionStringForName(client->display(), false);
      client->removeRenderer(renderer);
      renderer->isVideoRenderer = false;
    }
  }
  view->checkNetStatus();
  checkLockTips(view);
}

void QMMeetingLayoutViewController::checkLockTips(QMMeetingBigView* view) {
  if (view->lockAndUnlockInBigView == nullptr) return;
  setHidden(view->lockAndUnlockInBigView, false);
  if (view->lockAndUnlockImageView)
    view->lockAndUnlockImageView->setImage(QMWindowImage("conf_member_lock"));
  Feed displaying = conferenceManager_->displayingClient();
  // The text offers the opposite of the present state: a pinned member shows the unlock text,
  // others the lock text. Nobody displayed counts as not pinned.
  const bool locked = displaying && displaying->isLocked;
  if (view->lockAndUnlockLabel) {
    // The control's press reads its state back from this text.
    view->lockAndUnlockLabel->setStringValue(
        QMViewsText(locked ? "Unlock_Member_ToolTips" : "Lock_To_Big_View"));
    view->lockAndUnlockLabel->setTextColor(qmwindow::hex("#FFFFFF"));
  }
  // Pinned: the accent colour; otherwise dark grey, darker under the pointer.
  view->lockAndUnlockInBigView->setBackgroundColor(
      qmwindow::hex(locked ? "#177EE6" : "#3D3D3D"),
      qmwindow::hex(locked ? "#177EE6" : "#333333"), 14.0);
}

// ---- Title.

std::optional<std::string> QMMeetingLayoutViewController::titleText() const {
  // An internal user's header is written from the appointment details by appointmentTitleText, so
  // nothing is returned here that could replace it.
  if (isInternal()) return std::nullopt;
  const std::optional<std::string> topic = guiConfig_->meetingTopic();
  const std::optional<std::string> code = guiConfig_->meetingCode();
  auto privilege = conferenceManager_->meetingPrivilege();
  const bool locked = privilege && privilege->isLocked;
  // Topic "Plan" and code "42" give "Plan(ID:42)", and a locked meeting gets a comma and the lock
  // text before the bracket. A topic alone stands by itself and a code alone follows its tip;
  // these two forms do not show the lock.
  if (nonEmpty(topic) && nonEmpty(code)) {
    if (locked) return *topic + "(ID:" + *code + ", " + QMViewsText("Unlock_Member_ToolTips") + ")";
    return *topic + "(ID:" + *code + ")";
  }
  if (nonEmpty(topic)) return *topic;
  if (nonEmpty(code)) return QMViewsText("MEETING_CODE_TIPS") + ":" + *code;
  return std::nullopt;
}

void QMMeetingLayoutViewController::updateTitle() {
  std::optional<std::string> title = titleText();
  // No title leaves the header's present text in place instead of clearing it.
  if (!nonEmpty(title) || headerView == nullptr) return;
  headerView->setTitle(*title);
}

// ---- Leaving.

void QMMeetingLayoutViewController::leaveRoom(bool byUser) {
  // Leaving by the user's own wish is reported to the monitor and also closes the window at the
  // end. Leaving for a reason does neither, since the dialog and the leave page still have to be
  // seen.
  if (byUser) {
    QMLGXLogger::sharedInstance().commitMonitorLevel(
        3, 1, {{"value", "leaveRoom"}, {"cause", "User Click Leave"}});
  }
  // The service leaves on the main thread.
  QMOnMain(lifetime_, [this, byUser] {
    if (conferenceManager_) conferenceManager_->leave();
    if (bigVideoView) bigVideoView->stopTimer();
    QMPopoverViewManager::sharedInstance()->closeHover();
    QMWindowManager::sharedInstance()->closeFullScreenShowHiddenWindow();
    if (byUser) QMHostUtils::closeApp();
  });
}

void QMMeetingLayoutViewController::leaveRoomWithReason(int64_t reason) {
  QMLogInfo(kTag, "leaveRoomWithReason:%lld", static_cast<long long>(reason));
  // The service forgets its delegate when it leaves; the answer still goes
  // to the window.
  if (conferenceManager_) leaveDelegate_ = conferenceManager_->delegate();
  leaveRoom(false);
  // Queued after the block of leaveRoom, so the service has left and the timer is stopped before
  // the leave page comes up. Full screen is ended first, because the page is laid out for the
  // normal window.
  QMOnMain(lifetime_, [this] {
    if (isFullScreen()) fullscreenButtonPressed();
    showLeaveMeetingPage();
  });
  // A full room offers an internal user a phone call instead, and that dialog closes the window by
  // its own answers. The return keeps the timed close below from cutting the call short. An
  // external user goes on to the plain dialog, with the text of row 6.
  if (reason == 6 && isInternal()) {
    showRoomFullDialog();
    return;
  }
  showLeaveDialog(reason);
  if (isInternal()) afterOnMain(kInternalCloseSeconds, [this] { closeApp(); });
}

void QMMeetingLayoutViewController::showLeaveDialog(int64_t reason) {
  // A reason outside the table still gets a dialog, with an empty title.
  const QMLeaveReasonRow* row = leaveReasonRow(reason);
  // The dialog outlives this controller (an internal user's window closes
  // by itself 30 s after the leave): its answer keeps what it reports with.
  const bool internal = isInternal();
  std::shared_ptr<QMSDKMeetingEventDelegate> delegate = leaveDelegate_;
  const QMLifetimeHandle life = lifetime_;
  conferenceManager_->services().showToastDialogWithTitle(
      row ? QMViewsText(row->titleKey) : std::string(), std::nullopt,
      QMViewsText("LEAVE_ROOM_BY_KICK_TOAST_KNOW"), std::nullopt, std::nullopt, std::nullopt,
      std::nullopt, std::nullopt, false,
      [reason, internal, delegate, life] {
        acknowledgeLeave(reason, internal, life.alive(), delegate);
      },
      {}, {});
}

void QMMeetingLayoutViewController::acknowledgeLeave(
    int64_t reason, bool internal, bool windowOpen,
    const std::shared_ptr<QMSDKMeetingEventDelegate>& delegate) {
  // Three things may follow, in this order: the settings for a missing device right, the close,
  // and the report. Reason 1 calls onMeetingFinish with 4 and its text, reason 8 calls onError
  // with 4 and the microphone text, reason 0 calls onMeetingFinish with 5 and no text, and reason
  // 2 tells the host nothing.
  if (reason == 8 || reason == 9) openSetting(reason);
  // A window closed already is not asked again: the close notice would end
  // whatever the host opened since.
  if (internal && windowOpen) QMHostUtils::closeApp();
  const QMLeaveReasonRow* row = leaveReasonRow(reason);
  if (row == nullptr || row->report == QMLeaveReasonRow::kNone || !delegate) return;
  std::optional<std::string> text;
  if (row->text != nullptr) text = std::string(row->text);
  if (row->report == QMLeaveReasonRow::kFinish)
    delegate->onMeetingFinish(row->code, text);
  else
    delegate->onError(row->code, text);
}

void QMMeetingLayoutViewController::showRoomFullDialog() {
  const QMLifetimeHandle life = lifetime_;
  conferenceManager_->services().showToastDialogWithTitle(
      QMViewsText("ROOM_FULL"), std::nullopt, QMViewsText("CONFIRM_YES"), std::nullopt,
      QMViewsText("CONFIRM_NO"), std::nullopt, std::nullopt, std::nullopt, false,
      [this, life] {
        if (!life.alive()) return;
        // Agreeing asks for a call to the user's phone. When it succeeds, a tip is shown and the
        // window closes after kRoomFullCloseSeconds; failure, a missing publisher or refusing
        // closes it at once. The failure callback uses nothing of this object and so needs no
        // lifetime test.
        Feed publisher = conferenceManager_->publisher();
        if (!publisher) {
          QMHostUtils::closeApp();
          return;
        }
        publisher->makeCellPhoneCallWithSuccessBlock(
            [this, life](const std::optional<nlohmann::json>&) {
              if (!life.alive()) return;
              QMOnMain(life, [] { QMWindowManager::sharedInstance()->showToastTipsWindow(); });
              afterOnMain(kRoomFullCloseSeconds, [this] { closeApp(); });
            },
            [](const std::optional<std::string>&, const std::optional<std::string>&) {
              QMHostUtils::closeApp();
            });
      },
      [] { QMHostUtils::closeApp(); }, {});
}

void QMMeetingLayoutViewController::netWorkUnAvaliable() {
  // The first button ignores the loss and has no callback. The second leaves exactly as if the
  // user had pressed leave, with the monitor entry and the close. The guard drops the answer when
  // the controller is gone by then.
  conferenceManager_->services().showToastDialogWithTitle(
      QMViewsText("NO_NETWEAK_TIPS"), std::nullopt, QMViewsText("Ignore_tips"), std::nullopt,
      QMViewsText("LEAVE_ROOM_BY_KICK_TOAST_KNOW"), std::nullopt, std::nullopt, std::nullopt, false,
      {}, lifetime_.guard([this] { leaveRoom(true); }), {});
}

void QMMeetingLayoutViewController::openSetting(int64_t reason) {
  // The desktop has no privacy pane to open; the opener logs what it is given.
  const char* url = nullptr;
  if (reason == 8)
    url = "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone";
  else if (reason == 9)
    url = "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera";
  // Reasons other than 8 and 9 have no settings pane and end here.
  if (url == nullptr) return;
  if (!foundation::urlOpener().open(url))
    QMLogInfo(kTag, "no settings pane for %s on this desktop", url);
}

void QMMeetingLayoutViewController::closeApp() { QMHostUtils::closeApp(); }

void QMMeetingLayoutViewController::closeButtonPressed() {
  hostClicked("header-close-button");
  // The window is not closed here: the button starts the hub's leave action, the same one the
  // member pane uses, and closing follows from its outcome.
  if (hubViewController_) hubViewController_->leaveAction();
}

void QMMeetingLayoutViewController::showLeaveMeetingPage() {
  QMOnMain(lifetime_, [this] {
    if (loadingView == nullptr) return;
    loadingView->hide();
    meetingView->hide();
    headerView->hide();
    if (viewMemberViewController_) viewMemberViewController_->hiddenView(true);
    meetingRateView->show();
    meetingRateView->raise();
    // The leave page is the rating view without its web page.
    if (meetingRateView->rateWebView) meetingRateView->rateWebView->hide();
  });
}

void QMMeetingLayoutViewController::showRatePage() {
  QMOnMain(lifetime_, [this] {
    // Differs from showLeaveMeetingPage in leaving the web page's visibility as it is.
    if (loadingView == nullptr) return;
    loadingView->hide();
    meetingView->hide();
    headerView->hide();
    if (viewMemberViewController_) viewMemberViewController_->hiddenView(true);
    meetingRateView->show();
    meetingRateView->raise();
  });
}

std::optional<std::string> QMMeetingLayoutViewController::rateUrl() const {
  if (!conferenceManager_) return std::nullopt;
  const std::string lang = QMViewsIsEnglish() ? "en" : "zh-cn";
  std::optional<std::string> base;
  // An internal user's page comes from the service and only when the service wants a rating; an
  // external user's comes from the gui config without that question.
  if (isInternal()) {
    if (!conferenceManager_->isShowRate()) return std::nullopt;
    base = conferenceManager_->meetingRateUrl();
  } else {
    base = guiConfig_->meetingRateUrl();
  }
  // Only a secured page is loaded.
  if (!nonEmpty(base) || base->rfind("https://", 0) != 0) return std::nullopt;
  // The query starts here with its question mark, so the base must not bring one of its own. The
  // values are percent-encoded, which keeps an ampersand in an id from starting a new parameter.
  std::string url = *base + "?lang=" + encoded(lang) +
                    "&meetingId=" + encoded(conferenceManager_->conferenceId()) +
                    "&memberUUid=" + encoded(conferenceManager_->uuid());
  if (isInternal() && !QMClientConfigManager::sharedInstance().isStaff()) url += "&visitor=true";
  QMLogInfo(kTag, "rate:%s", url.c_str());
  return url;
}

// ---- Full screen.

bool QMMeetingLayoutViewController::isFullScreen() const { return fullScreen_; }

void QMMeetingLayoutViewController::fullscreenButtonPressed() {
  uikit::Window* window = isViewLoaded() ? uikit::windowOf(view()) : nullptr;
  if (!fullScreen_) {
    // Set before the window grows, because the root view's resize handler fits the layout only
    // while this is true. changeViewForFullScreen below may still see the old size; the later
    // resize event corrects it through fitFullScreen.
    fullScreen_ = true;
    if (window) window->showFullScreen();
    QMWindowManager::sharedInstance()->showFullScreenShowWindow();
    changeViewForFullScreen(true);
    showFullScreenMark(bigVideoView->fullScreenButton, true);
    if (conferenceManager_) conferenceManager_->services().generateEscMessage(
        conferenceManager_->publisher());
    hostClicked("mainview-fullscreen-button");
    // The member list stays up for a moment after the switch and then folds away. The user may
    // have left full screen by then, which hiddenMemberList checks.
    afterOnMain(kHideMemberListSeconds, [this] { hiddenMemberList(); });
    return;
  }
  QMPopoverViewManager::sharedInstance()->closeHover();
  QMWindowManager::sharedInstance()->closeFullScreenShowHiddenWindow();
  exitFullScreen();
}

void QMMeetingLayoutViewController::exitFullScreen() {
  // A second call ends here, so the host does not hear of the same click twice. Clearing the flag
  // before showNormal keeps the resize handler from fitting the full-screen layout into the
  // shrinking window.
  if (!fullScreen_) return;
  fullScreen_ = false;
  QMPopoverViewManager::sharedInstance()->closeHover();
  QMWindowManager::sharedInstance()->closeFullScreenShowHiddenWindow();
  if (uikit::Window* window = isViewLoaded() ? uikit::windowOf(view()) : nullptr) {
    window->showNormal();
    // The window returns to a fixed frame, not to where it stood before full screen.
    const uikit::Rect f = uikit::windowFrameOnScreen(window, kWindowAfterFullScreen);
    window->setGeometry(f.x, f.y, f.width, f.height);
  }
  changeViewForFullScreen(false);
  showFullScreenMark(bigVideoView->fullScreenButton, false);
  hostClicked("mainview-fullscreen-button");
}

void QMMeetingLayoutViewController::escPressed() {
  QMOnMain(lifetime_, [this] {
    if (isFullScreen()) fullscreenButtonPressed();
  });
}

void QMMeetingLayoutViewController::changeViewForFullScreen(bool fullScreen) {
  if (fullScreen) {
    // The header is shrunk to nothing rather than hidden, so the show in enterRoomSuccess does not
    // put it over the video during full screen.
    uikit::setFrame(headerView, {0, 0, 0, 0});
    uikit::setFrame(meetingView, {0, 0, view()->width(), view()->height()});
    place(bigVideoView, {0, 0, meetingView->width(), meetingView->height()});
    bigVideoView->updateLayout();
    rightView->hide();
    // The windowed layout's separator would cross the video.
    middleLine->hide();
    bigVideoView->rightView->show();
    // The one panel moves over to the main view's host, and the hub likewise below. Their windowed
    // hosts are hidden, as they would be empty.
    placePanel(bigVideoView->rightView);
    bottemView->hide();
    bigVideoView->hubView->show();
    placeHub(bigVideoView->hubView);
    qmnotify::post<qmnotify::HubAndRightViewsShow>(this);
    startRightHiddenTimer();
    view()->setCornerRadius(0);
  } else {
    // Stopped first, so that a pending hide does not strike the controls of the windowed layout.
    stopRightHiddenTimer();
    uikit::setFrame(headerView, {0, 0, kWindowWidth, kHeaderHeight});
    layoutWindowed();
    bigVideoView->rightView->hide();
    rightView->show();
    middleLine->show();
    placePanel(rightView);
    if (viewMemberViewController_) viewMemberViewController_->hiddenView(false);
    // The timer may have hidden the button in full screen, and the windowed layout needs it to get
    // back.
    bigVideoView->fullScreenButton->show();
    bigVideoView->hubView->hide();
    bottemView->show();
    placeHub(bottemView);
    view()->setCornerRadius(5.0);
  }
  bigVideoView->setNeedsDisplay();
  qmnotify::post<qmnotify::ViewDidEnterScreenMode>(this);
}

void QMMeetingLayoutViewController::mouseEnterForFullScreen() {
  if (!isFullScreen()) return;
  // The pointer is over the video: the pending hide is cancelled and the controls stay until
  // mouseExitForScreen starts the wait again.
  stopRightHiddenTimer();
  bigVideoView->hubView->show();
  bigVideoView->fullScreenButton->show();
  qmnotify::post<qmnotify::HubAndRightViewsShow>(this);
}

void QMMeetingLayoutViewController::mouseExitForScreen() {
  QMOnMain(lifetime_, [this] {
    if (!isFullScreen()) return;
    stopRightHiddenTimer();
    startRightHiddenTimer();
  });
}

void QMMeetingLayoutViewController::startRightHiddenTimer() {
  stopRightHiddenTimer();
  const QMLifetimeHandle life = lifetime_;
  timer_ = std::make_unique<QMTimer>(kAutoHideSeconds, false, [this, life] {
    if (!life.alive()) return;
    // Both are tested when the timer fires and not when it starts. With a popover open the
    // controls stay, and since the timer runs once, the next hide waits for the pointer to leave
    // again.
    if (!isFullScreen() || QMPopoverViewManager::sharedInstance()->isPopoverShow()) return;
    bigVideoView->hubView->hide();
    bigVideoView->fullScreenButton->hide();
    QMPopoverViewManager::sharedInstance()->closeHover();
    qmnotify::post<qmnotify::HubAndRightViewsHidden>(this);
  });
  timer_->startTimer();
}

void QMMeetingLayoutViewController::stopRightHiddenTimer() {
  if (timer_) timer_->stopTimer();
  timer_.reset();
}

void QMMeetingLayoutViewController::hiddenMemberList() {
  // The delayed call can arrive after full screen has ended; then the small side window is closed
  // and the panel, which is back in its windowed host, is left alone.
  if (!isFullScreen()) {
    QMWindowManager::sharedInstance()->closeFullScreenShowHiddenWindow();
    return;
  }
  bigVideoView->rightView->hide();
  const uikit::Rect f = bottomLeftFrame(bigVideoView->rightView);
  // The side window is given the panel's vertical middle, counted from the bottom: a panel at 100
  // with height 400 gives 100 + 200 = 300. The fraction is cut off.
  QMWindowManager::sharedInstance()->showFullScreenHiddenWindow(
      static_cast<int32_t>(f.y + 0.5 * f.height));
}

void QMMeetingLayoutViewController::fullScreenShowAndHiddenPressed() {
  if (bigVideoView == nullptr) return;
  // Goes by the flag and not by the view's visibility, so code that shows the panel another way
  // has to set the flag too, as showFullScreenPanel does.
  if (!fullScreenMemberViewShow_) {
    fullScreenMemberViewShow_ = true;
    bigVideoView->rightView->show();
    QMWindowManager::sharedInstance()->showFullScreenShowWindow();
  } else {
    fullScreenMemberViewShow_ = false;
    bigVideoView->rightView->hide();
    const uikit::Rect f = bottomLeftFrame(bigVideoView->rightView);
    QMWindowManager::sharedInstance()->showFullScreenHiddenWindow(
        static_cast<int32_t>(f.y + 0.5 * f.height));
  }
}

void QMMeetingLayoutViewController::releaseRenderView() {
  // Timers go first, since their blocks use the views and controllers released below. The tests
  // for null make a second call do nothing, which matters because the destructor calls this as
  // well.
  stopRightHiddenTimer();
  delayed_.clear();
  if (viewMemberViewController_) {
    // A view still inside a host would be deleted by Qt along with that host, although its
    // controller releases it. Taking it out first leaves one owner; a view that was not loaded has
    // no host to leave.
    if (viewMemberViewController_->isViewLoaded())
      viewMemberViewController_->view()->setParent(nullptr);
    viewMemberViewController_->releaseRenderView();
    viewMemberViewController_.reset();
  }
  if (hubViewController_) {
    if (hubViewController_->isViewLoaded()) hubViewController_->view()->setParent(nullptr);
    hubViewController_.reset();
  }
}
