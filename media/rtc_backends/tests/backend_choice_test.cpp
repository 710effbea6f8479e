// The backend chooser: what a process's choices give beside the setting
// (which they never write), the tree's backends chosen by name alone, and
// the end of every backend's media.
#include "rtcbackends/backend_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtc/backend/backend.h"
#include "rtc/peer_connection.h"
#include "rtcfake/fake_rtc.h"
#include "rtcgst/gst_backend.h"

namespace {

using namespace corvid;

// The setting as a test found it comes back after the test.
class BackendChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* set = getenv(kBackendSetting)) before_ = set;
  }
  void TearDown() override {
    if (before_)
      setenv(kBackendSetting, before_->c_str(), 1);
    else
      unsetenv(kBackendSetting);
  }
  static void Set(const char* value) {
    if (value == nullptr)
      unsetenv(kBackendSetting);
    else
      setenv(kBackendSetting, value, 1);
  }

 private:
  std::optional<std::string> before_;
};

// A backend of "another library": answers the exit as told and counts it.
class Probe final : public backend::Backend {
 public:
  void SetFieldTrials(const std::string&) override {}
  void UpdateFieldTrial(const std::string&, const std::string&) override {}
  int GetConfigIntVar(int) override { return 0; }
  void SetConfigIntVar(int, int) override {}
  std::unique_ptr<FactoryCreateResult> Create() override {
    auto result = std::make_unique<FactoryCreateResult>();
    result->state = kFactoryCreateFailed;
    return result;
  }
  std::unique_ptr<P2pDesktopCapture::Impl> CreateCapture(P2PDsClientSessionCb* cb) override {
    return backend::CreateFailingCapture(cb);
  }
  bool EndConnectionsForExit(int ms) override {
    endWaits.push_back(ms);
    return ends;
  }

  bool ends = true;
  std::vector<int> endWaits;
};

Probe& TheProbe() {
  static auto* probe = new Probe();
  return *probe;
}

// One process's choices in turn: the first fallback given while the setting
// is unset stays the process's choice, a setting that names a backend wins
// while it does, and the environment is never written.
TEST_F(BackendChoice, TheFirstFallbackStaysTheChoiceTheSettingWinsAndNothingIsExported) {
  struct Case {
    const char* setting;  // nullptr: unset
    const char* fallback;
    const char* chosen;
  };
  const Case cases[] = {
      {nullptr, kRealMediaBackendName, "gst"},
      {"", kFakeBackendName, "gst"},
      {nullptr, kFakeBackendName, "gst"},
      {"fake", kRealMediaBackendName, "fake"},
      {"gst", kFakeBackendName, "gst"},
      // A name no backend has is chosen too: nothing is made.
      {"nosuch", kRealMediaBackendName, "nosuch"},
      {nullptr, kFakeBackendName, "gst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting != nullptr ? c.setting : "(unset)") + " / " + c.fallback);
    Set(c.setting);
    EXPECT_STREQ(ChooseBackend(c.fallback), c.chosen);
    const char* after = getenv(kBackendSetting);
    if (c.setting == nullptr) {
      EXPECT_EQ(after, nullptr) << "the choice went into the environment: " << after;
    } else {
      ASSERT_NE(after, nullptr);
      EXPECT_STREQ(after, c.setting);
    }
  }
}

// A program names no backend: choosing adds the tree's backends, and the
// name alone picks one; the surface's exit reaches the real one.
TEST_F(BackendChoice, TheRealBackendIsChosenByNameAndItsConnectionsEndAtExit) {
  Set(nullptr);
  ASSERT_STREQ(ChooseBackend(kRealMediaBackendName), "gst");
  EXPECT_TRUE(backend::IsRegistered(kRealMediaBackendName));
  EXPECT_TRUE(backend::IsRegistered(kFakeBackendName));
  setenv(gst::kTestDevicesSetting, "camera", 1);
  auto result = PeerConnectionFactoryInterface::Create();
  ASSERT_NE(result->factory, nullptr);
  auto pc = result->factory->CreatePeerConnection({}, nullptr, 0);
  ASSERT_NE(pc, nullptr);
  EXPECT_NE(pc->CreateVideoTrack("v", gst::kTestCameraId, 160, 120, 15, nullptr), nullptr);
  EXPECT_TRUE(EndConnectionsForExit(30000));
  // Released under its owner: nothing more opens on it.
  EXPECT_EQ(pc->CreateVideoTrack("w", gst::kTestCameraId, 160, 120, 15, nullptr), nullptr);
  pc.reset();
  EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
  unsetenv(gst::kTestDevicesSetting);

  // The fake stays the tests' choice.
  fake::Reset();
  Set(kFakeBackendName);
  EXPECT_STREQ(ChooseBackend(kRealMediaBackendName), "fake");
  EXPECT_EQ(PeerConnectionFactoryInterface::Create()->state, 0);
}

TEST_F(BackendChoice, TheExitEndsEveryBackendAndSaysWhetherAllEnded) {
  backend::Register("probe", []() -> backend::Backend& { return TheProbe(); });
  EXPECT_TRUE(backend::IsRegistered("probe"));
  TheProbe().endWaits.clear();
  TheProbe().ends = true;
  // Whichever backend the process chose: every one that joined is asked.
  Set(kFakeBackendName);
  EXPECT_TRUE(EndConnectionsForExit(250));
  EXPECT_EQ(TheProbe().endWaits, std::vector<int>{250});
  TheProbe().ends = false;
  EXPECT_FALSE(EndConnectionsForExit(10));
  EXPECT_EQ(TheProbe().endWaits, (std::vector<int>{250, 10}));
  TheProbe().ends = true;
}

}  // namespace
