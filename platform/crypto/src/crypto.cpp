/*
 * Wraps OpenSSL's one-shot and streaming EVP calls, and does hex and Base64 by hand. The public
 * enums are mapped to OpenSSL's algorithm objects by two small lookups, which the hashing and
 * cipher functions share. Results are built in local buffers and handed back by value, so no call
 * leaves anything behind for the next. The zero-vector AES function only prepares a padded key and
 * then goes through the general cipher function, whose size and null checks therefore cover it
 * too.
 */
#include "crypto/crypto.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace crypto {

namespace {

// The objects returned belong to OpenSSL and are not freed by the callers.
const EVP_MD* mdOf(Digest digest) {
  switch (digest) {
    case Digest::kMd5:
      return EVP_md5();
    case Digest::kSha1:
      return EVP_sha1();
    case Digest::kSha256:
      return EVP_sha256();
  }
  return nullptr;
}

const EVP_CIPHER* cipherOf(Cipher cipher) {
  switch (cipher) {
    case Cipher::kAes256Cbc:
      return EVP_aes_256_cbc();
    case Cipher::kSm4Cbc:
      return EVP_sm4_cbc();
  }
  // Reached only for a value outside the enum; cipher() turns the null into an empty answer.
  return nullptr;
}

using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The position of a character is its 6-bit value, so this order and the ranges in sextet() must
// agree: 'a' stands at 26 and '0' at 52.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a Base64 character; -1 outside the alphabet.
int sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Bytes digest(Digest digest, const void* data, size_t size) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // Gives OpenSSL a valid address when there are no bytes, since data may then be null.
  static const uint8_t kNone = 0;
  if (EVP_Digest(size != 0 ? data : &kNone, size, out, &n, mdOf(digest), nullptr) != 1)
    return Bytes();
  return Bytes(out, out + n);
}

std::optional<Bytes> fileDigest(Digest digest, const std::string& path) {
  // c_str() would end at an embedded NUL and open a different, shorter path.
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<Bytes> result;
  MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Opening a folder read-only succeeds, so it has to be turned away here.
  if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && ctx &&
      EVP_DigestInit_ex(ctx.get(), mdOf(digest), nullptr) == 1) {
    uint8_t chunk[8192];
    for (;;) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      // A signal interrupted the read before any byte arrived; nothing is lost by asking again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      // End of file is the one place where result is filled, so a read or update error that breaks
      // out earlier leaves it empty.
      if (n == 0) {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(ctx.get(), out, &size) == 1) result = Bytes(out, out + size);
        break;
      }
      if (EVP_DigestUpdate(ctx.get(), chunk, static_cast<size_t>(n)) != 1) break;
    }
  }
  close(fd);
  return result;
}

Bytes hmac(Digest digest, std::string_view key, std::string_view data) {
  // HMAC takes the key length as an int, so a longer key would be cut by the cast below.
  if (key.size() > static_cast<size_t>(INT_MAX)) return Bytes();
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  static const uint8_t kNone = 0;
  const void* k = key.empty() ? static_cast<const void*>(&kNone) : key.data();
  const auto* d = reinterpret_cast<const unsigned char*>(data.empty() ? "" : data.data());
  if (HMAC(mdOf(digest), k, static_cast<int>(key.size()), d, data.size(), out, &n) == nullptr)
    return Bytes();
  return Bytes(out, out + n);
}

std::string hex(const uint8_t* data, size_t size, HexCase letterCase) {
  const char* digits = letterCase == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    // High half first: 0x3f gives "3f".
    out += digits[data[i] >> 4];
    out += digits[data[i] & 0x0f];
  }
  return out;
}

std::string base64Encode(const uint8_t* data, size_t size) {
  std::string out;
  // Four characters for each group of three bytes begun: 4 bytes need 8.
  out.reserve(4 * ((size + 2) / 3));
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    // For example 4D 61 6E joins to 0x4D616E, which splits into 19, 22, 5 and 46: "TWFu".
    const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes are left, with zero bits filling the gap: 4D alone gives 19 and 16, hence
  // "TQ==".
  if (i < size) {
    const uint32_t v = (uint32_t{data[i]} << 16) | (i + 1 < size ? uint32_t{data[i + 1]} << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string base64EncodeLines(const uint8_t* data, size_t size, size_t lineLength,
                              std::string_view lineBreak) {
  const std::string flat = base64Encode(data, size);
  // A zero length must leave here, as the loop below would never advance.
  if (lineLength == 0 || flat.size() <= lineLength) return flat;
  std::string out;
  out.reserve(flat.size() + (flat.size() / lineLength) * lineBreak.size());
  for (size_t at = 0; at < flat.size(); at += lineLength) {
    if (at != 0) out += lineBreak;
    // append stops at the end of flat, so a short last line needs no special case.
    out.append(flat, at, lineLength);
  }
  return out;
}

Bytes base64Decode(std::string_view text, size_t* skipped) {
  Bytes out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t acc = 0;
  int held = 0;
  size_t other = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '=') break;
    const int v = sextet(c);
    if (v < 0) {
      if (c != '\r' && c != '\n') other++;
      continue;
    }
    // Four characters fill 24 bits, which are written as three bytes before acc starts afresh.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    if (++held == 4) {
      out.push_back(static_cast<uint8_t>(acc >> 16));
      out.push_back(static_cast<uint8_t>(acc >> 8));
      out.push_back(static_cast<uint8_t>(acc));
      acc = 0;
      held = 0;
    }
  }
  // Two characters hold 12 bits, of which the low 4 are filler: "TQ" is 1232, and 1232 >> 4 is
  // 0x4D. Three hold 18 bits, with 2 of filler.
  if (held == 2) {
    out.push_back(static_cast<uint8_t>(acc >> 4));
  } else if (held == 3) {
    out.push_back(static_cast<uint8_t>(acc >> 10));
    out.push_back(static_cast<uint8_t>(acc >> 2));
  }
  if (skipped != nullptr) *skipped = other;
  return out;
}

std::optional<Bytes> cipher(Cipher which, const uint8_t* key, const uint8_t* iv,
                            Direction direction, const uint8_t* in, size_t size) {
  const EVP_CIPHER* c = cipherOf(which);
  // The EVP calls count in int; the margin keeps the input plus its padding block within that
  // range.
  if (c == nullptr || key == nullptr || iv == nullptr || size > static_cast<size_t>(INT_MAX) - 32)
    return std::nullopt;
  if (size != 0 && in == nullptr) return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  const int encrypt = direction == Direction::kEncrypt ? 1 : 0;
  if (!ctx || EVP_CipherInit_ex(ctx.get(), c, nullptr, key, iv, encrypt) != 1) return std::nullopt;
  // Padding adds 1 to 16 bytes, so 16 bytes of input encrypt to 32.
  Bytes out(size + static_cast<size_t>(EVP_CIPHER_block_size(c)));
  int updated = 0;
  static const uint8_t kNone = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &updated, size != 0 ? in : &kNone,
                       static_cast<int>(size)) != 1)
    return std::nullopt;
  int finished = 0;
  // When decrypting, the update has already written plaintext to out before the padding is
  // checked, so a failure wipes it.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + updated, &finished) != 1) {
    OPENSSL_cleanse(out.data(), out.size());
    return std::nullopt;
  }
  // Cuts the spare room: 5 bytes encrypt into a 21-byte buffer, of which 16 are kept.
  out.resize(static_cast<size_t>(updated + finished));
  return out;
}

std::optional<Bytes> aes256CbcZeroIv(std::string_view keyBytes, Direction direction,
                                     const uint8_t* in, size_t size) {
  if (keyBytes.size() > kAes256KeyBytes) return std::nullopt;
  // The zero fill is the padding of a short key.
  uint8_t key[kAes256KeyBytes] = {};
  if (!keyBytes.empty()) memcpy(key, keyBytes.data(), keyBytes.size());
  const uint8_t iv[kBlockBytes] = {};
  std::optional<Bytes> out = cipher(Cipher::kAes256Cbc, key, iv, direction, in, size);
  // A plain memset on an array about to go out of scope could be optimised away; OPENSSL_cleanse
  // is not.
  OPENSSL_cleanse(key, sizeof key);
  return out;
}

}  // namespace crypto
