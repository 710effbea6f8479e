// Process diagnostics: the core-file switch, resource limits, the descriptor
// dump and a few console switches. Output goes to the screen through
// NexPrintf. Any task.
#ifndef NEX_NEXDIAG_H
#define NEX_NEXDIAG_H

#include "nex/nextypes.h"

// Resource numbers of the platform's console and callers. They are the
// platform's own numbering, mapped to the host's RLIMIT_* constants by name
// (the host's numbers differ: its RLIMIT_NOFILE is not 8).
#define NEX_RLIMIT_CPU 0
#define NEX_RLIMIT_FSIZE 1
#define NEX_RLIMIT_DATA 2
#define NEX_RLIMIT_STACK 3
#define NEX_RLIMIT_CORE 4
#define NEX_RLIMIT_AS 5
#define NEX_RLIMIT_MEMLOCK 6
#define NEX_RLIMIT_NPROC 7
#define NEX_RLIMIT_NOFILE 8

// Installs handler for SIGINT, SIGTSTP and SIGTERM (1; 0 when one fails);
// null restores the default actions (0).
s32 NexSetSignalHandler(void (*pfHandler)(int));
// "nexvc": on gives SIGSEGV its default action so that the system's core
// settings apply; the core-size limit is left as the system has it. Off
// restores the previous SIGSEGV action. Returns 0.
s32 NexCoreFileSet(u32 dwOn);
BOOL32 NexCoreFileIsOn();
// Raises the current limit of a resource to dwCur (capped at the hard limit);
// never lowers it and never changes the hard limit (dwMax is not applied).
// 1 success, 0 for an unknown resource or a refusal.
BOOL32 NexSetRlimit(s32 nResource, s32 dwCur, s32 dwMax);
BOOL32 NexGetRlimit(s32 nResource, u32* pdwCur, u32* pdwMax);
BOOL32 NexShowRlimit(s32 nResource);
void NexShowRlimitDef();
// Describes descriptors 0..nCount-1.
void NexDumpFd(s32 nCount);
void NexMailBoxShow();
void NexMemCreate(u32 dwValue);
u32 NexMemCreateGet();

#endif  // NEX_NEXDIAG_H
