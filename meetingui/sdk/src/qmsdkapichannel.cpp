#include "qmsdk/qmsdkapichannel.h"


#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "nex/nexclock.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmrandom.h"
#include "qmsdk/qmsdklogging.h"

namespace {

constexpr char kApiChannelTag[] = "QMSDKApiChannel";
constexpr char kSummaryType[] = "summary";
// What the server puts between the member id and the rest of a summary
// event's session id.
constexpr std::string_view kSessionMark = "vedurozarozoz";

using Response = QMSDKApiChannelResponse;
using Request = QMSDKApiChannelRequest;

// Members of a received message, by the kind they are read as.
struct TextMember {
  const char* key;
  std::optional<std::string> Response::*field;
};
constexpr TextMember kTextMembers[] = {
    {"messageId", &Response::messageId},     {"topic", &Response::topic},
    {"messageType", &Response::messageType}, {"requestId", &Response::requestId},
    {"responseMsg", &Response::responseMsg},
};
struct IntegerMember {
  const char* key;
  int64_t Response::*field;
};
constexpr IntegerMember kIntegerMembers[] = {
    {"bornTime", &Response::bornTime},
    {"arriveTime", &Response::arriveTime},
    {"responseCode", &Response::responseCode},
};
constexpr const char* kBoolMembers[] = {"response"};

// Appends key to the list of members of the wrong kind when dict holds it
// and it is not of valueClass.
void noteWrongKind(const nlohmann::json& dict, const char* key, QMValueClass valueClass,
                   std::string* wrong) {
  const auto it = dict.find(key);
  if (it == dict.end() || QM_isKindOfClass(*it, valueClass)) return;
  if (!wrong->empty()) *wrong += ", ";
  *wrong += key;
}

// The value at path, each step an object; nothing for a missing step or a
// null.
std::optional<nlohmann::json> valueAtPath(const nlohmann::json& root,
                                          std::initializer_list<const char*> path) {
  const nlohmann::json* at = &root;
  for (const char* step : path) {
    if (!at->is_object()) return std::nullopt;
    const auto it = at->find(step);
    if (it == at->end() || it->is_null()) return std::nullopt;
    at = &*it;
  }
  return *at;
}

}  // namespace

QMSDKApiChannelRequest QMSDKApiChannelRequest::requestWithTopic(std::string topic,
                                                                std::string messageType,
                                                                nlohmann::json body) {
  Request request;
  request.messageId = createUUID();
  request.requestId = createUUID();
  request.bornTime = nex::CurrentClock().WallNs() / 1000000;
  request.arriveTime = request.bornTime;
  request.topic = std::move(topic);
  request.messageType = std::move(messageType);
  request.body = std::move(body);
  return request;
}

std::string QMSDKApiChannelRequest::createUUID() {
  return QMCreateUUIDString();
}

std::optional<nlohmann::json> QMSDKApiChannelRequest::toJSONObject() const {
  const char* missing = nullptr;
  if (!messageId)
    missing = "messageId";
  else if (!requestId)
    missing = "requestId";
  else if (!from || !from->is_object())
    missing = "from";
  else if (!to || !to->is_object())
    missing = "to";
  else if (!topic)
    missing = "topic";
  else if (!messageType)
    missing = "messageType";
  else if (!body || !body->is_object())
    missing = "body";
  if (missing != nullptr) {
    QMLogWarn(kApiChannelTag, "request %s has no %s object or text: not sent",
              messageType ? messageType->c_str() : "(null)", missing);
    return std::nullopt;
  }
  return nlohmann::json{{"messageId", *messageId},
                        {"requestId", *requestId},
                        {"bornTime", bornTime},
                        {"arriveTime", arriveTime},
                        {"from", *from},
                        {"to", *to},
                        {"topic", *topic},
                        {"messageType", *messageType},
                        {"body", *body}};
}

std::optional<std::string> QMSDKApiChannelRequest::toJSONString() const {
  const std::optional<nlohmann::json> object = toJSONObject();
  if (!object) return std::nullopt;
  return QM_JSONString(*object);
}

void QMSDKApiChannelRequest::doCallback(const QMSDKApiChannelResponse& response) const {
  if (callback) callback(response);
}

QMSDKApiChannelResponse::QMSDKApiChannelResponse(const nlohmann::json& dict) {
  if (!dict.is_object()) {
    QMLogWarn(kApiChannelTag, "received a %s, not an object: read as empty", dict.type_name());
    return;
  }
  std::string wrong;
  for (const TextMember& m : kTextMembers) {
    this->*m.field = QM_stringForKey(dict, m.key);
    noteWrongKind(dict, m.key, QMValueClass::kString, &wrong);
  }
  for (const IntegerMember& m : kIntegerMembers) {
    this->*m.field = QM_integerForKey(dict, m.key);
    noteWrongKind(dict, m.key, QMValueClass::kNumber, &wrong);
  }
  for (const char* key : kBoolMembers) noteWrongKind(dict, key, QMValueClass::kNumber, &wrong);
  response = QM_boolForKey(dict, "response");
  from = QM_objectForKey(dict, "from");
  to = QM_objectForKey(dict, "to");
  data = QM_objectForKey(dict, "data");
  if (!data) data = QM_objectForKey(dict, "body");
  if (!wrong.empty())
    QMLogWarn(kApiChannelTag, "received members of the wrong type, read as none: %s",
              wrong.c_str());
}

QMSDKApiChannelResponse QMSDKApiChannelResponse::responseWithCode(int64_t code,
                                                                  std::optional<std::string> msg) {
  Response r;
  r.response = false;
  r.responseCode = code;
  r.responseMsg = std::move(msg);
  return r;
}

nlohmann::json QMSDKApiChannelResponse::toJSONObject() const {
  nlohmann::json out = nlohmann::json::object();
  auto put = [&out](const char* key, const auto& value) {
    if (value) out[key] = *value;
  };
  put("messageId", messageId);
  put("requestId", requestId);
  out["bornTime"] = bornTime;
  out["arriveTime"] = arriveTime;
  put("from", from);
  put("to", to);
  put("topic", topic);
  out["response"] = response;
  out["responseCode"] = responseCode;
  put("messageType", messageType);
  put("body", data);
  return out;
}

QMSignalingMessage::QMSignalingMessage(int64_t source_, const nlohmann::json& messageBody)
    : source(source_) {
  messBody = valueAtPath(messageBody, {"data", "body"});
  if (source != kQMSignalingMessageSourceChannel) return;
  const std::optional<nlohmann::json> type = valueAtPath(messageBody, {"data", "type"});
  if (type && type->is_string() && type->get_ref<const std::string&>() == kSummaryType) {
    messageType = kQMSignalingMessageTypeSummary;
    const std::optional<nlohmann::json> session =
        valueAtPath(messageBody, {"data", "body", "sessionId"});
    if (session && session->is_string()) {
      const std::string& text = session->get_ref<const std::string&>();
      const size_t at = text.find(kSessionMark);
      if (at != std::string::npos) memberUUID = text.substr(0, at);
    }
    return;
  }
  const std::optional<nlohmann::json> eventId =
      valueAtPath(messageBody, {"data", "body", "eventId"});
  if (eventId) messageType = QM_longLongValue(*eventId);
  const std::optional<nlohmann::json> member =
      valueAtPath(messageBody, {"data", "body", "memberUUID"});
  if (member && member->is_string()) memberUUID = member->get<std::string>();
}
