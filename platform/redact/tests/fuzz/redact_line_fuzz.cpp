// Free text through the masking printer: no crash, and a line without a quote
// or an '=' comes back as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "redact/redact.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const std::string out = redact::redactLine(line);
  if (line.find_first_of("\"=") == std::string::npos && out != line) abort();
  redact::isSecretFieldName(line);
  return 0;
}
