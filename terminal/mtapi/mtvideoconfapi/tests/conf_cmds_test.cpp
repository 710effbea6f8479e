// The conference commands: their post results, the messages and bodies
// they build, their log lines, bad input and the flat entry points.
#include <cstring>
#include <set>
#include <thread>

#include "mtutils/mtaddr.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "vc_test_util.h"

namespace vctest {
namespace {

// The service receives only what it has subscribed to, so a new command needs its name here before
// Sent can find it or Commands can count it. The Fxo commands are not listed, and one test relies
// on that.
const std::vector<std::string> kCommandNames = {
    "Ev_MT_BLL_Conf_MakeCall_Cmd",
    "Ev_MT_BLL_Conf_AcceptCall_Cmd",
    "Ev_MT_BLL_Conf_RejectCall_Cmd",
    "Ev_MT_BLL_Conf_HangupCall_Cmd",
    "Ev_MT_BLL_Conf_CallLinkState_Req",
    "Ev_MT_BLL_Conf_LoginCsv_Cmd",
    "Ev_MT_BLL_Conf_LogoutCsv_Cmd",
    "Ev_MT_BLL_Conf_JoinQenConf_Cmd",
    "Ev_MT_BLL_Conf_GetQenTerDetail_Cmd",
    "Ev_MT_BLL_Conf_NotifyCsvConfState_Cmd",
    "Ev_MT_BLL_Conf_NotifyCsvVoiceState_Cmd",
    "Ev_MT_BLL_Conf_NotifyCsvShareState_Cmd",
    "Ev_MT_BLL_Conf_NotifyCsvAddUsers_Cmd",
    "Ev_MT_BLL_Conf_StartSpareCloudRecord_Cmd",
    "Ev_MT_BLL_Conf_StopSpareCloudRecord_Cmd",
    "Ev_MT_BLL_Conf_GetSpareCloudRecordState_Req",
    "Ev_MT_BLL_Conf_SetCallCap_Cmd",
    "Ev_MT_BLL_Conf_PasswordDtmf_Cmd",
};

u32 Ip(const char* text) {
  // The text is converted to an address in network byte order, the form in which the tests fill
  // records and compare the address in a message.
  u32 ip = 0;
  MtIpStrToNetU32(text, &ip);
  return ip;
}

// Session 1 with its conference object and the service subscribed to the
// commands' names.
class CmdsTest : public VcSessionTest {
 protected:
  void SetUp() override {
    VcSessionTest::SetUp();
    if (HasFatalFailure()) return;
    service().Subscribe(kCommandNames);
  }
  // The one message of the name the service got after the command.
  Got Sent(const std::string& name) {
    // Waiting is needed because the message arrives after the command has returned. The check is
    // not fatal: on a timeout the function gives an empty Got, and the caller goes on.
    EXPECT_TRUE(service().Wait(name)) << name;
    std::vector<Got> v = service().Named(name);
    // Cleared only after the messages have been copied, so the next Sent cannot find this one
    // again. It also drops messages of other names, so a test must call Sent after each command
    // and not once for several.
    service().Clear();
    return v.empty() ? Got{} : v.back();
  }
  // What the service got apart from its own settle marks.
  size_t Commands() {
    size_t n = 0;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Settle leaves marks of its own among the messages, and without the filter a test that
    // expects no command would count them.
    for (const Got& g : service().All()) n += g.name.rfind("Ev_MT_ApiTestSettle", 0) == 0 ? 0 : 1;
    return n;
  }
  mt::TMtCallParam Call(const char* text, u16 rate, u32 protocol) {
    // Expects the call to be accepted, so this helper serves only for texts and protocols that are
    // valid.
    EXPECT_EQ(0u, VtxMt_MakeCallCmd(text, rate, protocol, 1)) << text;
    const Got g = Sent("Ev_MT_BLL_Conf_MakeCall_Cmd");
    const auto* p = g.Body<mt::TMtCallParam>(0);
    // Returns a copy, because the body belongs to g, which ends here. If the body is missing, a
    // default message makes the caller's comparisons fail without reading through null.
    return p != nullptr ? *p : mt::TMtCallParam();
  }
};

// ---- Posting -----------------------------------------------------------------------------

TEST_F(CmdsTest, ACommandWithARouteIsPostedAndOneWithoutGivesOne) {
  EXPECT_EQ(0u, VtxMt_AcceptCmd(1));
  const Got g = Sent("Ev_MT_BLL_Conf_AcceptCall_Cmd");
  EXPECT_TRUE(g.bodies.empty());
  StandaloneConf alone;  // no route yet
  LogLines lines;
  // A command without a route gives 1 and logs the failed check; nothing is queued for later.
  EXPECT_EQ(1u, alone->AcceptCmd());
  EXPECT_EQ(1u, alone->HangupConfCmd(3));
  EXPECT_TRUE(lines.Has("PostMsgToDispatch() Check Failed"));
  service().Settle();
  // The first, successful AcceptCall was already cleared by Sent, so zero here speaks for the
  // standalone object alone.
  EXPECT_EQ(0u, service().Count("Ev_MT_BLL_Conf_AcceptCall_Cmd"));
}

TEST_F(CmdsTest, ARefusedPostGives10200010AndATooLargeMessage10200009) {
  StandaloneConf alone;
  // A route to an application that does not exist.
  alone->SetRouteInfo(1, MAKEIID(MT_API_APPID, 1), 0, MAKEIID(233, 1));
  EXPECT_EQ(10200010u, alone->AcceptCmd());
  // Long enough to pass the limit for a message. The refusal has its own code, 10200009, different
  // from the 10200010 of a post that the bus turned down, and nothing of the call is sent.
  const std::string huge(70000, 'a');
  EXPECT_EQ(10200009u, VtxMt_MakeCallCmd(huge.c_str(), 768, mt::em323, 1));
  service().Settle();
  EXPECT_EQ(0u, service().Count("Ev_MT_BLL_Conf_MakeCall_Cmd"));
}

TEST_F(CmdsTest, CommandsWithoutReceiverAreStillPosted) {
  // These names are not among the subscribed ones. A 0 therefore means that the message was
  // posted, and says nothing about anyone having received it.
  EXPECT_EQ(0u, VtxMt_FxoMakeCallCmd("5550100", 1));
  EXPECT_EQ(0u, VtxMt_FxoAcceptCmd(1));
  EXPECT_EQ(0u, VtxMt_FxoRejectCmd(1));
  EXPECT_EQ(0u, VtxMt_FxoHangupCmd(1));
}

TEST_F(CmdsTest, TheCallCommandsSendTheirBodies) {
  LogLines lines;
  EXPECT_EQ(0u, VtxMt_RejectConfCmd(1));
  // Commands without parameters send no body at all, not an empty one.
  EXPECT_TRUE(Sent("Ev_MT_BLL_Conf_RejectCall_Cmd").bodies.empty());
  EXPECT_EQ(0u, VtxMt_HangupConfCmd(7, 1));
  EXPECT_EQ(7u, Sent("Ev_MT_BLL_Conf_HangupCall_Cmd").Body<mt::TU32>(0)->value());
  EXPECT_EQ(0u, VtxMt_CallLinkStateReq(1));
  EXPECT_TRUE(Sent("Ev_MT_BLL_Conf_CallLinkState_Req").bodies.empty());
  EXPECT_EQ(0u, VtxMt_StopSpareCloudRecordCmd(1));
  // The caller gives no reason; the command itself adds the 1, which also shows in its log line.
  EXPECT_EQ(1u, Sent("Ev_MT_BLL_Conf_StopSpareCloudRecord_Cmd").Body<mt::TU32>(0)->value());
  EXPECT_EQ(0u, VtxMt_GetSpareCloudRecordStateReq(1));
  EXPECT_TRUE(Sent("Ev_MT_BLL_Conf_GetSpareCloudRecordState_Req").bodies.empty());
  EXPECT_EQ(0u, VtxMt_PasswordDtmfCmd("1234#", 1));
  EXPECT_EQ("1234#", Sent("Ev_MT_BLL_Conf_PasswordDtmf_Cmd").Body<mt::TString>(0)->value());
  EXPECT_TRUE(lines.Has("[CMtConf::RejectConfCmd] ..."));
  EXPECT_TRUE(lines.Has("[CMtConf::HangupConfCmd] emReason=7"));
  EXPECT_TRUE(lines.Has("[CMtConf::StopSpareCloudRecordCmd] emReason=1"));
}

// ---- Placing calls -----------------------------------------------------------------------

TEST_F(CmdsTest, ACalledPartyTextBecomesAddressAndAlias) {
  struct C {
    const char* text;
    u32 protocol;
    mt::EmMtAddrType addrType;
    const char* ip;  // null: no address
    int port;        // 0: not set
    int aliasType;   // -1: no alias
    const char* alias;
  };
  const C kCases[] = {
      {"10.1.1.1#1234", mt::em323, mt::emAddrIP, "10.1.1.1", 1720, mt::emE164, "1234"},
      {"1234@10.1.1.1", mt::emsip, mt::emAddrIP, "10.1.1.1", 5060, mt::emE164, "1234"},
      {"10.1.1.1#", mt::em323, mt::emAddrIP, "10.1.1.1", 1720, mt::emE164, ""},
      {"10.1.1.300#1234", mt::em323, mt::emAddrAlias, nullptr, 0, mt::emAlias, "10.1.1.300#1234"},
      {"1234#5678", mt::em323, mt::emAddrE164, nullptr, 0, mt::emE164, "1234#5678"},
      {"room-12", mt::emsip, mt::emAddrAlias, nullptr, 0, mt::emAlias, "room-12"},
      {"10.1.1.1", mt::emrtc, mt::emAddrIP, "10.1.1.1", 0, -1, nullptr},
      {"10.1.1.1", mt::emsip, mt::emAddrIP, "10.1.1.1", 5060, -1, nullptr},
      {"", mt::em323, mt::emAddrAlias, nullptr, 0, mt::emAlias, ""},
      {"5550100", mt::em323, mt::emAddrE164, nullptr, 0, mt::emE164, "5550100"},
  };
  for (const C& c : kCases) {
    const mt::TMtCallParam p = Call(c.text, 768, c.protocol);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(mt::emCreate, p.call_type());
    EXPECT_EQ(768u, p.call_rate());
    EXPECT_EQ(c.protocol, static_cast<u32>(p.conf_protocol()));
    EXPECT_EQ(c.addrType, p.call_addr_type());
    EXPECT_EQ(c.ip != nullptr, p.has_called_addr());
    if (c.ip != nullptr) {
      EXPECT_EQ(Ip(c.ip), p.called_addr().ip());
    }
    // Reading called_addr when none was sent yields the default message, whose port is not set, so
    // this line holds for the rows without an address as well.
    EXPECT_EQ(c.port != 0, p.called_addr().has_port());
    if (c.port != 0) {
      EXPECT_EQ(static_cast<u32>(c.port), p.called_addr().port());
    }
    if (c.aliasType < 0) {
      EXPECT_EQ(0, p.called_alias().alias_size());
    } else {
      // Fatal, because alias(0) is read next.
      ASSERT_EQ(1, p.called_alias().alias_size());
      EXPECT_EQ(c.aliasType, p.called_alias().alias(0).type());
      EXPECT_EQ(c.alias, p.called_alias().alias(0).alias());
    }
  }
}

TEST_F(CmdsTest, MakeCallLogsItsArgumentsAndTheMessage) {
  LogLines lines;
  Call("10.1.1.1#1234", 768, mt::em323);
  EXPECT_TRUE(lines.Has("[CMtConf::MakeCallCmd] pszCalledInfo=10.1.1.1#1234, wRate=768, emPro=1"));
  EXPECT_TRUE(lines.Has("[CMtConf::MakeCallCmd] tDialParam_Mt="));
}

TEST_F(CmdsTest, ANullTextOrABadProtocolSendsNothing) {
  LogLines lines;
  // The results for bad input differ and are part of the contract: a null text gives 1 for the two
  // calling commands, while an unknown protocol, here 77, and a null record give 10200003.
  EXPECT_EQ(1u, VtxMt_MakeCallCmd(nullptr, 768, mt::em323, 1));
  EXPECT_TRUE(lines.Has("CMtConf::MakeCallCmd, pszCalledInfo is null "));
  EXPECT_EQ(1u, VtxMt_StartSpareCloudRecordCmd(nullptr, 768, mt::em323, 1));
  EXPECT_TRUE(lines.Has("[CMtConf::StartSpareCloudRecordCmd] pszRecordInfo is null "));
  // A null password text gives 0 although no message goes out, so for this command 0 is not proof
  // of a post. The count at the end of the test confirms that nothing was sent.
  EXPECT_EQ(0u, VtxMt_PasswordDtmfCmd(nullptr, 1));
  EXPECT_EQ(10200003u, VtxMt_MakeCallCmd("10.1.1.1", 768, 77, 1));
  EXPECT_EQ(10200003u, VtxMt_StartSpareCloudRecordCmd("10.1.1.1", 768, 77, 1));
  EXPECT_EQ(10200003u, VtxMt_LoginCsvCmd(nullptr, nullptr, 1));
  EXPECT_EQ(10200003u, VtxMt_LogoutCsvCmd(nullptr, 1));
  EXPECT_EQ(10200003u, VtxMt_JoinQenConfCmd(nullptr, 1));
  EXPECT_EQ(10200003u, VtxMt_GetQenTerDetailCmd(nullptr, 1));
  EXPECT_EQ(10200003u, VtxMt_NotifyCsvConfState(nullptr, 1, 1));
  EXPECT_EQ(10200003u, VtxMt_NotifyCsvVoiceState(nullptr, 1, 1, 1));
  EXPECT_EQ(10200003u, VtxMt_NotifyCsvShareState(nullptr, 1, 1));
  EXPECT_EQ(10200003u, VtxMt_NotifyCsvAddUsers("7001", nullptr, 1));
  EXPECT_EQ(10200003u, VtxMt_FxoMakeCallCmd(nullptr, 1));
  EXPECT_EQ(10200003u, VtxMt_SetupCreateConf(nullptr, 1));
  EXPECT_EQ(10200003u, VtxMt_SetCallCap(nullptr, nullptr, 0, 1));
  service().Settle();
  // Counts every subscribed command and not one name, so a message of an unexpected kind would be
  // noticed too.
  EXPECT_EQ(0u, Commands());
}

TEST_F(CmdsTest, SetupCreateConfAlwaysCallsWithH323) {
  // Zeroed on creation, so the protocol, the call type and the create flag are never set by the
  // test. The em323, emCreate and true found in the message below come from the command.
  std::unique_ptr<TMtCallParam_Api> r(new TMtCallParam_Api());
  r->emCallAddrType = mt::emAddrIP;
  r->tCalledAddr.dwIp = Ip("10.9.9.9");
  r->wCallRate = 1024;
  NexStrCopyN(r->tConfBaseInfo.achConfName, "weekly", 6);
  NexStrCopyN(r->tConfBaseInfo.achConfNumber, "7001", 4);
  // Says how many entries of atMtList are meant; two are filled, and two must appear in the
  // message.
  r->wMtListNum = 2;
  r->atMtList[0].emType = mt::emAddrE164;
  NexStrCopyN(r->atMtList[0].achAlias, "5550101", 7);
  r->atMtList[1].emType = mt::emAddrE164;
  NexStrCopyN(r->atMtList[1].achAlias, "5550102", 7);
  LogLines lines;
  EXPECT_EQ(0u, VtxMt_SetupCreateConf(r.get(), 1));
  const Got g = Sent("Ev_MT_BLL_Conf_MakeCall_Cmd");
  const auto* p = g.Body<mt::TMtCallParam>(0);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(mt::em323, p->conf_protocol());
  EXPECT_EQ(mt::emCreate, p->call_type());
  EXPECT_TRUE(p->bcreate_conf());
  EXPECT_EQ(1024u, p->call_rate());
  EXPECT_EQ("weekly", p->conf_base_info().conf_name());
  EXPECT_EQ(2, p->mt_list().mt_addr_size());
  EXPECT_TRUE(lines.Has("[CMtConf::SetupCreateConf] confName=weekly, confNumber=7001"));
}

TEST_F(CmdsTest, TheSpareRecordingCallsPort1720ForEveryProtocol) {
  // Ordinary calls take port 5060 for emsip and no port for emrtc, so this loop guards the
  // difference: the recording sends 1720 for all three.
  for (u32 pro : {static_cast<u32>(mt::em323), static_cast<u32>(mt::emsip), static_cast<u32>(mt::emrtc)}) {
    EXPECT_EQ(0u, VtxMt_StartSpareCloudRecordCmd("10.1.1.1", 512, pro, 1));
    const Got g = Sent("Ev_MT_BLL_Conf_StartSpareCloudRecord_Cmd");
    const auto* p = g.Body<mt::TMtCallParam>(0);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(mt::emAddrIP, p->call_addr_type());
    EXPECT_EQ(1720u, p->called_addr().port()) << pro;
    EXPECT_EQ(512u, p->call_rate());
  }
  // No '@' or '#' form.
  EXPECT_EQ(0u, VtxMt_StartSpareCloudRecordCmd("10.1.1.1#1234", 512, mt::em323, 1));
  const mt::TMtCallParam p = *Sent("Ev_MT_BLL_Conf_StartSpareCloudRecord_Cmd").Body<mt::TMtCallParam>(0);
  EXPECT_EQ(mt::emAddrAlias, p.call_addr_type());
  EXPECT_EQ("10.1.1.1#1234", p.called_alias().alias(0).alias());
}

// ---- The conference signalling service ---------------------------------------------------

TEST_F(CmdsTest, SignInAndOutSendTheServerAddressAndTheDevice) {
  TNetAddr_Api addr{};
  addr.dwIp = Ip("10.5.5.5");
  addr.dwPort = 5061;
  TMtRegistCsvInfo_Api dev{};
  NexStrCopyN(dev.achDeviceType, "SKY-X", 5);
  NexStrCopyN(dev.achVersion, "5.0.1", 5);
  // Any non-zero flag must arrive as true; 7 shows that the value is not compared with 1.
  dev.bForceRegister = 7;
  LogLines lines;
  EXPECT_EQ(0u, VtxMt_LoginCsvCmd(&addr, &dev, 1));
  Got g = Sent("Ev_MT_BLL_Conf_LoginCsv_Cmd");
  // The position of the bodies is fixed: the server address is 0 and the device is 1. Logging out
  // sends the address alone.
  ASSERT_EQ(2u, g.bodies.size());
  EXPECT_EQ(Ip("10.5.5.5"), g.Body<mt::TNetAddr>(0)->ip());
  EXPECT_EQ(5061u, g.Body<mt::TNetAddr>(0)->port());
  EXPECT_EQ("SKY-X", g.Body<mt::TMtRegistCsvInfo>(1)->device_type());
  EXPECT_EQ("5.0.1", g.Body<mt::TMtRegistCsvInfo>(1)->version());
  EXPECT_TRUE(g.Body<mt::TMtRegistCsvInfo>(1)->force_register());
  EXPECT_TRUE(lines.Has("[CMtConf::LoginCsvCmd] tNetAddr="));
  EXPECT_TRUE(lines.Has("tMtDevInfo="));
  EXPECT_EQ(0u, VtxMt_LogoutCsvCmd(&addr, 1));
  g = Sent("Ev_MT_BLL_Conf_LogoutCsv_Cmd");
  ASSERT_EQ(1u, g.bodies.size());
  EXPECT_EQ(5061u, g.Body<mt::TNetAddr>(0)->port());
  EXPECT_TRUE(lines.Has("[CMtConf::LogoutCsvCmd] tNetAddr="));
}

TEST_F(CmdsTest, JoiningACloudMeetingNeverLogsThePassword) {
  TQenJoinConf_Api j{};
  NexStrCopyN(j.achConfE164, "7001234", 7);
  NexStrCopyN(j.achConfPwd, "MeetSecret42", 12);
  LogLines lines;
  EXPECT_EQ(0u, VtxMt_JoinQenConfCmd(&j, 1));
  const Got g = Sent("Ev_MT_BLL_Conf_JoinQenConf_Cmd");
  EXPECT_EQ("7001234", g.Body<mt::TQenJoinConf>(0)->conf_e164());
  EXPECT_EQ("MeetSecret42", g.Body<mt::TQenJoinConf>(0)->conf_pwd());
  // Shows that the log line was captured. Without it, the missing password on the next line would
  // prove nothing.
  EXPECT_TRUE(lines.Has("7001234"));
  EXPECT_FALSE(lines.Has("MeetSecret42"));
}

TEST_F(CmdsTest, UserIdListsSendAtMost256IdsUpToTheirNul) {
  std::unique_ptr<TMtUserIdList_Api> l(new TMtUserIdList_Api());
  for (u32 i = 0; i < 256; i++) snprintf(l->achUserId[i], sizeof l->achUserId[i], "user%u", i);
  // Overwrites "user3" and its NUL with a full slot of 65 characters. A copy that searched for the
  // NUL would run on into slot 4 and send "user4" as well; the 65 characters expected below show
  // that it stops at the slot's end.
  std::memset(l->achUserId[3], 'x', 65);  // no NUL within the slot
  // More than the 256 slots of the array, so the count has to be limited before the loop over the
  // ids; all 256 must still be sent.
  l->dwNum = 300;
  EXPECT_EQ(0u, VtxMt_GetQenTerDetailCmd(l.get(), 1));
  Got g = Sent("Ev_MT_BLL_Conf_GetQenTerDetail_Cmd");
  const auto* s = g.Body<mt::TMultiStr>(0);
  ASSERT_NE(nullptr, s);
  ASSERT_EQ(256, s->str_size());
  EXPECT_EQ("user255", s->str(255));
  EXPECT_EQ(std::string(65, 'x'), s->str(3));
  // An empty list is valid: the message goes out with its second body present and holding no ids.
  l->dwNum = 0;
  EXPECT_EQ(0u, VtxMt_NotifyCsvAddUsers("7001", l.get(), 1));
  g = Sent("Ev_MT_BLL_Conf_NotifyCsvAddUsers_Cmd");
  EXPECT_EQ("7001", g.Body<mt::TString>(0)->value());
  EXPECT_EQ(0, g.Body<mt::TMultiStr>(1)->str_size());
  l->dwNum = 2;
  EXPECT_EQ(0u, VtxMt_NotifyCsvAddUsers("7001", l.get(), 1));
  EXPECT_EQ(2, Sent("Ev_MT_BLL_Conf_NotifyCsvAddUsers_Cmd").Body<mt::TMultiStr>(1)->str_size());
}

TEST_F(CmdsTest, StateNotificationsPutTheNumberFirstAndNormaliseTheFlags) {
  LogLines lines;
  // The flag 5 must be sent as true and logged as 1, so it is reduced before both uses. The voice
  // notification below checks the same with 0 and 9, and also that mute comes before silence.
  EXPECT_EQ(0u, VtxMt_NotifyCsvConfState("7001", 5, 1));
  Got g = Sent("Ev_MT_BLL_Conf_NotifyCsvConfState_Cmd");
  EXPECT_EQ("7001", g.Body<mt::TString>(0)->value());
  EXPECT_TRUE(g.Body<mt::TBOOL32>(1)->value());
  EXPECT_TRUE(lines.Has("[CMtConf::NotifyCsvConfState] tStrConfE164=7001, bConnected = 1"));
  EXPECT_EQ(0u, VtxMt_NotifyCsvVoiceState("7001", 0, 9, 1));
  g = Sent("Ev_MT_BLL_Conf_NotifyCsvVoiceState_Cmd");
  ASSERT_EQ(3u, g.bodies.size());
  EXPECT_FALSE(g.Body<mt::TBOOL32>(1)->value());
  EXPECT_TRUE(g.Body<mt::TBOOL32>(2)->value());
  EXPECT_TRUE(lines.Has("[CMtConf::NotifyCsvVoiceState] tStrConfE164=7001, bMute = 0, bSilence = 1"));
  EXPECT_EQ(0u, VtxMt_NotifyCsvShareState("7001", 1, 1));
  g = Sent("Ev_MT_BLL_Conf_NotifyCsvShareState_Cmd");
  EXPECT_TRUE(g.Body<mt::TBOOL32>(1)->value());
  EXPECT_TRUE(lines.Has("[CMtConf::NotifyCsvShareState] tStrConfE164=7001, bShared = 1"));
}

TEST_F(CmdsTest, CapabilitiesGoAsOneCapabilitySetAndTheValue) {
  TMtSendCap_Api send{};
  TMtRecvCap_Api recv{};
  // One count is set on each side. Both records must end up inside the first body, as its send and
  // receive parts, with the plain value 42 as the second.
  send.dwMainAudNum = 1;
  recv.dwMainVidNum = 1;
  EXPECT_EQ(0u, VtxMt_SetCallCap(&send, &recv, 42, 1));
  const Got g = Sent("Ev_MT_BLL_Conf_SetCallCap_Cmd");
  ASSERT_EQ(2u, g.bodies.size());
  const auto* cap = g.Body<mt::TMtCap>(0);
  ASSERT_NE(nullptr, cap);
  EXPECT_TRUE(cap->has_send_cap());
  EXPECT_TRUE(cap->has_recv_cap());
  EXPECT_EQ(42u, g.Body<mt::TU32>(1)->value());
}

TEST_F(CmdsTest, UnterminatedTextsInRecordsAreCutToTheirFields) {
  TQenJoinConf_Api j;
  // Fills every byte, so no text in the record has a terminating NUL. The length sent may not
  // exceed the field, and no NUL may be sent as part of the text.
  std::memset(&j, '7', sizeof j);
  EXPECT_EQ(0u, VtxMt_JoinQenConfCmd(&j, 1));
  Got g = Sent("Ev_MT_BLL_Conf_JoinQenConf_Cmd");
  ASSERT_NE(nullptr, g.Body<mt::TQenJoinConf>(0));
  EXPECT_LE(g.Body<mt::TQenJoinConf>(0)->conf_e164().size(), sizeof j.achConfE164);
  EXPECT_EQ(std::string::npos, g.Body<mt::TQenJoinConf>(0)->conf_e164().find('\0'));
  TNetAddr_Api addr{};
  TMtRegistCsvInfo_Api dev;
  std::memset(&dev, 'd', sizeof dev);
  EXPECT_EQ(0u, VtxMt_LoginCsvCmd(&addr, &dev, 1));
  g = Sent("Ev_MT_BLL_Conf_LoginCsv_Cmd");
  ASSERT_NE(nullptr, g.Body<mt::TMtRegistCsvInfo>(1));
  EXPECT_LE(g.Body<mt::TMtRegistCsvInfo>(1)->device_type().size(), sizeof dev.achDeviceType);
  std::unique_ptr<TMtCallParam_Api> r(new TMtCallParam_Api());
  std::memset(&r->tConfBaseInfo, 'c', sizeof r->tConfBaseInfo);
  // The fill would leave these fields with 0x63636363. They are set back to 0 so that the
  // unterminated texts are what is tested and not these values.
  r->tConfBaseInfo.emEncryType = 0;
  r->tConfBaseInfo.emVideoFormat = 0;
  r->tConfBaseInfo.emResolution = 0;
  r->tConfBaseInfo.emSecVideoFormat = 0;
  r->tConfBaseInfo.emSecVidRes = 0;
  LogLines lines;
  const u32 ret = VtxMt_SetupCreateConf(r.get(), 1);
  // Both results are accepted, as the remaining fields of the record still hold the fill bytes.
  // What matters is that the command returns and that the log line shows the name cut to one
  // character less than its field.
  EXPECT_TRUE(ret == 0u || ret == 10200003u) << ret;
  EXPECT_TRUE(lines.Has("[CMtConf::SetupCreateConf] confName=" + std::string(sizeof r->tConfBaseInfo.achConfName - 1, 'c')));
  // The API still serves.
  EXPECT_EQ(0u, VtxMt_AcceptCmd(1));
  EXPECT_TRUE(service().Wait("Ev_MT_BLL_Conf_AcceptCall_Cmd"));
}

// ---- The flat entry points ---------------------------------------------------------------

TEST_F(CmdsTest, ASessionWithoutFunctionSetGivesOne) {
  // Session 1 is the one in use. 0, the unopened 2, 129 and the largest u32 must all be turned
  // away with 1 before a message is built, so odd numbers need no check by the caller.
  for (u32 session : {0u, 2u, 129u, 0xffffffffu}) {
    EXPECT_EQ(1u, VtxMt_AcceptCmd(session)) << session;
    EXPECT_EQ(1u, VtxMt_MakeCallCmd("10.1.1.1", 768, mt::em323, session)) << session;
    EXPECT_EQ(1u, VtxMt_NotifyCsvConfState("7001", 1, session)) << session;
  }
  service().Settle();
  EXPECT_EQ(0u, Commands());
}

TEST_F(CmdsTest, CommandsFromManyThreadsEachArriveWhole) {
  constexpr int kThreads = 4, kEach = 25;
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; t++) {
    // The thread number is captured by value, since the loop goes on changing t while the threads
    // run.
    ts.emplace_back([t] {
      for (int i = 0; i < kEach; i++) {
        // Gives each message a number of its own, from which its flag can be worked out again:
        // thread 2 at step 7 sends "2007" with the flag 1.
        const std::string e164 = std::to_string(t * 1000 + i);
        EXPECT_EQ(0u, VtxMt_NotifyCsvConfState(e164.c_str(), i % 2, 1));
      }
    });
  }
  // All threads are joined before the wait, so every command has returned and its result has been
  // checked.
  for (std::thread& t : ts) t.join();
  ASSERT_TRUE(service().Wait("Ev_MT_BLL_Conf_NotifyCsvConfState_Cmd", kThreads * kEach));
  std::set<std::string> seen;
  for (const Got& g : service().Named("Ev_MT_BLL_Conf_NotifyCsvConfState_Cmd")) {
    const int n = std::stoi(g.Body<mt::TString>(0)->value());
    // The step is n % 1000, so 2007 gives 7, which is odd, and the flag must be true. A message
    // that mixed the number of one thread with the flag of another could fail here.
    EXPECT_EQ((n % 1000) % 2 == 1, g.Body<mt::TBOOL32>(1)->value());
    seen.insert(g.Body<mt::TString>(0)->value());
  }
  // 100 different numbers are required. Counting messages alone would miss one that was lost while
  // another arrived twice.
  EXPECT_EQ(static_cast<size_t>(kThreads * kEach), seen.size());
}

}  // namespace
}  // namespace vctest
