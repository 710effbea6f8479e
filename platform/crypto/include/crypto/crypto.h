// Digests, HMAC, Base64 and block ciphers through OpenSSL's EVP layer.
//
// Every function answers nothing (or an empty result where it says so) when
// OpenSSL refuses, never a partial result: a cipher whose final block does
// not check out hands back none of the bytes before it. Keys and vectors
// copied here are wiped after use; nothing here logs.
//
// Thread safety: no state; every function may be called from any thread.
#ifndef CRYPTO_CRYPTO_H
#define CRYPTO_CRYPTO_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crypto {

using Bytes = std::vector<uint8_t>;

enum class Digest { kMd5, kSha1, kSha256 };
enum class HexCase { kLower, kUpper };

// The digest of size bytes at data; empty when OpenSSL fails.
Bytes digest(Digest digest, const void* data, size_t size);
// The digest of a regular file's bytes, read in chunks; nothing when the
// path is empty or holds a NUL, or the file cannot be opened or read, or is
// a folder.
std::optional<Bytes> fileDigest(Digest digest, const std::string& path);
// HMAC of data with key; empty when OpenSSL fails.
Bytes hmac(Digest digest, std::string_view key, std::string_view data);

// Two hexadecimal digits per byte.
std::string hex(const uint8_t* data, size_t size, HexCase letterCase = HexCase::kLower);
inline std::string hex(const Bytes& data, HexCase letterCase = HexCase::kLower) {
  return hex(data.data(), data.size(), letterCase);
}

// RFC 4648 Base64 with "=" padding and no line breaks; "" for no bytes.
std::string base64Encode(const uint8_t* data, size_t size);
inline std::string base64Encode(std::string_view bytes) {
  return base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
// The same, a line break after every lineLength characters (none after the
// last line). REQUIRES: lineLength > 0.
std::string base64EncodeLines(const uint8_t* data, size_t size, size_t lineLength,
                              std::string_view lineBreak);

// Decodes Base64, skipping every character outside the alphabet (line
// breaks, blanks, anything else); the first "=" ends the data. *skipped (when
// given) counts the characters skipped other than CR and LF. A last group of
// a single character carries no whole byte and is dropped.
Bytes base64Decode(std::string_view text, size_t* skipped = nullptr);

enum class Cipher { kAes256Cbc, kSm4Cbc };
enum class Direction { kEncrypt, kDecrypt };

constexpr size_t kAes256KeyBytes = 32;
constexpr size_t kSm4KeyBytes = 16;
constexpr size_t kBlockBytes = 16;  // both ciphers

// One pass of cipher with PKCS#7 padding over size bytes at in. key and iv
// hold the cipher's key and block sizes.
std::optional<Bytes> cipher(Cipher cipher, const uint8_t* key, const uint8_t* iv,
                            Direction direction, const uint8_t* in, size_t size);

// AES-256-CBC with an all-zero vector and PKCS#7 padding; the key is
// keyBytes padded with zero bytes to 32. Nothing when keyBytes is longer
// than 32 bytes: which part of a longer key counts is the caller's rule.
std::optional<Bytes> aes256CbcZeroIv(std::string_view keyBytes, Direction direction,
                                     const uint8_t* in, size_t size);
inline std::optional<Bytes> aes256CbcZeroIv(std::string_view keyBytes, Direction direction,
                                            const Bytes& in) {
  return aes256CbcZeroIv(keyBytes, direction, in.data(), in.size());
}

}  // namespace crypto

#endif  // CRYPTO_CRYPTO_H
