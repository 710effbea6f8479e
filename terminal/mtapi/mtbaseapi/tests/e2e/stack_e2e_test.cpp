// The API in front of the real stack: MtSysStart in one process on a manual
// clock, the API opened as the application opens it, and a service of system
// control's table started through VtxMt_SrvStartCmd.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "../api_test_util.h"
#include "mtutils/mtsysdir.h"
#include "stack_e2e_util.h"
#include "nex/nexclock.h"
#include "nimbotest/temp_dir.h"
#include "structcfg.pb.h"

namespace apitest {
namespace {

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
  nex::ManualClock clock_;
  nex::ScopedClock scope_{&clock_};
};

TEST_F(StackE2ETest, StartingAServiceOfTheTableReachesTheObserverAs1171) {
  ASSERT_EQ(0, e2e::StartStack(clock_));
  OpenApi();
  // The session's subscription is routed before the start command.
  ASSERT_TRUE(Eventually([] { return !disptest::Subscribers("Ev_MT_BLL_SrvStartResult_Ntf").empty(); }));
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
  EXPECT_EQ(0u, VtxMt_SrvStartCmd("/tmp/not-a-service", 1));
}

}  // namespace
}  // namespace apitest
