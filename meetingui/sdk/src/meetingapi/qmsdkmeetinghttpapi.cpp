#include "qmsdk/qmsdkmeetinghttpapi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "crypto/crypto.h"
#include "datetime/datetime.h"
#include "foundation/percent_encoding.h"
#include "meetingapi/qmsdkmeetingapifields.h"
#include "nex/nexclock.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmhash.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmrandom.h"
#include "qmsdk/qmsdklogging.h"

namespace {

using qmsdkmeetingapi::decimal;
using qmsdkmeetingapi::fieldOf;
using qmsdkmeetingapi::text;
using qmsdkmeetingapi::trueFalse;

constexpr const char* kHttpApiModule = "QMSDKMeetingHTTPApi";

using Op = QMSDKMeetingApiOperation;
using Form = QMSDKHttpForm;

constexpr QMSDKHttpOperationRow kRows[] = {
#define QM_MEETING_API_OPERATION(id, method, name, httpForm, httpPath, wssType, parameters) \
  {Op::id, Form::httpForm, httpPath},
#include "qmsdk/qmsdkmeetingapi.def"
#undef QM_MEETING_API_OPERATION
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kQMSDKMeetingApiOperationCount,
              "one row per operation");

// Replies from these addresses pass without the success test.
constexpr const char* kExemptAddresses[] = {"/conference/api/getClientConfig",
                                            "/webvc/savePcJumpStatus"};
// Refused calls of a member with these codes are warnings, not errors.
constexpr const char* kWarningAddress = "/conference/api/callMeetingMember";
constexpr const char* kWarningCodes[] = {"-7",  "-16", "-17", "-20", "-22",
                                         "-23", "-24", "-25", "-26"};

// The usage report's values keep the query's characters but its delimiters.
constexpr const char* kQueryValueKept = "!$'()*,;:@/?";

bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// A member as text for the callbacks: nothing for a missing member or null.
std::optional<std::string> textForm(const nlohmann::json& dict, const char* key) {
  if (!dict.is_object()) return std::nullopt;
  auto it = dict.find(key);
  if (it == dict.end() || it->is_null()) return std::nullopt;
  return QMHttpParameterText(*it);
}

std::optional<nlohmann::json> payloadOf(const nlohmann::json& reply) {
  for (const char* key : {"content", "data"}) {
    auto it = reply.find(key);
    if (it != reply.end() && !it->is_null()) return *it;
  }
  return std::nullopt;
}

QMSDKMeetingHTTPApi::ReplyOutcome interpret(const nlohmann::json& reply, bool exempt, bool warnings,
                                            const std::string& recordUrl) {
  QMSDKMeetingHTTPApi::ReplyOutcome o;
  if (exempt || QM_boolForKey(reply, "success")) {
    o.success = true;
    o.data = payloadOf(reply);
    return o;
  }
  o.code = textForm(reply, "errorCode");
  o.message = textForm(reply, "errorMsg");
  if (!o.code) {
    const nlohmann::json* list = reply.contains("errorList") ? &reply["errorList"] : nullptr;
    if (list != nullptr && list->is_array() && !list->empty()) {
      o.code = textForm(list->front(), "code");
      o.message = textForm(list->front(), "message");
    }
  }
  QMSDKMeetingHTTPApi::MonitorRecord record;
  record.params["url"] = recordUrl;
  if (o.code && !o.code->empty()) record.params["errCode"] = *o.code;
  if (o.message && !o.message->empty()) record.params["errMsg"] = *o.message;
  const bool warning = warnings && contains(recordUrl, kWarningAddress) && o.code &&
                       std::any_of(std::begin(kWarningCodes), std::end(kWarningCodes),
                                   [&](const char* c) { return *o.code == c; });
  record.params["value"] = warning ? "apiWarning" : "apiError";
  record.level = warning ? 4 : 5;
  record.group = warning ? 2 : 3;
  o.record = std::move(record);
  return o;
}

int64_t wallMs() { return nex::CurrentClock().WallNs() / 1000000; }

void call(const QMSDKApiFailureBlock& fail, const std::optional<std::string>& code,
          const std::optional<std::string>& message) {
  if (fail) fail(code, message);
}

}  // namespace

const QMSDKHttpOperationRow* QMSDKHttpOperationRows(size_t* count) {
  *count = sizeof(kRows) / sizeof(kRows[0]);
  return kRows;
}

const QMSDKHttpOperationRow& QMSDKHttpOperationRowOf(QMSDKMeetingApiOperation operation) {
  return kRows[static_cast<size_t>(operation)];
}

struct QMSDKMeetingHTTPApi::State {
  std::shared_ptr<std::atomic<bool>> netWorkAvaliable = std::make_shared<std::atomic<bool>>(false);
  QMSDKMeetingApiValues values;
  QMSDKMonitorSink monitor;
};

QMSDKMeetingHTTPApi::QMSDKMeetingHTTPApi()
    : QMSDKMeetingHTTPApi(QMSDKMeetingApiValues::standard(), QMSDKStandardMonitorSink()) {}

QMSDKMeetingHTTPApi::QMSDKMeetingHTTPApi(QMSDKMeetingApiValues values, QMSDKMonitorSink monitor)
    : state_(std::make_shared<State>()), manager_(QMHttpManager::manager()) {
  state_->values = std::move(values);
  state_->monitor = std::move(monitor);
  QMSDKFollowReachability(state_->netWorkAvaliable);
}

QMSDKMeetingHTTPApi::~QMSDKMeetingHTTPApi() = default;

bool QMSDKMeetingHTTPApi::isNetWorkAvailable() { return state_->netWorkAvaliable->load(); }

void QMSDKMeetingHTTPApi::setConferenceChannel(std::shared_ptr<QMConferenceSignalChannel>) {}

std::string QMSDKMeetingHTTPApi::workId() const { return state_->values.workId(); }

void QMSDKMeetingHTTPApi::commit(int64_t level, int64_t group, const nlohmann::json& params) const {
  if (state_->monitor) state_->monitor(level, group, params);
}

void QMSDKMeetingHTTPApi::notOffered(QMSDKMeetingApiOperation operation) const {
  qmsdkmeetingapi::logNotOffered(kHttpApiModule, "HTTP", operation);
}

// --- the request frame ---

std::string QMSDKMeetingHTTPApi::formatParameters(const nlohmann::json& parameters) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (parameters.is_object())
    for (const auto& item : parameters.items())
      pairs.emplace_back(item.key(), QMHttpParameterText(item.value()));
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  std::sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) {
    const std::string la = lower(a.first), lb = lower(b.first);
    return la != lb ? la < lb : a.first < b.first;
  });
  std::string out;
  for (const auto& p : pairs) {
    if (!out.empty()) out.push_back('&');
    out += p.first + "=" + p.second;
  }
  return out;
}

std::string QMSDKMeetingHTTPApi::nonce() {
  std::string out = std::to_string(wallMs());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>('0' + QMRandomNumber() % 10));
  return out;
}

std::string QMSDKMeetingHTTPApi::timestampText(int64_t ms) {
  // Whole seconds go to the formatter, so that no rounding of a fraction
  // can move the milliseconds.
  const int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  const int64_t millis = ms - seconds * 1000;
  const datetime::Setting posix{"en_US_POSIX", false};
  const auto date = static_cast<datetime::Date>(seconds);
  const std::optional<std::string> day = datetime::format(date, "yyyy-MM-dd'T'HH:mm:ss", posix);
  const std::optional<std::string> zone = datetime::format(date, "ZZZZZ", posix);
  if (!day || !zone) return std::string();
  char fraction[8];
  snprintf(fraction, sizeof(fraction), ".%03d", static_cast<int>(millis));
  return *day + fraction + *zone;
}

std::string QMSDKMeetingHTTPApi::signature(const std::string& stringToSign,
                                           const std::string& key) {
  const crypto::Bytes mac = crypto::hmac(crypto::Digest::kSha256, key, stringToSign);
  return crypto::base64Encode(mac.data(), mac.size());
}

std::string QMSDKMeetingHTTPApi::authContent(int64_t seconds, const std::string& version) {
  // Written by hand: a JSON writer would sort "appVer" before "timeStamp".
  return "{\"timeStamp\":\"" + std::to_string(seconds) + "\",\"appVer\":" +
         nlohmann::json(version).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "}";
}

std::string QMSDKMeetingHTTPApi::versionText(const std::string& version) {
  // The host has one version; it stands for the build too.
  return "v" + version + " (" + version + ")";
}

QMSDKMeetingHTTPApi::Request QMSDKMeetingHTTPApi::prepareRequest(
    const std::string& path, const nlohmann::json& params) const {
  const QMSDKMeetingApiSettings settings = QMSDKMeetingApiSettings::current();
  const QMSDKMeetingApiValues& values = state_->values;
  const bool staff = QMClientConfigManager::sharedInstance().isStaff();
  const std::string work = workId();
  const std::optional<std::string> token = values.accessToken();
  const std::optional<std::string> device = values.deviceId();
  const int64_t nowMs = wallMs();

  nlohmann::json own = params.is_object() ? params : nlohmann::json::object();
  nlohmann::json business = own;
  business["appcode"] = "";
  business["clientid"] = "";
  if (staff) business["ownerId"] = work;

  const std::string version = versionText(values.appVersion());
  const std::string content = authContent(nowMs / 1000, version);
  own["authAppCode"] = "vornik_mac";
  own["authContent"] = content;
  own["authSign"] = ql_MD5(content + settings.appSecret);
  if (staff) {
    own["sysUserId"] = work;
    own["sysUserToken"] = token.value_or("");
    own["clientIdentifiers"] = device.value_or("");
  }
  own["clientVersion"] = version;

  Request request;
  if (contains(path, "addMember")) {
    request.parameters = nlohmann::json::object();
    const std::optional<std::string> data = QM_JSONString(business);
    if (!data) {
      QMLogInfo(kHttpApiModule, "addMember error: %s", "the parameters cannot be written as JSON");
    } else {
      request.parameters["data"] = *data;
      request.parameters["__appcode"] = "";
      if (token) request.parameters["__accesstoken"] = *token;
    }
  } else {
    request.parameters = std::move(own);
    for (const auto& item : business.items()) request.parameters[item.key()] = item.value();
    request.parameters["__appcode"] = "";
    if (token) request.parameters["__accesstoken"] = *token;
  }
  request.address = settings.baseAddress + path;

  const std::string timestamp = timestampText(nowMs);
  const std::string once = nonce();
  const std::string toSign = "POST\n" + timestamp + "\n" + once + "\n" + path + "\n" +
                             formatParameters(request.parameters);
  request.headers = {
      {"X-Hmac-Auth-Timestamp", timestamp},
      {"X-Hmac-Auth-Version", "1.0"},
      {"X-Hmac-Auth-Nonce", once},
      {"apiKey", settings.apiKey},
      {"empId", work},
      {"X-Hmac-Auth-Signature", signature(toSign, settings.signingKey)},
      {"X-Hmac-Auth-MAC", device && !device->empty() ? *device : std::string("no-mac")},
      {"X-Hmac-Auth-IP", "127.0.0.1"},
  };
  return request;
}

QMSDKMeetingHTTPApi::ReplyOutcome QMSDKMeetingHTTPApi::interpretReply(const std::string& address,
                                                                      const nlohmann::json& reply) {
  const bool exempt = std::any_of(std::begin(kExemptAddresses), std::end(kExemptAddresses),
                                  [&](const char* a) { return contains(address, a); });
  return interpret(reply, exempt, true, address);
}

QMSDKMeetingHTTPApi::ReplyOutcome QMSDKMeetingHTTPApi::interpretUsageReply(
    const std::string& recordUrl, const nlohmann::json& reply) {
  return interpret(reply, false, false, recordUrl);
}

void QMSDKMeetingHTTPApi::post(QMSDKMeetingApiOperation operation, const nlohmann::json& params,
                               QMSDKApiSuccessBlock successBlock, QMSDKApiFailureBlock failBlock) {
  const QMSDKHttpOperationRow& row = QMSDKHttpOperationRowOf(operation);
  Request request = prepareRequest(row.path, params);
  if (operation == Op::kGetIceServerList) {
    const int64_t start = wallMs();
    successBlock = [start, next = std::move(successBlock)](const std::optional<nlohmann::json>& d) {
      const int64_t end = wallMs();
      QMLogInfo(kHttpApiModule, "getIceServerList time start:%lld, response:%lld, interval: %d ms",
                static_cast<long long>(start), static_cast<long long>(end),
                static_cast<int>(end - start));
      if (next) next(d);
    };
  }
  std::shared_ptr<State> state = state_;
  const std::string address = request.address;
  manager_->POST(
      request.address, request.parameters, request.headers,
      [state, address, successBlock, failBlock](const nlohmann::json& reply) {
        state->netWorkAvaliable->store(true);
        ReplyOutcome o = interpretReply(address, reply);
        if (o.record && state->monitor)
          state->monitor(o.record->level, o.record->group, o.record->params);
        if (o.success) {
          if (successBlock) successBlock(o.data);
        } else {
          call(failBlock, o.code, o.message);
        }
      },
      [state, address, failBlock](const QMHttpError& error) {
        QMLogInfo(kHttpApiModule, "%s", error.description().c_str());
        if (!error.userInfo.empty() && state->monitor) {
          nlohmann::json record = {{"value", "apiError"}, {"url", address}};
          for (const char* key : {"NSErrorFailingURLStringKey", "NSLocalizedDescription",
                                  "_kCFStreamErrorCodeKey", "_kCFStreamErrorDomainKey"})
            if (error.userInfo.contains(key)) record[key] = error.userInfo[key];
          state->monitor(5, 3, record);
        }
        if (!failBlock) return;
        // A caller waits for its answer whatever the flag says.
        if (!state->netWorkAvaliable->load())
          qmnotify::post<qmnotify::NetWorkUnAvaliable>();
        failBlock(std::to_string(error.code), std::string());
      });
}

// --- the operations ---

void QMSDKMeetingHTTPApi::addMeetingMemberWithAppointment(
    std::optional<int64_t> appointment, const std::vector<QMParticipant>& memberList,
    QMSDKApiSuccessBlock successBlock, QMSDKApiFailureBlock failureBlock) {
  std::string roomIds;
  nlohmann::json members = nlohmann::json::array();
  for (const QMParticipant& m : memberList) {
    switch (m.memberType.value_or(0)) {
      case QMParticipant::kPerson:
        members.push_back({{"empId", text(m.empId)}});
        break;
      case QMParticipant::kRoom:
        if (!roomIds.empty()) roomIds += ",";
        roomIds += text(m.roomId);
        break;
      case QMParticipant::kOutsidePerson:
        members.push_back({{"email", text(m.email)},
                           {"cellPhone", text(m.cellPhone)},
                           {"extensionPhone", text(m.extensionPhone)}});
        break;
      default:
        break;
    }
  }
  post(Op::kAddMeetingMember,
       {{"appointmentId", decimal(appointment)}, {"roomIds", roomIds}, {"memberList", members}},
       std::move(successBlock), std::move(failureBlock));
}

void QMSDKMeetingHTTPApi::getAppointmentDetailById(QMStringRef appointmentId,
                                                   QMSDKApiSuccessBlock successBlock,
                                                   QMSDKApiFailureBlock failureBlock) {
  post(Op::kGetAppointmentDetail,
       {{"appointmentId", text(appointmentId)}, {"checkMemberState", false}, {"language", "0"}},
       std::move(successBlock), std::move(failureBlock));
}

void QMSDKMeetingHTTPApi::unmuteRequestWithAppointment(const QMParticipant*, QMSDKApiSuccessBlock,
                                                       QMSDKApiFailureBlock) {
  notOffered(Op::kUnmuteRequest);
}

namespace {

// The member fields of the mute, call and hang-up requests.
nlohmann::json memberParams(const QMParticipant* p) {
  return {{"appointment_id", decimal(fieldOf(p, &QMParticipant::appointmentId))},
          {"member_uuid", text(fieldOf(p, &QMParticipant::memberUUID))},
          {"member_id", decimal(fieldOf(p, &QMParticipant::memberId))}};
}

nlohmann::json summaryParams(const QMParticipant* p) {
  return {{"appointmentId", decimal(fieldOf(p, &QMParticipant::appointmentId))},
          {"memberUUID", text(fieldOf(p, &QMParticipant::memberUUID))}};
}

}  // namespace

void QMSDKMeetingHTTPApi::muteMemberWithAppointment(const QMParticipant* participant, bool status,
                                                    QMSDKApiSuccessBlock successBlock,
                                                    QMSDKApiFailureBlock failureBlock) {
  nlohmann::json params = memberParams(participant);
  params["status"] = trueFalse(status);
  params["type"] = "";
  post(Op::kMuteMember, params, std::move(successBlock), std::move(failureBlock));
}

void QMSDKMeetingHTTPApi::vmuteMemberWithAppointment(const QMParticipant* participant, bool status,
                                                     QMSDKApiSuccessBlock successBlock,
                                                     QMSDKApiFailureBlock failureBlock) {
  nlohmann::json params = memberParams(participant);
  params["status"] = trueFalse(status);
  params["type"] = "";
  post(Op::kVmuteMember, params, std::move(successBlock), std::move(failureBlock));
}

void QMSDKMeetingHTTPApi::findMemberWithKeywords(QMStringRef keywords,
                                                 QMSDKApiSuccessBlock successBlock,
                                                 QMSDKApiFailureBlock failureBlock) {
  post(Op::kFindMember, {{"keyword", text(keywords)}}, std::move(successBlock),
       std::move(failureBlock));
}

void QMSDKMeetingHTTPApi::getMeetingInfoWithConfig(const QMSDKMeetingConfigInternal* config,
                                                   const std::optional<nlohmann::json>& iceServers,
                                                   QMStringRef qenNames,
                                                   QMSDKApiSuccessBlock successBlock,
                                                   QMSDKApiFailureBlock failureBlock) {
  nlohmann::json params = {
      {"meetingId", text(fieldOf(config, &QMSDKMeetingConfigInternal::meetingUUID))},
      {"clientUuid", text(state_->values.macAddress())},
      {"meetingClientType", "pc_mac"}};
  if (iceServers)
    if (std::optional<std::string> ice = QM_JSONString(*iceServers)) params["iceServers"] = *ice;
  if (!QMClientConfigManager::sharedInstance().isStaff()) {
    params["outerMemberUUID"] = text(fieldOf(config, &QMSDKMeetingConfigInternal::memberUUID));
    params["outerAliasName"] = text(qenNames);
  }
  post(Op::kGetMeetingInfo, params, std::move(successBlock), std::move(failureBlock));
}

void QMSDKMeetingHTTPApi::callMeetingMemberWithAppointment(const QMParticipant* participant,
                                                           QMStringRef callNumber, QMStringRef type,
                                                           QMSDKApiSuccessBlock successBlock,
                                                           QMSDKApiFailureBlock failBlock) {
  nlohmann::json params = memberParams(participant);
  params["callnumber"] = text(callNumber);
  params["type"] = text(type);
  post(Op::kCallMeetingMember, params, std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingHTTPApi::finishAppointmentWithConfig(const QMSDKMeetingConfigInternal* config,
                                                      QMSDKApiSuccessBlock successBlock,
                                                      QMSDKApiFailureBlock failBlock) {
  const std::string id = text(fieldOf(config, &QMSDKMeetingConfigInternal::appointmentId));
  if (id.empty()) return;
  commit(3, 1, {{"value", "hangUpAllOnlineRoom"}});
  post(Op::kFinishAppointment, {{"appointmentId", id}}, std::move(successBlock),
       std::move(failBlock));
}

void QMSDKMeetingHTTPApi::hangUpMeetingMemberWithAppointment(const QMParticipant* participant,
                                                             QMStringRef type,
                                                             QMSDKApiSuccessBlock successBlock,
                                                             QMSDKApiFailureBlock failBlock) {
  nlohmann::json params = memberParams(participant);
  params["type"] = text(type);
  post(Op::kHangUpMeetingMember, params, std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingHTTPApi::getMeetingRoomStatusWithAppointment(std::optional<int64_t> appointment,
                                                              QMStringRef rooms,
                                                              QMSDKApiSuccessBlock successBlock,
                                                              QMSDKApiFailureBlock failBlock) {
  post(Op::kGetMeetingRoomStatus,
       {{"appointmentId", decimal(appointment)}, {"roomIds", text(rooms)}}, std::move(successBlock),
       std::move(failBlock));
}

void QMSDKMeetingHTTPApi::robRoomWithAppointment(std::optional<int64_t> appointment,
                                                 QMStringRef memberUuid,
                                                 QMSDKApiSuccessBlock successBlock,
                                                 QMSDKApiFailureBlock failBlock) {
  post(Op::kRobRoom, {{"appointmentId", decimal(appointment)}, {"memberUuid", text(memberUuid)}},
       std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingHTTPApi::openSummaryWithAppointment(const QMParticipant* participant,
                                                     QMStringRef language, bool isTrain,
                                                     bool sendMail,
                                                     QMSDKApiSuccessBlock successBlock,
                                                     QMSDKApiFailureBlock failBlock) {
  nlohmann::json params = summaryParams(participant);
  params["lang"] = text(language);
  params["isTrain"] = trueFalse(isTrain);
  params["sendMail"] = trueFalse(sendMail);
  post(Op::kOpenSummary, params, std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingHTTPApi::changeMemberSummaryLangWithAppointment(const QMParticipant* participant,
                                                                 QMStringRef language,
                                                                 QMSDKApiSuccessBlock successBlock,
                                                                 QMSDKApiFailureBlock failBlock) {
  nlohmann::json params = summaryParams(participant);
  params["lang"] = text(language);
  post(Op::kChangeMemberSummaryLang, params, std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingHTTPApi::stopSummaryWithAppointment(const QMParticipant* participant,
                                                     QMSDKApiSuccessBlock successBlock,
                                                     QMSDKApiFailureBlock failBlock) {
  post(Op::kStopSummary, summaryParams(participant), std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingHTTPApi::notifyMasterOnlineWithMember(const QMParticipant*, QMSDKApiSuccessBlock,
                                                       QMSDKApiFailureBlock) {
  notOffered(Op::kNotifyMasterOnline);
}

void QMSDKMeetingHTTPApi::changeMeetingMemberPrivilegeUnAudioMute(bool, const QMParticipant*,
                                                                  QMSDKApiSuccessBlock,
                                                                  QMSDKApiFailureBlock) {
  notOffered(Op::kChangePrivilegeUnAudioMute);
}

void QMSDKMeetingHTTPApi::changeMeetingMemberPrivilegeUnVideoMute(bool, const QMParticipant*,
                                                                  QMSDKApiSuccessBlock,
                                                                  QMSDKApiFailureBlock) {
  notOffered(Op::kChangePrivilegeUnVideoMute);
}

void QMSDKMeetingHTTPApi::changeMeetingMemberPrivilegeShare(bool, const QMParticipant*,
                                                            QMSDKApiSuccessBlock,
                                                            QMSDKApiFailureBlock) {
  notOffered(Op::kChangePrivilegeShare);
}

void QMSDKMeetingHTTPApi::appointmentPrivilegeUpdate(const std::optional<nlohmann::json>&,
                                                     QMSDKApiSuccessBlock, QMSDKApiFailureBlock) {
  notOffered(Op::kAppointmentPrivilegeUpdate);
}

void QMSDKMeetingHTTPApi::memberPrivilegeUpdate(const std::optional<nlohmann::json>&,
                                                const QMParticipant*, QMSDKApiSuccessBlock,
                                                QMSDKApiFailureBlock) {
  notOffered(Op::kMemberPrivilegeUpdate);
}

void QMSDKMeetingHTTPApi::appointmentMasterTransfer(const QMParticipant*, QMSDKApiSuccessBlock,
                                                    QMSDKApiFailureBlock) {
  notOffered(Op::kAppointmentMasterTransfer);
}

void QMSDKMeetingHTTPApi::appointmentMasterSet(const QMParticipant*, QMSDKApiSuccessBlock,
                                               QMSDKApiFailureBlock) {
  notOffered(Op::kAppointmentMasterSet);
}

void QMSDKMeetingHTTPApi::appointmentMasterCycle(const QMParticipant*, QMSDKApiSuccessBlock,
                                                 QMSDKApiFailureBlock) {
  notOffered(Op::kAppointmentMasterCycle);
}

void QMSDKMeetingHTTPApi::appointmentLockUpdate(bool, QMSDKApiSuccessBlock, QMSDKApiFailureBlock) {
  notOffered(Op::kAppointmentLockUpdate);
}

void QMSDKMeetingHTTPApi::permissionCheckWithType(QMStringRef, QMSDKApiSuccessBlock,
                                                  QMSDKApiFailureBlock) {
  notOffered(Op::kPermissionCheck);
}

void QMSDKMeetingHTTPApi::permissionApply(QMStringRef, QMSDKApiSuccessBlock, QMSDKApiFailureBlock) {
  notOffered(Op::kPermissionApply);
}

void QMSDKMeetingHTTPApi::getCallInNumberByLetterWithSuccessBlock(QMSDKApiSuccessBlock successBlock,
                                                                  QMSDKApiFailureBlock failBlock) {
  post(Op::kGetCallInNumberByLetter, nlohmann::json::object(), std::move(successBlock),
       std::move(failBlock));
}

void QMSDKMeetingHTTPApi::getClientConfigWithConfig(const QMSDKMeetingConfigInternal*,
                                                    QMSDKApiSuccessBlock successBlock,
                                                    QMSDKApiFailureBlock failBlock) {
  post(Op::kGetClientConfig, nlohmann::json::object(), std::move(successBlock),
       std::move(failBlock));
}

void QMSDKMeetingHTTPApi::getClientSwitchConfigWithConfig(const QMSDKMeetingConfigInternal*,
                                                          QMSDKApiSuccessBlock successBlock,
                                                          QMSDKApiFailureBlock failBlock) {
  post(Op::kGetClientSwitchConfig, {{"empId", workId()}}, std::move(successBlock),
       std::move(failBlock));
}

void QMSDKMeetingHTTPApi::savePcJumpStatusWithUuid(QMStringRef uuid, QMStringRef random,
                                                   QMSDKApiSuccessBlock successBlock,
                                                   QMSDKApiFailureBlock failBlock) {
  const bool staff = QMClientConfigManager::sharedInstance().isStaff();
  post(Op::kSavePcJumpStatus,
       {{"uuid", text(uuid)},
        {"random", text(random)},
        {"clienttype", staff ? "vornik" : "qenmeetingPc"}},
       std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingHTTPApi::getMeetingContactWithSuccessBlock(QMSDKApiSuccessBlock successBlock,
                                                            QMSDKApiFailureBlock failBlock) {
  nlohmann::json params = nlohmann::json::object();
  const std::string work = workId();
  if (!work.empty()) params["empId"] = work;
  post(Op::kGetMeetingContact, params, std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingHTTPApi::getIceServerListWithConfig(const QMSDKMeetingConfigInternal*,
                                                     QMSDKApiSuccessBlock successBlock,
                                                     QMSDKApiFailureBlock failBlock) {
  post(Op::kGetIceServerList, nlohmann::json::object(), std::move(successBlock),
       std::move(failBlock));
}

void QMSDKMeetingHTTPApi::getMeetingInfoByPassword(QMStringRef password,
                                                   QMSDKApiSuccessBlock successBlock,
                                                   QMSDKApiFailureBlock failBlock) {
  post(Op::kGetMeetingInfoByPassword,
       {{"password", text(password)}, {"uuid", text(state_->values.macAddress())}},
       std::move(successBlock), std::move(failBlock));
}

std::string QMSDKMeetingHTTPApi::usageQuery(QMStringRef type, QMStringRef projectId,
                                            QMStringRef meetingId, QMStringRef status,
                                            int64_t nowMs) const {
  const QMSDKMeetingApiValues& values = state_->values;
  const std::string ip = values.ipAddress();
  const std::optional<std::string> mac = values.macAddress();
  const std::pair<const char*, std::string> pairs[] = {
      {"agent", "vornikPc"},
      {"empId", workId()},
      {"ip", ip.empty() ? std::string("127.0.0.1") : ip},
      {"mac", mac && !mac->empty() ? *mac : std::string("no-mac")},
      {"meetingId", text(meetingId)},
      {"moreScreen", "2"},
      {"os", "2"},
      {"partner_id", "vornik"},
      {"projectId", text(projectId)},
      {"success", text(status)},
      {"ts", std::to_string(nowMs)},
      {"type", text(type)},
      {"version", values.appVersion()},
  };
  std::string query;
  for (const auto& p : pairs) {
    if (!query.empty()) query.push_back('&');
    query += std::string(p.first) + "=" + foundation::percentEncode(p.second, kQueryValueKept);
  }
  const std::string sign = ql_MD5(query + QMSDKMeetingApiSettings::current().usageSalt);
  if (!sign.empty()) query += "&_sign=" + sign;
  return query;
}

void QMSDKMeetingHTTPApi::notifyItMonitorForMultiProjectorWithType(
    QMStringRef type, QMStringRef projectId, QMStringRef meetingId, QMStringRef status,
    QMSDKApiSuccessBlock successBlock, QMSDKApiFailureBlock failBlock) {
  const std::string endpoint = QMSDKMeetingApiSettings::current().itMonitorBaseAddress +
                               QMSDKHttpOperationRowOf(Op::kNotifyItMonitorForMultiProjector).path;
  const std::string address =
      endpoint + "?" + usageQuery(type, projectId, meetingId, status, wallMs());
  const uint64_t start = nex::MonotonicMs();
  std::shared_ptr<State> state = state_;
  QMHttpManager::manager()->GET(
      address,
      [state, endpoint, start, successBlock, failBlock](const nlohmann::json& reply) {
        QMLogInfo(kHttpApiModule, "It Monitor Request Time: %f",
                  static_cast<double>(nex::MonotonicMs() - start) / 1000.0);
        ReplyOutcome o = interpretUsageReply(endpoint, reply);
        if (o.record && state->monitor)
          state->monitor(o.record->level, o.record->group, o.record->params);
        if (o.success) {
          if (successBlock) successBlock(o.data);
          QMLogInfo(kHttpApiModule, "notifyItMonitorForMultiProjector success");
        } else {
          call(failBlock, o.code, o.message);
          QMLogInfo(kHttpApiModule, "notifyItMonitorForMultiProjector failed");
        }
      },
      [failBlock](const QMHttpError& error) {
        QMLogInfo(kHttpApiModule, "notifyItMonitorForMultiProjector failed");
        // The caller hears of the failure as of any other request's.
        call(failBlock, std::to_string(error.code), std::string());
      });
}

void QMSDKMeetingHTTPApi::openAudioForMultiProjector(QMStringRef appointmentId,
                                                     QMSDKApiSuccessBlock successBlock,
                                                     QMSDKApiFailureBlock failBlock) {
  commit(3, 1, {{"value", "openAudio"}});
  post(Op::kOpenAudioForMultiProjector,
       {{"appointmentId", text(appointmentId)}, {"ownerId", workId()}}, std::move(successBlock),
       std::move(failBlock));
}

void QMSDKMeetingHTTPApi::shareMultiScreenMemberForMemberUuid(QMStringRef memberUuid,
                                                              std::optional<int64_t> type,
                                                              bool enableShare, bool enableCall,
                                                              QMSDKApiSuccessBlock successBlock,
                                                              QMSDKApiFailureBlock failBlock) {
  commit(3, 1,
         {{"value", enableShare ? "callInProject" : "hangupInProject"},
          {"callee", text(memberUuid)},
          {"WithAudio", enableCall}});
  post(Op::kShareMultiScreenMember,
       {{"targetMemberUUID", text(memberUuid)},
        {"ownerId", workId()},
        {"type", type.value_or(0)},
        {"enableShare", trueFalse(enableShare)},
        {"enableCall", trueFalse(enableCall)}},
       std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingHTTPApi::getStartMultiScreenRoomStatusWithAppointmentId(
    QMStringRef appointmentId, QMSDKApiSuccessBlock successBlock, QMSDKApiFailureBlock failBlock) {
  post(Op::kGetStartMultiScreenRoomStatus, {{"appointmentId", text(appointmentId)}},
       std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingHTTPApi::multiScreenRobRoomWithAppointmentId(QMStringRef appointmentId,
                                                              QMStringRef memberUuid,
                                                              bool enableCall,
                                                              QMSDKApiSuccessBlock successBlock,
                                                              QMSDKApiFailureBlock failBlock) {
  const nlohmann::json params = {{"appointmentId", text(appointmentId)},
                                 {"ownerId", workId()},
                                 {"targetMemberUUID", text(memberUuid)},
                                 {"enableCall", trueFalse(enableCall)}};
  QMLogInfo(kHttpApiModule, "rob room param:%s",
            params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  commit(3, 1, {{"value", "RobRoomInProject"}, {"callee", text(memberUuid)}, {"WithAudio", false}});
  post(Op::kMultiScreenRobRoom, params, std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingHTTPApi::shareMultiScreenAllWithAppointmentId(
    QMStringRef appointmentId, std::optional<int64_t> type, bool enableShare, bool enableCall,
    bool excludeMyself, QMSDKApiSuccessBlock successBlock, QMSDKApiFailureBlock failBlock) {
  post(Op::kShareMultiScreenAll,
       {{"appointmentId", text(appointmentId)},
        {"ownerId", workId()},
        {"type", type.value_or(0)},
        {"enableShare", trueFalse(enableShare)},
        {"enableCall", trueFalse(enableCall)},
        {"excludeMyself", trueFalse(excludeMyself)}},
       std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingHTTPApi::addMemberMultiScreenAppointmentId(
    QMStringRef appointmentId, bool startAudio, const std::optional<nlohmann::json>& members,
    QMSDKApiSuccessBlock successBlock, QMSDKApiFailureBlock failBlock) {
  nlohmann::json record = {{"value", "invite"}, {"openAudio", startAudio}};
  if (members) record["to"] = *members;
  commit(3, 1, record);
  nlohmann::json params = {{"appointmentId", text(appointmentId)},
                           {"startAudio", trueFalse(startAudio)},
                           {"ownerId", workId()}};
  if (members) params["members"] = *members;
  post(Op::kAddMemberMultiScreen, params, std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingHTTPApi::notifyMultiScreenWithAppointmentId(QMStringRef appointmentId,
                                                             QMStringRef memberUuid,
                                                             std::optional<int64_t> status,
                                                             QMSDKApiSuccessBlock successBlock,
                                                             QMSDKApiFailureBlock failBlock) {
  post(Op::kNotifyMultiScreen,
       {{"appointmentId", text(appointmentId)},
        {"memberUUID", text(memberUuid)},
        {"status", status.value_or(0)}},
       std::move(successBlock), std::move(failBlock));
}

void QMSDKMeetingHTTPApi::findUserAndRoomWithKey(QMStringRef key, QMSDKApiSuccessBlock successBlock,
                                                 QMSDKApiFailureBlock failBlock) {
  post(Op::kFindUserAndRoom, {{"key", text(key)}, {"ownerId", workId()}}, std::move(successBlock),
       std::move(failBlock));
}

void QMSDKMeetingHTTPApi::requestPlainTextMessageWithAppointment(const QMSDKMeetingConfigInternal*,
                                                                 const QMParticipant*, QMStringRef,
                                                                 QMSDKApiSuccessBlock,
                                                                 QMSDKApiFailureBlock) {
  notOffered(Op::kRequestPlainTextMessage);
}

void QMSDKMeetingHTTPApi::requestInteractMessageWithAppointment(const QMSDKMeetingConfigInternal*,
                                                                const QMParticipant*,
                                                                std::optional<int64_t>, QMStringRef,
                                                                QMSDKApiSuccessBlock,
                                                                QMSDKApiFailureBlock) {
  notOffered(Op::kRequestInteractMessage);
}

void QMSDKMeetingHTTPApi::requestAskMessageWithAppointment(const QMSDKMeetingConfigInternal*,
                                                           const QMParticipant*,
                                                           std::optional<int64_t>,
                                                           QMSDKApiSuccessBlock,
                                                           QMSDKApiFailureBlock) {
  notOffered(Op::kRequestAskMessage);
}

void QMSDKMeetingHTTPApi::requestQuestionMessageWithAppointment(const QMSDKMeetingConfigInternal*,
                                                                const QMParticipant*,
                                                                QMSDKApiSuccessBlock,
                                                                QMSDKApiFailureBlock) {
  notOffered(Op::kRequestQuestionMessage);
}

void QMSDKMeetingHTTPApi::requestImageMessageWithAppointment(const QMSDKMeetingConfigInternal*,
                                                             const QMParticipant*,
                                                             QMSDKApiSuccessBlock,
                                                             QMSDKApiFailureBlock) {
  notOffered(Op::kRequestImageMessage);
}
