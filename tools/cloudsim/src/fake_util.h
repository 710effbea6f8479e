// Small pieces the fakes share. Private to cloudsim.
#ifndef CLOUDSIM_SRC_FAKE_UTIL_H
#define CLOUDSIM_SRC_FAKE_UTIL_H

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdlib.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <Poco/Base64Encoder.h>
#include <Poco/JSON/Object.h>

namespace cloudsim::detail {

// The string member `key` of obj; "" when obj is null or the member is
// absent or no string.
inline std::string JsonStringMember(const Poco::JSON::Object::Ptr& obj, const std::string& key) {
  if (obj.isNull() || !obj->has(key)) return "";
  Poco::Dynamic::Var v = obj->get(key);
  return v.isString() ? v.convert<std::string>() : "";
}

// The MD5 digest of text in lower-case hex.
inline std::string Md5Hex(const std::string& text) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), out, &len, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < len; ++i) {
    hex.push_back(kHex[out[i] >> 4]);
    hex.push_back(kHex[out[i] & 15]);
  }
  return hex;
}

// HMAC-SHA256 of text under key, in Base64 without line breaks.
inline std::string HmacSha256Base64(const std::string& key, const std::string& text) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  static const unsigned char kNone = 0;
  HMAC(EVP_sha256(), key.empty() ? &kNone : reinterpret_cast<const unsigned char*>(key.data()),
       static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), out, &len);
  std::ostringstream s;
  Poco::Base64Encoder enc(s);
  enc.rdbuf()->setLineLength(0);
  enc.write(reinterpret_cast<const char*>(out), len);
  enc.close();
  return s.str();
}

// The object as compact JSON text.
inline std::string JsonText(const Poco::JSON::Object& obj) {
  std::ostringstream out;
  obj.stringify(out);
  return out.str();
}

// Takes the next step of a test's script under mu; false once it is used up.
template <typename T>
bool TakeFront(std::mutex& mu, std::deque<T>* script, T* out) {
  std::lock_guard<std::mutex> g(mu);
  if (script->empty()) return false;
  *out = script->front();
  script->pop_front();
  return true;
}

// n characters of alphabet from the OpenSSL generator.
inline std::string RandomText(size_t n, const char* alphabet) {
  const std::string chars(alphabet);
  std::vector<unsigned char> raw(n);
  if (RAND_bytes(raw.data(), static_cast<int>(n)) != 1) throw std::runtime_error("no random bytes");
  std::string out;
  for (unsigned char c : raw) out.push_back(chars[c % chars.size()]);
  return out;
}

// 32 random lower-case hex digits in the 8-4-4-4-12 form of a UUID.
inline std::string RandomUuidText() {
  const std::string u = RandomText(32, "0123456789abcdef");
  return u.substr(0, 8) + "-" + u.substr(8, 4) + "-" + u.substr(12, 4) + "-" + u.substr(16, 4) +
         "-" + u.substr(20, 12);
}

// A new folder "<name>.XXXXXX" under $TMPDIR (or /tmp); throws when none
// can be made.
inline std::string MakeTempFolder(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name +
                        ".XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("cannot make a folder " + pattern);
  return buf.data();
}

}  // namespace cloudsim::detail

#endif  // CLOUDSIM_SRC_FAKE_UTIL_H
