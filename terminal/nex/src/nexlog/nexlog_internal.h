// Seams of the log task for the console and for tests.
#ifndef NEX_NEXLOG_INTERNAL_H
#define NEX_NEXLOG_INTERNAL_H

#include "nex/nexlog.h"
#include "nex/nextesting.h"

// The platform's own: none of it is exported.
#pragma GCC visibility push(hidden)

// Waits (at most dwMaxMs) until fewer than dwWaiting records wait; long
// listings call it so that the queue of 1024 does not overflow.
void NexLogWaitBelow(u32 dwWaiting, u32 dwMaxMs);
// Records waiting now.
u32 NexLogWaiting();

// The global levels (NexSetLogLevel for app 0, which the core keeps).
void NexLogGlobFileLevelSet(u8 byLevel);
void NexLogGlobScrnLevelSet(u8 byLevel);

#pragma GCC visibility pop

#endif  // NEX_NEXLOG_INTERNAL_H
