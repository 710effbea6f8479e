#include "runtime/periodic_timer.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "nex/nexclock.h"
#include "runtime/signal_event.h"
#include "thread_start.h"

namespace qmp {

// Shared by the timer and its thread, so a one-shot's thread outlives the
// timer object safely.
struct PeriodicTimer::State {
  SignalEvent event{false, false};
  std::mutex mu;
  std::condition_variable idle;
  bool started = false;
  bool stopped = false;
  bool calling = false;
  std::thread::id thread;
  Callback callback;
  std::atomic<uint64_t> calls{0};
};

void PeriodicTimer::Run(const std::shared_ptr<State>& s, uint64_t deadlineNs,
                        uint64_t intervalNs, bool periodic) {
  {
    std::lock_guard<std::mutex> lock(s->mu);
    s->thread = std::this_thread::get_id();
  }
  for (;;) {
    if (s->event.WaitUntil(deadlineNs)) break;
    {
      std::lock_guard<std::mutex> lock(s->mu);
      // The time-out and a Stop can cross: a stopped timer calls no more.
      if (s->stopped) break;
      s->calling = true;
    }
    s->callback();
    // The next deadline is fixed before the call counts as returned: a test
    // that moves a manual clock once it sees the count moves it past that.
    const uint64_t nextNs = nex::CurrentClock().MonotonicNs() + intervalNs;
    {
      std::lock_guard<std::mutex> lock(s->mu);
      s->calling = false;
      s->calls.fetch_add(1, std::memory_order_acq_rel);
      s->idle.notify_all();
      if (s->stopped || !periodic) break;
    }
    deadlineNs = nextNs;
  }
  // What the callback holds goes with the thread, not with the last owner.
  Callback done;
  std::lock_guard<std::mutex> lock(s->mu);
  done.swap(s->callback);
}

PeriodicTimer::PeriodicTimer() : state_(std::make_shared<State>()) {}

PeriodicTimer::~PeriodicTimer() {
  Stop();
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();  // destroyed by its own callback: the thread ends by itself
  else
    thread_.join();
}

bool PeriodicTimer::Start(int intervalMs, Callback callback) {
  return Launch(intervalMs < 1 ? 1 : intervalMs, std::move(callback), true);
}

bool PeriodicTimer::StartOnce(int delayMs, Callback callback) {
  return Launch(delayMs < 0 ? 0 : delayMs, std::move(callback), false);
}

bool PeriodicTimer::Launch(int ms, Callback callback, bool periodic) {
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->started || state_->stopped) return false;
    state_->started = true;
    state_->callback = std::move(callback);
  }
  const uint64_t spanNs = static_cast<uint64_t>(ms) * 1000000ull;
  const uint64_t deadlineNs = nex::CurrentClock().MonotonicNs() + spanNs;
  std::shared_ptr<State> s = state_;
  std::thread t;
  try {
    t = StartThread([s, deadlineNs, spanNs, periodic] { Run(s, deadlineNs, spanNs, periodic); });
  } catch (...) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->started = false;
    state_->callback = nullptr;
    throw;
  }
  // A one-shot's thread too is joined by the timer's end (it ends soon after
  // a Stop), so none runs on past its owner.
  thread_ = std::move(t);
  return true;
}

void PeriodicTimer::Stop() {
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->stopped = true;
  }
  state_->event.Set();
  std::unique_lock<std::mutex> lock(state_->mu);
  if (state_->thread == std::this_thread::get_id()) return;
  state_->idle.wait(lock, [this] { return !state_->calling; });
}

uint64_t PeriodicTimer::Calls() const { return state_->calls.load(std::memory_order_acquire); }

uint64_t PeriodicTimer::Passes() const { return state_->event.Passes(); }

}  // namespace qmp
