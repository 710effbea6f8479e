// Console listings of the node pool and the dispatch pool.
#include <cstdio>
#include <cstring>

#include "nex/nexlog.h"
#include "nex/nexmsg.h"
#include "nex/nextelnet.h"
#include "nex/nexvos.h"
#include "nexpost/nexpostint.h"

namespace {

const char* OptText(u32 state) {
  switch (state) {
    case NEX_SOCKOPT_DISABLE:
      return "disable";
    case NEX_SOCKOPT_ENABLE:
      return "enable";
    default:
      return "not support";
  }
}

}  // namespace

void NexDispatchShow() {
  CDispatchPool& dp = NexDispatchPool();
  u32 last, maxw, income, processed, waiting, top;
  {
    std::lock_guard<std::mutex> lk(dp.m_lock);
    last = dp.m_dwLastNode;
    maxw = dp.m_dwMaxMsgWaiting;
    income = dp.m_dwMsgIncome;
    processed = dp.m_dwMsgProcessed;
    waiting = dp.WaitingLocked();
    top = dp.m_dwMsgWaitingTop;
  }
  NexNodePrint(1, 0, "current dipatchtask id %d\n", 0);
  NexNodePrint(1, 0, "current send message to node %d\n", static_cast<int>(last));
  NexNodePrint(1, 0, "maxMsgWaiting %d\n", static_cast<int>(maxw));
  NexNodePrint(1, 0, "msgIncome %d\n", static_cast<int>(income));
  NexNodePrint(1, 0, "msgProcessed %d\n", static_cast<int>(processed));
  NexNodePrint(1, 0, "msgWaiting %d\n", static_cast<int>(waiting));
  NexNodePrint(1, 0, "msgWaitingTop %d\n", static_cast<int>(top));
}

void NexNodeShow() {
  CNodePool& p = NexNodePool();
  NexNodePrint(1, 0, "current max message waiting %d\n", static_cast<int>(NexMaxMsgWaitingGet()));
  NexNodePrint(1, 0, "current max send interval %d\n", static_cast<int>(p.m_dwMaxSendTicks.load()));
  NexNodePrint(1, 0, "current max recv interval %d\n", static_cast<int>(p.m_dwMaxRecvTicks.load()));
  NexNodePrint(1, 0, "current max instance interval %d\n", static_cast<int>(NexMaxInstTicksGet()));
  NexNodePrint(1, 0, "current max node num = %d\n", static_cast<int>(p.MaxNodes()));
  // poll has no descriptor-set limit; the line keeps its historical value.
  NexNodePrint(1, 0, "current max fdset size = %d\n", 1024);

  int listenCount = 0;
  for (u32 i = 1; i <= NEX_MAX_LISTEN_NODE; i++) {
    TNexListenNode l;
    {
      std::lock_guard<std::mutex> lk(p.m_lock);
      if (!p.m_atListen[i].dwInUse) continue;
      l = p.m_atListen[i];
    }
    listenCount++;
    NexNodePrint(1, 0, "index=%d, sock=%d \n", static_cast<int>(i), l.nSock);
    NexNodePrint(1, 0, "\t listen address: %s@%d \n", l.achAddrStr, NexAddrPort(l.tAddr));
    NexNodePrint(1, 0, "\t ipv6 v6only : %s\n", OptText(l.dwV6Only));
    NexNodePrint(1, 0, "\t reuseaddr : %s\n", OptText(l.dwReuseAddr));
    NexNodePrint(1, 0, "\t exclusive : %s\n", OptText(l.dwExclusive));
  }
  NexNodePrint(1, 0, "Total listen socket count = %d \n", listenCount);
  NexNodePrint(1, 0, "node server localINSock = %d\n", p.m_nWakeSend.load());
  NexNodePrint(1, 0, "node server localOutSock = %d\n", p.m_nWakeRecv.load());
  NexNodePrint(1, 0, "telnetserver sock = %d\n", NexTelnetListenSockGet());
  u32 tport = NexTelnetPortGet();
  NexNodePrint(1, 0, "telnetserver Port = %d\n", tport == NEX_TELNET_NO_PORT ? 0 : static_cast<int>(tport));
  NexNodePrint(1, 0, "telnetserver client sock = %d\n", NexTelnetClientSockGet());

  int nodes = 0;
  int lines = 0;
  for (u32 n = 1; n <= p.MaxNodes(); n++) {
    if (!p.Node(n).dwInUse.load()) continue;
    int sock;
    u32 send, recv;
    u8 discNum, hbMiss;
    u16 hbPeriod;
    u16 apps[NEX_NODE_DISC_CB_MAX];
    u16 inss[NEX_NODE_DISC_CB_MAX];
    {
      std::lock_guard<std::mutex> lk(p.m_lock);
      TNexNodeRec& r = p.Node(n);
      if (!r.dwInUse.load()) continue;
      sock = r.nSock;
      send = r.dwMsgSend.load();
      recv = r.dwMsgRecv.load();
      discNum = r.byDiscNum;
      hbPeriod = r.wHbPeriod;
      hbMiss = r.byHbMissMax;
      memcpy(apps, r.awDiscApp, sizeof(apps));
      memcpy(inss, r.awDiscIns, sizeof(inss));
    }
    nodes++;
    char line[512];
    int len = snprintf(line, sizeof(line), "node=%d,sock=%d,", static_cast<int>(n), sock);
    TNexNetAddr local, peer;
    if (NexGetNodeAddrInfo(n, &local, TRUE, &peer, TRUE) == 0) {
      // Other families are printed as IPv4.
      if (!NexAddrFamilyOk(local)) local.tSa.sa_family = AF_INET;
      if (!NexAddrFamilyOk(peer)) peer.tSa.sa_family = AF_INET;
      char lt[NEX_NODE_ADDRSTR_LEN], pt[NEX_NODE_ADDRSTR_LEN];
      NexAddrToStr(&local, lt, sizeof(lt));
      NexAddrToStr(&peer, pt, sizeof(pt));
      len += snprintf(line + len, sizeof(line) - static_cast<size_t>(len), "localAddr(%s@%d),", lt,
                      NexAddrPort(local));
      snprintf(line + len, sizeof(line) - static_cast<size_t>(len), "peerAddr(%s@%d)\n", pt,
               NexAddrPort(peer));
    }
    NexNodePrint(1, 0, "%s", line);
    NexNodePrint(1, 0, "\tmsgSend=%d,msgRecv=%d,discCBNum=%d,discTime=%d,discHBs=%d\n",
                 static_cast<int>(send), static_cast<int>(recv), discNum, hbPeriod, hbMiss);
    lines += 2;
    if (discNum > 0) {
      char cb[NEX_NODE_DISC_CB_MAX * 14 + 32];
      int k = snprintf(cb, sizeof(cb), "Disconnect inform apps: ");
      for (u8 i = 0; i < discNum && i < NEX_NODE_DISC_CB_MAX; i++)
        k += snprintf(cb + k, sizeof(cb) - static_cast<size_t>(k), "%d,%d ", apps[i], inss[i]);
      NexNodePrint(1, 0, "%s\n", cb);
      lines++;
    }
    if (lines > 20) {
      // Lets the log queue drain.
      NexDelay(100);
      lines = 0;
    }
  }
  u16 total, r1, r2, r3, r4;
  {
    std::lock_guard<std::mutex> lk(p.m_lock);
    total = p.m_wDiscTotal;
    r1 = p.m_awDiscReason[NEX_DISC_BY_HEARTBEAT];
    r2 = p.m_awDiscReason[NEX_DISC_BY_SENDFAIL];
    r3 = p.m_awDiscReason[NEX_DISC_BY_RECVFAIL];
    r4 = p.m_awDiscReason[NEX_DISC_BY_APP];
  }
  NexNodePrint(1, 0,
               "Total node num listed is %d\nTotal node disconnect times is %d\nnode disconnect by "
               "ConnEcho is %d\nnode disconnect by app is %d\nnode disconnect by send fail is "
               "%d\nnode disconnect by recv fail is %d\n",
               nodes, total, r1, r4, r2, r3);
}
