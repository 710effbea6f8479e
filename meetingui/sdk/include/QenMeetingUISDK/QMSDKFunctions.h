// The meeting library's plain functions with C linkage, for a host and for
// the library's own code: its log, its queues and the main thread.
//
// Thread safety: every function may be called from any thread once the host
// has made its application (the main queue is the application's thread).
#ifndef QENMEETINGUISDK_QMSDKFUNCTIONS_H
#define QENMEETINGUISDK_QMSDKFUNCTIONS_H

#include <functional>

#include "QenMeetingUISDK/QMSDKExport.h"

// A job: no arguments, no result.
using QMBlock = std::function<void()>;

// One log line at a level (1 info-low, 2 info, 4 warn, 8 error, 16 debug) of
// a module; a null module or text prints as "(null)".
QMSDK_EXTERN_C QMSDK_EXPORT void QMSDKLogging(unsigned int level, const char* module,
                                              const char* text);
// The part of path after its last '/' (the whole path without one); "" for
// null. Points into path.
QMSDK_EXTERN_C QMSDK_EXPORT const char* QMSDKLoggingFileName(const char* path);

// Runs block on the main queue and waits for it; inline on the main thread.
QMSDK_EXTERN_C QMSDK_EXPORT void SYNC_RUN_ON_MAIN_QUEUE_WITHOUT_DEAD_LOCKING(const QMBlock& block);
// Queues block on the library's serial queue, or on its I/O queue.
QMSDK_EXTERN_C QMSDK_EXPORT void ASYNC_RUN_ON_SERIAL_QUEUE(const QMBlock& block);
QMSDK_EXTERN_C QMSDK_EXPORT void ASYNC_RUN_ON_IO_QUEUE(const QMBlock& block);

// Queues block on the conference's serial or concurrent queue.
QMSDK_EXTERN_C QMSDK_EXPORT void QMPerformBlockOnSerialQueue(const QMBlock& block);
QMSDK_EXTERN_C QMSDK_EXPORT void QMPerformBlockOnConcurrentQueue(const QMBlock& block);
// Runs block on the main thread: inline there, else queued (the Sync form
// waits for it).
QMSDK_EXTERN_C QMSDK_EXPORT void QMPerformBlockOnMainThread(const QMBlock& block);
QMSDK_EXTERN_C QMSDK_EXPORT void QMPerformBlockSyncOnMainThread(const QMBlock& block);

// A host reports its pipe name here; it is only logged.
QMSDK_EXTERN_C QMSDK_EXPORT void initCallBack(const char* pipeName);

#endif  // QENMEETINGUISDK_QMSDKFUNCTIONS_H
