// The post daemon: the only reader of node sockets and the only task that
// accepts. It waits (poll) on the listen sockets, every node socket and the
// internal wake-up socket, reassembles messages and queues them to their apps.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "nex/nexapp.h"
#include "nex/nexinit.h"
#include "nex/nexlog.h"
#include "nex/nexmem.h"
#include "nex/nexmsg.h"
#include "nex/nexvos.h"
#include "nexpost/nexpostint.h"
#include "nexpost/nexwire.h"

namespace {

constexpr u16 kWakeListenFirst = 20010;
constexpr u16 kWakeListenLast = 20199;
constexpr u16 kWakeClientFirst = 20210;
constexpr u16 kWakeClientLast = 20399;
constexpr int kWakeAcceptTries = 16;
constexpr u32 kDumpLen = 6000;

// Receive state of one node; touched by the daemon only.
struct TRcvState {
  u32 dwGen = 0;
  u8 byKind = 0;  // 0 nothing yet, 1 platform message, 2 raw frame
  u32 dwHdrLen = 0;
  u8 abyHdr[nexwire::kHdrLen] = {};
  CMessage* pMsg = nullptr;
  u32 dwBodyLen = 0;
  u32 dwBodyGot = 0;
  bool bDrop = false;
  bool bPlatformOnly = false;        // the message in progress carries one of the platform's own events
  bool bPlatformOnlyLogged = false;  // for this connection (kept across its messages)
};

std::vector<TRcvState>* g_rcv = nullptr;  // daemon task only
thread_local bool t_onDaemon = false;
std::mutex g_wakeLock;  // the wake-up send against closing the pair

void RcvReset(TRcvState& st) {
  if (st.pMsg != nullptr) NexFreeMem(st.pMsg);
  st.pMsg = nullptr;
  st.byKind = 0;
  st.dwHdrLen = 0;
  st.dwBodyLen = 0;
  st.dwBodyGot = 0;
  st.bDrop = false;
  st.bPlatformOnly = false;
}

void MsgDumpLog(const CMessage* msg) {
  char* buf = static_cast<char*>(NexAllocMem(kDumpLen));
  if (buf == nullptr) return;
  if (MsgDump2Buf(buf, static_cast<int>(kDumpLen), msg) > 0) NexNodePrint(1, 1, "%s", buf);
  NexFreeMem(buf);
}

// One receive call of one stage; false on error or peer close.
bool RecvStage(int sock, void* buf, u32 want, u32* got) {
  *got = 0;
  u32 t0 = NexTickGet();
  BOOL32 ok = NexSockRecv(sock, buf, want, got);
  NexStatMax(NexNodePool().m_dwMaxRecvTicks, NexTickGet() - t0);
  if (*got > want) *got = want;
  return ok != FALSE;
}

BOOL32 RecvFail(u32 node, TRcvState& st, const char* format, int err) {
  RcvReset(st);
  NexNodeLevelLog(1, format, static_cast<int>(node), NexGetNodeAddrStr(node), err);
  NexNodePool().DisconnectNode(node, NEX_DISC_BY_RECVFAIL);
  return FALSE;
}

const char kFailStart[] = "Nex: node %d (%s) recv msg fail, will be deleted. SockErr=%d\n";
const char kFailMsg[] = "Nex: node %d (%s) recv msg failed, will be deleted. SockErr=%d\n";

BOOL32 Deliver(u32 node, CMessage* msg, u16 app) {
  CApp* a = NexAppLookup(app);
  if (a == nullptr) {
    NexNodePrint(1, 1, "\nNex: node %d (%s) recv msg to unexist app%d\n", static_cast<int>(node),
                 NexGetNodeAddrStr(node), app);
    MsgDumpLog(msg);
    NexFreeMem(msg);
    return FALSE;
  }
  const u32 waiting = a->m_dwMsgIncome - a->m_dwMsgProcessed;
  if (waiting >= a->m_dwQueueLen) {
    a->m_dwMsgDropped++;
    NexAppRelease(a);
    NexFreeMem(msg);
    NexNodeLevelLog(1, "Nex: node%d (%s) recv msg to app%d dropped\n", static_cast<int>(node),
                    NexGetNodeAddrStr(node), app);
    return FALSE;
  }
  u32 t0 = NexTickGet();
  u32 rc = a->MsgEnqueueLocked(msg, FALSE);  // the queue limit was checked above
  NexAppRelease(a);
  NexStatMax(NexNodePool().m_dwMaxMailTicks, NexTickGet() - t0);
  if (rc != 0) {
    NexNodeLevelLog(1, "Nex: NodeMsgRcv, message from node%d (%s) send to app%d failed, discard it.\n",
                    static_cast<int>(node), NexGetNodeAddrStr(node), app);
    return FALSE;
  }
  return TRUE;
}

BOOL32 Complete(u32 node, TRcvState& st) {
  CMessage* msg = st.pMsg;
  const u8 kind = st.byKind;
  const bool drop = st.bDrop;
  const bool platformOnly = st.bPlatformOnly;
  st.pMsg = nullptr;
  RcvReset(st);
  CNodePool& p = NexNodePool();
  p.Node(node).dwMsgRecv++;
  u8* base = reinterpret_cast<u8*>(msg);
  if (kind == 1) {
    msg->content = msg->length ? base + NEX_MSGHEAD_LEN : nullptr;
    msg->dstalias = msg->dstaliaslen ? base + NEX_MSGHEAD_LEN + msg->length : nullptr;
  }
  if (NexRcvTrcIsOn()) {
    NexNodePrint(1, 1, "\nNex: message received from node %d\n", static_cast<int>(node));
    MsgDumpLog(msg);
  }
  if (drop) {
    p.m_dwBadFrames++;
    NexNodeLevelLog(1, "Nex: node %d (%s) sent a message of unknown type %d, dropped.\n",
                    static_cast<int>(node), NexGetNodeAddrStr(node), msg->type);
    NexFreeMem(msg);
    return FALSE;
  }
  if (platformOnly) {
    // Once per connection: a peer repeating it must not flood the log.
    p.m_dwBadFrames++;
    if (!st.bPlatformOnlyLogged) {
      st.bPlatformOnlyLogged = true;
      NexNodeLevelLog(1,
                      "Nex: node %d (%s), app %d ins %d, sent the platform's own event %d (type %d) to "
                      "app %d, dropped; later ones from this connection are dropped unlogged.\n",
                      static_cast<int>(node), NexGetNodeAddrStr(node), GETAPP(msg->srcid),
                      GETINS(msg->srcid), msg->event, msg->type, GETAPP(msg->dstid));
    }
    NexFreeMem(msg);
    return FALSE;
  }
  if (kind == 1 && msg->type == NEX_MSGTYPE_GSYNCACK) {
    // Never queued: it answers a NexSend of this process (checked there
    // against the node and the tag it waits for).
    NexGlobalReplyRecv(msg);
    NexFreeMem(msg);
    return TRUE;
  }
  u16 app = kind == 2 ? p.Node(node).wRawAppId.load() : GETAPP(msg->dstid);
  return Deliver(node, msg, app);
}

void AcceptOne(CNodePool& p, u32 idx, int lfd) {
  NexNodeAcceptCB cb = nullptr;
  NexNodeAcceptAddrCB cbAddr = nullptr;
  {
    std::lock_guard<std::mutex> lk(p.m_lock);
    TNexListenNode& l = p.m_atListen[idx];
    if (!l.dwInUse || l.nSock != lfd) return;
    cb = l.pfAccept;
    cbAddr = l.pfAcceptAddr;
  }
  TNexNetAddr peer;
  memset(&peer, 0, sizeof(peer));
  socklen_t len = sizeof(peer.tStorage);
  int fd = accept4(lfd, &peer.tSa, &len, SOCK_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    if (e == EAGAIN || e == EWOULDBLOCK || e == EINTR) return;
    NexNodeLevelLog(1, "Nex : PostDaemon accept sock connect fail, errno %d\n", e);
    // Out of descriptors: give the system a moment instead of spinning.
    if (e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM) NexDelay(100);
    return;
  }
  // A node takes any message for any app: on loopback only our own user's
  // processes may become one.
  u32 uid = 0;
  const EmNexPeerUser user = NexSockPeerUser(fd, &uid);
  if (user != emNexPeerOwnUser && user != emNexPeerNotLoopback) {
    char text[64] = {};
    NexAddrToStr(&peer, text, sizeof(text));
    if (user == emNexPeerOtherUser) {
      NexNodeLevelLog(1, "Nex: connection from %s of another user (uid %u) refused.\n", text, uid);
    } else {
      NexNodeLevelLog(1, "Nex: connection from %s refused, the user of its peer is unknown.\n", text);
    }
    close(fd);
    return;
  }
  NexNodeSockOpts(fd, NEX_SOCKOPT_STYLE_ACCEPT);
  u32 node = 0;
  if (!p.RegNodeSock(fd, peer, NEX_NODE_ACCEPT_HB_PERIOD, NEX_NODE_ACCEPT_HB_MISS, 0, &node)) {
    NexNodeLevelLog(1, "Nex: node table full, accepted connection closed.\n");
    close(fd);
    return;
  }
  if (cb == nullptr && cbAddr == nullptr) return;
  u16 app = 0;
  int r;
  if (cb != nullptr) {
    u32 ip = NexAddrV4(peer);
    r = cb(node, &app, ip, NexAddrPort(peer));
  } else {
    r = cbAddr(node, &app, &p.m_atListen[idx], peer);
  }
  if (r == 0) {
    p.DisconnectNode(node, NEX_DISC_BY_APP);
    NexNodeLevelLog(1, "Nex:Close the node\n");
    return;
  }
  if (app >= 1 && app <= 4095) {
    std::lock_guard<std::mutex> lk(p.m_lock);
    if (p.Node(node).dwInUse.load()) p.Node(node).wRawAppId.store(app);
  } else {
    NexNodeLevelLog(1, "Nex:waid error \n");
  }
}

// Wake-up bytes carry nothing; whatever is there is read and dropped.
void DrainWake(CNodePool& p) {
  int fd = p.m_nWakeRecv.load();
  if (fd < 0) return;
  u8 buf[512];
  for (;;) {
    ssize_t r = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
    if (r > 0) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (r < 0 && errno == EINTR) continue;
    // Later wake-ups are lost; the daemon still wakes for real traffic.
    NexNodeLevelLog(1, "Nex: post daemon wake-up socket failed (%d), closed.\n",
                    r == 0 ? 0 : errno);
    std::lock_guard<std::mutex> wl(g_wakeLock);
    p.m_nWakeRecv.store(-1);
    close(fd);
    return;
  }
}

struct TPollTag {
  u8 kind;  // 0 listen, 1 node, 2 wake
  u32 id;
};

void DaemonExit(CNodePool& p) {
  for (u32 i = 1; i <= NEX_MAX_LISTEN_NODE; i++) {
    int s = -1;
    {
      std::lock_guard<std::mutex> lk(p.m_lock);
      if (p.m_atListen[i].dwInUse && p.m_atListen[i].nSock >= 0) s = p.m_atListen[i].nSock;
    }
    if (s >= 0) p.UnRegListenSock(s);
  }
  {
    std::lock_guard<std::mutex> lk(p.m_lock);
    for (u32 n = 1; n <= p.MaxNodes(); n++) {
      TNexNodeRec& r = p.Node(n);
      if (r.nSock >= 0) {
        shutdown(r.nSock, SHUT_RDWR);
        close(r.nSock);
        r.nSock = -1;
      }
      r.dwInUse.store(0);
      r.dwRecvEnable.store(0);
      r.dwNotifying = 0;
      r.byDiscNum = 0;
    }
  }
  if (g_rcv) {
    for (auto& st : *g_rcv) RcvReset(st);
  }
  p.m_bDaemonRunning.store(false);
  p.DrainCloseList();
}

void* PostDaemonEntry(void* param) {
  CNodePool& p = *static_cast<CNodePool*>(param);
  const TASKHANDLE self = NexTaskSelf();
  t_onDaemon = true;
  NexTaskListAdd(self, self, "NexPostDaemon");
  pthread_setname_np(pthread_self(), "NexPostDaemon");
  std::vector<TRcvState> rcv(p.MaxNodes() + 1);
  g_rcv = &rcv;
  std::vector<pollfd> fds;
  std::vector<TPollTag> tags;
  fds.reserve(p.MaxNodes() + NEX_MAX_LISTEN_NODE + 1);
  tags.reserve(fds.capacity());
  for (;;) {
    p.DrainCloseList();
    fds.clear();
    tags.clear();
    int rc;
    {
      std::unique_lock<std::mutex> dl(p.m_daemonLock);
      // Checked under the daemon lock: a stop request either sees the lock
      // free (and is seen here) or wakes the wait below.
      if (NexIsShuttingDown() || p.m_bDaemonStop.load()) break;
      {
        std::lock_guard<std::mutex> lk(p.m_lock);
        for (u32 i = 1; i <= NEX_MAX_LISTEN_NODE; i++) {
          const TNexListenNode& l = p.m_atListen[i];
          if (l.dwInUse && l.dwRecvEnable && l.nSock >= 0) {
            fds.push_back({l.nSock, POLLIN, 0});
            tags.push_back({0, i});
          }
        }
        int w = p.m_nWakeRecv.load();
        if (w >= 0) {
          fds.push_back({w, POLLIN, 0});
          tags.push_back({2, 0});
        }
        for (u32 n = 1; n <= p.MaxNodes(); n++) {
          const TNexNodeRec& r = p.Node(n);
          if (r.dwInUse.load() && r.dwRecvEnable.load() && r.nSock >= 0) {
            fds.push_back({r.nSock, POLLIN, 0});
            tags.push_back({1, n});
          }
        }
      }
      if (fds.empty()) {
        dl.unlock();
        NexDelay(100);
        continue;
      }
      // Without the wake-up socket only a bounded wait notices a stop.
      int timeout = p.m_nWakeRecv.load() >= 0 ? -1 : 200;
      rc = poll(fds.data(), fds.size(), timeout);
    }
    if (rc < 0) {
      if (errno != EINTR) NexDelay(100);
      continue;
    }
    if (rc == 0) continue;
    for (size_t i = 0; i < fds.size(); i++) {
      const short ev = fds[i].revents;
      if (ev == 0 || (ev & POLLNVAL)) continue;
      const TPollTag& t = tags[i];
      if (t.kind == 0) {
        AcceptOne(p, t.id, fds[i].fd);
      } else if (t.kind == 1) {
        if (NodeMsgRcv(fds[i].fd, t.id)) p.Node(t.id).dwAlive.store(1);
      } else {
        DrainWake(p);
      }
    }
  }
  DaemonExit(p);
  g_rcv = nullptr;
  NexTaskListDel(self);
  return nullptr;
}

void CloseAbortive(int fd) {
  if (fd < 0) return;
  // No TIME_WAIT left on the fixed port ranges of the pair.
  linger lg{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg));
  close(fd);
}

}  // namespace

bool NexOnDaemonTask() { return t_onDaemon; }

BOOL32 NodeMsgRcv(int sock, u32 node) {
  CNodePool& p = NexNodePool();
  if (!p.ValidId(node) || g_rcv == nullptr || !t_onDaemon) return FALSE;
  u32 gen = 0;
  bool live;
  {
    std::lock_guard<std::mutex> lk(p.m_lock);
    TNexNodeRec& r = p.Node(node);
    live = r.dwInUse.load() && r.nSock == sock;
    gen = r.dwGen;
  }
  if (!live) {
    NexNodeLevelLog(255, "Nex: Node %d (%s) not exist but message received.\n",
                    static_cast<int>(node), NexGetNodeAddrStr(node));
    NexGloFailPostAppInc();
    return FALSE;
  }
  TRcvState& st = (*g_rcv)[node];
  if (st.dwGen != gen) {
    // The id was given to a new connection: nothing of the old one survives.
    RcvReset(st);
    st.dwGen = gen;
    st.bPlatformOnlyLogged = false;
  }
  u32 got = 0;
  if (st.byKind == 0) {
    if (!RecvStage(sock, st.abyHdr + st.dwHdrLen, nexwire::kRawHdrLen - st.dwHdrLen, &got))
      return RecvFail(node, st, kFailStart, errno);
    st.dwHdrLen += got;
    if (st.dwHdrLen < nexwire::kRawHdrLen) return TRUE;
    if (!nexwire::IsRawMagic(st.abyHdr)) {
      st.byKind = 1;
      return TRUE;
    }
    st.byKind = 2;
    const u32 len = nexwire::RawBodyLen(st.abyHdr);
    const u32 limit = p.m_dwRawFrameMax.load();
    if (len > limit) {
      p.m_dwBadFrames++;
      RcvReset(st);
      NexNodeLevelLog(1, "Nex: node %d (%s) raw frame of %u bytes above the limit %u, will be deleted.\n",
                      static_cast<int>(node), NexGetNodeAddrStr(node), len, limit);
      p.DisconnectNode(node, NEX_DISC_BY_RECVFAIL);
      return FALSE;
    }
    CMessage* msg = static_cast<CMessage*>(NexAllocMem(NEX_MSGHEAD_LEN + len));
    if (msg == nullptr) {
      // The stream cannot be resynchronised without the body: drop the node.
      RcvReset(st);
      NexNodeLevelLog(1, "Nex: Node %d (%s) alloc memory failed.\n", static_cast<int>(node),
                      NexGetNodeAddrStr(node));
      p.DisconnectNode(node, NEX_DISC_BY_RECVFAIL);
      return FALSE;
    }
    memset(msg, 0, NEX_MSGHEAD_LEN);
    msg->type = NEX_MSGTYPE_RAW;
    msg->srcnode = len;
    msg->dstnode = node;
    msg->content = len ? reinterpret_cast<u8*>(msg) + NEX_MSGHEAD_LEN : nullptr;
    st.pMsg = msg;
    st.dwBodyLen = len;
    st.dwBodyGot = 0;
    if (len == 0) return Complete(node, st);
    return TRUE;
  }
  if (st.byKind == 1 && st.pMsg == nullptr) {
    if (!RecvStage(sock, st.abyHdr + st.dwHdrLen, nexwire::kHdrLen - st.dwHdrLen, &got))
      return RecvFail(node, st, kFailMsg, errno);
    st.dwHdrLen += got;
    if (st.dwHdrLen < nexwire::kHdrLen) return TRUE;
    CMessage hdr;
    nexwire::DecodeHdr(st.abyHdr, node, &hdr);
    const u32 total = static_cast<u32>(hdr.length) + hdr.dstaliaslen;
    st.bDrop = !nexwire::HdrTypeAcceptable(hdr.type);
    st.bPlatformOnly = nexwire::IsPlatformOnly(hdr.type, hdr.event);
    CMessage* msg = static_cast<CMessage*>(NexAllocMem(NEX_MSGHEAD_LEN + total));
    if (msg == nullptr) {
      RcvReset(st);
      NexNodeLevelLog(1, "Nex: Node %d (%s) alloc memory failed.\n", static_cast<int>(node),
                      NexGetNodeAddrStr(node));
      p.DisconnectNode(node, NEX_DISC_BY_RECVFAIL);
      return FALSE;
    }
    memcpy(msg, &hdr, sizeof(hdr));
    st.pMsg = msg;
    st.dwBodyLen = total;
    st.dwBodyGot = 0;
    if (total == 0) return Complete(node, st);
    return TRUE;
  }
  u8* dst = reinterpret_cast<u8*>(st.pMsg) + NEX_MSGHEAD_LEN + st.dwBodyGot;
  if (!RecvStage(sock, dst, st.dwBodyLen - st.dwBodyGot, &got))
    return RecvFail(node, st, st.byKind == 2 ? kFailStart : kFailMsg, errno);
  st.dwBodyGot += got;
  if (st.dwBodyGot < st.dwBodyLen) return TRUE;
  return Complete(node, st);
}

BOOL32 NexWakeupPairCreate() {
  CNodePool& p = NexNodePool();
  if (p.m_nWakeSend.load() >= 0 && p.m_nWakeRecv.load() >= 0) return TRUE;
  u32 clientPort = kWakeClientFirst;
  for (u32 lp = kWakeListenFirst; lp <= kWakeListenLast; lp++) {
    int lfd = CreateTcpNodeNoRegist(TRUE, 0, NexAddrMakeV4(htonl(INADDR_LOOPBACK),
                                                           static_cast<u16>(lp)));
    if (lfd < 0) continue;
    NexNodeLevelLog(1, "internal listen sock %d\n", lfd);
    int cfd = -1;
    for (; clientPort <= kWakeClientLast; clientPort++) {
      cfd = NexSockOpen(AF_INET);
      if (cfd < 0) break;
      NexSockReuseAddr(cfd);
      TNexNetAddr ca = NexAddrMakeV4(htonl(INADDR_LOOPBACK), static_cast<u16>(clientPort));
      if (NexSockBind(cfd, ca)) break;
      close(cfd);
      cfd = -1;
    }
    if (cfd < 0) {
      close(lfd);
      NexNodeLevelLog(1, "Nex: initial fail\n");
      NexNodeLevelLog(1, "Nex: bind internal client sock fail\n");
      return FALSE;
    }
    NexNodeLevelLog(1, "internal client sock %d bind to port %d\n", cfd, static_cast<int>(clientPort));
    TNexNetAddr la = NexAddrMakeV4(htonl(INADDR_LOOPBACK), static_cast<u16>(lp));
    int rc = NexSockConnect(cfd, la);
    if (rc != 0) {
      int e = errno;
      close(cfd);
      close(lfd);
      if (e == EADDRINUSE || e == EADDRNOTAVAIL) {
        NexNodeStdout("\nconnect fail try again\n");
        clientPort++;
        continue;
      }
      NexNodeLevelLog(1, "Nex: connect to internal error\n");
      NexNodeLevelLog(1, "Nex: initial fail\n");
      NexNodeStdout("\nNex: connect to internal error:%d\n", e);
      return FALSE;
    }
    // Another process may connect to the listener first: only our own
    // client end is kept (our connect completed, so it is queued).
    int afd = -1;
    for (int tries = 0; afd < 0 && tries < kWakeAcceptTries; tries++) {
      do {
        afd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
      } while (afd < 0 && errno == EINTR);
      if (afd < 0) break;
      TNexNetAddr from{};
      socklen_t flen = sizeof(from.tStorage);
      if (getpeername(afd, &from.tSa, &flen) != 0 || from.tSa.sa_family != AF_INET ||
          ntohs(from.tV4.sin_port) != clientPort) {
        NexNodeLevelLog(1, "Nex: a stranger's connection to the internal listener closed\n");
        close(afd);
        afd = -1;
      }
    }
    close(lfd);
    if (afd < 0) {
      close(cfd);
      NexNodeLevelLog(1, "Nex: connect to internal error\n");
      NexNodeLevelLog(1, "Nex: initial fail\n");
      return FALSE;
    }
    int fl = fcntl(afd, F_GETFL, 0);
    if (fl >= 0) fcntl(afd, F_SETFL, fl | O_NONBLOCK);
    p.m_nWakeSend.store(cfd);
    p.m_nWakeRecv.store(afd);
    return TRUE;
  }
  NexNodeLevelLog(1, "Nex: create internal listen sock fail\n");
  NexNodeLevelLog(1, "Nex: initial fail\n");
  NexNodeStdout("\ncreate internal listen socket fail\n");
  return FALSE;
}

BOOL32 NexPostDaemonStart() {
  CNodePool& p = NexNodePool();
  if (p.m_bDaemonRunning.load()) return TRUE;
  if (!p.Created()) return FALSE;
  p.m_bDaemonStop.store(false);
  p.m_bDaemonRunning.store(true);
  TASKHANDLE t = NexTaskCreate(PostDaemonEntry, "NexPostDaemon", 70, 819200, &p,
                               NEX_TASK_JOINABLE, nullptr);
  if (t == 0) {
    p.m_bDaemonRunning.store(false);
    NexNodeLevelLog(1, "Nex: create  PostDaemon task fail\n");
    NexNodeLevelLog(1, "Nex: initial fail\n");
    NexNodeStdout("\nNex: create  PostDaemon task fail\n");
    return FALSE;
  }
  p.m_daemonTask.store(t);
  return TRUE;
}

void NexPostDaemonStop() {
  CNodePool& p = NexNodePool();
  TASKHANDLE t = p.m_daemonTask.exchange(0);
  if (t != 0) {
    p.m_bDaemonStop.store(true);
    NexPostDaemonWake();
    if (!NexTaskJoin(t, 5000)) {
      // Last resort: the daemon did not end on request.
      NexTaskTerminate(t);
      p.m_bDaemonRunning.store(false);
      p.DrainCloseList();
    }
  }
  std::lock_guard<std::mutex> wl(g_wakeLock);
  CloseAbortive(p.m_nWakeSend.exchange(-1));
  CloseAbortive(p.m_nWakeRecv.exchange(-1));
}

void NexPostDaemonWake() {
  CNodePool& p = NexNodePool();
  if (!p.m_bDaemonRunning.load() || t_onDaemon) return;
  if (p.m_daemonLock.try_lock()) {
    // Not inside its wait: it rebuilds its set before waiting again.
    p.m_daemonLock.unlock();
    return;
  }
  static const u8 kZeros[nexwire::kHdrLen] = {};
  std::lock_guard<std::mutex> wl(g_wakeLock);
  int fd = p.m_nWakeSend.load();
  if (fd >= 0) send(fd, kZeros, sizeof(kZeros), MSG_NOSIGNAL | MSG_DONTWAIT);
}
