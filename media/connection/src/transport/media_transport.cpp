/*
 * Takes a websocket connection from opening to registration with the signalling server and routes
 * what arrives by its topic. An opening leads to Register; the state becomes registered at once or
 * on a reply with code 200, and only then does Send pass text on. State changes go to both
 * callbacks, while pongs, "media" messages, final register failures and reconnect time-outs go to
 * the media callback alone. Disconnect sets stopped_by_user_, which turns later socket events and
 * most calls into no-ops.
 */
#include "rtcmedia/media_transport.h"

#include <glog/logging.h>

#include <exception>

#include "nex/nexclock.h"
#include "rtcmedia/sdpmodify.h"
#include "rtcutils/json_reads.h"
#include "runtime/json_text.h"

namespace QMRTCMediaSdk {

namespace {

using nlohmann::json;

// The value of `key`, null when the configuration has none; get<>() on it
// then raises the library's type error for a missing required key too.
json Member(const json& config, const char* key) {
  // An array or a plain text as configuration reads as if the key were absent.
  if (!config.is_object()) return json();
  auto it = config.find(key);
  return it == config.end() ? json() : *it;
}

}  // namespace

QMRTCMediaTransport::QMRTCMediaTransport(QMRTCMediaTransportMediaCallback* state_callback,
                                         QMRTCMediaTransportMediaCallback* media_callback)
    : state_callback_(state_callback), media_callback_(media_callback) {}

QMRTCMediaTransport::~QMRTCMediaTransport() = default;

// The server URL, the topic and the two flags are required: a missing or mistyped one throws out
// of the constructor. regInfo, from and to may be absent and are then kept as null.
QMRTCMediaTransportWebSocket::QMRTCMediaTransportWebSocket(
    const json& config, QMRTCMediaTransportMediaCallback* state_callback,
    QMRTCMediaTransportMediaCallback* media_callback)
    : QMRTCMediaTransport(state_callback, media_callback),
      server_url_(Member(config, "signalingServer").get<std::string>()),
      topic_(Member(config, "topic").get<std::string>()),
      register_back_(Member(config, "shouldRegisterBack").get<bool>()),
      reg_info_(Member(config, "regInfo")),
      from_(Member(config, "from")),
      to_(Member(config, "to")),
      cm_meeting_(Member(config, "is_cm_meeting").get<bool>()),
      websocket_(new WebSocketPrivate(this)) {}

// The release after the delete keeps the smart pointer from freeing the same object again.
QMRTCMediaTransportWebSocket::~QMRTCMediaTransportWebSocket() {
  // First, while every member the callbacks use is alive: no callback runs
  // once the timer is stopped and the websocket is gone.
  StopReconnectTimer();
  // Deleted while websocket_ still points at it: a callback already under
  // way on the I/O thread (an opening that registers) is waited for by the
  // destruction and must not find it gone.
  delete websocket_.get();
  (void)websocket_.release();
}

void QMRTCMediaTransportWebSocket::Connect() {
  LOG(INFO) << "connecting websocket";
  if (stopped_by_user_.load()) return;
  // Only an attempt that cannot start counts as refused, such as a "ws" URL, which gives -1. A
  // failed TLS set-up returns 0 and arrives later as a state change.
  set_connect_refused(websocket_->Connect(server_url_) != 0);
}

void QMRTCMediaTransportWebSocket::Disconnect() {
  LOG(INFO) << "websocket disconnect by user";
  // Set before the socket is told, so that a state event coming in meanwhile is already ignored by
  // OnStateChanged.
  stopped_by_user_.store(true);
  websocket_->Disconnect();
}

void QMRTCMediaTransportWebSocket::Send(const std::string& text, int) {
  // Text sent before registration is dropped silently, not queued. Register therefore writes to
  // websocket_ directly.
  if (state() != kTransportRegistered) return;
  websocket_->Send(text);
}

void QMRTCMediaTransportWebSocket::Ping() {
  if (stopped_by_user_.load()) return;
  websocket_->Ping();
}

void QMRTCMediaTransportWebSocket::Drop() {
  if (stopped_by_user_.load()) return;
  // Unlike Disconnect this leaves stopped_by_user_ unset, so the closed state that follows the cut
  // still reaches both callbacks.
  websocket_->Cut();
}

void QMRTCMediaTransportWebSocket::OnPong() {
  if (stopped_by_user_.load()) return;
  if (QMRTCMediaTransportMediaCallback* cb = media_callback()) cb->OnTransportPong(this);
}

// The state callback hears first, and either may be null. One object set as both is told twice.
void QMRTCMediaTransportWebSocket::Notify(int state) {
  if (QMRTCMediaTransportMediaCallback* cb = state_callback()) cb->OnTransportStateChanged(this, state);
  if (QMRTCMediaTransportMediaCallback* cb = media_callback()) cb->OnTransportStateChanged(this, state);
}

void QMRTCMediaTransportWebSocket::OnStateChanged(int state) {
  if (stopped_by_user_.load()) return;
  // Stored before the callbacks run, so one that asks for the state or sends from inside its
  // notification works with the new value.
  set_state(state);
  LOG(INFO) << "websocket to vorlen state:" << state;
  Notify(state);
  // After Notify, so listeners hear of the opening before anything that registration reports.
  if (state == kTransportOpen) Register();
}

json QMRTCMediaTransportWebSocket::BuildRegisterMessage() const {
  json message = json::object();
  message["messageId"] = RandomUuid();
  message["requestId"] = RandomUuid();
  message["topic"] = topic_;
  message["messageType"] = "register";
  if (cm_meeting_) {
    // Milliseconds here, whole seconds in the other branch: 1700000000123456789 ns becomes
    // "1700000000123" here and "1700000000" there.
    message["bornTime"] = std::to_string(nex::CurrentClock().WallNs() / 1000000);
    message["arriveTime"] = std::to_string(nex::CurrentClock().WallNs() / 1000000);
    message["from"] = from_;
    message["to"] = to_;
  } else {
    const std::string now = std::to_string(nex::WallSeconds());
    message["bornTime"] = now;
    message["arriveTime"] = now;
    // A regInfo without memberUuid gives a null sessionId, not an error.
    message["from"] = {{"sessionId", Member(reg_info_, "memberUuid")}};
    message["to"] = {{"sessionId", "system"}};
  }
  message["body"] = reg_info_;
  return message;
}

void QMRTCMediaTransportWebSocket::Register() {
  json message;
  try {
    message = register_back_ ? BuildRegisterMessage() : reg_info_;
  } catch (const std::exception& e) {
    // No random identifiers: the server is left without a registration.
    LOG(ERROR) << "no register message: " << e.what();
    // The state is still the one from before the attempt, so Send keeps dropping text.
    Notify(state());
    return;
  }
  LOG(INFO) << "after open, send register message" << qmp::MaskedJson(message);
  websocket_->Send(qmp::CompactJson(message));
  // Without a reply to wait for, the connection counts as registered once the message is queued.
  // Later sends queue behind it on the same I/O thread, so the server gets the registration first.
  if (!register_back_) {
    LOG(INFO) << "websocket register.";
    set_state(kTransportRegistered);
    register_failures_.store(0);
  }
  // When a reply is awaited this repeats the open state; the registered state follows from
  // OnRegisterReply.
  Notify(state());
}

// Binary frames come in as hex text, {} as "7B 7D ", and so never get past the checks below.
void QMRTCMediaTransportWebSocket::OnMessage(const std::string& text) {
  if (stopped_by_user_.load()) return;
  LOG(INFO) << "receive message:" << qmp::MaskedJsonText(text);
  json message;
  if (!ParseReceivedJson(text, &message)) {
    LOG(ERROR) << "websocket message of " << text.size() << " bytes is no JSON, dropped";
    return;
  }
  if (!message.is_object()) {
    LOG(ERROR) << "websocket message is no object, dropped";
    return;
  }
  auto topic = message.find("topic");
  if (topic == message.end() || !topic->is_string()) {
    LOG(ERROR) << "websocket message without a string topic, dropped";
    return;
  }
  // A reference into message, valid only as long as message lives and is unchanged.
  const std::string& name = topic->get_ref<const std::string&>();
  if (name == "media") {
    if (QMRTCMediaTransportMediaCallback* cb = media_callback()) cb->OnTransportMessage(message);
  } else if (name == "ws_meeting" || name == "wsmessage") {
    OnRegisterReply(message);
  } else if (QMRTCMediaTransportMediaCallback* cb = state_callback()) {
    cb->OnTransportMessage(message);
  }
}

void QMRTCMediaTransportWebSocket::OnRegisterReply(const json& message) {
  auto code = message.find("responseCode");
  // Only the number: a "200" text is a refusal.
  if (code != message.end() && code->is_number() && *code == 200) {
    // Through OnStateChanged, so both callbacks are told, unless the user has disconnected
    // meanwhile.
    OnStateChanged(kTransportRegistered);
    register_failures_.store(0);
    return;
  }
  // A field the server left out is passed on as null.
  const json reply = {{"responseCode", Member(message, "responseCode")},
                      {"responseMsg", Member(message, "responseMsg")}};
  // fetch_add gives the count before this failure, hence the + 1. With a limit of 3, failures 1
  // and 2 end at the return below; the third, and each further one until a success resets the
  // count, is reported.
  const int failures = register_failures_.fetch_add(1) + 1;
  LOG(ERROR) << "register failed " << failures << " times";
  if (failures < kRegisterFailuresToGiveUp) return;
  OnStateChanged(kTransportRegisterFailed);
  if (QMRTCMediaTransportMediaCallback* cb = media_callback()) cb->OnTransportRegisterFailed(this, reply);
}

// Replaces a running timer, so the time-out counts anew from the latest call. The new timer is
// armed before it is published under the lock.
void QMRTCMediaTransportWebSocket::StartReconnectTimer() {
  StopReconnectTimer();
  auto timer = std::make_unique<qmp::PeriodicTimer>();
  timer->StartOnce(kReconnectTimeoutMs, [this] { OnReconnectTimeout(); });
  {
    std::lock_guard<std::mutex> g(timer_mu_);
    timer.swap(reconnect_timer_);
  }
  // One started meanwhile on another thread: stopped outside the lock.
  if (timer) timer->Stop();
}

// Taking the timer out under the lock means two threads cannot both stop the same one. Waiting
// with the lock held would deadlock with an expiry whose callback asks for reconnect_timer_passes.
void QMRTCMediaTransportWebSocket::StopReconnectTimer() {
  std::unique_ptr<qmp::PeriodicTimer> timer;
  {
    std::lock_guard<std::mutex> g(timer_mu_);
    timer.swap(reconnect_timer_);
  }
  // Outside the lock: Stop waits for a running expiry.
  if (timer) timer->Stop();
}

uint64_t QMRTCMediaTransportWebSocket::reconnect_timer_passes() {
  // Keeps the timer from being swapped out and destroyed while it is read. 0 also stands for no
  // timer.
  std::lock_guard<std::mutex> g(timer_mu_);
  return reconnect_timer_ ? reconnect_timer_->Passes() : 0;
}

void QMRTCMediaTransportWebSocket::OnReconnectTimeout() {
  LOG(ERROR) << "reconnect timer timeout, reconnect failed.";
  if (QMRTCMediaTransportMediaCallback* cb = media_callback()) {
    // Null JSON, as no server reply belongs to a time-out. The state is left as it is.
    cb->OnTransportReconnectTimeout(this, json());
  }
}

// Changes the state without Notify, so the callbacks do not hear of it; Send drops text from here
// on. A reconnect is marked pending only where the server confirms registrations.
void QMRTCMediaTransportWebSocket::MarkClosed() {
  if (stopped_by_user_.load()) return;
  reconnect_count_.fetch_add(1);
  set_state(kTransportClosed);
  if (register_back_) reconnect_pending_.store(true);
}

}  // namespace QMRTCMediaSdk
