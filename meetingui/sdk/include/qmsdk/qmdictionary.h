// Dictionaries of the meeting library: nlohmann::json objects read through
// typed lookups that never throw, their JSON texts, and dotted paths into
// nested dictionaries.
//
// A lookup's receiver is any JSON value. Null stands for a missing
// dictionary and answers nothing (0, NO); any other non-object answers the
// same with a log line. A key that is present with a value of the wrong type
// answers nothing, not the default (a numeric text read as a number gives 0;
// only numbers count, booleans among them, as the platform boxes both); a
// stored null counts as present. The default is for an absent key only.
//
// Numbers read as integers are cut toward zero and held at the limits of 64
// bits.
//
// Thread safety: pure functions; a dictionary read by several threads must
// not be changed meanwhile.
#ifndef QMSDK_QMDICTIONARY_H
#define QMSDK_QMDICTIONARY_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "qmsdk/qmstringref.h"

// A key argument that may be missing (a null pointer or std::nullopt).
using QMKey = QMStringRef;

// The classes a value may be asked to be of: texts, numbers (booleans
// included), dictionaries, arrays and the stored null.
enum class QMValueClass { kString, kNumber, kDictionary, kArray, kNull };

bool QM_isKindOfClass(const nlohmann::json& value, QMValueClass valueClass);

// Nothing when the key argument is missing; the stored value; the default
// when the key is absent.
std::optional<nlohmann::json> QM_objectForKey(const nlohmann::json& dict, QMKey key,
                                              const std::optional<nlohmann::json>& defaultValue);
std::optional<nlohmann::json> QM_objectForKey(const nlohmann::json& dict, QMKey key);
// The same, kept only when it is of the class (a value of another class
// does not fall back to the default).
std::optional<nlohmann::json> QM_objectForKey(const nlohmann::json& dict, QMKey key,
                                              const std::optional<nlohmann::json>& defaultValue,
                                              QMValueClass valueClass);

std::optional<std::string> QM_stringForKey(const nlohmann::json& dict, QMKey key,
                                           const std::optional<std::string>& defaultValue);
std::optional<std::string> QM_stringForKey(const nlohmann::json& dict, QMKey key);
long long QM_longLongForKey(const nlohmann::json& dict, QMKey key, long long defaultValue);
long long QM_longLongForKey(const nlohmann::json& dict, QMKey key);
int64_t QM_integerForKey(const nlohmann::json& dict, QMKey key, int64_t defaultValue);
int64_t QM_integerForKey(const nlohmann::json& dict, QMKey key);
bool QM_boolForKey(const nlohmann::json& dict, QMKey key, bool defaultValue);
bool QM_boolForKey(const nlohmann::json& dict, QMKey key);

// The value as the platform's longLongValue reads it: a number cut toward
// zero and held at the limits of 64 bits, a boolean as 0 or 1, a text by its
// leading integer ("12ab" 12); 0 for anything else.
long long QM_longLongValue(const nlohmann::json& value);

// The dictionary as JSON text, indented, or with no blanks outside strings;
// nothing (and a log line) when it cannot be written: a text that is not
// UTF-8, or nesting deeper than kQMMaxJsonDepth.
std::optional<std::string> QM_JSONString(const nlohmann::json& dict);
std::optional<std::string> QM_compressedJSONString(const nlohmann::json& dict);

// Containers nested deeper than this are neither read nor written: the JSON
// library's writer recurses, and a received text must not exhaust the stack.
constexpr int kQMMaxJsonDepth = 512;

// The object or array the UTF-8 text holds; nothing (and a log line) when it
// does not parse, holds a bare scalar, or nests deeper than kQMMaxJsonDepth.
std::optional<nlohmann::json> QM_JSONObject(std::string_view text);

// For a dictionary receiver (otherwise nothing): the value under path when
// path is one of its keys; else path cut at '.' and walked, every part but
// the last leading to a dictionary. A stored null, a missing key or a step
// that is no dictionary gives nothing.
std::optional<nlohmann::json> ql_valueForPath(const nlohmann::json& object, std::string_view path);

// The receiver when it is of the class, else nothing.
std::optional<nlohmann::json> ql_objectWithClass(const nlohmann::json& object,
                                                 QMValueClass valueClass);
std::optional<nlohmann::json> ql_valueForPath(const nlohmann::json& object, std::string_view path,
                                              QMValueClass valueClass);

// A model made from a dictionary receiver by its dictionary initialiser,
//   static std::optional<Model> Model::initWithDictionary(const nlohmann::json&),
// whose failure gives nothing; nothing for any other receiver.
template <class Model>
std::optional<Model> ql_objectWithClass(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  return Model::initWithDictionary(object);
}

template <class Model>
std::optional<Model> ql_valueForPath(const nlohmann::json& object, std::string_view path) {
  const std::optional<nlohmann::json> value = ql_valueForPath(object, path);
  if (!value) return std::nullopt;
  return ql_objectWithClass<Model>(*value);
}

#endif  // QMSDK_QMDICTIONARY_H
