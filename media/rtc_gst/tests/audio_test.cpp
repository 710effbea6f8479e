// The webrtcbin backend's own sound: a sound file ends by itself once
// played, a speaker swapped as its mix starts gets all of the mix, and echo
// cancellation and noise suppression are refused, with nothing changed,
// when GStreamer's webrtcdsp is not installed; switched on, the microphone
// still sends, and the noise suppressor quietens one that hears only noise.
// A muted microphone's processing rests while its level goes on. The
// speaker's level is that of the mix of every remote audio.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gst_audio.h"
#include "gst_media.h"
#include "nimbotest/temp_dir.h"
#include "party.h"
#include "rtc/peer_connection.h"
#include "rtcgst/gst_backend.h"
#include "sound_devices.h"

namespace {

using namespace corvid;
using partytest::kBound;
using partytest::Party;
namespace sound = soundtest;




class GstAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sound::kRegistered);
    setenv(kBackendSetting, gst::kGstBackendName, 1);
    setenv(gst::kLocalAddressesSetting, "127.0.0.1", 1);
    setenv(gst::kTestDevicesSetting, "1", 1);
    gst::InstallGstBackend();
    created_ = PeerConnectionFactoryInterface::Create();
    ASSERT_NE(created_->factory, nullptr);
  }
  void TearDown() override {
    microphone_.reset();
    pcB_.reset();
    pcA_.reset();
    EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
    unsetenv(kBackendSetting);
  }

  // A's microphone (or what publish adds to A's stream), published and
  // heard by B; both set up by prepare first.
  void Connect(const std::function<void(PeerConnectionInterface&)>& prepare,
               const std::function<void(const MediaStreamHandle&)>& publish = nullptr) {
    a_ = std::make_unique<Party>("a");
    b_ = std::make_unique<Party>("b");
    pcA_ = created_->factory->CreatePeerConnection({}, a_.get(), 0);
    pcB_ = created_->factory->CreatePeerConnection({}, b_.get(), 0);
    ASSERT_NE(pcA_, nullptr);
    ASSERT_NE(pcB_, nullptr);
    a_->pc = pcA_.get();
    b_->pc = pcB_.get();
    a_->other = b_.get();
    b_->other = a_.get();
    prepare(*pcA_);
    prepare(*pcB_);
    MediaStreamHandle stream = pcA_->CreateLocalMediaStream("streamS");
    if (publish) {
      publish(stream);
    } else {
      microphone_ = pcA_->CreateAudioTrack("audio_streamS", MediaConstraints());
      ASSERT_NE(microphone_, nullptr);
      ASSERT_EQ(pcA_->AddAudioTrack(stream, microphone_), 0);
    }
    ASSERT_EQ(pcA_->AddStream(stream), 0);
    ASSERT_TRUE(a_->WaitFor([&] { return a_->renegotiations > 0; }));
    ASSERT_EQ(pcA_->CreateOffer(OfferAnswerOptions()), 0);
    ASSERT_TRUE(a_->WaitFor([&] { return !a_->descriptions.empty(); }));
    const std::string offer = a_->With([&] { return a_->descriptions.back().second; });
    ASSERT_EQ(pcA_->SetLocalDescription(offer, 0, nullptr), 0);
    ASSERT_EQ(pcB_->SetRemoteDescription(offer, false), 1);
    ASSERT_TRUE(b_->WaitFor([&] { return !b_->remoteResults.empty(); }));
    a_->ReadyForCandidates();
    ASSERT_EQ(pcB_->CreateAnswer(OfferAnswerOptions()), 0);
    ASSERT_TRUE(b_->WaitFor([&] { return !b_->descriptions.empty(); }));
    const std::string answer = b_->With([&] { return b_->descriptions.back().second; });
    ASSERT_EQ(pcB_->SetLocalDescription(answer, 0, nullptr), 0);
    ASSERT_EQ(pcA_->SetRemoteDescription(answer, true) & 0xff, 1);
    ASSERT_TRUE(a_->WaitFor([&] { return !a_->remoteResults.empty(); }));
    b_->ReadyForCandidates();
  }

  // The sent microphone's level in A's next report.
  int64_t Level() {
    const size_t before = a_->With([&] { return a_->reports.size(); });
    EXPECT_EQ(pcA_->GetStats(), 0);
    EXPECT_TRUE(a_->WaitFor([&] { return a_->reports.size() > before; }));
    auto report = a_->With([&] { return a_->reports.back(); });
    for (const StatsEntry& e : report->entries) {
      for (const StatsValue& v : e.values) {
        if (v.name == "iLevel") return v.integer;
      }
    }
    return -1;
  }

  // The level B's speaker plays A at, in B's next report; with heard, how
  // many of A's audios B has had packets of.
  int64_t Played(int* heard = nullptr) {
    const size_t before = b_->With([&] { return b_->reports.size(); });
    EXPECT_EQ(pcB_->GetStats(), 0);
    EXPECT_TRUE(b_->WaitFor([&] { return b_->reports.size() > before; }));
    auto report = b_->With([&] { return b_->reports.back(); });
    int64_t level = -1;
    if (heard != nullptr) *heard = 0;
    for (const StatsEntry& e : report->entries) {
      for (const StatsValue& v : e.values) {
        if (v.name == "audioOutputLevel") level = v.integer;
        if (heard != nullptr && v.name == "packetsRecv" && v.integer > 0) ++*heard;
      }
    }
    return level;
  }

  std::unique_ptr<FactoryCreateResult> created_;
  std::unique_ptr<Party> a_;
  std::unique_ptr<Party> b_;
  std::unique_ptr<PeerConnectionInterface> pcA_;
  std::unique_ptr<PeerConnectionInterface> pcB_;
  AudioTrackHandle microphone_;
};

TEST_F(GstAudio, ASoundFileEndsByItselfOncePlayed) {
  nimbotest::TempDir dir("nimbo-playout");
  std::ofstream(dir.Path("ring.wav"), std::ios::binary) << sound::ToneWav(0.3);
  sound::Counts& counting = sound::CountsOf(sound::kCountingSpeaker);
  const uint64_t before = counting.buffers.load();
  ASSERT_EQ(created_->factory->StartPlayout(dir.Path("ring.wav"), sound::kCountingSpeaker), 0);
  EXPECT_TRUE(partytest::Eventually([&] { return counting.buffers.load() > before; }, kBound));
  // No stop: the end of the file takes the speaker down.
  EXPECT_TRUE(partytest::Eventually([&] { return counting.live.load() == 0; }, kBound));
}

// Buffers that pass a pad, counted on the streaming thread.
void CountBuffers(GstElement* element, const char* pad, std::atomic<int>* count) {
  GstPad* p = gst_element_get_static_pad(element, pad);
  ASSERT_NE(p, nullptr);
  gst_pad_add_probe(
      p, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer data) {
        static_cast<std::atomic<int>*>(data)->fetch_add(1);
        return GST_PAD_PROBE_OK;
      },
      count, nullptr);
  gst_object_unref(p);
}

// A pipeline of a live test tone playing into speaker, which it takes;
// null when the two could not be linked. *tone gets the tone's source pad,
// which the caller unrefs.
GstElement* TonePipeline(GstElement* speaker, GstPad** tone) {
  GstElement* pipeline = gst_pipeline_new(nullptr);
  GstElement* src = gst_element_factory_make("audiotestsrc", nullptr);
  if (src == nullptr) {
    gst_object_unref(pipeline);
    return nullptr;
  }
  g_object_set(src, "is-live", TRUE, nullptr);
  gst_bin_add_many(GST_BIN(pipeline), src, speaker, nullptr);
  GstPad* input = gst::AddSpeakerInput(speaker);
  GstPad* out = gst_element_get_static_pad(src, "src");
  if (input == nullptr || gst_pad_link(out, input) != GST_PAD_LINK_OK) {
    gst_object_unref(out);
    gst_object_unref(pipeline);
    return nullptr;
  }
  *tone = out;
  return pipeline;
}

// The speaker bin hands the echo probe a copy of its mix only while a
// canceller listens; the speaker plays either way.
TEST_F(GstAudio, TheEchoProbeHearsTheSpeakerOnlyWhileACancellerListens) {
  gst::EnsureGstInit();
  auto wanted = std::make_shared<std::atomic<bool>>(false);
  GstElement* probe = gst_element_factory_make("identity", nullptr);
  ASSERT_NE(probe, nullptr);
  GstElement* speaker = gst::MakeSpeakerBin(probe, std::string(), wanted);
  ASSERT_NE(speaker, nullptr);
  ASSERT_EQ(GST_ELEMENT_PARENT(probe), speaker) << "the probe has no branch";
  GstPad* out = nullptr;
  GstElement* pipeline = TonePipeline(speaker, &out);
  ASSERT_NE(pipeline, nullptr);
  gst_object_unref(out);
  std::atomic<int> played{0};
  std::atomic<int> heard{0};
  GstElement* sink = gst_bin_get_by_name(GST_BIN(speaker), gst::kSpeakerName);
  ASSERT_NE(sink, nullptr);
  CountBuffers(sink, "sink", &played);
  CountBuffers(probe, "src", &heard);
  ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);

  EXPECT_TRUE(partytest::Eventually([&] { return played.load() >= 10; }, kBound));
  EXPECT_EQ(heard.load(), 0) << "copied with no canceller";
  wanted->store(true);
  const int before = played.load();
  EXPECT_TRUE(partytest::Eventually([&] { return heard.load() >= 10; }, kBound));
  EXPECT_GT(played.load(), before) << "the speaker stopped";

  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
}

// The level messages each meter of a microphone's path posts, counted on
// the streaming thread.
struct MeterPosts {
  GstElement* heard = nullptr;
  GstElement* sent = nullptr;
  std::atomic<int> fromHeard{0};
  std::atomic<int> fromSent{0};
};

GstBusSyncReply CountMeterPosts(GstBus*, GstMessage* message, gpointer data) {
  auto* m = static_cast<MeterPosts*>(data);
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT) {
    if (GST_MESSAGE_SRC(message) == GST_OBJECT(m->heard)) m->fromHeard.fetch_add(1);
    if (GST_MESSAGE_SRC(message) == GST_OBJECT(m->sent)) m->fromSent.fetch_add(1);
  }
  gst_message_unref(message);
  return GST_BUS_DROP;
}

// Muted, the microphone's sound stops before its processing, and the level
// goes on from what it hears; unmuted, the processing gets it again and the
// level is what is sent. One streaming thread runs the path: once a meter
// posts, what went before it has passed every element.
TEST_F(GstAudio, AMutedMicrophonesProcessingRestsWhileItsLevelGoesOn) {
  gst::EnsureGstInit();
  GstElement* pipeline = gst_pipeline_new(nullptr);
  GstElement* src = gst_element_factory_make("audiotestsrc", nullptr);
  GstElement* processing = gst_element_factory_make("identity", nullptr);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  ASSERT_NE(src, nullptr);
  ASSERT_NE(processing, nullptr);
  ASSERT_NE(sink, nullptr);
  g_object_set(src, "is-live", TRUE, "samplesperbuffer", 960, nullptr);
  gst_bin_add_many(GST_BIN(pipeline), src, sink, nullptr);
  MeterPosts posts;
  GstElement* valve =
      gst::AddMicrophonePath(pipeline, src, processing, sink, &posts.heard, &posts.sent);
  ASSERT_NE(valve, nullptr);
  for (GstElement* meter : {posts.heard, posts.sent}) {
    g_object_set(meter, "interval", static_cast<guint64>(20 * GST_MSECOND), nullptr);
  }
  std::atomic<int> processed{0};
  CountBuffers(processing, "sink", &processed);
  GstBus* bus = gst_element_get_bus(pipeline);
  gst_bus_set_sync_handler(bus, &CountMeterPosts, &posts, nullptr);
  ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);

  EXPECT_TRUE(partytest::Eventually([&] { return posts.fromSent.load() >= 3; }, kBound));
  EXPECT_EQ(posts.fromHeard.load(), 0) << "both meters post";

  gst::MuteMicrophonePath(valve, posts.heard, posts.sent, true);
  ASSERT_TRUE(partytest::Eventually([&] { return posts.fromHeard.load() >= 1; }, kBound))
      << "no level while muted";
  const int processedMuted = processed.load();
  const int sentMuted = posts.fromSent.load();
  EXPECT_TRUE(partytest::Eventually([&] { return posts.fromHeard.load() >= 6; }, kBound));
  EXPECT_EQ(processed.load(), processedMuted) << "processed while muted";
  EXPECT_EQ(posts.fromSent.load(), sentMuted);

  gst::MuteMicrophonePath(valve, posts.heard, posts.sent, false);
  ASSERT_TRUE(partytest::Eventually([&] { return posts.fromSent.load() > sentMuted; }, kBound))
      << "no level once unmuted";
  EXPECT_GT(processed.load(), processedMuted);
  const int heardUnmuted = posts.fromHeard.load();
  EXPECT_TRUE(
      partytest::Eventually([&] { return posts.fromSent.load() >= sentMuted + 6; }, kBound));
  EXPECT_EQ(posts.fromHeard.load(), heardUnmuted) << "both meters post";

  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  gst_object_unref(pipeline);
}

// What passes a pad downstream (buffers, events, queries), counted.
void CountPassing(GstPad* pad, std::atomic<int>* count) {
  gst_pad_add_probe(
      pad,
      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM |
                                   GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM),
      [](GstPad*, GstPadProbeInfo*, gpointer data) {
        static_cast<std::atomic<int>*>(data)->fetch_add(1);
        return GST_PAD_PROBE_OK;
      },
      count, nullptr);
}

// A swap's ends as they are asked for, run when the test says, in place of
// the media thread.
class SwapEnds {
 public:
  gst::MediaPost Post() {
    return [this](std::function<void()> task) {
      std::lock_guard<std::mutex> lock(mu_);
      ends_.push_back(std::move(task));
    };
  }
  // True once an end was asked for.
  bool Asked() {
    return partytest::Eventually([&] {
      std::lock_guard<std::mutex> lock(mu_);
      return !ends_.empty();
    }, kBound);
  }
  std::function<void()> First() {
    std::lock_guard<std::mutex> lock(mu_);
    return ends_.front();
  }

 private:
  std::mutex mu_;
  std::vector<std::function<void()>> ends_;
};

// A speaker swapped just as the mix starts: while the swap waits for its
// end on the media thread, nothing of the mix reaches the old speaker, not
// even its format or its allocation query, which the old one, stopping,
// would refuse; the new one then gets all of it and plays.
TEST_F(GstAudio, ASpeakerSwappedAsTheMixStartsGetsAllOfItAndTheOldOneNothing) {
  gst::EnsureGstInit();
  GstElement* speaker = gst::MakeSpeakerBin(nullptr, std::string());
  ASSERT_NE(speaker, nullptr);
  GstPad* out = nullptr;
  GstElement* pipeline = TonePipeline(speaker, &out);
  ASSERT_NE(pipeline, nullptr);
  // The tone held back: the mix has not started.
  const gulong held = gst_pad_add_probe(
      out, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
      [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
  GstElement* old = gst_bin_get_by_name(GST_BIN(speaker), gst::kSpeakerName);
  ASSERT_NE(old, nullptr);
  GstPad* oldIn = gst_element_get_static_pad(old, "sink");
  GstPad* before = gst_pad_get_peer(oldIn);
  ASSERT_NE(before, nullptr);
  GstElement* last = gst_pad_get_parent_element(before);
  ASSERT_NE(last, nullptr);
  GstPad* mixing = gst_element_get_static_pad(last, "sink");
  gst_object_unref(last);
  std::atomic<int> toOld{0};
  std::atomic<int> mixed{0};
  // Made before the streaming thread starts, which orders it for that
  // thread: the new speaker's counter is handed over by GStreamer's own
  // locks, which the race checker cannot see.
  std::atomic<int> played{0};
  CountPassing(oldIn, &toOld);
  CountPassing(mixing, &mixed);
  ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);

  SwapEnds ends;
  GstElement* next = gst_element_factory_make("fakesink", nullptr);
  ASSERT_NE(next, nullptr);
  g_object_set(next, "sync", TRUE, "async", FALSE, nullptr);
  gst_object_ref(next);
  CountBuffers(next, "sink", &played);
  ASSERT_TRUE(gst::SwapSpeaker(speaker, next, ends.Post()));
  // Nothing flowed: the swap's end is asked for at once.
  ASSERT_TRUE(ends.Asked());
  const int oldBefore = toOld.load();
  gst_pad_remove_probe(out, held);
  // The mix starts: its first event reaches the element before the held pad.
  EXPECT_TRUE(partytest::Eventually([&] { return mixed.load() > 0; }, kBound));
  ends.First()();
  EXPECT_EQ(toOld.load(), oldBefore) << "the old speaker got some of the mix during the swap";
  EXPECT_TRUE(partytest::Eventually([&] { return played.load() >= 10; }, kBound))
      << "the new speaker plays nothing";

  gst_element_set_state(pipeline, GST_STATE_NULL);
  for (GstPad* p : {out, oldIn, before, mixing}) gst_object_unref(p);
  gst_object_unref(old);
  gst_object_unref(next);
  gst_object_unref(pipeline);
}

// A microphone swapped away from as it starts (one just chosen, unplugged
// at once): the swap's end comes while the old source is still sending its
// first format, which the swap holds; the end stops it all the same, and
// the next microphone sends. The old one is an application source, so the
// test says when it starts sending; the end runs on a thread of the test's
// in place of the media thread.
TEST_F(GstAudio, AMicrophoneSwappedAwayFromAsItStartsStopsAndTheNextOneSends) {
  gst::EnsureGstInit();
  GstElement* pipeline = gst_pipeline_new(nullptr);
  GstElement* bin = gst_bin_new(nullptr);
  GstElement* old = gst_element_factory_make("appsrc", gst::kMicrophoneName);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  ASSERT_TRUE(pipeline != nullptr && bin != nullptr && old != nullptr && sink != nullptr);
  GstCaps* caps = gst_caps_from_string(
      "audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved");
  g_object_set(old, "is-live", TRUE, "format", GST_FORMAT_TIME, "caps", caps, nullptr);
  gst_caps_unref(caps);
  g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
  std::atomic<int> sent{0};
  CountBuffers(sink, "sink", &sent);
  gst_bin_add_many(GST_BIN(bin), old, sink, nullptr);
  ASSERT_TRUE(gst_element_link(old, sink));
  gst_bin_add(GST_BIN(pipeline), bin);
  GstPad* oldOut = gst_element_get_static_pad(old, "src");
  ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);

  SwapEnds ends;
  GstElement* next = gst::MakeSilentMicrophone();
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(gst::SwapMicrophone(bin, next, ends.Post()));
  // Nothing flowed yet: the end is asked for at once.
  ASSERT_TRUE(ends.Asked());
  // The old source starts: its first format waits at the held pad.
  const std::vector<char> silence(960 * 2, 0);
  GstBuffer* first = gst_buffer_new_memdup(silence.data(), silence.size());
  GstFlowReturn pushed = GST_FLOW_OK;
  g_signal_emit_by_name(old, "push-buffer", first, &pushed);
  gst_buffer_unref(first);
  ASSERT_EQ(pushed, GST_FLOW_OK);
  ASSERT_TRUE(partytest::Eventually([&] { return gst_pad_is_blocking(oldOut) == TRUE; }, kBound));

  const std::function<void()> end = ends.First();
  std::atomic<bool> ended{false};
  std::thread media([&] {
    end();
    ended = true;
  });
  const bool stopped = partytest::Eventually([&] { return ended.load(); }, std::chrono::seconds(10));
  EXPECT_TRUE(stopped) << "the swap's end waits for good for the old microphone to stop";
  // Else the old source's pad let go of, so the test can end.
  if (!stopped) gst_pad_set_active(oldOut, FALSE);
  media.join();
  GstElement* now = gst_bin_get_by_name(GST_BIN(bin), gst::kMicrophoneName);
  EXPECT_EQ(now, next) << "the next microphone did not take the old one's place";
  if (now != nullptr) gst_object_unref(now);
  const int before = sent.load();
  EXPECT_TRUE(partytest::Eventually([&] { return sent.load() >= before + 10; }, kBound))
      << "the next microphone sends nothing";

  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(oldOut);
  gst_object_unref(pipeline);
}

// Two remote audios, one loud and one quiet: the speaker plays their mix,
// and every report while it plays reads about the loud one's level, never
// the quiet one's (nor 0).
TEST_F(GstAudio, TheSpeakersLevelIsThatOfTheMixOfEveryRemoteAudio) {
  constexpr double kLoud = 0.3;
  constexpr double kQuiet = 0.03;
  // Between the quiet one's level and the least the mix of the two reaches.
  constexpr int64_t kFloor = static_cast<int64_t>(32767 * (kLoud + kQuiet) / 2);
  AudioTrackHandle quiet;
  // A tone from the quiet microphone's next source, at that volume.
  auto tone = [&](const char* label, double volume) {
    AudioTrackHandle t = pcA_->CreateAudioTrack(label, MediaConstraints());
    GstElement* src = sound::LastMade(sound::kQuietMicrophone);
    EXPECT_NE(src, nullptr);
    if (src != nullptr) {
      g_object_set(src, "wave", 0 /* sine */, "volume", volume, nullptr);
      gst_object_unref(src);
    }
    return t;
  };
  Connect(
      [](PeerConnectionInterface& pc) {
        EXPECT_EQ(pc.SetRecordingDevice(sound::kQuietMicrophone), 0);
        EXPECT_EQ(pc.SetPlayoutDevice(sound::kCountingSpeaker), 0);
      },
      [&](const MediaStreamHandle& stream) {
        microphone_ = tone("audio_loud", kLoud);
        quiet = tone("audio_quiet", kQuiet);
        ASSERT_NE(microphone_, nullptr);
        ASSERT_NE(quiet, nullptr);
        ASSERT_EQ(pcA_->AddAudioTrack(stream, microphone_), 0);
        ASSERT_EQ(pcA_->AddAudioTrack(stream, quiet), 0);
      });
  int heard = 0;
  int64_t played = -1;
  ASSERT_TRUE(partytest::Eventually([&] { return (played = Played(&heard)) > kFloor && heard == 2; },
                                    kBound))
      << played << ", audios heard " << heard;
  // Reports over 3 s of what the speaker plays, many level intervals.
  sound::Counts& speaker = sound::CountsOf(sound::kCountingSpeaker);
  const uint64_t start = speaker.buffers.load();
  int reports = 0;
  int64_t least = played;
  EXPECT_TRUE(partytest::Eventually(
      [&] {
        least = std::min(least, Played());
        ++reports;
        return speaker.buffers.load() >= start + 150;
      },
      kBound))
      << "the speaker stopped playing";
  EXPECT_GT(least, kFloor) << "over " << reports << " reports";
}

// The microphone a track already records from, chosen again (or chosen
// while the track was being made): the track keeps its source, with what
// was set on it, and its sound; another choice still swaps it.
TEST_F(GstAudio, ChoosingTheMicrophoneATrackRecordsFromKeepsItsSource) {
  ASSERT_NO_FATAL_FAILURE(Connect([](PeerConnectionInterface& pc) {
    EXPECT_EQ(pc.SetRecordingDevice(sound::kQuietMicrophone), 0);
  }));
  sound::Counts& quiet = sound::CountsOf(sound::kQuietMicrophone);
  sound::Counts& noisy = sound::CountsOf(sound::kNoisyMicrophone);
  const int quietMade = quiet.made.load();
  const int noisyMade = noisy.made.load();
  ASSERT_EQ(pcA_->SetRecordingDevice(sound::kQuietMicrophone), 0);
  // The media thread takes the choices in turn: once the next one's source
  // is made, the one before was looked at.
  ASSERT_EQ(pcA_->SetRecordingDevice(sound::kNoisyMicrophone), 0);
  ASSERT_TRUE(partytest::Eventually([&] { return noisy.made.load() > noisyMade; }, kBound));
  EXPECT_EQ(quiet.made.load(), quietMade) << "the quiet microphone was opened again";
}

// A call left right after its microphone was chosen, its transport still
// on its way up: webrtcbin holds the stream back until the handshake, the
// swapped-in source's push with it; the release still ends at once, and the
// microphone with it. Rounds, as the hold comes only when the swap meets it.
TEST_F(GstAudio, ACallLeftRightAfterAMicrophoneChoiceEndsAtOnce) {
  sound::Counts& noisy = sound::CountsOf(sound::kNoisyMicrophone);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_NO_FATAL_FAILURE(Connect([](PeerConnectionInterface& pc) {
      EXPECT_EQ(pc.SetRecordingDevice(sound::kQuietMicrophone), 0);
    }));
    const int made = noisy.made.load();
    ASSERT_EQ(pcA_->SetRecordingDevice(sound::kNoisyMicrophone), 0);
    ASSERT_TRUE(partytest::Eventually([&] { return noisy.made.load() > made; }, kBound));
    microphone_.reset();
    pcB_.reset();
    pcA_.reset();
    ASSERT_TRUE(gst::WaitForReleasedConnections(10000)) << "the call did not end";
    EXPECT_EQ(noisy.live.load(), 0) << "the microphone stayed open";
  }
}

// GStreamer's registry without webrtcdsp while the guard lives.
class WithoutWebrtcdsp {
 public:
  WithoutWebrtcdsp() {
    registry_ = gst_registry_get();
    feature_ = gst_registry_lookup_feature(registry_, "webrtcdsp");
    if (feature_ != nullptr) gst_registry_remove_feature(registry_, feature_);
  }
  ~WithoutWebrtcdsp() {
    if (feature_ == nullptr) return;
    gst_registry_add_feature(registry_, feature_);
    gst_object_unref(feature_);
  }
  bool removed() const { return feature_ != nullptr; }

 private:
  GstRegistry* registry_ = nullptr;
  GstPluginFeature* feature_ = nullptr;
};

TEST_F(GstAudio, ProcessingIsRefusedWithoutWebrtcdspAndTheMicrophoneStillSends) {
  {
    WithoutWebrtcdsp without;
    ASSERT_TRUE(without.removed()) << "webrtcdsp is not installed";
    Connect([](PeerConnectionInterface& pc) {
      EXPECT_EQ(pc.SetAudioProcessing(true, false), -1);
      EXPECT_EQ(pc.SetAudioProcessing(false, true), -1);
      EXPECT_EQ(pc.SetAudioProcessing(true, true), -1);
      EXPECT_EQ(pc.SetAudioProcessing(false, false), 0);
    });
  }
  int64_t level = -1;
  EXPECT_TRUE(partytest::Eventually([&] { return (level = Level()) > 1; }, kBound)) << level;
}

// With the processing in the microphone's path (and the echo canceller's
// probe in the speaker's) the tone still goes out and is played, each
// switch alone and both together.
TEST_F(GstAudio, WithEchoCancellationOrNoiseSuppressionTheMicrophoneStillSends) {
  const struct {
    const char* name;
    bool echo;
    bool noise;
  } kCases[] = {{"echo cancellation", true, false},
                {"noise suppression", false, true},
                {"both", true, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Connect([&](PeerConnectionInterface& pc) { EXPECT_EQ(pc.SetAudioProcessing(c.echo, c.noise), 0); });
    int64_t level = -1;
    EXPECT_TRUE(partytest::Eventually([&] { return (level = Level()) > 1; }, kBound)) << level;
    int64_t played = -1;
    EXPECT_TRUE(partytest::Eventually([&] { return (played = Played()) > 1; }, kBound)) << played;
    // Muted, the processing rests and the level goes on; unmuted, the far
    // side hears it again.
    ASSERT_EQ(pcA_->MuteAudioTrack(microphone_, true), 0);
    EXPECT_TRUE(partytest::Eventually([&] { return (played = Played()) <= 1; }, kBound)) << played;
    EXPECT_GT(Level(), 1) << "no level while muted";
    ASSERT_EQ(pcA_->MuteAudioTrack(microphone_, false), 0);
    EXPECT_TRUE(partytest::Eventually([&] { return (played = Played()) > 1; }, kBound)) << played;
    microphone_.reset();
    pcB_.reset();
    pcA_.reset();
    ASSERT_TRUE(gst::WaitForReleasedConnections(30000));
  }
}

// White noise is what a noise suppressor takes out: the level sent falls
// well below what the same microphone sends without it.
TEST_F(GstAudio, NoiseSuppressionQuietensAMicrophoneThatHearsOnlyNoise) {
  auto connect = [&](bool suppress) {
    Connect([&](PeerConnectionInterface& pc) {
      EXPECT_EQ(pc.SetRecordingDevice(sound::kNoisyMicrophone), 0);
      EXPECT_EQ(pc.SetAudioProcessing(false, suppress), 0);
    });
  };
  connect(false);
  int64_t plain = -1;
  ASSERT_TRUE(partytest::Eventually([&] { return (plain = Level()) > 1; }, kBound));
  pcB_.reset();
  pcA_.reset();
  ASSERT_TRUE(gst::WaitForReleasedConnections(30000));
  connect(true);
  int64_t suppressed = -1;
  EXPECT_TRUE(partytest::Eventually(
      [&] {
        // 0 or less: nothing measured yet.
        suppressed = Level();
        return suppressed > 1 && suppressed * 2 < plain;
      },
      kBound))
      << "plain " << plain << ", suppressed " << suppressed;
}

}  // namespace
