// Typed reads of received JSON: a member that is missing or of another type
// reads as null, empty text, 0 or false, never as an exception.
#ifndef RTCMEDIA_SRC_RTCUTILS_JSON_READS_H
#define RTCMEDIA_SRC_RTCUTILS_JSON_READS_H

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "runtime/json_text.h"

// The connection layer's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace QMRTCMediaSdk {

// The member, or null when value is no object or has none.
inline const nlohmann::json& JsonMember(const nlohmann::json& value, const char* key) {
  static const nlohmann::json kNull;
  if (!value.is_object()) return kNull;
  auto it = value.find(key);
  return it == value.end() ? kNull : *it;
}

inline std::string JsonText(const nlohmann::json& value, const char* key) {
  const nlohmann::json& m = JsonMember(value, key);
  return m.is_string() ? m.get<std::string>() : std::string();
}

// An integer that fits in 32 bits; floats, texts and larger numbers give
// false.
inline bool JsonInt32(const nlohmann::json& m, int32_t* out) {
  if (m.is_number_unsigned()) {
    const uint64_t v = m.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    *out = static_cast<int32_t>(v);
    return true;
  }
  if (!m.is_number_integer()) return false;
  const int64_t v = m.get<int64_t>();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return false;
  *out = static_cast<int32_t>(v);
  return true;
}

inline int32_t JsonInt32Or0(const nlohmann::json& value, const char* key) {
  int32_t v = 0;
  return JsonInt32(JsonMember(value, key), &v) ? v : 0;
}

// Only the boolean true.
inline bool JsonIsTrue(const nlohmann::json& value, const char* key) {
  const nlohmann::json& m = JsonMember(value, key);
  return m.is_boolean() && m.get<bool>();
}

// A received text as JSON; false when it does not parse or nests deeper
// than the rest of the code may walk (copies recurse).
inline bool ParseReceivedJson(const std::string& text, nlohmann::json* out) {
  bool tooDeep = false;
  nlohmann::json::parser_callback_t limit = [&tooDeep](int depth, nlohmann::json::parse_event_t,
                                                       nlohmann::json&) {
    if (depth >= qmp::kMaxJsonDepth) tooDeep = true;
    return !tooDeep;
  };
  *out = nlohmann::json::parse(text, limit, false);
  return !tooDeep && !out->is_discarded();
}

}  // namespace QMRTCMediaSdk
#pragma GCC visibility pop

#endif  // RTCMEDIA_SRC_RTCUTILS_JSON_READS_H
