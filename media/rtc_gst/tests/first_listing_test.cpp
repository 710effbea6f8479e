// The process's first device listing against a device provider whose start
// hangs, as a sound server that accepts a connection and then answers
// nothing: the start runs on a thread of the backend's own, the main thread
// lists without it once the platform's clock says it waited long enough,
// and the devices come, told as a change, once the start ends. In a child
// of the test program, whose device monitor is its own.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nex/nexclock.h"
#include "nimbotest/pulse_server.h"
#include "party.h"
#include "rtc/peer_connection.h"
#include "rtcgst/gst_backend.h"

extern char** environ;

namespace {

using namespace corvid;

constexpr char kHangingProviderName[] = "nimbotesthanging";
constexpr char kLateCamera[] = "/dev/nimbo-late-camera";
// Set in the child that runs the test.
constexpr char kHangingChildSetting[] = "NIMBO_RTC_GST_HANGING_START_CHILD";
constexpr char kHangingTest[] = "GstHangingStart.NeverRunsOnTheMainThreadNorHoldsIt";

// The provider's start: where it ran, and the hold the test lets go of.
struct Hold {
  std::mutex mu;
  std::condition_variable cv;
  bool started = false;
  bool released = false;
  pid_t thread = 0;
};
Hold& TheHold() {
  static auto* h = new Hold();
  return *h;
}

GType CameraType() {
  static const GType type = g_type_register_static_simple(
      GST_TYPE_DEVICE, "NimboHangingTestCamera", sizeof(GstDeviceClass), nullptr,
      sizeof(GstDevice), nullptr, static_cast<GTypeFlags>(0));
  return type;
}

gboolean StartHanging(GstDeviceProvider* provider) {
  Hold& h = TheHold();
  {
    std::unique_lock<std::mutex> lock(h.mu);
    h.started = true;
    h.thread = static_cast<pid_t>(syscall(SYS_gettid));
    h.cv.notify_all();
    h.cv.wait(lock, [&] { return h.released; });
  }
  GstStructure* props = gst_structure_new("props", "device.path", G_TYPE_STRING, kLateCamera, nullptr);
  GstCaps* caps = gst_caps_new_empty_simple("video/x-raw");
  auto* camera = GST_DEVICE(g_object_new(CameraType(), "display-name", "Late camera", "device-class",
                                         "Video/Source", "caps", caps, "properties", props, nullptr));
  gst_caps_unref(caps);
  gst_structure_free(props);
  gst_device_provider_device_add(provider, camera);
  return TRUE;
}

// In the child only, before anything lists a device.
bool RegisterHanging() {
  gst_init(nullptr, nullptr);
  const GType type = g_type_register_static_simple(
      GST_TYPE_DEVICE_PROVIDER, "NimboHangingTestProvider", sizeof(GstDeviceProviderClass),
      [](gpointer klass, gpointer) {
        auto* provider = GST_DEVICE_PROVIDER_CLASS(klass);
        provider->start = StartHanging;
        provider->stop = [](GstDeviceProvider*) {};
        gst_device_provider_class_set_static_metadata(provider, "Nimbo hanging test provider",
                                                      "Video/Source", "Starts when let go", "Nimbo");
      },
      sizeof(GstDeviceProvider), nullptr, static_cast<GTypeFlags>(0));
  return gst_device_provider_register(nullptr, kHangingProviderName, GST_RANK_PRIMARY, type) !=
         FALSE;
}
const bool kHangingRegistered = getenv(kHangingChildSetting) != nullptr && RegisterHanging();

struct ChangeCounter final : RTCMediaCallback {
  void OnDeviceChange() override { changes.fetch_add(1); }
  std::atomic<int> changes{0};
};

bool ListsLateCamera(PeerConnectionFactoryInterface& factory) {
  DeviceLists lists;
  factory.GetDevices(&lists);
  for (const DeviceInfo& d : lists.cameras) {
    if (d.id == kLateCamera) return true;
  }
  return false;
}

void RunHangingChild() {
  ASSERT_TRUE(kHangingRegistered);
  ASSERT_EQ(static_cast<pid_t>(syscall(SYS_gettid)), getpid()) << "the test body is not on the main thread";
  nex::ManualClock clock;
  nex::ScopedClock scoped(&clock);
  setenv(kBackendSetting, gst::kGstBackendName, 1);
  unsetenv(gst::kTestDevicesSetting);
  gst::InstallGstBackend();
  auto created = PeerConnectionFactoryInterface::Create();
  ASSERT_NE(created->factory, nullptr);
  Hold& h = TheHold();
  {
    std::unique_lock<std::mutex> lock(h.mu);
    ASSERT_TRUE(h.cv.wait_for(lock, std::chrono::seconds(30), [&] { return h.started; }))
        << "making the factory did not start the device monitor";
    EXPECT_NE(h.thread, getpid()) << "the monitor started on the main thread";
  }

  // The main thread lists while the start hangs: it comes back once the
  // clock has moved on, with none of the monitor's devices.
  std::atomic<bool> listed{false};
  std::thread mover([&] {
    while (!listed.load()) {
      clock.AdvanceMs(100);
      std::this_thread::yield();
    }
  });
  DeviceLists lists;
  created->factory->GetDevices(&lists);
  listed.store(true);
  mover.join();
  EXPECT_TRUE(lists.cameras.empty());

  // The start's end is told to the connections, and the devices are listed.
  ChangeCounter watcher;
  auto pc = created->factory->CreatePeerConnection({}, &watcher, 0);
  ASSERT_NE(pc, nullptr);
  {
    std::lock_guard<std::mutex> lock(h.mu);
    h.released = true;
  }
  h.cv.notify_all();
  EXPECT_TRUE(partytest::Eventually([&] { return watcher.changes.load() > 0; }, partytest::kBound))
      << "no device-change notice";
  EXPECT_TRUE(ListsLateCamera(*created->factory));
  pc.reset();
  EXPECT_TRUE(gst::WaitForReleasedConnections(30000));
  unsetenv(kBackendSetting);
}

TEST(GstHangingStart, NeverRunsOnTheMainThreadNorHoldsIt) {
  if (getenv(kHangingChildSetting) != nullptr) {
    RunHangingChild();
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 3 : 0);
  }
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(std::string(kHangingChildSetting) + "=1");
  const nimbotest::CommandResult r = nimbotest::RunCommand(
      {"/proc/self/exe", std::string("--gtest_filter=") + kHangingTest}, env, 120000);
  EXPECT_EQ(r.status, 0) << (r.status == -1 ? "the child did not end: " : "the child failed: ") << r.out;
}

}  // namespace
