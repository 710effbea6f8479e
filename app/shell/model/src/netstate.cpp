#include "shellmodel/netstate.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <mutex>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "foundation/timer.h"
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
std::shared_ptr<foundation::Timer>& Watch() {
  static auto* t = new std::shared_ptr<foundation::Timer>();
  return *t;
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

bool interfacesReachable() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return true;  // cannot tell: do not refuse
  bool up = false;
  for (ifaddrs* a = list; a != nullptr && !up; a = a->ifa_next) {
    if (a->ifa_addr == nullptr) continue;
    const int family = a->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = a->ifa_flags;
    up = (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0 && (flags & IFF_LOOPBACK) == 0;
  }
  freeifaddrs(list);
  return up;
}

void postReachabilityChanged(bool reachable) {
  foundation::Queue::main().async([reachable] {
    foundation::UserInfo info;
    info.emplace(kStatusKey, foundation::Value::int32(reachable ? 1 : 0));
    foundation::NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, nullptr, std::move(info));
  });
}

void startWatching(std::chrono::milliseconds interval) {
  stopWatching();
  auto last = std::make_shared<int>(isEnableNetwork() ? 1 : 0);
  std::shared_ptr<foundation::Timer> timer = foundation::Timer::schedule(
      foundation::Queue::main(), interval, true,
      [last](foundation::Timer&) {
        const int now = isEnableNetwork() ? 1 : 0;
        if (now == *last) return;
        *last = now;
        postReachabilityChanged(now != 0);
      },
      "reachability watch");
  std::lock_guard<std::mutex> g(Mu());
  Watch() = std::move(timer);
}

void stopWatching() {
  std::shared_ptr<foundation::Timer> timer;
  {
    std::lock_guard<std::mutex> g(Mu());
    timer = std::move(Watch());
    Watch().reset();
  }
  if (timer) timer->invalidate();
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
