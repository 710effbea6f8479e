// Desktop-capture scripts as a script file may hold them: every step that
// comes out keeps to the bounds the parser promises.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "rtcfake/fake_rtc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> errors;
  for (const corvid::fake::P2pStep& s : corvid::fake::ParseP2pScript(text, &errors)) {
    if (s.delayMs < 0 || s.delayMs > 24ll * 3600 * 1000 || s.text.size() > 4096 ||
        s.text.find('\n') != std::string::npos) {
      abort();
    }
  }
  return 0;
}
