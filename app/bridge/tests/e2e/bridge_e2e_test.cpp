// The bridge in front of the real stack: MtStart on a manual clock, the API
// opened by InitMtApi, services started by StartMtServices, and events of
// services reaching the shell's observers as notifications.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../bridge_test_util.h"
#include "api_test_util.h"
#include "bridge/mtconfigctrl.h"
#include "bridge/mtdevicectrls.h"
#include "mtdiagnoseapi/mtdiagnoseapi.h"
#include "mtmeetingmgrapi/mtmeetingmgrapi.h"
#include "nex/nexclock.h"
#include "nimbotest/temp_dir.h"
#include "stack_e2e_util.h"
#include "structcfg.pb.h"

namespace bridgetest {
namespace {

constexpr u16 kPeerAppId = 241;

std::atomic<int> g_nVcCreates{0};
std::atomic<int> g_nCmCreates{0};
std::atomic<bool> g_bCmCreated{true};

class BridgeE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    const std::string strCfg = tmp_.path() + "/cfg";
    const std::string strLog = tmp_.path() + "/state";
    ASSERT_EQ(0, mkdir(strCfg.c_str(), 0700));
    ASSERT_EQ(0, mkdir(strLog.c_str(), 0700));
    CreateMtEntity();
    ASSERT_EQ(0u, E().GetConfigCtrl()->MtSetRootDir(strCfg.c_str(), 0));
    ASSERT_EQ(0u, E().GetConfigCtrl()->MtSetRootDir(strLog.c_str(), 1));
    g_nVcCreates = 0;
    g_nCmCreates = 0;
    e2e::ResetRestStarts();
    TMtBridgeOps ops{};
    ops.pf_VtxMt_VCIsCreated = [] { return g_nVcCreates.load() > 0 ? 1u : 0u; };
    ops.pf_VtxMt_VCCreateInstance = [] {
      ++g_nVcCreates;
      return 0u;
    };
    ops.pf_VtxMt_CMIsCreated = [] { return g_bCmCreated.load() ? 1u : 0u; };
    ops.pf_VtxMt_CMCreateInstance = [] {
      ++g_nCmCreates;
      return 0u;
    };
    MtBrSetOps(&ops);
  }
  void TearDown() override {
    peer_.reset();
    if (VtxMt_IsBSInited()) VtxMt_BSUninitalize();
    // The modules InitMtApi created live for the process: gone with the test.
    if (VtxMt_DiagnoseIsCreated() != 0) {
      EXPECT_EQ(0u, VtxMt_DiagnoseDestoryInstance());
    }
    if (VtxMt_MGIsCreated() != 0) {
      EXPECT_EQ(0u, VtxMt_MGDestoryInstance());
    }
    // Nothing when the stack is not started.
    E().MtStop();
    Drain();
    DestroyMtEntity();
    MtBrSetOps(nullptr);
  }
  // MtStart through the bridge; the clock is moved on through the start's wait.
  void Start() {
    TTerminalInfo_Api t{};
    t.emModel = 3;
    std::snprintf(t.achModelName, sizeof t.achModelName, "%s", "Nimbo");
    std::snprintf(t.achSoftwareVer, sizeof t.achSoftwareVer, "%s", "V1.0.0.20250101");
    ASSERT_EQ(0, e2e::RunStart(clock_, [this, t] { return static_cast<int>(E().MtStart(t)); }));
    E().InitMtApi(0);
    ASSERT_TRUE(VtxMt_IsBSInited());
    ASSERT_EQ(1u, VtxMt_GetSessionCount());
    peer_ = std::make_unique<apitest::Peer>(kPeerAppId);
  }
  CMtEntityCtrl& E() { return *MtEntityPtr(); }

  nimbotest::TempDir tmp_{"bridgee2e"};
  nex::ManualClock clock_;
  nex::ScopedClock scope_{&clock_};
  ConsoleLines console_;
  std::unique_ptr<apitest::Peer> peer_;
};

TEST_F(BridgeE2ETest, InitMtApiOpensSessionOneAndCreatesOnlyMissingModules) {
  g_bCmCreated = true;
  Start();
  EXPECT_EQ(1, g_nVcCreates.load());
  EXPECT_EQ(0, g_nCmCreates.load());
  // The modules linked in fill their entries: diagnosis and meeting
  // management are created.
  EXPECT_EQ(1u, mtbrops::VtxMt_DiagnoseIsCreated());
  EXPECT_EQ(0u, console_.Count("VtxMt_DiagnoseCreateInstance is not installed"));
  EXPECT_EQ(1u, mtbrops::VtxMt_MGIsCreated());
  EXPECT_EQ(0u, console_.Count("VtxMt_MGCreateInstance is not installed"));
  E().InitMtApi(0);
  EXPECT_EQ(1, g_nVcCreates.load());
  EXPECT_EQ(1u, VtxMt_GetSessionCount());
}

TEST_F(BridgeE2ETest, StartMtServicesAsksForEightServicesInOrderAndRestStarts) {
  Start();
  peer_->Subscribe({"Ev_MT_BLL_SrvStart_Cmd"});
  ASSERT_TRUE(nimbotest::Eventually(
      [] { return !disptest::Subscribers("Ev_MT_BLL_SrvStartResult_Ntf").empty(); }));
  Notes notes{1171};
  E().StartMtServices();
  ASSERT_TRUE(peer_->Wait("Ev_MT_BLL_SrvStart_Cmd", 8));
  std::vector<std::string> vecNames;
  for (const apitest::Got& g : peer_->Named("Ev_MT_BLL_SrvStart_Cmd")) {
    ASSERT_NE(nullptr, g.Body<mt::TString>());
    vecNames.push_back(g.Body<mt::TString>()->value());
  }
  EXPECT_EQ((std::vector<std::string>{"agent", "misc", "mtmp", "rest", "im", "mtpa", "vod", "dcs"}), vecNames);
  ASSERT_TRUE(notes.WaitFor(1));
  EXPECT_EQ(1, e2e::RestStarts());
  const foundation::Notification n = notes.At(0);
  EXPECT_EQ(1, n.value("BOOL32")->int32Value().value());
  EXPECT_STREQ("rest", Unbox<TSrvKeepLiveInfo_Api>(n, "TSrvKeepLiveInfo_Api").achSysAlias);
}

TEST_F(BridgeE2ETest, ALongServiceNameReachesSystemControlCutTo63Characters) {
  Start();
  peer_->Subscribe({"Ev_MT_BLL_SrvStart_Cmd"});
  const std::string strName(70, 's');
  EXPECT_EQ(0u, E().GetServiceCfgCtrl()->SrvStartCmd(strName.c_str(), 1));
  ASSERT_TRUE(peer_->Wait("Ev_MT_BLL_SrvStart_Cmd"));
  EXPECT_EQ(strName.substr(0, 63), peer_->Named("Ev_MT_BLL_SrvStart_Cmd")[0].Body<mt::TString>()->value());
}

TEST_F(BridgeE2ETest, AnAccessPointLoginResultOfAServiceBecomesNotification1375) {
  Start();
  ASSERT_TRUE(nimbotest::Eventually(
      [] { return !disptest::Subscribers("Ev_MT_BLL_ApsLoginResult_Ntf").empty(); }));
  Notes notes{1375};
  apitest::Msg m("Ev_MT_BLL_ApsLoginResult_Ntf");
  mt::TMtApsLoginErrcode err;
  err.set_is_sucess(true);
  err.set_http_errcode(200);
  err.set_aps_errcode(0);
  mt::TMtPlatformInfo info;
  info.set_version("5.2");
  m.Add(err).Add(info);
  ASSERT_EQ(0u, peer_->Post(m));
  ASSERT_TRUE(notes.WaitFor(1));
  const foundation::Notification n = notes.At(0);
  EXPECT_EQ("1375", n.name);
  EXPECT_EQ(std::vector<std::string>{"TMtApsLoginErrcode_Api"}, Keys(n));
  const TMtApsLoginErrcode_Api tWant{1, 200, 0};
  ASSERT_EQ(sizeof tWant, n.value("TMtApsLoginErrcode_Api")->size());
  EXPECT_EQ(0, std::memcmp(&tWant, n.value("TMtApsLoginErrcode_Api")->bytes(), sizeof tWant));
}

// The telnet switch through the API and the service's configuration
// module, which answers with the run-time key's notification itself: 1184
// under "BOOL32", and the switch's state read back.
TEST_F(BridgeE2ETest, TheTelnetSwitchComesBackFromTheConfigurationModuleAs1184) {
  Start();
  for (const char* pch : {"Ev_MT_BLL_SetUseTelnetCfg_Cmd", "Ev_MT_BLL_SetUseTelnetCfg_Ntf"}) {
    ASSERT_TRUE(nimbotest::Eventually([&] { return !disptest::Subscribers(pch).empty(); })) << pch;
  }
  Notes notes{1184};
  EXPECT_EQ(0u, E().GetConfigCtrl()->SetUseTelnetCfgCmd(TRUE, 1));
  ASSERT_TRUE(notes.WaitFor(1));
  EXPECT_EQ("1184", notes.At(0).name);
  EXPECT_EQ(std::vector<std::string>{"BOOL32"}, Keys(notes.At(0)));
  EXPECT_EQ(1, notes.At(0).value("BOOL32")->int32Value().value());
  u8 byOn = 0;
  EXPECT_EQ(0u, E().GetConfigCtrl()->GetEnableNexTelnetRt(&byOn, 1));
  EXPECT_EQ(1u, byOn);
  // Every start of the shell switches it off again.
  EXPECT_EQ(0u, E().GetConfigCtrl()->SetUseTelnetCfgCmd(FALSE, 1));
  ASSERT_TRUE(notes.WaitFor(2));
  EXPECT_EQ(0, notes.At(1).value("BOOL32")->int32Value().value());
  EXPECT_EQ(0u, E().GetConfigCtrl()->GetEnableNexTelnetRt(&byOn, 1));
  EXPECT_EQ(0u, byOn);
}

// The diagnosis module that InitMtApi created: the port request through the
// call-information controller is answered by the service application's
// diagnosis handler and comes back as 7033; the getter gives the same record.
TEST_F(BridgeE2ETest, PortInformationComesBackFromTheServiceAs7033) {
  Start();
  ASSERT_EQ(1u, mtbrops::VtxMt_DiagnoseIsCreated());
  ASSERT_TRUE(nimbotest::Eventually(
      [] { return !disptest::Subscribers("Ev_MT_BLL_DiagnoseGetPortInfo_Req").empty(); }));
  Notes notes{7033};
  ASSERT_EQ(0u, E().GetCallInfoCtrl()->GetPortInfoReq(1));
  ASSERT_TRUE(notes.WaitFor(1));
  const foundation::Notification n = notes.At(0);
  EXPECT_EQ("7033", n.name);
  const auto* ptValue = n.value("TMTTotalUsedPort_Api");
  ASSERT_NE(nullptr, ptValue);
  ASSERT_EQ(sizeof(TMTTotalUsedPort_Api), ptValue->size());
  auto ptGot = std::make_unique<TMTTotalUsedPort_Api>();
  ASSERT_EQ(0u, E().GetCallInfoCtrl()->GetPortInfo(ptGot.get(), 1));
  EXPECT_GT(ptGot->byListNum, 0u);
  EXPECT_EQ(0, std::memcmp(ptValue->bytes(), ptGot.get(), sizeof *ptGot));
}

}  // namespace
}  // namespace bridgetest
