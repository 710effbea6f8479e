// A peer connection on one webrtcbin in a pipeline of its own. Tracks are
// bins (source, converter, encoder, payloader) that join the pipeline when
// their stream is published; remote media leaves webrtcbin through decodebin
// into appsinks. Every callback, completion and frame goes through one
// serial thread per connection: webrtcbin's signals and promise replies only
// copy what they carry and post, and nothing here waits for a promise.
//
// Everything that changes the pipeline (a track's bin in or out, an ICE
// restart's new webrtcbin, the end) runs on the connection's media thread,
// never on the caller's: a streaming thread may sit in webrtcbin's sink pad
// (it holds a stream back until negotiation) or in one of our probes, and a
// state change waits for it. The calls keep their own books and return at
// once; the media thread does the GStreamer part in the order of the calls.
// No lock of ours is held across a state change.
#define GST_USE_UNSTABLE_API 1
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "rtc/backend/backend.h"
#include "rtc/backend/core_peer_connection.h"
#include "foundation/log.h"
#include "gst_audio.h"
#include "gst_effects.h"
#include "gst_media.h"
#include "gst_remote_check.h"
#include "gst_sdp.h"
#include "gst_tables.h"
#include "gst_threads.h"
#include "nex/nexclock.h"
#include "rtcgst/gst_backend.h"
#include "rtc/backend/serial_thread.h"

namespace corvid {
namespace gst {
namespace {

using foundation::LogLevel;

constexpr const char kDataChannelLabel[] = "data";
constexpr int kVp8Payload = 100;
constexpr int kOpusPayload = 111;
// Frames queued for the serial thread per track; later ones are dropped so a
// slow renderer never piles up pictures.
constexpr int kMaxQueuedFrames = 3;
// The microphone's and the speaker's levels are measured this often (ns).
constexpr guint64 kLevelIntervalNs = 100 * GST_MSECOND;
// The library's level scale: the loudest sample's magnitude in 16 bits.
constexpr int kMaxLevel = 32767;
// The key of a level element's meter.
constexpr const char kMeterKey[] = "nimbo-level-meter";
// After a device change, when the microphones are looked at again: the sound
// server tells a stream it moved on its own connection, which may come
// after the change's notice.
constexpr uint64_t kMovedStreamLookNs = 1000 * 1000 * 1000;

class Core;

struct Sink {
  VideoRenderer* renderer = nullptr;
  FrameFunction frames;
};

// A meter's last measure: the loudest sample of its interval, on the
// library's scale, and when it came (gst_util_get_timestamp). A
// microphone's measure older than kLevelStaleNs means nothing was heard: a
// source that stopped delivering. The speaker's mix never stops while its
// pipeline runs (it plays silence for what does not come), so its measure
// stands until the next, however late a busy machine posts that.
struct LevelMeter {
  std::atomic<int> peak{0};
  std::atomic<uint64_t> atNs{0};
};
constexpr uint64_t kLevelStaleNs = 5 * kLevelIntervalNs;

// What audio and video tracks share.
struct TrackData {
  const void* owner = nullptr;
  std::string label;
  bool video = false;
  bool screen = false;
  bool remote = false;
  std::atomic<bool> released{false};
  bool muted = false;
  GstElement* bin = nullptr;   // local: ours (a ref), in the pipeline while attached
  GstElement* gate = nullptr;  // the valve before the encoder
  int64_t targetBps = -1;  // local: what the encoder took as its bitrate
  // Under mu_: the track is sent (its stream published); the media thread
  // puts the bin in or takes it out to match.
  bool linked = false;
  // The media thread's only: webrtcbin's sink pad (a ref) while attached.
  GstPad* webrtcPad = nullptr;
  std::string streamLabel;  // remote: the stream id the far side gives
  int mline = -1;           // remote: its m-line
  guint ssrc = 0;           // local: what the payloader stamps
  std::shared_ptr<LevelMeter> level;  // local audio
  std::vector<Sink> sinks;
  std::atomic<size_t> sinkCount{0};  // sinks.size(), for the streaming threads
  std::atomic<uint64_t> frames{0};   // encoded (local) or decoded (remote)
  std::atomic<int> queued{0};
};

struct GstAudioTrack final : AudioTrackInterface, TrackData {
  // Its processing cancels echo: the speaker's mix is copied to the probe.
  bool cancelsEcho = false;
  // The meters of what the microphone hears and of what it sends, one of
  // them posting (AddMicrophonePath); the bin's.
  GstElement* heard = nullptr;
  GstElement* sent = nullptr;
};
struct GstVideoTrack final : VideoTrackInterface, TrackData {
  // A camera's background effects and beautifier (none for a screen).
  std::shared_ptr<effects::Processor> effects;
  // A camera's source, in the bin; paused (under mu_) it is kept stopped,
  // its device closed, whatever the pipeline's state.
  GstElement* source = nullptr;
  bool paused = false;
};

struct GstStream final : MediaStreamInterface {
  const void* owner = nullptr;
  std::string label;
  bool released = false;
  bool published = false;
  std::vector<std::shared_ptr<GstAudioTrack>> audio;
  std::vector<std::shared_ptr<GstVideoTrack>> video;
};

// One pipeline with its webrtcbin. Streaming threads add the remote media's
// elements to it under mu, and only while it is not closing; the media thread
// sets closing before it takes the pipeline down, so nothing joins a
// pipeline on its way out.
struct Graph {
  GstElement* pipeline = nullptr;  // a ref
  GstElement* webrtc = nullptr;    // the pipeline's
  std::mutex mu;
  bool closing = false;
  // The media thread's only: the kinds (audio, video) that have an m-line of
  // ours in this webrtcbin. webrtcbin keeps every m-line it made.
  bool mlines[2] = {false, false};
  // Under mu: the speaker bin (a ref, in the pipeline), made with the first
  // remote audio, the meter of its mix, and the connection's echo probe when
  // it holds it.
  GstElement* speaker = nullptr;
  std::shared_ptr<LevelMeter> played;
  GstElement* probe = nullptr;
};

using Ref = std::weak_ptr<Core>;
// The data of a handler GLib calls on its threads: made before the handler
// is connected, read in the calls, freed once the last call ended. GLib
// orders these through atomics the race checker cannot see; one lock around
// the making, the reads and the free shows it the order.
std::mutex& HandlerDataMutex() {
  static std::mutex mu;
  return mu;
}
template <typename T, typename... Args>
T* NewHandlerData(Args&&... args) {
  std::lock_guard<std::mutex> lock(HandlerDataMutex());
  return new T{std::forward<Args>(args)...};
}
template <typename T>
void FreeHandlerData(gpointer data) {
  std::lock_guard<std::mutex> lock(HandlerDataMutex());
  delete static_cast<T*>(data);
}
template <typename T>
void FreeHandlerClosureData(gpointer data, GClosure*) {
  FreeHandlerData<T>(data);
}

std::string Text(const gchar* s) { return s != nullptr ? std::string(s) : std::string(); }

GstElement* Make(const char* factory) {
  GstElement* e = gst_element_factory_make(factory, nullptr);
  if (e == nullptr) foundation::logf(LogLevel::kError, "RTC gst: no element %s", factory);
  return e;
}

// A field of a stats structure as text.
std::string ValueText(const GValue* v) {
  if (G_VALUE_HOLDS_STRING(v)) return Text(g_value_get_string(v));
  if (G_VALUE_HOLDS_ENUM(v)) {
    GEnumClass* klass = G_ENUM_CLASS(g_type_class_ref(G_VALUE_TYPE(v)));
    GEnumValue* e = g_enum_get_value(klass, g_value_get_enum(v));
    std::string out = e != nullptr ? Text(e->value_nick) : std::string();
    g_type_class_unref(klass);
    return out;
  }
  if (G_VALUE_HOLDS(v, GST_TYPE_STRUCTURE)) return std::string();
  gchar* s = gst_value_serialize(v);
  std::string out = Text(s);
  g_free(s);
  return out;
}

// A level in dB (0 the loudest) on the library's scale.
int LevelFromDb(double db) {
  if (!std::isfinite(db)) return 0;
  const double v = kMaxLevel * std::pow(10.0, db / 20.0);
  return static_cast<int>(std::lround(std::min<double>(kMaxLevel, std::max(0.0, v))));
}

// The loudest channel of a level element's message; -1 when it carries none.
int PeakOf(const GstStructure* s) {
  const GValue* peak = gst_structure_get_value(s, "peak");
  if (peak == nullptr) return -1;
  int best = -1;
  // The element reports a GValueArray, whatever GLib thinks of the type.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (G_VALUE_HOLDS(peak, g_value_array_get_type())) {
    GValueArray* list = static_cast<GValueArray*>(g_value_get_boxed(peak));
    for (guint i = 0; list != nullptr && i < list->n_values; ++i) {
      const GValue* one = g_value_array_get_nth(list, i);
      if (one != nullptr && G_VALUE_HOLDS_DOUBLE(one)) {
        best = std::max(best, LevelFromDb(g_value_get_double(one)));
      }
    }
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  return best;
}

// Connections whose pipelines are still coming down, for the process's end.
struct Teardowns {
  std::mutex mu;
  std::condition_variable cv;
  int pending = 0;
};
Teardowns& PendingTeardowns() {
  static auto* t = new Teardowns();
  return *t;
}

GstPadProbeReturn DropAll(GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; }

class Core final : public std::enable_shared_from_this<Core> {
 public:
  Core(std::vector<IceServer> servers, RTCMediaCallback* cb)
      : servers_(std::move(servers)), cb_(cb), thread_("rtcgst-pc"), media_("rtcgst-media") {}

  ~Core() {
    // The teardown ran; what is left are plain refs.
    for (auto& t : videoTracks_) Drop(t.get());
    for (auto& t : audioTracks_) Drop(t.get());
    for (Speaker& s : speakers_) gst_object_unref(s.bin);
    if (echoProbe_ != nullptr) gst_object_unref(echoProbe_);
  }

  // A fresh pipeline with its webrtcbin, playing. Made on the caller's
  // thread: nothing streams in it yet.
  bool Start() {
    std::shared_ptr<Graph> g = MakeGraph();
    if (g == nullptr) return false;
    std::lock_guard<std::mutex> lock(mu_);
    SetGraphLocked(g);
    return true;
  }

  // webrtcbin 1.22 cannot restart ICE: a second offer keeps ufrag, password
  // and certificate. A restart builds a fresh webrtcbin for the same
  // published tracks and data-channel label instead; the far side sees a new
  // ufrag and password (GStreamer's DTLS keeps one certificate per process,
  // so the fingerprint stays). False (and ICE reported failed) when the new
  // one does not start. On the media thread.
  bool RebuildOnMedia() {
    std::shared_ptr<Graph> old;
    GstWebRTCDataChannel* oldChannel = nullptr;
    std::vector<std::shared_ptr<GstVideoTrack>> dropped;
    std::vector<TrackData*> tracks;
    {
      std::lock_guard<std::mutex> lock(mu_);
      old = graph_;
      std::swap(oldChannel, channel_);
      SetGraphLocked(nullptr);
      currentChannel_ = nullptr;
      localSections_.clear();
      remoteSections_.clear();
      candidateSections_.clear();
      dropped.swap(remoteTracks_);
      negotiationPending_ = false;
      tracks = LocalTracksLocked();
    }
    for (auto& t : dropped) t->released = true;
    if (oldChannel != nullptr) g_object_unref(oldChannel);
    // The old pipeline goes down with the bins in it; they come out after.
    CloseGraph(old, tracks);
    std::shared_ptr<Graph> fresh = MakeGraph();
    std::vector<std::pair<TrackData*, std::string>> attach;
    {
      std::lock_guard<std::mutex> lock(mu_);
      SetGraphLocked(fresh);
      if (fresh != nullptr) {
        for (auto& s : streams_) {
          if (!s->published || s->released) continue;
          for (auto& a : s->audio) attach.emplace_back(a.get(), s->label);
          for (auto& v : s->video) attach.emplace_back(v.get(), s->label);
        }
      }
    }
    // A microphone that went while the media ran is not asked for again:
    // its track starts on one that is there, or on silence.
    std::string microphone;
    {
      std::lock_guard<std::mutex> lock(mu_);
      microphone = microphoneId_;
    }
    for (auto& [t, label] : attach) {
      std::string failed;
      if (t->video || !MicrophoneGone(static_cast<GstAudioTrack*>(t), &failed)) continue;
      if (GstElement* src = NextMicrophone(microphone, true, failed)) {
        WatchMoves(src);
        ReplaceStoppedMicrophone(t->bin, src);
      }
    }
    for (auto& [t, label] : attach) AttachOnMedia(t, label);
    const bool ok = fresh != nullptr;
    // The new webrtcbin starts its ICE from "new".
    if (ok) Post([this] { reportedIce_ = kIceConnectionNew; });
    foundation::logf(ok ? LogLevel::kInfo : LogLevel::kError,
                     "RTC gst: ICE restart by a new webrtcbin %s", ok ? "made" : "failed");
    return ok;
  }

  // The owner let go: no callback runs after this returns (unless it is one
  // of ours calling), and every handle is released. The pipeline comes down
  // on the media thread afterwards; this does not wait for it.
  void Release() {
    if (released_.exchange(true)) return;
    thread_.Stop();
    {
      std::lock_guard<std::recursive_mutex> frames(frameMu_);
      std::lock_guard<std::mutex> lock(mu_);
      for (auto& s : streams_) s->released = true;
      for (auto& t : videoTracks_) {
        t->released = true;
        t->sinks.clear();
        t->sinkCount = 0;
      }
      for (auto& t : audioTracks_) t->released = true;
    }
    {
      std::lock_guard<std::mutex> lock(PendingTeardowns().mu);
      ++PendingTeardowns().pending;
    }
    // The task holds the connection until the pipeline is down; its end is
    // the connection's, on this thread, which then ends too.
    std::shared_ptr<Core> self = shared_from_this();
    media_.Post([self] { self->TeardownOnMedia(); });
  }

  // Offers and answers: webrtcbin's actions go through the media thread, so
  // they come after the track changes called before them.

  int CreateOffer(const OfferAnswerOptions& o) {
    if (released_.load()) return -1;
    OnMedia([this, o] {
      bool negotiated = false;
      {
        std::lock_guard<std::mutex> lock(mu_);
        negotiated = !remoteSections_.empty();
      }
      if (o.iceRestart && negotiated && !RebuildOnMedia()) {
        Post([this] {
          Fire([](RTCMediaCallback& cb) { cb.OnIceConnectionChange(kIceConnectionFailed); });
          Fire([](RTCMediaCallback& cb) { cb.onGetLocalDescriptionFailed(); });
        });
        return;
      }
      ReceiveOnMedia(o);
      EnsureDataChannelOnMedia();
      Create(false);
    });
    return 0;
  }

  int CreateAnswer(const OfferAnswerOptions&) {
    if (released_.load()) return -1;
    OnMedia([this] { Create(true); });
    return 0;
  }

  int SetLocalDescription(const std::string& text, int, std::function<void(bool)> done) {
    if (released_.load()) return -1;
    GstSDPMessage* msg = nullptr;
    if (!LooksLikeSdp(text) || gst_sdp_message_new_from_text(text.c_str(), &msg) != GST_SDP_OK) {
      if (msg != nullptr) gst_sdp_message_free(msg);
      foundation::log(LogLevel::kWarning, "RTC gst: local description does not parse");
      Post([done] {
        if (done) done(false);
      });
      return -1;
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      localSections_ = ReadSections(text);
    }
    auto held = std::shared_ptr<GstSDPMessage>(msg, gst_sdp_message_free);
    OnMedia([this, held, done]() mutable {
      GstElement* w = Webrtc();
      if (w == nullptr) return;
      const bool answer = RawSignaling(w) == GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_OFFER;
      GstSDPMessage* copy = nullptr;
      gst_sdp_message_copy(held.get(), &copy);
      GstWebRTCSessionDescription* desc = gst_webrtc_session_description_new(
          answer ? GST_WEBRTC_SDP_TYPE_ANSWER : GST_WEBRTC_SDP_TYPE_OFFER, copy);
      Ref ref = weak_from_this();
      GstPromise* promise = NewPromise([ref, done](GstPromise* p) {
        const bool ok = !HasError(p);
        if (auto self = ref.lock()) {
          self->Post([self, ok, done] {
            if (!ok) foundation::log(LogLevel::kWarning, "RTC gst: local description refused");
            if (done) done(ok);
            if (ok) self->MaybeRenegotiate();
          });
        }
      });
      g_signal_emit_by_name(w, "set-local-description", desc, promise);
      gst_promise_unref(promise);
      gst_object_unref(w);
      gst_webrtc_session_description_free(desc);
    });
    return 0;
  }

  int SetRemoteDescription(const std::string& text, bool isAnswer) {
    if (released_.load()) return 0;
    std::string fault;
    {
      std::lock_guard<std::mutex> lock(mu_);
      fault = RemoteDescriptionRefusal(text, isAnswer, localSections_, remoteSections_);
    }
    if (!fault.empty()) {
      foundation::log(LogLevel::kWarning, "RTC gst: remote description refused: " + fault);
      return 0;
    }
    std::vector<SdpSection> sections = LooksLikeSdp(text) ? ReadSections(text)
                                                          : std::vector<SdpSection>();
    GstSDPMessage* msg = nullptr;
    if (sections.empty() || gst_sdp_message_new_from_text(text.c_str(), &msg) != GST_SDP_OK ||
        gst_sdp_message_medias_len(msg) == 0) {
      if (msg != nullptr) gst_sdp_message_free(msg);
      foundation::log(LogLevel::kWarning, "RTC gst: remote description does not parse; not applied");
      return 0;
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      candidateSections_ = sections;
    }
    auto held = std::shared_ptr<GstSDPMessage>(msg, gst_sdp_message_free);
    OnMedia([this, held, sections, isAnswer] {
      GstElement* w = Webrtc();
      if (w == nullptr) return;
      GstSDPMessage* copy = nullptr;
      gst_sdp_message_copy(held.get(), &copy);
      GstWebRTCSessionDescription* desc = gst_webrtc_session_description_new(
          isAnswer ? GST_WEBRTC_SDP_TYPE_ANSWER : GST_WEBRTC_SDP_TYPE_OFFER, copy);
      Ref ref = weak_from_this();
      GstPromise* promise = NewPromise([ref, sections, isAnswer](GstPromise* p) {
        const bool ok = !HasError(p);
        if (auto self = ref.lock()) {
          self->Post(
              [self, ok, sections, isAnswer] { self->RemoteApplied(ok, sections, isAnswer); });
        }
      });
      g_signal_emit_by_name(w, "set-remote-description", desc, promise);
      gst_promise_unref(promise);
      gst_object_unref(w);
      gst_webrtc_session_description_free(desc);
    });
    return 1;
  }

  bool AddIceCandidate(const std::string& candidate, const std::string& mid, int index) {
    if (released_.load()) return false;
    const std::string text = CandidateText(candidate);
    if (text.empty()) {
      foundation::log(LogLevel::kWarning, "RTC gst: not a candidate line; skipped");
      return false;
    }
    int mline = -1;
    {
      std::lock_guard<std::mutex> lock(mu_);
      mline = CandidateMLine(candidateSections_, mid, index);
    }
    if (mline < 0) {
      foundation::logf(LogLevel::kWarning, "RTC gst: candidate for unknown m-line (mid \"%s\", %d)",
                       mid.c_str(), index);
      return false;
    }
    OnMedia([this, mline, text] {
      GstElement* w = Webrtc();
      if (w == nullptr) return;
      g_signal_emit_by_name(w, "add-ice-candidate", static_cast<guint>(mline), text.c_str());
      gst_object_unref(w);
    });
    return true;
  }

  // webrtcbin with a ref of the caller's, or null once released.
  GstElement* Webrtc() {
    std::lock_guard<std::mutex> lock(mu_);
    return graph_ != nullptr ? GST_ELEMENT(gst_object_ref(graph_->webrtc)) : nullptr;
  }

  int GetSignalingState() {
    if (released_.load()) return kSignalingClosed;
    GstElement* w = Webrtc();
    const int state = RawSignaling(w);
    if (w != nullptr) gst_object_unref(w);
    return SignalingFromGst(state);
  }

  int SendData(const std::string& data) {
    GstWebRTCDataChannel* channel = nullptr;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (released_.load() || channel_ == nullptr) return -1;
      channel = GST_WEBRTC_DATA_CHANNEL(g_object_ref(channel_));
    }
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(channel, "ready-state", &state, nullptr);
    gboolean sent = FALSE;
    GError* error = nullptr;
    if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) {
      // Text goes as a string message; bytes that are no UTF-8 as binary.
      if (g_utf8_validate(data.data(), static_cast<gssize>(data.size()), nullptr) &&
          data.find('\0') == std::string::npos) {
        sent = gst_webrtc_data_channel_send_string_full(channel, data.c_str(), &error);
      } else {
        GBytes* bytes = g_bytes_new(data.data(), data.size());
        sent = gst_webrtc_data_channel_send_data_full(channel, bytes, &error);
        g_bytes_unref(bytes);
      }
    }
    if (error != nullptr) {
      foundation::logf(LogLevel::kWarning, "RTC gst: data channel send: %s", error->message);
      g_error_free(error);
    }
    g_object_unref(channel);
    return sent ? 0 : -1;
  }

  // Streams and tracks.

  MediaStreamHandle CreateLocalMediaStream(const std::string& label) {
    std::lock_guard<std::mutex> lock(mu_);
    if (released_.load()) return nullptr;
    auto s = std::make_shared<GstStream>();
    s->owner = this;
    s->label = label;
    streams_.push_back(s);
    return s;
  }

  AudioTrackHandle CreateAudioTrack(const std::string& label, const MediaConstraints&) {
    std::string microphone;
    {
      std::lock_guard<std::mutex> lock(mu_);
      microphone = microphoneId_;
    }
    GstElement* src = MakeMicrophoneSource(microphone);
    if (src == nullptr && !microphone.empty()) src = MakeMicrophoneSource();
    if (src == nullptr) return nullptr;
    WatchMoves(src);
    auto t = std::make_shared<GstAudioTrack>();
    t->owner = this;
    t->label = label;
    if (!BuildAudioBin(t, src)) return nullptr;
    std::lock_guard<std::mutex> lock(mu_);
    if (released_.load()) {
      Drop(t.get());
      return nullptr;
    }
    audioTracks_.push_back(t);
    UpdateEchoWantedLocked();
    return t;
  }

  VideoTrackHandle CreateVideoTrack(const std::string& label, const std::string& cameraId,
                                    int width, int height, int frameRate, VideoRenderer* sink) {
    GstElement* src = MakeCameraSource(cameraId);
    if (src == nullptr) return nullptr;
    auto t = NewVideoTrack(label, false);
    if (!BuildVideoBin(t, src, width, height, frameRate)) return nullptr;
    std::lock_guard<std::mutex> lock(mu_);
    if (released_.load()) {
      Drop(t.get());
      return nullptr;
    }
    if (sink != nullptr) {
      t->sinks.push_back({sink, [](VideoRenderer* r, std::unique_ptr<VideoFrame> f) {
                            r->OnFrame(f);
                          }});
      t->sinkCount = t->sinks.size();
    }
    videoTracks_.push_back(t);
    return t;
  }

  VideoTrackHandle CreateScreenTrack(const std::string& label, int frameRate, int argument) {
    // ximagesrc sees nothing of a Wayland session; a portal source is
    // another element altogether.
    const std::string session = Setting("XDG_SESSION_TYPE");
    if (Setting("DISPLAY").empty() || session == "wayland") {
      foundation::log(LogLevel::kWarning,
                      "RTC gst: no X display to capture (Wayland or none): no screen track");
      return nullptr;
    }
    GstElement* src = Make("ximagesrc");
    if (src == nullptr) return nullptr;
    g_object_set(src, "show-pointer", argument == 1 ? TRUE : FALSE, "use-damage", FALSE, nullptr);
    // Opened alone, in no pipeline: no stream runs through it yet.
    if (gst_element_set_state(src, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
      gst_element_set_state(src, GST_STATE_NULL);
      gst_object_unref(gst_object_ref_sink(src));
      foundation::log(LogLevel::kWarning, "RTC gst: the X display does not open: no screen track");
      return nullptr;
    }
    gst_element_set_state(src, GST_STATE_NULL);
    auto t = NewVideoTrack(label, true);
    if (!BuildVideoBin(t, src, 0, 0, frameRate > 0 ? frameRate : 15)) return nullptr;
    std::lock_guard<std::mutex> lock(mu_);
    if (released_.load()) {
      Drop(t.get());
      return nullptr;
    }
    videoTracks_.push_back(t);
    return t;
  }

  int AddAudioTrack(const MediaStreamHandle& stream, const AudioTrackHandle& track) {
    std::string label;
    std::shared_ptr<GstAudioTrack> t;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto s = Usable(stream);
      t = Usable(track);
      if (s == nullptr || t == nullptr) return -1;
      if (std::find(s->audio.begin(), s->audio.end(), t) != s->audio.end()) return 0;
      s->audio.push_back(t);
      if (!s->published) return 0;
      t->linked = true;
      label = s->label;
    }
    AttachLater(t, label);
    return 0;
  }

  int AddVideoTrack(const MediaStreamHandle& stream, const VideoTrackHandle& track) {
    std::string label;
    std::shared_ptr<GstVideoTrack> t;
    bool published = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto s = Usable(stream);
      t = Usable(track);
      if (s == nullptr || t == nullptr || t->remote) return -1;
      if (std::find(s->video.begin(), s->video.end(), t) != s->video.end()) return 0;
      s->video.push_back(t);
      published = s->published;
      if (published) {
        t->linked = true;
        label = s->label;
      }
    }
    if (published) AttachLater(t, label);
    if (t->screen) Post([this] { Fire([](RTCMediaCallback& cb) { cb.OnAddProjectionTrackSuccess(); }); });
    return 0;
  }

  int RemoveAudioTrack(const MediaStreamHandle& stream, const AudioTrackHandle& track) {
    return RemoveTrack(stream, Mine(track), true);
  }
  int RemoveVideoTrack(const MediaStreamHandle& stream, const VideoTrackHandle& track) {
    return RemoveTrack(stream, Mine(track), false);
  }

  int ReleaseAudioTrack(const AudioTrackHandle& track) {
    std::shared_ptr<GstAudioTrack> t;
    {
      std::lock_guard<std::mutex> lock(mu_);
      t = Usable(track);
      if (t == nullptr) return -1;
      t->released = true;
      t->linked = false;
      UpdateEchoWantedLocked();
    }
    DetachLater({t}, false);
    return 0;
  }

  // Under mu_: whether a track's canceller listens to the speaker.
  void UpdateEchoWantedLocked() {
    bool wanted = false;
    for (const auto& a : audioTracks_) wanted = wanted || (a->cancelsEcho && !a->released);
    echoWanted_->store(wanted, std::memory_order_relaxed);
  }

  int ReleaseVideoTrack(const VideoTrackHandle& track) {
    std::shared_ptr<GstVideoTrack> t;
    {
      std::lock_guard<std::recursive_mutex> frames(frameMu_);
      std::lock_guard<std::mutex> lock(mu_);
      t = Usable(track);
      if (t == nullptr) return -1;
      t->released = true;
      t->linked = false;
      t->sinks.clear();
      t->sinkCount = 0;
    }
    if (!t->remote) DetachLater({t}, false);
    return 0;
  }

  int AddStream(const MediaStreamHandle& stream) {
    std::vector<std::shared_ptr<TrackData>> tracks;
    std::string label;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto s = Usable(stream);
      if (s == nullptr) return -1;
      if (s->published) return 0;
      s->published = true;
      label = s->label;
      for (auto& a : s->audio) tracks.push_back(a);
      for (auto& v : s->video) tracks.push_back(v);
      for (auto& t : tracks) t->linked = true;
    }
    OnMedia([this, tracks, label] {
      for (auto& t : tracks) AttachOnMedia(t.get(), label);
      NegotiationNeeded();
    });
    return 0;
  }

  int RemoveStream(const MediaStreamHandle& stream) {
    std::vector<std::shared_ptr<TrackData>> tracks;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto s = Mine(stream);
      if (s == nullptr || !s->published) return -1;
      tracks = UnpublishLocked(s.get());
    }
    DetachLater(tracks, true);
    return 0;
  }

  int ReleaseMediaStream(const MediaStreamHandle& stream) {
    std::vector<std::shared_ptr<TrackData>> tracks;
    bool was = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto s = Usable(stream);
      if (s == nullptr) return -1;
      was = s->published;
      if (was) tracks = UnpublishLocked(s.get());
      s->released = true;
    }
    if (was) DetachLater(tracks, true);
    return 0;
  }

  // A muted microphone's sound stops before its processing; its level goes
  // on from what it hears.
  int MuteAudioTrack(const AudioTrackHandle& track, bool muted) {
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Usable(track);
    if (t == nullptr) return -1;
    t->muted = muted;
    if (t->gate != nullptr) MuteMicrophonePath(t->gate, t->heard, t->sent, muted);
    return 0;
  }
  int MuteVideoTrack(const VideoTrackHandle& track, bool muted) { return MuteTrack(track, muted); }

  // A valve before the encoder: a muted track sends nothing at all, and the
  // microphone's level and the camera's own picture go on.
  template <class Handle>
  int MuteTrack(const Handle& track, bool muted) {
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Usable(track);
    if (t == nullptr) return -1;
    t->muted = muted;
    if (t->gate != nullptr) g_object_set(t->gate, "drop", muted ? TRUE : FALSE, nullptr);
    return 0;
  }

  int PauseVideoCapture(const VideoTrackHandle& track, bool paused) {
    std::shared_ptr<GstVideoTrack> t;
    {
      std::lock_guard<std::mutex> lock(mu_);
      t = Usable(track);
      if (t == nullptr || t->remote || t->screen || t->source == nullptr) return -1;
      if (t->paused == paused) return 0;
      t->paused = paused;
    }
    // The source's state changes on the media thread, which also puts the
    // bin in and out of the pipeline.
    OnMedia([this, t] { CaptureOnMedia(t.get()); });
    return 0;
  }

  // On the media thread: the camera's source stopped (its streaming thread
  // joined, the device closed) or back at its bin's state. A bin that comes
  // into the pipeline later keeps a locked source as it is.
  void CaptureOnMedia(GstVideoTrack* t) {
    bool paused;
    std::shared_ptr<Graph> g;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (t->released) return;
      paused = t->paused;
      g = graph_;
    }
    if (paused) {
      gst_element_set_locked_state(t->source, TRUE);
      gst_element_set_state(t->source, GST_STATE_NULL);
    } else {
      gst_element_set_locked_state(t->source, FALSE);
      if (g != nullptr && GST_OBJECT_PARENT(t->bin) == GST_OBJECT(g->pipeline)) {
        StartSourceClockOnMedia(g->pipeline, t->source);
        gst_element_sync_state_with_parent(t->source);
      }
    }
  }

  // A camera's source counts its time afresh whenever it starts: a test
  // source stamps its pictures from nought, and behind the pipeline's
  // running time it would push every picture it missed at once. So its own
  // clock starts now, and what it gives goes on at the pipeline's running
  // time. Before the pipeline runs there is nothing to catch up with.
  static void StartSourceClockOnMedia(GstElement* pipeline, GstElement* source) {
    GstPad* out = gst_element_get_static_pad(source, "src");
    GstClock* clock = GST_STATE(pipeline) == GST_STATE_PLAYING ? gst_element_get_clock(pipeline) : nullptr;
    if (clock == nullptr) {
      gst_element_set_start_time(source, 0);
      if (out != nullptr) gst_pad_set_offset(out, 0);
    } else {
      const GstClockTime now = gst_clock_get_time(clock);
      const GstClockTime base = gst_element_get_base_time(pipeline);
      gst_object_unref(clock);
      gst_element_set_start_time(source, GST_CLOCK_TIME_NONE);
      gst_element_set_base_time(source, now);
      if (out != nullptr) gst_pad_set_offset(out, now > base ? GST_CLOCK_DIFF(base, now) : 0);
    }
    if (out != nullptr) gst_object_unref(out);
  }

  int AddVideoSink(const VideoTrackHandle& track, FrameFunction frames, VideoRenderer* renderer) {
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Usable(track);
    if (t == nullptr || renderer == nullptr || !frames) return -1;
    for (Sink& s : t->sinks) {
      if (s.renderer == renderer) {
        s.frames = std::move(frames);
        return 0;
      }
    }
    t->sinks.push_back({renderer, std::move(frames)});
    t->sinkCount = t->sinks.size();
    return 0;
  }

  int RemoveVideoSink(const VideoTrackHandle& track, VideoRenderer* renderer) {
    std::lock_guard<std::recursive_mutex> frames(frameMu_);
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Usable(track);
    if (t == nullptr) return -1;
    for (auto it = t->sinks.begin(); it != t->sinks.end(); ++it) {
      if (it->renderer == renderer) {
        t->sinks.erase(it);
        t->sinkCount = t->sinks.size();
        return 0;
      }
    }
    return -1;
  }

  int RemoveAllVideoSinks(const VideoTrackHandle& track) {
    std::lock_guard<std::recursive_mutex> frames(frameMu_);
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Usable(track);
    if (t == nullptr) return -1;
    t->sinks.clear();
    t->sinkCount = 0;
    return 0;
  }

  int ReplaceVideoTrack(const VideoTrackHandle& track, const MediaStreamHandle& stream) {
    std::shared_ptr<GstVideoTrack> t;
    std::shared_ptr<GstVideoTrack> old;
    std::string label;
    {
      std::lock_guard<std::mutex> lock(mu_);
      t = Usable(track);
      auto s = Usable(stream);
      if (t == nullptr || s == nullptr || t->remote || !s->published) return -1;
      for (auto& v : s->video) {
        if (v != t && v->linked) {
          old = v;
          break;
        }
      }
      if (old == nullptr) return t->linked ? 0 : -1;
      old->linked = false;
      t->linked = true;
      label = s->label;
    }
    OnMedia([this, t, old, label] { ReplaceOnMedia(old.get(), t.get(), label); });
    return 0;
  }

  // The effects' library loads on the caller's thread, not under mu_.
  int SetVideoEffects(const VideoTrackHandle& track, const VideoEffects& e) {
    std::shared_ptr<effects::Processor> p;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto t = Usable(track);
      if (t == nullptr || t->remote || t->screen || t->effects == nullptr) return -1;
      p = t->effects;
    }
    return p->Configure(e);
  }

  // A report is handed over as values; nothing is held for it.
  void ReleaseStatsReport(const StatsReportHandle&) {}

  int GetStats() {
    if (released_.load()) return -1;
    OnMedia([this] {
      Ref ref = weak_from_this();
      GstPromise* promise = NewPromise([ref](GstPromise* p) {
        std::vector<GstStatsRecord> records;
        const GstStructure* reply = gst_promise_get_reply(p);
        if (reply != nullptr) {
          const int n = gst_structure_n_fields(reply);
          for (int i = 0; i < n; ++i) {
            const gchar* name = gst_structure_nth_field_name(reply, i);
            const GValue* v = gst_structure_get_value(reply, name);
            if (v == nullptr || !G_VALUE_HOLDS(v, GST_TYPE_STRUCTURE)) continue;
            const GstStructure* s = gst_value_get_structure(v);
            GstStatsRecord rec;
            rec.id = Text(name);
            const int m = gst_structure_n_fields(s);
            for (int j = 0; j < m; ++j) {
              const gchar* field = gst_structure_nth_field_name(s, j);
              rec.fields[field] = ValueText(gst_structure_get_value(s, field));
            }
            rec.type = rec.fields["type"];
            records.push_back(std::move(rec));
          }
        }
        if (auto self = ref.lock()) {
          self->Post([self, records] { self->DeliverStats(records); });
        }
      });
      GstElement* w = Webrtc();
      if (w == nullptr) {
        gst_promise_unref(promise);
        return;
      }
      g_signal_emit_by_name(w, "get-stats", nullptr, promise);
      gst_promise_unref(promise);
      gst_object_unref(w);
    });
    return 0;
  }

  std::string GetVideoTrackId(const VideoTrackHandle& track) {
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Mine(track);
    return t != nullptr ? t->label : std::string();
  }
  std::string GetAudioTrackId(const AudioTrackHandle& track) {
    std::lock_guard<std::mutex> lock(mu_);
    auto t = Mine(track);
    return t != nullptr ? t->label : std::string();
  }

  // Sound. The choices are kept for what comes later; the media thread
  // swaps the elements of what flows now.

  int SetRecordingDevice(const std::string& id) { return Choose(true, id); }
  int SetPlayoutDevice(const std::string& id) { return Choose(false, id); }

  int SetPlayoutMuted(bool muted) {
    if (released_.load()) return -1;
    std::lock_guard<std::mutex> lock(mu_);
    playoutMuted_ = muted;
    for (const Speaker& s : speakers_) {
      if (s.graph.lock() == graph_) g_object_set(s.volume, "mute", muted ? TRUE : FALSE, nullptr);
    }
    return 0;
  }

  int SetAudioProcessing(bool echoCancellation, bool noiseSuppression) {
    if (released_.load()) return -1;
    if ((echoCancellation || noiseSuppression) && !HaveAudioProcessing()) {
      foundation::log(LogLevel::kError,
                      "RTC gst: webrtcdsp is missing: echo cancellation and noise suppression "
                      "refused");
      return -1;
    }
    std::lock_guard<std::mutex> lock(mu_);
    echoCancellation_ = echoCancellation;
    noiseSuppression_ = noiseSuppression;
    if (echoCancellation) MakeEchoProbeLocked();
    return 0;
  }

  // A chosen device that went gives way to the default before the notice.
  void DeviceChanged() {
    if (released_.load()) return;
    OnMedia([this] {
      bool microphone = false;
      bool speaker = false;
      std::string micId, speakerId;
      {
        std::lock_guard<std::mutex> lock(mu_);
        micId = microphoneId_;
        speakerId = speakerId_;
      }
      if (!MicrophoneListed(micId)) {
        foundation::logf(LogLevel::kWarning,
                         "RTC gst: microphone %s went; the default takes its place", micId.c_str());
        microphone = true;
      }
      if (!SpeakerListed(speakerId)) {
        foundation::logf(LogLevel::kWarning,
                         "RTC gst: speaker %s went; the default takes its place", speakerId.c_str());
        speaker = true;
      }
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (microphone && microphoneId_ == micId) microphoneId_.clear();
        if (speaker && speakerId_ == speakerId) speakerId_.clear();
      }
      // A default microphone that went, or a stream the sound server moved
      // (which it may tell a moment after the device's going): looked at
      // now and once more a little later.
      UseMicrophoneOnMedia(!microphone);
      OnMediaAt(nex::CurrentClock().MonotonicNs() + kMovedStreamLookNs,
                [this] { UseMicrophoneOnMedia(true); });
      if (speaker) UseSpeakerOnMedia();
      // After the swaps' ends that are due already (a pad that was idle).
      OnMedia(
          [this] { Post([this] { Fire([](RTCMediaCallback& cb) { cb.OnDeviceChange(); }); }); });
    });
  }

 private:
  template <typename Want, typename Handle>
  std::shared_ptr<Want> MineAs(const Handle& h) const {
    auto f = std::dynamic_pointer_cast<Want>(h);
    return f != nullptr && f->owner == this ? f : nullptr;
  }
  std::shared_ptr<GstStream> Mine(const MediaStreamHandle& h) const { return MineAs<GstStream>(h); }
  std::shared_ptr<GstAudioTrack> Mine(const AudioTrackHandle& h) const {
    return MineAs<GstAudioTrack>(h);
  }
  std::shared_ptr<GstVideoTrack> Mine(const VideoTrackHandle& h) const {
    return MineAs<GstVideoTrack>(h);
  }
  // Ours and not released.
  template <typename Handle>
  auto Usable(const Handle& h) const -> decltype(Mine(h)) {
    auto f = Mine(h);
    return f != nullptr && !f->released ? f : nullptr;
  }

  void Post(std::function<void()> task) {
    if (!released_.load()) thread_.Post(std::move(task));
  }

  // Runs on the media thread after what was asked before; dropped once the
  // connection is released.
  void OnMedia(std::function<void()> task) { OnMediaAt(0, std::move(task)); }
  // The same, once the platform clock reaches monoNs.
  void OnMediaAt(uint64_t monoNs, std::function<void()> task) {
    if (released_.load()) return;
    media_.PostAt(monoNs, [this, task = std::move(task)] {
      if (!released_.load()) task();
    });
  }

  template <typename F>
  void Fire(F&& fire) {
    if (released_.load() || cb_ == nullptr) return;
    fire(*cb_);
  }

  void Connect(GObject* obj, const char* signal, GCallback handler) {
    g_signal_connect_data(obj, signal, handler, NewHandlerData<Ref>(weak_from_this()),
                          FreeHandlerClosureData<Ref>,
                          static_cast<GConnectFlags>(0));
  }

  static std::shared_ptr<Core> Lock(gpointer data) {
    std::lock_guard<std::mutex> lock(HandlerDataMutex());
    return static_cast<Ref*>(data)->lock();
  }

  // After an ICE restart the old webrtcbin and channel may still speak while
  // they stop; only the current ones are heard.
  // Lock-free: webrtcbin signals some notifications on the thread that
  // changes its state, which may hold mu_.
  bool Current(gpointer object) {
    return object != nullptr && (object == currentWebrtc_.load() || object == currentChannel_.load());
  }

  // A promise whose reply runs fn on webrtcbin's thread; fn only copies and
  // posts. The caller drops its reference once it handed the promise on:
  // webrtcbin keeps its own while the work is pending, and a promise it
  // drops without a reply (a webrtcbin closing) is freed with fn.
  // GLib hands the promise to its threads under futexes the race checker
  // cannot see; one lock that both sides already know makes what the caller
  // did before the emit visible to the change function.
  static std::mutex& Handover() {
    static std::mutex mu;
    return mu;
  }
  static GstPromise* NewPromise(std::function<void(GstPromise*)> fn) {
    std::function<void(GstPromise*)>* held = nullptr;
    {
      std::lock_guard<std::mutex> lock(Handover());
      held = new std::function<void(GstPromise*)>(std::move(fn));
    }
    return gst_promise_new_with_change_func(
        [](GstPromise* p, gpointer data) {
          std::function<void(GstPromise*)> f;
          {
            std::lock_guard<std::mutex> lock(Handover());
            f = *static_cast<std::function<void(GstPromise*)>*>(data);
          }
          f(p);
        },
        held, [](gpointer data) {
          std::lock_guard<std::mutex> lock(Handover());
          delete static_cast<std::function<void(GstPromise*)>*>(data);
        });
  }

  // In a change function the result is decided: the wait only reads it.
  static bool HasError(GstPromise* p) {
    if (gst_promise_wait(p) != GST_PROMISE_RESULT_REPLIED) return true;
    const GstStructure* reply = gst_promise_get_reply(p);
    return reply != nullptr && gst_structure_has_field(reply, "error");
  }

  static int RawSignaling(GstElement* webrtc) {
    if (webrtc == nullptr) return GST_WEBRTC_SIGNALING_STATE_CLOSED;
    GstWebRTCSignalingState s = GST_WEBRTC_SIGNALING_STATE_CLOSED;
    g_object_get(webrtc, "signaling-state", &s, nullptr);
    return static_cast<int>(s);
  }

  // Under mu_.
  void SetGraphLocked(std::shared_ptr<Graph> g) {
    graph_ = std::move(g);
    currentWebrtc_ = graph_ != nullptr ? graph_->webrtc : nullptr;
  }

  // Under mu_: every local track of the connection.
  std::vector<TrackData*> LocalTracksLocked() const {
    std::vector<TrackData*> out;
    for (const auto& a : audioTracks_) out.push_back(a.get());
    for (const auto& v : videoTracks_) {
      if (!v->remote) out.push_back(v.get());
    }
    return out;
  }

  // A pipeline with a fresh webrtcbin, playing; null when it does not start.
  std::shared_ptr<Graph> MakeGraph() {
    auto g = std::make_shared<Graph>();
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* webrtc = Make("webrtcbin");
    if (pipeline == nullptr || webrtc == nullptr) {
      if (webrtc != nullptr) gst_object_unref(gst_object_ref_sink(webrtc));
      if (pipeline != nullptr) gst_object_unref(pipeline);
      return nullptr;
    }
    g->pipeline = pipeline;
    g->webrtc = webrtc;
    // Not a sound device's clock: a microphone or speaker that goes would
    // take the pipeline's time with it.
    GstClock* clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(pipeline), clock);
    gst_object_unref(clock);
    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    gst_bin_add(GST_BIN(pipeline), webrtc);
    for (const IceServer& s : servers_) {
      IceUrlKind kind = IceUrlKind::kNone;
      const std::string url = GstIceUrl(s, &kind);
      if (kind == IceUrlKind::kStun) {
        g_object_set(webrtc, "stun-server", url.c_str(), nullptr);
      } else if (kind == IceUrlKind::kTurn) {
        gboolean ok = FALSE;
        g_signal_emit_by_name(webrtc, "add-turn-server", url.c_str(), &ok);
        if (!ok) {
          foundation::logf(LogLevel::kWarning, "RTC gst: TURN server %s refused",
                           MaskedUrl(url).c_str());
        }
      } else {
        foundation::logf(LogLevel::kWarning, "RTC gst: ICE server %s skipped",
                         MaskedUrl(s.url).c_str());
      }
    }
    ConfigureIceAgent(webrtc);
    Connect(G_OBJECT(webrtc), "on-ice-candidate", G_CALLBACK(&Core::OnIceCandidateThunk));
    Connect(G_OBJECT(webrtc), "notify::signaling-state", G_CALLBACK(&Core::OnSignalingThunk));
    Connect(G_OBJECT(webrtc), "notify::ice-connection-state", G_CALLBACK(&Core::OnIceStateThunk));
    Connect(G_OBJECT(webrtc), "notify::ice-gathering-state",
            G_CALLBACK(&Core::OnGatheringThunk));
    Connect(G_OBJECT(webrtc), "on-data-channel", G_CALLBACK(&Core::OnDataChannelThunk));
    auto* ctx = NewHandlerData<PadContext>(weak_from_this(), g);
    g_signal_connect_data(webrtc, "pad-added", G_CALLBACK(&Core::OnPadAddedThunk), ctx,
                          FreeHandlerClosureData<PadContext>,
                          static_cast<GConnectFlags>(0));
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, &Core::OnBusThunk, NewHandlerData<Ref>(weak_from_this()),
                             FreeHandlerData<Ref>);
    gst_object_unref(bus);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      foundation::log(LogLevel::kError, "RTC gst: the pipeline does not start");
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
      return nullptr;
    }
    return g;
  }

  // On the media thread: the pipeline down and let go. Nothing joins it from
  // here on; the bins of tracks leave it (they stay ours) and the pads of
  // webrtcbin they held go with it.
  static void CloseGraph(const std::shared_ptr<Graph>& g, const std::vector<TrackData*>& tracks) {
    if (g == nullptr) return;
    {
      std::lock_guard<std::mutex> lock(g->mu);
      g->closing = true;
    }
    // webrtcbin holds a track's stream back inside until its transport's
    // handshake is done; only a flush lets go of it. A live source in such a
    // push that holds its live lock (a swapped-in microphone's first segment
    // drains the encoder into it) would hold the stop below at that source as
    // long as the handshake waits, the microphone open: for good when the far
    // side went. So each track's way in is flushed first.
    for (TrackData* t : tracks) {
      if (t->webrtcPad != nullptr) gst_pad_send_event(t->webrtcPad, gst_event_new_flush_start());
    }
    // Every streaming thread stops here: webrtcbin's pads go flushing.
    gst_element_set_state(g->pipeline, GST_STATE_NULL);
    // The echo probe is the connection's: free for the next pipeline's
    // speaker, however long this one lingers.
    GstElement* speaker = nullptr;
    GstElement* probe = nullptr;
    {
      std::lock_guard<std::mutex> lock(g->mu);
      std::swap(speaker, g->speaker);
      std::swap(probe, g->probe);
    }
    if (speaker != nullptr && probe != nullptr) gst_bin_remove(GST_BIN(speaker), probe);
    if (speaker != nullptr) gst_object_unref(speaker);
    for (TrackData* t : tracks) {
      if (t->webrtcPad != nullptr) {
        gst_object_unref(t->webrtcPad);
        t->webrtcPad = nullptr;
      }
      if (t->bin != nullptr && GST_OBJECT_PARENT(t->bin) == GST_OBJECT(g->pipeline)) {
        gst_bin_remove(GST_BIN(g->pipeline), t->bin);
      }
    }
    gst_object_unref(g->pipeline);
    g->pipeline = nullptr;
    g->webrtc = nullptr;
  }

  // On the media thread, the connection's last task.
  void TeardownOnMedia() {
    std::shared_ptr<Graph> g;
    GstWebRTCDataChannel* channel = nullptr;
    std::vector<TrackData*> tracks;
    {
      std::lock_guard<std::mutex> lock(mu_);
      g = graph_;
      SetGraphLocked(nullptr);
      std::swap(channel, channel_);
      currentChannel_ = nullptr;
      tracks = LocalTracksLocked();
    }
    if (channel != nullptr) {
      gst_webrtc_data_channel_close(channel);
      g_object_unref(channel);
    }
    CloseGraph(g, tracks);
    for (TrackData* t : tracks) Drop(t);
    {
      std::lock_guard<std::mutex> lock(PendingTeardowns().mu);
      --PendingTeardowns().pending;
    }
    PendingTeardowns().cv.notify_all();
  }

  // The ICE agent keeps to what the connection needs: no UPnP port mapping
  // (it multicasts on the LAN and opens router ports), no ICE-TCP listener
  // unless its setting asks for one, and only the configured addresses.
  void ConfigureIceAgent(GstElement* webrtc) {
    GstWebRTCICE* ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (ice == nullptr) return;
    NiceAgent* agent = nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent") != nullptr) {
      g_object_get(ice, "agent", &agent, nullptr);
    }
    if (agent == nullptr) {
      foundation::log(LogLevel::kWarning, "RTC gst: no ICE agent to configure");
      gst_object_unref(ice);
      return;
    }
    const gboolean tcp = Setting(kIceTcpSetting).empty() ? FALSE : TRUE;
    // Keepalives as binding requests, which time out: a far side that died
    // or froze fails ICE instead of leaving it connected for ever.
    g_object_set(agent, "upnp", FALSE, "ice-tcp", tcp, "keepalive-conncheck", TRUE, nullptr);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "ice-tcp") != nullptr) {
      g_object_set(ice, "ice-tcp", tcp, nullptr);
    }
    ApplyLocalAddresses(agent);
    g_object_unref(agent);
    gst_object_unref(ice);
  }

  static void ApplyLocalAddresses(NiceAgent* agent) {
    const std::string setting = Setting(kLocalAddressesSetting);
    if (setting.empty()) return;
    std::string item;
    for (size_t i = 0; i <= setting.size(); ++i) {
      const char c = i < setting.size() ? setting[i] : ',';
      if (c != ',' && c != ' ') {
        item += c;
        continue;
      }
      if (item.empty()) continue;
      NiceAddress addr;
      nice_address_init(&addr);
      if (nice_address_set_from_string(&addr, item.c_str()) &&
          nice_agent_add_local_address(agent, &addr)) {
        foundation::logf(LogLevel::kInfo, "RTC gst: ICE gathers on %s", item.c_str());
      } else {
        foundation::logf(LogLevel::kWarning, "RTC gst: local address \"%s\" not taken",
                         item.c_str());
      }
      item.clear();
    }
  }

  // On the media thread.
  void Create(bool answer) {
    Ref ref = weak_from_this();
    GstPromise* promise = NewPromise([ref, answer](GstPromise* p) {
      std::string text;
      if (gst_promise_wait(p) == GST_PROMISE_RESULT_REPLIED) {
        const GstStructure* reply = gst_promise_get_reply(p);
        GstWebRTCSessionDescription* desc = nullptr;
        if (reply != nullptr &&
            gst_structure_get(reply, answer ? "answer" : "offer",
                              GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr) &&
            desc != nullptr) {
          gchar* s = gst_sdp_message_as_text(desc->sdp);
          text = Text(s);
          g_free(s);
          gst_webrtc_session_description_free(desc);
        }
      }
      if (auto self = ref.lock()) {
        self->Post([self, text, answer] { self->Created(text, answer); });
      }
    });
    GstElement* w = Webrtc();
    if (w == nullptr) {
      gst_promise_unref(promise);
      return;
    }
    g_signal_emit_by_name(w, answer ? "create-answer" : "create-offer", nullptr, promise);
    gst_promise_unref(promise);
    gst_object_unref(w);
  }

  void Created(std::string text, bool answer) {
    if (text.empty()) {
      foundation::logf(LogLevel::kWarning, "RTC gst: no %s was made", answer ? "answer" : "offer");
      Fire([](RTCMediaCallback& cb) { cb.onGetLocalDescriptionFailed(); });
      return;
    }
    std::string stream;
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (const auto& s : streams_) {
        if (s->published && !s->released) {
          stream = s->label;
          break;
        }
      }
    }
    // webrtcbin writes no msid-semantic line; the stream line reads it.
    text = AddMsidSemantic(text, stream);
    Fire([&](RTCMediaCallback& cb) {
      cb.OnGetLocalDescriptionSuccess(text, answer ? "answer" : "offer");
    });
  }

  void RemoteApplied(bool ok, const std::vector<SdpSection>& sections, bool isAnswer) {
    if (!ok) {
      foundation::log(LogLevel::kWarning, "RTC gst: remote description refused");
      Fire([](RTCMediaCallback& cb) { cb.onSetRemoteSdpResult(false); });
      return;
    }
    std::vector<std::shared_ptr<GstVideoTrack>> gone;
    {
      std::lock_guard<std::mutex> lock(mu_);
      const std::vector<size_t> stopped = StoppedSending(remoteSections_, sections);
      remoteSections_ = sections;
      for (size_t index : stopped) {
        for (auto it = remoteTracks_.begin(); it != remoteTracks_.end();) {
          if ((*it)->mline == static_cast<int>(index)) {
            gone.push_back(*it);
            it = remoteTracks_.erase(it);
          } else {
            ++it;
          }
        }
      }
    }
    for (auto& t : gone) {
      VideoTrackHandle h = t;
      Fire([&](RTCMediaCallback& cb) { cb.OnRemoveRemoteVideoTrack(h); });
    }
    Fire([](RTCMediaCallback& cb) { cb.onSetRemoteSdpResult(true); });
    if (isAnswer) MaybeRenegotiate();
  }

  void NegotiationNeeded() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      negotiationPending_ = true;
    }
    Post([this] { MaybeRenegotiate(); });
  }

  // On the serial thread.
  void MaybeRenegotiate() {
    GstElement* w = Webrtc();
    const int state = RawSignaling(w);
    if (w != nullptr) gst_object_unref(w);
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!negotiationPending_) return;
      if (state != GST_WEBRTC_SIGNALING_STATE_STABLE) return;
      negotiationPending_ = false;
    }
    Fire([](RTCMediaCallback& cb) { cb.OnRenegotiationNeeded(1); });
  }

  // On the media thread.
  void EnsureDataChannelOnMedia() {
    GstElement* w = Webrtc();
    if (w == nullptr) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (channel_ != nullptr) {
        gst_object_unref(w);
        return;
      }
    }
    GstWebRTCDataChannel* ch = nullptr;
    g_signal_emit_by_name(w, "create-data-channel", kDataChannelLabel, nullptr, &ch);
    gst_object_unref(w);
    if (ch == nullptr) {
      foundation::log(LogLevel::kWarning, "RTC gst: no data channel");
      return;
    }
    std::lock_guard<std::mutex> lock(mu_);
    if (channel_ != nullptr) {
      g_object_unref(ch);
      return;
    }
    TakeChannelLocked(ch);
  }

  void TakeChannelLocked(GstWebRTCDataChannel* ch) {
    channel_ = ch;
    currentChannel_ = ch;
    Connect(G_OBJECT(ch), "notify::ready-state", G_CALLBACK(&Core::OnChannelStateThunk));
    Connect(G_OBJECT(ch), "on-message-string", G_CALLBACK(&Core::OnChannelStringThunk));
    Connect(G_OBJECT(ch), "on-message-data", G_CALLBACK(&Core::OnChannelDataThunk));
    Connect(G_OBJECT(ch), "on-error", G_CALLBACK(&Core::OnChannelErrorThunk));
  }

  // Local track bins: source, converter and rate, a tee that feeds the
  // encoder and the track's own sinks.

  std::shared_ptr<GstVideoTrack> NewVideoTrack(const std::string& label, bool screen) {
    auto t = std::make_shared<GstVideoTrack>();
    t->owner = this;
    t->label = label;
    t->video = true;
    t->screen = screen;
    return t;
  }

  bool BuildVideoBin(const std::shared_ptr<GstVideoTrack>& t, GstElement* src, int width,
                     int height, int fps) {
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* convert = Make("videoconvert");
    GstElement* scale = Make("videoscale");
    GstElement* rate = Make("videorate");
    GstElement* caps = Make("capsfilter");
    GstElement* tee = Make("tee");
    GstElement* q1 = Make("queue");
    GstElement* valve = Make("valve");
    GstElement* enc = Make("vp8enc");
    GstElement* pay = Make("rtpvp8pay");
    GstElement* q2 = Make("queue");
    GstElement* appsink = Make("appsink");
    GstElement* all[] = {src, convert, scale, rate, caps, tee, q1, valve, enc, pay, q2, appsink};
    for (GstElement* e : all) {
      if (e == nullptr) {
        for (GstElement* o : all) {
          if (o != nullptr) gst_object_unref(gst_object_ref_sink(o));
        }
        gst_object_unref(gst_object_ref_sink(bin));
        return false;
      }
    }
    GstCaps* raw = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "framerate",
                                       GST_TYPE_FRACTION, fps > 0 ? fps : 15, 1, nullptr);
    if (width > 0 && height > 0) {
      gst_caps_set_simple(raw, "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr);
    }
    g_object_set(caps, "caps", raw, nullptr);
    gst_caps_unref(raw);
    g_object_set(enc, "deadline", G_GINT64_CONSTANT(1), "cpu-used", 8, "end-usage", 1,
                 "target-bitrate", TargetKbps(t->screen ? kConfigScreenShareBottomKbps : kConfigCameraKbps,
                                              t->screen ? kDefaultScreenKbps : kDefaultCameraKbps) * 1000,
                 "keyframe-max-dist", 60, "error-resilient", 1, nullptr);
    // A camera keeps to its rate when its picture needs more than the rate
    // allows: the encoder drops frames, as real-time encoders do.
    if (!t->screen) g_object_set(enc, "dropframe-threshold", 30, nullptr);
    t->ssrc = g_random_int();
    g_object_set(pay, "pt", kVp8Payload, "mtu", 1200, "ssrc", t->ssrc, nullptr);
    g_object_set(q2, "leaky", 2, "max-size-buffers", 2, nullptr);
    g_object_set(appsink, "sync", FALSE, "drop", TRUE, "max-buffers", 1, "async", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(bin), src, convert, scale, rate, caps, tee, q1, valve, enc, pay, q2,
                     appsink, nullptr);
    if (!gst_element_link_many(src, convert, scale, rate, caps, tee, nullptr) ||
        !gst_element_link_many(tee, q1, valve, enc, pay, nullptr) ||
        !gst_element_link_many(tee, q2, appsink, nullptr)) {
      foundation::log(LogLevel::kError, "RTC gst: video track elements do not link");
      gst_object_unref(gst_object_ref_sink(bin));
      return false;
    }
    GstPad* out = gst_element_get_static_pad(pay, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
    gst_object_unref(out);
    if (!t->screen) {
      t->effects = std::make_shared<effects::Processor>();
      ApplyEffectsAfter(caps, t->effects);
      t->source = src;
    }
    CountFrames(enc, t);
    WatchAppsinkFor(appsink, t);
    t->bin = GST_ELEMENT(gst_object_ref_sink(bin));
    t->gate = valve;
    t->targetBps = EncoderTarget(enc, "target-bitrate");
    return true;
  }

  // The configured rate of a track's kind, read when the track is made.
  static int TargetKbps(int variable, int fallback) {
    return backend::EncoderKbps(ConfigIntVar(variable), fallback);
  }
  // What the encoder holds, as it took it.
  static int64_t EncoderTarget(GstElement* enc, const char* property) {
    gint bps = -1;
    g_object_get(enc, property, &bps, nullptr);
    return bps;
  }

  // The microphone's level goes on while muted: a muted microphone still
  // shows that it hears. Only the processing and the encoder rest.
  bool BuildAudioBin(const std::shared_ptr<GstAudioTrack>& t, GstElement* src) {
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* convert = Make("audioconvert");
    GstElement* processing = MakeProcessing(&t->cancelsEcho);
    GstElement* enc = Make("opusenc");
    GstElement* pay = Make("rtpopuspay");
    GstElement* all[] = {src, convert, processing, enc, pay};
    for (GstElement* e : all) {
      if (e == nullptr) {
        for (GstElement* o : all) {
          if (o != nullptr) gst_object_unref(gst_object_ref_sink(o));
        }
        gst_object_unref(gst_object_ref_sink(bin));
        return false;
      }
    }
    // The format line tells the far side; the encoder is told here.
    g_object_set(enc, "bitrate", TargetKbps(kConfigAudioKbps, kDefaultAudioKbps) * 1000, "inband-fec",
                 TRUE, "dtx", TRUE, nullptr);
    t->ssrc = g_random_int();
    g_object_set(pay, "pt", kOpusPayload, "ssrc", t->ssrc, nullptr);
    gst_object_set_name(GST_OBJECT(src), kMicrophoneName);
    gst_bin_add_many(GST_BIN(bin), src, convert, enc, pay, nullptr);
    GstElement* heard = nullptr;
    GstElement* sent = nullptr;
    const bool linked = gst_element_link(src, convert);
    GstElement* valve = AddMicrophonePath(bin, convert, processing, enc, &heard, &sent);
    if (!linked || valve == nullptr || !gst_element_link(enc, pay)) {
      foundation::log(LogLevel::kError, "RTC gst: audio track elements do not link");
      gst_object_unref(gst_object_ref_sink(bin));
      return false;
    }
    // The packets it sends, which its statistics' stand-in goes on from.
    CountFrames(pay, t);
    t->level = std::make_shared<LevelMeter>();
    for (GstElement* level : {heard, sent}) {
      g_object_set(level, "interval", kLevelIntervalNs, nullptr);
      g_object_set_data_full(G_OBJECT(level), kMeterKey,
                             NewHandlerData<std::shared_ptr<LevelMeter>>(t->level),
                             FreeHandlerData<std::shared_ptr<LevelMeter>>);
    }
    GstPad* out = gst_element_get_static_pad(pay, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
    gst_object_unref(out);
    t->bin = GST_ELEMENT(gst_object_ref_sink(bin));
    t->gate = valve;
    t->heard = heard;
    t->sent = sent;
    t->targetBps = EncoderTarget(enc, "bitrate");
    return true;
  }

  // A microphone (or speaker) chosen: kept, and swapped in on the media
  // thread; -1 for an id not listed.
  int Choose(bool microphone, const std::string& id) {
    if (released_.load()) return -1;
    if (!(microphone ? MicrophoneListed(id) : SpeakerListed(id))) {
      foundation::logf(LogLevel::kWarning, "RTC gst: no %s %s",
                       microphone ? "microphone" : "speaker", id.c_str());
      return -1;
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      (microphone ? microphoneId_ : speakerId_) = id;
    }
    OnMedia([this, microphone] {
      if (microphone) {
        UseMicrophoneOnMedia();
      } else {
        UseSpeakerOnMedia();
      }
    });
    return 0;
  }

  // Under mu_: the connection's echo probe, made once. The canceller finds
  // it by name, among every probe of the process.
  void MakeEchoProbeLocked() {
    if (echoProbe_ != nullptr) return;
    static std::atomic<int> probes{0};
    echoProbeName_ = "nimbo-echo-probe-" + std::to_string(++probes);
    echoProbe_ = gst_element_factory_make("webrtcechoprobe", echoProbeName_.c_str());
    if (echoProbe_ != nullptr) gst_object_ref_sink(echoProbe_);
  }

  // The microphone's processing as switched for the tracks made now; a
  // refused switch (no webrtcdsp) was never kept, so this only misses when
  // the plugin went since.
  GstElement* MakeProcessing(bool* cancelsEcho) {
    bool echo = false;
    bool noise = false;
    std::string probe;
    {
      std::lock_guard<std::mutex> lock(mu_);
      echo = echoCancellation_;
      noise = noiseSuppression_;
      probe = echoProbeName_;
    }
    GstElement* e = MakeAudioProcessing(echo, noise, probe);
    *cancelsEcho = echo && e != nullptr;
    return e != nullptr ? e : Make("identity");
  }

  // On a streaming thread: a remote audio's way to the speaker, ending in
  // bin's "src" pad, with the mute as set.
  bool AddSpeaker(GstElement* bin, GstElement* from, const std::shared_ptr<Graph>& g) {
    // Those of an older pipeline are done with.
    std::vector<GstElement*> gone;
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (auto it = speakers_.begin(); it != speakers_.end();) {
        if (it->graph.lock() != graph_) {
          gone.push_back(it->bin);
          it = speakers_.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (GstElement* e : gone) gst_object_unref(e);
    GstElement* volume = AddSpeakerPath(bin, from);
    if (volume == nullptr) return false;
    std::lock_guard<std::mutex> lock(mu_);
    // Under the lock: a mute set meanwhile holds.
    g_object_set(volume, "mute", playoutMuted_ ? TRUE : FALSE, nullptr);
    speakers_.push_back({g, GST_ELEMENT(gst_object_ref(bin)), volume});
    return true;
  }

  // On a streaming thread, under g->mu: the pipeline's speaker bin, made
  // with its first remote audio on the speaker chosen. Every remote audio
  // plays through its one mixer, so the echo probe in it (whenever
  // webrtcdsp is installed, so that a canceller switched on later finds it
  // hearing) hears all that the speaker plays while a track's canceller
  // listens (echoWanted_). Null when it cannot be made.
  GstElement* SpeakerBinLocked(const std::shared_ptr<Graph>& g) {
    if (g->speaker != nullptr) return g->speaker;
    std::string id;
    GstElement* probe = nullptr;
    const bool processing = HaveAudioProcessing();
    {
      std::lock_guard<std::mutex> lock(mu_);
      id = speakerId_;
      if (processing) MakeEchoProbeLocked();
      probe = echoProbe_;
    }
    // Under its own lock: the last pipeline let go of it when it closed.
    GstObject* holder = probe != nullptr ? gst_object_get_parent(GST_OBJECT(probe)) : nullptr;
    if (holder != nullptr) {
      foundation::log(LogLevel::kWarning, "RTC gst: the echo probe is still in use; no echo cancellation");
      gst_object_unref(holder);
      probe = nullptr;
    }
    GstElement* speaker = MakeSpeakerBin(probe, id, echoWanted_);
    if (speaker == nullptr) return nullptr;
    // One meter of the mix, which every remote audio plays in: a meter of
    // each would leave the level of whichever posted last. Set before the
    // bin runs, so its first message finds it.
    GstElement* level = gst_bin_get_by_name(GST_BIN(speaker), kSpeakerMeterName);
    if (level != nullptr) {
      g->played = std::make_shared<LevelMeter>();
      g_object_set(level, "interval", kLevelIntervalNs, "post-messages", TRUE, nullptr);
      g_object_set_data_full(G_OBJECT(level), kMeterKey,
                             NewHandlerData<std::shared_ptr<LevelMeter>>(g->played),
                             FreeHandlerData<std::shared_ptr<LevelMeter>>);
      gst_object_unref(level);
    }
    gst_object_ref_sink(speaker);
    gst_bin_add(GST_BIN(g->pipeline), speaker);
    g->speaker = speaker;
    g->probe = probe != nullptr && gst_object_has_as_parent(GST_OBJECT(probe), GST_OBJECT(speaker))
                   ? probe
                   : nullptr;
    gst_element_sync_state_with_parent(speaker);
    return speaker;
  }

  // On a streaming thread: a remote audio's bin (from AddSpeaker) joins the
  // pipeline and the speaker's mixer, unless the pipeline is on its way out
  // (bin is then dropped), and from feeds it; true when it joined.
  bool JoinSpeaker(const std::shared_ptr<Graph>& g, GstElement* bin, GstPad* from) {
    std::lock_guard<std::mutex> lock(g->mu);
    GstElement* speaker = g->closing || g->pipeline == nullptr ? nullptr : SpeakerBinLocked(g);
    GstPad* input = speaker != nullptr ? AddSpeakerInput(speaker) : nullptr;
    if (input == nullptr) {
      if (speaker != nullptr) foundation::log(LogLevel::kError, "RTC gst: the speaker takes no more audio");
      gst_object_unref(gst_object_ref_sink(bin));
      return false;
    }
    gst_bin_add(GST_BIN(g->pipeline), bin);
    GstPad* out = gst_element_get_static_pad(bin, "src");
    bool linked = out != nullptr && gst_pad_link(out, input) == GST_PAD_LINK_OK;
    if (out != nullptr) gst_object_unref(out);
    gst_element_sync_state_with_parent(bin);
    GstPad* in = gst_element_get_static_pad(bin, "sink");
    linked = linked && in != nullptr && gst_pad_link(from, in) == GST_PAD_LINK_OK;
    if (in != nullptr) gst_object_unref(in);
    if (!linked) foundation::log(LogLevel::kWarning, "RTC gst: remote audio does not reach the speaker");
    return true;
  }

  // On the media thread: every audio track records from the microphone
  // chosen, or the default when that one does not open; with onlyGone, only
  // the tracks whose microphone is gone.
  void UseMicrophoneOnMedia(bool onlyGone = false) {
    std::string id;
    std::vector<std::shared_ptr<GstAudioTrack>> tracks;
    {
      std::lock_guard<std::mutex> lock(mu_);
      id = microphoneId_;
      for (const auto& t : audioTracks_) {
        if (!t->released && t->bin != nullptr) tracks.push_back(t);
      }
    }
    for (const auto& t : tracks) {
      std::string failed, opened;
      const bool gone = MicrophoneGone(t.get(), &failed, &opened);
      if (onlyGone && !gone) continue;
      // A track made after the choice (its swap still waiting here) already
      // records from the chosen microphone: a new source would only cut its
      // sound and lose what was set on the one it has.
      if (!gone && !id.empty() && opened == id) continue;
      GstElement* src = NextMicrophone(id, gone, failed);
      if (src == nullptr) {
        foundation::log(LogLevel::kWarning, "RTC gst: no microphone opens; the track keeps its own");
        continue;
      }
      WatchMoves(src);
      SwapMicrophone(t->bin, src, MediaPoster());
    }
  }

  // The sound server moves a record stream by itself (onto its default
  // source when the device goes, which may come well after the device's
  // removal is told): the source says so on its next read, and the track's
  // microphone is looked at again then.
  void WatchMoves(GstElement* src) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(src), "current-device") == nullptr) return;
    Connect(G_OBJECT(src), "notify::current-device", G_CALLBACK(&Core::OnMicrophoneMovedThunk));
  }

  // On the thread that posts: a track's device microphone that errs has
  // stopped for good (a source's streaming ends with its error); the tracks
  // whose microphone failed take another.
  void OnElementError(GstObject* from) {
    if (from == nullptr || !GST_IS_ELEMENT(from)) return;
    GstElement* e = GST_ELEMENT(from);
    const gchar* name = GST_OBJECT_NAME(from);
    if (name == nullptr || std::string(name) != kMicrophoneName || MicrophoneDevice(e).empty()) {
      return;
    }
    MarkMicrophoneFailed(e);
    OnMedia([this] { UseMicrophoneOnMedia(true); });
  }

  static void OnMicrophoneMovedThunk(GObject*, GParamSpec*, gpointer data) {
    auto self = Lock(data);
    if (self == nullptr) return;
    Core* core = self.get();
    core->OnMedia([core] { core->UseMicrophoneOnMedia(true); });
  }

  // On the media thread: the track's microphone is gone: its device is no
  // longer listed, or the sound server moved its stream onto a speaker's
  // monitor (as it does with the stream of a device that goes), which would
  // send the far side its own voice, or it failed (the server refused its
  // device, which the monitor may list a while longer or for good: its
  // removal can be lost behind a change it was telling). A failed one's
  // device goes into failed; the device it records from into *openedOut.
  static bool MicrophoneGone(GstAudioTrack* t, std::string* failed,
                             std::string* openedOut = nullptr) {
    GstElement* src = gst_bin_get_by_name(GST_BIN(t->bin), kMicrophoneName);
    if (src == nullptr) return false;
    const std::string opened = MicrophoneDevice(src);
    if (openedOut != nullptr) *openedOut = opened;
    const bool failedHere = !opened.empty() && MicrophoneFailed(src);
    if (failedHere) *failed = opened;
    const bool gone = !opened.empty() && (failedHere || !MicrophoneListed(opened) ||
                                          RecordsAnotherMonitor(src));
    gst_object_unref(src);
    return gone;
  }

  // The microphone id chosen, else the default (neither when it is the
  // device that failed); when the track's own is gone and neither opens, one
  // that hears nothing (the track goes on with no microphone, its stream kept
  // for the far side). Null: the track keeps its own.
  static GstElement* NextMicrophone(std::string id, bool ownGone,
                                    const std::string& failed = std::string()) {
    if (!failed.empty() && id == failed) id.clear();
    GstElement* src = MakeMicrophoneSource(id);
    if (src == nullptr && !id.empty()) src = MakeMicrophoneSource();
    if (src != nullptr && !failed.empty() && MicrophoneDevice(src) == failed) {
      gst_object_unref(gst_object_ref_sink(src));
      src = nullptr;
    }
    if (src == nullptr && ownGone) {
      foundation::log(LogLevel::kWarning, "RTC gst: no microphone is left; the track sends silence");
      src = MakeSilentMicrophone();
    }
    return src;
  }

  // The listed default speaker (empty: none listed).
  static std::string DefaultSpeakerId() {
    DeviceLists lists;
    ListDevices(&lists);
    return lists.defaultSpeaker.id;
  }

  // What posts a swap's end to this connection's media thread.
  MediaPost MediaPoster() {
    Ref ref = weak_from_this();
    return [ref](std::function<void()> task) {
      if (auto self = ref.lock()) self->OnMedia(std::move(task));
    };
  }

  // On the media thread: the current pipeline's speaker (the one all its
  // remote audio plays on) is the one chosen.
  void UseSpeakerOnMedia() {
    std::string id;
    std::shared_ptr<Graph> g;
    {
      std::lock_guard<std::mutex> lock(mu_);
      id = speakerId_;
      g = graph_;
    }
    GstElement* bin = nullptr;
    if (g != nullptr) {
      std::lock_guard<std::mutex> lock(g->mu);
      if (g->speaker != nullptr && !g->closing) bin = GST_ELEMENT(gst_object_ref(g->speaker));
    }
    if (bin == nullptr) return;
    // The default by its device's own element, as a chosen one: the
    // default's bin (autoaudiosink) waits for a first buffer before it
    // plays, which a sink joining a playing pipeline must not.
    if (id.empty()) id = DefaultSpeakerId();
    GstElement* sink = MakeSpeakerSink(id);
    if (sink == nullptr && !id.empty()) sink = MakeSpeakerSink(std::string());
    if (sink != nullptr) SwapSpeaker(bin, sink, MediaPoster());
    gst_object_unref(bin);
  }

  // With the SSRC in them, the first offer already names it (a=ssrc), even
  // before the encoder produced anything; 0: none (an m-line that only
  // receives).
  static GstCaps* RtpCaps(bool video, guint ssrc) {
    GstCaps* caps = video ? gst_caps_from_string(
                                "application/x-rtp,media=video,encoding-name=VP8,payload=100,"
                                "clock-rate=90000")
                          : gst_caps_from_string(
                                "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,"
                                "clock-rate=48000,encoding-params=(string)2");
    if (ssrc != 0) gst_caps_set_simple(caps, "ssrc", G_TYPE_UINT, ssrc, nullptr);
    return caps;
  }

  // On the media thread, before an offer: a kind the options ask to receive
  // (its word not 0) that has no m-line yet gets one that only receives, so
  // the far side can send it to a computer without that device. Made once:
  // webrtcbin 1.22 cannot turn a negotiated m-line from receiving to sending
  // ("transceiver direction changes are not implemented") and gives no sink
  // pad a receive-only transceiver, so a track of that kind sent later takes
  // an m-line of its own, at the end, with a renegotiation.
  void ReceiveOnMedia(const OfferAnswerOptions& o) {
    std::shared_ptr<Graph> g;
    {
      std::lock_guard<std::mutex> lock(mu_);
      g = graph_;
    }
    if (g == nullptr) return;
    // Those webrtcbin made for a remote offer count too.
    bool have[2] = {g->mlines[0], g->mlines[1]};
    GArray* all = nullptr;
    g_signal_emit_by_name(g->webrtc, "get-transceivers", &all);
    for (guint i = 0; all != nullptr && i < all->len; ++i) {
      GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
      g_object_get(g_array_index(all, GstWebRTCRTPTransceiver*, i), "kind", &kind, nullptr);
      if (kind == GST_WEBRTC_KIND_AUDIO) have[0] = true;
      if (kind == GST_WEBRTC_KIND_VIDEO) have[1] = true;
    }
    if (all != nullptr) g_array_unref(all);
    // By kind, audio first; the options give the word for video first.
    const int32_t wanted[2] = {o.word2, o.word1};
    for (int video = 0; video < 2; ++video) {
      if (wanted[video] == 0 || have[video]) continue;
      GstCaps* caps = RtpCaps(video == 1, 0);
      GstWebRTCRTPTransceiver* tr = nullptr;
      g_signal_emit_by_name(g->webrtc, "add-transceiver",
                            GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps, &tr);
      gst_caps_unref(caps);
      if (tr == nullptr) {
        foundation::logf(LogLevel::kWarning, "RTC gst: no %s m-line to receive on",
                         video == 1 ? "video" : "audio");
        continue;
      }
      gst_object_unref(tr);
      g->mlines[video] = true;
    }
  }

  // The track's bin into the pipeline, on the media thread and then in the
  // order asked.
  void AttachLater(const std::shared_ptr<TrackData>& t, const std::string& streamLabel) {
    OnMedia([this, t, streamLabel] {
      AttachOnMedia(t.get(), streamLabel);
      NegotiationNeeded();
    });
  }

  // The tracks' bins out, then, when renegotiate, a renegotiation.
  void DetachLater(std::vector<std::shared_ptr<TrackData>> tracks, bool renegotiate) {
    OnMedia([this, tracks, renegotiate] {
      for (auto& t : tracks) DetachOnMedia(t.get());
      if (renegotiate) NegotiationNeeded();
    });
  }

  // Under mu_: the stream is no longer sent; its tracks come out.
  std::vector<std::shared_ptr<TrackData>> UnpublishLocked(GstStream* s) {
    std::vector<std::shared_ptr<TrackData>> tracks;
    for (auto& a : s->audio) tracks.push_back(a);
    for (auto& v : s->video) tracks.push_back(v);
    for (auto& t : tracks) t->linked = false;
    s->published = false;
    return tracks;
  }

  // On the media thread: a new sink pad of webrtcbin for the track, unless
  // the track was taken back meanwhile.
  void AttachOnMedia(TrackData* t, const std::string& streamLabel) {
    std::shared_ptr<Graph> g;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!t->linked || t->released) return;
      g = graph_;
    }
    if (g == nullptr || t->bin == nullptr || t->webrtcPad != nullptr) return;
    GstPad* pad = gst_element_request_pad_simple(g->webrtc, "sink_%u");
    if (pad == nullptr) {
      foundation::log(LogLevel::kError, "RTC gst: webrtcbin gives no sink pad");
      return;
    }
    g_object_set(pad, "msid", streamLabel.c_str(), nullptr);
    GstWebRTCRTPTransceiver* tr = nullptr;
    g_object_get(pad, "transceiver", &tr, nullptr);
    if (tr != nullptr) {
      GstCaps* caps = RtpCaps(t->video, t->ssrc);
      g_object_set(tr, "codec-preferences", caps, "direction",
                   GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, nullptr);
      gst_caps_unref(caps);
      gst_object_unref(tr);
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      t->streamLabel = streamLabel;
    }
    g->mlines[t->video ? 1 : 0] = true;
    LinkOnMedia(g.get(), t, pad);
    gst_object_unref(pad);
  }

  // On the media thread: the track's bin into the pipeline and onto pad.
  static void LinkOnMedia(Graph* g, TrackData* t, GstPad* pad) {
    if (GST_OBJECT_PARENT(t->bin) == nullptr) gst_bin_add(GST_BIN(g->pipeline), t->bin);
    GstPad* out = gst_element_get_static_pad(t->bin, "src");
    if (gst_pad_link(out, pad) != GST_PAD_LINK_OK) {
      foundation::log(LogLevel::kError, "RTC gst: track does not link to webrtcbin");
    }
    gst_object_unref(out);
    t->webrtcPad = static_cast<GstPad*>(gst_object_ref(pad));
    if (t->video && !t->screen && !t->remote) {
      GstElement* source = static_cast<GstVideoTrack*>(t)->source;
      if (source != nullptr && !gst_element_is_locked_state(source)) StartSourceClockOnMedia(g->pipeline, source);
    }
    gst_element_sync_state_with_parent(t->bin);
  }

  // On the media thread: the bin out of the pipeline and off its pad; the pad
  // comes back (a ref), or null. Whatever the source still pushes is dropped
  // quietly. With release webrtcbin's pad goes, and first lets go of the
  // stream it holds back until negotiation (webrtcbin 1.22 blocks there and
  // its release does not wake the streaming thread; a pad that stops wakes
  // it); without, the pad must have carried the stream already.
  static GstPad* UnlinkOnMedia(Graph* g, TrackData* t, bool release) {
    GstPad* pad = t->webrtcPad;
    t->webrtcPad = nullptr;
    if (t->bin == nullptr || pad == nullptr) return pad;
    GstPad* out = gst_element_get_static_pad(t->bin, "src");
    const gulong probe = gst_pad_add_probe(
        out, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        &DropAll, nullptr, nullptr);
    if (release) gst_pad_set_active(pad, FALSE);
    gst_pad_unlink(out, pad);
    if (release && g != nullptr) {
      gst_element_release_request_pad(g->webrtc, pad);
      gst_object_unref(pad);
      pad = nullptr;
    }
    gst_element_set_state(t->bin, GST_STATE_NULL);
    if (g != nullptr && GST_OBJECT_PARENT(t->bin) == GST_OBJECT(g->pipeline)) {
      gst_bin_remove(GST_BIN(g->pipeline), t->bin);
    }
    gst_pad_remove_probe(out, probe);
    gst_object_unref(out);
    return pad;
  }

  // On the media thread: the bin out and webrtcbin's pad given back.
  void DetachOnMedia(TrackData* t) {
    std::shared_ptr<Graph> g;
    {
      std::lock_guard<std::mutex> lock(mu_);
      g = graph_;
    }
    GstPad* left = UnlinkOnMedia(g.get(), t, true);
    if (left != nullptr) gst_object_unref(left);
  }

  // On the media thread: next sent in old's place. A pad that carried media
  // keeps its m-line, with no renegotiation; before that (webrtcbin still
  // holds the stream back) the old one is given back and the new one takes
  // a pad of its own.
  void ReplaceOnMedia(TrackData* old, TrackData* next, const std::string& label) {
    std::shared_ptr<Graph> g;
    {
      std::lock_guard<std::mutex> lock(mu_);
      g = graph_;
    }
    if (g == nullptr || old->webrtcPad == nullptr) {
      AttachOnMedia(next, label);
      NegotiationNeeded();
      return;
    }
    bool negotiated = false;
    GstWebRTCRTPTransceiver* tr = nullptr;
    g_object_get(old->webrtcPad, "transceiver", &tr, nullptr);
    if (tr != nullptr) {
      GstWebRTCRTPTransceiverDirection current = GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_NONE;
      g_object_get(tr, "current-direction", &current, nullptr);
      negotiated = current != GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_NONE &&
                   current != GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE;
      gst_object_unref(tr);
    }
    if (!negotiated) {
      DetachOnMedia(old);
      AttachOnMedia(next, label);
      NegotiationNeeded();
      return;
    }
    GstPad* pad = UnlinkOnMedia(g.get(), old, false);
    if (pad == nullptr) return;
    bool still = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      still = next->linked && !next->released;
    }
    if (still && next->bin != nullptr && next->webrtcPad == nullptr) LinkOnMedia(g.get(), next, pad);
    gst_object_unref(pad);
  }

  int RemoveTrack(const MediaStreamHandle& stream, const std::shared_ptr<TrackData>& track,
                  bool audio) {
    bool renegotiate = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto s = Usable(stream);
      if (s == nullptr || track == nullptr) return -1;
      bool found = false;
      if (audio) {
        for (auto it = s->audio.begin(); it != s->audio.end(); ++it) {
          if (it->get() == track.get()) {
            s->audio.erase(it);
            found = true;
            break;
          }
        }
      } else {
        for (auto it = s->video.begin(); it != s->video.end(); ++it) {
          if (it->get() == track.get()) {
            s->video.erase(it);
            found = true;
            break;
          }
        }
      }
      if (!found) return -1;
      if (s->published) {
        track->linked = false;
        renegotiate = true;
      }
    }
    if (renegotiate) DetachLater({track}, true);
    return 0;
  }

  // A track's bin left the pipeline (or never joined it): ours to end.
  static void Drop(TrackData* t) {
    if (t->bin != nullptr) {
      if (GST_OBJECT_PARENT(t->bin) == nullptr) gst_element_set_state(t->bin, GST_STATE_NULL);
      gst_object_unref(t->bin);
      t->bin = nullptr;
    }
  }

  // Frames counted where the encoder hands them on.
  // The probe outlives neither the pad nor, through the weak reference, a
  // track that went while its pipeline still streams.
  void CountFrames(GstElement* enc, const std::shared_ptr<TrackData>& t) {
    using Track = std::weak_ptr<TrackData>;
    GstPad* pad = gst_element_get_static_pad(enc, "src");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
          std::shared_ptr<TrackData> track;
          {
            std::lock_guard<std::mutex> lock(HandlerDataMutex());
            track = static_cast<Track*>(data)->lock();
          }
          if (track) track->frames.fetch_add(1);
          return GST_PAD_PROBE_OK;
        },
        NewHandlerData<Track>(t), FreeHandlerData<Track>);
    gst_object_unref(pad);
  }

  struct SinkContext {
    Ref core;
    std::weak_ptr<TrackData> track;
  };

  // On a streaming thread: copies the picture and posts it when someone
  // looks; decoded remote frames are counted here.
  void OnSample(const std::shared_ptr<TrackData>& track, GstSample* sample) {
    if (track->remote) track->frames.fetch_add(1);
    if (track->sinkCount.load() == 0 || track->released.load()) return;
    if (track->queued.load() >= kMaxQueuedFrames) return;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps)) return;
    PictureHandover();
    GstVideoFrame vf;
    if (!gst_video_frame_map(&vf, &info, buffer, GST_MAP_READ)) return;
    auto frame = std::make_shared<VideoFrame>();
    frame->width = GST_VIDEO_INFO_WIDTH(&info);
    frame->height = GST_VIDEO_INFO_HEIGHT(&info);
    frame->timestampUs = GST_BUFFER_PTS_IS_VALID(buffer)
                             ? static_cast<int64_t>(GST_BUFFER_PTS(buffer) / 1000)
                             : 0;
    size_t total = 0;
    for (guint p = 0; p < 3; ++p) {
      total += static_cast<size_t>(GST_VIDEO_FRAME_COMP_WIDTH(&vf, p)) *
               static_cast<size_t>(GST_VIDEO_FRAME_COMP_HEIGHT(&vf, p));
    }
    // Appended rather than resized: every byte is written once, by the copy.
    std::vector<uint8_t>& out = frame->data;
    out.reserve(total);
    for (guint p = 0; p < 3; ++p) {
      const size_t w = static_cast<size_t>(GST_VIDEO_FRAME_COMP_WIDTH(&vf, p));
      const int h = GST_VIDEO_FRAME_COMP_HEIGHT(&vf, p);
      const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&vf, p);
      const uint8_t* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&vf, p));
      if (static_cast<size_t>(stride) == w) {
        out.insert(out.end(), data, data + w * static_cast<size_t>(h));
        continue;
      }
      for (int y = 0; y < h; ++y) {
        const uint8_t* row = data + static_cast<ptrdiff_t>(y) * stride;
        out.insert(out.end(), row, row + w);
      }
    }
    gst_video_frame_unmap(&vf);
    track->queued.fetch_add(1);
    auto self = shared_from_this();
    Post([self, track, frame]() mutable {
      track->queued.fetch_sub(1);
      self->Deliver(track.get(), std::move(frame));
    });
  }

  // The last sink takes the picture itself; the others get copies.
  void Deliver(TrackData* track, std::shared_ptr<VideoFrame> frame) {
    std::lock_guard<std::recursive_mutex> frames(frameMu_);
    std::vector<Sink> sinks;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (track->released) return;
      sinks = track->sinks;
    }
    for (size_t i = 0; i < sinks.size(); ++i) {
      if (released_.load()) return;
      const bool last = i + 1 == sinks.size() && frame.use_count() == 1;
      sinks[i].frames(sinks[i].renderer, last ? std::make_unique<VideoFrame>(std::move(*frame))
                                              : std::make_unique<VideoFrame>(*frame));
    }
  }

  // What a handler of one pipeline's remote media knows.
  struct PadContext {
    Ref core;
    std::weak_ptr<Graph> graph;
  };
  struct RemoteContext {
    Ref core;
    std::weak_ptr<Graph> graph;
    std::string streamId;
    std::string trackId;
    int mline;
  };

  // Adds e to the graph's pipeline and starts it, unless the pipeline is on
  // its way out (e is then dropped); true when added. On a streaming thread.
  static bool Join(const std::shared_ptr<Graph>& g, GstElement* e, GstPad* from) {
    std::lock_guard<std::mutex> lock(g->mu);
    if (g->closing || g->pipeline == nullptr) {
      gst_object_unref(gst_object_ref_sink(e));
      return false;
    }
    gst_bin_add(GST_BIN(g->pipeline), e);
    gst_element_sync_state_with_parent(e);
    GstPad* in = gst_element_get_static_pad(e, "sink");
    const bool linked = in != nullptr && gst_pad_link(from, in) == GST_PAD_LINK_OK;
    if (in != nullptr) gst_object_unref(in);
    if (!linked) foundation::log(LogLevel::kWarning, "RTC gst: remote media does not reach its decoder");
    return true;
  }

  // Remote media: each webrtcbin source pad goes through decodebin; video
  // ends in an appsink of a new remote track, audio is played.
  void OnPadAdded(GstPad* pad, const std::shared_ptr<Graph>& g) {
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    gchar* msid = nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "msid") != nullptr) {
      g_object_get(pad, "msid", &msid, nullptr);
    }
    int mline = -1;
    GstWebRTCRTPTransceiver* tr = nullptr;
    g_object_get(pad, "transceiver", &tr, nullptr);
    if (tr != nullptr) {
      guint index = 0;
      g_object_get(tr, "mlineindex", &index, nullptr);
      mline = static_cast<int>(index);
      gst_object_unref(tr);
    }
    std::string stream = Text(msid);
    g_free(msid);
    // Without a transceiver on the pad, the m-line is the one whose ssrc
    // lines name the stream's ssrc (in the pad's caps).
    guint ssrc = 0;
    bool haveSsrc = false;
    if (mline < 0) {
      GstCaps* caps = gst_pad_get_current_caps(pad);
      if (caps != nullptr && gst_caps_get_size(caps) > 0) {
        haveSsrc = gst_structure_get_uint(gst_caps_get_structure(caps, 0), "ssrc", &ssrc) == TRUE;
      }
      if (caps != nullptr) gst_caps_unref(caps);
    }
    std::string trackId;
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (size_t i = 0; mline < 0 && haveSsrc && i < remoteSections_.size(); ++i) {
        const std::vector<uint32_t>& list = remoteSections_[i].ssrcs;
        if (std::find(list.begin(), list.end(), static_cast<uint32_t>(ssrc)) != list.end()) {
          mline = static_cast<int>(i);
        }
      }
      if (mline >= 0 && static_cast<size_t>(mline) < remoteSections_.size()) {
        const SdpSection& s = remoteSections_[static_cast<size_t>(mline)];
        // webrtcbin 1.22 fills the pad's msid from the m-line's last ssrc
        // line, which is the cname one when the far side writes both: the
        // description's own msid wins.
        if (!s.streamId.empty()) stream = s.streamId;
        trackId = s.trackId;
      }
    }
    GstElement* decode = Make("decodebin");
    if (decode == nullptr) return;
    auto* ctx = NewHandlerData<RemoteContext>(weak_from_this(), g, stream, trackId, mline);
    g_signal_connect_data(decode, "pad-added", G_CALLBACK(&Core::OnDecodedThunk), ctx,
                          FreeHandlerClosureData<RemoteContext>,
                          static_cast<GConnectFlags>(0));
    Join(g, decode, pad);
  }

  void OnDecoded(GstPad* pad, const RemoteContext& ctx, const std::shared_ptr<Graph>& g) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
    const std::string name = caps != nullptr && gst_caps_get_size(caps) > 0
                                 ? Text(gst_structure_get_name(gst_caps_get_structure(caps, 0)))
                                 : std::string();
    if (caps != nullptr) gst_caps_unref(caps);
    const bool video = name.compare(0, 6, "video/") == 0;
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* convert = Make(video ? "videoconvert" : "audioconvert");
    GstElement* last = nullptr;
    std::shared_ptr<GstVideoTrack> track;
    if (video) {
      // No queue: the appsink never blocks (it drops), and the copy
      // of a picture is short next to its decoding, so the decoder's thread
      // hands it on itself rather than waking one more thread per picture.
      GstElement* filter = Make("capsfilter");
      GstElement* appsink = Make("appsink");
      if (convert == nullptr || filter == nullptr || appsink == nullptr) return;
      GstCaps* i420 = gst_caps_from_string("video/x-raw,format=I420");
      g_object_set(filter, "caps", i420, nullptr);
      gst_caps_unref(i420);
      g_object_set(appsink, "sync", FALSE, "drop", TRUE, "max-buffers", 2, nullptr);
      gst_bin_add_many(GST_BIN(bin), convert, filter, appsink, nullptr);
      gst_element_link_many(convert, filter, appsink, nullptr);
      track = NewVideoTrack(ctx.trackId.empty() ? ctx.streamId : ctx.trackId, false);
      track->remote = true;
      track->streamLabel = ctx.streamId;
      track->mline = ctx.mline;
      WatchAppsinkFor(appsink, track);
      last = convert;
    } else {
      // No queue: the thread that decoded the sound hands it to the mixer,
      // which keeps it for its own thread; one more thread's wake for each
      // packet bought nothing.
      if (convert == nullptr) return;
      gst_bin_add(GST_BIN(bin), convert);
      if (!AddSpeaker(bin, convert, g)) return;
      last = convert;
    }
    GstPad* in = gst_element_get_static_pad(last, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", in));
    gst_object_unref(in);
    if (!video) {
      JoinSpeaker(g, bin, pad);
      return;
    }
    if (!Join(g, bin, pad) || track == nullptr) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      videoTracks_.push_back(track);
      remoteTracks_.push_back(track);
    }
    auto self = shared_from_this();
    const std::string stream = ctx.streamId;
    Post([self, track, stream] {
      VideoTrackHandle h = track;
      self->Fire([&](RTCMediaCallback& cb) { cb.OnAddRemoteVideoTrack(h, stream); });
    });
  }

  void WatchAppsinkFor(GstElement* appsink, const std::shared_ptr<TrackData>& track) {
    auto* ctx = NewHandlerData<SinkContext>(weak_from_this(), track);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* sink, gpointer data) {
      auto* c = static_cast<SinkContext*>(data);
      GstSample* sample = gst_app_sink_pull_sample(sink);
      if (sample == nullptr) return GST_FLOW_OK;
      std::shared_ptr<Core> self;
      std::shared_ptr<TrackData> t;
      {
        std::lock_guard<std::mutex> lock(HandlerDataMutex());
        self = c->core.lock();
        t = c->track.lock();
      }
      if (self != nullptr && t != nullptr) self->OnSample(t, sample);
      gst_sample_unref(sample);
      return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, ctx,
                               FreeHandlerData<SinkContext>);
  }

  void DeliverStats(std::vector<GstStatsRecord> records) {
    const uint64_t now = gst_util_get_timestamp();
    StatsExtras extras;
    uint64_t sent = 0;
    uint64_t received = 0;
    std::string sentVideo;
    std::string sentAudio;
    std::string receivedVideo;
    std::vector<std::pair<guint, int>> levels;
    std::vector<std::pair<guint, int64_t>> targets;  // the encoders' bit/s
    std::vector<std::string> sending;  // the ssrcs of the local tracks sent
    std::map<std::string, uint64_t> packets;  // of the local audio sent: its own count
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (const auto& t : videoTracks_) {
        if (t->released) continue;
        if (!t->remote && t->linked) {
          sending.push_back(std::to_string(t->ssrc));
          targets.emplace_back(t->ssrc, t->targetBps);
        }
        if (t->remote) {
          received += t->frames.load();
          if (receivedVideo.empty()) receivedVideo = t->label;
        } else if (t->linked) {
          sent += t->frames.load();
          if (sentVideo.empty()) sentVideo = t->label;
        }
      }
      for (const auto& t : audioTracks_) {
        if (t->released || !t->linked) continue;
        sending.push_back(std::to_string(t->ssrc));
        packets[std::to_string(t->ssrc)] = t->frames.load();
        targets.emplace_back(t->ssrc, t->targetBps);
        if (sentAudio.empty()) sentAudio = t->label;
        // A source that stopped delivering reads 0.
        if (t->level != nullptr) {
          const uint64_t at = t->level->atNs.load();
          const bool fresh = at != 0 && now >= at && now - at <= kLevelStaleNs;
          levels.emplace_back(t->ssrc, fresh ? t->level->peak.load() : 0);
        }
      }
    }
    KeepSentRecords(sending, packets, &records);
    const double seconds =
        lastStatsAt_ != 0 && now > lastStatsAt_ ? (now - lastStatsAt_) / 1e9 : 0.0;
    auto rate = [&](uint64_t count, uint64_t last) {
      if (seconds <= 0 || count < last) return -1;
      return static_cast<int>((count - last) / seconds + 0.5);
    };
    const int sentFr = rate(sent, lastSent_);
    const int recvFr = rate(received, lastReceived_);
    lastStatsAt_ = now;
    lastSent_ = sent;
    lastReceived_ = received;
    extras.trackId = [&](const std::string& kind, bool send, uint32_t) {
      if (kind == "video") return send ? sentVideo : receivedVideo;
      if (kind == "audio" && send) return sentAudio;
      return std::string();
    };
    extras.frameRate = [&](const std::string&, bool send) { return send ? sentFr : recvFr; };
    std::shared_ptr<Graph> current;
    {
      std::lock_guard<std::mutex> lock(mu_);
      current = graph_;
    }
    std::shared_ptr<LevelMeter> mix;
    if (current != nullptr) {
      std::lock_guard<std::mutex> lock(current->mu);
      mix = current->played;
    }
    const int played = mix != nullptr ? mix->peak.load() : 0;
    extras.outputLevel = [played] { return played; };
    extras.audioLevel = [&](uint32_t ssrc) {
      for (const auto& [s, level] : levels) {
        if (s == ssrc) return level;
      }
      return -1;
    };
    extras.targetBitrate = [&](uint32_t ssrc) -> int64_t {
      for (const auto& [s, bps] : targets) {
        if (s == ssrc) return bps;
      }
      return -1;
    };
    std::vector<SdpSection> local;
    std::vector<SdpSection> remote;
    {
      std::lock_guard<std::mutex> lock(mu_);
      local = localSections_;
      remote = remoteSections_;
    }
    extras.kindOf = [&](uint32_t ssrc, bool send) { return KindOfSsrc(send ? local : remote, ssrc); };
    auto report = std::make_shared<StatsReport>(MapStats(records, extras, ++statsCount_));
    Fire([&](RTCMediaCallback& cb) { cb.OnStatsReport(report); });
  }

  // A source that stops delivering (a microphone gone quiet, a camera
  // muted) is forgotten by its RTP session after some seconds, and its
  // "outbound-rtp" record goes with it; while its track is still sent, its
  // last record stands in. webrtcbin may not bring the record back when the
  // source delivers again (a microphone unmuted after a long mute), so an
  // audio stand-in's packet count goes on by the packets the track counted
  // itself since; a video one's stays still.
  void KeepSentRecords(const std::vector<std::string>& sending,
                       const std::map<std::string, uint64_t>& packets,
                       std::vector<GstStatsRecord>* records) {
    std::map<std::string, SentRecord> kept;
    for (const GstStatsRecord& rec : *records) {
      if (rec.type != "outbound-rtp") continue;
      auto ssrc = rec.fields.find("ssrc");
      if (ssrc == rec.fields.end()) continue;
      if (std::find(sending.begin(), sending.end(), ssrc->second) == sending.end()) continue;
      auto own = packets.find(ssrc->second);
      kept.emplace(ssrc->second, SentRecord{rec, own != packets.end() ? own->second : 0});
    }
    for (const std::string& ssrc : sending) {
      if (kept.count(ssrc) != 0) continue;
      auto last = lastSentRecords_.find(ssrc);
      if (last == lastSentRecords_.end()) continue;
      GstStatsRecord stand = last->second.record;
      auto own = packets.find(ssrc);
      auto sent = stand.fields.find("packets-sent");
      if (own != packets.end() && sent != stand.fields.end() && own->second >= last->second.ownPackets) {
        const uint64_t base = std::strtoull(sent->second.c_str(), nullptr, 10);
        sent->second = std::to_string(base + (own->second - last->second.ownPackets));
      }
      records->push_back(stand);
      // The last record webrtcbin gave stays the base.
      kept.emplace(ssrc, last->second);
    }
    lastSentRecords_ = std::move(kept);
  }

  // Signal thunks: on GStreamer's threads; they read what the signal gives
  // and post.

  static void OnIceCandidateThunk(GstElement* webrtc, guint mline, gchar* candidate,
                                  gpointer data) {
    auto self = Lock(data);
    if (self == nullptr || !self->Current(webrtc)) return;
    const std::string text = Text(candidate);
    self->Post([self, mline, text] {
      std::string mid;
      {
        std::lock_guard<std::mutex> lock(self->mu_);
        if (mline < self->localSections_.size()) mid = self->localSections_[mline].mid;
      }
      if (mid.empty()) mid = std::to_string(mline);
      self->Fire([&](RTCMediaCallback& cb) {
        cb.OnIceCandidate(text, mid, static_cast<int>(mline));
      });
    });
  }

  static void OnSignalingThunk(GstElement* webrtc, GParamSpec*, gpointer data) {
    auto self = Lock(data);
    if (self == nullptr || !self->Current(webrtc)) return;
    GstWebRTCSignalingState s = GST_WEBRTC_SIGNALING_STATE_CLOSED;
    g_object_get(webrtc, "signaling-state", &s, nullptr);
    const int state = SignalingFromGst(static_cast<int>(s));
    self->Post([self, state] {
      self->Fire([&](RTCMediaCallback& cb) { cb.OnSignalingChange(state); });
      if (state == kSignalingStable) self->MaybeRenegotiate();
    });
  }

  static void OnIceStateThunk(GstElement* webrtc, GParamSpec*, gpointer data) {
    auto self = Lock(data);
    if (self == nullptr || !self->Current(webrtc)) return;
    GstWebRTCICEConnectionState s = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "ice-connection-state", &s, nullptr);
    const int state = IceConnectionFromGst(static_cast<int>(s));
    self->Post([self, state] {
      self->reportedIce_ = state;
      self->Fire([&](RTCMediaCallback& cb) { cb.OnIceConnectionChange(state); });
    });
  }

  static void OnGatheringThunk(GstElement* webrtc, GParamSpec*, gpointer data) {
    auto self = Lock(data);
    if (self == nullptr || !self->Current(webrtc)) return;
    GstWebRTCICEGatheringState s = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtc, "ice-gathering-state", &s, nullptr);
    const int state = IceGatheringFromGst(static_cast<int>(s));
    self->Post([self, state] {
      self->Fire([&](RTCMediaCallback& cb) { cb.OnIceGatheringChange(state); });
    });
  }

  static void OnDataChannelThunk(GstElement* webrtc, GstWebRTCDataChannel* channel,
                                 gpointer data) {
    auto self = Lock(data);
    if (self == nullptr || !self->Current(webrtc)) return;
    GstWebRTCDataChannelState s = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    {
      std::lock_guard<std::mutex> lock(self->mu_);
      if (self->channel_ != nullptr) {
        foundation::log(LogLevel::kInfo, "RTC gst: a second data channel of the peer is left alone");
        return;
      }
      self->TakeChannelLocked(GST_WEBRTC_DATA_CHANNEL(g_object_ref(channel)));
      g_object_get(channel, "ready-state", &s, nullptr);
    }
    const int state = DataChannelFromGst(static_cast<int>(s));
    self->Post([self, state] {
      self->Fire([](RTCMediaCallback& cb) { cb.onRemoteDataChannelCreated(); });
      self->Fire([&](RTCMediaCallback& cb) { cb.OnDataChannelStateChange(state); });
      self->ConnectedByChannel(state);
    });
  }

  static void OnChannelStateThunk(GstWebRTCDataChannel* channel, GParamSpec*, gpointer data) {
    auto self = Lock(data);
    if (self == nullptr || !self->Current(channel)) return;
    GstWebRTCDataChannelState s = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(channel, "ready-state", &s, nullptr);
    const int state = DataChannelFromGst(static_cast<int>(s));
    self->Post([self, state] {
      self->Fire([&](RTCMediaCallback& cb) { cb.OnDataChannelStateChange(state); });
      self->ConnectedByChannel(state);
    });
  }

  // webrtcbin 1.22 collates its ICE connection state from the transceivers
  // alone: a session of a data channel only (no screen to capture) stays
  // "new" while its channel opens over ICE and DTLS. The open channel says
  // ICE is connected.
  void ConnectedByChannel(int channelState) {
    if (channelState != kDataChannelOpen || reportedIce_ != kIceConnectionNew) return;
    GstElement* w = Webrtc();
    if (w == nullptr) return;
    GArray* transceivers = nullptr;
    g_signal_emit_by_name(w, "get-transceivers", &transceivers);
    gst_object_unref(w);
    const bool none = transceivers == nullptr || transceivers->len == 0;
    if (transceivers != nullptr) g_array_unref(transceivers);
    if (!none) return;
    foundation::log(LogLevel::kInfo,
                    "RTC gst: data channel only: ICE connected as its channel opened");
    reportedIce_ = kIceConnectionConnected;
    Fire([](RTCMediaCallback& cb) { cb.OnIceConnectionChange(kIceConnectionConnected); });
  }

  static void OnChannelStringThunk(GstWebRTCDataChannel* channel, gchar* text, gpointer data) {
    auto self = Lock(data);
    if (self == nullptr || !self->Current(channel)) return;
    const std::string message = Text(text);
    self->Post([self, message] {
      self->Fire([&](RTCMediaCallback& cb) { cb.ReceiveMsgFromRemoteDataChannel(message); });
    });
  }

  static void OnChannelDataThunk(GstWebRTCDataChannel* channel, GBytes* bytes, gpointer data) {
    auto self = Lock(data);
    if (self == nullptr || bytes == nullptr || !self->Current(channel)) return;
    gsize size = 0;
    const void* raw = g_bytes_get_data(bytes, &size);
    const std::string message(static_cast<const char*>(raw), size);
    self->Post([self, message] {
      self->Fire([&](RTCMediaCallback& cb) { cb.ReceiveMsgFromRemoteDataChannel(message); });
    });
  }

  static void OnChannelErrorThunk(GstWebRTCDataChannel*, GError* error, gpointer) {
    foundation::logf(LogLevel::kWarning, "RTC gst: data channel error: %s",
                     error != nullptr ? error->message : "unknown");
  }

  static void OnPadAddedThunk(GstElement* webrtc, GstPad* pad, gpointer data) {
    auto* ctx = static_cast<PadContext*>(data);
    std::shared_ptr<Core> self;
    std::shared_ptr<Graph> g;
    {
      std::lock_guard<std::mutex> lock(HandlerDataMutex());
      self = ctx->core.lock();
      g = ctx->graph.lock();
    }
    if (self != nullptr && g != nullptr && self->Current(webrtc)) self->OnPadAdded(pad, g);
  }

  static void OnDecodedThunk(GstElement*, GstPad* pad, gpointer data) {
    auto* ctx = static_cast<RemoteContext*>(data);
    std::shared_ptr<Core> self;
    std::shared_ptr<Graph> g;
    {
      std::lock_guard<std::mutex> lock(HandlerDataMutex());
      self = ctx->core.lock();
      g = ctx->graph.lock();
    }
    if (self != nullptr && g != nullptr) self->OnDecoded(pad, *ctx, g);
  }

  // On the thread that posts: errors and warnings to the log, the
  // microphone's level to its meter, each new streaming task onto a thread
  // of its own (gst_threads.h). Every message is dropped here, and a
  // sync handler that drops one unrefs it: each holds its source, and one
  // kept would keep the whole pipeline (and its threads) alive.
  static GstBusSyncReply OnBusThunk(GstBus*, GstMessage* message, gpointer data) {
    Look(message);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      if (auto self = Lock(data)) self->OnElementError(GST_MESSAGE_SRC(message));
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
  }

  static void Look(GstMessage* message) {
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_STREAM_STATUS) {
      UseOwnThreads(message);
      return;
    }
    if (type == GST_MESSAGE_ELEMENT) {
      const GstStructure* s = gst_message_get_structure(message);
      if (s != nullptr && gst_structure_has_name(s, "level")) {
        std::shared_ptr<LevelMeter> meter;
        {
          std::lock_guard<std::mutex> lock(HandlerDataMutex());
          auto* held = static_cast<std::shared_ptr<LevelMeter>*>(
              g_object_get_data(G_OBJECT(GST_MESSAGE_SRC(message)), kMeterKey));
          if (held != nullptr) meter = *held;
        }
        const int peak = PeakOf(s);
        if (meter != nullptr && peak >= 0) {
          meter->peak.store(peak);
          meter->atNs.store(gst_util_get_timestamp());
        }
      }
      return;
    }
    if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_WARNING) {
      GError* error = nullptr;
      gchar* debug = nullptr;
      if (type == GST_MESSAGE_ERROR) {
        gst_message_parse_error(message, &error, &debug);
      } else {
        gst_message_parse_warning(message, &error, &debug);
      }
      foundation::logf(type == GST_MESSAGE_ERROR ? LogLevel::kError : LogLevel::kWarning,
                       "RTC gst: %s: %s", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)),
                       error != nullptr ? error->message : "");
      if (error != nullptr) g_error_free(error);
      g_free(debug);
    }
  }

  const std::vector<IceServer> servers_;
  RTCMediaCallback* const cb_;
  std::atomic<bool> released_{false};

  std::recursive_mutex frameMu_;
  mutable std::mutex mu_;
  std::shared_ptr<Graph> graph_;
  GstWebRTCDataChannel* channel_ = nullptr;
  std::atomic<gpointer> currentWebrtc_{nullptr};
  std::atomic<gpointer> currentChannel_{nullptr};
  // The ICE state last reported; only the posting thread touches it.
  int reportedIce_ = kIceConnectionNew;
  std::vector<SdpSection> localSections_;
  std::vector<SdpSection> remoteSections_;
  std::vector<SdpSection> candidateSections_;
  std::vector<std::shared_ptr<GstStream>> streams_;
  std::vector<std::shared_ptr<GstAudioTrack>> audioTracks_;
  std::vector<std::shared_ptr<GstVideoTrack>> videoTracks_;
  std::vector<std::shared_ptr<GstVideoTrack>> remoteTracks_;
  bool negotiationPending_ = false;
  int64_t statsCount_ = 0;
  uint64_t lastStatsAt_ = 0;
  uint64_t lastSent_ = 0;
  uint64_t lastReceived_ = 0;
  // The statistics thread's: the last "outbound-rtp" record webrtcbin gave of
  // each ssrc sent, with the track's own packet count then.
  struct SentRecord {
    GstStatsRecord record;
    uint64_t ownPackets = 0;
  };
  std::map<std::string, SentRecord> lastSentRecords_;

  // Sound, under mu_: the devices chosen (empty: the default), the
  // speaker's mute, the processing of the tracks made next with the echo
  // canceller's probe (a ref, made once echo cancellation is on or a
  // speaker bin is made; the current pipeline's speaker bin holds it), and
  // each remote audio's way to the speaker (its bin a ref, its volume the
  // bin's). What the speaker plays is measured by its pipeline's meter.
  struct Speaker {
    std::weak_ptr<Graph> graph;
    GstElement* bin;
    GstElement* volume;
  };
  std::string microphoneId_;
  std::string speakerId_;
  bool playoutMuted_ = false;
  bool echoCancellation_ = false;
  bool noiseSuppression_ = false;
  GstElement* echoProbe_ = nullptr;
  std::string echoProbeName_;
  std::vector<Speaker> speakers_;
  // Some track's canceller listens: the speaker's mix goes to the probe.
  const std::shared_ptr<std::atomic<bool>> echoWanted_ = std::make_shared<std::atomic<bool>>(false);

  // Last: their threads end before the state above goes. The media thread's
  // last task is the teardown, which holds the connection to its end.
  backend::SerialThread thread_;
  backend::SerialThread media_;
};

std::mutex& PeersMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}
std::vector<std::weak_ptr<Core>>& Peers() {
  static auto* peers = new std::vector<std::weak_ptr<Core>>();
  return *peers;
}

}  // namespace

std::unique_ptr<PeerConnectionInterface> CreateGstPeerConnection(
    const std::vector<IceServer>& servers, RTCMediaCallback* callback) {
  EnsureGstInit();
  auto core = std::make_shared<Core>(servers, callback);
  if (!core->Start()) {
    core->Release();
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(PeersMutex());
    auto& peers = Peers();
    peers.erase(std::remove_if(peers.begin(), peers.end(),
                               [](const std::weak_ptr<Core>& w) { return w.expired(); }),
                peers.end());
    peers.push_back(core);
  }
  static std::once_flag watching;
  std::call_once(watching, [] { WatchDevices(&NotifyDeviceChange); });
  return std::make_unique<backend::CorePeerConnection<Core>>(core);
}

bool WaitForReleasedConnections(int ms) {
  Teardowns& t = PendingTeardowns();
  std::unique_lock<std::mutex> lock(t.mu);
  return t.cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return t.pending == 0; });
}

bool EndConnectionsForExit(int ms) {
  std::vector<std::shared_ptr<Core>> live;
  {
    std::lock_guard<std::mutex> lock(PeersMutex());
    for (auto& w : Peers()) {
      if (auto c = w.lock()) live.push_back(c);
    }
  }
  for (auto& c : live) c->Release();
  live.clear();
  return WaitForReleasedConnections(ms);
}

void NotifyDeviceChange() {
  std::vector<std::shared_ptr<Core>> live;
  {
    std::lock_guard<std::mutex> lock(PeersMutex());
    for (auto& w : Peers()) {
      if (auto c = w.lock()) live.push_back(c);
    }
  }
  for (auto& c : live) c->DeviceChanged();
}

}  // namespace gst
}  // namespace corvid
