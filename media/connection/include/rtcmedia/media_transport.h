// The message transport under the RTC signalling connection: one TLS
// websocket to the media signalling server, registered after every opening,
// with a small connection state; received JSON messages are routed by their
// "topic". It never reconnects by itself: its user connects again on the
// states "closed" (1) and "connect failed" (5).
//
// Thread safety: Connect, Disconnect and Send may be called from any thread,
// also from inside a callback. Callbacks run on the websocket's I/O thread
// (the reconnect time-out on its timer's thread), one at a time. Never
// destroy a transport on its I/O thread (from inside a callback).
#ifndef RTCMEDIA_MEDIA_TRANSPORT_H
#define RTCMEDIA_MEDIA_TRANSPORT_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "rtcmedia/websocket_private.h"
#include "runtime/periodic_timer.h"

namespace QMRTCMediaSdk {

enum QMRTCMediaTransportState : int {
  kTransportInitial = 0,
  kTransportClosed = 1,
  kTransportOpen = 2,
  kTransportRegistered = 3,
  kTransportRegisterFailed = 4,
  kTransportConnectFailed = 5,
};

class QMRTCMediaTransport;

class QMRTCMediaTransportStateCallback {
 public:
  virtual ~QMRTCMediaTransportStateCallback() = default;
  virtual void OnTransportStateChanged(QMRTCMediaTransport* transport, int state) = 0;
};

class QMRTCMediaTransportMediaCallback : public QMRTCMediaTransportStateCallback {
 public:
  // reply: {"responseCode", "responseMsg"} of the last failed register reply
  // (null where it had none).
  virtual void OnTransportRegisterFailed(QMRTCMediaTransport* transport,
                                         const nlohmann::json& reply) = 0;
  virtual void OnTransportReconnectTimeout(QMRTCMediaTransport* transport,
                                           const nlohmann::json& info) = 0;
  // A received message (an object with a string "topic").
  virtual void OnTransportMessage(const nlohmann::json& message) = 0;
  // The server answered a Ping.
  virtual void OnTransportPong(QMRTCMediaTransport* /*transport*/) {}
};

class QMRTCMediaTransport {
 public:
  // Neither callback is owned; either may be null.
  QMRTCMediaTransport(QMRTCMediaTransportMediaCallback* state_callback,
                      QMRTCMediaTransportMediaCallback* media_callback);
  virtual ~QMRTCMediaTransport();
  QMRTCMediaTransport(const QMRTCMediaTransport&) = delete;
  QMRTCMediaTransport& operator=(const QMRTCMediaTransport&) = delete;

  // Sends text only in state 3; otherwise it is dropped without a log.
  virtual void Send(const std::string& text, int unused) = 0;
  // Returns at once; the outcome arrives as a state change.
  virtual void Connect() = 0;
  // A client-side close after which the transport stays silent and
  // Connect does nothing.
  virtual void Disconnect() = 0;
  // A websocket ping on the current link, in order with Send (nothing
  // without one); the server's pong comes as OnTransportPong.
  virtual void Ping() {}
  // Ends the current link at once (a server that stopped answering), as
  // if it closed: state 1 follows. Nothing after Disconnect.
  virtual void Drop() {}

  // A QMRTCMediaTransportState.
  int state() const { return state_.load(); }
  // Whether the last Connect was refused at once (a URI the websocket cannot
  // use): no state change follows such a Connect, so its caller must not
  // wait for one.
  bool connect_refused() const { return connect_refused_.load(); }
  // The signalling connection installs itself once, before Connect.
  void SetMediaCallback(QMRTCMediaTransportMediaCallback* callback) { media_callback_.store(callback); }
  QMRTCMediaTransportMediaCallback* media_callback() const { return media_callback_.load(); }
  QMRTCMediaTransportMediaCallback* state_callback() const { return state_callback_; }
  // Set by the owner: whether it received the transport ready-made. Not read here.
  bool given_from_outside() const { return given_from_outside_.load(); }
  void set_given_from_outside(bool given) { given_from_outside_.store(given); }

 protected:
  void set_state(int state) { state_.store(state); }
  void set_connect_refused(bool refused) { connect_refused_.store(refused); }

 private:
  std::atomic<int> state_{kTransportInitial};
  std::atomic<bool> connect_refused_{false};
  QMRTCMediaTransportMediaCallback* const state_callback_;
  std::atomic<QMRTCMediaTransportMediaCallback*> media_callback_;
  std::atomic<bool> given_from_outside_{false};
};

class QMRTCMediaTransportWebSocket : public QMRTCMediaTransport, public TransportCallback {
 public:
  // Register failures from this count on report state 4.
  static constexpr int kRegisterFailuresToGiveUp = 15;
  static constexpr int kReconnectTimeoutMs = 20000;

  // config: {"shouldRegisterBack": bool, "is_cm_meeting": bool, "topic":
  // string, "signalingServer": wss URL string, "regInfo", "from", "to": any}.
  // Throws nlohmann::json::type_error when a required key is missing or of
  // another type; nothing runs then. Otherwise the websocket's I/O thread
  // starts; nothing connects yet.
  QMRTCMediaTransportWebSocket(const nlohmann::json& config,
                               QMRTCMediaTransportMediaCallback* state_callback,
                               QMRTCMediaTransportMediaCallback* media_callback);
  ~QMRTCMediaTransportWebSocket() override;

  void Send(const std::string& text, int unused) override;
  void Connect() override;
  void Disconnect() override;
  void Ping() override;
  void Drop() override;

  // TransportCallback, called on the websocket's I/O thread.
  void OnStateChanged(int state) override;
  void OnMessage(const std::string& text) override;
  void OnPong() override;

  // Reconnect supervision: a one-shot of kReconnectTimeoutMs on the platform
  // clock that reports OnTransportReconnectTimeout (info null) to the media
  // callback unless stopped first; starting it again restarts it.
  // MarkClosed counts a closing (state 1, nobody told).
  void StartReconnectTimer();
  void StopReconnectTimer();
  void MarkClosed();

  int register_failures() const { return register_failures_.load(); }
  int reconnect_count() const { return reconnect_count_.load(); }
  bool reconnect_pending() const { return reconnect_pending_.load(); }
  // For tests: the passes of the running reconnect timer's wait, 0 without one.
  uint64_t reconnect_timer_passes();

 private:
  void Notify(int state);
  void Register();
  nlohmann::json BuildRegisterMessage() const;
  void OnRegisterReply(const nlohmann::json& message);
  void OnReconnectTimeout();

  const std::string server_url_;
  const std::string topic_;
  std::atomic<bool> stopped_by_user_{false};
  const bool register_back_;
  const nlohmann::json reg_info_;
  const nlohmann::json from_;
  const nlohmann::json to_;
  const bool cm_meeting_;
  std::unique_ptr<WebSocketPrivate> websocket_;
  std::atomic<int> register_failures_{0};
  std::atomic<int> reconnect_count_{0};
  std::mutex timer_mu_;
  std::unique_ptr<qmp::PeriodicTimer> reconnect_timer_;  // guarded by timer_mu_
  std::atomic<bool> reconnect_pending_{false};
};

}  // namespace QMRTCMediaSdk

#endif  // RTCMEDIA_MEDIA_TRANSPORT_H
