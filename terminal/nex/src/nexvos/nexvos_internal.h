// Seams of the OS layer for tests.
#ifndef NEX_NEXVOS_INTERNAL_H
#define NEX_NEXVOS_INTERNAL_H

#include "nex/nexvos.h"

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

#endif  // NEX_NEXVOS_INTERNAL_H
