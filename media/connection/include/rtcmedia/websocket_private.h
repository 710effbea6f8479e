// One TLS websocket client connection at a time, with an I/O thread of its
// own, for the media websocket transport.
//
// TLS always verifies: the chain against the system trust store plus the CA
// file the program trusts (the HTTP client's setting, loHttpSetCaFile), and
// the server's name (the IP addresses of the certificate for an IP literal),
// TLS 1.2 at least. A context that cannot be set up fails the attempt.
//
// Thread safety: Connect, Send and Disconnect may be called from any thread,
// also from inside an owner callback. The owner's callbacks run on the I/O
// thread, one at a time. The destructor waits only for a callback under way,
// never for the peer: never destroy the object from inside a callback.
#ifndef RTCMEDIA_WEBSOCKET_PRIVATE_H
#define RTCMEDIA_WEBSOCKET_PRIVATE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QMRTCMediaSdk {

// What WebSocketPrivate reports to its owner, on its I/O thread.
class TransportCallback {
 public:
  virtual ~TransportCallback() = default;
  // 2 open, 5 connection failed, 1 closed.
  virtual void OnStateChanged(int state) = 0;
  // A text frame's payload as it came; any other data frame as its bytes in
  // hex, each as two upper-case digits and a space ("01 AB ").
  virtual void OnMessage(const std::string& text) = 0;
  // The peer answered a ping.
  virtual void OnPong() {}
};

class WebSocketPrivate {
 public:
  static constexpr int kStateClosed = 1;
  static constexpr int kStateOpen = 2;
  static constexpr int kStateFailed = 5;
  // A larger message closes the connection (code 1009): state 1.
  static constexpr size_t kMaxMessageBytes = 1024 * 1024;
  // After the object's end, its close (the close handshake, the TLS
  // shutdown) has this long on the platform clock; then its connections are
  // cut, whatever the peer does.
  static constexpr int kCloseDeadlineMs = 5000;

  // Starts the I/O thread; nothing connects yet. owner (not owned) must
  // outlive the object. Throws the library's error when the event loop
  // cannot be set up.
  explicit WebSocketPrivate(TransportCallback* owner);
  // Clears the owner (no further callbacks; one under way is waited for)
  // and returns: the current connection is closed with 1001 and the I/O
  // thread joined off the caller's thread, within kCloseDeadlineMs (at
  // exit, at once).
  ~WebSocketPrivate();
  WebSocketPrivate(const WebSocketPrivate&) = delete;
  WebSocketPrivate& operator=(const WebSocketPrivate&) = delete;

  // Starts an attempt on a wss URI: 0, the outcome follows as a state (5
  // too when no TLS context could be set up); -1 when the URI is refused
  // (logged, no state follows).
  int Connect(const std::string& uri);
  // Closes an open connection with 1000 (from the I/O thread); from then on
  // no callback starts, whatever the connection does (one already running
  // may finish).
  void Disconnect();
  // The same with the close frame's code and reason (a reason over 123
  // bytes, or a code the protocol does not let a peer send, fails the close:
  // logged, and the connection is still silenced).
  void Disconnect(uint16_t code, const std::string& reason);
  // Ends an open connection at once, without a close handshake (a peer
  // that went silent would hold one), and reports state 1 from the I/O
  // thread; nothing more of that connection reaches the owner. Nothing
  // when no connection is open.
  void Cut();
  // One text frame on the current connection, handed to the I/O thread in
  // call order; an error is logged only (at once without any connection).
  void Send(const std::string& text);
  // An empty ping frame on the current connection, in order with Send; the
  // answer comes as OnPong. Pings of the peer are answered by the library.
  void Ping();

  // Looks a host name up: its addresses as text, none when it does not
  // resolve. Each lookup runs on a thread of its own that nothing waits
  // for, so a resolver that never answers holds neither the object's end
  // nor the process's exit; the attempt fails after the library's lookup
  // time-out (state 5). Addresses in the URI are not looked up.
  using HostLookup = std::function<std::vector<std::string>(const std::string& host)>;
  // For tests: the lookup of every later attempt; empty for the system's.
  static void SetHostLookupForTests(HostLookup lookup);

  // "", "Open", "Failed", "Closed" or "UserStop".
  std::string status() const;
  // The "Server" header of the last handshake reply; the last failure's
  // error text or the peer's close reason.
  std::string server() const;
  std::string error_reason() const;
  // The peer's close code of the last close; 1006 when it sent none.
  uint16_t close_code() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace QMRTCMediaSdk

#endif  // RTCMEDIA_WEBSOCKET_PRIVATE_H
