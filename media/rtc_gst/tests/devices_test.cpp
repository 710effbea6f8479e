// Devices through GstDeviceMonitor: a camera a provider of this program
// announces is listed under its path, and its coming and going reach every
// live peer connection as OnDeviceChange.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rtc/peer_connection.h"
#include "rtcgst/gst_backend.h"

namespace {

using namespace corvid;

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

void ProviderClassInit(gpointer klass, gpointer) {
  auto* provider = GST_DEVICE_PROVIDER_CLASS(klass);
  provider->start = StartProvider;
  provider->stop = StopProvider;
  gst_device_provider_class_set_static_metadata(provider, "Nimbo test cameras", "Video/Source",
                                                "Cameras a test adds", "Nimbo");
}

// Registered before any test, so that the process's monitor, started on
// first use, takes the provider in.
const bool kRegistered = [] {
  gst_init(nullptr, nullptr);
  const GType type = g_type_register_static_simple(
      GST_TYPE_DEVICE_PROVIDER, "NimboTestCameraProvider", sizeof(GstDeviceProviderClass),
      ProviderClassInit, sizeof(GstDeviceProvider), nullptr, static_cast<GTypeFlags>(0));
  return gst_device_provider_register(nullptr, kProviderName, GST_RANK_PRIMARY, type) != FALSE;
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

}  // namespace
