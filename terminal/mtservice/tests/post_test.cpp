// The posting operations of the service side and the answer helpers, seen
// from a client on a real bus.
#include "mtsrv_test_util.h"
#include "structconf.pb.h"

namespace srvtest {
namespace {

class PostTest : public SrvBusTest {
 protected:
  static std::string SrvSession() {
    std::string s;
    MtMakeSessionStr(0, MT_SRV_IID, s);
    return s;
  }
};

TEST(MtSrvNames, RspNameAndErrorAnswerMark) {
  EXPECT_EQ("Ev_MT_X_Rsp", MtSrvRspName("Ev_MT_X_Req"));
  EXPECT_EQ("Ev_MT_X_Cmd_Rsp", MtSrvRspName("Ev_MT_X_Cmd"));
  EXPECT_EQ("_Rsp", MtSrvRspName("_Req"));
  EXPECT_EQ("_Rsp", MtSrvRspName(""));
  struct Case {
    std::string userData;
    bool body;
    bool isErr;
    u32 code;
  };
  for (const Case& c : std::vector<Case>{{"mtsrverr*130120002*0", false, true, 130120002},
                                         {"mtsrverr*7*0", true, false, 0},
                                         {"mtsrverrX*7*0", false, false, 0},
                                         {"mtsrverr*7*0junk", false, false, 0},
                                         {"mtpa*0*0", false, false, 0},
                                         {"", false, false, 0}}) {
    CMtMsg m;
    m.SetUserData(c.userData);
    mt::TU32 v;
    if (c.body) m.AddBody(&v);
    u32 code = 0;
    EXPECT_EQ(c.isErr, MtSrvIsErrAnswer(m, &code) != 0) << c.userData;
    EXPECT_EQ(c.code, code) << c.userData;
  }
}

// Without a subscription the client is reached only through the session string.
TEST_F(PostTest, PathModesOfPostTo) {
  const std::string me = Client::Session();
  struct Case {
    u32 mode;
    std::string session;
    std::vector<std::string> path;
    bool reached;
    std::vector<std::string> pathSeen;
  };
  const std::vector<Case> cases = {
      {MT_SRV_PATH_PUSH, me, {"h1"}, true, {"h1", me}},  // session kept, pushed
      {MT_SRV_PATH_PUSH, "", {"h1"}, false, {}},
      {MT_SRV_PATH_POP, "", {"h1", me}, true, {"h1"}},   // newest hop is the session
      {MT_SRV_PATH_POP, me, {}, false, {}},               // empty path: empty session
      {MT_SRV_PATH_KEEP, me, {"h1"}, true, {"h1"}},
      {7, me, {}, true, {}},
  };
  for (size_t i = 0; i < cases.size(); i++) {
    const Case& c = cases[i];
    std::string name = "Ev_MT_SrvTestMode" + std::to_string(i) + "_Ntf";
    CMtMsg m;
    m.SetMsgId(name);
    m.SetSessionId(c.session);
    m.SetReqPath(c.path);
    EXPECT_EQ(1u, CMtServiceAbstractHandler::PostTo(&m, c.mode)) << i;
  }
  client().Settle();
  for (size_t i = 0; i < cases.size(); i++) {
    std::string name = "Ev_MT_SrvTestMode" + std::to_string(i) + "_Ntf";
    ASSERT_EQ(cases[i].reached ? 1u : 0u, client().Count(name)) << i;
    if (!cases[i].reached) continue;
    Got g = client().Named(name).at(0);
    EXPECT_EQ(cases[i].pathSeen, g.path) << i;
    EXPECT_EQ(SrvSession(), g.session) << i;  // dispatch wrote the sender
  }
}

TEST_F(PostTest, PostMsgToDispatchEmptiesTheSessionUnlessItPops) {
  const std::string me = Client::Session();
  client().Subscribe({"Ev_MT_SrvTestPmd0_Ntf", "Ev_MT_SrvTestPmd2_Ntf"});
  CMtMsg push;
  push.SetMsgId("Ev_MT_SrvTestPmd0_Ntf");
  push.SetSessionId(me);
  EXPECT_EQ(1u, PostMsgToDispatch(&push, MT_SRV_PATH_PUSH, 0));
  CMtMsg keep;
  keep.SetMsgId("Ev_MT_SrvTestPmd2_Ntf");
  keep.SetSessionId(me);
  keep.SetUserData("untouched");
  EXPECT_EQ(1u, PostMsgToDispatch(&keep, MT_SRV_PATH_KEEP, 0));
  CMtMsg pop;
  pop.SetMsgId("Ev_MT_SrvTestPmd1_Ntf");  // not subscribed: reached through the hop only
  pop.SetReqPath({me});
  EXPECT_EQ(1u, PostMsgToDispatch(&pop, MT_SRV_PATH_POP, 0));
  client().Settle();
  // A subscriber that is also named in the session string would get it twice.
  ASSERT_EQ(1u, client().Count("Ev_MT_SrvTestPmd0_Ntf"));
  EXPECT_EQ((std::vector<std::string>{me}), client().Named("Ev_MT_SrvTestPmd0_Ntf")[0].path);
  ASSERT_EQ(1u, client().Count("Ev_MT_SrvTestPmd2_Ntf"));
  EXPECT_EQ("untouched", client().Named("Ev_MT_SrvTestPmd2_Ntf")[0].userData);
  ASSERT_EQ(1u, client().Count("Ev_MT_SrvTestPmd1_Ntf"));
  EXPECT_TRUE(client().Named("Ev_MT_SrvTestPmd1_Ntf")[0].path.empty());
}

TEST_F(PostTest, CallControlHopFollowsTheMultipointState) {
  struct Case {
    const char* what;
    bool set, exist, active, inconf;
    const char* hop;
  };
  const std::vector<Case> cases = {
      {"missing key", false, false, false, false, "mtpa*0*0"},
      {"exists", true, true, false, false, "mtpa*0*0"},
      {"active", true, true, true, false, "mtpa*0*0"},
      {"in conference", true, false, false, true, "mtmc*1*0"},
  };
  client().Subscribe({"Ev_MT_SrvTestHop_Cmd", "Ev_MT_SrvTestHop2_Cmd"});
  for (const Case& c : cases) {
    client().Clear();
    if (c.set) {
      mt::TInnerMCRunInfo info;
      info.set_mc_is_exist(c.exist);
      info.set_mc_is_active(c.active);
      info.set_mc_is_inconf(c.inconf);
      ASSERT_EQ(0, mtDscSetData("emMt_Rt_MCInfo", &info));
    }
    CMtMsg a;
    a.SetMsgId("Ev_MT_SrvTestHop_Cmd");
    EXPECT_EQ(1u, CMtServiceAbstractHandler::GetMcOrPaDst(&a));
    CMtMsg b;
    b.SetMsgId("Ev_MT_SrvTestHop2_Cmd");
    b.SetSessionId(Client::Session());
    EXPECT_EQ(1u, PostMsgToDispatch(&b, MT_SRV_PATH_KEEP, 1));
    client().Settle();
    ASSERT_EQ(1u, client().Count("Ev_MT_SrvTestHop_Cmd")) << c.what;
    EXPECT_EQ(c.hop, client().Named("Ev_MT_SrvTestHop_Cmd")[0].userData) << c.what;
    ASSERT_EQ(1u, client().Count("Ev_MT_SrvTestHop2_Cmd")) << c.what;
    EXPECT_EQ(c.hop, client().Named("Ev_MT_SrvTestHop2_Cmd")[0].userData) << c.what;
  }
}

TEST_F(PostTest, FailuresAreLoggedAndReportedAsZero) {
  LogLines logs;
  mt::TString big;
  big.set_value(std::string(70000, 'x'));
  CMtMsg m;
  m.SetMsgId("Ev_MT_SrvTestBig_Ntf");
  m.AddBody(&big);
  EXPECT_EQ(0u, CMtServiceAbstractHandler::PostTo(&m, MT_SRV_PATH_KEEP));
  EXPECT_TRUE(logs.Has("MDL_RECORD [CMtServiceAbstractHandler::PostTo] msg encode failed, msg=Ev_MT_SrvTestBig_Ntf"));
  EXPECT_EQ(0u, PostMsgToDispatch(&m, MT_SRV_PATH_KEEP, 0));
  EXPECT_TRUE(logs.Has("MDL_MTSERVICE [::PostMsgToDispatch] msg encode failed, msg=Ev_MT_SrvTestBig_Ntf"));

  // A request that cannot be passed on is answered with an error at once.
  CMtMsg req;
  req.SetMsgId("Ev_MT_BLL_SrvTestBig_Req");
  req.SetSessionId(Client::Session());
  req.SetReqPath({"h0"});
  req.AddBody(&big);
  EXPECT_EQ(0u, CMtServiceAbstractHandler::ForwardReq(&req, "Ev_MT_SrvTestBig_Req"));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_SrvTestBig_Rsp"));
  Got g = client().Named("Ev_MT_BLL_SrvTestBig_Rsp")[0];
  u32 code = 0;
  EXPECT_TRUE(g.IsErr(&code));
  EXPECT_EQ(MT_SRV_ERR_POST_FAILED, code);
  EXPECT_EQ((std::vector<std::string>{"h0"}), g.path);

  // With the bus gone the platform refuses the post.
  ASSERT_TRUE(MtDispatchStop());
  CMtMsg small;
  small.SetMsgId("Ev_MT_SrvTestNoBus_Ntf");
  EXPECT_EQ(0u, CMtServiceAbstractHandler::PostTo(&small, MT_SRV_PATH_KEEP));
  EXPECT_TRUE(logs.Has("[CMtServiceAbstractHandler::PostTo] nexpost failed, msg=Ev_MT_SrvTestNoBus_Ntf,res="));
  EXPECT_EQ(0u, PostMsgToDispatch(&small, MT_SRV_PATH_KEEP, 0));
  EXPECT_TRUE(logs.Has("[::PostMsgToDispatch] nexpost failed, msg=Ev_MT_SrvTestNoBus_Ntf,res="));
}

TEST_F(PostTest, AnswerHelpersReturnToTheAsker) {
  CMtMsg req;
  req.SetMsgId("Ev_MT_BLL_SrvTestAsk_Req");
  req.SetSessionId(Client::Session());
  req.SetReqPath({"h0"});
  mt::TU32 v;
  v.set_value(42);
  EXPECT_EQ(1u, CMtServiceAbstractHandler::PostAnswer(req, "Ev_MT_BLL_SrvTestAsk_Rsp", &v));
  EXPECT_EQ(1u, CMtServiceAbstractHandler::PostErrAnswer(req, "Ev_MT_BLL_SrvTestAsk2_Rsp",
                                                        MT_SRV_ERR_NO_DATA));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_SrvTestAsk_Rsp"));
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_SrvTestAsk2_Rsp"));
  Got ok = client().Named("Ev_MT_BLL_SrvTestAsk_Rsp")[0];
  ASSERT_NE(nullptr, ok.Body<mt::TU32>());
  EXPECT_EQ(42u, ok.Body<mt::TU32>()->value());
  EXPECT_FALSE(ok.IsErr());
  EXPECT_EQ((std::vector<std::string>{"h0"}), ok.path);
  u32 code = 0;
  EXPECT_TRUE(client().Named("Ev_MT_BLL_SrvTestAsk2_Rsp")[0].IsErr(&code));
  EXPECT_EQ(MT_SRV_ERR_NO_DATA, code);
}

TEST_F(PostTest, ModulesSubscribeTheirNamesAtStart) {
  AllFakes();
  FakeSetup() = [](u32 slot, FakeModule* m) {
    if (slot != 6) return;
    m->Take("Ev_MT_SrvTestSubs_Ntf", 1);
    mt::TSubsMsgID list;
    list.add_msgid("Ev_MT_SrvTestSubs_Ntf");
    EXPECT_EQ(1u, m->SubscribeMsg(list));
  };
  StartService();
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_SrvTestSubs_Ntf")));
  ASSERT_TRUE(Eventually([] {
    for (const std::string& e : Fakes().All())
      if (e == "6:Ev_MT_SrvTestSubs_Ntf") return true;
    return false;
  }));
}

}  // namespace
}  // namespace srvtest
