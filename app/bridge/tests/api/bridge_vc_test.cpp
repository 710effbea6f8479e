// The conference controller's calls on the real video-conference module and
// bus: a call-and-create request reaches the service as the module posts it.
#include <cstring>
#include <memory>

#include "api_test_util.h"
#include "bridge/mtbridgeops.h"
#include "bridge/mtconfctrl.h"
#include "bridge/mtentityctrl.h"
#include "bridge_test_util.h"
#include "mtbrvcops.h"
#include "structconf.pb.h"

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

}  // namespace
}  // namespace bridgetest
