// The demo meeting: every fake a meeting talks to, started together on
// loopback with identities and keys made at start.
//   - the meeting API and IT-monitoring fakes (meeting_api.h) under the names
//     kApiHost and kMonitorHost, with random keys;
//   - the meeting signalling fake (meeting_signalling.h), which registers the
//     demo token; the meeting's domain is its "127.0.0.1:<port>";
//   - the log-service fake (log_service.h) for the project kLogProject at the
//     endpoint "kLogEndpoint:<port>", with a random key;
//   - the room's media signalling fake with its media protocol
//     (media_protocol.h) and a STUN responder, named in the meeting
//     information; it offers the cameras of kDemoCameraMembers
//     (meeting_control.h) once the client publishes.
// Clients reach the names through a resolve list (Resolve()); every
// certificate is of the test CA.
//
// Thread safety: as the fakes'. Construction throws std::runtime_error when a
// fake cannot start.
#ifndef CLOUDSIM_MEETING_DEMO_H
#define CLOUDSIM_MEETING_DEMO_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloudsim/common.h"
#include "cloudsim/log_service.h"
#include "cloudsim/meeting_api.h"
#include "cloudsim/meeting_signalling.h"
#include "cloudsim/test_ca.h"

namespace cloudsim {

class MediaProtocol;
class MeetingControlFake;

class MeetingDemo {
 public:
  static constexpr const char* kApiHost = "meeting.nimbo.test";
  static constexpr const char* kMonitorHost = "itmonitor.nimbo.test";
  static constexpr const char* kLogProject = "nimbo-demo";
  static constexpr const char* kLogEndpoint = "logs.nimbo.test";
  static constexpr const char* kLogStore = "meeting-log";

  // safety is every fake's (lifetime 0 serves until Stop).
  MeetingDemo(TestCa& ca, SafetyOptions safety = SafetyOptions());
  ~MeetingDemo();
  MeetingDemo(const MeetingDemo&) = delete;
  MeetingDemo& operator=(const MeetingDemo&) = delete;

  void Stop();

  MeetingApiFake& api();
  ItMonitorFake& monitor();
  MeetingSignallingServer& signalling();
  LogServiceFake& logService();
  // The room's media protocol, for a real media peer (media_peer.h) to
  // answer its offers; the members' streams are kDemoCameraMembers.
  MediaProtocol& mediaProtocol();
  // The members' host roles and control requests on the signalling fake.
  MeetingControlFake& control();

  const std::string& token() const;
  const std::string& meetingUuid() const;
  const std::string& memberUuid() const;
  const std::string& logKeyId() const;
  const std::string& logKeySecret() const;
  // "127.0.0.1:<port>" of the signalling fake.
  std::string domain() const;
  // "kLogEndpoint:<port>".
  std::string logEndpoint() const;
  // curl's "host:port:127.0.0.1" entries for the three names, ';' between.
  std::string Resolve() const;

  // What cloudsim prints of the demo, as key and value, in order:
  // meeting_domain, meeting_token, meeting_uuid, member_uuid,
  // meeting_api_url, meeting_api_signing_key, meeting_api_key,
  // meeting_api_secret, it_monitor_url, it_monitor_salt,
  // log_service_endpoint, log_service_project, log_service_logstore,
  // log_service_key_id, log_service_key_secret, resolve.
  std::vector<std::pair<std::string, std::string>> Lines() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_MEETING_DEMO_H
