/*
 * Tells whether the network is reachable by asking a replaceable probe kept in one slot for the
 * whole process. Both queries read the same status and differ only in how they compare it.
 */
#include "shellutil/networkstatesutil.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "foundation/log.h"

namespace shellutil {

namespace {

struct ProbeSlot {
  std::mutex mutex;
  std::shared_ptr<const ReachabilityProbe> probe;
  std::atomic<bool> saidMissing{false};
};

ProbeSlot& slot() {
  static ProbeSlot* s = new ProbeSlot;
  return *s;
}

// The probe runs outside the lock, so a slow one never holds up another
// thread's installation.
int32_t status() {
  std::shared_ptr<const ReachabilityProbe> probe;
  {
    ProbeSlot& s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    probe = s.probe;
  }
  if (!probe || !*probe) {
    // The exchange lets exactly one caller see false, so the notice is logged once per process
    // even when threads race.
    if (!slot().saidMissing.exchange(true))
      foundation::log(foundation::LogLevel::kInfo,
                      "NetworkStatesUtil: no reachability probe; the network counts as reachable");
    return 1;
  }
  // The local shared pointer keeps the probe alive during the call; a replaced probe may therefore
  // still be running after setReachabilityProbe has returned.
  return (*probe)();
}

}  // namespace

ReachabilityProbe setReachabilityProbe(ReachabilityProbe probe) {
  // An empty function is stored as a null pointer, which removes the probe.
  auto next = probe ? std::make_shared<const ReachabilityProbe>(std::move(probe)) : nullptr;
  ProbeSlot& s = slot();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::shared_ptr<const ReachabilityProbe> previous = std::move(s.probe);
  s.probe = std::move(next);
  return previous ? *previous : ReachabilityProbe();
}

bool NetworkStatesUtil::isEnableNetwork() { return status() != 0; }

// A status such as 2 would count as network but not as Wi-Fi.
bool NetworkStatesUtil::isEnableWifi() { return status() == 1; }

}  // namespace shellutil
