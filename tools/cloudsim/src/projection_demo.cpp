#include "cloudsim/projection_demo.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Stringifier.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fake_util.h"

namespace cloudsim {

namespace {

constexpr char kCodeChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

std::string MeetingInfo(const ProjectionDemoMeeting& m, const std::string& ws_url) {
  Poco::JSON::Object::Ptr ice = new Poco::JSON::Object;
  ice->set("url", "turn:127.0.0.1:3478");
  ice->set("username", "demo");
  ice->set("credential", "demo");
  Poco::JSON::Array::Ptr servers = new Poco::JSON::Array;
  servers->add(ice);
  Poco::JSON::Object::Ptr conf = new Poco::JSON::Object;
  conf->set("roomid", m.room);
  conf->set("mcuAppointmentId", std::stoll(m.number));
  conf->set("passWord", m.password);
  conf->set("token", m.token);
  conf->set("appointmentId", 4242);
  conf->set("rtcZone", m.zone);
  conf->set("rtcserverWsUrl", ws_url);
  conf->set("iceServers", servers);
  Poco::JSON::Object info;
  info.set("conferenceInfo", conf);
  std::ostringstream out;
  Poco::JSON::Stringifier::condense(info, out);
  return out.str();
}

}  // namespace

struct ProjectionDemo::Impl {
  Impl(TestCa* ca, PlatformFake* platform, SafetyOptions safety, const std::string& given)
      : media(ca, MediaOptions(safety)), protocol(&media) {
    const bool usable =
        given.size() == 4 && given.find_first_not_of(kCodeChars) == std::string::npos;
    code = usable ? given : detail::RandomText(4, kCodeChars);
    meeting.number = "8" + detail::RandomText(7, "0123456789");
    meeting.password = detail::RandomText(6, "0123456789");
    meeting.token = detail::RandomText(24, "abcdefghijklmnopqrstuvwxyz0123456789");
    meeting.zone = "zone-demo";
    meeting.room = "room-" + detail::RandomText(6, "abcdefghijklmnopqrstuvwxyz");
    protocol.SetMeeting({"", meeting.password, meeting.token, 403});
    ProjectionLookupOptions o;
    o.devices[code] = "{\"success\":true,\"ip\":\"127.0.0.1\"}";
    lookup = std::make_unique<ProjectionLookupFake>(platform, o);

    dir = detail::MakeTempFolder("cloudsim-projection");
    script = dir + "/p2p_script.txt";
    std::ofstream out(script, std::ios::binary);
    out << "# the box: peer-to-peer accepted, then a cloud meeting\n"
        << "300 10\n"
        << "300 24 " << MeetingInfo(meeting, media.Url()) << "\n";
    if (!out) throw std::runtime_error("box script not written");
  }
  ~Impl() {
    if (!script.empty()) unlink(script.c_str());
    if (!dir.empty()) rmdir(dir.c_str());
  }
  static MediaSignallingOptions MediaOptions(SafetyOptions safety) {
    MediaSignallingOptions mo;
    mo.safety = safety;
    return mo;
  }

  MediaSignallingServer media;
  MediaProtocol protocol;
  std::unique_ptr<ProjectionLookupFake> lookup;
  ProjectionDemoMeeting meeting;
  std::string code;
  std::string dir;
  std::string script;
};

ProjectionDemo::ProjectionDemo(TestCa* ca, PlatformFake* platform, SafetyOptions safety,
                               const std::string& code)
    : impl_(std::make_unique<Impl>(ca, platform, safety, code)) {}

ProjectionDemo::~ProjectionDemo() = default;

void ProjectionDemo::Stop() { impl_->media.Stop(); }

const std::string& ProjectionDemo::code() const { return impl_->code; }
const std::string& ProjectionDemo::scriptPath() const { return impl_->script; }
const ProjectionDemoMeeting& ProjectionDemo::meeting() const { return impl_->meeting; }
ProjectionLookupFake& ProjectionDemo::lookup() { return *impl_->lookup; }
MediaSignallingServer& ProjectionDemo::media() { return impl_->media; }
MediaProtocol& ProjectionDemo::protocol() { return impl_->protocol; }

std::vector<std::pair<std::string, std::string>> ProjectionDemo::Lines() const {
  return {{"room_code", impl_->code},
          {"p2p_script", impl_->script},
          {"projection_media_port", std::to_string(impl_->media.port())}};
}

}  // namespace cloudsim
