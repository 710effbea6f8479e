// The backend row, the factory and the device monitor.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "rtc/backend/backend.h"
#include "foundation/log.h"
#include "gst_audio.h"
#include "gst_media.h"
#include "nex/nexclock.h"
#include "rtcgst/gst_backend.h"
#include "rtc/backend/serial_thread.h"

namespace corvid {
namespace gst {

const char* const kRequiredElements[5] = {"webrtcbin", "nicesrc", "dtlssrtpenc", "vp8enc",
                                          "ximagesrc"};

void EnsureGstInit() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

std::vector<std::string> MissingElements() {
  EnsureGstInit();
  std::vector<std::string> missing;
  for (const char* name : kRequiredElements) {
    GstElementFactory* f = gst_element_factory_find(name);
    if (f == nullptr) {
      missing.push_back(name);
    } else {
      gst_object_unref(f);
    }
  }
  return missing;
}

std::string Setting(const char* name) {
  const char* v = getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

namespace {

// The test devices' settings for a computer without a microphone and for
// one without a camera.
constexpr const char kNoMicrophone[] = "camera";
constexpr const char kNoCamera[] = "microphone";

// The process's device monitor and who follows its changes. A provider
// announces devices from a thread of its own, also while the monitor starts
// (PulseAudio's does), so no lock of ours is held across a call into the
// monitor that may wait for that thread, and its messages are only handed
// to a thread of ours, which tells the watchers.
struct Devices {
  // Guards monitor and what follows it; nothing a provider's thread runs
  // takes it, and it is never held across a call into the monitor.
  std::mutex startMu;
  std::condition_variable started;
  bool startAsked = false;
  // Set once its start returned; null until then.
  GstDeviceMonitor* monitor = nullptr;
  // A listing went on without it: the start's end is told as a change.
  bool listedWithout = false;
  std::mutex watchMu;
  std::vector<std::function<void()>> watchers;
  // A told change not yet passed on; later ones before it runs join it.
  std::atomic<bool> pending{false};
  // For the process, as GStreamer's clock thread: not one of a connection's.
  // The monitor starts here, its first task.
  backend::SerialThread notices{"devicewatch"};
};

Devices& TheDevices() {
  static auto* d = new Devices();
  return *d;
}

std::string DeviceId(GstDevice* device) {
  std::string id;
  if (GstStructure* props = gst_device_get_properties(device)) {
    for (const char* key : {"device.path", "api.v4l2.path", "node.name"}) {
      if (const gchar* v = gst_structure_get_string(props, key)) {
        id = v;
        break;
      }
    }
    gst_structure_free(props);
  }
  if (id.empty() && g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
    gchar* v = nullptr;
    g_object_get(device, "internal-name", &v, nullptr);
    if (v != nullptr) id = v;
    g_free(v);
  }
  if (id.empty()) {
    gchar* name = gst_device_get_display_name(device);
    id = name != nullptr ? name : "";
    g_free(name);
  }
  return id;
}

bool IsDefault(GstDevice* device) {
  gboolean def = FALSE;
  if (GstStructure* props = gst_device_get_properties(device)) {
    gst_structure_get_boolean(props, "is-default", &def);
    gst_structure_free(props);
  }
  return def != FALSE;
}

// A sink's monitor: a source that hears what a speaker plays, listed as a
// microphone a person may pick but never the default one, or the far side
// hears itself. Known by the class its provider gives it (PulseAudio's,
// also under PipeWire, says "monitor"), never by its name: a real
// microphone may well be called "USB_Monitor_Microphone".
bool IsMonitor(GstDevice* device) {
  bool monitor = false;
  if (GstStructure* props = gst_device_get_properties(device)) {
    const gchar* klass = gst_structure_get_string(props, "device.class");
    monitor = klass != nullptr && std::string(klass) == "monitor";
    gst_structure_free(props);
  }
  return monitor;
}

// Tells the watchers on the notices thread; changes told before that runs
// join it.
void TellWatchers() {
  if (TheDevices().pending.exchange(true)) return;
  TheDevices().notices.Post([] {
    Devices& d = TheDevices();
    d.pending.store(false);
    std::vector<std::function<void()>> watchers;
    {
      std::lock_guard<std::mutex> lock(d.watchMu);
      watchers = d.watchers;
    }
    for (auto& w : watchers) w();
  });
}

// On a provider's thread: passes the change on and returns at once.
GstBusSyncReply OnMonitorMessage(GstBus*, GstMessage* message, gpointer) {
  const GstMessageType t = GST_MESSAGE_TYPE(message);
  if (t == GST_MESSAGE_DEVICE_ADDED || t == GST_MESSAGE_DEVICE_REMOVED ||
      t == GST_MESSAGE_DEVICE_CHANGED) {
    TellWatchers();
  }
  // A sync handler that drops a message unrefs it.
  gst_message_unref(message);
  return GST_BUS_DROP;
}

// On the notices thread: the monitor made and started. Its providers'
// starts connect to their servers (PulseAudio's waits for its answer), so
// this never runs on a caller's thread.
void StartMonitor() {
  EnsureGstInit();
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
  gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
  gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
  GstBus* bus = gst_device_monitor_get_bus(monitor);
  gst_bus_set_sync_handler(bus, OnMonitorMessage, nullptr, nullptr);
  gst_object_unref(bus);
  if (!gst_device_monitor_start(monitor)) {
    foundation::log(foundation::LogLevel::kWarning, "RTC gst: the device monitor did not start");
  }
  Devices& d = TheDevices();
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(d.startMu);
    d.monitor = monitor;
    tell = d.listedWithout;
  }
  d.started.notify_all();
  if (tell) TellWatchers();
}

void AskMonitorStart() {
  Devices& d = TheDevices();
  std::lock_guard<std::mutex> lock(d.startMu);
  if (d.startAsked) return;
  d.startAsked = true;
  d.notices.Post(&StartMonitor);
}

// How long the process's main thread waits for the monitor's start, by the
// platform's clock: a sound server that accepts and then answers nothing
// must not hold the windows.
constexpr uint64_t kMainThreadWaitNs = 3ull * 1000 * 1000 * 1000;

bool OnMainThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

// The monitor once started. Another thread waits for its start; the main
// thread waits a while only and then gets null (logged once), and the
// start's end is told to the watchers as a change.
GstDeviceMonitor* Monitor() {
  AskMonitorStart();
  Devices& d = TheDevices();
  std::unique_lock<std::mutex> lock(d.startMu);
  // The start's own thread lists nothing before the start ended.
  if (d.monitor != nullptr || d.notices.OnThread()) return d.monitor;
  if (!OnMainThread()) {
    d.started.wait(lock, [&] { return d.monitor != nullptr; });
    return d.monitor;
  }
  const uint64_t until = nex::CurrentClock().MonotonicNs() + kMainThreadWaitNs;
  while (d.monitor == nullptr && nex::CurrentClock().MonotonicNs() < until) {
    d.started.wait_for(lock, std::chrono::milliseconds(20));
  }
  if (d.monitor == nullptr && !d.listedWithout) {
    d.listedWithout = true;
    foundation::log(foundation::LogLevel::kWarning,
                    "RTC gst: the device monitor is still starting; no device is listed yet");
  }
  return d.monitor;
}

// The devices of a class, with the id each gets; the caller unrefs them.
std::vector<std::pair<GstDevice*, std::string>> DevicesOf(const char* klass) {
  std::vector<std::pair<GstDevice*, std::string>> out;
  GstDeviceMonitor* monitor = Monitor();
  if (monitor == nullptr) return out;
  GList* list = gst_device_monitor_get_devices(monitor);
  for (GList* l = list; l != nullptr; l = l->next) {
    GstDevice* dev = GST_DEVICE(l->data);
    if (gst_device_has_classes(dev, klass)) {
      out.emplace_back(dev, DeviceId(dev));
    } else {
      gst_object_unref(dev);
    }
  }
  g_list_free(list);
  return out;
}

std::string DisplayName(GstDevice* dev) {
  gchar* name = gst_device_get_display_name(dev);
  std::string out = name != nullptr ? name : "";
  g_free(name);
  return out;
}

// A microphone whose device stops delivering: its buffers after the first
// count go nowhere, and the stream stays open (no end of stream), as with a
// device that hangs.
std::atomic<uint64_t> g_testMicrophonesStopped{0};

struct Delivering {
  uint64_t left;
  bool stopped = false;
};
// GStreamer orders a probe's calls and its data's free through atomics the
// race checker cannot see; this lock around the making, the calls and the
// free shows it the order.
std::mutex g_deliveringMu;

void StopDeliveringAfter(GstElement* src, uint64_t count) {
  GstPad* pad = gst_element_get_static_pad(src, "src");
  Delivering* d;
  {
    std::lock_guard<std::mutex> lock(g_deliveringMu);
    d = new Delivering{count};
  }
  gst_pad_add_probe(
      pad, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer data) {
        std::lock_guard<std::mutex> lock(g_deliveringMu);
        auto* n = static_cast<Delivering*>(data);
        if (n->left > 0) {
          --n->left;
          return GST_PAD_PROBE_OK;
        }
        if (!n->stopped) {
          n->stopped = true;
          g_testMicrophonesStopped.fetch_add(1);
        }
        return GST_PAD_PROBE_DROP;
      },
      d, [](gpointer data) {
        std::lock_guard<std::mutex> lock(g_deliveringMu);
        delete static_cast<Delivering*>(data);
      });
  gst_object_unref(pad);
}

// Opens the source far enough to know the device is there.
bool Opens(GstElement* source) {
  const GstStateChangeReturn r = gst_element_set_state(source, GST_STATE_READY);
  gst_element_set_state(source, GST_STATE_NULL);
  return r != GST_STATE_CHANGE_FAILURE;
}

// A microphone hands over 20 ms at a time, an Opus frame: half the wakes
// of a 10 ms period all the way to the encoder, which waits for 20 ms
// anyway. Its level and the canceller take any period.
constexpr gint64 kMicrophonePeriodUs = 20000;
constexpr int kMicrophoneBuffersPerSecond = 1000000 / kMicrophonePeriodUs;

// Its buffer holds a second: the sound server may hand over fragments far
// larger than the period asked for (a source of fixed latency gives its
// own), and a record stream whose fragment is as large as its whole buffer
// stalls after the first few.
constexpr gint64 kMicrophoneBufferUs = 1000000;

void PaceMicrophone(GstElement* source) {
  if (source == nullptr) return;
  GObjectClass* klass = G_OBJECT_GET_CLASS(source);
  if (g_object_class_find_property(klass, "latency-time") != nullptr) {
    g_object_set(source, "latency-time", kMicrophonePeriodUs, nullptr);
  }
  if (g_object_class_find_property(klass, "buffer-time") != nullptr) {
    g_object_set(source, "buffer-time", kMicrophoneBufferUs, nullptr);
  }
}

// The source, or null (logged) when its device does not open.
GstElement* Opened(GstElement* source, const char* what, const std::string& id) {
  if (source == nullptr || Opens(source)) return source;
  foundation::logf(foundation::LogLevel::kWarning, "RTC gst: %s \"%s\" does not open", what,
                   id.c_str());
  gst_object_unref(gst_object_ref_sink(source));
  return nullptr;
}

// The monitor's microphones, the real ones first, each sink's monitor after
// them (in the monitor's order within each); with the default one (-1:
// none), which is the sound server's default unless that is a monitor, then
// the first real one. The caller unrefs the devices.
struct Microphones {
  std::vector<std::pair<GstDevice*, std::string>> devices;
  int byDefault = -1;
};

Microphones ListMicrophones() {
  Microphones out;
  std::vector<std::pair<GstDevice*, std::string>> monitors;
  int serverDefault = -1;
  for (auto& [dev, id] : DevicesOf("Audio/Source")) {
    if (IsMonitor(dev)) {
      monitors.emplace_back(dev, id);
      continue;
    }
    if (serverDefault < 0 && IsDefault(dev)) serverDefault = static_cast<int>(out.devices.size());
    out.devices.emplace_back(dev, id);
  }
  if (!out.devices.empty()) out.byDefault = serverDefault >= 0 ? serverDefault : 0;
  out.devices.insert(out.devices.end(), monitors.begin(), monitors.end());
  return out;
}

}  // namespace

uint64_t TestMicrophonesStopped() { return g_testMicrophonesStopped.load(); }

bool TestSpeakerInUse() {
  const std::string setting = Setting(kTestDevicesSetting);
  return !setting.empty() && setting != kNoMicrophone && setting != kNoCamera;
}

void ListDevices(DeviceLists* out) {
  *out = DeviceLists();
  const std::string setting = Setting(kTestDevicesSetting);
  const bool test = !setting.empty();
  const bool testSpeaker = TestSpeakerInUse();
  if (test) {
    if (setting != kNoCamera) out->cameras.push_back({"Test pattern", kTestCameraId});
    if (setting != kNoMicrophone) {
      out->microphones.push_back({"Test tone", kTestMicrophoneId});
      out->defaultMicrophone = out->microphones.front();
    }
    if (testSpeaker) {
      out->speakers.push_back({"Test speaker", kTestSpeakerId});
      out->defaultSpeaker = out->speakers.front();
    }
  }
  for (auto& [dev, id] : DevicesOf("Video/Source")) {
    out->cameras.push_back({DisplayName(dev), id});
    gst_object_unref(dev);
  }
  Microphones microphones = ListMicrophones();
  for (size_t i = 0; i < microphones.devices.size(); ++i) {
    GstDevice* dev = microphones.devices[i].first;
    const DeviceInfo info{DisplayName(dev), microphones.devices[i].second, IsMonitor(dev)};
    out->microphones.push_back(info);
    if ((!test || setting == kNoMicrophone) && static_cast<int>(i) == microphones.byDefault) {
      out->defaultMicrophone = info;
    }
    gst_object_unref(dev);
  }
  for (auto& [dev, id] : DevicesOf("Audio/Sink")) {
    const DeviceInfo info{DisplayName(dev), id};
    out->speakers.push_back(info);
    if (IsDefault(dev) && !testSpeaker) out->defaultSpeaker = info;
    gst_object_unref(dev);
  }
}

void WatchDevices(std::function<void()> onChange) {
  {
    std::lock_guard<std::mutex> lock(TheDevices().watchMu);
    TheDevices().watchers.push_back(std::move(onChange));
  }
  AskMonitorStart();
}

// The test camera playing a still picture, live: a bin of its own.
static GstElement* MakePictureCamera(const std::string& picture) {
  GstElement* bin = gst_bin_new(nullptr);
  GstElement* file = gst_element_factory_make("filesrc", nullptr);
  GstElement* decode = gst_element_factory_make("jpegdec", nullptr);
  GstElement* freeze = gst_element_factory_make("imagefreeze", nullptr);
  if (file == nullptr || decode == nullptr || freeze == nullptr) {
    for (GstElement* e : {file, decode, freeze})
      if (e != nullptr) gst_object_unref(gst_object_ref_sink(e));
    gst_object_unref(gst_object_ref_sink(bin));
    return nullptr;
  }
  g_object_set(file, "location", picture.c_str(), nullptr);
  g_object_set(freeze, "is-live", TRUE, nullptr);
  gst_bin_add_many(GST_BIN(bin), file, decode, freeze, nullptr);
  if (!gst_element_link_many(file, decode, freeze, nullptr)) {
    gst_object_unref(gst_object_ref_sink(bin));
    return nullptr;
  }
  GstPad* out = gst_element_get_static_pad(freeze, "src");
  gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
  gst_object_unref(out);
  return bin;
}

GstElement* MakeCameraSource(const std::string& cameraId) {
  EnsureGstInit();
  if (Setting(kTestDevicesSetting) == kNoCamera) return nullptr;
  if (cameraId == kTestCameraId && !Setting(kTestCameraPictureSetting).empty()) {
    return MakePictureCamera(Setting(kTestCameraPictureSetting));
  }
  if (cameraId == kTestCameraId) {
    GstElement* src = gst_element_factory_make("videotestsrc", nullptr);
    if (src == nullptr) return nullptr;
    g_object_set(src, "is-live", TRUE, "pattern", 0, nullptr);
    const std::string pattern = Setting(kTestCameraPatternSetting);
    if (!pattern.empty()) gst_util_set_object_arg(G_OBJECT(src), "pattern", pattern.c_str());
    return src;
  }
  GstElement* src = nullptr;
  for (auto& [dev, id] : DevicesOf("Video/Source")) {
    if (src == nullptr && (id == cameraId || cameraId.empty())) {
      src = gst_device_create_element(dev, nullptr);
    }
    gst_object_unref(dev);
  }
  if (src == nullptr && cameraId.compare(0, 10, "/dev/video") == 0) {
    src = gst_element_factory_make("v4l2src", nullptr);
    if (src != nullptr) g_object_set(src, "device", cameraId.c_str(), nullptr);
  }
  if (src == nullptr && !cameraId.empty() && !Setting(kTestDevicesSetting).empty()) return nullptr;
  return Opened(src, "camera", cameraId);
}

GstElement* MakeDeviceElement(const char* klass, const std::string& id) {
  EnsureGstInit();
  GstElement* e = nullptr;
  for (auto& [dev, devId] : DevicesOf(klass)) {
    if (e == nullptr && devId == id) e = gst_device_create_element(dev, nullptr);
    gst_object_unref(dev);
  }
  return e;
}

// The key of the device id a sound device's source was opened for.
constexpr char kOpenedForKey[] = "nimbo-opened-for";

// The source (or null), marked with the device it was opened for.
static GstElement* OpenedFor(GstElement* source, const std::string& id) {
  if (source != nullptr) {
    g_object_set_data_full(G_OBJECT(source), kOpenedForKey, g_strdup(id.c_str()), g_free);
  }
  return source;
}

// A sound device's source whose end never reaches the track: one the sound
// server kills mid-stream ends its stream on its way out, which would end
// the track's audio for good (the far side drops the stream); the track
// goes on with the microphone swapped in after it.
static GstElement* KeptFromEnding(GstElement* source) {
  if (source == nullptr) return nullptr;
  GstPad* out = gst_element_get_static_pad(source, "src");
  if (out == nullptr) return source;
  gst_pad_add_probe(
      out, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
      [](GstPad*, GstPadProbeInfo* info, gpointer) {
        return GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS ? GST_PAD_PROBE_DROP
                                                                               : GST_PAD_PROBE_OK;
      },
      nullptr, nullptr);
  gst_object_unref(out);
  return source;
}

GstElement* MakeMicrophoneSource(const std::string& microphoneId) {
  EnsureGstInit();
  const std::string test = Setting(kTestDevicesSetting);
  // Without the test microphone, only the sound server's: a computer
  // without one may have one plugged in.
  const bool testMicrophone = !test.empty() && test != kNoMicrophone;
  if (!microphoneId.empty() && microphoneId != kTestMicrophoneId) {
    GstElement* src = MakeDeviceElement("Audio/Source", microphoneId);
    PaceMicrophone(src);
    return OpenedFor(KeptFromEnding(Opened(src, "microphone", microphoneId)), microphoneId);
  }
  if (testMicrophone) {
    GstElement* src = gst_element_factory_make("audiotestsrc", nullptr);
    if (src == nullptr) return nullptr;
    g_object_set(src, "is-live", TRUE, "wave", 0, "volume", 0.2, "samplesperbuffer",
                 48000 / kMicrophoneBuffersPerSecond, nullptr);
    const std::string stops = Setting(kTestMicrophoneStopsSetting);
    const long seconds = stops.empty() ? 0 : std::strtol(stops.c_str(), nullptr, 10);
    if (seconds > 0 && seconds < 86400) {
      StopDeliveringAfter(src, static_cast<uint64_t>(seconds) * kMicrophoneBuffersPerSecond);
    }
    return src;
  }
  // The default one as listed, by its own element: the sound server's
  // default source may be a monitor, which is no microphone to take.
  Microphones microphones = ListMicrophones();
  GstElement* src = nullptr;
  std::string id;
  if (microphones.byDefault >= 0) {
    const auto& chosen = microphones.devices[static_cast<size_t>(microphones.byDefault)];
    id = chosen.second;
    src = gst_device_create_element(chosen.first, nullptr);
    PaceMicrophone(src);
  }
  for (auto& [dev, devId] : microphones.devices) gst_object_unref(dev);
  if (src == nullptr) {
    foundation::log(foundation::LogLevel::kWarning, "RTC gst: no microphone opens");
    return nullptr;
  }
  return OpenedFor(KeptFromEnding(Opened(src, "microphone", id)), id);
}

GstElement* MakeSilentMicrophone() {
  EnsureGstInit();
  GstElement* src = gst_element_factory_make("audiotestsrc", nullptr);
  if (src == nullptr) return nullptr;
  g_object_set(src, "is-live", TRUE, "wave", 4 /* silence */, "samplesperbuffer",
               48000 / kMicrophoneBuffersPerSecond, nullptr);
  return src;
}

std::string MicrophoneDevice(GstElement* source) {
  const auto* id = static_cast<const gchar*>(g_object_get_data(G_OBJECT(source), kOpenedForKey));
  return id != nullptr ? id : "";
}

constexpr char kFailedKey[] = "nimbo-failed";

void MarkMicrophoneFailed(GstElement* source) {
  g_object_set_data(G_OBJECT(source), kFailedKey, GINT_TO_POINTER(1));
}

bool MicrophoneFailed(GstElement* source) {
  return g_object_get_data(G_OBJECT(source), kFailedKey) != nullptr;
}

bool RecordsAnotherMonitor(GstElement* source) {
  const std::string opened = MicrophoneDevice(source);
  if (opened.empty() ||
      g_object_class_find_property(G_OBJECT_GET_CLASS(source), "current-device") == nullptr) {
    return false;
  }
  gchar* current = nullptr;
  g_object_get(source, "current-device", &current, nullptr);
  const std::string now = current != nullptr ? current : "";
  g_free(current);
  if (now.empty() || now == opened) return false;
  Microphones microphones = ListMicrophones();
  bool monitor = false;
  for (auto& [dev, id] : microphones.devices) {
    monitor = monitor || (id == now && IsMonitor(dev));
    gst_object_unref(dev);
  }
  return monitor;
}

namespace {

class GstFactory final : public PeerConnectionFactoryInterface {
 public:
  std::unique_ptr<PeerConnectionInterface> CreatePeerConnection(
      const std::vector<IceServer>& servers, RTCMediaCallback* callback, int options) override {
    (void)options;
    return CreateGstPeerConnection(servers, callback);
  }
  void GetDevices(DeviceLists* out) override {
    if (out != nullptr) ListDevices(out);
  }
  int StartPlayout(const std::string& path, const std::string& speakerId) override {
    return StartFilePlayout(path, speakerId);
  }
  void StopPlayout() override { StopFilePlayout(); }
};

// Field trials and the howling switch have no meaning for webrtcbin; they
// are kept so a reader gets back what was set. Of the configuration
// variables the encoders read their bitrates (kConfig...Kbps).
class Gst final : public backend::Backend {
 public:
  void SetFieldTrials(const std::string& trials) override {
    std::lock_guard<std::mutex> lock(mu_);
    trials_ = trials;
  }
  void UpdateFieldTrial(const std::string& name, const std::string& value) override {
    std::lock_guard<std::mutex> lock(mu_);
    updated_[name] = value;
  }
  int GetConfigIntVar(int variable) override {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = vars_.find(variable);
    return it != vars_.end() ? it->second : 0;
  }
  void SetConfigIntVar(int variable, int value) override {
    std::lock_guard<std::mutex> lock(mu_);
    vars_[variable] = value;
  }
  std::unique_ptr<FactoryCreateResult> Create() override {
    auto result = std::make_unique<FactoryCreateResult>();
    const std::vector<std::string> missing = MissingElements();
    if (!missing.empty()) {
      std::string names;
      for (const std::string& m : missing) names += (names.empty() ? "" : " ") + m;
      foundation::logf(foundation::LogLevel::kError,
                       "RTC gst: GStreamer elements missing: %s; no factory", names.c_str());
      result->state = kFactoryCreateFailed;
      return result;
    }
    result->factory = std::make_unique<GstFactory>();
    // Its first listing finds the devices there, or soon.
    AskMonitorStart();
    return result;
  }
  // Projection boxes are reached by the outside capture library, which
  // GStreamer does not stand in for: the fake's scripted capture serves.
  std::unique_ptr<P2pDesktopCapture::Impl> CreateCapture(P2PDsClientSessionCb* cb) override {
    return backend::FakeBackend().CreateCapture(cb);
  }
  bool EndConnectionsForExit(int ms) override { return gst::EndConnectionsForExit(ms); }

 private:
  std::mutex mu_;
  std::string trials_;
  std::map<std::string, std::string> updated_;
  std::map<int, int> vars_;
};

backend::Backend& TheBackend() {
  static auto* b = new Gst();
  return *b;
}

}  // namespace

int ConfigIntVar(int variable) { return TheBackend().GetConfigIntVar(variable); }

void InstallGstBackend() { backend::Register(kGstBackendName, &TheBackend); }

}  // namespace gst
}  // namespace corvid
