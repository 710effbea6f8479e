// The API in front of the real stack: MtSysStart in one process on a manual
// clock, the API opened as the application opens it, and a service of system
// control's table started through VtxMt_SrvStartCmd.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "coretest/kept_clock.h"
#include "../api_test_util.h"
#include "mtbaseapi/mtdatashare.h"
#include "mtutils/mtsysdir.h"
#include "stack_e2e_util.h"
#include "nex/nexclock.h"
#include "nimbotest/temp_dir.h"
#include "structcfg.pb.h"

namespace apitest {
namespace {

// Applications registered with the platform.
size_t RunningApps() {
  size_t n = 0;
  for (u32 id = 1; id <= NEX_MAX_APP; id++) n += NexAppExists(static_cast<u16>(id)) ? 1 : 0;
  return n;
}

class StackE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    const std::string cfg = tmp_.path() + "/cfg";
    const std::string logRoot = tmp_.path() + "/state";
    ASSERT_EQ(0, mkdir(cfg.c_str(), 0700));
    ASSERT_EQ(0, mkdir(logRoot.c_str(), 0700));
    MtSysCtrlSetRootDir(cfg.c_str(), 0);
    MtSysCtrlSetRootDir(logRoot.c_str(), 1);
    Observer::Clear();
    Observer::SetHook(nullptr);
  }
  void TearDown() override {
    if (VtxMt_IsBSInited()) {
      EXPECT_EQ(0u, VtxMt_BSUninitalize());
    }
    e2e::StopStack();
  }
  // The API as the application opens it.
  void OpenApi() {
    ASSERT_EQ(0u, VtxMt_BSInitalize(0));
    ASSERT_EQ(0u, VtxMt_SetNotifyCallback(&Observer::Callback));
    u32 id = 0;
    ASSERT_EQ(0u, VtxMt_CreateSession(&id, "", MT_API_LOCAL_PORT, "", "", 1));
    ASSERT_EQ(1u, id);
  }

  nimbotest::TempDir tmp_{"mtapie2e"};
  nex::ManualClock& clock_ = nextest::KeptClock();
  nex::ScopedClock scope_{&clock_};
};

TEST_F(StackE2ETest, StartingAServiceOfTheTableReachesTheObserverAs1171) {
  e2e::ResetRestStarts();
  ASSERT_EQ(0, e2e::StartStack(clock_));
  OpenApi();
  // The session's subscription is routed before the start command.
  ASSERT_TRUE(Eventually([] { return !disptest::Subscribers("Ev_MT_BLL_SrvStartResult_Ntf").empty(); }));
  ASSERT_TRUE(Eventually([] { return !disptest::Subscribers("Ev_MT_BLL_SrvStart_Cmd").empty(); }));
  ASSERT_EQ(0u, VtxMt_SrvStartCmd("rest", 1));
  ASSERT_TRUE(Observer::Wait(1171)) << "system control did not report the start";
  EXPECT_EQ(1, e2e::RestStarts());
  Event e = Observer::Last(1171);
  EXPECT_EQ(1u, e.session);
  EXPECT_EQ(1u, e.As1<BOOL32>());
  auto rec = e.As2<TSrvKeepLiveInfo_Api>();
  EXPECT_STREQ("rest", rec.achSysAlias);
  EXPECT_EQ(e2e::kRestAppId, rec.dwMtaId);
  // Only the table's services start: a path of the API's own starts nothing.
  // (The entry of "rest" turns alive with its first report, after the start.)
  ASSERT_TRUE(Eventually([] { return e2e::ServiceTable().find("rest:2:1\n") == 0; }));
  const std::string table = e2e::ServiceTable();
  const size_t apps = RunningApps();
  LogLines lines;
  EXPECT_EQ(0u, VtxMt_SrvStartCmd("/tmp/not-a-service", 1));
  ASSERT_TRUE(lines.Wait("Not Find Avaliable Service to Start"));
  EXPECT_EQ(table, e2e::ServiceTable());
  EXPECT_EQ(std::string::npos, table.find("/tmp/not-a-service"));
  EXPECT_EQ(apps, RunningApps());
  EXPECT_EQ(1, e2e::RestStarts());
  EXPECT_EQ(1u, Observer::Count(1171));
}

// Through module 0 of the service application (the configuration handler,
// which gives the API's names the configuration service's) to the
// configuration service, which stores and announces; the data share reads
// the store. No relay stands between them.
TEST_F(StackE2ETest, SettingsRoundTripThroughTheConfigurationServiceAndSurviveARestart) {
  ASSERT_EQ(0, e2e::StartStack(clock_));
  OpenApi();
  ASSERT_TRUE(Eventually([] { return !disptest::Subscribers("Ev_MT_BLL_SetEmailCfg_Ntf").empty(); }));
  u32 mtu = 0;
  ASSERT_EQ(0u, VtxMt_GetMTUCfg(&mtu, 1));
  ASSERT_NE(1500u, mtu);
  ASSERT_EQ(0u, VtxMt_SetMTUCfgCmd(1500, 1));
  ASSERT_TRUE(Observer::Wait(1059)) << "no notification of the stored MTU";
  EXPECT_EQ(1500u, Observer::Last(1059).As1<u32>());
  EXPECT_EQ(4u, Observer::Last(1059).len1);
  ASSERT_EQ(0u, VtxMt_GetMTUCfg(&mtu, 1));
  EXPECT_EQ(1500u, mtu);

  TMTIPQoS_Api qos{};
  qos.emQosType = mt::emIPPrecedence;
  qos.tParamIpPrecedence.dwAudio = 5;
  qos.tParamIpPrecedence.dwVideo = 4;
  ASSERT_EQ(0u, VtxMt_SetIPQoSCfgCmd(&qos, 1));
  ASSERT_TRUE(Observer::Wait(1057));
  EXPECT_EQ(sizeof(qos), Observer::Last(1057).len1);
  EXPECT_EQ(0, memcmp(&qos, Observer::Last(1057).data1.data(), sizeof(qos)));
  TMTIPQoS_Api read{};
  ASSERT_EQ(0u, VtxMt_GetIPQoSCfg(&read, 1));
  EXPECT_EQ(0, memcmp(&qos, &read, sizeof(qos)));

  ASSERT_EQ(0u, VtxMt_SetEmailCfgCmd("desk@example.test", 1));
  ASSERT_TRUE(Observer::Wait(1342));
  EXPECT_STREQ("desk@example.test", Observer::Last(1342).data1.c_str());
  char mail[MT_DS_EMAIL_LEN] = {};
  ASSERT_EQ(0u, VtxMt_GetEmailCfg(mail, sizeof(mail), 1));
  EXPECT_STREQ("desk@example.test", mail);

  // The stack again, from what the configuration service kept.
  ASSERT_EQ(0u, VtxMt_BSUninitalize());
  e2e::StopStack();
  ASSERT_EQ(0, e2e::StartStack(clock_));
  OpenApi();
  mtu = 0;
  ASSERT_EQ(0u, VtxMt_GetMTUCfg(&mtu, 1));
  EXPECT_EQ(1500u, mtu);
  memset(&read, 0, sizeof(read));
  ASSERT_EQ(0u, VtxMt_GetIPQoSCfg(&read, 1));
  EXPECT_EQ(0, memcmp(&qos, &read, sizeof(qos)));
  memset(mail, 0, sizeof(mail));
  ASSERT_EQ(0u, VtxMt_GetEmailCfg(mail, sizeof(mail), 1));
  EXPECT_STREQ("desk@example.test", mail);
}

}  // namespace
}  // namespace apitest
