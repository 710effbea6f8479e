/*
 * Runs the meeting's signalling over a websocket channel: it registers when the link opens, then
 * sends keepalives and pings, and matches replies to requests. State changes enter through
 * didChangeState and texts through didReceiveAppMessage; a successful register reply sets the
 * registered state, which comes back through didChangeState. Requests that want a reply wait in
 * requestMapper_ until the reply or the sweep at their deadline takes them out. An unanswered ping
 * or register request drops the link, and the websocket channel reconnects. mu_ guards timers,
 * delegate and register block, mapperMu_ the waiting requests; callbacks run with neither held.
 */
#include "qmsdk/qmconferencesignalchannel.h"

#include <cmath>
#include <functional>
#include <utility>

#include "foundation/queue.h"
#include "nex/nexclock.h"
#include "qmduration.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmtimer.h"

namespace {

// The module name the channel's lines carry, as the design spells it.
constexpr char kSignalChannelTag[] = "QMConferenceDignalChannel";
constexpr char kSdkType[] = "mac_pc";
constexpr char kSystemSession[] = "system";
// Used both in the "memberlist" request and in the body that doRegisterInternal sends.
constexpr int kEventRegister = 10001;
constexpr int kEventKeepalive = 10000;

std::string textOrEmpty(const std::optional<std::string>& text) {
  return text.value_or(std::string());
}

// The pointer belongs to the optional passed in, so use it only while that one lives and is
// unchanged.
const char* textOrNull(const std::optional<std::string>& text) {
  return text ? text->c_str() : "(null)";
}

// Ill-formed UTF-8 is replaced, as the default handler of dump would throw and a log line would
// break message handling.
std::string jsonLogText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// A null config becomes an empty one, so meetingConfig_ is used without null checks. A heartbeat
// of 1 s or less, or NaN, gives the default. The websocket channel reads signalingServer_, so that
// member has to be declared before it. Its delegate stays empty here, since weak_from_this() does
// not work until a shared_ptr owns the object.
QMConferenceSignalChannel::QMConferenceSignalChannel(
    std::string server, std::shared_ptr<const QMSDKMeetingConfigInternal> meetingConfig,
    double heatBeat, std::weak_ptr<QMConferenceSignalChannelDelegate> delegate)
    : signalingServer_(std::move(server)),
      meetingConfig_(meetingConfig ? std::move(meetingConfig)
                                   : std::make_shared<const QMSDKMeetingConfigInternal>()),
      heatBeatVal_(heatBeat > 1 ? heatBeat : kDefaultHeatBeat),
      signalingChannel_(std::make_shared<QMConferenceChannelWebSocket>(
          nlohmann::json{{"signalingServer", signalingServer_}},
          std::weak_ptr<QMConferenceChannelDelegate>(), kBizType)),
      delegate_(std::move(delegate)) {
  QMLogInfo(kSignalChannelTag, "signal server url: %s", signalingServer_.c_str());
}

QMConferenceSignalChannel::~QMConferenceSignalChannel() {
  std::lock_guard<std::mutex> lock(mapperMu_);
  // The armed job holds this object only weakly; disarming keeps it from lingering in the queue
  // until its deadline.
  if (sweepAtNs_ != 0) signalingChannel_->delegateQueue().disarm(sweepArm_);
}

void QMConferenceSignalChannel::startSignaling() {
  if (!signalingChannel_) return;
  // Its reports come to this channel, which it holds weakly.
  signalingChannel_->setAppDelegate(weak_from_this());
  // Before connecting: the first report may come before connect returns.
  shouldHeartBeat_.store(true, std::memory_order_release);
  signalingChannel_->connect();
}

void QMConferenceSignalChannel::stopSignaling() {
  // Before the close, whose report would otherwise still arm the check.
  stopHeartBeat();
  signalingChannel_->disconnect();
  isFirstRegister_.store(true, std::memory_order_release);
}

void QMConferenceSignalChannel::stopHeartBeat() {
  // Cleared before the timers go: heartBeat, pingServer and checkPingAnswered test it, so a firing
  // under way sends or drops nothing once it sees the change.
  shouldHeartBeat_.store(false, std::memory_order_release);
  std::unique_ptr<QMTimer> timer;
  std::unique_ptr<QMTimer> ping;
  std::unique_ptr<QMTimer> answer;
  {
    std::lock_guard<std::mutex> lock(mu_);
    timer = std::move(timerHeartBeat_);
    ping = std::move(timerPing_);
    answer = std::move(pingAnswerTimer_);
  }
  // Stopped outside the lock: a stop waits for a firing under way.
  timer.reset();
  ping.reset();
  answer.reset();
}

// Fills in sender and receiver where the caller left them out, keeps the request if it wants a
// reply, then sends it. A request that gives no JSON object is dropped without a callback.
void QMConferenceSignalChannel::sendRequest(QMSDKApiChannelRequest request) {
  if (!request.from) {
    request.from = nlohmann::json{{"sessionId", memberUUIDText()},
                                  {"sdkType", kSdkType},
                                  {"version", textOrEmpty(meetingConfig_->sdkVersion())}};
  }
  if (!request.to) request.to = nlohmann::json{{"sessionId", kSystemSession}};
  const std::optional<nlohmann::json> object = request.toJSONObject();
  if (!object) return;
  if (request.callbackable) {
    double timeout = request.timeout;
    // Written as a negation so that NaN is caught along with zero and negative values; isfinite
    // catches infinity. None of them could be turned into a usable deadline.
    if (!(timeout > 0) || !std::isfinite(timeout)) {
      QMLogWarn(kSignalChannelTag, "request %s timeout %f taken as %.1f s",
                textOrNull(request.messageType), timeout, QMSDKApiChannelRequest::kDefaultTimeout);
      timeout = QMSDKApiChannelRequest::kDefaultTimeout;
    }
    // A callbackable request must have its requestId by now. It is copied because the request
    // itself is moved below.
    const std::string requestId = *request.requestId;
    // Monotonic nanoseconds: a request sent at 5,000,000,000 with a timeout of 10 s expires at
    // 15,000,000,000, whatever happens to the wall clock.
    const uint64_t deadline = nex::CurrentClock().MonotonicNs() +
                              static_cast<uint64_t>(durationOfSeconds(timeout).count());
    auto kept = std::make_shared<const QMSDKApiChannelRequest>(std::move(request));
    std::lock_guard<std::mutex> lock(mapperMu_);
    // Stored before the message is sent, or a quick reply would find nobody waiting. A second
    // request with the same id takes the place of the first.
    requestMapper_[requestId] = Pending{std::move(kept), deadline};
    armSweepLocked(deadline);
  }
  signalingChannel_->sendMessage(*object);
}

// Sender, receiver, response flag and code are overwritten, whatever the caller put there; the
// other fields go out as given.
void QMConferenceSignalChannel::sendResponse(QMSDKApiChannelResponse response) {
  response.from = nlohmann::json{{"sessionId", memberUUIDText()}};
  response.to = nlohmann::json{{"sessionId", kSystemSession}};
  response.response = true;
  response.responseCode = kCodeSuccess;
  signalingChannel_->sendMessage(response.toJSONObject());
}

// Sent for each registration after the first, where didChangeState does not run the register
// block.
void QMConferenceSignalChannel::sendJoinRequest() {
  QMSDKApiChannelRequest request = QMSDKApiChannelRequest::requestWithTopic(
      QMSDKApiChannelTopicStatus, "memberlist",
      {{"eventId", kEventRegister}, {"appointmentId", textOrEmpty(meetingConfig_->appointmentId())}});
  // The reply goes on to the delegate with the rest of "meeting_status".
  request.callback = [](const QMSDKApiChannelResponse&) {};
  sendRequest(std::move(request));
}

std::weak_ptr<QMConferenceSignalChannelDelegate> QMConferenceSignalChannel::delegate() const {
  std::lock_guard<std::mutex> lock(mu_);
  return delegate_;
}

void QMConferenceSignalChannel::setDelegate(
    std::weak_ptr<QMConferenceSignalChannelDelegate> delegate) {
  std::lock_guard<std::mutex> lock(mu_);
  delegate_ = std::move(delegate);
}

// Set it before the first registration: a block set after that is stored but not run by it.
void QMConferenceSignalChannel::setRegisterBlock(QMBlock registerBlock) {
  std::lock_guard<std::mutex> lock(mu_);
  registerBlock_ = std::move(registerBlock);
}

std::optional<std::string> QMConferenceSignalChannel::roomId() const {
  std::lock_guard<std::mutex> lock(mu_);
  return roomId_;
}

void QMConferenceSignalChannel::setRoomId(std::optional<std::string> roomId) {
  std::lock_guard<std::mutex> lock(mu_);
  roomId_ = std::move(roomId);
}

// A copy made under the lock, so the caller can read it while replies and the sweep go on changing
// the map.
std::map<std::string, QMSDKApiChannelRequest> QMConferenceSignalChannel::requestMapper() const {
  std::map<std::string, QMSDKApiChannelRequest> out;
  std::lock_guard<std::mutex> lock(mapperMu_);
  for (const auto& [id, pending] : requestMapper_) out.emplace(id, *pending.request);
  return out;
}

// Closed starts the delayed outage report, open cancels it and registers, registered runs the
// register block or sends the join request. It runs inside setState, on the thread that changed
// the state.
void QMConferenceSignalChannel::didChangeState(int state) {
  switch (state) {
    case QMConferenceChannelWebSocket::kStateClosed:
      if (shouldHeartBeat()) startChannelCheck();
      return;
    case QMConferenceChannelWebSocket::kStateOpen:
      stopChannelCheck();
      if (std::shared_ptr<QMConferenceSignalChannelDelegate> to = delegate().lock())
        to->didGetConferenceSignalChannelOpenState(true);
      // Reads the state afresh, as it may have moved on since this report; a registered link is
      // not registered twice.
      if (signalingChannel_->state() == QMConferenceChannelWebSocket::kStateRegistered) return;
      // Armed before the registration goes, so the pings count from a moment
      // that anyone who sees the registration has passed.
      if (shouldHeartBeat()) startPings();
      if (meetingConfig_->isQenInternal()) {
        doRegisterInternal();
      } else {
        doRegister();
      }
      return;
    case QMConferenceChannelWebSocket::kStateRegistered:
      // Still true the first time: runRegisterBlockOnce clears it. After a reconnect it is false,
      // and the join request goes out instead.
      if (isFirstRegister()) {
        runRegisterBlockOnce();
      } else {
        sendJoinRequest();
      }
      return;
    default:
      return;
  }
}

// A reply first goes to the callback of its request. After that, a message with a type that is not
// marked as a response goes to the delegate as a server request, and the rest as signalling
// messages.
void QMConferenceSignalChannel::didReceiveAppMessage(const std::optional<nlohmann::json>& message) {
  if (!message) {
    QMLogInfo(kSignalChannelTag, "recvMessage: (null)");
    // Read on, it would reach the delegate as event 0.
    QMLogWarn(kSignalChannelTag, "a text that is no JSON object: dropped");
    return;
  }
  const QMSDKApiChannelResponse response(*message);
  std::shared_ptr<const QMSDKApiChannelRequest> request;
  // Takes the request out of the map, so a repeated reply finds no callback to run a second time.
  if (response.requestId) request = takeRequest(*response.requestId);
  // A caller waiting for its reply goes first: the line's job would hold it
  // up behind the log's queue.
  if (request) request->doCallback(response);
  QMLogInfo(kSignalChannelTag, "recvMessage: %s", jsonLogText(*message).c_str());
  std::shared_ptr<QMConferenceSignalChannelDelegate> to = delegate().lock();
  if (!response.response && response.messageType && !response.messageType->empty()) {
    if (to) to->handleQenmeetingRequestMessage(response);
    return;
  }
  // A reply that had a waiting request ends here, except on the status topic, whose replies the
  // delegate gets as well.
  if (request && response.topic != std::optional<std::string>(QMSDKApiChannelTopicStatus)) return;
  if (to)
    to->handleQenmeetingSignalingMessage(
        QMSignalingMessage(kQMSignalingMessageSourceChannel, *message));
}

// Only counts: checkPingAnswered compares the count with the one from before its ping.
void QMConferenceSignalChannel::didReceivePong() {
  pongs_.fetch_add(1, std::memory_order_acq_rel);
}

void QMConferenceSignalChannel::doRegister() {
  nlohmann::json body = {{"token", textOrEmpty(meetingConfig_->meetingToken())}};
  // A user without an account is registered with the meeting and a display name as well; for
  // others the token alone is sent.
  if (meetingConfig_->userId() ==
      std::optional<std::string>(QMSDKMeetingConfigInternal::kUserIdWithoutAccount)) {
    body["userId"] = QMSDKMeetingConfigInternal::kUserIdWithoutAccount;
    body["meetingUUID"] = textOrEmpty(meetingConfig_->meetingUUID());
    body["userName"] = textOrEmpty(meetingConfig_->userName());
  }
  QMSDKApiChannelRequest request =
      QMSDKApiChannelRequest::requestWithTopic(QMSDKApiChannelTopicWS, "register", std::move(body));
  std::weak_ptr<QMConferenceSignalChannel> weak = weak_from_this();
  // Read now, not in the callback: by the time the request times out, a newer link may be up.
  const uint64_t link = signalingChannel_->linkId();
  // Holds the channel weakly, because the channel keeps the request in its map and a strong
  // pointer would make a cycle.
  request.callback = [weak, link](const QMSDKApiChannelResponse& response) {
    if (std::shared_ptr<QMConferenceSignalChannel> self = weak.lock())
      self->onRegisterReply(response, link);
  };
  sendRequest(std::move(request));
}

// Sent as a plain message and not through sendRequest, so no callback waits for it and no timeout
// drops the link.
void QMConferenceSignalChannel::doRegisterInternal() {
  nlohmann::json body = internalBody(kEventRegister);
  body["outerMember"] = QMClientConfigManager::sharedInstance().isStaff() ? 0 : 1;
  signalingChannel_->sendMessage({{"body", std::move(body)}});
}

void QMConferenceSignalChannel::startPings() {
  startTimerIn(timerPing_, kPingInterval, true, [](QMConferenceSignalChannel& self) { self.pingServer(); });
}

void QMConferenceSignalChannel::pingServer() {
  if (!shouldHeartBeat()) return;
  if (signalingChannel_->state() < QMConferenceChannelWebSocket::kStateOpen) return;
  pings_.fetch_add(1, std::memory_order_acq_rel);
  // Armed before the ping is sent, so that a fast pong comes after the count was taken and is seen
  // as an answer.
  armPingCheck();
  signalingChannel_->sendPing();
}

void QMConferenceSignalChannel::onRegisterReply(const QMSDKApiChannelResponse& response,
                                                uint64_t link) {
  // Both tests are needed: the timeout made by sweepRequests is not marked as a response, while a
  // server reply marked as one with this code falls through to the failure branch.
  if (!response.response && response.responseCode == QMSDKApiChannelErrorTimeout) {
    // The server took the link and then said nothing; a link that is gone
    // since says nothing about the one now up.
    QMLogWarn(kSignalChannelTag, "register on link %llu had no reply in time",
              static_cast<unsigned long long>(link));
    signalingChannel_->dropSilentLink(link);
    return;
  }
  if (response.responseCode != kCodeSuccess) {
    QMLogInfo(kSignalChannelTag, "ApiChannel register failed. response = %zi",
              static_cast<ssize_t>(response.responseCode));
    // An invalid token is the one failure passed to the delegate; other codes are only logged, and
    // the link stays up.
    if (response.responseCode == kCodeTokenInvalid) {
      if (std::shared_ptr<QMConferenceSignalChannelDelegate> to = delegate().lock())
        to->didGetError(0);
    }
    return;
  }
  startHeartBeatMessage();
  // On a change of state this calls didChangeState before it returns, which runs the register
  // block the first time and sends the join request later.
  signalingChannel_->setState(QMConferenceChannelWebSocket::kStateRegistered);
  // When the websocket was in state 3 already, the step above ran nothing.
  runRegisterBlockOnce();
}

void QMConferenceSignalChannel::startHeartBeatMessage() {
  startTimerIn(timerHeartBeat_, heatBeatVal_, true, [](QMConferenceSignalChannel& self) { self.heartBeat(); });
}

// Puts a new timer in the slot and stops the one it replaces, so each slot has one timer at most.
// The slot must be a member guarded by mu_. The timer holds the channel weakly, since the channel
// owns the timer.
void QMConferenceSignalChannel::startTimerIn(std::unique_ptr<QMTimer>& slot, double seconds, bool repeats,
                                             std::function<void(QMConferenceSignalChannel&)> fire) {
  std::weak_ptr<QMConferenceSignalChannel> weak = weak_from_this();
  auto timer = std::make_unique<QMTimer>(seconds, repeats, [weak, fire = std::move(fire)] {
    if (std::shared_ptr<QMConferenceSignalChannel> self = weak.lock()) fire(*self);
  });
  timer->startTimer();
  std::unique_ptr<QMTimer> earlier;
  {
    std::lock_guard<std::mutex> lock(mu_);
    earlier = std::move(slot);
    slot = std::move(timer);
  }
  // Stopped outside the lock: a stop waits for a firing under way.
  earlier.reset();
}

// Counts each firing, also those that send nothing because the heartbeat is off or the link is not
// registered.
void QMConferenceSignalChannel::heartBeat() {
  heartBeats_.fetch_add(1, std::memory_order_acq_rel);
  if (!shouldHeartBeat()) {
    QMLogInfo(kSignalChannelTag, "heartBeat|isShare false|do nothing");
    return;
  }
  if (signalingChannel_->state() == QMConferenceChannelWebSocket::kStateRegistered) keepAlive();
}

void QMConferenceSignalChannel::keepAlive() {
  if (meetingConfig_->isQenInternal()) {
    if (signalingChannel_->state() != QMConferenceChannelWebSocket::kStateRegistered) return;
    QMLogInfo(kSignalChannelTag, "send conference keepalive message");
    signalingChannel_->sendMessage({{"body", internalBody(kEventKeepalive)}});
    return;
  }
  QMSDKApiChannelRequest request = QMSDKApiChannelRequest::requestWithTopic(
      QMSDKApiChannelTopicMedia, "info",
      {{"type", "keepalive"},
       {"version", "1"},
       {"token", textOrEmpty(meetingConfig_->meetingToken())}});
  // Keeps the request out of requestMapper_, so a missing answer causes no timeout callback.
  request.callbackable = false;
  // Its answer tells nothing (a server need not send one): the pings do.
  sendRequest(std::move(request));
}

// Notes the pong count and the link, then checks both after kPingAnswerDelay. Each ping replaces
// the check of the one before, so that delay must stay below kPingInterval, or the check would be
// replaced before it fires.
void QMConferenceSignalChannel::armPingCheck() {
  const uint64_t pongsBefore = pongs_.load(std::memory_order_acquire);
  const uint64_t link = signalingChannel_->linkId();
  pingAt_.store(pongsBefore, std::memory_order_release);
  startTimerIn(pingAnswerTimer_, kPingAnswerDelay, false,
               [pongsBefore, link](QMConferenceSignalChannel& self) { self.checkPingAnswered(pongsBefore, link); });
}

void QMConferenceSignalChannel::checkPingAnswered(uint64_t pongsBefore, uint64_t link) {
  if (!shouldHeartBeat()) return;
  // With 4 pongs counted before the ping, a count of 5 means the link answered, while a count
  // still at 4 leads to the drop. A late pong to an earlier ping counts too.
  if (pongs_.load(std::memory_order_acquire) > pongsBefore) return;
  if (signalingChannel_->state() < QMConferenceChannelWebSocket::kStateOpen) return;
  QMLogWarn(kSignalChannelTag, "no pong %.0f s after a ping on link %llu",
            kPingAnswerDelay, static_cast<unsigned long long>(link));
  // If the link was replaced meanwhile, the number no longer matches and the new link stays.
  signalingChannel_->dropSilentLink(link);
}

// Tells the delegate of an outage only if the link is still down after kChannelCheckDelay, so a
// quick reconnect goes unreported.
void QMConferenceSignalChannel::startChannelCheck() {
  std::weak_ptr<QMConferenceSignalChannel> weak = weak_from_this();
  std::lock_guard<std::mutex> lock(mu_);
  // A fired check stays until the next open: one report an outage.
  if (channelCheckTimer_) return;
  channelCheckTimer_ = std::make_unique<QMTimer>(kChannelCheckDelay, false, [weak] {
    std::shared_ptr<QMConferenceSignalChannel> self = weak.lock();
    if (!self) return;
    if (std::shared_ptr<QMConferenceSignalChannelDelegate> to = self->delegate().lock())
      to->didGetConferenceSignalChannelOpenState(false);
  });
  channelCheckTimer_->startTimer();
}

void QMConferenceSignalChannel::stopChannelCheck() {
  std::unique_ptr<QMTimer> timer;
  {
    std::lock_guard<std::mutex> lock(mu_);
    timer = std::move(channelCheckTimer_);
  }
  // Stopped with mu_ free: the stop waits for a firing under way, and that firing takes mu_ in
  // delegate(). Holding it here could deadlock.
  timer.reset();
}

void QMConferenceSignalChannel::runRegisterBlockOnce() {
  // The exchange picks one winner, as onRegisterReply may come here twice for one registration:
  // through setState and directly.
  if (!isFirstRegister_.exchange(false, std::memory_order_acq_rel)) return;
  QMBlock block;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Copied, so that it runs without mu_ and may call the setters of this channel.
    block = registerBlock_;
  }
  if (block) block();
}

// Call with mapperMu_ held. One armed job serves all requests, set to the earliest deadline: when
// armed for 15 s, a deadline of 20 s changes nothing, while one of 12 s disarms the job and arms
// it anew. A sweepAtNs_ of 0 means that none is armed.
void QMConferenceSignalChannel::armSweepLocked(uint64_t deadlineNs) {
  if (sweepAtNs_ != 0 && sweepAtNs_ <= deadlineNs) return;
  foundation::Queue& queue = signalingChannel_->delegateQueue();
  if (sweepAtNs_ != 0) queue.disarm(sweepArm_);
  std::weak_ptr<QMConferenceSignalChannel> weak = weak_from_this();
  sweepAtNs_ = deadlineNs;
  sweepArm_ = queue.armAt(deadlineNs, [weak] {
    if (std::shared_ptr<QMConferenceSignalChannel> self = weak.lock()) self->sweepRequests();
  });
}

// Takes out all requests that are due and arms the job for the earliest one left. With deadlines
// 12, 15 and 20 and the clock at 15, the first two expire and the job is armed for 20.
void QMConferenceSignalChannel::sweepRequests() {
  // Sorted by deadline, so callbacks run in the order the requests fell due; a multimap keeps
  // those with equal deadlines.
  std::multimap<uint64_t, std::shared_ptr<const QMSDKApiChannelRequest>> expired;
  {
    std::lock_guard<std::mutex> lock(mapperMu_);
    // This job has fired. Left in place, the old time would make armSweepLocked believe that an
    // earlier sweep is still to come.
    sweepAtNs_ = 0;
    const uint64_t now = nex::CurrentClock().MonotonicNs();
    uint64_t next = 0;
    for (auto it = requestMapper_.begin(); it != requestMapper_.end();) {
      if (it->second.deadlineNs <= now) {
        expired.emplace(it->second.deadlineNs, std::move(it->second.request));
        it = requestMapper_.erase(it);
        continue;
      }
      if (next == 0 || it->second.deadlineNs < next) next = it->second.deadlineNs;
      ++it;
    }
    if (next != 0) armSweepLocked(next);
  }
  // Runs after the lock is released, because a callback may send a new request, which takes
  // mapperMu_ again.
  for (const auto& [deadline, request] : expired) {
    QMLogWarn(kSignalChannelTag, "request %s %s had no reply in time: callback with %lld",
              textOrNull(request->messageType), textOrNull(request->requestId),
              static_cast<long long>(QMSDKApiChannelErrorTimeout));
    // The made-up reply carries the ids, topic and type of its request, so a callback can tell
    // which one timed out.
    QMSDKApiChannelResponse response =
        QMSDKApiChannelResponse::responseWithCode(QMSDKApiChannelErrorTimeout, "timeout");
    response.requestId = request->requestId;
    response.messageId = request->messageId;
    response.topic = request->topic;
    response.messageType = request->messageType;
    request->doCallback(response);
  }
}

// Gives null for an id that is unknown, already answered or expired. Reply and sweep both remove
// entries under mapperMu_, so only one of them gets a request and its callback.
std::shared_ptr<const QMSDKApiChannelRequest> QMConferenceSignalChannel::takeRequest(
    const std::string& requestId) {
  std::lock_guard<std::mutex> lock(mapperMu_);
  auto it = requestMapper_.find(requestId);
  if (it == requestMapper_.end()) return nullptr;
  // The sweep stays armed: it finds nothing, or the next request's turn.
  std::shared_ptr<const QMSDKApiChannelRequest> request = std::move(it->second.request);
  requestMapper_.erase(it);
  return request;
}

nlohmann::json QMConferenceSignalChannel::internalBody(int eventId) const {
  return {{"appointmentId", textOrEmpty(meetingConfig_->appointmentId())},
          {"memberUUID", memberUUIDText()},
          {"eventId", eventId}};
}

// Gives an empty string when the config has no member UUID, so the field is still sent.
std::string QMConferenceSignalChannel::memberUUIDText() const {
  return textOrEmpty(meetingConfig_->memberUUID());
}
