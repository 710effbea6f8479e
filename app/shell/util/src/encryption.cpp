/*
 * Encrypts, decrypts and digests texts and bytes through the crypto module. The password key and
 * the SM4 pair live in one record behind a mutex; operations that use them copy them under the
 * lock and run the cipher after releasing it, so a new key affects later calls only. The AES
 * functions that take a key argument leave this record alone. Decryption to text ends in a common
 * UTF-8 check.
 */
#include "shellutil/encryption.h"

#include <openssl/crypto.h>

#include <mutex>

#include "crypto/crypto.h"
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

// Created on first use and never destroyed, so calls made while the program exits still find a
// live mutex and keys.
Keys& keys() {
  static Keys* k = new Keys;
  return *k;
}

std::optional<Bytes> aes(const Bytes& data, const std::string& keyText, bool encrypt) {
  // A long key text is cut on a character boundary, so fewer than kAesKeyBytes bytes may remain: a
  // three-byte character that starts two bytes before the limit is dropped whole.
  const size_t n = utf8PrefixLength(keyText, kAesKeyBytes);
  return crypto::aes256CbcZeroIv(
      std::string_view(keyText.data(), n),
      encrypt ? crypto::Direction::kEncrypt : crypto::Direction::kDecrypt, data);
}

// Nothing stands both for a failed decryption and for decrypted bytes that are no UTF-8; callers
// cannot tell the two apart.
std::optional<std::string> asUtf8(const std::optional<Bytes>& bytes) {
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (!foundation::isValidUtf8(text)) return std::nullopt;
  return text;
}

// Ends the text at its first NUL, so "ab", NUL, "cd" counts as two bytes. The view points into the
// argument, which must outlive it.
std::string_view upToNul(const std::string& text) {
  return std::string_view(text.c_str());
}

std::string md5(const void* data, size_t size) {
  return crypto::hex(crypto::digest(crypto::Digest::kMd5, data, size));
}

}  // namespace

void Encryption::setPasswordKey(const std::string& key) {
  Keys& k = keys();
  std::lock_guard<std::mutex> lock(k.mutex);
  // An empty key brings the default back instead of being stored.
  k.passwordKey = key.empty() ? std::string(kDefaultPasswordKey) : key;
}

std::string Encryption::passwordKey() {
  Keys& k = keys();
  std::lock_guard<std::mutex> lock(k.mutex);
  return k.passwordKey;
}

// Key and vector change under one lock, so no reader gets a new key with an old vector. A wrong
// size of either leaves the stored pair as it was.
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
  // Takes the whole text, embedded NULs included, while sm4Encrypt stops at the first one.
  return aes(Bytes(text.begin(), text.end()), passwordKey(), true);
}

std::optional<std::string> Encryption::aes256Decrypt(const Bytes& data) {
  return asUtf8(aes(data, passwordKey(), false));
}

std::string Encryption::newStringInBase64FromString(const std::string& text) {
  return crypto::base64Encode(upToNul(text));
}

// Drops the "=" padding, which newStringInBase64FromString leaves in place: a single byte encodes
// to two characters and "==", and only the two characters are returned.
std::string Encryption::newStringInBase64FromData(const Bytes& data) {
  std::string out = crypto::base64Encode(data.data(), data.size());
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

std::string Encryption::getmd5WithString(const std::string& text) {
  const std::string_view bytes = upToNul(text);
  return md5(bytes.data(), bytes.size());
}

std::string Encryption::getMD5WithData(const Bytes& data) { return md5(data.data(), data.size()); }

std::optional<std::string> Encryption::getFileMD5WithPath(const std::string& path) {
  const std::optional<Bytes> digest = crypto::fileDigest(crypto::Digest::kMd5, path);
  if (!digest) return std::nullopt;
  return crypto::hex(*digest);
}

namespace {

std::optional<Bytes> sm4(const uint8_t* in, size_t size, bool encrypt) {
  // Checked before the key is copied; the limit depends on the direction.
  if (size > (encrypt ? kSm4MaxInput : kSm4MaxCiphertext)) return std::nullopt;
  Bytes key, iv;
  {
    Keys& k = keys();
    std::lock_guard<std::mutex> lock(k.mutex);
    key = k.sm4Key;
    iv = k.sm4Iv;
  }
  std::optional<Bytes> out =
      crypto::cipher(crypto::Cipher::kSm4Cbc, key.data(), iv.data(),
                     encrypt ? crypto::Direction::kEncrypt : crypto::Direction::kDecrypt, in, size);
  // Wipes the key copy whether or not the cipher succeeded. A plain memset just before the buffer
  // is freed could be optimized away.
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
