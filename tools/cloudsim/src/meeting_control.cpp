#include "cloudsim/meeting_control.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <sstream>

#include "fake_util.h"
#include "member_events.h"

namespace cloudsim {

namespace {

using Poco::JSON::Object;

Object::Ptr Body(const MeetingMessage& m) {
  try {
    Poco::Dynamic::Var v = Poco::JSON::Parser().parse(m.body_json.empty() ? "{}" : m.body_json);
    if (v.type() == typeid(Object::Ptr)) return v.extract<Object::Ptr>();
  } catch (const std::exception&) {
  }
  return new Object;
}

// A flag as the client writes it: a boolean, a number or "true".
bool Flag(const Object::Ptr& obj, const std::string& key) {
  if (!obj->has(key)) return false;
  const Poco::Dynamic::Var v = obj->get(key);
  if (v.type() == typeid(bool)) return v.extract<bool>();
  if (v.isNumeric()) return v.convert<double>() != 0;
  if (v.isString()) return v.toString() == "true";
  return false;
}

struct Row {
  const char* type;
  bool hostOnly;
};
// Mute and hang-up are host-only for another member; self may do both.
constexpr Row kRows[] = {
    {"permissioncheck", false},        {"permissionapply", false},
    {"askmute", true},                 {"mute", true},
    {"vmute", true},
    {"hangup", true},                  {"appointmentprivilegeupdate", true},
    {"appointmentlockupdate", true},   {"memberprivilegeupdate", true},
    {"appointmentmasterset", true},    {"appointmentmasterrecycle", true},
};

}  // namespace

struct MeetingControlFake::Impl {
  MeetingSignallingServer* server = nullptr;
  mutable std::mutex mu;
  std::vector<std::string> hosts;
  size_t host_limit = 0;
  Object::Ptr privilege = new Object;
  bool locked = false;
  std::map<std::string, Object::Ptr> member_privileges;
  std::map<std::string, std::string> mute_states;
  std::set<std::string> sessions;
  std::vector<MeetingControlRequest> requests;

  bool IsHostLocked(const std::string& uuid) const {
    return std::find(hosts.begin(), hosts.end(), uuid) != hosts.end();
  }

  void Notice(const char* type, Object::Ptr data) {
    server->PushRequest(type, detail::JsonText(*data));
  }

  static Object::Ptr MasterInfo(const std::string& uuid) {
    Object::Ptr info = new Object;
    info->set("memberUUID", uuid);
    Object::Ptr data = new Object;
    data->set("masterMemberInfo", info);
    return data;
  }

  // Fills step and after for one request; the lock is held.
  void Decide(const MeetingMessage& m, const std::string& from, const Object::Ptr& body,
              MeetingReplyStep* step, std::function<void()>* after) {
    const std::string& type = m.message_type;
    const bool host = IsHostLocked(from);
    const std::string target = type == "mute" || type == "vmute" || type == "hangup" || type == "askmute"
                                   ? detail::JsonStringMember(body, "memberUuid")
                                   : detail::JsonStringMember(body, "masterMemberUUID");
    const Row* row = nullptr;
    for (const Row& r : kRows)
      if (type == r.type) row = &r;
    const bool onSelf = (type == "mute" || type == "vmute" || type == "hangup") && target == from;
    if (row->hostOnly && !host && !onSelf) {
      step->code = kNotHost;
      step->msg = "not a host of the meeting";
      return;
    }
    if (type == "permissioncheck") {
      const std::string op = detail::JsonStringMember(body, "operationType");
      auto own = member_privileges.find(from);
      const bool granted = host || Flag(privilege, op) ||
                           (own != member_privileges.end() && Flag(own->second, op));
      if (!granted) {
        step->code = kNotHost;
        step->msg = "a host is in the meeting";
      }
      return;
    }
    if (type == "permissionapply") {
      Object::Ptr data = new Object;
      data->set("memberUUID", from);
      data->set("operationType", detail::JsonStringMember(body, "operationType"));
      data->set("applyTime", static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::system_clock::now().time_since_epoch())
                                                      .count()));
      *after = [this, data] { Notice("permissionapplymasternotify", data); };
      return;
    }
    if (type == "mute") {
      const bool muted = Flag(body, "status");
      mute_states[target] = muted ? "true" : "false";
      *after = [this, target, muted] { detail::PushMuteState(*server, target, muted); };
      return;
    }
    if (type == "vmute") {
      const bool muted = Flag(body, "status");
      *after = [this, target, muted] { detail::PushVideoMuteState(*server, target, muted); };
      return;
    }
    if (type == "hangup") {
      *after = [this, target] { detail::PushOffline(*server, target); };
      return;
    }
    if (type == "appointmentprivilegeupdate") {
      Object::Ptr changes = body->getObject("appointmentPrivilege");
      if (changes.isNull()) {
        step->code = 400;
        step->msg = "no appointmentPrivilege";
        return;
      }
      for (const auto& [key, value] : *changes) privilege->set(key, value);
      Object::Ptr data = new Object;
      data->set("appointmentPrivilege", changes);
      *after = [this, data] { Notice("appointmentprivilegebroadcast", data); };
      return;
    }
    if (type == "appointmentlockupdate") {
      locked = Flag(body, "appointmentLockFlag");
      Object::Ptr data = new Object;
      data->set("appointmentLockFlag", locked);
      *after = [this, data] { Notice("appointmentlocknotify", data); };
      return;
    }
    if (type == "memberprivilegeupdate") {
      const std::string member = detail::JsonStringMember(body, "memberUUID");
      Object::Ptr changes = body->getObject("memberPrivilege");
      if (changes.isNull() || member.empty()) {
        step->code = 400;
        step->msg = "no memberPrivilege";
        return;
      }
      Object::Ptr& own = member_privileges[member];
      if (own.isNull()) own = new Object;
      for (const auto& [key, value] : *changes) own->set(key, value);
      Object::Ptr data = new Object;
      data->set("memberUUID", member);
      data->set("memberPrivilege", changes);
      *after = [this, data] { Notice("memberprivilegenotify", data); };
      return;
    }
    const bool toClient = sessions.count(target) != 0;
    if (type == "appointmentmasterset") {
      if (IsHostLocked(target)) return;
      if (host_limit != 0 && hosts.size() >= host_limit) {
        step->code = kHostLimit;
        step->msg = "the meeting has its most hosts";
        return;
      }
      hosts.push_back(target);
      Object::Ptr confirm = new Object;
      confirm->set("appointmentPrivilege", privilege);
      confirm->set("memberPrivilegeList", Poco::JSON::Array::Ptr(new Poco::JSON::Array));
      *after = [this, target, toClient, confirm] {
        Notice("appointmentmastersetnotify", MasterInfo(target));
        if (toClient) Notice("appointmentmastersetconfirm", confirm);
      };
      return;
    }
    if (type == "appointmentmasterrecycle") {
      if (!IsHostLocked(target)) return;
      hosts.erase(std::remove(hosts.begin(), hosts.end(), target), hosts.end());
      *after = [this, target, toClient] {
        Notice("appointmentmasterrecyclenotify", MasterInfo(target));
        if (toClient) Notice("appointmentmasterrecycleconfirm", new Object);
      };
    }
  }

  bool Answer(const MeetingMessage& m, const std::string& from, MeetingReplyStep* step,
              std::function<void()>* after) {
    std::lock_guard<std::mutex> g(mu);
    if (!from.empty()) sessions.insert(from);
    bool ours = false;
    for (const Row& r : kRows) ours = ours || m.message_type == r.type;
    if (!ours) return false;
    *step = MeetingReplyStep();
    Decide(m, from, Body(m), step, after);
    requests.push_back({m.message_type, from, m.body_json, step->code});
    return true;
  }
};

MeetingControlFake::MeetingControlFake(MeetingSignallingServer& server, MeetingControlOptions options)
    : impl_(std::make_shared<Impl>()), server_(server) {
  impl_->server = &server;
  impl_->hosts = options.hosts;
  impl_->host_limit = options.host_limit;
  std::weak_ptr<Impl> weak = impl_;
  server.SetAnswerer([weak](const MeetingMessage& m, const std::string& from, MeetingReplyStep* step,
                            std::function<void()>* after) {
    const std::shared_ptr<Impl> impl = weak.lock();
    if (!impl || !impl->Answer(m, from, step, after)) return false;
    // The pushes run after the reply: they keep the fake's state alive.
    if (*after) *after = [impl, push = std::move(*after)] { push(); };
    return true;
  });
}

MeetingControlFake::~MeetingControlFake() { server_.SetAnswerer({}); }

std::vector<std::string> MeetingControlFake::AnsweredTypes() {
  std::vector<std::string> out;
  for (const Row& r : kRows) out.push_back(r.type);
  return out;
}

void MeetingControlFake::SetHost(const std::string& member_uuid, bool host) {
  std::function<void()> push;
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    Impl& i = *impl_;
    if (i.IsHostLocked(member_uuid) == host) return;
    const bool toClient = i.sessions.count(member_uuid) != 0;
    if (host) {
      i.hosts.push_back(member_uuid);
      Object::Ptr confirm = new Object;
      confirm->set("appointmentPrivilege", i.privilege);
      confirm->set("memberPrivilegeList", Poco::JSON::Array::Ptr(new Poco::JSON::Array));
      push = [impl = impl_, member_uuid, toClient, confirm] {
        impl->Notice("appointmentmastersetnotify", Impl::MasterInfo(member_uuid));
        if (toClient) impl->Notice("appointmentmastersetconfirm", confirm);
      };
    } else {
      i.hosts.erase(std::remove(i.hosts.begin(), i.hosts.end(), member_uuid), i.hosts.end());
      push = [impl = impl_, member_uuid, toClient] {
        impl->Notice("appointmentmasterrecyclenotify", Impl::MasterInfo(member_uuid));
        if (toClient) impl->Notice("appointmentmasterrecycleconfirm", new Object);
      };
    }
  }
  push();
}

std::vector<std::string> MeetingControlFake::Hosts() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->hosts;
}

std::string MeetingControlFake::PrivilegeJson() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return detail::JsonText(*impl_->privilege);
}

bool MeetingControlFake::Locked() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->locked;
}

std::string MeetingControlFake::MuteState(const std::string& member_uuid) const {
  std::lock_guard<std::mutex> g(impl_->mu);
  auto it = impl_->mute_states.find(member_uuid);
  return it == impl_->mute_states.end() ? std::string() : it->second;
}

std::vector<MeetingControlRequest> MeetingControlFake::Requests() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->requests;
}

std::vector<MeetingControlRequest> MeetingControlFake::Requests(const std::string& message_type) const {
  std::vector<MeetingControlRequest> out;
  for (const MeetingControlRequest& r : Requests())
    if (r.message_type == message_type) out.push_back(r);
  return out;
}

std::unique_ptr<MeetingControlFake> StartDemoMeetingControl(MeetingSignallingServer& server,
                                                            const std::string& self_uuid,
                                                            const std::string& media_info) {
  const std::vector<std::string> hosts = {self_uuid, kDemoCameraMembers[0].uuid,
                                          kDemoCameraMembers[1].uuid};
  const auto member = [](const std::string& uuid, const std::string& name,
                         const std::string& call_state, const std::string& extra) {
    return R"({"memberUUID":")" + uuid + R"(","memberType":1,"displayName":")" + name +
           R"(","callState":{"online":1)" + call_state + "}" + extra + "}";
  };
  server.SetMemberList("[" + member(self_uuid, "demo", "", "") + "," +
                       member(hosts[1], kDemoCameraMembers[0].name, R"(,"hasVideo":1)", "") +
                       "," + member(hosts[2], kDemoCameraMembers[1].name, R"(,"hasVideo":1)", "") +
                       "," +
                       member("demo-phone-pat", "Phone Pat", R"(,"cellphone":1)",
                              R"(,"cellPhone":"13800000000")") +
                       "," + member("demo-olga", "Olga", R"(,"mute":2)", "") + "," +
                       member("demo-otto", "Otto", "", "") + "]");
  std::string host_list;
  for (const std::string& h : hosts)
    host_list += (host_list.empty() ? "" : ",") + std::string(R"({"memberUUID":")") + h + "\"}";
  server.SetReply("meetinginfo",
                  R"({"appointmentId":1001,"meetingTitle":"Demo meeting","masterEnableFlag":1,)"
                  R"("masterOnlineFlag":1,"masterMemberUUID":")" +
                      self_uuid + R"(","masterMemberInfoList":[)" + host_list + "]" +
                      (media_info.empty() ? "" : "," + media_info) + "}");
  server.SetReply("getclientconfig", kDemoClientConfig);
  MeetingControlOptions options;
  options.hosts = hosts;
  options.host_limit = 4;
  return std::make_unique<MeetingControlFake>(server, options);
}

}  // namespace cloudsim
