// Module 0's get requests on the real bus and data share.
#include <map>
#include <set>

#include "cfg_test_util.h"
#include "mtdispatch/mtdispatch.h"

namespace cfgtest {
namespace {

class CfgGetTest : public CfgBusTest {
 protected:
  static std::string SrvSession() {
    std::string s;
    MtMakeSessionStr(0, MT_SRV_IID, s);
    return s;
  }
  // Posts every get request at once, each with a two-hop path and a payload
  // that must not matter; returns the answers by name.
  std::map<std::string, Got> AskAll() {
    mt::TU32 junk;
    junk.set_value(7);
    for (u32 i = 0; i < MT_CFG_GET_ROW_NUM; i++) {
      auto m = Msg(MtCfgGetReqName(MtCfgGetRows()[i]), &junk);
      m->SetReqPath({"mtapi*1*0", "mtisv*2*0"});
      m->SetSeqId(99);
      m->SetUserData("asker*1*2");
      EXPECT_EQ(0u, client().Post(*m));
    }
    std::map<std::string, Got> out;
    EXPECT_TRUE(srvtest::Eventually([&] {
      out.clear();
      for (const Got& g : client().All())
        if (g.name.size() > 4 && g.name.compare(g.name.size() - 4, 4, "_Rsp") == 0) out[g.name] = g;
      return out.size() >= MT_CFG_GET_ROW_NUM;
    }));
    return out;
  }
};

TEST_F(CfgGetTest, EveryRequestAtOnceIsAnsweredOnceOnTheAskersSession) {
  mt::TU32 mtu;
  mtu.set_value(1500);
  Store("emMt_Cfg_MTU", mtu);
  mt::TMtSUSAddr sus, susManu;
  sus.set_ip(0x0100000A);
  susManu.set_ip(0x0200000A);
  Store("emMt_Cfg_SUS", sus);
  Store("emMt_Cfg_SusManu", susManu);
  mt::TMtNTPAddr ntpManu;
  ntpManu.set_ip(0x0300000A);
  Store("emMt_Cfg_NtpManu", ntpManu);
  mt::TMTCodecVidSrcInfo src;
  src.set_codec_cp_index(static_cast<mt::EmCodecComponentIndex>(1));
  Store("emMt_cfg_CodecVideoSrc", src);

  const std::map<std::string, Got> rsp = AskAll();
  ASSERT_EQ(MT_CFG_GET_ROW_NUM, rsp.size());
  for (u32 i = 0; i < MT_CFG_GET_ROW_NUM; i++) {
    const TMtCfgGetRow& r = MtCfgGetRows()[i];
    const std::string req = MtCfgGetReqName(r);
    const std::string name = req.substr(0, req.size() - 4) + "_Rsp";
    auto it = rsp.find(name);
    ASSERT_NE(rsp.end(), it) << name;
    const Got& g = it->second;
    // Not subscribed: it came by the session string, which the bus then
    // rewrote to name the sender.
    EXPECT_EQ(SrvSession(), g.session) << name;
    ASSERT_EQ(1u, g.bodies.size()) << name;
    EXPECT_EQ(r.pchType, g.bodies[0]->GetDescriptor()->full_name()) << name;
    const bool copy = (r.dwExtras & MT_CFG_GET_PATH_COPY) != 0;
    EXPECT_EQ(copy ? 2u : 0u, g.path.size()) << name;
    EXPECT_EQ("", g.userData) << name;
    EXPECT_EQ(0u, g.seq) << name;
  }
  // Exactly one answer each.
  EXPECT_EQ(MT_CFG_GET_ROW_NUM, client().All().size());
  EXPECT_EQ(1500u, rsp.at("Ev_MT_BLL_GetMTUCfg_Rsp").Body<mt::TU32>()->value());
  // The manual servers read back what was set for them.
  EXPECT_EQ(0x0100000Au, rsp.at("Ev_MT_BLL_GetSUSCfg_Rsp").Body<mt::TMtSUSAddr>()->ip());
  EXPECT_EQ(0x0200000Au, rsp.at("Ev_MT_BLL_GetSusManuCfg_Rsp").Body<mt::TMtSUSAddr>()->ip());
  EXPECT_EQ(0x0300000Au, rsp.at("Ev_MT_BLL_GetNtpManuCfg_Rsp").Body<mt::TMtNTPAddr>()->ip());
  EXPECT_EQ(0u, rsp.at("Ev_MT_BLL_GetNTPCfg_Rsp").Body<mt::TMtNTPAddr>()->ip());
  EXPECT_EQ(1, rsp.at("Ev_MT_BLL_GetCodecVideoSrcCfg_Rsp")
                   .Body<mt::TMTCodecVidSrcInfo>()
                   ->codec_cp_index());
  // Nothing stored: every field at its default.
  EXPECT_EQ(0u, rsp.at("Ev_MT_BLL_HD_GetUsbStatusRt_Rsp").bodies[0]->ByteSizeLong());
}

TEST_F(CfgGetTest, WithTheStoreOffEveryRequestGetsAnEmptyPayload) {
  mt::TU32 mtu;
  mtu.set_value(1500);
  Store("emMt_Cfg_MTU", mtu);
  MtDssSetDisabled(1);
  const std::map<std::string, Got> rsp = AskAll();
  ASSERT_EQ(MT_CFG_GET_ROW_NUM, rsp.size());
  for (const auto& kv : rsp) {
    ASSERT_EQ(1u, kv.second.bodies.size()) << kv.first;
    EXPECT_EQ(0u, kv.second.bodies[0]->ByteSizeLong()) << kv.first;
  }
}

TEST_F(CfgGetTest, McFlagIsTheFirstFieldOfTheStoredParameters) {
  for (u32 vmp : {5u, 0u}) {
    mt::TInnerMCParam mc;
    mc.set_vmp_type(vmp);
    Store("emMt_Cfg_MC", mc);
    client().Clear();
    Post("Ev_MT_BLL_GetMCCfg_Req");
    ASSERT_TRUE(client().Wait("Ev_MT_BLL_GetMCCfg_Rsp"));
    const mt::TBOOL32* b = client().Named("Ev_MT_BLL_GetMCCfg_Rsp")[0].Body<mt::TBOOL32>();
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(vmp != 0, b->value()) << vmp;
  }
}

TEST_F(CfgGetTest, DcsRegistrationFromTheFirstDcsItem) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> items;  // type, state; empty and absent differ below
    bool stored;
    bool has;
    bool value;
  };
  // The key is absent until the first case stores it.
  const Case cases[] = {
      {"no table", {}, false, false, false},
      {"SIP item and DCS signed in", {{mt::emSIP, mt::emIdle}, {mt::emDCS, mt::emLogin_Succ}}, true,
       true, true},
      {"DCS logging in", {{mt::emDCS, mt::emLogging_In}}, true, true, false},
      {"first DCS decides", {{mt::emDCS, mt::emLogin_Succ}, {mt::emDCS, mt::emDisconnected}}, true,
       true, true},
      {"no DCS item", {{mt::emSIP, mt::emLogin_Succ}}, true, false, false},
  };
  for (const Case& c : cases) {
    if (c.stored) {
      mt::TMtSvrStateTable t;
      for (const auto& it : c.items) {
        mt::TMtSvrState* s = t.add_state_items();
        s->set_svr_type(static_cast<mt::EmServerType>(it.first));
        s->set_svr_state(static_cast<mt::EmServerState>(it.second));
      }
      Store("emMt_Rt_SvrLoginStatus", t);
    }
    client().Clear();
    auto m = Msg("Ev_MT_BLL_GetIsDcsRigistedRt_Req");
    m->SetReqPath({"a*1*0", "b*2*0"});
    ASSERT_EQ(0u, client().Post(*m));
    ASSERT_TRUE(client().Wait("Ev_MT_BLL_GetIsDcsRigistedRt_Rsp")) << c.what;
    const Got g = client().Named("Ev_MT_BLL_GetIsDcsRigistedRt_Rsp")[0];
    const mt::TBOOL32* b = g.Body<mt::TBOOL32>();
    ASSERT_NE(nullptr, b) << c.what;
    EXPECT_EQ(c.has, b->has_value()) << c.what;
    EXPECT_EQ(c.value, b->value()) << c.what;
    EXPECT_EQ((std::vector<std::string>{"a*1*0", "b*2*0"}), g.path) << c.what;
  }
}

TEST_F(CfgGetTest, FourRowsLogTheirLines) {
  mt::TBOOL32 done;
  done.set_value(true);
  Store("emMt_Cfg_HasWizardConfiged", done);
  for (const char* n : {"Ev_MT_BLL_GetHasWizardConfigedCfg_Req", "Ev_MT_BLL_GetTRtpSamePortCfg_Req",
                        "Ev_MT_BLL_GetDCSSrvStateRt_Req", "Ev_MT_BLL_GetRtcSvrCfg_Req"}) {
    Post(n);
  }
  Drain();
  EXPECT_TRUE(log_.Has("[CMtServiceCfgHandler::OnGetMtWizardResultCfgReq]bWizardResultCfg->1"));
  EXPECT_TRUE(log_.Has("[CMtServiceCfgHandler::GetTRtpSamePortCfgReq] service ..."));
  EXPECT_TRUE(log_.Has("[CMtServiceCfgHandler::GetDCSServerStateRtReq] ..."));
  EXPECT_TRUE(log_.Has("[CMtServiceCfgHandler::GetRtcSvrCfgReq] ..."));
}

// An answer for a session on another node leaves with its secrets cleared
// (the bus cannot reach that node here; a subscriber of the answer sees it).
TEST_F(CfgGetTest, AnswerToAnotherNodeCarriesNoSecret) {
  mt::TMtApsLoginParam login;
  login.set_username("alice");
  login.set_password("s3cret");
  Store("emMt_Cfg_ApsLoginParam", login);
  client().Subscribe({"Ev_MT_BLL_GetApsLoginParamCfg_Rsp"});
  for (const char* session : {"16384001*5", ""}) {
    client().Clear();
    auto m = Msg("Ev_MT_BLL_GetApsLoginParamCfg_Req", nullptr, session);
    EXPECT_EQ(1u, Cfg()->OnGetCfgReq(m.get(), 0, 0));
    ASSERT_TRUE(client().Wait("Ev_MT_BLL_GetApsLoginParamCfg_Rsp")) << session;
    const mt::TMtApsLoginParam* p =
        client().Named("Ev_MT_BLL_GetApsLoginParamCfg_Rsp")[0].Body<mt::TMtApsLoginParam>();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ("alice", p->username());
    EXPECT_FALSE(p->has_password()) << session;
  }
  // The local asker gets it whole.
  client().Clear();
  Post("Ev_MT_BLL_GetApsLoginParamCfg_Req");
  ASSERT_TRUE(client().Wait("Ev_MT_BLL_GetApsLoginParamCfg_Rsp"));
  EXPECT_EQ("s3cret", client()
                          .Named("Ev_MT_BLL_GetApsLoginParamCfg_Rsp")[0]
                          .Body<mt::TMtApsLoginParam>()
                          ->password());
}

// A stored value that does not parse is answered as an empty value of its
// row's type; the next requests are served as before.
TEST_F(CfgGetTest, AStoredValueThatDoesNotParseIsAnsweredEmpty) {
  // No TU32 and no record: a field of wire type 7 does not exist.
  const char garbage[] = "\x0f\xff\xff\xff";
  ASSERT_EQ(0, SetData("emMt_Cfg_MTU", garbage, 4));
  ASSERT_EQ(0, SetData("emMt_Cfg_IPQoS", garbage, 4));
  Post("Ev_MT_BLL_GetMTUCfg_Req");
  Post("Ev_MT_BLL_GetIPQoSCfg_Req");
  Drain();
  const std::vector<Got> mtu = client().Named("Ev_MT_BLL_GetMTUCfg_Rsp");
  ASSERT_EQ(1u, mtu.size());
  ASSERT_NE(nullptr, mtu[0].Body<mt::TU32>());
  EXPECT_FALSE(mtu[0].Body<mt::TU32>()->has_value());
  const std::vector<Got> qos = client().Named("Ev_MT_BLL_GetIPQoSCfg_Rsp");
  ASSERT_EQ(1u, qos.size());
  ASSERT_NE(nullptr, qos[0].Body<mt::TMTIPQoS>());
  EXPECT_EQ(0u, qos[0].Body<mt::TMTIPQoS>()->ByteSizeLong());
  // The store keeps what it held; a good value is answered again.
  EXPECT_EQ(std::string(garbage, 4), Bytes("emMt_Cfg_MTU"));
  mt::TU32 good;
  good.set_value(1400);
  Store("emMt_Cfg_MTU", good);
  Post("Ev_MT_BLL_GetMTUCfg_Req");
  Drain();
  ASSERT_EQ(2u, client().Count("Ev_MT_BLL_GetMTUCfg_Rsp"));
  EXPECT_EQ(1400u, client().Named("Ev_MT_BLL_GetMTUCfg_Rsp")[1].Body<mt::TU32>()->value());
}

// With the bus gone every answer fails to post: the six post-result rows
// say so, the others still count as handled.
TEST_F(CfgGetTest, PostResultRowsReturnZeroWhenTheAnswerCannotGo) {
  ASSERT_TRUE(MtDispatchStop());
  u32 zeros = 0;
  std::set<std::string> zeroRows;
  for (u32 i = 0; i < MT_CFG_GET_ROW_NUM; i++) {
    const TMtCfgGetRow& r = MtCfgGetRows()[i];
    auto m = Msg(MtCfgGetReqName(r), nullptr, Client::Session());
    const u32 res = Cfg()->OnGetCfgReq(m.get(), 0, 0);
    EXPECT_EQ((r.dwExtras & MT_CFG_GET_POST_RESULT) != 0 ? 0u : 1u, res) << r.pchWord;
    if (res == 0) zeroRows.insert(r.pchWord);
    zeros += res == 0;
  }
  EXPECT_EQ(6u, zeros);
  EXPECT_EQ((std::set<std::string>{"ServerLoginPort", "SipConnection", "TEnableStrongAut",
                                   "TRtpSamePort", "DCSSrvState", "RtcSvr"}),
            zeroRows);
}

}  // namespace
}  // namespace cfgtest
