// Strict reads of the engine's own JSON inputs (the start request, the
// meeting information): a missing key or another type throws
// std::runtime_error naming the key, never a value, so the message may be
// logged.
#ifndef ENGINE_SRC_JSON_NEED_H
#define ENGINE_SRC_JSON_NEED_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace qmp {
namespace need {

inline const nlohmann::json& Member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) throw std::runtime_error(std::string("no object holds \"") + key + "\"");
  auto it = object.find(key);
  if (it == object.end()) throw std::runtime_error(std::string("no \"") + key + "\"");
  return *it;
}

inline std::string String(const nlohmann::json& object, const char* key) {
  const nlohmann::json& v = Member(object, key);
  if (!v.is_string()) throw std::runtime_error(std::string("\"") + key + "\" is no string");
  return v.get<std::string>();
}

inline int64_t Integer(const nlohmann::json& object, const char* key) {
  const nlohmann::json& v = Member(object, key);
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
    throw std::runtime_error(std::string("\"") + key + "\" is out of range");
  }
  if (!v.is_number_integer()) throw std::runtime_error(std::string("\"") + key + "\" is no integer");
  return v.get<int64_t>();
}

inline bool Bool(const nlohmann::json& object, const char* key) {
  const nlohmann::json& v = Member(object, key);
  if (!v.is_boolean()) throw std::runtime_error(std::string("\"") + key + "\" is no bool");
  return v.get<bool>();
}

}  // namespace need
}  // namespace qmp

#endif  // ENGINE_SRC_JSON_NEED_H
