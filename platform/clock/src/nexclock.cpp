#include "nex/nexclock.h"

#include <ctime>
#include <map>
#include <mutex>
#include <thread>

namespace nex {
namespace {

class HostClock final : public Clock {
 public:
  uint64_t MonotonicNs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
  }
  int64_t WallNs() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000ll + ts.tv_nsec;
  }
};

// Never destroyed: detached threads (timers, the HTTP loop) still read the
// clock while the process runs its static destructors.
HostClock& Host() {
  static auto* c = new HostClock();
  return *c;
}
std::atomic<Clock*> g_clock{nullptr};
// Calls under way on an installed clock: replacing it waits for them, so that
// its owner may destroy it once SetClock returns. The host clock is never
// destroyed and is called without counting.
std::atomic<uint32_t> g_inside{0};
std::mutex g_setMu;

template <typename T>
T OnCurrent(T (*call)(Clock&)) {
  if (g_clock.load(std::memory_order_seq_cst) == nullptr) return call(Host());
  g_inside.fetch_add(1, std::memory_order_seq_cst);
  Clock* c = g_clock.load(std::memory_order_seq_cst);
  const T r = call(c != nullptr ? *c : Host());
  g_inside.fetch_sub(1, std::memory_order_release);
  return r;
}

// What CurrentClock gives: every call goes to the clock installed at that
// moment.
class CurrentOne final : public Clock {
 public:
  uint64_t MonotonicNs() override {
    return OnCurrent<uint64_t>([](Clock& c) { return c.MonotonicNs(); });
  }
  int64_t WallNs() override {
    return OnCurrent<int64_t>([](Clock& c) { return c.WallNs(); });
  }
  bool RunsByItself() override {
    return OnCurrent<bool>([](Clock& c) { return c.RunsByItself(); });
  }
};

CurrentOne& Current() {
  static auto* c = new CurrentOne();
  return *c;
}

struct Watchers {
  std::mutex mu;
  uint64_t next = 1;
  std::map<uint64_t, std::function<void()>> fns;
};

Watchers& GetWatchers() {
  // Never destroyed: clocks may move during static destruction.
  static auto* w = new Watchers();
  return *w;
}

void NotifyWatchers() {
  Watchers& w = GetWatchers();
  std::lock_guard<std::mutex> lock(w.mu);
  for (auto& entry : w.fns) entry.second();
}

}  // namespace

Clock& SystemClock() { return Host(); }

Clock& CurrentClock() { return Current(); }

bool UsingSystemClock() { return g_clock.load(std::memory_order_acquire) == nullptr; }

void SetClock(Clock* clock) {
  {
    std::lock_guard<std::mutex> lock(g_setMu);
    g_clock.store(clock, std::memory_order_seq_cst);
    // A call that began before the store may still use the old clock; one
    // that counts itself after this read sees the new one.
    while (g_inside.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
  }
  NotifyWatchers();
}

uint64_t WatchClock(std::function<void()> watcher) {
  Watchers& w = GetWatchers();
  std::lock_guard<std::mutex> lock(w.mu);
  const uint64_t id = w.next++;
  w.fns.emplace(id, std::move(watcher));
  return id;
}

void UnwatchClock(uint64_t id) {
  Watchers& w = GetWatchers();
  std::lock_guard<std::mutex> lock(w.mu);
  w.fns.erase(id);
}

uint64_t MonotonicMs() { return CurrentClock().MonotonicNs() / 1000000ull; }

int64_t WallSeconds() {
  int64_t ns = CurrentClock().WallNs();
  return ns >= 0 ? ns / 1000000000ll : -((-ns + 999999999ll) / 1000000000ll);
}

ManualClock::ManualClock()
    : mono_(Host().MonotonicNs()), wall_(Host().WallNs()) {}

ManualClock::ManualClock(uint64_t monotonicNs, int64_t wallNs)
    : mono_(monotonicNs), wall_(wallNs) {}

void ManualClock::AdvanceNs(uint64_t ns) {
  mono_.fetch_add(ns, std::memory_order_acq_rel);
  wall_.fetch_add(static_cast<int64_t>(ns), std::memory_order_acq_rel);
  NotifyWatchers();
}

void ManualClock::SetWallNs(int64_t ns) {
  wall_.store(ns, std::memory_order_release);
  NotifyWatchers();
}

void ManualClock::SetMonotonicNs(uint64_t ns) {
  mono_.store(ns, std::memory_order_release);
  NotifyWatchers();
}

ScopedClock::ScopedClock(Clock* clock) : previous_(g_clock.load(std::memory_order_acquire)) {
  SetClock(clock);
}

ScopedClock::~ScopedClock() { SetClock(previous_); }

}  // namespace nex
