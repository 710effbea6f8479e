// The cloud join beside the call, the invitations and meeting ends, the
// cloud state relay, and the console commands of the module.
#include "call_test_util.h"
#include "console_util.h"
#include "mtconfcmd.h"
#include "nex/nextesting.h"

namespace calltest {
namespace {

class CloudTest : public CallTest {
 public:
  void JoinQen(const char* number, const char* pwd) {
    mt::TQenJoinConf j;
    j.set_conf_e164(number);
    j.set_conf_pwd(pwd);
    Api("Ev_MT_BLL_Conf_JoinQenConf_Cmd", {&j});
  }
  // A result of the signalling client: success, error, seq, then the rest.
  void FromIsv(const std::string& name, std::vector<google::protobuf::Message*> rest, bool ok = true) {
    mt::TBOOL32 suc;
    suc.set_value(ok);
    mt::TU32 err = U32(ok ? 0 : 7);
    mt::TString seq;
    seq.set_value("12");
    CMtMsg m;
    m.SetMsgId(name);
    m.AddBody(&suc);
    m.AddBody(&err);
    m.AddBody(&seq);
    for (auto* b : rest) m.AddBody(b);
    ASSERT_EQ(0u, pa_->Post(m));
    Settle();
  }
  static mt::TJoinQenConfParam Creds() {
    mt::TJoinQenConfParam p;
    p.set_conf_code("c-1");
    p.set_conf_token("tok-secret");
    p.set_member_uuid("m-1");
    return p;
  }
};

TEST_F(CloudTest, TheCloudJoinPassesTheParametersAndLeavesALiveCallAlone) {
  StartCall();
  pa_->ScriptCallOut(0);
  mt::TMtCallParam call = IpCall("10.0.0.2", 1024);
  Api("Ev_MT_BLL_Conf_MakeCall_Cmd", {&call});
  ASSERT_EQ(mt::emCallP2P, State());
  const size_t reportsBefore = States().size();
  srvtest::LogLines logs;
  JoinQen("9001", "pw-secret");
  auto cmds = client().Named("Ev_MtIsv_JoinConf_Cmd");
  ASSERT_EQ(1u, cmds.size());
  EXPECT_EQ("pw-secret", cmds[0].Body<mt::TQenJoinConf>(0)->conf_pwd());
  mt::TJoinQenConfParam creds = Creds();
  FromIsv("Ev_MtIsv_JoinConfParam_Ntf", {&creds});
  // The call is untouched: same state, nothing reported.
  EXPECT_EQ(mt::emCallP2P, State());
  EXPECT_EQ(reportsBefore, States().size());
  bool caller = false;
  std::string qen, conf;
  OnService([&] {
    caller = CMtCall::Instance()->IsCaller() != 0;
    qen = CMtCall::Instance()->GetQenConfE164().value();
    conf = CMtCall::Instance()->GetConfE164().value();
  });
  EXPECT_TRUE(caller);
  EXPECT_EQ("9001", qen);
  EXPECT_EQ("", conf);
  auto ntf = client().Named("Ev_MT_BLL_Conf_JoinQenConfParam_Ntf");
  ASSERT_EQ(1u, ntf.size());
  ASSERT_EQ(3u, ntf[0].bodies.size());
  EXPECT_EQ("tok-secret", ntf[0].Body<mt::TJoinQenConfParam>(2)->conf_token());
  // Its wait, when it ran out, would release nothing.
  Advance(20100);
  EXPECT_EQ(mt::emCallP2P, State());
  EXPECT_EQ(reportsBefore, States().size());
  EXPECT_EQ(0u, pa_->Count("Ev_Mtpa_RasClearCreateConf_Cmd"));
  EXPECT_FALSE(logs.Has("pw-secret"));
  EXPECT_TRUE(logs.Has("OnJoinQenConfCmd] m_tConfE164 = 9001"));
  EXPECT_FALSE(logs.Has("tok-secret"));
}

TEST_F(CloudTest, AJoinWithoutAnAnswerReportsIdleWithReason20AndTellsTheAdapterNothing) {
  StartCall();
  JoinQen("9001", "pw");
  EXPECT_EQ(1u, Records().size());
  Advance(20100);
  ASSERT_EQ(1u, States().size());
  EXPECT_EQ(0, States()[0]);
  EXPECT_EQ(mt::emDisconnect_Joinconftimeout, LastNtf().call_dis_reason());
  EXPECT_TRUE(pa_->Names().empty());
  // Late parameters are still passed on.
  mt::TJoinQenConfParam creds = Creds();
  FromIsv("Ev_MtIsv_JoinConfParam_Ntf", {&creds});
  EXPECT_EQ(1u, client().Count("Ev_MT_BLL_Conf_JoinQenConfParam_Ntf"));
}

TEST_F(CloudTest, AJoinDuringAGatekeeperCreateIsSentWithoutARecordAndLeavesTheCreate) {
  StartCall();
  mt::TMtCreateConfParam c;
  c.set_conf_name("room");
  Api("Ev_MT_BLL_Conf_CreateConf_Cmd", {&c});
  ASSERT_EQ(1u, Records().size());
  JoinQen("9001", "pw");
  EXPECT_EQ(1u, client().Count("Ev_MtIsv_JoinConf_Cmd"));
  EXPECT_EQ(1u, Records().size());
  EXPECT_EQ(static_cast<u32>(mt::emCallRasConfCreating), State());
  EXPECT_EQ((std::vector<int>{mt::emCallRasConfCreating}), States());
}

TEST_F(CloudTest, EmptyNumbersAndBadBodiesSendNothing) {
  StartCall();
  JoinQen("", "pw");
  EXPECT_EQ(0u, client().Count("Ev_MtIsv_JoinConf_Cmd"));
  EXPECT_TRUE(Records().empty());
  mt::TString notParam;
  FromIsv("Ev_MtIsv_JoinConfParam_Ntf", {&notParam});
  FromIsv("Ev_MtIsv_ConfOut_Ntf", {});
  FromIsv("Ev_MtIsv_InvitedFromCsv_Ntf", {&notParam});
  EXPECT_EQ(0u, client().Count("Ev_MT_BLL_Conf_JoinQenConfParam_Ntf"));
  EXPECT_EQ(0u, client().Count("Ev_MT_BLL_Conf_QenConfOut_Ntf"));
  EXPECT_EQ(0u, client().Count("Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf"));
}

TEST_F(CloudTest, InvitationsToTheOwnJoinedRoomAreDroppedOthersPassedWithLengths) {
  mt::TMTUserInfoFromAps user;
  user.set_virtual_roomid("9001");
  Write("emMt_Rt_UserInfoFromAps", user);
  StartCall();
  mt::TString num;
  num.set_value("9001");
  mt::TString name;
  name.set_value("");
  FromIsv("Ev_MtIsv_InvitedFromCsv_Ntf", {&num, &name});  // not joined: passed
  JoinQen("9001", "pw");
  FromIsv("Ev_MtIsv_InvitedFromCsv_Ntf", {&num, &name});  // own joined room: dropped
  mt::TString other;
  other.set_value("9002");
  mt::TString otherName;
  otherName.set_value("weekly");
  FromIsv("Ev_MtIsv_InvitedFromCsv_Ntf", {&other, &otherName});
  auto inv = client().Named("Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf");
  ASSERT_EQ(2u, inv.size());
  EXPECT_EQ(0, inv[0].Body<mt::TS32>(2)->value());
  EXPECT_EQ(4, inv[1].Body<mt::TS32>(0)->value());
  EXPECT_EQ("9002", inv[1].Body<mt::TString>(1)->value());
  EXPECT_EQ(6, inv[1].Body<mt::TS32>(2)->value());
  // A meeting end passes the error and the number only.
  FromIsv("Ev_MtIsv_ConfOut_Ntf", {&num});
  auto out = client().Named("Ev_MT_BLL_Conf_QenConfOut_Ntf");
  ASSERT_EQ(1u, out.size());
  ASSERT_EQ(2u, out[0].bodies.size());
  EXPECT_EQ("9001", out[0].Body<mt::TString>(1)->value());
}

TEST_F(CloudTest, TheConferenceStateGoesToTheSignallingClientUnchanged) {
  StartCall();
  mt::TString num;
  num.set_value("9001");
  mt::TBOOL32 joined;
  joined.set_value(true);
  // The signalling client's side.
  adapter_->Subscribe({"Ev_MtIsv_NotifyCsvConfState_Ntf"});
  Api("Ev_MT_BLL_Conf_NotifyCsvConfState_Cmd", {&num, &joined});
  adapter_->Settle();
  auto v = adapter_->Named("Ev_MtIsv_NotifyCsvConfState_Ntf");
  ASSERT_EQ(1u, v.size());
  EXPECT_EQ("9001", v[0].Body<mt::TString>(0)->value());
  EXPECT_TRUE(v[0].Body<mt::TBOOL32>(1)->value());
}

// ---- Console -----------------------------------------------------------------------------

class ConsoleTest : public CallTest {
 public:
  static EmNexCmdRun Run(const std::string& line) { return NexCmdRun(line.c_str(), static_cast<u32>(line.size())); }
};

TEST_F(ConsoleTest, RegistrationDumpBeforeAnyRegistration) {
  StartCall();
  srvtest::ConsoleLines console;
  ASSERT_EQ(emNexRunDone, Run("mtconfshreg"));
  ASSERT_TRUE(nimbotest::Eventually([&] {
    const std::string t = console.Text();
    return t.find("H323Reg not suc") != std::string::npos && t.find("SipReg not suc") != std::string::npos;
  }));
}

TEST_F(ConsoleTest, TheInstanceDumpReturnsAndTheServicePrintsTheRegistrationAfterIt) {
  StartCall();
  srvtest::ConsoleLines console;
  // The dump holds the service application while it runs.
  NexInstDump(MT_SRV_APPID, 1, 1);
  ASSERT_TRUE(nimbotest::Eventually([&] { return console.Text().find("H323Reg not suc") != std::string::npos; }));
}

TEST_F(ConsoleTest, MakecallPostsAnH323CallAndGarbageNothing) {
  StartCall();
  ASSERT_EQ(emNexRunDone, Run("makecall \"10.0.0.2\""));
  ASSERT_TRUE(pa_->Wait("Ev_Mtpa_MakeCall_Cmd"));
  const auto* p = pa_->Named("Ev_Mtpa_MakeCall_Cmd")[0].Body<mt::TMtCallParam>(0);
  EXPECT_EQ(mt::em323, p->conf_protocol());
  EXPECT_EQ(1024u, p->call_rate());
  EXPECT_EQ(1720u, p->called_addr().port());
  EXPECT_EQ(Ip("10.0.0.2"), p->called_addr().ip());
  struct Row {
    const char* text;
    bool ok;
    mt::EmMtAddrType type;
  };
  const Row rows[] = {{"1234", true, mt::emAddrE164},
                      {"room", true, mt::emAddrAlias},
                      {"", false, mt::emAddrIP},
                      {"bad\x01text", false, mt::emAddrIP},
                      {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", false, mt::emAddrIP}};
  for (const Row& r : rows) {
    mt::TMtCallParam out;
    EXPECT_EQ(r.ok, MtConfMakeCallParam(r.text, &out)) << r.text;
    if (r.ok) {
      EXPECT_EQ(r.type, out.call_addr_type()) << r.text;
    }
  }
  EXPECT_EQ(0, makecall(nullptr));
}

TEST_F(ConsoleTest, ReleaseRunsOnTheServiceTask) {
  StartCall();
  pa_->ScriptCallOut(0);
  mt::TMtCallParam call = IpCall("10.0.0.2", 1024);
  Api("Ev_MT_BLL_Conf_MakeCall_Cmd", {&call});
  ASSERT_EQ(mt::emCallP2P, State());
  srvtest::ConsoleLines console;
  ASSERT_EQ(emNexRunDone, Run("release"));
  ASSERT_TRUE(nimbotest::Eventually([&] { return console.Text().find("call released") != std::string::npos; }));
  EXPECT_EQ(mt::emCallIdle, State());
}


// The same commands typed into the platform's console over loopback.
TEST_F(ConsoleTest, TheLoopbackConsoleRunsTheModulesCommands) {
  StartCall();
  // The fixture starts the platform with its console off; the greeting
  // pause would wait on the manual clock.
  struct Console {
    Console() {
      NexTelnetSetUser(kConsoleUser, kConsolePassword);
      const TNexTelnetPauses pauses{0, 0, 500};
      NexTelnetPausesSet(&pauses);
      started = NexTelSvrStart() == 0;
    }
    ~Console() {
      NexTelSvrStop();
      NexTelnetPausesSet(nullptr);
      NexTelnetSetUser(nullptr, nullptr);
    }
    bool started = false;
  } on;
  ASSERT_TRUE(on.started);
  u32 port = NEX_TELNET_NO_PORT;
  ASSERT_TRUE(nimbotest::Eventually([&port] {
    port = NexTelnetPortGet();
    return port != NEX_TELNET_NO_PORT;
  }));
  ConsoleClient console;
  ASSERT_TRUE(console.Login(port));
  // The service task prints after the command has returned, or before.
  const auto shows = [&console](const std::string& out, const std::string& text) {
    return out.find(text) != std::string::npos || console.WaitFor(text);
  };
  const std::string reg = console.Run("mtconfshreg");
  EXPECT_TRUE(shows(reg, "H323Reg not suc")) << reg;
  EXPECT_TRUE(shows(reg, "SipReg not suc")) << reg;
  console.Run("makecall \"10.0.0.2\"");
  ASSERT_TRUE(pa_->Wait("Ev_Mtpa_MakeCall_Cmd"));
  const auto* p = pa_->Named("Ev_Mtpa_MakeCall_Cmd")[0].Body<mt::TMtCallParam>(0);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(mt::em323, p->conf_protocol());
  EXPECT_EQ(1024u, p->call_rate());
  EXPECT_EQ(1720u, p->called_addr().port());
  EXPECT_EQ(Ip("10.0.0.2"), p->called_addr().ip());
}

}  // namespace
}  // namespace calltest
