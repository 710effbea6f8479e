// Sound devices that a provider of this test program announces through
// GstDeviceMonitor, as a computer's sound server would: a microphone that
// hears only silence, one that hears white noise, and a speaker that counts
// what it plays. Every element they make is counted while it lives, with the
// buffers that passed it, so a test sees which device's element is in use.
#ifndef RTCGST_TESTS_SOUND_DEVICES_H
#define RTCGST_TESTS_SOUND_DEVICES_H

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "rtc/peer_connection.h"

namespace corvid {
namespace soundtest {

constexpr char kQuietMicrophone[] = "nimbo-quiet-microphone";
constexpr char kNoisyMicrophone[] = "nimbo-noisy-microphone";
constexpr char kCountingSpeaker[] = "nimbo-counting-speaker";

struct Counts {
  std::atomic<int> made{0};
  std::atomic<int> live{0};
  std::atomic<uint64_t> buffers{0};
};

// By device id.
inline Counts& CountsOf(const std::string& id) {
  static Counts quiet, noisy, speaker;
  if (id == kQuietMicrophone) return quiet;
  if (id == kNoisyMicrophone) return noisy;
  return speaker;
}

struct DeviceClass {
  GstDeviceClass parent;
};
struct Device {
  GstDevice parent;
};

// The element made last for each device, held weakly: a test changes what
// one microphone hears while it plays. Zeroed statics are valid weak refs.
inline GWeakRef& LastMadeOf(const std::string& id) {
  static GWeakRef quiet, noisy, speaker;
  if (id == kQuietMicrophone) return quiet;
  if (id == kNoisyMicrophone) return noisy;
  return speaker;
}
// A ref the caller unrefs, or null once it is gone.
inline GstElement* LastMade(const std::string& id) {
  return static_cast<GstElement*>(g_weak_ref_get(&LastMadeOf(id)));
}

inline void Count(GstElement* e, const char* pad, const std::string& id) {
  g_weak_ref_set(&LastMadeOf(id), e);
  Counts* counts = &CountsOf(id);
  counts->made.fetch_add(1);
  counts->live.fetch_add(1);
  g_object_weak_ref(
      G_OBJECT(e), [](gpointer data, GObject*) { static_cast<Counts*>(data)->live.fetch_sub(1); },
      counts);
  GstPad* p = gst_element_get_static_pad(e, pad);
  gst_pad_add_probe(
      p, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer data) {
        static_cast<Counts*>(data)->buffers.fetch_add(1);
        return GST_PAD_PROBE_OK;
      },
      counts, nullptr);
  gst_object_unref(p);
}

inline std::string IdOf(GstDevice* device) {
  std::string id;
  if (GstStructure* props = gst_device_get_properties(device)) {
    if (const gchar* v = gst_structure_get_string(props, "node.name")) id = v;
    gst_structure_free(props);
  }
  return id;
}

inline GstElement* CreateElement(GstDevice* device, const gchar* name) {
  const std::string id = IdOf(device);
  if (id == kCountingSpeaker) {
    GstElement* sink = gst_element_factory_make("fakesink", name);
    g_object_set(sink, "sync", TRUE, "async", FALSE, nullptr);
    Count(sink, "sink", id);
    return sink;
  }
  GstElement* src = gst_element_factory_make("audiotestsrc", name);
  // Silence, or white noise; buffers of 10 ms.
  g_object_set(src, "is-live", TRUE, "wave", id == kQuietMicrophone ? 4 : 5, "volume", 0.3,
               "samplesperbuffer", 480, nullptr);
  Count(src, "src", id);
  return src;
}

inline GType DeviceType() {
  static const GType type = g_type_register_static_simple(
      GST_TYPE_DEVICE, "NimboTestSoundDevice", sizeof(DeviceClass),
      [](gpointer klass, gpointer) { GST_DEVICE_CLASS(klass)->create_element = CreateElement; },
      sizeof(Device), nullptr, static_cast<GTypeFlags>(0));
  return type;
}

constexpr char kProviderName[] = "nimbotestsound";

inline GstDevice* NewDevice(const char* id, const char* name, const char* klass) {
  GstStructure* props = gst_structure_new("props", "node.name", G_TYPE_STRING, id, nullptr);
  GstCaps* caps = gst_caps_new_empty_simple("audio/x-raw");
  auto* d = GST_DEVICE(g_object_new(DeviceType(), "display-name", name, "device-class", klass,
                                    "caps", caps, "properties", props, nullptr));
  gst_caps_unref(caps);
  gst_structure_free(props);
  return d;
}

// Registered before the process's monitor starts (a static of the test
// program), with its three devices.
inline bool Register() {
  gst_init(nullptr, nullptr);
  const GType type = g_type_register_static_simple(
      GST_TYPE_DEVICE_PROVIDER, "NimboTestSoundProvider", sizeof(GstDeviceProviderClass),
      [](gpointer klass, gpointer) {
        auto* provider = GST_DEVICE_PROVIDER_CLASS(klass);
        provider->start = [](GstDeviceProvider*) -> gboolean { return TRUE; };
        provider->stop = [](GstDeviceProvider*) {};
        gst_device_provider_class_set_static_metadata(provider, "Nimbo test sound",
                                                      "Audio/Source/Sink", "Sound devices a test has",
                                                      "Nimbo");
      },
      sizeof(GstDeviceProvider), nullptr, static_cast<GTypeFlags>(0));
  if (!gst_device_provider_register(nullptr, kProviderName, GST_RANK_PRIMARY, type)) return false;
  GstDeviceProvider* provider = gst_device_provider_factory_get_by_name(kProviderName);
  if (provider == nullptr) return false;
  gst_device_provider_device_add(provider, NewDevice(kQuietMicrophone, "Quiet microphone", "Audio/Source"));
  gst_device_provider_device_add(provider, NewDevice(kNoisyMicrophone, "Noisy microphone", "Audio/Source"));
  gst_device_provider_device_add(provider, NewDevice(kCountingSpeaker, "Counting speaker", "Audio/Sink"));
  gst_object_unref(provider);
  return true;
}

inline bool Registered() {
  static const bool ok = Register();
  return ok;
}
// Registered while the program starts.
inline const bool kRegistered = Registered();

inline std::string Le(uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

// A square tone of that many seconds as a 16-bit mono WAV file at 16 kHz.
inline std::string ToneWav(double seconds) {
  const uint32_t samples = static_cast<uint32_t>(seconds * 16000);
  std::string data;
  for (uint32_t i = 0; i < samples; ++i) data += Le((i / 18) % 2 == 0 ? 8000u : 0xe0c0u, 2);
  return "RIFF" + Le(36 + static_cast<uint32_t>(data.size()), 4) + "WAVEfmt " + Le(16, 4) +
         Le(1, 2) + Le(1, 2) + Le(16000, 4) + Le(32000, 4) + Le(2, 2) + Le(16, 2) + "data" +
         Le(static_cast<uint32_t>(data.size()), 4) + data;
}

// A device of the provider goes away, or comes back.
inline void RemoveDevice(const std::string& id) {
  GstDeviceProvider* provider = gst_device_provider_factory_get_by_name(kProviderName);
  GList* devices = gst_device_provider_get_devices(provider);
  for (GList* l = devices; l != nullptr; l = l->next) {
    if (IdOf(GST_DEVICE(l->data)) == id) gst_device_provider_device_remove(provider, GST_DEVICE(l->data));
  }
  g_list_free_full(devices, gst_object_unref);
  gst_object_unref(provider);
}
inline void AddDevice(const std::string& id) {
  GstDeviceProvider* provider = gst_device_provider_factory_get_by_name(kProviderName);
  if (id == kCountingSpeaker) {
    gst_device_provider_device_add(provider, NewDevice(kCountingSpeaker, "Counting speaker", "Audio/Sink"));
  } else {
    gst_device_provider_device_add(
        provider, NewDevice(id.c_str(), id == kQuietMicrophone ? "Quiet microphone" : "Noisy microphone",
                            "Audio/Source"));
  }
  gst_object_unref(provider);
}

// A provider that announces its camera as PulseAudio's provider announces
// its devices: from a thread of its own while it starts, and its start
// waits for that thread before it returns. Whoever lists devices first
// starts the process's monitor, and with it this start.
constexpr char kAnnouncingProviderName[] = "nimbotestannouncing";
constexpr char kAnnouncedCamera[] = "/dev/nimbo-announced-camera";

inline gboolean StartAnnouncing(GstDeviceProvider* provider) {
  std::thread announcer([provider] {
    GstStructure* props =
        gst_structure_new("props", "device.path", G_TYPE_STRING, kAnnouncedCamera, nullptr);
    GstCaps* caps = gst_caps_new_empty_simple("video/x-raw");
    auto* camera =
        GST_DEVICE(g_object_new(DeviceType(), "display-name", "Announced camera", "device-class",
                                "Video/Source", "caps", caps, "properties", props, nullptr));
    gst_caps_unref(caps);
    gst_structure_free(props);
    gst_device_provider_device_add(provider, camera);
  });
  announcer.join();
  return TRUE;
}

// Registers it; before the process's monitor starts.
inline bool RegisterAnnouncingProvider() {
  gst_init(nullptr, nullptr);
  const GType type = g_type_register_static_simple(
      GST_TYPE_DEVICE_PROVIDER, "NimboTestAnnouncingProvider", sizeof(GstDeviceProviderClass),
      [](gpointer klass, gpointer) {
        auto* provider = GST_DEVICE_PROVIDER_CLASS(klass);
        provider->start = StartAnnouncing;
        provider->stop = [](GstDeviceProvider*) {};
        gst_device_provider_class_set_static_metadata(provider, "Nimbo announcing test provider",
                                                      "Video/Source", "Announces while it starts",
                                                      "Nimbo");
      },
      sizeof(GstDeviceProvider), nullptr, static_cast<GTypeFlags>(0));
  return gst_device_provider_register(nullptr, kAnnouncingProviderName, GST_RANK_PRIMARY, type) !=
         FALSE;
}

// The same devices as the fake lists them.
inline DeviceLists FakeLists() {
  DeviceLists l;
  l.cameras = {{"Test pattern", "videotestsrc"}};
  l.microphones = {{"Test tone", "audiotestsrc"},
                   {"Quiet microphone", kQuietMicrophone},
                   {"Noisy microphone", kNoisyMicrophone}};
  l.defaultMicrophone = l.microphones.front();
  l.speakers = {{"Test speaker", "fakesink"}, {"Counting speaker", kCountingSpeaker}};
  l.defaultSpeaker = l.speakers.front();
  return l;
}

}  // namespace soundtest
}  // namespace corvid

#endif  // RTCGST_TESTS_SOUND_DEVICES_H
