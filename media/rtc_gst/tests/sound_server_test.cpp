// The program's sound server, as a desktop has one: a PulseAudio server of
// the test's own with two speakers (their monitors are microphones),
// exported before any test lists a device; the test devices of
// sound_devices.h stand beside it for the tests that need exact counts.
// Here too what a desktop's first listing meets: providers that announce
// their devices from their own threads while the monitor starts, in a child
// of the program (its first listing) with the sound server and without one;
// and the microphones as listed beside the server's monitors.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gst_media.h"
#include "nimbotest/pulse_server.h"
#include "party.h"
#include "rtc/peer_connection.h"
#include "rtcgst/gst_backend.h"
#include "sound_devices.h"

extern char** environ;

namespace {

using namespace corvid;
namespace sound = soundtest;

// Set in a child of the program: which comes first there, "listing" or
// "connection".
constexpr char kFirstListingChildSetting[] = "NIMBO_RTC_GST_FIRST_LISTING_CHILD";
// Set with it when the child reaches the parent's sound server.
constexpr char kFirstListingServerSetting[] = "NIMBO_RTC_GST_FIRST_LISTING_SERVER";
constexpr char kFirstListingTest[] =
    "GstFirstListing.ReturnsTheFirstAndTenthTimeWhileProvidersAnnounce";

class SoundServer final : public ::testing::Environment {
 public:
  void SetUp() override {
    // A child reaches the server its parent gave it, or none.
    if (getenv(kFirstListingChildSetting) != nullptr) return;
    nimbotest::PulseServer& server = nimbotest::ProcessSoundServer();
    ASSERT_TRUE(server.ok()) << server.error();
  }
};
::testing::Environment* const kSoundServer = ::testing::AddGlobalTestEnvironment(new SoundServer);

// In a child only, before anything lists a device.
const bool kAnnouncingRegistered =
    getenv(kFirstListingChildSetting) != nullptr && sound::RegisterAnnouncingProvider();

bool Lists(const std::vector<DeviceInfo>& devices, const std::string& id) {
  for (const DeviceInfo& d : devices) {
    if (d.id == id) return true;
  }
  return false;
}

bool EndsInMonitor(const std::string& id) {
  const std::string suffix = ".monitor";
  return id.size() > suffix.size() &&
         id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The child: ten rounds of a listing and a peer connection, in the order
// asked, the first of which starts the process's device monitor.
[[noreturn]] void RunFirstListingChild(const std::string& first) {
  const bool server = getenv(kFirstListingServerSetting) != nullptr;
  // The sound server's devices and the announced camera only: the test
  // devices leave the registry before the monitor is made.
  GstRegistry* registry = gst_registry_get();
  if (GstPluginFeature* f = gst_registry_lookup_feature(registry, sound::kProviderName)) {
    gst_registry_remove_feature(registry, f);
    gst_object_unref(f);
  }
  EXPECT_TRUE(kAnnouncingRegistered);
  setenv(kBackendSetting, gst::kGstBackendName, 1);
  unsetenv(gst::kTestDevicesSetting);
  gst::InstallGstBackend();
  auto created = PeerConnectionFactoryInterface::Create();
  if (created->factory == nullptr) _exit(4);
  auto list = [&] {
    DeviceLists last;
    created->factory->GetDevices(&last);
    EXPECT_TRUE(Lists(last.cameras, sound::kAnnouncedCamera))
        << "the announced camera is not listed";
    EXPECT_FALSE(EndsInMonitor(last.defaultMicrophone.id))
        << last.defaultMicrophone.id << " is the default";
    if (server) {
      EXPECT_TRUE(Lists(last.speakers, "SpeakerA") && Lists(last.speakers, "SpeakerB"));
      EXPECT_TRUE(Lists(last.microphones, "SpeakerA.monitor") &&
                  Lists(last.microphones, "SpeakerB.monitor"));
    } else {
      EXPECT_FALSE(Lists(last.speakers, "SpeakerA"));
    }
  };
  // The connection's start starts the monitor too, when it comes first.
  auto connect = [&] {
    partytest::Party party("p");
    auto pc = created->factory->CreatePeerConnection({}, &party, 0);
    ASSERT_NE(pc, nullptr);
    DeviceLists now;
    created->factory->GetDevices(&now);
    bool real = false;
    for (const DeviceInfo& m : now.microphones) real = real || !EndsInMonitor(m.id);
    // Without a real microphone a monitor does not stand in for one.
    AudioTrackHandle microphone = pc->CreateAudioTrack("audio", MediaConstraints());
    if (!real) {
      EXPECT_EQ(microphone, nullptr) << "a monitor records as the microphone";
    }
    if (microphone != nullptr) pc->ReleaseAudioTrack(microphone);
  };
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (first == "connection") {
      connect();
      list();
    } else {
      list();
      connect();
    }
  }
  EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
  std::fflush(stdout);
  _exit(::testing::Test::HasFailure() ? 3 : 0);
}

// The first listing of a process starts the device monitor while a
// provider announces from its own thread (PulseAudio's does, and this
// program's announcing one does too): it returns, and so does the tenth,
// whether a listing or a peer connection comes first, with the sound server
// holding devices and without a sound server.
TEST(GstFirstListing, ReturnsTheFirstAndTenthTimeWhileProvidersAnnounce) {
  if (const char* first = getenv(kFirstListingChildSetting)) RunFirstListingChild(first);
  const struct {
    const char* name;
    const char* first;
    bool server;
  } kRows[] = {
      {"a listing first, beside the sound server", "listing", true},
      {"a peer connection first, beside the sound server", "connection", true},
      {"a listing first, no sound server", "listing", false},
      {"a peer connection first, no sound server", "connection", false},
  };
  nimbotest::TempDir dir("rtcgst-first");
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string s = *e;
      if (s.rfind("PULSE_SERVER=", 0) != 0) env.push_back(s);
    }
    env.push_back(std::string(kFirstListingChildSetting) + "=" + row.first);
    if (row.server) {
      ASSERT_NE(getenv("PULSE_SERVER"), nullptr);
      env.push_back(std::string("PULSE_SERVER=") + getenv("PULSE_SERVER"));
      env.push_back(std::string(kFirstListingServerSetting) + "=1");
    } else {
      env.push_back("PULSE_SERVER=unix:" + dir.Path("no-sound-server"));
    }
    const nimbotest::CommandResult r = nimbotest::RunCommand(
        {"/proc/self/exe", std::string("--gtest_filter=") + kFirstListingTest}, env, 120000);
    EXPECT_EQ(r.status, 0) << (r.status == -1
                                   ? "the child did not end (a listing that never returns): "
                                   : "the child failed: ")
                           << r.out;
  }
}

// The microphones beside the server's monitors: every real one first, each
// monitor after them, and the default microphone (and what a track made
// without a choice records from) a real one even when the server's default
// source is a monitor.
TEST(GstSoundServerDevices, MonitorsComeAfterEveryRealMicrophoneAndAreNeverTheDefault) {
  nimbotest::PulseServer& pulse = nimbotest::ProcessSoundServer();
  ASSERT_TRUE(pulse.ok()) << pulse.error();
  ASSERT_TRUE(sound::kRegistered);
  setenv(kBackendSetting, gst::kGstBackendName, 1);
  unsetenv(gst::kTestDevicesSetting);
  gst::InstallGstBackend();
  auto created = PeerConnectionFactoryInterface::Create();
  ASSERT_NE(created->factory, nullptr);
  auto load = [&] {
    const nimbotest::CommandResult loaded = pulse.Pactl(
        {"load-module", "module-sine-source", "source_name=NimboListedTone", "frequency=440"});
    EXPECT_EQ(loaded.status, 0) << loaded.out;
    return loaded.status == 0 ? std::atoi(loaded.out.c_str()) : -1;
  };
  const struct {
    const char* name;
    bool toneIsDefault;
    const char* expected;  // null: a real one, whichever is first
  } kRows[] = {
      {"the server's default a real source", true, "NimboListedTone"},
      {"the server's default a monitor", false, nullptr},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    // The provider tells a device's default as it was when it came.
    int tone = -1;
    if (row.toneIsDefault) {
      tone = load();
      ASSERT_EQ(pulse.Pactl({"set-default-source", "NimboListedTone"}).status, 0);
      ASSERT_TRUE(pulse.Unload(tone));
      tone = load();
    } else {
      ASSERT_EQ(pulse.Pactl({"set-default-source", "SpeakerA.monitor"}).status, 0);
      tone = load();
    }
    ASSERT_GE(tone, 0);
    DeviceLists lists;
    ASSERT_TRUE(partytest::Eventually(
        [&] {
          created->factory->GetDevices(&lists);
          return Lists(lists.microphones, "NimboListedTone") &&
                 (row.expected == nullptr || lists.defaultMicrophone.id == row.expected);
        },
        partytest::kBound))
        << "default " << lists.defaultMicrophone.id;
    bool monitorSeen = false;
    size_t monitors = 0;
    for (const DeviceInfo& m : lists.microphones) {
      const bool monitor = EndsInMonitor(m.id);
      EXPECT_FALSE(monitorSeen && !monitor) << m.id << " comes after a monitor";
      monitorSeen = monitorSeen || monitor;
      monitors += monitor ? 1 : 0;
    }
    EXPECT_EQ(monitors, 2u);
    EXPECT_TRUE(Lists(lists.microphones, lists.defaultMicrophone.id)) << lists.defaultMicrophone.id;
    EXPECT_FALSE(EndsInMonitor(lists.defaultMicrophone.id)) << lists.defaultMicrophone.id;
    // The element without a choice is the default's: for a source of the
    // server, its device.
    GstElement* src = gst::MakeMicrophoneSource();
    ASSERT_NE(src, nullptr);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(src), "device") != nullptr) {
      gchar* device = nullptr;
      g_object_get(src, "device", &device, nullptr);
      EXPECT_EQ(device != nullptr ? std::string(device) : std::string(),
                lists.defaultMicrophone.id);
      g_free(device);
    }
    gst_object_unref(gst_object_ref_sink(src));
    EXPECT_TRUE(pulse.Unload(tone));
  }
  unsetenv(kBackendSetting);
}

// A monitor is known by the class the sound server gives it: real
// microphones whose names hold "monitor" are microphones, the monitors of
// the server's speakers are not.
TEST(GstSoundServerDevices, AMonitorIsKnownByItsClassNotByItsName) {
  nimbotest::PulseServer& pulse = nimbotest::ProcessSoundServer();
  ASSERT_TRUE(pulse.ok()) << pulse.error();
  setenv(kBackendSetting, gst::kGstBackendName, 1);
  unsetenv(gst::kTestDevicesSetting);
  gst::InstallGstBackend();
  auto created = PeerConnectionFactoryInterface::Create();
  ASSERT_NE(created->factory, nullptr);
  std::vector<int> modules;
  for (const char* name : {"USB_Monitor_Microphone", "NimboDesk.monitor"}) {
    const nimbotest::CommandResult loaded =
        pulse.Pactl({"load-module", "module-sine-source", std::string("source_name=") + name});
    ASSERT_EQ(loaded.status, 0) << loaded.out;
    modules.push_back(std::atoi(loaded.out.c_str()));
  }
  const struct {
    const char* id;
    bool monitor;
  } kRows[] = {
      {"USB_Monitor_Microphone", false},
      {"NimboDesk.monitor", false},
      {"SpeakerA.monitor", true},
      {"SpeakerB.monitor", true},
  };
  DeviceLists lists;
  ASSERT_TRUE(partytest::Eventually(
      [&] {
        created->factory->GetDevices(&lists);
        return Lists(lists.microphones, "USB_Monitor_Microphone") &&
               Lists(lists.microphones, "NimboDesk.monitor");
      },
      partytest::kBound));
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.id);
    bool found = false;
    for (const DeviceInfo& m : lists.microphones) {
      if (m.id != row.id) continue;
      found = true;
      EXPECT_EQ(m.monitor, row.monitor);
    }
    EXPECT_TRUE(found) << "not listed";
  }
  EXPECT_FALSE(lists.defaultMicrophone.monitor) << lists.defaultMicrophone.id;
  for (int m : modules) EXPECT_TRUE(pulse.Unload(m));
  unsetenv(kBackendSetting);
}

}  // namespace
