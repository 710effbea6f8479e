// The handlers of the call state, the cached values, the start and stop
// results, the parts of the conference information and the plain
// forwarders: the flags they move, what they keep and what they raise.
#include <cstring>
#include <functional>
#include <map>

#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "vc_test_util.h"

namespace vctest {
namespace {

mt::TMtCallLinkSate Link(mt::EmMtCallState emState, mt::EmMtCallDisReason emReason = mt::EmMtCallDisReason(0)) {
  mt::TMtCallLinkSate t;
  t.set_call_state(emState);
  t.set_call_dis_reason(emReason);
  return t;
}

class ConfStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Observer::Clear();
    Observer::SetHook(nullptr);
    ASSERT_NE(nullptr, conf_.get());
  }
  template <class... B>
  u32 On(const char* name, const B&... bodies) {
    Msg m(name);
    (m.Add(bodies), ...);
    return conf_.Handle(m);
  }
  static std::vector<u32> Ids() {
    std::vector<u32> v;
    for (const Event& e : Observer::All()) v.push_back(e.id);
    return v;
  }
  StandaloneConf conf_;
};

const char* const kNtf = "Ev_MT_BLL_Conf_CallLinkState_Ntf";
const char* const kRsp = "Ev_MT_BLL_Conf_CallLinkState_Rsp";

TEST_F(ConfStateTest, TwoEqualLinkStatesInARowRaiseOneEvent) {
  LogLines lines;
  EXPECT_EQ(1u, On(kNtf, Link(mt::emCallOuting)));
  EXPECT_EQ(1u, On(kNtf, Link(mt::emCallOuting)));
  EXPECT_EQ(std::vector<u32>({2030}), Ids());
  EXPECT_EQ(1u, lines.Count("state is equal, not post to UI, state is 3"));
  EXPECT_EQ(1, conf_.Cache().bIsCalling);
  EXPECT_EQ(mt::emCallOuting, static_cast<int>(Observer::Last(2030).As1<TMtCallLinkSate_Api>().emCallState));
}

TEST_F(ConfStateTest, IdleAfterAPointToPointCallRaises2027WithTheReasonAndResets) {
  EXPECT_EQ(1u, On(kNtf, Link(mt::emCallOuting)));
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_TerLabel_Ntf", Id(1, 3), Bool(true)));
  EXPECT_EQ(1u, On(kNtf, Link(mt::emCallP2P)));
  TMtConfCacheCopy c = conf_.Cache();
  EXPECT_EQ(1, c.bInP2PConf);
  EXPECT_EQ(0, c.bIsCalling);
  EXPECT_EQ(3u, c.tSelfLabel.dwTerId);
  Observer::Clear();
  const auto emReason = mt::EmMtCallDisReason(7);
  EXPECT_EQ(1u, On(kNtf, Link(mt::emCallIdle, emReason)));
  ASSERT_EQ(std::vector<u32>({2027}), Ids());
  const Event e = Observer::Last(2027);
  EXPECT_EQ(sizeof(u32), e.len1);
  EXPECT_EQ(7u, e.As1<u32>());
  c = conf_.Cache();
  EXPECT_EQ(0, c.bInP2PConf);
  EXPECT_EQ(0u, c.tSelfLabel.dwTerId);
  EXPECT_EQ(0u, c.tConfInfo.tChairman.dwTerId);
}

TEST_F(ConfStateTest, IdleClearsTheFirstSetFlagOnlyAndWithoutFlagsRaisesNothing) {
  EXPECT_EQ(1u, On(kNtf, Link(mt::emCallConnected)));
  Observer::Clear();
  EXPECT_EQ(1u, On(kNtf, Link(mt::emCallIdle)));
  EXPECT_EQ(std::vector<u32>({2029}), Ids());
  EXPECT_EQ(1u, On(kNtf, Link(mt::emCallMCC)));
  Observer::Clear();
  EXPECT_EQ(1u, On(kNtf, Link(mt::emCallIdle)));
  EXPECT_EQ(std::vector<u32>({2028}), Ids());
  // Nothing set: the cache is still reset.
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_TerLabel_Ntf", Id(1, 4), Bool(false)));
  EXPECT_EQ(1u, On(kNtf, Link(mt::emCallHanging)));
  Observer::Clear();
  EXPECT_EQ(1u, On(kNtf, Link(mt::emCallIdle)));
  EXPECT_TRUE(Observer::All().empty());
  EXPECT_EQ(0u, conf_.Cache().tSelfLabel.dwTerId);
}

TEST_F(ConfStateTest, AMultipointStateAfterAPointToPointOneRaises2033AndClearsTheCallFlag) {
  LogLines lines;
  EXPECT_EQ(1u, On(kNtf, Link(mt::emCallP2P)));
  EXPECT_EQ(1u, On(kNtf, Link(mt::emCallMCC)));
  EXPECT_EQ(std::vector<u32>({2032, 2033}), Ids());
  const TMtConfCacheCopy c = conf_.Cache();
  EXPECT_EQ(0, c.bInP2PConf);
  EXPECT_EQ(1, c.bInMulConf);
  EXPECT_EQ(0, c.bIsCalling);
  EXPECT_EQ(1u, lines.Count("Ev_MtApi_Vc_MulConf_Started_Ntf"));
}

TEST_F(ConfStateTest, StatesThatRaiseNothingLeaveTheFlags) {
  EXPECT_EQ(1u, On(kNtf, Link(mt::emCallHanging)));
  EXPECT_EQ(1u, On(kNtf, Link(mt::EmMtCallState(77))));
  EXPECT_TRUE(Observer::All().empty());
  const TMtConfCacheCopy c = conf_.Cache();
  EXPECT_EQ(0, c.bInP2PConf | c.bInMulConf | c.bIsCalling);
}

TEST_F(ConfStateTest, AResponseInTheIncomingStateRaises2031Then2034) {
  EXPECT_EQ(1u, On(kRsp, Link(mt::emCallIncoming)));
  EXPECT_EQ(std::vector<u32>({2031, 2034}), Ids());
  EXPECT_EQ(1, conf_.Cache().bIsCalling);
  // The response does not compare: the same state again raises again.
  Observer::Clear();
  EXPECT_EQ(1u, On(kRsp, Link(mt::emCallIncoming)));
  EXPECT_EQ(std::vector<u32>({2031, 2034}), Ids());
}

TEST_F(ConfStateTest, AResponseSetsOnlyTheFlagOfItsStateAndIdleClearsAll) {
  EXPECT_EQ(1u, On(kRsp, Link(mt::emCallP2P)));
  EXPECT_EQ(1u, On(kRsp, Link(mt::emCallMCC)));
  EXPECT_EQ(1u, On(kRsp, Link(mt::emCallOuting)));
  TMtConfCacheCopy c = conf_.Cache();
  EXPECT_EQ(1, c.bInP2PConf);
  EXPECT_EQ(1, c.bInMulConf);
  EXPECT_EQ(1, c.bIsCalling);
  EXPECT_EQ(std::vector<u32>({2034, 2034, 2034}), Ids());
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_TerLabel_Ntf", Id(1, 5), Bool(false)));
  EXPECT_EQ(1u, On(kRsp, Link(mt::emCallIdle)));
  c = conf_.Cache();
  EXPECT_EQ(0, c.bInP2PConf | c.bInMulConf | c.bIsCalling);
  EXPECT_EQ(5u, c.tSelfLabel.dwTerId);  // no reset
}

TEST_F(ConfStateTest, TheCustomPictureParameterResultRaisesTheCustomStartEventAndMovesNoFlag) {
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_SetCustomVMPParamResult_Ntf", Bool(true)));
  EXPECT_EQ(std::vector<u32>({2100}), Ids());
  EXPECT_EQ(1u, Observer::Last(2100).As1<u32>());
  EXPECT_EQ(0, conf_.Cache().bCustomVmpOn);
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf", Bool(true)));
  EXPECT_EQ(1, conf_.Cache().bCustomVmpOn);
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_StopCustomVMPResult_Ntf", Bool(false)));
  EXPECT_EQ(1, conf_.Cache().bCustomVmpOn);
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_StopCustomVMPResult_Ntf", Bool(true)));
  EXPECT_EQ(0, conf_.Cache().bCustomVmpOn);
}

TEST_F(ConfStateTest, AMixStartResultCarriesTheResultAndTheFlagAfterIt) {
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_StartVACResult_Ntf", Bool(true)));
  const Event e = Observer::Last(2091);
  EXPECT_EQ(1u, e.As1<u32>());
  EXPECT_EQ(1u, e.As2<u32>());
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_StopVACResult_Ntf", Bool(false)));
  EXPECT_EQ(0u, Observer::Last(2092).As1<u32>());
  EXPECT_EQ(1u, Observer::Last(2092).As2<u32>());
}

TEST_F(ConfStateTest, TheLabelsFlagMakesThisTerminalTheChairman) {
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_TerLabel_Ntf", Id(2, 9), Bool(false)));
  EXPECT_EQ(0u, conf_.Cache().tConfInfo.tChairman.dwTerId);
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_TerLabel_Rsp", Id(2, 9), Bool(true)));
  const TMtConfCacheCopy c = conf_.Cache();
  EXPECT_EQ(9u, c.tConfInfo.tChairman.dwTerId);
  EXPECT_EQ(2u, c.tConfInfo.tChairman.dwMcuId);
  EXPECT_EQ(std::vector<u32>({2048, 2049}), Ids());
  EXPECT_EQ(9u, Observer::Last(2049).As1<TMtId_Api>().dwTerId);
}

TEST_F(ConfStateTest, SeenByAllMakesThisTerminalTheSpeakerAndItsCancelClearsIt) {
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_TerLabel_Ntf", Id(1, 6), Bool(false)));
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_SeenByAll_Ntf"));
  EXPECT_EQ(6u, conf_.Cache().tConfInfo.tSpeaker.dwTerId);
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_CancelSeenByAll_Ntf"));
  EXPECT_EQ(0u, conf_.Cache().tConfInfo.tSpeaker.dwTerId);
  EXPECT_EQ(1u, On("Ev_MT_BLL_Conf_GetChairToken_Ntf", Bool(true)));
  EXPECT_EQ(6u, conf_.Cache().tConfInfo.tChairman.dwTerId);
}

TEST_F(ConfStateTest, AForwardedTextIsCutToItsBoundAndPassedWithItsTerminator) {
  EXPECT_EQ(1u, On("Ev_MT_BLL_FxoCallIncoming_Ntf", Str(std::string(100, 'a'))));
  const Event e = Observer::Last(2192);
  EXPECT_EQ(65u, e.len1);
  EXPECT_EQ(std::string(64, 'a'), std::string(e.data1.c_str()));
}

// Good bodies for every row this file covers, and the event each raises.
struct TGood {
  u32 no;
  std::function<void(Msg&)> fill;
  u32 event;  // 0: none
};

TEST_F(ConfStateTest, EveryRowWithGoodBodiesIsTakenAndRaisesItsEvent) {
  mt::TMtAddr tAddr;
  mt::TMtConfDetailInfo tDetail;
  auto none = [](Msg&) {};
  auto u32v = [](Msg& m) { m.Add(U32(2)); };
  auto boolv = [](Msg& m) { m.Add(Bool(true)); };
  auto u16v = [](Msg& m) { m.Add(U16(3)); };
  auto idv = [](Msg& m) { m.Add(Id(1, 2)); };
  auto textv = [](Msg& m) { m.Add(Str("x")); };
  const std::vector<TGood> kGood = {
      {1, [](Msg& m) { m.Add(Link(mt::emCallOuting)); }, 2034},
      {2, [](Msg& m) { m.Add(Link(mt::emCallConnected)); }, 2030},
      {3, [](Msg& m) { m.Add(Id(1, 2)).Add(Bool(true)); }, 2116},
      {4, idv, 2117},
      {5, textv, 2112},
      {6, [](Msg& m) { m.Add(Str("a")).Add(Str("b")); }, 2111},
      {10, [](Msg& m) { m.Add(mt::TMtCallParam()); }, 2036},
      {11, [](Msg& m) { m.Add(U32(1)).Add(U16(2)); }, 2035},
      {12, [](Msg& m) { m.Add(U32(1)).Add(U32(2)); }, 2026},
      {13, boolv, 2037},
      {14, [](Msg& m) { m.Add(mt::TMtAssSndVidStatus()); }, 2038},
      {15, [](Msg& m) { m.Add(mt::TMtAssRcvVidStatus()); }, 2040},
      {16, [](Msg& m) { m.Add(mt::TMtAssSndVidStatus()); }, 2039},
      {17, [](Msg& m) { m.Add(mt::TMtAssRcvVidStatus()); }, 2041},
      {19, [](Msg& m) { m.Add(mt::TMtPollInfo()); }, 2086},
      {20, [](Msg& m) { m.Add(mt::TMtPollInfo()); }, 2087},
      {21, idv, 2088},
      {22, u32v, 2043},
      {23, u32v, 2044},
      {24, [tDetail](Msg& m) { m.Add(U32(0)).Add(tDetail); }, 2045},
      {25, [](Msg& m) { m.Add(U32(4)).Add(U32(1)); }, 2046},
      {26, u32v, 2047},
      {27, [](Msg& m) { m.Add(Id(1, 2)).Add(Bool(false)); }, 2048},
      {28, [](Msg& m) { m.Add(Id(1, 2)).Add(Bool(false)); }, 2049},
      {33, none, 0},
      {34, none, 0},
      {35, [](Msg& m) { m.Add(mt::TMtConfInfo()); }, 2056},
      {36, [](Msg& m) { m.Add(mt::TMtConfInfo()); }, 2058},
      {37, [](Msg& m) { m.Add(mt::TMtSimpConfInfo()); }, 2057},
      {38, none, 2060},
      {39, u32v, 2059},
      {40, none, 2061},
      {41, boolv, 2066},
      {42, [](Msg& m) { m.Add(U32(1)).Add(Bool(true)); }, 2067},
      {43, u16v, 2089},
      {44, [tAddr](Msg& m) { m.Add(tAddr).Add(U32(3)); }, 2062},
      {45, [](Msg& m) { m.Add(U32(1)); }, 2063},
      {46, u16v, 2064},
      {47, u16v, 2065},
      {49, idv, 2069},
      {50, none, 2070},
      {51, none, 2071},
      {52, boolv, 2072},
      {56, idv, 2076},
      {57, boolv, 2077},
      {58, [](Msg& m) { m.Add(Bool(true)).Add(Id(1, 2)); }, 2078},
      {59, none, 2079},
      {60, none, 2080},
      {62, boolv, 2082},
      {63, none, 2083},
      {66, [](Msg& m) { m.Add(mt::TRpVideoInfo()); }, 2206},
      {67, [](Msg& m) { m.Add(mt::TRpVideoInfo()); }, 2207},
      {68, boolv, 2091},
      {69, boolv, 2092},
      {70, boolv, 2093},
      {71, boolv, 2094},
      {72, boolv, 2095},
      {73, boolv, 2096},
      {74, boolv, 2097},
      {75, boolv, 2098},
      {76, boolv, 2099},
      {77, boolv, 2100},
      {78, boolv, 2101},
      {79, boolv, 2100},
      {80, [](Msg& m) { m.Add(mt::TMtVmpParam()); }, 2103},
      {81, boolv, 2105},
      {82, [](Msg& m) { m.Add(mt::TMtMixParam()); }, 2107},
      {83, [](Msg& m) { m.Add(mt::TMtMixParam()); }, 2106},
      {84, [](Msg& m) { m.Add(mt::TMtVmpParam()); }, 2104},
      {85, [](Msg& m) { m.Add(mt::TShortMsg()); }, 2108},
      {86, [](Msg& m) { m.Add(mt::TRpMtVideoAlias()); }, 2122},
      {87, [](Msg& m) { m.Add(mt::TRpMtVideoAlias()); }, 2121},
      {88, [](Msg& m) { m.Add(Bool(true)).Add(mt::TViewTerParam()); }, 2123},
      {89, [](Msg& m) { m.Add(Bool(true)).Add(mt::TViewTerParam()); }, 2124},
      {92, boolv, 2205},
      {93, idv, 2119},
      {94, idv, 2118},
      {95, [](Msg& m) { m.Add(mt::TRpMtInfo()).Add(Bool(true)); }, 2120},
      {96, textv, 2192},
      {97, u32v, 2193},
      {98, boolv, 2199},
      {99, textv, 2198},
      {100, [](Msg& m) { m.Add(Bool(true)).Add(Str("123")); }, 2200},
      {101, [](Msg& m) { m.Add(mt::TCloudRecordState()); }, 2202},
      {102, [](Msg& m) { m.Add(mt::TCloudRecordState()); }, 2203},
      {103, u32v, 2214},
  };
  for (const TGood& g : kGood) {
    const TMtConfRow& row = MtConfRows()[g.no - 1];
    Observer::Clear();
    Msg m(row.pchName);
    g.fill(m);
    EXPECT_EQ(1u, conf_.Handle(m)) << row.pchName;
    const std::vector<u32> ids = Ids();
    if (g.event == 0) {
      EXPECT_TRUE(ids.empty()) << row.pchName;
    } else {
      ASSERT_EQ(1u, ids.size()) << row.pchName;
      EXPECT_EQ(g.event, ids[0]) << row.pchName;
    }
  }
  // The plain forwarders are all in the list above.
  std::set<u32> forwarders;
  for (u32 i = 0; i < MT_CONF_ROW_NUM; i++)
    if (MtConfRows()[i].pfHandler == &CMtConf::OnForward) forwarders.insert(i + 1);
  EXPECT_EQ(MtConfForwarderNum(), forwarders.size());
  std::set<u32> covered;
  for (const TGood& g : kGood) covered.insert(g.no);
  for (u32 no : forwarders) EXPECT_EQ(1u, covered.count(no)) << no;
}

}  // namespace
}  // namespace vctest
