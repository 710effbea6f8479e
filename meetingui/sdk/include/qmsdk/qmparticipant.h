// A meeting member as the meeting APIs read it: a plain value that the
// conference service fills from the member list.
//
// A field that may be missing is an optional; numbers a request writes read
// as 0 when missing.
//
// Thread safety: a value; copy it across threads.
#ifndef QMSDK_QMPARTICIPANT_H
#define QMSDK_QMPARTICIPANT_H

#include <cstdint>
#include <optional>
#include <string>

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

#endif  // QMSDK_QMPARTICIPANT_H
