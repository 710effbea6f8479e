#include "cloudsim/media_signalling.h"

#include <deque>
#include <mutex>
#include <sstream>

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include "fake_util.h"

namespace cloudsim {

namespace {

MediaMessage Parse(uint64_t id, bool binary, const std::string& text) {
  MediaMessage m;
  m.connection_id = id;
  m.binary = binary;
  m.text = text;
  try {
    Poco::JSON::Parser parser;
    Poco::Dynamic::Var parsed = parser.parse(text);
    if (parsed.type() == typeid(Poco::JSON::Object::Ptr)) {
      Poco::JSON::Object::Ptr obj = parsed.extract<Poco::JSON::Object::Ptr>();
      m.object = true;
      m.topic = detail::JsonStringMember(obj, "topic");
      m.message_type = detail::JsonStringMember(obj, "messageType");
      m.request_id = detail::JsonStringMember(obj, "requestId");
    }
  } catch (const std::exception&) {
    // Recorded as is; a test looks at the text.
  }
  m.is_register = !binary && m.object && m.message_type == "register";
  return m;
}

WebSocketFakeOptions HostOptions(const MediaSignallingOptions& o) {
  WebSocketFakeOptions h;
  h.tls = o.tls;
  h.cert = o.cert;
  h.path = o.path;
  h.any_path = true;
  h.max_payload = o.max_payload;
  h.hold_upgrades = o.hold_upgrades;
  h.safety = o.safety;
  return h;
}

}  // namespace

struct MediaSignallingServer::Impl {
  mutable std::mutex mu;
  std::vector<MediaMessage> messages;
  std::deque<MediaRegisterStep> steps;
  MessageHandler handler;
  uint64_t replies = 0;
  std::function<void()> notify;  // wakes the fake's waits

  std::string Reply(const std::string& topic, const MediaMessage& req,
                    const Poco::Dynamic::Var& code, const std::string& text) {
    uint64_t n;
    {
      std::lock_guard<std::mutex> g(mu);
      n = ++replies;
    }
    Poco::JSON::Object obj;
    obj.set("messageId", "cloudsim-" + std::to_string(n));
    obj.set("messageType", "register");
    obj.set("requestId", req.request_id);
    obj.set("response", true);
    obj.set("responseCode", code);
    obj.set("responseMsg", text);
    obj.set("topic", topic);
    std::ostringstream out;
    obj.stringify(out);
    return out.str();
  }

  void Register(WebSocketLink& link, const MediaMessage& req) {
    MediaRegisterStep step;
    detail::TakeFront(mu, &steps, &step);
    switch (step.kind) {
      case MediaRegisterStep::kAccept:
        link.SendText(Reply(req.topic, req, 200, "success"));
        return;
      case MediaRegisterStep::kRefuse:
        link.SendText(Reply(req.topic, req, step.code, "refused"));
        return;
      case MediaRegisterStep::kTextCode:
        link.SendText(Reply(req.topic, req, std::string("200"), "success"));
        return;
      case MediaRegisterStep::kSilence:
        return;
      case MediaRegisterStep::kClose:
        link.Close();
        return;
      case MediaRegisterStep::kBinary:
        link.SendBinary(Reply(req.topic, req, 200, "success"));
        return;
      case MediaRegisterStep::kCut: {
        const std::string whole = Reply(req.topic, req, 200, "success");
        link.SendText(whole.substr(0, whole.size() / 2));
        return;
      }
      case MediaRegisterStep::kOtherTopic:
        link.SendText(Reply(step.topic, req, 200, "success"));
        return;
    }
  }

  void OnMessage(WebSocketLink& link, bool binary, const std::string& text) {
    const MediaMessage m = Parse(link.id(), binary, text);
    MessageHandler h;
    {
      std::lock_guard<std::mutex> g(mu);
      messages.push_back(m);
      h = handler;
    }
    notify();
    if (m.is_register) {
      Register(link, m);
    } else if (h) {
      h(link, m);
    }
  }
};

MediaSignallingServer::MediaSignallingServer(TestCa* ca, MediaSignallingOptions options)
    : WebSocketFake(ca, HostOptions(options), "media signalling server"), impl_(new Impl) {
  impl_->notify = [this] { NotifyWaiters(); };
  Start([this](WebSocketLink& link, bool binary, const std::string& text) {
    impl_->OnMessage(link, binary, text);
  });
}

MediaSignallingServer::~MediaSignallingServer() { Stop(); }

void MediaSignallingServer::ScriptRegisters(std::vector<MediaRegisterStep> steps) {
  std::lock_guard<std::mutex> g(impl_->mu);
  for (const MediaRegisterStep& s : steps) impl_->steps.push_back(s);
}

void MediaSignallingServer::RefuseRegisters(size_t count, int code) {
  MediaRegisterStep refuse;
  refuse.kind = MediaRegisterStep::kRefuse;
  refuse.code = code;
  ScriptRegisters(std::vector<MediaRegisterStep>(count, refuse));
}

void MediaSignallingServer::SetMessageHandler(MessageHandler handler) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->handler = std::move(handler);
}

std::vector<MediaMessage> MediaSignallingServer::Messages() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->messages;
}

std::vector<MediaMessage> MediaSignallingServer::Registers() const {
  std::vector<MediaMessage> out;
  for (const MediaMessage& m : Messages())
    if (m.is_register) out.push_back(m);
  return out;
}

void MediaSignallingServer::ClearRecords() {
  ClearFrames();
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->messages.clear();
}

bool MediaSignallingServer::WaitForMessages(size_t count, std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return Messages().size() >= count; }, timeout);
}

bool MediaSignallingServer::WaitForRegisters(size_t count, std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return Registers().size() >= count; }, timeout);
}

}  // namespace cloudsim
