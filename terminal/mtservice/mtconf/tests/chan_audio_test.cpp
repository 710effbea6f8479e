// The audio channels against the media double: what each codec key receives
// on connect and disconnect, the payload lists, the proxy's addresses, the
// peer's flow control, SRTP without a suite, and the published record.
#include "chan_test_util.h"

namespace chantest {
namespace {

class ChanAudioTest : public ChanTest {};

using V = std::vector<std::string>;

// The rows share one set of started channels and run in table order, so each row has to end with
// its channel idle again. A channel left connected would ignore the connect of a later row on the
// same type, and that row would then see no codec messages.
TEST_F(ChanAudioTest, EachCodecKeySeesTheConnectAndDisconnectOrder) {
  struct Row {
    const char* name;
    u32 type;
    s32 comp;
    mt::TMtAVChanParam offer;
    V connect, disconnect;
  };
  // The order inside each list is part of the expectation. Addresses come first, codec parameters
  // next, then SRTP and payload settings, and ChanStart closes the connect. A key adds
  // SetEncryptKey just before ChanStart and once more after ChanStop. In the row "send with SRTP"
  // the offer carries the key k1 as well, yet SetSrtpCrypto appears and SetEncryptKey does not, so
  // SRTP takes the place of the plain key.
  const Row rows[] = {
      {"send G.711A", mt::emChanSendAudio, mt::emAudMainEncoder, AudOffer({Aud(mt::emAG711a, 8)}),
       {"SetChanSndAddr", "IsNatTraversal", "SetAudEncParam", "SetDynamicPayload", "ChanStart"},
       {"ChanStop"}},
      {"send G.722.1 with a key", mt::emChanSendAudio, mt::emAudMainEncoder,
       AudOffer({Aud(mt::emAG7221, 121, "k1")}),
       {"SetChanSndAddr", "IsNatTraversal", "SetReverseG7221", "SetAudEncParam", "SetDynamicPayload",
        "SetEncryptKey", "ChanStart"},
       {"ChanStop", "SetEncryptKey"}},
      {"send with SRTP", mt::emChanSendAudio, mt::emAudMainEncoder, AudOffer({Aud(mt::emAG722, 9, "k1")}, 1),
       {"SetChanSndAddr", "IsNatTraversal", "SetAudEncParam", "SetSrtpCrypto", "SetDynamicPayload", "ChanStart"},
       {"ChanStop", "SetSrtpCrypto"}},
      {"receive AAC-LD with SRTP", mt::emChanRecvAudio, mt::emAudMainDecoder,
       AudOffer({Aud(mt::emAMpegAACLD, 102)}, 2),
       {"SetChanRcvAddr", "IsNatTraversal", "SetAudDecParam", "SetSrtpCrypto", "SetRecvDynamicPayload",
        "ChanStart"},
       {"ChanStop", "SetSrtpCrypto"}},
      {"receive G.711U with a key", mt::emChanRecvAudio, mt::emAudMainDecoder,
       AudOffer({Aud(mt::emAG711u, 0, "k1")}),
       {"SetChanRcvAddr", "IsNatTraversal", "SetAudDecParam", "SetRecvDynamicPayload", "SetEncryptKey",
        "ChanStart"},
       {"ChanStop", "SetEncryptKey"}},
      {"send dual-stream audio", mt::emChanSendAssAudio, mt::emAudAssEncoder, AudOffer({Aud(mt::emAG711u, 0)}),
       {"SetChanSndAddr", "IsNatTraversal", "SetAudEncParam", "SetDynamicPayload", "ChanStart"},
       {"ChanStop"}},
      {"receive dual-stream audio", mt::emChanRecvAssAudio, mt::emAudAssDecoder, AudOffer({Aud(mt::emAG711u, 0)}),
       {"SetChanRcvAddr", "IsNatTraversal", "SetAudDecParam", "SetRecvDynamicPayload", "ChanStart"},
       {"ChanStop"}},
  };
  StartChans();
  for (const Row& r : rows) {
    // The number of messages already seen by this codec marks where the row begins. Codec() is
    // later given this mark, so messages from earlier rows on the same encoder or decoder stay out
    // of the comparison.
    const size_t from = CodecNum(r.comp, 0);
    const size_t fromDec = CodecNum(mt::emAudMainDecoder, 0);
    Connect(r.type, 0, 40, r.offer);
    EXPECT_EQ(r.connect, Codec(r.comp, 0, from)) << r.name;
    EXPECT_TRUE(OnChan(r.type, 0, [](CMtChan* c) { return c->IsConnected(); })) << r.name;
    // A second connect while connected changes nothing.
    const size_t afterConnect = CodecNum(r.comp, 0);
    // The repeated connect carries another handle, 41, while the disconnect below still uses 40
    // and is obeyed. The channel therefore keeps serving the connection it was first given.
    Connect(r.type, 0, 41, r.offer);
    EXPECT_EQ(afterConnect, CodecNum(r.comp, 0)) << r.name;

    const size_t fromStop = CodecNum(r.comp, 0);
    // The main decoder needs a mark of its own, because for most rows r.comp is a different codec
    // and its count says nothing about the decoder's messages.
    const size_t fromDecStop = CodecNum(mt::emAudMainDecoder, 0);
    Disconnect(r.type, 0, 40);
    EXPECT_EQ(r.disconnect, Codec(r.comp, 0, fromStop)) << r.name;
    // Every send channel stops the main audio decoder 0 as well.
    const V decoder = Codec(mt::emAudMainDecoder, 0, fromDecStop);
    // Send types are even and receive types odd, as with send audio 0 and receive audio 1. Odd
    // types are left out of this check because the main receive channel puts its own ChanStop on
    // the same decoder, so the list would not be a lone StopAudDec.
    if (r.type % 2 == 0) {
      EXPECT_EQ(V{"StopAudDec"}, decoder) << r.name;
    }
    EXPECT_FALSE(OnChan(r.type, 0, [](CMtChan* c) { return c->IsConnected(); })) << r.name;
    // An idle channel's disconnect sends nothing.
    const size_t idle = CodecNum(r.comp, 0);
    Disconnect(r.type, 0, 40);
    EXPECT_EQ(idle, CodecNum(r.comp, 0)) << r.name;
    (void)fromDec;
  }
}

// The AAC settings of the offer must arrive unchanged in the encoder's parameter block: two
// channels, sample rate value 3 and bitrate 128. SetReverseG7221 belongs to G.722.1, so its count
// has to stay at zero here.
TEST_F(ChanAudioTest, AacCarriesItsChannelsRateAndBitrateToTheEncoder) {
  StartChans();
  mt::TAudChanParam a = Aud(mt::emAMpegAACLD, 102);
  a.set_aac_chnl_num(mt::emCnNum2);
  a.set_aac_samp_frq(static_cast<mt::EmAacSampFreq>(3));
  a.set_aac_bitrate(128);
  Connect(mt::emChanSendAudio, 0, 1, AudOffer({a}));
  const auto* p = LastMp("Ev_MT_CodecSetAudEncParam_Cmd").Body<mt::TAudEncDecParam>(2);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(mt::emAMpegAACLD, p->aud_format());
  EXPECT_EQ(mt::emCnNum2, p->aac_channel_num());
  EXPECT_EQ(3, p->aac_sample_rate());
  EXPECT_EQ(128u, p->aac_rate());
  EXPECT_EQ(0u, mp_->Count("Ev_MT_CodecSetReverseG7221_Cmd"));
  // The payload pair: the offered type and the format's static one.
  const auto* pt = LastMp("Ev_MT_CodecSetDynamicPayload_Cmd").Body<mt::TDynamicPayload>(2);
  ASSERT_NE(nullptr, pt);
  // The payload type is the offered 102, which shows that the number is taken from the offer and
  // not from a fixed value for the format.
  EXPECT_EQ(102u, pt->mtkeyrmtactivept());
}

TEST_F(ChanAudioTest, ReceivePayloadsListTheOfferAndTheEncryptedForm) {
  struct Row {
    const char* name;
    // Passed on to AudOffer: -1 gives an offer whose key reaches the codec through SetEncryptKey,
    // and 1 gives an SRTP offer for which the codec is told AES_CM_128.
    int srtp;
    std::vector<std::pair<u32, u32>> want;
    bool key;
  };
  // Each pair is the payload type on the wire followed by the real one. The offer holds G.711U as
  // 0 with a key and G.722 as 9 without one. With a plain key the list gains {111, 0}, the
  // encrypted form of payload 0, while 9 gains nothing. Under SRTP the same offer lists just the
  // two offered types.
  const Row rows[] = {
      {"plain key", -1, {{0, 0}, {9, 9}, {111, 0}}, true},
      {"SRTP", 1, {{0, 0}, {9, 9}}, false},
  };
  StartChans();
  for (const Row& r : rows) {
    const size_t from = CodecNum(mt::emAudMainDecoder, 0);
    Connect(mt::emChanRecvAudio, 0, 3, AudOffer({Aud(mt::emAG711u, 0, "k1"), Aud(mt::emAG722, 9)}, r.srtp));
    const auto* list = LastMp("Ev_MT_CodecSetRecvDynamicPayload_Cmd").Body<mt::TRpDynamicPayload>(2);
    ASSERT_NE(nullptr, list) << r.name;
    std::vector<std::pair<u32, u32>> got;
    for (const auto& p : list->payload_list()) got.emplace_back(p.mtkeyrmtactivept(), p.mtkeyrealpt());
    EXPECT_EQ(r.want, got) << r.name;
    const V seen = Codec(mt::emAudMainDecoder, 0, from);
    // The search result is compared with the flag, so the SRTP row also fails if a SetEncryptKey
    // turns up where none is expected.
    EXPECT_EQ(r.key, std::find(seen.begin(), seen.end(), "SetEncryptKey") != seen.end()) << r.name;
    if (r.srtp > 0) {
      const auto* crypto = LastMp("Ev_MT_CodecSetSrtpCrypto_Cmd").Body<mt::TSrtpCrypto>(2);
      ASSERT_NE(nullptr, crypto);
      EXPECT_EQ(mt::emSrtpCryptoAES_CM_128, crypto->srtp_crypto_type());
    }
    // Without this the next row's connect would be ignored as a repeat, and LastMp would still
    // return this row's payload list.
    Disconnect(mt::emChanRecvAudio, 0, 3);
  }
}

TEST_F(ChanAudioTest, TheProxyRelaysOnLoopback) {
  struct Row {
    bool proxy;
    u32 local, peer;
  };
  const Row rows[] = {{true, MT_CHAN_LOOPBACK_IP, MT_CHAN_LOOPBACK_IP}, {false, 0, Ip("10.0.0.9")}};
  StartChans();
  for (const Row& r : rows) {
    mt::TMtH323PxyCfg p;
    p.set_is_enable(r.proxy);
    // The setting must be written before the connect, because the addresses sent to the codec are
    // settled while the channel is being connected.
    Write("emMt_Cfg_H323Pxy", p);
    Connect(mt::emChanSendAudio, 0, 5, AudOffer({Aud(mt::emAG711a, 8)}));
    const Got g = LastMp("Ev_MT_CodecSetChanSndAddr_Cmd");
    ASSERT_NE(nullptr, g.Body<mt::TNetAddr>(4)) << r.proxy;
    // Bodies 2 and 3 are the local RTP and RTCP addresses and body 4 is the peer's RTP address.
    // The proxy replaces the IP alone: the local port is 5000 in both rows.
    EXPECT_EQ(r.local, g.Body<mt::TNetAddr>(2)->ip()) << r.proxy;
    EXPECT_EQ(5000u, g.Body<mt::TNetAddr>(2)->port());
    EXPECT_EQ(r.local, g.Body<mt::TNetAddr>(3)->ip()) << r.proxy;
    EXPECT_EQ(r.peer, g.Body<mt::TNetAddr>(4)->ip()) << r.proxy;
    // The channel's own record must hold the same peer address that the codec was given, not the
    // one that came in with the offer.
    EXPECT_EQ(r.peer, OnChan(mt::emChanSendAudio, 0, [](CMtChan* c) { return c->GetChanAddr().peer_rtp().ip(); }));
    Disconnect(mt::emChanSendAudio, 0, 5);
  }
}

TEST_F(ChanAudioTest, PeerFlowControlSetsTheNominalAudioRate) {
  struct Row {
    const char* name;
    u32 type;
    u32 request;
    int codec;  // -1: nothing sent
    // The peer's request is kept as it came, with no clamping: 65535 is stored as 65535 although
    // the codec gets 64. The receive channel ignores the request and keeps 8192.
    u32 peer;
  };
  // G.711A runs at its nominal 64, so a request of 500 and one of 65535 both give 64. A request of
  // 0 is no rate but a stop, and is passed on as 0.
  const Row rows[] = {
      {"G.711A at 500", mt::emChanSendAudio, 500, 64, 500},
      {"stop", mt::emChanSendAudio, 0, 0, 0},
      {"full scale", mt::emChanSendAudio, 65535, 64, 65535},
      {"receive channel", mt::emChanRecvAudio, 500, -1, 8192},
  };
  StartChans();
  for (const Row& r : rows) {
    Connect(r.type, 0, 9, AudOffer({Aud(mt::emAG711a, 8)}));
    const s32 comp = r.type == mt::emChanSendAudio ? mt::emAudMainEncoder : mt::emAudMainDecoder;
    const size_t from = CodecNum(comp, 0);
    const size_t echoes = pa_->Count("Ev_Mtpa_FlowControlIndition_Cmd");
    mt::TMtConfHandle h = Handle(r.type, 0, 9);
    mt::TU16 rate;
    rate.set_value(r.request);
    FromPa("Ev_Mtpa_FlowControl_Ntf", {&h, &rate});
    if (r.codec < 0) {
      EXPECT_EQ(V{}, Codec(comp, 0, from)) << r.name;
      EXPECT_EQ(echoes, pa_->Count("Ev_Mtpa_FlowControlIndition_Cmd")) << r.name;
    } else {
      EXPECT_EQ(V{"SetBitrate"}, Codec(comp, 0, from)) << r.name;
      EXPECT_EQ(static_cast<u32>(r.codec), LastMp("Ev_MT_CodecSetBitrate_Cmd").Body<mt::TU16>(2)->value()) << r.name;
      auto echo = pa_->Named("Ev_Mtpa_FlowControlIndition_Cmd");
      ASSERT_EQ(echoes + 1, echo.size()) << r.name;
      // The answer to the peer carries the rate the codec was given, not the rate requested: for a
      // request of 500 it says 64. It must also name the channel by its handle, 9.
      EXPECT_EQ(static_cast<u32>(r.codec), echo.back().Body<mt::TU16>(1)->value()) << r.name;
      EXPECT_EQ(9u, echo.back().Body<mt::TMtConfHandle>(0)->chan());
    }
    EXPECT_EQ(r.peer, OnChan(r.type, 0, [](CMtChan* c) { return static_cast<u32>(c->GetPeerBitrate()); })) << r.name;
    Disconnect(r.type, 0, 9);
  }
  EXPECT_EQ(std::vector<std::string>{}, pa_->BadHops());
}

TEST_F(ChanAudioTest, SrtpWithoutASuiteStartsNothingAndReportsNoEncryption) {
  StartChans();
  srvtest::LogLines logs;
  // The final 0 turns SRTP on without naming a suite. The connect must then give up before
  // ChanStart, leave the channel unconnected and tell the client that the call is not encrypted,
  // instead of sending in the clear.
  Connect(mt::emChanSendAudio, 0, 2, AudOffer({Aud(mt::emAG711a, 8)}, 0));
  const V seen = Codec(mt::emAudMainEncoder, 0);
  EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), "SetSrtpCrypto"));
  EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), "ChanStart"));
  EXPECT_FALSE(OnChan(mt::emChanSendAudio, 0, [](CMtChan* c) { return c->IsConnected(); }));
  auto enc = client().Named("Ev_MT_BLL_Conf_CallEncrypt_Ntf");
  ASSERT_FALSE(enc.empty());
  // The latest notification counts, since the client may have been sent more than one by now.
  EXPECT_FALSE(enc.back().Body<mt::TBOOL32>(0)->value());
  EXPECT_TRUE(logs.Has("srtp on without crypto")) << logs.All();
}

TEST_F(ChanAudioTest, RecordsArePublishedWithoutTheKeyAndKeysStayOutOfTheLog) {
  StartChans();
  // Capturing starts before the connect, so the search for the key below covers the lines logged
  // while connecting as well as those of the dump.
  srvtest::LogLines logs;
  Connect(mt::emChanRecvAudio, 0, 6, AudOffer({Aud(mt::emAG722, 9, "SECRETKEY77")}));
  OnService([] { CMtCall::Instance()->ShowChanMgr(); });
  mt::TMutiChanDsInfo t;
  ASSERT_EQ(0u, mtDscGetData("emMt_Rt_ChanInfo", &t));
  ASSERT_EQ(10, t.chan_info_size());
  // The published table is indexed by channel type and then by channel index. Its record shows the
  // format, state and addresses, but the key field must be unset, not merely empty.
  const mt::TOneChanDSInfo& one = t.chan_info(mt::emChanRecvAudio).one_chan_info(0);
  EXPECT_EQ(mt::emChanConnected, one.chan_state());
  EXPECT_EQ(mt::emAG722, one.aud_format());
  EXPECT_EQ(6000u, one.chan_addr().peer_rtp().port());
  EXPECT_FALSE(one.has_encry_key());
  // The dump printed the parameters, without the key.
  EXPECT_TRUE(logs.Has("AudChanParam:"));
  EXPECT_FALSE(logs.Has("SECRETKEY77")) << logs.All();
  // The codec got it.
  EXPECT_EQ("SECRETKEY77", LastMp("Ev_MT_CodecSetEncryptKey_Cmd").Body<mt::TEncryptKey>(2)->key());
  Disconnect(mt::emChanRecvAudio, 0, 6);
  ASSERT_EQ(0u, mtDscGetData("emMt_Rt_ChanInfo", &t));
  // The disconnect has to publish the table again; otherwise readers would go on seeing the
  // channel as connected.
  EXPECT_EQ(mt::emChanIdle, t.chan_info(mt::emChanRecvAudio).one_chan_info(0).chan_state());
}

}  // namespace
}  // namespace chantest
