// What the fake backend does, the webrtcbin backend does too: one table of
// operations on a published camera and microphone and what the sender's
// statistics then say (packets that go on or stop, the microphone's level),
// run once per backend; and the calls that take media out return at once on
// both, before negotiation as after it.
#include <gtest/gtest.h>
#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "party.h"
#include "rtc/peer_connection.h"
#include "rtcfake/fake_rtc.h"
#include "rtcgst/gst_backend.h"

namespace {

using namespace corvid;

using partytest::kBound;
using partytest::Party;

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
      fake::Reset();
    }
    created_ = PeerConnectionFactoryInterface::Create();
    ASSERT_NE(created_->factory, nullptr);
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
      answer = fake::RemoteAnswerFor(offer);
    }
    ASSERT_EQ(pcA_->SetRemoteDescription(answer, true) & 0xff, 1);
    ASSERT_TRUE(a_->WaitFor([&] { return !a_->remoteResults.empty(); }));
    if (IsGst(backend_)) b_->ReadyForCandidates();
    ASSERT_TRUE(a_->WaitFor([&] {
      for (int s : a_->ice) {
        if (s == kIceConnectionConnected || s == kIceConnectionCompleted) return true;
      }
      return false;
    }));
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

  std::string backend_;
  std::unique_ptr<FactoryCreateResult> created_;
  // Made afresh by Publish; each outlives its connection.
  std::unique_ptr<Party> a_;
  std::unique_ptr<Party> b_;
  std::unique_ptr<PeerConnectionInterface> pcA_;
  std::unique_ptr<PeerConnectionInterface> pcB_;
  MediaStreamHandle stream_;
  VideoTrackHandle camera_;
  AudioTrackHandle microphone_;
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
       [](Conformance& c, PeerConnectionInterface&, const VideoTrackHandle&, const AudioTrackHandle&) {
         static_cast<MediaConformance&>(c).StopMicrophone();
       },
       true, true, false, false},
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
    if (!IsGst(backend_)) fake::Reset();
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
  // Stopped once a window of video passed without audio.
  Counts settled = Report();
  for (int tries = 0; tries < 20; ++tries) {
    const Counts later = ReportUntil([&](const Counts& c) { return c.video >= settled.video + kWindow; });
    const bool still = later.audio == settled.audio;
    settled = later;
    if (still) break;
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
  const long before = ThreadCount();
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
  const long before = ThreadCount();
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

INSTANTIATE_TEST_SUITE_P(Backends, Conformance,
                         ::testing::Values(std::string("fake"), std::string(gst::kGstBackendName)),
                         [](const ::testing::TestParamInfo<std::string>& row) { return row.param; });
INSTANTIATE_TEST_SUITE_P(Backends, MediaConformance,
                         ::testing::Values(std::string("fake"), std::string(gst::kGstBackendName)),
                         [](const ::testing::TestParamInfo<std::string>& row) { return row.param; });

}  // namespace
