#include "nex/nexclock.h"

#include <ctime>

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

HostClock g_hostClock;
std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock& SystemClock() { return g_hostClock; }

Clock& CurrentClock() {
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : g_hostClock;
}

void SetClock(Clock* clock) { g_clock.store(clock, std::memory_order_release); }

uint64_t MonotonicMs() { return CurrentClock().MonotonicNs() / 1000000ull; }

int64_t WallSeconds() {
  int64_t ns = CurrentClock().WallNs();
  return ns >= 0 ? ns / 1000000000ll : -((-ns + 999999999ll) / 1000000000ll);
}

ManualClock::ManualClock()
    : mono_(g_hostClock.MonotonicNs()), wall_(g_hostClock.WallNs()) {}

ManualClock::ManualClock(uint64_t monotonicNs, int64_t wallNs)
    : mono_(monotonicNs), wall_(wallNs) {}

void ManualClock::AdvanceNs(uint64_t ns) {
  mono_.fetch_add(ns, std::memory_order_acq_rel);
  wall_.fetch_add(static_cast<int64_t>(ns), std::memory_order_acq_rel);
}

ScopedClock::ScopedClock(Clock* clock) : previous_(g_clock.load(std::memory_order_acquire)) {
  SetClock(clock);
}

ScopedClock::~ScopedClock() { SetClock(previous_); }

}  // namespace nex
