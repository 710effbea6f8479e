// The node pool: ids, connecting with and without local ports, listen
// records, disconnect notices, lookups, address text, descriptors above 1024.
#include <netdb.h>
#include <sys/resource.h>

#include "node/node_test_util.h"

namespace nodetest {
namespace {

class NodePoolTest : public NodePlatformTest {};

// Accepts connections on a plain socket of the test (not a node).
class TestListener {
 public:
  ~TestListener() {
    for (int fd : accepted_) close(fd);
  }
  u16 port() const { return sock_.port(); }
  int Accept() {
    pollfd p{sock_.fd(), POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return -1;
    int fd = accept(sock_.fd(), nullptr, nullptr);
    if (fd >= 0) accepted_.push_back(fd);
    return fd;
  }

 private:
  nimbotest::TestSocket sock_{SOCK_STREAM, "127.0.0.1", 0, true, 64};
  std::vector<int> accepted_;
};

u32 Loopback() { return htonl(INADDR_LOOPBACK); }

TEST_F(NodePoolTest, IdsAreHandedOutRoundRobin) {
  TestListener l;
  std::vector<u32> ids;
  for (u32 i = 0; i < kMaxNodes - 1; i++) ids.push_back(NexConnectTcpNode(Loopback(), l.port(), 10, 3, 1000, nullptr, 0));
  for (u32 i = 0; i < ids.size(); i++) EXPECT_EQ(i + 1, ids[i]);
  ASSERT_TRUE(NexDisconnectTcpNode(2));
  EXPECT_FALSE(NexDisconnectTcpNode(2));
  // The search goes on after the last id and wraps before taking 2 again.
  EXPECT_EQ(kMaxNodes, NexConnectTcpNode(Loopback(), l.port(), 10, 3, 1000, nullptr, 0));
  EXPECT_EQ(2u, NexConnectTcpNode(Loopback(), l.port(), 10, 3, 1000, nullptr, 0));
  // Full table: the connect fails after connecting and leaves nothing behind.
  LogCapture log;
  EXPECT_EQ(0u, NexConnectTcpNode(Loopback(), l.port(), 10, 3, 1000, nullptr, 0));
  EXPECT_TRUE(log.Has("regist socket failed, close it."));
  EXPECT_TRUE(NexDisconnectAllTcpNode());
  EXPECT_TRUE(NodesInUse().empty());
}

TEST_F(NodePoolTest, ConnectReportsTheLocalAddressAndRefusalGivesZero) {
  TestListener l;
  u32 local = 0;
  u32 node = NexConnectTcpNode(Loopback(), l.port(), 10, 3, 1000, &local, 0);
  ASSERT_NE(0u, node);
  EXPECT_EQ(Loopback(), local);  // the address, not the id
  TNexNodeIpPort ip{};
  ASSERT_TRUE(NexNodeIpPortGet(node, &ip));
  EXPECT_EQ(l.port(), ip.wPeerPort);
  EXPECT_EQ(Loopback(), NexNodePeerIpGet(node));
  EXPECT_EQ(Loopback(), NexNodeLocalIpGet(node));
  EXPECT_STREQ("127.0.0.1", NexGetNodeAddrStr(node));

  // A closed port: refused at once, no node.
  u16 closedPort;
  {
    TestListener gone;
    closedPort = gone.port();
  }
  EXPECT_EQ(0u, NexConnectTcpNode(Loopback(), closedPort, 10, 3, 1000, nullptr, 0));
  EXPECT_EQ(1u, NodesInUse().size());
  // A node that carries raw frames is never pinged.
  u32 raw = NexConnectTcpNode(Loopback(), l.port(), 10, 3, 1000, nullptr, kRecApp);
  ASSERT_NE(0u, raw);
  EXPECT_EQ(0, NexNodePool().Node(raw).wHbPeriod);
  EXPECT_EQ(10, NexNodePool().Node(node).wHbPeriod);
}

// Three consecutive free ports, the first two then taken by listeners.
bool TakeTwoOfThree(u16* base, int taken[2]) {
  for (u16 b = 41000; b < 60000; b += 97) {
    int fds[3] = {-1, -1, -1};
    bool ok = true;
    for (int i = 0; i < 3 && ok; i++) {
      fds[i] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<u16>(b + i));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ok = bind(fds[i], reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    }
    if (ok) {
      close(fds[2]);
      taken[0] = fds[0];
      taken[1] = fds[1];
      *base = b;
      return true;
    }
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  return false;
}

TEST_F(NodePoolTest, PortRangeTriesPortsUntilOneBinds) {
  TestListener l;
  u16 base = 0;
  int taken[2];
  ASSERT_TRUE(TakeTwoOfThree(&base, taken));
  u32 local = Loopback();
  u32 node = NexConnectTcpNodeBind(Loopback(), l.port(), 10, 3, 1000, &local, base, base + 2, 0, TRUE);
  ASSERT_NE(0u, node);
  TNexNodeIpPort ip{};
  ASSERT_TRUE(NexNodeIpPortGet(node, &ip));
  EXPECT_EQ(base + 2, ip.wLocalPort);
  NexDisconnectTcpNode(node);

  LogCapture log;
  EXPECT_EQ(0u, NexConnectTcpNodeBind(Loopback(), l.port(), 10, 3, 1000, &local, base, base + 1, 0, TRUE));
  EXPECT_TRUE(log.Has("bind fail port exceed range"));
  // Argument checks come first.
  EXPECT_EQ(0u, NexConnectTcpNodeBind(Loopback(), l.port(), 10, 3, 1000, &local, base + 1, base, 0, TRUE));
  EXPECT_EQ(0u, NexConnectTcpNodeBind(Loopback(), l.port(), 10, 3, 1000, nullptr, 0, 0, 0, TRUE));
  // 0..0 binds nothing.
  EXPECT_NE(0u, NexConnectTcpNodeBind(Loopback(), l.port(), 10, 3, 1000, &local, 0, 0, 0, FALSE));
  close(taken[0]);
  close(taken[1]);
}

TEST_F(NodePoolTest, RemoteThatRefusesIsNotTriedOnFurtherPorts) {
  u16 closedPort;
  {
    TestListener gone;
    closedPort = gone.port();
  }
  LogCapture log;
  u32 local = Loopback();
  EXPECT_EQ(0u, NexConnectTcpNodeBind(Loopback(), closedPort, 10, 3, 1000, &local, 42000, 42100, 0, FALSE));
  EXPECT_TRUE(log.Has("connect with bind fail"));
  EXPECT_FALSE(log.Has("bind fail port exceed range"));
}

TEST_F(NodePoolTest, SixteenListenersAtMost) {
  std::vector<int> socks;
  for (int i = 0; i < NEX_MAX_LISTEN_NODE; i++) {
    int fd = NexCreateTcpNodeV4(Loopback(), 0, TRUE, nullptr);
    ASSERT_GE(fd, 0);
    socks.push_back(fd);
  }
  LogCapture log;
  EXPECT_EQ(-1, NexCreateTcpNodeV4(Loopback(), 0, TRUE, nullptr));
  EXPECT_TRUE(log.Has("[nex][NexCreateTcpNode]regist socket failed, close it.\n"));
  EXPECT_FALSE(NexCloseTcpNode(0));
  EXPECT_FALSE(NexCloseTcpNode(17));
  EXPECT_TRUE(NexCloseTcpNode(3));
  EXPECT_FALSE(NexCloseTcpNode(3));
  EXPECT_GE(NexCreateTcpNodeV4(Loopback(), 0, TRUE, nullptr), 0);
  // Both callbacks at once are refused.
  EXPECT_EQ(-1, NexCreateTcpNode(TRUE, [](u32, u16*, u32, u16) { return 1; },
                                 [](u32, u16*, TNexListenNode*, TNexNetAddr) { return 1; },
                                 NexAddrMakeV4(Loopback(), 0)));
}

TEST_F(NodePoolTest, ClosedListenerFreesItsPortAtOnce) {
  int fd = NexCreateTcpNodeV4(Loopback(), 0, FALSE, nullptr);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ASSERT_TRUE(NexNodePool().UnRegListenSock(fd));
  WireClient c;
  EXPECT_FALSE(c.Connect(ntohs(a.sin_port)));
  EXPECT_GE(NexCreateTcpNodeV4(Loopback(), a.sin_port ? ntohs(a.sin_port) : 0, FALSE, nullptr), 0);
}

TEST_F(NodePoolTest, WildcardListenerBindsLoopback) {
  ASSERT_FALSE(NexNodeListenAnyGet());
  int fd = NexCreateTcpNodeV4(htonl(INADDR_ANY), 0, TRUE, nullptr);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  EXPECT_EQ(Loopback(), a.sin_addr.s_addr);

  TNexNetAddr any6{};
  any6.tV6.sin6_family = AF_INET6;
  int fd6 = NexCreateTcpNode(TRUE, nullptr, nullptr, any6);
  if (fd6 >= 0) {  // hosts without IPv6 cannot bind ::1
    sockaddr_in6 b{};
    len = sizeof(b);
    getsockname(fd6, reinterpret_cast<sockaddr*>(&b), &len);
    EXPECT_TRUE(IN6_IS_ADDR_LOOPBACK(&b.sin6_addr));
  }
}

TEST_F(NodePoolTest, ListenersServeOnlyPeersOfTheOwnUser) {
  LogCapture log;
  const u16 port = ListenLoopback();
  ASSERT_NE(port, 0);
  static const u32 kOther = static_cast<u32>(geteuid()) + 1;
  NexSockPeerUidLookupSet([](int, u32* uid) -> BOOL32 {
    *uid = kOther;
    return TRUE;
  });
  const auto before = NodesInUse();
  const int stranger = nimbotest::TcpConnect(port);
  ASSERT_GE(stranger, 0);
  EXPECT_TRUE(log.WaitFor("of another user (uid " + std::to_string(kOther) + ") refused"));
  // Closed without becoming a node.
  EXPECT_TRUE(Eventually([&] {
    char b;
    return recv(stranger, &b, 1, MSG_DONTWAIT) == 0;
  }));
  EXPECT_EQ(NodesInUse(), before);
  close(stranger);
  NexSockPeerUidLookupSet(nullptr);
  const int own = nimbotest::TcpConnect(port);
  ASSERT_GE(own, 0);
  EXPECT_NE(WaitNewNode(before), 0u);
  close(own);
  // The daemon logs the node's end; the capture must outlive that line.
  EXPECT_TRUE(Eventually([&] { return NodesInUse() == before; }));
}

TEST_F(NodePoolTest, DisconnectNoticesInRegistrationOrder) {
  TestListener l;
  u32 node = NexConnectTcpNode(Loopback(), l.port(), 10, 3, 1000, nullptr, 0);
  ASSERT_NE(0u, node);
  for (u16 i = 0; i < 31; i++) EXPECT_EQ(0u, NexNodeDiscCBRegQ(node, static_cast<u16>(300 + i), 1));
  EXPECT_EQ(1u, NexNodeDiscCBRegQ(node, 400, 1));  // the 32nd
  EXPECT_EQ(1u, NexNodeDiscCBRegQ(node, 300, 1));  // already there
  // Reg makes one entry the only one.
  EXPECT_EQ(0u, NexNodeDiscCBReg(node, kRecApp, 2));
  EXPECT_EQ(0u, NexNodeDiscCBRegQ(node, kRecApp, 3));
  EXPECT_EQ(0u, NexNodeDiscCBRegQ(node, kRecApp, 4));
  EXPECT_EQ(0u, NexNodeDiscCBUnReg(node, kRecApp, 3));
  EXPECT_EQ(1u, NexNodeDiscCBUnReg(node, kRecApp, 3));
  EXPECT_EQ(0u, NexNodeDiscCBRegQ(node, kRecApp, 1));
  EXPECT_EQ(8u, NexNodeDiscCBRegQ(0, kRecApp, 1));
  EXPECT_EQ(8u, NexNodeDiscCBRegQ(node, 0, 1));
  EXPECT_EQ(8u, NexNodeDiscCBRegQ(kMaxNodes + 1, kRecApp, 1));

  ASSERT_TRUE(NexDisconnectTcpNode(node));
  ASSERT_TRUE(Recs().WaitCount(3));
  auto r = Recs().Snapshot();
  const u16 order[] = {2, 4, 1};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(NEX_DISCONNECT, r[i].event);
    EXPECT_EQ(order[i], r[i].ins);
    ASSERT_EQ(4u, r[i].content.size());
    u32 id;
    memcpy(&id, r[i].content.data(), 4);
    EXPECT_EQ(node, id);
  }
  // A late registrant is told at once.
  EXPECT_EQ(7u, NexNodeDiscCBRegQ(node, kRecApp, 1));
  EXPECT_EQ(7u, NexNodeDiscCBReg(node, kRecApp, 1));
  ASSERT_TRUE(Recs().WaitCount(5));
  EXPECT_EQ(NEX_DISCONNECT, Recs().Snapshot()[4].event);
}

TEST_F(NodePoolTest, ControlAndLookupRefuseBadIds) {
  TestListener l;
  u32 node = NexConnectTcpNode(Loopback(), l.port(), 10, 3, 1000, nullptr, 0);
  ASSERT_NE(0u, node);
  EXPECT_STREQ("unknown nodeid", NexGetNodeAddrStr(0));
  EXPECT_STREQ("unknown nodeid", NexGetNodeAddrStr(kMaxNodes + 1));
  EXPECT_TRUE(NexNodeCheckState(node));
  EXPECT_TRUE(NexNodeCheckOff(node));
  EXPECT_FALSE(NexNodeCheckState(node));
  EXPECT_TRUE(NexNodeCheckOn(node));
  EXPECT_FALSE(NexNodeCheckOn(kMaxNodes + 1));
  EXPECT_TRUE(NexSetHBParam(node, 5, 10));
  EXPECT_EQ(5, NexNodePool().Node(node).wHbPeriod);
  EXPECT_FALSE(NexSetHBParam(0, 5, 10));
  EXPECT_FALSE(NexNodeSetRawApp(node, 0));
  EXPECT_FALSE(NexNodeSetRawApp(node, 4097));
  EXPECT_TRUE(NexNodeSetRawApp(node, 4096));
  EXPECT_TRUE(NexNodeSetRawApp(0, kRecApp));
  EXPECT_EQ(kRecApp, NexNodeRawAppGet(0));
  EXPECT_FALSE(NexNodeSetRawApp(node + 1, kRecApp));
  TNexNetAddr a;
  EXPECT_EQ(1u, NexGetNodeAddrInfo(node, nullptr, TRUE, nullptr, FALSE));
  EXPECT_EQ(0u, NexGetNodeAddrInfo(node, nullptr, FALSE, nullptr, FALSE));
  EXPECT_EQ(0u, NexNodePeerAddrGet(node, &a));
  EXPECT_EQ(l.port(), NexAddrPort(a));
  EXPECT_EQ(1u, NexNodePeerAddrGet(node + 1, &a));
  EXPECT_TRUE(NexNodeRecvStop(node));
  EXPECT_FALSE(NexNodeRecvStop(kMaxNodes + 1));
}

TEST_F(NodePoolTest, NodeAndDispatchListings) {
  {
    LogCapture log;
    NexNodeShow();
    std::string all = log.All();
    EXPECT_NE(std::string::npos, all.find("current max node num = 8\n"));
    EXPECT_NE(std::string::npos, all.find("Total listen socket count = 0 \n"));
    EXPECT_NE(std::string::npos, all.find("Total node num listed is 0\nTotal node disconnect times is 0\n"));
  }
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  WireClient c;
  std::vector<u32> before = NodesInUse();
  ASSERT_TRUE(c.Connect(port));
  u32 node = WaitNewNode(before);
  ASSERT_NE(0u, node);
  ASSERT_EQ(0u, NexNodeDiscCBRegQ(node, kRecApp, 1));
  ASSERT_EQ(0u, NexPost(MAKEIID(9, 1), 5, nullptr, 0, node));
  WireMsg m;
  ASSERT_TRUE(c.Read(&m));
  LogCapture log;
  NexNodeShow();
  NexDispatchShow();
  std::string all = log.All();
  const std::string portText = "@" + std::to_string(port);
  const std::vector<std::string> parts = {std::string("index=1, sock="), "\t listen address: 127.0.0.1" + portText + " \n",
        std::string("\t ipv6 v6only : not support\n"), std::string("\t reuseaddr : enable\n"),
        std::string("\t exclusive : not support\n"), std::string("Total listen socket count = 1 \n"),
        "node=" + std::to_string(node) + ",sock=", std::string("peerAddr(127.0.0.1@"),
        "localAddr(127.0.0.1" + portText + "),",
        std::string("\tmsgSend=1,msgRecv=0,discCBNum=1,discTime=10,discHBs=3\n"),
        std::string("Disconnect inform apps: 200,1 \n"), std::string("Total node num listed is 1\n"),
        "current send message to node " + std::to_string(node) + "\n", std::string("maxMsgWaiting 1024\n"),
        std::string("msgIncome 1\n"), std::string("msgWaiting 0\n")};
  for (const std::string& part : parts) {
    EXPECT_NE(std::string::npos, all.find(part)) << part;
  }
}

TEST(NodeAddrText, FormsOfEachFamily) {
  char buf[64];
  TNexNetAddr v6{};
  v6.tV6.sin6_family = AF_INET6;
  v6.tV6.sin6_addr = in6addr_loopback;
  EXPECT_EQ(0u, NexAddrToStr(&v6, buf, sizeof(buf)));
  EXPECT_STREQ("0:0:0:0:0:0:0:1", buf);
  inet_pton(AF_INET6, "fe80::a01:ff00:0:abcd", &v6.tV6.sin6_addr);
  EXPECT_EQ(0u, NexAddrToStr(&v6, buf, sizeof(buf)));
  EXPECT_STREQ("fe80:0:0:0:a01:ff00:0:abcd", buf);
  TNexNetAddr v4 = NexAddrMakeV4(htonl(INADDR_LOOPBACK), 80);
  EXPECT_EQ(0u, NexAddrToStr(&v4, buf, sizeof(buf)));
  EXPECT_STREQ("127.0.0.1", buf);
  EXPECT_EQ(1u, NexAddrToStr(&v4, buf, 5));  // does not fit
  TNexNetAddr none{};
  EXPECT_EQ(1u, NexAddrToStr(&none, buf, sizeof(buf)));
  EXPECT_STREQ("UNSPEC", buf);
  EXPECT_EQ(1u, NexAddrToStr(nullptr, buf, sizeof(buf)));
  EXPECT_EQ(1u, NexAddrToStr(&v4, buf, 0));
}

TEST(NodeAddrText, ResolverAndLocalHost) {
  TNexAddrInfo out[4];
  u32 count = 4;
  TNexAddrInfoHints hints{AI_NUMERICHOST, AF_INET, SOCK_STREAM, 0};
  ASSERT_EQ(0u, NexNetGetAddrInfo("127.0.0.1", "80", &hints, out, &count));
  ASSERT_GE(count, 1u);
  EXPECT_EQ(AF_INET, out[0].tInfo.nFamily);
  EXPECT_EQ(80, NexAddrPort(out[0].tAddr));
  count = 0;
  EXPECT_EQ(8u, NexNetGetAddrInfo("127.0.0.1", "80", &hints, out, &count));
  count = 4;
  EXPECT_EQ(1u, NexNetGetAddrInfo("not an address", nullptr, &hints, out, &count));
  EXPECT_EQ(0u, count);
  EXPECT_TRUE(NexIsLocalHost(NexAddrMakeV4(htonl(INADDR_LOOPBACK), 0)));
  EXPECT_FALSE(NexIsLocalHost(NexAddrMakeV4(inet_addr("192.0.2.77"), 0)));
}

// poll has no descriptor limit: a node whose socket is above 1024 works.
TEST_F(NodePoolTest, DescriptorsAbove1024Work) {
  rlimit rl{};
  getrlimit(RLIMIT_NOFILE, &rl);
  if (rl.rlim_max < 1200) GTEST_SKIP() << "hard descriptor limit too low";
  rlimit raised = rl;
  if (raised.rlim_cur < 1200) raised.rlim_cur = 1200;
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &raised));
  std::vector<int> filler;
  while (true) {
    int fd = dup(0);
    if (fd < 0) break;
    filler.push_back(fd);
    if (fd > 1050) break;
  }
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  WireClient c;
  std::vector<u32> before = NodesInUse();
  ASSERT_TRUE(c.Connect(port));
  EXPECT_GT(c.fd(), 1024);
  u32 node = WaitNewNode(before);
  ASSERT_NE(0u, node);
  EXPECT_GT(NexNodePool().Node(node).nSock, 1024);
  ASSERT_TRUE(c.Send(EncodeMsg(kRecIid, 1, 0, kEvData, {1, 2, 3})));
  EXPECT_TRUE(Recs().WaitCount(1));
  ASSERT_EQ(0u, NexPost(MAKEIID(9, 1), 77, nullptr, 0, node));
  WireMsg m;
  EXPECT_TRUE(c.Read(&m));
  EXPECT_EQ(77, m.event);
  c.Close();
  for (int fd : filler) close(fd);
  setrlimit(RLIMIT_NOFILE, &rl);
}

TEST_F(NodePoolTest, QuitClosesListenersAndNodesAndEndsTheTasks) {
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  WireClient c;
  std::vector<u32> before = NodesInUse();
  ASSERT_TRUE(c.Connect(port));
  ASSERT_NE(0u, WaitNewNode(before));
  NexQuit();
  EXPECT_TRUE(c.WaitClosed());
  WireClient late;
  EXPECT_FALSE(late.Connect(port));
  EXPECT_FALSE(NexNodePool().m_bDaemonRunning.load());
  EXPECT_FALSE(NexDispatchPool().m_bRunning.load());
  EXPECT_EQ(-1, NexNodePool().m_nWakeSend.load());
  // And the platform comes up again.
  TNexInitParam p;
  NexInitParamSetDefault(&p);
  p.dwMaxNodes = kMaxNodes;
  ASSERT_TRUE(NexInitEx(&p));
  EXPECT_TRUE(NodesInUse().empty());
  EXPECT_NE(0, ListenLoopback());
}

}  // namespace
}  // namespace nodetest
