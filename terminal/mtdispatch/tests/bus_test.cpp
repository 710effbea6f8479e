// The bus end to end in one process: requests and answers, forwarding with
// a request-path hop, duplicates, failures, bad input and lost nodes.
#include "dispatch_test_util.h"
#include "message.pb.h"

namespace disptest {
namespace {

// An answering service: the answer keeps the request's session string and path.
void Answer(Service& s, const std::string& reqName, const std::string& rspName) {
  s.srv.onMsg = [reqName, rspName](CSrvIns* ins, CMtMsg* m) {
    if (m->GetMsgId() != reqName) return;
    auto* q = dynamic_cast<mt::TString*>(m->GetBody(0));
    mt::TString a;
    a.set_value("answer:" + (q != nullptr ? q->value() : std::string()));
    CMtMsg rsp;
    rsp.SetMsgId(rspName);
    rsp.SetSessionId(m->GetSessionId());
    rsp.SetReqPath(m->GetReqPath());
    rsp.AddBody(&a);
    PostToDispatch(rsp, ins->Iid());
  };
}

// Posts a local message through dispatch and waits until it came back, so
// everything posted to dispatch before has been routed.
void Settle(Service& s) {
  static std::atomic<int> n{0};
  std::string name = "Ev_MT_Settle" + std::to_string(++n) + "_Ntf";
  PostText(name, "", s.Iid(), s.Session());
  ASSERT_TRUE(s.srv.Wait(name));
}

class BusTest : public DispatchTest {};

TEST_F(BusTest, AnswerReturnsToTheAsker) {
  Service answerer(201), asker(202);
  Answer(answerer, "Ev_MT_RA_Req", "Ev_MT_RA_Rsp");
  ASSERT_EQ(0u, Subscribe({"Ev_MT_RA_Req"}, answerer.Iid()));
  ASSERT_TRUE(WaitSubscribers("Ev_MT_RA_Req", 1));
  ASSERT_EQ(0u, PostText("Ev_MT_RA_Req", "q1", asker.Iid()));
  ASSERT_TRUE(asker.srv.Wait("Ev_MT_RA_Rsp"));
  // The answerer records the request after its handler ran, which may be after
  // the answer reached the asker.
  ASSERT_TRUE(answerer.srv.Wait("Ev_MT_RA_Req"));

  Got req = answerer.srv.Named("Ev_MT_RA_Req").at(0);
  EXPECT_EQ(asker.Session(), req.session);  // dispatch wrote the sender
  EXPECT_EQ(MT_DISPATCH_IID, req.srcIid);
  EXPECT_EQ(0u, req.srcNode);
  Got rsp = asker.srv.Named("Ev_MT_RA_Rsp").at(0);
  EXPECT_EQ("answer:q1", rsp.text);
  EXPECT_EQ(answerer.Session(), rsp.session);
  EXPECT_TRUE(rsp.path.empty());

  auto reqOk = Records(MT_DISP_RECORD_OK, "Ev_MT_RA_Req", 1);
  ASSERT_EQ(1u, reqOk.size());
  EXPECT_EQ(MT_DISP_TYPE_SUBS, reqOk[0].dwType);
  EXPECT_EQ(TAppInsNode(asker.Iid(), 0), reqOk[0].tSrc);
  EXPECT_EQ(TAppInsNode(answerer.Iid(), 0), reqOk[0].tDst);
  auto rspOk = Records(MT_DISP_RECORD_OK, "Ev_MT_RA_Rsp", 1);
  ASSERT_EQ(1u, rspOk.size());
  EXPECT_EQ(MT_DISP_TYPE_SESSION, rspOk[0].dwType);
  // Nobody subscribed to the answer's name: that half is recorded as failed.
  auto rspFail = Records(MT_DISP_RECORD_FAIL, "Ev_MT_RA_Rsp", 1);
  ASSERT_EQ(1u, rspFail.size());
  EXPECT_EQ(MT_DISP_TYPE_SUBS, rspFail[0].dwType);
  EXPECT_EQ(TAppInsNode(), rspFail[0].tDst);
}

TEST_F(BusTest, ForwardedRequestFindsItsWayBackToTheFirstAsker) {
  Service answerer(201), asker(202), forwarder(203);
  Answer(answerer, "Ev_MT_FW_Req", "Ev_MT_FW_Rsp");
  forwarder.srv.onMsg = [](CSrvIns* ins, CMtMsg* m) {
    if (m->GetMsgId() == "Ev_MT_FW_Outer_Req") {
      m->PushReqPath("");  // the asker's session string becomes a hop
      m->SetSessionId("");
      m->SetMsgId("Ev_MT_FW_Req");
      PostToDispatch(*m, ins->Iid());
    } else if (m->GetMsgId() == "Ev_MT_FW_Rsp") {
      m->SetSessionId(m->PopReqPath());
      m->SetMsgId("Ev_MT_FW_Outer_Rsp");
      PostToDispatch(*m, ins->Iid());
    }
  };
  Subscribe({"Ev_MT_FW_Req"}, answerer.Iid());
  Subscribe({"Ev_MT_FW_Outer_Req"}, forwarder.Iid());
  ASSERT_TRUE(WaitSubscribers("Ev_MT_FW_Req", 1));
  ASSERT_TRUE(WaitSubscribers("Ev_MT_FW_Outer_Req", 1));
  ASSERT_EQ(0u, PostText("Ev_MT_FW_Outer_Req", "q2", asker.Iid()));
  ASSERT_TRUE(asker.srv.Wait("Ev_MT_FW_Outer_Rsp"));
  // Each service records a message after its handler ran, and the reply can
  // reach the asker before that.
  ASSERT_TRUE(answerer.srv.Wait("Ev_MT_FW_Req"));
  ASSERT_TRUE(forwarder.srv.Wait("Ev_MT_FW_Rsp"));

  Got inner = answerer.srv.Named("Ev_MT_FW_Req").at(0);
  EXPECT_EQ(forwarder.Session(), inner.session);
  EXPECT_EQ((std::vector<std::string>{asker.Session()}), inner.path);
  Got back = forwarder.srv.Named("Ev_MT_FW_Rsp").at(0);
  EXPECT_EQ(answerer.Session(), back.session);
  Got rsp = asker.srv.Named("Ev_MT_FW_Outer_Rsp").at(0);
  EXPECT_EQ("answer:q2", rsp.text);
  EXPECT_EQ(forwarder.Session(), rsp.session);
  EXPECT_TRUE(rsp.path.empty());
  EXPECT_EQ(0u, asker.srv.Count("Ev_MT_FW_Req"));
  EXPECT_EQ(1u, asker.srv.All().size());
}

TEST_F(BusTest, DuplicatesSelfDeliveryAndConsumedCommands) {
  Service s1(201), s2(202);
  Subscribe({"Ev_MT_DUP_Rsp", EV_MT_SUBSCRIBE_CMD}, s1.Iid());
  Subscribe({"Ev_MT_SELF_Ntf"}, s2.Iid());
  ASSERT_TRUE(WaitSubscribers("Ev_MT_SELF_Ntf", 1));
  // The session target also subscribed: it gets the message twice.
  PostText("Ev_MT_DUP_Rsp", "d", s2.Iid(), s1.Session());
  ASSERT_TRUE(s1.srv.Wait("Ev_MT_DUP_Rsp", 2));
  auto ok = Records(MT_DISP_RECORD_OK, "Ev_MT_DUP_Rsp", 2);
  ASSERT_EQ(2u, ok.size());
  EXPECT_EQ(MT_DISP_TYPE_SESSION, ok[0].dwType);
  EXPECT_EQ(MT_DISP_TYPE_SUBS, ok[1].dwType);
  // A sender that subscribed to its own name hears itself.
  PostText("Ev_MT_SELF_Ntf", "me", s2.Iid());
  ASSERT_TRUE(s2.srv.Wait("Ev_MT_SELF_Ntf"));
  // Subscription commands are consumed, whoever subscribed to their name.
  Settle(s1);
  EXPECT_EQ(0u, s1.srv.Count(EV_MT_SUBSCRIBE_CMD));
  // Unsubscribed: nobody gets it any more, and that is recorded.
  Subscribe({"Ev_MT_DUP_Rsp"}, s1.Iid(), 0, EV_MT_UNSUBSCRIBE_CMD);
  PostText("Ev_MT_DUP_Rsp", "gone", s2.Iid());
  Settle(s1);
  EXPECT_EQ(2u, s1.srv.Count("Ev_MT_DUP_Rsp"));
  EXPECT_EQ(1u, Records(MT_DISP_RECORD_FAIL, "Ev_MT_DUP_Rsp", 1).size());
}

TEST_F(BusTest, PostFailureToOneSubscriberSparesTheOthers) {
  Service s1(201), gone(230);
  Subscribe({"Ev_MT_PF_Ntf"}, gone.Iid());
  Subscribe({"Ev_MT_PF_Ntf"}, s1.Iid());
  ASSERT_TRUE(WaitSubscribers("Ev_MT_PF_Ntf", 2));
  gone.Stop();
  LogLines log;
  lcprintfon();
  TMtDispatchStats before = Stats();
  PostText("Ev_MT_PF_Ntf", "x", s1.Iid());
  ASSERT_TRUE(s1.srv.Wait("Ev_MT_PF_Ntf"));
  EXPECT_TRUE(nimbotest::Eventually([&] { return Stats().dwPostFailed == before.dwPostFailed + 1; }));
  auto fail = Records(MT_DISP_RECORD_FAIL, "Ev_MT_PF_Ntf", 1);
  ASSERT_EQ(1u, fail.size());
  EXPECT_EQ(TAppInsNode(gone.Iid(), 0), fail[0].tDst);
  EXPECT_TRUE(log.Has("[CMsgDispatchUnit::DispatchMsg]mt msg Ev_MT_PF_Ntf post is Failed(1)"));
}

std::vector<u8> Bytes(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

u32 PostRaw(const std::vector<u8>& b, u32 srcIid) {
  return NexPost(MT_DISPATCH_IID, EV_MT_MSG, b.data(), static_cast<u16>(b.size()), 0, srcIid, 0);
}

TEST_F(BusTest, BadInputIsDroppedLoggedAndCountedWhileTheBusGoesOn) {
  Service s1(201), s2(202);
  Answer(s1, "Ev_MT_BAD_Req", "Ev_MT_BAD_Rsp");
  Subscribe({"Ev_MT_BAD_Ntf", "Ev_MT_BAD_Req"}, s1.Iid());
  ASSERT_TRUE(WaitSubscribers("Ev_MT_BAD_Ntf", 1));
  LogLines log;
  TMtDispatchStats before = Stats();
  u32 undecodable = MtAbstractInsBadMsgGet();

  // Envelopes that do not decode never reach the bus.
  PostRaw({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, s2.Iid());
  CMtMsg plain;
  plain.SetMsgId("Ev_MT_BAD_Ntf");
  plain.SetSessionId("1*0");
  std::vector<u8> good = EncodeMsg(plain);
  PostRaw(std::vector<u8>(good.begin(), good.end() - 3), s2.Iid());
  mt::TMessage env;
  env.mutable_header()->set_msg_id("Ev_MT_BAD_Ntf");
  env.add_body()->set_name("mt.NoSuchType");
  PostRaw(Bytes(env.SerializeAsString()), s2.Iid());

  // A session string that does not parse: the subscribers still get it.
  PostText("Ev_MT_BAD_Ntf", "bad session", s2.Iid(), "7*x");
  // Session strings naming instances that do not exist.
  PostText("Ev_MT_BAD_Ntf", "no app", s2.Iid(), "16384001*0");           // app 250
  PostText("Ev_MT_BAD_Ntf", "no instance", s2.Iid(), s1.Session(9));
  PostText("Ev_MT_BAD_Ntf", "the bus itself", s2.Iid(), "6946817*0");
  // A message that no longer fits once dispatch writes the sender into it.
  mt::TBytes blob;
  CMtMsg big;
  big.SetMsgId("Ev_MT_BAD_Ntf");
  big.AddBody(&blob);
  std::string text;
  long fill = 65000;
  for (int i = 0; i < 5 && text.size() != MT_MSG_MAX_LEN; i++) {
    blob.set_value(std::string(static_cast<size_t>(fill), 'z'));
    big.EncodeToString(text);
    fill += static_cast<long>(MT_MSG_MAX_LEN) - static_cast<long>(text.size());
  }
  ASSERT_EQ(MT_MSG_MAX_LEN, text.size());
  ASSERT_EQ(0u, PostRaw(Bytes(text), s2.Iid()));
  // A disconnect notice without its node.
  NexPost(MT_DISPATCH_IID, NEX_DISCONNECT);

  // The bus still answers requests.
  PostText("Ev_MT_BAD_Req", "still there?", s2.Iid());
  ASSERT_TRUE(s2.srv.Wait("Ev_MT_BAD_Rsp"));
  EXPECT_EQ("answer:still there?", s2.srv.Named("Ev_MT_BAD_Rsp")[0].text);

  std::vector<std::string> texts;
  for (const Got& g : s1.srv.Named("Ev_MT_BAD_Ntf")) texts.push_back(g.text);
  EXPECT_EQ((std::vector<std::string>{"bad session", "no app", "no instance", "the bus itself"}), texts);
  for (const Got& g : s1.srv.Named("Ev_MT_BAD_Ntf")) EXPECT_EQ(s2.Session(), g.session);
  TMtDispatchStats after = Stats();
  EXPECT_EQ(undecodable + 3, MtAbstractInsBadMsgGet());
  EXPECT_EQ(before.dwBadSession + 1, after.dwBadSession);
  EXPECT_EQ(before.dwNoInstance + 3, after.dwNoInstance);
  EXPECT_EQ(before.dwEncodeFailed + 1, after.dwEncodeFailed);
  EXPECT_EQ(before.dwBadNexEvent + 1, after.dwBadNexEvent);
  EXPECT_EQ(3u, log.Count("drop undecodable msg"));
  EXPECT_TRUE(log.Has("has a session string that does not parse"));
  EXPECT_EQ(3u, log.Count("that does not exist"));
  EXPECT_TRUE(log.Has("disconnect notice without node id"));
  // Three session targets that do not exist, and the message that grew too big.
  auto fail = Records(MT_DISP_RECORD_FAIL, "Ev_MT_BAD_Ntf", 4);
  ASSERT_EQ(4u, fail.size());
  EXPECT_EQ(TAppInsNode(MAKEIID(250, 1), 0), fail[0].tDst);
  EXPECT_EQ(MT_DISP_TYPE_SESSION, fail[0].dwType);
  EXPECT_EQ(TAppInsNode(MT_DISPATCH_IID, 0), fail[2].tDst);
  EXPECT_EQ(MT_DISP_TYPE_SUBS, fail[3].dwType);
  EXPECT_EQ(TAppInsNode(s2.Iid(), 0), fail[3].tSrc);
}

TEST_F(BusTest, LostNodeReleasesEverySubscriberOnIt) {
  MtDispatchSetRemoteSubsAllowed(TRUE);
  Service local(201), r1(211), r2(212);
  Subscribe({"Ev_MT_LN_Local_Ntf"}, local.Iid());
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  std::vector<u32> before = NodesInUse();
  u32 nodeA = NexConnectTcpNode(htonl(INADDR_LOOPBACK), port, 10, 3, 3000, nullptr, 0);
  ASSERT_NE(0u, nodeA);
  before.push_back(nodeA);
  u32 nodeB = WaitNewNode(before);
  ASSERT_NE(0u, nodeB);

  // Both subscribe through the node: dispatch sees them on node B.
  Subscribe({"Ev_MT_LN_Ntf"}, r1.Iid(), nodeA);
  Subscribe({"Ev_MT_LN_Ntf"}, r2.Iid(), nodeA);
  ASSERT_TRUE(WaitSubscribers("Ev_MT_LN_Ntf", 2));
  for (const TAppInsNode& t : Subscribers("Ev_MT_LN_Ntf")) EXPECT_EQ(nodeB, t.dwNode);
  PostText("Ev_MT_LN_Ntf", "one", local.Iid());
  ASSERT_TRUE(r1.srv.Wait("Ev_MT_LN_Ntf"));
  ASSERT_TRUE(r2.srv.Wait("Ev_MT_LN_Ntf"));
  EXPECT_EQ(nodeA, r1.srv.Named("Ev_MT_LN_Ntf")[0].srcNode);
  EXPECT_EQ(local.Session(), r1.srv.Named("Ev_MT_LN_Ntf")[0].session);

  // A notice that comes from another node is not believed: the platform
  // drops it on arrival, and dispatch refuses one that claims such a source.
  TMtDispatchStats st = Stats();
  const u32 badFrames = NexNodeBadFrameCountGet();
  u32 zero = 0;
  ASSERT_EQ(0u, NexPost(MT_DISPATCH_IID, NEX_DISCONNECT, &zero, 4, nodeA));
  ASSERT_TRUE(Eventually([&] { return NexNodeBadFrameCountGet() == badFrames + 1; }));
  ASSERT_EQ(0u, NexPost(MT_DISPATCH_IID, NEX_DISCONNECT, &nodeB, 4, 0, MAKEIID(0, NEX_INS_ALIAS), nodeB));
  ASSERT_TRUE(Eventually([&] { return Stats().dwBadNexEvent == st.dwBadNexEvent + 1; }));
  EXPECT_EQ(1u, Subscribers("Ev_MT_LN_Local_Ntf").size());
  EXPECT_EQ(2u, Subscribers("Ev_MT_LN_Ntf").size());

  ASSERT_TRUE(NexDisconnectTcpNode(nodeA));
  ASSERT_TRUE(WaitSubscribers("Ev_MT_LN_Ntf", 0));
  EXPECT_EQ(1u, Subscribers("Ev_MT_LN_Local_Ntf").size());
  PostText("Ev_MT_LN_Ntf", "two", local.Iid());
  Settle(local);
  EXPECT_EQ(1u, r1.srv.Count("Ev_MT_LN_Ntf"));
  EXPECT_EQ(1u, r2.srv.Count("Ev_MT_LN_Ntf"));

  // r1 comes back on this node: it gets its slot, and its names, back.
  Subscribe({"Ev_MT_LN_Other_Ntf"}, r1.Iid());
  ASSERT_TRUE(WaitSubscribers("Ev_MT_LN_Ntf", 1));
  EXPECT_EQ(TAppInsNode(r1.Iid(), 0), Subscribers("Ev_MT_LN_Ntf")[0]);
  PostText("Ev_MT_LN_Ntf", "three", local.Iid());
  ASSERT_TRUE(r1.srv.Wait("Ev_MT_LN_Ntf", 2));
  EXPECT_EQ(0u, r1.srv.Named("Ev_MT_LN_Ntf")[1].srcNode);
}

TEST_F(BusTest, SubscribersOnOtherNodesAreRefusedByDefault) {
  Service local(201), remote(211);
  u16 port = ListenLoopback();
  ASSERT_NE(0, port);
  u32 nodeA = NexConnectTcpNode(htonl(INADDR_LOOPBACK), port, 10, 3, 3000, nullptr, 0);
  ASSERT_NE(0u, nodeA);
  LogLines log;
  TMtDispatchStats before = Stats();
  Subscribe({"Ev_MT_RR_Ntf"}, remote.Iid(), nodeA);
  ASSERT_TRUE(log.Wait("on another node refused"));
  EXPECT_EQ(before.dwSubsRemoteRefused + 1, Stats().dwSubsRemoteRefused);
  EXPECT_TRUE(Subscribers("Ev_MT_RR_Ntf").empty());
  PostText("Ev_MT_RR_Ntf", "secret", local.Iid());
  Settle(local);
  EXPECT_EQ(0u, remote.srv.Count("Ev_MT_RR_Ntf"));
}

TEST_F(BusTest, AStartAfterAStopFindsNothingOfTheRunBefore) {
  Service s1(201);
  Subscribe({"Ev_MT_RS_Ntf"}, s1.Iid());
  ASSERT_TRUE(WaitSubscribers("Ev_MT_RS_Ntf", 1));
  PostText("Ev_MT_RS_Ntf", "before", s1.Iid());
  ASSERT_TRUE(s1.srv.Wait("Ev_MT_RS_Ntf"));
  ASSERT_EQ(1u, Records(MT_DISP_RECORD_OK, "Ev_MT_RS_Ntf", 1).size());
  mtsetdisprcount(5);

  // The stop returns once the application has let go of the bus.
  ASSERT_TRUE(MtDispatchStop());
  CMsgBus* bus = CMsgBus::GetInstance();
  ASSERT_NE(nullptr, bus);
  EXPECT_TRUE(Subscribers("Ev_MT_RS_Ntf").empty());
  for (u32 set : {MT_DISP_RECORD_OK, MT_DISP_RECORD_FAIL}) {
    EXPECT_EQ(0u, bus->GetDispRecord(set)->GetCount()) << set;
    EXPECT_EQ(MT_DISP_RECORD_DEFAULT, bus->GetDispRecord(set)->GetMaxCount()) << set;
  }
  for (u32 i = 0; i < MT_SUBS_SLOT_NUM; i++)
    EXPECT_TRUE(CAppInsNodeSessionTable::IsFree(bus->GetSubsUnit()->GetSessionTable()->GetSlot(i))) << i;
  LogLines log;
  lcprintfon();
  mtshowsubs();
  EXPECT_TRUE(log.Has("total count:0"));

  // Started again: the instance that never asked again hears nothing of
  // its old name, and the next subscriber takes the first slot.
  ASSERT_TRUE(StartDispatch());
  PostText("Ev_MT_RS_Ntf", "after", s1.Iid());
  Settle(s1);
  EXPECT_EQ(1u, s1.srv.Count("Ev_MT_RS_Ntf"));
  Service s2(202);
  Subscribe({"Ev_MT_RS2_Ntf"}, s2.Iid());
  ASSERT_TRUE(WaitSubscribers("Ev_MT_RS2_Ntf", 1));
  EXPECT_EQ(TAppInsNode(s2.Iid(), 0), bus->GetSubsUnit()->GetSessionTable()->GetSlot(0));

  // A platform stop ends the application as well, and so clears the bus.
  NexQuit();
  EXPECT_TRUE(Subscribers("Ev_MT_RS2_Ntf").empty());
  EXPECT_TRUE(CAppInsNodeSessionTable::IsFree(bus->GetSubsUnit()->GetSessionTable()->GetSlot(0)));
  TNexInitParam p;
  NexInitParamSetDefault(&p);
  p.dwMaxNodes = 16;
  ASSERT_TRUE(NexInitEx(&p));
  ASSERT_TRUE(StartDispatch());
}

TEST_F(BusTest, ConsoleCommandsAndRestart) {
  Service s1(201);
  Subscribe({"Ev_MT_CC_Ntf"}, s1.Iid());
  ASSERT_TRUE(WaitSubscribers("Ev_MT_CC_Ntf", 1));
  PostText("Ev_MT_CC_Ntf", "c", s1.Iid());
  ASSERT_TRUE(s1.srv.Wait("Ev_MT_CC_Ntf"));
  Records(0, "Ev_MT_CC_Ntf", 1);  // written after the post
  LogLines log;
  lcprintfon();
  mtshowdisp(2);
  EXPECT_FALSE(log.Has("Msg dispatch record"));
  mtshowdisp(0);
  EXPECT_TRUE(log.Has("Msg dispatch record num is 1"));
  EXPECT_TRUE(log.Has("msg:Ev_MT_CC_Ntf,srcid:13172737,srcnode:0,dstid:13172737,dstnode:0,dispatchtype:1"));
  mtshowsubstab();
  EXPECT_TRUE(log.Has("App-inst-Node Session Table total count is 256"));
  EXPECT_TRUE(log.Has("AppID:201,InstId:1,NodeId:0"));
  mtshowsubs();
  EXPECT_TRUE(log.Has("msgid:Ev_MT_CC_Ntf,record:"));
  mtdispatchhelp();
  EXPECT_TRUE(log.Has("mtsetdisprcount( dwCount):set dispatch msg reord's max num"));
  mtdispatchver();
  EXPECT_TRUE(log.Has("version: mtdispatch-1.1.20140411"));
  mtsetdisprcount(0);
  EXPECT_EQ(0u, CMsgBus::GetInstance()->GetDispRecord(0)->GetCount());
  // Started already: nothing new is created.
  EXPECT_TRUE(MtDispatchStart(nullptr));
  EXPECT_TRUE(NexAppExists(MT_DISPATCH_APPID));
}

}  // namespace
}  // namespace disptest
