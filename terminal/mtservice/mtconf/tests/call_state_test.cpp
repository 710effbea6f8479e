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

class CallStateTest : public CallTest, public ::testing::WithParamInterface<Scenario> {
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

class CallFlowTest : public CallStateTest {};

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

}  // namespace
}  // namespace calltest
