// The peer-to-peer projector over the scripted desktop-capture fake.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "engine/projector_p2p.h"
#include "glog_lines.h"
#include "nimbotest/recorder.h"
#include "rtcfake/fake_rtc.h"

namespace {

namespace fake = corvid::fake;
using nlohmann::json;

class Session : public corvid::P2PDsClientSessionCb {
 public:
  void OnP2pMessage(int kind, int code, const std::string& t0, const std::string& str1,
                    const std::string& t2) override {
    auto capture = fake::LastCapture();
    if (capture && capture->Destroyed()) afterDestroy = true;
    messages.Add(std::to_string(kind) + " " + std::to_string(code) + " " + t0 + " " + str1 + " " +
                 t2);
  }
  void OnP2pMediaStats(int, const std::string&) override {}
  nimbotest::Recorder<std::string> messages;
  std::atomic<bool> afterDestroy{false};
};

json Parameters() {
  return {{"link_num", 1},
          {"ip_0", "10.1.2.3"},
          {"screen_code_0", "AB12"},
          {"is_cisco_room_projector_0", false},
          {"start_projector_time_ms", 1700000000123LL},
          {"project_id", "proj-1"},
          {"is_audio_enabled", true},
          {"forceMode", false}};
}

class ProjectorP2pTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    fake::SetP2pScript({});
  }
  Session session;
  GlogLines log;
};

TEST_F(ProjectorP2pTest, StartsTheCaptureWithTheTwelveArguments) {
  qmp::ProjectorP2p projector(&session);
  projector.StartProjector(Parameters());
  EXPECT_FALSE(projector.stopped());
  const auto starts = fake::LastCapture()->Starts();
  ASSERT_EQ(starts.size(), 1u);
  const fake::P2pStartArgs& a = starts[0];
  EXPECT_EQ(a.linkNum, 1);
  EXPECT_EQ(a.boxAddress, "10.1.2.3");
  EXPECT_EQ(a.screenCode, "AB12");
  EXPECT_FALSE(a.ciscoRoom);
  EXPECT_EQ(a.boxAddressAgain, "10.1.2.3");
  EXPECT_TRUE(a.sameBoxAddressObject);
  EXPECT_EQ(a.spareText, "");
  EXPECT_FALSE(a.spareFlag);
  EXPECT_EQ(a.startMs, 1700000000123LL);
  EXPECT_EQ(a.projectId, "proj-1");
  EXPECT_EQ(a.spare, nullptr);
  EXPECT_TRUE(a.audioEnabled);
  EXPECT_FALSE(a.forceMode);
}

TEST_F(ProjectorP2pTest, StopsOnceAndReportsTheStopAsABoxStop) {
  qmp::ProjectorP2p projector(&session);
  projector.StopProjector();  // before a start: nothing
  EXPECT_EQ(fake::CallCount("stopDesktopCapture"), 0u);
  projector.StartProjector(Parameters());
  projector.StopProjector();
  projector.StopProjector();
  EXPECT_EQ(fake::LastCapture()->Stops(), 1);
  EXPECT_EQ(session.messages.Snapshot(), (std::vector<std::string>{"0 31 nil nil nil"}));
  EXPECT_TRUE(log.Has("StopProjector"));
}

TEST_F(ProjectorP2pTest, DestroyedWithoutAStopItStopsBeforeTheCaptureGoes) {
  {
    qmp::ProjectorP2p projector(&session);
    projector.StartProjector(Parameters());
  }
  EXPECT_EQ(fake::LastCapture()->Stops(), 1);
  EXPECT_TRUE(fake::LastCapture()->Destroyed());
  EXPECT_EQ(session.messages.Snapshot(), (std::vector<std::string>{"0 31 nil nil nil"}));
  EXPECT_FALSE(session.afterDestroy.load());
  EXPECT_TRUE(log.Has("StopProjector"));
}

TEST_F(ProjectorP2pTest, NeverStartedItMakesNoLibraryCall) {
  { qmp::ProjectorP2p projector(&session); }
  EXPECT_EQ(fake::CallCount("startDesktopCapture"), 0u);
  EXPECT_EQ(fake::CallCount("stopDesktopCapture"), 0u);
  EXPECT_EQ(session.messages.Count(), 0u);
  EXPECT_TRUE(fake::LastCapture()->Destroyed());
}

TEST_F(ProjectorP2pTest, ParametersThatDoNotReadThrowBeforeTheLibraryIsCalled) {
  qmp::ProjectorP2p projector(&session);
  json p = Parameters();
  p.erase("forceMode");
  EXPECT_ANY_THROW(projector.StartProjector(p));
  p = Parameters();
  p["ip_0"] = 7;
  EXPECT_ANY_THROW(projector.StartProjector(p));
  EXPECT_EQ(fake::CallCount("startDesktopCapture"), 0u);
  EXPECT_TRUE(projector.stopped());
}

}  // namespace
