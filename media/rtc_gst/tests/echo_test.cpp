// Echo cancellation judged where the far side hears it: the near side plays
// the far side's tone on a speaker of a sound server of the test's own and
// records that speaker's monitor, a perfect linear echo; what the near side
// sends is played on the far side's own speaker and recorded from its
// monitor. A second tone played into the near speaker stands for the near
// side's own voice, which must still go out, and the near speaker's monitor
// shows the far side's tone is playing at all.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nimbotest/pulse_server.h"
#include "party.h"
#include "rtc/peer_connection.h"
#include "rtcgst/gst_backend.h"

namespace gstecho {
namespace {

using namespace corvid;
using partytest::Party;

constexpr char kNearSpeaker[] = "SpeakerA";
constexpr char kNearMonitor[] = "SpeakerA.monitor";
// A speaker plugged in mid-call.
constexpr char kPluggedSpeaker[] = "NimboEchoPlugged";
constexpr char kFarSpeaker[] = "SpeakerB";
constexpr char kFarMonitor[] = "SpeakerB.monitor";
// The test microphone's tone (audiotestsrc's own frequency), and the near
// side's voice.
constexpr double kFarHz = 440;
constexpr double kNearHz = 1000;
constexpr int kRate = 48000;
constexpr int kWindowMs = 1500;
// What the canceller must take out of the echo.
constexpr double kCancelledDb = 15;
// How much of the near voice, and of the far tone on the near speaker, may
// be lost to what the canceller does.
constexpr double kKeptDb = 10;
constexpr auto kConverges = std::chrono::seconds(30);

// A tone's level, allowing for a clock that runs a little off.
double ToneLevel(const std::vector<int16_t>& pcm, double hz) {
  if (pcm.size() < static_cast<size_t>(kRate) * kWindowMs / 1000) return -120;
  double best = -120;
  for (double d : {-1.0, -0.5, 0.0, 0.5, 1.0}) best = std::max(best, nimbotest::ToneDbfs(pcm, kRate, hz + d));
  return best;
}

// One window of both speakers.
struct Heard {
  double played = -120;  // the far side's tone on the near speaker
  double echo = -120;    // that tone come back to the far side
  double voice = -120;   // the near side's voice at the far side
};

std::string Text(const Heard& h) {
  std::ostringstream out;
  out << "played " << h.played << " dBFS, echo " << h.echo << " dBFS, voice " << h.voice << " dBFS";
  return out.str();
}

class GstEcho : public ::testing::Test {
 protected:
  void SetUp() override {
    // Exported before the first device listing when this comes first; the
    // program's own server when it has one.
    nimbotest::PulseServer& server = nimbotest::ProcessSoundServer();
    ASSERT_TRUE(server.ok()) << server.error();
    pulse_ = &server;
    setenv(kBackendSetting, gst::kGstBackendName, 1);
    setenv(gst::kLocalAddressesSetting, "127.0.0.1", 1);
    // The far side's microphone is the test tone.
    setenv(gst::kTestDevicesSetting, "1", 1);
    gst::InstallGstBackend();
    created_ = PeerConnectionFactoryInterface::Create();
    ASSERT_NE(created_->factory, nullptr);
    DeviceLists lists;
    created_->factory->GetDevices(&lists);
    auto listed = [](const std::vector<DeviceInfo>& devices, const std::string& id) {
      for (const DeviceInfo& d : devices) {
        if (d.id == id) return true;
      }
      return false;
    };
    ASSERT_TRUE(listed(lists.speakers, kNearSpeaker) && listed(lists.speakers, kFarSpeaker) &&
                listed(lists.microphones, kNearMonitor))
        << "the devices do not come from the test's sound server";
  }
  void TearDown() override {
    Hang();
    StopVoice();
    EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
    if (plugged_ >= 0) pulse_->Unload(plugged_);
    unsetenv(kBackendSetting);
  }

  // The near side's voice on its speaker, beside what the far side plays.
  void StartVoice() {
    StopVoice();
    GError* error = nullptr;
    const std::string launch = "audiotestsrc is-live=true freq=" + std::to_string(static_cast<int>(kNearHz)) +
                               " volume=0.1 ! audio/x-raw,rate=48000,channels=1 ! pulsesink device=" +
                               nearSpeaker_;
    voice_ = gst_parse_launch(launch.c_str(), &error);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_NE(gst_element_set_state(voice_, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
  }
  void StopVoice() {
    if (voice_ == nullptr) return;
    gst_element_set_state(voice_, GST_STATE_NULL);
    gst_object_unref(voice_);
    voice_ = nullptr;
  }

  // The far side sends `tracks` test tones, the near side its microphone
  // (the near speaker's monitor, picked by its id) with echo cancellation as
  // asked; each plays what it gets on its own speaker.
  void Call(bool echoCancellation, int tracks) {
    Hang();
    far_ = std::make_unique<Party>("far");
    near_ = std::make_unique<Party>("near");
    pcFar_ = created_->factory->CreatePeerConnection({}, far_.get(), 0);
    pcNear_ = created_->factory->CreatePeerConnection({}, near_.get(), 0);
    ASSERT_NE(pcFar_, nullptr);
    ASSERT_NE(pcNear_, nullptr);
    far_->pc = pcFar_.get();
    near_->pc = pcNear_.get();
    far_->other = near_.get();
    near_->other = far_.get();
    ASSERT_EQ(pcFar_->SetPlayoutDevice(kFarSpeaker), 0);
    ASSERT_EQ(pcNear_->SetPlayoutDevice(nearSpeaker_), 0);
    ASSERT_EQ(pcNear_->SetRecordingDevice(nearSpeaker_ + ".monitor"), 0);
    ASSERT_EQ(pcNear_->SetAudioProcessing(echoCancellation, false), 0);
    MediaStreamHandle farStream = pcFar_->CreateLocalMediaStream("far");
    for (int i = 0; i < tracks; ++i) {
      AudioTrackHandle t = pcFar_->CreateAudioTrack("far_audio_" + std::to_string(i), MediaConstraints());
      ASSERT_NE(t, nullptr);
      ASSERT_EQ(pcFar_->AddAudioTrack(farStream, t), 0);
      farTracks_.push_back(t);
    }
    farStream_ = farStream;
    ASSERT_EQ(pcFar_->AddStream(farStream), 0);
    MediaStreamHandle nearStream = pcNear_->CreateLocalMediaStream("near");
    nearMicrophone_ = pcNear_->CreateAudioTrack("near_audio", MediaConstraints());
    ASSERT_NE(nearMicrophone_, nullptr);
    ASSERT_EQ(pcNear_->AddAudioTrack(nearStream, nearMicrophone_), 0);
    ASSERT_EQ(pcNear_->AddStream(nearStream), 0);
    ASSERT_NO_FATAL_FAILURE(Negotiate(0));
  }

  // The far side offers once it asked to (more than `asked` times), the
  // near side answers.
  void Negotiate(int asked) {
    ASSERT_TRUE(far_->WaitFor([&] { return far_->renegotiations > asked; }));
    const size_t offers = far_->With([&] { return far_->descriptions.size(); });
    const size_t remotes = near_->With([&] { return near_->remoteResults.size(); });
    const size_t answers = near_->With([&] { return near_->descriptions.size(); });
    const size_t farRemotes = far_->With([&] { return far_->remoteResults.size(); });
    ASSERT_EQ(pcFar_->CreateOffer(OfferAnswerOptions()), 0);
    ASSERT_TRUE(far_->WaitFor([&] { return far_->descriptions.size() > offers; }));
    const std::string offer = far_->With([&] { return far_->descriptions.back().second; });
    ASSERT_EQ(pcFar_->SetLocalDescription(offer, 0, nullptr), 0);
    ASSERT_EQ(pcNear_->SetRemoteDescription(offer, false), 1);
    ASSERT_TRUE(near_->WaitFor([&] { return near_->remoteResults.size() > remotes; }));
    far_->ReadyForCandidates();
    ASSERT_EQ(pcNear_->CreateAnswer(OfferAnswerOptions()), 0);
    ASSERT_TRUE(near_->WaitFor([&] { return near_->descriptions.size() > answers; }));
    const std::string answer = near_->With([&] { return near_->descriptions.back().second; });
    ASSERT_EQ(pcNear_->SetLocalDescription(answer, 0, nullptr), 0);
    ASSERT_EQ(pcFar_->SetRemoteDescription(answer, true) & 0xff, 1);
    ASSERT_TRUE(far_->WaitFor([&] { return far_->remoteResults.size() > farRemotes; }));
    near_->ReadyForCandidates();
  }

  // One more far tone, sent after a renegotiation.
  void AddFarTrack() {
    const int asked = far_->With([&] { return far_->renegotiations; });
    AudioTrackHandle t =
        pcFar_->CreateAudioTrack("far_audio_" + std::to_string(farTracks_.size()), MediaConstraints());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(pcFar_->AddAudioTrack(farStream_, t), 0);
    farTracks_.push_back(t);
    ASSERT_NO_FATAL_FAILURE(Negotiate(asked));
  }

  void Hang() {
    nearMicrophone_ = nullptr;
    pcNear_.reset();
    pcFar_.reset();
    farTracks_.clear();
    farStream_ = nullptr;
  }

  // Both speakers at once, for a window.
  Heard Listen() {
    const std::string nearMonitor = nearSpeaker_ + ".monitor";
    auto nearSpeaker =
        std::async(std::launch::async, [&] { return pulse_->Record(nearMonitor, kWindowMs, kRate); });
    const std::vector<int16_t> farSpeaker = pulse_->Record(kFarMonitor, kWindowMs, kRate);
    Heard h;
    h.played = ToneLevel(nearSpeaker.get(), kFarHz);
    h.echo = ToneLevel(farSpeaker, kFarHz);
    h.voice = ToneLevel(farSpeaker, kNearHz);
    return h;
  }

  // Windows until heard(h) holds, within the canceller's time to converge;
  // the last one.
  template <typename Pred>
  Heard ListenUntil(Pred heard) {
    Heard h;
    partytest::Eventually(
        [&] {
          h = Listen();
          return heard(h);
        },
        kConverges);
    return h;
  }

  // Without cancellation: what comes back once the far tone plays and both
  // tones come through, a window later.
  Heard Uncancelled() {
    Call(false, 1);
    const Heard h = ListenUntil([](const Heard& x) { return x.played > -40 && x.echo > -40 && x.voice > -45; });
    EXPECT_GT(h.played, -40) << Text(h);
    EXPECT_GT(h.echo, -40) << Text(h);
    EXPECT_GT(h.voice, -45) << Text(h);
    return Listen();
  }

  // With cancellation against off: the far tone plays on as loud, its echo
  // is gone and the voice is kept.
  static bool Cancelled(const Heard& on, const Heard& off) {
    return on.played > off.played - kKeptDb && on.echo <= off.echo - kCancelledDb &&
           on.voice > off.voice - kKeptDb;
  }
  void ExpectCancelled(const Heard& on, const Heard& off) {
    const std::string both = "off: " + Text(off) + "; on: " + Text(on);
    EXPECT_GT(on.played, off.played - kKeptDb) << both;
    EXPECT_LE(on.echo, off.echo - kCancelledDb) << both;
    EXPECT_GT(on.voice, off.voice - kKeptDb) << both;
  }

  nimbotest::PulseServer* pulse_ = nullptr;
  std::unique_ptr<FactoryCreateResult> created_;
  GstElement* voice_ = nullptr;
  std::unique_ptr<Party> far_;
  std::unique_ptr<Party> near_;
  std::unique_ptr<PeerConnectionInterface> pcFar_;
  std::unique_ptr<PeerConnectionInterface> pcNear_;
  std::vector<AudioTrackHandle> farTracks_;
  MediaStreamHandle farStream_;
  AudioTrackHandle nearMicrophone_;
  // The near side's speaker, whose monitor is its microphone.
  std::string nearSpeaker_ = kNearSpeaker;
  int plugged_ = -1;  // a sink's module the test loaded
};

// The speaker swapped mid-call, for a fresh one of the same device and then
// for one plugged in (the microphone moving with it to its monitor): the
// canceller hears each new speaker as it heard the first, and each plays.
TEST_F(GstEcho, TheFarSidesToneComesBackCancelledAndTheNearVoiceStillGoesOut) {
  ASSERT_NO_FATAL_FAILURE(StartVoice());
  const Heard off = Uncancelled();
  ASSERT_GT(off.echo, -40) << Text(off);
  ASSERT_NO_FATAL_FAILURE(Call(true, 1));
  ExpectCancelled(ListenUntil([&](const Heard& h) { return Cancelled(h, off); }), off);

  {
    SCOPED_TRACE("the speaker swapped for the same device");
    ASSERT_EQ(pcNear_->SetPlayoutDevice(kNearSpeaker), 0);
    ExpectCancelled(ListenUntil([&](const Heard& h) { return Cancelled(h, off); }), off);
  }

  plugged_ = pulse_->LoadNullSink(kPluggedSpeaker);
  ASSERT_GE(plugged_, 0);
  const std::string monitor = std::string(kPluggedSpeaker) + ".monitor";
  // Chosen once the device monitor lists it, a moment after pactl returns.
  ASSERT_TRUE(partytest::Eventually([&] { return pcNear_->SetPlayoutDevice(kPluggedSpeaker) == 0; },
                                    partytest::kBound));
  ASSERT_TRUE(partytest::Eventually([&] { return pcNear_->SetRecordingDevice(monitor) == 0; },
                                    partytest::kBound));
  nearSpeaker_ = kPluggedSpeaker;
  ASSERT_NO_FATAL_FAILURE(StartVoice());
  SCOPED_TRACE("speaker and microphone swapped");
  ExpectCancelled(ListenUntil([&](const Heard& h) { return Cancelled(h, off); }), off);
}

// The near microphone muted mid-call, the far tone playing on, and unmuted:
// its canceller, resting meanwhile, takes the echo out from the first
// window in which the far side hears the voice again.
TEST_F(GstEcho, AfterAMuteTheEchoIsCancelledAsSoonAsTheVoiceIsBack) {
  ASSERT_NO_FATAL_FAILURE(StartVoice());
  const Heard off = Uncancelled();
  ASSERT_GT(off.echo, -40) << Text(off);
  ASSERT_NO_FATAL_FAILURE(Call(true, 1));
  ExpectCancelled(ListenUntil([&](const Heard& h) { return Cancelled(h, off); }), off);
  ASSERT_EQ(pcNear_->MuteAudioTrack(nearMicrophone_, true), 0);
  const Heard muted =
      ListenUntil([&](const Heard& h) { return h.voice < off.voice - kCancelledDb; });
  EXPECT_LT(muted.voice, off.voice - kCancelledDb) << "sent while muted: " << Text(muted);
  ASSERT_EQ(pcNear_->MuteAudioTrack(nearMicrophone_, false), 0);
  ExpectCancelled(ListenUntil([&](const Heard& h) { return h.voice > off.voice - kKeptDb; }), off);
}

// A second remote audio arrives mid-call and plays on the one speaker: with
// the first one muted, the canceller hears the second.
TEST_F(GstEcho, ASecondRemoteAudioArrivingLaterIsCancelledToo) {
  ASSERT_NO_FATAL_FAILURE(StartVoice());
  const Heard off = Uncancelled();
  ASSERT_GT(off.echo, -40) << Text(off);
  ASSERT_NO_FATAL_FAILURE(Call(true, 1));
  ExpectCancelled(ListenUntil([&](const Heard& h) { return Cancelled(h, off); }), off);
  ASSERT_NO_FATAL_FAILURE(AddFarTrack());
  ASSERT_EQ(pcFar_->MuteAudioTrack(farTracks_[0], true), 0);
  SCOPED_TRACE("only the second remote audio playing");
  ExpectCancelled(ListenUntil([&](const Heard& h) { return Cancelled(h, off); }), off);
}

// Two remote audios play on the one speaker: whichever of them plays, the
// canceller hears it.
TEST_F(GstEcho, WhicheverRemoteAudioPlaysItsEchoIsCancelled) {
  ASSERT_NO_FATAL_FAILURE(StartVoice());
  const Heard off = Uncancelled();
  ASSERT_GT(off.echo, -40) << Text(off);
  ASSERT_NO_FATAL_FAILURE(Call(true, 2));
  for (size_t playing = 0; playing < farTracks_.size(); ++playing) {
    SCOPED_TRACE("remote audio " + std::to_string(playing) + " playing");
    for (size_t i = 0; i < farTracks_.size(); ++i) {
      ASSERT_EQ(pcFar_->MuteAudioTrack(farTracks_[i], i != playing), 0);
    }
    ExpectCancelled(ListenUntil([&](const Heard& h) { return Cancelled(h, off); }), off);
  }
}

}  // namespace
}  // namespace gstecho
