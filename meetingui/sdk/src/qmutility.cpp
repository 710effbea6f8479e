#include "qmsdk/qmutility.h"

#include "foundation/queue.h"

QMUtility::QMUtility()
    : serialQueue_(foundation::Queue::makeSerial("com.vornik.conf.serial")),
      concurrentQueue_(foundation::Queue::makeConcurrent("com.vornik.conf.concurrent")) {}

QMUtility& QMUtility::shareInstance() {
  // Never destroyed: its queues may hold work while the process ends.
  static QMUtility* instance = new QMUtility();
  return *instance;
}

void QMUtility::dispatch_async_serial(QMBlock block) {
  if (!block) return;
  shareInstance().serialQueue_->async(std::move(block));
}

void QMUtility::dispatch_async_concurrent(QMBlock block) {
  if (!block) return;
  shareInstance().concurrentQueue_->async(std::move(block));
}

void QMPerformBlockOnSerialQueue(const QMBlock& block) { QMUtility::dispatch_async_serial(block); }

void QMPerformBlockOnConcurrentQueue(const QMBlock& block) {
  QMUtility::dispatch_async_concurrent(block);
}

void QMPerformBlockOnMainThread(const QMBlock& block) {
  if (!block) return;
  if (foundation::isMainThread()) {
    block();
    return;
  }
  foundation::Queue::main().async(block);
}

void QMPerformBlockSyncOnMainThread(const QMBlock& block) {
  QMSDKDispatcher::syncRunOnMainQueueWithoutDeadlocking(block);
}
