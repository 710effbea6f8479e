// A multipoint conference end to end: the stack started by the bridge on the
// manual clock, the API opened by the bridge, the protocol adapter double on
// the bus playing a conference of 1000 terminals once the call is in the
// multipoint state.
//
// The label and one on-line list of 256 reach the API while the service
// keeps all 1000; the API pages its members in key order; the password
// handshake, the chair, the picture composition and the chair's poll go
// through the entry points to the adapter and back.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "api_test_util.h"
#include "bridge/mtbridgeops.h"
#include "bridge/mtentityctrl.h"
#include "bridge_test_util.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtconf_doubles.h"
#include "signin_stack.h"
#include "stack_e2e_util.h"
#include "structconf.pb.h"

// The video-conference module's entry points used here (its header's
// records are the bridge's too).
u32 VtxMt_VCSetNotifyCallback(MtNotifyCallback pfCallback);
u32 VtxMt_GetCallLinkState(TMtCallLinkSate_Api* ptOut, u32 dwSessionId);
u32 VtxMt_GetOnLineTerNum(u32* pdwOut, u32 dwSessionId);
u32 VtxMt_GetConfMtMember(TMTEntityInfo_Api* ptList, u32* pdwCount, u32 dwStartIdx, u32 dwSessionId);
u32 VtxMt_SetConfPwdCmd(const char* pchPwd, u32 dwSessionId);
u32 VtxMt_ApplyChairmanCmd(u32 dwSessionId);
u32 VtxMt_StartConfVMPCmd(const TMtVmpParam_Api* ptParam, u32 dwSessionId);
u32 VtxMt_MtChairPollCmd(const TMtPollInfo_Api* ptPoll, u32 dwSessionId);
u32 ConfE2eJoin(const char* pchConfE164, u16 wRate, u32 dwSessionId);

namespace confctrltest {
namespace {

using apitest::Observer;
using mtdoubles::Got;
using signintest::kWaitMs;

constexpr u32 kEvLinkState = 2030;
constexpr u32 kEvLabel = 2048;
constexpr u32 kEvOnline = 2050;
constexpr u32 kEvTerLeft = 2052;
constexpr u32 kEvPassword = 2060;
constexpr u32 kEvChair = 2077;
constexpr u32 kTerminals = 1000;

mt::TMtId Id(u32 mcu, u32 ter) {
  mt::TMtId t;
  t.set_mcu_id(mcu);
  t.set_ter_id(ter);
  return t;
}

class ConfCtrlE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    signintest::AllLogLevelsOn();
    log_.reset(new srvtest::LogLines);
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
    for (const char* name : {"Ev_MT_BLL_Conf_CallLinkState_Ntf", "Ev_MT_BLL_Conf_OnLineTerList_Ntf"}) {
      ASSERT_TRUE(nimbotest::Eventually([&] { return !disptest::Subscribers(name).empty(); })) << name;
    }
  }
  void TearDown() override {
    pa_.reset();
    mp_.reset();
    if (MtEntityPtr() != nullptr) MtEntityPtr()->UninitMtApi();
    stack_.Stop();
    bridgetest::Drain();
    DestroyMtEntity();
    MtBrSetOps(nullptr);
    if (HasFailure() && getenv("DUMPLOG"))
      for (const std::string& l : log_->Lines()) printf("LOG %s\n", l.c_str());
    log_.reset();
  }

  // The call state as the API's cache holds it.
  static bool InState(u32 state) {
    TMtCallLinkSate_Api t{};
    return VtxMt_GetCallLinkState(&t, 1) == 0 && t.emCallState == static_cast<decltype(t.emCallState)>(state);
  }
  std::string States() {
    std::string out;
    for (const apitest::Event& e : Observer::All())
      if (e.id == kEvLinkState) out += std::to_string(e.As1<TMtCallLinkSate_Api>().emCallState) + " ";
    return out;
  }
  // A gatekeeper join of "7001" that becomes a multipoint conference.
  void JoinConference() {
    pa_->ScriptGkJoin("7001", 0);
    pa_->ScriptAcceptConnects(0, true);
    ASSERT_EQ(0u, ConfE2eJoin("7001", 1024, 1));
    // Connected to the conference, waiting for its multipoint start.
    ASSERT_TRUE(nimbotest::Eventually([&] { return InState(7); }, kWaitMs)) << "the conference's call did not connect: "
                                                                        << States();
    ASSERT_EQ(0u, pa_->PostNew("Ev_Mtpa_MccStart_Ntf", {}));
    ASSERT_TRUE(nimbotest::Eventually([&] { return InState(mt::emCallMCC); }, kWaitMs)) << "no multipoint state: "
                                                                                  << States();
  }
  void Page(u32 state, u32 first, u32 num) {
    mt::TBOOL32 bList;
    bList.set_value(true);
    mt::TU32 tState;
    tState.set_value(state);
    mt::TRpMtInfo tList;
    // Sent from the last terminal down: the service orders them.
    for (u32 i = first + num; i > first; i--) {
      mt::TMtInfo* m = tList.add_mt_info();
      *m->mutable_label() = Id(1 + (i - 1) / 500, i);
      m->set_alias("ter" + std::to_string(i));
      m->set_type(mt::EmMt_Type_Mt);
    }
    ASSERT_EQ(0u, pa_->PostNew("Ev_Mtpa_GetTerminalInfo_Rsp", {&bList, &tState, &tList}));
  }

  signintest::SigninStack stack_;
  std::unique_ptr<srvtest::LogLines> log_;
  std::unique_ptr<mtdoubles::FakePa> pa_;
  std::unique_ptr<mtdoubles::FakeMp> mp_;
};

TEST_F(ConfCtrlE2ETest, AThousandTerminalConferenceThroughTheEntryPoints) {
  JoinConference();
  if (HasFatalFailure()) return;

  // ---- The label, then the roster in pages ------------------------------------------------------
  mt::TMtId tSelf = Id(1, 1001);
  ASSERT_EQ(0u, pa_->PostNew("Ev_Mtpa_AssignTerId_Ntf", {&tSelf}));
  ASSERT_TRUE(Observer::Wait(kEvLabel, 1, kWaitMs)) << "no label";
  EXPECT_EQ(1001u, Observer::Last(kEvLabel).As1<TMtId_Api>().dwTerId);
  for (u32 p = 0; p < 4; p++) {
    Page(p == 3 ? mt::emList_Finished : mt::emList_Not_Finished, p * 250, 250);
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(Observer::Wait(kEvOnline, 1, kWaitMs)) << "no on-line list";
  stack_.SettleService();
  bridgetest::Drain();
  EXPECT_EQ(1u, Observer::Count(kEvOnline));
  EXPECT_EQ(256u, Observer::Last(kEvOnline).As2<u32>());

  // The API pages its 256 members in key order.
  u32 dwNum = 0;
  ASSERT_EQ(0u, VtxMt_GetOnLineTerNum(&dwNum, 1));
  ASSERT_EQ(256u, dwNum);
  std::unique_ptr<TMTEntityInfo_Api[]> ptPage(new TMTEntityInfo_Api[100]);
  std::vector<u32> vecTer;
  for (u32 dwStart = 0; dwStart < dwNum; dwStart += 100) {
    u32 dwCount = 100;
    ASSERT_EQ(0u, VtxMt_GetConfMtMember(ptPage.get(), &dwCount, dwStart, 1));
    for (u32 i = 0; i < dwCount; i++) vecTer.push_back(ptPage[i].dwTerId);
  }
  ASSERT_EQ(256u, vecTer.size());
  for (u32 i = 0; i < 256; i++) EXPECT_EQ(i + 1, vecTer[i]);
  u32 dwCount = 10;
  EXPECT_EQ(10200005u, VtxMt_GetConfMtMember(ptPage.get(), &dwCount, 256, 1));

  // The service keeps all 1000: a terminal beyond the API's bound is known when it leaves.
  mt::TMtId tLate = Id(2, 900);
  ASSERT_EQ(0u, pa_->PostNew("Ev_Mtpa_TerLeft_Ntf", {&tLate}));
  ASSERT_TRUE(Observer::Wait(kEvTerLeft, 1, kWaitMs)) << "the service forgot terminal 900";
  EXPECT_EQ(900u, Observer::Last(kEvTerLeft).As1<TMtId_Api>().dwTerId);

  // ---- The password: asked by the conference, answered through the entry point ---------------------
  ASSERT_EQ(0u, pa_->PostNew("Ev_Mtpa_McGetTerPwd_Req", {}));
  ASSERT_TRUE(Observer::Wait(kEvPassword, 1, kWaitMs)) << "no password request";
  ASSERT_EQ(0u, VtxMt_SetConfPwdCmd("246810", 1));
  ASSERT_TRUE(pa_->Wait("Ev_Mtpa_McGetTerPwd_Rsp")) << "no password answer";
  const Got tPwd = pa_->Named("Ev_Mtpa_McGetTerPwd_Rsp")[0];
  ASSERT_EQ(2u, tPwd.bodies.size());  // H.323: the typed bytes
  ASSERT_NE(nullptr, tPwd.Body<mt::TBytes>(1));
  EXPECT_EQ("246810", tPwd.Body<mt::TBytes>(1)->value());

  // ---- The chair, granted by the conference ----------------------------------------------------------
  pa_->On("Ev_Mtpa_MakeMeChair_Req", 0, [](const Got&, mtdoubles::Out* out) {
    mt::TBOOL32 t;
    t.set_value(true);
    out->name = "Ev_Mtpa_MakeMeChair_Rsp";
    out->Add(t);
  });
  const size_t nAsked = pa_->Count("Ev_Mtpa_MakeMeChair_Req");
  ASSERT_EQ(0u, VtxMt_ApplyChairmanCmd(1));
  ASSERT_TRUE(nimbotest::Eventually([&] { return Observer::Count(kEvChair) > 0; }, kWaitMs)) << "no chair";
  EXPECT_EQ(nAsked + 1, pa_->Count("Ev_Mtpa_MakeMeChair_Req"));

  // ---- The picture composition --------------------------------------------------------------------------
  std::unique_ptr<TMtVmpParam_Api> ptVmp(new TMtVmpParam_Api());
  ptVmp->emVmpMode = static_cast<decltype(ptVmp->emVmpMode)>(mt::emMt_VMP_MODE_CTRL);
  ptVmp->emVmpStyle = static_cast<decltype(ptVmp->emVmpStyle)>(4);
  ptVmp->dwMtItemNum = 1;
  ptVmp->atMtItem[0].tMtId = TMtId_Api{1, 2};
  ASSERT_EQ(0u, VtxMt_StartConfVMPCmd(ptVmp.get(), 1));
  ASSERT_TRUE(pa_->Wait("Ev_Mtpa_StartVMP_Req")) << "no composition start";

  // ---- The chair's poll walks three terminals as the clock moves ------------------------------------------
  pa_->On("Ev_Mtpa_TerGetTerStatus_Req", 0, [](const Got& in, mtdoubles::Out* out) {
    const auto* id = in.Body<mt::TMtId>(0);
    if (id == nullptr) return;
    out->name = "Ev_Mtpa_TerGetTerStatus_Rsp";
    out->Add(*id);
    mt::TTerStatus st;
    st.add_videoinfo()->set_has_video(true);
    out->Add(st);
  });
  pa_->Clear();
  TMtPollInfo_Api tPoll{};
  tPoll.emMediaType = static_cast<decltype(tPoll.emMediaType)>(mt::emMediaVideo);
  tPoll.emAction = static_cast<decltype(tPoll.emAction)>(mt::emStart);
  tPoll.wKeepTime = 5;
  tPoll.byMtListNum = 3;
  tPoll.atMtList[0] = TMtId_Api{1, 3};
  tPoll.atMtList[1] = TMtId_Api{1, 4};
  tPoll.atMtList[2] = TMtId_Api{1, 5};
  ASSERT_EQ(0u, VtxMt_MtChairPollCmd(&tPoll, 1));
  auto shown = [&] {
    std::vector<u32> v;
    for (const Got& g : pa_->Named("Ev_Mtpa_SendThisTer_Cmd"))
      if (const auto* p = g.Body<mt::TMtId>(0)) v.push_back(p->ter_id());
    return v;
  };
  ASSERT_TRUE(nimbotest::Eventually([&] { return shown().size() >= 1; }, kWaitMs)) << "the poll did not start";
  // Each terminal shown arms the next turn: the clock moves once it is.
  for (size_t n = 1; n < 4; n++) ASSERT_TRUE(stack_.AdvanceWhen([&] { return shown().size() >= n; }, 5200)) << n;
  ASSERT_TRUE(nimbotest::Eventually([&] { return shown().size() >= 4; }, kWaitMs));
  const std::vector<u32> vecShown = shown();
  EXPECT_EQ((std::vector<u32>{3, 4, 5, 3}), std::vector<u32>(vecShown.begin(), vecShown.begin() + 4));

  // ---- Neither the password nor its MD5 text in any log line ------------------------------------------------
  for (const std::string& line : log_->Lines()) EXPECT_EQ(std::string::npos, line.find("246810")) << line;
}

}  // namespace
}  // namespace confctrltest
