/*
 * Reads dictionaries from a host's JSON and turns settings into short text for printing. Values of
 * the wrong type are logged and become nothing or an empty dictionary, and the printers mask a
 * value when told that it is secret.
 */
#include "qmconfigreader.h"

#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmstringutils.h"
#include "redact/redact.h"

namespace {

constexpr const char* kConfigReaderTag = "QMUISDK";
// Characters of a text the printer keeps; a host's text may be megabytes.
constexpr int64_t kPrintedTextLength = 64;

}  // namespace

std::optional<nlohmann::json> QMConfigJSONObjectForKey(const nlohmann::json& dic, const char* key) {
  // The key holds JSON as text: "{\"a\":1}" gives a dictionary, while "[1]" parses but is refused
  // with a warning.
  const std::optional<std::string> text = QM_stringForKey(dic, key);
  if (!text) return std::nullopt;
  std::optional<nlohmann::json> parsed = QM_JSONObject(*text);
  if (!parsed) return std::nullopt;
  if (!parsed->is_object()) {
    QMLogWarn(kConfigReaderTag, "\"%s\" holds JSON of type %s, not a dictionary", key,
              parsed->type_name());
    return std::nullopt;
  }
  return parsed;
}

const nlohmann::json& QMConfigDictionary(const nlohmann::json& dic, const char* what) {
  // Static, because the function returns a reference that must outlive the call.
  static const nlohmann::json kEmpty = nlohmann::json::object();
  if (dic.is_object()) return dic;
  // Null counts as absent and takes the defaults without a warning.
  if (!dic.is_null())
    QMLogWarn(kConfigReaderTag, "%s: a value of type %s, not a dictionary; every default taken",
              what, dic.type_name());
  return kEmpty;
}

bool QMConfigIsSecret(const char* property) { return redact::isSecretFieldName(property); }

std::string QMConfigPrint(const std::optional<std::string>& value, bool secret) {
  // Tested before secret, so a missing secret still prints as nil.
  if (!value) return "nil";
  if (secret) return std::string(redact::kRedacted);
  const std::string cut = StringUtils::stringWithAvailableWithDefWidth(*value, kPrintedTextLength);
  // Dumping as JSON adds quotes and escapes line breaks; invalid UTF-8 is replaced, where the
  // default handler would throw.
  return nlohmann::json(cut).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string QMConfigPrint(bool value, bool secret) {
  if (secret) return std::string(redact::kRedacted);
  return value ? "YES" : "NO";
}

std::string QMConfigPrint(int64_t value, bool secret) {
  if (secret) return std::string(redact::kRedacted);
  return std::to_string(value);
}

std::string QMConfigPrint(const std::optional<nlohmann::json>& value, bool secret) {
  if (!value) return "nil";
  if (secret) return std::string(redact::kRedacted);
  // Only the size: the dictionary may be large, and its members are not ours to show.
  return "{" + std::to_string(value->size()) + " keys}";
}
