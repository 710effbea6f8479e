/*
 * Reads values out of JSON dictionaries by key or dotted path, and turns JSON into text and back,
 * reporting failure as an empty optional, zero or false. Lookups by key with a class go through
 * typedValue, which checks the entry with QM_isKindOfClass; the integer ones then convert it with
 * QM_longLongValue. A default stands in for an absent key only, not for a wrong type, a stored
 * null or a receiver that is no dictionary. Both directions of the text conversion hold nesting to
 * kQMMaxJsonDepth before the JSON library does its work.
 */
#include "qmsdk/qmdictionary.h"

#include <cmath>
#include <limits>
#include <vector>

#include "datetime/datetime.h"
#include "qmsdk/qmsdklogging.h"

namespace {

constexpr const char* kDictionaryTag = "QMSDKUtils";

// The stored value under key, null when the receiver has none; logs a
// receiver that is neither a dictionary nor null.
const nlohmann::json* storedValue(const nlohmann::json& dict, std::string_view key,
                                  const char* what) {
  if (!dict.is_object()) {
    if (!dict.is_null())
      QMLogWarn(kDictionaryTag, "%s on a value of type %s, not a dictionary", what,
                dict.type_name());
    return nullptr;
  }
  const auto it = dict.find(key);
  // The pointer reaches into dict and holds only while dict is alive and unchanged.
  return it == dict.end() ? nullptr : &*it;
}

// The typed lookup: the stored value when it is of the class, the default
// for an absent key, nothing otherwise.
std::optional<nlohmann::json> typedValue(const nlohmann::json& dict, QMKey key,
                                         const std::optional<nlohmann::json>& defaultValue,
                                         QMValueClass valueClass, const char* what) {
  if (!key.present()) return std::nullopt;
  // The absent key is handled first because storedValue returns null both for it and for a
  // receiver that is no dictionary, and only the absent key earns the default. With a default of
  // 5, QM_longLongForKey gives 5 for an empty dictionary; for one that holds the string "7" under
  // the key, nothing is found here and the caller returns 0.
  if (dict.is_object() && dict.find(key.text()) == dict.end()) {
    // The default must pass the same class test as a stored value, or it is dropped.
    if (defaultValue && QM_isKindOfClass(*defaultValue, valueClass)) return defaultValue;
    return std::nullopt;
  }
  const nlohmann::json* value = storedValue(dict, key.text(), what);
  if (value == nullptr) return std::nullopt;
  if (QM_isKindOfClass(*value, valueClass)) return *value;
  // A stored null is an ordinary "nothing here" of replies; other types are not.
  if (!value->is_null()) {
    const std::string k(key.text());
    QMLogWarn(kDictionaryTag, "%s: \"%s\" holds a value of type %s", what, k.c_str(),
              value->type_name());
  }
  return std::nullopt;
}

bool boolOf(const nlohmann::json& number) {
  if (number.is_boolean()) return number.get<bool>();
  // Compared as a floating-point number, because the integer conversion would truncate 0.5 to 0
  // and make it false.
  if (number.is_number_float()) return number.get<double>() != 0;
  return QM_longLongValue(number) != 0;
}

// Deeper than limit, walked without recursion.
bool nestsDeeperThan(const nlohmann::json& value, int limit) {
  // Each entry carries the number of containers around it. A bare value adds no level and an empty
  // array adds one, so with a limit of 1 the value [1] passes and [[1]] does not.
  std::vector<std::pair<const nlohmann::json*, int>> todo{{&value, 0}};
  while (!todo.empty()) {
    // Copied, not referenced, since pop_back destroys the entry.
    const auto [v, depth] = todo.back();
    todo.pop_back();
    if (!v->is_structured()) continue;
    if (depth + 1 > limit) return true;
    for (const nlohmann::json& child : *v) todo.emplace_back(&child, depth + 1);
  }
  return false;
}

// The deepest nesting of brackets outside strings, counted on the text so
// that a deep document is refused before it is built.
bool textNestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); i++) {
    const char c = text[i];
    if (inString) {
      // The byte after a backslash is skipped, so an escaped quote does not end the string and
      // brackets after it stay uncounted.
      if (c == '\\')
        i++;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      // Brackets are not matched by kind; a text with wrong pairs is left for the parser to
      // refuse.
      depth--;
    }
  }
  return false;
}

std::optional<std::string> writeJson(const nlohmann::json& dict, int indent, const char* what) {
  // Checked first because dump calls itself for each nested level, and a very deep value could
  // exhaust the stack.
  if (nestsDeeperThan(dict, kQMMaxJsonDepth)) {
    QMLogWarn(kDictionaryTag, "%s: nested deeper than %d", what, kQMMaxJsonDepth);
    return std::nullopt;
  }
  try {
    return dict.dump(indent);
  } catch (const nlohmann::json::exception& e) {
    // A string that is not valid UTF-8 is one thing that makes dump throw; the caller then gets
    // nothing instead of an exception.
    QMLogWarn(kDictionaryTag, "%s: %s", what, e.what());
    return std::nullopt;
  }
}

}  // namespace

long long QM_longLongValue(const nlohmann::json& value) {
  constexpr long long kMax = std::numeric_limits<long long>::max();
  constexpr long long kMin = std::numeric_limits<long long>::min();
  if (value.is_string()) return datetime::leadingInteger(value.get_ref<const std::string&>());
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  // Tested before is_number_integer, which is also true for unsigned values: 18446744073709551615
  // would otherwise come out as -1 instead of being held at the maximum.
  if (value.is_number_unsigned()) {
    const uint64_t u = value.get<uint64_t>();
    return u > static_cast<uint64_t>(kMax) ? kMax : static_cast<long long>(u);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  if (!value.is_number_float()) return 0;
  const double d = value.get<double>();
  if (std::isnan(d)) return 0;
  // The bound is 2^63, the first double above the range of long long. Converting a double outside
  // the range is undefined, so both ends are clamped before the cast, which truncates: -2.7 gives
  // -2.
  if (d >= 9.2233720368547758e18) return kMax;
  if (d <= -9.2233720368547758e18) return kMin;
  return static_cast<long long>(d);
}

bool QM_isKindOfClass(const nlohmann::json& value, QMValueClass valueClass) {
  switch (valueClass) {
    case QMValueClass::kString:
      return value.is_string();
    case QMValueClass::kNumber:
      // JSON booleans count as numbers, which lets QM_boolForKey look up with kNumber and makes
      // QM_longLongForKey read true as 1.
      return value.is_number() || value.is_boolean();
    case QMValueClass::kDictionary:
      return value.is_object();
    case QMValueClass::kArray:
      return value.is_array();
    case QMValueClass::kNull:
      return value.is_null();
  }
  return false;
}

std::optional<nlohmann::json> QM_objectForKey(const nlohmann::json& dict, QMKey key,
                                              const std::optional<nlohmann::json>& defaultValue) {
  if (!key.present()) return std::nullopt;
  const nlohmann::json* value = storedValue(dict, key.text(), "QM_objectForKey");
  // A stored null comes back as a JSON null inside the optional, unlike in the typed lookup, so a
  // caller must tell it from an empty result.
  if (value != nullptr) return *value;
  return dict.is_object() ? defaultValue : std::nullopt;
}

std::optional<nlohmann::json> QM_objectForKey(const nlohmann::json& dict, QMKey key) {
  return QM_objectForKey(dict, key, std::nullopt);
}

std::optional<nlohmann::json> QM_objectForKey(const nlohmann::json& dict, QMKey key,
                                              const std::optional<nlohmann::json>& defaultValue,
                                              QMValueClass valueClass) {
  return typedValue(dict, key, defaultValue, valueClass, "QM_objectForKey");
}

std::optional<std::string> QM_stringForKey(const nlohmann::json& dict, QMKey key,
                                           const std::optional<std::string>& defaultValue) {
  const std::optional<nlohmann::json> v = typedValue(
      dict, key, defaultValue ? std::optional<nlohmann::json>(*defaultValue) : std::nullopt,
      QMValueClass::kString, "QM_stringForKey");
  if (!v) return std::nullopt;
  // typedValue has let only strings through, so get cannot fail on the type.
  return v->get<std::string>();
}

std::optional<std::string> QM_stringForKey(const nlohmann::json& dict, QMKey key) {
  return QM_stringForKey(dict, key, std::nullopt);
}

long long QM_longLongForKey(const nlohmann::json& dict, QMKey key, long long defaultValue) {
  const std::optional<nlohmann::json> v = typedValue(dict, key, nlohmann::json(defaultValue),
                                                     QMValueClass::kNumber, "QM_longLongForKey");
  // Zero, not defaultValue, answers a wrong type or a receiver that is no dictionary.
  return v ? QM_longLongValue(*v) : 0;
}

long long QM_longLongForKey(const nlohmann::json& dict, QMKey key) {
  return QM_longLongForKey(dict, key, 0);
}

int64_t QM_integerForKey(const nlohmann::json& dict, QMKey key, int64_t defaultValue) {
  const std::optional<nlohmann::json> v = typedValue(dict, key, nlohmann::json(defaultValue),
                                                     QMValueClass::kNumber, "QM_integerForKey");
  return v ? static_cast<int64_t>(QM_longLongValue(*v)) : 0;
}

int64_t QM_integerForKey(const nlohmann::json& dict, QMKey key) {
  return QM_integerForKey(dict, key, 0);
}

bool QM_boolForKey(const nlohmann::json& dict, QMKey key, bool defaultValue) {
  const std::optional<nlohmann::json> v =
      typedValue(dict, key, nlohmann::json(defaultValue), QMValueClass::kNumber, "QM_boolForKey");
  // Plain numbers are accepted as well as booleans: 2 and 0.5 read as true, 0 as false.
  return v ? boolOf(*v) : false;
}

bool QM_boolForKey(const nlohmann::json& dict, QMKey key) {
  return QM_boolForKey(dict, key, false);
}

std::optional<std::string> QM_JSONString(const nlohmann::json& dict) {
  return writeJson(dict, 2, "QM_JSONString");
}

std::optional<std::string> QM_compressedJSONString(const nlohmann::json& dict) {
  // An indent of -1 writes everything on one line, while the 2 above breaks lines and indents each
  // level by two blanks.
  return writeJson(dict, -1, "QM_compressedJSONString");
}

std::optional<nlohmann::json> QM_JSONObject(std::string_view text) {
  if (textNestsDeeperThan(text, kQMMaxJsonDepth)) {
    QMLogWarn(kDictionaryTag, "QM_JSONObject: a text of %zu bytes nested deeper than %d",
              text.size(), kQMMaxJsonDepth);
    return std::nullopt;
  }
  // The last argument turns exceptions off, so malformed text gives a discarded value, which is
  // tested next.
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) {
    QMLogWarn(kDictionaryTag, "QM_JSONObject: a text of %zu bytes is no JSON", text.size());
    return std::nullopt;
  }
  // A text such as 3 or "a" is valid JSON but has no dictionary or array at its top, and is
  // refused.
  if (!parsed.is_structured()) {
    QMLogWarn(kDictionaryTag, "QM_JSONObject: a text of %zu bytes holds a bare value of type %s",
              text.size(), parsed.type_name());
    return std::nullopt;
  }
  return parsed;
}

std::optional<nlohmann::json> ql_valueForPath(const nlohmann::json& object, std::string_view path) {
  if (!object.is_object()) return std::nullopt;
  // The whole path is tried as a single key first: in {"a.b": 1, "a": {"b": 2}} the path a.b gives
  // 1. Such a key holding null ends the search without a walk.
  const auto whole = object.find(path);
  if (whole != object.end())
    return whole->is_null() ? std::nullopt : std::optional<nlohmann::json>(*whole);
  const nlohmann::json* at = &object;
  size_t from = 0;
  for (;;) {
    // For a.b.c the dots are found at 1 and 3, so the parts start at 0, 2 and 4. An empty part, as
    // in a..b, is looked up as an empty key.
    const size_t dot = path.find('.', from);
    const std::string_view part =
        path.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from);
    // Only dictionaries can be stepped into; an array on the way ends the walk, even where the
    // part is a number.
    if (!at->is_object()) return std::nullopt;
    const auto it = at->find(part);
    if (it == at->end()) return std::nullopt;
    at = &*it;
    if (dot == std::string_view::npos) break;
    from = dot + 1;
  }
  if (at->is_null()) return std::nullopt;
  return *at;
}

std::optional<nlohmann::json> ql_objectWithClass(const nlohmann::json& object,
                                                 QMValueClass valueClass) {
  if (QM_isKindOfClass(object, valueClass)) return object;
  return std::nullopt;
}

std::optional<nlohmann::json> ql_valueForPath(const nlohmann::json& object, std::string_view path,
                                              QMValueClass valueClass) {
  const std::optional<nlohmann::json> value = ql_valueForPath(object, path);
  if (!value) return std::nullopt;
  return ql_objectWithClass(*value, valueClass);
}
