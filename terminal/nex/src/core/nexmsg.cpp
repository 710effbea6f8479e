#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/nexcore.h"
#include "nex/nexclock.h"
#include "nex/nexinit.h"
#include "nex/nexmem.h"
#include "nex/nexmsg.h"
#include "nex/nexshow.h"
#include "nex/nextesting.h"
#include "nex/nexvos.h"

TNexCoreState& NexCore() {
  // Never destroyed: tasks that outlive main() must not find it gone.
  static TNexCoreState* state = new TNexCoreState();
  return *state;
}

u16 NexCoreNextTag() {
  u16 tag;
  do {
    tag = static_cast<u16>(NexCore().sendTag.fetch_add(1) + 1);
  } while (tag == 0);
  return tag;
}

void NexGlobalTrcFlagSet(u16 fileFlags, u16 scrnFlags) {
  NexCore().fileTrcFlag = fileFlags;
  NexCore().scrnTrcFlag = scrnFlags;
}

void NexGlobalTrcFlagGet(u16* fileFlags, u16* scrnFlags) {
  if (fileFlags != nullptr) *fileFlags = NexCore().fileTrcFlag;
  if (scrnFlags != nullptr) *scrnFlags = NexCore().scrnTrcFlag;
}

u32 NexGloFailPostNodeGet() { return NexCore().gloFailPostNode; }
u32 NexGloFailPostAppGet() { return NexCore().gloFailPostApp; }
void NexGloFailPostAppInc() { NexCore().gloFailPostApp.fetch_add(1); }
u32 NexLateReplyDropGet() { return NexCore().lateReplyDrop; }
u32 NexBadMsgDropGet() { return NexCore().badMsgDrop; }
u32 NexMaxMsgWaitingGet() { return NexCore().maxMsgWaiting; }
u32 NexMaxInstTicksGet() { return NexCore().maxInstTicks; }

void NexMsgFree(CMessage* msg) {
  if (msg == nullptr) return;
  if (msg->type != NEX_MSGTYPE_RAW && msg->output != nullptr) NexFreeMem(msg->output);
  NexFreeMem(msg);
}

void NexMsgTrace(bool scrn, bool file, const char* head, const CMessage* msg) {
  if (!scrn && !file) return;
  char* buf = static_cast<char*>(NexAllocMem(6000));
  if (buf == nullptr) return;
  int n = snprintf(buf, 6000, "%s", head);
  if (n < 0) n = 0;
  if (n < 5999) n += MsgDump2Buf(buf + n, 6000 - n - 1, msg);
  NexCoreTrace(scrn, file, "%s", buf);
  NexFreeMem(buf);
}

CMessage NexTraceHeader(u32 dstid, u16 event, const void* content, u16 length, u32 dstnode,
                        u32 srcid, u32 srcnode, u16 type) {
  CMessage hdr{};
  hdr.srcnode = srcnode;
  hdr.dstnode = dstnode;
  hdr.dstid = dstid;
  hdr.srcid = srcid;
  hdr.type = type;
  hdr.event = event;
  hdr.length = (content != nullptr) ? length : 0;
  hdr.content = (content != nullptr && length != 0) ? const_cast<u8*>(static_cast<const u8*>(content)) : nullptr;
  return hdr;
}

namespace {

std::atomic<const TNexNodeSender*> g_ptNodeSender{nullptr};

bool NodeUsed(u32 node) {
  const TNexNodeSender* ns = g_ptNodeSender.load();
  return ns != nullptr && node <= ns->pfMaxGet() && ns->pfIsUsed(node);
}

u32 NodePost(CMessage* msg) { return g_ptNodeSender.load()->pfPost(msg); }

void NodeAddrText(u32 node, char* buf, u32 size) {
  const TNexNodeSender* ns = g_ptNodeSender.load();
  if (ns != nullptr)
    ns->pfAddrText(node, buf, size);
  else
    snprintf(buf, size, "%s", "unknown nodeid");
}

u16 NodeRawApp(u32 node) {
  const TNexNodeSender* ns = g_ptNodeSender.load();
  return ns != nullptr ? ns->pfRawAppGet(node) : 0;
}

}  // namespace

void NexCoreNodeSenderSet(const TNexNodeSender* ptSender) { g_ptNodeSender.store(ptSender); }

u32 NexCoreNodeMax() {
  const TNexNodeSender* ns = g_ptNodeSender.load();
  return ns != nullptr ? ns->pfMaxGet() : 0;
}

u32 NexCoreNodeFailDisp() {
  const TNexNodeSender* ns = g_ptNodeSender.load();
  return ns != nullptr ? ns->pfFailDispGet() : 0;
}

namespace {

void GlobalTrace(const char* head, u32 dstid, u16 event, const void* content, u16 length,
                 u32 dstnode, u32 srcid, u32 srcnode, u16 type) {
  bool scrn = (NexCore().scrnTrcFlag & 2) != 0;
  bool file = (NexCore().fileTrcFlag & 2) != 0;
  if (!scrn && !file) return;
  const CMessage hdr = NexTraceHeader(dstid, event, content, length, dstnode, srcid, srcnode, type);
  NexMsgTrace(scrn, file, head, &hdr);
}

// Builds the block: header, content, alias. Null when out of memory.
CMessage* BuildMsg(u32 dstid, u16 event, const void* content, u16 length, u32 dstnode, u32 srcid,
                   u32 srcnode, u16 type, u16 tag, const void* alias, u8 aliasLen) {
  if (content == nullptr) length = 0;
  u32 total = NEX_MSGHEAD_LEN + length + aliasLen;
  auto* msg = static_cast<CMessage*>(NexAllocMem(total));
  if (msg == nullptr) {
    NexCorePrint(1, 0, "malloc %ubytes memory for NexPostMsg failed\n", static_cast<u32>(length));
    return nullptr;
  }
  memset(msg, 0, NEX_MSGHEAD_LEN);
  msg->srcnode = srcnode;
  msg->dstnode = dstnode;
  msg->dstid = dstid;
  msg->srcid = srcid;
  msg->type = type;
  msg->event = event;
  msg->length = length;
  msg->reserved = tag;
  u8* body = reinterpret_cast<u8*>(msg) + NEX_MSGHEAD_LEN;
  if (length != 0) {
    memcpy(body, content, length);
    msg->content = body;
  }
  if (alias != nullptr && aliasLen != 0) {
    memcpy(body + length, alias, aliasLen);
    msg->dstalias = body + length;
    msg->dstaliaslen = aliasLen;
  }
  return msg;
}

u32 RouteMsg(CMessage* msg, bool queueCheck, bool aliasForm) {
  TNexCoreState& core = NexCore();
  if (msg->dstnode != 0) {
    u32 node = msg->dstnode;
    if (NodeUsed(node)) return NodePost(msg) == 0 ? 0 : 1;
    NexMsgFree(msg);
    char text[64];
    NodeAddrText(node, text, sizeof(text));
    NexCoreLevelLog(255, "Nex: postmsg failed due to dstNode %d (%s) not exist.\n", node, text);
    core.gloFailPostNode.fetch_add(1);
    return 1;
  }
  u16 appId = GETAPP(msg->dstid);
  const TNexPostResult result = NexAppPostMsg(appId, msg, queueCheck);
  if (result == kNexPostQueued) return 0;
  if (result == kNexPostNoApp) {
    NexCoreLevelLog(255, "Nex: postmsg, app%d not exists\n", appId);
    core.gloFailPostApp.fetch_add(1);
    return 1;
  }
  if (aliasForm)
    NexCorePrint(1, 0, "Nex: postmsg, App%d's message dropped\n", appId);
  else
    NexCorePrint(1, 0, "Nex: postmsg, app %d's message dropped\n", appId);
  return 1;
}

}  // namespace

u32 NexPostMsgTagged(u32 dstid, u16 event, const void* content, u16 length, u32 dstnode,
                     u32 srcid, u32 srcnode, BOOL32 queueCheck, u16 type, u16 tag,
                     const void* alias, u8 aliasLen) {
  u16 dstApp = GETAPP(dstid);
  if (dstApp == 0 && event != NEX_SYNCACK_EVENT && type != NEX_MSGTYPE_GSYNC) return 1;
  if (NexIsShuttingDown() && event != NEX_QUIT) return 1;
  u16 srcApp = GETAPP(srcid);
  if (srcApp != 0 && srcApp <= NEX_MAX_APP) {
    // Posts from an app's own task name that app: no lookup needed.
    CApp* cur = NexCoreCurrentApp();
    if (cur != nullptr && cur->m_wAppId == srcApp) {
      if (NexAppInPool(cur)) cur->m_wLastEventSent.store(event, std::memory_order_relaxed);
    } else if (CApp* src = NexAppLookup(srcApp)) {
      src->m_wLastEventSent.store(event, std::memory_order_relaxed);
      NexAppRelease(src);
    }
  }
  if (event == NEX_APPCONN_ACK) {
    NexCorePrint(1, 0, "Nex: AppId %d received APP_CONNECT_ACK messaeg\n", dstApp);
    return 0;
  }
  CMessage* msg = BuildMsg(dstid, event, content, length, dstnode, srcid, srcnode, type, tag, alias, aliasLen);
  if (msg == nullptr) return 1;
  return RouteMsg(msg, queueCheck != 0, alias != nullptr);
}

u32 NexPostMsg(u32 dstid, u16 event, const void* content, u16 length, u32 dstnode, u32 srcid,
               u32 srcnode, BOOL32 queueCheck, u16 type) {
  return NexPostMsgTagged(dstid, event, content, length, dstnode, srcid, srcnode, queueCheck, type,
                          0, nullptr, 0);
}

u32 NexPostMsgByAlias(const void* alias, u8 aliasLen, u32 dstid, u16 event, const void* content,
                      u16 length, u32 dstnode, u32 srcid, u32 srcnode, BOOL32 queueCheck, u16 type) {
  if (alias == nullptr || aliasLen == 0) return 1;
  return NexPostMsgTagged(dstid, event, content, length, dstnode, srcid, srcnode, queueCheck, type,
                          0, alias, aliasLen);
}

u32 NexPost(u32 dstid, u16 event, const void* content, u16 length, u32 dstnode, u32 srcid,
            u32 srcnode, u32 timeoutMs) {
  (void)timeoutMs;
  GlobalTrace("message post app: NULL = 0\n", dstid, event, content, length, dstnode, srcid, srcnode,
              NEX_MSGTYPE_POST);
  return NexPostMsg(dstid, event, content, length, dstnode, srcid, srcnode, TRUE, NEX_MSGTYPE_POST);
}

u32 NexPostByAlias(const void* alias, u8 aliasLen, u16 dstApp, u16 event, const void* content,
                   u16 length, u32 dstnode, u32 srcid, u32 srcnode, u32 timeoutMs) {
  (void)timeoutMs;
  u32 dstid = MAKEIID(dstApp, NEX_INS_ALIAS);
  GlobalTrace("message post app: NULL = 0\n", dstid, event, content, length, dstnode, srcid, srcnode,
              NEX_MSGTYPE_POST);
  return NexPostMsgByAlias(alias, aliasLen, dstid, event, content, length, dstnode, srcid, srcnode,
                           TRUE, NEX_MSGTYPE_POST);
}

u32 NexPostRaw(u32 node, const void* content, u32 length) {
  if (node > 0x7FFFFFFFu || content == nullptr) {
    NexCoreLevelLog(255, "Nex: NexPostRaw error param:%d %x %u", static_cast<int>(node),
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(content)), length);
    return 1;
  }
  if (length > NEX_MEM_MAX_ALLOC - NEX_MSGHEAD_LEN) {
    NexStdoutPrintf("NexPostRaw pMsg == NULL");
    return 1;
  }
  auto* msg = static_cast<CMessage*>(NexAllocMem(NEX_MSGHEAD_LEN + length));
  if (msg == nullptr) {
    NexStdoutPrintf("NexPostRaw pMsg == NULL");
    return 1;
  }
  memset(msg, 0, NEX_MSGHEAD_LEN);
  msg->type = NEX_MSGTYPE_RAW;
  msg->srcnode = length;
  msg->dstnode = node;
  msg->length = length > 0xFFFF ? 0xFFFF : static_cast<u16>(length);
  if (length != 0) {
    msg->content = reinterpret_cast<u8*>(msg) + NEX_MSGHEAD_LEN;
    memcpy(msg->content, content, length);
  }
  if (node >= 1) {
    if (NodeUsed(node)) return NodePost(msg) == 0 ? 0 : 1;
    NexFreeMem(msg);
    char text[64];
    NodeAddrText(node, text, sizeof(text));
    NexCoreLevelLog(255, "Nex: NexPostRaw failed due to dstNode %d (%s) not exist.\n", node, text);
    NexCore().gloFailPostNode.fetch_add(1);
    return 1;
  }
  u16 rawApp = NodeRawApp(0);
  CApp* app = NexAppLookup(rawApp);
  if (app == nullptr) {
    NexFreeMem(msg);
    NexCoreLevelLog(255, "Nex: postmsg, app%d not exists\n", rawApp);
    NexCore().gloFailPostApp.fetch_add(1);
    return 1;
  }
  u32 waiting = app->m_dwMsgIncome - app->m_dwMsgProcessed;
  u32 ret = 0;
  if (waiting < app->m_dwQueueLen) {
    app->m_dwMsgIncome++;
    if (NexAppMailWriteLocked(app, &msg, 1) == 0) {
      app->m_dwMsgIncome--;
      app->m_dwMsgDropped++;
      NexFreeMem(msg);
      NexCorePrint(1, 0, "Nex: postmsg, send message to app%d failed, discard it.\n", rawApp);
      ret = 1;
    }
  } else {
    app->m_dwMsgDropped++;
    NexFreeMem(msg);
    NexCorePrint(1, 0, "Nex: NexPostRaw, app %d's message  dropped\n", rawApp);
    ret = 1;
  }
  NexAppRelease(app);
  return ret;
}

// ---- Global synchronous send ----------------------------------------------------

namespace {

std::atomic<u64> g_qwGlobalSendWaitPasses{0};

void ReplyBufEnsure(TNexGlobalReply& r) {
  if (r.buf == nullptr) r.buf = new u8[NEX_MAX_MSG_LEN];
}

u32 GlobalSend(const void* alias, u8 aliasLen, u32 dstid, u16 event, const void* content,
               u16 length, u32 dstnode, u32 srcid, u32 srcnode, void* ackBuf, u16 ackBufLen,
               u16* ackLen, u16 timeoutMs) {
  GlobalTrace("\nmessage send app NULL = 0\n", dstid, event, content, length, dstnode, srcid, srcnode,
              NEX_MSGTYPE_GSYNC);
  CApp* self = NexCoreCurrentApp();
  if (self != nullptr && dstnode == 0 && self->GetAppId() == GETAPP(dstid)) {
    NexCorePrint(1, 0, "Nex: NexSend() from app %d to itself refused.\n", self->GetAppId());
    return 1;
  }
  TNexCoreState& core = NexCore();
  std::lock_guard<std::mutex> startGuard(core.startLock);
  TNexGlobalReply& r = core.reply;
  u16 tag = NexCoreNextTag();
  {
    std::lock_guard<std::mutex> guard(r.lock);
    ReplyBufEnsure(r);
    r.waiting = true;
    r.arrived = false;
    r.tag = tag;
    r.node = dstnode;
    r.len = 0;
  }
  if (NexPostMsgTagged(dstid, event, content, length, dstnode, srcid, srcnode, TRUE,
                       NEX_MSGTYPE_GSYNC, tag, alias, aliasLen) != 0) {
    std::lock_guard<std::mutex> guard(r.lock);
    r.waiting = false;
    return 1;
  }
  std::unique_lock<std::mutex> lk(r.lock);
  // Short real waits, decided by the platform clock.
  u64 start = nex::MonotonicMs();
  while (!r.arrived) {
    const bool late = nex::MonotonicMs() - start >= timeoutMs;
    g_qwGlobalSendWaitPasses.fetch_add(1);
    if (late) break;
    r.cv.wait_for(lk, std::chrono::milliseconds(10));
  }
  r.waiting = false;
  if (!r.arrived) return 3;
  u16 len = r.len;
  r.len = 0;
  r.arrived = false;
  if (len != 0) {
    if (ackBuf == nullptr || ackBufLen < len) return 4;
    memcpy(ackBuf, r.buf, len);
  } else if (ackBuf != nullptr && ackBufLen != 0) {
    return 9;
  }
  if (ackLen != nullptr) *ackLen = len;
  return 0;
}

bool ReplyTake(u32 node, u16 tag, bool checkTag, const void* data, u16 len) {
  TNexGlobalReply& r = NexCore().reply;
  std::lock_guard<std::mutex> guard(r.lock);
  if (!r.waiting || r.arrived || r.node != node || (checkTag && r.tag != tag)) {
    NexCore().lateReplyDrop.fetch_add(1);
    return false;
  }
  ReplyBufEnsure(r);
  if (data == nullptr) len = 0;
  if (len != 0) memcpy(r.buf, data, len);
  r.len = len;
  r.arrived = true;
  r.cv.notify_all();
  return true;
}

}  // namespace

u64 NexGlobalSendWaitPasses() { return g_qwGlobalSendWaitPasses.load(); }

u32 NexSend(u32 dstid, u16 event, const void* content, u16 length, u32 dstnode, u32 srcid,
            u32 srcnode, void* ackBuf, u16 ackBufLen, u16* ackLen, u16 timeoutMs) {
  return GlobalSend(nullptr, 0, dstid, event, content, length, dstnode, srcid, srcnode, ackBuf,
                    ackBufLen, ackLen, timeoutMs);
}

u32 NexSendByAlias(const void* alias, u8 aliasLen, u16 dstApp, u16 event, const void* content,
                   u16 length, u32 dstnode, u32 srcid, u32 srcnode, void* ackBuf, u16 ackBufLen,
                   u16* ackLen, u16 timeoutMs) {
  if (alias == nullptr || aliasLen == 0) return 1;
  return GlobalSend(alias, aliasLen, MAKEIID(dstApp, NEX_INS_ALIAS), event, content, length,
                    dstnode, srcid, srcnode, ackBuf, ackBufLen, ackLen, timeoutMs);
}

void NexGlobalReplyLocal(u16 tag, const void* data, u16 len) { ReplyTake(0, tag, true, data, len); }

BOOL32 NexGlobalReplyRecv(const CMessage* msg) {
  if (msg == nullptr || msg->srcnode == 0) return FALSE;
  const void* data = (msg->length != 0) ? msg->content : nullptr;
  return ReplyTake(msg->srcnode, msg->reserved, true, data, data ? msg->length : 0) ? TRUE : FALSE;
}

BOOL32 NexGlobalReplyFill(const void* data, u16 len) {
  TNexGlobalReply& r = NexCore().reply;
  u32 node;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    node = r.node;
  }
  if (node == 0) {
    NexCore().lateReplyDrop.fetch_add(1);
    return FALSE;
  }
  return ReplyTake(node, 0, false, data, len) ? TRUE : FALSE;
}

// ---- Dump -------------------------------------------------------------------

namespace {

struct TOut {
  char* buf;
  int cap;
  int used;
  void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (used >= cap - 1) return;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf + used, static_cast<size_t>(cap - used), fmt, ap);
    va_end(ap);
    if (n < 0) return;
    used += (n < cap - used) ? n : (cap - used - 1);
  }
};

}  // namespace

int MsgDump2Buf(char* buf, int len, const CMessage* msg) {
  if (len <= 0 || buf == nullptr || msg == nullptr) return 0;
  if (len >= 6001) {
    NexCoreLevelLog(1, "Nex: MsgDump2Buf bufLen too long.\n");
    return 0;
  }
  buf[0] = '\0';
  TOut out{buf, len, 0};
  u32 seq = NexCore().dumpSeq.fetch_add(1) + 1;
  if (msg->dstalias != nullptr && msg->dstaliaslen != 0) {
    out.Add("Message Seq=%d dst: Node=%d App=%d InstAlias=0x", seq, msg->dstnode, GETAPP(msg->dstid));
    for (u8 i = 0; i < msg->dstaliaslen; i++) out.Add("%02x", msg->dstalias[i]);
    out.Add("\n");
  } else {
    out.Add("Message Seq=%d dst: Node=%d App=%d Ins=%d\n", seq, msg->dstnode, GETAPP(msg->dstid),
            GETINS(msg->dstid));
  }
  char name[128];
  NexEventDescCopy(msg->event, name, sizeof(name));
  out.Add("event: %s eventid=%d length=%d\n", name, msg->event, msg->length);
  out.Add("source: Node=%d App=%d Ins=%d\n", msg->srcnode, GETAPP(msg->srcid), GETINS(msg->srcid));
  if (msg->content != nullptr && msg->length != 0) {
    u32 shown = msg->length;
    u32 limit = NexCoreLongMsgTrc() ? 1136 : 160;
    if (shown > limit) shown = limit;
    for (u32 off = 0; off < shown; off += 16) {
      u32 n = shown - off < 16 ? shown - off : 16;
      out.Add("%4xh: ", off);
      for (u32 i = 0; i < n; i++) out.Add("%.2X ", msg->content[off + i]);
      for (u32 i = n; i < 16; i++) out.Add("   ");
      out.Add(";   ");
      for (u32 i = 0; i < n; i++) {
        u8 c = msg->content[off + i];
        if (c < 33 || c >= 127)
          out.Add(".");
        else
          out.Add("%1c", c);
      }
      out.Add("\n");
    }
    out.Add("\n\n");
  } else {
    out.Add("\n");
  }
  return out.used;
}
