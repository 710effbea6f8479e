// The conference controller's calls on the real video-conference module and
// bus: a call-and-create request reaches the service as the module posts it.
#include <cstring>
#include <memory>

#include "api_test_util.h"
#include "bridge/mtbridgeops.h"
#include "bridge/mtconfctrl.h"
#include "bridge/mtdevicectrls.h"
#include "bridge/mtentityctrl.h"
#include "bridge_test_util.h"
#include "mtbrvcops.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace bridgetest {
namespace {

using apitest::Got;

class BridgeVcTest : public apitest::SessionTest {
 protected:
  void SetUp() override {
    apitest::SessionTest::SetUp();
    if (HasFatalFailure()) return;
    CreateMtEntity();
    MtBrSetOps(nullptr);
    MtBrInstallVcOps();
    ASSERT_EQ(0u, mtbrops::VtxMt_VCCreateInstance());
    service().Subscribe({"Ev_MT_BLL_Conf_MakeCall_Cmd"});
    service().Clear();
  }
  void TearDown() override {
    if (mtbrops::VtxMt_VCIsCreated() != 0) {
      EXPECT_EQ(0u, mtbrops::VtxMt_VCDestoryInstance());
    }
    apitest::SessionTest::TearDown();
    bridgetest::Drain();
    DestroyMtEntity();
    MtBrSetOps(nullptr);
  }
};

TEST_F(BridgeVcTest, ACallAndCreateRequestCarriesTheNameAndCallsWithH323) {
  std::unique_ptr<TMtCreateConfParam_Api> ptConf(new TMtCreateConfParam_Api());
  std::memcpy(ptConf->achConfName, "weekly", 6);
  ptConf->dwConfBitrate = 2048;
  CConfCtrl* pcConf = MtEntityPtr()->GetConfCtrl();
  ASSERT_NE(nullptr, pcConf);
  EXPECT_EQ(0u, pcConf->SetupCreateConf(ptConf.get()));
  ASSERT_TRUE(service().Wait("Ev_MT_BLL_Conf_MakeCall_Cmd"));
  const std::vector<Got> v = service().Named("Ev_MT_BLL_Conf_MakeCall_Cmd");
  ASSERT_EQ(1u, v.size());
  const auto* p = v[0].Body<mt::TMtCallParam>(0);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ("weekly", p->conf_base_info().conf_name());
  EXPECT_EQ("", p->conf_base_info().conf_number());
  EXPECT_EQ(mt::em323, p->conf_protocol());
  EXPECT_EQ(mt::emCreate, p->call_type());
  EXPECT_TRUE(p->bcreate_conf());
}

TEST_F(BridgeVcTest, ANameFillingItsWholeFieldIsCutToTheModulesBound) {
  std::unique_ptr<TMtCreateConfParam_Api> ptConf(new TMtCreateConfParam_Api());
  std::memset(ptConf->achConfName, 'n', sizeof ptConf->achConfName);  // no terminator
  EXPECT_EQ(0u, MtEntityPtr()->GetConfCtrl()->SetupCreateConf(ptConf.get()));
  ASSERT_TRUE(service().Wait("Ev_MT_BLL_Conf_MakeCall_Cmd"));
  const std::vector<Got> v = service().Named("Ev_MT_BLL_Conf_MakeCall_Cmd");
  ASSERT_EQ(1u, v.size());
  const auto* p = v[0].Body<mt::TMtCallParam>(0);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(std::string(128, 'n'), p->conf_base_info().conf_name());
}

TEST_F(BridgeVcTest, TheConferenceRequestsAndGettersReachTheModuleInItsForm) {
  service().Subscribe({"Ev_MT_BLL_Conf_ReqProlong_Cmd", "Ev_MT_BLL_Conf_StartCustomVMP_Cmd",
                       "Ev_MT_BLL_Conf_AdjustH264CapRes_Cmd", "Ev_MT_BLL_Conf_EndConf_Cmd"});
  EXPECT_EQ(0u, mtbrops::VtxMt_EndConfCmd(1));
  ASSERT_TRUE(service().Wait("Ev_MT_BLL_Conf_EndConf_Cmd"));
  // A time beyond 16 bits stops at the field's bound.
  EXPECT_EQ(0u, mtbrops::VtxMt_ProlongConfTimeCmd(70000, 1));
  ASSERT_TRUE(service().Wait("Ev_MT_BLL_Conf_ReqProlong_Cmd"));
  EXPECT_EQ(65535u, service().Named("Ev_MT_BLL_Conf_ReqProlong_Cmd")[0].Body<mt::TU16>(0)->value());
  // The composition record becomes the custom one: mode, style and members.
  std::unique_ptr<TMtVmpParam_Api> ptVmp(new TMtVmpParam_Api());
  ptVmp->emVmpMode = static_cast<decltype(ptVmp->emVmpMode)>(mt::emMt_VMP_MODE_CTRL);
  ptVmp->emVmpStyle = static_cast<decltype(ptVmp->emVmpStyle)>(4);
  ptVmp->bVmpBroadcast = 1;
  ptVmp->dwMtItemNum = 1;
  ptVmp->atMtItem[0].tMtId = TMtId_Api{1, 7};
  EXPECT_EQ(0u, mtbrops::VtxMt_StartCustomVMPCmd(ptVmp.get(), 1));
  ASSERT_TRUE(service().Wait("Ev_MT_BLL_Conf_StartCustomVMP_Cmd"));
  const auto* pv = service().Named("Ev_MT_BLL_Conf_StartCustomVMP_Cmd")[0].Body<mt::TMtVmpParam>(0);
  ASSERT_NE(nullptr, pv);
  EXPECT_EQ(4, static_cast<int>(pv->vmp_style()));
  EXPECT_EQ(7u, pv->mt_item(0).mt_id().ter_id());
  EXPECT_FALSE(pv->has_bvmp_broadcast());
  // The smaller of the two counts.
  TMtBrH264ResList tRes{};
  tRes.aemRes[0] = mt::emMtHD720p1280x720;
  tRes.aemRes[1] = mt::emMtHD1080p1920x1080;
  tRes.byNum = 2;
  EXPECT_EQ(0u, mtbrops::VtxMt_AdjustH264Res(&tRes, 1, 1));
  ASSERT_TRUE(service().Wait("Ev_MT_BLL_Conf_AdjustH264CapRes_Cmd"));
  EXPECT_EQ(1, service().Named("Ev_MT_BLL_Conf_AdjustH264CapRes_Cmd")[0].Body<mt::TMtRpRes>(0)->res_size());
  // Flags read as 32-bit values; outside a conference all zero.
  u32 dwFlag = 9;
  EXPECT_EQ(0u, mtbrops::VtxMt_IsInConf(&dwFlag, 1));
  EXPECT_EQ(0u, dwFlag);
  // An empty conference list pages to nothing.
  std::unique_ptr<TMtBrConfList> ptList(new TMtBrConfList());
  u32 dwNum = 5;
  EXPECT_EQ(0u, mtbrops::VtxMt_GetConfList(0, ptList.get(), &dwNum, 0, 1));
  EXPECT_EQ(0u, dwNum);
}

TEST_F(BridgeVcTest, TheMonitorControllerReachesTheMonitorObject) {
  service().Subscribe({"Ev_MT_BLL_CodecMonitorStart_Cmd"});
  CMonitorCtrl* pcMon = MtEntityPtr()->GetMonitorCtrl();
  ASSERT_NE(nullptr, pcMon);
  TMtBrRtpRtcpPair tPair{};
  tPair.tRtpAddr.dwPort = 6000;
  tPair.tRtcpAddr.dwPort = 6001;
  EXPECT_EQ(0u, pcMon->MonitorStartCmd(1, 2, &tPair, 1));
  ASSERT_TRUE(service().Wait("Ev_MT_BLL_CodecMonitorStart_Cmd"));
  const Got g = service().Named("Ev_MT_BLL_CodecMonitorStart_Cmd")[0];
  ASSERT_EQ(3u, g.bodies.size());
  const auto* p = g.Body<mt::TRtpRtcpPair>(2);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(6000u, p->rtp_addr().port());
  EXPECT_EQ(6001u, p->rtcp_addr().port());
  EXPECT_EQ(0u, pcMon->GetLostPackState(1));
}

}  // namespace
}  // namespace bridgetest
