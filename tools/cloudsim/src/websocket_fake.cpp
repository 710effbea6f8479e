/*
 * Serves WebSocket links on loopback, with or without TLS, records the frames, and lets a caller
 * delay, refuse, cut or inject traffic. Poco's server makes a WsHandler for a request, which
 * applies refusals and waits, lists the link, does the handshake and then stays in Host::Serve
 * until the link ends. Push and drop calls from other threads only fill the links' outboxes; the
 * link's own thread empties them between reads. Records, counters and links are guarded by mu, and
 * waiters sleep on cv. Construction binds the port, Start begins serving, and Stop ends it for
 * good.
 */
#include "cloudsim/websocket_fake.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>

#include <Poco/Buffer.h>
#include <Poco/Exception.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/WebSocket.h>
#include <Poco/ThreadPool.h>
#include <Poco/URI.h>

#include "net.h"

namespace cloudsim {

namespace {

using Poco::Net::WebSocket;

// One queued step for a link. flags matters only for kFrame, and data only for kFrame and kRawCut.
struct Outgoing {
  enum Kind { kFrame, kDropGraceful, kDropCut, kRawCut } kind = kFrame;
  int flags = 0;
  std::string data;
};

struct Link {
  uint64_t id = 0;
  std::deque<Outgoing> outbox;
};

}  // namespace

// State shared by the fake, its handlers and the link threads. Members are destroyed in reverse
// order, so the server goes before the pool and the socket it runs on. The callbacks and options
// are read without a lock and must be in place before the server starts.
struct WebSocketFake::Host {
  WebSocketFakeOptions options;
  std::string what;
  CertFiles cert;
  std::unique_ptr<Poco::Net::ServerSocket> socket;
  // The server's connections run on a pool of the fake's own, which Stop
  // joins: Poco's default pool keeps its threads to the end of the process,
  // where a connection's last work would meet Poco's static pools going.
  std::unique_ptr<Poco::ThreadPool> pool;
  std::unique_ptr<Poco::Net::HTTPServer> server;
  Handler handler;
  UpgradeCheck upgrade_check;
  uint16_t port = 0;
  std::atomic<bool> stop{false};
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::vector<WebSocketFrame> frames;
  std::map<uint64_t, Link> links;
  uint64_t next_id = 1;
  size_t upgrades = 0;
  // Refusals still to give; SIZE_MAX means refuse until told otherwise.
  size_t refuse_upgrades = 0;
  size_t accepted = 0;
  size_t pings = 0;
  std::atomic<bool> held{false};
  std::atomic<bool> frozen{false};
  std::atomic<bool> withhold_pongs{false};
  std::function<bool()> close_at_once;

  // The low four bits of flags are the opcode and the top bit is FIN: 0x81 is recorded as opcode 1
  // with fin true. Takes mu itself, so it must not be called with mu held.
  void Record(uint64_t id, bool from_client, int flags, const std::string& payload) {
    std::lock_guard<std::mutex> g(mu);
    WebSocketFrame f;
    f.connection_id = id;
    f.from_client = from_client;
    f.opcode = flags & 0x0f;
    f.fin = (flags & WebSocket::FRAME_FLAG_FIN) != 0;
    f.payload = payload;
    frames.push_back(std::move(f));
    cv.notify_all();
  }

  // Recorded first, so a test that got the frame finds it on record.
  void Send(WebSocket& ws, uint64_t id, const std::string& data, int flags) {
    Record(id, false, flags, data);
    ws.sendFrame(data.data(), static_cast<int>(data.size()), flags);
  }

  // What a handler sees of the link it runs on.
  class HandlerLink : public WebSocketLink {
   public:
    HandlerLink(Host* host, WebSocket& ws, uint64_t id) : host_(host), ws_(ws), id_(id) {}
    uint64_t id() const override { return id_; }
    // Writes at once on the link's thread, past the outbox, so a handler's replies go out before
    // pushes still queued.
    void SendText(const std::string& text) override {
      host_->Send(ws_, id_, text, WebSocket::FRAME_TEXT);
    }
    void SendBinary(const std::string& bytes) override {
      host_->Send(ws_, id_, bytes, WebSocket::FRAME_BINARY);
    }
    // Close and Cut only note the wish; Deliver acts on it after the handler returns. Frames the
    // handler sends meanwhile still go out, and the last of the two calls wins.
    void Close() override { end_ = kClose; }
    void Cut() override { end_ = kCut; }
    enum End { kOpen, kClose, kCut };
    End end() const { return end_; }

   private:
    // The link lives on Deliver's stack and refers to Serve's socket, so a handler must not keep
    // it beyond its call.
    Host* host_;
    WebSocket& ws_;
    uint64_t id_;
    End end_ = kOpen;
  };

  // False when the fake stops or the idle limit passes first.
  bool WaitUpgradeGate() const {
    const auto& gate = options.hold_upgrades;
    if (!gate) return true;
    const auto end = std::chrono::steady_clock::now() + options.safety.idle_timeout;
    // Waits in 20 ms slices so that a stop is noticed while the gate stays shut.
    while (!gate->WaitOpen(std::chrono::milliseconds(20))) {
      if (stop.load() || std::chrono::steady_clock::now() > end) return false;
    }
    return true;
  }

  // False when the fake stops or the idle limit passes first.
  bool WaitWhileHeld() const {
    const auto end = std::chrono::steady_clock::now() + options.safety.idle_timeout;
    std::unique_lock<std::mutex> g(mu);
    while (held.load()) {
      if (stop.load() || std::chrono::steady_clock::now() > end) return false;
      // Stop sets its flag without notifying cv, so the wait is cut into slices to see it.
      cv.wait_for(g, std::chrono::milliseconds(20));
    }
    return true;
  }

  // Waits while frozen; false when the fake stops first.
  bool WaitWhileFrozen() const {
    // Has no idle limit, unlike the hold: a frozen link may stay silent as long as the caller
    // wants.
    std::unique_lock<std::mutex> g(mu);
    while (frozen.load()) {
      if (stop.load()) return false;
      cv.wait_for(g, std::chrono::milliseconds(20));
    }
    return true;
  }

  // Measured from the creation of the host, not of the link. A lifetime of zero sets no limit.
  bool Expired() const {
    const auto lifetime = options.safety.lifetime;
    return lifetime.count() > 0 && std::chrono::steady_clock::now() - started > lifetime;
  }

  void CloseGracefully(WebSocket& ws, uint64_t id) {
    ws.shutdown();
    Record(id, false, WebSocket::FRAME_FLAG_FIN | WebSocket::FRAME_OP_CLOSE, "");
  }

  // False when the link ended.
  bool SendQueued(WebSocket& ws, uint64_t id) {
    std::deque<Outgoing> out;
    {
      std::lock_guard<std::mutex> g(mu);
      // Taken out under the lock and sent without it: Send records the frame, which locks mu
      // again, and a slow client would otherwise block every other user of mu. What stands behind
      // a drop in the queue is discarded.
      out.swap(links[id].outbox);
    }
    for (Outgoing& o : out) {
      switch (o.kind) {
        case Outgoing::kDropGraceful:
          CloseGracefully(ws, id);
          return false;
        case Outgoing::kRawCut:
          // Flags 0 list these bytes with opcode 0 and no FIN.
          Record(id, false, 0, o.data);
          ws.sendBytes(o.data.data(), static_cast<int>(o.data.size()));
          ::shutdown(ws.impl()->sockfd(), SHUT_RDWR);
          return false;
        // Ends the TCP connection without a close frame, and nothing is recorded for it.
        case Outgoing::kDropCut:
          ::shutdown(ws.impl()->sockfd(), SHUT_RDWR);
          return false;
        case Outgoing::kFrame:
          Send(ws, id, o.data, o.flags);
          break;
      }
    }
    return true;
  }

  void AnswerPing(WebSocket& ws, uint64_t id, const std::string& payload) {
    {
      // Counted before the pong leaves, so a client that has its pong finds the ping counted
      // already.
      std::lock_guard<std::mutex> g(mu);
      ++pings;
      cv.notify_all();
    }
    Send(ws, id, payload, WebSocket::FRAME_FLAG_FIN | WebSocket::FRAME_OP_PONG);
  }

  // False when the handler ended the link.
  bool Deliver(WebSocket& ws, uint64_t id, bool binary, const std::string& message) {
    HandlerLink link(this, ws, id);
    // Runs without mu held, so a handler may call the fake's own methods that lock it.
    handler(link, binary, message);
    switch (link.end()) {
      case HandlerLink::kOpen:
        return true;
      case HandlerLink::kClose:
        CloseGracefully(ws, id);
        return false;
      case HandlerLink::kCut:
        ::shutdown(ws.impl()->sockfd(), SHUT_RDWR);
        return false;
    }
    return false;
  }

  // Listed before the handshake's answer goes out, so a push that follows
  // the client's open is never lost.
  uint64_t AddLink() {
    std::lock_guard<std::mutex> g(mu);
    // Ids start at 1 and are not reused, so records of an ended link cannot be mixed up with a
    // later one's.
    const uint64_t id = next_id++;
    links[id].id = id;
    cv.notify_all();
    return id;
  }

  // Erasing an id that is already gone does nothing, so a second call is harmless.
  void RemoveLink(uint64_t id) {
    std::lock_guard<std::mutex> g(mu);
    links.erase(id);
    cv.notify_all();
  }

  // Runs one link until the peer closes, a handler or a queued drop ends it, the fake stops, a
  // time limit passes or the socket fails. A pass first delivers what was held, then sends the
  // outbox, then reads at most one frame.
  void Serve(WebSocket& ws, uint64_t id) {
    detail::BlockSigpipeInThisThread();
    {
      std::lock_guard<std::mutex> g(mu);
      // Counts finished handshakes, while upgrades also counts requests that were refused.
      ++accepted;
      cv.notify_all();
    }
    std::string message;
    bool message_binary = false;
    // Only received frames and the end of a freeze renew this, so pushes alone do not keep an idle
    // link open.
    auto last_rx = std::chrono::steady_clock::now();
    Poco::Buffer<char> buf(0);
    // Whole messages and pings read while held, for once released.
    struct Held {
      int op;
      std::string data;
    };
    std::vector<Held> held_messages;
    try {
      if (close_at_once && close_at_once()) {
        CloseGracefully(ws, id);
        RemoveLink(id);
        return;
      }
      for (;;) {
        if (stop.load() || Expired()) break;
        // A frozen link reads nothing, so the client's frames wait in the socket and are not
        // recorded. A held link does read and record, and delays only the answers. The idle clock
        // restarts because the silence was the fake's doing.
        if (frozen.load()) {
          if (!WaitWhileFrozen()) break;
          last_rx = std::chrono::steady_clock::now();
        }
        // Looked at again after each read: a frame sent once the hold was
        // set is held, whenever this pass began.
        if (!held.load()) {
          // Held messages are older than anything read from now on, so they are handled first.
          // Once a handler ends the link, the rest is dropped.
          bool open = true;
          for (Held& h : held_messages) {
            if (!open) break;
            if (h.op == WebSocket::FRAME_OP_PING) {
              AnswerPing(ws, id, h.data);
            } else {
              open = Deliver(ws, id, h.op == WebSocket::FRAME_OP_BINARY, h.data);
            }
          }
          // Must be emptied, since new messages line up behind the list as long as it holds
          // anything.
          held_messages.clear();
          if (!open || !SendQueued(ws, id)) break;
        }
        // Bytes already taken off the socket, as with TLS, do not make poll ready, so available is
        // asked first. The 10 ms poll also sets how soon a push, a stop or a released hold is
        // noticed.
        if (ws.available() <= 0 &&
            !ws.poll(Poco::Timespan(0, 10000), Poco::Net::Socket::SELECT_READ | Poco::Net::Socket::SELECT_ERROR)) {
          if (std::chrono::steady_clock::now() - last_rx > options.safety.idle_timeout) break;
          continue;
        }
        int flags = 0;
        // receiveFrame appends to the buffer, so without this a frame would begin with the
        // previous one's bytes.
        buf.resize(0);
        const int n = ws.receiveFrame(buf, flags);
        // An empty text frame also gives n = 0, but its flags are 0x81, so it is not taken for the
        // end.
        if (n <= 0 && flags == 0) break;  // the peer closed
        last_rx = std::chrono::steady_clock::now();
        const std::string payload(buf.begin(), static_cast<size_t>(n > 0 ? n : 0));
        // Recorded before any hold or ping rule applies, so a caller can see what the client sent
        // even when it gets no answer.
        Record(id, true, flags, payload);
        const int op = flags & WebSocket::FRAME_OP_BITMASK;
        if (op == WebSocket::FRAME_OP_PING) {
          // Such a ping is dropped for good: allowing pongs again later does not answer it.
          if (!options.answer_pings || withhold_pongs.load()) continue;
          // A stopped server's socket keeps the ping until it reads again.
          if (held.load() || !held_messages.empty()) {
            held_messages.push_back({op, payload});
            continue;
          }
          AnswerPing(ws, id, payload);
          continue;
        }
        if (op == WebSocket::FRAME_OP_CLOSE) {
          // Answers the client's close. This reply is not recorded, unlike a close the fake begins
          // through CloseGracefully.
          ws.shutdown();
          break;
        }
        if (op == WebSocket::FRAME_OP_PONG) continue;
        // The first frame sets the type and starts the text afresh; continuations append. Text
        // "He" without FIN, then a continuation "llo" with FIN, is delivered as the text "Hello".
        // Pings and pongs between the pieces never get here, so they leave the message alone.
        if (op == WebSocket::FRAME_OP_TEXT || op == WebSocket::FRAME_OP_BINARY) {
          message = payload;
          message_binary = op == WebSocket::FRAME_OP_BINARY;
        } else {
          message += payload;
        }
        if ((flags & WebSocket::FRAME_FLAG_FIN) != 0) {
          std::string whole = std::move(message);
          // A moved-from string may hold anything, so it is emptied before the next message.
          message.clear();
          // Behind what is held, in order.
          if (held.load() || !held_messages.empty()) {
            held_messages.push_back(
                {message_binary ? WebSocket::FRAME_OP_BINARY : WebSocket::FRAME_OP_TEXT, std::move(whole)});
            continue;
          }
          if (!Deliver(ws, id, message_binary, whole)) break;
        }
      }
    } catch (const Poco::Exception&) {
      // A broken link ends like a closed one.
    } catch (const std::exception&) {
    }
    RemoveLink(id);
  }

  // Each link open at this moment gets its own copy; one that connects later gets nothing. A held
  // or frozen link sends it only after release.
  void Queue(Outgoing o) {
    std::lock_guard<std::mutex> g(mu);
    for (auto& [id, link] : links) link.outbox.push_back(o);
  }
};

namespace {

// Poco makes one for each request and deletes it afterwards. handleRequest lasts as long as the
// link, so a link takes up a server thread for its whole life.
class WsHandler : public Poco::Net::HTTPRequestHandler {
 public:
  explicit WsHandler(WebSocketFake::Host* host) : host_(host) {}
  void handleRequest(Poco::Net::HTTPServerRequest& request,
                     Poco::Net::HTTPServerResponse& response) override {
    const std::string path = Poco::URI(request.getURI()).getPath();
    // Tested before counting, so a request for another path does not appear in Upgrades. The query
    // string plays no part.
    if (!host_->options.any_path && path != host_->options.path) {
      response.setStatus(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
      response.setContentLength(0);
      response.send();
      return;
    }
    bool refuse = false;
    {
      std::lock_guard<std::mutex> g(host_->mu);
      ++host_->upgrades;
      refuse = host_->refuse_upgrades > 0;
      // With a count of 2 the next two upgrades are refused with 503 and the third goes through.
      // SIZE_MAX is never lowered.
      if (refuse && host_->refuse_upgrades != SIZE_MAX) --host_->refuse_upgrades;
      host_->cv.notify_all();
    }
    // A counted refusal first, then the owner's own check (its status, 0: none).
    int refusal = refuse ? static_cast<int>(Poco::Net::HTTPResponse::HTTP_SERVICE_UNAVAILABLE) : 0;
    // Called outside the lock, so the check may use the fake's own methods. It is skipped for an
    // upgrade that was already refused.
    if (refusal == 0 && host_->upgrade_check) refusal = host_->upgrade_check();
    if (refusal != 0) {
      response.setStatusAndReason(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(refusal));
      response.setContentLength(0);
      response.send();
      return;
    }
    // An upgrade waiting here is not yet listed, so OpenLinks leaves it out. When a wait fails,
    // the handler returns without writing an answer.
    if (!host_->WaitUpgradeGate() || !host_->WaitWhileHeld() || !host_->WaitWhileFrozen()) return;
    const uint64_t id = host_->AddLink();
    try {
      // The constructor checks the request and sends the handshake's answer. It throws on a bad
      // request, and while nothing has been sent the client can still get a 400.
      WebSocket ws(request, response);
      // A frame above this size makes receiveFrame throw, which ends the link in Serve.
      ws.setMaxPayloadSize(host_->options.max_payload);
      host_->Serve(ws, id);
    } catch (const Poco::Exception&) {
      host_->RemoveLink(id);
      if (!response.sent()) {
        response.setStatus(Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
        response.setContentLength(0);
        response.send();
      }
    }
  }

 private:
  WebSocketFake::Host* host_;
};

class WsFactory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  explicit WsFactory(WebSocketFake::Host* host) : host_(host) {}
  Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
    return new WsHandler(host_);
  }

 private:
  WebSocketFake::Host* host_;
};

}  // namespace

WebSocketFake::WebSocketFake(TestCa* ca, const WebSocketFakeOptions& options,
                             const std::string& what)
    : host_(new Host) {
  host_->options = options;
  host_->what = what;
  try {
    // Binding here, on a port the system picks, makes port and Url valid before Start. A client
    // that connects early waits in the listen backlog.
    Poco::Net::SocketAddress addr("127.0.0.1", 0);
    if (options.tls) {
      // Not a Poco exception, so it passes the catch below with its text unchanged.
      if (ca == nullptr) throw std::runtime_error("cloudsim: " + what + " over TLS needs the test CA");
      host_->cert = ca->Issue(options.cert);
      Poco::Net::Context::Ptr context =
          detail::MakeServerContext(host_->cert, TlsVersion::kTls1_2, TlsVersion::kTls1_3, nullptr);
      host_->socket.reset(new Poco::Net::SecureServerSocket(addr, 64, context));
    } else {
      host_->socket.reset(new Poco::Net::ServerSocket(addr, 64));
    }
    host_->port = host_->socket->address().port();
  } catch (const Poco::Exception& e) {
    throw std::runtime_error("cloudsim: " + what + ": " + e.displayText());
  }
}

WebSocketFake::~WebSocketFake() { Stop(); }

void WebSocketFake::Start(Handler handler, UpgradeCheck check, CloseCheck close_at_once) {
  // Stored before the server starts, because link threads read them without a lock.
  host_->handler = std::move(handler);
  host_->upgrade_check = std::move(check);
  host_->close_at_once = std::move(close_at_once);
  try {
    // As a link keeps its thread, this is the number of links served at once; further connections
    // queue, up to 64. A limit of zero still gives one thread.
    const int threads = std::max(1, static_cast<int>(host_->options.safety.max_connections));
    auto* params = new Poco::Net::HTTPServerParams;
    params->setMaxThreads(threads);
    params->setMaxQueued(64);
    params->setKeepAlive(false);
    host_->pool = std::make_unique<Poco::ThreadPool>("cloudsim ws", 1, threads);
    // The server takes ownership of the factory and the params, so neither is deleted here.
    host_->server.reset(new Poco::Net::HTTPServer(new WsFactory(host_.get()), *host_->pool,
                                                  *host_->socket, params));
    host_->server->start();
  } catch (const Poco::Exception& e) {
    throw std::runtime_error("cloudsim: " + host_->what + ": " + e.displayText());
  }
}

void WebSocketFake::Stop() {
  // Only the first call does the work, so the destructor may follow an explicit Stop. A stopped
  // fake cannot be started again, as the flag is never cleared.
  if (host_->stop.exchange(true)) return;
  if (host_->server) host_->server->stopAll(true);
  // The links' threads see the flag within one poll.
  WaitForOpenLinks(0, std::chrono::milliseconds(5000));
  host_->server.reset();
  // Joined after the server is gone, so no new work can enter the pool while it waits for its
  // threads.
  if (host_->pool) host_->pool->joinAll();
}

uint16_t WebSocketFake::port() const { return host_->port; }
bool WebSocketFake::tls() const { return host_->options.tls; }

std::string WebSocketFake::Url(const std::string& host) const {
  return std::string(host_->options.tls ? "wss://" : "ws://") + host + ":" +
         std::to_string(host_->port) + host_->options.path;
}

void WebSocketFake::HoldFrames(bool hold) {
  // Changed under mu so that a thread between its check of the flag and its wait cannot miss the
  // wake-up.
  std::lock_guard<std::mutex> g(host_->mu);
  host_->held.store(hold);
  host_->cv.notify_all();
}

// No thread waits on this flag, so it needs neither the lock nor a wake-up.
void WebSocketFake::WithholdPongs(bool withhold) { host_->withhold_pongs.store(withhold); }

void WebSocketFake::Freeze(bool frozen) {
  std::lock_guard<std::mutex> g(host_->mu);
  host_->frozen.store(frozen);
  host_->cv.notify_all();
}

void WebSocketFake::PushText(const std::string& text) {
  Outgoing o;
  o.flags = WebSocket::FRAME_TEXT;
  o.data = text;
  host_->Queue(o);
}

void WebSocketFake::PushBinary(const std::string& bytes) {
  Outgoing o;
  o.flags = WebSocket::FRAME_BINARY;
  o.data = bytes;
  host_->Queue(o);
}

void WebSocketFake::PushFragments(const std::vector<std::string>& pieces) {
  // All pieces enter an outbox under one lock, so no other push can fall between them. Three
  // pieces become a text frame, a continuation and a continuation with FIN; a single piece is an
  // ordinary text message, and an empty list queues nothing.
  std::lock_guard<std::mutex> g(host_->mu);
  for (auto& [id, link] : host_->links) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      Outgoing o;
      o.flags = (i == 0 ? WebSocket::FRAME_OP_TEXT : WebSocket::FRAME_OP_CONT) |
                (i + 1 == pieces.size() ? WebSocket::FRAME_FLAG_FIN : 0);
      o.data = pieces[i];
      link.outbox.push_back(o);
    }
  }
}

void WebSocketFake::PushRawThenCut(const std::string& bytes) {
  Outgoing o;
  o.kind = Outgoing::kRawCut;
  o.data = bytes;
  host_->Queue(o);
}

void WebSocketFake::RefuseUpgrades(size_t count) {
  std::lock_guard<std::mutex> g(host_->mu);
  // Sets the count instead of adding to it, so 0 ends the refusals.
  host_->refuse_upgrades = count;
}

// The drop goes through the outbox, so frames pushed earlier are sent first and a held link stays
// open until released.
void WebSocketFake::DropLinks(bool graceful) {
  Outgoing o;
  o.kind = graceful ? Outgoing::kDropGraceful : Outgoing::kDropCut;
  host_->Queue(o);
}

std::vector<WebSocketFrame> WebSocketFake::Frames() const {
  std::lock_guard<std::mutex> g(host_->mu);
  return host_->frames;
}

// Empties the record only; the counters and open links keep their values.
void WebSocketFake::ClearFrames() {
  std::lock_guard<std::mutex> g(host_->mu);
  host_->frames.clear();
}

// For conditions given to WaitFor that rest on state outside the fake, which nothing here would
// signal.
void WebSocketFake::NotifyWaiters() {
  std::lock_guard<std::mutex> g(host_->mu);
  host_->cv.notify_all();
}

size_t WebSocketFake::Upgrades() const {
  std::lock_guard<std::mutex> g(host_->mu);
  return host_->upgrades;
}

size_t WebSocketFake::Accepted() const {
  std::lock_guard<std::mutex> g(host_->mu);
  return host_->accepted;
}

size_t WebSocketFake::OpenLinks() const {
  std::lock_guard<std::mutex> g(host_->mu);
  return host_->links.size();
}

size_t WebSocketFake::PingsAnswered() const {
  std::lock_guard<std::mutex> g(host_->mu);
  return host_->pings;
}

bool WebSocketFake::WaitFor(const std::function<bool()>& condition,
                            std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Called without mu, because conditions such as Accepted lock it themselves. A change between
    // this check and the wait can therefore go unsignalled, and the 20 ms slice limits the delay.
    // At the deadline the condition gets one last look.
    if (condition()) return true;
    std::unique_lock<std::mutex> lk(host_->mu);
    if (host_->cv.wait_until(lk, std::min(end, std::chrono::steady_clock::now() +
                                                   std::chrono::milliseconds(20))) ==
            std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= end) {
      lk.unlock();
      return condition();
    }
  }
}

// Counts every link accepted so far, including ended ones, so it also works for short-lived links.
bool WebSocketFake::WaitForLinks(size_t accepted, std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return Accepted() >= accepted; }, timeout);
}

// Waits for the exact number open now. Stop uses it with 0 to let the link threads finish.
bool WebSocketFake::WaitForOpenLinks(size_t open, std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return OpenLinks() == open; }, timeout);
}

}  // namespace cloudsim
