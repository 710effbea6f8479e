// A meeting member as the meeting service describes it: a plain value that
// the conference service fills from the member list and the meeting APIs
// read.
//
// A field that may be missing is an optional. Read from a dictionary, the
// numbers appointmentId, joinType, memberType and memberId are 0 when the
// dictionary has none; a value of the wrong kind reads as absent (see
// qmsdk/qmjsonmodel.h), and so do a "callState" or "memberPrivilege" that
// is not a dictionary.
//
// Thread safety: a value; copy it across threads.
#ifndef QMSDK_QMPARTICIPANT_H
#define QMSDK_QMPARTICIPANT_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "qmsdk/qmcallstate.h"
#include "qmsdk/qmsdkmemberprivilege.h"

struct QMParticipant {
  // 1 a person named by employee id, 2 a meeting room, 3 an outside person
  // named by e-mail and telephone numbers.
  enum MemberType : int64_t { kPerson = 1, kRoom = 2, kOutsidePerson = 3 };

  QMParticipant() = default;
  // Reads a member dictionary; "deptName" and "vorlenUUID" are not read.
  explicit QMParticipant(const nlohmann::json& dictionary);

  // YES when the library's texts are the English ones (its "Language" text
  // is "english").
  static bool isEnglishInterface();

  // The Latin form in an English interface when there is one, else the
  // stored name.
  std::optional<std::string> displayName() const;
  std::optional<std::string> deptNameSplit() const;
  void setDisplayName(std::optional<std::string> value) { storedDisplayName = std::move(value); }
  void setDeptNameSplit(std::optional<std::string> value) {
    storedDeptNameSplit = std::move(value);
  }

  std::optional<int64_t> appointmentId;
  std::optional<std::string> memberUUID;
  std::optional<int64_t> memberId;
  std::optional<int64_t> memberType;
  std::optional<int64_t> roomType;  // kind of room terminal; 1 is singled out
  std::optional<std::string> roomId;
  std::optional<std::string> roomName;
  std::optional<std::string> screenCode;
  std::optional<int64_t> joinType;
  std::optional<std::string> status;
  std::optional<std::string> userId;
  std::optional<std::string> empId;
  std::optional<std::string> storedDisplayName;  // as received; read displayName()
  std::optional<std::string> displayNamePinYin;
  std::optional<std::string> aliasName;
  std::optional<std::string> aliasNamePinYin;
  std::optional<std::string> lastName;
  std::optional<std::string> lastNamePinYin;
  std::optional<std::string> deptName;
  std::optional<std::string> deptNameEn;
  std::optional<std::string> storedDeptNameSplit;  // as received; read deptNameSplit()
  std::optional<std::string> deptNameEnSplit;
  std::optional<std::string> jobName;
  std::optional<std::string> bu;
  std::optional<std::string> building;
  std::optional<std::string> floor;
  std::optional<std::string> city;
  std::optional<std::string> country;
  std::optional<std::string> companyName;
  std::optional<std::string> groupName;
  std::optional<std::string> email;
  std::optional<std::string> cellPhone;
  std::optional<std::string> extensionPhone;
  std::optional<std::string> callUUID;
  std::optional<std::string> audioStreamType;
  std::optional<int64_t> creatorFlag;
  std::optional<int64_t> masterFlag;
  std::optional<std::string> vorlenUUID;  // never read from a dictionary
  std::optional<QMCallState> callState;
  std::optional<QMSDKMemberPrivilege> memberPrivilege;
};

#endif  // QMSDK_QMPARTICIPANT_H
