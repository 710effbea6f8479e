#include "qmrtc/qmrtcwebsocket.h"

#include <functional>
#include <mutex>
#include <utility>

#include "foundation/queue.h"
#include "qmrtc/qmlogging.h"
#include "rtcmedia/websocket_private.h"

namespace qmrtc {

using QMRTCMediaSdk::WebSocketPrivate;

// The websocket's owner: turns its states into reports on the delegate
// queue. Owns the websocket, which calls into it from the I/O thread until
// the websocket's end has joined that thread.
struct QMRTCWebSocket::Core final : QMRTCMediaSdk::TransportCallback {
  using Report = std::function<void(QMRTCWebSocket&, QMRTCWebSocketDelegate&)>;

  Core() : queue(std::shared_ptr<foundation::Queue>(&foundation::Queue::main(), [](auto*) {})) {}
  ~Core() override { ws.reset(); }

  mutable std::mutex mu;
  std::weak_ptr<QMRTCWebSocket> self;              // guarded by mu; set by open
  std::weak_ptr<QMRTCWebSocketDelegate> delegate;  // guarded by mu
  std::shared_ptr<foundation::Queue> queue;        // guarded by mu
  ReadyState state = ReadyState::kConnecting;      // guarded by mu
  bool opened = false;                             // guarded by mu: open() was called
  bool ended = false;                              // guarded by mu: failure or close reported
  std::unique_ptr<WebSocketPrivate> ws;

  // Queues report for the delegate. REQUIRES: mu held.
  void postLocked(Report report) {
    std::weak_ptr<QMRTCWebSocket> weak = self;
    queue->async([weak, report = std::move(report)] {
      std::shared_ptr<QMRTCWebSocket> client = weak.lock();
      if (!client) return;
      std::shared_ptr<QMRTCWebSocketDelegate> to;
      {
        std::lock_guard<std::mutex> lock(client->core_->mu);
        to = client->core_->delegate.lock();
      }
      if (to) report(*client, *to);
    });
  }

  // Marks the end once; false when it was reported already. REQUIRES: mu held.
  bool endLocked() {
    if (ended) return false;
    ended = true;
    state = ReadyState::kClosed;
    return true;
  }

  void OnStateChanged(int s) override {
    std::lock_guard<std::mutex> lock(mu);
    if (ended) return;
    switch (s) {
      case WebSocketPrivate::kStateOpen:
        state = ReadyState::kOpen;
        postLocked([](QMRTCWebSocket& c, QMRTCWebSocketDelegate& d) { d.webSocketDidOpen(c); });
        return;
      case WebSocketPrivate::kStateFailed: {
        endLocked();
        const std::string error = ws->error_reason();
        postLocked([error](QMRTCWebSocket& c, QMRTCWebSocketDelegate& d) {
          d.webSocketDidFailWithError(c, error);
        });
        return;
      }
      case WebSocketPrivate::kStateClosed: {
        endLocked();
        const int code = ws->close_code();
        const std::string reason = ws->error_reason();
        postLocked([code, reason](QMRTCWebSocket& c, QMRTCWebSocketDelegate& d) {
          d.webSocketDidClose(c, code, reason);
        });
        return;
      }
      default:
        QMLogging(kQMLoggingLevelWarning, "QMRTCWebSocket: unknown websocket state %d", s);
        return;
    }
  }

  void OnMessage(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mu);
    if (ended) return;
    postLocked([text](QMRTCWebSocket& c, QMRTCWebSocketDelegate& d) {
      d.webSocketDidReceiveMessage(c, text);
    });
  }

  void OnPong() override {
    std::lock_guard<std::mutex> lock(mu);
    if (ended) return;
    postLocked([](QMRTCWebSocket& c, QMRTCWebSocketDelegate& d) { d.webSocketDidReceivePong(c); });
  }
};

std::shared_ptr<QMRTCWebSocket> QMRTCWebSocket::initWithURL(const std::string& url) {
  return std::shared_ptr<QMRTCWebSocket>(new QMRTCWebSocket(url));
}

QMRTCWebSocket::QMRTCWebSocket(const std::string& url) : url_(url), core_(new Core) {
  core_->ws = std::make_unique<WebSocketPrivate>(core_.get());
}

QMRTCWebSocket::~QMRTCWebSocket() = default;

void QMRTCWebSocket::setDelegate(std::weak_ptr<QMRTCWebSocketDelegate> delegate) {
  std::lock_guard<std::mutex> lock(core_->mu);
  core_->delegate = std::move(delegate);
}

void QMRTCWebSocket::setDelegateQueue(std::shared_ptr<foundation::Queue> queue) {
  if (!queue) {
    QMLogging(kQMLoggingLevelWarning, "QMRTCWebSocket: no delegate queue given, kept the last");
    return;
  }
  std::lock_guard<std::mutex> lock(core_->mu);
  core_->queue = std::move(queue);
}

bool QMRTCWebSocket::open() {
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    if (core_->opened) {
      QMLogging(kQMLoggingLevelWarning, "QMRTCWebSocket: opened before, not again");
      return false;
    }
    core_->opened = true;
    core_->self = weak_from_this();
  }
  // The websocket may report from its I/O thread before Connect returns.
  if (core_->ws->Connect(url_) != 0) {
    QMLogging(kQMLoggingLevelError, "QMRTCWebSocket: cannot connect to this URL");
    std::lock_guard<std::mutex> lock(core_->mu);
    core_->endLocked();
    return false;
  }
  return true;
}

bool QMRTCWebSocket::send(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    if (core_->state != ReadyState::kOpen) {
      QMLogging(kQMLoggingLevelWarning, "QMRTCWebSocket: not open, a text of %zu bytes dropped",
                text.size());
      return false;
    }
  }
  core_->ws->Send(text);
  return true;
}

bool QMRTCWebSocket::ping() {
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    if (core_->state != ReadyState::kOpen) return false;
  }
  core_->ws->Ping();
  return true;
}

void QMRTCWebSocket::close(int code, const std::string& reason) {
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    if (!core_->endLocked()) return;
  }
  // The websocket reports nothing more after this; the close is ours to tell.
  core_->ws->Disconnect(static_cast<uint16_t>(code), reason);
  std::lock_guard<std::mutex> lock(core_->mu);
  core_->postLocked([code, reason](QMRTCWebSocket& c, QMRTCWebSocketDelegate& d) {
    d.webSocketDidClose(c, code, reason);
  });
}

QMRTCWebSocket::ReadyState QMRTCWebSocket::readyState() const {
  std::lock_guard<std::mutex> lock(core_->mu);
  return core_->state;
}

}  // namespace qmrtc
