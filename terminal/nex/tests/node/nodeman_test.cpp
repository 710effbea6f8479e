// The node manager: heartbeat pings, drops of silent nodes, answers to pings
// and echo tests. Its once-a-second tick is an instance timer, so the tests
// advance a ManualClock second by second instead of waiting.
#include <atomic>

#include "node/node_test_util.h"

namespace nodetest {
namespace {

constexpr u32 kManIid = MAKEIID(NEX_NODEMAN_APPID, 1);

class NodeManTest : public NodePlatformTest {
 protected:
  void SetUp() override {
    NodePlatformTest::SetUp();
    // The first timer is armed once NEX_POWERON is handled.
    ASSERT_TRUE(Eventually([] {
      CApp* app = NexAppLookup(NEX_NODEMAN_APPID);
      if (app == nullptr) return false;
      u32 state = app->GetInstance(1)->CurState();
      NexAppRelease(app);
      return state == 1;
    }));
  }

  // Advances the clock tick by tick and waits until the manager ran each one.
  // A timer fires up to a wheel step (100 ms) after its time, so one tick is
  // 1100 ms of the clock; the re-armed timer never fires twice in one step.
  void Tick(int n = 1) {
    for (int i = 0; i < n; i++) {
      u32 before = NexNodeManTicksRun();
      clock_.AdvanceMs(1100);
      ASSERT_TRUE(Eventually([&] { return NexNodeManTicksRun() > before; }, 5000)) << "tick " << i;
      ASSERT_EQ(before + 1, NexNodeManTicksRun());
    }
  }

  u32 Attach(WireClient& c, u16 port) {
    std::vector<u32> before = NodesInUse();
    if (!c.Connect(port)) return 0;
    return WaitNewNode(before);
  }

  // Counts the pings that reached the client so far.
  static int DrainPings(WireClient& c, int waitMs = 100) {
    int pings = 0;
    WireMsg m;
    while (c.Read(&m, waitMs)) {
      if (m.event == NEX_NETBRAECHO && m.dstIid == kManIid) pings++;
      waitMs = 20;
    }
    return pings;
  }

  nex::ManualClock clock_;
  nex::ScopedClock scoped_{&clock_};
};

TEST_F(NodeManTest, SilentPeerIsDroppedAtTheThirdSilentCheck) {
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  WireClient c;
  u32 node = Attach(c, port);
  ASSERT_NE(0u, node);
  const u32 byHb0 = nodetest::DiscReasonCount(NEX_DISC_BY_HEARTBEAT);
  // Accepted nodes: period 10, 3 missed. Checks at 10 (traffic of the
  // registration), 20 and 30 ping; the check at 40 drops.
  Tick(39);
  EXPECT_TRUE(NexNodeIsUsed(node));
  EXPECT_EQ(3, DrainPings(c));
  Tick(1);
  EXPECT_TRUE(Eventually([&] { return !NexNodeIsUsed(node); }));
  EXPECT_TRUE(c.WaitClosed());
  EXPECT_EQ(byHb0 + 1, nodetest::DiscReasonCount(NEX_DISC_BY_HEARTBEAT));
}

TEST_F(NodeManTest, PeerThatAnswersPingsStays) {
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  WireClient c;
  u32 node = Attach(c, port);
  ASSERT_NE(0u, node);
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  std::thread answer([&] {
    WireMsg m;
    while (!stop) {
      if (!c.Read(&m, 20)) continue;
      if (m.event == NEX_NETBRAECHO) {
        c.Send(EncodeMsg(kManIid, kManIid, NEX_MSGTYPE_POST, NEX_NETBRAECHOACK));
        answered++;
      }
    }
  });
  for (int s = 0; s < 6; s++) {
    Tick(10);
    // Let the answer arrive before the next check.
    Eventually([&] { return answered.load() > s; }, 2000);
  }
  stop = true;
  answer.join();
  EXPECT_TRUE(NexNodeIsUsed(node));
  EXPECT_EQ(6, answered.load());
}

TEST_F(NodeManTest, SessionStyleNodeIsDroppedAtTheTenthSilentCheck) {
  int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  listen(lfd, 4);
  socklen_t len = sizeof(a);
  getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
  u32 node = NexConnectTcpNode(htonl(INADDR_LOOPBACK), ntohs(a.sin_port), 5, 10, 100, nullptr, 0);
  ASSERT_NE(0u, node);
  WireClient peer;
  peer.Adopt(accept(lfd, nullptr, nullptr));
  close(lfd);
  Tick(54);
  EXPECT_TRUE(NexNodeIsUsed(node));
  EXPECT_EQ(10, DrainPings(peer));
  Tick(1);
  EXPECT_TRUE(Eventually([&] { return !NexNodeIsUsed(node); }));
}

TEST_F(NodeManTest, NodesWithoutHeartbeatAreNeverPinged) {
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  WireClient off, zero, raw;
  u32 nOff = Attach(off, port);
  u32 nZero = Attach(zero, port);
  u32 nRaw = Attach(raw, port);
  ASSERT_NE(0u, nOff);
  ASSERT_NE(0u, nZero);
  ASSERT_NE(0u, nRaw);
  ASSERT_TRUE(NexNodeCheckOff(nOff));
  ASSERT_TRUE(NexSetHBParam(nZero, 0, 3));
  ASSERT_TRUE(NexNodeSetRawApp(nRaw, kRecApp));
  // With nothing to count down the manager sleeps after its next tick; the
  // clock goes on for 45 s.
  Tick(1);
  ASSERT_TRUE(Eventually([] { return NexNodeManAsleep(); }));
  for (int i = 0; i < 44; i++) clock_.AdvanceMs(1100);
  EXPECT_TRUE(NexNodeIsUsed(nOff));
  EXPECT_TRUE(NexNodeIsUsed(nZero));
  EXPECT_TRUE(NexNodeIsUsed(nRaw));
  EXPECT_EQ(0, DrainPings(off, 50));
  EXPECT_EQ(0, DrainPings(zero, 50));
  EXPECT_EQ(0, DrainPings(raw, 50));
}

// Nothing to count down: the manager sleeps; a node that comes wakes it,
// and its checks fall as they do for a node that came to a ticking manager.
TEST_F(NodeManTest, WithNothingToCountItSleepsUntilANodeComes) {
  Tick(1);
  ASSERT_TRUE(Eventually([] { return NexNodeManAsleep(); }));
  const u32 ticks = NexNodeManTicksRun();
  clock_.AdvanceMs(120000);
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  WireClient c;
  u32 node = Attach(c, port);
  ASSERT_NE(0u, node);
  ASSERT_TRUE(Eventually([] { return !NexNodeManAsleep(); })) << "the new node did not wake it";
  EXPECT_EQ(ticks, NexNodeManTicksRun()) << "ticked while asleep";
  Tick(39);
  EXPECT_TRUE(NexNodeIsUsed(node));
  EXPECT_EQ(3, DrainPings(c));
  Tick(1);
  EXPECT_TRUE(Eventually([&] { return !NexNodeIsUsed(node); }));
}

// Asleep, it still writes the banner on its hour.
TEST_F(NodeManTest, AsleepItStillWritesTheHourlyBanner) {
  LogCapture log;
  NexStatusDumpSet(0);
  Tick(1);
  ASSERT_TRUE(Eventually([] { return NexNodeManAsleep(); }));
  const u32 ticks = NexNodeManTicksRun();
  EXPECT_FALSE(log.Has("Nex: current time and date:"));
  clock_.AdvanceMs(3600 * 1000 + 100);  // a wheel step past its time
  ASSERT_TRUE(Eventually([&] { return NexNodeManTicksRun() > ticks; }));
  EXPECT_TRUE(log.WaitFor("Nex: current time and date:"));
  EXPECT_EQ(ticks + 1, NexNodeManTicksRun());
}

TEST_F(NodeManTest, PingsAndEchoTestsAreAnswered) {
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  WireClient c;
  u32 node = Attach(c, port);
  ASSERT_NE(0u, node);
  WireMsg m;
  ASSERT_TRUE(c.Send(EncodeMsg(kManIid, kManIid, NEX_MSGTYPE_POST, NEX_NETBRAECHO)));
  ASSERT_TRUE(c.Read(&m));
  EXPECT_EQ(NEX_NETBRAECHOACK, m.event);
  EXPECT_EQ(kManIid, m.dstIid);
  // With checking off on our side the ping gets no answer, the echo test does.
  ASSERT_TRUE(NexNodeCheckOff(node));
  ASSERT_TRUE(c.Send(EncodeMsg(kManIid, kManIid, NEX_MSGTYPE_POST, NEX_NETBRAECHO)));
  ASSERT_TRUE(c.Send(EncodeMsg(kManIid, kManIid, NEX_MSGTYPE_POST, NEX_NETSTATEST)));
  ASSERT_TRUE(c.Read(&m));
  EXPECT_EQ(NEX_NETSTATESTACK, m.event);
  EXPECT_FALSE(c.Read(&m, 100));

  // Echo tests from our side: none for 0, one to the node, all for a large id.
  NexNodeEchoTest(0);
  EXPECT_FALSE(c.Read(&m, 50));
  NexNodeEchoTest(node);
  ASSERT_TRUE(c.Read(&m));
  EXPECT_EQ(NEX_NETSTATEST, m.event);
  LogCapture log;
  NexNodeEchoTest(kMaxNodes + 1);
  ASSERT_TRUE(c.Read(&m));
  EXPECT_EQ(NEX_NETSTATEST, m.event);
  EXPECT_TRUE(log.Has("Nex: this node is not exist, test all!\n"));
  // The answer to our echo test is logged.
  ASSERT_TRUE(c.Send(EncodeMsg(kManIid, kManIid, NEX_MSGTYPE_POST, NEX_NETSTATESTACK)));
  EXPECT_TRUE(log.WaitFor("Nex: received ping ack message from node"));
  // A peer's event 1 is not our timer.
  u32 ticks = NexNodeManTicksRun();
  ASSERT_TRUE(c.Send(EncodeMsg(kManIid, kManIid, NEX_MSGTYPE_POST, 1)));
  ASSERT_TRUE(c.Send(EncodeMsg(kManIid, kManIid, NEX_MSGTYPE_TIMEOUT, 1)));
  ASSERT_TRUE(c.Send(EncodeMsg(kManIid, kManIid, NEX_MSGTYPE_POST, NEX_NETSTATEST)));
  ASSERT_TRUE(c.Read(&m));
  EXPECT_EQ(ticks, NexNodeManTicksRun());
  // Waiting on the line also orders the receiver's write of it before the
  // capture goes away.
  EXPECT_TRUE(log.WaitFor("sent the platform's own event 1 (type 5)"));
}

TEST_F(NodeManTest, HourlyBannerWithoutStatusDump) {
  LogCapture log;
  NexStatusDumpSet(0);
  NexNodeManBanner();
  std::string all = log.All();
  const std::string stars =
      "\n*********************************************************************\n";
  ASSERT_EQ(0u, all.find(stars));
  size_t time = all.find("Nex: current time and date:\t\t");
  size_t version = all.find("Nex version: NEX.1.8.0.20140303  compile time: ");
  EXPECT_NE(std::string::npos, time);
  EXPECT_LT(time, version);
  EXPECT_EQ(all.size() - stars.size(), all.rfind(stars));
  EXPECT_EQ(std::string::npos, all.find("current max node num"));  // no node listing
}

}  // namespace
}  // namespace nodetest
