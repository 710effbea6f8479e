// AES-256, SM4, Base64 and MD5 through OpenSSL.
//
// AES: AES-256-CBC with an all-zero vector and PKCS#7 padding; the key is
// the key text's UTF-8 bytes padded with zeros to 32 bytes (a longer text is
// cut at the last whole character within 32 bytes). The password key, with
// which older login-user files hold their password, is a setting: the
// program sets it at start, kDefaultPasswordKey until then. A changed key
// makes passwords stored with the old one unreadable (they come back as
// nothing).
//
// SM4: SM4-CBC with PKCS#7 padding and a fixed 16-byte key and vector, also
// a setting (setSm4Key), the same pair for both directions. At most 64 bytes
// of text, so at most 80 bytes of ciphertext, which decryption takes back.
//
// Keys are never logged. Failures give nothing, never a partial result.
//
// Thread safety: callable from any thread; the key settings are guarded.
#ifndef SHELLUTIL_ENCRYPTION_H
#define SHELLUTIL_ENCRYPTION_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shellutil {

using Bytes = std::vector<uint8_t>;

inline constexpr char kDefaultPasswordKey[] = "Grey Lantern Code";
constexpr size_t kAesKeyBytes = 32;
constexpr size_t kSm4KeyBytes = 16;
constexpr size_t kSm4MaxInput = 64;
constexpr size_t kSm4MaxCiphertext = kSm4MaxInput + 16;

class Encryption {
 public:
  // The password key text; an empty text restores the default.
  static void setPasswordKey(const std::string& key);
  static std::string passwordKey();
  // The SM4 key and vector, 16 bytes each; false (nothing changed) for
  // another size. resetSm4Key restores the built-in pair.
  static bool setSm4Key(const Bytes& key, const Bytes& iv);
  static void resetSm4Key();

  // Nothing when the cipher fails (for decryption: bad length or padding).
  static std::optional<Bytes> aes256EncryptData(const Bytes& data, const std::string& key);
  static std::optional<Bytes> aes256DecryptData(const Bytes& data, const std::string& key);
  // The text's UTF-8 bytes with the password key; 16 * (n / 16 + 1) bytes.
  static std::optional<Bytes> aes256Encrypt(const std::string& text);
  // Decrypted with the password key and read as UTF-8; nothing when the
  // cipher fails or the bytes are not UTF-8.
  static std::optional<std::string> aes256Decrypt(const Bytes& data);

  // Base64 (RFC 4648) of the text's bytes up to its first NUL, with "="
  // padding; "" for "".
  static std::string newStringInBase64FromString(const std::string& text);
  // Base64 of all bytes without the "=" padding.
  static std::string newStringInBase64FromData(const Bytes& data);

  // MD5 as 32 lower-case hexadecimal digits: of the text's bytes up to its
  // first NUL; of all bytes; of a file's bytes (nothing when the file cannot
  // be opened or read, or is a folder).
  static std::string getmd5WithString(const std::string& text);
  static std::string getMD5WithData(const Bytes& data);
  static std::optional<std::string> getFileMD5WithPath(const std::string& path);

  // The text's bytes up to its first NUL, encrypted; nothing over 64 bytes.
  static std::optional<Bytes> sm4Encrypt(const std::string& text);
  // Nothing over 80 bytes (more than sm4Encrypt makes), when the padding
  // does not check out (wrong key, damaged data) or the result is not UTF-8.
  static std::optional<std::string> sm4Decrypt(const Bytes& data);
};

}  // namespace shellutil

#endif  // SHELLUTIL_ENCRYPTION_H
