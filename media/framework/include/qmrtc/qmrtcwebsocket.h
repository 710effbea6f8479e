// The media framework's websocket client: one wss connection per client, on
// a core the media engine makes (the program's engine: the media connection
// layer's TLS websocket, whose I/O thread the client owns). TLS always
// verifies: the chain against the system trust store plus the program's CA
// file, and the server's name.
//
// A client is made for a URL, given a delegate (held weakly) and a queue for
// its reports, and opened once. Reports, in order, on that queue: open, then
// messages, then at most one of failure or close; nothing after that. close()
// ends the connection for good and is itself reported as a close with its
// own code and reason, once the close frame is on its way (the peer's answer
// is not awaited). A report that finds the client or its delegate gone is
// dropped.
//
// Thread safety: every member may be called from any thread. Reports never
// run on the I/O thread, so a delegate may drop the client from a report.
// Dropping a client never waits for its peer: its close and its I/O thread
// end off the caller's thread, cut at the connection layer's close deadline
// when the peer does not answer.
#ifndef QMRTC_QMRTCWEBSOCKET_H
#define QMRTC_QMRTCWEBSOCKET_H

#include <cstdint>
#include <memory>
#include <string>

namespace foundation {
class Queue;
}

namespace qmrtc {

class QMRTCWebSocket;

// What a client reports, on its delegate queue.
class QMRTCWebSocketDelegate {
 public:
  virtual ~QMRTCWebSocketDelegate() = default;
  virtual void webSocketDidOpen(QMRTCWebSocket& webSocket) = 0;
  // A text frame's payload; any other data frame as its bytes in hex, each
  // as two upper-case digits and a space ("01 AB ").
  virtual void webSocketDidReceiveMessage(QMRTCWebSocket& webSocket,
                                          const std::string& message) = 0;
  // The attempt or the connection failed (resolution, TCP, TLS, handshake).
  virtual void webSocketDidFailWithError(QMRTCWebSocket& webSocket, const std::string& error) = 0;
  // The peer or the network closed the connection (code 1006 when no close
  // frame came), or close() did.
  virtual void webSocketDidClose(QMRTCWebSocket& webSocket, int code,
                                 const std::string& reason) = 0;
  // The peer answered a ping, in order with the messages.
  virtual void webSocketDidReceivePong(QMRTCWebSocket&) {}
};

class QMRTCWebSocket : public std::enable_shared_from_this<QMRTCWebSocket> {
 public:
  enum class ReadyState { kConnecting, kOpen, kClosed };

  // A client for url; nothing connects until open(). Reports need the
  // client held by a shared pointer. Without a media engine installed the
  // client never opens (open() is false, logged).
  static std::shared_ptr<QMRTCWebSocket> initWithURL(const std::string& url);
  // Closes a connection still open with 1001, off this thread; no report
  // after this.
  ~QMRTCWebSocket();
  QMRTCWebSocket(const QMRTCWebSocket&) = delete;
  QMRTCWebSocket& operator=(const QMRTCWebSocket&) = delete;

  const std::string& url() const { return url_; }
  void setDelegate(std::weak_ptr<QMRTCWebSocketDelegate> delegate);
  // The queue the reports run on; the main queue unless set.
  void setDelegateQueue(std::shared_ptr<foundation::Queue> queue);

  // Starts connecting; the outcome is reported. false when the URL is no wss
  // URL the client can use or the client was opened before (logged, nothing
  // reported).
  bool open();
  // One text frame; false (logged, the text dropped) unless the connection
  // is open.
  bool send(const std::string& text);
  // A ping frame, answered by webSocketDidReceivePong; false unless the
  // connection is open.
  bool ping();
  // Closes with code and reason (1000 and "" are the usual ones); the close
  // report follows. Nothing once the client has reported its end.
  void close(int code, const std::string& reason);

  ReadyState readyState() const;

 private:
  struct Owner;
  explicit QMRTCWebSocket(const std::string& url);

  const std::string url_;
  std::unique_ptr<Owner> owner_;
};

}  // namespace qmrtc

#endif  // QMRTC_QMRTCWEBSOCKET_H
