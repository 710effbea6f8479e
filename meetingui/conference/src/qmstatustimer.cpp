#include "qmstatustimer.h"

#include <utility>

#include "foundation/queue.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmutility.h"

void QMStatusTimer::start(std::function<void()> tick) {
  stop();
  auto timer = QMSDKGCDTimer::scheduledTimerWithTimeInterval(
      kInterval, std::move(tick), QMUtility::shareInstance().serialQueue(), true);
  std::lock_guard<std::mutex> lock(mutex_);
  timer_ = std::move(timer);
}

void QMStatusTimer::stop() {
  std::shared_ptr<QMSDKGCDTimer> timer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    timer.swap(timer_);
  }
  // Outside the lock: invalidate waits for a running tick.
  if (timer) timer->invalidate();
}
