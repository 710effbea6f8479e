// Instances: state, aliases, posting and the synchronous send.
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

u16 AppOf(u32 iid) { return GETAPP(iid); }

}  // namespace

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
    NexStdoutPrintf("Nex: vsprintf() failed in CNexLog::LogQuePrint().");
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

namespace {

// The trace flags (bit 1, messages) of the instance's app, from the app object
// itself when the caller runs on its task, else through the pool. False when
// the app is not in the pool.
bool PostTraceFlags(u16 appId, bool* scrn, bool* file) {
  CApp* cur = NexCoreCurrentApp();
  if (cur != nullptr && cur->m_wAppId == appId && NexAppInPool(cur)) {
    *scrn = (cur->GetScrnTrcFlag() & 2) != 0;
    *file = (cur->GetFileTrcFlag() & 2) != 0;
    return true;
  }
  CApp* app = NexAppLookup(appId);
  if (app == nullptr) return false;
  *scrn = (app->GetScrnTrcFlag() & 2) != 0;
  *file = (app->GetFileTrcFlag() & 2) != 0;
  NexAppRelease(app);
  return true;
}

// The app's name for a trace line ("NULL" when it has none or is gone).
void AppNameCopy(u16 appId, char* buf, size_t size) {
  CApp* app = NexAppLookup(appId);
  snprintf(buf, size, "%s", app != nullptr && app->GetAppName() ? app->GetAppName() : "NULL");
  NexAppRelease(app);
}

}  // namespace

u32 CInstance::post(u32 dstid, u16 event, const void* content, u16 length, u32 dstnode) {
  if (m_wAppId == 0 || m_wAppId > NEX_MAX_APP) {
    NexCoreLevelLog(1, "Nex: instance's appId=%d error.\n", m_wAppId);
    return 1;
  }
  bool scrn = false;
  bool file = false;
  if (!PostTraceFlags(m_wAppId, &scrn, &file)) {
    NexCoreLevelLog(1, "Nex: app %d not in app pool\n", m_wAppId);
    return 1;
  }
  u32 srcid = MAKEIID(m_wAppId, m_wInsId);
  if (scrn || file) {
    char name[64];
    AppNameCopy(m_wAppId, name, sizeof(name));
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
    if (!NexAppMainRecv(app, &msg)) {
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
      std::lock_guard<CAppLock> guard(app->m_lock);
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
      std::lock_guard<CAppLock> guard(app->m_lock);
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
  // The current message belongs to the app task: only a handler attaches.
  if (NexCoreCurrentApp() != app) {
    NexAppRelease(app);
    return 1;
  }
  u32 ret = 1;
  CMessage* cur = app->m_pCurMsg.load(std::memory_order_relaxed);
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
