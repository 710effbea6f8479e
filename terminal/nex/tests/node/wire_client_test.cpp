// The node wire format spoken by an independent client (its own encoder and
// decoder): whole, split and back-to-back frames, malformed input and peers
// that go away mid-frame.
#include "node/node_test_util.h"

namespace nodetest {
namespace {

int AcceptAsRaw(u32, u16* app, u32, u16) {
  *app = kRecApp;
  return 1;
}

Bytes Str(const char* s) { return Bytes(s, s + strlen(s)); }

class NodeWireTest : public NodePlatformTest {
 protected:
  // Connects a client and returns the node the platform gave it.
  u32 Attach(WireClient& c, u16 port) {
    std::vector<u32> before = NodesInUse();
    if (!c.Connect(port)) return 0;
    return WaitNewNode(before);
  }
};

TEST_F(NodeWireTest, MessageArrivesWithTheNodeItCameOn) {
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  WireClient c;
  u32 node = Attach(c, port);
  ASSERT_NE(0u, node);

  // Source and destination node fields of the wire are ignored by the receiver.
  Bytes hello = Str("hello");
  ASSERT_TRUE(c.Send(EncodeMsg(MAKEIID(kRecApp, 2), MAKEIID(7, 3), NEX_MSGTYPE_POST, kEvData, hello,
                               Str("al"), 99, 77)));
  Bytes empty = EncodeMsg(kRecIid, MAKEIID(7, 4), NEX_MSGTYPE_POST, kEvData + 1);
  ASSERT_EQ(39u, empty.size());
  ASSERT_TRUE(c.Send(empty));

  ASSERT_TRUE(Recs().WaitCount(2));
  auto recs = Recs().Snapshot();
  EXPECT_EQ(kEvData, recs[0].event);
  EXPECT_EQ(hello, recs[0].content);
  EXPECT_EQ(Str("al"), recs[0].alias);
  EXPECT_EQ(MAKEIID(7, 3), recs[0].srcid);
  EXPECT_EQ(node, recs[0].node);
  EXPECT_EQ(2, recs[0].ins);
  EXPECT_EQ(kEvData + 1, recs[1].event);
  EXPECT_TRUE(recs[1].content.empty());
  EXPECT_EQ(node, recs[1].node);
  EXPECT_EQ(2u, NexNodePool().Node(node).dwMsgRecv.load());
}

TEST_F(NodeWireTest, BytesOneAtATimeAndBackToBackFramesAreReassembled) {
  u16 port = ListenLoopback(&AcceptAsRaw);
  ASSERT_NE(0, port);
  WireClient c;
  u32 node = Attach(c, port);
  ASSERT_NE(0u, node);
  ASSERT_TRUE(Eventually([&] { return NexNodeRawAppGet(node) == kRecApp; }));

  Bytes body(300);
  for (size_t i = 0; i < body.size(); i++) body[i] = static_cast<uint8_t>(i * 7);
  // Split byte by byte: the kind is decided only once 11 bytes are in.
  ASSERT_TRUE(c.SendSlowly(EncodeMsg(kRecIid, MAKEIID(7, 1), 0, kEvData, Str("one by one"), Str("xyz"))));
  ASSERT_TRUE(c.SendSlowly(EncodeRaw(Str("raw slow"))));
  ASSERT_TRUE(Recs().WaitCount(2));

  // Five units in one write, each kind and size edge among them.
  Bytes all;
  for (const Bytes& b : {EncodeMsg(kRecIid, 1, 0, kEvData, body), EncodeRaw(body), EncodeMsg(kRecIid, 2, 0, kEvData + 1),
                         EncodeRaw({}), EncodeMsg(kRecIid, 3, 0, kEvData + 2, Str("last"))})
    all.insert(all.end(), b.begin(), b.end());
  ASSERT_TRUE(c.Send(all));
  ASSERT_TRUE(Recs().WaitCount(7));

  auto r = Recs().Snapshot();
  EXPECT_EQ(Str("one by one"), r[0].content);
  EXPECT_EQ(Str("xyz"), r[0].alias);
  EXPECT_EQ(NEX_MSGTYPE_RAW, r[1].type);
  EXPECT_EQ(Str("raw slow"), r[1].content);
  EXPECT_EQ(node, r[1].node);
  EXPECT_EQ(body, r[2].content);
  EXPECT_EQ(NEX_MSGTYPE_RAW, r[3].type);
  EXPECT_EQ(body, r[3].content);
  EXPECT_EQ(kEvData + 1, r[4].event);
  EXPECT_EQ(NEX_MSGTYPE_RAW, r[5].type);
  EXPECT_TRUE(r[5].content.empty());
  EXPECT_EQ(Str("last"), r[6].content);
  EXPECT_TRUE(NexNodeIsUsed(node));
}

TEST_F(NodeWireTest, MalformedUnitsAreDroppedAndTheNodeStays) {
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  WireClient c;
  u32 node = Attach(c, port);
  ASSERT_NE(0u, node);

  struct Case {
    const char* name;
    Bytes bytes;
    bool counted;  // in the bad-frame counter
  };
  const Case cases[] = {
      {"unknown type", EncodeMsg(kRecIid, 1, 9, kEvData, Str("junk")), true},
      {"raw type in header form", EncodeMsg(kRecIid, 1, NEX_MSGTYPE_RAW, kEvData, Str("junk")), true},
      {"missing app", EncodeMsg(MAKEIID(333, 1), 1, 0, kEvData, Str("nobody")), false},
      {"app id 0", EncodeMsg(MAKEIID(0, 1), 1, 0, kEvData), false},
      {"raw frame without raw app", EncodeRaw(Str("raw")), false},
      {"reply nobody waits for", EncodeMsg(kRecIid, 1, NEX_MSGTYPE_GSYNCACK, NEX_SYNCACK_EVENT, Str("late")), false},
  };
  LogCapture log;
  u32 good = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    u32 bad0 = NexNodeBadFrameCountGet();
    ASSERT_TRUE(c.Send(k.bytes));
    ASSERT_TRUE(c.Send(EncodeMsg(kRecIid, 1, 0, kEvData, Str("good"))));
    good++;
    ASSERT_TRUE(Recs().WaitCount(good));
    EXPECT_EQ(good, Recs().Count());
    EXPECT_EQ(bad0 + (k.counted ? 1 : 0), NexNodeBadFrameCountGet());
    EXPECT_TRUE(NexNodeIsUsed(node));
  }
  for (const Rec& r : Recs().Snapshot()) EXPECT_EQ(Str("good"), r.content);
  EXPECT_TRUE(log.Has("recv msg to unexist app0"));
  EXPECT_TRUE(log.Has("recv msg to unexist app333"));
}

// Quit, timers, starts and node notices come only from the platform of this
// process: a peer's is never delivered, and each connection is logged once.
TEST_F(NodeWireTest, PlatformEventsFromAConnectionAreDroppedAndLoggedOnce) {
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  WireClient c;
  u32 node = Attach(c, port);
  ASSERT_NE(0u, node);
  constexpr u32 kManIid = MAKEIID(NEX_NODEMAN_APPID, 1);
  const Bytes nodeId = {static_cast<uint8_t>(node), 0, 0, 0};
  struct Case {
    const char* name;
    u32 dst;
    u16 type;
    u16 event;
    Bytes content;
  };
  const Case cases[] = {
      {"quit to the node manager", MAKEIID(NEX_NODEMAN_APPID, 0), NEX_MSGTYPE_POST, NEX_QUIT, {}},
      {"quit to an app", MAKEIID(kRecApp, 0), NEX_MSGTYPE_POST, NEX_QUIT, {}},
      {"quit as a send", kRecIid, NEX_MSGTYPE_GSYNC, NEX_QUIT, Str("q")},
      {"a timer of the app", kRecIid, NEX_MSGTYPE_TIMEOUT, kEvData, {}},
      {"the node manager's tick", kManIid, NEX_MSGTYPE_TIMEOUT, 1, {}},
      {"the node manager's start", kRecIid, NEX_MSGTYPE_POST, NEX_POWERON, {}},
      {"a lost-node notice", kRecIid, NEX_MSGTYPE_POST, NEX_DISCONNECT, nodeId},
      {"an echo answer", kRecIid, NEX_MSGTYPE_POST, NEX_APPCONN_ACK, {}},
      {"an instance start", kRecIid, NEX_MSGTYPE_POST, 29303, Bytes{1, 0, 0, 0}},
      {"an instance stop", kRecIid, NEX_MSGTYPE_POST, 29304, {}},
  };
  LogCapture log;
  const u32 bad0 = NexNodeBadFrameCountGet();
  u32 good = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_TRUE(c.Send(EncodeMsg(k.dst, MAKEIID(7, 1), k.type, k.event, k.content)));
    ASSERT_TRUE(c.Send(EncodeMsg(kRecIid, 1, 0, kEvData, Str("good"))));
    ASSERT_TRUE(Recs().WaitCount(++good));
  }
  for (const Rec& r : Recs().Snapshot()) EXPECT_EQ(Str("good"), r.content);
  EXPECT_EQ(bad0 + sizeof(cases) / sizeof(cases[0]), NexNodeBadFrameCountGet());
  // The node manager still runs: it answers an echo test on the same connection.
  ASSERT_TRUE(c.Send(EncodeMsg(kManIid, kManIid, NEX_MSGTYPE_POST, NEX_NETSTATEST)));
  WireMsg m;
  ASSERT_TRUE(c.Read(&m));
  EXPECT_EQ(NEX_NETSTATESTACK, m.event);
  EXPECT_TRUE(NexAppExists(NEX_NODEMAN_APPID));
  EXPECT_TRUE(NexAppExists(kRecApp));
  EXPECT_TRUE(NexNodeIsUsed(node));

  // One line for the connection, naming the sender; a new connection gets its own.
  const auto platformLines = [&] { return log.lines.CountIf(nimbotest::Contains("the platform's own event")); };
  EXPECT_EQ(1u, platformLines());
  const std::string first = "Nex: node " + std::to_string(node) + " (";
  EXPECT_TRUE(log.Has(first)) << log.All();
  EXPECT_TRUE(log.Has("app 7 ins 1, sent the platform's own event 288 (type 0) to app 122")) << log.All();
  WireClient other;
  u32 otherNode = Attach(other, port);
  ASSERT_NE(0u, otherNode);
  ASSERT_TRUE(other.Send(EncodeMsg(MAKEIID(kRecApp, 0), MAKEIID(8, 2), NEX_MSGTYPE_POST, NEX_QUIT)));
  ASSERT_TRUE(other.Send(EncodeMsg(kRecIid, 1, 0, kEvData, Str("good"))));
  ASSERT_TRUE(Recs().WaitCount(++good));
  EXPECT_EQ(2u, platformLines());
  EXPECT_TRUE(log.Has("app 8 ins 2, sent the platform's own event 288 (type 0) to app 200")) << log.All();
}

TEST_F(NodeWireTest, OversizeRawLengthDropsOnlyThatPeer) {
  u16 port = ListenLoopback(&AcceptAsRaw);
  ASSERT_NE(0, port);
  NexNodeRawFrameMaxSet(1024);
  WireClient good, bad, huge;
  u32 goodNode = Attach(good, port);
  u32 badNode = Attach(bad, port);
  u32 hugeNode = Attach(huge, port);
  ASSERT_NE(0u, goodNode);
  ASSERT_NE(0u, badNode);
  ASSERT_NE(0u, hugeNode);
  const u32 recvFail0 = nodetest::DiscReasonCount(NEX_DISC_BY_RECVFAIL);
  const u32 bad0 = NexNodeBadFrameCountGet();

  for (int i = 0; i < 20; i++) ASSERT_TRUE(good.Send(EncodeMsg(kRecIid, 1, 0, kEvData, Bytes(100, uint8_t(i)))));
  // The limit itself is fine; one byte more is not, nor a length near 2^32.
  ASSERT_TRUE(bad.Send(EncodeRaw(Bytes(1024, 1))));
  Bytes over = EncodeRaw(Bytes(10, 2));
  over[7] = 0, over[8] = 0, over[9] = 4, over[10] = 1;  // 1025
  ASSERT_TRUE(bad.Send(over));
  Bytes max = {'v', 'e', 'l', 't', 'r', 'i', 'x', 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_TRUE(huge.Send(max));
  for (int i = 20; i < 40; i++) ASSERT_TRUE(good.Send(EncodeMsg(kRecIid, 1, 0, kEvData, Bytes(100, uint8_t(i)))));

  EXPECT_TRUE(bad.WaitClosed());
  EXPECT_TRUE(huge.WaitClosed());
  ASSERT_TRUE(Recs().WaitCount(41));
  EXPECT_TRUE(Eventually([&] { return !NexNodeIsUsed(badNode) && !NexNodeIsUsed(hugeNode); }));
  EXPECT_TRUE(NexNodeIsUsed(goodNode));
  EXPECT_EQ(bad0 + 2, NexNodeBadFrameCountGet());
  EXPECT_EQ(recvFail0 + 2, nodetest::DiscReasonCount(NEX_DISC_BY_RECVFAIL));
  int fromGood = 0;
  for (const Rec& r : Recs().Snapshot()) {
    if (r.type == NEX_MSGTYPE_RAW) {
      EXPECT_EQ(1024u, r.content.size());
      continue;
    }
    ASSERT_EQ(100u, r.content.size());
    EXPECT_EQ(fromGood, r.content[0]);  // in order, none lost
    fromGood++;
  }
  EXPECT_EQ(40, fromGood);
  NexNodeRawFrameMaxSet(0);
  EXPECT_EQ(NEX_RAW_FRAME_MAX_DEFAULT, NexNodeRawFrameMaxGet());
}

TEST_F(NodeWireTest, PeerThatLeavesMidFrameIsDroppedAndOthersGoOn) {
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  WireClient other;
  u32 otherNode = Attach(other, port);
  ASSERT_NE(0u, otherNode);
  Bytes whole = EncodeMsg(kRecIid, 1, 0, kEvData, Bytes(100, 9));
  // Inside the first 11 bytes, inside the header, inside the body.
  for (size_t cut : {5u, 20u, 89u}) {
    SCOPED_TRACE(cut);
    WireClient quitter;
    u32 node = Attach(quitter, port);
    ASSERT_NE(0u, node);
    ASSERT_TRUE(quitter.Send(Bytes(whole.begin(), whole.begin() + long(cut))));
    ASSERT_TRUE(other.Send(EncodeMsg(kRecIid, 1, 0, kEvData, Str("still here"))));
    quitter.Close();
    EXPECT_TRUE(Eventually([&] { return !NexNodeIsUsed(node); }));
  }
  ASSERT_TRUE(Recs().WaitCount(3));
  EXPECT_EQ(3u, Recs().Count());
  EXPECT_TRUE(NexNodeIsUsed(otherNode));
  for (const Rec& r : Recs().Snapshot()) EXPECT_EQ(Str("still here"), r.content);
}

TEST_F(NodeWireTest, OutgoingMessagesAndRawPostsUseTheWireFormat) {
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  WireClient c;
  u32 node = Attach(c, port);
  ASSERT_NE(0u, node);

  ASSERT_EQ(0u, NexPost(MAKEIID(9, 2), 1234, "abc", 3, node, MAKEIID(kRecApp, 1), 0));
  const char alias[] = {'a', 'l', 'i'};
  ASSERT_EQ(0u, NexPostByAlias(alias, 3, 9, 1235, "de", 2, node, MAKEIID(kRecApp, 1), 0));
  Bytes big(70000);
  for (size_t i = 0; i < big.size(); i++) big[i] = uint8_t(i);
  ASSERT_EQ(0u, NexPostRaw(node, big.data(), static_cast<u32>(big.size())));

  WireMsg m;
  ASSERT_TRUE(c.Read(&m));
  EXPECT_FALSE(m.raw);
  EXPECT_EQ(MAKEIID(9, 2), m.dstIid);
  EXPECT_EQ(MAKEIID(kRecApp, 1), m.srcIid);
  EXPECT_EQ(NEX_MSGTYPE_POST, m.type);
  EXPECT_EQ(1234, m.event);
  EXPECT_EQ(Str("abc"), m.content);
  EXPECT_TRUE(m.alias.empty());
  EXPECT_EQ(0, m.replyLen);
  ASSERT_TRUE(c.Read(&m));
  EXPECT_EQ(MAKEIID(9, NEX_INS_ALIAS), m.dstIid);
  EXPECT_EQ(Str("de"), m.content);
  EXPECT_EQ(Str("ali"), m.alias);
  ASSERT_TRUE(c.Read(&m));
  EXPECT_TRUE(m.raw);
  EXPECT_EQ(big, m.rawBody);
  EXPECT_EQ(3u, NexNodePool().Node(node).dwMsgSend.load());  // the raw post too
}

TEST_F(NodeWireTest, SyncReplyCountsOnlyFromTheNodeAsked) {
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  WireClient asked, stranger;
  u32 askedNode = Attach(asked, port);
  u32 strangerNode = Attach(stranger, port);
  ASSERT_NE(0u, askedNode);
  ASSERT_NE(0u, strangerNode);

  u32 rc = 99;
  char reply[16] = {};
  u16 replyLen = 0;
  std::thread sender([&] {
    rc = NexSend(MAKEIID(50, 1), 777, "q", 1, askedNode, MAKEIID(0, NEX_INS_ALIAS), 0, reply,
                 sizeof(reply), &replyLen, 3000);
  });
  WireMsg req;
  ASSERT_TRUE(asked.Read(&req));
  EXPECT_EQ(NEX_MSGTYPE_GSYNC, req.type);
  const uint16_t tag = Get16(req.reserved);
  // The same tag from another node is not the answer: it is dropped first.
  const u32 dropped = NexLateReplyDropGet();
  ASSERT_TRUE(stranger.Send(EncodeMsg(req.srcIid, req.dstIid, NEX_MSGTYPE_GSYNCACK, NEX_SYNCACK_EVENT,
                                      Str("evil"), {}, 0, 0, tag)));
  ASSERT_TRUE(nimbotest::Eventually([&] { return NexLateReplyDropGet() > dropped; }));
  ASSERT_TRUE(asked.Send(EncodeMsg(req.srcIid, req.dstIid, NEX_MSGTYPE_GSYNCACK, NEX_SYNCACK_EVENT,
                                   Str("good"), {}, 0, 0, tag)));
  sender.join();
  EXPECT_EQ(0u, rc);
  EXPECT_EQ(4, replyLen);
  EXPECT_EQ(std::string("good"), std::string(reply, replyLen));
  EXPECT_EQ(0u, Recs().Count());  // replies never reach an app
}

}  // namespace
}  // namespace nodetest
