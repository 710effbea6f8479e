// What the signalling dispatch and the member handlers share.
#ifndef QMCONFERENCE_SRC_QMCONFERENCESERVICE_SIGNALLING_H
#define QMCONFERENCE_SRC_QMCONFERENCESERVICE_SIGNALLING_H

#include <nlohmann/json.hpp>
#include <string>

#include "foundation/notification.h"

namespace qmsignalling {

inline constexpr const char* kSignallingLog = "QMConferenceService";

// Compact JSON that never throws: bytes that are no UTF-8 are replaced.
inline std::string compactText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A dictionary as user information: texts as texts, integers and booleans
// as numbers, anything else as its compact JSON text.
foundation::UserInfo userInfoOf(const nlohmann::json& dictionary);

}  // namespace qmsignalling

#endif  // QMCONFERENCE_SRC_QMCONFERENCESERVICE_SIGNALLING_H
