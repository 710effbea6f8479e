// Counted jobs on the dispatcher's queues for the library's own callers,
// which hand over any callable: it is stored in the queue once, not first
// wrapped in a QMBlock (the SDK log queues one job a line).
#ifndef QMSDK_SRC_QMSDKQUEUEDJOB_H
#define QMSDK_SRC_QMSDKQUEUEDJOB_H

#include <utility>

#include "foundation/queue.h"
#include "qmsdk/qmsdkdispatcher.h"

class QMSDKQueuedJob {
 public:
  // As QMSDKDispatcher::asyncRunOnSerialQueue / asyncRunOnIoQueue.
  template <class Fn>
  static void onSerialQueue(Fn fn) {
    queue(std::move(fn), true);
  }
  template <class Fn>
  static void onIoQueue(Fn fn) {
    queue(std::move(fn), false);
  }

 private:
  template <class Fn>
  static void queue(Fn fn, bool serial) {
    QMSDKDispatcher& d = QMSDKDispatcher::sharedDispatcher();
    foundation::Queue& q = serial ? *d.serialQueue_ : *d.ioQueue_;
    q.async([&d, serial, fn = std::move(fn)]() mutable {
      const QMSDKDispatcher::JobStart start = d.startJob(serial);
      fn();
      d.finishJob(start, serial);
    });
  }
};

#endif  // QMSDK_SRC_QMSDKQUEUEDJOB_H
