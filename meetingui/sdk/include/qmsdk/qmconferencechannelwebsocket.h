// The transport of the conference signal channel: one websocket to the
// meeting signalling server at a time, on the media framework's client
// (qmrtc/qmrtcwebsocket.h), with a small state it reports to its delegate,
// JSON in and out, and a reconnect 0.5 s after every failure or close it did
// not ask for.
//
// States: 0 created, 1 closed, 2 open, 3 registered (set by the owner once it
// has registered). A change is reported once; setting the same state again
// reports nothing.
//
// - connect makes a new client each time. A URL the client refuses (an
//   empty or no wss one) leaves the websocket idle with one log line: no
//   state, no reconnect.
// - The clients' reports run one at a time on this object's serial queue
//   "com.qenmeeting.conferencechannel.ws"; a report of a client that connect
//   has replaced since is ignored.
// - After a failure or a close: state 1 and, unless disconnect was called,
//   connect on the main queue after a wait on the platform's clock: 0.5 s
//   first, then twice the last one for each further failure, up to 15 s,
//   plus up to a quarter of it at random (so that clients do not come back
//   in step). A link that stayed open kStableLinkSeconds starts the waits
//   anew. One reconnect is pending at a time, however many reports come.
// - Every connect makes a new link, numbered from 1 (linkId); what a link's
//   owner decides about a link (dropSilentLink) names the link, so a verdict
//   on an earlier one never ends the current one.
// - A replaced or dropped client is let go at once; its close and its I/O
//   thread end off the caller's thread, within the close deadline of the
//   media framework's websocket.
// - disconnect closes for good with 1000 "close by client"; its close report
//   still sets state 1, and later connect calls do nothing.
// - A received text that is no JSON object reaches the delegate as nothing.
//
// Thread safety: every member may be called from any thread. The object
// must be owned by a std::shared_ptr (its clients hold it weakly). The
// delegate is held weakly: once it is gone, reports are dropped.
#ifndef QMSDK_QMCONFERENCECHANNELWEBSOCKET_H
#define QMSDK_QMCONFERENCECHANNELWEBSOCKET_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>

#include "qmrtc/qmrtcwebsocket.h"

namespace foundation {
class Queue;
}

class QMConferenceChannelDelegate {
 public:
  virtual ~QMConferenceChannelDelegate() = default;
  // On the thread that changed the state: the websocket's queue for its
  // client's reports, the owner's for the owner's setState.
  virtual void didChangeState(int state) = 0;
  // On the websocket's queue: the parsed object, or nothing.
  virtual void didReceiveAppMessage(const std::optional<nlohmann::json>& message) = 0;
  // On the websocket's queue: the server answered a ping.
  virtual void didReceivePong() {}
};

class QMConferenceChannelWebSocket
    : public qmrtc::QMRTCWebSocketDelegate,
      public std::enable_shared_from_this<QMConferenceChannelWebSocket> {
 public:
  enum : int { kStateCreated = 0, kStateClosed = 1, kStateOpen = 2, kStateRegistered = 3 };
  static constexpr const char* kQueueLabel = "com.qenmeeting.conferencechannel.ws";
  static constexpr double kReconnectDelay = 0.5;
  static constexpr double kReconnectMaxDelay = 15.0;
  static constexpr double kStableLinkSeconds = 5.0;
  static constexpr int kCloseCode = 1000;
  static constexpr const char* kCloseReason = "close by client";
  static constexpr const char* kSilentCloseReason = "no answer";

  // The URL is transportParam's "signalingServer" text; bizType labels the
  // log lines.
  QMConferenceChannelWebSocket(const nlohmann::json& transportParam,
                               std::weak_ptr<QMConferenceChannelDelegate> appDelegate,
                               std::string bizType);
  ~QMConferenceChannelWebSocket() override;

  // A received text as the delegate gets it: the JSON object it holds, or
  // nothing (an empty text, no JSON, or JSON that is no object; logged).
  static std::optional<nlohmann::json> appMessage(const std::string& text);

  void setState(int state);
  int state() const { return state_.load(std::memory_order_acquire); }
  void connect();
  // Logs the message and sends it as one indented JSON text; dropped with a
  // log line when it cannot be written or the connection is not open.
  void sendMessage(const nlohmann::json& message);
  void disconnect();
  // A websocket ping on the open link (nothing otherwise); its answer comes
  // as didReceivePong.
  void sendPing();
  // The server stopped answering on the open link `link`: it is closed and
  // counts as failed (state 1, reconnect), its own late reports ignored.
  // Nothing when `link` is no longer the current link or is not open.
  void dropSilentLink(uint64_t link);
  // The number of the current link (0 before the first connect).
  uint64_t linkId() const;

  std::weak_ptr<QMConferenceChannelDelegate> appDelegate() const;
  void setAppDelegate(std::weak_ptr<QMConferenceChannelDelegate> appDelegate);
  const std::optional<std::string>& url() const { return url_; }
  const std::string& bizType() const { return bizType_; }
  bool isClosed() const { return isClosed_.load(std::memory_order_acquire); }
  // The queue the reports and the owner's deliveries run on.
  foundation::Queue& delegateQueue() const { return *queue_; }
  // The current client, none before the first connect and none once a
  // disconnect's close was reported.
  std::shared_ptr<qmrtc::QMRTCWebSocket> socket() const;
  // Whether a reconnect waits for its 0.5 s, and how many connects made a
  // client (tests wait on these).
  bool isReconnectPending() const;
  uint64_t connectCount() const { return connects_.load(std::memory_order_acquire); }
  // The wait of the last reconnect armed, in seconds (0 before any).
  double lastReconnectDelay() const;

  // The client's reports (QMRTCWebSocketDelegate).
  void webSocketDidOpen(qmrtc::QMRTCWebSocket& webSocket) override;
  void webSocketDidReceiveMessage(qmrtc::QMRTCWebSocket& webSocket,
                                  const std::string& message) override;
  void webSocketDidFailWithError(qmrtc::QMRTCWebSocket& webSocket,
                                 const std::string& error) override;
  void webSocketDidClose(qmrtc::QMRTCWebSocket& webSocket, int code,
                         const std::string& reason) override;
  void webSocketDidReceivePong(qmrtc::QMRTCWebSocket& webSocket) override;

 private:
  bool isCurrent(const qmrtc::QMRTCWebSocket& webSocket) const;
  void onFailed();
  // The next wait of the back-off, counted as taken. REQUIRES: mu_ held.
  double nextReconnectDelayLocked();

  const std::string bizType_;
  const std::optional<std::string> url_;
  const std::shared_ptr<foundation::Queue> queue_;
  std::atomic<int> state_{kStateCreated};
  std::atomic<bool> isClosed_{false};
  std::atomic<uint64_t> connects_{0};

  mutable std::mutex mu_;
  std::weak_ptr<QMConferenceChannelDelegate> appDelegate_;  // guarded by mu_
  std::shared_ptr<qmrtc::QMRTCWebSocket> socket_;           // guarded by mu_
  uint64_t link_ = 0;                                       // guarded by mu_: socket_'s number
  uint64_t openedAtMs_ = 0;                                 // guarded by mu_: 0 unless open
  bool reconnectPending_ = false;                           // guarded by mu_
  int waits_ = 0;                                           // guarded by mu_: since a stable link
  double lastDelay_ = 0;                                    // guarded by mu_
  std::minstd_rand jitter_;                                 // guarded by mu_
};

#endif  // QMSDK_QMCONFERENCECHANNELWEBSOCKET_H
