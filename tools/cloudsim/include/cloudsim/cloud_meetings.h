// The cloud meetings of the conference signalling fake (signalling.h): a
// small store of meetings, each with its number, password and the
// credentials a terminal joins with.
//
// A join request ("MT_CVS_CONF_JOIN_REQ" with "conf_e164" and "conf_pwd") is
// answered with "CVS_MT_CONF_JOIN_RSP" carrying the request's seq: success 1
// and the meeting's credentials when the number is known and the password
// matches; else success 0 with error code kNoMeeting (no such meeting),
// kNeedPassword (no password given for a meeting that has one),
// kWrongPassword, or kTooManyTries once kMaxWrongPasswords wrong passwords
// came for the meeting in a row: then every join of it is refused so for
// kLockTime, the right password included. The terminal's other requests stay
// recorded by the server. On demand it pushes an invitation, a meeting end
// and a warning before an end to every link.
//
// Thread safety: every public member may be called from any thread; the
// object must outlive the server's links (Detach or destruction removes the
// handler).
#ifndef CLOUDSIM_CLOUD_MEETINGS_H
#define CLOUDSIM_CLOUD_MEETINGS_H

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cloudsim/signalling.h"

namespace cloudsim {

struct CloudMeeting {
  std::string number;    // the meeting's E.164 number
  std::string password;  // "" when none is asked
  std::string name;
  std::string domain;
  std::string code;
  std::string member_uuid;
  std::string meeting_uuid;
  std::string client_appid;
  std::string meeting_appid;
  std::string token;
  std::string user_id;
};

// A meeting of the given number and name with a random 8-digit password and
// random identities and token.
CloudMeeting MakeCloudMeeting(const std::string& number, const std::string& name);

class CloudMeetings {
 public:
  static constexpr int kNeedPassword = 30337;
  static constexpr int kWrongPassword = 30327;
  static constexpr int kTooManyTries = 30336;
  static constexpr int kNoMeeting = 30338;
  static constexpr int kMaxWrongPasswords = 5;
  static constexpr std::chrono::seconds kLockTime{60};

  // Takes the join requests of `server`.
  explicit CloudMeetings(SignallingServer* server);
  ~CloudMeetings();
  CloudMeetings(const CloudMeetings&) = delete;
  CloudMeetings& operator=(const CloudMeetings&) = delete;

  // Adds or replaces the meeting of its number.
  void Add(const CloudMeeting& meeting);
  std::vector<CloudMeeting> Meetings() const;

  // Pushes "CVS_MT_CONF_INVATE_NTF" (conf_e164, meeting_name).
  void PushInvitation(const std::string& number, const std::string& name);
  // Pushes "CVS_MT_CONF_OUT_NTF" (conf_e164).
  void PushMeetingEnd(const std::string& number);
  // Pushes "CVS_MT_CONF_READYTOEND_NTF" (conf_e164, time_limit, is_experience_conf).
  void PushWillEnd(const std::string& number, int minutes, bool experience);

  void Detach();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// The reply to a join request.
std::string CloudJoinReply(const CloudMeeting* meeting, int error_code, const std::string& seq);

}  // namespace cloudsim

#endif  // CLOUDSIM_CLOUD_MEETINGS_H
