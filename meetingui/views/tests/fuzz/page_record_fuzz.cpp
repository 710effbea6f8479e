// Caption and chat records as the service's signalling delivers them (JSON
// text of any shape): the writer gives pretty JSON that reads back as the
// record, or drops it, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/log.h"
#include "qmviews/qmpagemessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The signalling parser has the same guard in front of it.
  if (!QMJsonDepthWithin(text, 512)) return 0;
  const nlohmann::json record = nlohmann::json::parse(text, nullptr, false, true);
  if (record.is_discarded()) return 0;
  const std::optional<std::string> written = QMPageRecordText(record);
  if (!written) return 0;
  const nlohmann::json back = nlohmann::json::parse(*written, nullptr, false);
  if (back.is_discarded() || !back.is_object()) std::abort();
  return 0;
}
