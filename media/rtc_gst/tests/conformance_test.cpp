// What the fake backend does, the webrtcbin backend does too: tables of
// operations on a published camera and microphone and what the sender's
// statistics then say (packets that go on or stop, the microphone's level),
// on the speaker that plays the far side (the level it plays, the device in
// use) and on the sound files played; the rates the encoders take; the
// camera's effects in the pixels of its own sinks and, over webrtcbin, of the
// far side's decoded picture; what an offer holds of each kind and what a
// computer without a microphone, a camera or both receives of the far side
// (its picture drawn, its tone played and, over webrtcbin, heard at the
// sound server's speaker); run once per backend; and the calls that take
// media out return at once on both, before negotiation as after it.
#include <gtest/gtest.h>
#include <dirent.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gst_media.h"
#include "nimbotest/eventually.h"
#include "nimbotest/pulse_server.h"
#include "nimbotest/temp_dir.h"
#include "party.h"
#include "rtc/peer_connection.h"
#include "rtcfake/fake_rtc.h"
#include "rtcgst/gst_backend.h"
#include "sound_devices.h"
#include "rtc/backend/video_effects.h"

namespace {

using namespace corvid;

using partytest::kBound;
using partytest::Party;
namespace sound = soundtest;

// Calls that take media out come back within this (they wait for no
// streaming thread).
constexpr auto kCallBound = std::chrono::seconds(5);
// Packets of the other kind that stand for time passing.
constexpr int64_t kWindow = 20;

bool IsGst(const std::string& backend) { return backend == gst::kGstBackendName; }

// The names of the process's threads, for a failure's message.
std::string ThreadNames() {
  std::string names;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/comm");
      std::string name;
      std::getline(in, name);
      names += name + ", ";
    }
    closedir(d);
  }
  return names;
}

// The process's threads but GStreamer's system clock, which GStreamer makes
// at the first clock wait and keeps for the process.
long ThreadCount() {
  long n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/comm");
      std::string name;
      std::getline(in, name);
      if (name != "GstSystemClock") ++n;
    }
    closedir(d);
  }
  return n;
}

// The sender's counts of one report: packets of each kind and the level.
struct Counts {
  int64_t video = -1;
  int64_t audio = -1;
  int64_t level = -1;
};

int64_t IntegerOf(const StatsEntry& e, const std::string& name) {
  for (const StatsValue& v : e.values) {
    if (v.name == name && v.type == StatsValue::kInteger) return v.integer;
  }
  return -1;
}

Counts CountsOf(const StatsReport& report) {
  Counts c;
  for (const StatsEntry& e : report.entries) {
    if (e.type != "ssrc" || e.id.size() < 10 || e.id.compare(e.id.size() - 5, 5, "_send") != 0)
      continue;
    for (const StatsValue& v : e.values) {
      if (v.name != "mediaType") continue;
      if (v.value == "video") c.video = IntegerOf(e, "packetsSent");
      if (v.value == "audio") {
        c.audio = IntegerOf(e, "packetsSent");
        c.level = IntegerOf(e, "iLevel");
      }
    }
  }
  return c;
}

class Conformance : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    backend_ = GetParam();
    setenv(kBackendSetting, backend_.c_str(), 1);
    if (IsGst(backend_)) {
      setenv(gst::kLocalAddressesSetting, "127.0.0.1", 1);
      setenv(gst::kTestDevicesSetting, "1", 1);
      gst::InstallGstBackend();
    } else {
      ResetFake();
    }
    ASSERT_TRUE(sound::kRegistered);
    created_ = PeerConnectionFactoryInterface::Create();
    ASSERT_NE(created_->factory, nullptr);
    // The process's device monitor starts here, with the sound server's
    // thread of its provider: they live for the process, and a test that
    // counts the threads it leaves counts from them on.
    DeviceLists lists;
    created_->factory->GetDevices(&lists);
  }
  void TearDown() override {
    pcB_.reset();
    pcA_.reset();
    if (IsGst(backend_)) {
      EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
      unsetenv(gst::kTestMicrophoneStopsSetting);
    } else {
      fake::Reset();
    }
    Unplug();
    unsetenv(kBackendSetting);
  }

  // A's camera and microphone, published.
  void Publish() {
    pcB_.reset();
    pcA_.reset();
    a_ = std::make_unique<Party>("a");
    b_ = std::make_unique<Party>("b");
    pcA_ = created_->factory->CreatePeerConnection({}, a_.get(), 0);
    ASSERT_NE(pcA_, nullptr);
    a_->pc = pcA_.get();
    stream_ = pcA_->CreateLocalMediaStream("streamC");
    camera_ = pcA_->CreateVideoTrack("video_streamC", gst::kTestCameraId, 320, 240, 15, nullptr);
    microphone_ = pcA_->CreateAudioTrack("audio_streamC", MediaConstraints());
    ASSERT_NE(camera_, nullptr);
    ASSERT_NE(microphone_, nullptr);
    ASSERT_EQ(pcA_->AddVideoTrack(stream_, camera_), 0);
    ASSERT_EQ(pcA_->AddAudioTrack(stream_, microphone_), 0);
    ASSERT_EQ(pcA_->AddStream(stream_), 0);
    ASSERT_TRUE(a_->WaitFor([&] { return a_->renegotiations > 0; }));
  }

  // A's offer, set; the answer of the far side (a second webrtcbin, or the
  // fake's own), set; then connected.
  void Negotiate() {
    ASSERT_EQ(pcA_->CreateOffer(OfferAnswerOptions()), 0);
    ASSERT_TRUE(a_->WaitFor([&] { return !a_->descriptions.empty(); }));
    const std::string offer = a_->With([&] { return a_->descriptions.back().second; });
    ASSERT_EQ(pcA_->SetLocalDescription(offer, 0, nullptr), 0);
    std::string answer;
    if (IsGst(backend_)) {
      a_->other = b_.get();
      b_->other = a_.get();
      pcB_ = created_->factory->CreatePeerConnection({}, b_.get(), 0);
      ASSERT_NE(pcB_, nullptr);
      b_->pc = pcB_.get();
      ASSERT_EQ(pcB_->SetRemoteDescription(offer, false), 1);
      ASSERT_TRUE(b_->WaitFor([&] { return !b_->remoteResults.empty(); }));
      a_->ReadyForCandidates();
      ASSERT_EQ(pcB_->CreateAnswer(OfferAnswerOptions()), 0);
      ASSERT_TRUE(b_->WaitFor([&] { return !b_->descriptions.empty(); }));
      answer = b_->With([&] { return b_->descriptions.back().second; });
      ASSERT_EQ(pcB_->SetLocalDescription(answer, 0, nullptr), 0);
    } else {
      // The far side sends its microphone, as the second webrtcbin plays
      // this side's.
      answer = fake::RemoteAnswerFor(offer, {{"far", "far-audio", 4242, true}});
    }
    ASSERT_EQ(pcA_->SetRemoteDescription(answer, true) & 0xff, 1);
    ASSERT_TRUE(a_->WaitFor([&] { return !a_->remoteResults.empty(); }));
    answer_ = answer;
    if (IsGst(backend_)) b_->ReadyForCandidates();
    ASSERT_TRUE(a_->WaitFor([&] {
      for (int s : a_->ice) {
        if (s == kIceConnectionConnected || s == kIceConnectionCompleted) return true;
      }
      return false;
    }));
  }

  // The fake lists the sound devices the provider gives the webrtcbin
  // backend, the quiet microphone hearing silence there too.
  static void ResetFake() {
    fake::Options o;
    o.devices = sound::FakeLists();
    o.silentMicrophones = {sound::kQuietMicrophone};
    fake::Reset(o);
  }

 public:
  // A speaker plugged in while media flows, its monitor with it (a sink of
  // the sound server, or the fake's lists grown by both), as a desktop gets
  // one. Every live connection hears of it; the devices in use stay.
  void PlugInMidCall() {
    const int changesA = a_->With([&] { return a_->deviceChanges; });
    const int changesB = b_->With([&] { return b_->deviceChanges; });
    if (IsGst(backend_)) {
      nimbotest::PulseServer& pulse = nimbotest::ProcessSoundServer();
      ASSERT_TRUE(pulse.ok()) << pulse.error();
      const int module = pulse.LoadNullSink(kPlugged);
      ASSERT_GE(module, 0);
      plugged_.push_back(module);
    } else {
      fake::Options o = fake::GetOptions();
      o.devices.speakers.push_back({"Plugged speaker", kPlugged});
      o.devices.microphones.push_back(
          {"Monitor of Plugged speaker", std::string(kPlugged) + ".monitor"});
      fake::SetOptions(o);
    }
    auto listed = [](const std::vector<DeviceInfo>& devices, const std::string& id) {
      return std::any_of(devices.begin(), devices.end(),
                         [&](const DeviceInfo& d) { return d.id == id; });
    };
    // The sound server puts the monitor before its sink, and each comes
    // with a notice of its own: the first may find the speaker not yet
    // listed. A later notice lists both.
    DeviceLists lists;
    bool both = false;
    for (int seen = changesA; !both && a_->WaitFor([&] { return a_->deviceChanges > seen; });) {
      seen = a_->With([&] { return a_->deviceChanges; });
      created_->factory->GetDevices(&lists);
      both = listed(lists.speakers, kPlugged) &&
             listed(lists.microphones, std::string(kPlugged) + ".monitor");
    }
    EXPECT_GT(a_->With([&] { return a_->deviceChanges; }), changesA) << "no device-change notice";
    if (IsGst(backend_)) {
      EXPECT_TRUE(b_->WaitFor([&] { return b_->deviceChanges > changesB; }))
          << "the far side heard nothing";
    }
    EXPECT_TRUE(listed(lists.speakers, kPlugged));
    EXPECT_TRUE(listed(lists.microphones, std::string(kPlugged) + ".monitor"));
    if (IsGst(backend_)) {
      // The test devices stay in use: nothing plays to or records from the
      // sound server.
      nimbotest::PulseServer& pulse = nimbotest::ProcessSoundServer();
      EXPECT_EQ(pulse.Count("sink-inputs"), 0u);
      EXPECT_EQ(pulse.Count("source-outputs"), 0u);
    } else {
      EXPECT_EQ(fake::LastPeer()->RecordingDevice(), "");
      EXPECT_EQ(fake::LastPeer()->PlayoutDevice(), "");
    }
  }
  // What PlugInMidCall plugged in, taken out again.
  void Unplug() {
    for (int module : plugged_) nimbotest::ProcessSoundServer().Unload(module);
    plugged_.clear();
  }

 protected:
  // The threads before a session: the device monitor and the threads of its
  // providers (the sound server's mainloop) live for the process, as
  // GStreamer's clock does, so they are started first.
  long ThreadsOfTheProcess() {
    DeviceLists lists;
    created_->factory->GetDevices(&lists);
    return ThreadCount();
  }

  Counts Report() {
    const size_t before = a_->With([&] { return a_->reports.size(); });
    EXPECT_EQ(pcA_->GetStats(), 0);
    EXPECT_TRUE(a_->WaitFor([&] { return a_->reports.size() > before; }));
    return CountsOf(*a_->With([&] { return a_->reports.back(); }));
  }

  // Reports until grown(counts) holds; its counts, or the last when it does
  // not within the bound (the caller's expectation then fails).
  Counts ReportUntil(const std::function<bool(const Counts&)>& grown) {
    const auto end = std::chrono::steady_clock::now() + kBound;
    Counts c = Report();
    while (!grown(c) && std::chrono::steady_clock::now() < end) c = Report();
    return c;
  }

  static constexpr char kPlugged[] = "NimboPluggedMidCall";

  std::string backend_;
  std::unique_ptr<FactoryCreateResult> created_;
  std::vector<int> plugged_;  // modules of the sound server
  // Made afresh by Publish; each outlives its connection.
  std::unique_ptr<Party> a_;
  std::unique_ptr<Party> b_;
  std::unique_ptr<PeerConnectionInterface> pcA_;
  std::unique_ptr<PeerConnectionInterface> pcB_;
  MediaStreamHandle stream_;
  VideoTrackHandle camera_;
  AudioTrackHandle microphone_;
  std::string answer_;  // the far side's, set by Negotiate
};

// An operation after the media flows, and what is sent then.
struct MediaCase {
  const char* name;
  std::function<void(Conformance&, PeerConnectionInterface&, const VideoTrackHandle&,
                     const AudioTrackHandle&)>
      act;
  bool stopsMicrophone;  // the microphone's source stops delivering
  bool videoSends;
  bool audioSends;
  bool levelHeard;  // the level is above 1
};

using Act = std::function<void(Conformance&, PeerConnectionInterface&, const VideoTrackHandle&,
                               const AudioTrackHandle&)>;
const Act kNothing = [](Conformance&, PeerConnectionInterface&, const VideoTrackHandle&,
                        const AudioTrackHandle&) {};

class MediaConformance : public Conformance {
 public:
  // Returns once the source has stopped delivering.
  void StopMicrophone() {
    if (IsGst(backend_)) {
      // Its test tone ends by itself (set before it was made): wait for the
      // source's own last buffer, however slowly the pipeline runs.
      EXPECT_TRUE(partytest::Eventually([&] { return gst::TestMicrophonesStopped() > stoppedBefore_; },
                                        kBound))
          << "the test tone never stopped";
      return;
    }
    fake::Options o = fake::GetOptions();
    o.microphoneStopped = true;
    fake::SetOptions(o);
  }
  // Before the stopping microphone is made.
  void WillStopMicrophone() {
    if (IsGst(backend_)) {
      stoppedBefore_ = gst::TestMicrophonesStopped();
      setenv(gst::kTestMicrophoneStopsSetting, "1", 1);
    }
  }

 private:
  uint64_t stoppedBefore_ = 0;
};

TEST_P(MediaConformance, EachOperationChangesExactlyWhatItSays) {
  const MediaCase kCases[] = {
      {"published", kNothing, false, true, true, true},
      {"camera muted",
       [](Conformance&, PeerConnectionInterface& pc, const VideoTrackHandle& v,
          const AudioTrackHandle&) { EXPECT_EQ(pc.MuteVideoTrack(v, true), 0); },
       false, false, true, true},
      {"microphone muted",
       [](Conformance&, PeerConnectionInterface& pc, const VideoTrackHandle&,
          const AudioTrackHandle& a) { EXPECT_EQ(pc.MuteAudioTrack(a, true), 0); },
       false, true, false, true},
      {"both muted, then both on again",
       [](Conformance&, PeerConnectionInterface& pc, const VideoTrackHandle& v,
          const AudioTrackHandle& a) {
         EXPECT_EQ(pc.MuteVideoTrack(v, true), 0);
         EXPECT_EQ(pc.MuteAudioTrack(a, true), 0);
         EXPECT_EQ(pc.MuteAudioTrack(a, false), 0);
         EXPECT_EQ(pc.MuteVideoTrack(v, false), 0);
       },
       false, true, true, true},
      {"the microphone stops delivering",
       [](Conformance& c, PeerConnectionInterface&, const VideoTrackHandle&,
          const AudioTrackHandle&) { static_cast<MediaConformance&>(c).StopMicrophone(); },
       true, true, false, false},
      // The new speaker's monitor is silent: a microphone switched to it
      // would send no level.
      {"a device plugged in mid-call",
       [](Conformance& c, PeerConnectionInterface&, const VideoTrackHandle&,
          const AudioTrackHandle&) { c.PlugInMidCall(); },
       false, true, true, true},
  };
  for (const MediaCase& row : kCases) {
    SCOPED_TRACE(row.name);
    if (row.stopsMicrophone) WillStopMicrophone();
    Publish();
    Negotiate();
    // Both flow first.
    const Counts start = ReportUntil([](const Counts& c) { return c.video > 0 && c.audio > 0; });
    ASSERT_GT(start.video, 0);
    ASSERT_GT(start.audio, 0);
    row.act(*this, *pcA_, camera_, microphone_);
    // A kind that stops has stopped once a window of the other passed
    // without it growing; a kind that sends grows in a window.
    auto clockOf = [&](const Counts& c) { return row.videoSends ? c.video : c.audio; };
    Counts settled = Report();
    Counts later = settled;
    for (int tries = 0; tries < 20; ++tries) {
      later = ReportUntil([&](const Counts& c) { return clockOf(c) >= clockOf(settled) + kWindow; });
      const bool videoStill = !row.videoSends && later.video != settled.video;
      const bool audioStill = !row.audioSends && later.audio != settled.audio;
      if (!videoStill && !audioStill) break;
      settled = later;
    }
    // Then a kind that sends grows and the level says what it should, waited
    // for (a loaded machine starves one kind for a while), while a kind that
    // stopped stays still for at least a window of the other.
    const Counts last = ReportUntil([&](const Counts& c) {
      return (!row.videoSends || c.video > later.video) && (!row.audioSends || c.audio > later.audio) &&
             (c.level > 1) == row.levelHeard && clockOf(c) >= clockOf(later) + kWindow;
    });
    EXPECT_EQ(last.video > later.video, row.videoSends) << later.video << " then " << last.video;
    EXPECT_EQ(last.audio > later.audio, row.audioSends) << later.audio << " then " << last.audio;
    EXPECT_EQ(last.level > 1, row.levelHeard) << "level " << last.level;
    EXPECT_GE(last.level, 0) << "no level reported";
    pcB_.reset();
    pcA_.reset();
    // The row's connections are down before the next row's setting.
    if (IsGst(backend_)) {
      EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
    }
    unsetenv(gst::kTestMicrophoneStopsSetting);
    Unplug();
    if (!IsGst(backend_)) ResetFake();
  }
}

// A microphone that stops delivering stays in the reports while it is sent,
// its count standing still: webrtcbin's RTP session forgets a silent source
// some ten seconds after its last packet, and the publish watchdog reads the
// count that stands still.
TEST_P(MediaConformance, AMicrophoneThatStopsDeliveringStaysInTheReportsWithItsCountStill) {
  WillStopMicrophone();
  Publish();
  Negotiate();
  const Counts start = ReportUntil([](const Counts& c) { return c.video > 0 && c.audio > 0; });
  ASSERT_GT(start.audio, 0);
  StopMicrophone();
  // Stopped once a window of video passed without audio and the level
  // fell: on a busy machine the source's last second may come in a burst
  // just before its end, and video as fast, so a window of video is no
  // time past the last measure.
  Counts settled = Report();
  for (int tries = 0; tries < 20; ++tries) {
    const Counts later = ReportUntil(
        [&](const Counts& c) { return c.video >= settled.video + kWindow && c.level == 0; });
    const bool still = later.audio == settled.audio && later.level == 0;
    settled = later;
    // A level that never fell fails below.
    if (still || later.level != 0) break;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  Counts c = settled;
  while (std::chrono::steady_clock::now() < until) {
    const int64_t video = c.video;
    c = ReportUntil([&](const Counts& r) { return r.video >= video + kWindow; });
    ASSERT_GT(c.video, video) << "the camera stopped too";
    ASSERT_EQ(c.audio, settled.audio) << "the stopped microphone's count";
    ASSERT_EQ(c.level, 0) << "the stopped microphone's level";
  }
}

// Before negotiation webrtcbin holds a new stream back in its sink pad;
// taking the stream out then, and ending the connection, comes back at once
// and leaves no thread behind.
TEST_P(Conformance, TakingMediaOutBeforeNegotiationReturnsAtOnceAndLeavesNoThreads) {
  const long before = ThreadsOfTheProcess();
  Publish();
  ASSERT_EQ(pcA_->CreateOffer(OfferAnswerOptions()), 0);
  ASSERT_TRUE(a_->WaitFor([&] { return !a_->descriptions.empty(); }));
  const std::string offer = a_->With([&] { return a_->descriptions.back().second; });
  ASSERT_EQ(pcA_->SetLocalDescription(offer, 0, nullptr), 0);
  ASSERT_TRUE(a_->WaitFor([&] {
    for (int s : a_->signaling) {
      if (s == kSignalingHaveLocalOffer) return true;
    }
    return false;
  }));
  auto call = [](std::function<void()> f) {
    return std::async(std::launch::async, std::move(f)).wait_for(kCallBound) ==
           std::future_status::ready;
  };
  EXPECT_TRUE(call([&] { EXPECT_EQ(pcA_->RemoveStream(stream_), 0); }));
  EXPECT_TRUE(call([&] { EXPECT_EQ(pcA_->ReleaseMediaStream(stream_), 0); }));
  EXPECT_TRUE(call([&] { EXPECT_EQ(pcA_->ReleaseVideoTrack(camera_), 0); }));
  EXPECT_TRUE(call([&] { pcA_.reset(); }));
  if (IsGst(backend_)) {
    ASSERT_TRUE(gst::WaitForReleasedConnections(30000));
    long now = 0;
    // GLib may keep two idle threads of its pool for later work.
    EXPECT_TRUE(partytest::Eventually([&] { return (now = ThreadCount()) <= before + 2; }, kBound))
        << before << " threads before, " << now << " after: " << ThreadNames();
  }
}

// A whole session (ICE, DTLS, the data channel open, media both ways) ends
// with its connections: every thread it started goes.
TEST_P(Conformance, AnEndedSessionLeavesNoThreads) {
  const long before = ThreadsOfTheProcess();
  Publish();
  Negotiate();
  ASSERT_TRUE(a_->WaitFor([&] {
    for (int s : a_->channel) {
      if (s == kDataChannelOpen) return true;
    }
    return false;
  }));
  EXPECT_EQ(pcA_->SendData("hello"), 0);
  if (IsGst(backend_)) {
    ASSERT_TRUE(b_->WaitFor([&] { return !b_->remoteTracks.empty(); }));
  }
  pcB_.reset();
  pcA_.reset();
  if (IsGst(backend_)) {
    ASSERT_TRUE(gst::WaitForReleasedConnections(30000));
    long now = 0;
    EXPECT_TRUE(partytest::Eventually([&] { return (now = ThreadCount()) <= before + 2; }, kBound))
        << before << " threads before, " << now << " after: " << ThreadNames();
  }
}

// Choosing the microphone while the media flows: the track records from
// the chosen device's element (a quiet one sends silence: packets go on, the
// level falls), the default comes back when asked, and an unknown id is
// refused with nothing changed.
struct MicrophoneCase {
  const char* name;
  std::function<void(PeerConnectionInterface&)> act;
  bool levelHeard;
  const char* inUse;  // the test device recording afterwards, or none
};

TEST_P(MediaConformance, TheChosenMicrophoneRecordsAtOnce) {
  const MicrophoneCase kCases[] = {
      {"a quiet microphone chosen",
       [](PeerConnectionInterface& pc) { EXPECT_EQ(pc.SetRecordingDevice(sound::kQuietMicrophone), 0); },
       false, sound::kQuietMicrophone},
      {"a quiet microphone, then the default again",
       [](PeerConnectionInterface& pc) {
         EXPECT_EQ(pc.SetRecordingDevice(sound::kQuietMicrophone), 0);
         EXPECT_EQ(pc.SetRecordingDevice(""), 0);
       },
       true, nullptr},
      {"an unknown microphone refused",
       [](PeerConnectionInterface& pc) { EXPECT_EQ(pc.SetRecordingDevice("nimbo-no-such-microphone"), -1); },
       true, nullptr},
  };
  for (const MicrophoneCase& row : kCases) {
    SCOPED_TRACE(row.name);
    Publish();
    Negotiate();
    const Counts start = ReportUntil([](const Counts& c) { return c.audio > 0 && c.level > 1; });
    ASSERT_GT(start.level, 1);
    row.act(*pcA_);
    // The level of the device in use, while packets go on.
    const Counts later = ReportUntil([&](const Counts& c) {
      return c.audio >= start.audio + kWindow && (c.level > 1) == row.levelHeard;
    });
    EXPECT_EQ(later.level > 1, row.levelHeard) << "level " << later.level;
    EXPECT_GE(later.audio, start.audio + kWindow) << "the microphone stopped sending";
    if (IsGst(backend_)) {
      sound::Counts& quiet = sound::CountsOf(sound::kQuietMicrophone);
      if (row.inUse != nullptr) {
        const uint64_t before = quiet.buffers.load();
        EXPECT_TRUE(partytest::Eventually([&] { return quiet.buffers.load() > before + 10; }, kBound));
      } else {
        EXPECT_TRUE(partytest::Eventually([&] { return quiet.live.load() == 0; }, kBound))
            << quiet.live.load() << " quiet microphones";
      }
    } else {
      EXPECT_EQ(fake::LastPeer()->RecordingDevice(), row.inUse != nullptr ? row.inUse : "");
    }
    pcB_.reset();
    pcA_.reset();
    if (IsGst(backend_)) {
      EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
    }
  }
}

// What the receiving side's speaker plays of the far side's microphone:
// received packets and the level played.
struct Heard {
  int64_t packets = -1;
  int64_t level = -1;
};

Heard HeardOf(const StatsReport& report) {
  Heard h;
  for (const StatsEntry& e : report.entries) {
    if (e.type != "ssrc" || e.id.size() < 10 || e.id.compare(e.id.size() - 5, 5, "_recv") != 0)
      continue;
    bool audio = false;
    for (const StatsValue& v : e.values) audio = audio || (v.name == "mediaType" && v.value == "audio");
    if (!audio) continue;
    h.packets = IntegerOf(e, "packetsRecv");
    h.level = IntegerOf(e, "audioOutputLevel");
  }
  return h;
}

class SpeakerConformance : public Conformance {
 public:
  // The side that plays the far microphone: the second webrtcbin, or the
  // fake itself with the far side of its answer.
  Party& Listener() { return IsGst(backend_) ? *b_ : *a_; }
  PeerConnectionInterface& ListenerPc() { return IsGst(backend_) ? *pcB_ : *pcA_; }

  Heard Listen() {
    Party& p = Listener();
    const size_t before = p.With([&] { return p.reports.size(); });
    EXPECT_EQ(ListenerPc().GetStats(), 0);
    EXPECT_TRUE(p.WaitFor([&] { return p.reports.size() > before; }));
    return HeardOf(*p.With([&] { return p.reports.back(); }));
  }
  Heard ListenUntil(const std::function<bool(const Heard&)>& done) {
    const auto end = std::chrono::steady_clock::now() + kBound;
    Heard h = Listen();
    while (!done(h) && std::chrono::steady_clock::now() < end) h = Listen();
    return h;
  }

  // The device in use is the chosen one (null: the default).
  void ExpectSpeaker(const char* id) {
    if (IsGst(backend_)) {
      sound::Counts& counting = sound::CountsOf(sound::kCountingSpeaker);
      if (id != nullptr) {
        const uint64_t before = counting.buffers.load();
        EXPECT_TRUE(partytest::Eventually([&] { return counting.buffers.load() > before + 10; }, kBound))
            << "the counting speaker plays nothing";
      } else {
        EXPECT_TRUE(partytest::Eventually([&] { return counting.live.load() == 0; }, kBound))
            << counting.live.load() << " counting speakers";
      }
    } else {
      EXPECT_EQ(fake::LastPeer()->PlayoutDevice(), id != nullptr ? id : "");
    }
  }

  // A chosen device is unplugged, or plugged in again.
  void Unplug(const std::string& id) {
    if (IsGst(backend_)) {
      sound::RemoveDevice(id);
      return;
    }
    fake::Options o = fake::GetOptions();
    for (auto* list : {&o.devices.microphones, &o.devices.speakers}) {
      list->erase(std::remove_if(list->begin(), list->end(),
                                 [&](const DeviceInfo& d) { return d.id == id; }),
                  list->end());
    }
    fake::SetOptions(o);
  }
  void PlugIn(const std::string& id) {
    if (IsGst(backend_)) sound::AddDevice(id);
  }
};

struct SpeakerCase {
  const char* name;
  std::function<void(SpeakerConformance&, PeerConnectionInterface&)> act;
  bool heard;            // the level played is above 1
  const char* speaker;   // the test device playing afterwards, or the default
};

TEST_P(SpeakerConformance, TheSpeakerPlaysTheFarSideAsItIsSet) {
  const SpeakerCase kCases[] = {
      {"playing", [](SpeakerConformance&, PeerConnectionInterface&) {}, true, nullptr},
      {"muted",
       [](SpeakerConformance&, PeerConnectionInterface& pc) { EXPECT_EQ(pc.SetPlayoutMuted(true), 0); },
       false, nullptr},
      {"muted, then unmuted",
       [](SpeakerConformance&, PeerConnectionInterface& pc) {
         EXPECT_EQ(pc.SetPlayoutMuted(true), 0);
         EXPECT_EQ(pc.SetPlayoutMuted(false), 0);
       },
       true, nullptr},
      {"another speaker chosen",
       [](SpeakerConformance&, PeerConnectionInterface& pc) {
         EXPECT_EQ(pc.SetPlayoutDevice(sound::kCountingSpeaker), 0);
       },
       true, sound::kCountingSpeaker},
      {"muted, then another speaker chosen: still muted",
       [](SpeakerConformance&, PeerConnectionInterface& pc) {
         EXPECT_EQ(pc.SetPlayoutMuted(true), 0);
         EXPECT_EQ(pc.SetPlayoutDevice(sound::kCountingSpeaker), 0);
       },
       false, sound::kCountingSpeaker},
      {"another speaker, then the default again",
       [](SpeakerConformance&, PeerConnectionInterface& pc) {
         EXPECT_EQ(pc.SetPlayoutDevice(sound::kCountingSpeaker), 0);
         EXPECT_EQ(pc.SetPlayoutDevice(""), 0);
       },
       true, nullptr},
      {"an unknown speaker refused",
       [](SpeakerConformance&, PeerConnectionInterface& pc) {
         EXPECT_EQ(pc.SetPlayoutDevice("nimbo-no-such-speaker"), -1);
       },
       true, nullptr},
  };
  for (const SpeakerCase& row : kCases) {
    SCOPED_TRACE(row.name);
    Publish();
    Negotiate();
    const Heard start = ListenUntil([](const Heard& h) { return h.packets > 0 && h.level > 1; });
    ASSERT_GT(start.level, 1) << "the far side is not heard";
    row.act(*this, ListenerPc());
    const Heard later = ListenUntil([&](const Heard& h) {
      return h.packets >= start.packets + kWindow && (h.level > 1) == row.heard;
    });
    EXPECT_EQ(later.level > 1, row.heard) << "level " << later.level;
    EXPECT_GE(later.packets, start.packets + kWindow) << "the far side stopped arriving";
    ExpectSpeaker(row.speaker);
    pcB_.reset();
    pcA_.reset();
    if (IsGst(backend_)) {
      EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
    }
  }
}

// A microphone or speaker unplugged while in use gives way to the default
// (with the device-change notice), and the media goes on.
TEST_P(SpeakerConformance, AnUnpluggedDeviceGivesWayToTheDefault) {
  const struct {
    const char* name;
    const char* id;
    bool microphone;
  } kCases[] = {
      {"the speaker", sound::kCountingSpeaker, false},
      {"the microphone", sound::kQuietMicrophone, true},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    Publish();
    Negotiate();
    ASSERT_GT(ListenUntil([](const Heard& h) { return h.level > 1; }).level, 1);
    if (row.microphone) {
      ASSERT_EQ(pcA_->SetRecordingDevice(row.id), 0);
      ASSERT_LE(ReportUntil([](const Counts& c) { return c.level >= 0 && c.level <= 1; }).level, 1)
          << "the quiet microphone is not in use";
    } else {
      ASSERT_EQ(ListenerPc().SetPlayoutDevice(row.id), 0);
      ExpectSpeaker(row.id);
    }
    Party& notified = row.microphone ? *a_ : Listener();
    const int changes = notified.With([&] { return notified.deviceChanges; });
    Unplug(row.id);
    if (IsGst(backend_)) {
      EXPECT_TRUE(notified.WaitFor([&] { return notified.deviceChanges > changes; }))
          << "no device-change notice";
      EXPECT_TRUE(partytest::Eventually([&] { return sound::CountsOf(row.id).live.load() == 0; }, kBound))
          << "the unplugged device's element is still in use";
    } else {
      std::shared_ptr<fake::Peer> peer = fake::LastPeer();
      EXPECT_EQ(row.microphone ? peer->RecordingDevice() : peer->PlayoutDevice(), "");
    }
    // The default's sound: the tone recorded, the far side heard.
    EXPECT_GT(ReportUntil([](const Counts& c) { return c.level > 1; }).level, 1);
    const Heard start = Listen();
    EXPECT_GT(ListenUntil([&](const Heard& h) {
                return h.packets >= start.packets + kWindow && h.level > 1;
              }).level,
              1);
    pcB_.reset();
    pcA_.reset();
    if (IsGst(backend_)) {
      EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
    }
    PlugIn(row.id);
    if (!IsGst(backend_)) ResetFake();
  }
}

// A speaker that goes the moment it is chosen (sinks of the sound server
// plugged, chosen and taken out again within a few milliseconds, one or
// three at once): the far side goes on playing on the default, its packets
// still coming.
TEST_P(SpeakerConformance, ASpeakerGoneAsItIsChosenLeavesTheFarSidePlaying) {
  const struct {
    const char* name;
    int plugged;  // sinks plugged and chosen in turn
  } kCases[] = {
      {"one plugged in and out", 1},
      {"three plugged in and out at once", 3},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    Publish();
    Negotiate();
    const Heard start = ListenUntil([](const Heard& h) { return h.packets > 0 && h.level > 1; });
    ASSERT_GT(start.level, 1) << "the far side is not heard";
    std::vector<std::string> names;
    for (int i = 0; i < row.plugged; ++i) names.push_back("NimboGoneAsChosen" + std::to_string(i));
    std::vector<int> modules;
    fake::Options o = fake::GetOptions();
    for (const std::string& name : names) {
      if (IsGst(backend_)) {
        modules.push_back(nimbotest::ProcessSoundServer().LoadNullSink(name));
        ASSERT_GE(modules.back(), 0);
      } else {
        o.devices.speakers.push_back({name, name});
      }
    }
    if (!IsGst(backend_)) fake::SetOptions(o);
    // Each chosen as soon as it is listed, the last one taken out at once.
    for (const std::string& name : names) {
      EXPECT_TRUE(partytest::Eventually([&] { return ListenerPc().SetPlayoutDevice(name) == 0; }, kBound));
    }
    if (IsGst(backend_)) {
      for (int m : modules) EXPECT_TRUE(nimbotest::ProcessSoundServer().Unload(m));
    } else {
      o.devices.speakers.resize(o.devices.speakers.size() - names.size());
      fake::SetOptions(o);
    }
    const Heard later = ListenUntil([&](const Heard& h) {
      return h.packets >= start.packets + kWindow && h.level > 1;
    });
    EXPECT_GT(later.level, 1) << "the far side is no longer played";
    EXPECT_GE(later.packets, start.packets + kWindow) << "the far side stopped arriving";
    ExpectSpeaker(nullptr);
    pcB_.reset();
    pcA_.reset();
    if (IsGst(backend_)) {
      EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
    }
  }
}

// A sound file played once on a speaker; refused when it does not decode
// or the speaker is unknown.

struct PlayoutCase {
  const char* name;
  const char* file;  // a file of the table's folder
  const char* speaker;
  bool plays;
};

TEST_P(Conformance, ASoundFilePlaysOnTheChosenSpeakerUntilItIsStopped) {
  nimbotest::TempDir dir("nimbo-playout");
  {
    std::ofstream(dir.Path("tone.wav"), std::ios::binary) << sound::ToneWav(30);
    std::ofstream(dir.Path("notes.txt")) << "not a sound";
    std::ofstream(dir.Path("cut.wav"), std::ios::binary) << sound::ToneWav(1).substr(0, 30);
  }
  const PlayoutCase kCases[] = {
      {"a WAV file on the counting speaker", "tone.wav", sound::kCountingSpeaker, true},
      {"a text file", "notes.txt", sound::kCountingSpeaker, false},
      {"a WAV file cut inside its header", "cut.wav", sound::kCountingSpeaker, false},
      {"a file that is not there", "missing.wav", sound::kCountingSpeaker, false},
      {"an unknown speaker", "tone.wav", "nimbo-no-such-speaker", false},
  };
  PeerConnectionFactoryInterface& factory = *created_->factory;
  sound::Counts& counting = sound::CountsOf(sound::kCountingSpeaker);
  for (const PlayoutCase& row : kCases) {
    SCOPED_TRACE(row.name);
    const uint64_t before = counting.buffers.load();
    const int started = fake::CurrentPlayout().started;
    ASSERT_EQ(factory.StartPlayout(dir.Path(row.file), row.speaker), row.plays ? 0 : -1);
    if (IsGst(backend_)) {
      if (row.plays) {
        EXPECT_TRUE(partytest::Eventually([&] { return counting.buffers.load() > before + 5; }, kBound))
            << "nothing played";
      } else {
        EXPECT_EQ(counting.live.load(), 0);
      }
    } else {
      const fake::Playout p = fake::CurrentPlayout();
      EXPECT_EQ(p.started, started + (row.plays ? 1 : 0));
      if (row.plays) {
        EXPECT_TRUE(p.playing);
        EXPECT_EQ(p.speakerId, row.speaker);
        EXPECT_EQ(p.path, dir.Path(row.file));
      }
    }
    factory.StopPlayout();
    if (IsGst(backend_)) {
      EXPECT_TRUE(partytest::Eventually([&] { return counting.live.load() == 0; }, kBound))
          << "the speaker still plays";
    } else {
      EXPECT_FALSE(fake::CurrentPlayout().playing);
    }
  }
}

// ---- Encoder rates

int64_t SentValue(const StatsReport& report, const std::string& kind, const std::string& name) {
  for (const StatsEntry& e : report.entries) {
    if (e.type != "ssrc" || e.id.size() < 10 || e.id.compare(e.id.size() - 5, 5, "_send") != 0)
      continue;
    for (const StatsValue& v : e.values) {
      if (v.name == "mediaType" && v.value == kind) return IntegerOf(e, name);
    }
  }
  return -1;
}

int64_t ReceivedVideoBytes(const StatsReport& report) {
  for (const StatsEntry& e : report.entries) {
    if (e.type != "ssrc" || e.id.size() < 10 || e.id.compare(e.id.size() - 5, 5, "_recv") != 0)
      continue;
    for (const StatsValue& v : e.values) {
      if (v.name == "mediaType" && v.value == "video") return IntegerOf(e, "bytesRecv");
    }
  }
  return -1;
}

bool Within(double measured, double wanted, double part) {
  return measured >= wanted * (1 - part) && measured <= wanted * (1 + part);
}

class RateConformance : public Conformance {
 protected:
  void TearDown() override {
    unsetenv(gst::kTestCameraPatternSetting);
    Conformance::TearDown();
  }
  // The far side's video rate (bit/s) once the encoder's rate control has
  // settled: over back-to-back windows of kMeasure from its first video, the
  // first that agrees with the one before within kSteady (or the last within
  // the bound). A slow machine feeds the encoder a backlog as it starts, and
  // it overshoots for longer before its frame dropping catches up.
  double FarVideoRate() {
    auto report = [&] {
      const size_t before = b_->With([&] { return b_->reports.size(); });
      EXPECT_EQ(pcB_->GetStats(), 0);
      EXPECT_TRUE(b_->WaitFor([&] { return b_->reports.size() > before; }));
      return std::make_pair(std::chrono::steady_clock::now(),
                            ReceivedVideoBytes(*b_->With([&] { return b_->reports.back(); })));
    };
    const auto end = std::chrono::steady_clock::now() + kBound;
    auto from = report();
    while (from.second <= 0) {
      if (std::chrono::steady_clock::now() > end) return -1;
      from = report();
    }
    double before = -1;
    double rate = -1;
    while (std::chrono::steady_clock::now() < end) {
      auto to = report();
      while (to.first - from.first < kMeasure) to = report();
      const double seconds = std::chrono::duration<double>(to.first - from.first).count();
      rate = 8.0 * static_cast<double>(to.second - from.second) / seconds;
      if (before > 0 && std::abs(rate - before) <= kSteady * before) break;
      before = rate;
      from = to;
    }
    return rate;
  }
  // The encoder's distance between key frames at the camera's pace: each
  // window holds one.
  static constexpr auto kMeasure = std::chrono::seconds(4);
  static constexpr double kSteady = 0.1;
};

// Each kind's encoder takes its own configured rate when its track is made:
// the sender reports what its encoders took, and over webrtcbin the far side
// receives the camera at that rate (a picture of noise, which no encoder
// shrinks below what it is allowed).
TEST_P(RateConformance, EachEncoderTakesTheRateConfiguredForItsKind) {
  if (IsGst(backend_)) setenv(gst::kTestCameraPatternSetting, "snow", 1);
  const struct {
    const char* name;
    int cameraKbps;
    int audioKbps;
    int64_t videoKbps;  // expected
    int64_t opusKbps;
  } kCases[] = {
      {"nothing configured", 0, 0, kDefaultCameraKbps, kDefaultAudioKbps},
      {"a low camera rate, a high microphone rate", 300, 48, 300, 48},
      {"a high camera rate", 1800, 24, 1800, 24},
      {"rates out of range", -5, 1000000, kDefaultCameraKbps, kDefaultAudioKbps},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    PeerConnectionFactoryInterface::SetConfigIntVar(kConfigCameraKbps, row.cameraKbps);
    PeerConnectionFactoryInterface::SetConfigIntVar(kConfigAudioKbps, row.audioKbps);
    Publish();
    Negotiate();
    ReportUntil([](const Counts& c) { return c.video > 0 && c.audio > 0; });
    const StatsReport sent = *a_->With([&] { return a_->reports.back(); });
    EXPECT_EQ(SentValue(sent, "video", "targetEncBitrate"), row.videoKbps * 1000);
    EXPECT_EQ(SentValue(sent, "audio", "targetEncBitrate"), row.opusKbps * 1000);
    if (IsGst(backend_)) {
      const double rate = FarVideoRate();
      EXPECT_TRUE(Within(rate, row.videoKbps * 1000.0, 0.2))
          << "the far side received " << rate << " bit/s";
    }
    pcB_.reset();
    pcA_.reset();
    if (IsGst(backend_)) {
      EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
    }
  }
}

// A screen's encoder takes the meeting service's screen rate, the camera's
// its own; only where the backend can capture a screen (webrtcbin needs an X
// display).
TEST_P(RateConformance, AScreenTakesTheScreenRateAndTheCameraItsOwn) {
  PeerConnectionFactoryInterface::SetConfigIntVar(kConfigScreenShareBottomKbps, 700);
  PeerConnectionFactoryInterface::SetConfigIntVar(kConfigCameraKbps, 400);
  a_ = std::make_unique<Party>("a");
  pcA_ = created_->factory->CreatePeerConnection({}, a_.get(), 0);
  ASSERT_NE(pcA_, nullptr);
  a_->pc = pcA_.get();
  VideoTrackHandle screen = pcA_->CreateScreenTrack("screen_s", 15, 0);
  if (screen == nullptr) GTEST_SKIP() << "no screen to capture here";
  stream_ = pcA_->CreateLocalMediaStream("screen_s");
  ASSERT_EQ(pcA_->AddVideoTrack(stream_, screen), 0);
  ASSERT_EQ(pcA_->AddStream(stream_), 0);
  b_ = std::make_unique<Party>("b");
  ASSERT_TRUE(a_->WaitFor([&] { return a_->renegotiations > 0; }));
  Negotiate();
  ReportUntil([](const Counts& c) { return c.video > 0; });
  const StatsReport sent = *a_->With([&] { return a_->reports.back(); });
  EXPECT_EQ(SentValue(sent, "video", "targetEncBitrate"), 700000);
}

// ---- Camera effects

// A decoded or captured picture's texture in a box: the mean difference of
// horizontally neighbouring luma values. A checkerboard has much; its blur
// almost none.
double Texture(const VideoFrame& f, int x0, int y0, int w, int h) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y0 + h && y < f.height; ++y) {
    for (int x = x0; x + 1 < x0 + w && x + 1 < f.width; ++x) {
      sum += std::abs(f.data[y * f.width + x] - f.data[y * f.width + x + 1]);
      ++n;
    }
  }
  return n > 0 ? sum / n : 0;
}

// Keeps the last frame it was given and counts them.
class KeepingRenderer final : public VideoRenderer {
 public:
  void OnFrame(std::unique_ptr<VideoFrame>& frame) override {
    {
      std::lock_guard<std::mutex> lock(mu);
      ++frames;
      last = *frame;
    }
    cv.notify_all();
  }
  int Count() {
    std::lock_guard<std::mutex> lock(mu);
    return frames;
  }
  // Waits until count frames came; the last one then.
  bool FramesAfter(int count, VideoFrame* out) {
    std::unique_lock<std::mutex> lock(mu);
    if (!cv.wait_for(lock, kBound, [&] { return frames >= count; })) return false;
    *out = last;
    return true;
  }
  std::mutex mu;
  std::condition_variable cv;
  int frames = 0;
  VideoFrame last;
};

const std::string kPersonPicture = std::string(RTC_GST_TEST_DATA) + "/camera/person_on_checks.jpg";
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

// The photograph as the camera gives it (I420, the camera's size).
VideoFrame DecodedPicture(const std::string& path) {
  gst::EnsureGstInit();
  VideoFrame frame;
  const std::string description = "filesrc location=\"" + path +
                                  "\" ! jpegdec ! videoconvert ! videoscale ! "
                                  "video/x-raw,format=I420,width=320,height=240 ! appsink name=out";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (pipeline == nullptr) {
    if (error != nullptr) g_error_free(error);
    return frame;
  }
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 30 * GST_SECOND);
  if (sample != nullptr) {
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      frame.width = kPictureWidth;
      frame.height = kPictureHeight;
      frame.data.assign(map.data, map.data + map.size);
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
  return frame;
}

// The checkerboard's corners, and the face.
struct Boxes {
  double corners;
  double face;
};
Boxes BoxesOf(const VideoFrame& f) {
  return {(Texture(f, 0, 0, 48, 48) + Texture(f, 272, 0, 48, 48)) / 2, Texture(f, 120, 20, 60, 60)};
}

class EffectsConformance : public Conformance {
 protected:
  void SetUp() override {
    Conformance::SetUp();
    reference_ = DecodedPicture(kPersonPicture);
    ASSERT_EQ(reference_.width, kPictureWidth);
    if (IsGst(backend_)) setenv(gst::kTestCameraPictureSetting, kPersonPicture.c_str(), 1);
  }
  void TearDown() override {
    unsetenv(gst::kTestCameraPictureSetting);
    unsetenv(kEffectsFolderSetting);
    Conformance::TearDown();
  }

  // A's camera with a sink of its own (the preview) and, over webrtcbin,
  // the far side's decoded picture.
  void Start() {
    Publish();
    ASSERT_EQ(pcA_->AddVideoSink(
                  camera_,
                  [](VideoRenderer* r, std::unique_ptr<VideoFrame> f) { r->OnFrame(f); }, &local_),
              0);
    Negotiate();
    if (IsGst(backend_)) {
      ASSERT_TRUE(b_->WaitFor([&] { return !b_->remoteTracks.empty(); }));
      const VideoTrackHandle far = b_->With([&] { return b_->remoteTracks[0]; });
      ASSERT_EQ(pcB_->AddVideoSink(
                    far, [](VideoRenderer* r, std::unique_ptr<VideoFrame> f) { r->OnFrame(f); },
                    &far_),
                0);
    }
  }

  // What the preview and the far side show once the effects had some
  // frames; the fake's camera is handed the photograph.
  void Look(VideoFrame* local, VideoFrame* far) {
    const int seen = local_.Count();
    if (!IsGst(backend_)) {
      for (int i = 0; i < 4; ++i) fake::LastPeer()->DeliverFrame(camera_, reference_);
    }
    ASSERT_TRUE(local_.FramesAfter(seen + 4, local));
    if (IsGst(backend_)) {
      ASSERT_TRUE(far_.FramesAfter(far_.Count() + 15, far));
    }
  }

  VideoFrame reference_;
  KeepingRenderer local_;
  KeepingRenderer far_;
};

// The effects change the camera's own sinks and, over webrtcbin, what the
// far side decodes: under blur or a plain picture the background's pattern
// is gone and the person stays.
TEST_P(EffectsConformance, TheBackgroundGoesAndThePersonStaysForThePreviewAndTheFarSide) {
  const Boxes original = BoxesOf(reference_);
  ASSERT_GT(original.corners, 20) << "the photograph has its pattern";
  VideoEffects blur;
  blur.background = VideoEffects::kBlur;
  VideoEffects grey;
  grey.background = VideoEffects::kPicture;
  grey.picturePath = std::string(RTC_GST_TEST_DATA) + "/camera/grey.png";
  VideoEffects none;
  const struct {
    const char* name;
    VideoEffects effects;
    bool patternKept;
  } kCases[] = {
      {"no effect", none, true},
      {"blur", blur, false},
      {"a plain picture", grey, false},
      {"off again", none, true},
  };
  Start();
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(pcA_->SetVideoEffects(camera_, row.effects), 0);
    VideoFrame local;
    VideoFrame far;
    Look(&local, &far);
    std::vector<std::pair<const char*, const VideoFrame*>> seen = {{"preview", &local}};
    if (IsGst(backend_)) seen.push_back({"far side", &far});
    for (const auto& [where, frame] : seen) {
      ASSERT_EQ(frame->width, kPictureWidth) << where;
      const Boxes b = BoxesOf(*frame);
      if (row.patternKept) {
        EXPECT_GT(b.corners, original.corners * 0.5) << where;
      } else {
        EXPECT_LT(b.corners, original.corners * 0.2) << where;
      }
      EXPECT_GT(b.face, original.face * 0.5) << where << ": the person";
    }
  }
}

// Refused effects keep what the camera had: a picture that does not decode,
// is too large or is no picture leaves the blur on; without the effects'
// library or its model nothing is applied, and the camera goes on as it is.
TEST_P(EffectsConformance, RefusedEffectsKeepWhatTheCameraHad) {
  const Boxes original = BoxesOf(reference_);
  const std::string loris = LORIS_TEST_DATA;
  Start();
  VideoEffects blur;
  blur.background = VideoEffects::kBlur;
  ASSERT_EQ(pcA_->SetVideoEffects(camera_, blur), 0);
  const struct {
    const char* name;
    std::string path;
  } kPictures[] = {
      {"no picture", std::string(RTC_GST_TEST_DATA) + "/camera/ORIGIN.md"},
      {"does not decode", loris + "/picture/truncated.jpg"},
      {"too large", std::string(RTC_GST_TEST_DATA) + "/camera/too_large.png"},
      {"a header beyond any size", loris + "/picture/huge_header.png"},
      {"missing", "/nonexistent/background.jpg"},
      {"a folder", loris},
  };
  for (const auto& row : kPictures) {
    SCOPED_TRACE(row.name);
    VideoEffects picture;
    picture.background = VideoEffects::kPicture;
    picture.picturePath = row.path;
    EXPECT_EQ(pcA_->SetVideoEffects(camera_, picture), kVideoEffectsBadPicture);
  }
  VideoFrame local;
  VideoFrame far;
  Look(&local, &far);
  EXPECT_LT(BoxesOf(local).corners, original.corners * 0.2) << "the blur stays";

  // Without the library, or with it but without its model.
  ASSERT_EQ(pcA_->SetVideoEffects(camera_, VideoEffects()), 0);
  char empty[] = "/tmp/nimbo-effects-XXXXXX";
  ASSERT_NE(mkdtemp(empty), nullptr);
  const std::string withLibrary = std::string(empty) + "/lib";
  ASSERT_EQ(mkdir(withLibrary.c_str(), 0700), 0);
  ASSERT_EQ(symlink(effects::Where().library.c_str(), (withLibrary + "/libLorisAI.so").c_str()), 0);
  VideoEffects beauty;
  beauty.beautifier = true;
  for (const std::string& folder : {std::string(empty), withLibrary}) {
    SCOPED_TRACE(folder);
    setenv(kEffectsFolderSetting, folder.c_str(), 1);
    EXPECT_EQ(pcA_->SetVideoEffects(camera_, blur), kVideoEffectsUnavailable);
    if (folder == empty) {
      EXPECT_EQ(pcA_->SetVideoEffects(camera_, beauty), kVideoEffectsUnavailable);
    }
    Look(&local, &far);
    EXPECT_GT(BoxesOf(local).corners, original.corners * 0.5) << "the camera as it is";
  }
  unsetenv(kEffectsFolderSetting);
  unlink((withLibrary + "/libLorisAI.so").c_str());
  rmdir(withLibrary.c_str());
  rmdir(empty);
  // A screen or a remote track takes no effects.
  if (IsGst(backend_)) {
    const VideoTrackHandle remote = b_->With([&] { return b_->remoteTracks[0]; });
    EXPECT_EQ(pcB_->SetVideoEffects(remote, blur), -1);
  }
}

// A paused camera captures nothing: nothing is sent and its own sink gets
// no frame, until it resumes; then both go on. The fake's camera is handed
// frames as a capture driver would.
TEST_P(Conformance, APausedCameraCapturesAndSendsNothingUntilItResumes) {
  Publish();
  KeepingRenderer own;
  ASSERT_EQ(pcA_->AddVideoSink(
                camera_, [](VideoRenderer* r, std::unique_ptr<VideoFrame> f) { r->OnFrame(f); }, &own),
            0);
  // The sink goes before the renderer, however the test ends: once removed
  // it gets no further frame.
  struct Detach {
    PeerConnectionInterface* pc;
    VideoTrackHandle track;
    VideoRenderer* renderer;
    ~Detach() { pc->RemoveVideoSink(track, renderer); }
  } detach{pcA_.get(), camera_, &own};
  Negotiate();
  VideoFrame picture;
  picture.width = 320;
  picture.height = 240;
  picture.data.assign(320 * 240 * 3 / 2, 128);
  auto capture = [&] {
    if (IsGst(backend_)) return;
    for (int i = 0; i < 3; ++i) fake::LastPeer()->DeliverFrame(camera_, picture);
    EXPECT_TRUE(fake::LastPeer()->WaitIdle());
  };
  const Counts start = ReportUntil([](const Counts& c) { return c.video > 0 && c.audio > 0; });
  ASSERT_GT(start.video, 0);
  capture();
  VideoFrame seen;
  ASSERT_TRUE(own.FramesAfter(1, &seen));

  EXPECT_EQ(pcA_->PauseVideoCapture(camera_, true), 0);
  EXPECT_EQ(pcA_->PauseVideoCapture(camera_, true), 0);
  // What was on its way has arrived once neither the sent count nor the own
  // frames moved across a stretch of both a window of sound and kQuiet, many
  // pictures' time at the camera's pace: on a busy machine a window of sound
  // alone may pass while the encoder still works through the pictures
  // queued before the pause.
  constexpr auto kQuiet = std::chrono::seconds(1);
  Counts settled = Report();
  int ownSettled = own.Count();
  for (int tries = 0; tries < 20; ++tries) {
    capture();
    const auto from = std::chrono::steady_clock::now();
    const Counts later = ReportUntil([&](const Counts& c) {
      return c.audio >= settled.audio + kWindow && std::chrono::steady_clock::now() - from >= kQuiet;
    });
    const bool still = later.video == settled.video && own.Count() == ownSettled;
    settled = later;
    ownSettled = own.Count();
    if (still) break;
  }
  capture();
  // Paused for a while, so a camera that made up for the time on resuming
  // would show it.
  const Counts paused =
      ReportUntil([&](const Counts& c) { return c.audio >= settled.audio + 4 * kWindow; });
  EXPECT_EQ(paused.video, settled.video) << "a paused camera sends";
  EXPECT_EQ(own.Count(), ownSettled) << "a paused camera gives its own sink frames";

  EXPECT_EQ(pcA_->PauseVideoCapture(camera_, false), 0);
  const int ownBefore = own.Count();
  const auto resumedAt = std::chrono::steady_clock::now();
  capture();
  const Counts resumed = ReportUntil([&](const Counts& c) { return c.video > paused.video; });
  EXPECT_GT(resumed.video, paused.video) << "the resumed camera sends nothing";
  EXPECT_TRUE(own.FramesAfter(ownBefore + 1, &seen)) << "the resumed camera gives no frame";
  if (IsGst(backend_)) {
    // At its own pace from the moment it resumed: 15 pictures take a second
    // (a busy machine only makes that longer), not the burst of all it
    // missed while paused.
    ASSERT_TRUE(own.FramesAfter(ownBefore + 15, &seen));
    EXPECT_GE(std::chrono::steady_clock::now() - resumedAt, std::chrono::milliseconds(700))
        << "the resumed camera made up for the time it was paused";
  }

  // Only a local camera pauses.
  EXPECT_EQ(pcA_->PauseVideoCapture(nullptr, true), -1);
  if (IsGst(backend_)) {
    const VideoTrackHandle remote = b_->With([&] { return b_->remoteTracks[0]; });
    EXPECT_EQ(pcB_->PauseVideoCapture(remote, true), -1);
  }
}

// ---- A computer without devices

// The first m-line of a kind in a description: none, one that only
// receives, or one that sends.
enum class MLine { kNone, kReceives, kSends };

std::string MLineText(const std::string& sdp, const std::string& kind, size_t from = 0) {
  const size_t at = sdp.find("\nm=" + kind + " ", from);
  if (at == std::string::npos) return std::string();
  const size_t end = sdp.find("\nm=", at + 1);
  return sdp.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

MLine FirstMLine(const std::string& sdp, const std::string& kind) {
  const std::string m = MLineText(sdp, kind);
  if (m.empty()) return MLine::kNone;
  if (m.find("a=recvonly") != std::string::npos) return MLine::kReceives;
  if (m.find("a=sendrecv") != std::string::npos || m.find("a=sendonly") != std::string::npos)
    return MLine::kSends;
  return MLine::kNone;
}

size_t MLineCount(const std::string& sdp, const std::string& kind) {
  size_t n = 0;
  for (size_t at = sdp.find("\nm=" + kind + " "); at != std::string::npos;
       at = sdp.find("\nm=" + kind + " ", at + 1))
    ++n;
  return n;
}

// Each m-line's kind and mid, in order.
std::vector<std::string> Mids(const std::string& sdp) {
  std::vector<std::string> out;
  for (size_t at = sdp.find("\nm="); at != std::string::npos; at = sdp.find("\nm=", at + 1)) {
    const std::string kind = sdp.substr(at + 3, sdp.find(' ', at) - at - 3);
    const size_t mid = sdp.find("a=mid:", at);
    const size_t next = sdp.find("\nm=", at + 1);
    out.push_back(kind + ":" +
                  (mid != std::string::npos && mid < next
                       ? sdp.substr(mid + 6, sdp.find_first_of("\r\n", mid) - mid - 6)
                       : std::string()));
  }
  return out;
}

const char* Name(MLine m) {
  return m == MLine::kNone ? "none" : m == MLine::kReceives ? "receives" : "sends";
}

// The far side's tone (the test tone: a sine of 440 Hz).
constexpr double kToneHz = 440;

// The sound server's speaker this side plays on over webrtcbin.
constexpr char kPulseSpeaker[] = "SpeakerA";

class ReceiveConformance : public Conformance {
 protected:
  // This side's stream, with the devices it has, published.
  void PublishWith(bool microphone, bool camera) {
    pcB_.reset();
    pcA_.reset();
    if (IsGst(backend_)) {
      EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
    }
    a_ = std::make_unique<Party>("a");
    b_ = std::make_unique<Party>("b");
    pcA_ = created_->factory->CreatePeerConnection({}, a_.get(), 0);
    ASSERT_NE(pcA_, nullptr);
    a_->pc = pcA_.get();
    stream_ = pcA_->CreateLocalMediaStream("streamC");
    camera_ = nullptr;
    microphone_ = nullptr;
    if (camera) {
      camera_ = pcA_->CreateVideoTrack("video_streamC", gst::kTestCameraId, 320, 240, 15, nullptr);
      ASSERT_NE(camera_, nullptr);
      ASSERT_EQ(pcA_->AddVideoTrack(stream_, camera_), 0);
    }
    if (microphone) {
      microphone_ = pcA_->CreateAudioTrack("audio_streamC", MediaConstraints());
      ASSERT_NE(microphone_, nullptr);
      ASSERT_EQ(pcA_->AddAudioTrack(stream_, microphone_), 0);
    }
    ASSERT_EQ(pcA_->AddStream(stream_), 0);
    ASSERT_TRUE(a_->WaitFor([&] { return a_->renegotiations > 0; }));
    // Over webrtcbin the far side is heard on a speaker of the sound server.
    if (IsGst(backend_)) {
      ASSERT_EQ(pcA_->SetPlayoutDevice(PulseSpeakerId()), 0);
    }
  }

  // The sound server's speaker as the device list names it.
  std::string PulseSpeakerId() {
    DeviceLists lists;
    created_->factory->GetDevices(&lists);
    for (const DeviceInfo& d : lists.speakers) {
      if (d.id.find(kPulseSpeaker) != std::string::npos) return d.id;
    }
    ADD_FAILURE() << "the sound server's speaker is not listed";
    return std::string();
  }

  // A's offer with the options, set; returned.
  std::string Offer(const OfferAnswerOptions& o) {
    const size_t before = a_->With([&] { return a_->descriptions.size(); });
    EXPECT_EQ(pcA_->CreateOffer(o), 0);
    EXPECT_TRUE(a_->WaitFor([&] { return a_->descriptions.size() > before; }));
    const std::string offer = a_->With([&] {
      return a_->descriptions.size() > before ? a_->descriptions.back().second : std::string();
    });
    EXPECT_EQ(pcA_->SetLocalDescription(offer, 0, nullptr), 0);
    return offer;
  }

  // The far side answers A's offer, sending its tone and picture where the
  // offer lets it: a second webrtcbin with the test camera and tone, or
  // the fake's far side. Then connected.
  void FarSideAnswers(const std::string& offer) {
    const size_t results = a_->With([&] { return a_->remoteResults.size(); });
    std::string answer;
    if (IsGst(backend_)) {
      if (pcB_ == nullptr) {
        a_->other = b_.get();
        b_->other = a_.get();
        pcB_ = created_->factory->CreatePeerConnection({}, b_.get(), 0);
        ASSERT_NE(pcB_, nullptr);
        b_->pc = pcB_.get();
        MediaStreamHandle far = pcB_->CreateLocalMediaStream("far");
        VideoTrackHandle picture =
            pcB_->CreateVideoTrack("far-video", gst::kTestCameraId, 320, 240, 15, nullptr);
        AudioTrackHandle tone = pcB_->CreateAudioTrack("far-audio", MediaConstraints());
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(tone, nullptr);
        ASSERT_EQ(pcB_->AddAudioTrack(far, tone), 0);
        ASSERT_EQ(pcB_->AddVideoTrack(far, picture), 0);
        ASSERT_EQ(pcB_->AddStream(far), 0);
      }
      const size_t farResults = b_->With([&] { return b_->remoteResults.size(); });
      const size_t farDescriptions = b_->With([&] { return b_->descriptions.size(); });
      ASSERT_EQ(pcB_->SetRemoteDescription(offer, false), 1);
      ASSERT_TRUE(b_->WaitFor([&] { return b_->remoteResults.size() > farResults; }));
      ASSERT_TRUE(b_->With([&] { return b_->remoteResults.back(); }));
      a_->ReadyForCandidates();
      ASSERT_EQ(pcB_->CreateAnswer(OfferAnswerOptions()), 0);
      ASSERT_TRUE(b_->WaitFor([&] { return b_->descriptions.size() > farDescriptions; }));
      answer = b_->With([&] { return b_->descriptions.back().second; });
      ASSERT_EQ(pcB_->SetLocalDescription(answer, 0, nullptr), 0);
    } else {
      answer = fake::RemoteAnswerFor(
          offer, {{"far", "far-audio", 4242, true}, {"far", "far-video", 4244}});
    }
    ASSERT_EQ(pcA_->SetRemoteDescription(answer, true) & 0xff, 1);
    ASSERT_TRUE(a_->WaitFor([&] { return a_->remoteResults.size() > results; }));
    ASSERT_TRUE(a_->With([&] { return a_->remoteResults.back(); })) << answer;
    if (IsGst(backend_)) b_->ReadyForCandidates();
    ASSERT_TRUE(a_->WaitFor([&] {
      for (int s : a_->ice) {
        if (s == kIceConnectionConnected || s == kIceConnectionCompleted) return true;
      }
      return false;
    }));
  }

  // A's received audio, once it satisfies done (or the last report).
  Heard HeardUntil(const std::function<bool(const Heard&)>& done) {
    auto listen = [&] {
      const size_t before = a_->With([&] { return a_->reports.size(); });
      EXPECT_EQ(pcA_->GetStats(), 0);
      EXPECT_TRUE(a_->WaitFor([&] { return a_->reports.size() > before; }));
      return HeardOf(*a_->With([&] { return a_->reports.back(); }));
    };
    const auto end = std::chrono::steady_clock::now() + kBound;
    Heard h = listen();
    while (!done(h) && std::chrono::steady_clock::now() < end) h = listen();
    return h;
  }

  // The far side's picture reaches a renderer of A's remote track (the
  // fake's far camera is handed frames as a capture driver would).
  bool PictureDrawn(KeepingRenderer* renderer) {
    if (!a_->WaitFor([&] { return !a_->remoteTracks.empty(); })) return false;
    const VideoTrackHandle far = a_->With([&] { return a_->remoteTracks.front(); });
    EXPECT_EQ(
        pcA_->AddVideoSink(
            far, [](VideoRenderer* r, std::unique_ptr<VideoFrame> f) { r->OnFrame(f); }, renderer),
        0);
    if (!IsGst(backend_)) {
      for (int i = 0; i < 10; ++i)
        fake::LastPeer()->DeliverFrame(far, fake::TestPattern(320, 240, 1));
    }
    VideoFrame frame;
    const bool drawn = renderer->FramesAfter(10, &frame);
    EXPECT_EQ(frame.width, 320);
    pcA_->RemoveVideoSink(far, renderer);
    return drawn;
  }

  // Over webrtcbin: the far side's tone at the sound server's speaker, once
  // it is loud there (or the bound passed).
  nimbotest::ToneHeard SpeakerUntilTone() {
    nimbotest::ToneHeard tone;
    const auto end = std::chrono::steady_clock::now() + kBound;
    do {
      std::vector<int16_t> pcm =
          nimbotest::ProcessSoundServer().Record(std::string(kPulseSpeaker) + ".monitor", 600);
      // The recording's start may be the silence before the server's first
      // buffer.
      const auto first =
          std::find_if(pcm.begin(), pcm.end(), [](int16_t v) { return std::abs(v) > 64; });
      pcm.erase(pcm.begin(), first);
      tone = nimbotest::ToneIn(pcm, 48000, kToneHz);
    } while (tone.dbfs <= -35 && std::chrono::steady_clock::now() < end);
    return tone;
  }
};

// A computer without a microphone, without a camera or without both still
// offers to receive what the options ask for: its offer holds audio and
// video (receive-only where it sends nothing), the far side sends its tone
// and picture there, and this side draws the picture and plays the tone
// (the level played, and over webrtcbin the tone at the sound server's
// speaker), while it sends only what it has. A word of 0 asks for nothing.
TEST_P(ReceiveConformance, AComputerWithoutDevicesReceivesAudioAndVideo) {
  const struct {
    const char* name;
    bool microphone;
    bool camera;
    int32_t receiveVideo;  // the options' words, in the library's order
    int32_t receiveAudio;
    MLine audio;
    MLine video;
  } kCases[] = {
      {"without devices", false, false, -1, -1, MLine::kReceives, MLine::kReceives},
      {"without a microphone", false, true, -1, -1, MLine::kReceives, MLine::kSends},
      {"without a camera, with the ICE restart's words", true, false, 1, 1, MLine::kSends,
       MLine::kReceives},
      {"without devices, video not asked for", false, false, 0, -1, MLine::kReceives, MLine::kNone},
      {"without devices, nothing asked for", false, false, 0, 0, MLine::kNone, MLine::kNone},
      {"with both, nothing asked for", true, true, 0, 0, MLine::kSends, MLine::kSends},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(PublishWith(row.microphone, row.camera));
    OfferAnswerOptions o;
    o.word1 = row.receiveVideo;
    o.word2 = row.receiveAudio;
    const std::string offer = Offer(o);
    EXPECT_EQ(Name(FirstMLine(offer, "audio")), Name(row.audio)) << offer;
    EXPECT_EQ(Name(FirstMLine(offer, "video")), Name(row.video)) << offer;
    EXPECT_LE(MLineCount(offer, "audio"), 1u) << offer;
    EXPECT_LE(MLineCount(offer, "video"), 1u) << offer;
    EXPECT_EQ(MLineCount(offer, "application"), 1u) << offer;
    ASSERT_NO_FATAL_FAILURE(FarSideAnswers(offer));

    // The far side's picture is drawn where the offer lets it come.
    KeepingRenderer far;
    if (row.video != MLine::kNone) {
      EXPECT_TRUE(PictureDrawn(&far)) << "the far side's picture";
    }
    // Its tone is played: packets come and the level played is above 1.
    const Heard start = HeardUntil([&](const Heard& h) {
      return row.audio == MLine::kNone || (h.packets > 0 && h.level > 1);
    });
    if (row.audio != MLine::kNone) {
      EXPECT_GT(start.level, 1) << "the far side's tone is not played";
      const Heard later =
          HeardUntil([&](const Heard& h) { return h.packets >= start.packets + kWindow; });
      EXPECT_GE(later.packets, start.packets + kWindow) << "the far side's tone stopped";
      if (IsGst(backend_)) {
        const nimbotest::ToneHeard tone = SpeakerUntilTone();
        EXPECT_GT(tone.dbfs, -35) << "the speaker does not play the far side's tone";
        // And it is what plays there: nearly all of the sound is the tone.
        EXPECT_GT(tone.share, -6) << "the speaker plays more than the far side's tone";
      }
    } else {
      EXPECT_EQ(start.packets, -1) << "audio arrives without an m-line for it";
    }
    // What this side sends is what it has.
    const Counts sent = ReportUntil([&](const Counts& c) {
      return (!row.microphone || c.audio > 0) && (!row.camera || c.video > 0);
    });
    EXPECT_EQ(sent.audio > 0, row.microphone) << sent.audio;
    EXPECT_EQ(sent.video > 0, row.camera) << sent.video;
    if (row.video == MLine::kNone) {
      EXPECT_TRUE(a_->With([&] { return a_->remoteTracks.empty(); }))
          << "video arrives without an m-line for it";
    }
    pcB_.reset();
    pcA_.reset();
    if (IsGst(backend_)) {
      EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
    }
  }
  if (IsGst(backend_)) {
    const nimbotest::SoundMeasure after = nimbotest::Measure(
        nimbotest::ProcessSoundServer().Record(std::string(kPulseSpeaker) + ".monitor", 500),
        48000);
    EXPECT_LT(after.rmsDbfs, -60) << "the speaker still plays after the connections went";
  }
}

// A microphone that comes after the first negotiation is sent on an m-line
// of its own (webrtcbin cannot turn the receiving one to sending), with a
// renegotiation; the far side then hears it, and this side still hears the
// far side's tone on the first one.
TEST_P(ReceiveConformance, AMicrophoneSentLaterGetsAnMLineOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(PublishWith(false, true));
  const std::string first = Offer(OfferAnswerOptions());
  ASSERT_EQ(Name(FirstMLine(first, "audio")), Name(MLine::kReceives)) << first;
  ASSERT_NO_FATAL_FAILURE(FarSideAnswers(first));
  ASSERT_GT(HeardUntil([](const Heard& h) { return h.level > 1; }).level, 1);

  const int asked = a_->With([&] { return a_->renegotiations; });
  microphone_ = pcA_->CreateAudioTrack("audio_streamC", MediaConstraints());
  ASSERT_NE(microphone_, nullptr);
  ASSERT_EQ(pcA_->AddAudioTrack(stream_, microphone_), 0);
  ASSERT_TRUE(a_->WaitFor([&] { return a_->renegotiations > asked; })) << "no renegotiation";
  const std::string second = Offer(OfferAnswerOptions());
  EXPECT_EQ(MLineCount(second, "audio"), 2u) << second;
  EXPECT_EQ(Name(FirstMLine(second, "audio")), Name(MLine::kReceives)) << second;
  const size_t last = second.rfind("\nm=");
  EXPECT_EQ(second.compare(last, 9, "\nm=audio "), 0)
      << "the new m-line is not the last: " << second;
  EXPECT_NE(second.find("a=sendrecv", last), std::string::npos) << second;
  const std::vector<std::string> midsBefore = Mids(first);
  const std::vector<std::string> midsAfter = Mids(second);
  ASSERT_EQ(midsAfter.size(), midsBefore.size() + 1) << second;
  EXPECT_TRUE(std::equal(midsBefore.begin(), midsBefore.end(), midsAfter.begin()))
      << "the m-lines before moved";
  ASSERT_NO_FATAL_FAILURE(FarSideAnswers(second));

  // The microphone is sent, and over webrtcbin the far side hears it.
  const Counts sent = ReportUntil([](const Counts& c) { return c.audio > 0; });
  EXPECT_GT(sent.audio, 0);
  if (IsGst(backend_)) {
    Heard far;
    const auto end = std::chrono::steady_clock::now() + kBound;
    do {
      const size_t before = b_->With([&] { return b_->reports.size(); });
      ASSERT_EQ(pcB_->GetStats(), 0);
      ASSERT_TRUE(b_->WaitFor([&] { return b_->reports.size() > before; }));
      far = HeardOf(*b_->With([&] { return b_->reports.back(); }));
    } while ((far.packets <= 0 || far.level <= 1) && std::chrono::steady_clock::now() < end);
    EXPECT_GT(far.packets, 0) << "the far side gets nothing of the microphone";
    EXPECT_GT(far.level, 1) << "the far side hears the microphone silent";
  }
  const Heard start = HeardUntil([](const Heard& h) { return h.packets > 0; });
  const Heard later = HeardUntil(
      [&](const Heard& h) { return h.packets >= start.packets + kWindow && h.level > 1; });
  EXPECT_GE(later.packets, start.packets + kWindow) << "the far side's tone stopped";
  EXPECT_GT(later.level, 1);
}

// The saved hostile offers of the offer fuzz target, with the accepted one.
std::vector<std::pair<std::string, std::string>> SavedOffers(const std::string& prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::string dir = std::string(RTC_GST_TEST_DATA) + "/remote_offer";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      std::ifstream in(dir + "/" + name, std::ios::binary);
      out.push_back({name, std::string(std::istreambuf_iterator<char>(in), {})});
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A description's m-sections, the session part first.
std::vector<std::string> Sections(const std::string& sdp) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at = sdp.find("\nm="); at != std::string::npos; at = sdp.find("\nm=", at + 1)) {
    out.push_back(sdp.substr(from, at + 1 - from));
    from = at + 1;
  }
  out.push_back(sdp.substr(from));
  return out;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += p;
  return out;
}

// The far side's answer offered again, as a renegotiation of its own.
std::string AsOffer(std::string sdp) {
  for (const char* setup : {"a=setup:active", "a=setup:passive"}) {
    for (size_t at = sdp.find(setup); at != std::string::npos; at = sdp.find(setup, at))
      sdp.replace(at, std::strlen(setup), "a=setup:actpass");
  }
  return sdp;
}

// Offers that the engine cannot take are refused before it, one by one and
// twelve at once, the session untouched: no result follows, the state stays
// stable, a good renegotiation of the far side is taken after them and the
// media flows on.
TEST_P(Conformance, HostileOffersAreRefusedAndTheSessionGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Publish());
  ASSERT_NO_FATAL_FAILURE(Negotiate());
  std::vector<std::pair<std::string, std::string>> hostile = SavedOffers("refused_");
  ASSERT_GE(hostile.size(), 9u);
  // Against this session's own m-lines: two swapped, one left out.
  const std::string good = AsOffer(answer_);
  std::vector<std::string> parts = Sections(good);
  ASSERT_GE(parts.size(), 3u);
  std::vector<std::string> swapped = parts;
  std::swap(swapped[1], swapped[2]);
  hostile.push_back({"swapped m-lines", Joined(swapped)});
  std::vector<std::string> fewer = parts;
  fewer.pop_back();
  hostile.push_back({"an m-line left out", Joined(fewer)});
  const size_t results = a_->With([&] { return a_->remoteResults.size(); });
  for (const auto& offer : hostile)
    EXPECT_EQ(pcA_->SetRemoteDescription(offer.second, false) & 0xff, 0) << offer.first;
  // Twelve at once, from as many threads.
  std::promise<void> go;
  std::shared_future<void> start = go.get_future().share();
  std::vector<std::future<int>> burst;
  for (size_t i = 0; i < 12; ++i) {
    const std::string text = hostile[i % hostile.size()].second;
    burst.push_back(std::async(std::launch::async, [&, text] {
      start.wait();
      return pcA_->SetRemoteDescription(text, false) & 0xff;
    }));
  }
  go.set_value();
  for (auto& f : burst) EXPECT_EQ(f.get(), 0);
  EXPECT_EQ(pcA_->GetSignalingState(), kSignalingStable);
  EXPECT_EQ(a_->With([&] { return a_->remoteResults.size(); }), results);
  // The far side renegotiates: taken and answered.
  ASSERT_EQ(pcA_->SetRemoteDescription(good, false) & 0xff, 1);
  ASSERT_TRUE(a_->WaitFor([&] { return a_->remoteResults.size() > results; }));
  EXPECT_TRUE(a_->With([&] { return a_->remoteResults.back(); }));
  const size_t described = a_->With([&] { return a_->descriptions.size(); });
  ASSERT_EQ(pcA_->CreateAnswer(OfferAnswerOptions()), 0);
  ASSERT_TRUE(a_->WaitFor([&] { return a_->descriptions.size() > described; }));
  const std::string answer = a_->With([&] { return a_->descriptions.back().second; });
  ASSERT_EQ(pcA_->SetLocalDescription(answer, 0, nullptr), 0);
  ASSERT_TRUE(nimbotest::Eventually([&] { return pcA_->GetSignalingState() == kSignalingStable; }, 30000));
  const Counts before = Report();
  const Counts after = ReportUntil([&](const Counts& c) { return c.video > before.video + kWindow; });
  EXPECT_GT(after.video, before.video + kWindow);
}

INSTANTIATE_TEST_SUITE_P(Backends, Conformance,
                         ::testing::Values(std::string("fake"), std::string(gst::kGstBackendName)),
                         [](const ::testing::TestParamInfo<std::string>& row) { return row.param; });
INSTANTIATE_TEST_SUITE_P(Backends, MediaConformance,
                         ::testing::Values(std::string("fake"), std::string(gst::kGstBackendName)),
                         [](const ::testing::TestParamInfo<std::string>& row) { return row.param; });
INSTANTIATE_TEST_SUITE_P(Backends, SpeakerConformance,
                         ::testing::Values(std::string("fake"), std::string(gst::kGstBackendName)),
                         [](const ::testing::TestParamInfo<std::string>& row) { return row.param; });
INSTANTIATE_TEST_SUITE_P(Backends, RateConformance,
                         ::testing::Values(std::string("fake"), std::string(gst::kGstBackendName)),
                         [](const ::testing::TestParamInfo<std::string>& row) { return row.param; });
INSTANTIATE_TEST_SUITE_P(Backends, ReceiveConformance,
                         ::testing::Values(std::string("fake"), std::string(gst::kGstBackendName)),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                           return row.param;
                         });
INSTANTIATE_TEST_SUITE_P(Backends, EffectsConformance,
                         ::testing::Values(std::string("fake"), std::string(gst::kGstBackendName)),
                         [](const ::testing::TestParamInfo<std::string>& row) { return row.param; });

}  // namespace
