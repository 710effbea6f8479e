// Whether the network can be reached at all: the login window, the login
// model and the projection window ask before they start anything that needs
// the network.
//
// The answer comes from a reachability probe the program installs at start
// (one that follows platform/netreach's monitor, a fake in tests). Each question runs the
// probe once; nothing is cached. With no probe installed the network counts
// as reachable (a log line says so once), since refusing every sign-in on a
// machine that cannot tell would break the program.
//
// Thread safety: every function may be called from any thread. The probe
// runs on the asking thread and must be callable from any thread.
#ifndef SHELLUTIL_NETWORKSTATESUTIL_H
#define SHELLUTIL_NETWORKSTATESUTIL_H

#include <cstdint>
#include <functional>

namespace shellutil {

// The status of the general internet connection: 0 not reachable, 1
// reachable (other non-zero values count as reachable too).
using ReachabilityProbe = std::function<int32_t()>;

// Installs probe (empty: none); returns the previous one.
ReachabilityProbe setReachabilityProbe(ReachabilityProbe probe);

class NetworkStatesUtil {
 public:
  // YES when the status is non-zero.
  static bool isEnableNetwork();
  // YES when the status is exactly 1.
  static bool isEnableWifi();
};

}  // namespace shellutil

#endif  // SHELLUTIL_NETWORKSTATESUTIL_H
