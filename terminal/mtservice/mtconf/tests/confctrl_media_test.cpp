// The in-conference control: media control, the own status, the chair's
// poll on the manual clock, the conference record and its notices, and the
// small relays (FEC, loss rate, stacks, sub-lists, RTC streams).
#include <gtest/gtest.h>

#include <atomic>

#include "confctrl_test_util.h"
#include "mtsrvpeerops.h"

namespace confctrltest {
namespace {

// Feeds the in-conference control from both sides, with API commands from the client and notices
// from the adapter, and checks what it sends to the client, the adapter and the codec and what it
// keeps in the conference record. Recorded messages add up within a test until Clear, so expected
// counts are totals since then. PollTest builds on this with the chair granted, two terminals
// on-line and an adapter that answers status requests by itself. Its tests move the manual clock
// with Advance to reach the next step of the poll.
class MediaTest : public ConfCtrlTest {
 protected:
  static mt::TMtVmpParam Vmp(mt::EmMtVmpMode mode) {
    mt::TMtVmpParam t;
    t.set_vmp_mode(mode);
    return t;
  }
  // Sets the cached mix type the way the adapter does, by notice. The client hears of it too, as
  // one MixParam notice that the counts have to include.
  void Mix(mt::EmMtMixType mode) {
    mt::TMtMixParam t;
    t.set_discuss_mode(mode);
    FromPa("Ev_Mtpa_DiscussParam_Ntf", {&t});
  }
};

TEST_F(MediaTest, ConferenceCompositionStartBecomesAParameterChangeWhileItRuns) {
  mt::TMtVmpParam none = Vmp(mt::emMt_VMP_MODE_NONE), ctrl = Vmp(mt::emMt_VMP_MODE_CTRL);
  Api("Ev_MT_BLL_Conf_StartVMP_Cmd", {&none});
  Api("Ev_MT_BLL_Conf_SetCustomVMPParam_Cmd", {&none});
  Api("Ev_MT_BLL_Conf_SetVMPParam_Cmd", {&ctrl});
  EXPECT_TRUE(pa_->Names().empty()) << "mode none, or a change while not running, sends nothing";
  Api("Ev_MT_BLL_Conf_StartVMP_Cmd", {&ctrl});
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_StartVMP_Req").size());
  mt::TBOOL32 yes = B(true);
  // The granted result is what marks the composition as running; the request alone does not. From
  // here a start is sent as a parameter change.
  FromPa("Ev_Mtpa_StartVMPResult_Rsp", {&yes});
  EXPECT_EQ(1u, Ntf("Ev_MT_BLL_Conf_StartVMPResult_Ntf").size());
  Api("Ev_MT_BLL_Conf_StartVMP_Cmd", {&ctrl});
  // Still the request from before the grant; the second start went out as SetVMPParam instead.
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_StartVMP_Req").size());
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_SetVMPParam_Req").size());
  Api("Ev_MT_BLL_Conf_SetVMPParam_Cmd", {&ctrl});
  EXPECT_EQ(2u, ToPa("Ev_Mtpa_SetVMPParam_Req").size());
  Api("Ev_MT_BLL_Conf_StartCustomVMP_Cmd", {&ctrl});
  // A custom start is not turned into a parameter change, although a composition is running.
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_StartCustomVMP_Req").size());
  // A granted stop clears the running flag and the record's composition.
  FromPa("Ev_Mtpa_StopVMPResult_Rsp", {&yes});
  EXPECT_FALSE(Read([](CMtConfCtrl* c) { return c->IsConfVmp() != 0; }));
  EXPECT_TRUE(ConfInfoKey().has_vmp_param());
  // The field stays present with nothing in it, so has_vmp_param() alone does not tell whether a
  // composition runs.
  EXPECT_EQ(0u, ConfInfoKey().vmp_param().ByteSizeLong());
  Api("Ev_MT_BLL_Conf_StopCustomVMP_Cmd");
  // The custom stop is passed on even though the running flag was cleared just before.
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_StopCustomVMP_Req").size());
  EXPECT_TRUE(pa_->BadHops().empty());
}

TEST_F(MediaTest, VoiceActivationStopRestoresTheMixItCameFrom) {
  struct Row {
    mt::EmMtMixType before;
    mt::EmMtMixType after;
  };
  // The two voice-activated types fall back to their plain counterparts, whole mix and no mix. A
  // type without voice activation stays as it is, but the client is still told.
  const Row rows[] = {{mt::emMcuVacWholeMix, mt::emMcuWholeMix},
                      {mt::emMcuVacMix, mt::emMcuNoMix},
                      {mt::emMcuPartMix, mt::emMcuPartMix}};
  mt::TBOOL32 yes = B(true), no = B(false);
  for (const Row& r : rows) {
    Clear();
    Mix(r.before);
    // A refused stop must leave the mix alone, so the count stays at the one notice that Mix
    // caused.
    FromPa("Ev_Mtpa_StopVACResult_Ntf", {&no});
    EXPECT_EQ(1u, Ntf("Ev_MT_BLL_Conf_MixParam_Ntf").size()) << "only the discussion notice";
    FromPa("Ev_Mtpa_StopVACResult_Ntf", {&yes});
    auto mix = Ntf("Ev_MT_BLL_Conf_MixParam_Ntf");
    ASSERT_EQ(2u, mix.size());
    // mix[0] comes from Mix, mix[1] from the granted stop.
    EXPECT_EQ(r.after, mix[1].Body<mt::TMtMixParam>(0)->discuss_mode());
    EXPECT_EQ(r.after, ConfInfoKey().mix_param().discuss_mode());
  }
}

TEST_F(MediaTest, MixResultsAreNamedByTheirType) {
  struct Row {
    const char* in;
    u32 type;
    // The type set by Mix before the result arrives. It matters where the result's own type does
    // not say whether custom mix or discussion was meant.
    mt::EmMtMixType cached;
    const char* out;  // null: nothing
  };
  // Part and voice-activated mix are reported as custom mix, whole mix as discussion. For a stop
  // with another type, emMcuSmartMix or 77, the cached type decides: a cached emMcuVacWholeMix
  // gives the discussion notice. A start has no such fallback and reports nothing, even with whole
  // mix cached.
  const Row rows[] = {
      {"Ev_Mtpa_StartMixResult_Ntf", mt::emMcuVacMix, mt::emMcuNoMix, "Ev_MT_BLL_Conf_StartCustomMixResult_Ntf"},
      {"Ev_Mtpa_StartMixResult_Ntf", mt::emMcuWholeMix, mt::emMcuNoMix, "Ev_MT_BLL_Conf_StartDiscussResult_Ntf"},
      {"Ev_Mtpa_StartMixResult_Ntf", mt::emMcuSmartMix, mt::emMcuWholeMix, nullptr},
      {"Ev_Mtpa_StopMixResult_Ntf", mt::emMcuPartMix, mt::emMcuNoMix, "Ev_MT_BLL_Conf_StopCustomMixResult_Ntf"},
      {"Ev_Mtpa_StopMixResult_Ntf", mt::emMcuSmartMix, mt::emMcuVacWholeMix, "Ev_MT_BLL_Conf_StopDiscussResult_Ntf"},
      {"Ev_Mtpa_StopMixResult_Ntf", 77, mt::emMcuPartMix, "Ev_MT_BLL_Conf_StopCustomMixResult_Ntf"},
  };
  for (const Row& r : rows) {
    Mix(r.cached);
    Clear();
    mt::TBOOL32 yes = B(true);
    mt::TU32 type = U(r.type);
    FromPa(r.in, {&yes, &type});
    std::vector<std::string> names;
    for (const auto& g : client().All())
      if (g.name.find("MixResult") != std::string::npos || g.name.find("DiscussResult") != std::string::npos)
        names.push_back(g.name);
    // Comparing whole lists also catches a second notice under the other name.
    EXPECT_EQ(r.out == nullptr ? std::vector<std::string>{} : std::vector<std::string>{r.out}, names) << r.in;
  }
}

TEST_F(MediaTest, MixAndMediaCommandsReachTheAdapter) {
  mt::TRpMtId members;
  *members.add_mt_id() = Id(1, 2);
  Api("Ev_MT_BLL_Conf_StartCustomMix_Cmd", {&members});
  Api("Ev_MT_BLL_Conf_StartDiscuss_Cmd");
  auto mix = ToPa("Ev_Mtpa_StartMix_Req");
  ASSERT_EQ(2u, mix.size());
  // The client sends just the members; the control fills in the mix type, part mix here and whole
  // mix for the discussion below.
  EXPECT_EQ(mt::emMcuPartMix, mix[0].Body<mt::TMtMixParam>(0)->discuss_mode());
  EXPECT_EQ(1, mix[0].Body<mt::TMtMixParam>(0)->mix_item().mt_id_size());
  EXPECT_EQ(mt::emMcuWholeMix, mix[1].Body<mt::TMtMixParam>(0)->discuss_mode());
  mt::TMtId id = Id(1, 2);
  mt::TBOOL32 on = B(true);
  Api("Ev_MT_BLL_Conf_MakeTerMute_Cmd", {&id, &on});
  Api("Ev_MT_BLL_Conf_MakeTerMute_Cmd", {&id});
  // The second command lacks the on/off body and is dropped, so just the complete one arrives.
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_MakeTerMute_Cmd").size());
  EXPECT_EQ(2u, ToPa("Ev_Mtpa_MakeTerMute_Cmd")[0].bodies.size());
  Api("Ev_MT_BLL_Conf_MakeTerChimeIn_Cmd", {&members});
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_MakeTerChimeIn_Cmd").size());
  Api("Ev_MT_BLL_Conf_mtSelectVmp_Cmd", {&on});
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_SelectVmp_Req").size());
  EXPECT_TRUE(pa_->BadHops().empty());
}

TEST_F(MediaTest, MuteOrderedForThisTerminalReachesTheCodecAndNoOtherChangesNothing) {
  // Makes (1, 5) this terminal's own number, which the mute and quiet orders are compared with.
  Label(1, 5);
  mt::TMtId self = Id(1, 5), other = Id(1, 6);
  mt::TBOOL32 on = B(true);
  FromPa("Ev_Mtpa_MakeTerMute_Ntf", {&other, &on});
  EXPECT_EQ(0u, mp_->Count("Ev_MT_BLL_CodecMute_Cmd"));
  FromPa("Ev_Mtpa_MakeTerMute_Ntf", {&self, &on});
  FromPa("Ev_Mtpa_MakeTerQuiet_Ntf", {&self, &on});
  EXPECT_EQ(1u, mp_->Count("Ev_MT_BLL_CodecMute_Cmd"));
  EXPECT_EQ(1u, mp_->Count("Ev_MT_BLL_CodecQuiet_Cmd"));
  // Volumes the multipoint control sets are stored and applied.
  mt::TBOOL32 out = B(true);
  mt::TU32 vol = U(23);
  FromPa("Ev_Mtpa_McSetAudioVolume_Cmd", {&out, &vol});
  mt::TU32 stored;
  ASSERT_EQ(0u, mtDscGetData("emMt_Cfg_AudVolOut", &stored));
  EXPECT_EQ(23u, stored.value());
  EXPECT_EQ(1u, mp_->Count("Ev_MT_CodecSetAudOutVol_Cmd"));
}

TEST_F(MediaTest, OwnStatusGoesToThePeerOnlyInAConnectedCall) {
  WriteU32("emMt_Cfg_AudVolIn", 11);
  FromPa("Ev_Mtpa_McGetTerStatus_Req");
  // No call has been set up yet, so the request stays without an answer.
  EXPECT_TRUE(ToPa("Ev_Mtpa_McGetTerStatus_Rsp").empty());
  for (u32 state : {static_cast<u32>(mt::emCallConnected), static_cast<u32>(mt::emCallP2P),
                    static_cast<u32>(mt::emCallMCC)}) {
    SetCall(state, mt::emsip);
    FromPa("Ev_Mtpa_McGetTerStatus_Req");
  }
  // The media-processing module reaches it through the peer operations.
  OnService([] {
    // The operations are called on the service, like the control's other work in these tests.
    TMtSrvPeerOps ops = MtSrvGetPeerOps();
    ASSERT_NE(nullptr, ops.pfSendStatusToPeer);
    ops.pfSendStatusToPeer();
  });
  Settle();
  auto got = ToPa("Ev_Mtpa_McGetTerStatus_Rsp");
  // One answer for each of the three call states and one from the peer operation; the request
  // before the call added none.
  ASSERT_EQ(4u, got.size());
  const auto* status = got[0].Body<mt::TTerStatus>(0);
  ASSERT_NE(nullptr, status);
  ASSERT_EQ(1, status->videoinfo_size());
  EXPECT_TRUE(status->videoinfo(0).has_video());
  // The volume comes from the configuration written at the start of the test.
  EXPECT_EQ(11u, status->enc_vol());
  // The loop left a conference call behind, which is ended before the teardown.
  SetCall(mt::emCallIdle, mt::emsip);
}

// ---- Polling ------------------------------------------------------------------------------------

class PollTest : public MediaTest {
 protected:
  // The label comes before the chair is granted, so the record names (1, 5) as chairman. The final
  // Clear keeps the setup's own messages out of the tests' counts.
  void SetUp() override {
    MediaTest::SetUp();
    Label(1, 5);
    GrantChair();
    Online({Ter(1, 1, "a"), Ter(1, 2, "no video")});  // (1, 3) is off-line
    // The adapter answers every status request; (1, 2) sends no video.
    pa_->On("Ev_Mtpa_TerGetTerStatus_Req", 0, [this](const Got& in, mtdoubles::Out* out) {
      const auto* id = in.Body<mt::TMtId>(0);
      // Returning with out untouched means no answer, which is how a test plays a terminal gone
      // silent.
      if (id == nullptr || silent_.load() == id->ter_id()) return;
      out->name = "Ev_Mtpa_TerGetTerStatus_Rsp";
      out->Add(*id);
      mt::TTerStatus st;
      // (1, 3) would report video as well, so it is passed over for being off-line and not for
      // lack of a picture.
      st.add_videoinfo()->set_has_video(id->ter_id() != 2);
      out->Add(st);
    });
    Clear();
  }
  // Pause, resume and stop use the defaults, so they carry an empty list and need not repeat the
  // one from the start.
  void Poll(mt::EmAction action, u32 keep = 5, std::vector<mt::TMtId> ters = {}) {
    mt::TMtPollInfo p;
    p.set_action(action);
    p.set_keep_time(keep);
    p.set_media_type(mt::emMediaVideo);
    for (const auto& t : ters) *p.add_mtlist() = t;
    Api("Ev_MT_BLL_Conf_Poll_Cmd", {&p});
  }
  // Terminals that were switched to this one as a source, in order; Asked gives those whose status
  // was requested. A terminal in Asked but not in Shown was passed over.
  std::vector<u32> Shown() {
    std::vector<u32> v;
    for (const auto& g : ToPa("Ev_Mtpa_SendThisTer_Cmd")) v.push_back(g.Body<mt::TMtId>(0)->ter_id());
    return v;
  }
  std::vector<u32> Asked() {
    std::vector<u32> v;
    for (const auto& g : ToPa("Ev_Mtpa_TerGetTerStatus_Req")) v.push_back(g.Body<mt::TMtId>(0)->ter_id());
    return v;
  }
  // Number of the terminal that gets no answer; 0 silences none. Atomic, because the test sets it
  // while the adapter's handler may be reading it.
  std::atomic<u32> silent_{0};
};

TEST_F(PollTest, WalksTheListSkippingTerminalsWithoutVideoAndWaitingOnOfflineOnes) {
  // The first terminal is asked at once, without waiting a keep time, and is shown as soon as its
  // answer reports video.
  Poll(mt::emStart, 5, {Id(1, 1), Id(1, 2), Id(1, 3)});
  EXPECT_EQ((std::vector<u32>{1}), Shown());
  EXPECT_EQ((std::vector<u32>{1}), Asked());
  // The platform's timers fire up to about 120 ms late.
  Advance(4800);
  EXPECT_EQ((std::vector<u32>{1}), Asked());
  // 5200 ms in total, past the keep time of 5 seconds even with a late timer.
  Advance(400);
  // (1, 2) has no video: (1, 3) is asked at once; it is off-line, so shown never.
  EXPECT_EQ((std::vector<u32>{1, 2, 3}), Asked());
  EXPECT_EQ((std::vector<u32>{1}), Shown());
  // The off-line (1, 3) uses up a full keep time, then the walk wraps round to the first terminal.
  Advance(5200);
  EXPECT_EQ((std::vector<u32>{1, 2, 3, 1}), Asked());
  EXPECT_EQ((std::vector<u32>{1, 1}), Shown());
  // One notice per terminal shown, both for (1, 1); those passed over are not announced.
  EXPECT_EQ(2u, Ntf("Ev_MT_BLL_Conf_PollingMt_Ntf").size());
  Api("Ev_MT_BLL_Conf_GetCurPollMt_Req");
  EXPECT_EQ(1u, Ntf("Ev_MT_BLL_Conf_GetCurPollMt_Rsp")[0].Body<mt::TMtId>(0)->ter_id());

  // Pause holds, resume asks again at the same index.
  Poll(mt::emPause);
  // Four keep times long, so a timer left running would show up as further requests.
  Advance(20000);
  EXPECT_EQ(4u, Asked().size());
  Poll(mt::emResume);
  // Resuming asks (1, 2), which still has no video, so (1, 3) follows at once as in the first
  // round.
  EXPECT_EQ((std::vector<u32>{1, 2, 3, 1, 2, 3}), Asked());

  // Losing the chair stops the poll and cancels the switched source.
  FromPa("Ev_Mtpa_WithdrawChair_Ntf");
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_CancelSendThisTer_Cmd").size());
  EXPECT_EQ(mt::emStop, Ntf("Ev_MT_BLL_Conf_PollState_Ntf").back().Body<mt::TMtPollInfo>(0)->action());
  Advance(20000);
  // The total is unchanged after four more keep times, so no timer survived the stop.
  EXPECT_EQ(6u, Asked().size());
  // A second stop sends no cancel.
  Poll(mt::emStop);
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_CancelSendThisTer_Cmd").size());
}

TEST_F(PollTest, ARefusedChairApplicationWhileChairStopsTheOwnPollAndKeepsTheChairman) {
  Poll(mt::emStart, 5, {Id(1, 1), Id(1, 2)});
  ASSERT_EQ((std::vector<u32>{1}), Asked());
  mt::TBOOL32 no;
  no.set_value(false);
  FromPa("Ev_Mtpa_MakeMeChair_Rsp", {&no});
  EXPECT_EQ(mt::emStop, Ntf("Ev_MT_BLL_Conf_PollState_Ntf").back().Body<mt::TMtPollInfo>(0)->action());
  // The refusal ends the poll but not the chair: the record still names this terminal, number 5
  // from the label.
  EXPECT_EQ(5u, ConfInfoKey().chairman().ter_id());
  Advance(20000);
  EXPECT_EQ((std::vector<u32>{1}), Asked());
}

TEST_F(PollTest, AnAnswerWhileNoRequestIsOutAdvancesAndAsksTheNextAtOnce) {
  Poll(mt::emStart, 5, {Id(1, 1), Id(1, 2), Id(1, 3)});
  ASSERT_EQ((std::vector<u32>{1}), Shown());
  // (1, 1) is shown and (1, 2) is next; its status comes unasked.
  mt::TMtId next = Id(1, 2);
  mt::TTerStatus st;
  st.add_videoinfo()->set_has_video(true);
  // (1, 1) has answered already, so no request is open when this arrives. It reports video, yet
  // (1, 2) is not shown; the walk moves past it to (1, 3).
  FromPa("Ev_Mtpa_TerGetTerStatus_Rsp", {&next, &st});
  EXPECT_EQ((std::vector<u32>{1, 3}), Asked());
  EXPECT_EQ((std::vector<u32>{1}), Shown());
}

TEST_F(PollTest, RefusedStartsChangeNothingButAreReported) {
  Poll(mt::emStart, 5, {});
  FromPa("Ev_Mtpa_WithdrawChair_Ntf");
  // Drops the empty-list start and the withdrawal from the counts below.
  Clear();
  Poll(mt::emStart, 5, {Id(1, 1)});
  EXPECT_TRUE(Asked().empty()) << "not chair";
  GrantChair();
  Poll(mt::emStart, 5, {Id(1, 1)});
  Poll(mt::emStart, 5, {Id(1, 2)});
  EXPECT_EQ((std::vector<u32>{1}), Asked()) << "already polling";
  // Three starts since Clear: one without the chair, one accepted and one while polling. Refused
  // or not, each is reported.
  EXPECT_EQ(3u, Ntf("Ev_MT_BLL_Conf_PollState_Ntf").size());
}

TEST_F(PollTest, ZeroKeepTimeWaitsOneSecondAndALostAnswerMovesOn) {
  // (1, 3) is off-line but still asked, which makes the time of the second request visible.
  Poll(mt::emStart, 0, {Id(1, 1), Id(1, 3)});
  EXPECT_EQ((std::vector<u32>{1}), Asked());
  Advance(800);
  EXPECT_EQ((std::vector<u32>{1}), Asked()) << "a keep time of 0 still waits a second";
  Advance(400);
  EXPECT_EQ((std::vector<u32>{1, 3}), Asked());
  // (1, 1) no longer answers: after two keep times the next one is asked.
  silent_ = 1;
  // Past the one-second wait on (1, 3), so the walk is back at (1, 1), which now stays silent.
  Advance(1200);
  EXPECT_EQ((std::vector<u32>{1, 3, 1}), Asked());
  // With a keep time of one second the limit is two: nothing new after 1700 ms, the next request
  // by 2100.
  Advance(1700);
  EXPECT_EQ(3u, Asked().size());
  Advance(400);
  EXPECT_EQ((std::vector<u32>{1, 3, 1, 3}), Asked());
}

}  // namespace
}  // namespace confctrltest
