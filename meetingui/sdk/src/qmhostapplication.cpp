/*
 * Holds the host application's identifier and version for the whole process behind one mutex, so
 * setters and getters may run on different threads; the getters return copies.
 */
#include "qmsdk/qmhostapplication.h"

#include <mutex>

namespace {

struct HostState {
  std::mutex mutex;
  std::string applicationId;
  std::optional<std::string> version;
};

HostState& state() {
  // Never deleted, so it outlasts static objects that use it at exit.
  static auto* s = new HostState();
  return *s;
}

}  // namespace

void QMHostApplication::setApplicationId(const std::string& applicationId) {
  HostState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.applicationId = applicationId;
}

std::string QMHostApplication::applicationId() {
  HostState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // An empty identifier, whether never set or set so, reads as the default.
  return s.applicationId.empty() ? std::string(kDefaultApplicationId) : s.applicationId;
}

void QMHostApplication::setVersion(const std::optional<std::string>& version) {
  HostState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.version = version;
}

std::optional<std::string> QMHostApplication::version() {
  HostState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.version;
}

std::string QMHostApplication::libraryVersion() { return QMSDK_LIBRARY_VERSION; }
