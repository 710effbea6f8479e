#include "qmsdk/qmtimer.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <utility>

#include "foundation/queue.h"
#include "foundation/timer.h"
#include "qmduration.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmutility.h"

struct QMTimer::State {
  std::chrono::nanoseconds interval{0};
  bool isRepeat = false;
  QMBlock completionBlock;

  std::mutex mu;
  std::shared_ptr<foundation::Timer> timer;
  // Counts starts and stops: an arming queued by a start that a later stop
  // or start overtook finds another number and does nothing.
  uint64_t generation = 0;

  // Takes the running timer out under the lock; the caller invalidates it
  // outside, since invalidate waits for a firing under way.
  std::shared_ptr<foundation::Timer> takeTimerLocked() {
    ++generation;
    return std::move(timer);
  }
};

QMTimer::QMTimer(double timeInterval, bool isRepeat, QMBlock completionBlock)
    : state_(std::make_shared<State>()) {
  if (!(timeInterval >= 0)) QMLogWarn("QMTimer", "interval %f taken as 0", timeInterval);
  state_->interval = durationOfSeconds(timeInterval);
  state_->isRepeat = isRepeat;
  state_->completionBlock = std::move(completionBlock);
}

QMTimer::~QMTimer() { stopTimer(); }

void QMTimer::startTimer() {
  std::shared_ptr<foundation::Timer> old;
  uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    old = state_->takeTimerLocked();
    generation = state_->generation;
  }
  if (old && old->isValid()) old->invalidate();
  std::weak_ptr<State> weak = state_;
  auto arm = [weak, generation] {
    std::shared_ptr<State> s = weak.lock();
    if (!s) return;
    // The firing holds the block itself, not the state: a stop may wait for
    // it while holding the state's lock.
    QMBlock block = s->completionBlock;
    std::lock_guard<std::mutex> lock(s->mu);
    if (s->generation != generation) return;
    s->timer = foundation::Timer::schedule(
        foundation::Queue::main(), s->interval, s->isRepeat,
        [block](foundation::Timer&) {
          if (block) block();
        },
        "QMTimer");
  };
  if (foundation::isMainThread())
    arm();
  else
    QMPerformBlockOnMainThread(arm);
}

void QMTimer::stopTimer() {
  std::shared_ptr<foundation::Timer> old;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    old = state_->takeTimerLocked();
  }
  if (old && old->isValid()) old->invalidate();
}

void QMTimer::timeOutAction() const {
  if (state_->completionBlock) state_->completionBlock();
}

QMSDKGCDTimer::QMSDKGCDTimer(double timeInterval, std::function<void()> action,
                             foundation::Queue& queue, bool repeats) {
  if (!(timeInterval >= 0)) QMLogWarn("QMSDKGCDTimer", "interval %f taken as 0", timeInterval);
  // The platform's timers fire at their deadline; kLeeway is the lateness
  // callers allow, which that is within.
  timer_ = foundation::Timer::schedule(
      queue, durationOfSeconds(timeInterval), repeats,
      [action = std::move(action)](foundation::Timer&) {
        if (action) action();
      },
      "QMSDKGCDTimer");
}

std::shared_ptr<QMSDKGCDTimer> QMSDKGCDTimer::scheduledTimerWithTimeInterval(
    double timeInterval, std::function<void()> action, foundation::Queue& queue, bool repeats) {
  return std::make_shared<QMSDKGCDTimer>(timeInterval, std::move(action), queue, repeats);
}

QMSDKGCDTimer::~QMSDKGCDTimer() { invalidate(); }

void QMSDKGCDTimer::invalidate() {
  // A fired one-shot is invalid already, and a second invalidate of the
  // platform's timer logs.
  if (timer_ && timer_->isValid()) timer_->invalidate();
}
