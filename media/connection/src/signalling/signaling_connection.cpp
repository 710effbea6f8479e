#include "rtcmedia/signaling_connection.h"

#include <glog/logging.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "nex/nexclock.h"
#include "redact/log_escape.h"
#include "rtcmedia/sdpmodify.h"
#include "rtcutils/json_read.h"
#include "runtime/json_text.h"
#include "runtime/rtc_log_service.h"
#include "signalling/signaling_tables.h"

namespace QMRTCMediaSdk {

namespace {

using nlohmann::json;

constexpr char kEndOfCandidates[] = "end-of-candidates";
constexpr int64_t kInt32Max = 2147483647;
// Later than any start of a projection, small enough that the difference
// to now cannot overflow.
constexpr int64_t kLatestStartMs = int64_t{1} << 53;

json NullOr(const json& value, const char* key) {
  const json* m = jsonread::Member(value, key);
  return m != nullptr ? *m : json();
}

std::string TraceId(const json& bizInfo) {
  // get<> of a null raises the library's type error, as for a number.
  return NullOr(bizInfo, "traceId").get<std::string>();
}

std::string OwnSessionId(const json& bizInfo) {
  const std::string* sid = jsonread::StringMember(bizInfo, "mediaSid");
  return sid != nullptr ? *sid : RandomUuid();
}

int64_t WallMs() { return nex::CurrentClock().WallNs() / 1000000; }

const MessageTypeRow* RowOf(const std::string& type) {
  const int index = MessageTypeIndex(type);
  return index < 0 ? nullptr : &kMessageTypes[index];
}

// body.jsep's "sdp" and "type". False when there is a jsep whose members
// are not strings (an absent member reads as empty).
bool ReadJsep(const json& message, std::string* sdp, std::string* type) {
  sdp->clear();
  type->clear();
  const json* body = jsonread::ObjectMember(message, "body");
  const json* jsep = body != nullptr ? jsonread::Member(*body, "jsep") : nullptr;
  if (jsep == nullptr || jsep->is_null()) return true;
  if (!jsep->is_object()) return false;
  const json* s = jsonread::Member(*jsep, "sdp");
  const json* t = jsonread::Member(*jsep, "type");
  if ((s != nullptr && !s->is_string()) || (t != nullptr && !t->is_string())) return false;
  if (s != nullptr) *sdp = s->get<std::string>();
  if (t != nullptr) *type = t->get<std::string>();
  return true;
}

// A jsep the owner can apply: an object with a string "sdp" and "type".
bool ReadRequestJsep(const json& message, std::string* sdp, std::string* type) {
  const json* body = jsonread::ObjectMember(message, "body");
  const json* jsep = body != nullptr ? jsonread::ObjectMember(*body, "jsep") : nullptr;
  const std::string* s = jsep != nullptr ? jsonread::StringMember(*jsep, "sdp") : nullptr;
  const std::string* t = jsep != nullptr ? jsonread::StringMember(*jsep, "type") : nullptr;
  if (s == nullptr || t == nullptr) return false;
  *sdp = *s;
  *type = *t;
  return true;
}

// body.candidate as the owner reads it: the candidate line, the m-line
// index and, when present, the mid.
bool CandidateUsable(const json& body) {
  const json* c = jsonread::ObjectMember(body, "candidate");
  if (c == nullptr || jsonread::StringMember(*c, "candidate") == nullptr) return false;
  int64_t index = 0;
  if (!jsonread::IntMember(*c, "sdpMLineIndex", 0, kInt32Max, &index)) return false;
  const json* mid = jsonread::Member(*c, "sdpMid");
  return mid == nullptr || mid->is_string() || mid->is_null();
}

json Status(const char* code, const char* text) { return {{"errCode", code}, {"errMsg", text}}; }

// reply with body.causeCode set, whatever reply was.
json WithCause(const json& reply, int cause) {
  json out = reply.is_object() ? reply : json::object();
  if (!out["body"].is_object()) out["body"] = json::object();
  out["body"]["causeCode"] = cause;
  return out;
}

}  // namespace

QMRTCMediaSignalingConnection::QMRTCMediaSignalingConnection(
    QMRTCMediaTransport* transport, int createFlag, const json& bizInfo, const json& bizHeader,
    QMRTCMediaSignalingConnectionCallback* callback)
    : create_flag_(createFlag),
      biz_info_(bizInfo),
      biz_header_(bizHeader),
      cm_meeting_(jsonread::BoolMember(bizInfo, "is_cm_meeting", false)),
      remote_sid_(jsonread::StringOr(bizInfo, "remoteSessionId")),
      own_sid_(OwnSessionId(bizInfo)),
      trace_id_(TraceId(bizInfo)),
      callback_(callback),
      transport_(transport),
      jitter_(std::random_device{}()) {
  if (transport != nullptr) transport->SetMediaCallback(this);
}

QMRTCMediaSignalingConnection::~QMRTCMediaSignalingConnection() {
  closing_.store(true);
  heartbeat_running_.store(false);
  for (Timer t : {Timer::kHeartbeat, Timer::kResend, Timer::kReconnectWait, Timer::kGiveUp})
    StopTimer(t);
}

template <typename F>
bool QMRTCMediaSignalingConnection::WithTransport(F&& fn) {
  QMRTCMediaTransport* transport;
  const std::thread::id self = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> g(transport_mu_);
    transport = transport_;
    if (transport == nullptr) return false;
    transport_users_.push_back(self);
  }
  struct Leave {
    QMRTCMediaSignalingConnection* c;
    std::thread::id self;
    ~Leave() {
      std::lock_guard<std::mutex> g(c->transport_mu_);
      auto& users = c->transport_users_;
      users.erase(std::find(users.begin(), users.end(), self));
      c->transport_idle_.notify_all();
    }
  } leave{this, self};
  fn(transport);
  return true;
}

template <typename F>
void QMRTCMediaSignalingConnection::Notify(const char* what, F&& fn) {
  // Once disconnecting, the owner hears nothing more.
  if (callback_ == nullptr || closing_.load()) return;
  try {
    fn(*callback_);
  } catch (const std::exception& e) {
    LOG(ERROR) << "signalling callback " << what << " threw, dropped: " << redact::escapeForLog(e.what());
  } catch (...) {
    LOG(ERROR) << "signalling callback " << what << " threw, dropped";
  }
}

// ---------------------------------------------------------------------------
// Envelope and sending

json QMRTCMediaSignalingConnection::BuildEnvelope(const std::string& requestId,
                                                  const std::string& messageType, json body,
                                                  bool isResponse) const {
  json env = json::object();
  env["version"] = "1.0";
  env["traceId"] = trace_id_;
  env["requestId"] = requestId;
  env["messageId"] = RandomUuid();
  env["topic"] = "media";
  env["messageType"] = messageType;
  env["bornTime"] = nex::WallSeconds();
  env["encryptedBody"] = 0;
  env["from"] = {{"sessionId", own_sid_},
                 {"clientType", cm_meeting_ ? "sharesender" : "mediaSDK"},
                 {"version", "1.0.0"}};
  const MessageTypeRow* row = RowOf(messageType);
  const bool remote = cm_meeting_ && row != nullptr && row->to_remote_session;
  env["to"] = {{"sessionId", remote ? remote_sid_ : std::string("system")}};
  if (isResponse) {
    env["response"] = true;
    env["responseCode"] = 200;
    env["responseMsg"] = "";
  }
  if (!biz_header_.is_null()) env["bizHeader"] = biz_header_;
  if (!body.is_object()) body = json::object();
  body["sid"] = own_sid_;
  body["version"] = 1;
  if (cm_meeting_) {
    body["bizType"] = "projector";
    body["pc"] = NullOr(biz_info_, "pc");
    body["target"] = NullOr(biz_info_, "target");
    if (messageType == "create") {
      int64_t start = 0;
      if (!jsonread::IntMember(biz_info_, "timestamp_start", 0, kLatestStartMs, &start)) start = 0;
      body["pcProjectorProcessTimeMs"] = WallMs() - start;
      body["nativeProjector"] = true;
      if (const json* ice = jsonread::Member(biz_info_, "iceServers")) body["iceServers"] = *ice;
    }
  }
  env["body"] = std::move(body);
  return env;
}

void QMRTCMediaSignalingConnection::SendMessage(const std::string& messageType, json body) {
  bool registered = false;
  WithTransport([&](QMRTCMediaTransport* t) { registered = t->state() == kTransportRegistered; });
  if (!registered) return;
  std::string requestId;
  json envelope;
  try {
    requestId = RandomUuid();
    envelope = BuildEnvelope(requestId, messageType, std::move(body), false);
  } catch (const std::exception& e) {
    LOG(ERROR) << "no " << redact::escapeForLog(messageType) << " message for vorlen: " << e.what();
    return;
  }
  LOG(INFO) << "send message to vorlen, message_type:" << messageType
            << ", message:" << qmp::MaskedJson(envelope);
  if (cm_meeting_) {
    const std::string* candidate = jsonread::StringMember(envelope["body"], "candidate");
    if (candidate != nullptr && *candidate == kEndOfCandidates) return;
  }
  SendEnvelope(requestId, std::move(envelope), true);
}

void QMRTCMediaSignalingConnection::SendEnvelope(const std::string& requestId, json envelope,
                                                 bool remember) {
  envelope["bornTime"] = nex::WallSeconds();
  const std::string text = qmp::CompactJson(envelope);
  if (text.empty() || text == "null") {
    // Nested past what is written (a response to a request that deep).
    LOG(ERROR) << "vorlen message " << redact::escapeForLog(requestId) << " cannot be written, dropped";
    return;
  }
  const json record = {{"value", "sendMessageForProjector"},
                       {"content", qmp::MaskedJson(envelope)},
                       {"projectMode", cm_meeting_ ? "native_cm" : "native_meeting"}};
  QMRTCLogServiceSingleton::instance()->Log(kQMRTCLogInfo, kQMRTCTopicEvent, record);
  // Recorded before it goes: a fast answer must find it.
  if (remember) Remember(requestId, envelope);
  WithTransport([&](QMRTCMediaTransport* t) { t->Send(text, 0); });
}

void QMRTCMediaSignalingConnection::Remember(const std::string& requestId, const json& envelope) {
  const json* body = jsonread::ObjectMember(envelope, "body");
  const std::string* type = body != nullptr ? jsonread::StringMember(*body, "type") : nullptr;
  std::lock_guard<std::mutex> g(pending_mu_);
  if (type != nullptr && *type == "keepalive") {
    // Never resent, so kept apart; the latest few are enough to know their
    // answers, which a server need not send at all.
    keepalives_.push_back(requestId);
    while (keepalives_.size() > kKeepalivesKept) keepalives_.pop_front();
    return;
  }
  Pending entry;
  entry.request_id = requestId;
  entry.sent_ms = nex::MonotonicMs();
  entry.sends = 1;
  entry.envelope = envelope;
  pending_.emplace(requestId, std::move(entry));  // an entry there stays as it is
}

bool QMRTCMediaSignalingConnection::TakePending(const std::string& requestId) {
  std::lock_guard<std::mutex> g(pending_mu_);
  if (pending_.erase(requestId) > 0) return true;
  auto keepalive = std::find(keepalives_.begin(), keepalives_.end(), requestId);
  if (keepalive == keepalives_.end()) return false;
  keepalives_.erase(keepalive);
  return true;
}

void QMRTCMediaSignalingConnection::SendResponse(const std::string& messageType,
                                                 const std::string& requestId,
                                                 const json& request) {
  json envelope;
  try {
    envelope = BuildEnvelope(requestId, messageType, request, true);
  } catch (const std::exception& e) {
    LOG(ERROR) << "no response to vorlen request " << redact::escapeForLog(requestId) << ": " << e.what();
    return;
  }
  SendEnvelope(requestId, std::move(envelope), false);
}

void QMRTCMediaSignalingConnection::SendOffer(const std::string& sdp) {
  SendMessage("invite", {{"jsep", {{"type", "offer"}, {"sdp", sdp}}}});
}

void QMRTCMediaSignalingConnection::SendAnswer(const std::string& sdp) {
  SendMessage("answer", {{"jsep", {{"type", "answer"}, {"sdp", sdp}}}});
}

void QMRTCMediaSignalingConnection::SendInfo(const std::string& type, const json& body) {
  json copy = body.is_object() ? body : json::object();
  copy["type"] = type;
  SendMessage("info", std::move(copy));
}

void QMRTCMediaSignalingConnection::SendModify(const std::string& sdp, const json& body) {
  json copy = body.is_object() ? body : json::object();
  if (!sdp.empty()) copy["jsep"] = {{"type", "offer"}, {"sdp", sdp}};
  SendMessage("modify", std::move(copy));
}

void QMRTCMediaSignalingConnection::Subscribe(const std::string& sdp, const std::string& streamId) {
  json body = json::object();
  if (!sdp.empty()) body = {{"jsep", {{"type", "offer"}, {"sdp", sdp}}}, {"streams", {streamId}}};
  SendMessage("subscribe", std::move(body));
}

void QMRTCMediaSignalingConnection::Unsubscribe(const std::string& sdp,
                                                const std::string& streamId) {
  json body = json::object();
  if (!sdp.empty()) body = {{"jsep", {{"type", "offer"}, {"sdp", sdp}}}, {"streams", {streamId}}};
  SendMessage("unsubscribe", std::move(body));
}

void QMRTCMediaSignalingConnection::Hangup() {
  SendMessage("hangup", {{"causeCode", 16}, {"cause", "NORMAL_CLEARING"}});
}

std::vector<std::string> QMRTCMediaSignalingConnection::PendingRequestIds() const {
  std::lock_guard<std::mutex> g(pending_mu_);
  std::vector<std::string> out;
  for (const auto& entry : pending_) out.push_back(entry.first);
  return out;
}

// ---------------------------------------------------------------------------
// Receiving

void QMRTCMediaSignalingConnection::OnTransportMessage(const json& message) {
  if (closing_.load()) return;
  // Any message answers the registration's wait.
  register_sent_ms_.store(0);
  Heard();
  try {
    HandleMessage(message);
  } catch (const std::exception& e) {
    LOG(ERROR) << "vorlen message dropped: " << redact::escapeForLog(e.what());
  } catch (...) {
    LOG(ERROR) << "vorlen message dropped";
  }
}

void QMRTCMediaSignalingConnection::OnTransportPong(QMRTCMediaTransport*) {
  if (closing_.load()) return;
  pongs_.fetch_add(1);
  Heard();
}

void QMRTCMediaSignalingConnection::Heard() {
  if (!silent_.exchange(false)) return;
  LOG(INFO) << "vorlen speaks again";
  StopGiveUpTimer();
  Notify("OnSignalingOpenState", [](auto& cb) { cb.OnSignalingOpenState(true); });
}

void QMRTCMediaSignalingConnection::HandleMessage(const json& message) {
  if (!message.is_object()) {
    LOG(ERROR) << "vorlen message is no object, dropped";
    return;
  }
  const json* response = jsonread::Member(message, "response");
  if (response == nullptr || !response->is_boolean() || !response->get<bool>()) {
    LOG(INFO) << "receive vorlen request message:" << qmp::MaskedJson(message);
    HandleRequestMessage(message);
    return;
  }
  // Only the first answer to a request of ours acts: a repeated, late or
  // unasked one would start a session again or apply an old description.
  const std::string* requestId = jsonread::StringMember(message, "requestId");
  if (requestId == nullptr || !TakePending(*requestId)) {
    VLOG(1) << "vorlen response for no pending request, ignored:" << qmp::MaskedJson(message);
    return;
  }
  LOG(INFO) << "receive vorlen response message:" << qmp::MaskedJson(message);
  HandleResponseMessage(message);
}

void QMRTCMediaSignalingConnection::HandleResponseMessage(const json& message) {
  LOG(INFO) << "HandleResponseMessage" << qmp::MaskedJson(message);
  const json* code = jsonread::Member(message, "responseCode");
  // The number only: a "200" text is an error response.
  if (code == nullptr || !code->is_number() || *code != 200) {
    Notify("OnErrorResponse", [&](auto& cb) { cb.OnErrorResponse(message); });
    return;
  }
  std::string sdp, sdpType;
  if (!ReadJsep(message, &sdp, &sdpType)) {
    LOG(ERROR) << "vorlen response whose jsep holds members that are no strings, SDP ignored";
    sdp.clear();
    sdpType.clear();
  }
  const std::string type = jsonread::StringOr(message, "messageType");
  const int index = MessageTypeIndex(type);
  LOG(INFO) << "messageType:" << redact::escapeForLog(type) << ", iType:" << index;
  if (index < 0) return;
  const MessageTypeRow& row = kMessageTypes[index];
  if (row.response_log != nullptr) {
    const json* body = jsonread::ObjectMember(message, "body");
    LOG(INFO) << row.response_log << qmp::MaskedJson(body != nullptr ? NullOr(*body, "streams") : json());
  }
  switch (row.on_response) {
    case ResponseAction::kConnected:
      LOG(INFO) << "connect to vorlen success by response message";
      Notify("OnSignalingConnected", [](auto& cb) { cb.OnSignalingConnected(true); });
      break;
    case ResponseAction::kRemoteSdp:
      if (!sdp.empty())
        Notify("GetRemoteSdp", [&](auto& cb) { cb.GetRemoteSdp(sdp, sdpType, message); });
      break;
    case ResponseAction::kRemoteAnswer:
      if (!sdp.empty()) Notify("GetRemoteAnswer", [&](auto& cb) { cb.GetRemoteAnswer(sdp, true); });
      break;
    case ResponseAction::kHangup:
      Notify("OnHangup", [&](auto& cb) { cb.OnHangup(message, false); });
      break;
    case ResponseAction::kNone:
      break;
  }
}

void QMRTCMediaSignalingConnection::HandleRequestMessage(const json& message) {
  const std::string* requestId = jsonread::StringMember(message, "requestId");
  const std::string* messageType = jsonread::StringMember(message, "messageType");
  if (requestId == nullptr)
    LOG(WARNING) << "vorlen request without a string requestId, answered with an empty one";
  if (messageType == nullptr)
    LOG(WARNING) << "vorlen request without a string messageType, answered and ignored";
  const std::string type = messageType != nullptr ? *messageType : std::string();
  const MessageTypeRow* row = RowOf(type);
  const RequestAction action = row != nullptr ? row->on_request : RequestAction::kNone;
  std::string sdp, sdpType;
  switch (action) {
    case RequestAction::kRemoteSdp:
    case RequestAction::kRemoteAnswer:
      if (jsonread::Member(message, "body") == nullptr) break;
      if (!ReadRequestJsep(message, &sdp, &sdpType)) {
        LOG(ERROR) << "vorlen " << redact::escapeForLog(type) << " request without jsep strings, not applied";
      } else if (action == RequestAction::kRemoteSdp) {
        Notify("GetRemoteSdp", [&](auto& cb) { cb.GetRemoteSdp(sdp, sdpType, message); });
      } else {
        Notify("GetRemoteAnswer", [&](auto& cb) { cb.GetRemoteAnswer(sdp, sdpType == "answer"); });
      }
      break;
    case RequestAction::kHangup:
      Notify("OnHangup", [&](auto& cb) { cb.OnHangup(message, true); });
      break;
    case RequestAction::kInfo:
      HandleInfoMessage(message);
      break;
    case RequestAction::kNone:
      break;
  }
  SendResponse(type, requestId != nullptr ? *requestId : std::string(), message);
}

void QMRTCMediaSignalingConnection::HandleInfoMessage(const json& message) {
  const json* body = jsonread::ObjectMember(message, "body");
  const std::string* type = body != nullptr ? jsonread::StringMember(*body, "type") : nullptr;
  if (type == nullptr) {
    LOG(WARNING) << "vorlen info without a string body.type, ignored";
    return;
  }
  const int index = InfoTypeIndex(*type);
  if (index < 0) return;
  switch (kInfoTypes[index].action) {
    case InfoAction::kCandidate:
      if (!CandidateUsable(*body)) {
        LOG(ERROR) << "vorlen candidate whose members are missing or of other types, dropped";
        return;
      }
      Notify("GetRemoteCandidate", [&](auto& cb) { cb.GetRemoteCandidate(message); });
      break;
    case InfoAction::kIceReady:
      LOG(INFO) << "ice ready";
      break;
    case InfoAction::kStreamAdded: {
      const json* streams = jsonread::Member(*body, "streams");
      if (streams == nullptr || !streams->is_array()) {
        LOG(ERROR) << "vorlen newStream whose streams is no array, dropped";
        return;
      }
      Notify("GetStreamChange", [&](auto& cb) { cb.GetStreamChange(message, true); });
      break;
    }
    case InfoAction::kStreamRemoved:
      if (jsonread::StringMember(*body, "stream") == nullptr) {
        LOG(ERROR) << "vorlen removeStream whose stream is no string, dropped";
        return;
      }
      Notify("GetStreamChange", [&](auto& cb) { cb.GetStreamChange(message, false); });
      break;
    case InfoAction::kNetGrade:
      Notify("OnNetGrade", [&](auto& cb) { cb.OnNetGrade(message); });
      break;
    case InfoAction::kNetWeak:
      Notify("OnNetWeak", [&](auto& cb) { cb.OnNetWeak(message); });
      break;
    case InfoAction::kCloseVideo:
      Notify("OnCloseVideo", [&](auto& cb) { cb.OnCloseVideo(message); });
      break;
    case InfoAction::kOpenVideo:
      Notify("OnOpenVideo", [&](auto& cb) { cb.OnOpenVideo(message); });
      break;
    case InfoAction::kNone:
      break;
  }
}

// ---------------------------------------------------------------------------
// Transport states and the connection's life

void QMRTCMediaSignalingConnection::Connect() {
  LOG(INFO) << "connecting to vorlen";
  int state = -1;
  WithTransport([&](QMRTCMediaTransport* t) { state = t->state(); });
  if (state == kTransportInitial) {
    if (ConnectTransport()) GiveUpRefused(true);
  } else if (state == kTransportRegistered && !started_once_.load()) {
    // Without the heartbeat the resend scan would never run either.
    if (OnFirstRegistered()) StartHeartbeat();
  }
}

bool QMRTCMediaSignalingConnection::ConnectTransport() {
  bool refused = false;
  if (!WithTransport([&](QMRTCMediaTransport* t) {
        t->Connect();
        refused = t->connect_refused();
      }))
    return false;
  if (refused) LOG(ERROR) << "vorlen ws url refused, the signalling gives up";
  return refused;
}

void QMRTCMediaSignalingConnection::GiveUpRefused(bool reportClosed) {
  // No state follows a refused URI, and every retry would be refused too:
  // the give-up ends it, from a timer thread, so nothing runs inside the
  // caller of Connect and an owner that connects again does not recurse.
  StartGiveUpTimer(0, reportClosed);
}

void QMRTCMediaSignalingConnection::Disconnect() {
  closing_.store(true);
  heartbeat_running_.store(false);
  for (Timer t : {Timer::kHeartbeat, Timer::kResend, Timer::kReconnectWait, Timer::kGiveUp})
    StopTimer(t);
  QMRTCMediaTransport* transport;
  {
    std::unique_lock<std::mutex> lk(transport_mu_);
    transport = transport_;
    transport_ = nullptr;
    const std::thread::id self = std::this_thread::get_id();
    transport_idle_.wait(lk, [&] {
      return std::all_of(transport_users_.begin(), transport_users_.end(),
                         [&](std::thread::id id) { return id == self; });
    });
  }
  if (transport == nullptr) return;
  LOG(INFO) << " signalDisConnect";
  transport->Disconnect();
}

void QMRTCMediaSignalingConnection::OnTransportStateChanged(QMRTCMediaTransport*, int state) {
  if (closing_.load()) return;
  try {
    HandleStateChanged(state);
  } catch (const std::exception& e) {
    LOG(ERROR) << "vorlen ws state " << state << " not handled: " << e.what();
  } catch (...) {
    LOG(ERROR) << "vorlen ws state " << state << " not handled";
  }
}

void QMRTCMediaSignalingConnection::HandleStateChanged(int state) {
  switch (state) {
    case kTransportClosed: {
      LOG(INFO) << "ws connect state is close, reconnect or not.";
      register_sent_ms_.store(0);
      ping_sent_ms_.store(0);
      pinged_ms_.store(0);
      // The first loss of a link reconnects at once; a link that keeps
      // closing waits as a failed connection does, and so does one left
      // for its silence (the server is likely still away).
      const bool silence = dropped_for_silence_.exchange(false);
      bool atOnce;
      {
        std::lock_guard<std::mutex> g(backoff_mu_);
        if (registered_ms_ != 0 && nex::MonotonicMs() - registered_ms_ >= kStableLinkMs) {
          reconnected_at_once_ = false;
          waits_ = 0;
        }
        registered_ms_ = 0;
        atOnce = !reconnected_at_once_ && !silence;
        if (!silence) reconnected_at_once_ = true;
      }
      if (!atOnce) {
        StartReconnectWait();
      } else if (ConnectTransport()) {
        GiveUpRefused(true);
      }
      break;
    }
    case kTransportOpen:
      // A new link: the old one's silence says nothing about it, and its
      // registration waits for an answer as a ping does.
      silent_.store(false);
      ping_sent_ms_.store(0);
      register_sent_ms_.store(std::max<uint64_t>(nex::MonotonicMs(), 1));
      StopGiveUpTimer();
      Notify("OnSignalingOpenState", [](auto& cb) { cb.OnSignalingOpenState(true); });
      break;
    case kTransportRegistered:
      {
        std::lock_guard<std::mutex> g(backoff_mu_);
        registered_ms_ = std::max<uint64_t>(nex::MonotonicMs(), 1);
      }
      register_sent_ms_.store(0);  // the registration's answer
      pinged_ms_.store(std::max<uint64_t>(nex::MonotonicMs(), 1));
      if (started_once_.load()) {
        SendInfo("attach", json::object());
      } else if (OnFirstRegistered()) {
        StartHeartbeat();
      }
      Notify("OnSignalingStatus", [](auto& cb) {
        cb.OnSignalingStatus(json{{"desc", "VorlenWsRegisteredSuccess"}});
      });
      break;
    case kTransportRegisterFailed:
      Notify("OnSignalingStatus",
             [](auto& cb) { cb.OnSignalingStatus(Status("511", "Vorlen Ws Register Failed")); });
      break;
    case kTransportConnectFailed:
      // Waited for on a timer, not on the transport's I/O thread.
      StartReconnectWait();
      break;
    default:
      break;
  }
}

void QMRTCMediaSignalingConnection::OnTransportRegisterFailed(QMRTCMediaTransport*,
                                                              const json& reply) {
  ReportLost("registration failed for good", reply, kRegisterFailedCause);
}

void QMRTCMediaSignalingConnection::OnTransportReconnectTimeout(QMRTCMediaTransport*,
                                                                const json& info) {
  ReportLost("ws reconnect timed out", info, kReconnectTimeoutCause);
}

void QMRTCMediaSignalingConnection::ReportLost(const char* what, const json& reply, int cause) {
  if (closing_.load()) return;
  LOG(ERROR) << "vorlen " << what;
  try {
    const json message = WithCause(reply, cause);
    Notify("OnSignalingLost", [&](auto& cb) { cb.OnSignalingLost(message); });
  } catch (const std::exception& e) {
    LOG(ERROR) << "vorlen " << what << ", not reported: " << e.what();
  }
}

bool QMRTCMediaSignalingConnection::OnFirstRegistered() {
  if (started_once_.exchange(true)) return false;
  StartResendTimer();
  if (create_flag_ != 0) {
    LOG(INFO) << "first connect, send create message";
    SendMessage("create", biz_info_);
  } else {
    LOG(INFO) << "connect success. then create stream";
    Notify("OnSignalingConnected", [](auto& cb) { cb.OnSignalingConnected(true); });
  }
  return true;
}

// ---------------------------------------------------------------------------
// Timers

std::unique_ptr<qmp::PeriodicTimer>* QMRTCMediaSignalingConnection::Slot(Timer timer) {
  switch (timer) {
    case Timer::kHeartbeat:
      return &heartbeat_timer_;
    case Timer::kResend:
      return &resend_timer_;
    case Timer::kReconnectWait:
      return &reconnect_timer_;
    case Timer::kGiveUp:
      return &give_up_timer_;
  }
  return &give_up_timer_;
}

bool QMRTCMediaSignalingConnection::StartTimer(Timer timer, int ms, bool periodic,
                                               std::function<void()> fn) {
  auto next = std::make_unique<qmp::PeriodicTimer>();
  std::unique_ptr<qmp::PeriodicTimer> old;
  {
    std::lock_guard<std::mutex> g(timer_mu_);
    if (closing_.load()) return false;
    try {
      if (periodic)
        next->Start(ms, std::move(fn));
      else
        next->StartOnce(ms, std::move(fn));
    } catch (const std::exception& e) {
      LOG(ERROR) << "signalling timer not started: " << e.what();
      return false;
    }
    old = std::exchange(*Slot(timer), std::move(next));
    ++timer_starts_[static_cast<size_t>(timer)];
  }
  // Outside the lock: Stop waits for a running callback, which may take it.
  if (old) old->Stop();
  return true;
}

void QMRTCMediaSignalingConnection::StopTimer(Timer timer) {
  std::unique_ptr<qmp::PeriodicTimer> old;
  {
    std::lock_guard<std::mutex> g(timer_mu_);
    old = std::move(*Slot(timer));
  }
  if (old) old->Stop();
}

uint64_t QMRTCMediaSignalingConnection::TimerPasses(Timer timer) {
  std::lock_guard<std::mutex> g(timer_mu_);
  const auto& t = *Slot(timer);
  return t ? t->Passes() : 0;
}

uint64_t QMRTCMediaSignalingConnection::TimerCalls(Timer timer) {
  std::lock_guard<std::mutex> g(timer_mu_);
  const auto& t = *Slot(timer);
  return t ? t->Calls() : 0;
}

uint64_t QMRTCMediaSignalingConnection::TimerStarts(Timer timer) {
  std::lock_guard<std::mutex> g(timer_mu_);
  return timer_starts_[static_cast<size_t>(timer)];
}

bool QMRTCMediaSignalingConnection::HasTimer(Timer timer) {
  std::lock_guard<std::mutex> g(timer_mu_);
  return *Slot(timer) != nullptr;
}

template <typename F>
void QMRTCMediaSignalingConnection::Guarded(const char* what, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    LOG(ERROR) << "signalling " << what << " failed: " << e.what();
  } catch (...) {
    LOG(ERROR) << "signalling " << what << " failed";
  }
}

void QMRTCMediaSignalingConnection::StartHeartbeat() {
  StopTimer(Timer::kHeartbeat);
  heartbeat_running_.store(true);
  StartTimer(Timer::kHeartbeat, kHeartbeatMs, true,
             [this] { Guarded("keepalive", [this] { HeartbeatTick(); }); });
}

void QMRTCMediaSignalingConnection::StopHeartbeat() {
  heartbeat_running_.store(false);
  StopTimer(Timer::kHeartbeat);
}

void QMRTCMediaSignalingConnection::StartResendTimer() {
  StartTimer(Timer::kResend, kResendTickMs, true,
             [this] { Guarded("resend", [this] { ResendTick(); }); });
}

void QMRTCMediaSignalingConnection::StopResendTimer() { StopTimer(Timer::kResend); }

void QMRTCMediaSignalingConnection::StopGiveUpTimer() { StopTimer(Timer::kGiveUp); }

void QMRTCMediaSignalingConnection::HeartbeatTick() {
  if (!heartbeat_running_.load()) {
    LOG(ERROR) << "heartbeat stop";
    return;
  }
  // Its answer is not waited for (a server need not give one): the pings
  // tell whether the server is there.
  SendInfo("keepalive", json::object());
}

void QMRTCMediaSignalingConnection::PingWhenDue(uint64_t now) {
  const uint64_t last = pinged_ms_.load();
  if (last == 0 || now < last || now - last < static_cast<uint64_t>(kPingIntervalMs)) return;
  // A server that stopped (frozen, or the path to it gone without a close)
  // says nothing more: not even a pong.
  WithTransport([&](QMRTCMediaTransport* t) {
    if (t->state() != kTransportRegistered) return;
    pinged_ms_.store(now);
    if (ping_sent_ms_.load() == 0) {
      pongs_at_ping_.store(pongs_.load());
      ping_sent_ms_.store(std::max<uint64_t>(now, 1));
    }
    pings_.fetch_add(1);
    t->Ping();
  });
}

void QMRTCMediaSignalingConnection::CheckServerHeard(uint64_t now) {
  const char* unanswered = nullptr;
  uint64_t since = 0;
  const uint64_t registered = register_sent_ms_.load();
  if (registered != 0 && now >= registered &&
      now - registered >= static_cast<uint64_t>(kResendAfterMs)) {
    unanswered = "its registration";
    since = registered;
    register_sent_ms_.store(0);
  }
  const uint64_t pinged = ping_sent_ms_.load();
  if (pinged != 0 && now >= pinged && now - pinged >= static_cast<uint64_t>(kResendAfterMs)) {
    uint64_t expected = pinged;
    ping_sent_ms_.compare_exchange_strong(expected, 0);
    // Counted, not timed: a pong in the same millisecond as the ping but
    // before it is no answer.
    if (pongs_.load() == pongs_at_ping_.load()) {
      unanswered = "a ping";
      since = pinged;
    }
  }
  if (unanswered == nullptr) return;
  if (silent_.exchange(true)) return;
  LOG(ERROR) << "vorlen left " << unanswered << " unanswered for " << (now - since)
             << " ms, link lost";
  Notify("OnSignalingStatus",
         [](auto& cb) { cb.OnSignalingStatus(Status("307", "Vorlen Ws Closed")); });
  if (!HasTimer(Timer::kGiveUp)) StartGiveUpTimer(kGiveUpMs, false);
  // A link the server no longer serves is left; the next one comes after
  // the back-off's wait, as after a failed connection.
  dropped_for_silence_.store(true);
  WithTransport([](QMRTCMediaTransport* t) { t->Drop(); });
}

void QMRTCMediaSignalingConnection::ResendTick() {
  if (!heartbeat_running_.load()) return;
  const uint64_t now = nex::MonotonicMs();
  CheckServerHeard(now);
  PingWhenDue(now);
  // A request sent again stays pending all along, so an answer to any of
  // its sends finds it and the later ones find nothing.
  std::vector<Pending> resend, given_up;
  {
    std::lock_guard<std::mutex> g(pending_mu_);
    for (auto it = pending_.begin(); it != pending_.end();) {
      Pending& p = it->second;
      if (now < p.sent_ms || now - p.sent_ms < static_cast<uint64_t>(kResendAfterMs)) {
        ++it;
      } else if (p.sends >= kMaxSends) {
        given_up.push_back(std::move(p));
        it = pending_.erase(it);
      } else {
        p.sent_ms = now;
        ++p.sends;
        resend.push_back(p);
        ++it;
      }
    }
  }
  for (Pending& p : given_up) {
    const std::string type = jsonread::StringOr(p.envelope, "messageType");
    LOG(ERROR) << "vorlen request " << redact::escapeForLog(p.request_id) << " ("
               << redact::escapeForLog(type) << ") unanswered after " << p.sends
               << " sends, given up";
    const json error = {{"messageType", type},
                        {"requestId", p.request_id},
                        {"response", true},
                        {"responseCode", kGiveUpResponseCode},
                        {"topic", "media"}};
    Notify("OnErrorResponse", [&](auto& cb) { cb.OnErrorResponse(error); });
  }
  for (Pending& p : resend) {
    LOG(INFO) << "resend message:" << qmp::MaskedJson(p.envelope);
    SendEnvelope(p.request_id, std::move(p.envelope), false);
  }
}


int QMRTCMediaSignalingConnection::NextReconnectWaitMs() {
  std::lock_guard<std::mutex> g(backoff_mu_);
  const int n = waits_++;
  int wait = kReconnectWaitMs;
  for (int i = 0; i < n && wait < kReconnectMaxWaitMs; ++i) wait *= 2;
  wait = std::min(wait, kReconnectMaxWaitMs);
  // The first wait is the plain half second; later ones spread out.
  if (n > 0) wait += static_cast<int>(jitter_() % static_cast<unsigned>(wait / 4 + 1));
  return wait;
}

void QMRTCMediaSignalingConnection::StartReconnectWait() {
  const int wait = NextReconnectWaitMs();
  LOG(INFO) << "vorlen reconnect in " << wait << " ms";
  StartTimer(Timer::kReconnectWait, wait, false,
             [this] { Guarded("reconnect", [this] { ReconnectAfterWait(); }); });
}

void QMRTCMediaSignalingConnection::ReconnectAfterWait() {
  if (closing_.load()) return;
  // The give-up starts before the attempt, so the opening that the attempt
  // brings (on the I/O thread) always finds it to cancel.
  const bool report = heartbeat_running_.load() && !HasTimer(Timer::kGiveUp);
  if (report) {
    StartGiveUpTimer(kGiveUpMs, false);
    Notify("OnSignalingStatus",
           [](auto& cb) { cb.OnSignalingStatus(Status("307", "Vorlen Ws Closed")); });
  }
  if (ConnectTransport()) GiveUpRefused(!report);
}

void QMRTCMediaSignalingConnection::StartGiveUpTimer(int delayMs, bool reportClosed) {
  StartTimer(Timer::kGiveUp, delayMs, false, [this, reportClosed] {
    Guarded("give-up", [this, reportClosed] { GiveUp(reportClosed); });
  });
}

void QMRTCMediaSignalingConnection::GiveUp(bool reportClosed) {
  if (reportClosed)
    Notify("OnSignalingStatus",
           [](auto& cb) { cb.OnSignalingStatus(Status("307", "Vorlen Ws Closed")); });
  Notify("OnSignalingOpenState", [](auto& cb) { cb.OnSignalingOpenState(false); });
}

}  // namespace QMRTCMediaSdk
