// The dual-stream video channels: a PC-fed stream talks to its owner's
// session only and refuses other sessions, a local-source stream runs the
// encoder, the receive side waits for the peer's grant in H.323 calls, and
// an RTC call opens at once.
#include "chan_test_util.h"

namespace chantest {
namespace {

class ChanAssVidTest : public ChanTest {
 public:
  void OpenPc(srvtest::Client& c, bool open) {
    CMtMsg m;
    m.SetMsgId("Ev_MT_BLL_Conf_PcAssStream_Cmd");
    m.SetSessionId(c.MySession());
    mt::TBOOL32 b;
    b.set_value(open);
    m.AddBody(&b);
    mt::TNetAddr rtcp = Addr("10.0.0.7", 7001);
    if (open) m.AddBody(&rtcp);
    ASSERT_EQ(0u, c.Post(m));
    Settle();
    c.Settle();
  }
  static mt::TMtAVChanParam H264(const std::string& key = "") {
    return VidOffer({Vid(mt::emVH264, 106, mt::emMtHD1080p1920x1080, 30, 2048, key)});
  }
};

using V = std::vector<std::string>;

TEST_F(ChanAssVidTest, APcStreamTalksToItsOwnerOnly) {
  StartChans();
  OnService([] {
    CMtCall::Instance()->SetRates(1024, 1024, 1024);
    CMtCall::Instance()->ChanMgr()->SetSndTotalMaxBitrate();
  });
  srvtest::Client other(SRVTEST_CLIENT_APPID + 7);
  // A session of another node is refused (dispatch stamps the sender's
  // session, so the message is handed to the manager directly).
  OnService([this] {
    CMtMsg m;
    m.SetMsgId("Ev_MT_BLL_Conf_PcAssStream_Cmd");
    std::string remote;
    MtMakeSessionStr(5, srvtest::Client::Iid(), remote);
    m.SetSessionId(remote);
    mt::TBOOL32 b;
    b.set_value(true);
    mt::TNetAddr rtcp = Addr("10.0.0.7", 7001);
    m.AddBody(&b);
    m.AddBody(&rtcp);
    EXPECT_EQ(1u, Mgr()->HandleMsg(&m, 0, 0));
  });
  Settle();
  EXPECT_EQ(0u, pa_->Count("Ev_Mtpa_OpenAssStream_Cmd"));
  OpenPc(client(), true);
  auto opens = pa_->Named("Ev_Mtpa_OpenAssStream_Cmd");
  ASSERT_EQ(1u, opens.size());
  EXPECT_EQ(static_cast<u32>(mt::emPcStreamVidLab), opens[0].Body<mt::TU32>(0)->value());
  // A second session is refused while the first holds the stream.
  OpenPc(other, true);
  EXPECT_EQ(1u, pa_->Count("Ev_Mtpa_OpenAssStream_Cmd"));

  Connect(mt::emChanSendAssVideo, 0, 60, H264("PCKEY9"));
  // Parameters, start, then the share of the budget.
  const V want = {"Ev_MT_BLL_Conf_PcAssStream_ChanParam_Ntf", "Ev_MT_BLL_Conf_PcAssStream_StartEnc_Ntf",
                  "Ev_MT_BLL_Conf_PcAssStream_SetBitrate_Ntf"};
  V pcNames;
  for (const Got& g : client().All())
    if (g.name.find("PcAssStream") != std::string::npos && g.name.find("_Ntf") != std::string::npos)
      pcNames.push_back(g.name);
  EXPECT_EQ(want, pcNames);
  EXPECT_EQ(1024u, client().Named("Ev_MT_BLL_Conf_PcAssStream_SetBitrate_Ntf").at(0).Body<mt::TU16>(0)->value());
  const Got param = client().Named("Ev_MT_BLL_Conf_PcAssStream_ChanParam_Ntf").at(0);
  EXPECT_EQ("PCKEY9", param.Body<mt::TEncryptKey>(4)->key());
  EXPECT_EQ(106u, param.Body<mt::TU32>(3)->value());
  EXPECT_EQ(5000u, param.Body<mt::TNetAddr>(0)->port());
  EXPECT_EQ(0u, other.Count("Ev_MT_BLL_Conf_PcAssStream_ChanParam_Ntf"));
  // The local encoder is not started for it.
  const V codec = Codec(mt::emVidAssEncoder, 0);
  EXPECT_EQ(codec.end(), std::find(codec.begin(), codec.end(), "ChanStart"));
  // The record tells the PC where to send, without the key.
  mt::TMutiChanDsInfo ds;
  ASSERT_EQ(0u, mtDscGetData("emMt_Rt_ChanInfo", &ds));
  const mt::TOneChanDSInfo& one = ds.chan_info(mt::emChanSendAssVideo).one_chan_info(0);
  EXPECT_EQ(7001u, one.pc_rtcp().port());
  EXPECT_EQ(5000u, one.forward_rtp().port());
  EXPECT_FALSE(one.has_encry_key());

  // Key frames and bitrate go to the PC, not to the codec.
  mt::TMtConfHandle h = Handle(mt::emChanSendAssVideo, 0, 60);
  FromPa("Ev_Mtpa_IFrame_Request_Ntf", {&h});
  EXPECT_EQ(1u, client().Count("Ev_MT_BLL_Conf_PcAssStream_IFrameRequest_Ntf"));
  const size_t rates = mp_->Count("Ev_MT_CodecSetBitrate_Cmd");
  const size_t pcRates = client().Count("Ev_MT_BLL_Conf_PcAssStream_SetBitrate_Ntf");
  mt::TU16 limit;
  limit.set_value(300);
  FromPa("Ev_Mtpa_FlowControl_Ntf", {&h, &limit});
  EXPECT_EQ(rates, mp_->Count("Ev_MT_CodecSetBitrate_Cmd"));
  auto pcRate = client().Named("Ev_MT_BLL_Conf_PcAssStream_SetBitrate_Ntf");
  ASSERT_EQ(pcRates + 1, pcRate.size());
  EXPECT_EQ(300u, pcRate.back().Body<mt::TU16>(0)->value());
  EXPECT_EQ(0u, other.Count("Ev_MT_BLL_Conf_PcAssStream_SetBitrate_Ntf"));

  // The other session cannot close it; the owner can.
  OpenPc(other, false);
  EXPECT_EQ(0u, pa_->Count("Ev_Mtpa_CloseStream_Cmd"));
  OpenPc(client(), false);
  ASSERT_EQ(1u, pa_->Count("Ev_Mtpa_CloseStream_Cmd"));
  EXPECT_EQ(60u, pa_->Named("Ev_Mtpa_CloseStream_Cmd")[0].Body<mt::TMtConfHandle>(0)->chan());
  Disconnect(mt::emChanSendAssVideo, 0, 60);
  EXPECT_EQ(1u, client().Count("Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf"));
  // Free again: the other session may open now.
  OpenPc(other, true);
  EXPECT_EQ(2u, pa_->Count("Ev_Mtpa_OpenAssStream_Cmd"));
}

TEST_F(ChanAssVidTest, ALocalSourceRunsTheEncoderAndTellsTheCodecModule) {
  StartChans();
  ApiBodies("Ev_MT_BLL_Conf_VideoAssStream_Cmd", {Val<mt::TBOOL32>(true)});
  auto opens = pa_->Named("Ev_Mtpa_OpenAssStream_Cmd");
  ASSERT_EQ(1u, opens.size());
  EXPECT_EQ(static_cast<u32>(mt::emVideoStreamVidLab), opens[0].Body<mt::TU32>(0)->value());
  Connect(mt::emChanSendAssVideo, 0, 61, H264());
  const V codec = Codec(mt::emVidAssEncoder, 0);
  EXPECT_NE(codec.end(), std::find(codec.begin(), codec.end(), "ChanStart"));
  auto st = mp_->Named("Ev_MT_Codec_AssSndSream_Status_Ntf");
  ASSERT_EQ(1u, st.size());
  EXPECT_EQ(static_cast<s32>(mt::emChanConnected), st[0].Body<mt::TS32>(0)->value());
  // A second open while connected sends nothing.
  ApiBodies("Ev_MT_BLL_Conf_VideoAssStream_Cmd", {Val<mt::TBOOL32>(true)});
  EXPECT_EQ(1u, pa_->Count("Ev_Mtpa_OpenAssStream_Cmd"));
  mt::TMtConfHandle h = Handle(mt::emChanSendAssVideo, 0, 61);
  FromPa("Ev_Mtpa_IFrame_Request_Ntf", {&h});
  EXPECT_EQ("FastUpdate", Codec(mt::emVidAssEncoder, 0).back());
  Disconnect(mt::emChanSendAssVideo, 0, 61);
  EXPECT_EQ(2u, mp_->Count("Ev_MT_Codec_AssSndSream_Status_Ntf"));
  // The label stays for the next connection.
  EXPECT_EQ(static_cast<u32>(mt::emVideoStreamVidLab),
            OnChan(mt::emChanSendAssVideo, 0, [](CMtChan* c) { return c->GetVidLabel(); }));
}

TEST_F(ChanAssVidTest, TheReceiveSideWaitsForTheGrantInH323Calls) {
  struct Row {
    const char* name;
    mt::EmConfProtocol protocol;
    bool startsAtConnect;
  };
  const Row rows[] = {{"H.323", mt::em323, false}, {"SIP", mt::emsip, true}};
  StartChans();
  for (const Row& r : rows) {
    OnService([&r] { CMtCall::Instance()->SetProtocol(r.protocol); });
    auto starts = [this] {
      const V v = Codec(mt::emVidAssDecoder, 0);
      return std::count(v.begin(), v.end(), "ChanStart");
    };
    const auto before = starts();
    Connect(mt::emChanRecvAssVideo, 0, 62, H264());
    EXPECT_EQ(before + (r.startsAtConnect ? 1 : 0), starts()) << r.name;
    auto st = client().Named("Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf");
    ASSERT_FALSE(st.empty());
    const auto& last = st.back().Body<mt::TMtAssRcvVidStatus>(0)->ass_vid_rcv(0);
    EXPECT_EQ(mt::emChanConnected, last.chan_state()) << r.name;
    EXPECT_EQ(r.startsAtConnect, last.bactive()) << r.name;
    mt::TMtConfHandle h = Handle(mt::emChanRecvAssVideo, 0, 62);
    mt::TBOOL32 b;
    b.set_value(false);
    FromPa("Ev_Mtpa_ChanRecvState_Ntf", {&h, &b});
    EXPECT_EQ(before + (r.startsAtConnect ? 1 : 0), starts()) << r.name;
    b.set_value(true);
    FromPa("Ev_Mtpa_ChanRecvState_Ntf", {&h, &b});
    EXPECT_EQ(before + 1, starts()) << r.name;
    EXPECT_TRUE(client().Named("Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf").back().Body<mt::TMtAssRcvVidStatus>(0)
                    ->ass_vid_rcv(0).bactive());
    Disconnect(mt::emChanRecvAssVideo, 0, 62);
    EXPECT_FALSE(client().Named("Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf").back().Body<mt::TMtAssRcvVidStatus>(0)
                     ->ass_vid_rcv(0).bactive());
  }
}

TEST_F(ChanAssVidTest, AnRtcCallOpensAtOnce) {
  StartChans();
  OnService([] { CMtCall::Instance()->SetProtocol(mt::emrtc); });
  Connect(mt::emChanSendAssVideo, 0, 63, H264());
  ApiBodies("Ev_MT_BLL_Conf_VideoAssStream_Cmd", {Val<mt::TBOOL32>(true)});
  ASSERT_EQ(1u, pa_->Count("Ev_Mtpa_OpenAssStream_Cmd"));
  EXPECT_TRUE(pa_->Named("Ev_Mtpa_OpenAssStream_Cmd")[0].bodies.empty());
  ApiBodies("Ev_MT_BLL_Conf_VideoAssStream_Cmd", {Val<mt::TBOOL32>(false)});
  EXPECT_EQ(1u, pa_->Count("Ev_Mtpa_CloseStream_Cmd"));
}

}  // namespace
}  // namespace chantest

namespace chantest {
namespace {

class ChanVendorTest : public ChanTest {};

TEST_F(ChanVendorTest, ASpeakerOnlyConferenceOfVendor2RefusesNonSpeakersAndLearnsAliases) {
  struct Row {
    const char* name;
    u32 vendor;
    mt::EmMtDualMode mode;
    u32 speaker;  // ter_id; the terminal is 7
    bool refused;
  };
  const Row rows[] = {
      {"speaker only, not the speaker", 2, mt::MT_DUAL_MODE_SPEAKER, 9, true},
      {"speaker only, the speaker", 2, mt::MT_DUAL_MODE_SPEAKER, 7, false},
      {"everyone", 2, mt::MT_DUAL_MODE_EVERYONE, 9, false},
      {"another vendor", 1, mt::MT_DUAL_MODE_SPEAKER, 9, false},
  };
  StartChans();
  mt::TMtId self;
  self.set_mcu_id(1);
  self.set_ter_id(7);
  FromPa("Ev_Mtpa_AssignTerId_Ntf", {&self});
  for (const Row& r : rows) {
    OnService([&r] {
      CMtCall::Instance()->SetStateForTest(mt::emCallMCC);
      CMtCall::Instance()->SetProtocol(mt::em323);
      CMtCall::Instance()->SetPeerVendorForTest(r.vendor);
    });
    mt::TMtConfInfo info;
    info.set_dual_mode(r.mode);
    info.mutable_speaker()->set_mcu_id(1);
    info.mutable_speaker()->set_ter_id(r.speaker);
    FromPa("Ev_Mtpa_GetConfInfo_Rsp", {&info});
    const size_t opens = pa_->Count("Ev_Mtpa_OpenAssStream_Cmd");
    const size_t hints = client().Count("Ev_MT_BLL_SysHint_Ntf");
    ApiBodies("Ev_MT_BLL_Conf_VideoAssStream_Cmd", {Val<mt::TBOOL32>(true)});
    EXPECT_EQ(opens + (r.refused ? 0 : 1), pa_->Count("Ev_Mtpa_OpenAssStream_Cmd")) << r.name;
    EXPECT_EQ(hints + (r.refused ? 1 : 0), client().Count("Ev_MT_BLL_SysHint_Ntf")) << r.name;
    if (r.refused) {
      EXPECT_EQ(mt::emHintNoOpenDSChnnlNonSpeaker,
                client().Named("Ev_MT_BLL_SysHint_Ntf").back().Body<mt::TSysHint>(0)->hint_code());
    }
  }
  // Vendor 2 in a conference: the send video's alias goes to the peer on
  // connect and the empty list is not sent on disconnect.
  Connect(mt::emChanSendVideo, 0, 1, VidOffer({Vid(mt::emVH264, 106, mt::emMtHD720p1280x720, 30)}));
  OnService([] { CMtCall::Instance()->SetPeerVendorForTest(2); });
  Disconnect(mt::emChanSendVideo, 0, 1);
  EXPECT_EQ(0u, pa_->Count("Ev_Mtpa_NotifyPeerLocAlias_Cmd"));
  Connect(mt::emChanSendVideo, 0, 2, VidOffer({Vid(mt::emVH264, 106, mt::emMtHD720p1280x720, 30)}));
  auto alias = pa_->Named("Ev_Mtpa_NotifyPeerLocAlias_Cmd");
  ASSERT_EQ(1u, alias.size());
  const auto* list = alias[0].Body<mt::TRpMtLoc>(0);
  ASSERT_EQ(1, list->mt_loc_size());
  EXPECT_EQ("Chan0", list->mt_loc(0).stream_alias());
  EXPECT_EQ(mt::emChannelSend, list->mt_loc(0).direct());
  Disconnect(mt::emChanSendVideo, 0, 2);
  EXPECT_EQ(1u, pa_->Count("Ev_Mtpa_NotifyPeerLocAlias_Cmd"));
}

}  // namespace
}  // namespace chantest
