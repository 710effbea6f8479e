// A person's meetings on real media: the program's test build on the
// webrtcbin backend and a private X server (run_under_xvfb.sh), ICE on
// 127.0.0.1, cloudsim's platform and demo meeting as `make run` starts them,
// and cloudsim's real media peer, which sends as a member (a ball on blue
// and a tone) and counts what it receives of the program (decoded frames,
// audio packets). The test drives the windows through the test build's
// "steps" drive and watches the peer through cloudsim's control routes:
// frames both ways, the camera and microphone switches stopping exactly
// their own media, the speaker button silencing the far side, a long
// meeting with no dialog, joining again, the close
// dots, the stop signal in every state, the threads a meeting leaves, the
// sound server's microphone closed at each leave, ten meetings a run, and a
// computer without a microphone, a camera or both that still sees and hears
// the far side (its tone recorded at the sound server's speakers).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloudsim_control.h"
#include "nimbotest/eventually.h"
#include "nimbotest/files.h"
#include "nimbotest/pulse_server.h"
#include "nimbotest/threads.h"
#include "realmedia_fixture.h"

namespace {

using namespace realmedia;

TEST_F(RealMediaMeetingJourney, FramesGoBothWaysAndEachSwitchStopsExactlyItsOwnMedia) {
  Start();
  std::string joined;
  JoinWithFramesBothWays(&joined);
  const std::string cameraOn = Quoted(joined, "camera button");
  const std::string micOn = Quoted(joined, "microphone button");
  // The own tile shows the camera from the first frame, before any switch.
  const std::string shown = Step("frames");
  EXPECT_GT(Number(shown, "own tile"), 0) << shown;
  EXPECT_NE(shown.find("showing the camera"), std::string::npos) << shown;
  // The settings window's preview shows the live camera: its frames go on.
  PreviewIsLive();

  // Stop video: within a second of audio the frames stop, the audio goes on.
  std::string pressed = Step("camera");
  const std::string cameraOff = Quoted(pressed, "camera button");
  EXPECT_NE(cameraOff, cameraOn) << pressed;
  EXPECT_EQ(Quoted(pressed, "microphone button"), micOn) << pressed;
  const std::string off = Step("frames");
  EXPECT_NE(off.find("showing the avatar"), std::string::npos) << off;
  Received at = Peer();
  ASSERT_TRUE(PeerUntil([&](const Received& r) { return r.audio >= at.audio + 50; }));
  const Received settled = Peer();
  ASSERT_TRUE(PeerUntil([&](const Received& r) { return r.audio >= settled.audio + 100; }));
  EXPECT_EQ(Peer().frames, settled.frames) << "the camera still sends after Stop video";

  // Start video again: the frames come back.
  pressed = Step("camera");
  EXPECT_EQ(Quoted(pressed, "camera button"), cameraOn) << pressed;
  ASSERT_TRUE(PeerUntil([&](const Received& r) { return r.frames >= settled.frames + 20; }));
  const std::string on = Step("frames");
  EXPECT_NE(on.find("showing the camera"), std::string::npos) << on;

  // Mute: within a second of video the audio stops, the frames go on.
  pressed = Step("microphone");
  EXPECT_NE(Quoted(pressed, "microphone button"), micOn) << pressed;
  EXPECT_EQ(Quoted(pressed, "camera button"), cameraOn) << pressed;
  at = Peer();
  ASSERT_TRUE(PeerUntil([&](const Received& r) { return r.frames >= at.frames + 20; }));
  const Received quiet = Peer();
  ASSERT_TRUE(PeerUntil([&](const Received& r) { return r.frames >= quiet.frames + 40; }));
  EXPECT_EQ(Peer().audio, quiet.audio) << "the microphone still sends after Mute";
  pressed = Step("microphone");
  EXPECT_EQ(Quoted(pressed, "microphone button"), micOn) << pressed;
  ASSERT_TRUE(PeerUntil([&](const Received& r) { return r.audio >= quiet.audio + 50; }));

  // Ninety seconds of statistics: the watchdog sees the microphone's level
  // and packets, and no dialog comes up. The uploader samples on the
  // program's own clock, once a real second.
  const std::string samples = Step("samples 90");
  EXPECT_NE(samples.find("dialog none"), std::string::npos) << samples;
  EXPECT_GT(Number(samples, "level"), 1) << samples;
  EXPECT_GT(Number(samples, "packets"), 0) << samples;

  const std::string left = Step("leave");
  EXPECT_NE(left.find("main panel is back"), std::string::npos) << left;
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

// The tool bar's speaker button: the far side's tone is no longer played
// (its packets still come), and the second press brings it back.
TEST_F(RealMediaMeetingJourney, TheSpeakerButtonSilencesTheFarSideAndBringsItBack) {
  Start();
  JoinWithFramesBothWays();
  const std::string heard = Step("heard loud");
  EXPECT_NE(heard.find("heard: loud"), std::string::npos) << heard;
  EXPECT_NE(Step("speaker").find("pressed"), std::string::npos);
  const std::string muted = Step("heard quiet");
  EXPECT_NE(muted.find("heard: quiet"), std::string::npos) << muted;
  EXPECT_NE(Step("speaker").find("pressed"), std::string::npos);
  const std::string again = Step("heard loud");
  EXPECT_NE(again.find("heard: loud"), std::string::npos) << again;
  const std::string left = Step("leave");
  EXPECT_NE(left.find("main panel is back"), std::string::npos) << left;
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

// A microphone that stops delivering (its source goes quiet three seconds
// in, the device still there) is what the watchdog is for: ten samples
// without a packet raise its dialog.
TEST_F(RealMediaMeetingJourney, AMicrophoneThatStopsSendingRaisesTheNoAudioDialog) {
  Start("1", {"NIMBO_RTC_TEST_MICROPHONE_STOPS=3"});
  JoinWithFramesBothWays();
  const Received at = Peer();
  ASSERT_TRUE(PeerUntil([&](const Received& r) { return r.frames >= at.frames + 150; }));
  const Received quiet = Peer();
  ASSERT_TRUE(PeerUntil([&](const Received& r) { return r.frames >= quiet.frames + 30; }));
  EXPECT_EQ(Peer().audio, quiet.audio) << "the stopped microphone still sends";
  std::string samples;
  EXPECT_TRUE(nimbotest::Eventually(
      [&] {
        samples = Step("samples 1");
        return samples.find("dialog none") == std::string::npos;
      },
      kStepMs))
      << samples;
  EXPECT_EQ(Number(samples, "level"), 0) << samples;
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

// The threads of a meeting's media: its pipeline's streaming threads and
// webrtcbin's, and the connection's own.
bool IsMediaThread(const std::string& name) {
  for (const char* prefix : {"webrtcbin", "rtcgst-", "nicesrc", "nicesink", "queue", "rtpjitterbuffer",
                             "rtpsession", "dtls", "sctp", "SCTP", "audiotestsrc", "videotestsrc",
                             "appsrc", "timer", "decodebin", "typefind", "level", "microphone"}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

std::string MediaThreads(pid_t pid) {
  std::string out;
  for (const std::string& name : nimbotest::ThreadNames(pid)) {
    if (IsMediaThread(name)) out += name + ", ";
  }
  return out;
}

TEST_F(RealMediaMeetingJourney, JoinsAgainThreeTimesWithFramesBothWaysAndLeavesNoThreadsBehind) {
  Start();
  const long before = ThreadCount(program_.pid());
  ASSERT_GT(before, 0);
  long afterFirst = -1;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    JoinWithFramesBothWays();
    const std::string shown = Step("frames");
    EXPECT_NE(shown.find("showing the camera"), std::string::npos) << shown;
    PreviewIsLive();
    const std::string left = Step("leave");
    EXPECT_NE(left.find("main panel is back"), std::string::npos) << left;
    // Every pipeline and its threads are gone soon after the leave.
    std::string media;
    EXPECT_TRUE(nimbotest::Eventually(
        [&] {
          program_.output.Drain(0);
          media = MediaThreads(program_.pid());
          return media.empty();
        },
        30000))
        << "media threads after the leave: " << media;
    if (round == 0) afterFirst = ThreadCount(program_.pid());
  }
  // Nothing piles up meeting after meeting. The first meeting starts what
  // lives for the process: the web panes' engine (its threads cannot be
  // stopped within a process), GStreamer's clock thread, the worker pools.
  long now = -1;
  EXPECT_TRUE(nimbotest::Eventually(
      [&] {
        program_.output.Drain(0);
        now = ThreadCount(program_.pid());
        return now >= 0 && now <= afterFirst + kThreadsKept;
      },
      30000))
      << before << " threads before the first join, " << afterFirst << " after the first leave, " << now
      << " after the last (" << nimbotest::NameList(nimbotest::ThreadNames(program_.pid())) << ")";
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

// The threads of the meeting's sources: the microphone's (the backend
// names its source so) and the test camera's.
std::string SourceThreads(pid_t pid) {
  std::string out;
  for (const std::string& name : nimbotest::ThreadNames(pid)) {
    if (name.rfind("microphone", 0) == 0 || name.rfind("videotestsrc", 0) == 0) out += name + ", ";
  }
  return out;
}

// A leave closes the microphone and the camera at once: within a second of
// the main panel's return the sound server holds no stream of the program
// and the sources' threads are gone, whether the meeting's media flowed or
// was still setting up (ICE, DTLS) when the person left.
enum class LeaveAt { kWithMediaFlowing, kRightAfterTheJoin };

class LeaveClosesTheDevices : public RealMediaMeetingJourney,
                              public ::testing::WithParamInterface<LeaveAt> {};

TEST_P(LeaveClosesTheDevices, TheMicrophoneAndTheCameraWithinASecond) {
  ASSERT_NO_FATAL_FAILURE(UseTheSoundServersMicrophone());
  Start();
  if (GetParam() == LeaveAt::kWithMediaFlowing) {
    ASSERT_NO_FATAL_FAILURE(JoinWithFramesBothWays());
  } else {
    const std::string joined = Step("join");
    ASSERT_NE(joined.find("in the meeting"), std::string::npos) << joined;
  }
  // The meeting records from the server's microphone and runs the camera.
  ASSERT_TRUE(nimbotest::Eventually([&] { return Recording() == 1; }, kStepMs))
      << Recording() << " streams record from the sound server";
  ASSERT_TRUE(nimbotest::Eventually(
      [&] {
        const std::string sources = SourceThreads(program_.pid());
        return sources.find("microphone") != std::string::npos &&
               sources.find("videotestsrc") != std::string::npos;
      },
      kStepMs))
      << SourceThreads(program_.pid());

  const std::string left = Step("leave");
  const auto back = std::chrono::steady_clock::now();
  EXPECT_NE(left.find("main panel is back"), std::string::npos) << left;
  size_t recording = 0;
  std::string sources;
  const bool closed = nimbotest::Eventually(
      [&] {
        recording = Recording();
        sources = SourceThreads(program_.pid());
        return recording == 0 && sources.empty();
      },
      kDevicesClosedMs);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back).count();
  EXPECT_TRUE(closed) << ms << " ms after the main panel came back: " << recording
                      << " streams record from the sound server; source threads: " << sources;
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

INSTANTIATE_TEST_SUITE_P(Leaves, LeaveClosesTheDevices,
                         ::testing::Values(LeaveAt::kWithMediaFlowing, LeaveAt::kRightAfterTheJoin),
                         [](const ::testing::TestParamInfo<LeaveAt>& row) {
                           return std::string(row.param == LeaveAt::kWithMediaFlowing ? "WithMediaFlowing"
                                                                                     : "RightAfterTheJoin");
                         });

// Ten meetings in one run on the sound server's microphone: the first and
// the tenth alike start recording from it (one stream, none left of an
// earlier meeting) with frames both ways, and each leave closes it and the
// camera.
TEST_F(RealMediaMeetingJourney, TheFirstAndTheTenthMeetingOfARunStartOnTheSoundServersMicrophone) {
  ASSERT_NO_FATAL_FAILURE(UseTheSoundServersMicrophone());
  Start();
  for (int meeting = 1; meeting <= 10; ++meeting) {
    SCOPED_TRACE(meeting);
    ASSERT_NO_FATAL_FAILURE(JoinWithFramesBothWays());
    size_t recording = 0;
    EXPECT_TRUE(nimbotest::Eventually(
        [&] {
          recording = Recording();
          return recording == 1;
        },
        kStepMs))
        << recording << " streams record from the sound server";
    const std::string left = Step("leave");
    ASSERT_NE(left.find("main panel is back"), std::string::npos) << left;
    std::string sources;
    EXPECT_TRUE(nimbotest::Eventually(
        [&] {
          program_.output.Drain(0);
          recording = Recording();
          sources = SourceThreads(program_.pid());
          return recording == 0 && sources.empty();
        },
        kStepMs))
        << recording << " streams record from the sound server after the leave; source threads: "
        << sources;
  }
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

TEST_F(RealMediaMeetingJourney, TheCloseDotEndsTheEnteringScreenAndTheMeeting) {
  Start();
  // The media server does not answer this join's offer: it stays entering,
  // its streams held back by webrtcbin.
  const int64_t invites = Peer().invites;
  EXPECT_EQ(Control(banner_, "POST", "/control/cloud-meeting/hold-next-invite"), "200 held\n");
  EXPECT_NE(Step("enter").find("the meeting window shows"), std::string::npos);
  ASSERT_TRUE(PeerUntil([&](const Received& r) { return r.invites > invites; }));
  std::string closed = Step("close");
  EXPECT_NE(closed.find("the meeting window is gone; the main panel is back"), std::string::npos) << closed;

  JoinWithFramesBothWays();
  closed = Step("close");
  EXPECT_NE(closed.find("the meeting window is gone; the main panel is back"), std::string::npos) << closed;
  // And the next meeting works as the first.
  JoinWithFramesBothWays();
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

// The stop signal in each state a person leaves the program in.
enum class State { kMainPanel, kEntering, kJustJoined, kInTheMeeting, kAfterTheMeeting };

class StopSignal : public RealMediaMeetingJourney, public ::testing::WithParamInterface<State> {};

TEST_P(StopSignal, EndsTheProgramWithinThreeSeconds) {
  Start();
  switch (GetParam()) {
    case State::kMainPanel:
      break;
    case State::kEntering: {
      const int64_t invites = Peer().invites;
      EXPECT_EQ(Control(banner_, "POST", "/control/cloud-meeting/hold-next-invite"), "200 held\n");
      Step("enter");
      ASSERT_TRUE(PeerUntil([&](const Received& r) { return r.invites > invites; }));
      break;
    }
    case State::kJustJoined:
      // The media connection is still setting up (ICE, DTLS) on
      // webrtcbin's threads.
      Step("join");
      break;
    case State::kInTheMeeting:
      JoinWithFramesBothWays();
      break;
    case State::kAfterTheMeeting:
      JoinWithFramesBothWays();
      Step("leave");
      break;
  }
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

INSTANTIATE_TEST_SUITE_P(States, StopSignal,
                         ::testing::Values(State::kMainPanel, State::kEntering, State::kJustJoined,
                                           State::kInTheMeeting, State::kAfterTheMeeting),
                         [](const ::testing::TestParamInfo<State>& row) {
                           switch (row.param) {
                             case State::kMainPanel:
                               return std::string("OnTheMainPanel");
                             case State::kEntering:
                               return std::string("OnTheEnteringScreen");
                             case State::kJustJoined:
                               return std::string("RightAfterTheJoin");
                             case State::kInTheMeeting:
                               return std::string("InTheMeeting");
                             case State::kAfterTheMeeting:
                               return std::string("AfterTheMeeting");
                           }
                           return std::string();
                         });

// The sound server's streams (`pactl list short sink-inputs` or
// source-outputs) into or out of the devices of those names.
std::vector<std::string> StreamsOn(const nimbotest::PulseServer& pulse, const std::string& what,
                                   const std::vector<std::string>& devices) {
  // "<index>\t<name>\t..." of each sink or source; "<index>\t<device index>\t..." of each stream.
  auto rows = [&](const std::string& list) {
    std::vector<std::vector<std::string>> out;
    const nimbotest::CommandResult r = pulse.Pactl({"list", "short", list});
    size_t at = 0;
    while (r.status == 0 && at < r.out.size()) {
      size_t end = r.out.find('\n', at);
      if (end == std::string::npos) end = r.out.size();
      std::vector<std::string> fields;
      size_t from = at;
      while (from <= end) {
        const size_t tab = std::min(r.out.find('\t', from), end);
        fields.push_back(r.out.substr(from, tab - from));
        from = tab + 1;
      }
      out.push_back(fields);
      at = end + 1;
    }
    return out;
  };
  const bool sinks = what == "sink-inputs";
  std::vector<std::string> indexes;
  for (const auto& device : rows(sinks ? "sinks" : "sources")) {
    if (device.size() > 1 &&
        std::find(devices.begin(), devices.end(), device[1]) != devices.end()) {
      indexes.push_back(device[0]);
    }
  }
  std::vector<std::string> streams;
  for (const auto& stream : rows(what)) {
    if (stream.size() > 1 &&
        std::find(indexes.begin(), indexes.end(), stream[1]) != indexes.end()) {
      streams.push_back(stream[0]);
    }
  }
  return streams;
}

// Speakers plugged in and taken out during a meeting (null sinks of the
// sound server, each with its monitor), one at a time and then three
// within a few milliseconds, twenty times: the program takes each new
// speaker and plays on it, but never its monitor as the microphone (the
// test tone stays what it sends: nothing records from the sound server at
// all); the peer keeps decoding the camera and receiving the microphone,
// and the program lives on.
TEST_F(RealMediaMeetingJourney,
       SpeakersComingAndGoingDuringAMeetingNeverMakeAMonitorTheMicrophone) {
  Start();
  JoinWithFramesBothWays();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::string> names;
    for (int i = 0; i < (round < 10 ? 1 : 3); ++i) {
      names.push_back("NimboPlugged" + std::to_string(round) + static_cast<char>('a' + i));
    }
    std::vector<int> modules(names.size(), -1);
    {
      std::vector<std::thread> loads;
      for (size_t i = 0; i < names.size(); ++i) {
        loads.emplace_back([&, i] { modules[i] = pulse_->LoadNullSink(names[i]); });
      }
      for (std::thread& t : loads) t.join();
    }
    for (int m : modules) ASSERT_GE(m, 0);
    std::vector<std::string> monitors;
    for (const std::string& n : names) monitors.push_back(n + ".monitor");
    // The program took a new speaker: it plays on one of them.
    EXPECT_TRUE(nimbotest::Eventually(
        [&] { return !StreamsOn(*pulse_, "sink-inputs", names).empty(); }, kStepMs))
        << "the program plays on none of " << nimbotest::NameList(names);
    const Received at = Peer();
    EXPECT_TRUE(PeerUntil([&](const Received& r) {
      return r.frames >= at.frames + 10 && r.audio >= at.audio + 25;
    })) << "the peer stopped receiving";
    EXPECT_TRUE(StreamsOn(*pulse_, "source-outputs", monitors).empty())
        << "a monitor records as the microphone";
    EXPECT_EQ(pulse_->Count("source-outputs"), 0u) << pulse_->Pactl({"list", "source-outputs"}).out;
    {
      std::vector<std::thread> unloads;
      for (int m : modules) unloads.emplace_back([this, m] { EXPECT_TRUE(pulse_->Unload(m)); });
      for (std::thread& t : unloads) t.join();
    }
    const Received after = Peer();
    EXPECT_TRUE(PeerUntil([&](const Received& r) {
      return r.frames >= after.frames + 10 && r.audio >= after.audio + 25;
    })) << "the peer stopped receiving once the speaker went";
    EXPECT_EQ(pulse_->Count("source-outputs"), 0u) << pulse_->Pactl({"list", "source-outputs"}).out;
    ASSERT_TRUE(program_.Running()) << program_.output.All();
    if (HasFailure()) break;
  }
  const std::string shown = Step("frames");
  EXPECT_NE(shown.find("showing the camera"), std::string::npos) << shown;
  const std::string left = Step("leave");
  EXPECT_NE(left.find("main panel is back"), std::string::npos) << left;
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

TEST_F(RealMediaMeetingJourney, AComputerWithoutAnyMicrophoneJoinsWithTheNoticeAndSendsItsCamera) {
  Start("camera");
  const Received before = Peer();
  const std::string joined = Step("join");
  ASSERT_NE(joined.find("in the meeting"), std::string::npos) << joined;
  EXPECT_TRUE(PeerUntil([&](const Received& r) { return r.frames >= before.frames + 30; }));
  // The notice is up (in the program's language) and the meeting goes on.
  const std::string frames = Step("frames");
  EXPECT_TRUE(frames.find("microphone") != std::string::npos ||
              frames.find("麦克风") != std::string::npos)
      << frames;
  EXPECT_EQ(Peer().audio, before.audio) << "audio without a microphone";
  const std::string left = Step("leave");
  EXPECT_NE(left.find("main panel is back"), std::string::npos) << left;
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

// The tone cloudsim's media peer sends (audiotestsrc's sine).
constexpr double kPeerToneHz = 440;

// A computer without a microphone, without a camera or without both (the
// sound server's devices alone) joins: the far side's ball is drawn in the
// main view and its tone reaches the program's speaker, a speaker of the
// sound server, where its monitor hears it; the peer gets only what the
// computer has.
struct Without {
  const char* name;
  const char* devices;  // the test devices' setting
  bool camera;
  bool microphone;
};

void PrintTo(const Without& row, std::ostream* os) { *os << row.name; }

class WithoutDevices : public RealMediaMeetingJourney,
                       public ::testing::WithParamInterface<Without> {
 protected:
  // The far side's tone at the louder of the two speakers' monitors.
  nimbotest::ToneHeard ToneAtTheSpeakers() {
    nimbotest::ToneHeard best;
    for (const char* speaker : {"SpeakerA", "SpeakerB"}) {
      std::vector<int16_t> pcm = pulse_->Record(std::string(speaker) + ".monitor", 600);
      // The recording's start may be the silence before the server's first
      // buffer.
      const auto first =
          std::find_if(pcm.begin(), pcm.end(), [](int16_t v) { return std::abs(v) > 64; });
      pcm.erase(pcm.begin(), first);
      const nimbotest::ToneHeard tone = nimbotest::ToneIn(pcm, 48000, kPeerToneHz);
      if (tone.dbfs > best.dbfs) best = tone;
    }
    return best;
  }
};

TEST_P(WithoutDevices, TheFarSideIsSeenAndHeardAndOnlyWhatTheComputerHasIsSent) {
  const Without& row = GetParam();
  Start(row.devices);
  const Received before = Peer();
  const std::string joined = Step("join");
  ASSERT_NE(joined.find("in the meeting"), std::string::npos) << joined;
  // The far side's picture is drawn in the main view.
  const std::string first = Step("frames");
  ASSERT_TRUE(nimbotest::Eventually(
      [&] { return Number(Step("frames"), "main view") > Number(first, "main view") + 10; },
      kStepMs))
      << "the main view draws none of the peer's frames";
  // Its tone reaches the program's speaker.
  nimbotest::ToneHeard tone;
  EXPECT_TRUE(
      nimbotest::Eventually([&] { return (tone = ToneAtTheSpeakers()).dbfs > -35; }, kStepMs))
      << "the peer's tone at the speakers: " << tone.dbfs << " dBFS";
  // And it is what plays there: nearly all of the sound is the tone.
  EXPECT_GT(tone.share, -6) << "the speaker plays more than the peer's tone";
  // What the computer has reaches the peer; what it lacks sends nothing
  // while the main view draws the peer's picture on.
  if (row.camera) {
    EXPECT_TRUE(PeerUntil([&](const Received& r) { return r.frames >= before.frames + 30; }))
        << "the peer decodes no frames of the program's camera";
  }
  if (row.microphone) {
    EXPECT_TRUE(PeerUntil([&](const Received& r) { return r.audio >= before.audio + 50; }))
        << "the peer gets no audio of the program's microphone";
  }
  const std::string mark = Step("frames");
  ASSERT_TRUE(nimbotest::Eventually(
      [&] { return Number(Step("frames"), "main view") > Number(mark, "main view") + 30; },
      kStepMs));
  const Received after = Peer();
  if (!row.camera) {
    EXPECT_EQ(after.frames, before.frames) << "frames without a camera";
  }
  if (!row.microphone) {
    EXPECT_EQ(after.audio, before.audio) << "audio without a microphone";
  }
  const std::string left = Step("leave");
  EXPECT_NE(left.find("main panel is back"), std::string::npos) << left;
  EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
}

INSTANTIATE_TEST_SUITE_P(Computers, WithoutDevices,
                         ::testing::Values(Without{"WithoutAMicrophone", "camera", true, false},
                                           Without{"WithoutACamera", "microphone", false, true},
                                           Without{"WithoutBoth", "", false, false}),
                         [](const ::testing::TestParamInfo<Without>& row) {
                           return std::string(row.param.name);
                         });

// cloudsim's process stopped (SIGSTOP) in the middle of a meeting, as a
// meeting cloud that freezes or a path that goes silent: every server of
// the meeting (signalling, media signalling, the media peer) stops without
// closing anything. The window answers each click (the members panel's
// tabs, by the drive) within 100 ms throughout (a busy machine's waits for
// a processor aside), the meeting shows its
// no-network bar, and once the process goes on (SIGCONT) the bar goes and
// frames go both ways again.
class FrozenCloud : public RealMediaMeetingJourney {
 protected:
  static constexpr int64_t kAnswerMs = 100;
  static constexpr int64_t kClickEveryMs = 100;

  void TearDown() override {
    if (frozen_ && sim_.Running()) kill(sim_.pid(), SIGCONT);
    RealMediaMeetingJourney::TearDown();
  }

  // The nanoseconds a thread has waited for a processor so far (the
  // kernel's scheduler statistics); 0 where it keeps none.
  static int64_t WaitedForAProcessorNs(const std::string& schedstat) {
    std::ifstream in(schedstat);
    int64_t ran = 0, waited = 0;
    return in >> ran >> waited ? waited : 0;
  }

  // Runs a step and times its answer from here: the command written, its
  // line read. What the program's main thread or this one spent waiting
  // for a processor (a machine busier than its cores) is the machine's,
  // not the window's: the larger of the two is left out, never more. A
  // main thread held by the frozen cloud sleeps, and that still counts.
  std::string TimedStep(const std::string& command) {
    const std::string main = "/proc/" + std::to_string(program_.pid()) + "/task/" +
                             std::to_string(program_.pid()) + "/schedstat";
    const std::string self = "/proc/thread-self/schedstat";
    const int64_t mainWaited = WaitedForAProcessorNs(main), selfWaited = WaitedForAProcessorNs(self);
    const auto from = std::chrono::steady_clock::now();
    const std::string line = Step(command);
    const int64_t wall =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from).count();
    const int64_t starved = std::max<int64_t>({0, WaitedForAProcessorNs(main) - mainWaited,
                                               WaitedForAProcessorNs(self) - selfWaited}) / 1000000;
    const int64_t ms = wall - starved;
    slowest_ = std::max(slowest_, ms);
    slowestInAll_ = std::max(slowestInAll_, wall);
    ++answers_;
    if (ms >= kAnswerMs && late_.size() < 10)
      late_.push_back(command + ": " + std::to_string(ms) + " ms (" + std::to_string(wall) + " ms in all)");
    return line;
  }

  // Clicks a tab and asks for the bar, ten times a second as a busy person
  // would, for ms; whether the bar was up at some time (and the last answer
  // on it).
  bool ClickAndWatchTheBar(int64_t ms, std::string* lastBar) {
    bool seen = false;
    const auto from = std::chrono::steady_clock::now();
    const auto end = from + std::chrono::milliseconds(ms);
    for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
      const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClickEveryMs);
      const std::string tab = TimedStep(n % 2 == 0 ? "tab list" : "tab view");
      if (tab.empty()) return seen;
      *lastBar = TimedStep("bar");
      // The program's output read meanwhile, up to the next click.
      program_.output.Drain(static_cast<int>(std::max<int64_t>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now())
                 .count())));
      if (!seen && lastBar->find("bar: no network") != std::string::npos) {
        seen = true;
        barAfterMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from)
                          .count();
      }
    }
    return seen;
  }

  void FreezeTheCloudFor(int64_t seconds) {
    Start();
    JoinWithFramesBothWays();
    ASSERT_NE(Step("tab list").find("tab: list"), std::string::npos);
    std::string bar = Step("bar");
    ASSERT_NE(bar.find("bar: none"), std::string::npos) << bar;

    ASSERT_EQ(kill(sim_.pid(), SIGSTOP), 0);
    frozen_ = true;
    const bool barShown = ClickAndWatchTheBar(seconds * 1000, &bar);
    ASSERT_EQ(kill(sim_.pid(), SIGCONT), 0);
    frozen_ = false;
    EXPECT_TRUE(barShown) << "no no-network bar in " << seconds << " s of a frozen cloud";

    // Back: the bar goes, and frames go both ways again.
    const auto back = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepMs);
    while (bar.find("bar: none") == std::string::npos && std::chrono::steady_clock::now() < back) {
      const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClickEveryMs);
      if (TimedStep("tab view").empty()) break;
      bar = TimedStep("bar");
      program_.output.Drain(static_cast<int>(std::max<int64_t>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now())
                 .count())));
    }
    EXPECT_NE(bar.find("bar: none"), std::string::npos) << "the bar stays after the cloud went on";
    const Received before = Peer();
    EXPECT_TRUE(PeerUntil([&](const Received& r) { return r.frames >= before.frames + 30; }))
        << "the peer decodes no frames of the program's camera after the freeze";
    const std::string first = Step("frames");
    EXPECT_TRUE(nimbotest::Eventually(
        [&] { return Number(Step("frames"), "main view") > Number(first, "main view") + 10; }, kStepMs))
        << "the main view draws none of the peer's frames after the freeze";

    std::printf("%zu answers of the window, the slowest in %lld ms (%lld ms in all); the bar %lld ms into the freeze\n",
                answers_, static_cast<long long>(slowest_), static_cast<long long>(slowestInAll_),
                static_cast<long long>(barAfterMs_));
    EXPECT_TRUE(late_.empty()) << answers_ << " answers, the slowest in " << slowest_
                               << " ms; late: " << testing::PrintToString(late_);
    const std::string left = Step("leave");
    EXPECT_NE(left.find("main panel is back"), std::string::npos) << left;
    EXPECT_EQ(program_.Stop(SIGTERM, kStopMs), 0) << program_.output.All();
  }

  bool frozen_ = false;
  int64_t barAfterMs_ = -1;
  int64_t slowest_ = 0;
  int64_t slowestInAll_ = 0;
  size_t answers_ = 0;
  std::vector<std::string> late_;
};

TEST_F(FrozenCloud, FortySecondsFrozenLeaveTheWindowAnsweringAndTheMeetingComesBack) {
  FreezeTheCloudFor(40);
}

TEST_F(FrozenCloud, TwoMinutesFrozenLeaveTheWindowAnsweringAndTheMeetingComesBack) {
  FreezeTheCloudFor(120);
}

}  // namespace
