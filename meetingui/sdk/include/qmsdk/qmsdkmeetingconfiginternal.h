// The meeting as the conference service reads it from the host's meeting
// configuration, and a meeting member: the fields the signalling, the
// meeting APIs and the telemetry read. Plain values; whoever parses the
// host's dictionaries fills them.
//
// A field that may be missing is an optional: nothing is not the empty text.
// Numbers the member record may lack read as 0 where a request writes them.
//
// Thread safety: values; copy them across threads.
#ifndef QMSDK_QMSDKMEETINGCONFIGINTERNAL_H
#define QMSDK_QMSDKMEETINGCONFIGINTERNAL_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

struct QMSDKMeetingConfigInternal {
  // The text "-1" marks a user without an account.
  static constexpr const char* kUserIdWithoutAccount = "-1";

  std::optional<std::string> memberUUID;
  std::optional<std::string> sdkVersion;
  std::optional<std::string> meetingToken;
  std::optional<std::string> userId;
  std::optional<std::string> meetingUUID;
  std::optional<std::string> userName;
  std::optional<std::string> appointmentId;
  std::optional<std::string> clientAppId;
  std::optional<std::string> meetingCode;
  bool isQenInternal = false;
  bool mainSpeakingDetectEnabled = false;
  // Parsed from the host's "lgxInfo" JSON text; nothing when none was given.
  std::optional<nlohmann::json> lgxInfo;
};

struct QMParticipant {
  // 1 a person named by employee id, 2 a meeting room, 3 an outside person
  // named by e-mail and telephone numbers.
  enum MemberType : int64_t { kPerson = 1, kRoom = 2, kOutsidePerson = 3 };

  std::optional<int64_t> appointmentId;
  std::optional<std::string> memberUUID;
  std::optional<int64_t> memberId;
  std::optional<int64_t> memberType;
  std::optional<std::string> empId;
  std::optional<std::string> email;
  std::optional<std::string> cellPhone;
  std::optional<std::string> extensionPhone;
  std::optional<std::string> roomId;
  std::optional<std::string> displayName;
  std::optional<std::string> userId;
};

#endif  // QMSDK_QMSDKMEETINGCONFIGINTERNAL_H
