// An app's creation, its task loop (message delivery, traces) and teardown.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/nexcore.h"
#include "nex/nexapp.h"
#include "nex/nexinit.h"
#include "nex/nexmem.h"
#include "nex/nextimer.h"
#include "nex/nexvos.h"

namespace {

u16 InsOf(u32 iid) { return GETINS(iid); }

}  // namespace

// ---- Create, task loop, teardown -----------------------------------------------

namespace {

void InitInstance(CInstance* ins, u16 appId, u16 insId, u8 maxAlias) {
  ins->InitBase(appId, insId, maxAlias);
}

void AppTaskEntry(void* arg);

}  // namespace

u32 CApp::CreateApp(const char* name, u16 appId, u8 priority, u32 queueLen, u32 stackSize) {
  if (appId == 0 || appId > NEX_MAX_APP) {
    NexCoreLevelLog(1, "Nex: illegal appId=%d.\n", appId);
    return 1;
  }
  if (NexAppExists(appId)) {
    NexCoreLevelLog(1, "Nex: app%d create twice, maybe cause to unexpected issue.\n", appId);
    return 1;
  }
  if (m_bTaskRunning.load()) {
    // This object still runs a task (it is being torn down): not reusable yet.
    NexCoreLevelLog(1, "Nex: app%d create twice, maybe cause to unexpected issue.\n", appId);
    return 1;
  }
  if (priority <= 80) priority = 80;
  m_byPriority = priority;
  if (name == nullptr) {
    NexCoreLevelLog(1, "Nex: CApp::CreateApp sename is NULL\n");
    return 1;
  }
  u32 maxQueue = NexMaxQueueLenGet();
  m_dwQueueLen = queueLen < maxQueue ? queueLen : maxQueue;
  NexFreeMem(m_pchName);
  m_pchName = NexStrDup(name);
  InitAliasArray();
  m_dwMsgIncome = m_dwMsgProcessed = m_dwMsgDropped = m_dwTimerProcessed = 0;
  m_dwMaxMsgWaiting = 0;
  m_dwBakQueNum = 0;
  m_wFileTrcFlag = 0;
  m_wScrnTrcFlag = 0;
  m_byFileLogLevel = 0;
  m_byScrnLogLevel = 0;
  {
    std::lock_guard<std::mutex> guard(m_historyLock);
    m_byHistoryOldest = m_byHistoryNext = 0;
  }
  m_wRoundRobin = 0;
  m_pCurMsg = nullptr;
  m_wRecvNext = m_wRecvCount = 0;
  m_wSendTag = 0;
  m_wAppId = appId;

  CInstance* daemon = GetInstance(NEX_INS_DAEMON);
  if (daemon == nullptr) {
    NexCoreLevelLog(1, "Instance daemon cannot be null!\n");
    return 1;
  }
  u8 maxAlias = GetMaxAliasLen();
  InitInstance(daemon, appId, NEX_INS_DAEMON, maxAlias);
  u32 n = GetInstanceNumber();
  for (u32 i = 1; i <= n; i++) {
    CInstance* ins = GetInstance(static_cast<u16>(i));
    if (ins == nullptr) {
      NexCoreLevelLog(1, "Nex: Instance%d is NULL\n", i);
      continue;
    }
    InitInstance(ins, appId, static_cast<u16>(i), maxAlias);
  }
  if (!NexCoreMailboxCreate("NexAppMailbox", m_dwQueueLen, &m_nQueRcvHandle, &m_nQueSendHandle)) {
    NexCoreLevelLog(1, "Nex: create %s task mailbox fail\n", name);
    return 1;
  }
  // The task waits on its bell, never in the read.
  if (!NexCoreMailboxNoWait(m_nQueRcvHandle)) {
    NexCoreMailboxClose(m_nQueRcvHandle, m_nQueSendHandle);
    m_nQueRcvHandle = m_nQueSendHandle = -1;
    NexCoreLevelLog(1, "Nex: create %s task mailbox fail\n", name);
    return 1;
  }
  if (!NexCoreMailboxCreate("NexAppBakMailbox", m_dwQueueLen, &m_nBakQueRcvHandle, &m_nBakQueSendHandle)) {
    NexCoreMailboxClose(m_nQueRcvHandle, m_nQueSendHandle);
    m_nQueRcvHandle = m_nQueSendHandle = -1;
    NexCoreLevelLog(1, "Nex: create %s task's backup mailbox fail\n", name);
    return 1;
  }
  if (stackSize < NEX_APP_MIN_STACK) stackSize = NEX_APP_MIN_STACK;
  // No post reaches the mailbox before the app is in the pool.
  m_dwMailTaken = NexAppBellOf(appId).written.load(std::memory_order_relaxed);
  // The pool slot is filled before the task runs, so the task's first
  // message (and an early NEX_QUIT) always finds its app.
  if (!NexAppPoolInsert(this, appId)) {
    NexCoreMailboxClose(m_nQueRcvHandle, m_nQueSendHandle);
    NexCoreMailboxClose(m_nBakQueRcvHandle, m_nBakQueSendHandle);
    m_nQueRcvHandle = m_nQueSendHandle = m_nBakQueRcvHandle = m_nBakQueSendHandle = -1;
    NexCoreLevelLog(1, "Nex: app%d create twice, maybe cause to unexpected issue.\n", appId);
    return 1;
  }
  m_bTaskRunning = TRUE;
  uintptr_t task = NexCoreTaskCreate(AppTaskEntry, this, name, priority, stackSize);
  if (task == 0) {
    m_bTaskRunning = FALSE;
    NexAppPoolRemove(this);
    NexCoreMailboxClose(m_nQueRcvHandle, m_nQueSendHandle);
    NexCoreMailboxClose(m_nBakQueRcvHandle, m_nBakQueSendHandle);
    m_nQueRcvHandle = m_nQueSendHandle = m_nBakQueRcvHandle = m_nBakQueSendHandle = -1;
    NexCoreLevelLog(1, "Nex: create %s task fail\n", name);
    return 1;
  }
  {
    std::lock_guard<CAppLock> guard(m_lock);
    m_taskHandle = task;
    m_taskId = task;
  }
  NexCoreJoinAdd(task);
  return 0;
}

namespace {

// Delivers one message to an ordinary instance, keeping the history.
void Deliver(CApp* app, CInstance* ins, CMessage* msg) {
  app->InstInfoAdd(ins->GetInsId(), ins->CurState(), msg->event, app->m_wLastEventSent.load());
  ins->InstanceEntry(msg);
}

void TraceRecv(CApp* app, const char* fmt, const CMessage* msg) {
  bool scrn = (app->GetScrnTrcFlag() & 2) != 0;
  bool file = (app->GetFileTrcFlag() & 2) != 0;
  if (!scrn && !file) return;
  char head[160];
  snprintf(head, sizeof(head), fmt, app->GetAppName() ? app->GetAppName() : "", app->GetAppId());
  NexMsgTrace(scrn, file, head, msg);
}

// Handles one message taken out of a mailbox; false when the task must end.
// The caller has made msg the current message.
bool HandleMsg(CApp* app, CMessage* msg) {
  auto done = [app, msg]() {
    // Only this task reads the current message (SetSyncAck runs here too).
    app->m_pCurMsg.store(nullptr, std::memory_order_relaxed);
    NexMsgFree(msg);
  };
  if (msg->type == NEX_MSGTYPE_RAW) {
    if (app->m_pfRawCB != nullptr) app->m_pfRawCB(app->m_pRawContext, msg->dstnode, msg->content, msg->srcnode);
    done();
    return true;
  }
  if ((msg->length == 0) != (msg->content == nullptr)) {
    if (msg->length == 0)
      NexCorePrint(1, 0, "Nex: CMessage length is zero but content isn't empty.\n");
    else
      NexCorePrint(1, 0, "Nex: CMessage has a length but no content.\n");
    NexCore().badMsgDrop.fetch_add(1);
    done();
    return true;
  }
  if (msg->event == NEX_QUIT) {
    done();
    return false;
  }
  if (NexIsShuttingDown()) {
    done();
    return true;
  }
  u16 appId = app->GetAppId();
  if (InsOf(msg->dstid) == NEX_INS_ALIAS) {
    CInstance* ins = nullptr;
    {
      // Instances change their aliases under the app lock from other tasks' lookups.
      std::lock_guard<CAppLock> guard(app->m_lock);
      ins = app->FindInstByAlias(msg->dstalias, msg->dstaliaslen);
    }
    if (ins == nullptr) {
      TraceRecv(app, "alias message recved but instance not found, app: %s = %d\n", msg);
      NexCore().badMsgDrop.fetch_add(1);
      done();
      return true;
    }
    msg->dstid = MAKEIID(appId, ins->GetInsId());
  }
  if (msg->type == NEX_MSGTYPE_SYNCACK || msg->type == NEX_MSGTYPE_GSYNCACK) {
    TraceRecv(app, "Nex: unexpected syncack message recved in app: %s = %d\n", msg);
    NexCore().lateReplyDrop.fetch_add(1);
    done();
    return true;
  }
  if (msg->type == NEX_MSGTYPE_TIMEOUT && msg->event == NEX_SEND_TIMER && msg->length == 8) {
    u64 param = 0;
    memcpy(&param, msg->content, 8);
    if ((param & 0xFFFF0000u) == kSendTimerMark && (param >> 32) == 0) {
      // A send's time-out that came after its reply.
      done();
      return true;
    }
  }
  TraceRecv(app, "message recved app: %s = %d\n", msg);
  u32 startTick = NexCoreTick();
  u16 insId = InsOf(msg->dstid);
  u32 n = app->GetInstanceNumber();
  switch (insId) {
    case NEX_INS_ANYIDLE: {
      u16 cursor = static_cast<u16>(app->m_wRoundRobin % n);
      CInstance* target = nullptr;
      for (u32 k = 1; k <= n; k++) {
        u16 id = static_cast<u16>((cursor + k - 1) % n + 1);
        CInstance* ins = app->GetInstance(id);
        if (ins != nullptr && ins->CurState() == 0) {
          target = ins;
          break;
        }
      }
      if (target != nullptr) {
        app->m_wRoundRobin = target->GetInsId();
        Deliver(app, target, msg);
      } else {
        NexPost(msg->srcid, NEX_OVERFLOW, msg->content, msg->length, msg->srcnode, 0, 0);
      }
      break;
    }
    case NEX_INS_DAEMON: {
      CInstance* daemon = app->GetInstance(NEX_INS_DAEMON);
      if (daemon != nullptr) {
        app->InstInfoAdd(NEX_INS_DAEMON, daemon->CurState(), msg->event, app->m_wLastEventSent.load());
        daemon->DaemonInstanceEntry(msg, app);
      }
      break;
    }
    case NEX_INS_ECHO:
      NexPost(MAKEIID(appId, 0), NEX_APPCONN_ACK, nullptr, 0, 0, MAKEIID(appId, NEX_INS_ALIAS), 0);
      break;
    case NEX_INS_EACHACK:
    case NEX_INS_EACH:
      for (u32 i = 1; i <= n; i++) {
        CInstance* ins = app->GetInstance(static_cast<u16>(i));
        if (ins != nullptr && ins->CurState() != 0) Deliver(app, ins, msg);
      }
      if (insId == NEX_INS_EACHACK)
        NexPost(msg->srcid, NEX_BROADCASTACK, msg->content, msg->length, msg->srcnode, msg->dstid,
                msg->dstnode);
      break;
    default:
      if (insId >= 1 && insId <= n) {
        CInstance* ins = app->GetInstance(insId);
        if (ins != nullptr) Deliver(app, ins, msg);
      } else {
        NexCorePrint(1, 0, "Nex: illegal instance appid %d instid %d instmax %d\n", appId, insId, n);
        NexCorePrint(1, 0,
                     "pMsg srcnode(%d) dstnode(%d) dstid(%d) srcid(%d) type(%d) event(%d) length(%d)\n",
                     msg->srcnode, msg->dstnode, msg->dstid, msg->srcid, msg->type, msg->event, msg->length);
        NexCore().badMsgDrop.fetch_add(1);
      }
      break;
  }
  CMessage* cur = msg;
  const void* reply = cur->output;
  u16 replyLen = cur->output != nullptr ? cur->outlen : 0;
  if (cur->type == NEX_MSGTYPE_SYNC) {
    NexPostMsgTagged(cur->srcid, NEX_SYNCACK_EVENT, reply, replyLen, cur->srcnode, cur->dstid,
                     cur->dstnode, FALSE, NEX_MSGTYPE_SYNCACK, cur->reserved, nullptr, 0);
  } else if (cur->type == NEX_MSGTYPE_GSYNC) {
    if (cur->srcnode != 0)
      NexPostMsgTagged(cur->srcid, NEX_SYNCACK_EVENT, reply, replyLen, cur->srcnode, cur->dstid,
                       cur->dstnode, FALSE, NEX_MSGTYPE_GSYNCACK, cur->reserved, nullptr, 0);
    else
      NexGlobalReplyLocal(cur->reserved, reply, replyLen);
  }
  u32 spent = NexCoreTick() - startTick;
  u32 top = NexCore().maxInstTicks.load();
  while (spent > top && !NexCore().maxInstTicks.compare_exchange_weak(top, spent)) {
  }
  done();
  return true;
}

void AppTaskEntry(void* arg) {
  auto* app = static_cast<CApp*>(arg);
  NexCoreCurrentAppSet(app);
  uintptr_t self = NexCoreTaskSelf();
  NexTaskListAdd(self, self, app->GetAppName());
  for (;;) {
    CMessage* msg = nullptr;
    // Only this task changes the backup count.
    const bool fromBak = app->m_dwBakQueNum.load(std::memory_order_relaxed) != 0;
    if (fromBak) {
      if (!NexCoreMailboxRecv(app->m_nBakQueRcvHandle, &msg)) {
        NexStdoutPrintf("nex:NexAppEntry app:%d bak queue out failed!\n", app->GetAppId());
        NexCoreDelay(10);
        continue;
      }
    } else if (!NexAppMainRecv(app, &msg)) {
      NexStdoutPrintf("nex:NexAppEntry app:%d queue out failed!\n", app->GetAppId());
      NexCoreDelay(10);
      continue;
    }
    // No app lock here: the counts are atomic and only this task changes
    // them and the current message, while posters hold the lock across
    // their pipe write.
    if (fromBak)
      app->m_dwBakQueNum.fetch_sub(1, std::memory_order_relaxed);
    else
      app->m_dwMsgProcessed.fetch_add(1, std::memory_order_relaxed);
    app->m_pCurMsg.store(msg, std::memory_order_relaxed);
    if (msg == nullptr) {
      NexCorePrint(1, 0, "Nex: NexAppEntry NexRcvMsg fail, addr=%d.\n", 0);
      continue;
    }
    if (!HandleMsg(app, msg)) break;
  }
  NexAppTeardown(app);
  NexCoreCurrentAppSet(nullptr);
  // Last touches of the object: afterwards it may be created again.
  NexTaskListDel(self);
  app->m_bTaskRunning = FALSE;
}

}  // namespace

namespace {

// A task that just emptied its mailbox watches the posters' count a while
// before it sleeps: during a stream of posts its poster then pays no
// wake-up. Real time, not the platform's clock: a stopped test clock must
// not keep the task spinning.
constexpr auto kRecvSpin = std::chrono::microseconds(20);

u32 SpinForPost(CApp* app, int rd, void** buf, bool* empty) {
  const TNexAppMutex& bell = NexAppBellOf(app->GetAppId());
  const auto until = std::chrono::steady_clock::now() + kRecvSpin;
  for (u32 i = 1;; i++) {
    if (bell.written.load(std::memory_order_acquire) != app->m_dwMailTaken) {
      u32 got = NexCoreMailboxTakeBatch(rd, buf, NEX_APP_RECV_BATCH, empty);
      if (got != 0 || !*empty) return got;
    }
    NexCpuRelax();
    if (i % 16 == 0 && std::chrono::steady_clock::now() >= until) return 0;
  }
}

}  // namespace

bool NexAppMainRecv(CApp* app, CMessage** msg) {
  if (app->m_wRecvNext >= app->m_wRecvCount) {
    app->m_wRecvNext = app->m_wRecvCount = 0;
    void** buf = reinterpret_cast<void**>(app->m_apRecvBuf);
    const int rd = app->m_nQueRcvHandle;
    TNexAppMutex& bell = NexAppBellOf(app->GetAppId());
    bool empty = true;
    u32 got = 0;
    // The count only saves the read of a mailbox known empty; whether the
    // task may sleep is always asked of the pipe itself.
    if (bell.written.load(std::memory_order_acquire) != app->m_dwMailTaken)
      got = NexCoreMailboxTakeBatch(rd, buf, NEX_APP_RECV_BATCH, &empty);
    if (got == 0 && empty) got = SpinForPost(app, rd, buf, &empty);
    while (got == 0) {
      if (!empty) return false;
      // Say we sleep, then look once more: a post that came in between
      // either is in this read or sees the flag and rings.
      bell.sleeping.store(1);
      got = NexCoreMailboxTakeBatch(rd, buf, NEX_APP_RECV_BATCH, &empty);
      if (got != 0 || !empty) {
        bell.sleeping.store(0, std::memory_order_relaxed);
        if (got == 0) return false;
        break;
      }
      bell.SleepOnBell();
      got = NexCoreMailboxTakeBatch(rd, buf, NEX_APP_RECV_BATCH, &empty);
    }
    app->m_wRecvCount = static_cast<u16>(got);
    app->m_dwMailTaken += got;
  }
  *msg = app->m_apRecvBuf[app->m_wRecvNext++];
  return true;
}

void NexAppRecvBufFree(CApp* app) {
  while (app->m_wRecvNext < app->m_wRecvCount) NexMsgFree(app->m_apRecvBuf[app->m_wRecvNext++]);
  app->m_wRecvNext = app->m_wRecvCount = 0;
}

void NexAppTeardown(CApp* app) {
  NexAppPoolRemove(app);
  u32 n = app->GetInstanceNumber();
  // Timers go first, so no expiry can reach the instances once they are released.
  CInstance* daemon = app->GetInstance(NEX_INS_DAEMON);
  if (daemon != nullptr) NexTimerKillInstance(daemon);
  for (u32 i = 1; i <= n; i++) {
    CInstance* ins = app->GetInstance(static_cast<u16>(i));
    if (ins != nullptr) NexTimerKillInstance(ins);
  }
  // InstanceExit runs without the app lock: it may post to other apps.
  if (daemon != nullptr) daemon->InstanceExit();
  for (u32 i = 1; i <= n; i++) {
    CInstance* ins = app->GetInstance(static_cast<u16>(i));
    if (ins != nullptr) ins->InstanceExit();
  }
  std::lock_guard<CAppLock> guard(app->m_lock);
  if (daemon != nullptr) daemon->m_byAliasLen = 0;
  for (u32 i = 1; i <= n; i++) {
    CInstance* ins = app->GetInstance(static_cast<u16>(i));
    if (ins != nullptr) ins->m_byAliasLen = 0;
  }
  app->InitAliasArray();
  // Blocks still queued would be lost with the pipes: free them.
  CMessage* left = nullptr;
  while (NexCoreMailboxTryRecv(app->m_nBakQueRcvHandle, &left)) NexMsgFree(left);
  NexAppRecvBufFree(app);
  while (NexCoreMailboxTryRecv(app->m_nQueRcvHandle, &left)) NexMsgFree(left);
  NexCoreMailboxClose(app->m_nQueRcvHandle, app->m_nQueSendHandle);
  NexCoreMailboxClose(app->m_nBakQueRcvHandle, app->m_nBakQueSendHandle);
  app->m_nQueRcvHandle = app->m_nQueSendHandle = -1;
  app->m_nBakQueRcvHandle = app->m_nBakQueSendHandle = -1;
  app->m_dwBakQueNum = 0;
  NexFreeMem(app->m_pchName);
  app->m_pchName = nullptr;
}
