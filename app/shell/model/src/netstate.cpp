#include "shellmodel/netstate.h"

#include <mutex>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "utilshim.h"

namespace netstate {

namespace {
std::mutex& Mu() {
  static std::mutex m;
  return m;
}
ReachabilityProbe& Probe() {
  static ReachabilityProbe* p = new ReachabilityProbe();
  return *p;
}
Resolver& Resolve() {
  static Resolver* r = new Resolver();
  return *r;
}
}  // namespace

void setReachabilityProbe(ReachabilityProbe probe) {
  std::lock_guard<std::mutex> g(Mu());
  Probe() = std::move(probe);
}

bool isEnableNetwork() {
  ReachabilityProbe p;
  {
    std::lock_guard<std::mutex> g(Mu());
    p = Probe();
  }
  return p ? p() : true;
}

void postReachabilityChanged(bool reachable) {
  foundation::Queue::main().async([reachable] {
    foundation::UserInfo info;
    info.emplace(kStatusKey, foundation::Value::int32(reachable ? 1 : 0));
    foundation::NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, nullptr, std::move(info));
  });
}

void setResolver(Resolver resolver) {
  std::lock_guard<std::mutex> g(Mu());
  Resolve() = std::move(resolver);
}

uint32_t resolveIpv4(const std::string& host) {
  Resolver r;
  {
    std::lock_guard<std::mutex> g(Mu());
    r = Resolve();
  }
  return r ? r(host) : shellshim::ResolveIpv4(host);
}

}  // namespace netstate
