// What the models ask of the network: whether it is reachable, the changes
// of that, and the IPv4 lookup of a host name. The answers come from probes
// the program installs (the network utilities); tests install their own.
//
// Thread safety: any thread. Probes are installed at start and by tests.
#ifndef SHELLMODEL_NETSTATE_H
#define SHELLMODEL_NETSTATE_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace netstate {

// Posted on the default centre, on the main queue, when reachability
// changes; user information "status": int32, 0 not reachable, 1 reachable.
inline constexpr char kReachabilityChangedNotification[] = "NimboReachabilityChanged";
inline constexpr char kStatusKey[] = "status";

// The shell utilities' probe (the program installs Qt's), in a form the
// tests set briefly; empty removes it, and the network then counts as
// reachable.
using ReachabilityProbe = std::function<bool()>;
void setReachabilityProbe(ReachabilityProbe probe);
bool isEnableNetwork();
// Posts the change from the main queue.
void postReachabilityChanged(bool reachable);

// Asks the probe every interval on the main queue and whenever
// probeChanged is called, and posts the change when its answer differs from
// the one before (the first answer is taken as it is, not posted); an
// interval of 0 asks only when told. The probe runs on the main thread and
// must be quick. Once more replaces the running watch; stopWatching ends it.
void startWatching(std::chrono::milliseconds interval);
void stopWatching();
// The probe's answer may have changed (its source said so): the watch, if
// one runs, asks it on the main queue. Any thread.
void probeChanged();

// The first IPv4 address of a host name or dotted text, in network byte
// order; 0 when it does not resolve. Blocks.
using Resolver = std::function<uint32_t(const std::string& host)>;
// Empty restores the system resolver.
void setResolver(Resolver resolver);
uint32_t resolveIpv4(const std::string& host);

}  // namespace netstate

#endif  // SHELLMODEL_NETSTATE_H
