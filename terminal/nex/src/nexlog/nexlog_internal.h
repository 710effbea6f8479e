// Seams of the log task for the console and for tests.
#ifndef NEX_NEXLOG_INTERNAL_H
#define NEX_NEXLOG_INTERNAL_H

#include "nex/nexlog.h"

// Receives every screen line the log task writes (after the console got it),
// with its record type. Runs on the log task. Null removes it.
typedef void (*TNexLogSink)(const char* pchText, u32 dwLen, u32 dwType, void* pContext);
void NexLogSinkSet(TNexLogSink pfSink, void* pContext);

// While held, the log task stops after taking a record and before counting
// it, so the queue fills up as if the task could not run.
void NexLogHold(BOOL32 bHold);

// Waits (real short sleeps, at most dwMaxMs) until every record queued so
// far has been taken and written. TRUE when the queue drained.
BOOL32 NexLogDrain(u32 dwMaxMs);
// Waits (at most dwMaxMs) until fewer than dwWaiting records wait; long
// listings call it so that the queue of 1024 does not overflow.
void NexLogWaitBelow(u32 dwWaiting, u32 dwMaxMs);
// Records waiting now.
u32 NexLogWaiting();

#endif  // NEX_NEXLOG_INTERNAL_H
