// TEMPORARY: see signaling_standin.h.
#include "connection/signaling_standin.h"

#include <stdexcept>

#include "rtcmedia/sdpmodify.h"
#include "runtime/json_text.h"

namespace QMRTCMediaSdk {

using nlohmann::json;

namespace {
std::string Text(const json& j, const char* key) {
  if (!j.is_object()) return "";
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}
const json& Obj(const json& j, const char* key) {
  static const json kNull;
  if (!j.is_object()) return kNull;
  auto it = j.find(key);
  return it != j.end() ? *it : kNull;
}
}  // namespace

QMRTCMediaSignalingConnection::QMRTCMediaSignalingConnection(
    QMRTCMediaTransport* transport, int createFlag, const json& bizInfo, const json&,
    QMRTCMediaSignalingConnectionCallback* callback)
    : transport_(transport), createFlag_(createFlag), bizInfo_(bizInfo), callback_(callback) {
  if (!bizInfo.is_object() || !bizInfo.contains("traceId") || !bizInfo["traceId"].is_string())
    throw std::invalid_argument("traceId");
  transport_->SetMediaCallback(this);
}

QMRTCMediaSignalingConnection::~QMRTCMediaSignalingConnection() = default;

void QMRTCMediaSignalingConnection::Connect() {
  QMRTCMediaTransport* t;
  {
    std::lock_guard<std::mutex> lock(mu_);
    t = transport_;
  }
  if (t == nullptr) return;
  if (t->state() == 0) t->Connect();
  if (t->state() == 3 && !startedOnce_.load()) OnFirstRegistered();
}

void QMRTCMediaSignalingConnection::Disconnect() {
  QMRTCMediaTransport* t;
  {
    std::lock_guard<std::mutex> lock(mu_);
    t = transport_;
    transport_ = nullptr;
  }
  if (t != nullptr) t->Disconnect();
}

void QMRTCMediaSignalingConnection::SendMessage(const std::string& type, json body) {
  QMRTCMediaTransport* t;
  {
    std::lock_guard<std::mutex> lock(mu_);
    t = transport_;
  }
  if (t == nullptr || t->state() != 3) return;
  if (!body.is_object()) body = json::object();
  json envelope = {{"topic", "media"}, {"messageType", type}, {"requestId", RandomUuid()},
                   {"body", body}};
  t->Send(qmp::CompactJson(envelope), 0);
}

void QMRTCMediaSignalingConnection::SendOffer(const std::string& sdp) {
  SendMessage("invite", {{"jsep", {{"type", "offer"}, {"sdp", sdp}}}});
}
void QMRTCMediaSignalingConnection::SendAnswer(const std::string& sdp) {
  SendMessage("answer", {{"jsep", {{"type", "answer"}, {"sdp", sdp}}}});
}
void QMRTCMediaSignalingConnection::SendInfo(const std::string& type, const json& body) {
  json b = body.is_object() ? body : json::object();
  b["type"] = type;
  SendMessage("info", b);
}
void QMRTCMediaSignalingConnection::SendModify(const std::string& sdp, const json& body) {
  json b = body.is_object() ? body : json::object();
  if (!sdp.empty()) b["jsep"] = {{"type", "offer"}, {"sdp", sdp}};
  SendMessage("modify", b);
}
void QMRTCMediaSignalingConnection::Subscribe(const std::string& sdp, const std::string& id) {
  SendMessage("subscribe", sdp.empty() ? json::object()
                                       : json{{"jsep", {{"type", "offer"}, {"sdp", sdp}}},
                                              {"streams", json::array({id})}});
}
void QMRTCMediaSignalingConnection::Unsubscribe(const std::string& sdp, const std::string& id) {
  SendMessage("unsubscribe", sdp.empty() ? json::object()
                                         : json{{"jsep", {{"type", "offer"}, {"sdp", sdp}}},
                                                {"streams", json::array({id})}});
}
void QMRTCMediaSignalingConnection::Hangup() {
  SendMessage("hangup", {{"causeCode", 16}, {"cause", "NORMAL_CLEARING"}});
}

void QMRTCMediaSignalingConnection::OnFirstRegistered() {
  startedOnce_.store(true);
  if (createFlag_ != 0)
    SendMessage("create", bizInfo_);
  else
    callback_->OnSignalingConnected(true);
}

void QMRTCMediaSignalingConnection::OnTransportStateChanged(QMRTCMediaTransport* t, int state) {
  if (state == 1 || state == 5) {
    t->Connect();
  } else if (state == 2) {
    callback_->OnSignalingOpenState(true);
  } else if (state == 3) {
    if (startedOnce_.load())
      SendInfo("attach", json::object());
    else
      OnFirstRegistered();
    callback_->OnSignalingStatus({{"desc", "VorlenWsRegisteredSuccess"}});
  }
}

void QMRTCMediaSignalingConnection::OnTransportRegisterFailed(QMRTCMediaTransport*,
                                                              const json& reply) {
  json r = reply;
  r["body"]["causeCode"] = 10001;
  callback_->OnSignalingLost(r);
}

void QMRTCMediaSignalingConnection::OnTransportReconnectTimeout(QMRTCMediaTransport*,
                                                                const json&) {
  callback_->OnSignalingLost({{"body", {{"causeCode", 10002}}}});
}

void QMRTCMediaSignalingConnection::OnTransportMessage(const json& m) {
  const std::string type = Text(m, "messageType");
  const json& body = Obj(m, "body");
  const json& jsep = Obj(body, "jsep");
  if (Obj(m, "response") == true) {
    const json& code = Obj(m, "responseCode");
    if (!(code.is_number() && code == 200)) {
      callback_->OnErrorResponse(m);
      return;
    }
    const std::string sdp = Text(jsep, "sdp");
    if (type == "create") callback_->OnSignalingConnected(true);
    if ((type == "invite" || type == "modify" || type == "subscribe" || type == "unsubscribe") &&
        !sdp.empty())
      callback_->GetRemoteSdp(sdp, Text(jsep, "type"), m);
    if (type == "answer" && !sdp.empty()) callback_->GetRemoteAnswer(sdp, true);
    if (type == "hangup") callback_->OnHangup(m, false);
    return;
  }
  if (type == "invite") callback_->GetRemoteSdp(Text(jsep, "sdp"), Text(jsep, "type"), m);
  if (type == "answer") callback_->GetRemoteAnswer(Text(jsep, "sdp"), Text(jsep, "type") == "answer");
  if (type == "hangup") callback_->OnHangup(m, true);
  if (type == "info") {
    const std::string info = Text(body, "type");
    if (info == "candidate") callback_->GetRemoteCandidate(m);
    if (info == "newStream") callback_->GetStreamChange(m, true);
    if (info == "removeStream") callback_->GetStreamChange(m, false);
    if (info == "netGrade") callback_->OnNetGrade(m);
    if (info == "netWeak") callback_->OnNetWeak(m);
    if (info == "closeVideo") callback_->OnCloseVideo(m);
    if (info == "openVideo") callback_->OnOpenVideo(m);
  }
}

}  // namespace QMRTCMediaSdk
