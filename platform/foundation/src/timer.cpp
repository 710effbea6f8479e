/*
 * Runs a callback on a queue after a delay, once or repeatedly. schedule builds the timer and arms
 * it; the queue later runs fire, which calls the callback and, when repeating, arms the next
 * deadline. mu_ guards the arming state and the fire count, while the gate tells whether the timer
 * is still valid. invalidate closes the gate first and then withdraws the armed block.
 */
#include "foundation/timer.h"

#include "foundation/log.h"
#include "foundation/queue.h"
#include "gate.h"
#include "queue_internal.h"

namespace foundation {

std::shared_ptr<Timer> Timer::schedule(Queue& queue, std::chrono::nanoseconds interval,
                                       bool repeats, Callback callback, std::string name) {
  if (!callback) {
    logf(LogLevel::kWarning, "timer %s: no callback, not scheduled", name.c_str());
    return nullptr;
  }
  if (interval.count() < 0) interval = std::chrono::nanoseconds(0);
  if (repeats && interval < kMinInterval) {
    logf(LogLevel::kWarning, "timer %s: repeating interval of %lld ns raised to %lld ns",
         name.c_str(), static_cast<long long>(interval.count()),
         static_cast<long long>(kMinInterval.count()));
    interval = kMinInterval;
  }
  auto timer = std::make_shared<Timer>(Private{}, queue.shared_from_this(), interval, repeats,
                                       std::move(callback), std::move(name));
  // Held across arm: with a zero interval the block may run before arm has stored armedToken_, and
  // fire would then take its own token for a stale one and drop the firing.
  std::lock_guard<std::mutex> lock(timer->mu_);
  timer->arm(detail::deadlineAfter(interval));
  return timer;
}

Timer::Timer(Private, std::shared_ptr<Queue> queue, std::chrono::nanoseconds interval,
             bool repeats, Callback callback, std::string name)
    : queue_(std::move(queue)),
      interval_(interval),
      repeats_(repeats),
      name_(std::move(name)),
      callback_(std::move(callback)),
      gate_(std::make_unique<detail::Gate>()) {}

Timer::~Timer() = default;

// REQUIRES: mu_ held.
void Timer::arm(uint64_t deadlineNs) {
  const uint64_t token = ++armToken_;
  deadlineNs_ = deadlineNs;
  std::shared_ptr<Timer> self = shared_from_this();
  armId_ = queue_->armAt(deadlineNs, [self, token] { self->fire(token); });
  armedToken_ = token;
}

void Timer::fire(uint64_t token) {
  detail::GatePass pass(*gate_);
  if (!pass) return;
  uint64_t deadline;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (token != armedToken_) return;
    armedToken_ = 0;
    armId_ = 0;
    deadline = deadlineNs_;
    fires_++;
  }
  // Called without mu_, because the callback may use fireCount or invalidate, which lock it.
  callback_(*this);
  if (!repeats_) {
    gate_->close();
    return;
  }
  std::lock_guard<std::mutex> lock(mu_);
  // Checked under mu_: invalidate closes the gate before it locks, so either the closing is seen
  // here or invalidate finds the new armId_ and disarms it.
  if (gate_->closed()) return;
  const auto step = static_cast<uint64_t>(interval_.count());
  uint64_t next = deadline + step;
  const uint64_t now = detail::nowNs();
  // Missed firings are skipped and the original rhythm is kept: deadline 100, step 10 and now 137
  // give 100 + (3 + 1) * 10 = 140.
  if (next <= now) next = deadline + ((now - deadline) / step + 1) * step;
  arm(next);
}

void Timer::invalidate() {
  if (!gate_->close()) {
    logf(LogLevel::kInfo, "timer %s: invalidated again, nothing to do", name_.c_str());
    return;
  }
  uint64_t id;
  {
    std::lock_guard<std::mutex> lock(mu_);
    id = armId_;
    armId_ = 0;
    armedToken_ = 0;
  }
  // Outside the lock: the armed block holds this timer, and dropping it may
  // be what destroys it.
  if (id != 0) queue_->disarm(id);
}

bool Timer::isValid() const { return !gate_->closed(); }

uint64_t Timer::fireCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return fires_;
}

}  // namespace foundation
