/*
 * Runs work on two serial queues and the main queue, and keeps count of what jobs on the first two
 * cost. An undelayed block goes through QMSDKQueuedJob, which calls startJob before it and
 * finishJob after it, inside the queued job. Delayed blocks and timers go to the queue directly
 * and leave the counters alone. The counters are relaxed atomics, since each is a number read by
 * itself and orders no other data.
 */
#include "qmsdk/qmsdkdispatcher.h"

#include <chrono>
#include <cmath>
#include <cstdint>

#include "foundation/queue.h"
#include "nex/nexclock.h"
#include "qmduration.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmtimer.h"
#include "qmsdkqueuedjob.h"

namespace {

constexpr const char* kSerialLabel = "com.quenta.qenmeeting.serial.queue";
constexpr const char* kIoLabel = "com.quenta.qenmeeting.io.queue";
constexpr const char* kDispatcherTag = "QMSDKDispatcher";

// Job costs read the monotonic side of the platform's clock, so that a wall
// clock set back never yields a negative run time.
int64_t monotonicMs() { return static_cast<int64_t>(nex::CurrentClock().MonotonicNs() / 1000000); }

}  // namespace

// The I/O queue is serial as well: finishJob's maximum and the logger's printer slot count on its
// jobs running one at a time.
QMSDKDispatcher::QMSDKDispatcher()
    : serialQueue_(foundation::Queue::makeSerial(kSerialLabel)),
      ioQueue_(foundation::Queue::makeSerial(kIoLabel)) {}

QMSDKDispatcher& QMSDKDispatcher::sharedDispatcher() {
  // Never destroyed: jobs and log lines may still be queued while the
  // process ends.
  static QMSDKDispatcher* dispatcher = new QMSDKDispatcher();
  return *dispatcher;
}

// The id is taken when the job starts to run, not when it is queued. fetch_add returns the count
// before the addition, so a counter at 4 gives id 5.
QMSDKDispatcher::JobStart QMSDKDispatcher::startJob(bool serial) {
  std::atomic<int64_t>& taskId = serial ? serialTaskId_ : ioTaskId_;
  return JobStart{taskId.fetch_add(1, std::memory_order_relaxed) + 1, monotonicMs()};
}

void QMSDKDispatcher::finishJob(const JobStart& start, bool serial) {
  std::atomic<int64_t>& last = serial ? serialLastTimeCost_ : ioLastTimeCost_;
  std::atomic<int64_t>& max = serial ? serialMaxTimeCost_ : ioMaxTimeCost_;
  const int64_t cost = monotonicMs() - start.startMs;
  last.store(cost, std::memory_order_relaxed);
  // Only this queue's jobs write the maximum, one at a time.
  if (max.load(std::memory_order_relaxed) < cost) max.store(cost, std::memory_order_relaxed);
  // A log line is itself a job of the I/O queue, so an I/O job that logged its cost would queue
  // another one, without end. The I/O figures are printed with a serial job's instead.
  if (!serial) return;
  QMLogDebug(kDispatcherTag, "SeiralTask[%lld]: timeCost = %lld, maxTimeCost = %lld",
             static_cast<long long>(start.id), static_cast<long long>(cost),
             static_cast<long long>(max.load(std::memory_order_relaxed)));
  QMLogDebug(kDispatcherTag, "IoTask[%lld]: timeCost = %lld, maxTimeCost = %lld",
             static_cast<long long>(ioTaskId()), static_cast<long long>(ioLastTimeCost()),
             static_cast<long long>(ioMaxTimeCost()));
}

void QMSDKDispatcher::syncRunOnMainQueueWithoutDeadlocking(const QMBlock& block) {
  if (!block) return;
  if (foundation::isMainThread()) {
    block();
    return;
  }
  // The caller waits here until the main queue has run the block, so it must not hold a lock that
  // main-thread work needs.
  foundation::Queue::main().sync(block);
}

void QMSDKDispatcher::asyncRunOnSerialQueue(QMBlock block) {
  if (!block) return;
  QMSDKQueuedJob::onSerialQueue(std::move(block));
}

void QMSDKDispatcher::asyncRunOnIoQueue(QMBlock block) {
  if (!block) return;
  QMSDKQueuedJob::onIoQueue(std::move(block));
}

void QMSDKDispatcher::asyncRunOnSerialQueue(QMBlock block, double delay) {
  if (!block) return;
  sharedDispatcher().serialQueue_->after(durationOfSeconds(delay), std::move(block));
}

void QMSDKDispatcher::asyncRunOnIoQueue(QMBlock block, double delay) {
  if (!block) return;
  sharedDispatcher().ioQueue_->after(durationOfSeconds(delay), std::move(block));
}

// The timer's destructor invalidates it, so the caller must keep the returned pointer for as long
// as it wants firings.
std::shared_ptr<QMSDKGCDTimer> QMSDKDispatcher::scheduledTimerOnSerialQueueWithTimeInterval(
    double interval, std::function<void()> action, bool repeats) {
  return QMSDKGCDTimer::scheduledTimerWithTimeInterval(interval, std::move(action),
                                                       sharedDispatcher().serialQueue(), repeats);
}

std::shared_ptr<QMSDKGCDTimer> QMSDKDispatcher::scheduledTimerOnIoQueueWithTimeInterval(
    double interval, std::function<void()> action, bool repeats) {
  return QMSDKGCDTimer::scheduledTimerWithTimeInterval(interval, std::move(action),
                                                       sharedDispatcher().ioQueue(), repeats);
}

void SYNC_RUN_ON_MAIN_QUEUE_WITHOUT_DEAD_LOCKING(const QMBlock& block) {
  QMSDKDispatcher::syncRunOnMainQueueWithoutDeadlocking(block);
}

void ASYNC_RUN_ON_SERIAL_QUEUE(const QMBlock& block) {
  if (!block) return;
  // Already on the queue, the block runs at once, ahead of jobs still waiting, and its time counts
  // towards the job it is called from.
  if (QMSDKDispatcher::sharedDispatcher().serialQueue().isCurrent()) return block();
  QMSDKDispatcher::asyncRunOnSerialQueue(block);
}

void ASYNC_RUN_ON_IO_QUEUE(const QMBlock& block) {
  if (!block) return;
  if (QMSDKDispatcher::sharedDispatcher().ioQueue().isCurrent()) return block();
  QMSDKDispatcher::asyncRunOnIoQueue(block);
}
