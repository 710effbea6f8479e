// Seams of the OS layer for the layers above it and for tests.
#ifndef NEX_NEXVOS_INTERNAL_H
#define NEX_NEXVOS_INTERNAL_H

#include "nex/nexvos.h"

// The platform's own: none of it is exported.
#pragma GCC visibility push(hidden)

// Enters an already open descriptor (a pseudo terminal in tests) as serial
// port byPort; FALSE for a port above 9 or one that is open.
BOOL32 NexSerialAttach(u8 byPort, int nFd);

// Processor sampling from another statistics file (tests); null restores "/proc/stat".
void NexCpuStatPathSet(const char* pchPath);
// Memory figures from another file (tests); null restores "/proc/meminfo".
void NexMemInfoPathSet(const char* pchPath);

struct TNexCpuCounters {
  u32 dwCalls;
  u32 dwSuccess;
  u32 dwFailed;
  u32 dwShortInterval;
  u32 dwMinIdle;
  u32 dwMaxIdle;
};
void NexCpuCountersGet(TNexCpuCounters* ptCounters);
void NexCpuStateReset();

// The two lookups behind NexSockPeerUser, each on its own: the kernel's
// socket diagnostics and the /proc/net tables. TRUE with the uid of the
// socket at the other end of the connected TCP socket nSock.
BOOL32 NexSockPeerUidByDiag(int nSock, u32* pdwUid);
BOOL32 NexSockPeerUidByTable(int nSock, u32* pdwUid);

// ---- Addresses ----------------------------------------------------------------
inline int NexAddrFamily(const TNexNetAddr& a) { return a.tSa.sa_family; }
inline bool NexAddrFamilyOk(const TNexNetAddr& a) {
  return a.tSa.sa_family == AF_INET || a.tSa.sa_family == AF_INET6;
}
// Host-order port; 0 for other families.
u16 NexAddrPort(const TNexNetAddr& a);
void NexAddrSetPort(TNexNetAddr* a, u16 port);
socklen_t NexAddrLen(const TNexNetAddr& a);
TNexNetAddr NexAddrMakeV4(u32 ipNet, u16 port);
bool NexAddrIsWildcard(const TNexNetAddr& a);
// A 4-byte IPv4 address in network order; 0 for other families.
u32 NexAddrV4(const TNexNetAddr& a);

// One more read of the clock by a timed wait (NexClockWaitReads).
void NexClockWaitReadsAdd();

// Fault injection (tests): the next dwCount NexSockOpen calls fail with nErrno.
void NexSockOpenFailSet(u32 dwCount, int nErrno);

// ---- Output ---------------------------------------------------------------------
// The OS layer stands below the log: its own messages go to the printers the
// log installs when it starts. Until then they are dropped, as the log drops
// lines queued before it runs.
typedef void (*TNexVosPrint)(u32 dwScrn, u32 dwFile, const char* pchText);
typedef void (*TNexVosLevelPrint)(u8 byLevel, const char* pchText);
void NexVosOutputSet(TNexVosPrint pfPrint, TNexVosLevelPrint pfLevelPrint);
// NexPrintf and NexLevelPrintf of the layer.
void NexVosPrint(u32 dwScrn, u32 dwFile, const char* pchFormat, ...)
    __attribute__((format(printf, 3, 4)));
void NexVosLevelPrint(u8 byLevel, const char* pchFormat, ...) __attribute__((format(printf, 2, 3)));

// ---- Show support ---------------------------------------------------------------
// One row of the thread table, copied out.
struct TNexThreadRow {
  uintptr_t handle;
  char achName[NEX_TASK_NAME_LEN];
  u32 dwPid;
  u32 dwCpu;
  u32 dwSysTid;
};
// Copies up to dwMax rows; returns the number copied.
u32 NexThreadTableCopy(TNexThreadRow* ptRows, u32 dwMax);
// Empties the table (each platform start).
void NexThreadTableReset();
// Set by the platform shutdown (NexIsShuttingDown reads it).
void NexShuttingDownSet(BOOL32 bStopping);

// Whether the task is in the platform task list (a live platform task).
BOOL32 NexTaskIsListed(uintptr_t hTask);

struct TNexTimebase {
  u32 dwNumer;
  u32 dwDenom;
  u64 qwAbsNs;   // the replaceable clock's monotonic time
  u64 qwTick;
  u64 qwRawNs;   // the system's raw monotonic time
};
void NexTimebaseGet(TNexTimebase* ptBase);
// "[nex]timebase(...)" on the stack's standard output, once per process: at
// the first platform start, once the program has chosen where that goes.
void NexTimebaseAnnounce();

#pragma GCC visibility pop

#endif  // NEX_NEXVOS_INTERNAL_H
