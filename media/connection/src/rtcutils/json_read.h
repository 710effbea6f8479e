// Typed reads of received JSON: a member that is absent or of another type
// reads as nothing (a null pointer or false), never as an exception, so a
// message of the server with odd members cannot throw on the thread that
// handles it.
#ifndef RTCMEDIA_SRC_RTCUTILS_JSON_READ_H
#define RTCMEDIA_SRC_RTCUTILS_JSON_READ_H

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// The connection layer's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace QMRTCMediaSdk {
namespace jsonread {

// The member of an object; null when value is no object or has no such key.
inline const nlohmann::json* Member(const nlohmann::json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

inline const std::string* StringMember(const nlohmann::json& value, const char* key) {
  const nlohmann::json* m = Member(value, key);
  return m != nullptr && m->is_string() ? &m->get_ref<const std::string&>() : nullptr;
}

inline const nlohmann::json* ObjectMember(const nlohmann::json& value, const char* key) {
  const nlohmann::json* m = Member(value, key);
  return m != nullptr && m->is_object() ? m : nullptr;
}

inline bool BoolMember(const nlohmann::json& value, const char* key, bool otherwise) {
  const nlohmann::json* m = Member(value, key);
  return m != nullptr && m->is_boolean() ? m->get<bool>() : otherwise;
}

// An integral member (no fraction) from lo to hi; false otherwise.
inline bool IntMember(const nlohmann::json& value, const char* key, int64_t lo, int64_t hi,
                      int64_t* out) {
  const nlohmann::json* m = Member(value, key);
  if (m == nullptr) return false;
  if (m->is_number_unsigned()) {
    const uint64_t v = m->get<uint64_t>();
    if (hi < 0 || v > static_cast<uint64_t>(hi) || static_cast<int64_t>(v) < lo) return false;
    *out = static_cast<int64_t>(v);
    return true;
  }
  if (m->is_number_integer()) {
    const int64_t v = m->get<int64_t>();
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
  }
  return false;
}

// The string member, "" when absent or of another type.
inline std::string StringOr(const nlohmann::json& value, const char* key,
                            const std::string& otherwise = std::string()) {
  const std::string* s = StringMember(value, key);
  return s != nullptr ? *s : otherwise;
}

}  // namespace jsonread
}  // namespace QMRTCMediaSdk
#pragma GCC visibility pop

#endif  // RTCMEDIA_SRC_RTCUTILS_JSON_READ_H
