// The node pool: node and listen records, registration, disconnect and its
// notices and lookups.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "nex/nexapp.h"
#include "nex/nexmsg.h"
#include "core/nexcore.h"
#include "nexpost/nexpostint.h"

namespace {

const char kUnknownNode[] = "unknown nodeid";

}  // namespace

CNodePool& NexNodePool() {
  // Never destroyed: tasks that still run at exit must not see a dead pool.
  static CNodePool* pool = new CNodePool;
  return *pool;
}

void TNexNodeRec::Reset() {
  dwInUse.store(0, std::memory_order_release);
  dwNotifying = 0;
  dwRecvEnable.store(0);
  memset(&tPeerAddr, 0, sizeof(tPeerAddr));
  memset(achAddrStr, 0, sizeof(achAddrStr));
  nSock = -1;
  for (int i = 0; i < NEX_NODE_DISC_CB_MAX; i++) {
    awDiscApp[i] = 0;
    awDiscIns[i] = NEX_FREE_ALIAS_INS;
  }
  byDiscNum = 0;
  dwMsgRecv.store(0);
  dwMsgSend.store(0);
  wHbPeriod = 0;
  wHbTick = 0;
  dwHbCheckOn.store(1);
  dwAlive.store(0);
  byHbMissMax = 0;
  byHbMissCnt = 0;
  wRawAppId.store(0);
}

void TNexListenNode::Reset() {
  dwInUse = 0;
  dwRecvEnable = 0;
  memset(&tAddr, 0, sizeof(tAddr));
  memset(achAddrStr, 0, sizeof(achAddrStr));
  nSock = -1;
  dwV6Only = NEX_SOCKOPT_NOTSUPPORT;
  dwReuseAddr = NEX_SOCKOPT_NOTSUPPORT;
  dwExclusive = NEX_SOCKOPT_NOTSUPPORT;
  pfAccept = nullptr;
  pfAcceptAddr = nullptr;
  bDispatcher = false;
}

bool CNodePool::Create(u32 maxNodes, u32 maxDispatch) {
  if (maxNodes < 1 || maxNodes > NEX_NODE_NUM_MAX || maxDispatch < 1 ||
      maxDispatch > NEX_DISPATCH_NUM_MAX) {
    NexNodeLevelLog(1, "node mem alloc fail, node num[%d]\n", static_cast<int>(maxNodes));
    NexNodeStdout("node mem alloc fail, node num[%d]\n", static_cast<int>(maxNodes));
    return false;
  }
  std::lock_guard<std::mutex> lk(m_lock);
  const bool running = m_bDaemonRunning.load();
  // A stopped platform starts again with the counts it is given; the table
  // only grows, so that it stays where it is for a smaller count.
  if (m_ptNodes == nullptr || (!running && maxNodes > m_dwNodeRoom)) {
    TNexNodeRec* nodes = new (std::nothrow) TNexNodeRec[maxNodes + 1];
    if (nodes == nullptr) {
      NexNodeLevelLog(1, "node mem alloc fail, node num[%d]\n", static_cast<int>(maxNodes));
      return false;
    }
    delete[] m_ptNodes;
    m_ptNodes = nodes;
    m_dwNodeRoom = maxNodes;
  }
  if (!running) {
    m_dwMaxNodes = maxNodes;
    m_dwMaxDispatch = maxDispatch;
    // A restarted platform starts from free records (the daemon closed the sockets).
    for (u32 i = 0; i <= m_dwMaxNodes; i++) {
      u32 gen = m_ptNodes[i].dwGen;
      m_ptNodes[i].Reset();
      m_ptNodes[i].dwGen = gen;
    }
    for (auto& l : m_atListen) l.Reset();
    m_dwLastNode = 0;
    m_dwLastListen = 0;
    // And with no disconnects counted, before the node manager's start.
    m_wDiscTotal = 0;
    for (auto& c : m_awDiscReason) c = 0;
  }
  return true;
}

namespace {

// Tells the node manager of a change once the pool lock, taken after it, is
// let go again.
class TellNodeMan {
 public:
  ~TellNodeMan() {
    if (changed) NexNodeManNodeChanged();
  }
  bool changed = false;
};

}  // namespace

bool CNodePool::RegNodeSock(int sock, const TNexNetAddr& peer, u16 hbPeriod, u8 hbMiss,
                            u16 rawApp, u32* outNode) {
  if (sock < 0 || outNode == nullptr || m_ptNodes == nullptr) return false;
  TellNodeMan tell;
  std::lock_guard<std::mutex> lk(m_lock);
  u32 next = (m_dwLastNode + 1) % (m_dwMaxNodes + 1);
  if (next == 0) next = 1;
  for (u32 tries = 0; tries < m_dwMaxNodes; tries++) {
    TNexNodeRec& r = m_ptNodes[next];
    if (r.dwInUse.load(std::memory_order_relaxed) == 0 && r.dwNotifying == 0) {
      r.dwNotifying = 0;
      r.tPeerAddr = peer;
      NexAddrToStr(&peer, r.achAddrStr, sizeof(r.achAddrStr));
      r.nSock = sock;
      r.dwGen++;
      r.dwMsgRecv.store(0);
      r.dwMsgSend.store(0);
      // Nodes that carry raw frames talk to foreign peers: never pinged.
      r.wHbPeriod = rawApp == 0 ? hbPeriod : 0;
      r.wRawAppId.store(rawApp);
      r.wHbTick = 0;
      r.byHbMissMax = hbMiss;
      r.byHbMissCnt = 0;
      r.dwHbCheckOn.store(1);
      r.dwAlive.store(1);
      for (int i = 0; i < NEX_NODE_DISC_CB_MAX; i++) {
        r.awDiscApp[i] = 0;
        r.awDiscIns[i] = NEX_FREE_ALIAS_INS;
      }
      r.byDiscNum = 0;
      r.dwRecvEnable.store(1);
      r.dwInUse.store(1, std::memory_order_release);
      m_dwLastNode = next;
      *outNode = next;
      tell.changed = r.wHbPeriod != 0;
      return true;
    }
    if (tries + 1 < m_dwMaxNodes) {
      next = next % m_dwMaxNodes + 1;
    }
  }
  m_dwLastNode = next;
  return false;
}

static u32 ReadOptState(int sock, int level, int name) {
  int v = 0;
  socklen_t len = sizeof(v);
  if (getsockopt(sock, level, name, &v, &len) != 0) return NEX_SOCKOPT_NOTSUPPORT;
  return v ? NEX_SOCKOPT_ENABLE : NEX_SOCKOPT_DISABLE;
}

u32 CNodePool::RegListenSock(int sock, const TNexNetAddr& addr, NexNodeAcceptCB cb,
                             NexNodeAcceptAddrCB cbAddr) {
  std::lock_guard<std::mutex> lk(m_lock);
  u32 idx = m_dwLastListen;
  for (int tries = 0; tries < NEX_MAX_LISTEN_NODE; tries++) {
    idx = idx % NEX_MAX_LISTEN_NODE + 1;
    TNexListenNode& l = m_atListen[idx];
    if (l.dwInUse) continue;
    l.Reset();
    l.dwInUse = 1;
    l.dwRecvEnable = 1;
    l.nSock = sock;
    l.tAddr = addr;
    NexAddrToStr(&addr, l.achAddrStr, sizeof(l.achAddrStr));
    l.pfAccept = cb;
    l.pfAcceptAddr = cbAddr;
    l.bDispatcher = cb != nullptr || cbAddr != nullptr;
    if (NexAddrFamily(addr) == AF_INET6) {
      l.dwV6Only = ReadOptState(sock, IPPROTO_IPV6, IPV6_V6ONLY);
      if (l.dwV6Only == NEX_SOCKOPT_NOTSUPPORT)
        NexNodeLevelLog(1, "[nex]getsockopt(IPPROTO_IPV6, IPV6_V6ONLY)failed");
      else
        NexNodeLevelLog(1, "[nex]getsockopt(IPPROTO_IPV6, IPV6_V6ONLY)succ(%d)\n",
                        static_cast<int>(l.dwV6Only));
    }
    l.dwReuseAddr = ReadOptState(sock, SOL_SOCKET, SO_REUSEADDR);
    if (l.dwReuseAddr == NEX_SOCKOPT_NOTSUPPORT)
      NexNodeLevelLog(1, "[nex]getsockopt(SOL_SOCKET, SO_REUSEADDR)failed");
    else
      NexNodeLevelLog(1, "[nex]getsockopt(SOL_SOCKET, SO_REUSEADDR)succ(%d)\n",
                      static_cast<int>(l.dwReuseAddr));
    l.dwExclusive = NEX_SOCKOPT_NOTSUPPORT;
    m_dwLastListen = idx;
    return idx;
  }
  return 0;
}

BOOL32 CNodePool::UnRegListenIndex(u32 index) {
  if (index < 1 || index > NEX_MAX_LISTEN_NODE) return FALSE;
  int sock;
  {
    std::lock_guard<std::mutex> lk(m_lock);
    TNexListenNode& l = m_atListen[index];
    if (!l.dwInUse) return FALSE;
    NexNodeLevelLog(1, "[NEX] CNodePool::UnRegListenSock close listen node %d .\n",
                    static_cast<int>(index));
    sock = l.nSock;
    l.Reset();
  }
  CloseSock(sock, true);
  NexPostDaemonWake();
  return TRUE;
}

BOOL32 CNodePool::UnRegListenSock(int sock) {
  if (sock < 0) return FALSE;
  {
    std::lock_guard<std::mutex> lk(m_lock);
    u32 idx = 0;
    for (u32 i = 1; i <= NEX_MAX_LISTEN_NODE; i++) {
      if (m_atListen[i].dwInUse && m_atListen[i].nSock == sock) {
        idx = i;
        break;
      }
    }
    if (idx == 0) return FALSE;
    NexNodeLevelLog(1, "[NEX] CNodePool::UnRegListenSock close socket fd %d .\n", sock);
    m_atListen[idx].Reset();
  }
  CloseSock(sock, true);
  NexPostDaemonWake();
  return TRUE;
}

void CNodePool::CloseSock(int sock, bool wait) {
  if (sock < 0) return;
  // Ends a blocked send or receive on the socket at once.
  shutdown(sock, SHUT_RDWR);
  if (!m_bDaemonRunning.load() || NexOnDaemonTask()) {
    close(sock);
    return;
  }
  u64 seq;
  {
    std::lock_guard<std::mutex> lk(m_closeLock);
    m_closeList.push_back(sock);
    seq = ++m_qwCloseQueued;
  }
  if (!m_bDaemonRunning.load()) {
    DrainCloseList();  // the daemon ended meanwhile
    return;
  }
  NexPostDaemonWake();
  if (!wait) return;
  std::unique_lock<std::mutex> lk(m_closeLock);
  // Bounded: a daemon stuck elsewhere leaves the socket to its next round.
  for (int i = 0; i < 200 && m_qwCloseDone < seq; i++) {
    m_closeCv.wait_for(lk, std::chrono::milliseconds(10));
  }
}

void CNodePool::DrainCloseList() {
  std::vector<int> socks;
  u64 seq;
  {
    std::lock_guard<std::mutex> lk(m_closeLock);
    socks.swap(m_closeList);
    seq = m_qwCloseQueued;
  }
  for (int s : socks) close(s);
  {
    std::lock_guard<std::mutex> lk(m_closeLock);
    if (seq > m_qwCloseDone) m_qwCloseDone = seq;
  }
  m_closeCv.notify_all();
}

BOOL32 CNodePool::DisconnectNode(u32 node, u32 reason) {
  if (!ValidId(node)) return FALSE;
  std::unique_lock<std::mutex> lk(m_lock);
  TNexNodeRec& r = m_ptNodes[node];
  // A disconnect already posting its notices finishes the job.
  if (!r.dwInUse.load() || r.dwNotifying) return FALSE;
  if (r.byDiscNum > 0) {
    r.dwNotifying = 1;
    u16 apps[NEX_NODE_DISC_CB_MAX];
    u16 inss[NEX_NODE_DISC_CB_MAX];
    u8 num = r.byDiscNum;
    memcpy(apps, r.awDiscApp, sizeof(apps));
    memcpy(inss, r.awDiscIns, sizeof(inss));
    lk.unlock();
    for (u8 i = 0; i < num; i++) {
      u32 content = node;
      NexPost(MAKEIID(apps[i], inss[i]), NEX_DISCONNECT, &content, sizeof(content), 0, 0, 0,
              2000);
      NexNodeLevelLog(1, "Nex: post NEX_DISCONNECT message to apps: %d,%d for node: %d\n", apps[i],
                      inss[i], static_cast<int>(node));
    }
    lk.lock();
    r.dwNotifying = 0;
  }
  int sock = r.nSock;
  r.nSock = -1;
  m_wDiscTotal++;
  if (reason >= 1 && reason <= 4) m_awDiscReason[reason]++;
  NexNodeLevelLog(1, "[nex]: node(%u) discon.reason is %u.\n", node, reason);
  r.dwInUse.store(0, std::memory_order_release);
  r.dwRecvEnable.store(0);
  for (int i = 0; i < NEX_NODE_DISC_CB_MAX; i++) {
    r.awDiscApp[i] = 0;
    r.awDiscIns[i] = NEX_FREE_ALIAS_INS;
  }
  r.byDiscNum = 0;
  r.dwAlive.store(0);
  lk.unlock();
  CloseSock(sock, false);
  NexPostDaemonWake();
  return TRUE;
}

void CNodePool::ClearDiscStats() {
  std::lock_guard<std::mutex> lk(m_lock);
  m_wDiscTotal = 0;
  for (auto& c : m_awDiscReason) c = 0;
}

// ---- Public node operations -------------------------------------------------

BOOL32 NexNodePoolCreate(u32 dwMaxNodes, u32 dwMaxDispatch) {
  // From now on the core hands messages for other nodes to this layer.
  static const TNexNodeSender kSender = {&NexNodeMaxGet,     &NexNodeIsUsed,      &NexNodeMsgPost,
                                         &NexNodeAddrText,   &NexNodeRawAppGet,   &NexGloFailDispNodeGet};
  NexCoreNodeSenderSet(&kSender);
  return NexNodePool().Create(dwMaxNodes, dwMaxDispatch) ? TRUE : FALSE;
}

u32 NexNodeMaxGet() { return NexNodePool().MaxNodes(); }

BOOL32 NexNodeIsUsed(u32 dwNode) {
  CNodePool& p = NexNodePool();
  return p.ValidId(dwNode) && p.Node(dwNode).dwInUse.load(std::memory_order_acquire) ? TRUE
                                                                                      : FALSE;
}

BOOL32 NexIsNodeValid(u32 dwNode) { return NexNodeIsUsed(dwNode); }

const char* NexGetNodeAddrStr(u32 dwNode) {
  CNodePool& p = NexNodePool();
  if (!p.ValidId(dwNode)) return kUnknownNode;
  return p.Node(dwNode).achAddrStr;
}

const char* NexNodeAddrText(u32 dwNode, char* pchBuf, u32 dwSize) {
  if (pchBuf == nullptr || dwSize == 0) return pchBuf;
  CNodePool& p = NexNodePool();
  if (!p.ValidId(dwNode)) {
    snprintf(pchBuf, dwSize, "%s", kUnknownNode);
    return pchBuf;
  }
  std::lock_guard<std::mutex> lk(p.m_lock);
  snprintf(pchBuf, dwSize, "%s", p.Node(dwNode).achAddrStr);
  return pchBuf;
}

BOOL32 NexDisconnectTcpNode(u32 dwNode) {
  CNodePool& p = NexNodePool();
  if (!p.ValidId(dwNode) || !p.Node(dwNode).dwInUse.load()) return FALSE;
  char text[NEX_NODE_ADDRSTR_LEN];
  NexNodeAddrText(dwNode, text, sizeof(text));
  NexNodeLevelLog(1, "Nex: node%d (%s) disconnected by app.\n", static_cast<int>(dwNode), text);
  return p.DisconnectNode(dwNode, NEX_DISC_BY_APP);
}

BOOL32 NexDisconnectAllTcpNode() {
  CNodePool& p = NexNodePool();
  if (!p.Created()) return TRUE;
  BOOL32 ok = TRUE;
  for (u32 i = 1; i <= NEX_MAX_LISTEN_NODE; i++) {
    int sock = -1;
    char text[NEX_NODE_ADDRSTR_LEN] = {};
    {
      std::lock_guard<std::mutex> lk(p.m_lock);
      if (!p.m_atListen[i].dwInUse) continue;
      sock = p.m_atListen[i].nSock;
      memcpy(text, p.m_atListen[i].achAddrStr, sizeof(text));
    }
    if (!p.UnRegListenSock(sock)) {
      NexNodeLevelLog(1, "[NEX] NexDisconnectAllTcpNode unreg index(%d) (%s) failed!\n",
                      static_cast<int>(i), text);
      ok = FALSE;
    }
  }
  for (u32 n = 1; n <= p.MaxNodes(); n++) {
    if (!p.Node(n).dwInUse.load()) continue;
    if (!p.DisconnectNode(n, NEX_DISC_BY_APP)) {
      NexNodeLevelLog(1, "Nex: node%d (%s) disconnect failed!\n", static_cast<int>(n),
                      NexGetNodeAddrStr(n));
      ok = FALSE;
    }
  }
  NexPostDaemonWake();
  return ok;
}

BOOL32 NexSetHBParam(u32 dwNode, u16 wHbPeriod, u8 byHbMiss) {
  CNodePool& p = NexNodePool();
  if (!p.ValidId(dwNode)) return FALSE;
  TellNodeMan tell;
  std::lock_guard<std::mutex> lk(p.m_lock);
  TNexNodeRec& r = p.Node(dwNode);
  if (!r.dwInUse.load()) return FALSE;
  tell.changed = wHbPeriod != 0;
  r.wHbPeriod = wHbPeriod;
  r.byHbMissMax = byHbMiss;
  r.wHbTick = 0;
  r.byHbMissCnt = 0;
  return TRUE;
}

static BOOL32 CheckSet(u32 dwNode, u32 value) {
  CNodePool& p = NexNodePool();
  if (!p.ValidId(dwNode)) {
    NexNodeLevelLog(1, "Nex: Node ID %d invalid.\n", static_cast<int>(dwNode));
    return FALSE;
  }
  TellNodeMan tell;
  std::lock_guard<std::mutex> lk(p.m_lock);
  TNexNodeRec& r = p.Node(dwNode);
  if (!r.dwInUse.load()) return FALSE;
  r.dwHbCheckOn.store(value);
  tell.changed = value != 0;
  return TRUE;
}

BOOL32 NexNodeCheckOn(u32 dwNode) { return CheckSet(dwNode, 1); }
BOOL32 NexNodeCheckOff(u32 dwNode) { return CheckSet(dwNode, 0); }

BOOL32 NexNodeCheckState(u32 dwNode) {
  CNodePool& p = NexNodePool();
  if (!p.ValidId(dwNode)) {
    NexNodeLevelLog(1, "Nex: Node ID %d invalid.\n", static_cast<int>(dwNode));
    return FALSE;
  }
  TNexNodeRec& r = p.Node(dwNode);
  if (!r.dwInUse.load()) return FALSE;
  return r.dwHbCheckOn.load() ? TRUE : FALSE;
}

BOOL32 NexNodeSetRawApp(u32 dwNode, u16 wAppId) {
  if (wAppId < 1 || wAppId > NEX_MAX_APP) return FALSE;
  CNodePool& p = NexNodePool();
  if (dwNode == 0) {
    p.m_wRawAppNode0.store(wAppId);
    return TRUE;
  }
  if (!p.ValidId(dwNode)) return FALSE;
  TellNodeMan tell;
  std::lock_guard<std::mutex> lk(p.m_lock);
  TNexNodeRec& r = p.Node(dwNode);
  if (!r.dwInUse.load()) return FALSE;
  r.wRawAppId.store(wAppId);
  tell.changed = wAppId == 0;
  return TRUE;
}

u16 NexNodeRawAppGet(u32 dwNode) {
  CNodePool& p = NexNodePool();
  if (dwNode == 0) return p.m_wRawAppNode0.load();
  if (!p.ValidId(dwNode)) return 0;
  return p.Node(dwNode).wRawAppId.load();
}

BOOL32 NexNodeRecvStop(u32 dwNode) {
  CNodePool& p = NexNodePool();
  if (!p.ValidId(dwNode)) return FALSE;
  p.Node(dwNode).dwRecvEnable.store(0);
  NexPostDaemonWake();
  return TRUE;
}

u32 NexGetNodeAddrInfo(u32 dwNode, TNexNetAddr* ptLocal, BOOL32 bLocal, TNexNetAddr* ptPeer,
                       BOOL32 bPeer) {
  CNodePool& p = NexNodePool();
  if (!p.ValidId(dwNode)) return 1;
  if (!bLocal && !bPeer) return 0;
  if ((bLocal && ptLocal == nullptr) || (bPeer && ptPeer == nullptr)) return 1;
  std::lock_guard<std::mutex> lk(p.m_lock);
  TNexNodeRec& r = p.Node(dwNode);
  if (!r.dwInUse.load() || r.nSock < 0) return 1;
  if (bLocal) {
    memset(ptLocal, 0, sizeof(*ptLocal));
    socklen_t len = sizeof(ptLocal->tStorage);
    if (getsockname(r.nSock, &ptLocal->tSa, &len) != 0) {
      NexNodeLevelLog(1, "[nex][NexGetNodeAddrInfo]node :%u getsockname error : %d\n", dwNode, -1);
      return 1;
    }
  }
  if (bPeer) {
    memset(ptPeer, 0, sizeof(*ptPeer));
    socklen_t len = sizeof(ptPeer->tStorage);
    if (getpeername(r.nSock, &ptPeer->tSa, &len) != 0) {
      NexNodeLevelLog(1, "[nex][NexGetNodeAddrInfo]node :%u getpeername error : %d\n", dwNode, -1);
      return 1;
    }
  }
  return 0;
}

u32 NexNodePeerAddrGet(u32 dwNode, TNexNetAddr* ptAddr) {
  return NexGetNodeAddrInfo(dwNode, nullptr, FALSE, ptAddr, TRUE);
}

u32 NexNodeLocalAddrGet(u32 dwNode, TNexNetAddr* ptAddr) {
  return NexGetNodeAddrInfo(dwNode, ptAddr, TRUE, nullptr, FALSE);
}

u32 NexNodePeerIpGet(u32 dwNode) {
  TNexNetAddr a;
  if (NexNodePeerAddrGet(dwNode, &a) != 0) return 0;
  return NexAddrV4(a);
}

u32 NexNodeLocalIpGet(u32 dwNode) {
  TNexNetAddr a;
  if (NexNodeLocalAddrGet(dwNode, &a) != 0) return 0;
  return NexAddrV4(a);
}

BOOL32 NexNodeIpPortGet(u32 dwNode, TNexNodeIpPort* ptInfo) {
  if (ptInfo == nullptr) return FALSE;
  TNexNetAddr local, peer;
  if (NexGetNodeAddrInfo(dwNode, &local, TRUE, &peer, TRUE) != 0) return FALSE;
  if (NexAddrFamily(local) != AF_INET || NexAddrFamily(peer) != AF_INET) return FALSE;
  ptInfo->dwLocalIp = NexAddrV4(local);
  ptInfo->dwPeerIp = NexAddrV4(peer);
  ptInfo->wLocalPort = NexAddrPort(local);
  ptInfo->wPeerPort = NexAddrPort(peer);
  return TRUE;
}

u32 NexNodeAddrGet(u32 dwNode, TNexNodeAddr* ptAddr) {
  if (ptAddr == nullptr) return 1;
  return NexGetNodeAddrInfo(dwNode, &ptAddr->tLocal, TRUE, &ptAddr->tPeer, TRUE);
}

// ---- Disconnect notices ------------------------------------------------------

static void PostDiscNow(u32 node, u16 app, u16 ins) {
  u32 content = node;
  NexPost(MAKEIID(app, ins), NEX_DISCONNECT, &content, sizeof(content), 0,
          MAKEIID(0, NEX_FREE_ALIAS_INS), 0, 2000);
}

static u32 DiscReg(u32 dwNode, u16 wAppId, u16 wInsId, bool only) {
  CNodePool& p = NexNodePool();
  if (!p.ValidId(dwNode) || wAppId < 1 || wAppId > NEX_MAX_APP) return 8;
  std::unique_lock<std::mutex> lk(p.m_lock);
  TNexNodeRec& r = p.Node(dwNode);
  if (!r.dwInUse.load() || r.dwNotifying) {
    lk.unlock();
    // A late registrant learns at once that no notice will come.
    PostDiscNow(dwNode, wAppId, wInsId);
    return 7;
  }
  if (only) {
    for (int i = 0; i < NEX_NODE_DISC_CB_MAX; i++) {
      r.awDiscApp[i] = 0;
      r.awDiscIns[i] = NEX_FREE_ALIAS_INS;
    }
    r.awDiscApp[0] = wAppId;
    r.awDiscIns[0] = wInsId;
    r.byDiscNum = 1;
    return 0;
  }
  if (r.byDiscNum >= NEX_NODE_DISC_CB_MAX - 1) {
    lk.unlock();
    NexNodeLevelLog(1, "Nex: Callback instance number has reached maximum.\n");
    return 1;
  }
  for (u8 i = 0; i < r.byDiscNum; i++) {
    if (r.awDiscApp[i] == wAppId && r.awDiscIns[i] == wInsId) {
      lk.unlock();
      NexNodeLevelLog(1, "Nex: curr inst(%d:%d) has already been registered.\n", wAppId, wInsId);
      return 1;
    }
  }
  r.awDiscApp[r.byDiscNum] = wAppId;
  r.awDiscIns[r.byDiscNum] = wInsId;
  r.byDiscNum++;
  return 0;
}

u32 NexNodeDiscCBRegQ(u32 dwNode, u16 wAppId, u16 wInsId) {
  return DiscReg(dwNode, wAppId, wInsId, false);
}

u32 NexNodeDiscCBReg(u32 dwNode, u16 wAppId, u16 wInsId) {
  return DiscReg(dwNode, wAppId, wInsId, true);
}

u32 NexNodeDiscCBUnReg(u32 dwNode, u16 wAppId, u16 wInsId) {
  CNodePool& p = NexNodePool();
  if (!p.ValidId(dwNode) || wAppId < 1 || wAppId > NEX_MAX_APP) return 8;
  std::lock_guard<std::mutex> lk(p.m_lock);
  TNexNodeRec& r = p.Node(dwNode);
  for (u8 i = 0; i < r.byDiscNum; i++) {
    if (r.awDiscApp[i] == wAppId && r.awDiscIns[i] == wInsId) {
      for (u8 j = i; j + 1 < r.byDiscNum; j++) {
        r.awDiscApp[j] = r.awDiscApp[j + 1];
        r.awDiscIns[j] = r.awDiscIns[j + 1];
      }
      r.byDiscNum--;
      r.awDiscApp[r.byDiscNum] = 0;
      r.awDiscIns[r.byDiscNum] = NEX_FREE_ALIAS_INS;
      return 0;
    }
  }
  return 1;
}

void* NexModuleRegister(const char* pchLibName) {
  (void)pchLibName;
  return nullptr;
}

// ---- Limits and statistics -------------------------------------------------------

void NexNodeRawFrameMaxSet(u32 dwBytes) {
  if (dwBytes == 0) dwBytes = NEX_RAW_FRAME_MAX_DEFAULT;
  // The frame and its 64-byte message header must fit one platform block.
  const u32 cap = 32u * 1024u * 1024u - NEX_MSGHEAD_LEN;
  if (dwBytes > cap) dwBytes = cap;
  NexNodePool().m_dwRawFrameMax.store(dwBytes);
}

u32 NexNodeRawFrameMaxGet() { return NexNodePool().m_dwRawFrameMax.load(); }

void NexNodeListenAnySet(BOOL32 bAllow) { NexNodePool().m_bListenAny.store(bAllow ? TRUE : FALSE); }
BOOL32 NexNodeListenAnyGet() { return NexNodePool().m_bListenAny.load(); }

u32 NexNodeBadFrameCountGet() { return NexNodePool().m_dwBadFrames.load(); }
