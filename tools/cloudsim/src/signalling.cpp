#include "cloudsim/signalling.h"

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <Poco/Buffer.h>
#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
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
#include <Poco/URI.h>

#include "net.h"

namespace cloudsim {

namespace {

using Poco::Net::WebSocket;

struct Outgoing {
  enum Kind { kFrame, kDropGraceful, kDropCut, kRawCut } kind = kFrame;
  int flags = 0;
  std::string data;
};

struct Link {
  uint64_t id = 0;
  std::deque<Outgoing> outbox;
};

std::string StringMember(const Poco::JSON::Object::Ptr& obj, const std::string& key) {
  if (obj.isNull() || !obj->has(key)) return "";
  Poco::Dynamic::Var v = obj->get(key);
  return v.isString() ? v.convert<std::string>() : "";
}

}  // namespace

std::string SignallingRegisterReply(bool success, int error_code, const std::string& seq) {
  Poco::JSON::Object obj;
  obj.set("msg_type", "CVS_MT_USER_REGIST_RSP");
  obj.set("success", success ? 1 : 0);
  obj.set("error_code", error_code);
  obj.set("seq", seq);
  std::ostringstream out;
  obj.stringify(out);
  return out.str();
}

struct SignallingServer::Impl {
  SignallingOptions options;
  CertFiles cert;
  std::unique_ptr<Poco::Net::HTTPServer> server;
  uint16_t port = 0;
  std::atomic<bool> stop{false};
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::vector<SignallingFrame> frames;
  std::vector<SignallingRequest> requests;
  std::map<uint64_t, Link> links;
  uint64_t next_id = 1;
  size_t accepted = 0;
  size_t pings = 0;
  std::set<std::string> tokens;
  std::function<bool(const std::string&)> token_check;
  std::deque<RegistrationStep> steps;
  std::map<std::string, std::string> replies;
  bool close_after_unreg = false;

  void Record(uint64_t id, bool from_client, int flags, const std::string& payload) {
    std::lock_guard<std::mutex> g(mu);
    SignallingFrame f;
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

  bool TokenKnown(const std::string& token) {
    std::function<bool(const std::string&)> check;
    {
      std::lock_guard<std::mutex> g(mu);
      if (token.empty()) return false;
      if (tokens.count(token) != 0) return true;
      check = token_check;
    }
    if (options.accounts && options.accounts->UserOfToken(token)) return true;
    return check && check(token);
  }

  // False when the link is to be closed.
  bool OnMessage(WebSocket& ws, uint64_t id, bool binary, const std::string& text) {
    SignallingRequest req;
    req.connection_id = id;
    req.binary = binary;
    req.text = text;
    try {
      Poco::JSON::Parser parser;
      Poco::Dynamic::Var parsed = parser.parse(text);
      Poco::JSON::Object::Ptr obj = parsed.extract<Poco::JSON::Object::Ptr>();
      req.msg_type = StringMember(obj, "msg_type");
      req.token = StringMember(obj, "token");
      req.seq = StringMember(obj, "seq");
    } catch (const std::exception&) {
      // Recorded as is; a test looks at the text.
    }
    {
      std::lock_guard<std::mutex> g(mu);
      requests.push_back(req);
      cv.notify_all();
    }
    const int kText = WebSocket::FRAME_TEXT;
    if (req.msg_type == "MT_CVS_USER_REGIST_REQ") {
      RegistrationStep step;
      {
        std::lock_guard<std::mutex> g(mu);
        if (!steps.empty()) {
          step = steps.front();
          steps.pop_front();
        }
      }
      switch (step.kind) {
        case RegistrationStep::kByToken: {
          const bool ok = TokenKnown(req.token);
          Send(ws, id, SignallingRegisterReply(ok, ok ? 0 : 30311, req.seq), kText);
          return true;
        }
        case RegistrationStep::kAccept:
          Send(ws, id, SignallingRegisterReply(true, 0, req.seq), kText);
          return true;
        case RegistrationStep::kRefuse:
          Send(ws, id, SignallingRegisterReply(false, step.error_code, req.seq), kText);
          return true;
        case RegistrationStep::kSilence:
          return true;
        case RegistrationStep::kClose:
          return false;
        case RegistrationStep::kCutJson: {
          const std::string whole = SignallingRegisterReply(true, 0, req.seq);
          Send(ws, id, whole.substr(0, whole.size() / 2), kText);
          return true;
        }
        case RegistrationStep::kUnknownType:
          Send(ws, id, "{\"msg_type\":\"CVS_MT_NOT_A_TYPE\",\"success\":1,\"error_code\":0}", kText);
          return true;
        case RegistrationStep::kBinary:
          Send(ws, id, SignallingRegisterReply(true, 0, req.seq), WebSocket::FRAME_BINARY);
          return true;
      }
      return true;
    }
    std::string reply;
    bool have = false;
    bool close = false;
    {
      std::lock_guard<std::mutex> g(mu);
      auto it = replies.find(req.msg_type);
      if (it != replies.end()) {
        reply = it->second;
        have = true;
      }
      close = close_after_unreg && req.msg_type == "MT_CVS_USER_UNREG_REQ";
    }
    if (!have && req.msg_type == "MT_CVS_USER_UNREG_REQ") {
      Poco::JSON::Object obj;
      obj.set("msg_type", "CVS_MT_USER_UNREG_RSP");
      obj.set("success", 1);
      obj.set("error_code", 0);
      obj.set("seq", req.seq);
      std::ostringstream out;
      obj.stringify(out);
      reply = out.str();
      have = true;
    }
    if (have) Send(ws, id, reply, kText);
    if (close) {
      ws.shutdown();
      Record(id, false, WebSocket::FRAME_FLAG_FIN | WebSocket::FRAME_OP_CLOSE, "");
      return false;
    }
    return true;
  }

  bool Expired() const {
    const auto lifetime = options.safety.lifetime;
    return lifetime.count() > 0 && std::chrono::steady_clock::now() - started > lifetime;
  }

  void Serve(WebSocket& ws) {
    detail::BlockSigpipeInThisThread();
    uint64_t id;
    {
      std::lock_guard<std::mutex> g(mu);
      id = next_id++;
      links[id].id = id;
      ++accepted;
      cv.notify_all();
    }
    std::string message;
    bool message_binary = false;
    auto last_rx = std::chrono::steady_clock::now();
    Poco::Buffer<char> buf(0);
    try {
      for (;;) {
        if (stop.load() || Expired()) break;
        std::deque<Outgoing> out;
        {
          std::lock_guard<std::mutex> g(mu);
          out.swap(links[id].outbox);
        }
        bool end = false;
        for (Outgoing& o : out) {
          if (o.kind == Outgoing::kDropGraceful) {
            ws.shutdown();
            Record(id, false, WebSocket::FRAME_FLAG_FIN | WebSocket::FRAME_OP_CLOSE, "");
            end = true;
            break;
          }
          if (o.kind == Outgoing::kRawCut) {
            Record(id, false, 0, o.data);
            ws.sendBytes(o.data.data(), static_cast<int>(o.data.size()));
            ::shutdown(ws.impl()->sockfd(), SHUT_RDWR);
            end = true;
            break;
          }
          if (o.kind == Outgoing::kDropCut) {
            ::shutdown(ws.impl()->sockfd(), SHUT_RDWR);
            end = true;
            break;
          }
          Send(ws, id, o.data, o.flags);
        }
        if (end) break;
        if (ws.available() <= 0 &&
            !ws.poll(Poco::Timespan(0, 10000), Poco::Net::Socket::SELECT_READ | Poco::Net::Socket::SELECT_ERROR)) {
          if (std::chrono::steady_clock::now() - last_rx > options.safety.idle_timeout) break;
          continue;
        }
        int flags = 0;
        buf.resize(0);
        const int n = ws.receiveFrame(buf, flags);
        if (n <= 0 && flags == 0) break;  // the peer closed
        last_rx = std::chrono::steady_clock::now();
        const std::string payload(buf.begin(), static_cast<size_t>(n > 0 ? n : 0));
        Record(id, true, flags, payload);
        const int op = flags & WebSocket::FRAME_OP_BITMASK;
        if (op == WebSocket::FRAME_OP_PING) {
          if (!options.answer_pings) continue;
          {
            std::lock_guard<std::mutex> g(mu);
            ++pings;
            cv.notify_all();
          }
          Send(ws, id, payload, WebSocket::FRAME_FLAG_FIN | WebSocket::FRAME_OP_PONG);
          continue;
        }
        if (op == WebSocket::FRAME_OP_CLOSE) {
          ws.shutdown();
          break;
        }
        if (op == WebSocket::FRAME_OP_PONG) continue;
        if (op == WebSocket::FRAME_OP_TEXT || op == WebSocket::FRAME_OP_BINARY) {
          message = payload;
          message_binary = op == WebSocket::FRAME_OP_BINARY;
        } else {
          message += payload;
        }
        if ((flags & WebSocket::FRAME_FLAG_FIN) != 0) {
          const std::string whole = std::move(message);
          message.clear();
          if (!OnMessage(ws, id, message_binary, whole)) {
            ::shutdown(ws.impl()->sockfd(), SHUT_RDWR);
            break;
          }
        }
      }
    } catch (const Poco::Exception&) {
      // A broken link ends like a closed one.
    } catch (const std::exception&) {
    }
    std::lock_guard<std::mutex> g(mu);
    links.erase(id);
    cv.notify_all();
  }

  void Queue(Outgoing o) {
    std::lock_guard<std::mutex> g(mu);
    for (auto& [id, link] : links) link.outbox.push_back(o);
  }
};

namespace {

class WsHandler : public Poco::Net::HTTPRequestHandler {
 public:
  explicit WsHandler(SignallingServer::Impl* impl) : impl_(impl) {}
  void handleRequest(Poco::Net::HTTPServerRequest& request,
                     Poco::Net::HTTPServerResponse& response) override {
    const std::string path = Poco::URI(request.getURI()).getPath();
    if (path != impl_->options.path) {
      response.setStatus(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
      response.setContentLength(0);
      response.send();
      return;
    }
    try {
      WebSocket ws(request, response);
      ws.setMaxPayloadSize(4 * 1024 * 1024);
      impl_->Serve(ws);
    } catch (const Poco::Exception&) {
      if (!response.sent()) {
        response.setStatus(Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
        response.setContentLength(0);
        response.send();
      }
    }
  }

 private:
  SignallingServer::Impl* impl_;
};

class WsFactory : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  explicit WsFactory(SignallingServer::Impl* impl) : impl_(impl) {}
  Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
    return new WsHandler(impl_);
  }

 private:
  SignallingServer::Impl* impl_;
};

}  // namespace

SignallingServer::SignallingServer(TestCa* ca, SignallingOptions options) : impl_(new Impl) {
  impl_->options = options;
  try {
    Poco::Net::SocketAddress addr("127.0.0.1", 0);
    std::unique_ptr<Poco::Net::ServerSocket> socket;
    if (options.tls) {
      if (ca == nullptr) throw std::runtime_error("cloudsim: signalling over TLS needs the test CA");
      impl_->cert = ca->Issue(options.cert);
      Poco::Net::Context::Ptr context =
          detail::MakeServerContext(impl_->cert, TlsVersion::kTls1_2, TlsVersion::kTls1_3, nullptr);
      socket.reset(new Poco::Net::SecureServerSocket(addr, 64, context));
    } else {
      socket.reset(new Poco::Net::ServerSocket(addr, 64));
    }
    impl_->port = socket->address().port();
    auto* params = new Poco::Net::HTTPServerParams;
    params->setMaxThreads(static_cast<int>(options.safety.max_connections));
    params->setMaxQueued(64);
    params->setKeepAlive(false);
    impl_->server.reset(new Poco::Net::HTTPServer(new WsFactory(impl_.get()), *socket, params));
    impl_->server->start();
  } catch (const Poco::Exception& e) {
    throw std::runtime_error("cloudsim: signalling server: " + e.displayText());
  }
}

SignallingServer::~SignallingServer() { Stop(); }

void SignallingServer::Stop() {
  if (impl_->stop.exchange(true)) return;
  if (impl_->server) impl_->server->stopAll(true);
  // The links' threads see the flag within one poll.
  WaitForOpenLinks(0, std::chrono::milliseconds(5000));
  impl_->server.reset();
}

uint16_t SignallingServer::port() const { return impl_->port; }
bool SignallingServer::tls() const { return impl_->options.tls; }

std::string SignallingServer::Url(const std::string& host) const {
  return std::string(impl_->options.tls ? "wss://" : "ws://") + host + ":" +
         std::to_string(impl_->port) + impl_->options.path;
}

void SignallingServer::AcceptToken(const std::string& token) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->tokens.insert(token);
}

void SignallingServer::SetTokenCheck(std::function<bool(const std::string&)> check) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->token_check = std::move(check);
}

void SignallingServer::ScriptRegistrations(std::vector<RegistrationStep> steps) {
  std::lock_guard<std::mutex> g(impl_->mu);
  for (const RegistrationStep& s : steps) impl_->steps.push_back(s);
}

void SignallingServer::SetReply(const std::string& request_type, std::string reply_text) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->replies[request_type] = std::move(reply_text);
}

void SignallingServer::CloseAfterUnregistration(bool close) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->close_after_unreg = close;
}

void SignallingServer::PushText(const std::string& text) {
  Outgoing o;
  o.flags = WebSocket::FRAME_TEXT;
  o.data = text;
  impl_->Queue(o);
}

void SignallingServer::PushBinary(const std::string& bytes) {
  Outgoing o;
  o.flags = WebSocket::FRAME_BINARY;
  o.data = bytes;
  impl_->Queue(o);
}

void SignallingServer::PushFragments(const std::vector<std::string>& pieces) {
  std::lock_guard<std::mutex> g(impl_->mu);
  for (auto& [id, link] : impl_->links) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      Outgoing o;
      o.flags = (i == 0 ? WebSocket::FRAME_OP_TEXT : WebSocket::FRAME_OP_CONT) |
                (i + 1 == pieces.size() ? WebSocket::FRAME_FLAG_FIN : 0);
      o.data = pieces[i];
      link.outbox.push_back(o);
    }
  }
}

void SignallingServer::PushRawThenCut(const std::string& bytes) {
  Outgoing o;
  o.kind = Outgoing::kRawCut;
  o.data = bytes;
  impl_->Queue(o);
}

void SignallingServer::DropLinks(bool graceful) {
  Outgoing o;
  o.kind = graceful ? Outgoing::kDropGraceful : Outgoing::kDropCut;
  impl_->Queue(o);
}

std::vector<SignallingFrame> SignallingServer::Frames() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->frames;
}

std::vector<SignallingRequest> SignallingServer::Requests() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->requests;
}

std::vector<SignallingRequest> SignallingServer::Requests(const std::string& msg_type) const {
  std::vector<SignallingRequest> out;
  for (const SignallingRequest& r : Requests())
    if (r.msg_type == msg_type) out.push_back(r);
  return out;
}

size_t SignallingServer::Accepted() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->accepted;
}

size_t SignallingServer::OpenLinks() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->links.size();
}

size_t SignallingServer::PingsAnswered() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->pings;
}

void SignallingServer::ClearRecords() {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->frames.clear();
  impl_->requests.clear();
}

bool SignallingServer::WaitFor(const std::function<bool()>& condition,
                               std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    std::unique_lock<std::mutex> lk(impl_->mu);
    if (impl_->cv.wait_until(lk, std::min(end, std::chrono::steady_clock::now() +
                                                   std::chrono::milliseconds(20))) ==
            std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= end) {
      lk.unlock();
      return condition();
    }
  }
}

bool SignallingServer::WaitForRequests(const std::string& msg_type, size_t count,
                                       std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return Requests(msg_type).size() >= count; }, timeout);
}

bool SignallingServer::WaitForLinks(size_t accepted, std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return Accepted() >= accepted; }, timeout);
}

bool SignallingServer::WaitForOpenLinks(size_t open, std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return OpenLinks() == open; }, timeout);
}

}  // namespace cloudsim
