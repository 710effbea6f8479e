// Small pieces the fakes share. Private to cloudsim.
#ifndef CLOUDSIM_SRC_FAKE_UTIL_H
#define CLOUDSIM_SRC_FAKE_UTIL_H

#include <openssl/rand.h>

#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <Poco/JSON/Object.h>

namespace cloudsim::detail {

// The string member `key` of obj; "" when obj is null or the member is
// absent or no string.
inline std::string JsonStringMember(const Poco::JSON::Object::Ptr& obj, const std::string& key) {
  if (obj.isNull() || !obj->has(key)) return "";
  Poco::Dynamic::Var v = obj->get(key);
  return v.isString() ? v.convert<std::string>() : "";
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

}  // namespace cloudsim::detail

#endif  // CLOUDSIM_SRC_FAKE_UTIL_H
