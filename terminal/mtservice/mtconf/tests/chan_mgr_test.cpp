// The channel manager: counts from the call's table, routing by channel key
// with outside keys refused, the audio part of the send budget, the
// estimation poll on the manual clock and the release.
#include "chan_test_util.h"

namespace chantest {
namespace {

class ChanMgrTest : public ChanTest {};

using V = std::vector<std::string>;

TEST_F(ChanMgrTest, CountsAreClampedToTheTable) {
  // A count of 9 is cut to the 5 channels a type can have, so index 4 is the last valid one. Types
  // 13 and 0xFFFFFFFF lie outside the table and must be skipped, not used as an index.
  StartChans({{mt::emChanSendAudio, 9}, {mt::emChanRecvAudio, 1}, {13, 4}, {0xFFFFFFFF, 2}});
  OnService([this] {
    EXPECT_EQ(5u, Mgr()->GetChanNum(mt::emChanSendAudio));
    EXPECT_NE(nullptr, Mgr()->GetChan(mt::emChanSendAudio, 4));
    EXPECT_EQ(nullptr, Mgr()->GetChan(mt::emChanSendAudio, 5));
    EXPECT_EQ(nullptr, Mgr()->GetChan(mt::emChanRecvAudio, 1));
    EXPECT_EQ(0u, Mgr()->GetChanNum(13));
    EXPECT_EQ(nullptr, Mgr()->GetChan(13, 0));
    EXPECT_EQ(nullptr, Mgr()->GetChan(0xFFFFFFFF, 0xFFFFFFFF));
    // The last channel has its key.
    EXPECT_EQ(0x00040000u, Mgr()->GetChan(mt::emChanSendAudio, 4)->GetConfHandler().app_chan());
  });
  Connect(mt::emChanSendAudio, 4, 1, AudOffer({Aud(mt::emAG711a, 8)}));
  EXPECT_EQ("ChanStart", Codec(mt::emAudMainEncoder, 4).back());
}

TEST_F(ChanMgrTest, WithoutCountsNoChannelExists) {
  StartChans({{mt::emChanSendAudio, 0}});
  OnService([this] {
    for (u32 t = 0; t < 12; t++)
      for (u32 i = 0; i < 5; i++) EXPECT_EQ(nullptr, Mgr()->GetChan(t, i)) << t << "," << i;
  });
  // A connect for a channel that was never created must be dropped without reaching the encoder.
  Connect(mt::emChanSendAudio, 0, 1, AudOffer({Aud(mt::emAG711a, 8)}));
  EXPECT_EQ(V{}, Codec(mt::emAudMainEncoder, 0));
}

TEST_F(ChanMgrTest, RoutingTakesOnlyKeysOfExistingChannels) {
  StartChans();
  Connect(mt::emChanSendAudio, 0, 7, AudOffer({Aud(mt::emAG711a, 8)}));
  struct Row {
    const char* name;
    bool hasAppChan;
    u32 appChan, chan;
    bool reaches;
  };
  // A key must name an existing channel and the handle must match its connection. 5u << 16 is
  // index 5 of send audio, one past the last. App channel 0 with handle 8 names the right channel,
  // but that one is connected with 7. App channel 1 is receive audio, which is idle.
  const Row rows[] = {
      {"no app_chan", false, 0, 7, false},         {"type 12", true, 12, 7, false},
      {"index 5", true, 5u << 16, 7, false},       {"all ones", true, 0xFFFFFFFF, 7, false},
      {"other handle", true, 0, 8, false},         {"receive audio, idle, wrong type", true, 1, 7, false},
      {"send audio", true, 0, 7, true},
  };
  srvtest::LogLines logs;
  u32 rate = 100;
  for (const Row& r : rows) {
    const size_t from = CodecNum(mt::emAudMainEncoder, 0);
    mt::TMtConfHandle h;
    h.set_chan(r.chan);
    if (r.hasAppChan) h.set_app_chan(r.appChan);
    mt::TU16 t;
    // Each row asks for a rate not used before, so the lack of a SetBitrate cannot come from a
    // repeated value.
    t.set_value(rate++);
    FromPa("Ev_Mtpa_FlowControl_Ntf", {&h, &t});
    EXPECT_EQ(r.reaches ? V{"SetBitrate"} : V{}, Codec(mt::emAudMainEncoder, 0, from)) << r.name;
  }
  EXPECT_TRUE(logs.Has("!ptHandler->has_app_chan()"));
  EXPECT_TRUE(logs.Has("ptHandler->chan()=8"));
  // Results: a key without app_chan is taken; no key at all is not ours.
  OnService([this] {
    struct Case {
      const char* name;
      google::protobuf::Message* body;
      u32 want;
    };
    mt::TMtConfHandle noApp;
    mt::TMtConfHandle outside = Handle(12, 9, 1);
    mt::TU32 other;
    // The return value tells the caller whether the message was taken. A body that is a channel
    // handle counts as taken (1) even if its key is missing or outside the table. Any other body,
    // or none, gives 0 and leaves the message to others.
    const Case cases[] = {{"no app_chan", &noApp, 1}, {"outside", &outside, 1}, {"other body", &other, 0},
                          {"no body", nullptr, 0}};
    for (const Case& c : cases) {
      CMtMsg m;
      m.SetMsgId("Ev_Mtpa_SomethingElse_Ntf");
      if (c.body != nullptr) m.AddBody(c.body);
      EXPECT_EQ(c.want, Mgr()->HandleMsg(&m, 0, 0)) << c.name;
    }
  });
}

TEST_F(ChanMgrTest, AudioChannelsTakeTheirShareOfTheTotal) {
  struct Row {
    u16 up;
    u16 aud, vid;
  };
  // Two audio channels are connected, so 384 gives 2 x 64 = 128 for audio and 256 for video, and
  // 1024 gives 2 x 192 = 384 and 640.
  const Row rows[] = {{384, 128, 256}, {1024, 384, 640}};
  // Only the main audio channel's state change reallocates, so it connects last.
  StartChans();
  for (const Row& r : rows) {
    OnService([this, &r] {
      // The call's rates have to be set first, because the manager takes its send total from the
      // call in the next step.
      CMtCall::Instance()->SetRates(r.up, r.up, r.up);
      Mgr()->SetSndTotalMaxBitrate();
    });
    Connect(mt::emChanSendAssAudio, 0, 2, AudOffer({Aud(mt::emAG711a, 8)}));
    Connect(mt::emChanSendAudio, 0, 1, AudOffer({Aud(mt::emAG711a, 8)}));
    OnService([this, &r] {
      EXPECT_EQ(r.up, Mgr()->GetSndTotalMaxBitrate());
      EXPECT_EQ(r.aud, Mgr()->SndAudAllocBitrate()) << r.up;
      EXPECT_EQ(r.vid, Mgr()->SndVidAllocBitrate()) << r.up;
    });
    // Both channels must be idle before the next row, or its connects would be ignored and nothing
    // would be allocated from the new total.
    Disconnect(mt::emChanSendAssAudio, 0, 2);
    Disconnect(mt::emChanSendAudio, 0, 1);
  }
}

TEST_F(ChanMgrTest, EstimationAnswersArmTheNextPollOnTheClock) {
  StartChans();
  mt::TCodecBweStatus empty;
  // The codec's answer is what arms the timer, even when it holds no receivers. Settle() lets the
  // service handle it before the clock moves; otherwise the delay would be counted from a later
  // moment.
  ASSERT_EQ(0u, mp_->PostNew("Ev_MT_CodecBweStatus_Ntf", {&empty}));
  Settle();
  Advance(4900);
  EXPECT_EQ(0u, mp_->Count("Ev_MT_CodecGetBweStatus_Cmd"));
  // This brings the clock to 5100 after the answer, so the two checks place the poll between 4900
  // and 5100.
  Advance(200);
  EXPECT_EQ(1u, mp_->Count("Ev_MT_CodecGetBweStatus_Cmd"));
  // The poll alone does not arm itself again.
  Advance(10000);
  EXPECT_EQ(1u, mp_->Count("Ev_MT_CodecGetBweStatus_Cmd"));
  // The end of the call stops the loop.
  ASSERT_EQ(0u, mp_->PostNew("Ev_MT_CodecBweStatus_Ntf", {&empty}));
  Settle();
  // The answer just handled has armed another poll. Release has to cancel it, or it would go out
  // at the next advance and raise the count to 2.
  OnService([this] { Mgr()->Release(); });
  Advance(5100);
  EXPECT_EQ(1u, mp_->Count("Ev_MT_CodecGetBweStatus_Cmd"));
}

TEST_F(ChanMgrTest, ReleaseDisconnectsAndLeavesOneIdleStatusEach) {
  StartChans();
  Connect(mt::emChanSendAudio, 0, 1, AudOffer({Aud(mt::emAG711a, 8)}));
  Connect(mt::emChanRecvAudio, 0, 2, AudOffer({Aud(mt::emAG711a, 8)}));
  const size_t fromSnd = CodecNum(mt::emAudMainEncoder, 0);
  const size_t fromRcv = CodecNum(mt::emAudMainDecoder, 0);
  // Both channels are released while connected, without a disconnect from the adapter, so the
  // stops seen below come from Release itself.
  OnService([this] { Mgr()->Release(); });
  Settle();
  EXPECT_EQ(V{"ChanStop"}, Codec(mt::emAudMainEncoder, 0, fromSnd));
  // The receive decoder stops, and the send channel's stop reaches it too.
  const V rcv = Codec(mt::emAudMainDecoder, 0, fromRcv);
  EXPECT_EQ(1, std::count(rcv.begin(), rcv.end(), "ChanStop"));
  EXPECT_EQ(1, std::count(rcv.begin(), rcv.end(), "StopAudDec"));
  OnService([this] {
    EXPECT_FALSE(Mgr()->GetChan(mt::emChanSendAudio, 0)->IsConnected());
    // Release leaves one idle entry in each dual-stream list, not an empty list, although no
    // dual-stream channel was ever connected. The size is asserted first because entry 0 is read
    // next.
    ASSERT_EQ(1, Mgr()->AssSndVidStatus().ass_vid_snd_size());
    EXPECT_EQ(mt::emChanIdle, Mgr()->AssSndVidStatus().ass_vid_snd(0).chan_state());
    ASSERT_EQ(1, Mgr()->AssRcvVidStatus().ass_vid_rcv_size());
    EXPECT_EQ(mt::emChanIdle, Mgr()->AssRcvVidStatus().ass_vid_rcv(0).chan_state());
    EXPECT_EQ(0u, Mgr()->SndAudAllocBitrate());
  });
}

}  // namespace
}  // namespace chantest

namespace chantest {
namespace {

class ChanAddrTest : public ChanTest {};

TEST_F(ChanAddrTest, AddressChangesReachTheNamedChannelOnly) {
  StartChans();
  Connect(mt::emChanRecvAudio, 0, 3, AudOffer({Aud(mt::emAG711a, 8)}));
  struct Row {
    const char* name;
    s32 type, index;
    bool reaches;
  };
  // The index -65536 is 0xFFFF0000 as a 32-bit value, and shifting it left by 16 leaves 0. Packed
  // into a key without a range check, it would become receive audio 0 and pass as valid, so type
  // and index must be checked before the key is built.
  const Row rows[] = {{"receive audio 0", mt::emChanRecvAudio, 0, true},
                      {"index 4 of a count of 1", mt::emChanRecvAudio, 4, false},
                      {"type 12", 12, 0, false},
                      {"negative type", -1, 0, false},
                      {"negative index", mt::emChanRecvAudio, -65536, false}};
  for (const Row& r : rows) {
    const size_t from = CodecNum(mt::emAudMainDecoder, 0);
    mt::TS32 type, index;
    type.set_value(r.type);
    index.set_value(r.index);
    mt::TNetAddr lr = Addr("10.0.0.5", 7000), lc = Addr("10.0.0.5", 7001), pr = Addr("10.0.0.9", 8000),
                 pc = Addr("10.0.0.9", 8001);
    FromPa("Ev_Mtpa_ConfSetChanRcvAddr_Cmd", {&type, &index, &lr, &lc, &pr, &pc});
    const std::vector<std::string> want =
        r.reaches ? std::vector<std::string>{"SetChanRcvAddr", "IsNatTraversal"} : std::vector<std::string>{};
    EXPECT_EQ(want, Codec(mt::emAudMainDecoder, 0, from)) << r.name;
  }
  // The refused rows sent nothing, so the last message is still the one from the first row, with
  // the local RTP port 7000 and the peer RTCP port 8001.
  const Got g = LastMp("Ev_MT_CodecSetChanRcvAddr_Cmd");
  EXPECT_EQ(7000u, g.Body<mt::TNetAddr>(2)->port());
  EXPECT_EQ(8001u, g.Body<mt::TNetAddr>(5)->port());
  // NAT traversal: the stored local RTCP and peer RTCP, whatever the direction.
  mt::TMtConfHandle h = Handle(mt::emChanRecvAudio, 0, 3);
  // The message carries only the handle, so the addresses must come from the channel, where the
  // address change above has stored them.
  FromPa("Ev_Mtpa_SetNatTraversal_Cmd", {&h});
  const Got n = LastMp("Ev_MT_CodecIsNatTraversal_Cmd");
  ASSERT_NE(nullptr, n.Body<mt::TNetAddr>(6));
  EXPECT_TRUE(n.Body<mt::TBOOL32>(2)->value());
  EXPECT_EQ(0u, n.Body<mt::TNetAddr>(3)->port());
  EXPECT_EQ(7001u, n.Body<mt::TNetAddr>(4)->port());
  EXPECT_EQ(8001u, n.Body<mt::TNetAddr>(6)->port());
}

TEST_F(ChanAddrTest, PcStatisticsAndActivationNeedAConnectedPcStream) {
  StartChans();
  mt::TVidEncStatistic stat;
  // The statistics come in marked as the main encoder, while the published entry below must read
  // as the dual-stream encoder, so the type is set on the way.
  stat.set_type(mt::emVidMainEncoder);
  auto post = [&] {
    mt::TVidEncStatistic s(stat);
    CMtMsg m;
    m.SetMsgId("Ev_MT_BLL_Conf_MtRePortPCEncStatis_Cmd");
    m.SetSessionId(srvtest::Client::Session());
    m.AddBody(&s);
    // Inside a lambda a failed ASSERT leaves only the lambda, and the test goes on with its later
    // checks.
    ASSERT_EQ(0u, client().Post(m));
    Settle();
  };
  post();
  mt::TCodecStatistic all;
  // With no PC stream connected the statistics are dropped, so nothing has been published yet and
  // the read fails.
  EXPECT_NE(0u, mtDscGetData("emMt_Rt_CodecStatistic", &all));
  // A PC stream: open, connect, then the statistics land in the first dual-stream entry.
  {
    CMtMsg m;
    m.SetMsgId("Ev_MT_BLL_Conf_PcAssStream_Cmd");
    m.SetSessionId(srvtest::Client::Session());
    mt::TBOOL32 b;
    b.set_value(true);
    mt::TNetAddr rtcp = Addr("10.0.0.7", 7001);
    m.AddBody(&b);
    m.AddBody(&rtcp);
    ASSERT_EQ(0u, client().Post(m));
    Settle();
  }
  // Opening the PC stream is not enough: the dual-stream video channel must also be connected
  // before statistics and activation are accepted.
  Connect(mt::emChanSendAssVideo, 0, 70, VidOffer({Vid(mt::emVH264, 106, mt::emMtHD720p1280x720, 30)}));
  post();
  ASSERT_EQ(0u, mtDscGetData("emMt_Rt_CodecStatistic", &all));
  ASSERT_EQ(1, all.ass_vid_enc_static_size());
  EXPECT_EQ(mt::emVidAssEncoder, all.ass_vid_enc_static(0).type());
  ApiBodies("Ev_MT_BLL_Conf_ChanActive_Cmd", {Val<mt::TBOOL32>(true)});
  auto act = pa_->Named("Ev_Mtpa_ChanActive_Cmd");
  ASSERT_EQ(1u, act.size());
  // The activation names no channel itself. The manager finds the connected PC stream and sends
  // the command with that channel's handle, 70.
  EXPECT_EQ(70u, act[0].Body<mt::TMtConfHandle>(0)->chan());
}

}  // namespace
}  // namespace chantest
