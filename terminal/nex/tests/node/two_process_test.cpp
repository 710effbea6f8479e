// Two real processes on loopback that post and send to each other over a
// node. The peer is this test program started again, running only the
// disabled peer test below.
#include <cstdlib>

#include "node/node_test_util.h"
#include "nimbotest/peer_process.h"

namespace nodetest {
namespace {

// The test's own events are numbered after the ones the recording instance
// acts on: under kEvDoSend's number the peer's "ok" would make our instance
// send to the peer's synchronously while the peer's sends to ours for our
// kEvDoSend, each waiting on the other until its send times out.
constexpr u16 kEvHello = kEvSyncTarget + 1;
constexpr u16 kEvChildSync = kEvSyncTarget + 2;
constexpr u16 kEvChildSendOk = kEvSyncTarget + 3;
constexpr u16 kEvBye = kEvSyncTarget + 9;
const char kPortEnv[] = "NEX_NODE_PEER_PORT";

Bytes Str(const char* s) { return Bytes(s, s + strlen(s)); }

bool HasEvent(u16 event, const Bytes* content = nullptr) {
  for (const Rec& r : Recs().Snapshot())
    if (r.event == event && (content == nullptr || r.content == *content)) return true;
  return false;
}

Rec FindEvent(u16 event) {
  for (const Rec& r : Recs().Snapshot())
    if (r.event == event) return r;
  return Rec{};
}

pid_t SpawnPeer(u16 port) {
  return nimbotest::SpawnSelf("nex_node_peer", "NodePeer.DISABLED_Run", kPortEnv, std::to_string(port));
}

using nimbotest::ReapPeer;

class TwoProcessTest : public NodePlatformTest {};

TEST_F(TwoProcessTest, PostsAndSendsBothWays) {
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  std::vector<u32> before = NodesInUse();
  pid_t pid = SpawnPeer(port);
  ASSERT_GT(pid, 0);
  u32 child = WaitNewNode(before, 15000);
  ASSERT_NE(0u, child);

  // The peer's post.
  Bytes hello = Str("hello from the peer");
  ASSERT_TRUE(Eventually([&] { return HasEvent(kEvHello, &hello); }, 10000));
  EXPECT_EQ(child, FindEvent(kEvHello).node);

  // Our post, echoed back by the peer's instance.
  ASSERT_EQ(0u, NexPost(kRecIid, kEvEchoBack, "ping", 4, child, kRecIid, 0));
  Bytes ping = Str("ping");
  ASSERT_TRUE(Eventually([&] { return HasEvent(kEvEchoReply, &ping); }, 10000));
  EXPECT_EQ(child, FindEvent(kEvEchoReply).node);

  // A global synchronous send across the node.
  char reply[32] = {};
  u16 len = 0;
  EXPECT_EQ(0u, NexSend(kRecIid, kEvData, "sync?", 5, child, MAKEIID(0, NEX_INS_ALIAS), 0, reply,
                        sizeof(reply), &len, 30000));
  EXPECT_EQ(std::string("sync?"), std::string(reply, len));

  // The peer's instance sends to ours synchronously and reports the reply.
  ASSERT_EQ(0u, NexPost(kRecIid, kEvDoSend, "inst sync", 9, child, kRecIid, 0));
  ASSERT_TRUE(Eventually([&] { return HasEvent(kEvSendResult); }, 40000));
  Bytes expect = {0};
  Bytes inst = Str("inst sync");
  expect.insert(expect.end(), inst.begin(), inst.end());
  EXPECT_EQ(expect, FindEvent(kEvSendResult).content);
  EXPECT_EQ(NEX_MSGTYPE_SYNC, FindEvent(kEvSyncTarget).type);

  // The peer's NexSend to us, checked on its side.
  Bytes ok = Str("ok");
  ASSERT_TRUE(Eventually([&] { return HasEvent(kEvChildSendOk, &ok); }, 10000));
  EXPECT_EQ(NEX_MSGTYPE_GSYNC, FindEvent(kEvChildSync).type);

  // Its leaving is noticed.
  ASSERT_EQ(0u, NexNodeDiscCBRegQ(child, kRecApp, 3));
  ASSERT_EQ(0u, NexPost(kRecIid, kEvBye, nullptr, 0, child, kRecIid, 0));
  EXPECT_EQ(0, ReapPeer(pid, 20000));
  ASSERT_TRUE(Eventually([&] { return HasEvent(NEX_DISCONNECT); }, 10000));
  EXPECT_FALSE(NexNodeIsUsed(child));
}

// The peer side; runs only when started by the test above.
TEST(NodePeer, DISABLED_Run) {
  const char* portText = getenv(kPortEnv);
  if (portText == nullptr) GTEST_SKIP();
  TNexInitParam p;
  NexInitParamSetDefault(&p);
  p.dwMaxNodes = 4;
  ASSERT_TRUE(NexInitEx(&p));
  ASSERT_EQ(0u, RecApp().CreateApp("NodeRec", kRecApp, 100, 256, 0));
  u32 node = NexConnectTcpNode(htonl(INADDR_LOOPBACK), static_cast<u16>(atoi(portText)), 10, 3, 3000,
                               nullptr, 0);
  ASSERT_NE(0u, node);
  const char hello[] = "hello from the peer";
  ASSERT_EQ(0u, NexPost(kRecIid, kEvHello, hello, sizeof(hello) - 1, node, kRecIid, 0));
  char reply[32] = {};
  u16 len = 0;
  u32 rc = NexSend(kRecIid, kEvChildSync, "child sync", 10, node, MAKEIID(0, NEX_INS_ALIAS), 0, reply,
                   sizeof(reply), &len, 5000);
  bool good = rc == 0 && std::string(reply, len) == "child sync";
  ASSERT_EQ(0u, NexPost(kRecIid, kEvChildSendOk, good ? "ok" : "no", 2, node, kRecIid, 0));
  // Ends by itself: on the parent's bye, when the node goes, or after 20 s.
  Eventually([&] { return HasEvent(kEvBye) || !NexNodeIsUsed(node); }, 20000);
  EXPECT_TRUE(HasEvent(kEvBye));
  EXPECT_TRUE(good);
  NexQuit();
}

}  // namespace
}  // namespace nodetest
