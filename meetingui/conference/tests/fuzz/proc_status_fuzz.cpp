// The hardware uploader's readers of /proc/self/stat and /proc/self/statm:
// any text gives a count or nothing, never a crash or a read past its end.
// Each input is handed to both readers, whole and as the file reader would
// cut it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qmconference/qmhardwarestatusservice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (std::string_view view : {std::string_view(text), std::string_view(text).substr(0, 4096)}) {
    const auto ticks = QMHardwareStatusService::parseProcStat(view);
    const auto pages = QMHardwareStatusService::parseProcStatm(view);
    // A result is only ever read from digits of the text.
    if ((ticks || pages) && view.find_first_of("0123456789") == std::string_view::npos) {
      __builtin_trap();
    }
  }
  return 0;
}
