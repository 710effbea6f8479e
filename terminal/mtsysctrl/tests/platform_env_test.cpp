// The platform and the data-share store for every test of this program.
#include <gtest/gtest.h>

#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtsysctrl/mtsysctrl.h"
#include "nex/nex.h"

namespace {

class PlatformEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    InitMtMsgLib();
    TNexInitParam p{};
    NexInitParamSetDefault(&p);
    ASSERT_TRUE(NexInitEx(&p));
    u16 port = 0;
    ASSERT_EQ(InitDSS(&port), 1);
    InitDSSClient(port);
    MtLogRegModule(MTSYSCTRL_LOG_TAG, "MtSysCtrl", 1);
  }
  void TearDown() override {
    QuitDSS();
    NexQuit();
  }
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new PlatformEnv);

}  // namespace
