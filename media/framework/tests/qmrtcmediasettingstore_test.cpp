// The framework's media settings: kept, handed to the library for the next
// connection, and the computer's model.
#include "qmrtc/qmrtcmediasettingstore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "rtcfake/fake_rtc.h"
#include "rtcmedia/media_provider.h"

namespace {

using namespace qmrtc;
namespace sdk = QMRTCMediaSdk;

// Checks that settings put into the shared store stay there until applyToNextConnection hands them
// to the media library as numbered integer variables and option flags, and that the store reads a
// computer model from a file and tracks a running dump. The store and the library's options are
// singletons, so the fixture resets them around each test.
class SettingStore : public ::testing::Test {
 protected:
  void SetUp() override {
    corvid::fake::Reset();
    store().reset();
  }
  void TearDown() override {
    store().reset();
    // The options object is separate from the store, and the first test turns both flags on
    // through it, so they are turned off here by hand.
    sdk::RTCOptions::GetInstance().SetHowlingSuppression(false);
    sdk::RTCOptions::GetInstance().SetAllocatorIgnoresBwe(false);
    store().setComputerModelPathForTest("/sys/class/dmi/id/product_name");
  }
  static QMRTCMediaSettingStore& store() { return QMRTCMediaSettingStore::sharedInstance(); }
};

TEST_F(SettingStore, KeepsValuesUntilTheNextConnectionTakesThem) {
  EXPECT_FALSE(store().valueFor("NetEqMaxPackets"));
  store().setDefaultsForNetEqMaxPackets(50);
  store().setDefaultsForOpusPacketLostUp(0.25);
  store().setDefaultsForHowlingSuppression(true);
  store().setDefaultsForScreenShareBwe(true);
  store().setDefaultsForMacMicVolume(153);
  store().setDefaultsForEnableCloseVideo(false);
  EXPECT_EQ(*store().valueFor("NetEqMaxPackets"), 50);
  // A false is stored as 0, which differs from a name never set: that one has no value at all.
  EXPECT_EQ(*store().valueFor("EnableCloseVideo"), 0);

  sdk::QMRTCMediaprovider* provider = sdk::QMRTCMediaprovider::GetInstance();
  store().applyToNextConnection();
  EXPECT_EQ(provider->GetConfigIntVar(106), 50);
  // The library takes integers, so the fraction goes over in thousandths: 0.25 becomes 250.
  EXPECT_EQ(provider->GetConfigIntVar(104), 250);
  EXPECT_EQ(provider->GetConfigIntVar(111), 153);
  EXPECT_EQ(provider->GetConfigIntVar(107), 0);
  EXPECT_TRUE(sdk::RTCOptions::GetInstance().HowlingSuppression());
  EXPECT_TRUE(sdk::RTCOptions::GetInstance().AllocatorIgnoresBwe());
  // Never set, never applied.
  EXPECT_FALSE(store().valueFor("AudioAec3"));
}

TEST_F(SettingStore, ReadsTheComputerModelTrimmed) {
  const std::string path = testing::TempDir() + "qmrtc_product_name";
  const struct {
    const char* text;
    const char* model;
  } kRows[] = {{"ThinkPad X1 Carbon\n", "ThinkPad X1 Carbon"},
               {"  OptiPlex 7090  \r\nsecond line\n", "OptiPlex 7090"},
               {"   \n", ""},
               {"", ""}};
  for (const auto& row : kRows) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // model is read.
    std::ofstream(path, std::ios::trunc) << row.text;
    store().setComputerModelPathForTest(path);
    EXPECT_EQ(store().getComputerModel(), row.model) << row.text;
  }
  std::remove(path.c_str());
  // A missing file gives an empty model, the same as a blank one.
  EXPECT_EQ(store().getComputerModel(), "");
}

TEST_F(SettingStore, StopsTheDumpFileOnce) {
  store().webrtcFileStop();
  EXPECT_FALSE(store().webrtcFileRunning());
  store().setWebrtcFileRunning(true);
  store().webrtcFileStop();
  EXPECT_FALSE(store().webrtcFileRunning());
}

}  // namespace
