// The signalling of one media connection with the media server ("vorlen"):
// JSON messages over the media websocket transport. It sends the session
// set-up ("create"), offers, renegotiations, subscriptions, "info" messages
// and the hang-up, answers every request of the server, keeps the link alive
// with a keepalive every 30 s, sends an unanswered request again every 5 s
// (giving it up after its sixth send with a 408 error response), reconnects
// the transport and reports what happens to its owner. It owns no media.
// Only the first response to a request still pending acts; any other
// response (repeated, late, unasked) is logged at debug level and dropped.
//
// Whether the server is there is told by a websocket ping every
// kPingIntervalMs from the registration: a pong within kResendAfterMs, which
// every websocket server gives, not the keepalive's own answer, which a
// server need not send. A registration is waited for the same time. A link
// whose server stays silent so long is dropped, and the next one made after
// the back-off's wait.
//
// Thread safety: every public method may be called from any thread, also
// from inside a callback. The transport's four callbacks come on its I/O
// thread (the reconnect time-out on its timer's thread); the keepalive, the
// resend scan, the reconnect wait after a failed connection and the give-up
// run on timer threads of their own on the platform clock. The owner's
// callbacks are made from those threads, never under a lock of this class.
// An exception escaping an owner's callback is logged and dropped.
//
// Lifetime: the transport (not owned) must outlive every call on it; once
// Disconnect returns, no call into the transport is running on another
// thread and none starts. The destructor stops the timers (waiting for a
// running one's callback) and does not touch the transport, which its owner
// may have deleted already; a transport still alive must not report to a
// destroyed connection, so disconnect (or delete the transport) first.
#ifndef RTCMEDIA_SIGNALING_CONNECTION_H
#define RTCMEDIA_SIGNALING_CONNECTION_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "rtcmedia/media_transport.h"
#include "runtime/periodic_timer.h"

namespace QMRTCMediaSdk {

// What the signalling reports to its owner (the media connection). "message"
// is always the whole received message (an object). Called on the threads
// named above; a callback may call back into the signalling.
class QMRTCMediaSignalingConnectionCallback {
 public:
  // true once after the first registration without "create", or at the
  // response with responseCode 200 to the one "create".
  virtual void OnSignalingConnected(bool connected) = 0;
  // A 200 response to "invite", "subscribe", "unsubscribe" or "modify" with
  // a non-empty SDP, or an "invite" request of the server.
  virtual void GetRemoteSdp(const std::string& sdp, const std::string& sdpType,
                            const nlohmann::json& message) = 0;
  // An "info" request of type "candidate" whose body.candidate is an object
  // with a string "candidate", an "sdpMLineIndex" from 0 to INT32_MAX and a
  // string "sdpMid" where there is one.
  virtual void GetRemoteCandidate(const nlohmann::json& message) = 0;
  // "newStream" (added true; body.streams is an array) or "removeStream"
  // (false; body.stream is a string).
  virtual void GetStreamChange(const nlohmann::json& message, bool added) = 0;
  virtual void Reserved1() {}
  // A 200 response to "answer" with a non-empty SDP (isAnswer true), or an
  // "answer" request (isAnswer: its jsep type is "answer").
  virtual void GetRemoteAnswer(const std::string& sdp, bool isAnswer) = 0;
  // A response whose responseCode is not the number 200; also
  // {"messageType","requestId","response":true,"responseCode":408,
  // "topic":"media"} for a request given up unanswered.
  virtual void OnErrorResponse(const nlohmann::json& message) = 0;
  // A 200 response to "hangup" (fromPeer false) or a "hangup" request (true).
  virtual void OnHangup(const nlohmann::json& message, bool fromPeer) = 0;
  // The transport gave up: body.causeCode 10001 (registration refused for
  // good) or 10002 (its reconnect timer ran out).
  virtual void OnSignalingLost(const nlohmann::json& message) = 0;
  virtual void Reserved2() {}
  // "info" requests of these types.
  virtual void OnNetGrade(const nlohmann::json& message) = 0;
  virtual void OnNetWeak(const nlohmann::json& message) = 0;
  virtual void OnCloseVideo(const nlohmann::json& message) = 0;
  virtual void OnOpenVideo(const nlohmann::json& message) = 0;
  // {"desc":"VorlenWsRegisteredSuccess"}, {"errCode":"511","errMsg":"Vorlen
  // Ws Register Failed"} or {"errCode":"307","errMsg":"Vorlen Ws Closed"}.
  virtual void OnSignalingStatus(const nlohmann::json& status) = 0;
  // true when the link opens, or when a server that fell silent speaks
  // again (a message or a pong); false when it stayed down for 5 s after a
  // failed connection or after the server left a ping or the registration
  // unanswered for kResendAfterMs, or at once when the server's URI is
  // refused.
  virtual void OnSignalingOpenState(bool isOpen) = 0;

 protected:
  ~QMRTCMediaSignalingConnectionCallback() = default;
};

class QMRTCMediaSignalingConnection : public QMRTCMediaTransportMediaCallback {
 public:
  static constexpr int kHeartbeatMs = 30000;
  static constexpr int kPingIntervalMs = 10000;
  static constexpr int kResendTickMs = 1000;
  // A request unanswered this long goes out again...
  static constexpr int kResendAfterMs = 5000;
  // ...until it was sent this often; then it is given up.
  static constexpr int kMaxSends = 6;
  static constexpr int kGiveUpResponseCode = 408;
  // The first wait before connecting again; each further one without a
  // registration in between doubles, up to kReconnectMaxWaitMs, plus up to
  // a quarter of it at random (so that clients do not come back in step).
  static constexpr int kReconnectWaitMs = 500;
  static constexpr int kReconnectMaxWaitMs = 15000;
  // A registered link that lasted this long starts the back-off anew.
  static constexpr int kStableLinkMs = 5000;
  static constexpr int kGiveUpMs = 5000;
  static constexpr int kRegisterFailedCause = 10001;
  static constexpr int kReconnectTimeoutCause = 10002;

  // Copies bizInfo and bizHeader and installs itself as the transport's
  // media callback. createFlag non-zero: the first registration sends
  // "create" with bizInfo as its body; zero: it reports connected at once.
  // bizInfo: "traceId" (string, required), "mediaSid" (string; a random
  // identifier when absent), "is_cm_meeting" (bool), "remoteSessionId"
  // (string), "pc", "target", "iceServers" (any), "timestamp_start"
  // (integer, ms since the epoch); a member of another type reads as absent.
  // Throws nlohmann::json::type_error when "traceId" is absent or no string,
  // std::system_error when no random identifier can be made. transport and
  // callback are not owned; transport may be null (then nothing is sent).
  QMRTCMediaSignalingConnection(QMRTCMediaTransport* transport, int createFlag,
                                const nlohmann::json& bizInfo, const nlohmann::json& bizHeader,
                                QMRTCMediaSignalingConnectionCallback* callback);
  ~QMRTCMediaSignalingConnection() override;
  QMRTCMediaSignalingConnection(const QMRTCMediaSignalingConnection&) = delete;
  QMRTCMediaSignalingConnection& operator=(const QMRTCMediaSignalingConnection&) = delete;

  // Requests. Each is dropped (nothing logged, sent or remembered) unless
  // the transport is registered (state 3). A body that is no object counts
  // as {}.
  void SendOffer(const std::string& sdp);
  void SendAnswer(const std::string& sdp);
  void SendInfo(const std::string& type, const nlohmann::json& body);
  void SendModify(const std::string& sdp, const nlohmann::json& body);
  void Subscribe(const std::string& sdp, const std::string& streamId);
  void Unsubscribe(const std::string& sdp, const std::string& streamId);
  void Hangup();

  // Connects the transport (state 0), or runs the first registration when
  // it is registered already; otherwise the transport's states drive it.
  void Connect();
  // Stops every timer (waiting for a running one's callback unless called
  // from it), disconnects the transport and forgets it: final. Once it
  // began no owner callback starts (one running finishes); once it returns
  // no call into the transport runs on another thread. The pending requests
  // stay as they are and are never sent again.
  void Disconnect();
  void StopHeartbeat();
  void StopResendTimer();
  void StopGiveUpTimer();

  // The transport's callbacks (QMRTCMediaTransportMediaCallback).
  void OnTransportStateChanged(QMRTCMediaTransport* transport, int state) override;
  void OnTransportRegisterFailed(QMRTCMediaTransport* transport,
                                 const nlohmann::json& reply) override;
  void OnTransportReconnectTimeout(QMRTCMediaTransport* transport,
                                   const nlohmann::json& info) override;
  void OnTransportMessage(const nlohmann::json& message) override;
  void OnTransportPong(QMRTCMediaTransport* transport) override;

  // Pings sent and pongs received, and whether the last ping still waits
  // for its pong (tests let it come before they move the clock on).
  uint64_t pings() const { return pings_.load(); }
  uint64_t pongs() const { return pongs_.load(); }
  bool ping_unanswered() const {
    return ping_sent_ms_.load() != 0 && pongs_.load() == pongs_at_ping_.load();
  }

  const std::string& own_session_id() const { return own_sid_; }
  bool conference_mode() const { return cm_meeting_; }
  bool started_once() const { return started_once_.load(); }
  bool heartbeat_running() const { return heartbeat_running_.load(); }
  // requestIds of the requests waiting for their response, in table order.
  std::vector<std::string> PendingRequestIds() const;

  // For tests on a ManualClock: the passes of each timer's wait (0 without
  // that timer) and whether a give-up timer exists. After moving the clock a
  // test waits for a timer's passes to grow (it looked at the new time).
  // TimerStarts counts the timers started in a slot, so a test can tell the
  // one armed anew from the one whose call is still running.
  enum class Timer { kHeartbeat, kResend, kReconnectWait, kGiveUp };
  uint64_t TimerPasses(Timer timer);
  uint64_t TimerCalls(Timer timer);
  uint64_t TimerStarts(Timer timer);
  bool HasTimer(Timer timer);

 private:
  struct Pending {
    std::string request_id;
    uint64_t sent_ms = 0;  // platform monotonic clock
    int sends = 0;
    nlohmann::json envelope;
  };

  nlohmann::json BuildEnvelope(const std::string& requestId, const std::string& messageType,
                               nlohmann::json body, bool isResponse) const;
  void SendMessage(const std::string& messageType, nlohmann::json body);
  // remember: file it as waiting for its response (before it goes).
  void SendEnvelope(const std::string& requestId, nlohmann::json envelope, bool remember);
  void SendResponse(const std::string& messageType, const std::string& requestId,
                    const nlohmann::json& request);
  // Files a request sent once as waiting for its response (a keepalive apart).
  void Remember(const std::string& requestId, const nlohmann::json& envelope);
  // Whether requestId waited for its response; it no longer does.
  bool TakePending(const std::string& requestId);
  void HandleResponseMessage(const nlohmann::json& message);
  void HandleRequestMessage(const nlohmann::json& message);
  void HandleInfoMessage(const nlohmann::json& message);
  void HandleMessage(const nlohmann::json& message);
  void HandleStateChanged(int state);
  // OnSignalingLost with body.causeCode set to cause.
  void ReportLost(const char* what, const nlohmann::json& reply, int cause);

  // false when it ran before.
  bool OnFirstRegistered();
  void StartHeartbeat();
  void StartResendTimer();
  void HeartbeatTick();
  void ResendTick();
  void StartReconnectWait();
  void ReconnectAfterWait();
  // The next wait of the back-off, counted as taken.
  int NextReconnectWaitMs();
  // A ping or the registration unanswered for kResendAfterMs: reported as a
  // lost link.
  void CheckServerHeard(uint64_t now);
  // The server spoke (a message or a pong): a silent link is back.
  void Heard();
  // A ping when kPingIntervalMs have passed since the last one.
  void PingWhenDue(uint64_t now);
  // reportClosed: the status "307" comes first.
  void StartGiveUpTimer(int delayMs, bool reportClosed);
  void GiveUp(bool reportClosed);
  // Asks the transport to connect; true when it refused the URI at once.
  bool ConnectTransport();
  // The end of a refused URI: the give-up at once, on its timer.
  void GiveUpRefused(bool reportClosed);

  // Runs fn(transport) unless it was forgotten; false then. Disconnect
  // waits for such calls of other threads to end.
  template <typename F>
  bool WithTransport(F&& fn);

  std::unique_ptr<qmp::PeriodicTimer>* Slot(Timer timer);
  // Replaces the timer in a slot by a started one (none once closing).
  bool StartTimer(Timer timer, int ms, bool periodic, std::function<void()> fn);
  void StopTimer(Timer timer);

  // Calls into the owner, catching what escapes it; nothing once closing.
  template <typename F>
  void Notify(const char* what, F&& fn);
  // A timer's work, catching what escapes it.
  template <typename F>
  static void Guarded(const char* what, F&& fn);

  const int create_flag_;
  const nlohmann::json biz_info_;
  const nlohmann::json biz_header_;
  const bool cm_meeting_;
  const std::string remote_sid_;
  const std::string own_sid_;
  const std::string trace_id_;
  QMRTCMediaSignalingConnectionCallback* const callback_;
  std::atomic<bool> started_once_{false};
  std::atomic<bool> heartbeat_running_{false};

  static constexpr size_t kKeepalivesKept = 4;
  mutable std::mutex pending_mu_;
  std::map<std::string, Pending> pending_;  // guarded by pending_mu_
  std::deque<std::string> keepalives_;      // guarded by pending_mu_: the latest unanswered

  std::mutex transport_mu_;
  std::condition_variable transport_idle_;
  QMRTCMediaTransport* transport_;             // guarded by transport_mu_
  std::vector<std::thread::id> transport_users_;  // guarded by transport_mu_

  std::mutex timer_mu_;  // guards the four timer slots, never held across Stop
  std::unique_ptr<qmp::PeriodicTimer> heartbeat_timer_;
  std::unique_ptr<qmp::PeriodicTimer> resend_timer_;
  std::unique_ptr<qmp::PeriodicTimer> reconnect_timer_;
  std::unique_ptr<qmp::PeriodicTimer> give_up_timer_;
  uint64_t timer_starts_[4] = {};  // by Timer, guarded by timer_mu_
  std::atomic<bool> closing_{false};  // Disconnect or destruction began

  // The back-off, guarded by backoff_mu_.
  std::mutex backoff_mu_;
  bool reconnected_at_once_ = false;  // the one immediate reconnect after a loss was used
  int waits_ = 0;                     // waits taken since the last registration
  uint64_t registered_ms_ = 0;        // platform monotonic clock
  std::minstd_rand jitter_;

  // The server's liveness, on the platform monotonic clock (ms).
  std::atomic<uint64_t> register_sent_ms_{0};  // the registration waiting for its answer, 0: none
  std::atomic<uint64_t> pings_{0};
  std::atomic<uint64_t> pongs_{0};
  std::atomic<uint64_t> pongs_at_ping_{0};    // pongs_ when the ping went
  std::atomic<uint64_t> ping_sent_ms_{0};     // the ping waiting for its pong, 0: none
  std::atomic<uint64_t> pinged_ms_{0};        // the last ping (or the registration), 0: none
  std::atomic<bool> silent_{false};            // reported as lost for its silence
  std::atomic<bool> dropped_for_silence_{false};  // the link was dropped for it, no close yet
};

}  // namespace QMRTCMediaSdk

#endif  // RTCMEDIA_SIGNALING_CONNECTION_H
