// Small pieces the fakes share. Private to cloudsim.
#ifndef CLOUDSIM_SRC_FAKE_UTIL_H
#define CLOUDSIM_SRC_FAKE_UTIL_H

#include <deque>
#include <mutex>
#include <string>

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

}  // namespace cloudsim::detail

#endif  // CLOUDSIM_SRC_FAKE_UTIL_H
