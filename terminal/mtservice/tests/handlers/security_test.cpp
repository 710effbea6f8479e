// The security module (slot 15) on a real bus with a manual clock: the
// certificate bridge, strong authentication on the called side and for the
// own outgoing call, results taken only for the running authentication, and
// timers that a reset cancels.
#include <cstring>

#include "handler_test_util.h"
#include "mtsrvsechandler.h"
#include "structcfg.pb.h"

namespace srvtest {
namespace {

const char kCancelNtf[] = "Ev_MT_BLL_CancelAuth_Ntf";
const char kCancelReq[] = "Ev_MT_GetCancelAuthXml_Req";
const char kAskPwd[] = "Ev_MT_BLL_PeerNeedDynPwd_Cmd";
const char kStartCmd[] = "Ev_Mtpa_StartSecStrongAuth_Cmd";
const char kPeerXmlReq[] = "Ev_MT_GetPeerAutXML_Req";
const char kPwdInfoReq[] = "Ev_MT_GetDynPwdInfo_Req";
const char kVerifyNtf[] = "Ev_MT_BLL_VerifyDynamicPwdRes_Ntf";
const char kPeerResNtf[] = "Ev_Mtpa_PeerAutResult_Ntf";

// Stands in for the call module in slot 1 (bound): starts the own call's
// authentication, reports the security state and records the RAS time-out.
class CallFake : public CMtServiceAbstractHandler {
 public:
  explicit CallFake(CAbstractIns* ins) : CMtServiceAbstractHandler(ins) {
    RegMsgHandler("Ev_MT_TestStrongCall_Cmd", &CallFake::OnStart);
    RegMsgHandler("Ev_MT_TestSecState_Req", &CallFake::OnState);
    RegNexEventHandler(MT_SRV_CALL_JOIN_TIMER, &CallFake::OnJoinTimeout);
  }
  u32 OnStart(CMtMsg* m, u32, u32) {
    return CMtServiceSecHandler::GetInstance(nullptr)->StartStrongAutCall(m);
  }
  u32 OnState(CMtMsg* m, u32, u32) {
    CMtServiceSecHandler* sec = CMtServiceSecHandler::GetInstance(nullptr);
    mt::TU32 state;
    state.set_value(sec->GetSecAutState());
    mt::TMtTerAuthMsg auth(sec->GetAuthMsg());
    mt::TMtTerAuthCmd cmd(sec->GetAuthCmd());
    CMtMsg rsp;
    rsp.SetMsgId("Ev_MT_TestSecState_Rsp");
    rsp.SetSessionId(m->GetSessionId());
    rsp.AddBody(&state);
    rsp.AddBody(&auth);
    rsp.AddBody(&cmd);
    PostTo(&rsp, MT_SRV_PATH_KEEP);
    return 1;
  }
  u32 OnJoinTimeout(CMessage*) {
    joinTimeouts++;
    return 1;
  }
  void Destroy() override {
    Self() = nullptr;
    delete this;
  }
  static CallFake*& Self() {
    static CallFake* p = nullptr;
    return p;
  }
  static CMtServiceAbstractHandler* Get(CAbstractIns* ins) {
    if (Self() == nullptr) Self() = new CallFake(ins);
    return Self();
  }
  std::atomic<int> joinTimeouts{0};
};

mt::TMtTerAuthMsg AuthMsg(const std::string& callid) {
  mt::TMtTerAuthMsg a;
  a.set_callid(callid);
  return a;
}
mt::TBOOL32 Bool(bool v) {
  mt::TBOOL32 b;
  b.set_value(v);
  return b;
}
mt::TU32 U32(u32 v) {
  mt::TU32 t;
  t.set_value(v);
  return t;
}

class SecurityTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    CMtServiceModulesMgr::SetGetter(1, &CallFake::Get);
    mt::TMtTerminalName name;
    name.set_e164("0512001");
    name.set_alias("room");
    Store("emMt_Cfg_TerminalName", name);
    SipConnection(mt::emSipGMTlsConnect);
    StartService();
    client().Subscribe({kCancelNtf, kCancelReq, kAskPwd, kStartCmd, kPeerXmlReq, kPwdInfoReq,
                        kVerifyNtf, kPeerResNtf, "Ev_Mtpa_PeerStrongAut_Cmd",
                        "Ev_Mtpa_VerifyDynPwd_Cmd", "Ev_Mtpa_CancelAuthXML_Cmd",
                        "Ev_MT_ParseSecInfo_Cmd"});
  }
  void TearDown() override {
    HandlerTest::TearDown();
    CallFake::Self() = nullptr;
  }
  void SipConnection(u32 type) {
    mt::TU32 conn;
    conn.set_value(type);
    Store("emMt_Cfg_SipConnection", conn);
  }
  // The module's state, asked on the service task.
  u32 State(mt::TMtTerAuthMsg* auth = nullptr, mt::TMtTerAuthCmd* cmd = nullptr) {
    const size_t n = client().Count("Ev_MT_TestSecState_Rsp");
    ToServiceMsg(Msg("Ev_MT_TestSecState_Req").get());
    if (!client().Wait("Ev_MT_TestSecState_Rsp", n + 1)) {
      ADD_FAILURE() << "no state answer";
      return 0xFFFFFFFFu;
    }
    Got g = client().Named("Ev_MT_TestSecState_Rsp").back();
    if (auth != nullptr) *auth = *g.Body<mt::TMtTerAuthMsg>(1);
    if (cmd != nullptr) *cmd = *g.Body<mt::TMtTerAuthCmd>(2);
    return g.Body<mt::TU32>()->value();
  }
  // The peer asks for authentication (the called side).
  void PeerNeedAuth(const std::string& callid, const char* auther = "peer-e164",
                    const char* authee = "0512001") {
    mt::TMtTerAuthMsg a = AuthMsg(callid);
    mt::TMtTerAuthCmd c;
    c.set_auther_name(auther);
    c.set_authee_name(authee);
    auto m = Msg("Ev_MT_PeerNeedAuth_Cmd", &a);
    m->AddBody(&c);
    ASSERT_EQ(0u, client().Post(*m));
    Settle();
  }
  // A verification result of the security service; callid empty: none carried.
  void Result(bool local, bool ok, const std::string& callid, bool peerText = true) {
    mt::TBOOL32 l = Bool(local), r = Bool(ok);
    mt::TString text;
    text.set_value("peer-result-doc");
    mt::TMtTerAuthMsg a = AuthMsg(callid);
    auto m = Msg("Ev_MT_ParseSecInfoResult_Ntf", &l);
    m->AddBody(&r);
    if (!local && peerText) m->AddBody(&text);
    if (!callid.empty()) m->AddBody(&a);
    ASSERT_EQ(0u, client().Post(*m));
    Settle();
  }
  void UserCancel(u32 reason) {
    mt::TU32 r = U32(reason);
    ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_CancelStrongAut_Cmd", &r)));
    Settle();
  }
  // Reasons of the cancel notifications so far, "L3" = local, reason 3.
  std::vector<std::string> Cancels() {
    std::vector<std::string> v;
    for (const Got& g : client().Named(kCancelNtf)) {
      v.push_back(std::string(g.Body<mt::TBOOL32>(0)->value() ? "L" : "P") +
                  std::to_string(g.Body<mt::TU32>(1)->value()));
    }
    return v;
  }
  std::vector<std::string> MadeCalls() {
    std::lock_guard<std::mutex> g(Peer().mu);
    return Peer().madeCalls;
  }
  // Moves the clock past a timer and waits for what it does.
  void Expire(u32 ms) {
    Advance(ms);
    Advance(100);
    Settle();
  }
};

TEST(SecurityTables, BridgeAndSubscriptionLists) {
  const char* const* api = CMtServiceSecHandler::BridgeApiNames();
  const char* const* srv = CMtServiceSecHandler::BridgeSrvNames();
  const char* const* subs = CMtServiceSecHandler::SubsNames();
  for (u32 i = 0; i < MT_SRV_SEC_BRIDGE_API_NUM; i++) {
    EXPECT_EQ(0, strncmp(api[i], "Ev_MT_BLL_", 10)) << api[i];
    EXPECT_STREQ(api[i], subs[i]);
  }
  for (u32 i = 0; i < MT_SRV_SEC_BRIDGE_SRV_NUM; i++) {
    EXPECT_NE(0, strncmp(srv[i], "Ev_MT_BLL_", 10)) << srv[i];
  }
  EXPECT_STREQ("Ev_MT_BLL_ExportAllCACert_Req", api[1]);
  EXPECT_STREQ("Ev_MT_BLL_GetGmAndRandomNumSelfTest_Req", api[18]);
  EXPECT_STREQ("Ev_MT_PeerNeedAuth_Cmd", subs[19]);
  EXPECT_STREQ("Ev_MT_PeerCancelAuth_Ntf", subs[27]);
  EXPECT_STREQ("Ev_MT_GetGmAndRandomNumSelfTest_Rsp", subs[30]);
}

TEST_F(SecurityTest, BridgeRenamesEveryNameAndRoutesByItsKind) {
  const std::string me = Client::Session();
  const char* const* api = CMtServiceSecHandler::BridgeApiNames();
  const char* const* srv = CMtServiceSecHandler::BridgeSrvNames();
  std::vector<std::string> outs;
  for (u32 i = 0; i < MT_SRV_SEC_BRIDGE_API_NUM; i++) outs.push_back(std::string("Ev_MT_") + (api[i] + 10));
  client().Subscribe(outs);
  for (u32 i = 0; i < MT_SRV_SEC_BRIDGE_API_NUM; i++) {
    mt::TString body;
    body.set_value(api[i]);
    ASSERT_EQ(0u, client().Post(*Msg(api[i], &body)));
  }
  // Answers come back by their path; notifications by subscription only
  // (the client subscribes to the API names it expects).
  std::vector<std::string> apiOuts;
  for (u32 i = 0; i < MT_SRV_SEC_BRIDGE_SRV_NUM; i++) {
    const std::string out = std::string("Ev_MT_BLL_") + (srv[i] + 6);
    const bool rsp = out.compare(out.size() - 3, 3, "Rsp") == 0;
    if (!rsp) apiOuts.push_back(out);
  }
  client().Subscribe(apiOuts);
  // The module subscribes the two notifications and the self-test result:
  // the security service sends those to the subscribers, the other answers
  // back to the service by their session string.
  const char* const* subs = CMtServiceSecHandler::SubsNames();
  const std::set<std::string> subscribed(subs, subs + MT_SRV_SEC_SUBS_NUM);
  for (u32 i = 0; i < MT_SRV_SEC_BRIDGE_SRV_NUM; i++) {
    mt::TString body;
    body.set_value(srv[i]);
    auto m = Msg(srv[i], &body);
    m->SetReqPath({"h0", me});
    if (subscribed.count(srv[i]) != 0) {
      ASSERT_EQ(0u, client().Post(*m));
    } else {
      ToServiceMsg(m.get());
    }
  }
  Settle();
  for (u32 i = 0; i < MT_SRV_SEC_BRIDGE_API_NUM; i++) {
    const std::string out = outs[i];
    std::vector<Got> got = client().Named(out);
    ASSERT_EQ(1u, got.size()) << out;
    EXPECT_EQ(api[i], got[0].Body<mt::TString>()->value());
    const bool req = out.compare(out.size() - 3, 3, "Req") == 0;
    const std::vector<std::string> path = req ? std::vector<std::string>{me} : std::vector<std::string>{};
    EXPECT_EQ(path, got[0].path) << out;
  }
  for (u32 i = 0; i < MT_SRV_SEC_BRIDGE_SRV_NUM; i++) {
    const std::string out = std::string("Ev_MT_BLL_") + (srv[i] + 6);
    std::vector<Got> got = client().Named(out);
    ASSERT_EQ(1u, got.size()) << out;
    EXPECT_EQ(srv[i], got[0].Body<mt::TString>()->value());
    const bool rsp = out.compare(out.size() - 3, 3, "Rsp") == 0;
    const std::vector<std::string> path =
        rsp ? std::vector<std::string>{"h0"} : std::vector<std::string>{"h0", me};
    EXPECT_EQ(path, got[0].path) << out;
  }
}

TEST_F(SecurityTest, CalledSideAuthenticatesAndWaitsForTheCall) {
  LogLines log;
  PeerNeedAuth("CALL-1", "peer-e164", "0512001");
  mt::TMtTerAuthMsg auth;
  mt::TMtTerAuthCmd cmd;
  EXPECT_EQ(mt::emSecAuting, State(&auth, &cmd));
  EXPECT_EQ("CALL-1", auth.callid());
  // Stored crosswise, and so handed to the adapter.
  EXPECT_EQ("0512001", cmd.auther_name());
  EXPECT_EQ("peer-e164", cmd.authee_name());
  ASSERT_EQ(1u, client().Count(kStartCmd));
  EXPECT_EQ("0512001", client().Named(kStartCmd)[0].Body<mt::TMtTerAuthCmd>()->auther_name());
  ASSERT_EQ(1u, client().Count(kPeerXmlReq));
  Got xml = client().Named(kPeerXmlReq)[0];
  EXPECT_EQ("CALL-1", xml.Body<mt::TMtTerAuthMsg>(0)->callid());
  EXPECT_EQ("peer-e164", xml.Body<mt::TMtTerAuthCmd>(1)->authee_name());
  EXPECT_EQ(1u, client().Count(kAskPwd));

  // A second request while authenticating is not handled and changes nothing.
  PeerNeedAuth("CALL-2");
  EXPECT_EQ(1u, client().Count(kStartCmd));
  EXPECT_EQ(1u, client().Count(kAskPwd));
  EXPECT_EQ(mt::emSecAuting, State(&auth));
  EXPECT_EQ("CALL-1", auth.callid());

  // The user's password goes to the security service, never to a log.
  mt::TBytes pwd;
  pwd.set_value("774411");
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_EnterDynamicPassword_Cmd", &pwd)));
  ASSERT_TRUE(client().Wait(kPwdInfoReq));
  Got info = client().Named(kPwdInfoReq)[0];
  EXPECT_EQ("CALL-1", info.Body<mt::TMtTerAuthMsg>(0)->callid());
  EXPECT_EQ("0512001", info.Body<mt::TString>(1)->value());
  EXPECT_EQ("774411", info.Body<mt::TBytes>(2)->value());

  Result(true, true, "CALL-1");
  EXPECT_EQ(mt::emSecAuting, State());
  // A peer result without its text reaches the API but sets no flag.
  Result(false, true, "CALL-1", false);
  EXPECT_EQ(mt::emSecAuting, State());
  EXPECT_EQ(0u, client().Count(kPeerResNtf));
  Result(false, true, "CALL-1");
  EXPECT_EQ(mt::emSecAutsuc, State());
  EXPECT_EQ(3u, client().Count(kVerifyNtf));
  ASSERT_EQ(1u, client().Count(kPeerResNtf));
  EXPECT_EQ("peer-result-doc", client().Named(kPeerResNtf)[0].Body<mt::TString>()->value());
  EXPECT_TRUE(MadeCalls().empty());

  // The authentication timer is off; the wait for the call ends it after 300 s.
  Expire(MT_SRV_SEC_AUTH_TIMER_MS);
  EXPECT_TRUE(Cancels().empty());
  Expire(MT_SRV_SEC_CALL_WAIT_TIMER_MS - MT_SRV_SEC_AUTH_TIMER_MS);
  EXPECT_EQ((std::vector<std::string>{"L3"}), Cancels());
  ASSERT_EQ(1u, client().Count(kCancelReq));
  EXPECT_EQ("CALL-1", client().Named(kCancelReq)[0].Body<mt::TMtTerAuthMsg>(0)->callid());
  EXPECT_EQ(mt::emSecAutidle, State());
  EXPECT_FALSE(log.Has("774411")) << log.All();
}

TEST_F(SecurityTest, ResultsCountOnlyForTheRunningAuthentication) {
  LogLines log;
  // Nothing runs: results are dropped, nobody hears of them.
  Result(true, true, "CALL-1");
  Result(false, true, "CALL-1");
  EXPECT_EQ(0u, client().Count(kVerifyNtf));
  EXPECT_EQ(mt::emSecAutidle, State());

  PeerNeedAuth("CALL-1");
  // Another call id, or none at all: dropped.
  Result(true, true, "CALL-9");
  Result(false, true, "CALL-9");
  Result(true, true, "");
  Result(false, true, "");
  EXPECT_EQ(0u, client().Count(kVerifyNtf));
  EXPECT_EQ(mt::emSecAuting, State());
  EXPECT_TRUE(log.Has("[CMtServiceSecHandler::OnParseSecInfo_Ntf] not for the running authentication, dropped"));
  // The same holds for the documents the security service sends back.
  for (const char* name : {"Ev_MT_GetPeerAutXML_Rsp", "Ev_MT_GetDynPwdInfo_Rsp"}) {
    mt::TMtTerAuthMsg wrong = AuthMsg("CALL-9");
    mt::TMtTerAuthMsg right = AuthMsg("CALL-1");
    ASSERT_EQ(0u, client().Post(*Msg(name, &wrong)));
    ASSERT_EQ(0u, client().Post(*Msg(name, &right)));
  }
  Settle();
  EXPECT_EQ(1u, client().Count("Ev_Mtpa_PeerStrongAut_Cmd"));
  EXPECT_EQ(1u, client().Count("Ev_Mtpa_VerifyDynPwd_Cmd"));

  // A late cancel document of another authentication goes to the adapter but
  // leaves the running one alone; its own ends it.
  mt::TMtTerAuthMsg old = AuthMsg("CALL-0");
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_GetCancelAuthXml_Rsp", &old)));
  Settle();
  EXPECT_EQ(1u, client().Count("Ev_Mtpa_CancelAuthXML_Cmd"));
  EXPECT_EQ(mt::emSecAuting, State());
  mt::TMtTerAuthMsg mine = AuthMsg("CALL-1");
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_GetCancelAuthXml_Rsp", &mine)));
  Settle();
  EXPECT_EQ(2u, client().Count("Ev_Mtpa_CancelAuthXML_Cmd"));
  EXPECT_EQ(mt::emSecAutidle, State());
}

TEST_F(SecurityTest, ResetCancelsBothTimers) {
  // Cancelled while authenticating: no time-out afterwards.
  PeerNeedAuth("CALL-1");
  UserCancel(MT_SRV_SEC_CANCEL_USER);
  EXPECT_EQ((std::vector<std::string>{"L1"}), Cancels());
  Expire(MT_SRV_SEC_CALL_WAIT_TIMER_MS);
  EXPECT_EQ((std::vector<std::string>{"L1"}), Cancels());

  // Cancelled after success on the called side: the wait for the call goes too.
  PeerNeedAuth("CALL-2");
  Result(true, true, "CALL-2");
  Result(false, true, "CALL-2");
  ASSERT_EQ(mt::emSecAutsuc, State());
  UserCancel(7);  // any reason is passed on
  EXPECT_EQ((std::vector<std::string>{"L1", "L7"}), Cancels());
  // A new authentication starts from scratch: the earlier flags do not count.
  PeerNeedAuth("CALL-3");
  Result(true, true, "CALL-3");
  EXPECT_EQ(mt::emSecAuting, State());
  Expire(MT_SRV_SEC_AUTH_TIMER_MS);
  EXPECT_EQ((std::vector<std::string>{"L1", "L7", "L3"}), Cancels());
  Expire(MT_SRV_SEC_CALL_WAIT_TIMER_MS);
  EXPECT_EQ((std::vector<std::string>{"L1", "L7", "L3"}), Cancels());
  // The cancel in the idle state only logs.
  UserCancel(MT_SRV_SEC_CANCEL_USER);
  EXPECT_EQ(3u, Cancels().size());
}

TEST_F(SecurityTest, ThirdWrongPasswordCancels) {
  PeerNeedAuth("CALL-1");
  EXPECT_EQ(1u, client().Count(kAskPwd));
  Result(true, false, "CALL-1");
  Result(true, false, "CALL-1");
  EXPECT_EQ(3u, client().Count(kAskPwd));  // asked again after each
  EXPECT_TRUE(Cancels().empty());
  Result(true, false, "CALL-1");
  EXPECT_EQ((std::vector<std::string>{"L2"}), Cancels());
  EXPECT_EQ(3u, client().Count(kAskPwd));
  EXPECT_EQ(mt::emSecAutidle, State());
  // The peer's cancel: the API learns it was not local.
  PeerNeedAuth("CALL-2");
  mt::TU32 reason = U32(4);
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_PeerCancelAuth_Ntf", &reason)));
  Settle();
  EXPECT_EQ((std::vector<std::string>{"L2", "P4"}), Cancels());
  EXPECT_EQ(mt::emSecAutidle, State());
}

TEST_F(SecurityTest, PasswordAndPeerCancelCountOnlyWhileAnAuthenticationRuns) {
  LogLines log;
  mt::TBytes pwd;
  pwd.set_value("551100");
  mt::TU32 reason = U32(1);
  // Nothing runs: the password goes nowhere, the peer's cancel reaches nobody.
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_EnterDynamicPassword_Cmd", &pwd)));
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_PeerCancelAuth_Ntf", &reason)));
  Settle();
  EXPECT_EQ(0u, client().Count(kPwdInfoReq));
  EXPECT_TRUE(Cancels().empty());
  EXPECT_TRUE(log.Has("[CMtServiceSecHandler::OnEnterDynamicPassword_Cmd] no authentication runs, dropped"));

  PeerNeedAuth("CALL-1");
  // The peer's cancel of another authentication leaves this one running.
  mt::TMtTerAuthMsg other = AuthMsg("CALL-0");
  auto m = Msg("Ev_MT_PeerCancelAuth_Ntf", &reason);
  m->AddBody(&other);
  ASSERT_EQ(0u, client().Post(*m));
  Settle();
  EXPECT_TRUE(Cancels().empty());
  EXPECT_EQ(mt::emSecAuting, State());
  // Its own ends it.
  mt::TMtTerAuthMsg mine = AuthMsg("CALL-1");
  auto own = Msg("Ev_MT_PeerCancelAuth_Ntf", &reason);
  own->AddBody(&mine);
  ASSERT_EQ(0u, client().Post(*own));
  Settle();
  EXPECT_EQ((std::vector<std::string>{"P1"}), Cancels());
  EXPECT_EQ(mt::emSecAutidle, State());
  // A password typed after the cancel is dropped too.
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_BLL_EnterDynamicPassword_Cmd", &pwd)));
  Settle();
  EXPECT_EQ(0u, client().Count(kPwdInfoReq));
  EXPECT_FALSE(log.Has("551100")) << log.All();
}

TEST_F(SecurityTest, ConnectionTypeAndBusinessSecurityTerminal) {
  // Not a national-cipher SIP connection: cancelled with reason 4 at once.
  SipConnection(mt::emSipTlsConnect);
  PeerNeedAuth("CALL-1");
  EXPECT_EQ((std::vector<std::string>{"L4"}), Cancels());
  EXPECT_EQ(mt::emSecAutidle, State());
  EXPECT_EQ(0u, client().Count(kAskPwd));
  // A business-security terminal gets the password itself: the user is not asked.
  mt::TBOOL32 busi = Bool(true);
  Store("emMt_Rt_IsBusiSecMt", busi);
  PeerNeedAuth("CALL-2");
  EXPECT_EQ(mt::emSecAuting, State());
  EXPECT_EQ(0u, client().Count(kAskPwd));
  ASSERT_EQ(1u, client().Count(kPwdInfoReq));
  Got info = client().Named(kPwdInfoReq)[0];
  EXPECT_EQ("CALL-2", info.Body<mt::TMtTerAuthMsg>(0)->callid());
  ASSERT_NE(nullptr, info.Body<mt::TBytes>(2));
  EXPECT_TRUE(info.Body<mt::TBytes>(2)->value().empty());
  EXPECT_EQ(1u, client().Count(kPeerXmlReq));
}

TEST_F(SecurityTest, CalledSideGivesTheWaitingCallTheAuthenticationTime) {
  {
    std::lock_guard<std::mutex> g(Peer().mu);
    Peer().callState = mt::emCallRasConfJoining;
  }
  PeerNeedAuth("CALL-1");
  Expire(MT_SRV_SEC_AUTH_TIMER_MS - 1000);
  EXPECT_EQ(0, CallFake::Self()->joinTimeouts.load());
  Expire(1000);
  EXPECT_EQ(1, CallFake::Self()->joinTimeouts.load());
  EXPECT_EQ((std::vector<std::string>{"L3"}), Cancels());
}

mt::TMtCallParam CallParam(const char* alias) {
  mt::TMtCallParam p;
  p.set_conf_protocol(mt::emsip);
  p.set_call_addr_type(mt::emAddrE164);
  if (alias != nullptr) p.mutable_called_alias()->add_alias()->set_alias(alias);
  return p;
}

TEST_F(SecurityTest, OwnCallIsMadeOnlyAfterBothVerifications) {
  LogLines log;
  mt::TMtCallParam param = CallParam("0512999");
  ToServiceMsg(Msg("Ev_MT_TestStrongCall_Cmd", &param).get());
  Settle();
  mt::TMtTerAuthMsg auth;
  ASSERT_EQ(mt::emSecAuting, State(&auth));
  const std::string callid = auth.callid();
  ASSERT_EQ(34u, callid.size());
  EXPECT_EQ(std::string::npos, callid.find_first_not_of("0123456789abcdef"));
  EXPECT_EQ(1, auth.is_authforcall());
  ASSERT_EQ(1u, client().Count(kPeerXmlReq));
  const mt::TMtTerAuthCmd* cmd = client().Named(kPeerXmlReq)[0].Body<mt::TMtTerAuthCmd>(1);
  EXPECT_EQ("0512001", cmd->auther_name());
  EXPECT_EQ("0512999", cmd->authee_name());
  EXPECT_EQ(1u, client().Count(kStartCmd));

  // A second call while this one authenticates is not made.
  ToServiceMsg(Msg("Ev_MT_TestStrongCall_Cmd", &param).get());
  Settle();
  EXPECT_TRUE(log.Has("[CMtCall::OnMakeCallOut]can not support strong auth..."));
  EXPECT_EQ(1u, client().Count(kStartCmd));

  // The peer's request must carry this call id.
  PeerNeedAuth("CALL-OTHER");
  EXPECT_TRUE(log.Has("[CMtServiceSecHandler::PeerNeedDynPwd_Cmd]callid error"));
  EXPECT_EQ(0u, client().Count(kAskPwd));
  PeerNeedAuth(callid);
  EXPECT_EQ(1u, client().Count(kAskPwd));
  EXPECT_EQ(1u, client().Count(kPeerXmlReq));  // only the called side asks for it here

  Result(true, true, callid);
  EXPECT_TRUE(MadeCalls().empty());
  Result(false, true, callid);
  EXPECT_EQ((std::vector<std::string>{callid}), MadeCalls());
  EXPECT_EQ(mt::emSecAutsuc, State());
  // The own call waits for no incoming call.
  Expire(MT_SRV_SEC_CALL_WAIT_TIMER_MS);
  EXPECT_TRUE(Cancels().empty());
}

TEST_F(SecurityTest, OwnCallRefusals) {
  LogLines log;
  {
    std::lock_guard<std::mutex> g(Peer().mu);
    Peer().preJudge = FALSE;
  }
  mt::TMtCallParam param = CallParam("0512999");
  ToServiceMsg(Msg("Ev_MT_TestStrongCall_Cmd", &param).get());
  Settle();
  EXPECT_TRUE(log.Has("[CMtCall::OnMakeCallOut]can not support strong auth..."));
  {
    std::lock_guard<std::mutex> g(Peer().mu);
    Peer().preJudge = TRUE;
  }
  // Without a called alias, or without call parameters, nothing starts.
  mt::TMtCallParam noAlias = CallParam(nullptr);
  ToServiceMsg(Msg("Ev_MT_TestStrongCall_Cmd", &noAlias).get());
  mt::TString wrong;
  ToServiceMsg(Msg("Ev_MT_TestStrongCall_Cmd", &wrong).get());
  Settle();
  EXPECT_EQ(0u, client().Count(kStartCmd));
  EXPECT_EQ(0u, client().Count(kPeerXmlReq));
  EXPECT_EQ(mt::emSecAutidle, State());
}

TEST_F(SecurityTest, BadInputIsLoggedAndTheModuleGoesOn) {
  LogLines log;
  // The peer's request without its payloads is not taken (logged).
  ASSERT_EQ(0u, client().Post(*Msg("Ev_MT_PeerNeedAuth_Cmd")));
  mt::TString wrong;
  for (const char* name : {"Ev_MT_BLL_CancelStrongAut_Cmd", "Ev_MT_BLL_EnterDynamicPassword_Cmd",
                           "Ev_MT_ParseSecInfoResult_Ntf", "Ev_MT_PeerCancelAuth_Ntf"}) {
    ASSERT_EQ(0u, client().Post(*Msg(name)));
    ASSERT_EQ(0u, client().Post(*Msg(name, &wrong)));
  }
  Settle();
  EXPECT_TRUE(log.Has("[CMtServiceSecHandler::PeerNeedDynPwd_Cmd] needs TMtTerAuthMsg and TMtTerAuthCmd"));
  EXPECT_EQ(0u, client().Count(kPwdInfoReq));
  EXPECT_TRUE(Cancels().empty());
  // Security information of the adapter goes to the security service.
  ASSERT_EQ(0u, client().Post(*Msg("Ev_Mtpa_SecInfo_Ntf", &wrong)));
  Settle();
  EXPECT_EQ(1u, client().Count("Ev_MT_ParseSecInfo_Cmd"));
  PeerNeedAuth("CALL-1");
  EXPECT_EQ(mt::emSecAuting, State());
}

}  // namespace
}  // namespace srvtest
