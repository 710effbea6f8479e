#include "cloudsim/meeting_demo.h"

#include "cloudsim/media_protocol.h"
#include "cloudsim/media_signalling.h"
#include "cloudsim/meeting_directory.h"
#include "cloudsim/stun_server.h"
#include "fake_util.h"
#include "cloudsim/meeting_control.h"

namespace cloudsim {

namespace {

constexpr char kAlnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

MeetingApiOptions ApiOptions(const MeetingApiKeys& keys, const SafetyOptions& safety) {
  MeetingApiOptions o;
  o.keys = keys;
  o.dns_names = {MeetingDemo::kApiHost, MeetingDemo::kMonitorHost};
  o.safety = safety;
  return o;
}

std::string LogHost() {
  return std::string(MeetingDemo::kLogProject) + "." + MeetingDemo::kLogEndpoint;
}

}  // namespace

struct MeetingDemo::Impl {
  Impl(TestCa& ca, const SafetyOptions& safety)
      : keys(MeetingApiKeys::Random()),
        token("demo-" + detail::RandomText(24, kAlnum)),
        meeting_uuid(detail::RandomUuidText()),
        member_uuid(detail::RandomUuidText()),
        log_key_id(detail::RandomText(16, kAlnum)),
        log_key_secret(detail::RandomText(30, kAlnum)),
        api(ca, ApiOptions(keys, safety)),
        monitor(ca, ApiOptions(keys, safety)),
        signalling(&ca, SignallingOptions(token, safety)),
        log_service(ca, LogOptions(log_key_id, log_key_secret, safety)),
        stun(safety),
        media(&ca, MediaOptions(safety)) {
    // The join's ICE list names the room's own STUN responder, which
    // answers the client's reachability check before the meeting.
    signalling.SetReply("geticeserverlist", R"({"iceServerList":[{"urls":[")" + stun.Url() +
                                                R"("],"username":"demo","credential":"demo"}]})");
    MediaMeeting meeting;
    meeting.token = token;
    media_protocol.SetMeeting(meeting);
    std::vector<MediaRemoteStream> cameras;
    for (const DemoCameraMember& m : kDemoCameraMembers)
      cameras.push_back({m.uuid, m.name, "main", 0});
    media_protocol.SetRoomStreams(cameras);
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
  static LogServiceOptions LogOptions(const std::string& id, const std::string& secret,
                                      const SafetyOptions& safety) {
    LogServiceOptions o;
    o.access_key_id = id;
    o.access_key_secret = secret;
    o.host_names = {LogHost()};
    o.server.safety = safety;
    return o;
  }

  const MeetingApiKeys keys;
  const std::string token;
  const std::string meeting_uuid;
  const std::string member_uuid;
  const std::string log_key_id;
  const std::string log_key_secret;
  MeetingApiFake api;
  ItMonitorFake monitor;
  MeetingSignallingServer signalling;
  LogServiceFake log_service;
  // The room's media server, its STUN responder, and the media protocol
  // that offers the members' cameras.
  StunServer stun;
  MediaSignallingServer media;
  MediaProtocol media_protocol{&media};
  // The members and their host roles, answered on the signalling fake.
  std::unique_ptr<MeetingControlFake> control =
      StartDemoMeetingControl(signalling, member_uuid, MediaInfo());

  // What the meeting information tells the client of the room's media.
  std::string MediaInfo() const {
    return std::string(R"("roomid":"1001","rtcZone":"demo","rtcserverWsUrl":")") + media.Url() +
           R"(","token":")" + token + R"(","iceServers":[{"url":")" + stun.Url() +
           R"(","username":"demo","credential":"demo"}],"memberInfo":{"memberUUID":")" +
           member_uuid + R"(","displayName":"demo"})";
  }
  // The directory, the dial-in numbers and the meeting's offline rooms.
  MeetingDirectory directory;
};

MeetingDemo::MeetingDemo(TestCa& ca, SafetyOptions safety) : impl_(new Impl(ca, safety)) {
  impl_->directory.Attach(impl_->api, &impl_->signalling);
  // The offline rooms join the members the control fake listed.
  impl_->signalling.AddMembers(impl_->directory.OfflineRoomsJson());
}

MeetingDemo::~MeetingDemo() { Stop(); }

void MeetingDemo::Stop() {
  impl_->media.Stop();
  impl_->log_service.Stop();
  impl_->signalling.Stop();
  impl_->monitor.Stop();
  impl_->api.Stop();
}

MeetingApiFake& MeetingDemo::api() { return impl_->api; }
ItMonitorFake& MeetingDemo::monitor() { return impl_->monitor; }
MeetingSignallingServer& MeetingDemo::signalling() { return impl_->signalling; }
LogServiceFake& MeetingDemo::logService() { return impl_->log_service; }
MediaProtocol& MeetingDemo::mediaProtocol() { return impl_->media_protocol; }
MeetingControlFake& MeetingDemo::control() { return *impl_->control; }
const std::string& MeetingDemo::token() const { return impl_->token; }
const std::string& MeetingDemo::meetingUuid() const { return impl_->meeting_uuid; }
const std::string& MeetingDemo::memberUuid() const { return impl_->member_uuid; }
const std::string& MeetingDemo::logKeyId() const { return impl_->log_key_id; }
const std::string& MeetingDemo::logKeySecret() const { return impl_->log_key_secret; }

std::string MeetingDemo::domain() const {
  return "127.0.0.1:" + std::to_string(impl_->signalling.port());
}

std::string MeetingDemo::logEndpoint() const {
  return std::string(kLogEndpoint) + ":" + std::to_string(impl_->log_service.port());
}

std::string MeetingDemo::Resolve() const {
  auto entry = [](const std::string& host, uint16_t port) {
    return host + ":" + std::to_string(port) + ":127.0.0.1";
  };
  return entry(kApiHost, impl_->api.port()) + ";" + entry(kMonitorHost, impl_->monitor.port()) +
         ";" + entry(LogHost(), impl_->log_service.port());
}

std::vector<std::pair<std::string, std::string>> MeetingDemo::Lines() const {
  const Impl& d = *impl_;
  return {
      {"meeting_domain", domain()},
      {"meeting_token", d.token},
      {"meeting_uuid", d.meeting_uuid},
      {"member_uuid", d.member_uuid},
      {"meeting_api_url", d.api.BaseUrl(kApiHost)},
      {"meeting_api_signing_key", d.keys.signing_key},
      {"meeting_api_key", d.keys.api_key},
      {"meeting_api_secret", d.keys.app_secret},
      {"it_monitor_url", d.monitor.BaseUrl(kMonitorHost)},
      {"it_monitor_salt", d.keys.usage_salt},
      {"log_service_endpoint", logEndpoint()},
      {"log_service_project", kLogProject},
      {"log_service_logstore", kLogStore},
      {"log_service_key_id", d.log_key_id},
      {"log_service_key_secret", d.log_key_secret},
      {"resolve", Resolve()},
  };
}

}  // namespace cloudsim
