// Module 0's set commands and their effects on the real bus and data share.
#include <google/protobuf/message.h>

#include <memory>

#include "cfg_test_util.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace cfgtest {
namespace {

namespace pb = google::protobuf;

// The tests post requests from the client, call Drain(), and then look at the commands the client
// received, the values left in the data share and the calls recorded by Peer(). Checks on Names()
// and Peer().All() compare whole lists, so they also fix the order and rule out extra messages.
class CfgSetTest : public CfgBusTest {
 protected:
  std::vector<Got> Of(const std::string& name) { return client().Named(name); }
  // Counts the log lines the service writes for a message that no module accepted; this is how the
  // tests see a refused request.
  size_t NotTaken(const std::string& name) {
    return log_.Count("[CMtServiceIns::MessageProc]no module took " + name);
  }
};

// Builds an empty message of the row's payload type from its type name; the caller owns it.
std::unique_ptr<pb::Message> New(const TMtCfgSetRow& r) {
  return std::unique_ptr<pb::Message>(MtCfgNewMessage(r.pchType));
}

// Every row: the value is in the store before its command goes, the command
// carries the request's body with an empty session string, and the sender
// gets no answer.
TEST_F(CfgSetTest, EveryRowStoresThenSendsItsCommandAndAnswersNobody) {
  // Placed under each key beforehand, so that a key that still holds it shows that nothing was
  // stored. The posted bodies have no field set and would otherwise look the same as an absent
  // value.
  mt::TString stale;
  stale.set_value("stale");
  for (u32 i = 0; i < MT_CFG_SET_ROW_NUM; i++) {
    const TMtCfgSetRow& r = MtCfgSetRows()[i];
    if (r.emFx == EmMtCfgSetFx::Telnet) continue;
    Store(MtCfgSetKey(r).c_str(), stale);
    std::unique_ptr<pb::Message> v = New(r);
    Post(MtCfgSetReqName(r), v.get());
  }
  Drain();
  for (u32 i = 0; i < MT_CFG_SET_ROW_NUM; i++) {
    const TMtCfgSetRow& r = MtCfgSetRows()[i];
    if (r.emFx == EmMtCfgSetFx::Telnet) continue;
    const std::vector<Got> cmds = Of(MtCfgSetCmdName(r));
    ASSERT_EQ(1u, cmds.size()) << r.pchWord;
    // Empty session string: the bus names the sender, no hop was added.
    EXPECT_TRUE(cmds[0].path.empty()) << r.pchWord;
    ASSERT_EQ(1u, cmds[0].bodies.size()) << r.pchWord;
    EXPECT_EQ(r.pchType, cmds[0].bodies[0]->GetDescriptor()->full_name());
    EXPECT_NE(stale.SerializeAsString(), Bytes(MtCfgSetKey(r))) << r.pchWord;
    // Rows with an effect may store something other than the request's body, as the CSU row does
    // when it fills in address and port. Byte equality is therefore asked only of the rows without
    // one; for the others it is enough that the stale value is gone.
    if (r.emFx == EmMtCfgSetFx::None) {
      EXPECT_EQ(cmds[0].bodies[0]->SerializeAsString(), Bytes(MtCfgSetKey(r))) << r.pchWord;
    }
  }
  for (const std::string& n : Names()) {
    EXPECT_FALSE(n.size() > 4 && n.compare(n.size() - 4, 4, "_Rsp") == 0) << n;
  }
}

TEST_F(CfgSetTest, WrongOrMissingBodiesStoreNothingAndWrongOnesAreNotTaken) {
  mt::TString stale;
  stale.set_value("stale");
  mt::TMTRestoreDefaultCfgInfo wrong;  // no key holds this type
  wrong.add_key_list("x");
  u32 checked = 0;
  for (u32 i = 0; i < MT_CFG_SET_ROW_NUM; i++) {
    const TMtCfgSetRow& r = MtCfgSetRows()[i];
    if (r.emFx != EmMtCfgSetFx::Telnet) Store(MtCfgSetKey(r).c_str(), stale);
    // Each row gets two requests, first with a body of the wrong type and then with no body at
    // all.
    Post(MtCfgSetReqName(r), &wrong);
    Post(MtCfgSetReqName(r));
    checked += r.emFx == EmMtCfgSetFx::Wizard || r.emFx == EmMtCfgSetFx::VidEncQc ||
               r.emFx == EmMtCfgSetFx::PostResult;
  }
  Drain();
  // Pins how many rows refuse a missing body, so a row that gains or loses one of these effects is
  // noticed here.
  EXPECT_EQ(5u, checked);
  for (u32 i = 0; i < MT_CFG_SET_ROW_NUM; i++) {
    const TMtCfgSetRow& r = MtCfgSetRows()[i];
    const std::string req = MtCfgSetReqName(r);
    EXPECT_EQ(0u, Of(MtCfgSetCmdName(r)).size()) << r.pchWord;
    if (r.emFx != EmMtCfgSetFx::Telnet) {
      EXPECT_EQ(stale.SerializeAsString(), Bytes(MtCfgSetKey(r))) << r.pchWord;
    }
    // The wrong body is refused by every row, which gives one log line. A missing body is refused
    // only by these three effects, which gives the second; the other rows take the message but
    // still store and send nothing.
    const bool missingNotTaken = r.emFx == EmMtCfgSetFx::Wizard ||
                                 r.emFx == EmMtCfgSetFx::VidEncQc ||
                                 r.emFx == EmMtCfgSetFx::PostResult;
    EXPECT_EQ(missingNotTaken ? 2u : 1u, NotTaken(req)) << req;
  }
  // The streamed Names()[0] is evaluated only when the check fails, so an empty list is never
  // indexed.
  EXPECT_TRUE(Names().empty()) << Names()[0];
  EXPECT_TRUE(Peer().All().empty());
}

// With the store off, the volume request loses its Ev_MT_SetAudVolInCfg_Cmd but still reaches the
// codec and the peer, while the MTU request leaves nothing but a log line.
TEST_F(CfgSetTest, FailedStoreSendsNoCommandButTheCodecStillHearsIt) {
  MtDssSetDisabled(1);
  mt::TU32 vol;
  vol.set_value(120);
  Post("Ev_MT_BLL_SetAudVolInCfg_Cmd", &vol);
  mt::TU32 mtu;
  mtu.set_value(1500);
  Post("Ev_MT_BLL_SetMTUCfg_Cmd", &mtu);
  Drain();
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_CodecSetAudInVol_Cmd"}), Names());
  EXPECT_TRUE(log_.Has("[CMtServiceCfgHandler::OnSetMTUCfgCmd] store of emMt_Cfg_MTU failed"));
  EXPECT_EQ(1u, Peer().All().size());
}

TEST_F(CfgSetTest, VolumeGoesToTheCodecAndThePeerAfterTheStore) {
  // Zero is tried as well because it is the field's default: the codec command must carry it as a
  // set field, not as an absent one, and the peer must be told vol=0.
  for (u32 v : {120u, 0u}) {
    client().Clear();
    Peer().Clear();
    mt::TU32 vol;
    vol.set_value(v);
    Post("Ev_MT_BLL_SetAudVolInCfg_Cmd", &vol);
    Drain();
    EXPECT_EQ((std::vector<std::string>{"Ev_MT_SetAudVolInCfg_Cmd", "Ev_MT_CodecSetAudInVol_Cmd"}),
              Names());
    const mt::TU32* codec = Of("Ev_MT_CodecSetAudInVol_Cmd")[0].Body<mt::TU32>();
    ASSERT_NE(nullptr, codec);
    EXPECT_TRUE(codec->has_value());
    EXPECT_EQ(v, codec->value());
    EXPECT_EQ((std::vector<std::string>{"status vol=" + std::to_string(v)}), Peer().All());
  }
  EXPECT_TRUE(log_.Has("[CMtServiceCfgHandler::OnSetAudVolInCfgCmd]dwAudInVol->120"));
}

TEST_F(CfgSetTest, EchoCancellationAndCodecSwitches) {
  mt::TAdjustAecParamCfg aec;
  aec.set_baudo(true);
  aec.set_val(7);
  Post("Ev_MT_BLL_SetAecCfg_Cmd", &aec);
  mt::TBOOL32 on;
  on.set_value(true);
  Post("Ev_MT_BLL_SetAgcCfg_Cmd", &on);
  Post("Ev_MT_BLL_SetAnsCfg_Cmd", &on);
  Drain();
  // Each setting is announced before the codec commands derived from it. The echo cancellation
  // request is split up: the switch alone goes to the codec, and the notification carries the
  // switch as body 0 and the value 7 as body 1.
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_SetAecCfg_Cmd", "Ev_MT_CodecAec_Cmd",
                                      "Ev_MT_BLL_CodecAECParam_Ntf", "Ev_MT_SetAgcCfg_Cmd",
                                      "Ev_MT_CodecAgc_Cmd", "Ev_MT_SetAnsCfg_Cmd",
                                      "Ev_MT_CodecANS_Cmd"}),
            Names());
  const Got codecAec = Of("Ev_MT_CodecAec_Cmd")[0];
  ASSERT_EQ(1u, codecAec.bodies.size());
  EXPECT_TRUE(codecAec.Body<mt::TBOOL32>()->value());
  const Got ntf = Of("Ev_MT_BLL_CodecAECParam_Ntf")[0];
  ASSERT_EQ(2u, ntf.bodies.size());
  EXPECT_TRUE(ntf.Body<mt::TBOOL32>(0)->value());
  EXPECT_EQ(7u, ntf.Body<mt::TU32>(1)->value());
  EXPECT_EQ(Of("Ev_MT_SetAgcCfg_Cmd")[0].bodies[0]->SerializeAsString(),
            Of("Ev_MT_CodecAgc_Cmd")[0].bodies[0]->SerializeAsString());
  EXPECT_TRUE(log_.Has("[CMtServiceCfgHandler::OnSetAgcCfgCmd]bEnableAgc->1"));
}

TEST_F(CfgSetTest, QosAndNatGoToTheProtocolAdapter) {
  mt::TMTIPQoS qos;
  qos.set_qos_type(static_cast<mt::EmQoS>(1));
  Post("Ev_MT_BLL_SetIPQoSCfg_Cmd", &qos);
  mt::TMTNat nat;
  Post("Ev_MT_BLL_SetNATCfg_Cmd", &nat);
  mt::TInnerMCRunInfo mc;
  mc.set_mc_is_inconf(true);
  // The first NAT request must be handled before the conference state is stored, or both would be
  // addressed alike.
  Drain();
  Store("emMt_Rt_MCInfo", mc);
  Post("Ev_MT_BLL_SetNATCfg_Cmd", &nat);
  Drain();
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_SetIPQoSCfg_Cmd", "Ev_Mtpa_SetQos_Cmd",
                                      "Ev_MT_CodecSetQos_Cmd", "Ev_MT_SetNATCfg_Cmd",
                                      "Ev_Mtpa_SetStaticNet_Cmd", "Ev_MT_SetNATCfg_Cmd",
                                      "Ev_Mtpa_SetStaticNet_Cmd"}),
            Names());
  EXPECT_EQ("mtpa*0*0", Of("Ev_Mtpa_SetQos_Cmd")[0].userData);
  EXPECT_EQ("", Of("Ev_MT_CodecSetQos_Cmd")[0].userData);
  // The receiver named in the user data follows emMt_Rt_MCInfo at the time of the request: mtpa
  // while nothing is stored there, mtmc once mc_is_inconf is true.
  const std::vector<Got> natCmds = Of("Ev_Mtpa_SetStaticNet_Cmd");
  EXPECT_EQ("mtpa*0*0", natCmds[0].userData);
  EXPECT_EQ("mtmc*1*0", natCmds[1].userData);
  EXPECT_TRUE(natCmds[0].bodies.empty());
  EXPECT_TRUE(log_.Has("[ CMtServiceCfgHandler::OnSetIPQoSCfgCmd]ptIPQos->"));
}

TEST_F(CfgSetTest, CsuFillsAddressAndPortFromTheStoreAndHidesThePassword) {
  struct Case {
    bool stored;
    u32 ip, port;  // request
    u32 wantIp, wantPort;
  };
  // A zero address or port is taken from the stored CSU, each on its own. In the third case the
  // request's 0x0200000A stays and only the port 1719 comes from the store; in the first there is
  // nothing to take, so both stay 0.
  const Case cases[] = {
      {false, 0, 0, 0, 0},
      {true, 0, 0, 0x0100000A, 1719},
      {true, 0x0200000A, 0, 0x0200000A, 1719},
  };
  for (const Case& c : cases) {
    if (c.stored) {
      mt::TMtCSUAddr old;
      old.set_ip(0x0100000A);
      old.set_port(1719);
      Store("emMt_Cfg_CSU", old);
    }
    client().Clear();
    mt::TMtCSUAddr req;
    req.set_password("topsecret");
    req.set_number("1234");
    // A zero in the table is sent as an absent field, so the cases cover requests that leave the
    // field out.
    if (c.ip != 0) req.set_ip(c.ip);
    if (c.port != 0) req.set_port(c.port);
    Post("Ev_MT_BLL_SetCSUCfg_Cmd", &req);
    Drain();
    const mt::TMtCSUAddr st = Read<mt::TMtCSUAddr>("emMt_Cfg_CSU");
    // Both fields are written even when the result is 0, as in the first case.
    EXPECT_TRUE(st.has_ip() && st.has_port());
    EXPECT_EQ(c.wantIp, st.ip());
    EXPECT_EQ(c.wantPort, st.port());
    EXPECT_EQ("1234", st.number());
    const mt::TMtCSUAddr* cmd = Of("Ev_MT_SetCSUCfg_Cmd")[0].Body<mt::TMtCSUAddr>();
    // The command carries the completed value as stored, not the request as it came.
    EXPECT_EQ(st.SerializeAsString(), cmd->SerializeAsString());
  }
  EXPECT_EQ(3u, log_.Count("[CMtServiceCfgHandler::OnSetCSUCfgCmd] tCsuCfg: "));
  EXPECT_EQ(0u, log_.Count("topsecret"));
  EXPECT_EQ((std::vector<std::string>{"gk:1", "gk:1", "gk:1"}), Peer().All());
}

TEST_F(CfgSetTest, GatekeeperIsMirroredIntoTheCsuUnlessTheProxyIsOn) {
  mt::TMtCSUAddr gk;
  gk.set_ip(0x0500000A);
  Post("Ev_MT_BLL_SetGKCfg_Cmd", &gk);
  Drain();
  // The gatekeeper setting is copied unchanged into the CSU key. The copy is silent: there is one
  // peer call for the request and no CSU command.
  EXPECT_EQ(gk.SerializeAsString(), Bytes("emMt_Cfg_CSU"));
  EXPECT_EQ((std::vector<std::string>{"gk:1"}), Peer().All());
  EXPECT_EQ(0u, Of("Ev_MT_SetCSUCfg_Cmd").size());

  // With the proxy on, the gatekeeper's own key still changes, but the CSU keeps the first address
  // and the peer is not called again.
  mt::TMtH323PxyCfg pxy;
  pxy.set_is_enable(true);
  Store("emMt_Cfg_H323Pxy", pxy);
  mt::TMtCSUAddr gk2;
  gk2.set_ip(0x0600000A);
  Post("Ev_MT_BLL_SetGKCfg_Cmd", &gk2);
  Drain();
  EXPECT_EQ(gk2.SerializeAsString(), Bytes("emMt_Cfg_GK"));
  EXPECT_EQ(gk.SerializeAsString(), Bytes("emMt_Cfg_CSU"));
  EXPECT_EQ(1u, Peer().All().size());
}

TEST_F(CfgSetTest, RtcWithPortZeroSwitchesOnlyTheStoredServer) {
  mt::TMtRtcSvrAddr old;
  old.set_is_enable(true);
  old.set_rtc_ip(0x0700000A);
  old.set_rtc_port(5000);
  old.set_password("pw");
  Store("emMt_Cfg_RtcSvr", old);
  // No port is set, so it reads as 0 and the request counts as a mere switch: is_enable changes to
  // false while the stored address and port 5000 remain.
  mt::TMtRtcSvrAddr sw;
  sw.set_is_enable(false);
  Post("Ev_MT_BLL_SetRtcSvrCfg_Cmd", &sw);
  Drain();
  const mt::TMtRtcSvrAddr st = Read<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr");
  EXPECT_TRUE(st.has_is_enable());
  EXPECT_FALSE(st.is_enable());
  EXPECT_EQ(5000u, st.rtc_port());
  EXPECT_EQ(0x0700000Au, st.rtc_ip());
  // The command carries the request as it came.
  EXPECT_EQ(sw.SerializeAsString(), Of("Ev_MT_SetRtcSvrCfg_Cmd")[0].bodies[0]->SerializeAsString());

  mt::TMtRtcSvrAddr full;
  full.set_is_enable(true);
  full.set_rtc_port(6000);
  Post("Ev_MT_BLL_SetRtcSvrCfg_Cmd", &full);
  Drain();
  // A nonzero port replaces the stored server as a whole, so the old address and password do not
  // survive.
  EXPECT_EQ(full.SerializeAsString(), Bytes("emMt_Cfg_RtcSvr"));
  EXPECT_EQ((std::vector<std::string>{"rtc:1", "rtc:1"}), Peer().All());
}

// The second request repeats the first unchanged and still logs in, so there is no comparison with
// the stored value. The manual variant logs in too, which makes three.
TEST_F(CfgSetTest, NetworkManagementLoginOnEveryRequest) {
  mt::TMtNMSAddr nms;
  nms.set_ip(0x0800000A);
  Post("Ev_MT_BLL_SetNMSCfg_Cmd", &nms);
  Post("Ev_MT_BLL_SetNMSCfg_Cmd", &nms);
  Post("Ev_MT_BLL_SetNmsManuCfg_Cmd", &nms);
  Drain();
  EXPECT_EQ(3u, log_.Count("[CMtServiceLoginHandler::OnLoginNMSCmd]..."));
}

TEST_F(CfgSetTest, VrsTakesTheRunTimeAddressAndLogsInOrOut) {
  mt::TMtVRSSvrCfg rt;
  rt.set_domain("vrs.example.test");
  rt.set_ip(0x0900000A);
  rt.set_port(8080);
  Store("emMt_Rt_VRS", rt);
  mt::TMtVRSSvrCfg req;
  req.set_is_enable(true);
  // Must not survive: domain, address and port are taken from emMt_Rt_VRS, whatever the request
  // says.
  req.set_domain("ignored");
  req.set_username("u");
  req.set_password("p");
  Post("Ev_MT_BLL_SetVRSCfg_Cmd", &req);
  mt::TMtVRSSvrCfg off;
  off.set_is_enable(false);
  Post("Ev_MT_BLL_SetVRSCfg_Cmd", &off);
  Drain();
  // is_enable decides which command follows the setting: login with the request's user name and
  // password, or logout without a body.
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_SetVRSCfg_Cmd", "Ev_MT_BLL_VrsLogin_Cmd",
                                      "Ev_MT_SetVRSCfg_Cmd", "Ev_MT_BLL_VrsLogout_Cmd"}),
            Names());
  const mt::TMtVRSSvrCfg* first = Of("Ev_MT_SetVRSCfg_Cmd")[0].Body<mt::TMtVRSSvrCfg>();
  EXPECT_EQ("vrs.example.test", first->domain());
  EXPECT_EQ(8080u, first->port());
  const mt::TVrsLoginInfo* login = Of("Ev_MT_BLL_VrsLogin_Cmd")[0].Body<mt::TVrsLoginInfo>();
  ASSERT_NE(nullptr, login);
  EXPECT_EQ("u", login->username());
  EXPECT_EQ("p", login->password());
  EXPECT_FALSE(login->has_ip());
  EXPECT_TRUE(Of("Ev_MT_BLL_VrsLogout_Cmd")[0].bodies.empty());
  // The last request named no port, so a port in the store shows that the run-time address is
  // filled in when switching off as well.
  EXPECT_TRUE(Read<mt::TMtVRSSvrCfg>("emMt_Cfg_VRS").has_port());
}

TEST_F(CfgSetTest, ManualSipServerIsMirroredAndThePlainOneIsNot) {
  mt::TMtSipSvrAddr manu;
  manu.set_is_enable(true);
  manu.set_ip(0x0A00000A);
  Post("Ev_MT_BLL_SetSipSvrManuCfg_Cmd", &manu);
  Drain();
  // The manual server is written under both keys, but a plain one only under its own. The second
  // half relies on this: SipSvrManu must still hold the enabled server after the plain request.
  EXPECT_EQ(Bytes("emMt_Cfg_SipSvrManu"), Bytes("emMt_Cfg_SipSvr"));
  mt::TMtSipSvrAddr plain;
  plain.set_is_enable(false);
  Post("Ev_MT_BLL_SetSipSvrCfg_Cmd", &plain);
  Drain();
  EXPECT_EQ(manu.SerializeAsString(), Bytes("emMt_Cfg_SipSvrManu"));
  EXPECT_EQ(plain.SerializeAsString(), Bytes("emMt_Cfg_SipSvr"));
  EXPECT_EQ((std::vector<std::string>{"sip:1 enable=1", "sip:1 enable=0"}), Peer().All());
  EXPECT_TRUE(log_.Has("[CMtServiceCfgHandler::OnSetSipSvrCfgCmd]benable:0"));
  // Only the plain request sends this command; mirroring the manual server does not.
  EXPECT_EQ(1u, Of("Ev_MT_SetSipSvrCfg_Cmd").size());
}

// The SIP registration goes down at once and comes back on the instance's
// timer; the service keeps answering meanwhile.
TEST_F(CfgSetTest, SipConnectionChangeCyclesTheRegistrationOnTheTimer) {
  mt::TMtSipSvrAddr sip;
  sip.set_is_enable(true);
  sip.set_ip(0x0B00000A);
  Store("emMt_Cfg_SipSvr", sip);
  mt::TU32 tcp;
  tcp.set_value(1);
  Post("Ev_MT_BLL_SetSipConnectionCfg_Cmd", &tcp);
  Drain();
  // The peer is given the server with enable off, although the stored one is enabled. The setting
  // itself is not touched, as the comparison with emMt_Cfg_SipSvr below confirms.
  EXPECT_EQ((std::vector<std::string>{"sip:0 enable=0"}), Peer().All());
  EXPECT_TRUE(Cfg()->SipCyclePending());
  EXPECT_TRUE(log_.Has("[CMtServiceCfgHandler::OnSetSipConnectionCfgCmd]..old=0, new=1"));
  // Still short of the timer, so the registration must stay down. The loop below then moves the
  // clock on in steps of 200 until the second call appears.
  Advance(2900);
  Drain();
  EXPECT_EQ(1u, Peer().All().size());
  ASSERT_TRUE(srvtest::Eventually([&] {
    Advance(200);
    return Peer().All().size() == 2;
  }));
  EXPECT_EQ("sip:0 enable=1", Peer().All()[1]);
  EXPECT_EQ(sip.SerializeAsString(), Bytes("emMt_Cfg_SipSvr"));
  EXPECT_FALSE(Cfg()->SipCyclePending());

  // The same value again, or a disabled server: no cycle.
  Post("Ev_MT_BLL_SetSipConnectionCfg_Cmd", &tcp);
  sip.set_is_enable(false);
  // The repeated value has to be handled while the stored server is still enabled. Otherwise the
  // missing cycle could be put down to the disabled server instead of the unchanged value.
  Drain();
  Store("emMt_Cfg_SipSvr", sip);
  mt::TU32 tls;
  tls.set_value(2);
  Post("Ev_MT_BLL_SetSipConnectionCfg_Cmd", &tls);
  Drain();
  EXPECT_EQ(2u, Peer().All().size());
  EXPECT_FALSE(Cfg()->SipCyclePending());
  // The setting is announced for all three requests, whether or not a cycle followed.
  EXPECT_EQ(3u, Of("Ev_MT_SetSipConnectionCfg_Cmd").size());
}

// The connection change takes the registration down and leaves its return waiting. A new server
// that arrives meanwhile cancels the wait; otherwise the timer would later bring the old, enabled
// server back over the new, disabled one.
TEST_F(CfgSetTest, NewSipServerWinsOverAWaitingCycle) {
  mt::TMtSipSvrAddr sip;
  sip.set_is_enable(true);
  Store("emMt_Cfg_SipSvr", sip);
  mt::TU32 tcp;
  tcp.set_value(1);
  Post("Ev_MT_BLL_SetSipConnectionCfg_Cmd", &tcp);
  mt::TMtSipSvrAddr off;
  off.set_is_enable(false);
  Post("Ev_MT_BLL_SetSipSvrCfg_Cmd", &off);
  Drain();
  EXPECT_FALSE(Cfg()->SipCyclePending());
  // Moves past the point where the cycle would have ended; a third peer call would mean that the
  // timer was still armed.
  Advance(3500);
  Drain();
  EXPECT_EQ(off.SerializeAsString(), Bytes("emMt_Cfg_SipSvr"));
  EXPECT_EQ((std::vector<std::string>{"sip:0 enable=0", "sip:1 enable=0"}), Peer().All());
}

TEST_F(CfgSetTest, LastSuccessfulAccessPointsGoToTheBackupList) {
  mt::TMtAPSAddrCfgs aps;
  aps.add_cfg_svr_list()->set_aps_cfg_ip(0x0C00000A);
  Post("Ev_MT_BLL_SetLastSuccessApsAddrCfg_Cmd", &aps);
  Drain();
  // The request is stored under the backup list's key, and the one command sent is named after
  // that list as well.
  EXPECT_EQ(aps.SerializeAsString(), Bytes("emMt_Cfg_BackUpAPSList"));
  EXPECT_EQ((std::vector<std::string>{"Ev_MT_SetBackUpAPSListCfg_Cmd"}), Names());
}

TEST_F(CfgSetTest, TerminalNameKeepsTheNumberWhileSignedInAndReregisters) {
  struct Case {
    const char* what;
    bool signIn, storedName, gk, sip;
    int protocol;
    bool csuOn, sipOn;
    const char* wantE164;
    std::vector<std::string> wantCalls;
  };
  // While signed in, the stored number wins over the requested 9999, even when it is empty.
  // Re-registration needs either registration flag to be up; the configured call protocol, not the
  // flag, then picks the server. In the fourth case the gatekeeper is registered but the protocol
  // is SIP, so the SIP server is registered again. In the last, SIP is chosen but switched off, so
  // nothing is called although the CSU is enabled.
  const Case cases[] = {
      {"signed in", true, true, false, false, 0, false, false, "0512", {}},
      {"signed in, nothing stored", true, false, false, false, 0, false, false, "", {}},
      {"not signed in", false, true, false, false, 0, false, false, "9999", {}},
      {"gatekeeper up, SIP configured", false, true, true, false, mt::emsip, true, true, "9999",
       {"sip:1 enable=1"}},
      {"gatekeeper up and on", false, true, true, false, mt::em323, true, false, "9999",
       {"gk:1"}},
      {"registered, server off", false, true, false, true, mt::emsip, true, false, "9999", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mt::TBOOL32 b;
    b.set_value(c.signIn);
    Store("emMt_Cfg_LoginPlatformSrv", b);
    mt::TMtTerminalName stored;
    if (c.storedName) {
      stored.set_e164("0512");
      stored.set_alias("old");
    }
    Store("emMt_Cfg_TerminalName", stored);
    b.set_value(c.gk);
    Store("emMt_Rt_IsGkRigisted", b);
    b.set_value(c.sip);
    Store("emMt_Rt_IsSipRigisted", b);
    mt::TMTCallerProtocol proto;
    proto.set_protocol(static_cast<mt::EmConfProtocol>(c.protocol));
    Store("emMt_Cfg_CallProtocol", proto);
    mt::TMtCSUAddr csu;
    csu.set_is_enable(c.csuOn);
    Store("emMt_Cfg_CSU", csu);
    mt::TMtSipSvrAddr sip;
    sip.set_is_enable(c.sipOn);
    Store("emMt_Cfg_SipSvr", sip);
    client().Clear();
    Peer().Clear();
    log_.Clear();
    mt::TMtTerminalName req;
    req.set_alias("room");
    req.set_e164("9999");
    Post("Ev_MT_BLL_SetTerminalNameCfg_Cmd", &req);
    Drain();
    const mt::TMtTerminalName st = Read<mt::TMtTerminalName>("emMt_Cfg_TerminalName");
    EXPECT_EQ("room", st.alias());
    EXPECT_EQ(c.wantE164, st.e164());
    // The number is written even when it is empty, as in the second case.
    EXPECT_TRUE(st.has_e164());
    EXPECT_EQ(st.SerializeAsString(),
              Of("Ev_MT_SetTerminalNameCfg_Cmd")[0].bodies[0]->SerializeAsString());
    EXPECT_EQ(c.signIn, log_.Has("[CMtServiceCfgHandler::OnSetTerminalNameCfgCmd]old terminal"));
    // With neither flag up the handler logs this and stops before any peer call, which covers the
    // first three cases.
    EXPECT_EQ(!c.gk && !c.sip, log_.Has("not rigisted, return"));
    EXPECT_EQ(c.wantCalls, Peer().All());
  }
}

TEST_F(CfgSetTest, CallSettingsLogAndAutoCallIsTakenUp) {
  mt::TMTCallerProtocol sip;
  sip.set_protocol(mt::emsip);
  Post("Ev_MT_BLL_SetCallProtocolCfg_Cmd", &sip);
  mt::TMultiU32 rates;
  rates.add_values(1024);
  rates.add_values(2048);
  Post("Ev_MT_BLL_SetCallBitrateCfg_Cmd", &rates);
  mt::TMTAutoCall autoCall;
  Post("Ev_MT_BLL_SetAutoCallCfg_Cmd", &autoCall);
  mt::TMtLoginPlatformPwdCfg pwd;
  pwd.set_password("hunter2");
  Post("Ev_MT_BLL_SetLoginPwdCfg_Cmd", &pwd);
  Drain();
  // Nothing was stored before, so the old protocol reads as 0.
  EXPECT_TRUE(log_.Has("[CMtServiceCfgHandler::OnSetCallProtocolCfgCmd]old:0,new:2"));
  EXPECT_TRUE(log_.Has("[CMtServiceCfgHandler::OnSetCallBitrateCfgCmd]wCount->2"));
  EXPECT_TRUE(log_.Has("[CMtServiceCfgHandler::OnSetCallBitrateCfgCmd]BitRate[1]->2048"));
  // Of the four settings only the auto call reaches the peer.
  EXPECT_EQ((std::vector<std::string>{"autocall"}), Peer().All());
  EXPECT_EQ(0u, log_.Count("hunter2"));
}

TEST_F(CfgSetTest, MissingPeerOperationsAreLoggedOnceAndTheSettingStillGoes) {
  // With no operations installed, each missing one is logged once, not once per request: the CSU
  // and gatekeeper requests share OnGkParamChange, and the auto call is sent twice. The commands
  // must go out each time regardless.
  MtSrvSetPeerOps(nullptr);
  mt::TMtCSUAddr csu;
  Post("Ev_MT_BLL_SetCSUCfg_Cmd", &csu);
  Post("Ev_MT_BLL_SetGKCfg_Cmd", &csu);
  mt::TMTAutoCall autoCall;
  Post("Ev_MT_BLL_SetAutoCallCfg_Cmd", &autoCall);
  Post("Ev_MT_BLL_SetAutoCallCfg_Cmd", &autoCall);
  Drain();
  EXPECT_EQ(1u, Of("Ev_MT_SetCSUCfg_Cmd").size());
  EXPECT_EQ(2u, Of("Ev_MT_SetAutoCallCfg_Cmd").size());
  EXPECT_EQ(1u, log_.Count("no OnGkParamChange installed"));
  EXPECT_EQ(1u, log_.Count("no AutoCallParamChanged installed"));
}

}  // namespace
}  // namespace cfgtest
