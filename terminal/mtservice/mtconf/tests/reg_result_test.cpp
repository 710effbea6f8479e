// The registration object's answering half on the manual clock: results,
// unreachable retries, server states, questions, pass-throughs and the login
// to the conference signalling service; and the conference module's frame.
#include "mtutils/mtaddr.h"
#include "reg_test_util.h"

namespace regtest {
namespace {

mt::TMtCSUAddr Csu(bool enable, const char* ip) {
  mt::TMtCSUAddr g;
  g.set_is_enable(enable);
  g.set_ip(RegTest::Ip(ip));
  g.set_port(1719);
  return g;
}

mt::TMtSipSvrAddr SipSvr(bool enable, const char* ip) {
  mt::TMtSipSvrAddr s;
  s.set_is_enable(enable);
  s.set_ip(RegTest::Ip(ip));
  return s;
}

class ResultTest : public RegTest {
 protected:
  // GK (or SIP) configured and one request sent by a decision.
  void Configure(u32 kind, bool platform) {
    WriteBool("emMt_Cfg_LoginPlatformSrv", platform);
    if (kind == 1) {
      Write("emMt_Cfg_CSU", Csu(true, "10.1.1.1"));
      Reg([](CMtReg* r) { r->OnGkParamChange(0); });
    } else {
      Write("emMt_Cfg_SipSvr", SipSvr(true, "10.2.2.2"));
      Reg([](CMtReg* r) { r->OnSipRegParamChanged(0); });
    }
    Settle();
    adapter_->Clear();
  }
  size_t Resends() { return Requests().size(); }
  u32 Counter() {
    u32 n = 0;
    Reg([&n](CMtReg* r) { n = r->UnreachableRegNum(); });
    return n;
  }
  u32 Retry(u32 pro) {
    u32 n = 0;
    Reg([&n, pro](CMtReg* r) { n = r->RetryMs(pro); });
    return n;
  }
  // The server states reported as "type:state".
  std::vector<std::string> States() {
    std::vector<std::string> out;
    for (const Got& g : client().Named("Ev_MT_Svr_State_Ntf"))
      out.push_back(std::to_string(g.Body<mt::TU32>(0)->value()) + ":" + std::to_string(g.Body<mt::TU32>(1)->value()));
    return out;
  }
  void LoginRst(bool ok, u32 code) {
    mt::TBOOL32 b;
    b.set_value(ok);
    mt::TU32 c;
    c.set_value(code);
    FromAdapter("Ev_MtIsv_LoginRst_Ntf", {&b, &c});
  }
};

TEST_F(ResultTest, TheFirstResultPassesAndOnlyNewStatesOrReasonsFollow) {
  Start();
  RegResult(1, false, mt::emDupAlias);  // m_bUIReg starts at 1
  RegResult(1, false, mt::emDupAlias);
  RegResult(1, false, mt::emInvalidAliase);
  RegResult(1, true);
  RegResult(1, true);
  RegResult(5, false, mt::emRtcAuthFailed);
  RegResult(5, false, mt::emRtcAuthFailed);
  EXPECT_EQ((std::vector<std::string>{"1,0,3", "1,0,2", "1,1,-", "5,0,76"}), RegNtfs());
  EXPECT_TRUE(ReadBool("emMt_Rt_IsGkRigisted"));
  EXPECT_FALSE(ReadBool("emMt_Rt_IsRtcRigisted"));
}

TEST_F(ResultTest, WithPlatformSignInTwoResendsThreeSecondsApartThenANewAccessPoint) {
  LogLines lines;
  Start();
  Configure(1, true);
  const mt::TMtRegistReq stored = [this] {
    mt::TMtRegistReq r;
    Reg([&r](CMtReg* p) { r = p->GkRegParam(); });
    return r;
  }();
  // A later address in the key is not picked up by the resends.
  Write("emMt_Cfg_CSU", Csu(true, "10.1.1.99"));
  RegResult(1, false, mt::emGKUnReachable);
  Advance(2800);
  EXPECT_EQ(0u, Resends());
  Advance(350);
  ASSERT_EQ(1u, Resends());
  EXPECT_EQ(stored.SerializeAsString(), Requests()[0].req.SerializeAsString());
  EXPECT_EQ("mtpa*0*0", Requests()[0].userData);
  EXPECT_EQ(1u, Counter());
  RegResult(1, false, mt::emGKUnReachable);
  Advance(3150);
  ASSERT_EQ(2u, Resends());
  EXPECT_EQ(2u, Counter());
  RegResult(1, false, mt::emGKUnReachable);
  EXPECT_EQ(0u, Counter());
  EXPECT_TRUE(lines.Wait("LoginApsWhenRegUnreachable] ...[0]"));
  Advance(20000);
  EXPECT_EQ(2u, Resends());
  EXPECT_EQ(1u, lines.Count("LoginApsWhenRegUnreachable] ...[0]"));
  EXPECT_TRUE(lines.Has("[CMtReg::OnRegistResult] UnreachableRegNum=2"));
}

TEST_F(ResultTest, WithoutPlatformSignInTheRetriesBackOffAndSuccessResetsThem) {
  LogLines lines;
  Start();
  Configure(2, false);
  const u32 waits[] = {3000, 6000, 12000, 24000, 48000, 60000, 60000};
  size_t sent = 0;
  for (u32 wait : waits) {
    RegResult(2, false, mt::emSipRegistrarUnReachable);
    Advance(wait - 200);
    EXPECT_EQ(sent, Resends()) << wait;
    Advance(350);
    EXPECT_EQ(++sent, Resends()) << wait;
  }
  EXPECT_TRUE(lines.Has("MDL_MTH323 [CMtRas::OnRegReq] emMt_Cfg_LoginPlatformSrv: tbParam = 0"));
  EXPECT_EQ(0u, lines.Count("LoginApsWhenRegUnreachable"));
  RegResult(2, true);
  EXPECT_EQ(3000u, Retry(2));
  RegResult(2, false, mt::emSipRegistrarUnReachable);
  Advance(3150);
  EXPECT_EQ(sent + 1, Resends());
  // A new decision starts from 3 s again.
  RegResult(2, false, mt::emSipRegistrarUnReachable);
  EXPECT_EQ(12000u, Retry(2));
  Reg([](CMtReg* r) { r->OnSipRegParamChanged(0); });
  EXPECT_EQ(3000u, Retry(2));
}

TEST_F(ResultTest, ARegisteredResultResetsTheRetryCounter) {
  Start();
  Configure(1, true);
  RegResult(1, false, mt::emGKUnReachable);
  Advance(3150);
  EXPECT_EQ(1u, Counter());
  RegResult(1, true);
  EXPECT_EQ(0u, Counter());
  // Other failures reset it too and start no timer.
  RegResult(1, false, mt::emGKUnReachable);
  Advance(3150);
  EXPECT_EQ(1u, Counter());
  RegResult(1, false, mt::emDupAlias);
  EXPECT_EQ(0u, Counter());
  Advance(10000);
  EXPECT_EQ(2u, Resends());
}

TEST_F(ResultTest, AServerDisabledMeanwhileIsNotResent) {
  Start();
  Configure(1, false);
  RegResult(1, false, mt::emGKUnReachable);
  Write("emMt_Cfg_CSU", Csu(false, "10.1.1.1"));
  Advance(3150);
  EXPECT_EQ(0u, Resends());
  // An unregistration kills the timer outright.
  Write("emMt_Cfg_CSU", Csu(true, "10.1.1.1"));
  RegResult(1, false, mt::emGKUnReachable);
  Reg([](CMtReg* r) { r->UnRegGK(); });
  Advance(10000);
  EXPECT_EQ((std::vector<std::string>{"unreg:1"}), Shorts());
}

TEST_F(ResultTest, ServerStatesGoToTheSignInModuleAndTheAgent) {
  Start();
  Write("emMt_Cfg_CSU", Csu(true, "10.1.1.1"));
  Write("emMt_Cfg_SipSvr", SipSvr(true, "10.2.2.2"));
  WriteBool("emMt_Rt_IsH323StackStand", false);
  RegResult(1, true);
  WriteBool("emMt_Rt_IsH323StackStand", true);
  RegResult(1, false, mt::emDupAlias);
  RegResult(2, false, mt::emSipInvalidAlias);
  RegResult(2, true);
  RegResult(5, true);  // no server type of its own: not reported
  RegResult(1, false);  // a failure without reason ends before the report
  EXPECT_EQ((std::vector<std::string>{"6:3", "7:6", "5:6", "5:3"}), States());
  const std::vector<Got> reports = client().Named("Ev_MT_Agent_Report_ConSrvs_Cmd");
  ASSERT_EQ(4u, reports.size());
  const auto* first = reports[0].Body<mt::TServerInfos>(0);
  ASSERT_NE(nullptr, first);
  ASSERT_EQ(1, first->svr_infos_size());
  EXPECT_EQ("10.1.1.1", first->svr_infos(0).svr_ip());
  EXPECT_TRUE(first->svr_infos(0).is_svr_con());
  EXPECT_EQ(mt::emNonH323, first->svr_infos(0).svr_type());
  const auto* third = reports[2].Body<mt::TServerInfos>(0);
  ASSERT_NE(nullptr, third);
  EXPECT_EQ("10.2.2.2", third->svr_infos(0).svr_ip());
  EXPECT_FALSE(third->svr_infos(0).is_svr_con());
}

TEST_F(ResultTest, TheStateQuestionIsAnsweredOnTheAskersSession) {
  Start();
  RegResult(2, true);
  Client asker(253);
  struct Q {
    int protocol;  // -1: no body
    bool answered;
    bool registered;
  };
  for (const Q& q : {Q{2, true, true}, Q{1, true, false}, Q{6, true, false}, Q{-1, false, false}}) {
    asker.Clear();
    mt::TU32 p;
    p.set_value(static_cast<u32>(q.protocol));
    CMtMsg m;
    m.SetMsgId("Ev_MT_BLL_Conf_RegResult_Req");
    if (q.protocol >= 0) m.AddBody(&p);
    ASSERT_EQ(0u, asker.Post(m));
    Settle();
    asker.Settle();
    const std::vector<Got> rsp = asker.Named("Ev_MT_BLL_Conf_RegResult_Rsp");
    ASSERT_EQ(q.answered ? 1u : 0u, rsp.size()) << q.protocol;
    if (!q.answered) continue;
    EXPECT_EQ(static_cast<u32>(q.protocol), rsp[0].Body<mt::TU32>(0)->value());
    EXPECT_EQ(q.registered, rsp[0].Body<mt::TBOOL32>(1)->value()) << q.protocol;
  }
  EXPECT_EQ(0u, client().Count("Ev_MT_BLL_Conf_RegResult_Rsp"));
}

TEST_F(ResultTest, TheAuthenticationResultIsDroppedWithPlatformSignIn) {
  Start();
  mt::TBOOL32 ok;
  ok.set_value(true);
  FromAdapter("Ev_Mtpa_AuthResult_Ntf", {&ok});
  ASSERT_EQ(1u, client().Count("Ev_MT_BLL_Conf_AuthResult_Ntf"));
  EXPECT_TRUE(client().Named("Ev_MT_BLL_Conf_AuthResult_Ntf")[0].Body<mt::TBOOL32>(0)->value());
  WriteBool("emMt_Cfg_LoginPlatformSrv", true);
  FromAdapter("Ev_Mtpa_AuthResult_Ntf", {&ok});
  EXPECT_EQ(1u, client().Count("Ev_MT_BLL_Conf_AuthResult_Ntf"));
}

TEST_F(ResultTest, SignallingLoginAndLogoutPassWithTheirBodiesUnchanged) {
  Start();
  mt::TNetAddr addr;
  addr.set_ip(Ip("127.0.0.1"));
  addr.set_port(443);
  mt::TMtRegistCsvInfo info;
  info.set_device_type("NimboMac");
  info.set_version("1.0.0");
  info.set_force_register(true);
  CMtMsg in;
  in.SetMsgId("Ev_MT_BLL_Conf_LoginCsv_Cmd");
  in.AddBody(&addr);
  in.AddBody(&info);
  ASSERT_EQ(0u, client().Post(in));
  Settle();
  const std::vector<Got> login = client().Named("Ev_MtIsv_Login_Cmd");
  ASSERT_EQ(1u, login.size());
  ASSERT_NE(nullptr, login[0].Body<mt::TNetAddr>(0));
  EXPECT_EQ(addr.SerializeAsString(), login[0].Body<mt::TNetAddr>(0)->SerializeAsString());
  ASSERT_NE(nullptr, login[0].Body<mt::TMtRegistCsvInfo>(1));
  EXPECT_EQ(info.SerializeAsString(), login[0].Body<mt::TMtRegistCsvInfo>(1)->SerializeAsString());
  Reg([](CMtReg* r) {
    EXPECT_TRUE(r->IsCsvRegistered());
    EXPECT_TRUE(r->UIReg());
  });
  CMtMsg out;
  out.SetMsgId("Ev_MT_BLL_Conf_LogoutCsv_Cmd");
  out.AddBody(&addr);
  ASSERT_EQ(0u, client().Post(out));
  Settle();
  const std::vector<Got> logout = client().Named("Ev_MtIsv_Logout_Cmd");
  ASSERT_EQ(1u, logout.size());
  EXPECT_EQ(addr.SerializeAsString(), logout[0].Body<mt::TNetAddr>(0)->SerializeAsString());
  Reg([](CMtReg* r) { EXPECT_FALSE(r->IsCsvRegistered()); });
}

TEST_F(ResultTest, SignallingResultsReachTheApiAfterACommandOrOnAChange) {
  Start();
  mt::TNetAddr addr;
  CMtMsg login;
  login.SetMsgId("Ev_MT_BLL_Conf_LoginCsv_Cmd");
  login.AddBody(&addr);
  ASSERT_EQ(0u, client().Post(login));
  Settle();
  LoginRst(true, 0);
  LoginRst(true, 0);   // an identical unsolicited one: nothing
  LoginRst(false, 0);  // the link dropped
  LoginRst(false, 0);
  LoginRst(true, 0);   // back
  LoginRst(false, 30311);
  CMtMsg logout;
  logout.SetMsgId("Ev_MT_BLL_Conf_LogoutCsv_Cmd");
  ASSERT_EQ(0u, client().Post(logout));
  Settle();
  LoginRst(false, 90);
  // Results without both bodies are dropped.
  mt::TBOOL32 b;
  b.set_value(true);
  FromAdapter("Ev_MtIsv_LoginRst_Ntf", {&b});
  mt::TString s;
  FromAdapter("Ev_MtIsv_LoginRst_Ntf", {&s, &s});
  EXPECT_EQ((std::vector<std::string>{"6,1,0", "6,0,0", "6,1,0", "6,0,30311", "6,0,90"}), RegNtfs());
}

TEST_F(ResultTest, UnregistrationResultsClearTheFlagAndAFailureIsNotReportedAsSuccess) {
  Start();
  RegResult(1, true);
  RegResult(2, true);
  RegResult(5, true);
  client().Clear();
  struct U {
    int protocol;  // -1: no body
    int ok;        // -1: no body
  };
  for (const U& u : {U{1, 1}, U{2, 0}, U{5, 1}, U{3, 1}, U{1, -1}, U{-1, 1}}) {
    mt::TU32 p;
    p.set_value(static_cast<u32>(u.protocol));
    mt::TBOOL32 ok;
    ok.set_value(u.ok == 1);
    mt::TString other;
    CMtMsg m;
    m.SetMsgId("Ev_Mtpa_UnRegResult_Ntf");
    m.AddBody(u.protocol >= 0 ? static_cast<google::protobuf::Message*>(&p) : &other);
    if (u.ok >= 0) m.AddBody(&ok);
    ASSERT_EQ(0u, adapter_->Post(m));
    Settle();
  }
  EXPECT_EQ((std::vector<std::string>{"1,0,90", "2,0,91", "5,0,90"}), RegNtfs());
  for (const char* key : {"emMt_Rt_IsGkRigisted", "emMt_Rt_IsSipRigisted", "emMt_Rt_IsRtcRigisted"})
    EXPECT_FALSE(ReadBool(key)) << key;
  Reg([](CMtReg* r) {
    EXPECT_FALSE(r->IsGkRegistered());
    EXPECT_FALSE(r->IsSipRegistered());
    EXPECT_FALSE(r->IsRtcRegistered());
  });
}

TEST_F(ResultTest, BadResultsAreDroppedAndTheServiceKeepsServing) {
  LogLines lines;
  Start();
  mt::TU32 one;
  one.set_value(1);
  mt::TU32 three;
  three.set_value(3);
  mt::TBOOL32 no;
  no.set_value(false);
  mt::TString text;
  text.set_value("x");
  mt::TU32 unknown;
  unknown.set_value(999);
  FromAdapter("Ev_Mtpa_RegResult_Ntf", {});
  FromAdapter("Ev_Mtpa_RegResult_Ntf", {&text, &no});
  FromAdapter("Ev_Mtpa_RegResult_Ntf", {&one, &text});
  FromAdapter("Ev_Mtpa_RegResult_Ntf", {&three, &no, &one});
  EXPECT_TRUE(RegNtfs().empty());
  EXPECT_TRUE(lines.Has("protocol 3 is none of gk, sip, rtc"));
  // An unknown reason passes with an empty name in the log.
  FromAdapter("Ev_Mtpa_RegResult_Ntf", {&one, &no, &unknown});
  EXPECT_EQ((std::vector<std::string>{"1,0,999"}), RegNtfs());
  EXPECT_TRUE(lines.Has("gk reg falied failedreason= "));
  EXPECT_TRUE(lines.Has("[CMtReg::OnRegistResult] without protocol or state, dropped"));
  RegResult(1, true);
  EXPECT_EQ(2u, RegNtfs().size());
}

TEST_F(ResultTest, TheGatekeeperListGoesToTheAdapterAndBack) {
  Start();
  CMtMsg cmd;
  cmd.SetMsgId("Ev_MT_BLL_Conf_GetGkRegMtList_Cmd");
  ASSERT_EQ(0u, client().Post(cmd));
  Settle();
  const std::vector<Got> req = adapter_->Named("Ev_Mtpa_GetGkRegMtList_Req");
  ASSERT_EQ(1u, req.size());
  EXPECT_EQ("mtpa*0*0", req[0].userData);
  mt::TString list;
  list.set_value("terminals");
  FromAdapter("Ev_Mtpa_GetGkRegMtList_Rsp", {&list});
  const std::vector<Got> ntf = client().Named("Ev_MT_BLL_Conf_GetGkRegMtList_Ntf");
  ASSERT_EQ(1u, ntf.size());
  EXPECT_EQ("terminals", ntf[0].Body<mt::TString>(0)->value());
}

// ---- The frame ---------------------------------------------------------------------------

TEST_F(RegTest, TheFrameOffersOnlyMessagesForTheConferenceModule) {
  Start();
  for (u32 i = 0; i < MT_REG_NAME_NUM; i++) {
    const char* name = CMtReg::Names()[i];
    bool mine = false;
    for (const TAppInsNode& n : disptest::Subscribers(name)) mine = mine || n.dwInsAddr == MT_SRV_IID;
    EXPECT_TRUE(mine) << name;
  }
  struct H {
    const char* userData;
    bool taken;
  };
  for (const H& h : {H{"mtpa*0*0", false}, H{"mtconf*1*0", true}, H{"mtconf", false}, H{"", true}}) {
    client().Clear();
    mt::TU32 pro;
    pro.set_value(1);
    mt::TBOOL32 reg;
    reg.set_value(true);
    CMtMsg m;
    m.SetMsgId("Ev_Mtpa_RegResult_Ntf");
    m.SetUserData(h.userData);
    m.AddBody(&pro);
    m.AddBody(&reg);
    ASSERT_EQ(0u, adapter_->Post(m));
    Settle();
    Reg([](CMtReg* r) { r->UnRegGK(); });  // so that the next result is a change
    Settle();
    EXPECT_EQ(h.taken ? 1u : 0u, client().Count("Ev_MT_BLL_Conf_RegResult_Ntf")) << "[" << h.userData << "] " << ::testing::PrintToString(RegNtfs());
  }
  // A platform event that nobody of the module knows is declined.
  OnService([] {
    auto* frame = static_cast<CMtServiceConfHandler*>(CMtServiceModulesMgr::GetInstance()->GetModule(1));
    CMessage ev{};
    ev.event = 29999;
    EXPECT_EQ(0u, frame->HandleNexEvent(&ev));
    EXPECT_NE(nullptr, frame->Reg());
  });
  ASSERT_TRUE(MtServiceStop());
  EXPECT_EQ(nullptr, CMtReg::Instance());
  // A fresh start gets a fresh object with its first result passing again
  // (the subscriptions of the test's clients stay).
  client().Clear();
  StartService();
  ASSERT_TRUE(nimbotest::Eventually([] { return CMtReg::Instance() != nullptr; }));
  Settle();
  RegResult(1, false, mt::emDupAlias);
  EXPECT_EQ(1u, client().Count("Ev_MT_BLL_Conf_RegResult_Ntf"));
}

}  // namespace
}  // namespace regtest
