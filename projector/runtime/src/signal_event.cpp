/*
 * A waitable flag whose time-outs follow the program's current clock. Set and the clock watcher
 * both wake every waiter, and each then checks flag and deadline again under mu_ in WaitUntil.
 */
#include "runtime/signal_event.h"

#include <algorithm>
#include <chrono>

#include "nex/nexclock.h"

namespace qmp {

SignalEvent::SignalEvent(bool manualReset, bool initiallySignalled)
    : manualReset_(manualReset), signalled_(initiallySignalled) {
  // A ManualClock moves only by command: its watcher is what wakes a waiter.
  clockWatch_ = nex::WatchClock([this] {
    // A waiter holds mu_ from reading the clock until it sleeps, so taking it here keeps a clock
    // move from slipping in between unnoticed.
    std::lock_guard<std::mutex> lock(mu_);
    cv_.notify_all();
  });
}

SignalEvent::~SignalEvent() { nex::UnwatchClock(clockWatch_); }

void SignalEvent::Set() {
  std::lock_guard<std::mutex> lock(mu_);
  signalled_ = true;
  cv_.notify_all();
}

void SignalEvent::Reset() {
  std::lock_guard<std::mutex> lock(mu_);
  signalled_ = false;
}

bool SignalEvent::Wait(int ms) {
  if (ms == -1) return WaitUntil(kNoDeadline);
  const uint64_t now = nex::CurrentClock().MonotonicNs();
  const uint64_t span = static_cast<uint64_t>(std::max(ms, 0)) * 1000000ull;
  // Clamped so that a long span neither wraps round nor turns into kNoDeadline. Wait(5) at 1000000
  // ns gives 6000000.
  return WaitUntil(span > kNoDeadline - 1 - now ? kNoDeadline - 1 : now + span);
}

bool SignalEvent::WaitUntil(uint64_t deadlineNs) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    // Tested before the deadline, so a signalled event returns true even when its time is up. With
    // auto-reset, one waiter takes the signal and the others sleep on.
    if (signalled_) {
      if (!manualReset_) signalled_ = false;
      return true;
    }
    if (deadlineNs == kNoDeadline) {
      cv_.wait(lock);
      continue;
    }
    nex::Clock& clock = nex::CurrentClock();
    const uint64_t now = clock.MonotonicNs();
    if (now >= deadlineNs) return false;
    passes_.fetch_add(1, std::memory_order_acq_rel);
    if (clock.RunsByItself()) {
      // Re-read the clock at least hourly rather than hand a far deadline
      // to the condition variable whole.
      constexpr uint64_t kLongestNs = 3600ull * 1000000000ull;
      cv_.wait_for(lock, std::chrono::nanoseconds(std::min(deadlineNs - now, kLongestNs)));
    } else {
      cv_.wait(lock);
    }
  }
}

}  // namespace qmp
