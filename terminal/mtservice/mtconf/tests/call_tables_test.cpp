// The call's computations as tables: create rates, rate bounds, the own
// E.164, history records, capability lists; the automatic call and the
// strongly authenticated call start on the manual clock.
#include "call_test_util.h"

namespace calltest {
namespace {

class CallTableTest : public CallTest {};

TEST_F(CallTableTest, CreateRequestsChooseTheResolutionFromTheRate) {
  struct Row {
    u32 in;
    u32 rate;
    mt::EmMtResolution res;
  };
  const Row rows[] = {{0, 8192, mt::emMtHD1080p1920x1080}, {64, 64, mt::emMtResAuto}, {65, 65, mt::emMtVWCIF},
                      {192, 192, mt::emMtVWCIF},           {383, 383, mt::emMtVW4CIF}, {384, 384, mt::emMtHD720p1280x720},
                      {767, 767, mt::emMtHD720p1280x720},  {768, 768, mt::emMtHD1080p1920x1080}};
  for (const Row& r : rows) {
    mt::TMtCreateConfParam p;
    p.set_conf_bitrate(r.in);
    CMtCall::AdjustCreateConfParam(&p);
    EXPECT_EQ(r.rate, p.conf_bitrate()) << r.in;
    EXPECT_EQ(r.res, p.vid_res()) << r.in;
  }
  // A chosen resolution stays.
  mt::TMtCreateConfParam p;
  p.set_conf_bitrate(2048);
  p.set_vid_res(mt::emMtVWCIF);
  CMtCall::AdjustCreateConfParam(&p);
  EXPECT_EQ(mt::emMtVWCIF, p.vid_res());
}

TEST_F(CallTableTest, RatesAreBoundedAndNeverZero) {
  struct Row {
    const char* name;
    u16 call, up, down;
    u32 asymUp, asymDown;  // 0: off
    u16 wantUp, wantDown, wantCall;
    bool audioOnly, hint;
  };
  const Row rows[] = {
      {"zeros", 0, 0, 0, 0, 0, 8192, 8192, 8192, false, false},
      {"asymmetric up", 384, 384, 384, 256, 0, 256, 384, 384, false, false},
      {"low up only", 128, 64, 128, 0, 0, 64, 128, 128, false, true},
      {"both low", 64, 64, 32, 0, 0, 64, 64, 64, true, true},
      {"above the cap", 9000, 9000, 9000, 0, 0, 8192, 8192, 9000, false, false},
  };
  StartCall();
  for (const Row& r : rows) {
    if (r.asymUp != 0 || r.asymDown != 0) {
      mt::TMtAsymmetricNetInfo n;
      n.set_is_enable(true);
      n.set_up_link_rate(r.asymUp);
      n.set_down_link_rate(r.asymDown);
      Write("emMt_Cfg_AsymmetricNet", n);
    } else {
      Write("emMt_Cfg_AsymmetricNet", mt::TMtAsymmetricNetInfo());
    }
    client().Clear();
    u16 up = 0, down = 0, call = 0;
    bool audio = false;
    OnService([&] {
      CMtCall* c = CMtCall::Instance();
      c->SetRates(r.call, r.up, r.down);
      c->AdjustCallBitrate();
      up = c->GetUpBitrate();
      down = c->GetDownBitrate();
      call = c->GetCallBitrate();
      audio = c->IsAudioOnly() != 0;
    });
    Settle();
    EXPECT_EQ(r.wantUp, up) << r.name;
    EXPECT_EQ(r.wantDown, down) << r.name;
    EXPECT_EQ(r.wantCall, call) << r.name;
    EXPECT_EQ(r.audioOnly, audio) << r.name;
    EXPECT_EQ(r.hint ? 1u : 0u, client().Count("Ev_MT_BLL_SysHint_Ntf")) << r.name;
  }
}

TEST_F(CallTableTest, TheOwnE164FollowsTheProtocolAndTheServers) {
  mt::TMtTerminalName name;
  name.set_e164("5550");
  name.set_alias("me");
  Write("emMt_Cfg_TerminalName", name);
  mt::TMtRtcSvrAddr rtc;
  rtc.set_number("5551");
  Write("emMt_Cfg_RtcSvr", rtc);
  mt::TMtSipSvrAddr manu;
  manu.set_validate_name("5552");
  Write("emMt_Cfg_SipSvrManu", manu);
  mt::TMtCSUAddr gk;
  gk.set_number("5553");
  Write("emMt_Cfg_GK", gk);
  EXPECT_EQ("5551", CMtCall::GetCurrentMtE164(mt::emrtc));
  EXPECT_EQ("", CMtCall::GetCurrentMtE164(mt::emsip));  // SIP off
  EXPECT_EQ("", CMtCall::GetCurrentMtE164(mt::em323));  // neither proxy nor gatekeeper
  EXPECT_EQ("5550", CMtCall::GetCurrentMtE164(mt::emsat));
  mt::TMtSipSvrAddr sip;
  sip.set_is_enable(true);
  Write("emMt_Cfg_SipSvr", sip);
  mt::TMtCSUAddr csu;
  csu.set_is_enable(true);
  Write("emMt_Cfg_CSU", csu);
  EXPECT_EQ("5552", CMtCall::GetCurrentMtE164(mt::emsip));
  EXPECT_EQ("5553", CMtCall::GetCurrentMtE164(mt::em323));
  mt::TMtH323PxyCfg pxy;
  pxy.set_is_enable(true);
  Write("emMt_Cfg_H323Pxy", pxy);
  EXPECT_EQ("5550", CMtCall::GetCurrentMtE164(mt::em323));  // proxy without number
  WriteBool("emMt_Cfg_LoginPlatformSrv", true);
  EXPECT_EQ("5550", CMtCall::GetCurrentMtE164(mt::emrtc));
}

TEST_F(CallTableTest, HistoryRecordsDescribeTheCall) {
  StartCall();
  mt::TMtCallParam create = IpCall("10.0.0.9", 1024);
  create.set_bcreate_conf(true);
  create.mutable_conf_base_info()->set_conf_name("abcdefghijklmnopqrstuvwxyz0123");  // 30 bytes
  mt::TMtCallParam byE164 = E164Call("6001", mt::em323);
  mt::TMtJoinConfParam dial;
  dial.set_conf_e164("7002");
  dial.set_is_dial(true);
  dial.set_dial_num("0101");
  mt::TMtCreateConfParam utf8;
  utf8.set_conf_name("会议会议会议会议会议会议");  // 36 bytes of 3-byte characters
  mt::TMTCallRecord r1, r2, r3, r4;
  OnService([&] {
    CMtCall* c = CMtCall::Instance();
    r1 = CMtCall::RecordCreateCall(create);
    r2 = c->RecordP2PCall(byE164);
    r3 = c->RecordJoinConf(dial);
    r4 = CMtCall::RecordCreateConf(utf8);
  });
  EXPECT_EQ("CreateConf: abcdefghijklmnopqrst", r1.describe());
  EXPECT_EQ(mt::emMCCConf, r1.confmode());
  EXPECT_EQ("6001", r2.describe());
  EXPECT_EQ("6001", r2.e164());
  EXPECT_EQ(mt::emAudio, r3.calltype());
  EXPECT_EQ("0101", r3.phonenumber());
  EXPECT_EQ("7002", r3.describe());
  EXPECT_EQ("会议会议会议会议会议", r4.describe());  // 30 bytes, a whole character boundary
  EXPECT_EQ("ab", CMtCall::CutUtf8("ab\xe4\xbc\x9a", 4));
}

mt::TVidCapList VidList(std::initializer_list<std::pair<mt::EmVidFormat, std::vector<mt::EmMtResolution>>> fmts) {
  mt::TVidCapList l;
  for (const auto& f : fmts) {
    mt::TVidFormatCap* c = l.add_vid_list();
    c->set_format(f.first);
    for (mt::EmMtResolution r : f.second) {
      mt::TVidDes* d = c->add_item();
      d->set_res(r);
      d->set_max_bitrate(4096);
    }
  }
  return l;
}

TEST_F(CallTableTest, CapabilityListsPutThePreferenceFirstAndNumberTheChannels) {
  // H.263 at CIF: only entries with CIF move, CIF first.
  mt::TVidCapList l = VidList({{mt::emVH264, {mt::emMtHD720p1280x720}},
                               {mt::emVH263, {mt::emMtQCIF}},
                               {mt::emVH263, {mt::emMtQCIF, mt::emMtCIF}}});
  mt::TVidPriorParam pri;
  pri.set_video_format(mt::emVH263);
  pri.set_video_res(mt::emMtCIF);
  CMtCall::AdjustMainVidCapPri(&l, pri);
  ASSERT_EQ(3, l.vid_list_size());
  EXPECT_EQ(mt::emVH263, l.vid_list(0).format());
  EXPECT_EQ(mt::emMtCIF, l.vid_list(0).item(0).res());
  EXPECT_EQ(mt::emVH264, l.vid_list(1).format());
  EXPECT_EQ(mt::emMtQCIF, l.vid_list(2).item(0).res());
  // Bitrate cap, 0 included.
  CMtCall::LimitVidCapBitrate(&l, 0);
  EXPECT_EQ(0u, l.vid_list(0).item(0).max_bitrate());
  // AAC-LC with 2 channels: another channel number stays in place.
  mt::TAudCapList a;
  auto addAud = [&a](mt::EmAudFormat f, mt::EmAacChnlNum n) {
    mt::TAudDes* d = a.add_aud_list();
    d->set_format(f);
    d->set_chnl_num(n);
  };
  addAud(mt::emAG711a, mt::emCnNum1);
  addAud(mt::emAMpegAACLC, mt::emCnNum1);
  addAud(mt::emAMpegAACLC, mt::emCnNum2);
  mt::TMTAudioPriorCfg apri;
  apri.set_audio_format(mt::emAMpegAACLC);
  apri.set_aac_channel_num(mt::emCnNum2);
  CMtCall::AdjustAudCapPri(&a, apri);
  EXPECT_EQ(mt::emCnNum2, a.aud_list(0).chnl_num());
  EXPECT_EQ(mt::emAG711a, a.aud_list(1).format());
  // Channel numbers: a labelled assistant list gets 6 at any index.
  mt::TMtCap cap;
  cap.mutable_send_cap()->add_ass_vid_send_cap();
  cap.mutable_send_cap()->add_ass_vid_send_cap()->set_vid_lab(mt::emPcStreamVidLab);
  mt::TMtCap plain;
  plain.mutable_send_cap()->add_ass_vid_send_cap();
  plain.mutable_send_cap()->add_ass_vid_send_cap();
  CMtCall::SetCapAppChan(&cap);
  CMtCall::SetCapAppChan(&plain);
  EXPECT_EQ(6u, cap.send_cap().ass_vid_send_cap(1).app_chan());
  EXPECT_EQ(65542u, plain.send_cap().ass_vid_send_cap(1).app_chan());
}

TEST_F(CallTableTest, ASipCallSplitsTwoMainVideoListsAndAssistantChangesStayOnH323) {
  StartCall();
  mt::TRpMtCap sip;
  mt::TMtCap* c = sip.add_mt_cap();
  *c->mutable_send_cap()->add_main_vid_send_cap() = VidList({{mt::emVH264, {mt::emMtHD720p1280x720}}});
  *c->mutable_send_cap()->add_main_vid_send_cap() = VidList({{mt::emVH264, {mt::emMtHD720p1280x720}}});
  mt::TRpMtCap h323;
  *h323.add_mt_cap() = *c;
  std::vector<u32> percents;
  OnService([&] {
    CMtCall* call = CMtCall::Instance();
    call->SetRates(1024, 1024, 1024);
    call->SetCapSets(h323, sip);
    call->AdjustSipCapList();
    for (const auto& l : call->CurSipCap().mt_cap(0).send_cap().main_vid_send_cap()) percents.push_back(l.percent());
    call->SetProtocol(mt::emsip);
    call->ModifyAssCapAndSendTopa();
    call->SetProtocol(mt::em323);
    call->ModifyAssCapAndSendTopa();
  });
  Settle();
  EXPECT_EQ((std::vector<u32>{30, 70}), percents);
  EXPECT_EQ(1u, pa_->Count("Ev_Mtpa_ChangeCap_Cmd"));
}

TEST_F(CallTableTest, TheAutomaticCallFiresAfter60sAndIsReArmedOnlyByADisconnection) {
  mt::TMTAutoCall ac;
  ac.set_enable(true);
  ac.set_called_ter_name("10.0.0.7");
  ac.set_callrate(768);
  Write("emMt_Cfg_AutoCall", ac);
  mt::TMTCallerProtocol pro;
  pro.set_protocol(mt::em323);
  Write("emMt_Cfg_CallProtocol", pro);
  StartCall();
  Advance(59900);
  EXPECT_EQ(0u, pa_->Count("Ev_Mtpa_MakeCall_Cmd"));
  Advance(200);
  auto calls = pa_->Named("Ev_Mtpa_MakeCall_Cmd");
  ASSERT_EQ(1u, calls.size());
  const auto* p = calls[0].Body<mt::TMtCallParam>(0);
  EXPECT_EQ(mt::emAddrIP, p->call_addr_type());
  EXPECT_EQ(1720u, p->called_addr().port());
  EXPECT_EQ(Ip("10.0.0.7"), p->called_addr().ip());
  EXPECT_EQ(0, p->called_alias().alias_size());
  // A call that fails to connect is redialled after its disconnection only.
  Advance(60100);
  EXPECT_EQ(1u, pa_->Count("Ev_Mtpa_MakeCall_Cmd"));
  ASSERT_EQ(0u, pa_->PushDisconnected(mt::emDisconnect_Unreachable));
  Settle();
  Advance(60100);
  EXPECT_EQ(2u, pa_->Count("Ev_Mtpa_MakeCall_Cmd"));
}

TEST_F(CallTableTest, StrongAuthenticationRefusesFourKindsAndStartsTheRest) {
  WriteBool("emMt_Cfg_TEnableStrongAut", true);
  StartCall(true);
  struct Row {
    const char* name;
    mt::TMtCallParam param;
  };
  mt::TMtCallParam noAlias = E164Call("6001", mt::emrtc);
  noAlias.clear_called_alias();
  const Row refused[] = {{"h323", E164Call("6001", mt::em323)},
                         {"sip unregistered", E164Call("6001", mt::emsip)},
                         {"ip address", IpCall("10.0.0.2", 1024, mt::emrtc)},
                         {"no alias", noAlias}};
  for (const Row& r : refused) {
    client().Clear();
    mt::TMtCallParam p(r.param);
    Api("Ev_MT_BLL_Conf_MakeCall_Cmd", {&p});
    EXPECT_EQ(0u, pa_->Count("Ev_Mtpa_StartSecStrongAuth_Cmd")) << r.name;
    EXPECT_EQ(0u, client().Count("Ev_MT_GetPeerAutXML_Req")) << r.name;
    // The refusal is reported, with a reason.
    ASSERT_EQ(1u, States().size()) << r.name;
    EXPECT_EQ(mt::emDisConnect_AuthenticationErr, LastNtf().call_dis_reason()) << r.name;
  }
  mt::TMtCallParam ok = E164Call("6001", mt::emrtc);
  Api("Ev_MT_BLL_Conf_MakeCall_Cmd", {&ok});
  EXPECT_EQ(1u, pa_->Count("Ev_Mtpa_StartSecStrongAuth_Cmd"));
  EXPECT_EQ(1u, client().Count("Ev_MT_GetPeerAutXML_Req"));
  std::string callId;
  OnService([&] { callId = MtCallSecHandler()->GetAuthMsg().callid(); });
  EXPECT_EQ(34u, callId.size());
  // A second one while the first runs: refused.
  client().Clear();
  Api("Ev_MT_BLL_Conf_MakeCall_Cmd", {&ok});
  EXPECT_EQ(1u, pa_->Count("Ev_Mtpa_StartSecStrongAuth_Cmd"));
  // The authentication runs for 120 s.
  u32 state = 0;
  Advance(119000);
  OnService([&] { state = MtCallSecHandler()->GetSecAutState(); });
  EXPECT_EQ(static_cast<u32>(mt::emSecAuting), state);
  Advance(1200);
  OnService([&] { state = MtCallSecHandler()->GetSecAutState(); });
  EXPECT_NE(static_cast<u32>(mt::emSecAuting), state);
  EXPECT_EQ(0u, pa_->Count("Ev_Mtpa_MakeCall_Cmd"));
}


// The automatic call and the spare cloud recording are outgoing calls like
// the user's: with strong authentication on, an H.323 call is refused there.
TEST_F(CallTableTest, EveryOutgoingCallPassesTheStrongAuthenticationGate) {
  WriteBool("emMt_Cfg_TEnableStrongAut", true);
  mt::TMTAutoCall ac;
  ac.set_enable(true);
  ac.set_called_ter_name("10.0.0.7");
  ac.set_callrate(768);
  Write("emMt_Cfg_AutoCall", ac);
  mt::TMTCallerProtocol pro;
  pro.set_protocol(mt::em323);
  Write("emMt_Cfg_CallProtocol", pro);
  StartCall(true);
  struct Row {
    const char* name;
    std::function<void()> start;
  };
  const Row rows[] = {
      {"automatic call", [this] { Advance(60200); }},
      {"spare cloud recording",
       [this] {
         mt::TMtCallParam p = IpCall("10.0.0.8", 1024);
         Api("Ev_MT_BLL_Conf_StartSpareCloudRecord_Cmd", {&p});
       }},
  };
  for (const Row& r : rows) {
    client().Clear();
    r.start();
    ASSERT_EQ(1u, States().size()) << r.name;
    EXPECT_EQ(static_cast<int>(mt::emCallIdle), States()[0]) << r.name;
    EXPECT_EQ(mt::emDisConnect_AuthenticationErr, LastNtf().call_dis_reason()) << r.name;
    EXPECT_EQ(0u, pa_->Count("Ev_Mtpa_MakeCall_Cmd")) << r.name;
  }
}

}  // namespace
}  // namespace calltest
