// The dispatch pool and its task: the only writer of node sockets. Messages
// for remote nodes are queued by the post operations and sent here one at a
// time, in posting order.
#include <arpa/inet.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "nex/nexapp.h"
#include "nex/nexinit.h"
#include "nex/nexlog.h"
#include "nex/nexmem.h"
#include "nex/nexmsg.h"
#include "nex/nexvos.h"
#include "nexpost/nexpostint.h"
#include "nexpost/nexwire.h"

namespace {

constexpr u32 kDumpLen = 6000;

void MsgDumpLog(u32 scrn, u32 file, const CMessage* msg) {
  // Heap: the dump is large and task stacks are small.
  char* buf = static_cast<char*>(NexAllocMem(kDumpLen));
  if (buf == nullptr) return;
  int n = MsgDump2Buf(buf, static_cast<int>(kDumpLen), msg);
  if (n > 0) NexNodePrint(scrn, file, "%s", buf);
  NexFreeMem(buf);
}

void SendOne(CDispatchPool& dp, CMessage* msg) {
  CNodePool& np = NexNodePool();
  const u32 node = msg->dstnode;
  if (!np.ValidId(node)) {
    NexNodeLevelLog(1, "Nex: system error: internal message to out dispatch queue\n");
    NexNodeLevelLog(1,
                    "pMsg srcnode(%d) dstnode(%d) dstid(%d) srcid(%d) type(%d) event(%d) "
                    "length(%d)\n",
                    static_cast<int>(msg->srcnode), static_cast<int>(msg->dstnode),
                    static_cast<int>(msg->dstid), static_cast<int>(msg->srcid), msg->type,
                    msg->event, msg->length);
    NexFreeMem(msg);
    return;
  }
  char text[NEX_NODE_ADDRSTR_LEN];
  int fd = -1;
  {
    std::lock_guard<std::mutex> lk(np.m_lock);
    TNexNodeRec& r = np.Node(node);
    memcpy(text, r.achAddrStr, sizeof(text));
    // Our own reference: a disconnect from another task cannot close the
    // descriptor under the send, nor let a new socket reuse its number.
    if (r.dwInUse.load() && r.nSock >= 0) fd = fcntl(r.nSock, F_DUPFD_CLOEXEC, 0);
    if (!r.dwInUse.load()) fd = -2;
  }
  if (fd == -2) {
    NexFreeMem(msg);
    NexNodeLevelLog(255, "Nex: dispatch task to node %d (%s) not exists.\n", static_cast<int>(node),
                    text);
    NexNodeStdout("Nex: dispatch task to node %d (%s) not exists.\n", static_cast<int>(node), text);
    dp.m_dwGloFailDispNode++;
    return;
  }
  BOOL32 ok = FALSE;
  int err = 0;
  const bool trc = NexSendTrcIsOn();
  if (fd >= 0) {
    linger lg{1, 0};
    if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg)) != 0) {
      NexNodeLevelLog(1, "\nNex: NodeMsgSendToSock: set sock option fail  %d\n", errno);
      NexNodeStdout("\nNex: NodeMsgSendToSock: set sock option fail  %d\n", errno);
    }
    if (trc) {
      NexNodePrint(1, 0, "Nex : Start Send a massage to node %d\r\n", static_cast<int>(node));
      NexNodePrint(1, 1, "\nNex: message send to node %d\n", static_cast<int>(node));
      MsgDumpLog(1, 1, msg);
    }
    TNexIoVec vec[3];
    u32 num = 0;
    u32 total = 0;
    u8 hdr[nexwire::kHdrLen];
    if (msg->type == NEX_MSGTYPE_RAW) {
      const u32 bodyLen = msg->content != nullptr ? msg->srcnode : 0;
      nexwire::EncodeRawHdr(bodyLen, hdr);
      vec[num++] = {hdr, nexwire::kRawHdrLen};
      if (bodyLen) vec[num++] = {msg->content, bodyLen};
      total = nexwire::kRawHdrLen + bodyLen;
    } else {
      nexwire::EncodeHdr(*msg, hdr);
      vec[num++] = {hdr, nexwire::kHdrLen};
      total = nexwire::kHdrLen;
      if (msg->length && msg->content) {
        vec[num++] = {msg->content, msg->length};
        total += msg->length;
      }
      if (msg->dstaliaslen && msg->dstalias) {
        vec[num++] = {msg->dstalias, msg->dstaliaslen};
        total += msg->dstaliaslen;
      }
    }
    u32 t0 = NexTickGet();
    ok = NexSockSendMsg(fd, vec, num, total, t0, node);
    err = errno;
    NexStatMax(np.m_dwMaxSendTicks, NexTickGet() - t0);
    close(fd);
  } else {
    err = errno;
  }
  NexFreeMem(msg);
  if (!ok) {
    NexNodeLevelLog(1, "Nex:  Dispatchtask send message to node %d (%s) fail:%d.\n",
                    static_cast<int>(node), text, err);
    if (trc) NexNodePrint(1, 0, "Nex : End Send a massage to node %d error\r\n", static_cast<int>(node));
    np.DisconnectNode(node, NEX_DISC_BY_SENDFAIL);
  } else if (trc) {
    NexNodePrint(1, 0, "Nex : End Send a massage to node %d\r\n", static_cast<int>(node));
  }
}

// Frees what is still queued (the task has ended or never ran).
void DrainMailbox(int rd) {
  if (rd < 0) return;
  int fl = fcntl(rd, F_GETFL, 0);
  if (fl >= 0) fcntl(rd, F_SETFL, fl | O_NONBLOCK);
  CMessage* msg = nullptr;
  while (read(rd, &msg, sizeof(msg)) == static_cast<ssize_t>(sizeof(msg))) {
    NexFreeMem(msg);
    msg = nullptr;
  }
}

void* DispatchTaskEntry(void* param) {
  CDispatchPool& dp = *static_cast<CDispatchPool*>(param);
  const TASKHANDLE self = NexTaskSelf();
  NexTaskListAdd(self, self, "NexDispatchTask");
  pthread_setname_np(pthread_self(), "NexDispathTask");
  const int rd = dp.m_nMailRead;
  for (;;) {
    CMessage* msg = nullptr;
    u32 len = 0;
    BOOL32 r = NexRcvMsg(rd, 0, &msg, sizeof(msg), &len);
    if (!r || len != sizeof(msg) || msg == nullptr) {
      NexNodeLevelLog(1, "Nex: dispatch task NexRevMsg fail, ret=%d, lenrcv=%d.\n",
                      static_cast<int>(r), static_cast<int>(len));
      if (!r) NexDelay(10);  // a broken mailbox must not spin the task
      continue;
    }
    {
      std::lock_guard<std::mutex> lk(dp.m_lock);
      dp.m_dwMsgProcessed++;
    }
    // The stop message is ours alone: it is the only one without a node.
    if (msg->event == NEX_QUIT && msg->dstnode == 0) {
      NexFreeMem(msg);
      break;
    }
    if (NexIsShuttingDown()) {
      NexFreeMem(msg);
      continue;
    }
    SendOne(dp, msg);
  }
  {
    std::lock_guard<std::mutex> lk(dp.m_lock);
    int wr = dp.m_nMailWrite;
    dp.m_nMailWrite = -1;
    dp.m_nMailRead = -1;
    DrainMailbox(rd);
    NexCloseMailbox(rd, wr);
  }
  NexTaskListDel(self);
  return nullptr;
}

}  // namespace

CDispatchPool& NexDispatchPool() {
  static CDispatchPool* pool = new CDispatchPool;
  return *pool;
}

u32 CDispatchPool::WaitingLocked() const {
  if (m_dwMsgIncome >= m_dwMsgProcessed) return m_dwMsgIncome - m_dwMsgProcessed;
  return 0xFFFFFFFFu - m_dwMsgProcessed + m_dwMsgIncome;
}

u32 CDispatchPool::NodeMsgPost(u32 node, CMessage* msg) {
  if (msg == nullptr) return 1;
  CNodePool& np = NexNodePool();
  if (np.ValidId(node)) np.Node(node).dwMsgSend++;
  bool ok = false;
  {
    std::lock_guard<std::mutex> lk(m_lock);
    // The capacity is kept by count, whatever the pipe would hold.
    if (m_nMailWrite >= 0 && WaitingLocked() < m_dwMaxMsgWaiting) {
      m_dwLastNode = node;
      m_dwMsgIncome++;
      if (NexSndMsg(m_nMailWrite, &msg, sizeof(msg))) {
        ok = true;
        u32 w = WaitingLocked();
        if (w > m_dwMsgWaitingTop) m_dwMsgWaitingTop = w;
      } else {
        m_dwMsgIncome--;
      }
    }
  }
  if (!ok) {
    NexFreeMem(msg);
    NexNodeLevelLog(1, "Nex: send message failed in CDispatchPool::NodeMsgPost().\n");
    return 1;
  }
  return 0;
}

bool CDispatchPool::Init() {
  if (m_bRunning.load()) return true;
  u32 cap = NexNodePool().MaxDispatch();
  if (cap == 0) cap = NEX_DISPATCH_NUM_DEFAULT;
  int rd = -1, wr = -1;
  if (!NexCreateMailbox("NexDispatchMailBox", cap, sizeof(CMessage*), &rd, &wr)) return false;
  {
    std::lock_guard<std::mutex> lk(m_lock);
    m_nMailRead = rd;
    m_nMailWrite = wr;
    m_dwMaxMsgWaiting = cap;
    m_dwMsgIncome = 0;
    m_dwMsgProcessed = 0;
    m_dwMsgWaitingTop = 0;
    m_dwLastNode = 0;
  }
  m_task = NexTaskCreate(DispatchTaskEntry, "NexDispatchTask", 50, 409600, this, NEX_TASK_JOINABLE,
                         nullptr);
  if (m_task == 0) {
    std::lock_guard<std::mutex> lk(m_lock);
    NexCloseMailbox(rd, wr);
    m_nMailRead = m_nMailWrite = -1;
    return false;
  }
  m_bRunning.store(true);
  return true;
}

void CDispatchPool::Quit() {
  if (!m_bRunning.load()) return;
  bool posted = false;
  CMessage* quit = static_cast<CMessage*>(NexAllocMem(NEX_MSGHEAD_LEN));
  if (quit != nullptr) {
    memset(quit, 0, NEX_MSGHEAD_LEN);
    quit->event = NEX_QUIT;
    std::lock_guard<std::mutex> lk(m_lock);
    // Not counted against the capacity: the stop must always get through.
    if (m_nMailWrite >= 0 && NexSndMsg(m_nMailWrite, &quit, sizeof(quit))) {
      m_dwMsgIncome++;
      posted = true;
    }
  }
  if (!posted) {
    NexFreeMem(quit);
    NexNodeStdout("Nex: send message to mailbox failed in NexQuit().\n");
  }
  if (!posted || !NexTaskJoin(m_task, 5000)) {
    // Last resort: the task did not end on request.
    NexTaskTerminate(m_task);
    std::lock_guard<std::mutex> lk(m_lock);
    if (m_nMailRead >= 0) {
      DrainMailbox(m_nMailRead);
      NexCloseMailbox(m_nMailRead, m_nMailWrite);
      m_nMailRead = m_nMailWrite = -1;
    }
  }
  m_task = 0;
  m_bRunning.store(false);
}

BOOL32 NexDispatchSysInit() { return NexDispatchPool().Init() ? TRUE : FALSE; }
void NexDispatchSysQuit() { NexDispatchPool().Quit(); }

u32 NexNodeMsgPost(CMessage* pMsg) {
  if (pMsg == nullptr) return 1;
  u32 node = pMsg->dstnode;
  if (!NexNodePool().ValidId(node)) {
    NexFreeMem(pMsg);
    return 1;
  }
  return NexDispatchPool().NodeMsgPost(node, pMsg);
}

u32 NexGloFailDispNodeGet() { return NexDispatchPool().m_dwGloFailDispNode.load(); }

u32 NexDispatchMsgIncomeGet() {
  CDispatchPool& dp = NexDispatchPool();
  std::lock_guard<std::mutex> lk(dp.m_lock);
  return dp.m_dwMsgIncome;
}
u32 NexDispatchMsgProcessedGet() {
  CDispatchPool& dp = NexDispatchPool();
  std::lock_guard<std::mutex> lk(dp.m_lock);
  return dp.m_dwMsgProcessed;
}
u32 NexDispatchMsgWaitingTopGet() {
  CDispatchPool& dp = NexDispatchPool();
  std::lock_guard<std::mutex> lk(dp.m_lock);
  return dp.m_dwMsgWaitingTop;
}
void NexDispatchMsgProcessedInc() {
  CDispatchPool& dp = NexDispatchPool();
  std::lock_guard<std::mutex> lk(dp.m_lock);
  dp.m_dwMsgProcessed++;
}

// ---- Sending -------------------------------------------------------------------

BOOL32 NexSockSendMsg(int nSock, const TNexIoVec* ptVec, u32 dwVecNum, u32 dwTotal,
                      u32 dwStartTick, u32 dwNode) {
  if (nSock < 0 || ptVec == nullptr) return FALSE;
  if (dwVecNum == 0) return TRUE;
  if (dwVecNum > 10) return FALSE;
  iovec iov[10];
  u32 sum = 0;
  for (u32 i = 0; i < dwVecNum; i++) {
    iov[i].iov_base = const_cast<void*>(ptVec[i].pBuf);
    iov[i].iov_len = ptVec[i].dwLen;
    sum += ptVec[i].dwLen;
  }
  if (sum < dwTotal) dwTotal = sum;
  u32 first = 0;
  u32 left = dwTotal;
  int failures = 0;
  while (left > 0) {
    errno = 0;
    msghdr mh;
    memset(&mh, 0, sizeof(mh));
    mh.msg_iov = iov + first;
    mh.msg_iovlen = dwVecNum - first;
    ssize_t r = sendmsg(nSock, &mh, MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (++failures >= 3) break;
      continue;
    }
    u32 sent = static_cast<u32>(r);
    if (sent < left) {
      int e = errno;
      NexNodeStdout(
          "[NexSockSendMsg]need_send:%u, cur_need_send:%u, total_send:%d, ret:%d, retry:%d, "
          "error(%d|%s)\n",
          dwTotal, left, static_cast<int>(dwTotal - left + sent), static_cast<int>(r), failures, e,
          e == 0 ? "NONE" : strerror(e));
    }
    left -= sent;
    // Restart inside the first entry that is not yet out.
    while (sent > 0 && first < dwVecNum) {
      if (sent >= iov[first].iov_len) {
        sent -= static_cast<u32>(iov[first].iov_len);
        first++;
      } else {
        iov[first].iov_base = static_cast<u8*>(iov[first].iov_base) + sent;
        iov[first].iov_len -= sent;
        sent = 0;
      }
    }
  }
  if (left == 0) return TRUE;
  u32 now = NexTickGet();
  if (now - dwStartTick > NexMsToTick(5000)) {
    NexNodeLevelLog(1, "Nex: NexSockSend node(%d) send TimeOut, PackLen %d. currtick:%u err%d\n",
                    static_cast<int>(dwNode), static_cast<int>(dwTotal), now, errno);
  }
  return FALSE;
}

BOOL32 NexSockSendBuf(int nSock, const void* pBuf, u32 dwLen, u32 dwStartTick, u32 dwNode) {
  if (pBuf == nullptr) return FALSE;
  TNexIoVec v{pBuf, dwLen};
  return NexSockSendMsg(nSock, &v, 1, dwLen, dwStartTick, dwNode);
}

BOOL32 NexSockRecvBuf(int nSock, void* pBuf, u32 dwSize, u32* pdwRcvLen) {
  u32 got = 0;
  BOOL32 ok = NexSockRecv(nSock, pBuf, dwSize, &got);
  if (pdwRcvLen) *pdwRcvLen = got;
  if (!ok) NexNodeLevelLog(1, "Nex: sock receive error, errno %d\n", errno);
  return ok;
}

// ---- Header helpers ----------------------------------------------------------------

BOOL32 NexMsgWireHdrBuild(const CMessage* pMsg, TNexWireHdr* ptHdr) {
  if (pMsg == nullptr || ptHdr == nullptr) return FALSE;
  ptHdr->dwLen = nexwire::kHdrLen;
  nexwire::EncodeHdr(*pMsg, ptHdr->abyHdr);
  return TRUE;
}

static void HdrSwap(CMessage* m, bool toNet) {
  auto c32 = [toNet](u32 v) { return toNet ? htonl(v) : ntohl(v); };
  auto c16 = [toNet](u16 v) { return toNet ? htons(v) : ntohs(v); };
  m->srcnode = c32(m->srcnode);
  m->dstnode = c32(m->dstnode);
  m->dstid = c32(m->dstid);
  m->srcid = c32(m->srcid);
  m->type = c16(m->type);
  m->event = c16(m->event);
  m->length = c16(m->length);
  m->outlen = c16(m->outlen);
  m->reserved = c16(m->reserved);
}

void NexMsgHdrHton(CMessage* pMsg) {
  if (pMsg) HdrSwap(pMsg, true);
}
void NexMsgHdrNtoh(CMessage* pMsg) {
  if (pMsg) HdrSwap(pMsg, false);
}

BOOL32 NexByteBufAppend(TNexByteBuf* ptBuf, const void* pData, u32 dwLen) {
  if (ptBuf == nullptr || (pData == nullptr && dwLen != 0)) return FALSE;
  if (ptBuf->dwPos > NEX_BYTEBUF_SIZE || dwLen > NEX_BYTEBUF_SIZE - ptBuf->dwPos) return FALSE;
  if (dwLen) memcpy(ptBuf->abyData + ptBuf->dwPos, pData, dwLen);
  ptBuf->dwPos += dwLen;
  return TRUE;
}

BOOL32 NexByteBufRead(TNexByteBuf* ptBuf, void* pOut, u32 dwLen) {
  if (ptBuf == nullptr || (pOut == nullptr && dwLen != 0)) return FALSE;
  if (ptBuf->dwPos > NEX_BYTEBUF_SIZE || dwLen > NEX_BYTEBUF_SIZE - ptBuf->dwPos) return FALSE;
  if (dwLen) memcpy(pOut, ptBuf->abyData + ptBuf->dwPos, dwLen);
  ptBuf->dwPos += dwLen;
  return TRUE;
}

int NexAppMailRcvHandleGet(u16 wAppId) {
  CApp* app = NexAppLookup(wAppId);
  if (app == nullptr) return -1;
  int fd = app->m_nQueRcvHandle;
  NexAppRelease(app);
  return fd;
}
