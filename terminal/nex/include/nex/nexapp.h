// Applications and instances.
//
// An app owns one task, a mailbox, a backup mailbox and a fixed array of
// instances built by zTemplate. Instance code always runs on its app's task,
// one message at a time.
//
// Lock order of the whole core (never take an earlier lock while holding a
// later one):
//   timer queue lock -> instance timer-table lock -> app lock.
// The app lock belongs to the app's pool slot (one per app id, never freed):
// a pool lookup takes it without any process-wide lock and returns the app
// with it held; give it back with NexAppRelease.
#ifndef NEX_NEXAPP_H
#define NEX_NEXAPP_H

#include <atomic>
#include <mutex>

#include "nex/nexmsg.h"
#include "nex/nextypes.h"

class CApp;
struct TNexInstTimer;
struct TNexAppMutex;

// The app lock as a member of the app: locks the slot of the app's id. The
// holder remembers which slot it took, so a changed id cannot unbalance it.
class CAppLock {
 public:
  explicit CAppLock(const u16* pwAppId) : m_pwAppId(pwAppId) {}
  CAppLock(const CAppLock&) = delete;
  CAppLock& operator=(const CAppLock&) = delete;
  void lock();
  bool try_lock();
  void unlock();
  // The pool lookup took the slot's mutex itself (core only).
  void AdoptHeld(TNexAppMutex* ptMutex) { m_ptHeld = ptMutex; }

 private:
  const u16* m_pwAppId;
  TNexAppMutex* m_ptHeld = nullptr;  // written by the holder only
};

#define NEX_APP_HISTORY 100
#define NEX_MAX_ALIAS_LEN 255
#define NEX_APP_MIN_STACK 819200u
// Mailbox records the app task takes with one read when they are there.
#define NEX_APP_RECV_BATCH 64

typedef void (*NexRawMsgCB)(void* context, u32 node, const u8* content, u32 length);

class CInstance {
 public:
  CInstance();
  virtual ~CInstance();
  CInstance(const CInstance&) = delete;
  CInstance& operator=(const CInstance&) = delete;

  // Messages to the daemon instance; the default logs that none was written.
  virtual void DaemonInstanceEntry(CMessage* msg, CApp* app);
  virtual void InstanceEntry(CMessage* msg) = 0;
  virtual void InstanceDump(u32 /*param*/) {}
  virtual void DaemonInstanceDump(u32 /*param*/) {}
  // Called on the app task for the daemon and every instance when the app ends.
  virtual void InstanceExit() {}

  u16 GetAppID() const { return m_wAppId; }
  u16 GetInsId() const { return m_wInsId; }
  u32 CurState() const { return m_dwCurState; }
  u32 LastState() const { return m_dwLastState; }
  void NextState(u32 state, const char* stateName = nullptr);

  // Queues a line (at most 5999 characters) by the app's screen and file levels.
  void log(u8 level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // Posts from this instance (source = own address on node 0).
  u32 post(u32 dstid, u16 event, const void* content = nullptr, u16 length = 0, u32 dstnode = 0);
  u32 post(const void* alias, u8 aliasLen, u16 dstApp, u16 event, const void* content,
           u16 length, u32 dstnode = 0);

  // Synchronous send. Must run on this instance's app task (from a handler);
  // blocks that task, other messages wait in the backup mailbox. Refused (1)
  // from another thread and towards the own app on node 0. timeoutMs 0 waits
  // without limit. Results 0, 1, 3, 4, 9 (nexmsg.h). Only the reply carrying
  // this send's tag from the node sent to is accepted; late replies of earlier
  // sends are dropped.
  u32 send(u32 dstid, u16 event, const void* content, u16 length, u32 dstnode,
           void* ackBuf, u16 ackBufLen, u16* ackLen, u16 timeoutMs);
  u32 send(const void* alias, u8 aliasLen, u16 dstApp, u16 event, const void* content,
           u16 length, u32 dstnode, void* ackBuf, u16 ackBufLen, u16* ackLen, u16 timeoutMs);
  // Attaches a reply to the synchronous message being handled (copied).
  u32 SetSyncAck(const void* content, u16 length);

  // Timers (0 success, 1 failure). The expiry arrives as a type 5 message whose
  // event is the timer id, content the parameter as 8 bytes (or the data copy).
  u32 SetTimer(u32 timerId, u32 ms, u32 param = 0);
  u32 KillTimer(u32 timerId);
  // Local calendar time; daylight saving time is taken as the date has it.
  u32 SetAbsTimer(u32 timerId, u16 year, u8 month, u8 day, u8 hour, u8 minute, u8 second,
                  u32 param = 0);
  u32 DelAbsTimer(u32 timerId);
  // A relative timer carrying a copy of data; the handle stays valid until
  // KillDataTimer (also after the expiry), which frees the copy.
  u32 SetDataTimer(void** handle, u32 timerId, u32 ms, const void* data, u16 length);
  u32 KillDataTimer(void* handle);

  // Aliases: SetAlias 0 ok, 1 refused, 5 the alias is taken (this instance too).
  u32 SetAlias(const void* alias, u8 length);
  void DelAlias();
  BOOL32 GetAlias(void* buf, u8 bufLen, u8* outLen) const;
  u8 GetAliasLen() const { return m_byAliasLen; }

  // Set up by CApp::CreateApp; touched otherwise by the core only.
  void InitBase(u16 appId, u16 insId, u8 maxAliasLen);

  u16 m_wAppId = 0;
  u16 m_wInsId = 0;
  u8 m_abyAlias[NEX_MAX_ALIAS_LEN] = {};
  u8 m_byAliasLen = 0;
  u8 m_byMaxAliasLen = 0;
  // Written by the app task; the show commands read them from other tasks.
  std::atomic<u32> m_dwCurState{0};
  std::atomic<u32> m_dwLastState{0};
  std::mutex m_timerTableLock;        // guards m_ptTimerList
  TNexInstTimer* m_ptTimerList = nullptr;
};

struct TNexAppHistory {
  u32 dwState;
  u16 wInsId;
  u16 wEventRecv;
  u16 wEventSent;
};

class CApp {
 public:
  CApp();
  virtual ~CApp();
  CApp(const CApp&) = delete;
  CApp& operator=(const CApp&) = delete;

  virtual CInstance* GetInstance(u16 insId) = 0;
  virtual BOOL32 SetInstAlias(u16 insId, const void* alias, u8 len) = 0;
  virtual CInstance* FindInstByAlias(const void* alias, u8 len) = 0;
  virtual u32 GetInstanceNumber() = 0;
  virtual u8 GetMaxAliasLen() = 0;
  virtual BOOL32 InitAliasArray() = 0;
  virtual BOOL32 ClearInstAlias(u16 insId, const void* alias, u8 len) = 0;

  // Creates the app's mailboxes and task and enters it in the pool.
  // 0 success, 1 failure (bad id, id in use, null name, no mailbox or task).
  u32 CreateApp(const char* name, u16 appId, u8 priority, u32 queueLen, u32 stackSize);

  BOOL32 SetPriority(u8 priority);
  void SetRawCallback(NexRawMsgCB cb, void* context);
  void SetAppName(const char* name);
  const char* GetAppName() const { return m_pchName; }
  u16 GetAppId() const { return m_wAppId; }
  void SetLogLevel(u8 fileLevel, u8 scrnLevel);
  void SetTrcFlag(u16 fileFlags, u16 scrnFlags);
  void SetFileLogLevel(u8 level) { m_byFileLogLevel = level; }
  void SetScrnLogLevel(u8 level) { m_byScrnLogLevel = level; }
  void SetFileTrcFlag(u16 flags) { m_wFileTrcFlag = flags; }
  void SetScrnTrcFlag(u16 flags) { m_wScrnTrcFlag = flags; }
  u8 GetFileLogLevel() const { return m_byFileLogLevel; }
  u8 GetScrnLogLevel() const { return m_byScrnLogLevel; }
  u16 GetFileTrcFlag() const { return m_wFileTrcFlag; }
  u16 GetScrnTrcFlag() const { return m_wScrnTrcFlag; }
  u8 GetPriority() const { return m_byPriority; }

  u32 GetMsgIncomeNum() const { return m_dwMsgIncome; }
  u32 GetMsgProcessedNum() const { return m_dwMsgProcessed; }
  u32 GetMsgDroppedNum() const { return m_dwMsgDropped; }
  u32 GetQueueLen() const { return m_dwQueueLen; }
  u32 GetTimerProcessedNum() const { return m_dwTimerProcessed; }
  u32 GetBakQueMsgNum() const { return m_dwBakQueNum; }
  // Both under the app lock. Inc: whether the count was below 100 before.
  BOOL32 BakQueMsgNumInc();
  BOOL32 BakQueMsgNumDec();
  void MsgProcessedNumInc();
  void TimerProcessedNumInc();

  void InstInfoAdd(u16 insId, u32 state, u16 eventRecv, u16 eventSent);
  void ShowHistory();

  // Queues a message block into this app's main mailbox, taking the app lock
  // itself (the caller must NOT hold it). Ownership passes in every case: a
  // refused block is freed and counted as dropped. 0 queued, 1 refused (the
  // queue is full, the write failed or the app has ended). Prefer
  // NexAppMsgDeliver, which also finds the app.
  u32 MsgEnqueue(CMessage* msg, BOOL32 queueCheck);
  // The same. REQUIRES: m_lock held.
  // Ownership passes in every case (a refused block is freed and counted as
  // dropped). 0 queued, 1 refused.
  u32 MsgEnqueueLocked(CMessage* msg, BOOL32 queueCheck);

  // Fields; changed under m_lock unless noted. The counters are atomic so
  // that readers (show commands, the timer task) need no lock.
  std::atomic<u32> m_dwMsgIncome{0};       // under m_lock with the mailbox write
  // By the app task for every message: on a line of its own, so that it
  // does not drag the posters' counters to the task's core each time.
  alignas(64) std::atomic<u32> m_dwMsgProcessed{0};
  alignas(64) std::atomic<u32> m_dwMaxMsgWaiting{0};
  std::atomic<u32> m_dwTimerProcessed{0};  // by the timer task, no lock
  u32 m_dwQueueLen = 0;
  std::atomic<u32> m_dwMsgDropped{0};
  char* m_pchName = nullptr;
  int m_nQueSendHandle = -1;
  int m_nQueRcvHandle = -1;
  std::atomic<u32> m_dwBakQueNum{0};       // by the app task
  int m_nBakQueSendHandle = -1;
  int m_nBakQueRcvHandle = -1;
  uintptr_t m_taskId = 0;
  uintptr_t m_taskHandle = 0;
  // Set and cleared by the app task; SetSyncAck reads it on that task.
  std::atomic<CMessage*> m_pCurMsg{nullptr};
  std::atomic<u16> m_wScrnTrcFlag{0};
  std::atomic<u16> m_wFileTrcFlag{0};
  u16 m_wAppId = 0;
  u16 m_wRoundRobin = 0;
  std::atomic<u16> m_wLastEventSent{0};
  std::atomic<u8> m_byScrnLogLevel{0};
  std::atomic<u8> m_byFileLogLevel{0};
  CAppLock m_lock{&m_wAppId};
  u8 m_byPriority = 100;
  // The history has a lock of its own: posters take the app lock at a high
  // rate, and a delivery must not wait behind them to record its entry.
  std::mutex m_historyLock;
  u8 m_byHistoryOldest = 0;
  u8 m_byHistoryNext = 0;
  TNexAppHistory m_atHistory[NEX_APP_HISTORY] = {};
  NexRawMsgCB m_pfRawCB = nullptr;
  void* m_pRawContext = nullptr;
  // Task bookkeeping (core only).
  std::atomic<BOOL32> m_bTaskRunning{FALSE};
  u16 m_wSendTag = 0;     // tag of the synchronous send this app task waits on
  u32 m_dwSendNode = 0;   // node that send waits on
  // Records read from the main mailbox and not yet taken (app task only).
  u16 m_wRecvNext = 0;
  u16 m_wRecvCount = 0;
  u32 m_dwMailTaken = 0;  // records taken, against the slot's written count
  CMessage* m_apRecvBuf[NEX_APP_RECV_BATCH] = {};
};

class CAppNoData {};

// Pool lookup: the app with its app lock held, or null (id outside 1..4096 or
// no app). Every non-null result must be given back with NexAppRelease.
CApp* NexAppLookup(u16 appId);
void NexAppRelease(CApp* app);
// Hands a received message block to an app's main mailbox (the node receive
// uses it). Ownership passes in every case. 0 queued; 1 queue full or the
// write failed (counted as dropped by the app); 2 no such app.
u32 NexAppMsgDeliver(u16 appId, CMessage* msg, BOOL32 queueCheck);
// Whether an app with this id exists now (no lock kept).
BOOL32 NexAppExists(u16 appId);
// Calls fn for every existing app, in id order, with its app lock held.
// fn must not post, send or look apps up.
void NexAppForEach(void (*fn)(CApp* app, void* context), void* context);

// App operations (1/0 results).
BOOL32 NexSetAppPriority(u16 appId, u8 priority);
BOOL32 NexGetAppPriority(u16 appId, u8* priority);
// Posts an echo to instance NEX_INS_ECHO of the app; its task logs that it lives.
void NexAppEchoTest(u16 appId);

// The app template: the daemon instance, N instances of class I, app data D
// and the alias table for aliases of at most L bytes.
template <class I, int N, class D = CAppNoData, u8 L = 0>
class zTemplate : public CApp, public D {
  static_assert(N >= 1 && N <= 0xFFFA, "instance count 1..65530");

 public:
  struct TAliasEntry {
    u32 dwBucket;
    u32 dwNext;   // index into the overflow array, 0xFFFF = end
    u16 wInsId;   // 0xFFFF = free
  };

  CInstance* GetInstance(u16 insId) override {
    if (insId == NEX_INS_DAEMON) return &m_cDaemon;
    if (insId >= 1 && insId <= N) return &m_acInst[insId - 1];
    return nullptr;
  }
  u32 GetInstanceNumber() override { return N; }
  u8 GetMaxAliasLen() override { return L; }

  BOOL32 InitAliasArray() override {
    for (int i = 0; i < N; i++) {
      m_atBucket[i] = TAliasEntry{0, 0xFFFF, 0xFFFF};
      m_atOverflow[i] = TAliasEntry{0, 0xFFFF, 0xFFFF};
    }
    m_dwOverflowCount = 0;
    return TRUE;
  }

  BOOL32 SetInstAlias(u16 insId, const void* alias, u8 len) override;
  CInstance* FindInstByAlias(const void* alias, u8 len) override;
  BOOL32 ClearInstAlias(u16 insId, const void* alias, u8 len) override;

  u32 OverflowCount() const { return m_dwOverflowCount; }
  const TAliasEntry& BucketEntry(int i) const { return m_atBucket[i]; }

 private:
  static u32 Hash(const void* alias, u8 len) {
    u32 h = 0;
    const s8* p = static_cast<const s8*>(alias);
    for (u8 i = 0; i < len; i++) h = h * 33 + static_cast<u32>(static_cast<s32>(p[i]));
    return h & static_cast<u32>(N - 1);
  }
  static bool Same(const CInstance* ins, const void* alias, u8 len);

  I m_cDaemon;
  I m_acInst[N];
  TAliasEntry m_atBucket[N];
  TAliasEntry m_atOverflow[N];
  u32 m_dwOverflowCount = 0;
};

// Shared by the templates: logs one of the alias "Cycle" lines.
void NexAliasCycleLog(const char* what, u32 cycles);
bool NexAliasEqual(const CInstance* ins, const void* alias, u8 len);

template <class I, int N, class D, u8 L>
bool zTemplate<I, N, D, L>::Same(const CInstance* ins, const void* alias, u8 len) {
  return NexAliasEqual(ins, alias, len);
}

template <class I, int N, class D, u8 L>
BOOL32 zTemplate<I, N, D, L>::SetInstAlias(u16 insId, const void* alias, u8 len) {
  if (alias == nullptr || len == 0) return FALSE;
  u32 bucket = Hash(alias, len);
  TAliasEntry& head = m_atBucket[bucket];
  if (insId == NEX_INS_DAEMON) {
    // The daemon's alias lives in the daemon only.
  } else if (head.wInsId == 0xFFFF) {
    head = TAliasEntry{bucket, 0xFFFF, insId};
  } else {
    int freeIdx = -1;
    for (int i = 0; i < N; i++) {
      if (m_atOverflow[i].wInsId == 0xFFFF) { freeIdx = i; break; }
    }
    if (freeIdx < 0) return FALSE;
    TAliasEntry* cur = &head;
    u32 cycles = 0;
    while (cur->dwNext != 0xFFFF) {
      if (cur->dwNext > static_cast<u32>(N - 1)) return FALSE;
      if (++cycles > 10) {
        NexAliasCycleLog("SetInstAlias()", cycles);
        return FALSE;
      }
      cur = &m_atOverflow[cur->dwNext];
    }
    m_atOverflow[freeIdx] = TAliasEntry{bucket, 0xFFFF, insId};
    cur->dwNext = static_cast<u32>(freeIdx);
    m_dwOverflowCount++;
  }
  CInstance* ins = GetInstance(insId);
  if (ins == nullptr || len > L) return TRUE;
  CInstance* other = FindInstByAlias(alias, len);
  if (other != nullptr && other != ins) return FALSE;
  for (u8 i = 0; i < len; i++) ins->m_abyAlias[i] = static_cast<const u8*>(alias)[i];
  ins->m_byAliasLen = len;
  return TRUE;
}

template <class I, int N, class D, u8 L>
CInstance* zTemplate<I, N, D, L>::FindInstByAlias(const void* alias, u8 len) {
  if (alias == nullptr || len == 0 || len > L) return nullptr;
  if (Same(&m_cDaemon, alias, len)) return &m_cDaemon;
  u32 bucket = Hash(alias, len);
  const TAliasEntry* cur = &m_atBucket[bucket];
  u32 cycles = 0;
  for (;;) {
    if (cur->wInsId != 0xFFFF) {
      CInstance* ins = GetInstance(cur->wInsId);
      if (ins != nullptr && Same(ins, alias, len)) return ins;
    }
    if (cur->dwNext == 0xFFFF || cur->dwNext > static_cast<u32>(N - 1)) return nullptr;
    if (++cycles > 10) {
      NexAliasCycleLog("FindInstByAlias()", cycles);
      return nullptr;
    }
    cur = &m_atOverflow[cur->dwNext];
  }
}

template <class I, int N, class D, u8 L>
BOOL32 zTemplate<I, N, D, L>::ClearInstAlias(u16 insId, const void* alias, u8 len) {
  if (insId == NEX_INS_DAEMON || alias == nullptr || len == 0 || len > L) return FALSE;
  u32 bucket = Hash(alias, len);
  TAliasEntry* head = &m_atBucket[bucket];
  // Moves the successors of entry e one place up and frees the chain's last entry.
  auto pullUp = [this](TAliasEntry* e) -> BOOL32 {
    u32 cycles = 0;
    TAliasEntry* cur = e;
    while (cur->dwNext != 0xFFFF) {
      if (cur->dwNext > static_cast<u32>(N - 1)) return FALSE;
      if (++cycles > 10) {
        NexAliasCycleLog("ClearInstAlias(3)", cycles);
        return FALSE;
      }
      TAliasEntry* next = &m_atOverflow[cur->dwNext];
      cur->dwBucket = next->dwBucket;
      cur->wInsId = next->wInsId;
      if (next->dwNext == 0xFFFF) {
        *next = TAliasEntry{0, 0xFFFF, 0xFFFF};
        cur->dwNext = 0xFFFF;
        break;
      }
      cur = next;
    }
    return TRUE;
  };
  if (head->wInsId == insId) {
    if (head->dwNext == 0xFFFF) {
      *head = TAliasEntry{0, 0xFFFF, 0xFFFF};
      return TRUE;
    }
    if (!pullUp(head)) return FALSE;
    if (m_dwOverflowCount > 0) m_dwOverflowCount--;
    return TRUE;
  }
  TAliasEntry* prev = head;
  u32 cycles = 0;
  while (prev->dwNext != 0xFFFF) {
    if (prev->dwNext > static_cast<u32>(N - 1)) return FALSE;
    if (++cycles > 10) {
      NexAliasCycleLog("ClearInstAlias(2)", cycles);
      return FALSE;
    }
    TAliasEntry* cur = &m_atOverflow[prev->dwNext];
    if (cur->wInsId == insId) {
      if (cur->dwNext == 0xFFFF) {
        *cur = TAliasEntry{0, 0xFFFF, 0xFFFF};
        prev->dwNext = 0xFFFF;
      } else if (!pullUp(cur)) {
        return FALSE;
      }
      if (m_dwOverflowCount > 0) m_dwOverflowCount--;
      return TRUE;
    }
    prev = cur;
  }
  return FALSE;
}

#endif  // NEX_NEXAPP_H
