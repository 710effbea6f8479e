// Devices through GstDeviceMonitor: a camera a provider of this program
// announces is listed under its path, and its coming and going reach every
// live peer connection as OnDeviceChange; and sound devices of the sound
// server plugged in and taken out while a call's media flows, its
// microphones and speakers swapped as they come.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nimbotest/pulse_server.h"
#include "party.h"
#include "rtc/peer_connection.h"
#include "rtcgst/gst_backend.h"

namespace {

using namespace corvid;
using partytest::Party;

constexpr char kProviderName[] = "nimbotestcameras";
constexpr char kCameraPath[] = "/dev/nimbo-test-camera";

// A provider with no devices of its own until the test adds one; a device
// type that only carries its class, name and properties.
GType TestDeviceType() {
  static const GType type = g_type_register_static_simple(
      GST_TYPE_DEVICE, "NimboTestCamera", sizeof(GstDeviceClass), nullptr, sizeof(GstDevice),
      nullptr, static_cast<GTypeFlags>(0));
  return type;
}

gboolean StartProvider(GstDeviceProvider*) { return TRUE; }
void StopProvider(GstDeviceProvider*) {}

// A provider class whose devices are the ones a test adds.
void InitTestProvider(gpointer klass, const char* name, const char* classes, const char* what) {
  auto* provider = GST_DEVICE_PROVIDER_CLASS(klass);
  provider->start = StartProvider;
  provider->stop = StopProvider;
  gst_device_provider_class_set_static_metadata(provider, name, classes, what, "Nimbo");
}

void ProviderClassInit(gpointer klass, gpointer) {
  InitTestProvider(klass, "Nimbo test cameras", "Video/Source", "Cameras a test adds");
}

// Microphones the monitor lists whose sound server no longer has them, as
// one just gone is listed a while (or, its removal lost behind a change the
// provider was telling, for good): the element asks for a source the server
// does not have, which opens and fails as it starts.
constexpr char kGoneProviderName[] = "nimbotestgonemicrophones";
constexpr char kGoneMicrophonePath[] = "nimbo-gone-microphone";

GstElement* CreateGoneMicrophone(GstDevice*, const gchar* name) {
  GstElement* e = gst_element_factory_make("pulsesrc", name);
  if (e != nullptr) g_object_set(e, "device", "NimboNoSuchSource", nullptr);
  return e;
}

GType GoneMicrophoneType() {
  static const GType type = g_type_register_static_simple(
      GST_TYPE_DEVICE, "NimboGoneMicrophone", sizeof(GstDeviceClass),
      [](gpointer klass, gpointer) { GST_DEVICE_CLASS(klass)->create_element = CreateGoneMicrophone; },
      sizeof(GstDevice), nullptr, static_cast<GTypeFlags>(0));
  return type;
}

void GoneProviderClassInit(gpointer klass, gpointer) {
  InitTestProvider(klass, "Nimbo gone microphones", "Audio/Source",
                   "Microphones the server no longer has");
}

// A gone microphone, listed by the gone provider while it lives.
class ListedGoneMicrophone {
 public:
  ListedGoneMicrophone() : provider_(gst_device_provider_factory_get_by_name(kGoneProviderName)) {
    GstStructure* props =
        gst_structure_new("props", "device.path", G_TYPE_STRING, kGoneMicrophonePath, nullptr);
    GstCaps* caps = gst_caps_new_empty_simple("audio/x-raw");
    device_ = GST_DEVICE(g_object_new(GoneMicrophoneType(), "display-name", "Gone microphone",
                                      "device-class", "Audio/Source", "caps", caps, "properties",
                                      props, nullptr));
    gst_caps_unref(caps);
    gst_structure_free(props);
    if (provider_ != nullptr) gst_device_provider_device_add(provider_, device_);
  }
  ~ListedGoneMicrophone() {
    if (provider_ == nullptr) {
      gst_object_unref(gst_object_ref_sink(device_));
      return;
    }
    // The provider took the device's floating ref; the removal drops it.
    gst_device_provider_device_remove(provider_, device_);
    gst_object_unref(provider_);
  }
  ListedGoneMicrophone(const ListedGoneMicrophone&) = delete;
  ListedGoneMicrophone& operator=(const ListedGoneMicrophone&) = delete;
  bool ok() const { return provider_ != nullptr; }

 private:
  GstDeviceProvider* provider_;
  GstDevice* device_;
};

// Registered before any test, so that the process's monitor, started on
// first use, takes the providers in.
const bool kRegistered = [] {
  gst_init(nullptr, nullptr);
  const GType type = g_type_register_static_simple(
      GST_TYPE_DEVICE_PROVIDER, "NimboTestCameraProvider", sizeof(GstDeviceProviderClass),
      ProviderClassInit, sizeof(GstDeviceProvider), nullptr, static_cast<GTypeFlags>(0));
  const GType gone = g_type_register_static_simple(
      GST_TYPE_DEVICE_PROVIDER, "NimboTestGoneMicrophoneProvider", sizeof(GstDeviceProviderClass),
      GoneProviderClassInit, sizeof(GstDeviceProvider), nullptr, static_cast<GTypeFlags>(0));
  return gst_device_provider_register(nullptr, kProviderName, GST_RANK_PRIMARY, type) != FALSE &&
         gst_device_provider_register(nullptr, kGoneProviderName, GST_RANK_PRIMARY, gone) != FALSE;
}();

struct Watcher final : RTCMediaCallback {
  void OnDeviceChange() override {
    std::lock_guard<std::mutex> lock(mu);
    ++changes;
    cv.notify_all();
  }
  bool WaitForChanges(int n) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return changes >= n; });
  }
  std::mutex mu;
  std::condition_variable cv;
  int changes = 0;
};

bool Listed(PeerConnectionFactoryInterface* factory, const std::string& id) {
  DeviceLists lists;
  factory->GetDevices(&lists);
  for (const DeviceInfo& d : lists.cameras) {
    if (d.id == id) return true;
  }
  return false;
}

TEST(GstDevices, ACameraComingAndGoingIsListedAndReachesEveryConnection) {
  ASSERT_TRUE(kRegistered);
  setenv(kBackendSetting, gst::kGstBackendName, 1);
  gst::InstallGstBackend();
  auto created = PeerConnectionFactoryInterface::Create();
  ASSERT_NE(created->factory, nullptr);
  Watcher first, second;
  auto pcA = created->factory->CreatePeerConnection({}, &first, 0);
  auto pcB = created->factory->CreatePeerConnection({}, &second, 0);
  ASSERT_NE(pcA, nullptr);
  ASSERT_NE(pcB, nullptr);
  EXPECT_FALSE(Listed(created->factory.get(), kCameraPath));

  GstDeviceProvider* provider = gst_device_provider_factory_get_by_name(kProviderName);
  ASSERT_NE(provider, nullptr);
  GstStructure* props =
      gst_structure_new("props", "device.path", G_TYPE_STRING, kCameraPath, nullptr);
  GstCaps* caps = gst_caps_new_empty_simple("video/x-raw");
  auto* camera =
      GST_DEVICE(g_object_new(TestDeviceType(), "display-name", "Test camera", "device-class",
                              "Video/Source", "caps", caps, "properties", props, nullptr));
  gst_caps_unref(caps);
  gst_structure_free(props);

  gst_device_provider_device_add(provider, camera);
  EXPECT_TRUE(first.WaitForChanges(1));
  EXPECT_TRUE(second.WaitForChanges(1));
  EXPECT_TRUE(Listed(created->factory.get(), kCameraPath));

  gst_device_provider_device_remove(provider, camera);
  EXPECT_TRUE(first.WaitForChanges(2));
  EXPECT_TRUE(second.WaitForChanges(2));
  EXPECT_FALSE(Listed(created->factory.get(), kCameraPath));

  gst_object_unref(provider);
  pcA.reset();
  pcB.reset();
  unsetenv(kBackendSetting);
}

// GLib's criticals (and warnings, for a failure's message) while it lives:
// GStreamer reports an element disposed while it runs, or a pad unlinked
// in use, that way.
class GLibMessages {
 public:
  GLibMessages() { g_log_set_default_handler(&GLibMessages::Handle, this); }
  ~GLibMessages() { g_log_set_default_handler(g_log_default_handler, nullptr); }
  GLibMessages(const GLibMessages&) = delete;
  GLibMessages& operator=(const GLibMessages&) = delete;

  int criticals() {
    std::lock_guard<std::mutex> lock(mu_);
    return criticals_;
  }
  std::string text() {
    std::lock_guard<std::mutex> lock(mu_);
    return text_;
  }

 private:
  static void Handle(const gchar* domain, GLogLevelFlags level, const gchar* message,
                     gpointer data) {
    auto* self = static_cast<GLibMessages*>(data);
    if ((level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0) {
      std::lock_guard<std::mutex> lock(self->mu_);
      if ((level & G_LOG_LEVEL_CRITICAL) != 0) ++self->criticals_;
      self->text_ += std::string(domain != nullptr ? domain : "") + ": " +
                     (message != nullptr ? message : "") + "\n";
    }
    g_log_default_handler(domain, level, message, nullptr);
  }

  std::mutex mu_;
  int criticals_ = 0;
  std::string text_;
};

// What one side's statistics say of the audio: received packets and the
// level its speaker plays them at, and the level its microphone sends.
struct Audio {
  int64_t received = -1;
  int64_t played = -1;
  int64_t sent = -1;
};

int64_t IntegerIn(const StatsEntry& e, const std::string& name) {
  for (const StatsValue& v : e.values) {
    if (v.name == name && v.type == StatsValue::kInteger) return v.integer;
  }
  return -1;
}

Audio AudioOf(const StatsReport& report) {
  Audio a;
  for (const StatsEntry& e : report.entries) {
    if (e.type != "ssrc") continue;
    bool audio = false;
    for (const StatsValue& v : e.values)
      audio = audio || (v.name == "mediaType" && v.value == "audio");
    if (!audio) continue;
    const bool received = e.id.size() > 5 && e.id.compare(e.id.size() - 5, 5, "_recv") == 0;
    if (received) {
      a.received = std::max(a.received, IntegerIn(e, "packetsRecv"));
      a.played = std::max(a.played, IntegerIn(e, "audioOutputLevel"));
    } else {
      a.sent = std::max(a.sent, IntegerIn(e, "iLevel"));
    }
  }
  return a;
}

// Two connections of the process in a call, each sending a microphone of
// the sound server that hears a tone of its own, and playing the other's on
// a speaker of the server. The microphones are the monitors of sinks that
// only the tones play to, picked by hand as a person may pick one
// (PulseAudio's sine source is one of fixed latency, whose large fragments
// a test below takes on by itself).
class GstPlugging : public ::testing::Test {
 protected:
  static constexpr double kToneHz[2] = {440, 660};
  // The test microphone's.
  static constexpr double kTestToneHz = 440;

  void SetUp() override {
    pulse_ = &nimbotest::ProcessSoundServer();
    ASSERT_TRUE(pulse_->ok()) << pulse_->error();
    setenv(kBackendSetting, gst::kGstBackendName, 1);
    setenv(gst::kLocalAddressesSetting, "127.0.0.1", 1);
    unsetenv(gst::kTestDevicesSetting);
    gst::InstallGstBackend();
    created_ = PeerConnectionFactoryInterface::Create();
    ASSERT_NE(created_->factory, nullptr);
    // Where the default plays, whatever sinks come.
    ASSERT_EQ(pulse_->Pactl({"set-default-sink", "SpeakerA"}).status, 0);
    for (int i = 0; i < 2; ++i) {
      const int sink = pulse_->LoadNullSink(ToneSink(i));
      ASSERT_GE(sink, 0);
      tones_.push_back(sink);
      const nimbotest::CommandResult r =
          pulse_->Pactl({"load-module", "module-sine", "sink=" + ToneSink(i),
                         "frequency=" + std::to_string(static_cast<int>(kToneHz[i]))});
      ASSERT_EQ(r.status, 0) << r.out;
      tones_.push_back(std::atoi(r.out.c_str()));
      // A null sink renders seconds at a time until a reader asks for less:
      // one that stays keeps a microphone swapped in from waiting for that.
      GError* error = nullptr;
      GstElement* keeper = gst_parse_launch(
          ("pulsesrc device=" + Tone(i) + " ! fakesink sync=false").c_str(), &error);
      ASSERT_NE(keeper, nullptr) << (error != nullptr ? error->message : "");
      keepers_.push_back(keeper);
      ASSERT_NE(gst_element_set_state(keeper, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    }
  }
  void TearDown() override {
    pcA_.reset();
    pcB_.reset();
    EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
    for (GstElement* keeper : keepers_) {
      gst_element_set_state(keeper, GST_STATE_NULL);
      gst_object_unref(keeper);
    }
    for (auto m = tones_.rbegin(); m != tones_.rend(); ++m) pulse_->Unload(*m);
    if (sinksTaken_) {
      for (const char* name : {"SpeakerA", "SpeakerB"}) EXPECT_GE(pulse_->LoadNullSink(name), 0);
    }
    unsetenv(kBackendSetting);
  }

  static std::string ToneSink(int i) { return std::string("NimboTone") + (i == 0 ? "A" : "B"); }
  // The microphone that hears tone i.
  static std::string Tone(int i) { return ToneSink(i) + ".monitor"; }

  // pc's choice, once the monitor lists the device (a fresh one comes a
  // moment after pactl returns).
  static bool Choose(PeerConnectionInterface* pc, bool microphone, const std::string& id) {
    return partytest::Eventually(
        [&] { return (microphone ? pc->SetRecordingDevice(id) : pc->SetPlayoutDevice(id)) == 0; },
        partytest::kBound);
  }

  // A records tone a and plays on speakerA, B the other way; both publish
  // their microphones in the one offer and answer.
  void Call(int a, const std::string& speakerA, const std::string& speakerB) {
    a_.other = &b_;
    b_.other = &a_;
    pcA_ = created_->factory->CreatePeerConnection({}, &a_, 0);
    pcB_ = created_->factory->CreatePeerConnection({}, &b_, 0);
    ASSERT_NE(pcA_, nullptr);
    ASSERT_NE(pcB_, nullptr);
    a_.pc = pcA_.get();
    b_.pc = pcB_.get();
    if (processing_) {
      ASSERT_EQ(pcA_->SetAudioProcessing(true, true), 0);
    }
    ASSERT_TRUE(Choose(pcA_.get(), true, microphones_[0].empty() ? Tone(a) : microphones_[0]));
    ASSERT_TRUE(Choose(pcB_.get(), true, microphones_[1].empty() ? Tone(1 - a) : microphones_[1]));
    ASSERT_TRUE(Choose(pcA_.get(), false, speakerA));
    ASSERT_TRUE(Choose(pcB_.get(), false, speakerB));
    for (auto [pc, party, label] :
         {std::make_tuple(pcA_.get(), &a_, "sa"), std::make_tuple(pcB_.get(), &b_, "sb")}) {
      MediaStreamHandle stream = pc->CreateLocalMediaStream(label);
      AudioTrackHandle microphone =
          pc->CreateAudioTrack(std::string("audio_") + label, MediaConstraints());
      ASSERT_NE(microphone, nullptr);
      ASSERT_EQ(pc->AddAudioTrack(stream, microphone), 0);
      ASSERT_EQ(pc->AddStream(stream), 0);
      ASSERT_TRUE(party->WaitFor([&] { return party->renegotiations > 0; }));
    }
    Exchange(a_, b_, OfferAnswerOptions());
  }

  // An offer of one side's (made with options) and the other's answer, each
  // set on both sides; candidates then flow both ways.
  static void Exchange(Party& offerer, Party& answerer, const OfferAnswerOptions& options) {
    const size_t offers = offerer.With([&] { return offerer.descriptions.size(); });
    const size_t results = offerer.With([&] { return offerer.remoteResults.size(); });
    const size_t answers = answerer.With([&] { return answerer.descriptions.size(); });
    const size_t applied = answerer.With([&] { return answerer.remoteResults.size(); });
    ASSERT_EQ(offerer.pc->CreateOffer(options), 0);
    ASSERT_TRUE(offerer.WaitFor([&] { return offerer.descriptions.size() > offers; }));
    const std::string offer = offerer.With([&] { return offerer.descriptions.back().second; });
    ASSERT_EQ(offerer.pc->SetLocalDescription(offer, 0, nullptr), 0);
    ASSERT_EQ(answerer.pc->SetRemoteDescription(offer, false), 1);
    ASSERT_TRUE(answerer.WaitFor([&] { return answerer.remoteResults.size() > applied; }));
    offerer.ReadyForCandidates();
    ASSERT_EQ(answerer.pc->CreateAnswer(OfferAnswerOptions()), 0);
    ASSERT_TRUE(answerer.WaitFor([&] { return answerer.descriptions.size() > answers; }));
    const std::string answer = answerer.With([&] { return answerer.descriptions.back().second; });
    ASSERT_EQ(answerer.pc->SetLocalDescription(answer, 0, nullptr), 0);
    ASSERT_EQ(offerer.pc->SetRemoteDescription(answer, true) & 0xff, 1);
    ASSERT_TRUE(offerer.WaitFor([&] { return offerer.remoteResults.size() > results; }));
    answerer.ReadyForCandidates();
  }

  Audio Report(Party& party, PeerConnectionInterface* pc) {
    const size_t before = party.With([&] { return party.reports.size(); });
    EXPECT_EQ(pc->GetStats(), 0);
    EXPECT_TRUE(party.WaitFor([&] { return party.reports.size() > before; }));
    return AudioOf(*party.With([&] { return party.reports.back(); }));
  }

  // Both sides go on: each receives 20 more packets of the other's
  // microphone and plays them above silence, and each sends its own above
  // silence.
  bool MediaGoesOn(std::string* why) {
    const Audio startA = Report(a_, pcA_.get());
    const Audio startB = Report(b_, pcB_.get());
    Audio a, b;
    const bool on = partytest::Eventually(
        [&] {
          a = Report(a_, pcA_.get());
          b = Report(b_, pcB_.get());
          return a.received >= startA.received + 20 && b.received >= startB.received + 20 &&
                 a.played > 1 && b.played > 1 && a.sent > 1 && b.sent > 1;
        },
        partytest::kBound);
    *why = "A received " + std::to_string(startA.received) + " then " + std::to_string(a.received) +
           ", played " + std::to_string(a.played) + ", sent " + std::to_string(a.sent) +
           "; B received " + std::to_string(startB.received) + " then " +
           std::to_string(b.received) + ", played " + std::to_string(b.played) + ", sent " +
           std::to_string(b.sent);
    return on;
  }

  // Each sink plays its tone: heard at its monitor, all recorded at once.
  struct Played {
    std::string sink;
    double hz;
    double dbfs = -120;
  };
  bool Heard(std::vector<Played>* played, std::string* why) {
    const bool heard = partytest::Eventually(
        [&] {
          std::vector<std::thread> recordings;
          for (Played& p : *played) {
            recordings.emplace_back([this, &p] {
              p.dbfs = nimbotest::ToneDbfs(pulse_->Record(p.sink + ".monitor", 300), 48000, p.hz);
            });
          }
          for (std::thread& t : recordings) t.join();
          return std::all_of(played->begin(), played->end(),
                             [](const Played& p) { return p.dbfs > -35; });
        },
        partytest::kBound);
    why->clear();
    for (const Played& p : *played) *why += p.sink + " " + std::to_string(p.dbfs) + " dBFS; ";
    return heard;
  }

  // Null sinks of these names, loaded (or taken out) at once: several within
  // a few milliseconds.
  std::vector<int> Plug(const std::vector<std::string>& names) {
    std::vector<int> modules(names.size(), -1);
    std::vector<std::thread> loads;
    for (size_t i = 0; i < names.size(); ++i) {
      loads.emplace_back([&, i] { modules[i] = pulse_->LoadNullSink(names[i]); });
    }
    for (std::thread& t : loads) t.join();
    return modules;
  }
  void Unplug(const std::vector<int>& modules) {
    std::vector<std::thread> unloads;
    for (int m : modules) unloads.emplace_back([this, m] { EXPECT_TRUE(pulse_->Unload(m)); });
    for (std::thread& t : unloads) t.join();
  }

  // The server left with no sink at all: the tones' and the server's own
  // go (those come back after the test).
  void TakeAwayEverySink() {
    for (auto m = tones_.rbegin(); m != tones_.rend(); ++m) ASSERT_TRUE(pulse_->Unload(*m));
    tones_.clear();
    sinksTaken_ = true;
    std::istringstream modules(pulse_->Pactl({"list", "short", "modules"}).out);
    for (std::string line; std::getline(modules, line);) {
      if (line.find("sink_name=Speaker") != std::string::npos) {
        ASSERT_TRUE(pulse_->Unload(std::atoi(line.c_str()))) << line;
      }
    }
    ASSERT_EQ(pulse_->Names("sinks"), std::vector<std::string>());
  }

  nimbotest::PulseServer* pulse_ = nullptr;
  // Echo cancellation and noise suppression on A, as in a meeting. Not on
  // B: on the test devices both send the same tone, and B's canceller,
  // hearing that tone played, may take its own for an echo and remove it:
  // A then plays next to silence.
  bool processing_ = false;
  // A's and B's microphones in place of the tones' monitors.
  std::vector<std::string> microphones_{2};
  bool sinksTaken_ = false;
  std::unique_ptr<FactoryCreateResult> created_;
  std::vector<int> tones_;
  std::vector<GstElement*> keepers_;
  Party a_{"a"};
  Party b_{"b"};
  std::unique_ptr<PeerConnectionInterface> pcA_;
  std::unique_ptr<PeerConnectionInterface> pcB_;
};

constexpr double GstPlugging::kToneHz[2];
constexpr double GstPlugging::kTestToneHz;

// Twenty times a speaker is plugged in (alone, or three within a few
// milliseconds) and both connections at once take it as their speaker and
// swap their microphones, as a device manager that follows plugged devices
// does; then it is taken out and they fall back to the default. Nothing
// crashes, GLib reports nothing critical, the far side keeps receiving each
// microphone above silence, and each speaker is heard at the monitor of the
// sink chosen.
TEST_F(GstPlugging, SpeakersComingAndGoingWhileMediaFlowsAreSwappedSafelyAndHeard) {
  GLibMessages glib;
  ASSERT_NO_FATAL_FAILURE(Call(0, "SpeakerA", "SpeakerB"));
  std::string why;
  ASSERT_TRUE(MediaGoesOn(&why)) << why;
  // B plays A's tone, A plays B's.
  std::vector<Played> played = {{"SpeakerB", kToneHz[0]}, {"SpeakerA", kToneHz[1]}};
  EXPECT_TRUE(Heard(&played, &why)) << why;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::string> names;
    for (int i = 0; i < (round % 2 == 1 ? 3 : 1); ++i) {
      names.push_back("NimboPlugged" + std::to_string(round) + static_cast<char>('a' + i));
    }
    const std::vector<int> modules = Plug(names);
    for (int m : modules) ASSERT_GE(m, 0);
    // Microphones change places; each speaker is a new one, swapped in the
    // same moment as its connection's microphone.
    const int a = (round + 1) % 2;
    ASSERT_TRUE(Choose(pcA_.get(), false, names.front()));
    ASSERT_TRUE(Choose(pcA_.get(), true, Tone(a)));
    ASSERT_TRUE(Choose(pcB_.get(), false, names.back()));
    ASSERT_TRUE(Choose(pcB_.get(), true, Tone(1 - a)));
    EXPECT_TRUE(MediaGoesOn(&why)) << why;
    played = {{names.back(), kToneHz[a]}, {names.front(), kToneHz[1 - a]}};
    EXPECT_TRUE(Heard(&played, &why)) << "B's speaker first, then A's: " << why;
    // Out again while in use: the default speaker takes over.
    Unplug(modules);
    EXPECT_TRUE(MediaGoesOn(&why)) << why;
    if (HasFailure()) break;
  }
  // The default speaker is the server's default sink: both play there.
  played = {{"SpeakerA", kToneHz[0]}, {"SpeakerA", kToneHz[1]}};
  EXPECT_TRUE(Heard(&played, &why)) << why;
  EXPECT_EQ(glib.criticals(), 0) << glib.text();
}

// The microphone in use unplugged with no other microphone left, the sound
// server's default source being the monitor of the speaker A plays B on: A
// must not record that, or B hears itself; the packets go on.
TEST_F(GstPlugging, AMicrophoneUnpluggedWithNoneLeftNeverRecordsASpeakersMonitor) {
  ASSERT_EQ(pulse_->Pactl({"set-default-source", "SpeakerA.monitor"}).status, 0);
  ASSERT_NO_FATAL_FAILURE(Call(0, "SpeakerA", "SpeakerB"));
  std::string why;
  ASSERT_TRUE(MediaGoesOn(&why)) << why;
  std::vector<Played> played = {{"SpeakerB", kToneHz[0]}, {"SpeakerA", kToneHz[1]}};
  ASSERT_TRUE(Heard(&played, &why)) << why;
  // A's microphone goes: its tone, then the sink whose monitor it was.
  ASSERT_TRUE(pulse_->Unload(tones_[1]));
  ASSERT_TRUE(pulse_->Unload(tones_[0]));
  double own = 0, gone = 0;
  const bool quiet = partytest::Eventually(
      [&] {
        const std::vector<int16_t> heard = pulse_->Record("SpeakerB.monitor", 500);
        own = nimbotest::ToneDbfs(heard, 48000, kToneHz[1]);
        gone = nimbotest::ToneDbfs(heard, 48000, kToneHz[0]);
        return own < -60 && gone < -60;
      },
      partytest::kBound);
  EXPECT_TRUE(quiet) << "B's speaker plays B's own tone at " << own << " dBFS and A's old one at "
                     << gone << " dBFS";
  // A still sends and still plays B.
  const Audio before = Report(b_, pcB_.get());
  EXPECT_TRUE(partytest::Eventually(
      [&] { return Report(b_, pcB_.get()).received >= before.received + 20; }, partytest::kBound));
  played = {{"SpeakerA", kToneHz[1]}};
  EXPECT_TRUE(Heard(&played, &why)) << why;
}

// A's microphone chosen is one the monitor lists but the sound server no
// longer has: it fails as it starts, and A goes on sending (on silence, the
// only other microphone listed being that one).
TEST_F(GstPlugging, AListedMicrophoneTheServerNoLongerHasLeavesTheTrackSending) {
  ASSERT_TRUE(kRegistered);
  ASSERT_NO_FATAL_FAILURE(Call(0, "SpeakerA", "SpeakerB"));
  std::string why;
  ASSERT_TRUE(MediaGoesOn(&why)) << why;
  ListedGoneMicrophone gone;
  ASSERT_TRUE(gone.ok());

  const size_t recording = pulse_->Count("source-outputs");
  ASSERT_TRUE(Choose(pcA_.get(), true, kGoneMicrophonePath));
  // A's old microphone stopped: the swap is done.
  EXPECT_TRUE(partytest::Eventually([&] { return pulse_->Count("source-outputs") < recording; },
                                    partytest::kBound));
  const Audio before = Report(b_, pcB_.get());
  EXPECT_TRUE(partytest::Eventually(
      [&] { return Report(b_, pcB_.get()).received >= before.received + 20; }, partytest::kBound))
      << "A stopped sending";
  std::vector<Played> played = {{"SpeakerA", kToneHz[1]}};
  EXPECT_TRUE(Heard(&played, &why)) << why;
}

// A's microphone is a source that hands its reader a fragment far larger
// than the reader asked for (PulseAudio's sine source, a source of fixed
// latency, gives 200 ms): its stream must have room for more than one, or it
// stalls after the first few and the far side hears A for a moment only.
TEST_F(GstPlugging, AMicrophoneOfLargeFragmentsGoesOnReachingTheFarSide) {
  const nimbotest::CommandResult mic =
      pulse_->Pactl({"load-module", "module-sine-source", "source_name=NimboSlowMic", "frequency=880"});
  ASSERT_EQ(mic.status, 0) << mic.out;
  microphones_[0] = "NimboSlowMic";
  ASSERT_NO_FATAL_FAILURE(Call(0, "SpeakerA", "SpeakerB"));
  std::string why;
  EXPECT_TRUE(MediaGoesOn(&why)) << why;
  // Five seconds of A's packets, far past the first fragments.
  const Audio start = Report(b_, pcB_.get());
  Audio now;
  EXPECT_TRUE(partytest::Eventually(
      [&] {
        now = Report(b_, pcB_.get());
        return now.received >= start.received + 250;
      },
      partytest::kBound))
      << "B received " << start.received << " then " << now.received << " of A's packets";
  pcA_.reset();
  pcB_.reset();
  EXPECT_TRUE(pulse_->Unload(std::atoi(mic.out.c_str())));
}

// A's microphone (a source of the server) unplugged while the server moves
// its stream onto the default source, the monitor of the speaker A plays B
// on, as a desktop's sound server does: A never sends B its own tone back
// and goes on sending. A later ICE restart (a new webrtcbin for the same
// tracks) asks for no device that went: A plays the far side again within
// 2 s of its ICE connecting, and the far side receives A.
TEST_F(GstPlugging, AMicrophoneMovedOntoAMonitorIsLeftAndARestartAsksForNoDeviceThatWent) {
  // The server moves the stream of a source that goes onto its default
  // source by itself.
  ASSERT_EQ(pulse_->Pactl({"set-default-source", "SpeakerA.monitor"}).status, 0);
  constexpr double kMicHz = 880;
  const nimbotest::CommandResult mic = pulse_->Pactl(
      {"load-module", "module-sine-source", "source_name=NimboMovedMic",
       "frequency=" + std::to_string(static_cast<int>(kMicHz))});
  ASSERT_EQ(mic.status, 0) << mic.out;
  microphones_[0] = "NimboMovedMic";
  ASSERT_NO_FATAL_FAILURE(Call(0, "SpeakerA", "SpeakerB"));
  std::string why;
  ASSERT_TRUE(MediaGoesOn(&why)) << why;
  std::vector<Played> played = {{"SpeakerB", kMicHz}, {"SpeakerA", kToneHz[1]}};
  ASSERT_TRUE(Heard(&played, &why)) << why;

  const Audio sentBefore = Report(b_, pcB_.get());
  ASSERT_TRUE(pulse_->Unload(std::atoi(mic.out.c_str())));
  // B's speaker plays neither B's own tone nor the gone one, and B's own
  // stays away after the second look at A's microphone. What the gone one
  // recorded before it went may still come late, after a gap (its last
  // packets behind the swap); it is no echo.
  double own = 0, gone = 0;
  auto quiet = [&] {
    const std::vector<int16_t> heard = pulse_->Record("SpeakerB.monitor", 500);
    own = nimbotest::ToneDbfs(heard, 48000, kToneHz[1]);
    gone = nimbotest::ToneDbfs(heard, 48000, kMicHz);
    // A tone sent back plays far louder (Heard takes -35 dBFS); what is
    // left here is the codec's floor.
    return own < -50 && gone < -50;
  };
  EXPECT_TRUE(partytest::Eventually(quiet, partytest::kBound))
      << "B's speaker plays B's own tone at " << own << " dBFS and A's gone one at " << gone << " dBFS";
  for (int window = 0; window < 6; ++window) {
    quiet();
    EXPECT_LT(own, -50) << "window " << window << ": B's own tone at " << own
                        << " dBFS (the gone one at " << gone << " dBFS)";
  }
  EXPECT_TRUE(partytest::Eventually(
      [&] { return Report(b_, pcB_.get()).received >= sentBefore.received + 20; }, partytest::kBound))
      << "A stopped sending";

  // The restart, answered by a new far side that sends B's tone again.
  pcB_.reset();
  Party far("far");
  std::unique_ptr<PeerConnectionInterface> pcFar = created_->factory->CreatePeerConnection({}, &far, 0);
  ASSERT_NE(pcFar, nullptr);
  far.pc = pcFar.get();
  ASSERT_TRUE(Choose(pcFar.get(), true, Tone(1)));
  ASSERT_TRUE(Choose(pcFar.get(), false, "SpeakerB"));
  MediaStreamHandle stream = pcFar->CreateLocalMediaStream("sf");
  AudioTrackHandle farMic = pcFar->CreateAudioTrack("audio_sf", MediaConstraints());
  ASSERT_NE(farMic, nullptr);
  ASSERT_EQ(pcFar->AddAudioTrack(stream, farMic), 0);
  ASSERT_EQ(pcFar->AddStream(stream), 0);
  const size_t iceBefore = a_.With([&] {
    a_.other = &far;
    return a_.ice.size();
  });
  far.other = &a_;
  OfferAnswerOptions restart;
  restart.iceRestart = true;
  ASSERT_NO_FATAL_FAILURE(Exchange(a_, far, restart));
  ASSERT_TRUE(a_.WaitFor([&] {
    for (size_t i = iceBefore; i < a_.ice.size(); ++i) {
      if (a_.ice[i] == kIceConnectionConnected || a_.ice[i] == kIceConnectionCompleted) return true;
    }
    return false;
  })) << "ICE did not connect again";
  const auto connected = std::chrono::steady_clock::now();
  // A window that hears the far side's tone at A's speaker, begun within 2 s
  // of ICE connecting.
  double dbfs = -120;
  auto began = connected;
  do {
    began = std::chrono::steady_clock::now();
    dbfs = nimbotest::ToneDbfs(pulse_->Record("SpeakerA.monitor", 250), 48000, kToneHz[1]);
  } while (dbfs <= -35 && began < connected + std::chrono::seconds(2));
  EXPECT_GT(dbfs, -35) << "A plays nothing of the far side 2 s after ICE connected again";
  const Audio farBefore = Report(far, pcFar.get());
  EXPECT_TRUE(partytest::Eventually(
      [&] { return Report(far, pcFar.get()).received >= farBefore.received + 20; }, partytest::kBound))
      << "the far side receives nothing of A after the restart";
  pcA_.reset();
  pcFar.reset();
}

// Both sides in a call on the test devices, A's echo cancellation on, and
// then no sink left on the sound server.
class GstPluggingAlone : public GstPlugging {
 protected:
  void CallOnTheTestDevicesWithNoSink() {
    setenv(gst::kTestDevicesSetting, "1", 1);
    processing_ = true;
    microphones_ = {gst::kTestMicrophoneId, gst::kTestMicrophoneId};
    ASSERT_NO_FATAL_FAILURE(Call(0, gst::kTestSpeakerId, gst::kTestSpeakerId));
    std::string why;
    ASSERT_TRUE(MediaGoesOn(&why)) << why;
    ASSERT_NO_FATAL_FAILURE(TakeAwayEverySink());
  }
};

// A computer whose only speaker is one plugged in, in a meeting (echo
// cancellation on) with the test devices on: both sides send the test tone
// and start on the test speaker. Unplugged, the sound server has nowhere to
// move the speaker's stream and kills it, which leaves the sink waiting for
// good in the middle of a buffer; the connection falls back to the test
// speaker and is told to take it, as a device manager that follows removals
// does. Each speaker plugged in afterwards and chosen is heard.
TEST_F(GstPluggingAlone, ASpeakerPluggedAfterTheOnlyOneWentIsHeard) {
  ASSERT_NO_FATAL_FAILURE(CallOnTheTestDevicesWithNoSink());
  std::string why;
  for (const char* name : {"NimboHeadset", "NimboHeadsetAgain", "NimboHeadsetOnceMore"}) {
    SCOPED_TRACE(name);
    const std::vector<int> plugged = Plug({name});
    ASSERT_GE(plugged.front(), 0);
    ASSERT_TRUE(Choose(pcA_.get(), false, name));
    std::vector<Played> played = {{name, kTestToneHz}};
    EXPECT_TRUE(Heard(&played, &why)) << why;
    Unplug(plugged);
    ASSERT_TRUE(Choose(pcA_.get(), false, gst::kTestSpeakerId));
    EXPECT_TRUE(MediaGoesOn(&why)) << why;
    if (HasFailure()) break;
  }
  unsetenv(gst::kTestDevicesSetting);
}

// The same computer's only microphone (a source of the sound server that
// makes a tone) unplugged: the sound server kills its stream, the
// connection falls back to the test microphone and is told to take it; each
// microphone plugged in afterwards and chosen reaches the far side.
TEST_F(GstPluggingAlone, AMicrophonePluggedAfterTheOnlyOneWentReachesTheFarSide) {
  ASSERT_NO_FATAL_FAILURE(CallOnTheTestDevicesWithNoSink());
  std::string why;
  for (const char* name : {"NimboMic", "NimboMicAgain", "NimboMicOnceMore"}) {
    SCOPED_TRACE(name);
    const nimbotest::CommandResult r = pulse_->Pactl(
        {"load-module", "module-sine-source", std::string("source_name=") + name, "frequency=660"});
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(Choose(pcA_.get(), true, name));
    EXPECT_TRUE(MediaGoesOn(&why)) << why;
    EXPECT_TRUE(pulse_->Unload(std::atoi(r.out.c_str())));
    ASSERT_TRUE(Choose(pcA_.get(), true, gst::kTestMicrophoneId));
    EXPECT_TRUE(MediaGoesOn(&why)) << why;
    if (HasFailure()) break;
  }
  unsetenv(gst::kTestDevicesSetting);
}

}  // namespace
