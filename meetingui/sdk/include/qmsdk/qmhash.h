// Digests, Base64 and AES of texts and data, as the meeting requests, the
// log-service upload and the encrypted settings use them.
//
// Cases: the text digests (ql_MD5, ql_SHA1, ql_SHA256) are lower-case hex,
// MD5HexDigest of data upper case ("Content-MD5" wants that form).
//
// Bad input gives the defined result and a log line, never an exception:
// Base64 characters outside the alphabet are skipped; a decoded text that is
// not UTF-8 is nothing; an AES key text longer than 32 UTF-8 bytes is
// refused (nothing); a ciphertext of the wrong length or key is nothing.
// Keys and secrets never reach the log.
//
// Thread safety: no state; any thread.
#ifndef QMSDK_QMHASH_H
#define QMSDK_QMHASH_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Bytes, where the design has a data object.
using QMData = std::vector<uint8_t>;

// Of the text's UTF-8 bytes: 32, 40 and 64 lower-case hexadecimal digits.
std::string ql_MD5(const std::string& text);
std::string ql_SHA1(const std::string& text);
std::string ql_SHA256(const std::string& text);
// The text's size in UTF-8 bytes.
size_t UTF8Length(const std::string& text);
// The length bytes as "%02x" pairs; each byte is zeroed once read, so a
// digest or key does not stay behind in the buffer. "" for a null buffer.
std::string toHexString(uint8_t* buffer, size_t length);

// Base64 of the text's UTF-8 bytes, a CR LF between lines of 64 characters.
std::string ql_stringByBase64Encoding(const std::string& text);
// The text decoded, characters outside the alphabet skipped (logged unless
// they are line breaks); nothing when the bytes are not UTF-8.
std::optional<std::string> ql_stringByBase64Decoding(const std::string& text);

// The 16-byte MD5 digest of data, and as 32 upper-case hexadecimal digits.
QMData MD5Digest(const QMData& data);
std::string MD5HexDigest(const QMData& data);

// Base64 (28 characters, no line breaks) of the HMAC-SHA1 of the text with
// the secret as key, each taken up to its first NUL.
std::string SHA1WithSecret(const std::string& text, const std::string& secret);

// AES-256-CBC, zero vector, PKCS#7 padding, key = the key text's UTF-8 bytes
// padded with zeros to 32. Nothing on any failure.
std::optional<QMData> AES256EncryptWithKey(const QMData& data, const std::string& key);
std::optional<QMData> AES256DecryptWithKey(const QMData& data, const std::string& key);

#endif  // QMSDK_QMHASH_H
