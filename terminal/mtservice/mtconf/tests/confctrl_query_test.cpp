// The in-conference control's object, its registration and the queries it
// answers from its cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "confctrl_test_util.h"

namespace confctrltest {
namespace {

TEST(ConfCtrlNames, AreTheWholeTableOnceEachInByteOrder) {
  const std::vector<std::string> names = CMtConfCtrl::Names();
  ASSERT_EQ(MT_CONFCTRL_NAME_NUM, names.size());
  // std::is_sorted lets equal neighbours pass, so the set size in the next check is what rules out
  // a name listed twice. The order itself matters further down, where std::binary_search gives
  // meaningful answers only on a sorted range.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(names.size(), std::set<std::string>(names.begin(), names.end()).size());
  // A few rows by hand, so the table cannot test itself.
  for (const char* n : {"Ev_MT_BLL_Conf_GetCurPollMt_Req", "Ev_Mtpa_AssignTerId_Ntf", "Ev_MT_BLL_Conf_StartCustomVMP_Cmd",
                        "Ev_Mtpa_StopCustomVMPResult_Rsp", "Ev_MT_RtcStreamLeft_Ntf", "Ev_MtIsv_ConfWillEnd_Ntf",
                        "Ev_Mtpa_McSetAudioVolume_Cmd", "Ev_Mtpa_VideoAlias_Req"})
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string(n))) << n;
}

TEST(ConfCtrlText, IsCutAtCharactersAndCleaned) {
  // The limit counts bytes, not characters. In the third row two characters of three bytes each
  // meet a limit of 4, so the first is kept whole and the single byte left over is not filled,
  // giving 3 bytes. Where input is malformed, one '?' stands for one bad byte: the three bytes of
  // the surrogate come out as three question marks.
  struct Row {
    std::string in;
    size_t max;
    std::string out;
  };
  const Row rows[] = {
      {"plain", 16, "plain"},
      {"abcdef", 3, "abc"},
      {"\xE4\xB8\xAD\xE6\x96\x87", 4, "\xE4\xB8\xAD"},  // never half a character
      {"a\xFF" "b", 8, "a?b"},                          // not UTF-8
      {"\xC0\xAF", 8, "??"},                            // overlong
      {"\xED\xA0\x80", 8, "???"},                       // a surrogate
      {"x\xE4\xB8", 8, "x??"},                          // cut short by the peer
  };
  for (const Row& r : rows) EXPECT_EQ(r.out, CMtConfCtrl::SafeText(r.in, r.max)) << r.in;
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class QueryTest : public ConfCtrlTest {};

TEST_F(QueryTest, SecondGetInstanceKeepsTheFirstObject) {
  CMtConfCtrl* first = Ctrl();
  CMtConfCtrl* again = nullptr;
  // The second call passes null for both arguments, which must neither replace the object nor undo
  // its set-up. The check right after reads the captured pointer, so it relies on OnService having
  // run the lambda by the time it returns.
  OnService([&again] { again = CMtConfCtrl::GetInstance(nullptr, nullptr); });
  EXPECT_EQ(first, again);
  // Walks the whole name table, so a second call that dropped even one registration shows up by
  // name.
  for (const std::string& n : CMtConfCtrl::Names())
    EXPECT_TRUE(Read([&n](CMtConfCtrl* c) { return c->IsMsgRegistered(n) != 0; })) << n;
}

// One query, the name of its answer, and the message types the answer must carry, in body order.
// Types are compared by descriptor address, which works because a generated protobuf type has a
// single descriptor.
struct QueryRow {
  const char* req;
  const char* rsp;
  std::vector<const google::protobuf::Descriptor*> bodies;
};

// The order of the rows matters. MixParam stands before ConfInfo, and asking for the mix leaves an
// empty mix in the record, which the reset test below expects and strips. A new query belongs here
// so that both the filled and the empty case cover it.
std::vector<QueryRow> QueryRows() {
  return {
      {"Ev_MT_BLL_Conf_PollState_Req", "Ev_MT_BLL_Conf_PollState_Rsp", {mt::TMtPollInfo::descriptor()}},
      {"Ev_MT_BLL_Conf_MixParam_Req", "Ev_MT_BLL_Conf_MixParam_Rsp", {mt::TMtMixParam::descriptor()}},
      {"Ev_MT_BLL_Conf_CustomVmpParam_Req", "Ev_MT_BLL_Conf_CustomVmpParam_Rsp", {mt::TMtVmpParam::descriptor()}},
      {"Ev_MT_BLL_Conf_ConfInfo_Req", "Ev_MT_BLL_Conf_ConfInfo_Rsp", {mt::TMtConfInfo::descriptor()}},
      {"Ev_MT_BLL_Conf_OnLineTerList_Req", "Ev_MT_BLL_Conf_OnLineTerList_Rsp", {mt::TRpMtInfo::descriptor()}},
      {"Ev_MT_BLL_Conf_GetTerStatusList_Req", "Ev_MT_BLL_Conf_GetTerStatusList_Rsp",
       {mt::TRpMtEntityStatus::descriptor()}},
      {"Ev_MT_BLL_Conf_OffLineTerList_Req", "Ev_MT_BLL_Conf_OffLineTerList_Rsp", {mt::TRpMtInfo::descriptor()}},
      {"Ev_MT_BLL_Conf_TerLabel_Req", "Ev_MT_BLL_Conf_TerLabel_Rsp",
       {mt::TMtId::descriptor(), mt::TBOOL32::descriptor()}},
      {"Ev_MT_BLL_Conf_YouAreSeeing_Req", "Ev_MT_BLL_Conf_YouAreSeeing_Rsp", {mt::TRpMtSeeing::descriptor()}},
      {"Ev_MT_BLL_Conf_PeerVideoSrc_Req", "Ev_MT_BLL_Conf_PeerVideoSrc_Rsp", {mt::TRpVideoInfo::descriptor()}},
      {"Ev_MT_BLL_Conf_PeerVideoAlias_Req", "Ev_MT_BLL_Conf_PeerVideoAlias_Rsp",
       {mt::TRpMtVideoAlias::descriptor()}},
      {"Ev_MT_BLL_Conf_IsEnterPassword_Req", "Ev_MT_BLL_Conf_IsEnterPassword_Rsp", {mt::TBOOL32::descriptor()}},
      {"Ev_MT_BLL_Conf_VipList_Req", "Ev_MT_BLL_Conf_VipList_Rsp", {mt::TRpMtId::descriptor()}},
      {"Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Req", "Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Rsp",
       {mt::TMtId::descriptor()}},
      {"Ev_MT_BLL_Conf_GetSendThisTerParam_Req", "Ev_MT_BLL_Conf_GetSendThisTerParam_Rsp",
       {mt::TBOOL32::descriptor(), mt::TViewTerParam::descriptor()}},
      {"Ev_MT_BLL_Conf_GetCurPollMt_Req", "Ev_MT_BLL_Conf_GetCurPollMt_Rsp", {mt::TMtId::descriptor()}},
  };
}

// Fills every part of the cache the queries read.
void FillCache(ConfCtrlTest* t) {
  // The label goes first, so that the grant finds a terminal to make chairman.
  t->Label(1, 5);
  t->GrantChair();
  t->Online({Ter(1, 2, "b"), Ter(1, 3, "c")});
  mt::TRpMtInfo off;
  *off.add_mt_info() = Ter(1, 9, "off");
  // The terminals that are offline arrive as an adapter answer; no request from the test is needed
  // for the cache to take them.
  t->FromPa("Ev_Mtpa_OffLineTerList_Rsp", {&off});
  mt::TMtId seen = Id(1, 2);
  mt::TU32 chan = U(1);
  t->FromPa("Ev_Mtpa_YouAreSeeing_Ntf", {&seen, &chan});
  mt::TRpMtId vip;
  *vip.add_mt_id() = Id(1, 3);
  // No adapter answer follows. The list is held from the command on, so the VipList query can
  // already return it.
  t->Api("Ev_MT_BLL_Conf_ChairSpecVip_Cmd", {&vip});
  mt::TViewTerParam view;
  *view.mutable_mt() = Id(1, 2);
  view.set_is_see_all_chan(true);
  t->Api("Ev_MT_BLL_Conf_SendThisTer_Cmd", {&view});
  mt::TMtId ass = Id(1, 3);
  t->Api("Ev_MT_BLL_Conf_ChairSpecTerSendAss_Cmd", {&ass});
  mt::TBOOL32 md5 = B(false);
  // Leaves the password request open on purpose: while it waits for an answer, the IsEnterPassword
  // query says true.
  t->FromPa("Ev_Mtpa_McGetTerPwd_Req", {&md5});
}

TEST_F(QueryTest, EveryQueryIsAnsweredFromTheCacheOnTheAskersSession) {
  FillCache(this);
  // Filling the cache makes traffic of its own. It has to be dropped here, or the later check that
  // the adapter was asked nothing would count it.
  Clear();
  for (const QueryRow& r : QueryRows()) {
    Api(r.req);
    auto got = Ntf(r.rsp);
    // The client does not subscribe answers: it gets one only on its session.
    ASSERT_EQ(1u, got.size()) << r.req;
    // Stops the test before the loop indexes a body that did not arrive.
    ASSERT_EQ(r.bodies.size(), got[0].bodies.size()) << r.req;
    for (size_t i = 0; i < r.bodies.size(); i++) EXPECT_EQ(r.bodies[i], got[0].bodies[i]->GetDescriptor()) << r.req;
  }
  EXPECT_TRUE(pa_->Names().empty()) << "a query asks nothing of the adapter";
  auto label = Ntf("Ev_MT_BLL_Conf_TerLabel_Rsp")[0];
  EXPECT_EQ(5u, label.Body<mt::TMtId>(0)->ter_id());
  EXPECT_TRUE(label.Body<mt::TBOOL32>(1)->value());
  // Terminal 1/9, filled in as offline, must not appear among the online keys.
  EXPECT_EQ((std::vector<std::pair<u32, u32>>{{1, 2}, {1, 3}}),
            Keys(*Ntf("Ev_MT_BLL_Conf_OnLineTerList_Rsp")[0].Body<mt::TRpMtInfo>(0)));
  EXPECT_EQ(1, Ntf("Ev_MT_BLL_Conf_VipList_Rsp")[0].Body<mt::TRpMtId>(0)->mt_id_size());
  EXPECT_TRUE(Ntf("Ev_MT_BLL_Conf_IsEnterPassword_Rsp")[0].Body<mt::TBOOL32>(0)->value());
  EXPECT_EQ(3u, Ntf("Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Rsp")[0].Body<mt::TMtId>(0)->ter_id());
  EXPECT_EQ(2, Ntf("Ev_MT_BLL_Conf_YouAreSeeing_Rsp")[0].Body<mt::TRpMtSeeing>(0)->mt_see_size());
}

TEST_F(QueryTest, AfterTheResetEveryQueryAnswersEmpty) {
  FillCache(this);
  Reset();
  Clear();
  // All queries go out in one pass and the answers are read in a second, so the ConfInfo answer is
  // already shaped by the MixParam query sent before it.
  for (const QueryRow& r : QueryRows()) Api(r.req);
  for (const QueryRow& r : QueryRows()) {
    auto got = Ntf(r.rsp);
    ASSERT_EQ(1u, got.size()) << r.req;
    for (const auto& b : got[0].bodies) {
      if (b->GetDescriptor() == mt::TMtMixParam::descriptor()) continue;  // asked for, so present
      if (const auto* info = dynamic_cast<const mt::TMtConfInfo*>(b.get())) {
        // The mix query before it made the record carry an empty mix.
        mt::TMtConfInfo rest(*info);
        // The body is const, so the mix is cleared on a copy; what is left must have no field set
        // at all.
        rest.clear_mix_param();
        EXPECT_EQ(0u, rest.ByteSizeLong()) << rest.ShortDebugString();
        continue;
      }
      // A flag that is explicitly set to false still takes bytes when serialised, so its value is
      // tested instead of its size.
      if (const auto* flag = dynamic_cast<const mt::TBOOL32*>(b.get())) {
        EXPECT_FALSE(flag->value()) << r.req;
        continue;
      }
      // Size zero is stricter than comparing values: a field set to 0 would still be counted, so
      // this shows the fields are absent.
      EXPECT_EQ(0u, b->ByteSizeLong()) << r.req << " " << b->ShortDebugString();
    }
  }
  auto label = Ntf("Ev_MT_BLL_Conf_TerLabel_Rsp")[0];
  EXPECT_FALSE(label.Body<mt::TMtId>(0)->has_ter_id());
  EXPECT_FALSE(label.Body<mt::TBOOL32>(1)->value());
}

// Shows the side effect by itself: no record ever arrives from the adapter, yet after a mix query
// the ConfInfo answer has the mix field present.
TEST_F(QueryTest, MixQueryBeforeTheRecordMakesTheRecordCarryAnEmptyMix) {
  Api("Ev_MT_BLL_Conf_MixParam_Req");
  Api("Ev_MT_BLL_Conf_ConfInfo_Req");
  auto info = Ntf("Ev_MT_BLL_Conf_ConfInfo_Rsp");
  ASSERT_EQ(1u, info.size());
  EXPECT_TRUE(info[0].Body<mt::TMtConfInfo>(0)->has_mix_param());
}

TEST_F(QueryTest, TwoSessionsAreEachAnsweredOnTheirOwn) {
  srvtest::Client other(243);
  Settle();
  CMtMsg m;
  m.SetMsgId("Ev_MT_BLL_Conf_TerLabel_Req");
  // The session id in the message decides where the answer goes; this one names the second client,
  // while Api below asks for the fixture's own.
  m.SetSessionId(other.MySession());
  ASSERT_EQ(0u, other.Post(m));
  Api("Ev_MT_BLL_Conf_TerLabel_Req");
  other.Settle();
  // One answer on either side also proves that neither client sees the answer meant for the other.
  EXPECT_EQ(1u, other.Named("Ev_MT_BLL_Conf_TerLabel_Rsp").size());
  EXPECT_EQ(1u, Ntf("Ev_MT_BLL_Conf_TerLabel_Rsp").size());
}

// Unlike the queries ending in _Req, this command is passed on to the adapter and not served from
// the cache.
TEST_F(QueryTest, GetConfInfoCommandAsksTheAdapter) {
  Api("Ev_MT_BLL_Conf_GetConfInfo_Cmd");
  EXPECT_EQ(1u, ToPa("Ev_Mtpa_GetConfInfo_Req").size());
  EXPECT_TRUE(pa_->BadHops().empty());
}

TEST_F(QueryTest, PayloadsOfAnotherTypeAreHandledAndIgnored) {
  // A number where a terminal id is expected. The handlers must check the type of the body before
  // using it.
  mt::TU32 wrong = U(7);
  FromPa("Ev_Mtpa_AssignTerId_Ntf", {&wrong});
  FromPa("Ev_Mtpa_Speaker_Ntf", {&wrong});
  Api("Ev_MT_BLL_Conf_ChairTransfer_Cmd", {&wrong});
  // The same command with no body at all, which must be ignored just like the wrong type.
  Api("Ev_MT_BLL_Conf_ChairTransfer_Cmd");
  EXPECT_TRUE(Ntf("Ev_MT_BLL_Conf_TerLabel_Ntf").empty());
  EXPECT_TRUE(Ntf("Ev_MT_BLL_Conf_SpeakerPos_Ntf").empty());
  EXPECT_TRUE(ToPa("Ev_Mtpa_ChairTransfer_Req").empty());
  // The counter-check: a well-formed command still gets through, so the silence above came from
  // the payloads and not from a handler that had stopped working. The single request found is this
  // one.
  mt::TMtId id = Id(1, 4);
  Api("Ev_MT_BLL_Conf_ChairTransfer_Cmd", {&id});
  auto got = ToPa("Ev_Mtpa_ChairTransfer_Req");
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(4u, got[0].Body<mt::TMtId>(0)->ter_id());
  EXPECT_TRUE(pa_->BadHops().empty());
}

}  // namespace
}  // namespace confctrltest
