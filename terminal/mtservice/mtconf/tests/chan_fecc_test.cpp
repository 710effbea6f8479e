// Far-end camera control: the channel's announcements and stream
// identifiers, and the manager's camera commands as one table; the
// manager's orders for the encoders, remote loop, dual-stream sender and
// RTC dual-stream states.
#include "chan_test_util.h"

namespace chantest {
namespace {

class ChanFeccTest : public ChanTest {};

using V = std::vector<std::string>;
using Bodies = std::vector<std::shared_ptr<google::protobuf::Message>>;

TEST_F(ChanFeccTest, OpenChannelsAnnounceAndRegisterTheirStream) {
  struct Row {
    const char* name;
    u32 type, index;
    bool signedIn;
    V want;
    u32 streamId;
  };
  // The two messages on opening a send channel do not depend on the sign-in, whereas the stream
  // identifier is registered only while signed in. A receive channel announces nothing, so when
  // signed out it sends nothing at all. The identifier differs by direction and index: 704 for
  // send 0 and 641 for receive 1.
  const Row rows[] = {
      {"send signed in", mt::emChanSendFecc, 0, true,
       {"Ev_Mtpa_FeccMsg_Cmd", "Ev_Mtpa_FeccMsg_Cmd", "Ev_Mtpa_FeccStreamId_Cmd"}, 704},
      {"send signed out", mt::emChanSendFecc, 0, false, {"Ev_Mtpa_FeccMsg_Cmd", "Ev_Mtpa_FeccMsg_Cmd"}, 0},
      {"receive 1 signed out", mt::emChanRecvFecc, 1, false, {}, 0},
      {"receive 1 signed in", mt::emChanRecvFecc, 1, true, {"Ev_Mtpa_FeccStreamId_Cmd"}, 641},
  };
  // Two receive channels are needed because the rows use receive index 1, which a count of 1 would
  // not create.
  StartChans({{mt::emChanSendFecc, 1}, {mt::emChanRecvFecc, 2}});
  mt::TMtTerminalName name;
  name.set_e164("0512001");
  Write("emMt_Cfg_TerminalName", name);
  for (const Row& r : rows) {
    // The sign-in state is read when the channel opens, so it must be written before the connected
    // message is posted.
    WriteBool("emMt_Cfg_LoginPlatformSrv", r.signedIn);
    // Names() below is compared as a whole list, so the messages of the previous row have to be
    // gone first.
    pa_->Clear();
    mt::TMtConfHandle h = Handle(r.type, r.index, 30);
    mt::TMtChanAddr a = ChanAddr();
    FromPa("Ev_Mtpa_ChanConnected_Ntf", {&h, &a});
    EXPECT_EQ(r.want, pa_->Names()) << r.name;
    auto cme = pa_->Named("Ev_Mtpa_FeccMsg_Cmd");
    if (cme.size() == 2) {
      // The order is fixed: the client list goes first and the extra capabilities second.
      EXPECT_EQ(mt::emFeccCMEClientListInfo, cme[0].Body<mt::TMtFeccMsg>(0)->cme_msg_type());
      EXPECT_EQ(mt::emFeccCMEExtraCapInfo, cme[1].Body<mt::TMtFeccMsg>(0)->cme_msg_type());
      EXPECT_EQ(1u, cme[1].Body<mt::TMtFeccMsg>(0)->is_cme_msg());
    }
    auto ids = pa_->Named("Ev_Mtpa_FeccStreamId_Cmd");
    if (!ids.empty()) {
      EXPECT_EQ(r.streamId, ids[0].Body<mt::TU32>(2)->value()) << r.name;
      // Body 3 gives the direction, true for the send channel. The registration also carries the
      // configured E.164 number and the handle the channel was opened with.
      EXPECT_EQ(r.type == mt::emChanSendFecc, ids[0].Body<mt::TBOOL32>(3)->value()) << r.name;
      EXPECT_EQ("0512001", ids[0].Body<mt::TString>(1)->value());
      EXPECT_EQ(30u, ids[0].Body<mt::TMtConfHandle>(0)->chan());
    }
    mt::TMutiChanDsInfo t;
    ASSERT_EQ(0u, mtDscGetData("emMt_Rt_ChanInfo", &t));
    EXPECT_EQ(mt::emChanConnected, t.chan_info(r.type).one_chan_info(r.index).chan_state()) << r.name;
    // Still connected: the send row after it announces again.
  }
  // A second open of the connected send channel announces again.
  pa_->Clear();
  // This differs from the audio channels, where a second connect is ignored: here a new handle on
  // an open send channel repeats both announcements.
  mt::TMtConfHandle again = Handle(mt::emChanSendFecc, 0, 31);
  mt::TMtChanAddr a = ChanAddr();
  FromPa("Ev_Mtpa_ChanConnected_Ntf", {&again, &a});
  EXPECT_EQ(2u, pa_->Count("Ev_Mtpa_FeccMsg_Cmd"));
  Disconnect(mt::emChanRecvFecc, 1, 30);
  mt::TMutiChanDsInfo t;
  ASSERT_EQ(0u, mtDscGetData("emMt_Rt_ChanInfo", &t));
  EXPECT_EQ(mt::emChanIdle, t.chan_info(mt::emChanRecvFecc).one_chan_info(1).chan_state());
  EXPECT_EQ(V{}, pa_->BadHops());
}

TEST_F(ChanFeccTest, CameraCommandsBecomeH281Messages) {
  struct Row {
    const char* name;
    std::string cmd;
    Bodies extra;
    bool sent;
    u32 action, request, sourceno, presetno;
  };
  // The second extra value is 1 for start and 2 for stop. Zoom in with start becomes action 1 with
  // request 12, and zoom out with stop becomes action 3 with request 8. A value outside a known
  // range is still sent, with 0 in its place: start/stop 7 gives action 0 and direction 9 gives
  // request 0. A missing body or one of another type drops the command.
  const Row rows[] = {
      {"preset activate", "Ev_MT_BLL_Conf_FeccCameraPreset_Cmd", {Val<mt::TBOOL32>(false), Val<mt::TU8>(3)}, true, 7,
       0, 0, 3},
      {"preset store", "Ev_MT_BLL_Conf_FeccCameraPreset_Cmd", {Val<mt::TBOOL32>(true), Val<mt::TU8>(2)}, true, 6, 0, 0,
       2},
      {"zoom in start", "Ev_MT_BLL_Conf_FeccCameraZoom_Cmd", {Val<mt::TBOOL32>(true), Val<mt::TU32>(1)}, true, 1, 12,
       0, 0},
      {"zoom out stop", "Ev_MT_BLL_Conf_FeccCameraZoom_Cmd", {Val<mt::TBOOL32>(false), Val<mt::TU32>(2)}, true, 3, 8,
       0, 0},
      {"focus near", "Ev_MT_BLL_Conf_FeccCameraFocus_Cmd", {Val<mt::TBOOL32>(false), Val<mt::TU32>(1)}, true, 1, 2, 0,
       0},
      {"bright up", "Ev_MT_BLL_Conf_FeccCameraBright_Cmd", {Val<mt::TBOOL32>(true), Val<mt::TU32>(1)}, true, 1, 1, 0,
       0},
      {"pan left", "Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd", {Val<mt::TU32>(2), Val<mt::TU32>(1)}, true, 1, 0x80, 0, 0},
      {"tilt up, neither start nor stop", "Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd", {Val<mt::TU32>(0), Val<mt::TU32>(7)},
       true, 0, 0x30, 0, 0},
      {"direction outside", "Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd", {Val<mt::TU32>(9), Val<mt::TU32>(1)}, true, 1, 0,
       0, 0},
      {"select", "Ev_MT_BLL_Conf_FeccCameraSelect_Cmd", {Val<mt::TU8>(2)}, true, 4, 0, 2, 0},
      {"source", "Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd", {Val<mt::TU8>(5)}, true, 4, 0, 5, 0},
      {"auto focus", "Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd", {}, true, 17, 0, 0, 0},
      {"zoom without start/stop", "Ev_MT_BLL_Conf_FeccCameraZoom_Cmd", {Val<mt::TBOOL32>(true)}, false, 0, 0, 0, 0},
      {"preset of other types", "Ev_MT_BLL_Conf_FeccCameraPreset_Cmd", {Val<mt::TU32>(1), Val<mt::TU8>(3)}, false, 0,
       0, 0, 0},
  };
  StartChans();
  mt::TMtId own;
  own.set_mcu_id(1);
  own.set_ter_id(5);
  // The terminal's own number must be known before the first command, because it goes out as the
  // sender in body 2.
  FromPa("Ev_Mtpa_AssignTerId_Ntf", {&own});
  for (const Row& r : rows) {
    pa_->Clear();
    // The command's first two bodies are a number and the target terminal, here 3. The row's own
    // values follow them, so their position decides how they are read.
    Bodies b = {Val<mt::TS32>(0), Id(1, 3)};
    b.insert(b.end(), r.extra.begin(), r.extra.end());
    ApiBodies(r.cmd, b);
    auto got = pa_->Named("Ev_Mtpa_FeccMsg_Cmd");
    ASSERT_EQ(r.sent ? 1u : 0u, got.size()) << r.name;
    if (!r.sent) continue;
    const auto* m = got[0].Body<mt::TMtFeccMsg>(0);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(r.action, m->action()) << r.name;
    EXPECT_EQ(r.request, m->request()) << r.name;
    EXPECT_EQ(r.sourceno, m->sourceno()) << r.name;
    EXPECT_EQ(r.presetno, m->presetno()) << r.name;
    // The timeout is 8 for every command that is sent, whether or not the action has a duration.
    EXPECT_EQ(8u, m->timeout()) << r.name;
    EXPECT_EQ(3u, got[0].Body<mt::TMtId>(1)->ter_id());
    EXPECT_EQ(5u, got[0].Body<mt::TMtId>(2)->ter_id());
  }
  // Without the target nothing goes out.
  pa_->Clear();
  // Only the leading number is given. Auto focus needs no further values, so the missing target is
  // the sole reason for dropping it.
  ApiBodies("Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd", {Val<mt::TS32>(0)});
  EXPECT_EQ(0u, pa_->Count("Ev_Mtpa_FeccMsg_Cmd"));
  EXPECT_EQ(V{}, pa_->BadHops());
}

TEST_F(ChanFeccTest, MultipointOrdersReachTheNamedEncoder) {
  struct Row {
    u32 type;
    s32 comp;  // -1: nothing
  };
  // Type 1 names the main encoder and type 3 the dual-stream encoder. Type 2 and all ones match no
  // encoder and must leave both counts as they were.
  const Row rows[] = {{1, mt::emVidMainEncoder}, {2, -1}, {3, mt::emVidAssEncoder}, {0xFFFFFFFF, -1}};
  StartChans();
  for (const Row& r : rows) {
    const size_t res = mp_->Count("Ev_MT_CodecSetEncRes_Cmd");
    const size_t fps = mp_->Count("Ev_MT_CodecSetEncFps_Cmd");
    mt::TU32 type, w, h, f;
    type.set_value(r.type);
    w.set_value(1280);
    h.set_value(720);
    f.set_value(25);
    FromPa("Ev_Mtpa_McAdjustRes_Ntf", {&type, &w, &h});
    FromPa("Ev_Mtpa_McAdjustFps_Ntf", {&type, &f});
    if (r.comp < 0) {
      EXPECT_EQ(res, mp_->Count("Ev_MT_CodecSetEncRes_Cmd")) << r.type;
      EXPECT_EQ(fps, mp_->Count("Ev_MT_CodecSetEncFps_Cmd")) << r.type;
      continue;
    }
    const Got gr = LastMp("Ev_MT_CodecSetEncRes_Cmd");
    EXPECT_EQ(r.comp, gr.Body<mt::TS32>(0)->value());
    EXPECT_EQ(0, gr.Body<mt::TS32>(1)->value());
    // The order arrives in 32-bit values, but the codec message carries width and height in 16
    // bits and the frame rate in 8, so the bodies have to be read with the narrower types.
    EXPECT_EQ(1280u, gr.Body<mt::TU16>(2)->value());
    EXPECT_EQ(720u, gr.Body<mt::TU16>(3)->value());
    const Got gf = LastMp("Ev_MT_CodecSetEncFps_Cmd");
    EXPECT_EQ(r.comp, gf.Body<mt::TS32>(0)->value());
    EXPECT_EQ(25u, gf.Body<mt::TU8>(2)->value());
  }
}

TEST_F(ChanFeccTest, RemoteLoopGoesToTheConnectedSendChannelOnChange) {
  StartChans();
  // Without a connected channel only the flag changes.
  ApiBodies("Ev_MT_BLL_Conf_RemoteLoop_Cmd", {Val<mt::TBOOL32>(true)});
  EXPECT_EQ(0u, pa_->Count("Ev_Mtpa_RemoteLoop_Cmd"));
  EXPECT_TRUE(OnChan(0, 0, [this](CMtChan*) { return Mgr()->IsRemoteLoop() != 0; }));
  // The loop flag is already on at this point. Connecting does not send it to the peer, which is
  // why the first step below still expects 0.
  Connect(mt::emChanSendAudio, 0, 4, AudOffer({Aud(mt::emAG711a, 8)}));
  // The wanted numbers are running totals. Repeating the current state sends nothing: on again
  // stays at 0, off makes 1, off again stays at 1, and on makes 2.
  const struct {
    bool on;
    size_t want;
  } steps[] = {{true, 0}, {false, 1}, {false, 1}, {true, 2}};
  for (const auto& s : steps) {
    ApiBodies("Ev_MT_BLL_Conf_RemoteLoop_Cmd", {Val<mt::TBOOL32>(s.on)});
    EXPECT_EQ(s.want, pa_->Count("Ev_Mtpa_RemoteLoop_Cmd")) << s.on;
  }
  auto v = pa_->Named("Ev_Mtpa_RemoteLoop_Cmd");
  EXPECT_EQ(4u, v.back().Body<mt::TMtConfHandle>(0)->chan());
  EXPECT_TRUE(v.back().Body<mt::TBOOL32>(1)->value());
  // The adapter's answer goes to the API with the channel type.
  mt::TMtConfHandle h = Handle(mt::emChanSendAudio, 0, 4);
  mt::TBOOL32 ok;
  ok.set_value(true);
  FromPa("Ev_Mtpa_RemoteLoop_Ntf", {&h, &ok});
  auto ntf = client().Named("Ev_MT_BLL_Conf_RemoteLoop_Ntf");
  ASSERT_EQ(1u, ntf.size());
  // The adapter answers with a channel handle, while the API is told the channel type taken from
  // it.
  EXPECT_EQ(static_cast<u32>(mt::emChanSendAudio), ntf[0].Body<mt::TU32>(0)->value());
}

TEST_F(ChanFeccTest, DualStreamStatesAndSenderReachTheApi) {
  StartChans();
  mt::TMtId sender;
  sender.set_mcu_id(1);
  sender.set_ter_id(9);
  FromPa("Ev_Mtpa_DualStreamSender_Ntf", {&sender});
  ASSERT_EQ(1u, client().Count("Ev_MT_BLL_Conf_DualStreamSender_Ntf"));
  // The request is answered from the sender remembered from the notification above, without asking
  // the adapter again.
  ApiBodies("Ev_MT_BLL_Conf_GetDualStreamSender_Req", {});
  auto rsp = client().Named("Ev_MT_BLL_Conf_GetDualStreamSender_Rsp");
  ASSERT_EQ(1u, rsp.size());
  EXPECT_EQ(9u, rsp[0].Body<mt::TMtId>(0)->ter_id());

  struct Row {
    const char* msg;
    const char* ntf;
    u32 lab, state;
    bool taken;
  };
  // A state is accepted only with a known video label and a state within range. Label 99 and state
  // 0xFFFFFFFF each fail one of these checks, and the client must hear nothing of them.
  const Row rows[] = {
      {"Ev_Rtc_SendAssState_Ntf", "Ev_MT_BLL_Conf_AssSndSream_Status_Ntf", mt::emVideoStreamVidLab, 1, true},
      {"Ev_Rtc_RecvAssState_Ntf", "Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf", mt::emPcStreamVidLab, 1, true},
      {"Ev_Rtc_SendAssState_Ntf", "Ev_MT_BLL_Conf_AssSndSream_Status_Ntf", 99, 1, false},
      {"Ev_Rtc_RecvAssState_Ntf", "Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf", mt::emPcStreamVidLab, 0xFFFFFFFF, false},
  };
  for (const Row& r : rows) {
    const size_t before = client().Count(r.ntf);
    mt::TU32 lab, state;
    lab.set_value(r.lab);
    state.set_value(r.state);
    FromPa(r.msg, {&lab, &state});
    EXPECT_EQ(before + (r.taken ? 1 : 0), client().Count(r.ntf)) << r.msg << " " << r.lab;
  }
  ApiBodies("Ev_MT_BLL_Conf_AssSndSream_Status_Req", {});
  auto snd = client().Named("Ev_MT_BLL_Conf_AssSndSream_Status_Rsp");
  ASSERT_EQ(1u, snd.size());
  // One entry is left after the four rows: the refused label 99 has not added a second one. The
  // state 1 that came in is reported as connected.
  ASSERT_EQ(1, snd[0].Body<mt::TMtAssSndVidStatus>(0)->ass_vid_snd_size());
  EXPECT_EQ(mt::emVideoStreamVidLab, snd[0].Body<mt::TMtAssSndVidStatus>(0)->ass_vid_snd(0).vid_lab());
  EXPECT_EQ(mt::emChanConnected, snd[0].Body<mt::TMtAssSndVidStatus>(0)->ass_vid_snd(0).chan_state());
}

TEST_F(ChanFeccTest, MainVideoOffIsPassedToTheRtcServerAndHeldUntilRelease) {
  StartChans();
  // The command is passed on only while the terminal is registered with the RTC server, so the
  // flag has to be set before it.
  WriteBool("emMt_Rt_IsRtcRigisted", true);
  ApiBodies("Ev_MT_BLL_Conf_MainVideoOff_Cmd", {Val<mt::TBOOL32>(true)});
  EXPECT_EQ(1u, client().Count("Ev_Rtc_Close_MainVid_Cmd"));
  EXPECT_TRUE(OnChan(0, 0, [this](CMtChan*) { return Mgr()->IsVidChanOff() != 0; }));
  // Release clears the flag, so switching the video off in one call does not carry over into the
  // next.
  OnService([this] { Mgr()->Release(); });
  EXPECT_FALSE(OnChan(0, 0, [this](CMtChan*) { return Mgr()->IsVidChanOff() != 0; }));
  WriteBool("emMt_Rt_IsRtcRigisted", false);
  ApiBodies("Ev_MT_BLL_Conf_MainVideoOff_Cmd", {Val<mt::TBOOL32>(true)});
  // The count still stands at 1 from the first command: without registration the second one is not
  // passed on.
  EXPECT_EQ(1u, client().Count("Ev_Rtc_Close_MainVid_Cmd"));
}

}  // namespace
}  // namespace chantest
