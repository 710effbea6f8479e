// SOCKS5 replies split in every way TCP may split them, with each bound
// address type, and tunnel bytes that follow the reply at once.
#include "node/socks_fake_proxy.h"

namespace nodetest {
namespace {

class NodeSocksSplitTest : public NodePlatformTest {};

struct SplitCase {
  const char* name;
  uint8_t atyp;
  std::vector<size_t> chunks;
};

const SplitCase kSplits[] = {
    {"ipv4 whole", 1, {}},
    {"ipv4 byte by byte", 1, {1}},
    {"ipv6 whole", 4, {}},
    {"ipv6 head then rest", 4, {3, 1, 100}},
    {"ipv6 byte by byte", 4, {1}},
    {"domain whole", 3, {}},
    {"domain byte by byte", 3, {1}},
    {"domain split in the name", 3, {5, 6, 100}},
};

TEST_F(NodeSocksSplitTest, ConnectReplyOfAnyShapeAndType) {
  u16 target = ListenLoopback();
  ASSERT_NE(0, target);
  for (const SplitCase& k : kSplits) {
    SCOPED_TRACE(k.name);
    Recs().Clear();
    ProxyScript s;
    s.atyp = k.atyp;
    s.chunks = k.chunks;
    FakeSocksProxy proxy(s);
    TNexSock5ProxyIp p = proxy.IpForm({0});
    std::vector<u32> before = NodesInUse();
    u32 node = NexConnectTcpNodeThroughSock5Proxy(&p, htonl(INADDR_LOOPBACK), target, 10, 3, 2000);
    ASSERT_NE(0u, node);
    before.push_back(node);
    u32 far = WaitNewNode(before);
    ASSERT_NE(0u, far);
    ASSERT_EQ(0u, NexPost(kRecIid, kEvData, "x", 1, node, kRecIid, 0));
    ASSERT_TRUE(Recs().WaitCount(1));
    EXPECT_EQ(far, Recs().Snapshot()[0].node);
    EXPECT_TRUE(NexDisconnectTcpNode(node));
    EXPECT_TRUE(Eventually([&] { return !NexNodeIsUsed(far); }));
  }
}

TEST_F(NodeSocksSplitTest, BytesBehindTheReplyBelongToTheTunnel) {
  // The remote side speaks first, in the same segment as the proxy's reply.
  ProxyScript s;
  s.atyp = 3;
  s.relay = false;
  s.afterReply = EncodeMsg(kRecIid, MAKEIID(9, 9), NEX_MSGTYPE_POST, kEvData, {'e', 'a', 'r', 'l', 'y'});
  FakeSocksProxy proxy(s);
  TNexSock5ProxyIp p = proxy.IpForm({0});
  u32 node = NexConnectTcpNodeThroughSock5Proxy(&p, htonl(INADDR_LOOPBACK), 9, 10, 3, 2000);
  ASSERT_NE(0u, node);
  ASSERT_TRUE(Recs().WaitCount(1));
  auto r = Recs().Snapshot()[0];
  EXPECT_EQ(Bytes({'e', 'a', 'r', 'l', 'y'}), r.content);
  EXPECT_EQ(node, r.node);
}

TEST_F(NodeSocksSplitTest, IpV6RemoteIsRequestedWith22Bytes) {
  TNexNetAddr six{};
  six.tV6.sin6_family = AF_INET6;
  six.tV6.sin6_addr = in6addr_loopback;
  int lfd = NexCreateTcpNode(TRUE, nullptr, nullptr, six);
  if (lfd < 0) GTEST_SKIP() << "no IPv6 loopback";
  sockaddr_in6 b{};
  socklen_t len = sizeof(b);
  getsockname(lfd, reinterpret_cast<sockaddr*>(&b), &len);
  six.tV6.sin6_port = b.sin6_port;
  ProxyScript s;
  s.atyp = 1;  // an IPv4 bound address for an IPv6 request is fine
  s.chunks = {2};
  FakeSocksProxy proxy(s);
  TNexSock5ProxyIp ip = proxy.IpForm({0});
  TNexSock5ProxyAddr p{};
  p.tProxyAddr = NexAddrMakeV4(ip.dwProxyIp, ip.wProxyPort);
  p.byMethodNum = 1;
  u32 node = NexNetConnectTcpNodeThroughSock5Proxy(&p, 10, 3, 2000, six);
  ASSERT_NE(0u, node);
  Bytes req = proxy.request();
  ASSERT_EQ(22u, req.size());
  EXPECT_EQ(4, req[3]);
  EXPECT_EQ(1, req[19]);  // ::1
  ASSERT_EQ(0u, NexPost(kRecIid, kEvData, "6", 1, node, kRecIid, 0));
  EXPECT_TRUE(Recs().WaitCount(1));
}

TEST_F(NodeSocksSplitTest, UdpAssociateReportsTheRelay) {
  struct UdpCase {
    const char* name;
    uint8_t atyp;
    Bytes bound;
    bool ok;
  };
  Bytes v6(16, 0);
  v6[15] = 1;
  const UdpCase cases[] = {
      {"ipv4 relay", 1, {10, 0, 0, 7}, true},
      {"ipv6 relay", 4, v6, true},
      {"relay by name", 3, {4, 'h', 'o', 's', 't'}, false},
  };
  for (const UdpCase& k : cases) {
    SCOPED_TRACE(k.name);
    ProxyScript s;
    s.atyp = k.atyp;
    s.udpBound = k.bound;
    s.chunks = {1};
    FakeSocksProxy proxy(s);
    TNexSock5ProxyIp p = proxy.IpForm({0});
    int fd = NexConnectToSock5ProxyIp(&p, 2000);
    ASSERT_GE(fd, 0);
    u32 relayIp = 0;
    u16 relayPort = 0;
    BOOL32 ok = NexUdpAssociateThroughSock5ProxyIp(fd, htonl(INADDR_LOOPBACK), 5555, &relayIp, &relayPort, 2000);
    EXPECT_EQ(k.ok ? TRUE : FALSE, ok);
    EXPECT_EQ(Bytes({5, 3, 0, 1, 127, 0, 0, 1, 0x15, 0xB3}), proxy.request());
    if (k.ok && k.atyp == 1) {
      EXPECT_EQ(inet_addr("10.0.0.7"), relayIp);
      EXPECT_EQ(0x1F90, relayPort);
    }
    if (k.atyp == 4) {
      // An IPv6 relay leaves the IPv4 outputs alone.
      EXPECT_EQ(0u, relayIp);
    }
    NexSock5UdpProxyClose(fd);
  }
}

}  // namespace
}  // namespace nodetest
