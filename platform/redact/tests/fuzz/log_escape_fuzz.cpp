// Any bytes through the log escape: no crash, no control byte or line break
// in the output, and printable ASCII without a backslash as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "redact/log_escape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  bool plain = true;
  for (const std::string& out : {redact::escapeForLog(text), redact::escapeForLog(text, size / 2)}) {
    for (const char ch : out) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c == 0x7f) abort();
    }
    if (out.find("\xe2\x80\xa8") != std::string::npos || out.find("\xc2\x85") != std::string::npos)
      abort();
  }
  for (const char ch : text) plain = plain && ch >= 0x20 && ch < 0x7f && ch != '\\';
  if (plain && redact::escapeForLog(text) != text) abort();
  return 0;
}
