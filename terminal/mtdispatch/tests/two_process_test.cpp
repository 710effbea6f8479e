// The bus across two processes over a loopback node. The peer is this test
// program started again, running only the disabled peer test below: its
// service subscribes to dispatch in this process, answers a request and asks
// one of its own; when the peer ends, its subscriptions are released.
#include <cstdlib>

#include "dispatch_test_util.h"
#include "nimbotest/peer_process.h"

namespace disptest {
namespace {

const char kPortEnv[] = "MTDISPATCH_PEER_PORT";
constexpr u16 kPeerApp = 210;

pid_t SpawnPeer(u16 port) {
  return nimbotest::SpawnSelf("mtdispatch_peer", "BusPeer.DISABLED_Run", kPortEnv, std::to_string(port));
}

using nimbotest::ReapPeer;

class TwoProcessTest : public DispatchTest {};

TEST_F(TwoProcessTest, RequestsAndAnswersCrossTheNodeBothWays) {
  MtDispatchSetRemoteSubsAllowed(TRUE);
  Service asker(201), answerer(202);
  answerer.srv.onMsg = [](CSrvIns* ins, CMtMsg* m) {
    if (m->GetMsgId() != "Ev_MT_TP2_Req") return;
    mt::TString a;
    a.set_value("hub answer");
    CMtMsg rsp;
    rsp.SetMsgId("Ev_MT_TP2_Rsp");
    rsp.SetSessionId(m->GetSessionId());
    rsp.AddBody(&a);
    PostToDispatch(rsp, ins->Iid());
  };
  Subscribe({"Ev_MT_TP2_Req"}, answerer.Iid());
  Subscribe({"Ev_MT_TPDone_Ntf"}, asker.Iid());
  ASSERT_TRUE(WaitSubscribers("Ev_MT_TPDone_Ntf", 1));
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  pid_t pid = SpawnPeer(port);
  ASSERT_GT(pid, 0);

  // The peer's service subscribed through its node.
  ASSERT_TRUE(Eventually([] { return Subscribers("Ev_MT_TP_Req").size() == 1; }, 15000));
  TAppInsNode peer = Subscribers("Ev_MT_TP_Req")[0];
  EXPECT_EQ(MAKEIID(kPeerApp, 1), peer.dwInsAddr);
  EXPECT_NE(0u, peer.dwNode);

  // A request from here is answered over there, and the answer comes back.
  PostText("Ev_MT_TP_Req", "from the hub", asker.Iid());
  ASSERT_TRUE(asker.srv.Wait("Ev_MT_TP_Rsp", 1, 10000));
  Got rsp = asker.srv.Named("Ev_MT_TP_Rsp")[0];
  EXPECT_EQ("peer answer:from the hub", rsp.text);
  EXPECT_EQ(peer.ToString(), rsp.session);

  // The peer's own request was answered here and reached it: it says so.
  ASSERT_TRUE(asker.srv.Wait("Ev_MT_TPDone_Ntf", 1, 10000));
  EXPECT_EQ("hub answer", asker.srv.Named("Ev_MT_TPDone_Ntf")[0].text);
  EXPECT_EQ(peer.ToString(), answerer.srv.Named("Ev_MT_TP2_Req").at(0).session);

  // The peer leaves; its node's subscriptions go with it.
  PostText("Ev_MT_TPBye_Cmd", "", asker.Iid());
  EXPECT_EQ(0, ReapPeer(pid, 20000));
  ASSERT_TRUE(Eventually([] { return Subscribers("Ev_MT_TP_Req").empty(); }, 10000));
  TMtDispatchStats before = Stats();
  PostText("Ev_MT_TP_Req", "anyone?", asker.Iid());
  PostText("Ev_MT_TPDone_Ntf", "settle", asker.Iid());
  ASSERT_TRUE(asker.srv.Wait("Ev_MT_TPDone_Ntf", 2));
  EXPECT_EQ(before.dwPostFailed, Stats().dwPostFailed);
  EXPECT_EQ(1u, asker.srv.Count("Ev_MT_TP_Rsp"));
}

// The peer side; runs only when started by the test above.
TEST(BusPeer, DISABLED_Run) {
  const char* portText = getenv(kPortEnv);
  if (portText == nullptr) GTEST_SKIP();
  InitMtMsgLib();
  TNexInitParam p;
  NexInitParamSetDefault(&p);
  p.dwMaxNodes = 4;
  ASSERT_TRUE(NexInitEx(&p));
  std::atomic<u32> node{0};
  Service svc(kPeerApp);
  svc.srv.onMsg = [&node](CSrvIns* ins, CMtMsg* m) {
    if (m->GetMsgId() == "Ev_MT_TP_Req") {
      auto* q = dynamic_cast<mt::TString*>(m->GetBody(0));
      mt::TString a;
      a.set_value("peer answer:" + (q != nullptr ? q->value() : std::string()));
      CMtMsg rsp;
      rsp.SetMsgId("Ev_MT_TP_Rsp");
      rsp.SetSessionId(m->GetSessionId());
      rsp.SetReqPath(m->GetReqPath());
      rsp.AddBody(&a);
      PostToDispatch(rsp, ins->Iid(), node.load());
    } else if (m->GetMsgId() == "Ev_MT_TP2_Rsp") {
      auto* q = dynamic_cast<mt::TString*>(m->GetBody(0));
      PostText("Ev_MT_TPDone_Ntf", q != nullptr ? q->value() : "", ins->Iid(), "", node.load());
    }
  };
  node = NexConnectTcpNode(htonl(INADDR_LOOPBACK), static_cast<u16>(atoi(portText)), 10, 3, 3000,
                           nullptr, 0);
  ASSERT_NE(0u, node.load());
  ASSERT_EQ(0u, Subscribe({"Ev_MT_TP_Req", "Ev_MT_TPBye_Cmd"}, svc.Iid(), node));
  ASSERT_EQ(0u, PostText("Ev_MT_TP2_Req", "from the peer", svc.Iid(), "", node));
  // Ends by itself: on the hub's bye, when the node goes, or after 20 s.
  Eventually([&] { return svc.srv.Count("Ev_MT_TPBye_Cmd") > 0 || !NexNodeIsUsed(node); }, 20000);
  EXPECT_EQ(1u, svc.srv.Count("Ev_MT_TPBye_Cmd"));
  EXPECT_EQ(1u, svc.srv.Count("Ev_MT_TP2_Rsp"));
  svc.Stop();
  NexQuit();
}

}  // namespace
}  // namespace disptest
