// The conference service's failure paths and its leave: ICE failures,
// hang-up causes and signalling errors of the media connection, both
// channels' states, the fatal errors of the meeting channel, the projection
// failure exit; leave, the projector status report and the small queries.
#include <utility>

#include "foundation/notification.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmrtc/qmrtccommonwebrtcmsgmanager.h"
#include "qmrtc/qmrtcmediasettingstore.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmconferencesignalchannel.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmrandom.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmtimer.h"

namespace {

constexpr const char* kLog = "QMConferenceService";

// The records this side writes: what names them, the fixed entries, whether
// the event's info is copied in, and where they go.
enum class Record {
  kIceError,
  kMediaSignalError,
  kHangupRejoin,
  kRegisterFailed,
  kReconnectFailed,
  kSignalResponse,
  kVorlenWsError,
  kVorlenWsAction,
  kMediaWssClosed,
  kConferenceWssClosed,
  kNetworkUnAvailable,
};

// The texts are string literals, so the rows hold bare pointers and the table stays constexpr;
// level and group go to commitMonitorLevel() as they stand.
struct RecordRow {
  Record kind;
  const char* value;
  const char* errCode;  // null: none
  const char* errMsg;   // null: none
  bool withInfo;
  int64_t level;
  int64_t group;
};

// commit() stops at the first row of a kind, so a second row of the same kind would have no
// effect, and a kind without a row would be dropped without a log line. Example: kReconnectFailed
// with info {causeCode: 10002} writes causeCode, errCode "315", the fixed errMsg and value
// "signalError" at level 5, group 3.
constexpr RecordRow kRecords[] = {
    {Record::kIceError, "iceError", nullptr, nullptr, true, 5, 3},
    {Record::kMediaSignalError, "signalError", nullptr, nullptr, true, 2, 2},
    {Record::kHangupRejoin, "signalError", "302", nullptr, true, 5, 3},
    {Record::kRegisterFailed, "signalError", "314", "signal channel register failed", false, 5, 3},
    {Record::kReconnectFailed, "signalError", "315", "vorlen ws reconnected failed", true, 5, 3},
    {Record::kSignalResponse, "signalError", "323", nullptr, true, 5, 3},
    {Record::kVorlenWsError, "VorlenWsError", nullptr, nullptr, true, 5, 3},
    {Record::kVorlenWsAction, "VorlenWsAction", nullptr, nullptr, true, 3, 2},
    {Record::kMediaWssClosed, "MediaWssClosed", nullptr, nullptr, false, 3, 2},
    {Record::kConferenceWssClosed, "ConferenceWssClosed", nullptr, nullptr, false, 3, 2},
    {Record::kNetworkUnAvailable, "NetworkUnAvailable", "1113", nullptr, false, 5, 3},
};

// extra entries come after the info's, so the row's own keys win.
void commit(Record kind, const nlohmann::json& info,
            const nlohmann::json& extra = nlohmann::json::object()) {
  for (const RecordRow& row : kRecords) {
    if (row.kind != kind) continue;
    nlohmann::json record = nlohmann::json::object();
    // An info that is no object adds nothing, yet the record still goes out with the row's own
    // entries.
    if (row.withInfo && info.is_object()) {
      for (auto it = info.begin(); it != info.end(); ++it) record[it.key()] = it.value();
    }
    for (auto it = extra.begin(); it != extra.end(); ++it) record[it.key()] = it.value();
    // Keys are overwritten in place: an errCode inside info survives for kSignalError-like rows
    // with a null errCode, such as kIceError, but gives way to "302" for kHangupRejoin.
    if (row.errCode) record["errCode"] = row.errCode;
    if (row.errMsg) record["errMsg"] = row.errMsg;
    record["value"] = row.value;
    QMLGXLogger::sharedInstance().commitMonitorLevel(row.level, row.group, record);
    return;
  }
}

// The projection failure exit's texts. The English one of -42 has no-break
// spaces where the server's client shows them.
struct ExitText {
  int64_t code;
  const char* en;
  const char* zh;
};

// projectionFailureExit() looks its code up here and closes the application only after a match, so
// a new exit code needs a row before it is used.
constexpr ExitText kExitTexts[] = {
    {-41, "Failed to connect to the server, please try it again.",
     "链接投屏服务失败，请重新投屏。"},
    {-42,
     "The\u00a0network\u00a0is\u00a0disconnect,\u00a0please\u00a0check\u00a0your\u00a0"
     "network\u00a0settings and retry",
     "投屏连接断开，请检查网络连接后重新投屏。"},
};

// The meeting channel's fatal errors by code; other codes have no dialog.
struct FatalRow {
  int64_t code;
  const char* title;
};

// The title serves twice in signalErrorOnMain(): as the dialog's text and, for code 1, as the
// message handed to the delegate.
constexpr FatalRow kFatalErrors[] = {
    {0, "MeetingToken invalid"},
    {1, "Can not connect to meeting server, check meeting Domain or local network"},
};

// A member of info as an integer, from a number or a numeric text.
std::optional<int64_t> integerOf(const nlohmann::json& info, const char* key) {
  if (!info.is_object()) return std::nullopt;
  auto it = info.find(key);
  if (it == info.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<int64_t>();
  if (it->is_number_float()) {
    const double d = it->get<double>();
    // int64_t ends near 9.22e18 and casting a double beyond it is undefined, hence the bounds. NaN
    // fails both comparisons and yields nullopt; 606.9 is cut to 606.
    if (d >= -9.2e18 && d <= 9.2e18) return static_cast<int64_t>(d);
    return std::nullopt;
  }
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    // stoll throws on text without a number and on one too large for long long; both end as
    // nullopt.
    try {
      size_t used = 0;
      const long long v = std::stoll(s, &used);
      // The whole text has to be the number: "606" is taken, while "606x" stops at used = 3 of 4
      // characters and is refused.
      if (used == s.size()) return v;
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

// Text is matched exactly, so "1", "true" and "YES" count and "True" does not. Null, arrays and
// objects are false.
bool truthOf(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    return s == "1" || s == "true" || s == "YES";
  }
  return false;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values, which a plain char above 0x7F may hold; the
    // cast prevents that.
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

}  // namespace


// refresh() sets isRefreshStage_, and that flag is what makes a later ICE failure before entry end
// the meeting instead of rejoining again.
void QMConferenceService::rejoinAfterFailure() {
  QMLogInfo(kLog, "rejoin after a failure");
  refresh();
}

// After entry the room is kept: the media path is marked lost and an ICE restart is asked for.
// Before entry the first failure rejoins. One during the refresh stage gives up: a projector
// sender exits with -42, others get error 8 and leave with reason 3.
void QMConferenceService::handleIceFailedWithInfo(const nlohmann::json& info) {
  if (stage_.isLeavingRoomBySelf) return;
  if (enterRoomSuccess_) {
    // Both flags change before checkForNetworkStatus() reads them. mediaPathLost_ makes it show
    // the no-network bar even with both channels open, and keeps it from sending onError(11)
    // although enterRoomSuccess_ is now false. Another ICE failure while enterRoomSuccess_ is
    // still false takes the path below.
    enterRoomSuccess_ = false;
    mediaPathLost_ = true;
    iceConnectionRestart();
    checkForNetworkStatus();
    return;
  }
  commit(Record::kIceError, info);
  if (!isRefreshStage_) {
    rejoinAfterFailure();
  } else if (isMultiProjectorSender()) {
    projectionFailureExit(-42);
  } else {
    if (delegate_) delegate_->onError(8, std::nullopt);
    hangupWithReason(3);
  }
}

// Ignored for an MCU meeting, for which initBizInfo() clears isVorlenMeeting_. Before entry the
// error is recorded and nothing more happens; after it an ICE restart is requested, which
// iceConnectionRestart() may put off.
void QMConferenceService::handleMediaSignalErrorWithInfo(const nlohmann::json& info) {
  if (stage_.isLeavingRoomBySelf || !isVorlenMeeting_) return;
  commit(Record::kMediaSignalError, info);
  if (enterRoomSuccess_) iceConnectionRestart();
}

// Maps the cause to an outcome: 606 and 10001 hang up, 601 to 603 rejoin, 10002 reports a lost
// network, 200 is a normal end. Projector senders take their own branch for 10001 and 10002. Other
// causes leave no trace but the log line.
void QMConferenceService::handleHangupEventWithInfo(const nlohmann::json& info) {
  const std::optional<int64_t> cause = integerOf(info, "causeCode");
  if (!cause) {
    QMLogWarn(kLog, "hang-up without cause");
    return;
  }
  QMLogInfo(kLog, "hang-up cause %lld", static_cast<long long>(*cause));
  switch (*cause) {
    case 606:
      hangupWithReason(1);
      break;
    case 601:
    case 602:
    case 603:
      // The record has to be written before the rejoin, since refresh() clears enterRoomSuccess_
      // and isEnterStage would then read "YES" even for a meeting already entered.
      commit(Record::kHangupRejoin, info,
             {{"isEnterStage", enterRoomSuccess_ ? "NO" : "YES"}});
      rejoinAfterFailure();
      break;
    case 10001:
      commit(Record::kRegisterFailed, info);
      if (!isMultiProjectorSender()) {
        if (delegate_) delegate_->onError(7, std::nullopt);
        hangupWithReason(2);
      } else {
        if (meetingApi_) {
          // The two handlers capture nothing, so a late reply touches no state of this service.
          // The exit below does not wait for it.
          meetingApi_->notifyItMonitorForMultiProjectorWithType(
              "1", multiProjector_.projectId.value_or(""), appointmentId_.value_or(""), "0",
              [](const std::optional<nlohmann::json>&) {
                QMLogInfo(kLog, "projection monitor sent");
              },
              [](const std::optional<std::string>& code, const std::optional<std::string>&) {
                QMLogWarn(kLog, "projection monitor failed: %s", code.value_or("").c_str());
              });
        }
        if (meetingConfig_ && meetingConfig_->isQenInternal()) {
          projectionFailureExit(-41);
        } else if (delegate_) {
          delegate_->onError(7, std::string("Failed to connect to the server, please try it again"));
        }
      }
      break;
    case 10002:
      commit(Record::kReconnectFailed, info);
      if (!isMultiProjectorSender()) {
        // A member is not hung up here: the notice and error 7 go out and the service keeps its
        // state.
        qmnotify::post<qmnotify::NetWorkUnAvaliable>();
        if (delegate_) delegate_->onError(7, std::nullopt);
      } else {
        projectionFailureExit(-42);
      }
      break;
    case 200:
      // leave() sets this flag first, so a normal hang-up that arrives during this side's own
      // leave does not start a second one.
      if (!stage_.isLeavingRoomBySelf) hangupWithReason(0);
      break;
    default:
      break;
  }
}

// The record is written before the code is read, so a response without a usable responseCode is
// still recorded. 404 and 405 rejoin; 432 tells the delegate and then hangs up; 431 hangs up
// without an error.
void QMConferenceService::handleSignalError(const nlohmann::json& info) {
  commit(Record::kSignalResponse, info);
  const std::optional<int64_t> code = integerOf(info, "responseCode");
  if (!code) return;
  switch (*code) {
    case 404:
    case 405:
      rejoinAfterFailure();
      break;
    case 432:
      if (delegate_) delegate_->onError(10, std::string("The meeting room is full"));
      hangupWithReason(6);
      break;
    case 431:
      hangupWithReason(7);
      break;
    default:
      break;
  }
}

// The keys are tested in order: errCode marks an error, a missing action an unspecified event, and
// "networkAction" a change of state. An info with both errCode and an action counts as an error
// and leaves mediaChannelConnected_ alone.
void QMConferenceService::handleSignalingChannelState(const nlohmann::json& info) {
  if (stage_.isLeavingRoomBySelf) return;
  if (!info.is_object()) {
    QMLogWarn(kLog, "media channel state without dictionary");
    return;
  }
  if (info.contains("errCode")) {
    commit(Record::kVorlenWsError, info);
    return;
  }
  auto action = info.find("action");
  if (action == info.end()) {
    commit(Record::kVorlenWsAction, info);
    return;
  }
  if (!action->is_string() || action->get_ref<const std::string&>() != "networkAction") return;
  auto open = info.find("isOpen");
  // A missing isOpen counts as closed.
  mediaChannelConnected_ = open != info.end() && truthOf(*open);
  // Remembered so that checkForNetworkStatus() can tell a channel that was lost from one that has
  // not connected yet.
  if (mediaChannelConnected_) mediaChannelWasOpen_ = true;
  QMLogInfo(kLog, "Wss Channel State For Media: %d", mediaChannelConnected_ ? 1 : 0);
  if (!mediaChannelConnected_) commit(Record::kMediaWssClosed, info);
  checkForNetworkStatus();
}

void QMConferenceService::signalChannelOpenStateOnMain(bool open) {
  QMLogInfo(kLog, "Wss Channel State For Qenmeeting: %d", open ? 1 : 0);
  meetingChannelConnected_ = open;
  if (open) {
    meetingChannelWasOpen_ = true;
    checkForNetworkStatus();
    return;
  }
  const bool internal = meetingConfig_ && meetingConfig_->isQenInternal();
  // This runs ahead of the network check on purpose of order: signalErrorOnMain(1) sets joinHeld_,
  // and with both channels down the check would otherwise add onError(11) on top of the fatal
  // dialog.
  if (!internal && !enterRoomSuccess_) signalErrorOnMain(1);
  checkForNetworkStatus();
  commit(Record::kConferenceWssClosed, nlohmann::json::object());
}

// Reads both channels and the media path. Everything up closes the no-network bar; both channels
// open with a lost path falls through to the next block and shows it; both channels down is
// recorded and, for a projector sender, ends the application.
void QMConferenceService::checkForNetworkStatus() {
  if (mediaChannelConnected_ && meetingChannelConnected_) {
    checkForMeetingStatus();
    if (!mediaPathLost_) {
      services().closePermanentMessageWithType(QMConferenceServices::kPermanentMessageNoNetwork);
      return;
    }
  }
  if (mediaChannelConnected_ || meetingChannelConnected_) {
    // A dead or frozen media server, or a meeting server gone silent, while
    // the other side still answers: the person is told, as when both are
    // gone, but the meeting goes on waiting for it.
    const bool lost = mediaPathLost_ || (mediaChannelWasOpen_ && !mediaChannelConnected_) ||
                      (meetingChannelWasOpen_ && !meetingChannelConnected_);
    if (lost && !isMultiProjectorSender()) {
      QMLogWarn(kLog, "media %d (path %s), meeting channel %d: no-network bar",
                mediaChannelConnected_ ? 1 : 0, mediaPathLost_ ? "lost" : "up",
                meetingChannelConnected_ ? 1 : 0);
      services().showPermanentMessageWithType(QMConferenceServices::kPermanentMessageNoNetwork);
    }
    return;
  }
  commit(Record::kNetworkUnAvailable, nlohmann::json::object());
  if (isMultiProjectorSender()) {
    projectionFailureExit(-42);
    return;
  }
  services().showPermanentMessageWithType(QMConferenceServices::kPermanentMessageNoNetwork);
  // Only before the room was entered: a meeting whose ICE failed after it
  // (enterRoomSuccess_ cleared until media flows again) waits for its path,
  // and a join held by a fatal dialog ends by that dialog's button.
  if (!enterRoomSuccess_ && !mediaPathLost_ && !joinHeld_ && delegate_)
    delegate_->onError(11, std::nullopt);
}

// Shows the fatal dialog for a code in kFatalErrors and just logs others. Before entry the join is
// also torn down at once, while the dialog's button decides how it ends: an internal meeting
// closes the application, an external one reports through the delegate.
void QMConferenceService::signalErrorOnMain(int64_t code) {
  const char* title = nullptr;
  for (const FatalRow& row : kFatalErrors) {
    if (row.code == code) title = row.title;
  }
  if (!title) {
    QMLogWarn(kLog, "signal channel error %lld", static_cast<long long>(code));
    return;
  }
  QMLogError(kLog, "signal channel error %lld: %s", static_cast<long long>(code), title);
  // The dialog may outlive the service. A strong pointer in its handler would keep the service
  // alive until somebody presses the button.
  std::weak_ptr<QMConferenceService> weak = weak_from_this();
  const std::string text = title;
  auto pressed = [weak, code, text] {
    auto self = weak.lock();
    if (!self || self->hasLeft_) {
      QMLogInfo(kLog, "dialog answered after leave: dropped");
      return;
    }
    if (self->meetingConfig_ && self->meetingConfig_->isQenInternal()) {
      QMHostUtils::closeApp();
      return;
    }
    if (self->delegate_) {
      if (code == 1) self->delegate_->onError(5, text);
      if (code == 0) self->delegate_->onError(2, std::string("meetingToken invalid"));
    }
    if (self->signalingChannel_) self->signalingChannel_->stopSignaling();
  };
  services().showToastDialogWithTitle(text, std::nullopt,
                                      QMBundleText("LEAVE_ROOM_BY_KICK_TOAST_KNOW"), std::nullopt,
                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                                      pressed, nullptr, nullptr);
  if (!enterRoomSuccess_) holdJoinBehindFatalDialog();
}

// Stops what is running and sets joinHeld_ for what is still in flight: getConfig(),
// getMeetingInfo(), startConnection() and the arrival of a new media connection ask joinHeldAt()
// and stop there. A second call returns at once.
void QMConferenceService::holdJoinBehindFatalDialog() {
  if (joinHeld_) return;
  QMLogWarn(kLog, "the join is held behind the fatal dialog");
  joinHeld_ = true;
  // Otherwise checkEnterRoomStatus() would fire behind the open dialog and leave with the time-out
  // reason.
  stopEnterTimeoutCheck();
  // A channel that came back would otherwise walk the road on behind a
  // dialog that says the meeting cannot be reached.
  if (signalingChannel_) signalingChannel_->stopSignaling();
  mediaServerLocalDetect_.reset();
  // The devices close with the connection.
  if (mediaConnection_) {
    mediaConnection_->disconnect();
    mediaConnection_.reset();
  }
}

bool QMConferenceService::joinHeldAt(const char* step) const {
  if (!joinHeld_) return false;
  QMLogInfo(kLog, "the join is held: %s not run", step);
  return true;
}

// The status with both languages is handed over before the application is closed. A code without a
// row is logged and the application stays open.
void QMConferenceService::projectionFailureExit(int64_t code) {
  for (const ExitText& row : kExitTexts) {
    if (row.code != code) continue;
    QMMessageMode::sharedInstance().notifyErrorStatus(
        code, {{"errorMsgEn", row.en}, {"errorMsgZh", row.zh}});
    QMHostUtils::closeApp();
    return;
  }
  QMLogError(kLog, "no projection exit for %lld", static_cast<long long>(code));
}

// Timers not created yet are null and skipped. They are stopped but not released, and the status
// uploaders have their own stop.
void QMConferenceService::stopServiceTimers() {
  for (const std::shared_ptr<QMTimer>& timer :
       {enterMeetingTimeoutTimer_, clickedFeedTimer_, talkingMessageCheckTimer_,
        offlineMessageCheckTimer_}) {
    if (timer) timer->stopTimer();
  }
  stopStatusUploaders();
}

// The flags come first because the teardown below may itself cause events: the ICE and channel
// handlers return when isLeavingRoomBySelf is set, and a fatal dialog answered later is dropped by
// hasLeft_.
void QMConferenceService::leave() {
  QMLogInfo(kLog, "leave");
  hasLeft_ = true;
  changeStage([&](auto& st) { st.isLeavingRoomBySelf = true; });
  stopServiceTimers();
  stopShare();
  if (mediaConnection_) mediaConnection_->disconnect();
  if (signalingChannel_) signalingChannel_->stopSignaling();
  signalingChannel_.reset();
  mediaServerLocalDetect_.reset();
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  for (const Feed& feed : registry_->participants()) registry_->removeClient(feed);
  qmrtc::QMRTCMediaSettingStore::sharedInstance().webrtcFileStop();
  qmrtc::QMRTCCommonWebRtcMsgManager::sharedInstance().stopRTCLog();
}

// Needs a current share, a working projector and a list of screen codes. An online participant
// with memberType 2 whose screenCode is in the list marks the share as projectorBySelf and
// triggers a new layout.
void QMConferenceService::queryProjectorStatus(const nlohmann::json& userInfo) {
  if (!shareScreenCacheId_ || shareScreenCacheId_->empty()) return;
  if (!userInfo.is_object()) return;
  auto working = userInfo.find("isProjectorWorking");
  if (working == userInfo.end() || !truthOf(*working)) return;
  // May be null when the share's feed is not registered; a match then still refreshes the layout.
  const Feed share = registry_->clientWithUUID(shareScreenCacheId_);
  auto list = userInfo.find("screenCodeList");
  if (list == userInfo.end() || !list->is_array()) return;
  for (const Feed& feed : registry_->participantsWithOnline(true)) {
    if (!feed || !feed->participant) continue;
    const QMParticipant& member = *feed->participant;
    if (member.memberType.value_or(0) != 2 || !member.screenCode || member.screenCode->empty()) {
      continue;
    }
    for (const nlohmann::json& code : *list) {
      if (!code.is_string() || !equalsIgnoringCase(code.get<std::string>(), *member.screenCode)) {
        continue;
      }
      if (share) {
        share->projectorBySelf = true;
        // The share must not stay locked once the projector shows it, so a lock on that same feed
        // is released before the layout is chosen.
        if (lockedFeed_ && lockedFeed_->uuid == share->uuid) lockClientFeed(nullptr);
      }
      displayClientAutomatically();
    }
  }
}

std::string QMConferenceService::createUUID() { return QMCreateUUIDString(); }

// Compares exactly and skips entries without a textual memberUUID. meetingInfoArrived() fills the
// list before it asks.
bool QMConferenceService::memberIsMaster(const std::string& memberUuid) const {
  if (!masterMemberList_.is_array()) return false;
  for (const nlohmann::json& entry : masterMemberList_) {
    if (!entry.is_object()) continue;
    auto it = entry.find("memberUUID");
    if (it != entry.end() && it->is_string() && it->get_ref<const std::string&>() == memberUuid) {
      return true;
    }
  }
  return false;
}
