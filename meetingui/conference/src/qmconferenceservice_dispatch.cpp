// The signalling channel's two kinds of messages: the server's requests by
// their message type, and status messages by their event id. Both tables are
// walked by one lookup each; the handlers below them only change state.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmconferenceservice_signalling.h"
#include "qmsdk/qmbundletext.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmconferencesignalchannel.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmsdklogging.h"

// The server's word on the local member's role (the service's own write).
struct QMHostRoleRules {
  static void confirm(QMConferenceService& s, bool isMaster) { s.setIsMaster(isMaster); }
};

namespace {

using Feed = QMConferenceService::Feed;
constexpr const char* kDispatchLog = qmsignalling::kSignallingLog;

bool hasSignalText(const std::optional<std::string>& text) { return text && !text->empty(); }

nlohmann::json objectOrEmpty(const std::optional<nlohmann::json>& value) {
  return value && value->is_object() ? *value : nlohmann::json::object();
}

// ---- Server requests

void lockNotify(QMConferenceService& s, const nlohmann::json& data) {
  if (auto privilege = s.meetingPrivilege()) {
    privilege->isLocked = QM_boolForKey(data, "appointmentLockFlag");
  }
  qmnotify::post<qmnotify::UpdateMeetingLockFlag>();
}

void masterOnline(QMConferenceService& s, const nlohmann::json&) {
  if (s.masterInMeeting()) return;
  s.setMasterInMeeting(true);
  if (s.meetingConfig()->isMeetingHostOpen() && !s.isMaster()) {
    s.setDisplayingClient(nullptr);
    s.displayClientAutomatically();
  }
}

void appointmentPrivilege(QMConferenceService& s, const nlohmann::json& data) {
  s.registry().updateAppointmentPrivilege(objectOrEmpty(
      QM_objectForKey(data, "appointmentPrivilege", std::nullopt, QMValueClass::kDictionary)));
}

void masterUpdate(const std::string& uuid, bool isAdd) {
  qmnotify::post<qmnotify::MeetingMasterUpdate>({uuid, isAdd});
}

// The host of a set or recycle notice, with its uuid; nothing without one.
std::optional<std::pair<nlohmann::json, std::string>> masterInfo(const nlohmann::json& data) {
  const auto master =
      QM_objectForKey(data, "masterMemberInfo", std::nullopt, QMValueClass::kDictionary);
  if (!master) return std::nullopt;
  const auto uuid = QM_stringForKey(*master, "memberUUID");
  if (!uuid) return std::nullopt;
  return std::make_pair(*master, *uuid);
}

void masterSetNotify(QMConferenceService& s, const nlohmann::json& data) {
  const auto master = masterInfo(data);
  if (!master) return;
  nlohmann::json list = s.masterMemberList();
  if (!list.is_array()) list = nlohmann::json::array();
  list.push_back(master->first);
  s.setMasterMemberList(std::move(list));
  masterUpdate(master->second, true);
}

void masterRecycleNotify(QMConferenceService& s, const nlohmann::json& data) {
  const auto master = masterInfo(data);
  if (!master) return;
  const nlohmann::json list = s.masterMemberList();
  nlohmann::json kept = nlohmann::json::array();
  if (list.is_array()) {
    for (const nlohmann::json& entry : list) {
      if (entry != master->first) kept.push_back(entry);
    }
  }
  s.setMasterMemberList(std::move(kept));
  masterUpdate(master->second, false);
}

// The privilege keys in the order a prompt is chosen; the last granted wins.
struct PrivilegeKey {
  const char* key;
  bool QMSDKMemberPrivilege::*field;
  const char* promptKey;
};
constexpr PrivilegeKey kPrivilegeKeys[] = {
    {"unAudioMute", &QMSDKMemberPrivilege::unAudioMute, "MEMBER_PRIVILEGR_ALLOW_UNMUTE_AUDIO"},
    {"unVideoMute", &QMSDKMemberPrivilege::unVideoMute, "MEMBER_PRIVILEGR_ALLOW_UNMUTE_VIDEO"},
    {"share", &QMSDKMemberPrivilege::share, "MEMBER_PRIVILEGR_ALLOW_SHARE"},
};

// Takes the keys present into the feed's privileges; returns the prompt key
// of the last one granted. A value that is no number or boolean leaves the
// old one.
const char* applyPrivileges(const Feed& feed, const nlohmann::json& privileges) {
  const char* prompt = nullptr;
  if (!feed || !feed->participant || !privileges.is_object()) return prompt;
  if (!feed->participant->memberPrivilege) feed->participant->memberPrivilege.emplace();
  QMSDKMemberPrivilege& current = *feed->participant->memberPrivilege;
  for (const PrivilegeKey& row : kPrivilegeKeys) {
    const auto it = privileges.find(row.key);
    if (it == privileges.end()) continue;
    if (!it->is_boolean() && !it->is_number()) {
      QMLogWarn(kDispatchLog, "privilege %s of %s is no boolean", row.key, feed->uuid.c_str());
      continue;
    }
    const bool granted = QM_boolForKey(privileges, row.key);
    current.*row.field = granted;
    if (granted) prompt = row.promptKey;
  }
  return prompt;
}

void masterSetConfirm(QMConferenceService& s, const nlohmann::json& data) {
  QMHostRoleRules::confirm(s, true);
  appointmentPrivilege(s, data);
  s.updateMeetingMemberPrivilege();
  const auto list =
      QM_objectForKey(data, "memberPrivilegeList", std::nullopt, QMValueClass::kArray);
  if (!list) return;
  for (const nlohmann::json& entry : *list) {
    if (!entry.is_object()) continue;
    applyPrivileges(s.clientWithUUID(QM_stringForKey(entry, "memberUUID")), entry);
  }
}

void memberPrivilegeNotify(QMConferenceService& s, const nlohmann::json& data) {
  const Feed feed = s.clientWithUUID(QM_stringForKey(data, "memberUUID"));
  if (!feed || !feed->participant) return;
  const char* prompt =
      applyPrivileges(feed, objectOrEmpty(QM_objectForKey(data, "memberPrivilege", std::nullopt,
                                                          QMValueClass::kDictionary)));
  const Feed self = s.publisher();
  if (prompt == nullptr || !self || self->uuid != feed->uuid) return;
  if (s.memberIsMaster(feed->uuid)) return;
  s.services().generateCustomMessage(QMBundleText(prompt));
}

void masterRecycleConfirm(QMConferenceService& s, const nlohmann::json&) {
  QMHostRoleRules::confirm(s, false);
}

void permissionApply(QMConferenceService& s, const nlohmann::json& data) {
  const Feed feed = s.clientWithUUID(QM_stringForKey(data, "memberUUID"));
  if (!feed) return;
  feed->applyTime = QM_longLongForKey(data, "applyTime");
  const auto type = QM_stringForKey(data, "operationType");
  if (feed->operationType && type) {
    feed->operationType = *feed->operationType + "," + *type;
  } else {
    feed->operationType = type;
  }
  qmnotify::post<qmnotify::MeetingPermissionRequest>({feed});
}

struct RequestRow {
  const char* messageType;
  bool answered;  // sendResponse before anything else
  void (*handle)(QMConferenceService&, const nlohmann::json& data);
};
constexpr RequestRow kRequestRows[] = {
    {"appointmentlocknotify", false, lockNotify},
    {"masteronlinebroadcast", false, masterOnline},
    {"appointmentprivilegebroadcast", false, appointmentPrivilege},
    {"appointmentprivilegenotify", true, appointmentPrivilege},
    {"appointmentmastersetnotify", false, masterSetNotify},
    {"appointmentmastersetconfirm", true, masterSetConfirm},
    {"memberprivilegenotify", true, memberPrivilegeNotify},
    {"appointmentmasterrecycleconfirm", true, masterRecycleConfirm},
    {"appointmentmasterrecyclenotify", false, masterRecycleNotify},
    {"permissionapplymasternotify", true, permissionApply},
};

// ---- Status messages beyond the member handlers

void summaryStarted(QMConferenceService& s, const nlohmann::json& body, const Feed&) {
  if (!s.summary().isShowMeetingSummaryModule) return;
  s.switchSummary(true);
  s.chooseSummaryLanguage(QM_stringForKey(body, "lang"));
  if (s.startMeetingNoteBySelf()) {
    s.setStartMeetingNoteBySelf(false);
    return;
  }
  qmnotify::post<qmnotify::MeetingNoteSummaryStart>({true}, &s);
}

void summaryStopped(QMConferenceService& s, const nlohmann::json&, const Feed&) {
  if (!s.summary().isShowMeetingSummaryModule) return;
  s.switchSummary(false);
  s.chooseSummaryLanguage(std::nullopt);
  if (s.stopMeetingNoteBySelf()) {
    s.setStopMeetingNoteBySelf(false);
    return;
  }
  qmnotify::post<qmnotify::MeetingNoteSummaryStop>({false}, &s);
}

void clearMultiScreenState(const Feed& member, int64_t was) {
  if (!member->participant || !member->participant->callState) return;
  if (member->participant->callState->multiScreen == was) {
    member->participant->callState->multiScreen = 0;
  }
}

void multiAccepted(QMConferenceService&, const nlohmann::json&, const Feed& member) {
  if (!member) return;
  member->isMultiScreenAccept = true;
  member->multiProjectRejectCode = 0;
}

void multiRejected(QMConferenceService& s, const nlohmann::json& body, const Feed& member) {
  if (!member) return;
  member->isMultiScreenAccept = false;
  if (!body.is_object() || !body.contains("reasonCode")) return;
  member->multiProjectRejectCode = static_cast<int32_t>(QM_integerForKey(body, "reasonCode"));
  qmnotify::post<qmnotify::MultiScreenRejectNotification>({member}, &s);
}

// 30 to 33: the member starts or stops receiving or sending the projection.
struct ProjectionRow {
  int64_t eventId;
  bool QMFeedClient::*role;
  bool QMFeedClient::*otherRole;  // cleared by a start
  bool starts;
  int64_t endedState;  // the call state's multiScreen a stop clears
};
constexpr ProjectionRow kProjectionRows[] = {
    {30, &QMFeedClient::isMultiScreenReceive, &QMFeedClient::isMultiScreenSender, true, 0},
    {31, &QMFeedClient::isMultiScreenReceive, nullptr, false, 1},
    {32, &QMFeedClient::isMultiScreenSender, &QMFeedClient::isMultiScreenReceive, true, 0},
    {33, &QMFeedClient::isMultiScreenSender, nullptr, false, 2},
};

template <int64_t EventId>
void projectionRole(QMConferenceService& s, const nlohmann::json&, const Feed& member) {
  if (!member) return;
  for (const ProjectionRow& row : kProjectionRows) {
    if (row.eventId != EventId) continue;
    (*member).*row.role = row.starts;
    member->multiProjectRejectCode = 0;
    if (row.starts) {
      (*member).*row.otherRole = false;
    } else {
      clearMultiScreenState(member, row.endedState);
    }
    qmnotify::post<qmnotify::MultiScreenStartEndNotification>({member}, &s);
  }
}

void multiLeave(QMConferenceService& s, const nlohmann::json&, const Feed& member) {
  if (!member) return;
  const Feed self = s.publisher();
  if (self && self->uuid == member->uuid) {
    if (!s.stage().isLeavingRoomBySelf) s.hangupWithReason(0);
    return;
  }
  member->isMultiScreenSender = false;
  member->isMultiScreenReceive = false;
  qmnotify::post<qmnotify::MultiScreenStartEndNotification>({member}, &s);
}

void multiAudioOpened(QMConferenceService& s, const nlohmann::json&, const Feed&) {
  s.multiProjectorAudioMeetingOpened();
}

void chatMessage(QMConferenceService& s, const nlohmann::json& body, const Feed&) {
  const auto originUuid = QM_stringForKey(body, "originMemberUUID");
  if (!hasSignalText(originUuid)) return;
  const Feed origin = s.clientWithUUID(originUuid);
  const std::string kind = QM_stringForKey(body, "type").value_or("");
  if (kind == "interact" || kind == "ask") {
    if (!origin) {
      QMLogWarn(kDispatchLog, "an %s of %s, who has no feed", kind.c_str(), originUuid->c_str());
      return;
    }
    QMInteractionMessage message;
    message.client = origin;
    message.type = kind;
    message.text = QM_stringForKey(body, "text").value_or("");
    message.indentifier = QM_objectForKey(body, "identifier").value_or(nullptr);
    s.services().pushInteractionMessage(message);
  } else if (kind == "plainText") {
    const Feed self = s.publisher();
    if (origin && self && origin->uuid == self->uuid) return;
    nlohmann::json copy = body;
    copy["originMemberName"] = origin ? origin->display() : std::string();
    qmnotify::post<qmnotify::RecvChatPlainTextMessage>({qmsignalling::userInfoOf(copy)}, &s);
  }
}

void unmuteRequest(QMConferenceService& s, const nlohmann::json& body, const Feed&) {
  const Feed target = s.clientWithUUID(QM_stringForKey(body, "targetMemberUUID"));
  const Feed self = s.publisher();
  if (!target || !self || target->uuid != self->uuid) return;
  const auto origin = QM_stringForKey(body, "originMemberUUID");
  if (!hasSignalText(origin)) return;
  qmnotify::post<qmnotify::UnmuteRequest>({*origin}, &s);
}

// The member handlers by event id; ids not listed do nothing.
using StatusHandler = void (*)(QMConferenceService&, const nlohmann::json& body, const Feed&);
template <void (QMConferenceService::*Handler)(const nlohmann::json&, const Feed&)>
void memberEvent(QMConferenceService& s, const nlohmann::json& body, const Feed& feed) {
  (s.*Handler)(body, feed);
}
void membersAdded(QMConferenceService& s, const nlohmann::json& body, const Feed&) {
  s.handleAddMemberMessage(body);
}
void membersDeleted(QMConferenceService& s, const nlohmann::json& body, const Feed&) {
  s.handleDelMemberMessage(body);
}
void conferenceDeleted(QMConferenceService& s, const nlohmann::json&, const Feed&) {
  s.handleDelConferenceMessage();
}

struct StatusRow {
  int64_t eventId;
  StatusHandler handle;
};
constexpr StatusRow kStatusRows[] = {
    {0, memberEvent<&QMConferenceService::handleRingMessage>},
    {1, memberEvent<&QMConferenceService::handleOnlineMessage>},
    {2, memberEvent<&QMConferenceService::handleOfflineMessage>},
    {3, memberEvent<&QMConferenceService::handleAudioMuteMessage>},
    {4, memberEvent<&QMConferenceService::handleAudioUnMuteMessage>},
    {5, memberEvent<&QMConferenceService::handleSpeakingMessage>},
    {6, memberEvent<&QMConferenceService::handleStopTalkingMessage>},
    {7, memberEvent<&QMConferenceService::handleFloorChangeMessage>},
    {8, memberEvent<&QMConferenceService::handleVideoMuteMessage>},
    {9, memberEvent<&QMConferenceService::handleVideoUnMuteMessage>},
    {10, memberEvent<&QMConferenceService::handleKickMemberMessage>},
    {11, memberEvent<&QMConferenceService::handleMeetingSummaryMessage>},
    {20, membersAdded},
    {21, membersDeleted},
    // 22 takes the whole message: see dispatchSignalingMessage.
    {25, conferenceDeleted},
    {26, summaryStarted},
    {27, summaryStopped},
    {28, multiAccepted},
    {29, multiRejected},
    {30, projectionRole<30>},
    {31, projectionRole<31>},
    {32, projectionRole<32>},
    {33, projectionRole<33>},
    {34, multiLeave},
    {35, multiAudioOpened},
    {200, chatMessage},
    {201, unmuteRequest},
};

}  // namespace

size_t QMConferenceService::signallingRequestTypeCount() {
  return sizeof(kRequestRows) / sizeof(kRequestRows[0]);
}

// 22 is the member list, which takes the whole message.
size_t QMConferenceService::signallingStatusEventCount() {
  return sizeof(kStatusRows) / sizeof(kStatusRows[0]) + 1;
}

void QMConferenceService::dispatchRequestMessage(const QMSDKApiChannelResponse& request) {
  const std::string type = request.messageType.value_or("");
  const RequestRow* row = nullptr;
  for (const RequestRow& r : kRequestRows) {
    if (type == r.messageType) row = &r;
  }
  if (row == nullptr) {
    QMLogDebug(kDispatchLog, "signalling request %s not handled", type.c_str());
    return;
  }
  if (request.data && !request.data->is_object()) {
    QMLogWarn(kDispatchLog, "signalling request %s without a dictionary", type.c_str());
  }
  const nlohmann::json data = objectOrEmpty(request.data);
  QMLogInfo(kDispatchLog, "signalling request %s: %s", type.c_str(),
            qmsignalling::compactText(data).c_str());
  if (row->answered) {
    if (signalingChannel_) {
      signalingChannel_->sendResponse(request);
    } else {
      QMLogWarn(kDispatchLog, "no channel to answer %s", type.c_str());
    }
  }
  row->handle(*this, data);
}

void QMConferenceService::dispatchSignalingMessage(const QMSignalingMessage& message) {
  const int64_t id = message.messageType;
  if (id == 22) {
    handleWssConnectMessage(message);
    return;
  }
  const StatusRow* row = nullptr;
  for (const StatusRow& r : kStatusRows) {
    if (r.eventId == id) row = &r;
  }
  if (row == nullptr) {
    QMLogDebug(kDispatchLog, "signalling event %lld not handled", static_cast<long long>(id));
    return;
  }
  if (message.messBody && !message.messBody->is_object()) {
    QMLogWarn(kDispatchLog, "signalling event %lld without a dictionary",
              static_cast<long long>(id));
  }
  // The body as it came, not a copy of its map for every event.
  static const nlohmann::json kNoBody = nlohmann::json::object();
  const nlohmann::json& body =
      message.messBody && message.messBody->is_object() ? *message.messBody : kNoBody;
  const Feed feed =
      hasSignalText(message.memberUUID) ? clientWithUUID(message.memberUUID) : nullptr;
  row->handle(*this, body, feed);
}

void QMConferenceService::handleWssConnectMessage(const QMSignalingMessage& message) {
  handleAddMemberMessage(objectOrEmpty(message.messBody));

  if (!meetingConfig_->isQenInternal()) {
    qmnotify::post<qmnotify::GetConferenceMember>(this);
    return;
  }
  if (isFirstWssConnect_) return;
  isFirstWssConnect_ = true;
  const Feeds feeds = participants();
  if (conferenceMode_ == 1) {
    bool alone = true;
    for (const Feed& feed : feeds) {
      if (feed->participant && feed->participant->memberType == QMParticipant::kRoom) {
        alone = false;
      }
    }
    if (isEnterMultiProjectorFromSender())
      changeMultiProjector([&](auto& st) { st.isOnlyPersonFromEnterForMultiProjector = alone; });
    return;
  }
  bool alone = true;
  size_t rooms = 0;
  for (const Feed& feed : feeds) {
    if (!feed->participant) continue;
    const auto type = feed->participant->memberType;
    if (type == QMParticipant::kPerson && feed->isOnline() &&
        !(publisher_ && publisher_->uuid == feed->uuid)) {
      alone = false;
    }
    if (type == QMParticipant::kRoom && !feed->isOnline() && !feed->isCalling()) ++rooms;
  }
  if (rooms > 0 && QMClientConfigManager::sharedInstance().isStaff() && (role_.isMaster || alone)) {
    std::weak_ptr<QMConferenceManagerProtocol> manager = weak_from_this();
    performOnMain([this, manager] { services().showCallRoomDialogWithConferenceManager(manager); });
  }
  qmnotify::post<qmnotify::GetConferenceMember>(this);
}
