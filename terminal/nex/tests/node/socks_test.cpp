// The SOCKS5 client against a fake proxy on loopback: methods, the user and
// password step, refusals and time-outs, and node traffic through the tunnel.
#include "node/socks_fake_proxy.h"

namespace nodetest {
namespace {

class NodeSocksTest : public NodePlatformTest {};

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST_F(NodeSocksTest, NoAuthTunnelCarriesNodeTraffic) {
  u16 target = ListenLoopback();
  ASSERT_NE(0, target);
  FakeSocksProxy proxy(ProxyScript{});
  TNexSock5ProxyIp p = proxy.IpForm({0});
  std::vector<u32> before = NodesInUse();
  u32 node = NexConnectTcpNodeThroughSock5Proxy(&p, htonl(INADDR_LOOPBACK), target, 10, 3, 2000);
  ASSERT_NE(0u, node);
  EXPECT_EQ(Bytes({5, 1, 0}), proxy.greeting());
  Bytes req = {5, 1, 0, 1, 127, 0, 0, 1, uint8_t(target >> 8), uint8_t(target & 0xFF)};
  EXPECT_EQ(req, proxy.request());
  // The node's peer is the proxy.
  EXPECT_EQ(proxy.port(), NexAddrPort(NexNodePool().Node(node).tPeerAddr));
  EXPECT_STREQ("127.0.0.1", NexGetNodeAddrStr(node));

  // The platform talks to itself through the tunnel: node -> proxy -> listener.
  before.push_back(node);
  u32 far = WaitNewNode(before);
  ASSERT_NE(0u, far);
  ASSERT_EQ(0u, NexPost(kRecIid, kEvData, "via proxy", 9, node, kRecIid, 0));
  ASSERT_TRUE(Recs().WaitCount(1));
  EXPECT_EQ(Str("via proxy"), Recs().Snapshot()[0].content);
  EXPECT_EQ(far, Recs().Snapshot()[0].node);
}

TEST_F(NodeSocksTest, MethodZeroIsTakenWithoutSendingCredentials) {
  ProxyScript s;
  s.method = 0;
  FakeSocksProxy proxy(s);
  TNexSock5ProxyIp p = proxy.IpForm({0, 2}, "user", "secret");
  int fd = NexConnectToSock5ProxyIp(&p, 2000);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Bytes({5, 2, 0, 2}), proxy.greeting());
  EXPECT_TRUE(proxy.auth().empty());
  EXPECT_TRUE(NexSock5ProxyClose(fd));
  EXPECT_FALSE(NexSock5ProxyClose(-1));
}

TEST_F(NodeSocksTest, UserAndPasswordStep) {
  ProxyScript s;
  s.method = 2;
  s.user = std::string(64, 'u');
  s.pass = std::string(64, 'p');
  FakeSocksProxy proxy(s);
  LogCapture log;
  TNexSock5ProxyIp p = proxy.IpForm({2}, s.user, s.pass);
  int fd = NexConnectToSock5ProxyIp(&p, 2000);
  ASSERT_GE(fd, 0);
  Bytes auth = {1, 64};
  auth.insert(auth.end(), 64, 'u');
  auth.push_back(64);
  auth.insert(auth.end(), 64, 'p');
  EXPECT_EQ(auth, proxy.auth());
  close(fd);
  EXPECT_EQ(std::string::npos, log.All().find(s.pass));

  // A wrong password is refused.
  TNexSock5ProxyIp wrong = proxy.IpForm({2}, s.user, "nope");
  EXPECT_EQ(-1, NexConnectToSock5ProxyIp(&wrong, 2000));
  EXPECT_TRUE(log.Has("detailed authenticate UserName or Password incorrect!"));
  EXPECT_EQ(std::string::npos, log.All().find("nope"));
}

TEST_F(NodeSocksTest, ArgumentsAreCheckedBeforeConnecting) {
  FakeSocksProxy proxy(ProxyScript{});
  LogCapture log;
  // A password filling its whole field (no terminator) is longer than 64.
  TNexSock5ProxyIp p = proxy.IpForm({2}, std::string(64, 'u'), std::string(65, 'p'));
  EXPECT_EQ(-1, NexConnectToSock5ProxyIp(&p, 2000));
  EXPECT_TRUE(log.Has("UserName or Password length incorrect!"));
  TNexSock5ProxyIp none = proxy.IpForm({});
  EXPECT_EQ(-1, NexConnectToSock5ProxyIp(&none, 2000));
  EXPECT_TRUE(log.Has("authenticate method Num incorrect!"));
  EXPECT_EQ(-1, NexConnectToSock5ProxyIp(nullptr, 2000));
  EXPECT_EQ(0u, NexConnectTcpNodeThroughSock5Proxy(nullptr, 0, 0, 10, 3, 2000));
  TNexSock5ProxyAddr bad{};
  bad.byMethodNum = 1;
  EXPECT_EQ(-1, NexConnectToSock5Proxy(&bad, 2000));
  EXPECT_EQ(0, proxy.connections());
}

TEST_F(NodeSocksTest, RefusalsAndTimeouts) {
  struct Case {
    const char* name;
    ProxyScript script;
    u32 timeoutMs;
    const char* line;
  };
  ProxyScript denied;
  denied.method = 0xFF;
  ProxyScript silent;
  silent.silent = true;
  ProxyScript failed;
  failed.replyCode = 5;
  const Case cases[] = {
      {"no acceptable method", denied, 2000, "authenticate be denied!"},
      {"method not offered", [] { ProxyScript s; s.method = 2; return s; }(), 2000,
       "authenticate be denied!"},
      {"silent proxy", silent, 150, "recv authenticate reply timeout"},
      {"connect refused by proxy", failed, 2000, "connect failed!recv first 4 byte is [05050001]"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FakeSocksProxy proxy(k.script);
    LogCapture log;
    TNexSock5ProxyIp p = proxy.IpForm({0});
    EXPECT_EQ(0u, NexConnectTcpNodeThroughSock5Proxy(&p, htonl(INADDR_LOOPBACK), 9, 10, 3, k.timeoutMs));
    EXPECT_TRUE(log.Has(k.line)) << log.All();
    EXPECT_TRUE(NodesInUse().empty());
  }
}

}  // namespace
}  // namespace nodetest
