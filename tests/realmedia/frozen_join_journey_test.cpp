// Joining while the meeting cloud is frozen: cloudsim's process is stopped
// (SIGSTOP) 0.3 s into a join, as a meeting server that stops answering
// while a person joins, for 40 s and, in the next join of the same run, for
// 120 s (past the join's own 90 s time-out). The meeting channel's verdict
// comes as the dialog "Can not connect to meeting server, check meeting
// Domain or local network", and the dialog and the join agree: behind it
// the window keeps its entering screen, the peer receives no frame and no
// audio packet, and the sound server's microphone stays closed, during the
// freeze and after the cloud goes on. The dialog's button ends the join and brings the main panel back,
// the window saying the meeting ended until its close dot closes it; once
// the cloud answers again, a join has frames both ways.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "nimbotest/eventually.h"
#include "realmedia_fixture.h"

namespace {

using namespace realmedia;
using Clock = std::chrono::steady_clock;

constexpr char kCannotConnect[] =
    "\"Can not connect to meeting server, check meeting Domain or local network\"";
constexpr char kEntering[] = "the window shows the entering screen";

class FrozenJoin : public RealMediaMeetingJourney {
 protected:
  static constexpr int64_t kFreezeAfterMs = 300;
  // How long the held join is watched once the cloud goes on: a join the
  // dialog did not hold goes on within this (the meeting channel waits at
  // most 15 s before it connects again).
  static constexpr int64_t kWatchAfterMs = 20000;
  static constexpr int64_t kLookEveryMs = 500;

  void TearDown() override {
    if (frozen_ && sim_.Running()) kill(sim_.pid(), SIGCONT);
    RealMediaMeetingJourney::TearDown();
  }

  static int64_t MsSince(Clock::time_point from) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
  }

  // Reads the program's output until the time given (the fault's timing;
  // nothing is waited for).
  void ReadOnUntil(Clock::time_point at) {
    while (Clock::now() < at) {
      program_.output.Drain(static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(at - Clock::now()).count()));
    }
  }

  // For ms: the dialog stays, the window behind it keeps its entering
  // screen and the sound server's microphone stays closed; looked at twice
  // a second. The first answer that differs is returned ("" when none did).
  std::string HeldFor(int64_t ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      const auto next = Clock::now() + std::chrono::milliseconds(kLookEveryMs);
      const std::string seen = Step("dialog");
      if (seen.find(std::string("dialog ") + kCannotConnect) == std::string::npos ||
          seen.find(kEntering) == std::string::npos) {
        return seen;
      }
      if (Recording() != 0) return "the microphone records: " + seen;
      ReadOnUntil(std::min(next, end));
    }
    return "";
  }

  void JoinIntoAFreezeOf(int64_t seconds) {
    const Received before = Peer();
    ASSERT_GE(before.frames, 0);
    // However fast this machine joins, the freeze finds the join on its
    // entering screen: the media server leaves the join's offer unanswered
    // (a resend of it would be answered).
    ASSERT_EQ(Control(banner_, "POST", "/control/cloud-meeting/hold-next-invite").rfind("200", 0), 0u);
    const std::string entering = Step("enter");
    ASSERT_NE(entering.find("the meeting window shows"), std::string::npos) << entering;
    ReadOnUntil(Clock::now() + std::chrono::milliseconds(kFreezeAfterMs));
    ASSERT_EQ(kill(sim_.pid(), SIGSTOP), 0);
    frozen_ = true;
    const auto from = Clock::now();

    // The verdict, well within the freeze.
    std::string seen;
    const bool shown = nimbotest::Eventually(
        [&] {
          seen = Step("dialog");
          return seen.find(kCannotConnect) != std::string::npos;
        },
        static_cast<int>(seconds * 1000 - 5000));
    const int64_t shownAfterMs = MsSince(from);
    ASSERT_TRUE(shown) << "no dialog in a frozen join: " << seen;
    EXPECT_NE(seen.find(kEntering), std::string::npos) << seen;
    Step("dialog shot");
    // A microphone the join had opened closes with the dialog.
    EXPECT_TRUE(nimbotest::Eventually([&] { return Recording() == 0; }, kStepMs))
        << "the microphone stays open behind the dialog";
    EXPECT_EQ(HeldFor(seconds * 1000 - MsSince(from)), "") << "while frozen";

    ASSERT_EQ(kill(sim_.pid(), SIGCONT), 0);
    frozen_ = false;
    EXPECT_EQ(HeldFor(kWatchAfterMs), "") << "after the cloud went on";
    const Received after = Peer();
    EXPECT_EQ(after.frames, before.frames) << "the camera sent behind the dialog";
    EXPECT_EQ(after.audio, before.audio) << "the microphone sent behind the dialog";
    std::printf("%lld s frozen: the dialog %lld ms into the freeze\n", static_cast<long long>(seconds),
                static_cast<long long>(shownAfterMs));

    const std::string pressed = Step("dialog press");
    EXPECT_NE(pressed.find("the main panel is back"), std::string::npos) << pressed;
    EXPECT_EQ(pressed.find(kCannotConnect), std::string::npos) << pressed;
    EXPECT_EQ(Recording(), 0u);
    // The window says the meeting ended until its own close dot closes it.
    EXPECT_NE(pressed.find("the page of an ended meeting"), std::string::npos) << pressed;
    const std::string closed = Step("close");
    EXPECT_NE(closed.find("the meeting window is gone; the main panel is back"), std::string::npos) << closed;
  }

  bool frozen_ = false;
};

TEST_F(FrozenJoin, TheCannotConnectDialogHoldsTheJoinAndItsButtonEndsIt) {
  UseTheSoundServersMicrophone();
  Start();
  {
    SCOPED_TRACE("frozen for 40 s");
    ASSERT_NO_FATAL_FAILURE(JoinIntoAFreezeOf(40));
  }
  {
    SCOPED_TRACE("frozen for 120 s");
    ASSERT_NO_FATAL_FAILURE(JoinIntoAFreezeOf(120));
  }
  // The cloud answers again: the next join is a meeting, and the sound
  // server's microphone is opened for it.
  JoinWithFramesBothWays();
  EXPECT_GT(Recording(), 0u);
  const std::string left = Step("leave");
  EXPECT_NE(left.find("main panel is back"), std::string::npos) << left;
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

}  // namespace
