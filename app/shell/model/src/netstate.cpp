#include "shellmodel/netstate.h"

#include <mutex>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "foundation/timer.h"
#include "shellutil/netutil.h"
#include "shellutil/networkstatesutil.h"

namespace netstate {

namespace {
std::mutex& Mu() {
  static std::mutex m;
  return m;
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
  if (!probe) {
    shellutil::setReachabilityProbe(nullptr);
    return;
  }
  shellutil::setReachabilityProbe([probe = std::move(probe)]() -> int32_t { return probe() ? 1 : 0; });
}

bool isEnableNetwork() { return shellutil::NetworkStatesUtil::isEnableNetwork(); }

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
  return r ? r(host) : shellutil::NetUtil::dnsQueryAndReturnIp(host);
}

}  // namespace netstate
