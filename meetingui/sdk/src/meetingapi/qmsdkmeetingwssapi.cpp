#include "qmsdk/qmsdkmeetingwssapi.h"

#include <sys/utsname.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <utility>

#include "meetingapi/qmsdkmeetingapifields.h"
#include "qmsdk/qmconferencesignalchannel.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmsdkapichannel.h"

namespace {

using qmsdkmeetingapi::decimal;
using qmsdkmeetingapi::fieldOf;
using qmsdkmeetingapi::text;
using qmsdkmeetingapi::trueFalse;
using Op = QMSDKMeetingApiOperation;
using Config = QMSDKMeetingConfigInternal;

constexpr const char* kWssApiModule = "QMSDKMeetingWSSApi";
// The client version the control requests name.
constexpr const char* kClientVersion = "1.0.0";

constexpr QMSDKWssOperationRow kWssRows[] = {
#define QM_MEETING_API_OPERATION(id, method, name, httpForm, httpPath, wssType, parameters) \
  {Op::id, wssType},
#include "qmsdk/qmsdkmeetingapi.def"
#undef QM_MEETING_API_OPERATION
};
static_assert(sizeof(kWssRows) / sizeof(kWssRows[0]) == kQMSDKMeetingApiOperationCount,
              "one row per operation");

void wssNotOffered(Op operation) {
  qmsdkmeetingapi::logNotOffered(kWssApiModule, "websocket", operation);
}

// The member and its meeting, as the member operations send them.
nlohmann::json wssMemberBody(const QMParticipant* participant) {
  return {{"appointmentId", decimal(fieldOf(participant, &QMParticipant::appointmentId))},
          {"memberUuid", text(fieldOf(participant, &QMParticipant::memberUUID))}};
}

// A missing dictionary leaves its member out.
nlohmann::json privilegeBody(const std::optional<nlohmann::json>& privilege,
                             const QMParticipant* member) {
  nlohmann::json body = {{"memberUUID", text(fieldOf(member, &QMParticipant::memberUUID))}};
  if (privilege) body["memberPrivilege"] = *privilege;
  return body;
}

nlohmann::json masterBody(const QMParticipant* participant) {
  return {{"masterMemberUUID", text(fieldOf(participant, &QMParticipant::memberUUID))}};
}

// The chat messages' common members; nothing when the configuration names
// no appointment.
std::optional<nlohmann::json> chatBody(const Config* config, const QMParticipant* origin,
                                       const char* type) {
  const std::string appointmentId = text(fieldOf(config, &Config::appointmentId));
  if (appointmentId.empty()) return std::nullopt;
  return nlohmann::json{{"appointmentId", appointmentId},
                        {"originMemberUUID", text(fieldOf(origin, &QMParticipant::memberUUID))},
                        {"type", type}};
}

std::optional<nlohmann::json> iceServerListOf(const std::optional<nlohmann::json>& data) {
  if (!data || !data->is_object()) return std::nullopt;
  auto it = data->find("iceServerList");
  if (it == data->end() || it->is_null()) return std::nullopt;
  return *it;
}

}  // namespace

const QMSDKWssOperationRow* QMSDKWssOperationRows(size_t* count) {
  *count = sizeof(kWssRows) / sizeof(kWssRows[0]);
  return kWssRows;
}

const QMSDKWssOperationRow& QMSDKWssOperationRowOf(QMSDKMeetingApiOperation operation) {
  const auto i = static_cast<size_t>(operation);
  return kWssRows[i < kQMSDKMeetingApiOperationCount ? i : 0];
}

struct QMSDKMeetingWSSApi::State {
  std::shared_ptr<std::atomic<bool>> netWorkAvaliable = std::make_shared<std::atomic<bool>>(false);
  QMSDKMeetingApiValues values;
  QMSDKMonitorSink monitor;
  std::mutex mu;
  std::shared_ptr<QMConferenceSignalChannel> channel;  // guarded by mu
};

QMSDKMeetingWSSApi::QMSDKMeetingWSSApi()
    : QMSDKMeetingWSSApi(QMSDKMeetingApiValues::standard(), QMSDKStandardMonitorSink()) {}

QMSDKMeetingWSSApi::QMSDKMeetingWSSApi(QMSDKMeetingApiValues values, QMSDKMonitorSink monitor)
    : state_(std::make_shared<State>()) {
  state_->values = std::move(values);
  state_->monitor = std::move(monitor);
  QMSDKFollowReachability(state_->netWorkAvaliable);
}

QMSDKMeetingWSSApi::~QMSDKMeetingWSSApi() = default;

bool QMSDKMeetingWSSApi::isNetWorkAvailable() { return state_->netWorkAvaliable->load(); }

void QMSDKMeetingWSSApi::setConferenceChannel(std::shared_ptr<QMConferenceSignalChannel> channel) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->channel = std::move(channel);
}

std::string QMSDKMeetingWSSApi::deviceModel() {
  struct utsname name {};
  if (uname(&name) != 0) return std::string();
  return name.machine;
}

std::string QMSDKMeetingWSSApi::modelInfo() {
  std::string model = "mac/apple/" + deviceModel();
  for (char& c : model) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return model;
}

void QMSDKMeetingWSSApi::request(QMSDKMeetingApiOperation operation, nlohmann::json body,
                                 QMSDKApiSuccessBlock successBlock,
                                 QMSDKApiFailureBlock failBlock) {
  std::shared_ptr<QMConferenceSignalChannel> channel;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    channel = state_->channel;
  }
  if (!channel) return;
  const std::string messageType = QMSDKWssOperationRowOf(operation).messageType;
  const bool iceList = operation == Op::kGetIceServerList;
  QMSDKApiChannelRequest request = QMSDKApiChannelRequest::requestWithTopic(
      QMSDKApiChannelTopicControl, messageType, std::move(body));
  request.callback = [state = state_, messageType, iceList, successBlock = std::move(successBlock),
                      failBlock = std::move(failBlock)](const QMSDKApiChannelResponse& response) {
    state->netWorkAvaliable->store(true);
    if (response.response && response.responseCode == 200) {
      if (successBlock) successBlock(iceList ? iceServerListOf(response.data) : response.data);
      return;
    }
    nlohmann::json record = {{"url", messageType}, {"errCode", response.responseCode}};
    if (response.responseMsg && !response.responseMsg->empty())
      record["errMsg"] = *response.responseMsg;
    record["value"] = "apiError";
    if (state->monitor) state->monitor(5, 3, record);
    if (failBlock) failBlock(std::to_string(response.responseCode), response.responseMsg);
  };
  channel->sendRequest(std::move(request));
}

// --- the operations ---

void QMSDKMeetingWSSApi::addMeetingMemberWithAppointment(std::optional<int64_t>,
                                                         const std::vector<QMParticipant>&,
                                                         QMSDKApiSuccessBlock,
                                                         QMSDKApiFailureBlock) {
  wssNotOffered(Op::kAddMeetingMember);
}

void QMSDKMeetingWSSApi::getAppointmentDetailById(QMStringRef, QMSDKApiSuccessBlock,
                                                  QMSDKApiFailureBlock) {
  wssNotOffered(Op::kGetAppointmentDetail);
}

void QMSDKMeetingWSSApi::unmuteRequestWithAppointment(const QMParticipant* participant,
                                                      QMSDKApiSuccessBlock successBlock,
                                                      QMSDKApiFailureBlock failureBlock) {
  nlohmann::json body = wssMemberBody(participant);
  // Asks the member to unmute, whatever its state.
  body["status"] = "false";
  request(Op::kUnmuteRequest, std::move(body), std::move(successBlock), std::move(failureBlock));
}

void QMSDKMeetingWSSApi::muteMemberWithAppointment(const QMParticipant* participant, bool status,
                                                   QMSDKApiSuccessBlock successBlock,
                                                   QMSDKApiFailureBlock failureBlock) {
  nlohmann::json body = wssMemberBody(participant);
  body["status"] = trueFalse(status);
  request(Op::kMuteMember, std::move(body), std::move(successBlock), std::move(failureBlock));
}

void QMSDKMeetingWSSApi::vmuteMemberWithAppointment(const QMParticipant* participant, bool status,
                                                    QMSDKApiSuccessBlock successBlock,
                                                    QMSDKApiFailureBlock failureBlock) {
  nlohmann::json body = wssMemberBody(participant);
  body["status"] = trueFalse(status);
  request(Op::kVmuteMember, std::move(body), std::move(successBlock), std::move(failureBlock));
}

void QMSDKMeetingWSSApi::findMemberWithKeywords(QMStringRef, QMSDKApiSuccessBlock,
                                                QMSDKApiFailureBlock) {
  wssNotOffered(Op::kFindMember);
}

void QMSDKMeetingWSSApi::getMeetingInfoWithConfig(const QMSDKMeetingConfigInternal* config,
                                                  const std::optional<nlohmann::json>& iceServers,
                                                  QMStringRef, QMSDKApiSuccessBlock successBlock,
                                                  QMSDKApiFailureBlock failureBlock) {
  const std::string userId = text(fieldOf(config, &Config::userId));
  const std::string memberUUID = text(fieldOf(config, &Config::memberUUID));
  nlohmann::json body = {{"meetingUuid", text(fieldOf(config, &Config::meetingUUID))},
                         {"userId", userId},
                         {"clientUuid", text(state_->values.macAddress())},
                         {"meetingClientType", "pc_mac"},
                         {"clientVersion", kClientVersion}};
  if (iceServers)
    if (std::optional<std::string> ice = QM_JSONString(*iceServers)) body["iceServers"] = *ice;
  if (!fieldOf(config, &Config::mainSpeakingDetectEnabled)) body["floorchangeDisableFlag"] = "true";
  if (userId == Config::kUserIdWithoutAccount) {
    body["outerMemberUUID"] = memberUUID;
    body["outerAliasName"] = text(fieldOf(config, &Config::userName));
  }
  if (!memberUUID.empty()) body["memberUuid"] = memberUUID;
  request(Op::kGetMeetingInfo, std::move(body), std::move(successBlock), std::move(failureBlock));
}

void QMSDKMeetingWSSApi::callMeetingMemberWithAppointment(const QMParticipant*, QMStringRef,
                                                          QMStringRef, QMSDKApiSuccessBlock,
                                                          QMSDKApiFailureBlock) {
  wssNotOffered(Op::kCallMeetingMember);
}

void QMSDKMeetingWSSApi::finishAppointmentWithConfig(const QMSDKMeetingConfigInternal* config,
                                                     QMSDKApiSuccessBlock successBlock,
                                                     QMSDKApiFailureBlock failBlock) {
  const std::string appointmentId = text(fieldOf(config, &Config::appointmentId));
  if (appointmentId.empty()) return;
  request(Op::kFinishAppointment,
          {{"appointmentId", appointmentId},
           {"userId", text(fieldOf(config, &Config::userId))},
           {"type", "3"}},
          std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingWSSApi::hangUpMeetingMemberWithAppointment(const QMParticipant* participant,
                                                            QMStringRef type,
                                                            QMSDKApiSuccessBlock successBlock,
                                                            QMSDKApiFailureBlock failBlock) {
  nlohmann::json body = wssMemberBody(participant);
  body["type"] = text(type);
  request(Op::kHangUpMeetingMember, std::move(body), std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingWSSApi::getMeetingRoomStatusWithAppointment(std::optional<int64_t>, QMStringRef,
                                                             QMSDKApiSuccessBlock,
                                                             QMSDKApiFailureBlock) {
  wssNotOffered(Op::kGetMeetingRoomStatus);
}

void QMSDKMeetingWSSApi::robRoomWithAppointment(std::optional<int64_t>, QMStringRef,
                                                QMSDKApiSuccessBlock, QMSDKApiFailureBlock) {
  wssNotOffered(Op::kRobRoom);
}

void QMSDKMeetingWSSApi::openSummaryWithAppointment(const QMParticipant*, QMStringRef, bool, bool,
                                                    QMSDKApiSuccessBlock, QMSDKApiFailureBlock) {
  wssNotOffered(Op::kOpenSummary);
}

void QMSDKMeetingWSSApi::changeMemberSummaryLangWithAppointment(const QMParticipant*, QMStringRef,
                                                                QMSDKApiSuccessBlock,
                                                                QMSDKApiFailureBlock) {
  wssNotOffered(Op::kChangeMemberSummaryLang);
}

void QMSDKMeetingWSSApi::stopSummaryWithAppointment(const QMParticipant*, QMSDKApiSuccessBlock,
                                                    QMSDKApiFailureBlock) {
  wssNotOffered(Op::kStopSummary);
}

void QMSDKMeetingWSSApi::notifyMasterOnlineWithMember(const QMParticipant* participant,
                                                      QMSDKApiSuccessBlock successBlock,
                                                      QMSDKApiFailureBlock failBlock) {
  nlohmann::json info = {
      {"displayName", text(participant != nullptr ? participant->displayName() : std::nullopt)},
      {"empId", text(fieldOf(participant, &QMParticipant::userId))},
      {"memberUUID", text(fieldOf(participant, &QMParticipant::memberUUID))}};
  request(Op::kNotifyMasterOnline, {{"masterMemberInfo", std::move(info)}}, std::move(successBlock),
          std::move(failBlock));
}

void QMSDKMeetingWSSApi::changeMeetingMemberPrivilegeUnAudioMute(bool unAudioMute,
                                                                 const QMParticipant* member,
                                                                 QMSDKApiSuccessBlock successBlock,
                                                                 QMSDKApiFailureBlock failBlock) {
  request(Op::kChangePrivilegeUnAudioMute,
          privilegeBody(nlohmann::json{{"unAudioMute", unAudioMute}}, member),
          std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingWSSApi::changeMeetingMemberPrivilegeUnVideoMute(bool unVideoMute,
                                                                 const QMParticipant* member,
                                                                 QMSDKApiSuccessBlock successBlock,
                                                                 QMSDKApiFailureBlock failBlock) {
  request(Op::kChangePrivilegeUnVideoMute,
          privilegeBody(nlohmann::json{{"unVideoMute", unVideoMute}}, member),
          std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingWSSApi::changeMeetingMemberPrivilegeShare(bool share, const QMParticipant* member,
                                                           QMSDKApiSuccessBlock successBlock,
                                                           QMSDKApiFailureBlock failBlock) {
  request(Op::kChangePrivilegeShare, privilegeBody(nlohmann::json{{"share", share}}, member),
          std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingWSSApi::appointmentPrivilegeUpdate(const std::optional<nlohmann::json>& privilege,
                                                    QMSDKApiSuccessBlock successBlock,
                                                    QMSDKApiFailureBlock failBlock) {
  nlohmann::json body = nlohmann::json::object();
  // A missing dictionary leaves its member out.
  if (privilege) body["appointmentPrivilege"] = *privilege;
  request(Op::kAppointmentPrivilegeUpdate, std::move(body), std::move(successBlock),
          std::move(failBlock));
}

void QMSDKMeetingWSSApi::memberPrivilegeUpdate(const std::optional<nlohmann::json>& privilege,
                                               const QMParticipant* member,
                                               QMSDKApiSuccessBlock successBlock,
                                               QMSDKApiFailureBlock failBlock) {
  request(Op::kMemberPrivilegeUpdate, privilegeBody(privilege, member), std::move(successBlock),
          std::move(failBlock));
}

void QMSDKMeetingWSSApi::appointmentMasterTransfer(const QMParticipant* participant,
                                                   QMSDKApiSuccessBlock successBlock,
                                                   QMSDKApiFailureBlock failBlock) {
  request(Op::kAppointmentMasterTransfer, masterBody(participant), std::move(successBlock),
          std::move(failBlock));
}

void QMSDKMeetingWSSApi::appointmentMasterSet(const QMParticipant* participant,
                                              QMSDKApiSuccessBlock successBlock,
                                              QMSDKApiFailureBlock failBlock) {
  request(Op::kAppointmentMasterSet, masterBody(participant), std::move(successBlock),
          std::move(failBlock));
}

void QMSDKMeetingWSSApi::appointmentMasterCycle(const QMParticipant* participant,
                                                QMSDKApiSuccessBlock successBlock,
                                                QMSDKApiFailureBlock failBlock) {
  request(Op::kAppointmentMasterCycle, masterBody(participant), std::move(successBlock),
          std::move(failBlock));
}

void QMSDKMeetingWSSApi::appointmentLockUpdate(bool appointmentLockFlag,
                                               QMSDKApiSuccessBlock successBlock,
                                               QMSDKApiFailureBlock failBlock) {
  request(Op::kAppointmentLockUpdate, {{"appointmentLockFlag", appointmentLockFlag}},
          std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingWSSApi::permissionCheckWithType(QMStringRef operationType,
                                                 QMSDKApiSuccessBlock successBlock,
                                                 QMSDKApiFailureBlock failBlock) {
  request(Op::kPermissionCheck, {{"operationType", text(operationType)}}, std::move(successBlock),
          std::move(failBlock));
}

void QMSDKMeetingWSSApi::permissionApply(QMStringRef operationType,
                                         QMSDKApiSuccessBlock successBlock,
                                         QMSDKApiFailureBlock failBlock) {
  request(Op::kPermissionApply, {{"operationType", text(operationType)}}, std::move(successBlock),
          std::move(failBlock));
}

void QMSDKMeetingWSSApi::getCallInNumberByLetterWithSuccessBlock(QMSDKApiSuccessBlock,
                                                                 QMSDKApiFailureBlock) {
  wssNotOffered(Op::kGetCallInNumberByLetter);
}

void QMSDKMeetingWSSApi::getClientConfigWithConfig(const QMSDKMeetingConfigInternal* config,
                                                   QMSDKApiSuccessBlock successBlock,
                                                   QMSDKApiFailureBlock failBlock) {
  request(Op::kGetClientConfig,
          {{"userId", text(fieldOf(config, &Config::userId))},
           {"model", modelInfo()},
           {"version", kClientVersion},
           {"scene", ""}},
          std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingWSSApi::getClientSwitchConfigWithConfig(const QMSDKMeetingConfigInternal* config,
                                                         QMSDKApiSuccessBlock successBlock,
                                                         QMSDKApiFailureBlock failBlock) {
  request(Op::kGetClientSwitchConfig, {{"userId", text(fieldOf(config, &Config::userId))}},
          std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingWSSApi::savePcJumpStatusWithUuid(QMStringRef, QMStringRef, QMSDKApiSuccessBlock,
                                                  QMSDKApiFailureBlock) {
  wssNotOffered(Op::kSavePcJumpStatus);
}

void QMSDKMeetingWSSApi::getMeetingContactWithSuccessBlock(QMSDKApiSuccessBlock,
                                                           QMSDKApiFailureBlock) {
  wssNotOffered(Op::kGetMeetingContact);
}

void QMSDKMeetingWSSApi::getIceServerListWithConfig(const QMSDKMeetingConfigInternal* config,
                                                    QMSDKApiSuccessBlock successBlock,
                                                    QMSDKApiFailureBlock failBlock) {
  request(Op::kGetIceServerList,
          {{"userId", text(fieldOf(config, &Config::userId))},
           {"version", kClientVersion},
           {"scene", ""}},
          std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingWSSApi::getMeetingInfoByPassword(QMStringRef, QMSDKApiSuccessBlock,
                                                  QMSDKApiFailureBlock) {
  wssNotOffered(Op::kGetMeetingInfoByPassword);
}

void QMSDKMeetingWSSApi::notifyItMonitorForMultiProjectorWithType(QMStringRef, QMStringRef,
                                                                  QMStringRef, QMStringRef,
                                                                  QMSDKApiSuccessBlock,
                                                                  QMSDKApiFailureBlock) {
  wssNotOffered(Op::kNotifyItMonitorForMultiProjector);
}

void QMSDKMeetingWSSApi::openAudioForMultiProjector(QMStringRef, QMSDKApiSuccessBlock,
                                                    QMSDKApiFailureBlock) {
  wssNotOffered(Op::kOpenAudioForMultiProjector);
}

void QMSDKMeetingWSSApi::shareMultiScreenMemberForMemberUuid(QMStringRef, std::optional<int64_t>,
                                                             bool, bool, QMSDKApiSuccessBlock,
                                                             QMSDKApiFailureBlock) {
  wssNotOffered(Op::kShareMultiScreenMember);
}

void QMSDKMeetingWSSApi::getStartMultiScreenRoomStatusWithAppointmentId(QMStringRef,
                                                                        QMSDKApiSuccessBlock,
                                                                        QMSDKApiFailureBlock) {
  wssNotOffered(Op::kGetStartMultiScreenRoomStatus);
}

void QMSDKMeetingWSSApi::multiScreenRobRoomWithAppointmentId(QMStringRef, QMStringRef, bool,
                                                             QMSDKApiSuccessBlock,
                                                             QMSDKApiFailureBlock) {
  wssNotOffered(Op::kMultiScreenRobRoom);
}

void QMSDKMeetingWSSApi::shareMultiScreenAllWithAppointmentId(QMStringRef, std::optional<int64_t>,
                                                              bool, bool, bool,
                                                              QMSDKApiSuccessBlock,
                                                              QMSDKApiFailureBlock) {
  wssNotOffered(Op::kShareMultiScreenAll);
}

void QMSDKMeetingWSSApi::addMemberMultiScreenAppointmentId(QMStringRef, bool,
                                                           const std::optional<nlohmann::json>&,
                                                           QMSDKApiSuccessBlock,
                                                           QMSDKApiFailureBlock) {
  wssNotOffered(Op::kAddMemberMultiScreen);
}

void QMSDKMeetingWSSApi::notifyMultiScreenWithAppointmentId(QMStringRef, QMStringRef,
                                                            std::optional<int64_t>,
                                                            QMSDKApiSuccessBlock,
                                                            QMSDKApiFailureBlock) {
  wssNotOffered(Op::kNotifyMultiScreen);
}

void QMSDKMeetingWSSApi::findUserAndRoomWithKey(QMStringRef, QMSDKApiSuccessBlock,
                                                QMSDKApiFailureBlock) {
  wssNotOffered(Op::kFindUserAndRoom);
}

void QMSDKMeetingWSSApi::requestPlainTextMessageWithAppointment(
    const QMSDKMeetingConfigInternal* config, const QMParticipant* originMember,
    QMStringRef textContent, QMSDKApiSuccessBlock successBlock, QMSDKApiFailureBlock failBlock) {
  std::optional<nlohmann::json> body = chatBody(config, originMember, "plainText");
  if (!body) return;
  (*body)["text"] = text(textContent);
  request(Op::kRequestPlainTextMessage, std::move(*body), std::move(successBlock),
          std::move(failBlock));
}

void QMSDKMeetingWSSApi::requestInteractMessageWithAppointment(
    const QMSDKMeetingConfigInternal* config, const QMParticipant* originMember,
    std::optional<int64_t> identifier, QMStringRef textContent, QMSDKApiSuccessBlock successBlock,
    QMSDKApiFailureBlock failBlock) {
  std::optional<nlohmann::json> body = chatBody(config, originMember, "interact");
  if (!body) return;
  if (!textContent.text().empty()) (*body)["text"] = text(textContent);
  (*body)["identifier"] = decimal(identifier);
  request(Op::kRequestInteractMessage, std::move(*body), std::move(successBlock),
          std::move(failBlock));
}

void QMSDKMeetingWSSApi::requestAskMessageWithAppointment(const QMSDKMeetingConfigInternal* config,
                                                          const QMParticipant* originMember,
                                                          std::optional<int64_t> identifier,
                                                          QMSDKApiSuccessBlock successBlock,
                                                          QMSDKApiFailureBlock failBlock) {
  std::optional<nlohmann::json> body = chatBody(config, originMember, "ask");
  if (!body) return;
  (*body)["identifier"] = decimal(identifier);
  request(Op::kRequestAskMessage, std::move(*body), std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingWSSApi::requestQuestionMessageWithAppointment(const QMSDKMeetingConfigInternal*,
                                                               const QMParticipant*,
                                                               QMSDKApiSuccessBlock,
                                                               QMSDKApiFailureBlock) {
  wssNotOffered(Op::kRequestQuestionMessage);
}

void QMSDKMeetingWSSApi::requestImageMessageWithAppointment(const QMSDKMeetingConfigInternal*,
                                                            const QMParticipant*,
                                                            QMSDKApiSuccessBlock,
                                                            QMSDKApiFailureBlock) {
  wssNotOffered(Op::kRequestImageMessage);
}
