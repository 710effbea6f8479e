#include "shellutil/encryption.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

#include "foundation/log.h"
#include "foundation/value.h"
#include "shellutil/utf8text.h"

namespace shellutil {

namespace {

// The pair both SM4 directions use until a setting replaces it.
constexpr uint8_t kBuiltinSm4Key[kSm4KeyBytes] = {0x4e, 0x69, 0x6d, 0x62, 0x6f, 0x2d, 0x53, 0x4d,
                                                  0x34, 0x2d, 0x6b, 0x65, 0x79, 0x2d, 0x30, 0x31};
constexpr uint8_t kBuiltinSm4Iv[kSm4KeyBytes] = {0x4e, 0x69, 0x6d, 0x62, 0x6f, 0x2d, 0x53, 0x4d,
                                                 0x34, 0x2d, 0x69, 0x76, 0x2d, 0x2d, 0x30, 0x31};

struct Keys {
  std::mutex mutex;
  std::string passwordKey = kDefaultPasswordKey;
  Bytes sm4Key = Bytes(kBuiltinSm4Key, kBuiltinSm4Key + kSm4KeyBytes);
  Bytes sm4Iv = Bytes(kBuiltinSm4Iv, kBuiltinSm4Iv + kSm4KeyBytes);
};

Keys& keys() {
  static Keys* k = new Keys;
  return *k;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// One pass of cipher over in: init, one update, the final step. Nothing when
// any step fails, so a bad padding never hands back the bytes before it.
std::optional<Bytes> runCipher(const EVP_CIPHER* cipher, const uint8_t* key, const uint8_t* iv,
                               bool encrypt, const uint8_t* in, size_t size) {
  if (cipher == nullptr || size > static_cast<size_t>(INT_MAX) - 32) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1)
    return std::nullopt;
  Bytes out(size + static_cast<size_t>(EVP_CIPHER_block_size(cipher)));
  int updated = 0;
  static const uint8_t kNone = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &updated, size != 0 ? in : &kNone, static_cast<int>(size)) != 1)
    return std::nullopt;
  int finished = 0;
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + updated, &finished) != 1) return std::nullopt;
  out.resize(static_cast<size_t>(updated + finished));
  return out;
}

std::optional<Bytes> aes(const Bytes& data, const std::string& keyText, bool encrypt) {
  uint8_t key[kAesKeyBytes + 1] = {};
  const size_t n = utf8PrefixLength(keyText, kAesKeyBytes);
  memcpy(key, keyText.data(), n);
  uint8_t iv[16] = {};
  std::optional<Bytes> out = runCipher(EVP_aes_256_cbc(), key, iv, encrypt, data.data(), data.size());
  OPENSSL_cleanse(key, sizeof key);
  return out;
}

std::optional<std::string> asUtf8(const std::optional<Bytes>& bytes) {
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (!foundation::isValidUtf8(text)) return std::nullopt;
  return text;
}

std::string_view upToNul(const std::string& text) {
  return std::string_view(text.c_str());
}

std::string base64(const uint8_t* data, size_t size) {
  if (size == 0) return std::string();
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, static_cast<int>(size));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::string hex(const unsigned char* digest, unsigned int size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 0x0f];
  }
  return out;
}

using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string md5(const void* data, size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(data, size, digest, &n, EVP_md5(), nullptr) != 1) return std::string();
  return hex(digest, n);
}

}  // namespace

void Encryption::setPasswordKey(const std::string& key) {
  Keys& k = keys();
  std::lock_guard<std::mutex> lock(k.mutex);
  k.passwordKey = key.empty() ? std::string(kDefaultPasswordKey) : key;
}

std::string Encryption::passwordKey() {
  Keys& k = keys();
  std::lock_guard<std::mutex> lock(k.mutex);
  return k.passwordKey;
}

bool Encryption::setSm4Key(const Bytes& key, const Bytes& iv) {
  if (key.size() != kSm4KeyBytes || iv.size() != kSm4KeyBytes) {
    foundation::log(foundation::LogLevel::kWarning, "Encryption: an SM4 key and vector have 16 bytes each");
    return false;
  }
  Keys& k = keys();
  std::lock_guard<std::mutex> lock(k.mutex);
  k.sm4Key = key;
  k.sm4Iv = iv;
  return true;
}

void Encryption::resetSm4Key() {
  setSm4Key(Bytes(kBuiltinSm4Key, kBuiltinSm4Key + kSm4KeyBytes),
            Bytes(kBuiltinSm4Iv, kBuiltinSm4Iv + kSm4KeyBytes));
}

std::optional<Bytes> Encryption::aes256EncryptData(const Bytes& data, const std::string& key) {
  return aes(data, key, true);
}

std::optional<Bytes> Encryption::aes256DecryptData(const Bytes& data, const std::string& key) {
  return aes(data, key, false);
}

std::optional<Bytes> Encryption::aes256Encrypt(const std::string& text) {
  return aes(Bytes(text.begin(), text.end()), passwordKey(), true);
}

std::optional<std::string> Encryption::aes256Decrypt(const Bytes& data) {
  return asUtf8(aes(data, passwordKey(), false));
}

std::string Encryption::newStringInBase64FromString(const std::string& text) {
  const std::string_view bytes = upToNul(text);
  return base64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string Encryption::newStringInBase64FromData(const Bytes& data) {
  std::string out = base64(data.data(), data.size());
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

std::string Encryption::getmd5WithString(const std::string& text) {
  const std::string_view bytes = upToNul(text);
  return md5(bytes.data(), bytes.size());
}

std::string Encryption::getMD5WithData(const Bytes& data) { return md5(data.data(), data.size()); }

std::optional<std::string> Encryption::getFileMD5WithPath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> result;
  MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && ctx &&
      EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1) {
    uint8_t chunk[8192];
    for (;;) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(ctx.get(), digest, &size) == 1) result = hex(digest, size);
        break;
      }
      if (EVP_DigestUpdate(ctx.get(), chunk, static_cast<size_t>(n)) != 1) break;
    }
  }
  close(fd);
  return result;
}

namespace {

std::optional<Bytes> sm4(const uint8_t* in, size_t size, bool encrypt) {
  if (size > (encrypt ? kSm4MaxInput : kSm4MaxCiphertext)) return std::nullopt;
  Bytes key, iv;
  {
    Keys& k = keys();
    std::lock_guard<std::mutex> lock(k.mutex);
    key = k.sm4Key;
    iv = k.sm4Iv;
  }
  std::optional<Bytes> out = runCipher(EVP_sm4_cbc(), key.data(), iv.data(), encrypt, in, size);
  OPENSSL_cleanse(key.data(), key.size());
  return out;
}

}  // namespace

std::optional<Bytes> Encryption::sm4Encrypt(const std::string& text) {
  const std::string_view bytes = upToNul(text);
  return sm4(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true);
}

std::optional<std::string> Encryption::sm4Decrypt(const Bytes& data) {
  return asUtf8(sm4(data.data(), data.size(), false));
}

}  // namespace shellutil
