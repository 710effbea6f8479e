// The in-conference control: the conference record and its notices, short
// messages, system hints, FEC, the loss-rate answer, stacks, the terminal
// list subscription and the RTC relays.
#include <gtest/gtest.h>

#include "confctrl_test_util.h"

namespace confctrltest {
namespace {

// Record sends the adapter's full conference record, the starting point for the tests that depend
// on its flags.
class RecordTest : public ConfCtrlTest {
 protected:
  // Both arguments steer later behaviour: encPwd decides whether a changed password may be sent as
  // MD5, and vmp decides what IsConfVmp reports. The chairman is 1/1 so that a later change to
  // another terminal is visible.
  void Record(bool encPwd, mt::EmMtVmpMode vmp) {
    mt::TMtConfInfo info;
    info.set_conf_name("room");
    info.set_is_enc_pwd(encPwd);
    info.mutable_vmp_param()->set_vmp_mode(vmp);
    *info.mutable_chairman() = Id(1, 1);
    FromPa("Ev_Mtpa_GetConfInfo_Rsp", {&info});
  }
};

TEST_F(RecordTest, FullRecordReplacesAndSimpleInformationUpdates) {
  Record(false, mt::emMt_VMP_MODE_AUTO);
  EXPECT_EQ(1u, Ntf("Ev_MT_BLL_Conf_ConfInfo_Ntf").size());
  EXPECT_EQ("room", ConfInfoKey().conf_name());
  EXPECT_TRUE(Read([](CMtConfCtrl* c) { return c->IsConfVmp() != 0; }));
  // Carries just the speaker, the chairman and two modes. These four are written into the stored
  // record, and the conference name, which is not in this message, must survive.
  mt::TMtSimpConfInfo simple;
  *simple.mutable_speaker() = Id(1, 4);
  *simple.mutable_chairman() = Id(1, 2);
  simple.set_vmp_mode(mt::emMt_VMP_MODE_NONE);
  simple.set_discuss_mode(mt::emMcuWholeMix);
  FromPa("Ev_Mtpa_SimpleConfInfo_Ntf", {&simple});
  EXPECT_EQ(1u, Ntf("Ev_MT_BLL_Conf_SimpleConfInfo_Ntf").size());
  const mt::TMtConfInfo key = ConfInfoKey();
  EXPECT_EQ("room", key.conf_name()) << "the rest of the record stays";
  EXPECT_EQ(2u, key.chairman().ter_id());
  EXPECT_EQ(4u, key.speaker().ter_id());
  // The stored mode is now NONE while IsConfVmp, set by the full record, still says true. The two
  // are updated by different messages and may disagree until the next full record.
  EXPECT_EQ(mt::emMt_VMP_MODE_NONE, key.vmp_param().vmp_mode());
  EXPECT_EQ(mt::emMcuWholeMix, key.mix_param().discuss_mode());
  EXPECT_TRUE(Read([](CMtConfCtrl* c) { return c->IsConfVmp() != 0; })) << "a simple information leaves the flag";
  // A new full record replaces everything.
  mt::TMtConfInfo bare;
  // An empty record tells replacing from merging: a merge would have left the name "room" in
  // place.
  FromPa("Ev_Mtpa_GetConfInfo_Rsp", {&bare});
  EXPECT_FALSE(ConfInfoKey().has_conf_name());
  EXPECT_FALSE(Read([](CMtConfCtrl* c) { return c->IsConfVmp() != 0; }));
}

TEST_F(RecordTest, PasswordChangeIsSentAsMd5OnlyOverSipWithTheRecordsFlag) {
  // Three bodies mean a further one follows the use flag and the password when the MD5 text is
  // sent; two mean the password went as typed.
  struct Row {
    u32 protocol;
    bool enc;
    size_t bodies;
  };
  // Both conditions are needed. H.323 with the flag and SIP without it each fail one of them, and
  // both send the plain text.
  const Row rows[] = {{mt::em323, true, 2}, {mt::emsip, true, 3}, {mt::emsip, false, 2}};
  for (const Row& r : rows) {
    // Drops the requests of the row before, so that exactly one is expected each time.
    Clear();
    SetCall(mt::emCallMCC, r.protocol);
    Record(r.enc, mt::emMt_VMP_MODE_NONE);
    mt::TBOOL32 use = B(true);
    mt::TBytes pwd = Bytes("888888");
    Api("Ev_MT_BLL_Conf_ModifyConfPwd_Cmd", {&use, &pwd});
    auto got = ToPa("Ev_Mtpa_ModifyConfPwd_Req");
    ASSERT_EQ(1u, got.size());
    ASSERT_EQ(r.bodies, got[0].bodies.size());
    // Body 0 is the use flag, body 1 the password. The 32 hexadecimal digits are the MD5 of
    // "888888".
    EXPECT_EQ(r.bodies == 3 ? "21218cca77804d2ba1922c33e0151105" : "888888", got[0].Body<mt::TBytes>(1)->value());
  }
  // Puts the call back to idle, so the state set in the loop does not outlive the test.
  SetCall(mt::emCallIdle, mt::emsip);
}

TEST_F(RecordTest, McuCodesBecomeSystemHints) {
  struct Row {
    u32 code;
    bool withRate;
    int hint;  // -1: nothing posted
  };
  // Code 51 appears twice because its hint needs the bit rate: with the second body it is posted,
  // without it nothing is. Code 54 shows that hint numbers need not equal the codes, since it
  // becomes 50.
  const Row rows[] = {{2, false, mt::emBePolledNext}, {40, false, mt::emHintBegin}, {54, false, 50},
                      {51, true, mt::emHintBRLessThanConf}, {51, false, -1}};
  for (const Row& r : rows) {
    Clear();
    mt::TU32 code = U(r.code);
    mt::TU16 rate = U16(384);
    if (r.withRate) FromPa("Ev_Mtpa_McInfoTer_Ntf", {&code, &rate});
    else FromPa("Ev_Mtpa_McInfoTer_Ntf", {&code});
    auto got = Ntf("Ev_MT_BLL_SysHint_Ntf");
    if (r.hint < 0) {
      EXPECT_TRUE(got.empty()) << r.code;
      continue;
    }
    ASSERT_EQ(1u, got.size()) << r.code;
    EXPECT_EQ(r.hint, got[0].Body<mt::TSysHint>(0)->hint_code()) << r.code;
    if (r.withRate) {
      // The parameter is matched as text, so the spaces around the colon are part of what the
      // receiver gets and must not change.
      EXPECT_NE(std::string::npos, got[0].Body<mt::TSysHint>(0)->extra_param().find("\"wBitrate\" : 384"));
    }
  }
}

TEST_F(RecordTest, ShortMessageWithoutACallComesBackAsANotification) {
  mt::TShortMsg sms;
  // The trailing byte is not valid UTF-8 and comes back as '?', so the message is cleaned even
  // when it never leaves the terminal.
  sms.set_text("hello \xFF");
  Api("Ev_MT_BLL_Conf_SMS_Cmd", {&sms});
  auto got = Ntf("Ev_MT_BLL_Conf_SMS_Ntf");
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("hello ?", got[0].Body<mt::TShortMsg>(0)->text());
  EXPECT_TRUE(ToPa("Ev_Mtpa_SMS_Cmd").empty());
  // With a call up, the same command goes to the adapter and is no longer echoed to the client.
  SetCall(mt::emCallMCC, mt::emsip);
  Api("Ev_MT_BLL_Conf_SMS_Cmd", {&sms});
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_SMS_Cmd").size());
  mt::TShortMsg in;
  in.set_text(std::string(2000, 'x'));
  FromPa("Ev_Mtpa_SMS_Ntf", {&in});
  got = Ntf("Ev_MT_BLL_Conf_SMS_Ntf");
  // Two in total: the echo from before the call and the message from the adapter. The one sent
  // during the call added none. All 2000 characters are one byte long, so the cut lands exactly on
  // the limit.
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(MT_CONFCTRL_SMS_MAX, got[1].Body<mt::TShortMsg>(0)->text().size());
  SetCall(mt::emCallIdle, mt::emsip);
}

TEST_F(RecordTest, NoticesAndChangesAreRelayed) {
  // The direction picks both the way the message is injected and the side on which the relayed one
  // is looked for.
  struct Row {
    bool fromPa;
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {true, "Ev_Mtpa_ConfWillEnd_Ntf", "Ev_MT_BLL_Conf_ConfWillEnd_Ntf"},
      {false, "Ev_MT_BLL_Conf_ReqProlong_Cmd", "Ev_Mtpa_ReqProlong_Req"},
      {false, "Ev_MT_BLL_Conf_ModifyConfDuration_Cmd", "Ev_Mtpa_ModifyDuration_Req"},
  };
  mt::TU16 v = U16(30);
  for (const Row& r : rows) {
    if (r.fromPa) FromPa(r.in, {&v});
    else Api(r.in, {&v});
    auto got = r.fromPa ? Ntf(r.out) : ToPa(r.out);
    ASSERT_EQ(1u, got.size()) << r.in;
    EXPECT_EQ(30u, got[0].Body<mt::TU16>(0)->value());
  }
  mt::TU32 type = U(3);
  mt::TBOOL32 yes = B(true);
  // Notices with two bodies must arrive with both; a relay that copied just the first would still
  // pass the checks on the name.
  FromPa("Ev_Mtpa_ModifyConf_Rsp", {&type, &yes});
  ASSERT_EQ(1u, Ntf("Ev_MT_BLL_Conf_ModifyConfResult_Ntf").size());
  EXPECT_EQ(2u, Ntf("Ev_MT_BLL_Conf_ModifyConfResult_Ntf")[0].bodies.size());
  mt::TString any;
  FromPa("Ev_Mtpa_ChairInviteFailed_Ntf", {&any, &type});
  ASSERT_EQ(1u, Ntf("Ev_MT_BLL_Conf_ChairInviteFailed_Ntf").size());
  EXPECT_EQ(2u, Ntf("Ev_MT_BLL_Conf_ChairInviteFailed_Ntf")[0].bodies.size());
  // The video alias request is taken and answered with nothing.
  Clear();
  FromPa("Ev_Mtpa_VideoAlias_Req", {&any});
  EXPECT_TRUE(pa_->Names().empty());
  // Searches every message the client received for the word, not one expected name, so an answer
  // under some other name would be found too.
  for (const auto& g : client().All()) EXPECT_EQ(std::string::npos, g.name.find("VideoAlias")) << g.name;
}

TEST_F(RecordTest, FecIsSwitchedOnOnlyWhenBothSidesHaveIt) {
  mt::TBOOL32 no = B(false), yes = B(true);
  mt::TMTFecInfo fec;
  fec.set_is_enable(true);
  Write("emMt_Cfg_FEC", fec);
  // The local setting is on but the peer has no FEC: the codec must not be switched, and the peer
  // flag stays false.
  FromPa("Ev_Mtpa_PeerIsSupportFec_Ntf", {&no});
  EXPECT_EQ(0u, mp_->Count("Ev_MT_Codec_EnableFec"));
  EXPECT_FALSE(Read([](CMtConfCtrl* c) { return c->IsPeerSupportFec() != 0; }));
  FromPa("Ev_Mtpa_PeerIsSupportFec_Ntf", {&yes});
  EXPECT_EQ(1u, mp_->Count("Ev_MT_Codec_EnableFec"));
  // Switching on reaches two receivers, the media side and the API client.
  EXPECT_EQ(1u, Ntf("Ev_MT_BLL_Conf_Pc_EnableFec_Cmd").size());
  EXPECT_TRUE(Read([](CMtConfCtrl* c) { return c->IsPeerSupportFec() != 0; }));
  fec.set_is_enable(false);
  Write("emMt_Cfg_FEC", fec);
  Reset();
  FromPa("Ev_Mtpa_PeerIsSupportFec_Ntf", {&yes});
  // The count runs on across Reset, so 1 is still the switch from before. With the local setting
  // off, the peer's yes adds nothing.
  EXPECT_EQ(1u, mp_->Count("Ev_MT_Codec_EnableFec"));
}

// Five entries are seeded and three channels come out. The second audio decoder is not looked at,
// and a video decoder that was never started is skipped, whatever loss it shows.
TEST_F(RecordTest, LossRateIsBuiltFromTheSeededStatistics) {
  mt::TCodecStatistic stat;
  auto* aud = stat.add_main_aud_dec_static();
  aud->set_audio_dec_start(true);
  aud->set_physical_lost_pack_ratio(4);
  stat.add_main_aud_dec_static()->set_physical_lost_pack_ratio(99);  // only the first counts
  // Its start flag is left unset, so the loss of 50 must not reach the answer.
  auto* v0 = stat.add_main_vid_dec_static();
  v0->set_vid_dec_id(mt::EmCodecComponentIndex(0));
  v0->set_physical_lost_pack_ratio(50);
  auto* v1 = stat.add_main_vid_dec_static();
  v1->set_video_dec_start(true);
  v1->set_vid_dec_id(mt::EmCodecComponentIndex(1));
  v1->set_physical_lost_pack_ratio(7);
  auto* ass = stat.add_ass_vid_dec_static();
  ass->set_video_dec_start(true);
  ass->set_physical_lost_pack_ratio(2);
  // The answer is computed from the stored statistics when the request arrives, so they have to be
  // written first.
  Write("emMt_Rt_CodecStatistic", stat);
  FromPa("Ev_Mtpa_McReqLossRate_Cmd");
  auto got = ToPa("Ev_Mtpa_MtRspMcLossRate_Ntf");
  ASSERT_EQ(1u, got.size());
  const auto* rate = got[0].Body<mt::TMtTerLossRate>(0);
  ASSERT_EQ(3, rate->one_chan_size());
  EXPECT_EQ(mt::emMediaMdoeAudio, rate->one_chan(0).mode());
  EXPECT_EQ(4u, rate->one_chan(0).packet_lost_rate());
  EXPECT_EQ(mt::emMediaMdoeVideo, rate->one_chan(1).mode());
  // The index is the decoder's own id, not its place in the answer: started decoder 1 reports 1.
  EXPECT_EQ(1u, rate->one_chan(1).recv_idx());
  EXPECT_EQ(7u, rate->one_chan(1).packet_lost_rate());
  EXPECT_EQ(mt::emMediaMdoeSecvideo, rate->one_chan(2).mode());
}

TEST_F(RecordTest, StackSettingsAndTheListSubscription) {
  mt::TU32 h323 = U(mt::em323), sip = U(mt::emsip);
  mt::TBOOL32 yes = B(true), no = B(false);
  // A known starting value, so that the SIP command can be seen to leave it alone.
  Write("emMt_Rt_IsH323StackStand", no);
  Api("Ev_MT_BLL_Conf_SetStack_Cmd", {&sip, &yes});
  mt::TBOOL32 stored;
  mtDscGetData("emMt_Rt_IsH323StackStand", &stored);
  EXPECT_FALSE(stored.value());
  Api("Ev_MT_BLL_Conf_SetStack_Cmd", {&h323, &yes});
  mtDscGetData("emMt_Rt_IsH323StackStand", &stored);
  EXPECT_TRUE(stored.value());
  // Both commands reach the adapter, though only the H.323 one changes the stored setting.
  EXPECT_EQ(2u, ToPa("Ev_Mtpa_SetStack_Cmd").size());

  // Puts one terminal on the list, so that keeping and emptying it can be told apart below.
  Online({Ter(1, 2, "b")});
  Api("Ev_MT_BLL_Conf_SubMtList_Cmd", {&yes});
  EXPECT_TRUE(ToPa("Ev_Mtpa_Confsubscribe_Cmd").empty()) << "the peer cannot subscribe";
  OnService([] { CMtCall::Instance()->SetPeerSupportSubConfListForTest(1); });
  Clear();
  // Cancelling the subscription is sent to the adapter but keeps the list as it is.
  Api("Ev_MT_BLL_Conf_SubMtList_Cmd", {&no});
  EXPECT_EQ(1u, Read([](CMtConfCtrl* c) { return c->OnLineNum(); }));
  // Subscribing empties the list and asks for all names again, so the count is 0 until the adapter
  // answers.
  Api("Ev_MT_BLL_Conf_SubMtList_Cmd", {&yes});
  EXPECT_EQ(2u, ToPa("Ev_Mtpa_Confsubscribe_Cmd").size());
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_TerGetAllTerName_Req").size());
  EXPECT_EQ(0u, Read([](CMtConfCtrl* c) { return c->OnLineNum(); }));
}

TEST_F(RecordTest, RtcStreamNoticesAreRenamedForTheApi) {
  mt::TString any;
  FromPa("Ev_MT_RtcStreamList_Ntf", {&any});
  EXPECT_EQ(1u, Ntf("Ev_MT_BLL_RtcStream_Ntf").size());
}

// The password and the conference number are put in the same record, so finding the number in the
// dump proves the record was printed and the missing password was left out on purpose.
TEST_F(RecordTest, DumpPrintsEveryLineButThePassword) {
  mt::TMtConfInfo info;
  info.set_conf_pwd("secret-pwd");
  info.set_conf_e164("0512");
  FromPa("Ev_Mtpa_GetConfInfo_Rsp", {&info});
  auto lines = Read([](CMtConfCtrl* c) { return c->DumpLines(); });
  // Guards the access to the first and last line, and fails if the dump loses much of its content.
  ASSERT_GE(lines.size(), 10u);
  // A find result of 0 means that the line begins with this text, not merely that it contains it.
  EXPECT_EQ(0u, lines[0].find("LocalInfo: mcu_id="));
  // The lines are joined so that the password is looked for in all of them.
  std::string all;
  for (const auto& l : lines) all += l;
  EXPECT_NE(std::string::npos, all.find("conf_e164=0512"));
  EXPECT_EQ(std::string::npos, all.find("secret-pwd"));
  EXPECT_EQ(0u, lines.back().find("dwPollIdx="));
}

}  // namespace
}  // namespace confctrltest
