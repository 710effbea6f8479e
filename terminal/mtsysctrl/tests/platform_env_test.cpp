// The platform and the data-share store for every test of this program.
#include <gtest/gtest.h>

#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtsysctrl/mtsysctrl.h"
#include "sysctrl_test_util.h"

namespace {

// The configuration tests' platform, with the message library and the
// module's log tag first.
class PlatformEnv : public mtcfgtest::PlatformEnv {
 public:
  void SetUp() override {
    InitMtMsgLib();
    mtcfgtest::PlatformEnv::SetUp();
    MtLogRegModule(MTSYSCTRL_LOG_TAG, "MtSysCtrl", 1);
  }
};
const auto* g_env = ::testing::AddGlobalTestEnvironment(new PlatformEnv);

}  // namespace
