// Private state of the node layer: the node pool, the dispatch pool, the post
// daemon's hooks and small socket helpers. Not for use outside src/nexpost and
// the node tests.
#ifndef NEX_NEXPOST_NEXPOSTINT_H
#define NEX_NEXPOST_NEXPOSTINT_H

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "nex/nexmsg.h"
#include "nex/nexnode.h"
#include "nex/nextypes.h"
#include "nex/nexvos.h"
#include "nexvos/nexvos_internal.h"

// The platform's own: none of it is exported.
#pragma GCC visibility push(hidden)

#define NEX_NODE_ADDRSTR_LEN 60
#define NEX_NODE_SOCKBUF (2 * 1024 * 1024)
#define NEX_NODE_SNDTIMEO_MS 5000
#define NEX_LISTEN_BACKLOG 15
#define NEX_FREE_ALIAS_INS 0xFFFB

// ---- Output -----------------------------------------------------------------
// Every line of the node layer goes through these; a test hook sees each one.
void NexNodeLevelLog(u8 level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NexNodePrint(u32 scrn, u32 file, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Standard output as well as the log (lines the platform also prints there).
void NexNodeStdout(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Once it returns, the hook replaced is not running on any thread.
void NexNodeLogHookSet(void (*fn)(const char* line, void* context), void* context);
// Logs "%s | errcode : %d\n" with the text and errno.
void NexNodeErrLog(const char* text, int err);

// ---- Waiting on descriptors ----------------------------------------------------
// Waits until fd reports one of events, at most timeoutMs by the platform
// clock (0 = no limit). 1 ready, 0 time-out, -1 error (errno kept).
int NexWaitFd(int fd, short events, u32 timeoutMs, short* revents = nullptr);
// Reads exactly len bytes within the time-out (0 = no limit). True when all
// arrived; false on time-out, error or peer close (*timedOut tells which).
bool NexRecvExact(int fd, void* buf, u32 len, u32 timeoutMs, bool* timedOut);
// Socket options of a node (TCP_NODELAY, 2 MiB buffers, keep-alive, 5 s send
// time-out); each failure logs the line of the path that made the socket.
#define NEX_SOCKOPT_STYLE_CONNECT 0
#define NEX_SOCKOPT_STYLE_ACCEPT 1
#define NEX_SOCKOPT_STYLE_SOCKS 2
void NexNodeSockOpts(int fd, int style);

// ---- Node pool -------------------------------------------------------------------

struct TNexNodeRec {
  std::atomic<u32> dwInUse{0};
  u32 dwNotifying = 0;
  std::atomic<u32> dwRecvEnable{0};
  TNexNetAddr tPeerAddr{};
  char achAddrStr[NEX_NODE_ADDRSTR_LEN] = {};
  int nSock = -1;
  u32 dwGen = 0;  // bumped at every registration: tells the daemon a record was reused
  u16 awDiscApp[NEX_NODE_DISC_CB_MAX] = {};
  u16 awDiscIns[NEX_NODE_DISC_CB_MAX] = {};
  u8 byDiscNum = 0;
  std::atomic<u32> dwMsgRecv{0};
  std::atomic<u32> dwMsgSend{0};
  u16 wHbPeriod = 0;
  u16 wHbTick = 0;
  std::atomic<u32> dwHbCheckOn{1};
  std::atomic<u32> dwAlive{0};
  u8 byHbMissMax = 0;
  u8 byHbMissCnt = 0;
  std::atomic<u16> wRawAppId{0};

  void Reset();
};

struct TNexListenNode {
  u32 dwInUse = 0;
  u32 dwRecvEnable = 0;
  TNexNetAddr tAddr{};
  char achAddrStr[NEX_NODE_ADDRSTR_LEN] = {};
  int nSock = -1;
  u32 dwV6Only = NEX_SOCKOPT_NOTSUPPORT;
  u32 dwReuseAddr = NEX_SOCKOPT_NOTSUPPORT;
  u32 dwExclusive = NEX_SOCKOPT_NOTSUPPORT;
  NexNodeAcceptCB pfAccept = nullptr;
  NexNodeAcceptAddrCB pfAcceptAddr = nullptr;
  bool bDispatcher = false;

  void Reset();
};

class CNodePool {
 public:
  // Allocates the table once; resets the records while no daemon runs.
  bool Create(u32 maxNodes, u32 maxDispatch);
  bool Created() const { return m_ptNodes != nullptr; }
  u32 MaxNodes() const { return m_dwMaxNodes; }
  u32 MaxDispatch() const { return m_dwMaxDispatch; }
  bool ValidId(u32 node) const { return node >= 1 && node <= m_dwMaxNodes && m_ptNodes; }
  TNexNodeRec& Node(u32 node) { return m_ptNodes[node]; }

  // Registers a connected socket as a node; false when the table is full.
  bool RegNodeSock(int sock, const TNexNetAddr& peer, u16 hbPeriod, u8 hbMiss, u16 rawApp,
                   u32* outNode);
  // 1..16, 0 when all are taken.
  u32 RegListenSock(int sock, const TNexNetAddr& addr, NexNodeAcceptCB cb,
                    NexNodeAcceptAddrCB cbAddr);
  BOOL32 UnRegListenSock(int sock);
  BOOL32 UnRegListenIndex(u32 index);
  BOOL32 DisconnectNode(u32 node, u32 reason);
  // Heartbeat scan of the node manager (once a second).
  void CheckConnection();
  // Whether the scan has a node to count down: one in use, checked, with a
  // period and no raw-data app.
  bool AnyNodeChecked();
  void ClearDiscStats();

  // Closing sockets the post daemon may be waiting on: shut down at once,
  // closed by the daemon between two waits (or here when no daemon runs).
  // wait: return only once the descriptor is closed (listeners, so that the
  // port is free when the caller goes on).
  void CloseSock(int sock, bool wait);
  // Daemon side: closes everything queued and tells the waiters.
  void DrainCloseList();

  std::mutex m_lock;  // the pool lock
  TNexNodeRec* m_ptNodes = nullptr;  // index 1..max, 0 unused
  TNexListenNode m_atListen[NEX_MAX_LISTEN_NODE + 1];
  u32 m_dwMaxNodes = 0;
  u32 m_dwNodeRoom = 0;  // records allocated past index 0
  u32 m_dwMaxDispatch = 0;
  u32 m_dwLastNode = 0;
  u32 m_dwLastListen = 0;
  u16 m_wDiscTotal = 0;
  u16 m_awDiscReason[5] = {};

  // Post daemon side.
  std::mutex m_daemonLock;  // held by the daemon from building its set to the end of the wait
  std::atomic<int> m_nWakeSend{-1};
  std::atomic<int> m_nWakeRecv{-1};
  std::atomic<bool> m_bDaemonRunning{false};
  std::atomic<uintptr_t> m_daemonTask{0};
  std::atomic<bool> m_bDaemonStop{false};

  std::mutex m_closeLock;
  std::condition_variable m_closeCv;
  std::vector<int> m_closeList;
  u64 m_qwCloseQueued = 0;
  u64 m_qwCloseDone = 0;

  std::atomic<u32> m_dwBadFrames{0};
  std::atomic<u32> m_dwRawFrameMax{NEX_RAW_FRAME_MAX_DEFAULT};
  std::atomic<BOOL32> m_bListenAny{FALSE};
  std::atomic<u16> m_wRawAppNode0{0};
  // Longest receive and send calls and mailbox writes, in ticks.
  std::atomic<u32> m_dwMaxRecvTicks{0};
  std::atomic<u32> m_dwMaxSendTicks{0};
  std::atomic<u32> m_dwMaxMailTicks{0};
};

CNodePool& NexNodePool();
void NexStatMax(std::atomic<u32>& slot, u32 value);

// ---- Dispatch pool -------------------------------------------------------------

class CDispatchPool {
 public:
  // Hands a message block to the dispatch task (ownership passes). 0 / 1.
  u32 NodeMsgPost(u32 node, CMessage* msg);
  bool Init();
  void Quit();

  std::mutex m_lock;
  int m_nMailRead = -1;
  int m_nMailWrite = -1;
  uintptr_t m_task = 0;
  std::atomic<bool> m_bRunning{false};
  u32 m_dwMaxMsgWaiting = 0;
  u32 m_dwMsgIncome = 0;
  u32 m_dwMsgProcessed = 0;
  u32 m_dwMsgWaitingTop = 0;
  u32 m_dwLastNode = 0;
  std::atomic<u32> m_dwGloFailDispNode{0};

  u32 WaitingLocked() const;
};

CDispatchPool& NexDispatchPool();

// ---- Post daemon -----------------------------------------------------------------
// The daemon's receive of one readable node (one stage of one message).
// 1 when the node delivered a message or part of one.
BOOL32 NodeMsgRcv(int sock, u32 node);
bool NexOnDaemonTask();

// Node manager ticks run since the process started (tests wait on it).
u32 NexNodeManTicksRun();
// A node may have become one the node manager counts down (registered,
// checked again, given a period): wakes the manager if it sleeps. Call
// without the pool lock.
void NexNodeManNodeChanged();
// True while the node manager sleeps with nothing to count (tests wait on it).
bool NexNodeManAsleep();
// Writes the hourly banner now.
void NexNodeManBanner();

#pragma GCC visibility pop

#endif  // NEX_NEXPOST_NEXPOSTINT_H
