#include <utility>

#include "connection_engine.h"
#include "qmrtc/qmlogging.h"

namespace qmrtc {

using QMRTCMediaSdk::WebSocketPrivate;

ConnectionWebSocketCore::ConnectionWebSocketCore(std::string url, QMRTCWebSocketReports reports)
    : url_(std::move(url)),
      reports_(std::move(reports)),
      ws_(std::make_unique<WebSocketPrivate>(static_cast<QMRTCMediaSdk::TransportCallback*>(this))) {}

ConnectionWebSocketCore::~ConnectionWebSocketCore() {
  // The connection's end waits for a report under way, and that report
  // reads ws_: it points at the connection until the end returns (a reset
  // would clear it first).
  delete ws_.get();
  (void)ws_.release();
}

bool ConnectionWebSocketCore::open() { return ws_->Connect(url_) == 0; }

bool ConnectionWebSocketCore::send(const std::string& text) {
  ws_->Send(text);
  return true;
}

bool ConnectionWebSocketCore::ping() {
  ws_->Ping();
  return true;
}

void ConnectionWebSocketCore::close(int code, const std::string& reason) {
  state_ = QMRTCWebSocket::ReadyState::kClosed;
  ws_->Disconnect(static_cast<uint16_t>(code), reason);
}

void ConnectionWebSocketCore::OnStateChanged(int s) {
  switch (s) {
    case WebSocketPrivate::kStateOpen:
      state_ = QMRTCWebSocket::ReadyState::kOpen;
      reports_.opened();
      return;
    case WebSocketPrivate::kStateFailed:
      state_ = QMRTCWebSocket::ReadyState::kClosed;
      reports_.failed(ws_->error_reason());
      return;
    case WebSocketPrivate::kStateClosed:
      state_ = QMRTCWebSocket::ReadyState::kClosed;
      reports_.closed(ws_->close_code(), ws_->error_reason());
      return;
    default:
      QMLogging(kQMLoggingLevelWarning, "QMRTCWebSocket: unknown websocket state %d", s);
      return;
  }
}

void ConnectionWebSocketCore::OnMessage(const std::string& text) { reports_.received(text); }

void ConnectionWebSocketCore::OnPong() { reports_.pong(); }

}  // namespace qmrtc
