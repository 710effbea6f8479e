// The in-conference control's side of the conference object: the getters'
// paging and copies, and the commands as one table over the envelopes the
// service receives, with their edge cases.
#include <cstring>
#include <functional>
#include <memory>

#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "vc_test_util.h"

namespace vctest {
namespace {

mt::TRpMtInfo MembersOf(std::initializer_list<std::pair<u32, u32>> ids) {
  mt::TRpMtInfo l;
  for (const auto& id : ids) {
    mt::TMtInfo* m = l.add_mt_info();
    *m->mutable_label() = Id(id.first, id.second);
    m->set_alias("ter" + std::to_string(id.second));
  }
  return l;
}

mt::TRpMtConfNameInfo ConfPage(u32 n) {
  mt::TRpMtConfNameInfo p;
  for (u32 i = 0; i < n; i++) p.add_conf_name_info()->set_conf_name("c" + std::to_string(i));
  return p;
}

class GettersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Observer::Clear();
    ASSERT_NE(nullptr, conf_.get());
  }
  template <class... B>
  u32 On(const char* name, const B&... bodies) {
    Msg m(name);
    (m.Add(bodies), ...);
    return conf_.Handle(m);
  }
  StandaloneConf conf_;
};

TEST_F(GettersTest, MembersArePagedInKeyOrderFromTheStartIndex) {
  // Given out of order: the map walks by MCU id, then terminal id.
  ASSERT_EQ(1u, On("Ev_MT_BLL_Conf_OnLineTerList_Ntf", MembersOf({{2, 1}, {1, 5}, {1, 2}, {1, 9}, {1, 3}})));
  TMTEntityInfo_Api a[5] = {};
  u32 n = 2;
  EXPECT_EQ(0u, conf_->GetConfMtMember(1, a, &n));
  ASSERT_EQ(2u, n);
  EXPECT_EQ(3u, a[0].dwTerId);
  EXPECT_EQ(5u, a[1].dwTerId);
  EXPECT_EQ(0u, a[2].dwTerId);
  // A count of 0 asks for the number of members.
  n = 0;
  EXPECT_EQ(0u, conf_->GetConfMtMember(0, a, &n));
  EXPECT_EQ(5u, n);
  n = 10;
  EXPECT_EQ(0u, conf_->GetConfMtMember(3, a, &n));
  ASSERT_EQ(2u, n);
  EXPECT_EQ(9u, a[0].dwTerId);
  EXPECT_EQ(2u, a[1].dwMcuId);
  n = 2;
  EXPECT_EQ(10200005u, conf_->GetConfMtMember(5, a, &n));
  EXPECT_EQ(2u, n);
  EXPECT_EQ(10200003u, conf_->GetConfMtMember(0, nullptr, &n));
  EXPECT_EQ(5u, conf_->GetOnLineTerNum());
  // Lookup: a copy of the member, zeros for a stranger.
  TMTEntityInfo_Api e{};
  const TMtId_Api known{1, 9}, stranger{7, 7};
  conf_->GetEntityInfo(&e, &known);
  EXPECT_EQ(9u, e.dwTerId);
  conf_->GetEntityInfo(&e, &stranger);
  EXPECT_EQ(0u, e.dwTerId);
  EXPECT_EQ(0u, e.dwMcuId);
}

TEST_F(GettersTest, ConferenceListsKeepTheirPositionsAndApplicantsCopyNothingForZero) {
  ASSERT_EQ(1u, On("Ev_MT_BLL_Conf_ConfList_Rsp", U32(1), U32(0), ConfPage(10)));
  EXPECT_EQ(10u, conf_->GetConfListCount(1));
  EXPECT_EQ(0u, conf_->GetConfListCount(7));
  auto a = std::make_unique<TMtConfNameInfo_Api[]>(10);
  u32 n = 5;
  EXPECT_EQ(0u, conf_->GetConfList(2, a.get(), &n, 1));
  EXPECT_EQ(3u, n);
  EXPECT_STREQ("", a[1].achConfName);
  EXPECT_STREQ("c2", a[2].achConfName);
  EXPECT_STREQ("c4", a[4].achConfName);
  EXPECT_STREQ("", a[5].achConfName);
  n = 5;
  EXPECT_EQ(10200005u, conf_->GetConfList(10, a.get(), &n, 1));
  EXPECT_EQ(10200003u, conf_->GetConfList(0, nullptr, &n, 0));  // even on an empty list
  n = 0;
  EXPECT_EQ(0u, conf_->GetConfList(0, a.get(), &n, 1));
  EXPECT_EQ(10u, n);
  n = 3;
  EXPECT_EQ(0u, conf_->GetConfList(0, a.get(), &n, 2));
  EXPECT_EQ(0u, n);

  for (u32 i = 1; i <= 3; i++) ASSERT_EQ(1u, On("Ev_MT_BLL_Conf_ApplySpeak_Ntf", Id(1, i)));
  TMtId_Api ids[3] = {};
  n = 0;
  EXPECT_EQ(0u, conf_->GetApplySpeakerList(0, ids, &n));
  EXPECT_EQ(0u, n);
  n = 3;
  EXPECT_EQ(0u, conf_->GetApplySpeakerList(1, ids, &n));
  EXPECT_EQ(2u, n);
  EXPECT_EQ(10200005u, conf_->GetApplySpeakerList(3, ids, &n));
  EXPECT_EQ(10200003u, conf_->GetApplyChairList(0, nullptr, &n));
  EXPECT_EQ(1u, conf_->RejectApplySpeakerCmd());
  EXPECT_EQ(0u, conf_->GetApplySpeakerNum());
}

TEST_F(GettersTest, SeeingStreamsVipAndComposedRecords) {
  TMtId_Api id{9, 9};
  conf_->GetYouAreSeeing(&id, 3);
  EXPECT_EQ(0u, id.dwTerId);
  EXPECT_EQ(1u, conf_.Cache().mapSeeing.count(3));

  mt::TRtcStreamList l;
  for (const char* s : {"s3", "s1", "s2"}) l.add_stream()->set_streamid(s);
  ASSERT_EQ(1u, On("Ev_MT_BLL_RtcStream_Ntf", l));
  TRtcStream_Api st[3] = {};
  u16 w = 2;
  EXPECT_EQ(0u, conf_->GetRtcStreamList(st, &w));
  EXPECT_EQ(2u, w);
  EXPECT_STREQ("s1", st[0].achStreamId);
  EXPECT_STREQ("s2", st[1].achStreamId);
  EXPECT_EQ(3u, conf_->GetRtcStreamNum());

  // The VIP getter stops at the caller's capacity.
  std::vector<TMtId_Api> vip(5, TMtId_Api{1, 4});
  conf_->ChairSpecVipCmd(vip.data(), 5);  // no route: not posted, the list still grows
  TMtId_Api out[3] = {};
  u32 n = 3;
  EXPECT_EQ(0u, conf_->GetVipList(out, &n));
  EXPECT_EQ(3u, n);
  EXPECT_EQ(4u, out[2].dwTerId);
  EXPECT_EQ(10200003u, conf_->GetVipList(nullptr, &n));
  std::vector<TMtId_Api> many(300, TMtId_Api{1, 5});
  conf_->ChairSpecVipCmd(many.data(), 300);
  EXPECT_EQ(256u, conf_.Cache().vecVip.size());

  ASSERT_EQ(1u, On("Ev_MT_BLL_Conf_TerLabel_Ntf", Id(2, 9), Bool(true)));
  TMtSimpConfInfo_Api simp{};
  conf_->GetSimpleConfInfo(&simp);
  EXPECT_EQ(9u, simp.tChairman.dwTerId);
  TMtId_Api chair{};
  conf_->GetChairman(&chair);
  EXPECT_EQ(2u, chair.dwMcuId);
  EXPECT_EQ(0, conf_->IsInConf());
}

// ---- Commands ------------------------------------------------------------------------------

struct CmdRow {
  const char* name;               // the message posted; null when none is
  std::function<u32()> call;
  u32 result;
  std::function<void(const Got&)> check;  // the envelope's bodies
};

TMtId_Api kTer{1, 7};

template <class T>
const T& B(const Got& g, size_t i) {
  static const T s_empty;
  const T* p = g.Body<T>(i);
  EXPECT_NE(nullptr, p) << g.name << " body " << i;
  return p != nullptr ? *p : s_empty;
}

void NoBody(const Got& g) { EXPECT_TRUE(g.bodies.empty()) << g.name; }
void Ter(const Got& g) {
  ASSERT_EQ(1u, g.bodies.size()) << g.name;
  EXPECT_EQ(7u, B<mt::TMtId>(g, 0).ter_id());
  EXPECT_EQ(1u, B<mt::TMtId>(g, 0).mcu_id());
}
std::function<void(const Got&)> Flag(bool v) {
  return [v](const Got& g) { EXPECT_EQ(v, B<mt::TBOOL32>(g, 0).value()) << g.name; };
}

class CtrlCmdsTest : public VcSessionTest {
 protected:
  void Run(const std::vector<CmdRow>& rows) {
    std::vector<std::string> names;
    for (const CmdRow& r : rows)
      if (r.name != nullptr) names.push_back(r.name);
    service().Subscribe(names);
    for (const CmdRow& r : rows) {
      SCOPED_TRACE(r.name != nullptr ? r.name : "(nothing posted)");
      service().Clear();
      EXPECT_EQ(r.result, r.call());
      if (r.name == nullptr) {
        service().Settle();
        size_t n = 0;
        for (const Got& g : service().All()) n += g.name.rfind("Ev_MT_ApiTestSettle", 0) == 0 ? 0 : 1;
        EXPECT_EQ(0u, n);
        continue;
      }
      ASSERT_TRUE(service().Wait(r.name));
      const std::vector<Got> v = service().Named(r.name);
      ASSERT_EQ(1u, v.size());
      if (r.check) r.check(v[0]);
    }
  }
};

TEST_F(CtrlCmdsTest, EveryCommandPostsItsMessageAndBodies) {
  static TMtCustomVmpParam_Api s_auto{}, s_none{}, s_ctrl{};
  s_auto.emVmpMode = static_cast<decltype(s_auto.emVmpMode)>(mt::emMt_VMP_MODE_AUTO);
  s_auto.emVmpStyle = static_cast<decltype(s_auto.emVmpStyle)>(10);
  s_none = s_auto;
  s_none.emVmpMode = static_cast<decltype(s_none.emVmpMode)>(mt::emMt_VMP_MODE_NONE);
  s_ctrl = s_auto;
  s_ctrl.emVmpMode = static_cast<decltype(s_ctrl.emVmpMode)>(mt::emMt_VMP_MODE_CTRL);
  static TMtVmpParam_Api s_conf{};
  s_conf.emVmpMode = static_cast<decltype(s_conf.emVmpMode)>(mt::emMt_VMP_MODE_CTRL);
  s_conf.emVmpStyle = static_cast<decltype(s_conf.emVmpStyle)>(10);
  s_conf.bVmpBroadcast = 1;
  s_conf.bAddMmbAlias = 1;
  static TMtJoinConfParam_Api s_join{};
  s_join.wCallRate = 1024;
  std::strcpy(s_join.achConfE164, "0512");
  std::strcpy(s_join.achConfPwd, "secret");
  s_join.bIsDial = 5;
  std::strcpy(s_join.achDialNum, "88");
  static TMtAddr_Api s_addr{};
  s_addr.tIpAddr.dwIp = 0x0100007F;
  s_addr.tIpAddr.dwPort = 1720;
  std::strcpy(s_addr.achAlias, "room");
  static TViewTerParam_Api s_view{};
  s_view.tMt = kTer;
  s_view.bIsSeeAllChan = 1;
  static TMtPollInfo_Api s_poll{};
  s_poll.emAction = static_cast<decltype(s_poll.emAction)>(mt::emStart);
  s_poll.wKeepTime = 10;
  s_poll.byMtListNum = 2;
  s_poll.atMtList[0] = kTer;
  s_poll.atMtList[1] = TMtId_Api{1, 8};
  static TMtId_Api s_two[2] = {{1, 7}, {1, 8}};
  static const u32 s_res[2] = {static_cast<u32>(mt::emMtHD720p1280x720), static_cast<u32>(mt::emMtHD1080p1920x1080)};
  static TShortMsg_Api s_sms{};
  s_sms.tMtSrc = TMtId_Api{9, 9};
  s_sms.byMtDstNum = 1;
  s_sms.atMtDst[0] = kTer;
  std::strcpy(s_sms.achText, "hello");
  LogLines lines;

  Run({
      {"Ev_MT_BLL_Conf_GetConfList_Req", [] { return VtxMt_GetConfListCmd(7, 1); }, 0,
       [](const Got& g) { EXPECT_EQ(7u, B<mt::TU32>(g, 0).value()); }},
      {"Ev_MT_BLL_Conf_JoinConf_Cmd", [] { return VtxMt_JoinConfCmd(&s_join, 1); }, 0,
       [](const Got& g) {
         const auto& p = B<mt::TMtJoinConfParam>(g, 0);
         EXPECT_EQ(1024u, p.call_rate());
         EXPECT_EQ("0512", p.conf_e164());
         EXPECT_EQ("secret", p.conf_pwd());
         EXPECT_TRUE(p.is_dial());
         EXPECT_EQ("88", p.dial_num());
       }},
      {"Ev_MT_BLL_Conf_GetConfDetailInfo_Cmd", [] { return VtxMt_GetConfDetailCmd("0512", 1); }, 0,
       [](const Got& g) { EXPECT_EQ("0512", B<mt::TString>(g, 0).value()); }},
      {"Ev_MT_BLL_Conf_GetRoomNum_Cmd", [] { return VtxMt_GetConfListNumCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_OnLineTerList_Req", [] { return VtxMt_GetOnLineTerListReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_OffLineTerList_Req", [] { return VtxMt_GetOffLineTerListReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_GetConfInfo_Cmd", [] { return VtxMt_GetConfInfoCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_ConfInfo_Req", [] { return VtxMt_GetConfInfoReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_TerLabel_Req", [] { return VtxMt_GetSelfLabelReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_AssSndSream_Status_Req", [] { return VtxMt_GetAssSndVidStatusReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_AssRcvSream_Status_Req", [] { return VtxMt_GetAssRcvVidStatusReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_MtRspPassword_Cmd", [] { return VtxMt_SetConfPwdCmd("123456", 1); }, 0,
       [](const Got& g) { EXPECT_EQ("123456", B<mt::TBytes>(g, 0).value()); }},
      {"Ev_MT_BLL_Conf_DropTer_Cmd", [] { return VtxMt_DropConfTerCmd(&kTer, 1); }, 0, Ter},
      {"Ev_MT_BLL_Conf_EndConf_Cmd", [] { return VtxMt_EndConfCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_ReqProlong_Cmd", [] { return VtxMt_ProlongConfTimeCmd(30, 1); }, 0,
       [](const Got& g) { EXPECT_EQ(30u, B<mt::TU16>(g, 0).value()); }},
      {"Ev_MT_BLL_Conf_ChairInviteTer_Cmd", [] { return VtxMt_InviteTerCmd(&s_addr, 1); }, 0,
       [](const Got& g) { EXPECT_EQ("room", B<mt::TMtAddr>(g, 0).alias()); }},
      {"Ev_MT_BLL_Conf_CallOfflineTer_Cmd", [] { return VtxMt_CallOffLineTerCmd(&kTer, 1); }, 0, Ter},
      {"Ev_MT_BLL_Conf_AdjustH264CapRes_Cmd", [] { return VtxMt_AdjustH264Res(s_res, 2, 1); }, 0,
       [](const Got& g) {
         const auto& r = B<mt::TMtRpRes>(g, 0);
         ASSERT_EQ(2, r.res_size());
         EXPECT_EQ(mt::emMtHD1080p1920x1080, r.res(1));
       }},
      {"Ev_MT_BLL_Conf_AdjustH264CapRes_Cmd", [] { return VtxMt_AdjustH264Res(nullptr, 0, 1); }, 0,
       [](const Got& g) { EXPECT_EQ(0, B<mt::TMtRpRes>(g, 0).res_size()); }},
      {"Ev_MT_BLL_Conf_MainVideoOff_Cmd", [] { return VtxMt_MainVideoOff(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_ModifyConfName_Cmd", [] { return VtxMt_ModifyConfNameCmd("weekly", 1); }, 0,
       [](const Got& g) { EXPECT_EQ("weekly", B<mt::TString>(g, 0).value()); }},
      {"Ev_MT_BLL_Conf_SetStack_Cmd", [] { return VtxMt_SetStack(1, mt::emsip, 1); }, 0,
       [](const Got& g) {
         EXPECT_EQ(static_cast<u32>(mt::emsip), B<mt::TU32>(g, 0).value());
         EXPECT_TRUE(B<mt::TBOOL32>(g, 1).value());
       }},
      {"Ev_MT_BLL_Conf_StackOnOff_Cmd", [] { return VtxMt_StackOnOff(0, mt::em323, 1); }, 0,
       [](const Got& g) {
         EXPECT_EQ(static_cast<u32>(mt::em323), B<mt::TU32>(g, 0).value());
         EXPECT_FALSE(B<mt::TBOOL32>(g, 1).value());
       }},
      {"Ev_MT_BLL_Conf_ModifyConfDuration_Cmd", [] { return VtxMt_ModifyConfTimeCmd(90, 1); }, 0,
       [](const Got& g) { EXPECT_EQ(90u, B<mt::TU16>(g, 0).value()); }},
      {"Ev_MT_BLL_Conf_SetConfDumb_Cmd", [] { return VtxMt_SetConfDumb(1, 1); }, 0, Flag(true)},
      {"Ev_MT_BLL_Conf_SetConfNoDisturb_Cmd", [] { return VtxMt_SetConfNoDisturb(0, 1); }, 0, Flag(false)},
      {"Ev_MT_BLL_Conf_ModifyConfPwd_Cmd", [] { return VtxMt_ModifyConfPwdCmd(0, nullptr, 1); }, 0,
       [](const Got& g) {
         ASSERT_EQ(2u, g.bodies.size());
         EXPECT_FALSE(B<mt::TBOOL32>(g, 0).value());
         EXPECT_FALSE(B<mt::TBytes>(g, 1).has_value());
       }},
      {"Ev_MT_BLL_Conf_ModifyConfPwd_Cmd", [] { return VtxMt_ModifyConfPwdCmd(1, "654321", 1); }, 0,
       [](const Got& g) { EXPECT_EQ("654321", B<mt::TBytes>(g, 1).value()); }},
      {nullptr, [] { return VtxMt_ModifyConfPwdCmd(1, nullptr, 1); }, 1, nullptr},
      {"Ev_MT_BLL_Conf_ModifyDualMode_Cmd", [] { return VtxMt_SetAssStreamSendModCmd(2, 1); }, 0,
       [](const Got& g) { EXPECT_EQ(2u, B<mt::TU32>(g, 0).value()); }},
      {"Ev_MT_BLL_Conf_DataConfCreatedNtf_Cmd", [] { return VtxMt_DataConfCreatedNtf("dc", "77", 1); }, 0,
       [](const Got& g) { EXPECT_EQ("77", B<mt::TString>(g, 1).value()); }},
      {nullptr, [] { return VtxMt_DataConfCreatedNtf("dc", nullptr, 1); }, 1, nullptr},
      {"Ev_MT_BLL_Conf_JoinDataConf_Cmd", [] { return VtxMt_P2PJoinDataConfCmd("dc", "x", 1); }, 0,
       [](const Got& g) { EXPECT_EQ("x", B<mt::TString>(g, 1).value()); }},
      {"Ev_MT_BLL_Conf_GetGkRegMtList_Cmd", [] { return VtxMt_GetGkMtlist(1); }, 0, NoBody},
      // Outside a conference both ids are zero: this terminal counts as chair.
      {"Ev_MT_BLL_Conf_ChairSetRecallDial_Cmd", [] { return VtxMt_SetRecallDial(5, 1); }, 0, Flag(true)},
      {"Ev_MT_BLL_Conf_RecallDial_Cmd", [] { return VtxMt_DetermineRecallDial(2, "9", 1); }, 0,
       [](const Got& g) {
         EXPECT_FALSE(B<mt::TBOOL32>(g, 0).value());
         EXPECT_EQ("9", B<mt::TString>(g, 1).value());
       }},
      {"Ev_MT_BLL_Conf_GetEncryptType_Req", [] { return VtxMt_GetEncryptTypeReq(1); }, 0, NoBody},
      {nullptr, [] { return VtxMt_SetSubMtList(1, 1); }, 1, nullptr},  // outside a call
      // Floor control.
      {"Ev_MT_BLL_Conf_ApplySpeak_Cmd", [] { return VtxMt_ApplySpeakerCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_ChairAgreeSpeak_Cmd", [] { return VtxMt_AccpetSpeakerCmd(&kTer, 1); }, 0, Ter},
      {nullptr, [] { return VtxMt_RejectApplySpeakerCmd(1); }, 1, nullptr},
      {"Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd", [] { return VtxMt_ChairSpecSpeakerCmd(&kTer, 1); }, 0, Ter},
      {"Ev_MT_BLL_Conf_CancelBroadcast_Cmd", [] { return VtxMt_ChairWithDrawSpeakerCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_YouAreSeeing_Req", [] { return VtxMt_GetVideoSeeingReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_ApplyChair_Cmd", [] { return VtxMt_ApplyChairmanCmd(1); }, 0, NoBody},
      {nullptr, [] { return VtxMt_RejectApplyChairmanCmd(1); }, 1, nullptr},
      {"Ev_MT_BLL_Conf_WithdrawChair_Cmd", [] { return VtxMt_WithDrawChairmanCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_WhoIsChair_Cmd", [] { return VtxMt_WhoIsChairCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_ChairTransfer_Cmd", [] { return VtxMt_ChairSpecNewChairCmd(&kTer, 1); }, 0, Ter},
      {"Ev_MT_BLL_Conf_ChairSpecVip_Cmd", [] { return VtxMt_ChairSpecVipCmd(s_two, 2, 1); }, 0,
       [](const Got& g) { EXPECT_EQ(2, B<mt::TRpMtId>(g, 0).mt_id_size()); }},
      {"Ev_MT_BLL_Conf_ChairSpecVip_Cmd", [] { return VtxMt_ChairSpecVipCmd(nullptr, 0, 1); }, 0,
       [](const Got& g) { EXPECT_EQ(0, B<mt::TRpMtId>(g, 0).mt_id_size()); }},
      {"Ev_MT_BLL_Conf_ChairSpecTerSendAss_Cmd", [] { return VtxMt_ChairSpecTerSendAssCmd(&kTer, 1); }, 0, Ter},
      {"Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Req", [] { return VtxMt_ChairSpecTerSendAssParamReq(1); }, 0,
       NoBody},
      {"Ev_MT_BLL_Conf_VipList_Req", [] { return VtxMt_GetVipListReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_SendThisTer_Cmd", [] { return VtxMt_SeeSpecTerCmd(&s_view, 1); }, 0,
       [](const Got& g) {
         EXPECT_EQ(7u, B<mt::TViewTerParam>(g, 0).mt().ter_id());
         EXPECT_TRUE(B<mt::TViewTerParam>(g, 0).is_see_all_chan());
       }},
      {"Ev_MT_BLL_Conf_SeeSpecTerAss_Cmd", [] { return VtxMt_SeeSpecTerAss(&kTer, 1); }, 0, Ter},
      {"Ev_MT_BLL_Conf_CancelSendThisTer_Cmd", [] { return VtxMt_CancelSeeTerCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_ApplyChiemeIn_Cmd", [] { return VtxMt_ApplyChimeCmd(1); }, 0, NoBody},
      {nullptr, [] { return VtxMt_RejectApplyChimeCmd(1); }, 1, nullptr},
      {"Ev_MT_BLL_Conf_ChiemeIn_Cmd", [] { return VtxMt_AcceptChimeCmd(&kTer, 1); }, 0, Ter},
      {"Ev_MT_BLL_Conf_ChiemeIn_Cmd", [] { return VtxMt_ChairSpecChimeCmd(&kTer, 1); }, 0, Ter},
      {"Ev_MT_BLL_Conf_Poll_Cmd", [] { return VtxMt_MtChairPollCmd(&s_poll, 1); }, 0,
       [](const Got& g) {
         EXPECT_EQ(2, B<mt::TMtPollInfo>(g, 0).mtlist_size());
         EXPECT_EQ(10u, B<mt::TMtPollInfo>(g, 0).keep_time());
       }},
      {"Ev_MT_BLL_Conf_TerGetTerStatus_Cmd", [] { return VtxMt_GetSpecTerStatusCmd(&kTer, 1); }, 0, Ter},
      {"Ev_MT_BLL_Conf_GetTerStatusList_Req", [] { return VtxMt_GetTerListStatusReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_StartForceBroadcast_Cmd", [] { return VtxMt_StartForceBroadcastCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_StopForceBroadcast_Cmd", [] { return VtxMt_StopForceBroadcastCmd(1); }, 0, NoBody},
      // Media.
      {"Ev_MT_BLL_Conf_ModifyVmpShowAlias_Cmd", [] { return VtxMt_ModifyVmpShowAliasCmd(1, 1); }, 0, Flag(true)},
      {"Ev_MT_BLL_Conf_StartVAC_Cmd", [] { return VtxMt_StartVacCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_StopVAC_Cmd", [] { return VtxMt_StopVacCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_StartDiscuss_Cmd", [] { return VtxMt_StartDiscussCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_StopDiscuss_Cmd", [] { return VtxMt_StopDiscussCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_StartCustomVMP_Cmd", [] { return VtxMt_StartCustomVMPCmd(&s_auto, 1); }, 0,
       [](const Got& g) {
         EXPECT_EQ(mt::emMt_VMP_STYLE_DYNAMIC, B<mt::TMtVmpParam>(g, 0).vmp_style());
         EXPECT_FALSE(B<mt::TMtVmpParam>(g, 0).has_bvmp_broadcast());
       }},
      {"Ev_MT_BLL_Conf_StartCustomVMP_Cmd", [] { return VtxMt_StartCustomVMPCmd(&s_none, 1); }, 0,
       [](const Got& g) { EXPECT_FALSE(B<mt::TMtVmpParam>(g, 0).has_vmp_style()); }},
      {"Ev_MT_BLL_Conf_SetCustomVMPParam_Cmd", [] { return VtxMt_SetCustomVMPParamCmd(&s_ctrl, 1); }, 0,
       [](const Got& g) { EXPECT_EQ(10, static_cast<int>(B<mt::TMtVmpParam>(g, 0).vmp_style())); }},
      {"Ev_MT_BLL_Conf_StopCustomVMP_Cmd", [] { return VtxMt_StopCustomVMPCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_StartVMP_Cmd", [] { return VtxMt_StartConfVMPCmd(&s_conf, 1); }, 0,
       [](const Got& g) {
         EXPECT_TRUE(B<mt::TMtVmpParam>(g, 0).bvmp_broadcast());
         EXPECT_TRUE(B<mt::TMtVmpParam>(g, 0).badd_mmb_alias());
       }},
      {"Ev_MT_BLL_Conf_SetVMPParam_Cmd", [] { return VtxMt_SetConfVMPParamCmd(&s_conf, 1); }, 0, nullptr},
      {"Ev_MT_BLL_Conf_StopVMP_Cmd", [] { return VtxMt_StopConfVMPCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_GetVMPParam_Cmd", [] { return VtxMt_GetVMPParamCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_MakeTerMute_Cmd", [] { return VtxMt_SetTerMuteCmd(&kTer, 1, 1); }, 0,
       [](const Got& g) {
         EXPECT_EQ(7u, B<mt::TMtId>(g, 0).ter_id());
         EXPECT_TRUE(B<mt::TBOOL32>(g, 1).value());
       }},
      {"Ev_MT_BLL_Conf_MakeTerQuiet_Cmd", [] { return VtxMt_SetTerQuiteCmd(&kTer, 0, 1); }, 0,
       [](const Got& g) { EXPECT_FALSE(B<mt::TBOOL32>(g, 1).value()); }},
      {"Ev_MT_BLL_Conf_SwitchBroadCastStyle_Cmd", [] { return VtxMt_SwitchBroadCastStyleCmd(1, 1); }, 0,
       Flag(true)},
      {"Ev_MT_BLL_Conf_mtSelectVmp_Cmd", [] { return VtxMt_SelectVmpCmd(0, 1); }, 0, Flag(false)},
      {"Ev_MT_BLL_Conf_StartCustomMix_Cmd", [] { return VtxMt_StartCustomMixCmd(s_two, 2, 1); }, 0,
       [](const Got& g) { EXPECT_EQ(8u, B<mt::TRpMtId>(g, 0).mt_id(1).ter_id()); }},
      {"Ev_MT_BLL_Conf_StopCustomMix_Cmd", [] { return VtxMt_StopCustomMixCmd(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_MakeTerChimeIn_Cmd", [] { return VtxMt_AddMixMemberCmd(s_two, 1, 1); }, 0,
       [](const Got& g) { EXPECT_EQ(1, B<mt::TRpMtId>(g, 0).mt_id_size()); }},
      {nullptr, [] { return VtxMt_AddMixMemberCmd(s_two, 0, 1); }, 1, nullptr},
      {nullptr, [] { return VtxMt_RemoveMixMemberCmd(nullptr, 2, 1); }, 1, nullptr},
      {"Ev_MT_BLL_Conf_RemoveTerChimeIn_Cmd", [] { return VtxMt_RemoveMixMemberCmd(s_two, 2, 1); }, 0, nullptr},
      {"Ev_MT_BLL_Conf_MixParam_Req", [] { return VtxMt_MixParamReq(1); }, 0, NoBody},
      // The source is this terminal's label (none yet), whatever the record held.
      {"Ev_MT_BLL_Conf_SMS_Cmd", [] { return VtxMt_SendConfSmsCmd(&s_sms, 1); }, 0,
       [](const Got& g) {
         EXPECT_EQ(0u, B<mt::TShortMsg>(g, 0).mt_src().ter_id());
         EXPECT_EQ("hello", B<mt::TShortMsg>(g, 0).text());
       }},
      // Refresh requests.
      {"Ev_MT_BLL_Conf_GetSendThisTerParam_Req", [] { return VtxMt_GetSendThisTerParamReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_PeerVideoAlias_Req", [] { return VtxMt_GetPeerVidAliasReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_PeerVideoSrc_Req", [] { return VtxMt_GetPeerVidSrcReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_PollState_Req", [] { return VtxMt_GetPollParamReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_CustomVmpParam_Req", [] { return VtxMt_GetCustomVmpParamReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_GetCurPollMt_Req", [] { return VtxMt_GetCurPollMtReq(1); }, 0, NoBody},
      {"Ev_MT_BLL_Conf_GetDualStreamSender_Req", [] { return VtxMt_GetDualStreamSenderReq(1); }, 0, NoBody},
      // Bad input: nothing posted.
      {nullptr, [] { return VtxMt_DropConfTerCmd(nullptr, 1); }, 10200003, nullptr},
      {nullptr, [] { return VtxMt_JoinConfCmd(nullptr, 1); }, 10200003, nullptr},
      {nullptr, [] { return VtxMt_StartConfVMPCmd(nullptr, 1); }, 10200003, nullptr},
      {nullptr, [] { return VtxMt_MtChairPollCmd(nullptr, 1); }, 10200003, nullptr},
      {nullptr, [] { return VtxMt_SendConfSmsCmd(nullptr, 1); }, 10200003, nullptr},
      {nullptr, [] { return VtxMt_GetConfDetailCmd(nullptr, 1); }, 1, nullptr},
      {nullptr, [] { return VtxMt_AdjustH264Res(reinterpret_cast<const u32*>("\xff\xff\xff\x7f"), 1, 1); }, 1,
       nullptr},
      {nullptr,
       [] {
         TViewTerParam_Api bad = s_view;
         bad.emType = static_cast<decltype(bad.emType)>(999);
         return VtxMt_SeeSpecTerCmd(&bad, 1);
       },
       1, nullptr},
  });
  EXPECT_FALSE(lines.Has("secret"));
  EXPECT_FALSE(lines.Has("123456"));
  EXPECT_FALSE(lines.Has("654321"));
  EXPECT_FALSE(lines.Has("hello"));  // debug level only
}

TEST_F(CtrlCmdsTest, CommandsChangeTheCacheBeforeAnyAnswer) {
  CMtConf* c = Conf();
  ASSERT_NE(nullptr, c);
  service().Subscribe({"Ev_MT_BLL_Conf_GetConfList_Req", "Ev_MT_BLL_Conf_ChairSetRecallDial_Cmd",
                       "Ev_MT_BLL_Conf_Poll_Cmd", "Ev_MT_BLL_Conf_StartCustomVMP_Cmd"});
  Msg page("Ev_MT_BLL_Conf_ConfList_Rsp");
  for (u32 t = 0; t < 3; t++) {
    Msg p("Ev_MT_BLL_Conf_ConfList_Rsp");
    p.Add(U32(t)).Add(U32(0)).Add(ConfPage(2));
    EXPECT_EQ(1u, c->HandleMsg(p.get(), 0, 0));
  }
  EXPECT_EQ(0u, VtxMt_GetConfListCmd(1, 1));
  EXPECT_EQ(2u, c->GetConfListCount(0));
  EXPECT_EQ(0u, c->GetConfListCount(1));
  EXPECT_EQ(2u, c->GetConfListCount(2));

  // Not the chair: nothing posted, the setting kept.
  Msg label("Ev_MT_BLL_Conf_TerLabel_Ntf");
  label.Add(Id(1, 3)).Add(Bool(false));
  EXPECT_EQ(1u, c->HandleMsg(label.get(), 0, 0));
  const u32 before = c->GetRecallDial();
  EXPECT_EQ(0u, VtxMt_SetRecallDial(before == 0 ? 1 : 0, 1));
  EXPECT_EQ(before, c->GetRecallDial());

  TMtPollInfo_Api poll{};
  poll.emAction = static_cast<decltype(poll.emAction)>(mt::emStart);
  EXPECT_EQ(0u, VtxMt_MtChairPollCmd(&poll, 1));
  EXPECT_EQ(1u, c->GetPollState());
  poll.emAction = static_cast<decltype(poll.emAction)>(mt::emPause);
  EXPECT_EQ(0u, VtxMt_MtChairPollCmd(&poll, 1));
  EXPECT_EQ(1u, c->GetPollState());

  TMtCustomVmpParam_Api vmp{};
  vmp.emVmpMode = static_cast<decltype(vmp.emVmpMode)>(mt::emMt_VMP_MODE_CTRL);
  vmp.emVmpStyle = static_cast<decltype(vmp.emVmpStyle)>(4);
  vmp.dwMtItemNum = 1;
  vmp.atMtItem[0].tMtId = kTer;
  EXPECT_EQ(0u, VtxMt_StartCustomVMPCmd(&vmp, 1));
  TMtCustomVmpParam_Api got{};
  c->GetCustomVmpParam(&got);
  EXPECT_EQ(0, std::memcmp(&vmp, &got, sizeof vmp));

  TMtId_Api two[2] = {{1, 7}, {1, 8}};
  EXPECT_EQ(0u, c->GetSeeSpecTerAssState());
  EXPECT_EQ(0u, VtxMt_ChairSpecVipCmd(two, 2, 1));
  EXPECT_EQ(0u, VtxMt_ChairSpecVipCmd(two, 2, 1));
  u32 n = 8;
  TMtId_Api vip[8] = {};
  EXPECT_EQ(0u, VtxMt_GetVipList(vip, &n, 1));
  EXPECT_EQ(4u, n);
}

}  // namespace
}  // namespace vctest
