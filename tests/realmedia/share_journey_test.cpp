// A person's screen share and invitation in the whole program on real
// media (see realmedia_fixture.h): the tool bar's share button starts a
// share, the bar's or the tool bar's stop ends it, twice each in one
// meeting, judged at cloudsim's media peer (the share's stream decodes
// frames, then stops while the camera and the tone go on); the program
// stays, the window answers and the leave works; the stop signal during a
// share ends it cleanly. And an invitation answered on the main panel
// joins a meeting that asks for its password, twice in one run.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "cloudsim_control.h"
#include "nimbotest/eventually.h"
#include "realmedia_fixture.h"

namespace {

using namespace realmedia;

// The screen run_under_xvfb.sh gives: a share's pictures have its size,
// the test camera's are 1280x720.
constexpr int64_t kScreenWidth = 1280;
constexpr int64_t kScreenHeight = 800;

// Frames the peer decoded of the program's camera and of its shares (each
// share, and each meeting, brings streams of its own), told apart by size.
struct Streams {
  int64_t camera = -1;
  int64_t shares = 0;
  int64_t audio = -1;
  std::string answer;  // the peer's, as it came
};

class ShareJourney : public RealMediaMeetingJourney {
 protected:
  Streams Seen() {
    program_.output.Drain(0);
    const std::string answer = Control(banner_, "GET", "/control/cloud-meeting/media");
    Streams s;
    s.answer = answer;
    s.audio = CountIn(answer, "audio_packets");
    s.camera = 0;
    const int64_t streams = CountIn(answer, "video_streams");
    for (int64_t i = 1; i <= streams; ++i) {
      const std::string n = "stream" + std::to_string(i);
      const int64_t frames = std::max<int64_t>(CountIn(answer, n + "_frames"), 0);
      const bool screen =
          CountIn(answer, n + "_width") == kScreenWidth && CountIn(answer, n + "_height") == kScreenHeight;
      (screen ? s.shares : s.camera) += frames;
    }
    return s;
  }
  bool SeenUntil(const std::function<bool(const Streams&)>& done) {
    return nimbotest::Eventually([&] { return done(Seen()); }, kStepMs);
  }

  // The share's frames reach the peer beside the camera's and the tone.
  void ShareArrives(const std::string& started) {
    EXPECT_NE(started.find("bar shown"), std::string::npos) << started;
    const Streams at = Seen();
    EXPECT_TRUE(SeenUntil([&](const Streams& s) { return s.shares >= at.shares + 20; }))
        << "the peer decodes no frames of the share: " << Seen().answer;
    EXPECT_TRUE(SeenUntil([&](const Streams& s) {
      return s.camera >= at.camera + 20 && s.audio >= at.audio + 50;
    })) << "the camera or the tone stopped while sharing: " << Seen().answer;
  }

  // After a stop: the share's frames stop at the peer, the camera's and
  // the tone go on, and the meeting window draws the peer's frames.
  void ShareStopped(const std::string& stopped) {
    EXPECT_NE(stopped.find("bar gone"), std::string::npos) << stopped;
    EXPECT_NE(stopped.find("meeting window shown"), std::string::npos) << stopped;
    ASSERT_TRUE(program_.Running()) << program_.output.All();
    // Frames on their way when the share stopped still come in.
    const Streams at = Seen();
    ASSERT_TRUE(SeenUntil([&](const Streams& s) { return s.camera >= at.camera + 30; })) << Seen().answer;
    const Streams settled = Seen();
    EXPECT_TRUE(SeenUntil([&](const Streams& s) {
      return s.camera >= settled.camera + 30 && s.audio >= settled.audio + 100;
    })) << "the camera or the tone stopped with the share: " << Seen().answer;
    EXPECT_EQ(Seen().shares, settled.shares) << "the share still sends after its stop: " << Seen().answer;
    const std::string first = Step("frames");
    EXPECT_TRUE(nimbotest::Eventually(
        [&] { return Number(Step("frames"), "main view") > Number(first, "main view") + 10; }, kStepMs))
        << "the meeting window draws no more of the peer's frames";
  }
};

TEST_F(ShareJourney, SharesStoppedFromTheBarAndTheToolBarEndAtTheFarSideAndTheMeetingGoesOn) {
  Start();
  JoinWithFramesBothWays();
  for (int round = 1; round <= 2; ++round) {
    for (const char* stop : {"stop-bar", "stop-toolbar"}) {
      SCOPED_TRACE(std::string(stop) + ", round " + std::to_string(round));
      const std::string started = Step("share");
      ASSERT_NO_FATAL_FAILURE(ShareArrives(started));
      const std::string stopped = Step(std::string("share ") + stop);
      ASSERT_NO_FATAL_FAILURE(ShareStopped(stopped));
      EXPECT_NE(Quoted(stopped, "share button"), Quoted(started, "share button")) << stopped;
    }
  }
  const std::string left = Step("leave");
  EXPECT_NE(left.find("main panel is back"), std::string::npos) << left;
  ASSERT_TRUE(program_.Running()) << program_.output.All();

  // The stop signal while a share runs ends the program cleanly.
  JoinWithFramesBothWays();
  ASSERT_NO_FATAL_FAILURE(ShareArrives(Step("share")));
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

TEST_F(ShareJourney, AnInvitationAnsweredOnTheMainPanelJoinsThroughThePasswordSheet) {
  Start();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const Received before = Peer();
    EXPECT_EQ(Control(banner_, "POST", "/control/cloud-meeting/invite"), "200 invited\n");
    const std::string answered = Step("answer");
    EXPECT_NE(answered.find("the password sheet on the main panel refused a wrong password; in the meeting"),
              std::string::npos)
        << answered;
    EXPECT_TRUE(PeerUntil([&](const Received& r) { return r.frames >= before.frames + 30; }))
        << "the peer decodes no frames of the program's camera";
    const std::string left = Step("leave");
    EXPECT_NE(left.find("main panel is back"), std::string::npos) << left;
  }
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

}  // namespace
