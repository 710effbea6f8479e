#include "cloudsim/meeting_signalling.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "fake_util.h"

namespace cloudsim {

namespace {

using Poco::JSON::Object;

// One row a message type the fake answers; the engine below reads no type
// of its own. Rows for more types come with SetReply.
struct ControlRow {
  const char* message_type;
  const char* data_json;
};
constexpr ControlRow kControlRows[] = {
    {"askmute", "{}"},
    {"mute", "{}"},
    {"vmute", "{}"},
    {"meetinginfo", R"({"appointmentId":1001,"meetingTitle":"Demo meeting"})"},
    {"hangupall", "{}"},
    {"hangup", "{}"},
    {"masteronlinenotify", "{}"},
    {"memberprivilegeupdate", "{}"},
    {"appointmentprivilegeupdate", "{}"},
    {"appointmentmastertransfer", "{}"},
    {"appointmentmasterset", "{}"},
    {"appointmentmasterrecycle", "{}"},
    {"appointmentlockupdate", "{}"},
    {"permissioncheck", "{}"},
    {"permissionapply", "{}"},
    {"getclientconfig", "{}"},
    {"getswitchconfig", "{}"},
    // No server: none is served here (a demo names its own with SetReply).
    {"geticeserverlist", R"({"iceServerList":[]})"},
    {"chat", "{}"},
};
constexpr char kRegister[] = "register";
constexpr char kKeepalive[] = "info";
constexpr char kMemberList[] = "memberlist";
constexpr int kEventConnectSnapshot = 22;

Object::Ptr ParseMeetingObject(const std::string& json, const char* what) {
  try {
    Poco::Dynamic::Var v = Poco::JSON::Parser().parse(json);
    if (v.type() == typeid(Object::Ptr)) return v.extract<Object::Ptr>();
  } catch (const Poco::Exception&) {
  }
  throw std::invalid_argument(std::string("cloudsim: meeting signalling ") + what +
                              " is no JSON object: " + json);
}

Poco::JSON::Array::Ptr ParseMeetingArray(const std::string& json) {
  try {
    Poco::Dynamic::Var v = Poco::JSON::Parser().parse(json);
    if (v.type() == typeid(Poco::JSON::Array::Ptr)) return v.extract<Poco::JSON::Array::Ptr>();
  } catch (const Poco::Exception&) {
  }
  throw std::invalid_argument("cloudsim: meeting signalling member list is no JSON array: " + json);
}

std::string MeetingJsonText(const Object& obj) {
  std::ostringstream out;
  obj.stringify(out);
  return out.str();
}

// *obj is the parsed object, null when the text holds none.
MeetingMessage ParseMeetingMessage(uint64_t id, bool binary, const std::string& text,
                                   Object::Ptr* out) {
  MeetingMessage m;
  m.connection_id = id;
  m.binary = binary;
  m.text = text;
  try {
    Poco::Dynamic::Var parsed = Poco::JSON::Parser().parse(text);
    if (parsed.type() != typeid(Object::Ptr)) return m;
    Object::Ptr obj = parsed.extract<Object::Ptr>();
    *out = obj;
    m.object = true;
    m.message_id = detail::JsonStringMember(obj, "messageId");
    m.request_id = detail::JsonStringMember(obj, "requestId");
    m.topic = detail::JsonStringMember(obj, "topic");
    m.message_type = detail::JsonStringMember(obj, "messageType");
    m.bare = !obj->has("messageType");
    if (obj->has("response")) {
      Poco::Dynamic::Var r = obj->get("response");
      m.response = r.type() == typeid(bool) && r.extract<bool>();
    }
    if (obj->has("responseCode") && obj->get("responseCode").isInteger())
      m.response_code = obj->get("responseCode").convert<int>();
    Object::Ptr body = obj->getObject("body");
    if (!body.isNull()) {
      m.body_json = MeetingJsonText(*body);
      m.token = detail::JsonStringMember(body, "token");
      m.body_type = detail::JsonStringMember(body, "type");
      if (body->has("eventId") && body->get("eventId").isInteger())
        m.event_id = body->get("eventId").convert<int64_t>();
    }
  } catch (const std::exception&) {
    // Recorded as is; a test looks at the text.
  }
  return m;
}

WebSocketFakeOptions MeetingHostOptions(const MeetingSignallingOptions& o) {
  WebSocketFakeOptions h;
  h.tls = o.tls;
  h.cert = o.cert;
  h.path = o.path;
  h.safety = o.safety;
  return h;
}

}  // namespace

struct MeetingSignallingServer::Impl {
  explicit Impl(const MeetingSignallingOptions& o)
      : clock(o.safety.clock_ms ? o.safety.clock_ms : ClockMs(SteadyClockMs)),
        tokens(o.tokens.begin(), o.tokens.end()),
        member_list(ParseMeetingArray(o.member_list_json)) {
    for (const ControlRow& row : kControlRows)
      rows[row.message_type] = ParseMeetingObject(row.data_json, "data");
    rows[kKeepalive] = new Object;
  }

  const ClockMs clock;
  mutable std::mutex mu;
  std::set<std::string> tokens;
  std::set<std::string> revoked;
  std::map<std::string, Object::Ptr> rows;
  std::map<std::string, std::deque<MeetingReplyStep>> scripts;
  Poco::JSON::Array::Ptr member_list;
  std::vector<MeetingMessage> messages;
  uint64_t sent = 0;
  uint64_t refuse_until_ms = 0;
  size_t refused = 0;
  uint64_t storm_until_ms = 0;
  size_t stormed = 0;
  std::function<void()> notify;  // wakes the fake's waits
  MeetingSignallingServer::Answerer answerer;
  MeetingSignallingServer::BareFrameHandler bare_handler;

  std::string NextId(const char* prefix) {
    std::lock_guard<std::mutex> g(mu);
    return prefix + std::to_string(++sent);
  }

  // An envelope from the service, with its id, times and sender.
  Object Envelope() {
    Object obj;
    obj.set("messageId", NextId("cloudsim-"));
    const uint64_t now = clock();
    obj.set("bornTime", now);
    obj.set("arriveTime", now);
    Object::Ptr from = new Object;
    from->set("sessionId", "system");
    obj.set("from", from);
    return obj;
  }

  // The reply to a registration, by its token.
  MeetingReplyStep RegisterStep(const MeetingMessage& m) {
    MeetingReplyStep step;
    std::lock_guard<std::mutex> g(mu);
    if (tokens.count(m.token) == 0 || revoked.count(m.token) != 0) {
      step.code = kTokenInvalid;
      step.msg = "meeting token invalid";
    }
    return step;
  }

  // The data of a type's reply; null for a type without a row.
  Object::Ptr RowData(const std::string& type) {
    std::lock_guard<std::mutex> g(mu);
    if (type == kRegister) return new Object;
    if (type == kMemberList) {
      Object::Ptr body = new Object;
      body->set("eventId", kEventConnectSnapshot);
      body->set("memberList", member_list);
      body->set("roomList", Poco::JSON::Array::Ptr(new Poco::JSON::Array));
      Object::Ptr data = new Object;
      data->set("type", kMemberList);
      data->set("body", body);
      return data;
    }
    auto it = rows.find(type);
    return it == rows.end() ? Object::Ptr() : it->second;
  }

  void Answer(WebSocketLink& link, const MeetingMessage& m, const Object::Ptr& request) {
    MeetingReplyStep step;
    bool scripted = false;
    {
      std::lock_guard<std::mutex> g(mu);
      auto it = scripts.find(m.message_type);
      if (it != scripts.end() && !it->second.empty()) {
        step = it->second.front();
        it->second.pop_front();
        scripted = true;
      }
    }
    Object::Ptr data = RowData(m.message_type);
    std::function<void()> after;
    MeetingSignallingServer::Answerer answer;
    {
      std::lock_guard<std::mutex> g(mu);
      answer = answerer;
    }
    if (!scripted && answer) {
      Object::Ptr from = request->getObject("from");
      scripted = answer(m, from.isNull() ? "" : detail::JsonStringMember(from, "sessionId"), &step,
                        &after);
    }
    if (!scripted) {
      if (m.message_type == kRegister) {
        step = RegisterStep(m);
      } else if (data.isNull()) {
        step.code = kUnknownType;
        step.msg = "unknown messageType";
      }
    }
    switch (step.kind) {
      case MeetingReplyStep::kSilence:
        return;
      case MeetingReplyStep::kClose:
        link.Close();
        return;
      case MeetingReplyStep::kCut:
        link.Cut();
        return;
      case MeetingReplyStep::kReply:
        break;
    }
    Object reply = Envelope();
    reply.set("requestId", m.request_id);
    reply.set("topic", m.topic);
    reply.set("messageType", m.message_type);
    reply.set("response", step.response);
    reply.set("responseCode", step.code);
    reply.set("responseMsg", step.msg);
    Object::Ptr to = request->getObject("from");
    reply.set("to", to.isNull() ? Object::Ptr(new Object) : to);
    if (!step.data_json.empty()) data = ParseMeetingObject(step.data_json, "scripted data");
    reply.set("data", data.isNull() ? Object::Ptr(new Object) : data);
    link.SendText(MeetingJsonText(reply));
    if (after) after();
  }

  void OnMessage(WebSocketLink& link, bool binary, const std::string& text) {
    Object::Ptr request;
    const MeetingMessage m = ParseMeetingMessage(link.id(), binary, text, &request);
    {
      std::lock_guard<std::mutex> g(mu);
      messages.push_back(m);
    }
    notify();
    if (m.object && m.bare) {
      MeetingSignallingServer::BareFrameHandler handler;
      {
        std::lock_guard<std::mutex> g(mu);
        handler = bare_handler;
      }
      if (handler) handler(m);
    }
    if (binary || request.isNull() || m.bare || m.response) return;
    Answer(link, m, request);
  }

  // 503 while a refusal lasts.
  int CheckUpgrade() {
    const uint64_t now = clock();
    std::lock_guard<std::mutex> g(mu);
    if (now >= refuse_until_ms) return 0;
    ++refused;
    return 503;
  }

  // True while a storm lasts.
  bool CloseAtOnce() {
    const uint64_t now = clock();
    std::lock_guard<std::mutex> g(mu);
    if (now >= storm_until_ms) return false;
    ++stormed;
    return true;
  }
};

MeetingSignallingServer::MeetingSignallingServer(TestCa* ca, MeetingSignallingOptions options)
    : WebSocketFake(ca, MeetingHostOptions(options), "meeting signalling server"),
      impl_(new Impl(options)) {
  impl_->notify = [this] { NotifyWaiters(); };
  Start([this](WebSocketLink& link, bool binary,
               const std::string& text) { impl_->OnMessage(link, binary, text); },
        [this] { return impl_->CheckUpgrade(); }, [this] { return impl_->CloseAtOnce(); });
}

MeetingSignallingServer::~MeetingSignallingServer() { Stop(); }

void MeetingSignallingServer::AcceptToken(const std::string& token) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->tokens.insert(token);
  impl_->revoked.erase(token);
}

void MeetingSignallingServer::RevokeToken(const std::string& token) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->revoked.insert(token);
}

void MeetingSignallingServer::SetReply(const std::string& message_type,
                                       const std::string& data_json) {
  Object::Ptr data = ParseMeetingObject(data_json, "data");
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->rows[message_type] = data;
}

void MeetingSignallingServer::ScriptReplies(const std::string& message_type,
                                            std::vector<MeetingReplyStep> steps) {
  for (const MeetingReplyStep& s : steps)
    if (!s.data_json.empty()) ParseMeetingObject(s.data_json, "scripted data");
  std::lock_guard<std::mutex> g(impl_->mu);
  for (MeetingReplyStep& s : steps) impl_->scripts[message_type].push_back(std::move(s));
}

void MeetingSignallingServer::SetMemberList(const std::string& json_array) {
  Poco::JSON::Array::Ptr list = ParseMeetingArray(json_array);
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->member_list = list;
}

void MeetingSignallingServer::AddMembers(const std::string& json_array) {
  Poco::JSON::Array::Ptr more = ParseMeetingArray(json_array);
  std::lock_guard<std::mutex> g(impl_->mu);
  if (impl_->member_list.isNull()) impl_->member_list = new Poco::JSON::Array;
  for (size_t i = 0; i < more->size(); ++i) impl_->member_list->add(more->get(i));
}

void MeetingSignallingServer::PushEvent(int event_id, const std::string& member_uuid,
                                        const std::string& body_json) {
  Object::Ptr body = ParseMeetingObject(body_json, "event body");
  body->set("eventId", event_id);
  body->set("memberUUID", member_uuid);
  Object::Ptr data = new Object;
  data->set("type", "event");
  data->set("body", body);
  Object event = impl_->Envelope();
  event.set("topic", "meeting_status");
  event.set("data", data);
  PushText(MeetingJsonText(event));
}

void MeetingSignallingServer::PushSummaryEvent(const std::string& session_id,
                                               const std::string& body_json) {
  Object::Ptr body = ParseMeetingObject(body_json, "summary body");
  body->set("sessionId", session_id);
  Object::Ptr data = new Object;
  data->set("type", "summary");
  data->set("body", body);
  Object event = impl_->Envelope();
  event.set("topic", "meeting_status");
  event.set("data", data);
  PushText(MeetingJsonText(event));
}

std::string MeetingSignallingServer::PushRequest(const std::string& message_type,
                                                 const std::string& data_json) {
  Object::Ptr data = ParseMeetingObject(data_json, "request data");
  Object request = impl_->Envelope();
  const std::string id = impl_->NextId("cloudsim-request-");
  request.set("requestId", id);
  request.set("topic", "meeting_control");
  request.set("messageType", message_type);
  request.set("response", false);
  request.set("data", data);
  PushText(MeetingJsonText(request));
  return id;
}

void MeetingSignallingServer::RefuseConnectionsFor(std::chrono::milliseconds duration) {
  const uint64_t now = impl_->clock();
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->refuse_until_ms = now + static_cast<uint64_t>(duration.count() > 0 ? duration.count() : 0);
}

size_t MeetingSignallingServer::Refused() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->refused;
}

void MeetingSignallingServer::StormFor(std::chrono::milliseconds duration) {
  const uint64_t now = impl_->clock();
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->storm_until_ms = now + static_cast<uint64_t>(duration.count() > 0 ? duration.count() : 0);
  }
  // The links open now go first.
  if (duration.count() > 0) DropLinks(true);
}

size_t MeetingSignallingServer::Stormed() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->stormed;
}

std::vector<MeetingMessage> MeetingSignallingServer::Messages() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->messages;
}

std::vector<MeetingMessage> MeetingSignallingServer::Messages(
    const std::string& message_type) const {
  std::vector<MeetingMessage> out;
  for (const MeetingMessage& m : Messages())
    if (m.object && !m.bare && !m.response && m.message_type == message_type) out.push_back(m);
  return out;
}

std::vector<MeetingMessage> MeetingSignallingServer::BareFrames() const {
  std::vector<MeetingMessage> out;
  for (const MeetingMessage& m : Messages())
    if (m.object && m.bare) out.push_back(m);
  return out;
}

std::vector<MeetingMessage> MeetingSignallingServer::Responses() const {
  std::vector<MeetingMessage> out;
  for (const MeetingMessage& m : Messages())
    if (m.object && m.response) out.push_back(m);
  return out;
}

void MeetingSignallingServer::ClearRecords() {
  ClearFrames();
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->messages.clear();
}

bool MeetingSignallingServer::WaitForMessages(const std::string& message_type, size_t count,
                                              std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return Messages(message_type).size() >= count; }, timeout);
}

void MeetingSignallingServer::SetAnswerer(Answerer answerer) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->answerer = std::move(answerer);
}

void MeetingSignallingServer::SetBareFrameHandler(BareFrameHandler handler) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->bare_handler = std::move(handler);
}

std::vector<std::string> MeetingControlReplyTypes() {
  std::vector<std::string> out;
  for (const ControlRow& row : kControlRows) out.push_back(row.message_type);
  return out;
}

}  // namespace cloudsim
