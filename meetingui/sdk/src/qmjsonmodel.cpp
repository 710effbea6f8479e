#include "qmsdk/qmjsonmodel.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "qmsdk/qmsdklogging.h"

namespace {

const char* const kJsonModelModule = "QMJSONModel";

std::optional<int64_t> decimalText(const std::string& text) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  // from_chars takes a leading '-' itself; a second sign is refused by it.
  if (first == last || (*first == '-' && first + 1 == last)) return std::nullopt;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

std::optional<int64_t> number(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
      return value.get<int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
      const uint64_t u = value.get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      return static_cast<int64_t>(u);
    }
    case nlohmann::json::value_t::number_float: {
      const double d = std::trunc(value.get<double>());
      // 2^63 is the first double past the range; NaN fails both tests.
      if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
      return static_cast<int64_t>(d);
    }
    case nlohmann::json::value_t::string:
      return decimalText(value.get_ref<const std::string&>());
    default:
      return std::nullopt;
  }
}

// The value under key; nothing for a missing key, a stored null or a
// receiver that is no dictionary.
const nlohmann::json* present(const nlohmann::json& dict, const char* key) {
  if (!dict.is_object()) return nullptr;
  const auto it = dict.find(key);
  if (it == dict.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

std::optional<int64_t> QMJSONModelNumber(const nlohmann::json& dict, const char* record,
                                         const char* key) {
  const nlohmann::json* value = present(dict, key);
  if (value == nullptr) return std::nullopt;
  std::optional<int64_t> n = number(*value);
  if (!n) {
    QMLogWarn(kJsonModelModule, "%s: \"%s\" holds a %s, not a number; read as absent", record, key,
              value->type_name());
  }
  return n;
}

std::optional<std::string> QMJSONModelString(const nlohmann::json& dict, const char* record,
                                             const char* key) {
  const nlohmann::json* value = present(dict, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) {
    QMLogWarn(kJsonModelModule, "%s: \"%s\" holds a %s, not a text; read as absent", record, key,
              value->type_name());
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<nlohmann::json> QMJSONModelObject(const nlohmann::json& dict, const char* record,
                                                const char* key) {
  const nlohmann::json* value = present(dict, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_object()) {
    QMLogWarn(kJsonModelModule, "%s: \"%s\" holds a %s, not a dictionary; read as absent", record,
              key, value->type_name());
    return std::nullopt;
  }
  return *value;
}
