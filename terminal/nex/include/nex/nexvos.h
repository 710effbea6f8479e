// The platform's operating-system layer: tasks, semaphores, mailboxes, the
// 10 ms tick, local time, socket helpers, system information, serial ports
// and a few character helpers.
//
// Results: BOOL32 operations return TRUE (1) on success and FALSE (0) on
// failure; the address listing returns the codes stated. Every operation may
// be called from any task unless said otherwise.
//
// Time: the tick, local time and every time-out (NexSemTakeByTime,
// NexTaskJoin, serial read time-outs) read nex::CurrentClock(); NexDelay and
// the waits underneath stay real sleeps.
#ifndef NEX_NEXVOS_H
#define NEX_NEXVOS_H

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "nex/nextypes.h"

// ---- Tasks ----------------------------------------------------------------

// A task handle is the system thread handle; a task's id is the same value.
typedef uintptr_t TASKHANDLE;
// Entry of a task: one machine-word parameter; the result is ignored.
typedef void* (*TNexTaskEntry)(void* pParam);

#define NEX_TASK_NAME_MAX 16      // a task keeps the first 16 characters of its name
#define NEX_TASK_PRI_REALTIME 20  // platform priorities below this are real-time
// NexTaskCreate flag: the task can be joined with NexTaskJoin (else detached).
#define NEX_TASK_JOINABLE 0x1u

// Starts a task. Priorities 0..19 ask for the round-robin real-time policy
// (system priority 100 - priority, refused without the right), 20..255 the
// default policy. The new task enters itself in the platform's thread table.
// Returns the handle (also written to *pTaskId when given), 0 on failure.
TASKHANDLE NexTaskCreate(TNexTaskEntry pfEntry, const char* szName, u8 byPriority, u32 dwStackSize,
                         void* pParam, u32 dwFlags, TASKHANDLE* pTaskId);
// Ends the calling task.
void NexTaskExit();
// Cancels a task: the last resort when a task does not end on request.
BOOL32 NexTaskTerminate(TASKHANDLE hTask);
// Waits until a task created with NEX_TASK_JOINABLE has ended and joins it.
// FALSE on time-out (the task stays joinable), for a detached or unknown
// task, or when called by the task itself. dwTimeoutMs 0 checks once.
BOOL32 NexTaskJoin(TASKHANDLE hTask, u32 dwTimeoutMs);
// nPolicy is the system policy constant (SCHED_OTHER, SCHED_RR, SCHED_FIFO).
BOOL32 NexTaskSetPriority(TASKHANDLE hTask, u8 byPriority, int nPolicy);
// *pbyPriority = 255 - system priority; *pnPolicy may be null.
BOOL32 NexTaskGetPriority(TASKHANDLE hTask, u8* pbyPriority, int* pnPolicy);
// Not supported: logs a line and returns FALSE.
BOOL32 NexTaskSetAffinity(TASKHANDLE hTask, u32 dwCpuId);
BOOL32 NexSetProcessNice(u32 dwPid, int nNice);
TASKHANDLE NexTaskSelf();
TASKHANDLE NexTaskSelfId();
// The processor time a task has run so far (user and system), in
// nanoseconds; 0 for a null handle or when the system cannot tell. The task
// must not have been joined yet. Costs the task itself nothing, so a
// benchmark may read another task's share of the work.
u64 NexTaskCpuNs(TASKHANDLE hTask);
// Names the calling thread for top -H, perf and gdb (its first 15 bytes).
// Every task gets its name this way; threads started outside NexTaskCreate
// call it themselves.
void NexThreadNameSet(const char* szName);
BOOL32 NexTaskIsAlive(TASKHANDLE hTask);  // always TRUE
void NexTaskLockRegionBegin();            // nothing on this platform
void NexTaskLockRegionEnd();

// The scheduling a platform priority maps to (for tests and the task listing).
struct TNexSchedMap {
  BOOL32 bExplicit;  // TRUE: not inherited from the creator
  int nPolicy;       // SCHED_RR or SCHED_OTHER
  int nSysPriority;  // 100 - priority, or 0
};
TNexSchedMap NexTaskSchedMap(u8 byPriority);

// ---- Semaphores -----------------------------------------------------------

// The platform's one lock type. A handle is the address of the semaphore.
// Operations on a null handle return FALSE silently; on a handle that is not
// a live semaphore they print their line on standard output and return FALSE.
// A semaphore may be given by any task; binary semaphores are not recursive.
// NexSemDelete must not race with any other use of the same semaphore.
struct TNexSem;
typedef TNexSem* SEMHANDLE;

#define NEX_SEM_MAGIC 0x08210905u

BOOL32 NexSemBCreate(SEMHANDLE* phSem);  // count 1, max 1
BOOL32 NexSemCCreate(SEMHANDLE* phSem, u32 dwInitCount, u32 dwMaxCount);
BOOL32 NexSemTake(SEMHANDLE hSem);
// FALSE on time-out (0 ms: at once when the count is 0).
BOOL32 NexSemTakeByTime(SEMHANDLE hSem, u32 dwTimeoutMs);
BOOL32 NexSemGive(SEMHANDLE hSem);  // FALSE at the maximum
BOOL32 NexSemDelete(SEMHANDLE hSem);

struct TNexSemStats {
  u32 dwCount;       // semaphores in existence
  u32 dwMaxCount;    // highest number ever in existence
  u64 qwTotalCycle;  // extra wake-ups in all takes
  u64 qwMaxCycle;    // most extra wake-ups in one take
};
void NexSemStatsGet(TNexSemStats* ptStats);

// A lock of its own semaphore, and the scoped holder of a lock.
class CNexLock {
 public:
  CNexLock();
  ~CNexLock();
  CNexLock(const CNexLock&) = delete;
  CNexLock& operator=(const CNexLock&) = delete;
  BOOL32 Lock();
  BOOL32 UnLock();

 private:
  SEMHANDLE m_hSem;
};

class CAutoLock {
 public:
  explicit CAutoLock(CNexLock* pLock);
  explicit CAutoLock(SEMHANDLE hSem);
  ~CAutoLock();
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CNexLock* m_pLock;
  SEMHANDLE m_hSem;
};

// ---- Mailboxes --------------------------------------------------------------

// A mailbox is a pipe carrying records of one fixed size of at most PIPE_BUF
// (4096) bytes (the platform's carry 8-byte block addresses), written in one piece so that
// writers need no lock. The write end never blocks: a full mailbox fails the
// write, which callers count as a drop. The pipe is sized to hold dwMaxMsgs
// records where the system allows.
typedef int MAILBOXID;

BOOL32 NexCreateMailboxEx(const char* szName, u32 dwMaxMsgs, u32 dwMsgSize, MAILBOXID* pRead,
                          MAILBOXID* pWrite, s32* pnExtra);
BOOL32 NexCreateMailbox(const char* szName, u32 dwMaxMsgs, u32 dwMsgSize, MAILBOXID* pRead,
                        MAILBOXID* pWrite);
void NexCloseMailbox(MAILBOXID hRead, MAILBOXID hWrite);
// FALSE for descriptor 0, null data, a full mailbox or a failed write.
BOOL32 NexSndMsg(MAILBOXID hWrite, const void* pData, u32 dwLen);
// Blocks until a record is there (the time-out is not used).
BOOL32 NexRcvMsg(MAILBOXID hRead, u32 dwTimeout, void* pBuf, u32 dwBufSize, u32* pdwLen);
void NexMailShow();

// ---- Clock and time -----------------------------------------------------------

// Local time: year (four digits), month 1..12, day, hour, minute, second.
struct TNexTimeInfo {
  u16 wYear;
  u16 wMonth;
  u16 wDay;
  u16 wHour;
  u16 wMinute;
  u16 wSecond;
};

// 10 ms units of nex::CurrentClock().MonotonicNs(); wraps after 2^32 ticks,
// so take differences as u32.
u32 NexTickGet();
u32 NexTickGetEx();    // the same value
u32 NexTickGetSafe();  // the same value, read under the tick lock
u32 NexClkRateGet();   // 100
// Milliseconds to ticks, rounded up (0 stays 0).
u32 NexMsToTick(u32 dwMs);
// A real sleep of the calling task.
void NexDelay(u32 dwMs);
// Local time of nex::CurrentClock().WallNs(). FALSE for null or an unreadable clock.
BOOL32 NexGetTimeInfo(TNexTimeInfo* ptTime);
// Sets the system clock (needs the right); the time is taken as standard time.
BOOL32 NexSetTimeInfo(const TNexTimeInfo* ptTime);
// The tick lock of NexTickGetSafe (created and deleted by the platform start/stop).
BOOL32 NexTickLockCreate();
BOOL32 NexTickLockDelete();

// ---- Sockets and addresses ------------------------------------------------------

// The platform's 128-byte socket address in the host's layout: family, port
// in network byte order, address. Only IPv4 and IPv6 are used.
struct TNexNetAddr {
  union {
    sockaddr_storage tStorage;
    sockaddr tSa;
    sockaddr_in tV4;
    sockaddr_in6 tV6;
    u8 abyRaw[128];
  };
};
static_assert(sizeof(TNexNetAddr) == 128, "TNexNetAddr is 128 bytes");

// ---- Address helpers ------------------------------------------------------

// 0 on success, 1 on failure ("UNSPEC" for an unsupported family). IPv6 is
// printed as eight groups of lower-case hex without leading zeros.
u32 NexAddrToStr(const TNexNetAddr* ptAddr, char* pchBuf, int nSize);
BOOL32 NexIsLocalHost(TNexNetAddr tAddr);

// The 144-byte address record of the resolver and of the interface listing
// (NexNetAddrListGet fills tInfo.nFamily and tAddr): the first 16 bytes of the
// system address-info record followed by the address.
struct TNexAddrInfoHints {
  s32 nFlags;
  s32 nFamily;
  s32 nSockType;
  s32 nProtocol;
};
struct TNexAddrInfo {
  TNexAddrInfoHints tInfo;  // nFamily is the family of tAddr
  TNexNetAddr tAddr;
};
static_assert(sizeof(TNexAddrInfo) == 144, "the address record is 144 bytes");
// On entry *pdwCount is the capacity; on exit the number filled.
// 0 success, 1 resolver failure, 8 bad arguments.
u32 NexNetGetAddrInfo(const char* pchHost, const char* pchService, const TNexAddrInfoHints* ptHints,
                      TNexAddrInfo* ptOut, u32* pdwCount);

// Ignores SIGPIPE for the process (a closed peer must never end it); TRUE.
BOOL32 NexSockInit();
BOOL32 NexSockCleanup();
int NexGetErrno();
// Sends every byte (MSG_NOSIGNAL); three failed attempts at one position give
// FALSE, interrupted calls are not counted. Length 0 gives TRUE.
BOOL32 NexSockSend(int nSock, const void* pData, u32 dwLen);
// One non-blocking receive with retries. TRUE with *pdwLen bytes (0 when
// nothing was ready after four attempts); FALSE for a closed peer or an error.
BOOL32 NexSockRecv(int nSock, void* pBuf, u32 dwBufSize, u32* pdwLen);
// FALSE for -1 and for descriptors 0, 1 and 2, which are never closed.
BOOL32 NexSockClose(int nSock);
// Direction 0 receive, 1 send, 2 both.
BOOL32 NexSockShutdown(int nSock, u32 dwDirection);
BOOL32 NexSockSetNonBlock(int nSock);

// Every socket of the stack is opened here, so close-on-exec and the fault
// injection of the tests hold for all: TCP unless nType says otherwise (it may
// carry SOCK_NONBLOCK). -1 with errno kept.
int NexSockOpen(int nFamily, int nType = SOCK_STREAM);
// The wildcard address of the family (AF_INET or AF_INET6) with wPort (host
// order); NexSockLoopbackOf gives its loopback address.
TNexNetAddr NexAddrAnyOf(int nFamily, u16 wPort);
// The steps of a listening or connecting socket; FALSE (or -1) with errno kept.
BOOL32 NexSockReuseAddr(int nSock);
BOOL32 NexSockV6Only(int nSock, int nOn);
BOOL32 NexSockBind(int nSock, const TNexNetAddr& tAddr);
BOOL32 NexSockListen(int nSock, int nBacklog);
// connect, again after an interrupt; 0 or -1 (EINPROGRESS for a non-blocking socket).
int NexSockConnect(int nSock, const TNexNetAddr& tAddr);
// A listening socket on tAddr: address reuse, IPv6 only for IPv6, bind and
// listen. -1 with errno kept (nothing stays open).
int NexSockListenOn(const TNexNetAddr& tAddr, int nBacklog);
// The loopback rule: a wildcard address stands for loopback of its family
// (port kept) wherever the platform listens unless told otherwise.
TNexNetAddr NexSockLoopbackOf(const TNexNetAddr& tAddr);
int NexInetPton(int nFamily, const char* pchSrc, void* pDst);
const char* NexInetNtop(int nFamily, const void* pSrc, char* pchDst, u32 dwSize);

// Who holds the other end of a connected TCP socket. Every local process can
// reach a loopback listener; the kernel's socket diagnostics (inet_diag over
// NETLINK_SOCK_DIAG, /proc/net/tcp{,6} where that is missing) tell the user
// that owns the peer's socket, so a listener can serve its own user only.
enum EmNexPeerUser {
  emNexPeerOwnUser = 0,      // a loopback peer whose socket belongs to our effective user
  emNexPeerOtherUser = 1,    // a loopback peer of another user
  emNexPeerNotLoopback = 2,  // a peer on another address: there is no user to compare
  emNexPeerUnknown = 3,      // not a connected TCP socket, or its owner could not be found
};
// Any task. *pdwUid (may be null) receives the peer socket's uid when it was found.
EmNexPeerUser NexSockPeerUser(int nSock, u32* pdwUid);
// TRUE when a listener should serve the connection: its peer is our own
// user, or it is not on loopback (such peers are what a listener opened
// beyond loopback is for). Refusals are for the caller to log.
BOOL32 NexSockPeerAllowed(int nSock, u32* pdwUid);
// Test seam: replaces the kernel lookup of a loopback peer's uid (TRUE with
// *pdwUid set when found). Null restores the kernel lookup. Any task.
typedef BOOL32 (*TNexPeerUidLookup)(int nSock, u32* pdwUid);
void NexSockPeerUidLookupSet(TNexPeerUidLookup pfLookup);

// Fills up to *pwCount records with the host's interface addresses (IPv4 and
// IPv6; loopback when byLoopback is 1; fe80::/10 only when byLinkLocal is not
// 0). 0 with *pwCount set to the number filled; 1 when the interfaces cannot
// be listed; 8 for a null argument or a count of 0.
u32 NexNetAddrListGet(TNexAddrInfo* ptAddrs, u16* pwCount, u8 byLoopback, u8 byLinkLocal);
// With loopback, without link-local addresses.
u32 NexAddrListGet(TNexAddrInfo* ptAddrs, u16* pwCount);
// IPv4 addresses (network order) in list order; the number written.
u16 NexGetLocalIpList(u32* pdwIps, u16 wMax);
BOOL32 NexIsLocalIpv4(u32 dwIp);

// ---- System information -----------------------------------------------------------

// Idle share of processor time since the previous sample (samples closer than
// 300 ticks answer from the stored value). Reads /proc/stat.
BOOL32 NexGetCpuInfo(u8* pbyIdlePercent);
// The processor-information lock (created and deleted by the platform start/stop).
BOOL32 NexCpuInfoLockCreate();
BOOL32 NexCpuInfoLockDelete();

struct TNexMemInfo {
  u64 qwTotalKB;
  u64 qwUsedKB;
  u64 qwFreeKB;
};
BOOL32 NexGetMemInfo(TNexMemInfo* ptInfo);

struct TNexDiskInfo {
  u64 qwTotalMB;
  u64 qwUsedMB;
  u64 qwAvailMB;
};
// Path of 1..255 characters.
BOOL32 NexGetDiskInfo(const char* pchPath, TNexDiskInfo* ptInfo);

// ---- Serial ports ---------------------------------------------------------------------

// Ports 0..9 ("/dev/ttyS<n>"). A port is opened, used and closed by one task.
#define NEX_SERIAL_PORT_NUM 10

// Milliseconds. The two write values are kept and handed back, not used.
struct TNexCommTimeouts {
  u32 dwReadIntervalTimeout;
  u32 dwReadTotalTimeoutMultiplier;
  u32 dwReadTotalTimeoutConstant;
  u32 dwWriteTotalTimeoutMultiplier;
  u32 dwWriteTotalTimeoutConstant;
};

#define NEX_PARITY_NONE 50
#define NEX_PARITY_ODD 51
#define NEX_PARITY_EVEN 52
#define NEX_PARITY_MARK 53
#define NEX_PARITY_SPACE 54

// Device control: only these four fields are read.
struct TNexDcb {
  u32 dwBaudRate;
  u8 byByteSize;  // 5..8
  u8 byParity;    // NEX_PARITY_*
  u8 byStopBits;  // 1 or 2
  u8 byReserved;
};

// The descriptor of the open port (the same one when already open), 0 on failure.
int NexSerialOpen(u8 byPort);
BOOL32 NexSerialClose(int nFd);
BOOL32 NexSerialRead(int nFd, u8* pbyBuf, u32 dwLen, u32* pdwRead);
BOOL32 NexSerialWrite(int nFd, const u8* pbyData, u32 dwLen, u32* pdwWritten);
BOOL32 NexGetCommTimeouts(int nFd, TNexCommTimeouts* ptTimeouts);
BOOL32 NexSetCommTimeouts(int nFd, const TNexCommTimeouts* ptTimeouts);
BOOL32 NexSetCommState(int nFd, const TNexDcb* ptDcb);
// Without function: TRUE exactly when every argument is non-zero.
BOOL32 NexGetCommState(int nFd, TNexDcb* ptDcb);
BOOL32 NexPurgeComm(int nFd, u32 dwFlags);
BOOL32 NexEscapeCommFunction(int nFd, u32 dwFunc);
BOOL32 NexClearCommError(int nFd, u32* pdwErrors);

// ---- Console dumps and helpers ------------------------------------------------------------

BOOL32 NexIsDigit(u32 dwChar);
BOOL32 NexIsHexDigit(u32 dwChar);
// The one bounded copy: at most dwSize - 1 characters and a terminator
// (nothing is written when dwSize is 0); returns strlen(src), so a result of
// dwSize or more means the text was cut. A null source copies nothing.
u32 NexStrCopy(char* pchDst, const char* pchSrc, u32 dwSize);
// The same for the first len bytes of pchSrc (which need no terminator);
// returns len.
size_t NexStrCopyN(char* pchDst, const char* pchSrc, size_t len, u32 dwSize);
template <size_t N>
u32 NexStrCopy(char (&achDst)[N], const char* pchSrc) {
  return NexStrCopy(achDst, pchSrc, static_cast<u32>(N));
}
template <size_t N>
size_t NexStrCopyN(char (&achDst)[N], const char* pchSrc, size_t len) {
  return NexStrCopyN(achDst, pchSrc, len, static_cast<u32>(N));
}
// The whole text or nothing: FALSE, the field untouched, when the len bytes
// and a terminator do not fit.
template <size_t N>
BOOL32 NexStrCopyWhole(char (&achDst)[N], const char* pchSrc, size_t len) {
  if (len >= N) return FALSE;
  NexStrCopyN(achDst, pchSrc, len, static_cast<u32>(N));
  return TRUE;
}
// The last component after the last backslash, cut at its first "." (in place).
char* NexGetFileBaseName(char* pchPath);

// ---- Thread table and platform task list ----------------------------------------

#define NEX_THREAD_TABLE_SIZE 100
#define NEX_TASK_NAME_LEN 40

// Thread table (any task). Add overwrites an entry of the same handle; nothing
// is added when 100 entries are in use.
void NexThreadTableAdd(uintptr_t handle, u32 pid, const char* name);
BOOL32 NexThreadTableRemove(uintptr_t handle);
u32 NexThreadTablePid(uintptr_t handle);   // 0xFFFFFFFF when absent
BOOL32 NexThreadTableSetCpu(uintptr_t handle, u32 cpu);
u32 NexThreadTableCount();
void NexSetTaskPriorityByName(const char* name, u8 priority, int policy);
void NexSetTaskNiceByName(const char* name, int nice);
void NexResetTaskPriorities();

// Platform task list: every platform task enters itself when it starts and
// leaves (NexTaskListDel) as the last thing before it ends, so the shutdown
// knows when all have ended. Copies are handed out, never the nodes.
struct TNexTaskInfo {
  uintptr_t taskId;
  uintptr_t taskHandle;
  char achName[NEX_TASK_NAME_LEN];
};
// FALSE for a null name or one of 40 characters or more.
BOOL32 NexTaskListAdd(uintptr_t taskHandle, uintptr_t taskId, const char* name);
BOOL32 NexTaskListDel(uintptr_t taskHandle);
BOOL32 NexTaskListFirst(TNexTaskInfo* out);
BOOL32 NexTaskListNext(uintptr_t taskHandle, TNexTaskInfo* out);
u32 NexTaskListCount();

// ---- Standard output of the stack ---------------------------------------------------

// What the platform and the stack's modules print for a developer (the
// console's and the platform's traces, the services' own lines) goes
// through these, to standard output or, once NexStdoutSetFile named one, to
// that file: a program keeps its standard output for the person who started
// it. Each call writes and flushes one piece; calls of two tasks never
// interleave within a piece.
void NexStdoutPrintf(const char* pchFormat, ...) __attribute__((format(printf, 1, 2)));
void NexStdoutVPrintf(const char* pchFormat, va_list ap) __attribute__((format(printf, 1, 0)));
// From now on into pchPath, emptied first (made 0600 when new); null or ""
// goes back to standard output. FALSE, the output unchanged, when the file
// cannot be opened.
BOOL32 NexStdoutSetFile(const char* pchPath);

#endif  // NEX_NEXVOS_H
