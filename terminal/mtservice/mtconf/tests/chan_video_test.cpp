// The video channels: the encoder's frame rate and configuration entry as
// tables, the connect and disconnect order per codec key, the decoder's
// loss strategy and delay by call, the encrypted payload, key-frame
// requests both ways, flow control and estimation on a connected channel,
// and the primary-video-off timer on the manual clock.
#include "chan_test_util.h"

namespace chantest {
namespace {

// Checks the video channels on two levels: the static rate and configuration functions are called
// directly with tables, while connected channels are driven by adapter notices, codec notices and
// API commands. The fixture's tests call StartVideo before their first Connect, which starts the
// channels and then gives the call its rates on the service. They then read the commands at the
// media and adapter doubles and the notices at the client. The doubles keep their records across
// the rows of a test, so loops compare against a position or count taken beforehand, or against a
// running total.
class ChanVideoTest : public ChanTest {
 public:
  void StartVideo(u16 up = 1024) {
    StartChans();
    OnService([up] {
      // The rates go into the call first, because SetSndTotalMaxBitrate takes no argument and has
      // to work from what is already there.
      CMtCall::Instance()->SetRates(up, up, up);
      CMtCall::Instance()->ChanMgr()->SetSndTotalMaxBitrate();
    });
  }
};

using V = std::vector<std::string>;

TEST(ChanVideoRateTest, FrameRatesFollowTheFormatAndTheCaps) {
  struct Row {
    const char* name;
    mt::EmVidFormat format;
    // For H.261 and H.263 this is an interval that divides 30, for H.264 and H.265 a rate in
    // frames per second.
    u32 frameRate;
    mt::EmMtResolution res;
    // 0 means no cap. The cap of the other resolution has no effect: 720p at 60 stays 60 although
    // the 1080p cap is 30.
    u32 cap720, cap1080;
    u32 want;
  };
  // Interval 2 gives 30 / 2 = 15. Interval 31 would give 0 and is lifted to 1, as is an H.264 rate
  // of 0, while interval 0 counts as the full 30 and is not divided by. The last row passes 281,
  // of which the low byte is 25.
  const Row rows[] = {
      {"H.263 interval 2 at CIF", mt::emVH263, 2, mt::emMtCIF, 0, 0, 15},
      {"H.263 interval 0", mt::emVH263, 0, mt::emMtCIF, 0, 0, 30},
      {"H.261 interval 31", mt::emVH261, 31, mt::emMtCIF, 0, 0, 1},
      {"H.264 1080p capped", mt::emVH264, 60, mt::emMtHD1080p1920x1080, 0, 30, 30},
      {"H.264 1080i capped", mt::emVH264, 60, mt::emMtHD1080i1920x1080, 0, 25, 25},
      {"H.264 720p without a cap", mt::emVH264, 60, mt::emMtHD720p1280x720, 0, 30, 60},
      {"H.265 720p capped", mt::emVH265, 60, mt::emMtHD720p1280x720, 50, 0, 50},
      {"H.264 rate 0", mt::emVH264, 0, mt::emMtCIF, 0, 0, 1},
      {"low byte only", mt::emVH264, 256 + 25, mt::emMtCIF, 0, 0, 25},
  };
  for (const Row& r : rows) {
    mt::TMTVideoEncoderParamCfg cfg;
    cfg.set_framerate_720p(r.cap720);
    cfg.set_framerate_1080p(r.cap1080);
    EXPECT_EQ(r.want, CMtVidChan::EncFrameRate(r.format, r.frameRate, r.res, cfg)) << r.name;
  }
}

TEST(ChanVideoRateTest, TheLastEntryOfTheIndexWinsElseTheFirst) {
  auto entry = [](u32 index, u32 keyint) {
    mt::TMTVideoEncoderParamCfg e;
    e.set_index(static_cast<mt::EmCodecComponentIndex>(index));
    e.set_h264_keyframe_interval(keyint);
    return e;
  };
  mt::TMTAllVideoEncoderParamCfg all;
  *all.add_param_array() = entry(1, 10);
  *all.add_param_array() = entry(0, 20);
  *all.add_param_array() = entry(0, 30);
  // Index 0 is in the array twice, with 20 and then 30, and the later one counts.
  EXPECT_EQ(30u, CMtVidChan::PickEncCfg(all, 0).h264_keyframe_interval());
  EXPECT_EQ(10u, CMtVidChan::PickEncCfg(all, 1).h264_keyframe_interval());
  // No entry has index 4, so the first in the array stands in. That is the 10 of index 1, not an
  // entry of index 0.
  EXPECT_EQ(10u, CMtVidChan::PickEncCfg(all, 4).h264_keyframe_interval());
  // An empty array gives a default entry, whose unset interval reads as 0.
  EXPECT_EQ(0u, CMtVidChan::PickEncCfg(mt::TMTAllVideoEncoderParamCfg(), 0).h264_keyframe_interval());
}

TEST_F(ChanVideoTest, EachCodecKeySeesTheConnectAndDisconnectOrder) {
  struct Row {
    const char* name;
    // type names the channel in the adapter's handle and comp the same channel in the codec's key;
    // the two must agree, or the row would read another key's commands.
    u32 type;
    s32 comp;
    mt::TMtAVChanParam offer;
    V connect, disconnect;
  };
  // Address, parameters, payload, key and crypto come before ChanStart, and a send channel gets
  // its bitrate after it. On disconnect ChanStop is first, and SetEncryptKey follows even where no
  // key was offered. SetSrtpCrypto appears just in the row with SRTP, once on each side.
  const Row rows[] = {
      {"send H.264", mt::emChanSendVideo, mt::emVidMainEncoder,
       VidOffer({Vid(mt::emVH264, 106, mt::emMtHD720p1280x720, 30)}),
       {"SetChanSndAddr", "IsNatTraversal", "SetVidEncParam", "SetDynamicPayload", "ChanStart", "SetBitrate"},
       {"ChanStop", "SetEncryptKey"}},
      {"send with SRTP", mt::emChanSendVideo, mt::emVidMainEncoder,
       VidOffer({Vid(mt::emVH264, 106, mt::emMtHD720p1280x720, 30)}, 1),
       {"SetChanSndAddr", "IsNatTraversal", "SetVidEncParam", "SetSrtpCrypto", "SetDynamicPayload", "ChanStart",
        "SetBitrate"},
       {"ChanStop", "SetEncryptKey", "SetSrtpCrypto"}},
      {"receive H.261 with a key", mt::emChanRecvVideo, mt::emVidMainDecoder,
       VidOffer({Vid(mt::emVH261, 31, mt::emMtCIF, 1, 768, "k2")}),
       {"SetChanRcvAddr", "IsNatTraversal", "SetVidDecLostPackStrategy", "SetMaxDelay", "SetRecvDynamicPayload",
        "SetEncryptKey", "ChanStart"},
       {"ChanStop", "SetEncryptKey"}},
  };
  StartVideo();
  // The receive row expects a SetMaxDelay command, which a call in the plain connected state does
  // not send.
  OnService([] { CMtCall::Instance()->SetStateForTest(mt::emCallP2P); });
  for (const Row& r : rows) {
    // Both send rows use the same codec key, so the second has to start reading where the first
    // one ended.
    const size_t from = CodecNum(r.comp, 0);
    Connect(r.type, 0, 50, r.offer);
    EXPECT_EQ(r.connect, Codec(r.comp, 0, from)) << r.name;
    const size_t fromStop = CodecNum(r.comp, 0);
    // Channel 50 serves all the rows, so it is closed before the next row connects it again.
    Disconnect(r.type, 0, 50);
    EXPECT_EQ(r.disconnect, Codec(r.comp, 0, fromStop)) << r.name;
  }
  // The send channel's rate is its share, capped by its negotiated maximum.
  auto rates = mp_->Named("Ev_MT_CodecSetBitrate_Cmd");
  ASSERT_FALSE(rates.empty());
  // The call has 1024 from StartVideo and Vid offers 768 by default, so the lower 768 is sent.
  EXPECT_EQ(768u, rates.back().Body<mt::TU16>(2)->value());
  // H.261 with a key ends its receive list with the encrypted form.
  const auto* list = LastMp("Ev_MT_CodecSetRecvDynamicPayload_Cmd").Body<mt::TRpDynamicPayload>(2);
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(2, list->payload_list_size());
  // The entry maps the payload type on the wire, 118, to the real type behind it, the 31 of H.261.
  EXPECT_EQ(118u, list->payload_list(1).mtkeyrmtactivept());
  EXPECT_EQ(31u, list->payload_list(1).mtkeyrealpt());
}

TEST_F(ChanVideoTest, TheEncoderGetsTheNegotiatedFormatAndTheConfiguration) {
  StartVideo();
  mt::TMTAllVideoEncoderParamCfg all;
  // The index stays unset. As the sole entry it is picked either as a match or as the first of the
  // array.
  mt::TMTVideoEncoderParamCfg* e = all.add_param_array();
  e->set_h264_keyframe_interval(3000);
  e->set_h264_qual_max_value(45);
  e->set_h264_qual_min_value(20);
  e->set_framerate_1080p(30);
  // Written before Connect, since connecting is what sends the parameters to the encoder.
  Write("emMt_Cfg_PriVidEncParam", all);
  Connect(mt::emChanSendVideo, 0, 1, VidOffer({Vid(mt::emVH264, 106, mt::emMtHD1080p1920x1080, 60, 2048)}));
  const auto* p = LastMp("Ev_MT_CodecSetVidEncParam_Cmd").Body<mt::TVidEncParam>(2);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(mt::emVH264, p->vid_format());
  EXPECT_EQ(1920u, p->width());
  EXPECT_EQ(1080u, p->height());
  // 60 was negotiated, and the configured 1080p cap brings it down to 30.
  EXPECT_EQ(30u, p->frame_rate());
  // This command carries the negotiated maximum of 2048, although the call's send rate from
  // StartVideo is 1024.
  EXPECT_EQ(2048u, p->bitrate());
  EXPECT_EQ(3000u, p->max_key_frame_interval());
  EXPECT_EQ(45u, p->max_quant());
  EXPECT_EQ(20u, p->min_quant());
}

TEST_F(ChanVideoTest, TheDecoderStrategyAndDelayFollowTheCall) {
  struct Row {
    const char* name;
    mt::EmConfProtocol protocol;
    u32 state;
    bool pli;
    bool wantFb;
    u32 wantDelay;  // 0: no delay command
  };
  // Feedback needs both SIP and PLI: H.323 with PLI and SIP without it expect false. The delay
  // depends on the state alone, 1200 point to point, 550 in a conference and none when merely
  // connected.
  const Row rows[] = {
      {"SIP point to point with PLI", mt::emsip, mt::emCallP2P, true, true, 1200},
      {"SIP conference", mt::emsip, mt::emCallMCC, true, true, 550},
      {"H.323 with PLI", mt::em323, mt::emCallP2P, true, false, 1200},
      {"SIP without feedback", mt::emsip, mt::emCallP2P, false, false, 1200},
      {"connected state", mt::emsip, mt::emCallConnected, true, true, 0},
  };
  StartVideo();
  mt::TMTAllVideoDecoderParamCfg dec;
  dec.add_param_array()->set_type(static_cast<mt::EmLostPackStrategy>(1));
  Write("emMt_Cfg_VideoDecParam", dec);
  for (const Row& r : rows) {
    // Protocol and state are set before Connect, because the strategy and the delay are sent while
    // the channel connects.
    OnService([&r] {
      CMtCall::Instance()->SetProtocol(r.protocol);
      CMtCall::Instance()->SetStateForTest(r.state);
    });
    // Earlier rows leave delay commands behind, so that a row sends none can be seen from an
    // unchanged count but not from the last message.
    const size_t delays = mp_->Count("Ev_MT_CodecSetMaxDelay_Cmd");
    mt::TVidChanParam v = Vid(mt::emVH264, 106, mt::emMtHD720p1280x720, 30);
    v.set_is_rtcp_fbpli(r.pli);
    Connect(mt::emChanRecvVideo, 0, 8, VidOffer({v}));
    const Got g = LastMp("Ev_MT_CodecSetVidDecLostPackStrategy_Cmd");
    ASSERT_NE(nullptr, g.Body<mt::TBOOL32>(3)) << r.name;
    // The strategy is the configured 1 in every row; protocol and state change the feedback flag
    // and the delay, not this value.
    EXPECT_EQ(1u, g.Body<mt::TU32>(2)->value()) << r.name;
    EXPECT_EQ(r.wantFb, g.Body<mt::TBOOL32>(3)->value()) << r.name;
    if (r.wantDelay == 0) {
      EXPECT_EQ(delays, mp_->Count("Ev_MT_CodecSetMaxDelay_Cmd")) << r.name;
    } else {
      const Got d = LastMp("Ev_MT_CodecSetMaxDelay_Cmd");
      EXPECT_EQ(4u, d.Body<mt::TU8>(2)->value()) << r.name;
      EXPECT_EQ(r.wantDelay, d.Body<mt::TU32>(3)->value()) << r.name;
      EXPECT_EQ(0u, d.Body<mt::TU32>(4)->value()) << r.name;
    }
    Disconnect(mt::emChanRecvVideo, 0, 8);
  }
}

TEST_F(ChanVideoTest, KeyFrameRequestsGoOnlyTheRightWay) {
  StartVideo();
  Connect(mt::emChanSendVideo, 0, 1, VidOffer({Vid(mt::emVH264, 106, mt::emMtHD720p1280x720, 30)}));
  Connect(mt::emChanRecvVideo, 0, 2, VidOffer({Vid(mt::emVH264, 106, mt::emMtHD720p1280x720, 30)}));
  srvtest::LogLines logs;
  // The peer asks: the send channel's encoder makes one; a receive channel refuses.
  mt::TMtConfHandle snd = Handle(mt::emChanSendVideo, 0, 1);
  mt::TMtConfHandle rcv = Handle(mt::emChanRecvVideo, 0, 2);
  FromPa("Ev_Mtpa_IFrame_Request_Ntf", {&snd});
  FromPa("Ev_Mtpa_IFrame_Request_Ntf", {&rcv});
  // Counted after both requests, so the one update belongs to the send channel and the receive
  // channel added none.
  EXPECT_EQ(1u, mp_->Count("Ev_MT_CodecFastUpdate_Cmd"));
  // Starting one before the end picks the newest command of the encoder's key.
  EXPECT_EQ(V{"FastUpdate"}, Codec(mt::emVidMainEncoder, 0, CodecNum(mt::emVidMainEncoder, 0) - 1));
  EXPECT_TRUE(logs.Has("[CMtChan::OnPeerIFrameRequest] error"));
  // The decoder asks: the peer is asked, whatever index the codec names.
  struct Row {
    s32 comp, idx;
    size_t want;
  };
  // want is the running total and not the number per row. The two main decoder rows add one each;
  // the encoder and the second stream's decoder leave it at 2.
  const Row rows[] = {{mt::emVidMainDecoder, 0, 1}, {mt::emVidMainDecoder, 3, 2}, {mt::emVidMainEncoder, 0, 2},
                      {mt::emVidAssDecoder, 0, 2}};
  for (const Row& r : rows) {
    mt::TS32 c, i;
    c.set_value(r.comp);
    i.set_value(r.idx);
    ASSERT_EQ(0u, mp_->PostNew("Ev_MT_CodecNeedKeyFrame_Ntf", {&c, &i}));
    Settle();
    EXPECT_EQ(r.want, pa_->Count("Ev_Mtpa_IFrame_Request_Cmd")) << r.comp << "," << r.idx;
  }
  // The last request came from the row with codec index 3, yet it names channel 2, the receive
  // channel connected above.
  EXPECT_EQ(2u, pa_->Named("Ev_Mtpa_IFrame_Request_Cmd").back().Body<mt::TMtConfHandle>(0)->chan());
}

TEST_F(ChanVideoTest, FlowControlAndEstimationMoveTheSendRate) {
  StartVideo();
  // The trailing 0 replaces Vid's default maximum of 768, which would otherwise cap the rates
  // below.
  Connect(mt::emChanSendVideo, 0, 1, VidOffer({Vid(mt::emVH264, 106, mt::emMtHD720p1280x720, 30, 0)}));
  auto rate = [this] { return LastMp("Ev_MT_CodecSetBitrate_Cmd").Body<mt::TU16>(2)->value(); };
  // No negotiated maximum: the whole video part.
  EXPECT_EQ(1024u, rate());
  struct Step {
    const char* name;
    bool flow;  // else an estimation answer
    u32 value;
    u32 want;
  };
  // The steps build on each other. The peer's 500 stays in force, so an estimate of 900 ends at
  // 500, and an estimate of 40 is lifted to 64. The floor does not apply to the peer's 0, which
  // stops the sending.
  const Step steps[] = {
      {"peer limit", true, 500, 500},  {"estimate down", false, 300, 300}, {"estimate floor", false, 40, 64},
      {"estimate up to the peer", false, 900, 500}, {"peer stops", true, 0, 0},
  };
  mt::TMtConfHandle h = Handle(mt::emChanSendVideo, 0, 1);
  for (const Step& s : steps) {
    if (s.flow) {
      mt::TU16 t;
      t.set_value(s.value);
      FromPa("Ev_Mtpa_FlowControl_Ntf", {&h, &t});
    } else {
      mt::TCodecBweStatus st;
      mt::TVidBweStatus* v = st.add_main_vid_enc_status();
      mt::TMtBweReceiver* r = v->add_receiver();
      r->set_is_enable(true);
      r->set_qwid(7);
      r->set_bitrate(s.value);
      ASSERT_EQ(0u, mp_->PostNew("Ev_MT_CodecBweStatus_Ntf", {&st}));
      Settle();
    }
    // Neighbouring steps want different rates, so a step that sent no command would leave the old
    // value here and fail.
    EXPECT_EQ(s.want, rate()) << s.name;
  }
  // Each answer armed the next poll.
  const size_t polls = mp_->Count("Ev_MT_CodecGetBweStatus_Cmd");
  // Three estimation answers came in, yet one poll follows within 5.1 seconds, so the armed polls
  // don't add up.
  Advance(5100);
  EXPECT_EQ(polls + 1, mp_->Count("Ev_MT_CodecGetBweStatus_Cmd"));
}

TEST_F(ChanVideoTest, PrimaryVideoOffFollowsBothMainChannelsGoingIdle) {
  StartVideo();
  OnService([] { CMtCall::Instance()->SetStateForTest(mt::emCallP2P); });
  Connect(mt::emChanSendVideo, 0, 1, VidOffer({Vid(mt::emVH264, 106, mt::emMtHD720p1280x720, 30)}));
  Connect(mt::emChanRecvVideo, 0, 2, VidOffer({Vid(mt::emVH264, 106, mt::emMtHD720p1280x720, 30)}));
  // The adapter's notice counts only while both are idle.
  FromPa("Ev_Mtpa_PrimoVideoOff_Ntf");
  EXPECT_EQ(0u, client().Count("Ev_MT_BLL_Conf_PrimoVideoOff_Ntf"));
  // Closing the send channel alone is not enough; the wait starts when the receive channel is idle
  // too.
  Disconnect(mt::emChanSendVideo, 0, 1);
  Disconnect(mt::emChanRecvVideo, 0, 2);
  Advance(1900);
  EXPECT_EQ(0u, client().Count("Ev_MT_BLL_Conf_PrimoVideoOff_Ntf"));
  // The notice falls between 1900 and 2100 ms after both went idle.
  Advance(200);
  EXPECT_EQ(1u, client().Count("Ev_MT_BLL_Conf_PrimoVideoOff_Ntf"));
  // With both channels idle the adapter's notice is passed on at once, without the timer.
  FromPa("Ev_Mtpa_PrimoVideoOff_Ntf");
  auto v = client().Named("Ev_MT_BLL_Conf_PrimoVideoOff_Ntf");
  ASSERT_EQ(2u, v.size());
  // The body is the rate StartVideo set, not one of the 768 the channels negotiated.
  EXPECT_EQ(1024u, v.back().Body<mt::TU16>(0)->value());
  // Once the user turned the video off, neither path reports.
  ApiBodies("Ev_MT_BLL_Conf_MainVideoOff_Cmd", {Val<mt::TBOOL32>(true)});
  // Connecting and closing the send channel makes both idle anew, which earlier in this test led
  // to a notice after two seconds.
  Connect(mt::emChanSendVideo, 0, 1, VidOffer({Vid(mt::emVH264, 106, mt::emMtHD720p1280x720, 30)}));
  Disconnect(mt::emChanSendVideo, 0, 1);
  FromPa("Ev_Mtpa_PrimoVideoOff_Ntf");
  Advance(2100);
  // Still the two from before, with the adapter's notice sent and the timer's two seconds passed.
  EXPECT_EQ(2u, client().Count("Ev_MT_BLL_Conf_PrimoVideoOff_Ntf"));
}

}  // namespace
}  // namespace chantest
