// JSON texts through the dictionary lookups and dotted paths: no crash, and
// a parsed text written compactly parses back to the same value. The input
// is the JSON text; its last line, when there is one, is also a path.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/log.h"
#include "qmsdk/qmdictionary.h"

namespace {

void lookUpEverything(const nlohmann::json& d, const std::string& key) {
  QM_objectForKey(d, key);
  QM_objectForKey(d, key, nlohmann::json(1), QMValueClass::kNumber);
  QM_stringForKey(d, key, std::string("x"));
  QM_longLongForKey(d, key, 3);
  QM_integerForKey(d, key);
  QM_boolForKey(d, key, true);
  ql_valueForPath(d, key);
  ql_valueForPath(d, key, QMValueClass::kDictionary);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<nlohmann::json> parsed = QM_JSONObject(text);
  const size_t newline = text.rfind('\n');
  const std::string path(newline == std::string_view::npos ? text.substr(0, 64)
                                                           : text.substr(newline + 1));
  if (!parsed) {
    lookUpEverything(nlohmann::json(), path);
    return 0;
  }
  lookUpEverything(*parsed, path);
  // Every key of the top level and of the dictionaries one level below,
  // and the dotted paths to the latter's keys.
  if (parsed->is_object()) {
    int n = 0;
    for (auto it = parsed->begin(); it != parsed->end() && n < 32; ++it, ++n) {
      lookUpEverything(*parsed, it.key());
      if (!it->is_object()) continue;
      int m = 0;
      for (auto jt = it->begin(); jt != it->end() && m < 32; ++jt, ++m) {
        lookUpEverything(*it, jt.key());
        ql_valueForPath(*parsed, it.key() + "." + jt.key());
      }
    }
  }
  const std::optional<std::string> compact = QM_compressedJSONString(*parsed);
  if (!compact) abort();
  const std::optional<nlohmann::json> again = QM_JSONObject(*compact);
  if (!again || *again != *parsed) abort();
  QM_JSONString(*parsed);
  return 0;
}
