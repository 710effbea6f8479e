// The own controls while devices come and go in a meeting on real media:
// the program's test build on the webrtcbin backend under a private X
// server, its own sound server (pactl loads and unloads a microphone), and
// cloudsim's media peer, which counts the audio packets it receives of the
// program. What the controls say is read from the drawn tool bar and own
// tile and kept as pictures; what the media does is judged at the peer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "nimbotest/eventually.h"
#include "nimbotest/pulse_server.h"
#include "realmedia_fixture.h"

namespace {

using namespace realmedia;

class ControlsJourney : public RealMediaMeetingJourney {
 protected:
  // The tip the tool bar's microphone gives while there is none, in either
  // language of the program.
  static bool SaysNoMicrophone(const std::string& own) {
    const std::string tip = Quoted(own, "microphone tip");
    return tip.find("microphone") != std::string::npos || tip.find("麦克风") != std::string::npos;
  }

  // A microphone of the sound server plugged in: its module.
  int PlugMicrophone(const std::string& name) {
    const nimbotest::CommandResult r =
        pulse_->Pactl({"load-module", "module-sine-source", "source_name=" + name});
    EXPECT_EQ(r.status, 0) << r.out;
    return r.status == 0 ? std::atoi(r.out.c_str()) : -1;
  }

  // The first cycles of kMutedSeconds in one meeting.
  void MuteCycles(size_t cycles);
};

// A computer without a microphone of its own joins; a microphone plugged in
// then is taken at once (the peer hears it, the controls say it is there),
// and unplugged the controls say at once that it is gone while the peer
// keeps the camera. Twice, as a person would plug it again.
TEST_F(ControlsJourney, AMicrophonePluggedInMidMeetingIsTakenAndUnpluggedIsShownGone) {
  Start("camera");
  const std::string joined = Step("join");
  ASSERT_NE(joined.find("in the meeting"), std::string::npos) << joined;
  std::string own = Step("own own controls without a microphone");
  EXPECT_TRUE(SaysNoMicrophone(own)) << own;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Received before = Peer();
    const int module = PlugMicrophone("NimboPluggedMic" + std::to_string(round));
    ASSERT_GE(module, 0);
    EXPECT_TRUE(PeerUntil([&](const Received& r) { return r.audio >= before.audio + 50; }))
        << "the peer hears nothing of the microphone plugged in";
    EXPECT_TRUE(nimbotest::Eventually(
        [&] {
          own = Step("own");
          return !SaysNoMicrophone(own);
        },
        kStepMs))
        << own;
    EXPECT_EQ(Quoted(own, "microphone button"), Quoted(joined, "microphone button")) << own;
    EXPECT_EQ(own.find("own tile microphone conf_member_mic_mute"), std::string::npos) << own;
    Step("own own controls with a microphone plugged in " + std::to_string(round));

    ASSERT_TRUE(pulse_->Unload(module));
    // At once: no member's news is needed for the controls to follow.
    EXPECT_TRUE(nimbotest::Eventually(
        [&] {
          own = Step("own");
          return SaysNoMicrophone(own);
        },
        5000))
        << own;
    EXPECT_NE(own.find("own tile microphone conf_member_mic_mute"), std::string::npos) << own;
    Step("own own controls after the microphone went " + std::to_string(round));
    const Received after = Peer();
    EXPECT_TRUE(PeerUntil([&](const Received& r) { return r.frames >= after.frames + 30; }))
        << "the peer stopped decoding the camera once the microphone went";
  }
  const std::string left = Step("leave");
  EXPECT_NE(left.find("main panel is back"), std::string::npos) << left;
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

// Mutes of three to fifteen seconds, each followed by eleven seconds
// unmuted (past the watchdog's ten samples) while the peer receives the
// microphone: the watchdog, which is for a microphone that sends nothing,
// raises no dialog, and each unmute reaches the peer. A long mute is where
// the media library's own statistics of the microphone went still. Fifty
// cycles, the first eight of which the suite runs.
constexpr int kMutedSeconds[] = {
    15, 3, 12, 6, 14, 9, 4, 15, 9, 3, 10, 4, 12, 6, 13, 7, 15, 9, 3, 10, 5, 12, 6, 13, 8, 15, 9, 3,
    11, 5, 12, 6, 14, 8, 15, 9, 4, 11, 5, 12, 7, 14, 8, 15, 10, 4, 11, 5, 13, 7};

void ControlsJourney::MuteCycles(size_t cycles) {
  Start();
  std::string joined;
  JoinWithFramesBothWays(&joined);
  const std::string live = Quoted(joined, "microphone button");
  constexpr int kUnmutedSeconds = 11;
  for (size_t cycle = 0; cycle < cycles; ++cycle) {
    const int muted = kMutedSeconds[cycle];
    SCOPED_TRACE("cycle " + std::to_string(cycle) + ", muted " + std::to_string(muted) + " s");
    std::string pressed = Step("microphone");
    EXPECT_NE(Quoted(pressed, "microphone button"), live) << pressed;
    Step("hold " + std::to_string(muted * 1000));
    pressed = Step("microphone");
    EXPECT_EQ(Quoted(pressed, "microphone button"), live) << pressed;
    const Received at = Peer();
    Step("hold " + std::to_string(kUnmutedSeconds * 1000));
    // Opus sends fifty packets a second; half of them is proof enough.
    EXPECT_GT(Peer().audio, at.audio + 25 * kUnmutedSeconds)
        << "the unmuted microphone does not reach the peer";
    const std::string frames = Step("frames");
    EXPECT_NE(frames.find("dialog none"), std::string::npos) << frames;
    if (HasFailure()) break;
  }
  const std::string left = Step("leave");
  EXPECT_NE(left.find("main panel is back"), std::string::npos) << left;
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

TEST_F(ControlsJourney, MuteAndUnmuteCyclesRaiseNoFalseNoAudioDialog) { MuteCycles(8); }

// All fifty: some seventeen minutes, run by hand
// (--gtest_also_run_disabled_tests).
TEST_F(ControlsJourney, DISABLED_FiftyMuteAndUnmuteCyclesRaiseNoFalseNoAudioDialog) {
  MuteCycles(std::size(kMutedSeconds));
}

}  // namespace
