// Sound devices and sound files on GStreamer: the speaker's element of a
// device (or the default's), swapping a microphone or speaker while media
// flows, and the playing of a sound file on a pipeline of its own.
#include "gst_audio.h"

#include <memory>
#include <mutex>
#include <utility>

#include "foundation/log.h"
#include "gst_media.h"
#include "rtcgst/gst_backend.h"
#include "serial_thread.h"
#include "wav_header.h"

namespace corvid {
namespace gst {
namespace {

using foundation::LogLevel;

bool ListsId(const std::vector<DeviceInfo>& devices, const std::string& id) {
  if (id.empty()) return true;
  for (const DeviceInfo& d : devices) {
    if (d.id == id) return true;
  }
  return false;
}

// The data of a probe GStreamer calls on a streaming thread: GLib hands it
// over through atomics the race checker cannot see; one lock around the
// making, the reading and the freeing shows it the order.
std::mutex& ProbeDataMutex() {
  static std::mutex mu;
  return mu;
}

struct SwapData {
  GstElement* bin;   // a ref
  GstElement* next;  // a ref
};

void FreeSwapData(gpointer data) {
  std::lock_guard<std::mutex> lock(ProbeDataMutex());
  auto* d = static_cast<SwapData*>(data);
  gst_object_unref(d->bin);
  gst_object_unref(d->next);
  delete d;
}

GstPadProbeReturn DropBuffers(GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; }

// In the idle probe of the pad before the speaker: nothing flows through it
// while this runs.
GstPadProbeReturn SwapSpeakerWhileIdle(GstPad* up, GstPadProbeInfo*, gpointer data) {
  SwapData d{};
  {
    std::lock_guard<std::mutex> lock(ProbeDataMutex());
    d = *static_cast<SwapData*>(data);
  }
  GstElement* old = gst_bin_get_by_name(GST_BIN(d.bin), kSpeakerName);
  if (old != nullptr) {
    GstPad* in = gst_element_get_static_pad(old, "sink");
    if (in != nullptr) {
      gst_pad_unlink(up, in);
      gst_object_unref(in);
    }
    gst_element_set_state(old, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(d.bin), old);
    gst_object_unref(old);
  }
  gst_object_set_name(GST_OBJECT(d.next), kSpeakerName);
  gst_bin_add(GST_BIN(d.bin), d.next);
  GstPad* in = gst_element_get_static_pad(d.next, "sink");
  if (in == nullptr || gst_pad_link(up, in) != GST_PAD_LINK_OK) {
    foundation::log(LogLevel::kError, "RTC gst: the speaker does not link");
  }
  if (in != nullptr) gst_object_unref(in);
  gst_element_sync_state_with_parent(d.next);
  return GST_PAD_PROBE_REMOVE;
}

// One file playing: its pipeline, made, run and taken down on its own
// thread, which ends with it.
class FilePlayout : public std::enable_shared_from_this<FilePlayout> {
 public:
  FilePlayout() : thread_("rtcgst-playout") {}

  void Begin(const std::string& path, const std::string& speakerId) {
    std::shared_ptr<FilePlayout> self = shared_from_this();
    thread_.Post([self, path, speakerId] { self->BeginOnThread(path, speakerId); });
  }

  // The pipeline down; the thread ends after it.
  void End() {
    std::shared_ptr<FilePlayout> self = shared_from_this();
    thread_.Post([self] {
      if (self->pipeline_ != nullptr) {
        gst_element_set_state(self->pipeline_, GST_STATE_NULL);
        gst_object_unref(self->pipeline_);
        self->pipeline_ = nullptr;
      }
      self->thread_.Stop();
    });
  }

 private:
  void BeginOnThread(const std::string& path, const std::string& speakerId) {
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("filesrc", nullptr);
    GstElement* parse = gst_element_factory_make("wavparse", nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sink = MakeSpeakerSink(speakerId);
    if (sink == nullptr && !speakerId.empty()) sink = MakeSpeakerSink(std::string());
    GstElement* all[] = {src, parse, convert, resample, sink};
    bool made = pipeline != nullptr;
    for (GstElement* e : all) made = made && e != nullptr;
    if (!made) {
      foundation::log(LogLevel::kError, "RTC gst: no elements to play a sound file");
      for (GstElement* e : all) {
        if (e != nullptr) gst_object_unref(gst_object_ref_sink(e));
      }
      if (pipeline != nullptr) gst_object_unref(pipeline);
      return;
    }
    g_object_set(src, "location", path.c_str(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), src, parse, convert, resample, sink, nullptr);
    if (!gst_element_link_many(src, parse, convert, resample, sink, nullptr)) {
      foundation::log(LogLevel::kError, "RTC gst: the sound file's elements do not link");
      gst_object_unref(pipeline);
      return;
    }
    GstBus* bus = gst_element_get_bus(pipeline);
    auto* ref = new std::weak_ptr<FilePlayout>(weak_from_this());
    {
      std::lock_guard<std::mutex> lock(ProbeDataMutex());
      gst_bus_set_sync_handler(bus, &FilePlayout::OnBus, ref, [](gpointer data) {
        std::lock_guard<std::mutex> freeing(ProbeDataMutex());
        delete static_cast<std::weak_ptr<FilePlayout>*>(data);
      });
    }
    gst_object_unref(bus);
    pipeline_ = pipeline;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      foundation::log(LogLevel::kWarning, "RTC gst: the sound file does not play");
      Finished();
    }
  }

  // Played to its end, or failed: it comes down.
  void Finished();

  static GstBusSyncReply OnBus(GstBus*, GstMessage* message, gpointer data) {
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
      if (type == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        foundation::logf(LogLevel::kWarning, "RTC gst: sound file: %s",
                         error != nullptr ? error->message : "");
        if (error != nullptr) g_error_free(error);
      }
      std::shared_ptr<FilePlayout> self;
      {
        std::lock_guard<std::mutex> lock(ProbeDataMutex());
        self = static_cast<std::weak_ptr<FilePlayout>*>(data)->lock();
      }
      if (self != nullptr) self->Finished();
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
  }

  // The thread's only.
  GstElement* pipeline_ = nullptr;
  backend::SerialThread thread_;
};

struct Playing {
  std::mutex mu;
  std::shared_ptr<FilePlayout> current;
};

Playing& ThePlaying() {
  static auto* p = new Playing();
  return *p;
}

void FilePlayout::Finished() {
  {
    std::lock_guard<std::mutex> lock(ThePlaying().mu);
    if (ThePlaying().current.get() == this) ThePlaying().current.reset();
  }
  End();
}

}  // namespace

bool MicrophoneListed(const std::string& id) {
  if (id.empty()) return true;
  DeviceLists lists;
  ListDevices(&lists);
  return ListsId(lists.microphones, id);
}

bool SpeakerListed(const std::string& id) {
  if (id.empty()) return true;
  DeviceLists lists;
  ListDevices(&lists);
  return ListsId(lists.speakers, id);
}

GstElement* MakeSpeakerSink(const std::string& id) {
  EnsureGstInit();
  const bool test = TestSpeakerInUse();
  GstElement* sink = nullptr;
  if (!id.empty() && id != kTestSpeakerId) {
    sink = MakeDeviceElement("Audio/Sink", id);
    if (sink != nullptr &&
        gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
      foundation::logf(LogLevel::kWarning, "RTC gst: speaker \"%s\" does not open", id.c_str());
      gst_element_set_state(sink, GST_STATE_NULL);
      gst_object_unref(gst_object_ref_sink(sink));
      return nullptr;
    }
    if (sink != nullptr) gst_element_set_state(sink, GST_STATE_NULL);
    return sink;
  }
  // The test speaker, or no sound device (a headless machine): the audio
  // is played into nothing rather than failing the pipeline.
  if (!test && id.empty()) {
    sink = gst_element_factory_make("autoaudiosink", nullptr);
    if (sink != nullptr &&
        gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
      gst_element_set_state(sink, GST_STATE_NULL);
      gst_object_unref(gst_object_ref_sink(sink));
      sink = nullptr;
      foundation::log(LogLevel::kInfo, "RTC gst: no sound output; the audio is dropped");
    }
  }
  if (sink == nullptr) {
    sink = gst_element_factory_make("fakesink", nullptr);
    if (sink != nullptr) g_object_set(sink, "sync", TRUE, "async", FALSE, nullptr);
  }
  return sink;
}

bool HaveAudioProcessing() {
  EnsureGstInit();
  for (const char* name : {"webrtcdsp", "webrtcechoprobe"}) {
    GstElementFactory* f = gst_element_factory_find(name);
    if (f == nullptr) return false;
    gst_object_unref(f);
  }
  return true;
}

GstElement* MakeAudioProcessing(bool echoCancellation, bool noiseSuppression,
                                const std::string& probeName) {
  EnsureGstInit();
  if (!echoCancellation && !noiseSuppression) return gst_element_factory_make("identity", nullptr);
  if (!HaveAudioProcessing()) return nullptr;
  GstElement* bin = gst_bin_new(nullptr);
  GstElement* caps = gst_element_factory_make("capsfilter", nullptr);
  GstElement* dsp = gst_element_factory_make("webrtcdsp", nullptr);
  if (bin == nullptr || caps == nullptr || dsp == nullptr) {
    for (GstElement* e : {bin, caps, dsp}) {
      if (e != nullptr) gst_object_unref(gst_object_ref_sink(e));
    }
    return nullptr;
  }
  // The rates and the sample format the processing takes.
  GstCaps* raw = gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,layout=interleaved");
  g_object_set(caps, "caps", raw, nullptr);
  gst_caps_unref(raw);
  // The level meter reads what the microphone hears: no gain control.
  g_object_set(dsp, "echo-cancel", echoCancellation ? TRUE : FALSE, "noise-suppression",
               noiseSuppression ? TRUE : FALSE, "gain-control", FALSE, "probe",
               probeName.c_str(), nullptr);
  gst_bin_add_many(GST_BIN(bin), caps, dsp, nullptr);
  gst_element_link(caps, dsp);
  GstPad* in = gst_element_get_static_pad(caps, "sink");
  GstPad* out = gst_element_get_static_pad(dsp, "src");
  gst_element_add_pad(bin, gst_ghost_pad_new("sink", in));
  gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
  gst_object_unref(in);
  gst_object_unref(out);
  return bin;
}

GstElement* AddSpeakerPath(GstElement* bin, GstElement* from, GstElement* echoProbe,
                           const std::string& speakerId, GstElement** level) {
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  GstElement* volume = gst_element_factory_make("volume", nullptr);
  GstElement* meter = gst_element_factory_make("level", nullptr);
  GstElement* caps = echoProbe != nullptr ? gst_element_factory_make("capsfilter", nullptr) : nullptr;
  GstElement* after = echoProbe != nullptr ? gst_element_factory_make("audioconvert", nullptr) : nullptr;
  GstElement* speaker = MakeSpeakerSink(speakerId);
  if (speaker == nullptr && !speakerId.empty()) {
    foundation::logf(LogLevel::kWarning, "RTC gst: speaker \"%s\" does not open; the default plays",
                     speakerId.c_str());
    speaker = MakeSpeakerSink(std::string());
  }
  const bool probe = echoProbe != nullptr;
  if (resample == nullptr || volume == nullptr || meter == nullptr || speaker == nullptr ||
      (probe && (caps == nullptr || after == nullptr))) {
    for (GstElement* e : {resample, volume, meter, caps, after, speaker}) {
      if (e != nullptr) gst_object_unref(gst_object_ref_sink(e));
    }
    return nullptr;
  }
  gst_object_set_name(GST_OBJECT(speaker), kSpeakerName);
  gst_bin_add_many(GST_BIN(bin), resample, volume, meter, nullptr);
  bool linked = gst_element_link_many(from, resample, volume, meter, nullptr);
  GstElement* last = meter;
  if (probe) {
    GstCaps* raw = gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,layout=interleaved");
    g_object_set(caps, "caps", raw, nullptr);
    gst_caps_unref(raw);
    gst_bin_add_many(GST_BIN(bin), caps, echoProbe, after, nullptr);
    linked = linked && gst_element_link_many(meter, caps, echoProbe, after, nullptr);
    last = after;
  }
  gst_bin_add(GST_BIN(bin), speaker);
  linked = linked && gst_element_link(last, speaker);
  if (!linked) foundation::log(LogLevel::kError, "RTC gst: the speaker's elements do not link");
  *level = meter;
  return volume;
}

bool SwapMicrophone(GstElement* bin, GstElement* next) {
  gst_object_ref_sink(next);
  GstElement* old = gst_bin_get_by_name(GST_BIN(bin), kMicrophoneName);
  if (old == nullptr) {
    gst_object_unref(next);
    return false;
  }
  GstPad* out = gst_element_get_static_pad(old, "src");
  GstPad* peer = out != nullptr ? gst_pad_get_peer(out) : nullptr;
  if (out != nullptr) {
    gst_pad_add_probe(out,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK |
                                                   GST_PAD_PROBE_TYPE_BUFFER |
                                                   GST_PAD_PROBE_TYPE_BUFFER_LIST),
                      &DropBuffers, nullptr, nullptr);
    if (peer != nullptr) gst_pad_unlink(out, peer);
    gst_object_unref(out);
  }
  gst_element_set_state(old, GST_STATE_NULL);
  gst_bin_remove(GST_BIN(bin), old);
  gst_object_unref(old);
  gst_object_set_name(GST_OBJECT(next), kMicrophoneName);
  gst_bin_add(GST_BIN(bin), next);
  GstPad* src = gst_element_get_static_pad(next, "src");
  if (src == nullptr || peer == nullptr || gst_pad_link(src, peer) != GST_PAD_LINK_OK) {
    foundation::log(LogLevel::kError, "RTC gst: the microphone does not link");
  }
  if (src != nullptr) gst_object_unref(src);
  if (peer != nullptr) gst_object_unref(peer);
  gst_element_sync_state_with_parent(next);
  gst_object_unref(next);
  return true;
}

bool SwapSpeaker(GstElement* bin, GstElement* next) {
  gst_object_ref_sink(next);
  GstElement* old = gst_bin_get_by_name(GST_BIN(bin), kSpeakerName);
  GstPad* in = old != nullptr ? gst_element_get_static_pad(old, "sink") : nullptr;
  GstPad* up = in != nullptr ? gst_pad_get_peer(in) : nullptr;
  if (in != nullptr) gst_object_unref(in);
  if (old != nullptr) gst_object_unref(old);
  if (up == nullptr) {
    gst_object_unref(next);
    return false;
  }
  SwapData* data = nullptr;
  {
    std::lock_guard<std::mutex> lock(ProbeDataMutex());
    data = new SwapData{GST_ELEMENT(gst_object_ref(bin)), next};
  }
  gst_pad_add_probe(up, GST_PAD_PROBE_TYPE_IDLE, &SwapSpeakerWhileIdle, data, &FreeSwapData);
  gst_object_unref(up);
  return true;
}

int StartFilePlayout(const std::string& path, const std::string& speakerId) {
  WavFormat format;
  if (!ReadWavFile(path, &format)) {
    foundation::logf(LogLevel::kWarning, "RTC gst: %s is no WAV file to play", path.c_str());
    return -1;
  }
  if (!SpeakerListed(speakerId)) {
    foundation::logf(LogLevel::kWarning, "RTC gst: no speaker %s to play on", speakerId.c_str());
    return -1;
  }
  EnsureGstInit();
  auto next = std::make_shared<FilePlayout>();
  std::shared_ptr<FilePlayout> old;
  {
    std::lock_guard<std::mutex> lock(ThePlaying().mu);
    old = std::move(ThePlaying().current);
    ThePlaying().current = next;
  }
  if (old != nullptr) old->End();
  next->Begin(path, speakerId);
  return 0;
}

void StopFilePlayout() {
  std::shared_ptr<FilePlayout> old;
  {
    std::lock_guard<std::mutex> lock(ThePlaying().mu);
    old = std::move(ThePlaying().current);
  }
  if (old != nullptr) old->End();
}

}  // namespace gst
}  // namespace corvid
