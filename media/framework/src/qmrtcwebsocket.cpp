#include "qmrtc/qmrtcwebsocket.h"

#include <functional>
#include <mutex>
#include <utility>

#include "foundation/queue.h"
#include "qmrtc/qmlogging.h"
#include "qmrtc/qmrtcmediaengine.h"
#include "qmrtc_internal.h"

namespace qmrtc {

// The client's state: turns the core's reports into reports on the delegate
// queue. Owns the core, which reports from its I/O thread until the core's
// end has joined that thread.
struct QMRTC_INTERNAL QMRTCWebSocket::Owner {
  using Report = std::function<void(QMRTCWebSocket&, QMRTCWebSocketDelegate&)>;

  Owner() : queue(std::shared_ptr<foundation::Queue>(&foundation::Queue::main(), [](auto*) {})) {}
  // The core goes first: it reports into this until it is gone.
  ~Owner() { ws.reset(); }

  mutable std::mutex mu;
  std::weak_ptr<QMRTCWebSocket> self;              // guarded by mu; set by open
  std::weak_ptr<QMRTCWebSocketDelegate> delegate;  // guarded by mu
  std::shared_ptr<foundation::Queue> queue;        // guarded by mu
  bool opened = false;                             // guarded by mu: open() was called
  bool ended = false;                              // guarded by mu: failure or close reported
  std::shared_ptr<QMRTCMediaEngine> engine;
  std::unique_ptr<QMRTCWebSocketCore> ws;          // set once at making

  // Queues report for the delegate. REQUIRES: mu held.
  void postLocked(Report report) {
    std::weak_ptr<QMRTCWebSocket> weak = self;
    queue->async([weak, report = std::move(report)] {
      std::shared_ptr<QMRTCWebSocket> client = weak.lock();
      if (!client) return;
      std::shared_ptr<QMRTCWebSocketDelegate> to;
      {
        std::lock_guard<std::mutex> lock(client->owner_->mu);
        to = client->owner_->delegate.lock();
      }
      if (to) report(*client, *to);
    });
  }

  // Queues report unless the end was reported; end: this report is the end.
  void post(Report report, bool end) {
    std::lock_guard<std::mutex> lock(mu);
    if (ended) return;
    if (end) ended = true;
    postLocked(std::move(report));
  }

  QMRTCWebSocketReports reports() {
    QMRTCWebSocketReports r;
    r.opened = [this] {
      post([](QMRTCWebSocket& c, QMRTCWebSocketDelegate& d) { d.webSocketDidOpen(c); }, false);
    };
    r.received = [this](const std::string& text) {
      post([text](QMRTCWebSocket& c,
                  QMRTCWebSocketDelegate& d) { d.webSocketDidReceiveMessage(c, text); },
           false);
    };
    r.failed = [this](const std::string& error) {
      post([error](QMRTCWebSocket& c,
                   QMRTCWebSocketDelegate& d) { d.webSocketDidFailWithError(c, error); },
           true);
    };
    r.closed = [this](int code, const std::string& reason) {
      post([code, reason](QMRTCWebSocket& c,
                          QMRTCWebSocketDelegate& d) { d.webSocketDidClose(c, code, reason); },
           true);
    };
    r.pong = [this] {
      post([](QMRTCWebSocket& c, QMRTCWebSocketDelegate& d) { d.webSocketDidReceivePong(c); },
           false);
    };
    return r;
  }
};

std::shared_ptr<QMRTCWebSocket> QMRTCWebSocket::initWithURL(const std::string& url) {
  return std::shared_ptr<QMRTCWebSocket>(new QMRTCWebSocket(url));
}

QMRTCWebSocket::QMRTCWebSocket(const std::string& url) : url_(url), owner_(new Owner) {
  owner_->engine = QMRTCMediaEngine::current();
  if (owner_->engine) owner_->ws = owner_->engine->makeWebSocket(url_, owner_->reports());
}

QMRTCWebSocket::~QMRTCWebSocket() = default;

void QMRTCWebSocket::setDelegate(std::weak_ptr<QMRTCWebSocketDelegate> delegate) {
  std::lock_guard<std::mutex> lock(owner_->mu);
  owner_->delegate = std::move(delegate);
}

void QMRTCWebSocket::setDelegateQueue(std::shared_ptr<foundation::Queue> queue) {
  if (!queue) {
    QMLogging(kQMLoggingLevelWarning, "QMRTCWebSocket: no delegate queue given, kept the last");
    return;
  }
  std::lock_guard<std::mutex> lock(owner_->mu);
  owner_->queue = std::move(queue);
}

bool QMRTCWebSocket::open() {
  {
    std::lock_guard<std::mutex> lock(owner_->mu);
    if (owner_->opened) {
      QMLogging(kQMLoggingLevelWarning, "QMRTCWebSocket: opened before, not again");
      return false;
    }
    owner_->opened = true;
    owner_->self = weak_from_this();
  }
  if (!owner_->ws) {
    QMLogging(kQMLoggingLevelError, "QMRTCWebSocket: no media engine installed, not opened");
  } else if (owner_->ws->open()) {
    // The core may report from its I/O thread before open returns.
    return true;
  } else {
    QMLogging(kQMLoggingLevelError, "QMRTCWebSocket: cannot connect to this URL");
  }
  std::lock_guard<std::mutex> lock(owner_->mu);
  owner_->ended = true;
  return false;
}

bool QMRTCWebSocket::send(const std::string& text) {
  if (readyState() != ReadyState::kOpen) {
    QMLogging(kQMLoggingLevelWarning, "QMRTCWebSocket: not open, a text of %zu bytes dropped",
              text.size());
    return false;
  }
  return owner_->ws->send(text);
}

bool QMRTCWebSocket::ping() {
  if (readyState() != ReadyState::kOpen) return false;
  return owner_->ws->ping();
}

void QMRTCWebSocket::close(int code, const std::string& reason) {
  {
    std::lock_guard<std::mutex> lock(owner_->mu);
    if (owner_->ended) return;
    owner_->ended = true;
  }
  // The core reports nothing more after this; the close is ours to tell.
  if (owner_->ws) owner_->ws->close(code, reason);
  std::lock_guard<std::mutex> lock(owner_->mu);
  owner_->postLocked([code, reason](QMRTCWebSocket& c, QMRTCWebSocketDelegate& d) {
    d.webSocketDidClose(c, code, reason);
  });
}

QMRTCWebSocket::ReadyState QMRTCWebSocket::readyState() const {
  {
    std::lock_guard<std::mutex> lock(owner_->mu);
    if (owner_->ended || !owner_->ws) return ReadyState::kClosed;
  }
  return owner_->ws->readyState();
}

}  // namespace qmrtc
