// The registration table of the conference object: its 113 rows, their
// order and events, and what a row does with missing or mistyped bodies.
#include <set>

#include "vc_test_util.h"

namespace vctest {
namespace {

class ConfTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Observer::Clear();
    Observer::SetHook(nullptr);
  }
};

TEST(ConfTable, Has113RowsNumberedInOrderWithDistinctNames) {
  const TMtConfRow* rows = MtConfRows();
  std::set<std::string> names;
  for (u32 i = 0; i < MT_CONF_ROW_NUM; i++) {
    EXPECT_EQ(i + 1, rows[i].dwNo);
    ASSERT_NE(nullptr, rows[i].pchName);
    EXPECT_TRUE(names.insert(rows[i].pchName).second) << rows[i].pchName;
    EXPECT_EQ(&rows[i], MtConfRowOf(rows[i].pchName));
    EXPECT_NE(nullptr, rows[i].pfHandler);
  }
  EXPECT_EQ(nullptr, MtConfRowOf("Ev_MT_BLL_Conf_NoSuchThing_Ntf"));
}

TEST(ConfTable, RowsOfTheListsMembersResultsAndCloudMeetingsCarryTheirEvents) {
  struct R {
    u32 no;
    const char* name;
    u32 event;
  };
  const R kRows[] = {
      {1, "Ev_MT_BLL_Conf_CallLinkState_Rsp", 2034},  {7, "Ev_MT_BLL_Conf_VipList_Rsp", 2115},
      {8, "Ev_MT_BLL_Conf_McInfoTerVip_Ntf", 2114},   {9, "Ev_MT_BLL_Conf_SetVipResult_Ntf", 2113},
      {18, "Ev_MT_BLL_Conf_ConfList_Rsp", 2042},      {29, "Ev_MT_BLL_Conf_OnLineTerList_Ntf", 2050},
      {30, "Ev_MT_BLL_Conf_OnLineTerList_Rsp", 2053}, {31, "Ev_MT_BLL_Conf_TerJoin_Ntf", 2051},
      {32, "Ev_MT_BLL_Conf_TerLeft_Ntf", 2052},       {48, "Ev_MT_BLL_Conf_ApplySpeak_Ntf", 2068},
      {53, "Ev_MT_BLL_Conf_YouAreSeeing_Ntf", 2073},  {54, "Ev_MT_BLL_Conf_YouAreSeeing_Rsp", 2074},
      {55, "Ev_MT_BLL_Conf_ApplyChairInd_Ntf", 2075}, {61, "Ev_MT_BLL_Conf_ApplyChimeIn_Ntf", 2081},
      {64, "Ev_MT_BLL_Conf_TerGetTerStatus_Ntf", 2084}, {65, "Ev_MT_BLL_Conf_GetTerStatusList_Rsp", 2085},
      {90, "Ev_MT_BLL_Conf_RegResult_Ntf", 2109},     {91, "Ev_MT_BLL_Conf_RegResult_Rsp", 2110},
      {104, "Ev_MT_BLL_RtcStreamAdded_Ntf", 2216},    {105, "Ev_MT_BLL_RtcStreamLeft_Ntf", 2217},
      {106, "Ev_MT_BLL_RtcStream_Ntf", 2215},         {107, "Ev_MT_BLL_Conf_JoinQenConfParam_Ntf", 2218},
      {108, "Ev_MT_BLL_Conf_GetQenUserDetail_Ntf", 2219}, {109, "Ev_MT_BLL_Conf_NtCsvAddUserRst_Ntf", 2220},
      {110, "Ev_MT_BLL_Conf_RcvInvitedFromCsv_Ntf", 2221}, {111, "Ev_MT_BLL_Conf_QenConfOut_Ntf", 2222},
      {112, "Ev_MT_BLL_Conf_QenUserAnomaly_Ntf", 2223}, {113, "Ev_MT_BLL_Conf_QenConfWillEnd_Ntf", 2224},
  };
  for (const R& r : kRows) {
    const TMtConfRow& row = MtConfRows()[r.no - 1];
    EXPECT_STREQ(r.name, row.pchName) << r.no;
    EXPECT_EQ(r.event, row.dwEvent) << r.no;
  }
  for (u32 i = 0; i < MT_CONF_ROW_NUM; i++) EXPECT_TRUE(MtConfRows()[i].bBuilt) << (i + 1);
}

// Rows that read no body: the five plain ones raise their event bare, the
// two off-line list rows are taken without one, and the two seen-by-all rows
// move the speaker.
const std::set<u32>& BodilessRows() {
  static const std::set<u32> kRows = {33, 34, 38, 40, 50, 51, 59, 60, 63};
  return kRows;
}

// A body of a type no row reads first.
mt::TNetAddr Stranger() {
  mt::TNetAddr a;
  a.set_ip(1);
  return a;
}

TEST_F(ConfTableTest, EveryRowIsRegisteredAndABuiltRowRefusesMissingOrMistypedBodies) {
  StandaloneConf conf;
  ASSERT_NE(nullptr, conf.get());
  const TMtConfCacheCopy before = conf.Cache();
  for (u32 i = 0; i < MT_CONF_ROW_NUM; i++) {
    const TMtConfRow& row = MtConfRows()[i];
    if (BodilessRows().count(row.dwNo) != 0) continue;
    Msg empty(row.pchName);
    EXPECT_EQ(0u, conf.Handle(empty)) << row.pchName;
    Msg wrong(row.pchName);
    wrong.Add(Stranger()).Add(Stranger()).Add(Stranger()).Add(Stranger());
    EXPECT_EQ(0u, conf.Handle(wrong)) << row.pchName;
  }
  EXPECT_TRUE(Observer::All().empty());
  const TMtConfCacheCopy after = conf.Cache();
  EXPECT_EQ(before.mapMember.size(), after.mapMember.size());
  EXPECT_TRUE(after.vecVip.empty());
  EXPECT_TRUE(after.mapRtcStream.empty());
}

TEST_F(ConfTableTest, ARowThatReadsNoBodyTakesAnyMessage) {
  StandaloneConf conf;
  for (u32 no : BodilessRows()) {
    const TMtConfRow& row = MtConfRows()[no - 1];
    Observer::Clear();
    Msg empty(row.pchName);
    EXPECT_EQ(1u, conf.Handle(empty)) << row.pchName;
    Msg extra(row.pchName);
    extra.Add(Stranger());
    EXPECT_EQ(1u, conf.Handle(extra)) << row.pchName;
    const bool bQuiet = no == 33 || no == 34;
    ASSERT_EQ(bQuiet ? 0u : 2u, Observer::All().size()) << row.pchName;
    for (const auto& e : Observer::All()) {
      EXPECT_EQ(row.dwEvent, e.id) << row.pchName;
      EXPECT_TRUE(e.null1 && e.null2) << row.pchName;
    }
  }
}

TEST_F(ConfTableTest, ANameOutsideTheTableReachesNoHandler) {
  StandaloneConf conf;
  Msg m("Ev_MT_BLL_Conf_NoSuchThing_Ntf");
  mt::TU32 v;
  v.set_value(1);
  m.Add(v);
  EXPECT_EQ(0u, conf.Handle(m));
  EXPECT_TRUE(Observer::All().empty());
}

TEST_F(ConfTableTest, AfterInitTheCacheIsEmptyWithRecallDialOnAndEveryFlagOff) {
  StandaloneConf conf;
  const TMtConfCacheCopy c = conf.Cache();
  EXPECT_TRUE(c.mapMember.empty());
  EXPECT_TRUE(c.mapMemberStatus.empty());
  EXPECT_TRUE(c.mapSeeing.empty());
  EXPECT_TRUE(c.mapRtcStream.empty());
  EXPECT_TRUE(c.vecVip.empty());
  EXPECT_TRUE(c.vecSpeakerApply.empty() && c.vecChairApply.empty() && c.vecChimeInApply.empty());
  for (u32 i = 0; i < MT_CONF_LIST_TYPES; i++) {
    EXPECT_TRUE(c.avecConfList[i].empty());
    EXPECT_EQ(0, c.abConfListFinished[i]);
  }
  EXPECT_EQ(1, c.bRecallDial);
  EXPECT_EQ(0, c.bInP2PConf);
  EXPECT_EQ(0, c.bInMulConf);
  EXPECT_EQ(0, c.bIsCalling);
  EXPECT_EQ(0, c.bSeeTerAss);
  EXPECT_EQ(MT_VC_LOG_TAG, conf->GetModuleTag());
  EXPECT_EQ(MtVcMakeErrCode(9), conf->MakeErrCode(9));
}

}  // namespace
}  // namespace vctest
