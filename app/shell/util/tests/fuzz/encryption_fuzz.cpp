// Stored ciphertext as a file may hold it: decrypting gives nothing or a
// text, and what the helpers seal they open again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/log.h"
#include "foundation/value.h"
#include "shellutil/encryption.h"

using shellutil::Bytes;
using shellutil::Encryption;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const Bytes bytes(data, data + size);
  if (const std::optional<std::string> text = Encryption::aes256Decrypt(bytes))
    if (!foundation::isValidUtf8(*text)) abort();
  if (const std::optional<std::string> text = Encryption::sm4Decrypt(bytes))
    if (!foundation::isValidUtf8(*text)) abort();

  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!foundation::isValidUtf8(text)) return 0;
  const std::optional<Bytes> sealed = Encryption::aes256Encrypt(text);
  if (!sealed || Encryption::aes256Decrypt(*sealed) != text) abort();
  const std::string upToNul(text.c_str());
  const std::optional<Bytes> sm4 = Encryption::sm4Encrypt(text);
  if (upToNul.size() <= shellutil::kSm4MaxInput && (!sm4 || Encryption::sm4Decrypt(*sm4) != upToNul)) abort();
  return 0;
}
