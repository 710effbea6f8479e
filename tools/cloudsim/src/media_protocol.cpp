#include "cloudsim/media_protocol.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include "fake_util.h"
#include "rtcfake/fake_rtc.h"

namespace cloudsim {

namespace {

using Poco::JSON::Array;
using Poco::JSON::Object;

// The text as an object; null when it is no JSON object.
Object::Ptr ParseObject(const std::string& text) {
  try {
    Poco::Dynamic::Var v = Poco::JSON::Parser().parse(text);
    if (v.type() == typeid(Object::Ptr)) return v.extract<Object::Ptr>();
  } catch (const std::exception&) {
  }
  return nullptr;
}

Object::Ptr ObjectMember(const Object::Ptr& obj, const std::string& key) {
  if (obj.isNull() || !obj->has(key)) return nullptr;
  Poco::Dynamic::Var v = obj->get(key);
  return v.type() == typeid(Object::Ptr) ? v.extract<Object::Ptr>() : nullptr;
}

std::vector<std::string> StringArray(const Object::Ptr& obj, const std::string& key) {
  std::vector<std::string> out;
  if (obj.isNull() || !obj->has(key)) return out;
  Poco::Dynamic::Var v = obj->get(key);
  if (v.type() != typeid(Array::Ptr)) return out;
  Array::Ptr a = v.extract<Array::Ptr>();
  for (size_t i = 0; i < a->size(); ++i)
    if (a->get(static_cast<unsigned>(i)).isString()) out.push_back(a->getElement<std::string>(static_cast<unsigned>(i)));
  return out;
}

int IntegralCode(const Object::Ptr& obj) {
  if (obj.isNull() || !obj->has("responseCode")) return -1;
  Poco::Dynamic::Var v = obj->get("responseCode");
  if (!v.isInteger()) return -1;
  try {
    return v.convert<int>();
  } catch (const std::exception&) {
    return -1;
  }
}

MediaExchange Describe(uint64_t connection, bool from_client, const std::string& text) {
  MediaExchange e;
  e.connection_id = connection;
  e.from_client = from_client;
  e.text = text;
  Object::Ptr obj = ParseObject(text);
  if (obj.isNull()) return e;
  e.message_type = detail::JsonStringMember(obj, "messageType");
  e.request_id = detail::JsonStringMember(obj, "requestId");
  e.response = obj->has("response") && obj->get("response").type() == typeid(bool) &&
               obj->getValue<bool>("response");
  e.response_code = IntegralCode(obj);
  if (e.message_type == "info") e.info_type = detail::JsonStringMember(ObjectMember(obj, "body"), "type");
  return e;
}

bool IsOfferType(const std::string& type) {
  return type == "invite" || type == "modify" || type == "subscribe" || type == "unsubscribe";
}

uint64_t WallSeconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

struct MediaProtocol::State {
  MediaSignallingServer* server = nullptr;
  mutable std::mutex mu;
  MediaMeeting meeting;
  bool has_meeting = false;
  std::map<std::string, std::deque<MediaReplyStep>> scripts;
  std::vector<MediaExchange> exchanges;
  std::vector<MediaRemoteStream> streams;  // announced, in order
  std::vector<std::string> subscribed;
  std::string last_offer;
  MediaPeerHooks hooks;
  uint64_t next_id = 0;
  std::vector<MediaRemoteStream> room_streams;
  std::set<uint64_t> announced_links;  // links the room's streams went to
  // The last response of each kind ("create", "invite", "info",
  // "info/keepalive", ...), as sent.
  std::map<std::string, std::string> last_replies;

  std::string NextId(const char* kind) {
    std::lock_guard<std::mutex> g(mu);
    return std::string("cloudsim-") + kind + "-" + std::to_string(++next_id);
  }

  void Record(MediaExchange e) {
    std::lock_guard<std::mutex> g(mu);
    exchanges.push_back(std::move(e));
  }

  // Senders for the subscribed streams; under mu.
  std::vector<corvid::fake::RemoteSender> SendersLocked() const {
    std::vector<corvid::fake::RemoteSender> out;
    for (const std::string& id : subscribed) {
      for (size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].id != id) continue;
        corvid::fake::RemoteSender s;
        s.streamId = id;
        s.trackId = id + "-video";
        s.ssrc = streams[i].ssrc != 0 ? streams[i].ssrc : 3000000000u + 2u * static_cast<uint32_t>(i);
        out.push_back(s);
      }
    }
    return out;
  }

  // The token in the body of the link's register frame, "" without one.
  std::string RegisterToken(uint64_t connection) const {
    std::string token;
    for (const MediaMessage& m : server->Registers()) {
      if (m.connection_id != connection) continue;
      token = detail::JsonStringMember(ObjectMember(ParseObject(m.text), "body"), "token");
    }
    return token;
  }

  bool MeetingAccepts(const Object::Ptr& body, uint64_t connection) const {
    MediaMeeting m;
    {
      std::lock_guard<std::mutex> g(mu);
      if (!has_meeting) return true;
      m = meeting;
    }
    if (!m.room.empty() && detail::JsonStringMember(body, "room") != m.room) return false;
    if (!m.password.empty() && detail::JsonStringMember(body, "password") != m.password)
      return false;
    return m.token.empty() || RegisterToken(connection) == m.token;
  }

  // The body of a 200 answer; `code` may turn into the meeting's refusal.
  Object AnswerBody(const std::string& type, const Object::Ptr& request, uint64_t connection,
                    int* code, std::string* text, bool* peer_answered) {
    Object body;
    Object::Ptr req_body = ObjectMember(request, "body");
    if (type == "create" && !MeetingAccepts(req_body, connection)) {
      std::lock_guard<std::mutex> g(mu);
      *code = meeting.refusal_code;
      *text = "meeting check failed";
      return body;
    }
    if (!IsOfferType(type)) return body;
    const std::vector<std::string> ids = StringArray(req_body, "streams");
    Object::Ptr jsep = ObjectMember(req_body, "jsep");
    const bool offer = detail::JsonStringMember(jsep, "type") == "offer" && jsep->has("sdp") &&
                       jsep->get("sdp").isString();
    std::lock_guard<std::mutex> g(mu);
    for (const std::string& id : ids) {
      auto at = std::find(subscribed.begin(), subscribed.end(), id);
      if (type == "unsubscribe" && at != subscribed.end()) subscribed.erase(at);
      const bool known = std::any_of(streams.begin(), streams.end(),
                                     [&](const MediaRemoteStream& s) { return s.id == id; });
      if (type == "subscribe" && known && at == subscribed.end()) subscribed.push_back(id);
    }
    if (type == "subscribe" || type == "unsubscribe") {
      Array::Ptr echo = new Array;
      for (const std::string& id : ids) echo->add(id);
      body.set("streams", echo);
    }
    if (offer) {
      last_offer = jsep->getValue<std::string>("sdp");
      Object::Ptr answer = new Object;
      answer->set("type", "answer");
      std::string sdp;
      auto hook = hooks.answer;
      bool real = false;
      // Every offer of a link the real peer answers goes to it: a fake
      // answer there would bring ICE credentials its transport never had.
      if (hook) {
        const std::string offer_text = last_offer;
        mu.unlock();
        real = hook(type, offer_text, &sdp);
        mu.lock();
      }
      answer->set("sdp", real ? sdp : corvid::fake::RemoteAnswerFor(last_offer, SendersLocked()));
      body.set("jsep", answer);
      *peer_answered = real;
    }
    return body;
  }

  std::string Reply(const MediaMessage& m, const Object::Ptr& request, int code,
                    bool* peer_answered) {
    std::string text = code == 200 ? "success" : "scripted";
    Object body = code == 200 ? AnswerBody(m.message_type, request, m.connection_id, &code, &text,
                                           peer_answered)
                              : Object();
    Object reply;
    reply.set("body", body);
    reply.set("messageId", NextId("m"));
    reply.set("messageType", m.message_type);
    reply.set("requestId", m.request_id);
    reply.set("response", true);
    reply.set("responseCode", code);
    reply.set("responseMsg", text);
    reply.set("topic", "media");
    return detail::JsonText(reply);
  }

  void Answer(WebSocketLink& link, const MediaMessage& m, const std::string& reply) {
    const bool keepalive = Describe(m.connection_id, true, m.text).info_type == "keepalive";
    {
      std::lock_guard<std::mutex> g(mu);
      last_replies[keepalive ? "info/keepalive" : m.message_type] = reply;
    }
    Record(Describe(m.connection_id, false, reply));
    link.SendText(reply);
  }

  void OnMessage(WebSocketLink& link, const MediaMessage& m) {
    Record(Describe(m.connection_id, true, m.text));
    if (m.binary || !m.object || m.topic != "media") return;
    Object::Ptr request = ParseObject(m.text);
    if (request.isNull()) return;
    if (request->has("response") && request->get("response").type() == typeid(bool) &&
        request->getValue<bool>("response"))
      return;  // a response to one of ours
    MediaReplyStep step;
    {
      std::lock_guard<std::mutex> g(mu);
      auto it = scripts.find(m.message_type);
      if (it != scripts.end() && !it->second.empty()) {
        step = it->second.front();
        it->second.pop_front();
      }
    }
    switch (step.kind) {
      case MediaReplyStep::kDrop:
        return;
      case MediaReplyStep::kClose:
        link.Close();
        return;
      case MediaReplyStep::kCode:
      case MediaReplyStep::kTwice: {
        bool peer_answered = false;
        const std::string reply = Reply(m, request, step.code, &peer_answered);
        Answer(link, m, reply);
        if (step.kind == MediaReplyStep::kTwice) Answer(link, m, reply);
        MediaPeerHooks hooks_now;
        {
          std::lock_guard<std::mutex> g(mu);
          hooks_now = hooks;
        }
        if (peer_answered && hooks_now.answer_sent) hooks_now.answer_sent();
        if (m.message_type == "info" && hooks_now.candidate) {
          Object::Ptr body = ObjectMember(request, "body");
          Object::Ptr c = ObjectMember(body, "candidate");
          const std::string line = detail::JsonStringMember(c, "candidate");
          if (detail::JsonStringMember(body, "type") == "candidate" && !line.empty()) {
            int index = 0;
            if (c->has("sdpMLineIndex") && c->get("sdpMLineIndex").isInteger())
              index = c->getValue<int>("sdpMLineIndex");
            hooks_now.candidate(line, detail::JsonStringMember(c, "sdpMid"), index);
          }
        }
        if (m.message_type == "invite" && step.code == 200)
          AnnounceMeetingStreams(m.connection_id);
        return;
      }
    }
  }

  // "newStream" with these streams; they become subscribable.
  std::string Announce(const std::vector<MediaRemoteStream>& list) {
    Array::Ptr entries = new Array;
    {
      std::lock_guard<std::mutex> g(mu);
      for (const MediaRemoteStream& s : list) {
        const bool known = std::any_of(streams.begin(), streams.end(),
                                       [&](const MediaRemoteStream& k) { return k.id == s.id; });
        if (!known) streams.push_back(s);
        Object::Ptr entry = new Object;
        entry->set("id", s.id);
        entry->set("display", s.display);
        entry->set("mtype", s.mtype);
        entries->add(entry);
      }
    }
    Object::Ptr body = new Object;
    body->set("type", "newStream");
    body->set("streams", entries);
    return Push("info", body);
  }

  void AnnounceMeetingStreams(uint64_t connection) {
    std::vector<MediaRemoteStream> list;
    {
      std::lock_guard<std::mutex> g(mu);
      if (room_streams.empty() || !announced_links.insert(connection).second) return;
      list = room_streams;
    }
    Announce(list);
  }

  std::string Push(const std::string& type, Object::Ptr body) {
    const std::string request_id = NextId("r");
    Object::Ptr from = new Object;
    from->set("sessionId", "system");
    from->set("clientType", "vorlen");
    Object::Ptr to = new Object;
    to->set("sessionId", "");
    Object msg;
    msg.set("body", body.isNull() ? Object::Ptr(new Object) : body);
    msg.set("bornTime", WallSeconds());
    msg.set("from", from);
    msg.set("messageId", NextId("m"));
    msg.set("messageType", type);
    msg.set("requestId", request_id);
    msg.set("to", to);
    msg.set("topic", "media");
    msg.set("traceId", "cloudsim");
    msg.set("version", "1.0");
    const std::string text = detail::JsonText(msg);
    Record(Describe(0, false, text));
    server->PushText(text);
    return request_id;
  }
};

MediaProtocol::MediaProtocol(MediaSignallingServer* server)
    : server_(server), state_(std::make_shared<State>()) {
  state_->server = server;
  std::shared_ptr<State> state = state_;
  server_->SetMessageHandler(
      [state](WebSocketLink& link, const MediaMessage& m) { state->OnMessage(link, m); });
}

MediaProtocol::~MediaProtocol() { server_->SetMessageHandler(nullptr); }

void MediaProtocol::SetMeeting(const MediaMeeting& meeting) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->meeting = meeting;
  state_->has_meeting = true;
}

void MediaProtocol::SetPeerHooks(MediaPeerHooks hooks) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->hooks = std::move(hooks);
}

void MediaProtocol::SetRoomStreams(const std::vector<MediaRemoteStream>& streams) {
  std::lock_guard<std::mutex> g(state_->mu);
  state_->room_streams = streams;
}

std::vector<std::string> MediaProtocol::RepeatLastResponses(size_t times) {
  std::map<std::string, std::string> replies;
  {
    std::lock_guard<std::mutex> g(state_->mu);
    replies = state_->last_replies;
  }
  std::vector<std::string> kinds;
  for (const auto& [kind, reply] : replies) {
    for (size_t i = 0; i < times; ++i) server_->PushText(reply);
    kinds.push_back(kind);
  }
  return kinds;
}

void MediaProtocol::ScriptReplies(const std::string& message_type,
                                  std::vector<MediaReplyStep> steps) {
  std::lock_guard<std::mutex> g(state_->mu);
  for (const MediaReplyStep& s : steps) state_->scripts[message_type].push_back(s);
}

std::string MediaProtocol::SendRequest(const std::string& message_type,
                                       const std::string& body_json) {
  Object::Ptr body = ParseObject(body_json);
  if (body.isNull()) throw std::invalid_argument("cloudsim: a request body must be a JSON object");
  return state_->Push(message_type, body);
}

std::string MediaProtocol::SendInfo(const std::string& type, const std::string& body_json) {
  Object::Ptr body = ParseObject(body_json);
  if (body.isNull()) throw std::invalid_argument("cloudsim: an info body must be a JSON object");
  body->set("type", type);
  return state_->Push("info", body);
}

std::string MediaProtocol::SendInvite() {
  std::vector<corvid::fake::RemoteSender> senders;
  {
    std::lock_guard<std::mutex> g(state_->mu);
    senders = state_->SendersLocked();
  }
  Object::Ptr jsep = new Object;
  jsep->set("type", "offer");
  jsep->set("sdp", corvid::fake::RemoteOffer(senders));
  Object::Ptr body = new Object;
  body->set("jsep", jsep);
  return state_->Push("invite", body);
}

std::string MediaProtocol::SendAnswer(const std::string& sdp, const std::string& type) {
  Object::Ptr jsep = new Object;
  jsep->set("type", type);
  jsep->set("sdp", sdp);
  Object::Ptr body = new Object;
  body->set("jsep", jsep);
  return state_->Push("answer", body);
}

std::string MediaProtocol::SendHangup(int cause_code) {
  Object::Ptr body = new Object;
  body->set("causeCode", cause_code);
  body->set("cause", "NORMAL_CLEARING");
  return state_->Push("hangup", body);
}

void MediaProtocol::SendOtherTopic(const std::string& topic, const std::string& body_json) {
  Object::Ptr body = ParseObject(body_json);
  if (body.isNull()) throw std::invalid_argument("cloudsim: a body must be a JSON object");
  Object msg;
  msg.set("body", body);
  msg.set("messageType", "info");
  msg.set("requestId", state_->NextId("r"));
  msg.set("topic", topic);
  const std::string text = detail::JsonText(msg);
  state_->Record(Describe(0, false, text));
  server_->PushText(text);
}

std::string MediaProtocol::AnnounceStreams(const std::vector<MediaRemoteStream>& streams) {
  return state_->Announce(streams);
}

std::string MediaProtocol::RemoveStream(const std::string& id) {
  {
    std::lock_guard<std::mutex> g(state_->mu);
    auto& subs = state_->subscribed;
    subs.erase(std::remove(subs.begin(), subs.end(), id), subs.end());
  }
  Object::Ptr body = new Object;
  body->set("type", "removeStream");
  body->set("stream", id);
  return state_->Push("info", body);
}

std::vector<std::pair<std::string, std::string>> MediaProtocol::ExampleInfoBodies() {
  return {
      {"candidate",
       R"({"candidate":{"candidate":"candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host",)"
       R"("sdpMLineIndex":0,"sdpMid":"0"}})"},
      {"iceReady", "{}"},
      {"ring", "{}"},
      {"networkStatus", R"({"status":"good"})"},
      {"newStream", R"({"streams":[{"display":"Far","id":"far-1","mtype":"main"}]})"},
      {"removeStream", R"({"stream":"far-1"})"},
      {"dtmf", R"({"digit":"1"})"},
      {"netGrade", R"({"grade":3,"sid":"far","stream":"far-1"})"},
      {"netWeak", R"({"sid":"far","status":"weak","stream":"far-1","weak":true})"},
      {"closeVideo", R"({"stream":"far-1"})"},
      {"openVideo", R"({"stream":"far-1"})"},
      {"attach", "{}"},
      {"keepalive", "{}"},
  };
}

std::vector<MediaExchange> MediaProtocol::Exchanges() const {
  std::lock_guard<std::mutex> g(state_->mu);
  return state_->exchanges;
}

std::vector<MediaExchange> MediaProtocol::Requests(const std::string& message_type) const {
  std::vector<MediaExchange> out;
  for (const MediaExchange& e : Exchanges())
    if (e.from_client && !e.response && !e.message_type.empty() &&
        (message_type.empty() || e.message_type == message_type))
      out.push_back(e);
  return out;
}

std::vector<MediaExchange> MediaProtocol::Responses() const {
  std::vector<MediaExchange> out;
  for (const MediaExchange& e : Exchanges())
    if (e.from_client && e.response) out.push_back(e);
  return out;
}

std::vector<std::string> MediaProtocol::Subscribed() const {
  std::lock_guard<std::mutex> g(state_->mu);
  return state_->subscribed;
}

std::string MediaProtocol::LastOffer() const {
  std::lock_guard<std::mutex> g(state_->mu);
  return state_->last_offer;
}

bool MediaProtocol::WaitForRequests(const std::string& message_type, size_t count,
                                    std::chrono::milliseconds timeout) const {
  return server_->WaitFor([&] { return Requests(message_type).size() >= count; }, timeout);
}

bool MediaProtocol::WaitForResponseTo(const std::string& request_id,
                                      std::chrono::milliseconds timeout) const {
  return server_->WaitFor(
      [&] {
        for (const MediaExchange& e : Responses())
          if (e.request_id == request_id) return true;
        return false;
      },
      timeout);
}

}  // namespace cloudsim
