#include "cloudsim/multi_projector_demo.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

#include "cloudsim/forms.h"
#include "cloudsim/media_signalling.h"
#include "cloudsim/meeting_directory.h"
#include "cloudsim/stun_server.h"
#include "fake_util.h"
#include "member_events.h"

namespace cloudsim {

namespace {

using MpJson = nlohmann::json;

constexpr char kMpAlnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr char kMpRoomNumber[] = "880021";
constexpr int kMpEventJoined = 20;
constexpr int kMpEventOnline = 1;
constexpr int kMpEventRegister = 10001;

MeetingApiOptions MpApiOptions(const MeetingApiKeys& keys, const SafetyOptions& safety) {
  MeetingApiOptions o;
  o.keys = keys;
  o.safety = safety;
  return o;
}

// The first staff member of the directory: the one who joins on request.
DirectoryEntry MpJoiningMember() {
  for (const DirectoryEntry& e : MeetingDirectoryData::Demo().entries)
    if (e.member_type == 1) return e;
  throw std::runtime_error("the demo directory has no staff");
}

}  // namespace

struct MultiProjectorDemo::Impl {
  Impl(TestCa& ca, Role r, const SafetyOptions& safety)
      : role(r),
        keys(MeetingApiKeys::Random()),
        token("mp-" + detail::RandomText(24, kMpAlnum)),
        meeting_uuid(detail::RandomUuidText()),
        member_uuid(detail::RandomUuidText()),
        api(ca, MpApiOptions(keys, safety)),
        monitor(ca, MpApiOptions(keys, safety)),
        signalling(&ca, SignallingOptions(token, safety)),
        stun(safety),
        media(&ca, MediaOptions(safety)),
        multi(directory) {
    MediaMeeting meeting;
    meeting.room = kMpRoomNumber;
    meeting.token = token;
    protocol.SetMeeting(meeting);
    if (role == Role::kReceiver) protocol.SetRoomStreams({{kSenderUuid, "Sender", "main", 0}});
  }

  static MediaSignallingOptions MediaOptions(const SafetyOptions& safety) {
    MediaSignallingOptions o;
    o.safety = safety;
    return o;
  }
  static MeetingSignallingOptions SignallingOptions(const std::string& token,
                                                    const SafetyOptions& safety) {
    MeetingSignallingOptions o;
    o.tokens = {token};
    o.safety = safety;
    return o;
  }

  MpJson MeetingInfo() const {
    return {{"roomid", kMpRoomNumber},
            {"rtcZone", "demo"},
            {"rtcserverWsUrl", media.Url()},
            {"token", token},
            {"iceServers", MpJson::array({{{"url", stun.Url()}, {"username", "demo"}, {"credential", "demo"}}})},
            {"memberInfo", {{"memberUUID", member_uuid}, {"empId", "1024"}, {"displayName", "demo"}}},
            {"masterEmpId", "1024"}};
  }

  // The join's paths, the same answer every time.
  std::optional<MeetingApiReply> JoinReply(const std::string& path) const {
    if (path == "/conference/api/v2/getSwitchConfig") return MeetingApiReply::Data("{}");
    if (path == "/conference/api/getClientConfig") return MeetingApiReply::Data(R"({"showRate":false})");
    if (path == "/conference/gbc/getIceServerList")
      return MeetingApiReply::Data(MpJson{{"iceServers", MeetingInfo()["iceServers"]}}.dump());
    if (path == "/conference/api/meetingInfo") return MeetingApiReply::Data(MeetingInfo().dump());
    if (path == "/conference/api/v2/detailAppointment")
      return MeetingApiReply::Data(MpJson{{"appointmentId", 880021},
                                        {"meetingType", 1},
                                        {"appointmentName", "Projection demo"},
                                        {"password", kMpRoomNumber}}
                                       .dump());
    return std::nullopt;
  }

  // The meeting's rooms, as the room channel announces them.
  std::string RoomsJson() const {
    MpJson rooms = MpJson::array();
    for (const char* id : {kBusyRoomId, kFreeRoomId}) {
      if (auto e = directory.Find(2, id)) rooms.push_back(MpJson::parse(MeetingDirectory::RecordJson(*e, true, 1)));
    }
    return MpJson{{"memberList", MpJson::array()}, {"roomList", rooms}}.dump();
  }

  const Role role;
  const MeetingApiKeys keys;
  const std::string token;
  const std::string meeting_uuid;
  const std::string member_uuid;
  MeetingApiFake api;
  ItMonitorFake monitor;
  MeetingSignallingServer signalling;
  StunServer stun;
  MediaSignallingServer media;
  MediaProtocol protocol{&media};
  MeetingDirectory directory;
  MultiScreenFake multi;
  const DirectoryEntry joining = MpJoiningMember();
};

MultiProjectorDemo::MultiProjectorDemo(TestCa& ca, Role role, SafetyOptions safety)
    : impl_(new Impl(ca, role, safety)) {
  Impl* d = impl_.get();
  d->multi.Attach(d->api, &d->signalling);
  d->multi.SetBusy(kBusyRoomId, kBusyStatus);
  // Which rooms are busy is told once the client knows the meeting's rooms.
  d->multi.HoldRoomStatusReplies(true);
  d->api.SetAnswerer([d](const MeetingApiCall& call) -> std::optional<MeetingApiReply> {
    if (auto reply = d->JoinReply(call.request.path)) return reply;
    if (auto reply = d->multi.Answer(call)) return reply;
    return d->directory.Answer(call);
  });
  // A staff client registers its room channel with a bare frame.
  d->signalling.SetBareFrameHandler([d](const MeetingMessage& m) {
    if (m.event_id != kMpEventRegister) return;
    d->signalling.PushEvent(kMpEventJoined, "", d->RoomsJson());
    d->multi.HoldRoomStatusReplies(false);
  });
}

MultiProjectorDemo::~MultiProjectorDemo() { Stop(); }

void MultiProjectorDemo::Stop() {
  impl_->multi.HoldRoomStatusReplies(false);
  impl_->media.Stop();
  impl_->signalling.Stop();
  impl_->monitor.Stop();
  impl_->api.Stop();
}

MeetingApiFake& MultiProjectorDemo::api() { return impl_->api; }
ItMonitorFake& MultiProjectorDemo::monitor() { return impl_->monitor; }
MeetingSignallingServer& MultiProjectorDemo::signalling() { return impl_->signalling; }
MediaProtocol& MultiProjectorDemo::mediaProtocol() { return impl_->protocol; }
MultiScreenFake& MultiProjectorDemo::multiScreen() { return impl_->multi; }
const std::string& MultiProjectorDemo::meetingUuid() const { return impl_->meeting_uuid; }
const std::string& MultiProjectorDemo::memberUuid() const { return impl_->member_uuid; }
const std::string& MultiProjectorDemo::token() const { return impl_->token; }

std::string MultiProjectorDemo::domain() const {
  return "127.0.0.1:" + std::to_string(impl_->signalling.port());
}

void MultiProjectorDemo::Hangup(int cause) { impl_->protocol.SendHangup(cause); }

void MultiProjectorDemo::MemberJoin() {
  const DirectoryEntry& e = impl_->joining;
  impl_->signalling.PushEvent(
      kMpEventJoined, "",
      MpJson{{"memberList", MpJson::array({MpJson::parse(MeetingDirectory::RecordJson(e, true, 1))})},
           {"roomList", MpJson::array()}}
          .dump());
  impl_->signalling.PushEvent(kMpEventOnline, MeetingDirectory::MemberUuid(e));
}

void MultiProjectorDemo::MemberLeave() {
  detail::PushOffline(impl_->signalling, MeetingDirectory::MemberUuid(impl_->joining));
}

void MultiProjectorDemo::AddControlRoutes(HttpServer& server) {
  server.Route("POST", "/control/multi-projector/hangup", [this](const RecordedRequest& r) {
    const std::string cause = FindParam(ParseForm(r.query), "cause").value_or("");
    if (cause != "200" && cause != "606" && cause != "10001")
      return Response::Text(400, "cause is 200, 606 or 10001\n");
    Hangup(std::stoi(cause));
    return Response::Text(200, "hung up " + cause + "\n");
  });
  server.Route("POST", "/control/multi-projector/member-join", [this](const RecordedRequest&) {
    MemberJoin();
    return Response::Text(200, "joined\n");
  });
  server.Route("POST", "/control/multi-projector/member-leave", [this](const RecordedRequest&) {
    MemberLeave();
    return Response::Text(200, "left\n");
  });
  server.Route("GET", "/control/multi-projector/notices", [this](const RecordedRequest&) {
    return Response::Text(200, Notices());
  });
}

std::string MultiProjectorDemo::Notices() const {
  size_t registered = 0;
  for (const MeetingMessage& m : impl_->signalling.BareFrames())
    if (m.event_id == kMpEventRegister) ++registered;
  return "room_channel=" + std::to_string(registered) +
         "\nmedia_create=" + std::to_string(impl_->protocol.Requests("create").size()) +
         "\nmedia_subscribe=" + std::to_string(impl_->protocol.Requests("subscribe").size()) +
         "\nmedia_hangup=" + std::to_string(impl_->protocol.Requests("hangup").size()) +
         "\nroom_status=" +
         std::to_string(impl_->api.CallsTo("/conference/api/v2/getStartMultiScreenRoomStatus").size()) + "\n";
}

std::vector<std::pair<std::string, std::string>> MultiProjectorDemo::Lines() const {
  const Impl& d = *impl_;
  return {
      {"mp_role", d.role == Role::kSender ? "sender" : "receiver"},
      {"mp_meeting_uuid", d.meeting_uuid},
      {"mp_project_id", kProjectId},
      {"mp_meeting_domain", domain()},
      {"mp_meeting_api_url", d.api.BaseUrl()},
      {"mp_meeting_api_signing_key", d.keys.signing_key},
      {"mp_meeting_api_key", d.keys.api_key},
      {"mp_meeting_api_secret", d.keys.app_secret},
      {"mp_it_monitor_url", d.monitor.BaseUrl()},
      {"mp_it_monitor_salt", d.keys.usage_salt},
  };
}

}  // namespace cloudsim
