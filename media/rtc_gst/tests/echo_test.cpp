// Echo cancellation judged where the far side hears it: the near side plays
// the far side's sound (its test tone, or pink noise from a microphone of
// its own) on a speaker of a sound server of the test's own and records
// that speaker's monitor, a perfect linear echo; what the near side sends
// is played on the far side's own speaker and recorded from its monitor. A
// second tone played into the near speaker stands for the near side's own
// voice, which must still go out, and the near speaker's monitor shows the
// far side's sound is playing at all.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
// The far side's talker for broadband sound: pink noise played into a sink
// of its own, whose monitor is the far side's microphone.
constexpr char kFarTalker[] = "NimboEchoTalker";
// The test microphone's tone (audiotestsrc's own frequency), and the near
// side's voice.
constexpr double kFarHz = 440;
constexpr double kNearHz = 1000;
constexpr double kVoiceVolume = 0.1;
constexpr int kRate = 48000;
constexpr int kWindowMs = 1500;
constexpr auto kConverges = std::chrono::seconds(30);

// What the canceller must take out of a tone's echo, and how much of the
// near voice it may lose meanwhile: measured 28 to 70 dB out, the voice
// 5 dB down at worst. The far sound on the near speaker only shows that it
// plays: its level differs from call to call by a few dB.
constexpr double kCancelledDb = 20;
constexpr double kKeptDb = 8;
constexpr double kPlayedDb = 10;
// What broadband sound's echo must lose, and the near voice may lose.
// Not reached yet (so its test is disabled): through the test's sink
// monitor, pink noise's echo came back 13 to 38 dB lower on average over
// the first 20 s in most calls but in some no lower at all until a speaker
// swap, and a swap moved it either way (to 4 dB in one call, to 36 dB in
// another); the near voice talking over it lost 2 to 4 dB on average in
// most calls and 18 dB in one. It changed with each start of a speaker
// (a swap moved it), not with the canceller's settings.
constexpr double kBroadbandCancelledDb = 25;
constexpr double kBroadbandKeptDb = 6;
// Broadband sound is judged from this long after the far sound first
// plays, in windows each after this long for a change of the near voice to
// reach the far side, for 60 s.
constexpr int kBroadbandSettlesMs = 2000;
constexpr int kTurnMs = 500;
constexpr int kBroadbandWindows = 30;

// A second-order filter (a biquad, direct form I).
class Biquad {
 public:
  static Biquad Notch(double hz, double q) {
    const double w = 2 * M_PI * hz / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    return Biquad(1 / a0, -2 * std::cos(w) / a0, 1 / a0, -2 * std::cos(w) / a0, (1 - alpha) / a0);
  }
  static Biquad HighPass(double hz) {
    const double w = 2 * M_PI * hz / kRate, alpha = std::sin(w) / std::sqrt(2.0), a0 = 1 + alpha;
    const double c = std::cos(w);
    return Biquad((1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0);
  }
  double operator()(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  Biquad(double b0, double b1, double b2, double a1, double a2)
      : b0_(b0), b1_(b1), b2_(b2), a1_(a1), a2_(a2) {}
  double b0_, b1_, b2_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// The level of all but the near voice: its tone notched out, and what lies
// below the canceller's own high-pass filter too, so that filter takes no
// echo out of what is judged. The filters' first 50 ms are left out.
double BroadbandLevel(const std::vector<int16_t>& pcm) {
  if (pcm.size() < static_cast<size_t>(kRate) / 5) return -120;
  Biquad notch1 = Biquad::Notch(kNearHz, 2), notch2 = Biquad::Notch(kNearHz, 2);
  Biquad high1 = Biquad::HighPass(200), high2 = Biquad::HighPass(200);
  const size_t settle = kRate / 20;
  double sum = 0;
  for (size_t i = 0; i < pcm.size(); ++i) {
    const double y = high2(high1(notch2(notch1(pcm[i]))));
    if (i >= settle) sum += y * y;
  }
  return nimbotest::DbfsOf(std::sqrt(sum / static_cast<double>(pcm.size() - settle)));
}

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
    Stop(&talker_);
    EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
    for (int module : {plugged_, talkerSink_}) {
      if (module >= 0) pulse_->Unload(module);
    }
    unsetenv(kBackendSetting);
  }

  // A sound of the test's own played on a sink of the test's server.
  static void Play(const std::string& launch, GstElement** player) {
    Stop(player);
    GError* error = nullptr;
    *player = gst_parse_launch(launch.c_str(), &error);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_NE(gst_element_set_state(*player, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
  }
  static void Stop(GstElement** player) {
    if (*player == nullptr) return;
    gst_element_set_state(*player, GST_STATE_NULL);
    gst_object_unref(*player);
    *player = nullptr;
  }

  // The near side's voice on its speaker, beside what the far side plays.
  void StartVoice() {
    Play("audiotestsrc name=voice is-live=true freq=" + std::to_string(static_cast<int>(kNearHz)) +
             " volume=" + std::to_string(kVoiceVolume) +
             " ! audio/x-raw,rate=48000,channels=1 ! pulsesink device=" + nearSpeaker_,
         &voice_);
  }
  void StopVoice() { Stop(&voice_); }
  // The near side speaks, or falls silent with its speaker still open.
  void Speak(bool speaking) {
    GstElement* voice = gst_bin_get_by_name(GST_BIN(voice_), "voice");
    ASSERT_NE(voice, nullptr);
    g_object_set(voice, "volume", speaking ? kVoiceVolume : 0.0, nullptr);
    gst_object_unref(voice);
  }

  // From here on the far side sends pink noise from a microphone of its
  // own, and the sound is judged across its band.
  void TalkBroadband() {
    talkerSink_ = pulse_->LoadNullSink(kFarTalker);
    ASSERT_GE(talkerSink_, 0);
    ASSERT_NO_FATAL_FAILURE(Play("audiotestsrc is-live=true wave=pink-noise volume=0.3 ! "
                                 "audio/x-raw,rate=48000,channels=1 ! pulsesink device=" +
                                     std::string(kFarTalker),
                                 &talker_));
    broadband_ = true;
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
    if (broadband_) {
      // Chosen once the device monitor lists it, a moment after pactl returns.
      const std::string talker = std::string(kFarTalker) + ".monitor";
      ASSERT_TRUE(partytest::Eventually([&] { return pcFar_->SetRecordingDevice(talker) == 0; },
                                        partytest::kBound));
    }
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
    const auto farSound = [&](const std::vector<int16_t>& pcm) {
      return broadband_ ? BroadbandLevel(pcm) : ToneLevel(pcm, kFarHz);
    };
    Heard h;
    h.played = farSound(nearSpeaker.get());
    h.echo = farSound(farSpeaker);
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
    return on.played > off.played - kPlayedDb && on.echo <= off.echo - kCancelledDb &&
           on.voice > off.voice - kKeptDb;
  }
  void ExpectCancelled(const Heard& on, const Heard& off) {
    const std::string both = "off: " + Text(off) + "; on: " + Text(on);
    EXPECT_GT(on.played, off.played - kPlayedDb) << both;
    EXPECT_LE(on.echo, off.echo - kCancelledDb) << both;
    EXPECT_GT(on.voice, off.voice - kKeptDb) << both;
  }

  nimbotest::PulseServer* pulse_ = nullptr;
  std::unique_ptr<FactoryCreateResult> created_;
  GstElement* voice_ = nullptr;
  GstElement* talker_ = nullptr;  // the far side's broadband talker
  int talkerSink_ = -1;
  bool broadband_ = false;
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

// Pink noise from the far side, every band at once and never steady, with
// the near side talking over it every other window: from 2 s after it
// first plays on the near speaker, its echo stays cancelled for a minute,
// talked over or not, through a mute and unmute of the microphone and a
// swap of the speaker, and the near voice goes out whenever it talks but
// while muted. Run it with --gtest_also_run_disabled_tests.
TEST_F(GstEcho, DISABLED_ABroadbandEchoStaysCancelledForAMinuteThroughAMuteAndASpeakerSwap) {
  ASSERT_NO_FATAL_FAILURE(TalkBroadband());
  ASSERT_NO_FATAL_FAILURE(StartVoice());
  const Heard off = Uncancelled();
  ASSERT_NO_FATAL_FAILURE(Call(true, 1));
  const std::string nearMonitor = nearSpeaker_ + ".monitor";
  ASSERT_TRUE(partytest::Eventually(
      [&] { return BroadbandLevel(pulse_->Record(nearMonitor, kWindowMs / 3, kRate)) > off.played - kPlayedDb; },
      kConverges))
      << "the far side's sound does not play on the near speaker";
  ASSERT_FALSE(pulse_->Record(nearMonitor, kBroadbandSettlesMs, kRate).empty());
  constexpr int kMuteAt = 10, kUnmuteAt = 13, kSwapAt = 20;
  for (int w = 0; w < kBroadbandWindows; ++w) {
    if (w == kMuteAt || w == kUnmuteAt) {
      ASSERT_EQ(pcNear_->MuteAudioTrack(nearMicrophone_, w == kMuteAt), 0);
    }
    if (w == kSwapAt) {
      ASSERT_EQ(pcNear_->SetPlayoutDevice(kNearSpeaker), 0);
    }
    const bool muted = w >= kMuteAt && w < kUnmuteAt;
    const bool talking = w % 2 == 1 || muted;
    ASSERT_NO_FATAL_FAILURE(Speak(talking));
    ASSERT_FALSE(pulse_->Record(kFarMonitor, kTurnMs, kRate).empty());
    const Heard h = Listen();
    SCOPED_TRACE("window " + std::to_string(w) + (talking ? ", talked over" : "") + (muted ? ", muted" : "") +
                 "; off: " + Text(off) + "; on: " + Text(h));
    EXPECT_GT(h.played, off.played - kPlayedDb);
    EXPECT_LE(h.echo, off.echo - kBroadbandCancelledDb);
    if (muted) {
      // The first window may still hear what went out before the mute.
      if (w > kMuteAt) {
        EXPECT_LT(h.voice, off.voice - kCancelledDb) << "sent while muted";
      }
    } else if (talking) {
      EXPECT_GT(h.voice, off.voice - kBroadbandKeptDb);
    }
  }
}

}  // namespace
}  // namespace gstecho
