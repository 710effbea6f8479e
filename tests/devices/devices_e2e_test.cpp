// The device objects end to end: the stack started by the bridge on the
// manual clock, the API opened by the bridge, the media double on the bus.
// A mute reaches the media application and its echo comes back as the
// audio object's event and cache.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api_test_util.h"
#include "bridge/mtbridgeops.h"
#include "bridge/mtentityctrl.h"
#include "bridge_test_util.h"
#include "mtbaseapi/mtbaseapi.h"
#include "mtconf_doubles.h"
#include "signin_stack.h"
#include "stack_e2e_util.h"

// The video-conference module's entry points used here (its header's
// records are the bridge's too).
u32 VtxMt_VCSetNotifyCallback(MtNotifyCallback pfCallback);
u32 VtxMt_Mute_Cmd(BOOL32 bMute, u32 dwSessionId);
u32 VtxMt_GetMuteState(BOOL32* pbOut, u32 dwSessionId);

namespace devicestest {
namespace {

using apitest::Observer;
using mtdoubles::Got;

class DevicesE2ETest : public ::testing::Test {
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
    mp_.reset(new mtdoubles::FakeMp);
    MtEntityPtr()->InitMtApi(0);
    ASSERT_TRUE(VtxMt_IsBSInited());
    ASSERT_EQ(0u, VtxMt_VCSetNotifyCallback([](u32 id, const void* p1, const void* p2, u32 l1, u32 l2, u32 s) {
      Observer::Callback(id, p1, p2, l1, l2, s);
      return MtApiNotifyCallback(id, p1, p2, l1, l2, s);
    }));
    ASSERT_TRUE(nimbotest::Eventually([&] { return !disptest::Subscribers("Ev_MT_BLL_CodecMute_Ntf").empty(); }));
  }
  void TearDown() override {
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

  signintest::SigninStack stack_;
  std::unique_ptr<mtdoubles::FakeMp> mp_;
  std::unique_ptr<srvtest::LogLines> log_;
};

TEST_F(DevicesE2ETest, AMuteReachesTheMediaApplicationAndItsEchoIsCached) {
  ASSERT_EQ(0u, VtxMt_Mute_Cmd(1, 1));
  ASSERT_TRUE(stack_.AdvanceUntil([&] { return mp_->Count("Ev_MT_CodecMute_Cmd") >= 1; }, 5000));
  const Got g = mp_->Named("Ev_MT_CodecMute_Cmd").back();
  ASSERT_EQ(1u, g.bodies.size());
  ASSERT_TRUE(stack_.AdvanceUntil([&] { return Observer::Count(2154) >= 1; }, 5000));
  EXPECT_EQ(1, Observer::Last(2154).As1<BOOL32>());
  BOOL32 b = 0;
  EXPECT_EQ(0u, VtxMt_GetMuteState(&b, 1));
  EXPECT_EQ(1, b);
}

}  // namespace
}  // namespace devicestest
