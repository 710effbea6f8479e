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

// Marks the parameter of the time-out timer of CInstance::send, so a stale
// expiry of an earlier send is recognised and dropped.
constexpr u32 kSendTimerMark = 0x5E000000u;

u16 InsOf(u32 iid) { return GETINS(iid); }
u16 AppOf(u32 iid) { return GETAPP(iid); }

}  // namespace

CApp* NexCoreCurrentApp() { return t_pCurrentApp; }
void NexCoreCurrentAppSet(CApp* app) { t_pCurrentApp = app; }

// ---- CInstance --------------------------------------------------------------

CInstance::CInstance() = default;
CInstance::~CInstance() = default;

void CInstance::InitBase(u16 appId, u16 insId, u8 maxAliasLen) {
  m_wAppId = appId;
  m_wInsId = insId;
  m_dwCurState = 0;
  m_dwLastState = 0;
  m_byMaxAliasLen = maxAliasLen;
  m_byAliasLen = 0;
  if (maxAliasLen != 0) memset(m_abyAlias, 0, sizeof(m_abyAlias));
}

void CInstance::DaemonInstanceEntry(CMessage* msg, CApp* app) {
  log(0,
      "Nex: message received in default daemon instance of app %d.\nCheck your daemon "
      "implementation, please!\n",
      GetAppID());
}

void CInstance::NextState(u32 state, const char* stateName) {
  m_dwLastState = m_dwCurState.load();
  m_dwCurState = state;
  CApp* app = NexAppLookup(m_wAppId);
  if (app == nullptr) {
    NexCorePrint(1, 0, "AppPool not save %d App\n", m_wAppId);
    return;
  }
  bool scrn = (app->GetScrnTrcFlag() & 1) != 0;
  bool file = (app->GetFileTrcFlag() & 1) != 0;
  NexAppRelease(app);
  if (!scrn && !file) return;
  if (stateName != nullptr)
    NexCoreTrace(scrn, file, "Nex: app %d, ins %d, goto state '%s'\n", m_wAppId, m_wInsId, stateName);
  else
    NexCoreTrace(scrn, file, "Nex: app %d, ins %d, goto state %u\n", m_wAppId, m_wInsId, state);
}

void CInstance::log(u8 level, const char* format, ...) {
  if (format == nullptr) return;
  CApp* app = NexAppLookup(m_wAppId);
  if (app == nullptr) return;
  bool scrn = level <= app->GetScrnLogLevel();
  bool file = level <= app->GetFileLogLevel();
  NexAppRelease(app);
  if (!scrn && !file) return;
  char buf[6000];
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(buf, 5999, format, ap);
  va_end(ap);
  if (n <= 0 || n >= 5999) {
    printf("Nex: vsprintf() failed in CNexLog::LogQuePrint().");
    return;
  }
  NexCoreLogWrite(0, scrn, file, buf, static_cast<u32>(n));
}

bool NexAliasEqual(const CInstance* ins, const void* alias, u8 len) {
  return ins->m_byAliasLen == len && len != 0 && memcmp(ins->m_abyAlias, alias, len) == 0;
}

void NexAliasCycleLog(const char* what, u32 cycles) {
  NexCorePrint(1, 0, "%s return Cycle as dwCycTime=%d\n", what, cycles);
}

u32 CInstance::SetAlias(const void* alias, u8 length) {
  if (alias == nullptr || length == 0 || length > m_byMaxAliasLen) return 1;
  CApp* app = NexAppLookup(m_wAppId);
  if (app == nullptr) return 1;
  if (app->FindInstByAlias(alias, length) != nullptr) {
    NexAppRelease(app);
    return 5;
  }
  // An instance has one alias: the old one leaves the table first.
  if (m_byAliasLen != 0) {
    app->ClearInstAlias(m_wInsId, m_abyAlias, m_byAliasLen);
    memset(m_abyAlias, 0, sizeof(m_abyAlias));
    m_byAliasLen = 0;
  }
  if (!app->SetInstAlias(m_wInsId, alias, length)) {
    NexAppRelease(app);
    return 1;
  }
  memcpy(m_abyAlias, alias, length);
  m_byAliasLen = length;
  NexAppRelease(app);
  return 0;
}

void CInstance::DelAlias() {
  if (m_byAliasLen != 0) {
    CApp* app = NexAppLookup(m_wAppId);
    if (app != nullptr) {
      app->ClearInstAlias(m_wInsId, m_abyAlias, m_byAliasLen);
      NexAppRelease(app);
    }
    memset(m_abyAlias, 0, sizeof(m_abyAlias));
  }
  m_byAliasLen = 0;
}

BOOL32 CInstance::GetAlias(void* buf, u8 bufLen, u8* outLen) const {
  if (buf == nullptr) return FALSE;
  if (static_cast<u8>(m_byAliasLen - 1) >= bufLen) return FALSE;
  memcpy(buf, m_abyAlias, m_byAliasLen);
  if (outLen != nullptr) *outLen = m_byAliasLen;
  return TRUE;
}

u32 CInstance::post(u32 dstid, u16 event, const void* content, u16 length, u32 dstnode) {
  if (m_wAppId == 0 || m_wAppId > NEX_MAX_APP) {
    NexCoreLevelLog(1, "Nex: instance's appId=%d error.\n", m_wAppId);
    return 1;
  }
  CApp* app = NexAppLookup(m_wAppId);
  if (app == nullptr) {
    NexCoreLevelLog(1, "Nex: app %d not in app pool\n", m_wAppId);
    return 1;
  }
  bool scrn = (app->GetScrnTrcFlag() & 2) != 0;
  bool file = (app->GetFileTrcFlag() & 2) != 0;
  char name[64];
  snprintf(name, sizeof(name), "%s", app->GetAppName() ? app->GetAppName() : "NULL");
  NexAppRelease(app);
  u32 srcid = MAKEIID(m_wAppId, m_wInsId);
  if (scrn || file) {
    const CMessage hdr = NexTraceHeader(dstid, event, content, length, dstnode, srcid, 0, 0);
    char head[128];
    snprintf(head, sizeof(head), "message post app: %s = %d\n", name, m_wAppId);
    NexMsgTrace(scrn, file, head, &hdr);
  }
  return NexPostMsg(dstid, event, content, length, dstnode, srcid, 0, TRUE, NEX_MSGTYPE_POST);
}

u32 CInstance::post(const void* alias, u8 aliasLen, u16 dstApp, u16 event, const void* content,
                    u16 length, u32 dstnode) {
  if (m_wAppId == 0 || m_wAppId > NEX_MAX_APP) {
    NexCoreLevelLog(1, "Nex: instance's appId=%d error.\n", m_wAppId);
    return 1;
  }
  if (!NexAppExists(m_wAppId)) {
    NexCoreLevelLog(1, "app %d not in app pool\n", m_wAppId);
    return 1;
  }
  return NexPostMsgByAlias(alias, aliasLen, MAKEIID(dstApp, NEX_INS_ALIAS), event, content, length,
                           dstnode, MAKEIID(m_wAppId, m_wInsId), 0, TRUE, NEX_MSGTYPE_POST);
}

namespace {

// The waiting loop of a synchronous send on the caller's app task.
u32 SendWait(CInstance* ins, CApp* app, u16 tag, u32 dstnode, void* ackBuf, u16 ackBufLen,
             u16* ackLen, bool timed) {
  u32 mark = kSendTimerMark | tag;
  for (;;) {
    CMessage* msg = nullptr;
    if (!NexCoreMailboxRecv(app->m_nQueRcvHandle, &msg)) {
      NexCoreDelay(10);
      continue;
    }
    app->MsgProcessedNumInc();
    if (msg == nullptr) {
      NexCorePrint(1, 0, "Nex: CInstance::send NexRcvMsg fail, addr=%d.\n", 0);
      continue;
    }
    if (msg->event == NEX_QUIT) {
      // The app ends as soon as the handler returns: put the quit in front.
      if (timed) ins->KillTimer(NEX_SEND_TIMER);
      std::lock_guard<std::timed_mutex> guard(app->m_lock);
      if (NexCoreMailboxSend(app->m_nBakQueSendHandle, &msg)) {
        app->m_dwBakQueNum++;
      } else {
        NexMsgFree(msg);
      }
      return 1;
    }
    if (msg->type == NEX_MSGTYPE_SYNCACK) {
      if (msg->reserved != tag || msg->srcnode != dstnode) {
        NexCore().lateReplyDrop.fetch_add(1);
        NexMsgFree(msg);
        continue;
      }
      if (timed) ins->KillTimer(NEX_SEND_TIMER);
      u32 ret = 0;
      u16 len = msg->length;
      if (len != 0 && msg->content != nullptr) {
        if (ackBuf == nullptr || ackBufLen < len) {
          NexMsgFree(msg);
          return 4;
        }
        memcpy(ackBuf, msg->content, len);
      } else if (ackBuf != nullptr && ackBufLen != 0) {
        NexMsgFree(msg);
        return 9;
      }
      if (ackLen != nullptr) *ackLen = len;
      NexMsgFree(msg);
      return ret;
    }
    if (msg->type == NEX_MSGTYPE_TIMEOUT && msg->event == NEX_SEND_TIMER) {
      u64 param = 0;
      if (msg->length >= 8 && msg->content != nullptr) memcpy(&param, msg->content, 8);
      NexMsgFree(msg);
      if (param == mark) return 3;
      continue;  // the time-out of an earlier send
    }
    if (msg->type == NEX_MSGTYPE_GSYNCACK) {
      NexCore().lateReplyDrop.fetch_add(1);
      NexMsgFree(msg);
      continue;
    }
    if (msg->type > NEX_MSGTYPE_RAW) {
      NexMsgFree(msg);
      if (timed) ins->KillTimer(NEX_SEND_TIMER);
      NexCorePrint(1, 0, "Nex: unknown message type encountered in CInstance::send.\n");
      return 1;
    }
    // Everything else waits for the app task, ahead of the main mailbox.
    bool ok;
    {
      std::lock_guard<std::timed_mutex> guard(app->m_lock);
      ok = NexCoreMailboxSend(app->m_nBakQueSendHandle, &msg);
      if (ok) app->m_dwBakQueNum++;
    }
    if (!ok) {
      NexMsgFree(msg);
      NexCore().badMsgDrop.fetch_add(1);
      NexCorePrint(1, 0, "Nex: send message to mailbox failed in CInstance::send().\n");
    }
  }
}

}  // namespace

static u32 InstSend(CInstance* ins, const void* alias, u8 aliasLen, u32 dstid, u16 event,
                    const void* content, u16 length, u32 dstnode, void* ackBuf, u16 ackBufLen,
                    u16* ackLen, u16 timeoutMs) {
  CApp* app = NexAppLookup(ins->GetAppID());
  if (app == nullptr) {
    NexCorePrint(1, 0, "Nex: fatal error in CInstance::send(): pcApp is NULL.\n");
    return 1;
  }
  bool scrn = (app->GetScrnTrcFlag() & 2) != 0;
  bool file = (app->GetFileTrcFlag() & 2) != 0;
  char name[64];
  snprintf(name, sizeof(name), "%s", app->GetAppName() ? app->GetAppName() : "NULL");
  NexAppRelease(app);
  if (NexCoreCurrentApp() != app) {
    NexCorePrint(1, 0, "Nex: CInstance::send() refused: not on the task of app %d.\n", ins->GetAppID());
    return 1;
  }
  if (dstnode == 0 && AppOf(dstid) == ins->GetAppID()) {
    NexCorePrint(1, 0, "Nex: CInstance::send() to its own app %d refused.\n", ins->GetAppID());
    return 1;
  }
  u32 srcid = MAKEIID(ins->GetAppID(), ins->GetInsId());
  if (scrn || file) {
    const CMessage hdr =
        NexTraceHeader(dstid, event, content, length, dstnode, srcid, 0, NEX_MSGTYPE_SYNC);
    char head[128];
    if (alias != nullptr)
      snprintf(head, sizeof(head), "\nmessage send app %s =%d\n", name, ins->GetAppID());
    else
      snprintf(head, sizeof(head), "message send app %s = %d\n", name, ins->GetAppID());
    NexMsgTrace(scrn, file, head, &hdr);
  }
  u16 tag = NexCoreNextTag();
  if (NexPostMsgTagged(dstid, event, content, length, dstnode, srcid, 0, TRUE, NEX_MSGTYPE_SYNC,
                       tag, alias, aliasLen) != 0)
    return 1;
  bool timed = timeoutMs != 0;
  if (timed && ins->SetTimer(NEX_SEND_TIMER, timeoutMs, kSendTimerMark | tag) != 0) timed = false;
  app->m_wSendTag = tag;
  app->m_dwSendNode = dstnode;
  u32 ret = SendWait(ins, app, tag, dstnode, ackBuf, ackBufLen, ackLen, timed);
  app->m_wSendTag = 0;
  return ret;
}

u32 CInstance::send(u32 dstid, u16 event, const void* content, u16 length, u32 dstnode,
                    void* ackBuf, u16 ackBufLen, u16* ackLen, u16 timeoutMs) {
  return InstSend(this, nullptr, 0, dstid, event, content, length, dstnode, ackBuf, ackBufLen,
                  ackLen, timeoutMs);
}

u32 CInstance::send(const void* alias, u8 aliasLen, u16 dstApp, u16 event, const void* content,
                    u16 length, u32 dstnode, void* ackBuf, u16 ackBufLen, u16* ackLen,
                    u16 timeoutMs) {
  if (alias == nullptr || aliasLen == 0) return 1;
  return InstSend(this, alias, aliasLen, MAKEIID(dstApp, NEX_INS_ALIAS), event, content, length,
                  dstnode, ackBuf, ackBufLen, ackLen, timeoutMs);
}

u32 CInstance::SetSyncAck(const void* content, u16 length) {
  if (content == nullptr || length == 0) return 1;
  CApp* app = NexAppLookup(m_wAppId);
  if (app == nullptr) return 1;
  u32 ret = 1;
  CMessage* cur = app->m_pCurMsg;
  if (cur != nullptr) {
    auto* block = static_cast<u8*>(NexAllocMem(length));
    if (block != nullptr) {
      memcpy(block, content, length);
      if (cur->output != nullptr) NexFreeMem(cur->output);
      cur->output = block;
      cur->outlen = length;
      ret = 0;
    }
  }
  NexAppRelease(app);
  return ret;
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
  std::lock_guard<std::timed_mutex> guard(m_lock);
  BOOL32 below = m_dwBakQueNum < 100;
  m_dwBakQueNum++;
  return below;
}

BOOL32 CApp::BakQueMsgNumDec() {
  std::lock_guard<std::timed_mutex> guard(m_lock);
  if (m_dwBakQueNum == 0) return FALSE;
  m_dwBakQueNum--;
  return TRUE;
}

void CApp::MsgProcessedNumInc() {
  std::lock_guard<std::timed_mutex> guard(m_lock);
  m_dwMsgProcessed++;
}

void CApp::TimerProcessedNumInc() {
  std::lock_guard<std::timed_mutex> guard(m_lock);
  m_dwTimerProcessed++;
}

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
  std::lock_guard<std::timed_mutex> guard(m_lock);
  if (m_nQueSendHandle < 0) {
    NexMsgFree(msg);
    m_dwMsgDropped++;
    return 1;
  }
  return MsgEnqueueLocked(msg, queueCheck);
}

u32 CApp::MsgEnqueueLocked(CMessage* msg, BOOL32 queueCheck) {
  m_dwMsgIncome++;
  u32 waiting = m_dwMsgIncome - m_dwMsgProcessed;
  if (waiting > m_dwMaxMsgWaiting) m_dwMaxMsgWaiting = waiting;
  u32 top = NexCore().maxMsgWaiting.load();
  while (waiting > top && !NexCore().maxMsgWaiting.compare_exchange_weak(top, waiting)) {
  }
  if (queueCheck && waiting >= m_dwQueueLen) {
    NexMsgFree(msg);
    m_dwMsgDropped++;
    m_dwMsgIncome--;
    return 1;
  }
  if (!NexCoreMailboxSend(m_nQueSendHandle, &msg)) {
    NexMsgFree(msg);
    m_dwMsgDropped++;
    m_dwMsgIncome--;
    NexCorePrint(1, 0, "Nex: postmsg, send message to app%d failed, discard it.\n", m_wAppId);
    return 1;
  }
  return 0;
}

// ---- App pool ---------------------------------------------------------------

CApp* NexAppLookup(u16 appId) {
  if (appId == 0 || appId > NEX_MAX_APP) return nullptr;
  TNexCoreState& core = NexCore();
  std::lock_guard<std::mutex> guard(core.poolLock);
  CApp* app = core.apps[appId];
  if (app != nullptr) app->m_lock.lock();
  return app;
}

void NexAppRelease(CApp* app) {
  if (app != nullptr) app->m_lock.unlock();
}

BOOL32 NexAppExists(u16 appId) {
  if (appId == 0 || appId > NEX_MAX_APP) return FALSE;
  TNexCoreState& core = NexCore();
  std::lock_guard<std::mutex> guard(core.poolLock);
  return core.apps[appId] != nullptr;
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

bool NexAppPoolRemove(CApp* app) {
  TNexCoreState& core = NexCore();
  std::lock_guard<std::mutex> guard(core.poolLock);
  if (app->m_wAppId == 0 || app->m_wAppId > NEX_MAX_APP || core.apps[app->m_wAppId] != app) return false;
  core.apps[app->m_wAppId] = nullptr;
  return true;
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
  TNexCoreState& core = NexCore();
  {
    std::lock_guard<std::mutex> guard(core.poolLock);
    if (core.apps[appId] != nullptr) {
      NexCoreLevelLog(1, "Nex: app%d create twice, maybe cause to unexpected issue.\n", appId);
      return 1;
    }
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
  if (!NexCoreMailboxCreate("NexAppBakMailbox", m_dwQueueLen, &m_nBakQueRcvHandle, &m_nBakQueSendHandle)) {
    NexCoreMailboxClose(m_nQueRcvHandle, m_nQueSendHandle);
    m_nQueRcvHandle = m_nQueSendHandle = -1;
    NexCoreLevelLog(1, "Nex: create %s task's backup mailbox fail\n", name);
    return 1;
  }
  if (stackSize < NEX_APP_MIN_STACK) stackSize = NEX_APP_MIN_STACK;
  // The pool slot is filled before the task runs, so the task's first
  // message (and an early NEX_QUIT) always finds its app.
  {
    std::lock_guard<std::mutex> guard(core.poolLock);
    if (core.apps[appId] != nullptr) {
      NexCoreMailboxClose(m_nQueRcvHandle, m_nQueSendHandle);
      NexCoreMailboxClose(m_nBakQueRcvHandle, m_nBakQueSendHandle);
      m_nQueRcvHandle = m_nQueSendHandle = m_nBakQueRcvHandle = m_nBakQueSendHandle = -1;
      NexCoreLevelLog(1, "Nex: app%d create twice, maybe cause to unexpected issue.\n", appId);
      return 1;
    }
    core.apps[appId] = this;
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
    std::lock_guard<std::timed_mutex> guard(m_lock);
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
bool HandleMsg(CApp* app, CMessage* msg) {
  {
    std::lock_guard<std::timed_mutex> guard(app->m_lock);
    app->m_pCurMsg = msg;
  }
  auto done = [app, msg]() {
    {
      std::lock_guard<std::timed_mutex> guard(app->m_lock);
      app->m_pCurMsg = nullptr;
    }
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
      std::lock_guard<std::timed_mutex> guard(app->m_lock);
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
    bool fromBak;
    {
      std::lock_guard<std::timed_mutex> guard(app->m_lock);
      fromBak = app->m_dwBakQueNum != 0;
    }
    if (fromBak) {
      if (!NexCoreMailboxRecv(app->m_nBakQueRcvHandle, &msg)) {
        printf("nex:NexAppEntry app:%d bak queue out failed!\n", app->GetAppId());
        NexCoreDelay(10);
        continue;
      }
      app->BakQueMsgNumDec();
    } else {
      if (!NexCoreMailboxRecv(app->m_nQueRcvHandle, &msg)) {
        printf("nex:NexAppEntry app:%d queue out failed!\n", app->GetAppId());
        NexCoreDelay(10);
        continue;
      }
      app->MsgProcessedNumInc();
    }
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
  std::lock_guard<std::timed_mutex> guard(app->m_lock);
  if (daemon != nullptr) daemon->m_byAliasLen = 0;
  for (u32 i = 1; i <= n; i++) {
    CInstance* ins = app->GetInstance(static_cast<u16>(i));
    if (ins != nullptr) ins->m_byAliasLen = 0;
  }
  app->InitAliasArray();
  // Blocks still queued would be lost with the pipes: free them.
  CMessage* left = nullptr;
  while (NexCoreMailboxTryRecv(app->m_nBakQueRcvHandle, &left)) NexMsgFree(left);
  while (NexCoreMailboxTryRecv(app->m_nQueRcvHandle, &left)) NexMsgFree(left);
  NexCoreMailboxClose(app->m_nQueRcvHandle, app->m_nQueSendHandle);
  NexCoreMailboxClose(app->m_nBakQueRcvHandle, app->m_nBakQueSendHandle);
  app->m_nQueRcvHandle = app->m_nQueSendHandle = -1;
  app->m_nBakQueRcvHandle = app->m_nBakQueSendHandle = -1;
  app->m_dwBakQueNum = 0;
  NexFreeMem(app->m_pchName);
  app->m_pchName = nullptr;
}
