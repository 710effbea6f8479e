// The meeting library's work queues: the platform's main queue for every
// view, and the dispatcher's two serial queues, "com.quenta.qenmeeting.serial.queue"
// for background work and "com.quenta.qenmeeting.io.queue", which also
// carries every log line.
//
// Inline or queued:
// - syncRunOnMainQueueWithoutDeadlocking and its plain function run the
//   block at once on the main thread; from another thread they queue it on
//   the main queue and wait for it.
// - ASYNC_RUN_ON_SERIAL_QUEUE and ASYNC_RUN_ON_IO_QUEUE run the block at once
//   when the caller already runs on that queue (uncounted), so a job that
//   asks for more of the same gets it done before it returns; otherwise they
//   queue it as asyncRunOnSerialQueue / asyncRunOnIoQueue do.
// - asyncRunOnSerialQueue and asyncRunOnIoQueue never run inline: the block
//   goes to the end of the queue, also from a job of that queue. They count
//   each job and time it in milliseconds of the platform's clock; after each
//   serial job the dispatcher writes two debug lines with both queues'
//   figures.
// An empty block is ignored everywhere.
//
// Thread safety: every operation may be called from any thread. The six
// counters are atomics; they are statistics, written by their queue's jobs.
#ifndef QMSDK_QMSDKDISPATCHER_H
#define QMSDK_QMSDKDISPATCHER_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "qmsdk/qmexport.h"
#include "QenMeetingUISDK/QMSDKFunctions.h"

namespace foundation {
class Queue;
}
class QMSDKGCDTimer;

class QMSDKDispatcher {
 public:
  // The one dispatcher, made with its queues on first use.
  static QMSDKDispatcher& sharedDispatcher();

  // The class-level operations, on the shared dispatcher.
  static void syncRunOnMainQueueWithoutDeadlocking(const QMBlock& block);
  static void asyncRunOnSerialQueue(QMBlock block);
  static void asyncRunOnIoQueue(QMBlock block);
  // Runs the block on the queue once delay seconds have passed on the
  // platform's clock; not counted or timed. A negative delay is none.
  static void asyncRunOnSerialQueue(QMBlock block, double delay);
  static void asyncRunOnIoQueue(QMBlock block, double delay);
  // A started QMSDKGCDTimer on the serial or I/O queue that calls action.
  static std::shared_ptr<QMSDKGCDTimer> scheduledTimerOnSerialQueueWithTimeInterval(
      double interval, std::function<void()> action, bool repeats);
  static std::shared_ptr<QMSDKGCDTimer> scheduledTimerOnIoQueueWithTimeInterval(
      double interval, std::function<void()> action, bool repeats);

  foundation::Queue& serialQueue() const { return *serialQueue_; }
  foundation::Queue& ioQueue() const { return *ioQueue_; }

  // Jobs started through asyncRunOnSerialQueue, the last one's run time and
  // the longest seen (milliseconds); the same for the I/O queue.
  int64_t serialTaskId() const { return serialTaskId_.load(std::memory_order_relaxed); }
  int64_t serialLastTimeCost() const { return serialLastTimeCost_.load(std::memory_order_relaxed); }
  int64_t serialMaxTimeCost() const { return serialMaxTimeCost_.load(std::memory_order_relaxed); }
  int64_t ioTaskId() const { return ioTaskId_.load(std::memory_order_relaxed); }
  int64_t ioLastTimeCost() const { return ioLastTimeCost_.load(std::memory_order_relaxed); }
  int64_t ioMaxTimeCost() const { return ioMaxTimeCost_.load(std::memory_order_relaxed); }
  void setSerialTaskId(int64_t v) { serialTaskId_.store(v, std::memory_order_relaxed); }
  void setSerialLastTimeCost(int64_t v) { serialLastTimeCost_.store(v, std::memory_order_relaxed); }
  void setSerialMaxTimeCost(int64_t v) { serialMaxTimeCost_.store(v, std::memory_order_relaxed); }
  void setIoTaskId(int64_t v) { ioTaskId_.store(v, std::memory_order_relaxed); }
  void setIoLastTimeCost(int64_t v) { ioLastTimeCost_.store(v, std::memory_order_relaxed); }
  void setIoMaxTimeCost(int64_t v) { ioMaxTimeCost_.store(v, std::memory_order_relaxed); }

  QMSDKDispatcher(const QMSDKDispatcher&) = delete;
  QMSDKDispatcher& operator=(const QMSDKDispatcher&) = delete;

 private:
  friend class QMSDKQueuedJob;

  // A counted job's number and start time.
  struct JobStart {
    int64_t id;
    int64_t startMs;
  };

  QMSDKDispatcher();  // initWithDefaultQueues
  JobStart startJob(bool serial);
  void finishJob(const JobStart& start, bool serial);

  std::shared_ptr<foundation::Queue> serialQueue_;
  std::shared_ptr<foundation::Queue> ioQueue_;
  std::atomic<int64_t> serialTaskId_{0};
  std::atomic<int64_t> serialLastTimeCost_{0};
  std::atomic<int64_t> serialMaxTimeCost_{0};
  std::atomic<int64_t> ioTaskId_{0};
  std::atomic<int64_t> ioLastTimeCost_{0};
  std::atomic<int64_t> ioMaxTimeCost_{0};
};

#endif  // QMSDK_QMSDKDISPATCHER_H
