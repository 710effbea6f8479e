// The call's state machine through the adapter double on the manual clock:
// every reported change posts one call-state notification and writes the
// same record under "emMt_Rt_CallInfo".
#include "call_test_util.h"

namespace calltest {
namespace {

struct Scenario {
  const char* name;
  std::function<void(CallTest*)> setup;  // keys, scripts; before the start
  std::function<void(CallTest*)> run;
  std::vector<int> states;               // the reported states, in order
  u32 finalState;
};

// The call's commands and the adapter's indications, each settled.
class CallDriver : public CallTest {
 public:
  void Incoming(const mt::TMtCallParam& p) {
    ASSERT_EQ(0u, pa_->PushIncoming(p));
    Settle();
  }
  void Disconnected(u32 reason) {
    ASSERT_EQ(0u, pa_->PushDisconnected(reason));
    Settle();
  }
  void MakeCall(const mt::TMtCallParam& p) {
    mt::TMtCallParam c(p);
    Api("Ev_MT_BLL_Conf_MakeCall_Cmd", {&c});
  }
  void Join(const char* e164, bool dial = false) {
    mt::TMtJoinConfParam j;
    j.set_conf_e164(e164);
    j.set_call_rate(1024);
    j.set_is_dial(dial);
    Api("Ev_MT_BLL_Conf_JoinConf_Cmd", {&j});
  }
  void Hangup(u32 reason) {
    mt::TU32 r = U32(reason);
    Api("Ev_MT_BLL_Conf_HangupCall_Cmd", {&r});
  }
  using CallTest::Advance;
};

class CallStateTest : public CallDriver, public ::testing::WithParamInterface<Scenario> {};

const Scenario kScenarios[] = {
    {"OutConnectedHungUpReleased", [](CallTest*) {},
     [](CallTest* t) {
       auto* s = static_cast<CallStateTest*>(t);
       s->pa_->ScriptCallOut(0);
       s->MakeCall(CallTest::IpCall("10.0.0.2", 1024));
       s->Hangup(mt::emDisconnect_Local);
       s->Disconnected(mt::emDisconnect_Normal);
     },
     {3, 8, 6, 0}, 0},
    {"AutoAnswerReportsOnlyAccepted", [](CallTest*) { CallTest::WriteU32("emMt_Cfg_AnswerMode", mt::emAnswerModeAuto); },
     [](CallTest* t) { static_cast<CallStateTest*>(t)->Incoming(Caller("10.0.0.3", "", mt::emEndpointTypeMT, 512)); },
     {5}, 5},
    {"UnreadableAnswerModeRings", [](CallTest*) {},
     [](CallTest* t) { static_cast<CallStateTest*>(t)->Incoming(Caller("10.0.0.3", "", mt::emEndpointTypeMT, 512)); },
     {4}, 4},
    {"DoNotDisturbHangsUp", [](CallTest*) { CallTest::WriteU32("emMt_Cfg_AnswerMode", mt::emAnswerModeNegative); },
     [](CallTest* t) { static_cast<CallStateTest*>(t)->Incoming(Caller("10.0.0.3", "", mt::emEndpointTypeMT, 512)); },
     {6}, 6},
    {"FirewallHangsUpAnUnknownCaller",
     [](CallTest*) {
       CallTest::WriteU32("emMt_Cfg_AnswerMode", mt::emAnswerModeAuto);
       CallTest::WriteBool("emMt_Cfg_UseCallFW", true);
     },
     [](CallTest* t) { static_cast<CallStateTest*>(t)->Incoming(Caller("10.0.0.3", "", mt::emEndpointTypeMT, 512)); },
     {6}, 6},
    {"GatekeeperJoinWaitsForTheMultipointStart",
     [](CallTest*) {},
     [](CallTest* t) {
       auto* s = static_cast<CallStateTest*>(t);
       s->pa_->ScriptGkJoin("7001", 0);
       s->pa_->ScriptAcceptConnects(0, true);
       s->Join("7001");
       s->FromPa("Ev_Mtpa_MccStart_Ntf");
     },
     {1, 5, 7, 9}, 9},
    {"ConferenceWithoutMultipointStartBecomesP2PAfter12s", [](CallTest*) {},
     [](CallTest* t) {
       auto* s = static_cast<CallStateTest*>(t);
       s->pa_->ScriptGkJoin("7001", 0);
       s->pa_->ScriptAcceptConnects(0, true);
       s->Join("7001");
       s->Advance(11900);
       s->Advance(200);
     },
     {1, 5, 7, 8}, 8},
    {"JoinTimesOutAfter20s", [](CallTest*) {},
     [](CallTest* t) {
       auto* s = static_cast<CallStateTest*>(t);
       s->Join("7001");
       s->Advance(19900);
       s->Advance(200);
     },
     {1, 0}, 0},
    {"CreateTimesOutAfter20s", [](CallTest*) {},
     [](CallTest* t) {
       auto* s = static_cast<CallStateTest*>(t);
       mt::TMtCreateConfParam c;
       c.set_conf_name("room");
       s->Api("Ev_MT_BLL_Conf_CreateConf_Cmd", {&c});
       s->Advance(20100);
     },
     {2, 0}, 0},
    {"HangupDuringJoinClearsIt", [](CallTest*) {},
     [](CallTest* t) {
       auto* s = static_cast<CallStateTest*>(t);
       s->Join("7001");
       s->Hangup(mt::emDisconnect_Local);
     },
     {1, 0}, 0},
    {"JoinCallFromAnotherNumberIsHungUpAndTheJoinWaits", [](CallTest*) {},
     [](CallTest* t) {
       auto* s = static_cast<CallStateTest*>(t);
       s->Join("7001");
       s->Incoming(Caller("10.0.0.4", "8888", mt::emEndpointTypeMT, 512));
     },
     {1}, 1},
    {"IncomingDuringOutgoingIsIgnored", [](CallTest*) { CallTest::WriteU32("emMt_Cfg_AnswerMode", mt::emAnswerModeAuto); },
     [](CallTest* t) {
       auto* s = static_cast<CallStateTest*>(t);
       s->MakeCall(CallTest::IpCall("10.0.0.2", 1024));
       s->Incoming(Caller("10.0.0.3", "", mt::emEndpointTypeMT, 512));
     },
     {3}, 3},
    {"DisconnectionDuringJoinChangesNothing", [](CallTest*) {},
     [](CallTest* t) {
       auto* s = static_cast<CallStateTest*>(t);
       s->Join("7001");
       s->Disconnected(mt::emDisconnect_Normal);
     },
     {1}, 1},
    {"MultipointStartOnlyWhenConnected", [](CallTest*) {},
     [](CallTest* t) {
       auto* s = static_cast<CallStateTest*>(t);
       s->Incoming(Caller("10.0.0.3", "", mt::emEndpointTypeMT, 512));
       s->FromPa("Ev_Mtpa_MccStart_Ntf");
     },
     {4}, 4},
    {"AutoAnswerWhileAwayRings",
     [](CallTest*) {
       CallTest::WriteU32("emMt_Cfg_AnswerMode", mt::emAnswerModeAuto);
       TMtSrvPeerOps ops = MtSrvGetPeerOps();
       ops.pfGetOnlineState = [] { return static_cast<u32>(mt::em_state_leave); };
       MtSrvSetPeerOps(&ops);
     },
     [](CallTest* t) { static_cast<CallStateTest*>(t)->Incoming(Caller("10.0.0.3", "", mt::emEndpointTypeMT, 512)); },
     {4}, 4},
    {"MultipointStartStopsTheTwelveSecondWait", [](CallTest*) {},
     [](CallTest* t) {
       auto* s = static_cast<CallStateTest*>(t);
       s->pa_->ScriptGkJoin("7001", 0);
       s->pa_->ScriptAcceptConnects(0, true);
       s->Join("7001");
       s->FromPa("Ev_Mtpa_MccStart_Ntf");
       s->Advance(12200);
     },
     {1, 5, 7, 9}, 9},
    {"SecondConnectionInP2PChangesNothing", [](CallTest*) {},
     [](CallTest* t) {
       auto* s = static_cast<CallStateTest*>(t);
       s->pa_->ScriptCallOut(0);
       s->MakeCall(CallTest::IpCall("10.0.0.2", 1024));
       ASSERT_EQ(0u, s->pa_->PushConnected(CallTest::IpCall("10.0.0.2", 1024)));
       s->Settle();
     },
     {3, 8}, 8},
};

TEST_P(CallStateTest, ReportsEachChangeOnceAndWritesTheKey) {
  const Scenario& sc = GetParam();
  sc.setup(this);
  StartCall();
  sc.run(this);
  EXPECT_EQ(sc.states, States());
  EXPECT_EQ(sc.finalState, State());
  if (!sc.states.empty()) {
    EXPECT_EQ(LastNtf().SerializeAsString(), CallInfoKey().SerializeAsString());
  }
  EXPECT_TRUE(pa_->BadHops().empty());
}

INSTANTIATE_TEST_SUITE_P(Transitions, CallStateTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });

// ---- Single flows with their messages ------------------------------------------------------

class CallFlowTest : public CallDriver {};

TEST_F(CallFlowTest, AReleaseResetsTheCodecAndReportsTheEndedCall) {
  StartCall();
  pa_->ScriptCallOut(0);
  MakeCall(IpCall("10.0.0.2", 1024));
  Hangup(mt::emDisconnect_Local);
  Disconnected(mt::emDisconnect_Normal);
  // The local reason stays.
  EXPECT_EQ(mt::emDisconnect_Local, LastNtf().call_dis_reason());
  auto aud = mp_->Named("Ev_MT_CodecSetAudPrecedence_Cmd");
  ASSERT_FALSE(aud.empty());
  EXPECT_FALSE(aud.back().Body<mt::TU8>(0)->has_value());
  auto prs = mp_->Named("Ev_MT_CodecSetPrsParam_Cmd");
  ASSERT_FALSE(prs.empty());
  EXPECT_EQ(mt::TPrsParam().SerializeAsString(), prs.back().Body<mt::TPrsParam>(0)->SerializeAsString());
  auto fec = mp_->Named("Ev_MT_Codec_EnableFec");
  ASSERT_FALSE(fec.empty());
  EXPECT_TRUE(fec.back().Body<mt::TBOOL32>(0)->value());
  EXPECT_FALSE(fec.back().Body<mt::TBOOL32>(1)->value());
  EXPECT_EQ(1u, pa_->Count("Ev_Mtpa_Hangup_Cmd"));
  // The unkeyed codec commands.
  EXPECT_FALSE(mp_->ByKey(-1, -1).empty());
}

TEST_F(CallFlowTest, AnUnregisteredRtcCallReportsIdleWithReason40AndSendsNothing) {
  StartCall();
  MakeCall(E164Call("1234", mt::emrtc));
  ASSERT_EQ(1u, States().size());
  EXPECT_EQ(0, States()[0]);
  EXPECT_EQ(mt::emDisConnect_NotRegedToCallFailed, LastNtf().call_dis_reason());
  EXPECT_EQ(0u, pa_->Count("Ev_Mtpa_MakeCall_Cmd"));
  // The refused call is not stored as the call's state.
  EXPECT_NE(LastNtf().SerializeAsString(), CallInfoKey().SerializeAsString());
}

TEST_F(CallFlowTest, HangupDuringJoinOrCreateClearsTheRightRequest) {
  StartCall();
  Join("7001");
  Hangup(mt::emDisconnect_Local);
  mt::TMtCreateConfParam c;
  Api("Ev_MT_BLL_Conf_CreateConf_Cmd", {&c});
  Hangup(mt::emDisconnect_Local);
  EXPECT_EQ((std::vector<std::string>{"Ev_Mtpa_RasJoinConf_Req", "Ev_Mtpa_RasClearJoinConf_Cmd",
                                      "Ev_Mtpa_RasCreateConf_Req", "Ev_Mtpa_RasClearCreateConf_Cmd"}),
            pa_->Names());
}

TEST_F(CallFlowTest, TheJoinTimeoutClearsTheJoinAndTheCreateTimeoutTheCreate) {
  StartCall();
  Join("7001");
  Advance(20100);
  EXPECT_EQ(mt::emDisconnect_Joinconftimeout, LastNtf().call_dis_reason());
  mt::TMtCreateConfParam c;
  Api("Ev_MT_BLL_Conf_CreateConf_Cmd", {&c});
  Advance(20100);
  EXPECT_EQ(mt::emDisconnect_Createconftimeout, LastNtf().call_dis_reason());
  EXPECT_EQ((std::vector<std::string>{"Ev_Mtpa_RasJoinConf_Req", "Ev_Mtpa_RasClearJoinConf_Cmd",
                                      "Ev_Mtpa_RasCreateConf_Req", "Ev_Mtpa_RasClearCreateConf_Cmd"}),
            pa_->Names());
}

TEST_F(CallFlowTest, CallsGoToTheMultipointControlWhileItHoldsAConference) {
  mt::TInnerMCRunInfo mc;
  mc.set_mc_is_inconf(true);
  Write("emMt_Rt_MCInfo", mc);
  StartCall();
  MakeCall(IpCall("10.0.0.2", 1024));
  auto v = pa_->Named("Ev_Mtpa_MakeCall_Cmd");
  ASSERT_EQ(1u, v.size());
  EXPECT_EQ("mtmc*1*0", v[0].userData);
  EXPECT_TRUE(pa_->BadHops().empty());
}

TEST_F(CallFlowTest, AMissedCallIsRecordedByItsAddressAndPassedOn) {
  StartCall();
  mt::TMtCallParam p = Caller("10.1.2.3", "", mt::emEndpointTypeMT, 768);
  FromPa("Ev_Mtpa_CallMissed_Ntf", {&p});
  ASSERT_EQ(1u, Records().size());
  EXPECT_EQ(mt::emMissed, Records()[0].callrecordtype());
  EXPECT_EQ("10.1.2.3", Records()[0].describe());
  EXPECT_EQ(768u, Records()[0].rate());
  EXPECT_EQ(1u, client().Count("Ev_MT_BLL_Conf_CallMissed_Ntf"));
}

TEST_F(CallFlowTest, TheConferenceListAnswerReachesTheAskerByTheKeptPath) {
  StartCall();
  mt::TU32 type = U32(1);
  Api("Ev_MT_BLL_Conf_GetConfList_Req", {&type});
  ASSERT_EQ(1u, pa_->Count("Ev_Mtpa_GetConfList_Req"));
  const std::vector<std::string> path = pa_->ConfListPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(srvtest::Client::Session(), path.back());
  CMtMsg rsp;
  rsp.SetMsgId("Ev_Mtpa_ConfList_Rsp");
  rsp.SetReqPath(path);
  std::string session;
  MtMakeSessionStr(0, MT_SRV_IID, session);
  rsp.SetSessionId(session);
  ASSERT_EQ(0u, pa_->Post(rsp));
  Settle();
  // The client never subscribed the answer: it came by the popped hop.
  EXPECT_EQ(1u, client().Count("Ev_MT_BLL_Conf_ConfList_Rsp"));
}

TEST_F(CallFlowTest, MessagesOfOtherModulesAndUnknownNamesAreDeclined) {
  StartCall();
  u32 r1 = 9, r2 = 9, r3 = 9, r4 = 9;
  OnService([&] {
    auto* mod = static_cast<CMtServiceConfHandler*>(CMtServiceModulesMgr::GetInstance()->GetModule(emMtSrvModConf));
    CMtMsg m;
    m.SetMsgId("Ev_MT_BLL_Conf_CallLinkState_Req");
    m.SetUserData("mtpa*0*0");
    r1 = mod->HandleMsg(&m, 0, 0);
    m.SetUserData("mtconf*0*0");
    r2 = mod->HandleMsg(&m, 0, 0);
    CMtMsg u;
    u.SetMsgId("Ev_MT_Nobody_Ntf");
    r3 = mod->HandleMsg(&u, 0, 0);
    CMessage e{};
    e.event = 29999;
    r4 = mod->HandleNexEvent(&e);
  });
  EXPECT_EQ(0u, r1);
  EXPECT_EQ(1u, r2);
  EXPECT_EQ(0u, r3);
  EXPECT_EQ(0u, r4);
}

TEST_F(CallFlowTest, TheCallSubscribesItsNamesInByteOrderWithoutTheListAnswer) {
  StartCall();
  const char* const* names = CMtCall::Names();
  EXPECT_STREQ("Ev_Mtpa_ConfList_Rsp", names[MT_CALL_NAME_NUM - 1]);
  bool registered = false;
  OnService([&] { registered = CMtCall::Instance()->IsMsgRegistered("Ev_Mtpa_ConfList_Rsp"); });
  EXPECT_TRUE(registered);
}


// ---- Incoming calls that are turned away, and the rates a connection brings ----------------

struct Refusal {
  const char* name;
  std::function<void(CallDriver*)> setup;  // after the start
  mt::TMtCallParam caller;
  u32 reason;
  u32 finalState;
};

mt::TMtCallParam WithEmptyAlias() {
  mt::TMtCallParam p = Caller("10.0.0.3", "", mt::emEndpointTypeMT, 512);
  p.mutable_calling_alias()->add_alias()->set_type(mt::emAlias);
  return p;
}

class RefusalTest : public CallDriver, public ::testing::WithParamInterface<Refusal> {};

// The roster knows every non-empty id, so only the emptiness of the aliases
// can turn the caller away.
const Refusal kRefusals[] = {
    {"DoNotDisturb", [](CallDriver*) { CallTest::WriteU32("emMt_Cfg_AnswerMode", mt::emAnswerModeNegative); },
     Caller("10.0.0.3", "8888", mt::emEndpointTypeMT, 512), mt::emDisconnect_PeerNoDisturb, mt::emCallHanging},
    {"FirewallWithOnlyEmptyAliases", [](CallDriver*) { CallTest::WriteBool("emMt_Cfg_UseCallFW", true); },
     WithEmptyAlias(), mt::emDisconnect_NotInPeerContact, mt::emCallHanging},
    {"AnotherNumberDuringAJoin", [](CallDriver* t) { t->Join("7001"); },
     Caller("10.0.0.4", "8888", mt::emEndpointTypeMT, 512), mt::emDisconnect_PeerInConf, mt::emCallRasConfJoining},
};

TEST_P(RefusalTest, IsHungUpWithItsReasonAndReportedMissed) {
  const Refusal& r = GetParam();
  TMtSrvPeerOps ops = MtSrvGetPeerOps();
  ops.pfIsInRoster = [](const char* id) -> BOOL32 { return id != nullptr && id[0] != '\0'; };
  MtSrvSetPeerOps(&ops);
  StartCall();
  r.setup(this);
  Incoming(r.caller);
  auto hangups = pa_->Named("Ev_Mtpa_Hangup_Cmd");
  ASSERT_EQ(1u, hangups.size());
  ASSERT_NE(nullptr, hangups[0].Body<mt::TU32>(0));
  EXPECT_EQ(r.reason, hangups[0].Body<mt::TU32>(0)->value());
  EXPECT_EQ(0u, pa_->Count("Ev_Mtpa_AcceptCall_Cmd"));
  EXPECT_EQ(1u, client().Count("Ev_MT_BLL_Conf_CallMissed_Ntf"));
  ASSERT_FALSE(Records().empty());
  EXPECT_EQ(mt::emMissed, Records().back().callrecordtype());
  EXPECT_EQ(r.finalState, State());
}

INSTANTIATE_TEST_SUITE_P(Incoming, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST_F(CallFlowTest, AKnownCallerPassesTheFirewall) {
  TMtSrvPeerOps ops = MtSrvGetPeerOps();
  ops.pfIsInRoster = [](const char* id) -> BOOL32 { return id != nullptr && std::string(id) == "8888"; };
  MtSrvSetPeerOps(&ops);
  WriteU32("emMt_Cfg_AnswerMode", mt::emAnswerModeAuto);
  WriteBool("emMt_Cfg_UseCallFW", true);
  StartCall();
  Incoming(Caller("10.0.0.3", "8888", mt::emEndpointTypeMT, 512));
  EXPECT_EQ((std::vector<int>{mt::emCallAccepted}), States());
  EXPECT_EQ(0u, pa_->Count("Ev_Mtpa_Hangup_Cmd"));
}

TEST_F(CallFlowTest, AMakeCallWhileACallIsUpIsDropped) {
  StartCall();
  pa_->ScriptCallOut(0);
  MakeCall(IpCall("10.0.0.2", 1024));
  pa_->Clear();
  MakeCall(IpCall("10.0.0.5", 512));
  EXPECT_TRUE(pa_->Names().empty());
  EXPECT_EQ((std::vector<int>{mt::emCallOuting, mt::emCallP2P}), States());
}

TEST_F(CallFlowTest, ARateLeftToTheConnectionIsTakenFromIt) {
  WriteU32("emMt_Cfg_AnswerMode", mt::emAnswerModeAuto);
  StartCall();
  Incoming(Caller("10.0.0.3", "", mt::emEndpointTypeMT, 0));
  u32 up = 0, down = 0, call = 0;
  auto rates = [&] {
    OnService([&] {
      call = CMtCall::Instance()->GetCallBitrate();
      up = CMtCall::Instance()->GetUpBitrate();
      down = CMtCall::Instance()->GetDownBitrate();
    });
  };
  rates();
  EXPECT_EQ(8192u, up);
  EXPECT_EQ(8192u, down);
  mt::TMtCallParam connected = Caller("10.0.0.3", "", mt::emEndpointTypeMT, 2048);
  ASSERT_EQ(0u, pa_->PushConnected(connected));
  Settle();
  ASSERT_EQ(static_cast<u32>(mt::emCallP2P), State());
  rates();
  EXPECT_EQ(2048u, call);
  EXPECT_LE(up, 2048u);
  EXPECT_LE(down, 2048u);
  EXPECT_NE(0u, up);
  EXPECT_NE(0u, down);
}

TEST_F(CallFlowTest, AConnectionInAMultipointCallIsTakenAgain) {
  StartCall();
  pa_->ScriptGkJoin("7001", 0);
  pa_->ScriptAcceptConnects(0, true);
  Join("7001");
  FromPa("Ev_Mtpa_MccStart_Ntf");
  ASSERT_EQ(1u, client().Count("Ev_MT_BLL_Conf_Callid_Ntf"));
  ASSERT_EQ(0u, pa_->PushConnected(Caller("10.9.9.9", "7001", mt::emEndpointTypeMCU, 1024)));
  Settle();
  EXPECT_EQ(2u, client().Count("Ev_MT_BLL_Conf_Callid_Ntf"));
  EXPECT_EQ(static_cast<u32>(mt::emCallMCC), State());
}

TEST_F(CallFlowTest, AnUnreachableGatekeeperIsReportedAndAskedAgain) {
  StartCall();
  client().Subscribe({"Ev_MT_BLL_Conf_RegResult_Ntf"});
  pa_->ScriptUnreachableGk(0);
  WriteBool("emMt_Cfg_LoginPlatformSrv", false);
  mt::TMtCSUAddr csu;
  csu.set_is_enable(true);
  csu.set_ip(Ip("10.1.1.1"));
  csu.set_port(1719);
  Write("emMt_Cfg_CSU", csu);
  Reg([](CMtReg* r) { r->OnGkParamChange(1); });
  Settle();
  ASSERT_EQ(1u, pa_->Count("Ev_Mtpa_RegistReq_Cmd"));
  auto results = client().Named("Ev_MT_BLL_Conf_RegResult_Ntf");
  ASSERT_EQ(1u, results.size());
  ASSERT_NE(nullptr, results[0].Body<mt::TBOOL32>(1));
  EXPECT_FALSE(results[0].Body<mt::TBOOL32>(1)->value());
  ASSERT_NE(nullptr, results[0].Body<mt::TU32>(2));
  EXPECT_EQ(static_cast<u32>(mt::emGKUnReachable), results[0].Body<mt::TU32>(2)->value());
  EXPECT_FALSE(ReadBool("emMt_Rt_IsGkRigisted"));
  // Asked again after the first back-off.
  Advance(3200);
  EXPECT_EQ(2u, pa_->Count("Ev_Mtpa_RegistReq_Cmd"));
  EXPECT_TRUE(pa_->BadHops().empty());
}


// ---- Gatekeeper results and the conference type ---------------------------------------------

TEST_F(CallFlowTest, ADialInJoinOrAFailedResultEndsTheWaitSilentlyAndASuccessfulCreateWaitsForTheCall) {
  StartCall();
  auto result = [this](const char* name, u32 err, const char* e164) {
    mt::TU32 e = U32(err);
    mt::TString n;
    n.set_value(e164);
    FromPa(name, {&e, &n});
  };
  // A dial-in join is over once the gatekeeper answered.
  Join("7001", true);
  result("Ev_Mtpa_JoinConfResult_Rsp", 0, "7001");
  EXPECT_EQ(static_cast<u32>(mt::emCallIdle), State());
  // A refused join likewise; its wait ends with it.
  Join("7002");
  result("Ev_Mtpa_JoinConfResult_Rsp", mt::emJoinCreat_Note164_err, "7002");
  EXPECT_EQ(static_cast<u32>(mt::emCallIdle), State());
  Advance(20200);
  EXPECT_EQ((std::vector<int>{mt::emCallRasConfJoining, mt::emCallRasConfJoining}), States());
  auto joins = client().Named("Ev_MT_BLL_Conf_PreJoinConfResult_Ntf");
  ASSERT_EQ(2u, joins.size());
  EXPECT_EQ(0u, joins[0].Body<mt::TU32>(0)->value());
  EXPECT_NE(0u, joins[1].Body<mt::TU32>(0)->value());

  // A created conference is awaited; its own call stops the wait.
  mt::TMtCreateConfParam c;
  c.set_conf_name("room");
  Api("Ev_MT_BLL_Conf_CreateConf_Cmd", {&c});
  result("Ev_Mtpa_CreateConfResult_Rsp", 0, "7100");
  EXPECT_EQ(static_cast<u32>(mt::emCallRasConfCreating), State());
  Advance(15000);
  Incoming(Caller("10.9.9.9", "7100", mt::emEndpointTypeMCU, 1024));
  Advance(6000);
  EXPECT_EQ(static_cast<u32>(mt::emCallAccepted), State());
  EXPECT_EQ(0u, pa_->Count("Ev_Mtpa_RasClearCreateConf_Cmd"));
  EXPECT_EQ(1u, client().Count("Ev_MT_BLL_Conf_PreCreateConfResult_Ntf"));
}

TEST_F(CallFlowTest, TheConferenceTypeIsPassedOnAndOnlyARateIsReported) {
  StartCall();
  pa_->ScriptCallOut(0);
  MakeCall(IpCall("10.0.0.2", 1024));
  ASSERT_EQ(static_cast<u32>(mt::emCallP2P), State());
  client().Clear();
  auto type = [this](u32 t, u32 rate) {
    mt::TU32 a = U32(t);
    mt::TU16 r;
    r.set_value(rate);
    FromPa("Ev_Mtpa_NotifyConfType_Ntf", {&a, &r});
  };
  type(0, 0);
  EXPECT_TRUE(States().empty());
  type(0, 512);
  ASSERT_EQ(1u, States().size());
  EXPECT_EQ(512u, LastNtf().call_avial_up_rate());
  auto ntfs = client().Named("Ev_MT_BLL_Conf_NotifyConfType_Ntf");
  ASSERT_EQ(2u, ntfs.size());
  EXPECT_EQ(0u, ntfs[0].Body<mt::TU16>(1)->value());
  EXPECT_EQ(512u, ntfs[1].Body<mt::TU16>(1)->value());
}

}  // namespace
}  // namespace calltest
