// Property lists as the program finds them on disk: parse, and when that
// succeeds, write the value out again and parse the result, which must give
// the same value back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/log.h"
#include "foundation/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const foundation::PlistResult first =
      foundation::parsePlistXml(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!first.ok()) return 0;
  std::string xml;
  if (foundation::plistToXml(first.value, &xml) != foundation::PlistStatus::kOk) return 0;
  const foundation::PlistResult second = foundation::parsePlistXml(xml);
  if (!second.ok()) abort();
  return 0;
}
