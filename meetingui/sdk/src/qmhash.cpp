/*
 * Wraps a crypto library's digests, HMAC, AES-256 and Base64 for callers that hold texts or byte
 * buffers, keeping no state between calls. Text goes in as its raw bytes, and a digest comes out
 * as hex or bytes depending on the function. Encryption, decryption and Base64 decoding can fail;
 * they then log the sizes involved and return an empty optional.
 */
#include "qmsdk/qmhash.h"

#include "crypto/crypto.h"
#include "foundation/value.h"
#include "qmsdk/qmsdklogging.h"

namespace {

constexpr size_t kBase64LineLength = 64;

std::string textDigest(crypto::Digest digest, const std::string& text) {
  return crypto::hex(crypto::digest(digest, text.data(), text.size()));
}

std::optional<QMData> aes(const QMData& data, const std::string& key, crypto::Direction direction) {
  const bool encrypt = direction == crypto::Direction::kEncrypt;
  // A shorter key is passed on as it is; only a longer one is refused here. The messages give
  // lengths, not the key or the data.
  if (key.size() > crypto::kAes256KeyBytes) {
    QMLogError("Encryption", "AES-256 key text of %zu bytes is longer than 32; nothing %s",
               key.size(), encrypt ? "encrypted" : "decrypted");
    return std::nullopt;
  }
  std::optional<QMData> out = crypto::aes256CbcZeroIv(key, direction, data);
  if (!out)
    QMLogWarn("Encryption", "AES-256 %s of %zu bytes failed (wrong length, key or padding)",
              encrypt ? "encryption" : "decryption", data.size());
  return out;
}

}  // namespace

std::string ql_MD5(const std::string& text) { return textDigest(crypto::Digest::kMd5, text); }
std::string ql_SHA1(const std::string& text) { return textDigest(crypto::Digest::kSha1, text); }
std::string ql_SHA256(const std::string& text) { return textDigest(crypto::Digest::kSha256, text); }

// Counts bytes, not characters: "中文" gives 6.
size_t UTF8Length(const std::string& text) { return text.size(); }

std::string toHexString(uint8_t* buffer, size_t length) {
  if (buffer == nullptr) return std::string();
  std::string out = crypto::hex(buffer, length);
  // The caller's buffer is zeroed once its hex form is made, so its contents are gone after the
  // call; volatile keeps the compiler from dropping writes whose results nobody reads.
  volatile uint8_t* wipe = buffer;
  for (size_t i = 0; i < length; ++i) wipe[i] = 0;
  return out;
}

std::string ql_stringByBase64Encoding(const std::string& text) {
  return crypto::base64EncodeLines(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                   kBase64LineLength, "\r\n");
}

std::optional<std::string> ql_stringByBase64Decoding(const std::string& text) {
  size_t skipped = 0;
  const crypto::Bytes bytes = crypto::base64Decode(text, &skipped);
  // Characters outside the alphabet do not fail the decoding and are only logged, whereas decoded
  // bytes that are not UTF-8 give nothing.
  if (skipped != 0)
    QMLogWarn("QLBase64", "skipped %zu characters outside the Base64 alphabet", skipped);
  std::string decoded(bytes.begin(), bytes.end());
  if (!foundation::isValidUtf8(decoded)) {
    QMLogWarn("QLBase64", "the %zu decoded bytes are not UTF-8 text", decoded.size());
    return std::nullopt;
  }
  return decoded;
}

QMData MD5Digest(const QMData& data) {
  return crypto::digest(crypto::Digest::kMd5, data.data(), data.size());
}

std::string MD5HexDigest(const QMData& data) {
  return crypto::hex(MD5Digest(data), crypto::HexCase::kUpper);
}

std::string SHA1WithSecret(const std::string& text, const std::string& secret) {
  // c_str() passes no length, so bytes after an embedded zero take no part. The 20 bytes of the
  // result become 28 Base64 characters.
  const crypto::Bytes mac = crypto::hmac(crypto::Digest::kSha1, secret.c_str(), text.c_str());
  return crypto::base64Encode(mac.data(), mac.size());
}

std::optional<QMData> AES256EncryptWithKey(const QMData& data, const std::string& key) {
  return aes(data, key, crypto::Direction::kEncrypt);
}

std::optional<QMData> AES256DecryptWithKey(const QMData& data, const std::string& key) {
  return aes(data, key, crypto::Direction::kDecrypt);
}
