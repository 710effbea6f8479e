// The multi-room projection demo: one projection meeting and every fake a
// host's multi-projector window talks to, on loopback, with keys and a
// token made at start.
//   - the meeting API fake: the join's paths answered every time (client
//     and switch configuration, ICE servers, the meeting information naming
//     the room's media fake, the appointment detail "Projection demo"), the
//     projection's paths by multi_screen.h over the demo directory; the room
//     kBusyRoomId answers the room-status check with kBusyStatus;
//   - the IT-monitoring fake (usage reports);
//   - the meeting signalling fake, the projection's room channel: after
//     each staff client's registration (a bare frame of event 10001) it
//     announces the meeting's rooms (event 20: kBusyRoomId and kFreeRoomId,
//     online); the room-status reply waits until then;
//   - the room's media signalling fake and a STUN responder; a receiver is
//     offered the screen of the sending member kSenderUuid ("Sender"),
//     whose picture the fake media backend draws.
// On request (the control routes, or the calls below): the media server's
// hang-up with a cause (200 removed, 606 another client, 10001 registration
// failed), a person joining the meeting and leaving it again.
//
// Thread safety: as the fakes'. Construction throws std::runtime_error when a
// fake cannot start.
#ifndef CLOUDSIM_MULTI_PROJECTOR_DEMO_H
#define CLOUDSIM_MULTI_PROJECTOR_DEMO_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloudsim/common.h"
#include "cloudsim/http_server.h"
#include "cloudsim/media_protocol.h"
#include "cloudsim/meeting_api.h"
#include "cloudsim/meeting_signalling.h"
#include "cloudsim/multi_screen.h"
#include "cloudsim/test_ca.h"

namespace cloudsim {

class MultiProjectorDemo {
 public:
  enum class Role { kSender, kReceiver };

  static constexpr const char* kBusyRoomId = "3002";
  static constexpr const char* kBusyStatus = "-20";
  static constexpr const char* kFreeRoomId = "3101";
  static constexpr const char* kSenderUuid = "screen-member-sender";
  // The projection id a sender's host passes.
  static constexpr const char* kProjectId = "demo-projection-1";

  // safety is every fake's (lifetime 0 serves until Stop).
  MultiProjectorDemo(TestCa& ca, Role role, SafetyOptions safety = SafetyOptions());
  ~MultiProjectorDemo();
  MultiProjectorDemo(const MultiProjectorDemo&) = delete;
  MultiProjectorDemo& operator=(const MultiProjectorDemo&) = delete;

  void Stop();

  MeetingApiFake& api();
  ItMonitorFake& monitor();
  MeetingSignallingServer& signalling();
  MediaProtocol& mediaProtocol();
  MultiScreenFake& multiScreen();

  const std::string& meetingUuid() const;
  const std::string& memberUuid() const;
  const std::string& token() const;
  // "127.0.0.1:<port>" of the signalling fake.
  std::string domain() const;

  // The media server hangs up this member with the cause.
  void Hangup(int cause);
  // A staff member of the directory joins the meeting (event 20, then
  // online), and leaves it (offline).
  void MemberJoin();
  void MemberLeave();

  // What the client did: "room_channel=<registrations>\nmedia_create=<n>\n
  // media_subscribe=<n>\nmedia_hangup=<n>\nroom_status=<n>\n" (its media
  // joins, subscriptions and hang-ups, and its busy-room checks).
  std::string Notices() const;

  // POST /control/multi-projector/hangup?cause=<200|606|10001>,
  // /control/multi-projector/member-join and .../member-leave, and GET
  // /control/multi-projector/notices (Notices()) on server.
  void AddControlRoutes(HttpServer& server);

  // What cloudsim prints, as key and value, in order: mp_role,
  // mp_meeting_uuid, mp_project_id, mp_meeting_domain, mp_meeting_api_url,
  // mp_meeting_api_signing_key, mp_meeting_api_key, mp_meeting_api_secret,
  // mp_it_monitor_url, mp_it_monitor_salt.
  std::vector<std::pair<std::string, std::string>> Lines() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloudsim

#endif  // CLOUDSIM_MULTI_PROJECTOR_DEMO_H
