// What a page sends under "sendMessage": the reader gives the text, the
// empty text or a drop, never a crash; a text it gives is valid JSON's.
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
  const std::string message(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> text = QMPageMessageText(message);
  if (text && size > kQMPageMessageMaxBytes) std::abort();
  if (text && text->size() > size) std::abort();
  return 0;
}
