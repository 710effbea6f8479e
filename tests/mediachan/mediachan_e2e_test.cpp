// The media channels of an H.323 point-to-point call end to end: the stack
// on the manual clock, the bridge by MtStart and InitMtApi, one channel of
// each type seeded into the call's count table, the adapter and media
// doubles on the bus.
//
// The adapter connects one channel of each type; the media double sees each
// key's order and the run-time record shows them connected; the dual stream
// and the camera go through the entry points to the adapter; the
// estimation answers move the send rate as the clock passes; the hang-up
// disconnects every channel and stops the poll.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api_test_util.h"
#include "bridge/mtbridgeops.h"
#include "bridge/mtentityctrl.h"
#include "bridge_test_util.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtcall.h"
#include "mtconf_doubles.h"
#include "mtdss/mtdss.h"
#include "signin_stack.h"
#include "stack_e2e_util.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

u32 VtxMt_VCSetNotifyCallback(MtNotifyCallback pfCallback);
u32 VtxMt_GetCallLinkState(TMtCallLinkSate_Api* ptOut, u32 dwSessionId);
u32 MediaE2eCall(const char* pchCalled, u16 wRate, u32 emProtocol, u32 dwSessionId);
u32 MediaE2eHangup(u32 dwSessionId);
u32 MediaE2eDualStream(BOOL32 bStart, u32 dwSessionId);
u32 MediaE2eZoom(u32 dwMcu, u32 dwTer, u32 dwSessionId);

namespace mediachantest {
namespace {

using apitest::Observer;
using mtdoubles::Got;
using signintest::kWaitMs;

// The estimation poll's period and a wheel step beyond.
const u32 kPollMs = 5500;

class MediaChanE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    signintest::AllLogLevelsOn();
    std::map<u32, u32> mapNum;
    for (u32 t = 0; t < 10; t++) mapNum[t] = 1;
    CMtCall::SeedChanNumForTest(mapNum);
    Observer::Clear();
    Observer::SetHook(nullptr);
    CreateMtEntity();
    stack_.SetStart([](nex::ManualClock& clock) {
      TTerminalInfo_Api t{};
      t.emModel = 3;
      std::snprintf(t.achModelName, sizeof t.achModelName, "%s", "Nimbo");
      std::snprintf(t.achSoftwareVer, sizeof t.achSoftwareVer, "%s", "V1.0.0.20250101");
      return e2e::RunStart(clock, [t] { return static_cast<int>(MtEntityPtr()->MtStart(t)); });
    });
    std::string why;
    ASSERT_TRUE(stack_.Start(&why)) << why;
    pa_.reset(new mtdoubles::FakePa);
    mp_.reset(new mtdoubles::FakeMp);
    MtEntityPtr()->InitMtApi(0);
    ASSERT_TRUE(VtxMt_IsBSInited());
    ASSERT_EQ(0u, VtxMt_VCSetNotifyCallback([](u32 id, const void* p1, const void* p2, u32 l1, u32 l2, u32 s) {
      Observer::Callback(id, p1, p2, l1, l2, s);
      return MtApiNotifyCallback(id, p1, p2, l1, l2, s);
    }));
    ASSERT_TRUE(nimbotest::Eventually([] { return !disptest::Subscribers("Ev_MT_BLL_Conf_CallLinkState_Ntf").empty(); }));
  }
  void TearDown() override {
    pa_.reset();
    mp_.reset();
    if (MtEntityPtr() != nullptr) MtEntityPtr()->UninitMtApi();
    stack_.Stop();
    bridgetest::Drain();
    DestroyMtEntity();
    MtBrSetOps(nullptr);
    CMtCall::SeedChanNumForTest({});
  }
  static bool InState(u32 state) {
    TMtCallLinkSate_Api t{};
    return VtxMt_GetCallLinkState(&t, 1) == 0 && t.emCallState == static_cast<decltype(t.emCallState)>(state);
  }
  static mt::TMtAVChanParam Offer(u32 type) {
    mt::TMtAVChanParam p;
    if (type == mt::emChanSendAudio || type == mt::emChanRecvAudio || type == mt::emChanSendAssAudio ||
        type == mt::emChanRecvAssAudio) {
      mt::TAudChanParam* a = p.mutable_aud_chan_param()->add_aud_param();
      a->set_audio_format(mt::emAG722);
      a->set_payload(9);
    } else {
      mt::TVidChanParam* v = p.mutable_vid_chan_param()->add_vid_param();
      v->set_video_format(mt::emVH264);
      v->set_payload(106);
      v->set_video_resolution(mt::emMtHD720p1280x720);
      v->set_frame_rate(30);
    }
    return p;
  }
  void ConnectAll() {
    for (u32 t = 0; t < 10; t++) {
      mt::TMtConfHandle h;
      h.set_chan(100 + t);
      h.set_app_chan(t);
      mt::TMtChanAddr a;
      a.mutable_local_rtp()->set_port(5000 + 2 * t);
      a.mutable_peer_rtp()->set_port(6000 + 2 * t);
      mt::TMtAVChanParam p = Offer(t);
      if (t >= mt::emChanSendFecc) {
        ASSERT_EQ(0u, pa_->PostNew("Ev_Mtpa_ChanConnected_Ntf", {&h, &a}));
      } else {
        ASSERT_EQ(0u, pa_->PostNew("Ev_Mtpa_ChanConnected_Ntf", {&h, &a, &p}));
      }
    }
    ASSERT_TRUE(stack_.SettleService());
  }
  static std::vector<std::string> Tail(const std::vector<std::string>& v, size_t n) {
    return std::vector<std::string>(v.end() - std::min(n, v.size()), v.end());
  }
  u32 LastRate() {
    u32 r = 0;
    for (const Got& g : mp_->Named("Ev_MT_CodecSetBitrate_Cmd")) {
      const auto* c = g.Body<mt::TS32>(0);
      if (c != nullptr && c->value() == mt::emVidMainEncoder) r = g.Body<mt::TU16>(2)->value();
    }
    return r;
  }

  signintest::SigninStack stack_;
  std::unique_ptr<mtdoubles::FakePa> pa_;
  std::unique_ptr<mtdoubles::FakeMp> mp_;
};

TEST_F(MediaChanE2ETest, APointToPointCallRunsItsChannels) {
  pa_->ScriptCallOut(0);
  ASSERT_EQ(0u, MediaE2eCall("10.1.2.3", 1024, mt::em323, 1));
  ASSERT_TRUE(nimbotest::Eventually([] { return InState(mt::emCallP2P); }, kWaitMs)) << "the call did not connect";
  mt::TMtId self;
  self.set_mcu_id(1);
  self.set_ter_id(7);
  ASSERT_EQ(0u, pa_->PostNew("Ev_Mtpa_AssignTerId_Ntf", {&self}));

  // The dual stream from the own source goes to the adapter.
  ASSERT_EQ(0u, MediaE2eDualStream(1, 1));
  ASSERT_TRUE(pa_->Wait("Ev_Mtpa_OpenAssStream_Cmd")) << "no dual-stream open";
  EXPECT_EQ(static_cast<u32>(mt::emVideoStreamVidLab),
            pa_->Named("Ev_Mtpa_OpenAssStream_Cmd")[0].Body<mt::TU32>(0)->value());

  // Estimation answers: the receiver takes 300, then 200.
  u32 answer = 300;
  mp_->On("Ev_MT_CodecGetBweStatus_Cmd", 0, [&answer](const Got&, mtdoubles::Out* out) {
    mt::TCodecBweStatus st;
    mt::TMtBweReceiver* r = st.add_main_vid_enc_status()->add_receiver();
    r->set_is_enable(true);
    r->set_qwid(1);
    r->set_bitrate(answer);
    answer = 200;
    out->name = "Ev_MT_CodecBweStatus_Ntf";
    out->Add(st);
  });

  ConnectAll();
  if (HasFatalFailure()) return;
  // The codec commands reach the media side's fake over its own link.
  const auto started = [&](auto kind) {
    const std::vector<std::string> last = Tail(mp_->ByKey(kind, 0), 1);
    return !last.empty() && last[0] == "Ev_MT_CodecChanStart_Cmd";
  };
  ASSERT_TRUE(nimbotest::Eventually(
      [&] {
        return started(mt::emAudMainEncoder) && started(mt::emVidMainDecoder) && started(mt::emAudAssDecoder);
      },
      kWaitMs))
      << "the channels' codecs did not all start";
  using V = std::vector<std::string>;
  EXPECT_EQ((V{"Ev_MT_CodecSetAudEncParam_Cmd", "Ev_MT_CodecSetDynamicPayload_Cmd", "Ev_MT_CodecChanStart_Cmd"}),
            Tail(mp_->ByKey(mt::emAudMainEncoder, 0), 3));
  EXPECT_EQ("Ev_MT_CodecChanStart_Cmd", Tail(mp_->ByKey(mt::emVidMainDecoder, 0), 1).at(0));
  EXPECT_EQ("Ev_MT_CodecChanStart_Cmd", Tail(mp_->ByKey(mt::emAudAssDecoder, 0), 1).at(0));
  mt::TMutiChanDsInfo ds;
  ASSERT_EQ(0u, mtDscGetData("emMt_Rt_ChanInfo", &ds));
  ASSERT_EQ(10, ds.chan_info_size());
  for (u32 t = 0; t < 10; t++) {
    // H.323: the receive dual stream connects but waits for the grant.
    EXPECT_EQ(mt::emChanConnected, ds.chan_info(t).one_chan_info(0).chan_state()) << t;
  }

  // The camera: zoom in on terminal 3 with the own label. What the connected
  // camera-control channel announced has reached the adapter before its
  // record is cleared.
  pa_->Settle();
  pa_->Clear();
  ASSERT_EQ(0u, MediaE2eZoom(1, 3, 1));
  ASSERT_TRUE(pa_->Wait("Ev_Mtpa_FeccMsg_Cmd")) << "no camera command";
  const Got fecc = pa_->Named("Ev_Mtpa_FeccMsg_Cmd")[0];
  EXPECT_EQ(12u, fecc.Body<mt::TMtFeccMsg>(0)->request());
  EXPECT_EQ(3u, fecc.Body<mt::TMtId>(1)->ter_id());
  EXPECT_EQ(7u, fecc.Body<mt::TMtId>(2)->ter_id());

  // The poll the call armed at its connection, then the one the first
  // answer arms before the rate it sets goes out.
  stack_.Advance(kPollMs);
  ASSERT_TRUE(nimbotest::Eventually([&] { return LastRate() == 300; }, kWaitMs)) << "rate " << LastRate();
  ASSERT_TRUE(stack_.AdvanceWhen([&] { return LastRate() == 300; }, kPollMs));
  ASSERT_TRUE(nimbotest::Eventually([&] { return LastRate() == 200; }, kWaitMs)) << "rate " << LastRate();

  // The hang-up disconnects every channel and stops the poll.
  const size_t polls = mp_->Count("Ev_MT_CodecGetBweStatus_Cmd");
  pa_->On("Ev_Mtpa_Hangup_Cmd", 0, [](const Got&, mtdoubles::Out* out) {
    mt::TU32 why;
    why.set_value(mt::emDisconnect_End);
    out->name = "Ev_Mtpa_CallDisconnected_Ntf";
    out->Add(why);
  });
  ASSERT_EQ(0u, MediaE2eHangup(1));
  ASSERT_TRUE(nimbotest::Eventually([] { return InState(mt::emCallIdle); }, kWaitMs)) << "the call did not end";
  ASSERT_TRUE(stack_.SettleService());
  mp_->Settle();
  EXPECT_EQ("Ev_MT_CodecStopAudDec_Cmd", Tail(mp_->ByKey(mt::emAudMainDecoder, 0), 1).at(0));
  EXPECT_EQ((V{"Ev_MT_CodecChanStop_Cmd", "Ev_MT_CodecSetEncryptKey_Cmd"}),
            Tail(mp_->ByKey(mt::emVidMainEncoder, 0), 2));
  stack_.Advance(12000);
  EXPECT_EQ(polls, mp_->Count("Ev_MT_CodecGetBweStatus_Cmd"));
  ASSERT_EQ(0u, mtDscGetData("emMt_Rt_ChanInfo", &ds));
  for (u32 t = 0; t < 10; t++) EXPECT_EQ(mt::emChanIdle, ds.chan_info(t).one_chan_info(0).chan_state()) << t;
}

}  // namespace
}  // namespace mediachantest
