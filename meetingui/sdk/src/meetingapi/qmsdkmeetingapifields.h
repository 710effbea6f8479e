// How the two meeting APIs read their arguments into request values: a
// missing text or object field reads as the empty text, a missing number as
// 0, and a member or configuration that is null as one whose fields are all
// missing.
#ifndef QMSDK_SRC_MEETINGAPI_QMSDKMEETINGAPIFIELDS_H
#define QMSDK_SRC_MEETINGAPI_QMSDKMEETINGAPIFIELDS_H

#include <cstdint>
#include <optional>
#include <string>

#include "qmsdk/qmparticipant.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmstringref.h"

namespace qmsdkmeetingapi {

inline std::string text(QMStringRef ref) { return std::string(ref.text()); }
inline std::string text(const std::optional<std::string>& value) { return value.value_or(""); }
// "%ld" of the number.
inline std::string decimal(const std::optional<int64_t>& value) {
  return std::to_string(value.value_or(0));
}
inline const char* trueFalse(bool value) { return value ? "true" : "false"; }

template <class Field>
Field fieldOf(const QMParticipant* p, Field QMParticipant::*field) {
  return p != nullptr ? p->*field : Field();
}
template <class Field>
Field fieldOf(const QMSDKMeetingConfigInternal* c,
              Field (QMSDKMeetingConfigInternal::*field)() const) {
  return c != nullptr ? (c->*field)() : Field();
}

// The one log line of an operation without a form in the implementation
// ("HTTP", "websocket").
void logNotOffered(const char* module, const char* form, QMSDKMeetingApiOperation operation);

}  // namespace qmsdkmeetingapi

#endif  // QMSDK_SRC_MEETINGAPI_QMSDKMEETINGAPIFIELDS_H
