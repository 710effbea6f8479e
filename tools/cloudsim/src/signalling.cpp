#include "cloudsim/signalling.h"

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include "fake_util.h"

namespace cloudsim {

namespace {

WebSocketFakeOptions HostOptions(const SignallingOptions& o) {
  WebSocketFakeOptions h;
  h.tls = o.tls;
  h.cert = o.cert;
  h.path = o.path;
  h.answer_pings = o.answer_pings;
  h.hold_upgrades = o.hold_upgrades;
  h.safety = o.safety;
  return h;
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
  explicit Impl(const SignallingOptions& o) : options(o) {}
  SignallingOptions options;

  mutable std::mutex mu;
  std::vector<SignallingRequest> requests;
  std::set<std::string> tokens;
  std::function<bool(const std::string&)> token_check;
  std::deque<RegistrationStep> steps;
  std::map<std::string, std::string> replies;
  std::map<std::string, RequestHandler> handlers;
  bool close_after_unreg = false;
  std::function<void()> notify;  // wakes the fake's waits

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

  void Register(WebSocketLink& link, const SignallingRequest& req) {
    RegistrationStep step;
    detail::TakeFront(mu, &steps, &step);
    switch (step.kind) {
      case RegistrationStep::kByToken: {
        const bool ok = TokenKnown(req.token);
        link.SendText(SignallingRegisterReply(ok, ok ? 0 : 30311, req.seq));
        return;
      }
      case RegistrationStep::kAccept:
        link.SendText(SignallingRegisterReply(true, 0, req.seq));
        return;
      case RegistrationStep::kRefuse:
        link.SendText(SignallingRegisterReply(false, step.error_code, req.seq));
        return;
      case RegistrationStep::kSilence:
        return;
      case RegistrationStep::kClose:
        link.Cut();
        return;
      case RegistrationStep::kCutJson: {
        const std::string whole = SignallingRegisterReply(true, 0, req.seq);
        link.SendText(whole.substr(0, whole.size() / 2));
        return;
      }
      case RegistrationStep::kUnknownType:
        link.SendText("{\"msg_type\":\"CVS_MT_NOT_A_TYPE\",\"success\":1,\"error_code\":0}");
        return;
      case RegistrationStep::kBinary:
        link.SendBinary(SignallingRegisterReply(true, 0, req.seq));
        return;
    }
  }

  void OnMessage(WebSocketLink& link, bool binary, const std::string& text) {
    SignallingRequest req;
    req.connection_id = link.id();
    req.binary = binary;
    req.text = text;
    try {
      Poco::JSON::Parser parser;
      Poco::Dynamic::Var parsed = parser.parse(text);
      Poco::JSON::Object::Ptr obj = parsed.extract<Poco::JSON::Object::Ptr>();
      req.msg_type = detail::JsonStringMember(obj, "msg_type");
      req.token = detail::JsonStringMember(obj, "token");
      req.seq = detail::JsonStringMember(obj, "seq");
    } catch (const std::exception&) {
      // Recorded as is; a test looks at the text.
    }
    {
      std::lock_guard<std::mutex> g(mu);
      requests.push_back(req);
    }
    notify();
    if (req.msg_type == "MT_CVS_USER_REGIST_REQ") {
      Register(link, req);
      return;
    }
    RequestHandler handler;
    {
      std::lock_guard<std::mutex> g(mu);
      auto it = handlers.find(req.msg_type);
      if (it != handlers.end()) handler = it->second;
    }
    if (handler) {
      handler(link, req);
      return;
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
    if (have) link.SendText(reply);
    if (close) link.Close();
  }
};

SignallingServer::SignallingServer(TestCa* ca, SignallingOptions options)
    : WebSocketFake(ca, HostOptions(options), "signalling server"), impl_(new Impl(options)) {
  impl_->notify = [this] { NotifyWaiters(); };
  Start([this](WebSocketLink& link, bool binary, const std::string& text) {
    impl_->OnMessage(link, binary, text);
  });
}

SignallingServer::~SignallingServer() { Stop(); }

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

void SignallingServer::SetHandler(const std::string& request_type, RequestHandler handler) {
  std::lock_guard<std::mutex> g(impl_->mu);
  if (handler) {
    impl_->handlers[request_type] = std::move(handler);
  } else {
    impl_->handlers.erase(request_type);
  }
}

void SignallingServer::CloseAfterUnregistration(bool close) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->close_after_unreg = close;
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

void SignallingServer::ClearRecords() {
  ClearFrames();
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->requests.clear();
}

bool SignallingServer::WaitForRequests(const std::string& msg_type, size_t count,
                                       std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return Requests(msg_type).size() >= count; }, timeout);
}

}  // namespace cloudsim
