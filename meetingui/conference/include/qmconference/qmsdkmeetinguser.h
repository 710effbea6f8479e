// The public copy of a meeting member that the library hands its host with
// every member status event, and its call state. Made for one event; the
// library keeps no reference once the delegate call returns.
//
// Thread safety: a value; copy it across threads.
#ifndef QMCONFERENCE_QMSDKMEETINGUSER_H
#define QMCONFERENCE_QMSDKMEETINGUSER_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "qmsdk/qmparticipant.h"

// The codes of QMCallState, and callType, carried from a dictionary only.
struct QMSDKMeetingUserCallState {
  // Each key as an integer; missing keys, and a missing dictionary, give 0.
  static QMSDKMeetingUserCallState callStateWithDictionary(
      const std::optional<nlohmann::json>& dictionary);
  // online and multiScreen 0, every other code but callType -1.
  void reset();

  int64_t callType = 0;
  int64_t cellphone = 0;
  int64_t extension = 0;
  int64_t hasVideo = 0;
  int64_t mute = 0;
  int64_t online = 0;
  int64_t ringing = 0;
  int64_t vmute = 0;
  int64_t multiScreen = 0;
};

class QMSDKMeetingUser {
 public:
  // name and deptNameSplit as the participant shows them now (the Latin
  // forms in an English interface); jobDesc and userAvatarUrl "".
  explicit QMSDKMeetingUser(const QMParticipant& participant);
  // Texts only when the value is a text, memberType and roomType only when
  // it is a number; userId comes from "empId".
  explicit QMSDKMeetingUser(const nlohmann::json& dictionary);

  const std::optional<std::string>& nameEn() const { return nameEn_; }
  const std::optional<std::string>& deptNameSplitEn() const { return deptNameSplitEn_; }

  std::optional<std::string> uuid;
  std::optional<std::string> name;
  std::optional<std::string> cellPhone;
  std::optional<std::string> deptName;
  std::optional<std::string> deptNameEn;
  std::optional<std::string> deptNameSplit;
  std::optional<std::string> deptNameEnSplit;
  std::optional<std::string> email;
  std::optional<std::string> userId;
  std::optional<std::string> empId;
  std::optional<std::string> extensionPhone;
  int64_t memberType = 0;
  int64_t roomType = 0;
  std::optional<std::string> screenCode;
  std::optional<std::string> roomId;
  std::optional<std::string> roomName;
  std::optional<std::string> jobDesc;
  std::optional<std::string> userAvatarUrl;
  QMSDKMeetingUserCallState callState;
  std::optional<int64_t> appointmentId;
  std::optional<int64_t> joinType;
  std::optional<int64_t> memberId;
  std::optional<std::string> aliasName;
  std::optional<std::string> aliasNamePinYin;
  std::optional<std::string> lastName;
  std::optional<std::string> lastNamePinYin;
  std::optional<std::string> bu;
  std::optional<std::string> building;
  std::optional<std::string> floor;
  std::optional<std::string> jobName;
  std::optional<std::string> city;
  std::optional<std::string> country;
  // Never set by either reader.
  std::optional<std::string> vorlenUUID;
  std::optional<std::string> status;
  std::optional<std::string> displayName;
  std::optional<std::string> displayNamePinYin;

 private:
  std::optional<std::string> nameEn_;
  std::optional<std::string> deptNameSplitEn_;
};

#endif  // QMCONFERENCE_QMSDKMEETINGUSER_H
