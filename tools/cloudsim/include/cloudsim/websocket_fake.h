// The websocket server under the websocket fakes (conference signalling,
// media signalling): links on 127.0.0.1 over wss with a certificate of the
// test CA (or plain ws), built on Poco's WebSocket. It reassembles each
// message, hands it to the fake's handler on the link's own thread, answers
// pings, takes pushes and link drops from tests, and records every frame
// both ways.
//
// Thread safety: every public member may be called from any thread. All
// socket I/O of a link happens on its own thread; pushes are queued for it.
// Construction throws std::runtime_error when it cannot bind.
#ifndef CLOUDSIM_WEBSOCKET_FAKE_H
#define CLOUDSIM_WEBSOCKET_FAKE_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/common.h"
#include "cloudsim/test_ca.h"

namespace cloudsim {

// One websocket frame as the fake saw or sent it.
struct WebSocketFrame {
  uint64_t connection_id = 0;  // from 1 in accept order
  bool from_client = false;
  int opcode = 0;              // 0 continuation, 1 text, 2 binary, 8 close, 9 ping, 10 pong
  bool fin = true;
  std::string payload;
};

// The link a handler answers on. Used on the link's own thread, within the
// handler call only.
class WebSocketLink {
 public:
  virtual ~WebSocketLink() = default;
  virtual uint64_t id() const = 0;
  // One frame; recorded before it is written.
  virtual void SendText(const std::string& text) = 0;
  virtual void SendBinary(const std::string& bytes) = 0;
  // Ends the link after the handler: with a close frame, or cut (socket
  // shut down, no close frame).
  virtual void Close() = 0;
  virtual void Cut() = 0;
};

struct WebSocketFakeOptions {
  bool tls = true;
  CertKind cert = CertKind::kValid;
  // The path of Url(); with any_path false the only path upgraded, others 404.
  std::string path = "/";
  bool any_path = false;
  bool answer_pings = true;  // false: pings are recorded and left unanswered
  // Larger messages end the link (Poco's payload limit).
  int max_payload = 4 * 1024 * 1024;
  // When set, every upgrade is answered only once the gate opens (within
  // the idle limit), holding the client before its websocket is open.
  std::shared_ptr<Gate> hold_upgrades;
  SafetyOptions safety;
};

class WebSocketFake {
 public:
  virtual ~WebSocketFake();
  WebSocketFake(const WebSocketFake&) = delete;
  WebSocketFake& operator=(const WebSocketFake&) = delete;

  // Closes every link and joins the threads. Idempotent.
  void Stop();

  uint16_t port() const;
  bool tls() const;
  // "wss://<host>:<port><path>" (ws:// without TLS).
  std::string Url(const std::string& host = "127.0.0.1") const;

  // To every open link (queued to the links' threads).
  void PushText(const std::string& text);
  void PushBinary(const std::string& bytes);
  // One text message in `pieces` frames (first text, then continuations).
  void PushFragments(const std::vector<std::string>& pieces);
  // Ends every open link: with a close frame, or cut (socket shut down).
  void DropLinks(bool graceful);
  // Writes these bytes as they are (e.g. half a frame), then cuts the link.
  void PushRawThenCut(const std::string& bytes);
  // The next `count` upgrade requests are answered 503 with no websocket, so
  // the client's connection attempt fails; SIZE_MAX refuses until changed.
  void RefuseUpgrades(size_t count);
  // A server that stops without a word (a stopped process, or a path that
  // lost its packets): while held, upgrades wait, messages are read and
  // recorded but reach the handler only once released, pings are answered
  // only then, and pushes and link drops wait. Released, it carries on in
  // order.
  void HoldFrames(bool hold);
  // While set, every link's pings are recorded and left unanswered;
  // everything else goes on.
  void WithholdPongs(bool withhold);
  // A stopped server process: while frozen, no link reads or writes a byte
  // (no frame, no close frame, no TLS alert; the kernel still takes what
  // the client sends until its buffers fill) and upgrades wait. Thawed, it
  // carries on where it stood.
  void Freeze(bool frozen);

  std::vector<WebSocketFrame> Frames() const;
  size_t Upgrades() const;   // upgrade requests received so far
  size_t Accepted() const;   // websocket links opened so far
  size_t OpenLinks() const;
  size_t PingsAnswered() const;

  // Real-time waits; true when the condition holds before the time-out.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const;
  bool WaitForLinks(size_t accepted, std::chrono::milliseconds timeout) const;
  bool WaitForOpenLinks(size_t open, std::chrono::milliseconds timeout) const;

  struct Host;

 protected:
  // A whole message (text, or binary when `binary`), on the link's thread.
  using Handler = std::function<void(WebSocketLink& link, bool binary, const std::string& payload)>;
  // Asked before each upgrade (it counts in Upgrades() either way): 0
  // upgrades, any other value is the HTTP status the request is refused
  // with.
  using UpgradeCheck = std::function<int()>;
  // Asked once a link is open: true closes it at once with a close frame,
  // before anything of the client is read.
  using CloseCheck = std::function<bool()>;
  // Binds at once; links are served from Start on. `what` names the fake in
  // error texts.
  WebSocketFake(TestCa* ca, const WebSocketFakeOptions& options, const std::string& what);
  // Called once, at the end of the derived constructor (the handler may use
  // the derived object's members).
  void Start(Handler handler, UpgradeCheck check = UpgradeCheck(), CloseCheck close_at_once = CloseCheck());
  void ClearFrames();
  // Wakes the waits after the derived fake recorded something.
  void NotifyWaiters();

 private:
  std::unique_ptr<Host> host_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_WEBSOCKET_FAKE_H
