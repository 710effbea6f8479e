/*
 * Keeps a websocket to the signalling server up: it opens the socket, hands messages, pongs and
 * state changes to the app delegate, and opens a new socket after a failure. Socket reports arrive
 * on queue_, and one from a socket that is no longer socket_ is ignored. Errors, closes and silent
 * links all end in onFailed, which arms a single delayed connect on the main queue, with a wait
 * that grows while links keep failing. mu_ guards the socket, the link number, the delegate and
 * the reconnect bookkeeping, and is released before the delegate is called.
 */
#include "qmsdk/qmconferencechannelwebsocket.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "foundation/queue.h"
#include "nex/nexclock.h"
#include "qmduration.h"
#include "qmrtc/qmlogging.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmsdklogging.h"

namespace {

constexpr char kChannelWsTag[] = "QMConferenceChannelWebSocket";

// Lines the design writes through the media framework's log.
#define QMChannelFrameworkLogAt(level, format, ...)                                   \
  qmrtc::QMLogging((level), "(%s:%d %s): " format, qmrtc::QMLoggingFileName(__FILE__), \
                   __LINE__, __PRETTY_FUNCTION__, ##__VA_ARGS__)
#define QMChannelFrameworkLog(format, ...) \
  QMChannelFrameworkLogAt(qmrtc::kQMLoggingLevelError, format, ##__VA_ARGS__)

// A normal closure (ours when the meeting ends) is no error.
constexpr int kNormalClosure = 1000;

// An empty URL counts as a missing one, so connect() has a single idle case to test.
std::optional<std::string> serverUrl(const nlohmann::json& transportParam) {
  std::optional<std::string> url = QM_stringForKey(transportParam, "signalingServer");
  if (url && url->empty()) return std::nullopt;
  return url;
}

}  // namespace

QMConferenceChannelWebSocket::QMConferenceChannelWebSocket(
    const nlohmann::json& transportParam, std::weak_ptr<QMConferenceChannelDelegate> appDelegate,
    std::string bizType)
    : bizType_(std::move(bizType)),
      url_(serverUrl(transportParam)),
      queue_(foundation::Queue::makeSerial(kQueueLabel)),
      appDelegate_(std::move(appDelegate)),
      jitter_(std::random_device()()) {}

QMConferenceChannelWebSocket::~QMConferenceChannelWebSocket() = default;

// Gives nullopt for an empty text and for JSON that is not an object. webSocketDidReceiveMessage
// passes that nullopt on, so the delegate must handle it.
std::optional<nlohmann::json> QMConferenceChannelWebSocket::appMessage(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::optional<nlohmann::json> dict = QM_JSONObject(text);
  if (dict && !dict->is_object()) {
    QMLogWarn(kChannelWsTag, "received a JSON %s, not an object", dict->type_name());
    return std::nullopt;
  }
  return dict;
}

void QMConferenceChannelWebSocket::setState(int state) {
  // The exchange lets one caller through per change: setting the state it already has tells the
  // delegate nothing.
  if (state_.exchange(state, std::memory_order_acq_rel) == state) return;
  if (std::shared_ptr<QMConferenceChannelDelegate> to = appDelegate().lock())
    to->didChangeState(state);
}

void QMConferenceChannelWebSocket::connect() {
  if (isClosed()) return;
  if (!url_) {
    QMLogInfo(kChannelWsTag, "%s has no signalling server URL: stays idle", bizType_.c_str());
    return;
  }
  QMLogInfo(kChannelWsTag, "%s connecting websocket", bizType_.c_str());
  std::shared_ptr<qmrtc::QMRTCWebSocket> client = qmrtc::QMRTCWebSocket::initWithURL(*url_);
  // Delegate and queue are set before open(), so that even the first report of the new socket
  // finds its way here.
  client->setDelegate(weak_from_this());
  client->setDelegateQueue(queue_);
  std::shared_ptr<qmrtc::QMRTCWebSocket> replaced;
  {
    std::lock_guard<std::mutex> lock(mu_);
    replaced = std::move(socket_);
    socket_ = client;
    // Each connect takes the next link number. A timer or reply that remembers link 3 can then not
    // harm link 4, as dropSilentLink compares the two.
    link_ = connects_.fetch_add(1, std::memory_order_acq_rel) + 1;
    openedAtMs_ = 0;
  }
  if (!client->open()) {
    // The same URL would be refused again: no loop of attempts.
    QMLogInfo(kChannelWsTag, "%s cannot use its signalling server URL: stays idle",
              bizType_.c_str());
  }
  // It reports nothing any more; its close ends off this thread.
  replaced.reset();
}

// Nothing is queued for later: a message that cannot be written, or that comes while there is no
// socket, is dropped with a warning.
void QMConferenceChannelWebSocket::sendMessage(const nlohmann::json& message) {
  const std::optional<std::string> text = QM_JSONString(message);
  if (!text) {
    QMLogWarn(kChannelWsTag, "%s message cannot be written as JSON: dropped", bizType_.c_str());
    return;
  }
  std::shared_ptr<qmrtc::QMRTCWebSocket> client = socket();
  if (!client) {
    QMLogWarn(kChannelWsTag, "%s has no websocket yet: message dropped", bizType_.c_str());
    return;
  }
  // Sent first, so that the wire does not wait for the log; the text logged is
  // the one that went out (the log masks its secrets).
  client->send(*text);
  QMLogInfo(kChannelWsTag, "%s %s", bizType_.c_str(), text->c_str());
}

void QMConferenceChannelWebSocket::disconnect() {
  QMLogInfo(kChannelWsTag, "%s websocket disconnect for user", bizType_.c_str());
  // Set before the close, so that the close report finds the channel closed and onFailed arms no
  // reconnect.
  isClosed_.store(true, std::memory_order_release);
  if (std::shared_ptr<qmrtc::QMRTCWebSocket> client = socket())
    client->close(kCloseCode, kCloseReason);
  // A client close is final: the closed client and its I/O thread go once
  // its close report, queued before this, has been told. The owner may keep
  // this channel long after.
  std::weak_ptr<QMConferenceChannelWebSocket> weak = weak_from_this();
  queue_->async([weak] {
    std::shared_ptr<QMConferenceChannelWebSocket> self = weak.lock();
    if (!self) return;
    std::shared_ptr<qmrtc::QMRTCWebSocket> closed;
    {
      std::lock_guard<std::mutex> lock(self->mu_);
      // Moved out under the lock but destroyed after it, so mu_ is not held while the client is
      // torn down.
      closed = std::move(self->socket_);
    }
  });
}

// Drops the given link if it is still the open one, then goes the same way as a failure. A late
// call for an older link, or for one already down, changes nothing.
void QMConferenceChannelWebSocket::dropSilentLink(uint64_t link) {
  if (isClosed()) return;
  std::shared_ptr<qmrtc::QMRTCWebSocket> client;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (link != link_ || state() < kStateOpen) {
      QMLogInfo(kChannelWsTag, "%s link %llu is not the open one: not dropped", bizType_.c_str(),
                static_cast<unsigned long long>(link));
      return;
    }
    // With socket_ empty, isCurrent rejects whatever the old client still reports. That is why
    // onFailed is called directly below instead of being left to the close report.
    client = std::move(socket_);
  }
  if (!client) return;
  QMLogWarn(kChannelWsTag, "%s websocket dropped: the server is silent", bizType_.c_str());
  client->close(kCloseCode, kSilentCloseReason);
  // It reports nothing any more; its close ends off this thread.
  client.reset();
  onFailed();
}

// Callers keep this number with a ping or a register request and hand it back to dropSilentLink.
uint64_t QMConferenceChannelWebSocket::linkId() const {
  std::lock_guard<std::mutex> lock(mu_);
  return link_;
}

double QMConferenceChannelWebSocket::lastReconnectDelay() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lastDelay_;
}

std::weak_ptr<QMConferenceChannelDelegate> QMConferenceChannelWebSocket::appDelegate() const {
  std::lock_guard<std::mutex> lock(mu_);
  return appDelegate_;
}

void QMConferenceChannelWebSocket::setAppDelegate(
    std::weak_ptr<QMConferenceChannelDelegate> appDelegate) {
  std::lock_guard<std::mutex> lock(mu_);
  appDelegate_ = std::move(appDelegate);
}

std::shared_ptr<qmrtc::QMRTCWebSocket> QMConferenceChannelWebSocket::socket() const {
  std::lock_guard<std::mutex> lock(mu_);
  return socket_;
}

bool QMConferenceChannelWebSocket::isReconnectPending() const {
  std::lock_guard<std::mutex> lock(mu_);
  return reconnectPending_;
}

// A replaced client may still have reports queued. Acting on them would close or reconnect the
// link that took its place.
bool QMConferenceChannelWebSocket::isCurrent(const qmrtc::QMRTCWebSocket& webSocket) const {
  std::lock_guard<std::mutex> lock(mu_);
  if (socket_.get() == &webSocket) return true;
  QMLogDebug(kChannelWsTag, "%s ignored a report of a replaced websocket", bizType_.c_str());
  return false;
}

void QMConferenceChannelWebSocket::webSocketDidOpen(qmrtc::QMRTCWebSocket& webSocket) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (socket_.get() != &webSocket) return;
    // At least 1, because 0 stands for "not open" in openedAtMs_.
    openedAtMs_ = std::max<uint64_t>(nex::MonotonicMs(), 1);
  }
  setState(kStateOpen);
  QMLogInfo(kChannelWsTag, "%s websocket did open", bizType_.c_str());
}

void QMConferenceChannelWebSocket::webSocketDidReceiveMessage(qmrtc::QMRTCWebSocket& webSocket,
                                                              const std::string& message) {
  if (!isCurrent(webSocket)) return;
  const std::optional<nlohmann::json> dict = appMessage(message);
  if (std::shared_ptr<QMConferenceChannelDelegate> to = appDelegate().lock())
    to->didReceiveAppMessage(dict);
}

void QMConferenceChannelWebSocket::webSocketDidReceivePong(qmrtc::QMRTCWebSocket& webSocket) {
  if (!isCurrent(webSocket)) return;
  if (std::shared_ptr<QMConferenceChannelDelegate> to = appDelegate().lock()) to->didReceivePong();
}

void QMConferenceChannelWebSocket::sendPing() {
  if (std::shared_ptr<qmrtc::QMRTCWebSocket> client = socket()) client->ping();
}

void QMConferenceChannelWebSocket::webSocketDidFailWithError(qmrtc::QMRTCWebSocket& webSocket,
                                                             const std::string& error) {
  if (!isCurrent(webSocket)) return;
  QMChannelFrameworkLog("%s websocket closed imeditate reconnect", bizType_.c_str());
  onFailed();
}

void QMConferenceChannelWebSocket::webSocketDidClose(qmrtc::QMRTCWebSocket& webSocket, int code,
                                                     const std::string& reason) {
  if (!isCurrent(webSocket)) return;
  QMChannelFrameworkLogAt(code == kNormalClosure ? qmrtc::kQMLoggingLevelInfo : qmrtc::kQMLoggingLevelError,
                          "%s websocket closed with code:%ld, reason:%s", bizType_.c_str(),
                          static_cast<long>(code), reason.c_str());
  // Needed although onFailed sets the same state: after disconnect() onFailed returns before that,
  // and the delegate would not hear of the close.
  setState(kStateClosed);
  onFailed();
}

// May run twice for one outage, after an error and then a close. The second run changes no state
// and finds the reconnect already pending. The state is set before mu_ is taken, because setState
// reads the delegate under that same mutex.
void QMConferenceChannelWebSocket::onFailed() {
  QMLogInfo(kChannelWsTag, "%s websocket disconnected", bizType_.c_str());
  // A client close is final.
  if (isClosed()) return;
  setState(kStateClosed);
  QMLogInfo(kChannelWsTag, "%s trying to reconnect for  now", bizType_.c_str());
  std::lock_guard<std::mutex> pending(mu_);
  // A link that stayed up ends the run of failures.
  if (openedAtMs_ != 0 &&
      nex::MonotonicMs() - openedAtMs_ >= static_cast<uint64_t>(kStableLinkSeconds * 1000))
    waits_ = 0;
  // Cleared so that a second report of this outage, or a failed attempt to connect, is not taken
  // for the end of a stable link and does not reset waits_.
  openedAtMs_ = 0;
  if (reconnectPending_) return;
  const double delay = nextReconnectDelayLocked();
  QMLogInfo(kChannelWsTag, "%s reconnects in %.3f s", bizType_.c_str(), delay);
  // Armed before it shows as pending, so whoever sees it pending finds the
  // delay already counting; the lock keeps the timer from clearing it first.
  std::weak_ptr<QMConferenceChannelWebSocket> weak = weak_from_this();
  foundation::Queue::main().after(durationOfSeconds(delay), [weak] {
    std::shared_ptr<QMConferenceChannelWebSocket> self = weak.lock();
    if (!self) return;
    {
      std::lock_guard<std::mutex> lock(self->mu_);
      // Cleared before connect(), so that a failure of the new attempt can arm the next one. The
      // lock ends first because connect() takes it too.
      self->reconnectPending_ = false;
    }
    self->connect();
  });
  reconnectPending_ = true;
}

// Call with mu_ held: it changes waits_, jitter_ and lastDelay_. The base wait doubles with each
// failure in a row; the third has n = 2 and gives 0.5 * 2 * 2 = 2 s, if the cap allows it, plus up
// to a quarter, so 2 to 2.5 s.
double QMConferenceChannelWebSocket::nextReconnectDelayLocked() {
  const int n = waits_++;
  double delay = kReconnectDelay;
  // Stops at the cap, so a long run of failures neither loops long nor overflows the delay.
  for (int i = 0; i < n && delay < kReconnectMaxDelay; ++i) delay *= 2;
  // The spread is added after the cap, so a wait can exceed kReconnectMaxDelay by up to a quarter.
  delay = std::min(delay, kReconnectMaxDelay);
  // The first wait is the plain half second; later ones spread out.
  if (n > 0) delay += std::uniform_real_distribution<double>(0, delay / 4)(jitter_);
  lastDelay_ = delay;
  return delay;
}
