// Any text decodes to at most three bytes per four characters, and what the
// encoder writes (with or without line breaks) decodes back to its bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "crypto/crypto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t skipped = 0;
  const crypto::Bytes decoded = crypto::base64Decode(text, &skipped);
  if (decoded.size() > size / 4 * 3 + 2 || skipped > size) abort();
  const crypto::Bytes bytes(data, data + size);
  if (crypto::base64Decode(crypto::base64Encode(data, size)) != bytes) abort();
  if (crypto::base64Decode(crypto::base64EncodeLines(data, size, 64, "\r\n")) != bytes) abort();
  return 0;
}
