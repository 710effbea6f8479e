// The meeting library's signalling session with the meeting server: it owns
// one channel websocket (qmsdk/qmconferencechannelwebsocket.h), registers
// the member when the socket opens, keeps the session alive, asks for the
// member list after a re-registration, sends requests and matches their
// replies by requestId, answers the server's requests and hands every
// received message to its delegate.
//
// External users register with a "register" request (topic "wsmessage");
// the reply 200 starts the heartbeat (a keepalive request every heatBeatVal
// seconds while registered) and moves the websocket to state 3, which runs
// registerBlock after the first registration and sends the member list
// request after every later one. Reply 91207 (a stale meeting token) is
// reported with didGetError(0). Internal users register with a bare object
// that nothing answers: they stay in state 2 and send no keepalive message.
// Every open link, of either kind of user, carries a websocket ping every
// kPingInterval seconds from its opening.
//
// While signalling is started, a closed websocket arms a 5 s check that
// reports open state false unless the websocket opens first.
//
// Whether the server is there is told by the websocket's ping and pong,
// which every websocket server answers, not by answers to keepalives, which
// a server need not send. A server that stops answering without closing the
// link (a stopped process, a path that lost its packets) is dropped as a
// failed link, so the check above reports it and the websocket reconnects:
// when no pong came kPingAnswerDelay after a ping, or when the
// registration's reply did not come within its timeout. Either verdict is
// about the link the ping or the registration went out on; a later link is
// left alone.
//
// Requests wait in requestMapper for their reply at most their timeout (30 s
// unless set) on the platform's clock; then the callback gets a response
// with response false and code QMSDKApiChannelErrorTimeout, and a reply that
// comes later counts as unclaimed. A request missing a member is not sent
// (log line) and not kept.
//
// Receiving, for each message of the websocket: (1) a log line; a text that
// was no JSON object stops here, with a second line; (2) the envelope is
// read; (3) a request waiting under its requestId is taken out and its
// callback run; (4) a message with response false and a messageType is a
// request of the server: handleQenmeetingRequestMessage; (5) a reply that a
// request claimed stops here unless its topic is "meeting_status"; (6) the
// rest reaches handleQenmeetingSignalingMessage as an event (source 1).
//
// Threads: callbacks and deliveries run on the websocket's serial queue
// "com.qenmeeting.conferencechannel.ws", except the open state false of the
// check, which comes on the main thread; the timers run on the main queue.
// Every member may be called from any thread. The channel must be owned by a
// std::shared_ptr (its websocket holds it weakly); the delegate is held
// weakly.
//
// Secrets: log lines go through the SDK log, which masks the token,
// "__accesstoken", "sysUserToken" and every other secret-named member.
#ifndef QMSDK_QMCONFERENCESIGNALCHANNEL_H
#define QMSDK_QMCONFERENCESIGNALCHANNEL_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "qmsdk/qmconferencechannelwebsocket.h"
#include "qmsdk/qmsdkapichannel.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"

class QMTimer;

class QMConferenceSignalChannelDelegate {
 public:
  virtual ~QMConferenceSignalChannelDelegate() = default;
  // true when the websocket opens; false when the channel check fires.
  virtual void didGetConferenceSignalChannelOpenState(bool open) = 0;
  // 0 when a registration reply carries 91207.
  virtual void didGetError(int64_t code) = 0;
  // An event, or a reply no request claimed (or one of "meeting_status").
  virtual void handleQenmeetingSignalingMessage(const QMSignalingMessage& message) = 0;
  // A request of the server; answer it with sendResponse.
  virtual void handleQenmeetingRequestMessage(const QMSDKApiChannelResponse& request) = 0;
};

class QMConferenceSignalChannel : public QMConferenceChannelDelegate,
                                  public std::enable_shared_from_this<QMConferenceSignalChannel> {
 public:
  static constexpr const char* kBizType = "ConferenceManagerWs";
  static constexpr double kDefaultHeatBeat = 30.0;
  static constexpr double kChannelCheckDelay = 5.0;
  static constexpr double kPingInterval = 10.0;
  static constexpr double kPingAnswerDelay = 5.0;
  static constexpr int64_t kCodeSuccess = 200;
  static constexpr int64_t kCodeTokenInvalid = 91207;

  // heatBeat seconds (1 or less, or no number, becomes 30). The websocket is
  // made at once with {"signalingServer": server}.
  QMConferenceSignalChannel(std::string server,
                            std::shared_ptr<const QMSDKMeetingConfigInternal> meetingConfig,
                            double heatBeat,
                            std::weak_ptr<QMConferenceSignalChannelDelegate> delegate);
  ~QMConferenceSignalChannel() override;
  QMConferenceSignalChannel(const QMConferenceSignalChannel&) = delete;
  QMConferenceSignalChannel& operator=(const QMConferenceSignalChannel&) = delete;

  // Connects the websocket and marks signalling started.
  void startSignaling();
  // Stops the heartbeat, closes the websocket for good and makes the next
  // registration a first one again.
  void stopSignaling();
  void stopHeartBeat();
  // Fills "from" and "to" when the request has none, keeps a callbackable
  // request until its reply or its timeout, and sends it whatever the
  // socket's state (a socket that is not open drops it with a log line).
  void sendRequest(QMSDKApiChannelRequest request);
  // Answers a request of the server: "from" {"sessionId": memberUUID},
  // "to" {"sessionId": "system"}, response true, code 200.
  void sendResponse(QMSDKApiChannelResponse response);
  // The member list request; its reply reaches the delegate as an event.
  void sendJoinRequest();

  std::weak_ptr<QMConferenceSignalChannelDelegate> delegate() const;
  void setDelegate(std::weak_ptr<QMConferenceSignalChannelDelegate> delegate);
  // Runs on the websocket's queue.
  void setRegisterBlock(QMBlock registerBlock);
  std::optional<std::string> roomId() const;
  void setRoomId(std::optional<std::string> roomId);
  // The requests waiting for their reply, by requestId.
  std::map<std::string, QMSDKApiChannelRequest> requestMapper() const;

  const std::string& signalingServer() const { return signalingServer_; }
  double heatBeatVal() const { return heatBeatVal_; }
  const std::shared_ptr<QMConferenceChannelWebSocket>& signalingChannel() const {
    return signalingChannel_;
  }
  bool shouldHeartBeat() const { return shouldHeartBeat_.load(std::memory_order_acquire); }
  bool isFirstRegister() const { return isFirstRegister_.load(std::memory_order_acquire); }
  // How often the heartbeat has fired (tests wait on it).
  uint64_t heartBeatCount() const { return heartBeats_.load(std::memory_order_acquire); }
  // How many pings went out.
  uint64_t pingCount() const { return pings_.load(std::memory_order_acquire); }
  // Whether the last ping still waits for its pong (tests let it come
  // before they move the clock on).
  bool pingUnanswered() const {
    const uint64_t at = pingAt_.load(std::memory_order_acquire);
    return at != kNoPing && pongs_.load(std::memory_order_acquire) <= at;
  }

  // The websocket's reports (QMConferenceChannelDelegate).
  void didChangeState(int state) override;
  void didReceiveAppMessage(const std::optional<nlohmann::json>& message) override;
  void didReceivePong() override;

 private:
  struct Pending {
    std::shared_ptr<const QMSDKApiChannelRequest> request;
    uint64_t deadlineNs = 0;  // monotonic, on the platform's clock
  };

  void doRegister();
  void doRegisterInternal();
  // link: the websocket's link the registration went out on.
  void onRegisterReply(const QMSDKApiChannelResponse& response, uint64_t link);
  void startHeartBeatMessage();
  void heartBeat();
  void keepAlive();
  // A ping every kPingInterval seconds while the link is open.
  void startPings();
  // A ping on the open link, with the check of its pong.
  void pingServer();
  // Arms the check of the pong to a ping about to go.
  void armPingCheck();
  // Starts a timer in slot (a timer member, guarded by mu_) that calls fire
  // while the channel lives, and stops the one it replaces.
  void startTimerIn(std::unique_ptr<QMTimer>& slot, double seconds, bool repeats,
                    std::function<void(QMConferenceSignalChannel&)> fire);
  // Drops link unless a pong came since the ping that armed the check.
  void checkPingAnswered(uint64_t pongsBefore, uint64_t link);
  void startChannelCheck();
  void stopChannelCheck();
  void runRegisterBlockOnce();
  // Arms the sweep for deadlineNs unless it is armed for that or earlier.
  // REQUIRES: mapperMu_ held.
  void armSweepLocked(uint64_t deadlineNs);
  // Gives the requests whose time is up their time-out response.
  void sweepRequests();
  std::shared_ptr<const QMSDKApiChannelRequest> takeRequest(const std::string& requestId);
  // The bare body of the internal registration and keepalive.
  nlohmann::json internalBody(int eventId) const;
  std::string memberUUIDText() const;

  const std::string signalingServer_;
  const std::shared_ptr<const QMSDKMeetingConfigInternal> meetingConfig_;
  const double heatBeatVal_;
  const std::shared_ptr<QMConferenceChannelWebSocket> signalingChannel_;
  std::atomic<bool> isFirstRegister_{true};
  std::atomic<bool> shouldHeartBeat_{false};
  std::atomic<uint64_t> heartBeats_{0};
  std::atomic<uint64_t> pings_{0};
  std::atomic<uint64_t> pongs_{0};  // pongs of the websocket so far
  static constexpr uint64_t kNoPing = UINT64_MAX;
  std::atomic<uint64_t> pingAt_{kNoPing};  // pongs_ when the last ping went

  mutable std::mutex mu_;
  std::weak_ptr<QMConferenceSignalChannelDelegate> delegate_;  // guarded by mu_
  QMBlock registerBlock_;                                      // guarded by mu_
  std::optional<std::string> roomId_;                          // guarded by mu_
  std::unique_ptr<QMTimer> timerHeartBeat_;                    // guarded by mu_
  std::unique_ptr<QMTimer> timerPing_;                         // guarded by mu_
  std::unique_ptr<QMTimer> channelCheckTimer_;                 // guarded by mu_
  std::unique_ptr<QMTimer> pingAnswerTimer_;                   // guarded by mu_

  // One sweep armed on the websocket's queue at the earliest deadline, not
  // one timer a request: a round trip then costs no timer thread's wake.
  mutable std::mutex mapperMu_;
  std::map<std::string, Pending> requestMapper_;  // guarded by mapperMu_
  uint64_t sweepAtNs_ = 0;                        // guarded by mapperMu_; 0: none armed
  uint64_t sweepArm_ = 0;                         // guarded by mapperMu_
};

#endif  // QMSDK_QMCONFERENCESIGNALCHANNEL_H
