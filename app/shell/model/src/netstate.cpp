/*
 * Answers whether there is a network, resolves host names and posts a notification when
 * reachability changes. A watch remembers the last answer; its repeating timer or probeChanged
 * asks again on the main queue and posts only on a difference. One mutex guards the resolver and
 * the watch.
 */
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
  // Never freed, so a worker still resolving at exit does not meet a destroyed object.
  static Resolver* r = new Resolver();
  return *r;
}
// The running watch: its timer (none when it asks only when told) and the
// answer it saw last, read and written on the main queue.
struct WatchState {
  std::shared_ptr<foundation::Timer> timer;
  std::shared_ptr<int> last;
};
WatchState& Watch() {
  static auto* w = new WatchState();
  return *w;
}
// Asks the probe and posts when its answer differs from *last.
void Check(const std::shared_ptr<int>& last) {
  const int now = isEnableNetwork() ? 1 : 0;
  if (now == *last) return;
  *last = now;
  postReachabilityChanged(now != 0);
}
}  // namespace

void setReachabilityProbe(ReachabilityProbe probe) {
  // An empty probe is passed on as null; wrapped in the lambda below it would look set and throw
  // when called.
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
  // The present answer is the baseline, so starting posts nothing. The timer holds its own
  // reference, so a late tick of a stopped watch cannot alter a newer watch's answer.
  auto last = std::make_shared<int>(isEnableNetwork() ? 1 : 0);
  std::shared_ptr<foundation::Timer> timer;
  // With a zero or negative interval there is no timer, and only probeChanged asks.
  if (interval.count() > 0)
    timer = foundation::Timer::schedule(
        foundation::Queue::main(), interval, true, [last](foundation::Timer&) { Check(last); },
        "reachability watch");
  std::lock_guard<std::mutex> g(Mu());
  Watch().timer = std::move(timer);
  Watch().last = std::move(last);
}

void probeChanged() {
  foundation::Queue::main().async([] {
    std::shared_ptr<int> last;
    {
      std::lock_guard<std::mutex> g(Mu());
      last = Watch().last;
    }
    if (last) Check(last);
  });
}

void stopWatching() {
  std::shared_ptr<foundation::Timer> timer;
  {
    std::lock_guard<std::mutex> g(Mu());
    timer = std::move(Watch().timer);
    Watch().timer.reset();
    Watch().last.reset();
  }
  if (timer) timer->invalidate();
}

void setResolver(Resolver resolver) {
  std::lock_guard<std::mutex> g(Mu());
  Resolve() = std::move(resolver);
}

uint32_t resolveIpv4(const std::string& host) {
  // Copied under the lock and called outside it, since a slow lookup would hold up setResolver and
  // the watch.
  Resolver r;
  {
    std::lock_guard<std::mutex> g(Mu());
    r = Resolve();
  }
  return r ? r(host) : shellutil::NetUtil::dnsQueryAndReturnIp(host);
}

}  // namespace netstate
