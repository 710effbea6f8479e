// The meeting library's parsed meeting configuration: the fields that the
// signalling channel, the meeting APIs and the telemetry read. The window
// layer fills it from the host's meeting-configuration dictionary; one
// object is shared (std::shared_ptr) by the entry, the window controller and
// the conference service, and the channel only reads it.
//
// Thread safety: none of its own; it is filled before it is shared, and
// readers on several threads must not see it change.
#ifndef QMSDK_QMSDKMEETINGCONFIGINTERNAL_H
#define QMSDK_QMSDKMEETINGCONFIGINTERNAL_H

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class QMSDKMeetingConfigInternal {
 public:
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
  // The JSON text given as "lgxInfo", parsed; nothing when none was given.
  std::optional<nlohmann::json> lgxInfo;
};

#endif  // QMSDK_QMSDKMEETINGCONFIGINTERNAL_H
