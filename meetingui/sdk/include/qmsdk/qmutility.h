// The library's shared work queues, "com.vornik.conf.serial" (one job at a
// time, in order) and "com.vornik.conf.concurrent" (jobs in parallel on the
// platform's pool), and the main-thread hops every view uses.
//
// - QMPerformBlockOnMainThread runs the block at once on the main thread;
//   from another thread it queues it on the main queue and returns before it
//   runs.
// - QMPerformBlockSyncOnMainThread does the same but an off-main caller
//   waits for the block.
// - dispatch_async_serial / dispatch_async_concurrent and their plain
//   functions queue the block and return at once.
// An empty block is ignored.
//
// Thread safety: any thread.
#ifndef QMSDK_QMUTILITY_H
#define QMSDK_QMUTILITY_H

#include <memory>

#include "qmsdk/qmexport.h"
#include "QenMeetingUISDK/QMSDKFunctions.h"
#include "qmsdk/qmsdkdispatcher.h"

namespace foundation {
class Queue;
}

class QMUtility {
 public:
  // The one instance, made with its queues on first use.
  static QMUtility& shareInstance();

  static void dispatch_async_serial(QMBlock block);
  static void dispatch_async_concurrent(QMBlock block);

  foundation::Queue& serialQueue() const { return *serialQueue_; }
  foundation::Queue& concurrentQueue() const { return *concurrentQueue_; }

  QMUtility(const QMUtility&) = delete;
  QMUtility& operator=(const QMUtility&) = delete;

 private:
  QMUtility();

  std::shared_ptr<foundation::Queue> serialQueue_;
  std::shared_ptr<foundation::Queue> concurrentQueue_;
};


#endif  // QMSDK_QMUTILITY_H
