// The meeting service's answers to meeting control requests, on the meeting
// signalling fake: it keeps the host list, the meeting-wide privileges and
// lock, the members' own privileges and mute states, enforces who may ask
// what, and pushes the notices the client turns into state.
//
// Answered types (requests carry the sender in "from"."sessionId"):
// - "permissioncheck" {"operationType"}: 200 for a host, or when the
//   meeting-wide or the sender's own privilege grants the type; else
//   kNotHost ("94001").
// - "permissionapply" {"operationType"}: 200 and a
//   "permissionapplymasternotify" {"memberUUID","operationType","applyTime"}.
// - "askmute", and "mute" / "vmute" / "hangup" of another member: host only
//   (else kNotHost). "mute" {"memberUuid","status":"true"/"false"} stores the
//   state and pushes status event 3 (muted) or 4 (unmuted) with the call
//   state; "vmute" pushes event 8 (camera stopped) or 9 (sending);
//   "hangup" pushes event 2 (offline).
// - "appointmentprivilegeupdate" {"appointmentPrivilege":{k:v}}: host only;
//   stores and pushes "appointmentprivilegebroadcast" with the same object.
// - "appointmentlockupdate" {"appointmentLockFlag"}: host only; pushes
//   "appointmentlocknotify".
// - "memberprivilegeupdate" {"memberPrivilege","memberUUID"}: host only;
//   pushes "memberprivilegenotify".
// - "appointmentmasterset" / "appointmentmasterrecycle"
//   {"masterMemberUUID"}: host only; a set past the host limit gets
//   kHostLimit ("94006"). Pushes "appointmentmastersetnotify" or
//   "appointmentmasterrecyclenotify" {"masterMemberInfo":{"memberUUID"}},
//   and the "...confirm" when the member is one of the fake's clients
//   (a session id it has seen).
// Every request is recorded with the code it got; SetHost changes the host
// list from the service's side.
//
// Thread safety: every public member may be called from any thread.
#ifndef CLOUDSIM_MEETING_CONTROL_H
#define CLOUDSIM_MEETING_CONTROL_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/meeting_signalling.h"

namespace cloudsim {

struct MeetingControlOptions {
  // The host list at the start, by member uuid.
  std::vector<std::string> hosts;
  // The most hosts the meeting may have; 0 for no limit.
  size_t host_limit = 0;
};

struct MeetingControlRequest {
  std::string message_type;
  std::string from;       // the sender's session id (its member uuid)
  std::string body_json;  // the request's body
  int code = 200;         // the code it was answered
};

class MeetingControlFake {
 public:
  static constexpr int kNotHost = 94001;
  static constexpr int kHostLimit = 94006;

  // Answers on server until destroyed; server outlives the fake.
  MeetingControlFake(MeetingSignallingServer& server, MeetingControlOptions options = {});
  ~MeetingControlFake();
  MeetingControlFake(const MeetingControlFake&) = delete;
  MeetingControlFake& operator=(const MeetingControlFake&) = delete;

  // The types answered here.
  static std::vector<std::string> AnsweredTypes();

  std::vector<std::string> Hosts() const;
  // A host change the service makes of its own (another host's word): the
  // host list takes it and the same notices go out as for a request, the
  // "...confirm" to the member when it is one of the fake's clients.
  void SetHost(const std::string& member_uuid, bool host);
  // The meeting-wide privileges as a JSON object, and the lock.
  std::string PrivilegeJson() const;
  bool Locked() const;
  // "true"/"false" of the last "mute" of the member; "" when none.
  std::string MuteState(const std::string& member_uuid) const;
  std::vector<MeetingControlRequest> Requests() const;
  std::vector<MeetingControlRequest> Requests(const std::string& message_type) const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
  MeetingSignallingServer& server_;
};

// The demo meeting's members on server: self_uuid ("demo", a host), two
// more hosts with their cameras on (kDemoCameraMembers), a phone member and
// two others (one speaking), the meeting information naming the hosts
// (with media_info, JSON members without the braces, added to it), the
// client configuration kDemoClientConfig, and the fake answering their
// control requests with a limit of four hosts.
std::unique_ptr<MeetingControlFake> StartDemoMeetingControl(MeetingSignallingServer& server,
                                                            const std::string& self_uuid,
                                                            const std::string& media_info = "");

// The demo meeting's client configuration ("getclientconfig"): the
// background effects offered, and an empty list of models without beauty,
// as the service sends it.
inline constexpr char kDemoClientConfig[] =
    R"({"backgroundBlurSupported":true,"beautifierNotSupported":""})";

// The demo members whose cameras send: uuid and display name.
struct DemoCameraMember {
  const char* uuid;
  const char* name;
};
inline constexpr DemoCameraMember kDemoCameraMembers[] = {{"demo-host-hana", "Hana"},
                                                          {"demo-host-hugo", "Hugo"}};

}  // namespace cloudsim

#endif  // CLOUDSIM_MEETING_CONTROL_H
