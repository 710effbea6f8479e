// Apps: settings, queues and the app pool.
#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/nexcore.h"
#include "nex/nexapp.h"
#include "nex/nexinit.h"
#include "nex/nexmem.h"
#include "nex/nextimer.h"

namespace {

thread_local CApp* t_pCurrentApp = nullptr;

}  // namespace

CApp* NexCoreCurrentApp() { return t_pCurrentApp; }
void NexCoreCurrentAppSet(CApp* app) { t_pCurrentApp = app; }

// ---- The app lock -------------------------------------------------------------

namespace {

TNexAppMutex& SlotLockOf(u16 appId) {
  return NexCore().slots[appId <= NEX_MAX_APP ? appId : 0].lock;
}

}  // namespace

// The poster's pipe write comes before its look at the flag, and the task's
// flag before its second look at the pipe: one of the two sees the other.
void TNexAppMutex::RingBell() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (sleeping.load(std::memory_order_relaxed) != 0 && sleeping.exchange(0) != 0) NexFutexWake(&sleeping, 1);
}

void TNexAppMutex::SleepOnBell() {
  NexFutexWait(&sleeping, 1);
  sleeping.store(0, std::memory_order_relaxed);
  // The futex call is no cancellation point; a stuck task's cancel (the
  // platform's last resort at quit) interrupts it and is taken here.
  pthread_testcancel();
}

TNexAppMutex& NexAppBellOf(u16 appId) { return SlotLockOf(appId); }

void CAppLock::lock() {
  TNexAppMutex& mu = SlotLockOf(*m_pwAppId);
  mu.lock();
  m_ptHeld = &mu;
}

bool CAppLock::try_lock() {
  TNexAppMutex& mu = SlotLockOf(*m_pwAppId);
  if (!mu.try_lock()) return false;
  m_ptHeld = &mu;
  return true;
}

void CAppLock::unlock() {
  TNexAppMutex* mu = m_ptHeld;
  m_ptHeld = nullptr;
  if (mu != nullptr) mu->unlock();
}

// ---- CApp -------------------------------------------------------------------

CApp::CApp() = default;
CApp::~CApp() = default;

BOOL32 CApp::SetPriority(u8 priority) {
  if (!NexCoreTaskSetPriority(m_taskHandle, priority)) {
    NexCorePrint(1, 0, "CApp::SetPriority() for app%d failed, byPrior=%d.\n", m_wAppId, priority);
    return FALSE;
  }
  m_byPriority = priority;
  return TRUE;
}

void CApp::SetRawCallback(NexRawMsgCB cb, void* context) {
  m_pfRawCB = cb;
  m_pRawContext = context;
}

void CApp::SetAppName(const char* name) {
  if (name == nullptr) return;
  char* copy = NexStrDup(name);
  if (copy == nullptr) return;
  NexFreeMem(m_pchName);
  m_pchName = copy;
}

void CApp::SetLogLevel(u8 fileLevel, u8 scrnLevel) {
  m_byFileLogLevel = fileLevel;
  m_byScrnLogLevel = scrnLevel;
}

void CApp::SetTrcFlag(u16 fileFlags, u16 scrnFlags) {
  m_wFileTrcFlag = fileFlags;
  m_wScrnTrcFlag = scrnFlags;
}

BOOL32 CApp::BakQueMsgNumInc() {
  std::lock_guard<CAppLock> guard(m_lock);
  return m_dwBakQueNum.fetch_add(1, std::memory_order_relaxed) < 100 ? TRUE : FALSE;
}

BOOL32 CApp::BakQueMsgNumDec() {
  std::lock_guard<CAppLock> guard(m_lock);
  if (m_dwBakQueNum.load(std::memory_order_relaxed) == 0) return FALSE;
  m_dwBakQueNum.fetch_sub(1, std::memory_order_relaxed);
  return TRUE;
}

void CApp::MsgProcessedNumInc() { m_dwMsgProcessed.fetch_add(1, std::memory_order_relaxed); }

void CApp::TimerProcessedNumInc() { m_dwTimerProcessed.fetch_add(1, std::memory_order_relaxed); }

void CApp::InstInfoAdd(u16 insId, u32 state, u16 eventRecv, u16 eventSent) {
  if (!NexCoreTryLockFor(m_historyLock, 20)) {
    NexCorePrint(1, 0, "CApp(id=%hu)::InstInfoAdd take sem timeout\n", m_wAppId);
    return;
  }
  m_atHistory[m_byHistoryNext] = TNexAppHistory{state, insId, eventRecv, eventSent};
  m_byHistoryNext = static_cast<u8>((m_byHistoryNext + 1) % NEX_APP_HISTORY);
  if (m_byHistoryNext == m_byHistoryOldest)
    m_byHistoryOldest = static_cast<u8>((m_byHistoryOldest + 1) % NEX_APP_HISTORY);
  m_historyLock.unlock();
}

void CApp::ShowHistory() {
  // Copy under the lock, print outside it: printing may wait for the log queue.
  TNexAppHistory copy[NEX_APP_HISTORY];
  u8 count = 0;
  {
    std::lock_guard<std::mutex> guard(m_historyLock);
    for (u8 i = m_byHistoryOldest; i != m_byHistoryNext; i = static_cast<u8>((i + 1) % NEX_APP_HISTORY))
      copy[count++] = m_atHistory[i];
  }
  if (count == 0) return;
  NexShowPrint("\nNow print the latest history of this app:\n");
  for (u8 i = 0; i < count; i++) {
    const TNexAppHistory& h = copy[i];
    NexShowPrint("ins = %d , state = %d , event recv = %d event send = %d\n", h.wInsId, h.dwState,
                 h.wEventRecv, h.wEventSent);
  }
}

u32 CApp::MsgEnqueue(CMessage* msg, BOOL32 queueCheck) {
  if (msg == nullptr) return 1;
  std::lock_guard<CAppLock> guard(m_lock);
  if (m_nQueSendHandle < 0) {
    NexMsgFree(msg);
    m_dwMsgDropped++;
    return 1;
  }
  return MsgEnqueueLocked(msg, queueCheck);
}

u32 NexAppMailWriteLocked(CApp* app, CMessage* const* records, u32 count) {
  const u32 sent =
      NexCoreMailboxSendBatch(app->m_nQueSendHandle, reinterpret_cast<void* const*>(records), count);
  if (sent != 0) {
    TNexAppMutex& slot = SlotLockOf(app->m_wAppId);
    slot.written.store(slot.written.load(std::memory_order_relaxed) + sent, std::memory_order_release);
    slot.posted = true;
  }
  return sent;
}

namespace {

// The counting of one post. REQUIRES: the app lock held. False (counted as
// dropped) when the queue is full; else the record is counted in.
bool MsgAdmitLocked(CApp* app, bool queueCheck) {
  // The counts change only here (under the app lock) and on the app task;
  // relaxed order is enough, the lock orders the posters.
  const u32 income = app->m_dwMsgIncome.load(std::memory_order_relaxed) + 1;
  const u32 waiting = income - app->m_dwMsgProcessed.load(std::memory_order_relaxed);
  if (waiting > app->m_dwMaxMsgWaiting.load(std::memory_order_relaxed)) {
    app->m_dwMaxMsgWaiting.store(waiting, std::memory_order_relaxed);
    u32 top = NexCore().maxMsgWaiting.load(std::memory_order_relaxed);
    while (waiting > top && !NexCore().maxMsgWaiting.compare_exchange_weak(top, waiting)) {
    }
  }
  if (queueCheck && waiting >= app->m_dwQueueLen) {
    app->m_dwMsgDropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  app->m_dwMsgIncome.store(income, std::memory_order_relaxed);
  return true;
}

// Records counted in but not written. REQUIRES: the app lock held.
void MsgAdmitUndoLocked(CApp* app, u32 count) {
  app->m_dwMsgIncome.store(app->m_dwMsgIncome.load(std::memory_order_relaxed) - count,
                           std::memory_order_relaxed);
  app->m_dwMsgDropped.fetch_add(count, std::memory_order_relaxed);
}

void PrintSendFailed(u16 appId) {
  NexCorePrint(1, 0, "Nex: postmsg, send message to app%d failed, discard it.\n", appId);
}

}  // namespace

u32 CApp::MsgEnqueueLocked(CMessage* msg, BOOL32 queueCheck) {
  if (!MsgAdmitLocked(this, queueCheck != 0)) {
    NexMsgFree(msg);
    return 1;
  }
  if (NexAppMailWriteLocked(this, &msg, 1) == 0) {
    MsgAdmitUndoLocked(this, 1);
    NexMsgFree(msg);
    PrintSendFailed(m_wAppId);
    return 1;
  }
  return 0;
}

// ---- Joined posts ---------------------------------------------------------------

namespace {

// 512 bytes of records: a pipe write that small is all or nothing.
constexpr u32 kJoinMax = 64;
// Rounds a holder serves before it lets the next poster take over.
constexpr int kJoinRounds = 3;
// About one pipe write: a poster waits that long for a holder to serve it
// before it queues on the lock.
constexpr int kJoinSpins = 2000;

// Completes every post waiting on the slot; false when none was waiting.
// REQUIRES: the slot's lock held.
bool JoinPending(TNexAppSlot& slot) {
  TNexPostReq* chain = slot.pending.exchange(nullptr, std::memory_order_acquire);
  if (chain == nullptr) return false;
  // The stack holds the newest first; each poster has one post waiting, so
  // the order among them is free, but the oldest go first.
  TNexPostReq* fifo = nullptr;
  while (chain != nullptr) {
    TNexPostReq* next = chain->next;
    chain->next = fifo;
    fifo = chain;
    chain = next;
  }
  CApp* app = slot.app.load(std::memory_order_relaxed);
  while (fifo != nullptr) {
    TNexPostReq* batch[kJoinMax];
    CMessage* recs[kJoinMax];
    u32 n = 0;
    u32 admitted = 0;
    for (; fifo != nullptr && n < kJoinMax; fifo = fifo->next) batch[n++] = fifo;
    for (u32 i = 0; i < n; i++) {
      TNexPostReq* r = batch[i];
      if (app == nullptr) {
        r->result = kNexPostNoApp;
      } else if (MsgAdmitLocked(app, r->queueCheck)) {
        r->result = kNexPostQueued;
        recs[admitted++] = r->msg;
      } else {
        r->result = kNexPostRefused;
      }
    }
    u32 sent = 0;
    if (admitted != 0) {
      sent = NexAppMailWriteLocked(app, recs, admitted);
      if (sent < admitted) MsgAdmitUndoLocked(app, admitted - sent);
    }
    // The records not written are the last ones admitted.
    u32 k = 0;
    for (u32 i = 0; i < n; i++) {
      TNexPostReq* r = batch[i];
      if (r->result == kNexPostQueued && k++ >= sent) r->result = kNexPostSendFailed;
      r->done.store(1, std::memory_order_release);  // the last touch: r may be gone after it
    }
  }
  return true;
}

}  // namespace

TNexPostResult NexAppPostMsg(u16 appId, CMessage* msg, bool queueCheck) {
  if (appId == 0 || appId > NEX_MAX_APP || NexCore().slots[appId].app.load(std::memory_order_acquire) == nullptr) {
    NexMsgFree(msg);
    return kNexPostNoApp;
  }
  TNexAppSlot& slot = NexCore().slots[appId];
  TNexPostReq req;
  req.msg = msg;
  req.queueCheck = queueCheck;
  req.next = slot.pending.load(std::memory_order_relaxed);
  while (!slot.pending.compare_exchange_weak(req.next, &req, std::memory_order_release,
                                             std::memory_order_relaxed)) {
  }
  bool holder = false;
  for (int i = 0; i < kJoinSpins && req.done.load(std::memory_order_acquire) == 0; i++) {
    if (!slot.lock.held() && slot.lock.try_lock()) {
      holder = true;
      break;
    }
    NexCpuRelax();
  }
  if (!holder && req.done.load(std::memory_order_acquire) == 0) {
    slot.lock.lock();
    holder = true;
  }
  if (holder) {
    // Once this holder has the lock, its own post is done: a holder before
    // it finished the posts it took, and the rest are taken here.
    for (int round = 0; round < kJoinRounds && JoinPending(slot); round++) {
    }
    slot.lock.unlock();
  }
  const auto result = static_cast<TNexPostResult>(req.result);
  if (result != kNexPostQueued) NexMsgFree(msg);
  if (result == kNexPostSendFailed) PrintSendFailed(appId);
  return result;
}

// ---- App pool ---------------------------------------------------------------

CApp* NexAppLookup(u16 appId) {
  if (appId == 0 || appId > NEX_MAX_APP) return nullptr;
  TNexAppSlot& slot = NexCore().slots[appId];
  // A slot seen empty needs no lock: the answer would be the same a moment later.
  if (slot.app.load(std::memory_order_acquire) == nullptr) return nullptr;
  slot.lock.lock();
  CApp* app = slot.app.load(std::memory_order_relaxed);
  if (app == nullptr) {
    slot.lock.unlock();
    return nullptr;
  }
  // The lock is the app's: its CAppLock gives it back.
  app->m_lock.AdoptHeld(&slot.lock);
  return app;
}

void NexAppRelease(CApp* app) {
  if (app != nullptr) app->m_lock.unlock();
}

BOOL32 NexAppExists(u16 appId) {
  if (appId == 0 || appId > NEX_MAX_APP) return FALSE;
  return NexCore().slots[appId].app.load(std::memory_order_acquire) != nullptr ? TRUE : FALSE;
}

void NexAppForEach(void (*fn)(CApp*, void*), void* context) {
  if (fn == nullptr) return;
  for (u32 id = 1; id <= NEX_MAX_APP; id++) {
    CApp* app = NexAppLookup(static_cast<u16>(id));
    if (app == nullptr) continue;
    fn(app, context);
    NexAppRelease(app);
  }
}

bool NexAppPoolInsert(CApp* app, u16 appId) {
  if (appId == 0 || appId > NEX_MAX_APP) return false;
  TNexAppSlot& slot = NexCore().slots[appId];
  std::lock_guard<TNexAppMutex> guard(slot.lock);
  if (slot.app.load(std::memory_order_relaxed) != nullptr) return false;
  slot.app.store(app, std::memory_order_release);
  return true;
}

bool NexAppPoolRemove(CApp* app) {
  const u16 appId = app->m_wAppId;
  if (appId == 0 || appId > NEX_MAX_APP) return false;
  TNexAppSlot& slot = NexCore().slots[appId];
  std::lock_guard<TNexAppMutex> guard(slot.lock);
  if (slot.app.load(std::memory_order_relaxed) != app) return false;
  slot.app.store(nullptr, std::memory_order_release);
  return true;
}

bool NexAppInPool(const CApp* app) {
  const u16 appId = app->m_wAppId;
  return appId != 0 && appId <= NEX_MAX_APP &&
         NexCore().slots[appId].app.load(std::memory_order_acquire) == app;
}

u32 NexAppMsgDeliver(u16 appId, CMessage* msg, BOOL32 queueCheck) {
  if (msg == nullptr) return 1;
  CApp* app = NexAppLookup(appId);
  if (app == nullptr) {
    NexMsgFree(msg);
    return 2;
  }
  u32 ret = app->MsgEnqueueLocked(msg, queueCheck);
  NexAppRelease(app);
  return ret;
}

BOOL32 NexSetAppPriority(u16 appId, u8 priority) {
  CApp* app = NexAppLookup(appId);
  if (app == nullptr) {
    NexCorePrint(1, 0, "Nex: NexSetAppPriority() but app%d NOT exist.\n", appId);
    return FALSE;
  }
  BOOL32 ok = app->SetPriority(priority);
  NexAppRelease(app);
  return ok;
}

BOOL32 NexGetAppPriority(u16 appId, u8* priority) {
  CApp* app = NexAppLookup(appId);
  if (app == nullptr) return FALSE;
  if (priority != nullptr) *priority = app->m_byPriority;
  NexAppRelease(app);
  return TRUE;
}

void NexAppEchoTest(u16 appId) {
  if (appId == 0 || appId > NEX_MAX_APP) return;
  NexPost(MAKEIID(appId, NEX_INS_ECHO), 0, nullptr, 0, 0, MAKEIID(0, NEX_INS_ALIAS), 0);
}
