#include "cloudsim/cloud_meetings.h"

#include <map>
#include <mutex>
#include <sstream>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include "fake_util.h"

namespace cloudsim {

namespace {

std::string Stringify(const Poco::JSON::Object& obj) {
  std::ostringstream out;
  obj.stringify(out);
  return out.str();
}

}  // namespace

CloudMeeting MakeCloudMeeting(const std::string& number, const std::string& name) {
  CloudMeeting m;
  m.number = number;
  m.password = detail::RandomText(8, "0123456789");
  m.name = name;
  m.domain = "cloud.nimbo.test";
  m.code = number;
  m.member_uuid = detail::RandomUuidText();
  m.meeting_uuid = detail::RandomUuidText();
  m.client_appid = "nimbo-client";
  m.meeting_appid = "nimbo-meeting";
  m.token = detail::RandomText(32, "0123456789abcdef");
  m.user_id = "user-" + detail::RandomText(6, "0123456789");
  return m;
}

std::string CloudJoinReply(const CloudMeeting* meeting, int error_code, const std::string& seq) {
  Poco::JSON::Object obj;
  obj.set("msg_type", "CVS_MT_CONF_JOIN_RSP");
  obj.set("success", meeting != nullptr && error_code == 0 ? 1 : 0);
  obj.set("error_code", error_code);
  obj.set("seq", seq);
  if (meeting != nullptr && error_code == 0) {
    obj.set("meeting_domain", meeting->domain);
    obj.set("meeting_code", meeting->code);
    obj.set("member_uuid", meeting->member_uuid);
    obj.set("meeting_uuid", meeting->meeting_uuid);
    obj.set("client_appid", meeting->client_appid);
    obj.set("meeting_appid", meeting->meeting_appid);
    obj.set("meeting_token", meeting->token);
    obj.set("user_id", meeting->user_id);
    obj.set("meeting_name", meeting->name);
  }
  return Stringify(obj);
}

struct CloudMeetings::Impl {
  SignallingServer* server = nullptr;
  mutable std::mutex mu;
  std::map<std::string, CloudMeeting> meetings;
  // Per meeting number: wrong passwords in a row, and the end of its lock.
  std::map<std::string, int> wrong;
  std::map<std::string, std::chrono::steady_clock::time_point> lockedUntil;

  void Push(const Poco::JSON::Object& obj) {
    SignallingServer* to = nullptr;
    {
      std::lock_guard<std::mutex> g(mu);
      to = server;
    }
    if (to != nullptr) to->PushText(Stringify(obj));
  }

  void OnJoin(WebSocketLink& link, const SignallingRequest& req) {
    std::string number;
    std::string password;
    try {
      Poco::JSON::Parser parser;
      Poco::JSON::Object::Ptr obj = parser.parse(req.text).extract<Poco::JSON::Object::Ptr>();
      number = detail::JsonStringMember(obj, "conf_e164");
      password = detail::JsonStringMember(obj, "conf_pwd");
    } catch (const std::exception&) {
      // Taken as a join of no meeting.
    }
    CloudMeeting found;
    bool known = false;
    int code = 0;
    {
      std::lock_guard<std::mutex> g(mu);
      auto it = meetings.find(number);
      if (it != meetings.end()) {
        found = it->second;
        known = true;
      }
      const auto now = std::chrono::steady_clock::now();
      auto lock = lockedUntil.find(number);
      if (lock != lockedUntil.end() && now >= lock->second) lockedUntil.erase(lock);
      if (!known) {
        code = kNoMeeting;
      } else if (lockedUntil.count(number) != 0) {
        code = kTooManyTries;
      } else if (!found.password.empty() && password.empty()) {
        code = kNeedPassword;
      } else if (password != found.password) {
        code = kWrongPassword;
        if (++wrong[number] >= kMaxWrongPasswords) {
          wrong.erase(number);
          lockedUntil[number] = now + kLockTime;
        }
      } else {
        wrong.erase(number);
      }
    }
    link.SendText(CloudJoinReply(known ? &found : nullptr, code, req.seq));
  }
};

CloudMeetings::CloudMeetings(SignallingServer* server) : impl_(std::make_shared<Impl>()) {
  impl_->server = server;
  std::weak_ptr<Impl> weak = impl_;
  server->SetHandler("MT_CVS_CONF_JOIN_REQ", [weak](WebSocketLink& link, const SignallingRequest& req) {
    if (std::shared_ptr<Impl> impl = weak.lock()) impl->OnJoin(link, req);
  });
}

CloudMeetings::~CloudMeetings() { Detach(); }

void CloudMeetings::Detach() {
  SignallingServer* server = nullptr;
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    server = impl_->server;
    impl_->server = nullptr;
  }
  if (server != nullptr) server->SetHandler("MT_CVS_CONF_JOIN_REQ", nullptr);
}

void CloudMeetings::Add(const CloudMeeting& meeting) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->meetings[meeting.number] = meeting;
}

std::vector<CloudMeeting> CloudMeetings::Meetings() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  std::vector<CloudMeeting> out;
  for (const auto& kv : impl_->meetings) out.push_back(kv.second);
  return out;
}

void CloudMeetings::PushInvitation(const std::string& number, const std::string& name) {
  Poco::JSON::Object obj;
  obj.set("msg_type", "CVS_MT_CONF_INVATE_NTF");
  obj.set("conf_e164", number);
  obj.set("meeting_name", name);
  impl_->Push(obj);
}

void CloudMeetings::PushMeetingEnd(const std::string& number) {
  Poco::JSON::Object obj;
  obj.set("msg_type", "CVS_MT_CONF_OUT_NTF");
  obj.set("conf_e164", number);
  impl_->Push(obj);
}

void CloudMeetings::PushWillEnd(const std::string& number, int minutes, bool experience) {
  Poco::JSON::Object obj;
  obj.set("msg_type", "CVS_MT_CONF_READYTOEND_NTF");
  obj.set("conf_e164", number);
  obj.set("time_limit", minutes);
  obj.set("is_experience_conf", experience ? 1 : 0);
  impl_->Push(obj);
}

}  // namespace cloudsim
