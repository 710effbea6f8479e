// Sound devices and sound files on GStreamer: the speaker's element of a
// device (or the default's), swapping a microphone or speaker while media
// flows, and the playing of a sound file on a pipeline of its own.
#include "gst_audio.h"

#include <gst/app/gstappsrc.h>
#include <gst/base/gstbasesink.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "foundation/log.h"
#include "gst_media.h"
#include "rtcgst/gst_backend.h"
#include "rtc/backend/serial_thread.h"
#include "rtc/backend/wav_header.h"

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

// ---- Swapping a device's element while media flows.
//
// A swap holds the pad where the device's element meets the rest of its
// bin (the microphone's own source pad; the pad before the speaker) and
// changes the elements on the connection's media thread, never in a
// streaming thread's callback. One probe does the holding: it fires when the
// pad is idle (at once when no thread pushes through it, else as the push
// under way returns) and then for every buffer, downstream event and query,
// which it keeps waiting at the pad until the probe goes: a mix that starts
// during a speaker's swap first sends its caps and asks for an allocation,
// and those, let through to the old speaker as it stopped, came back
// flushing and left the mix playing nothing. Its first call only posts the
// swap's end to the media thread. By then the pad's streaming thread stands
// outside every element after the pad: a microphone's in its source,
// reading the device, or waiting at the pad; a speaker's upstream waiting at
// the pad with what it sends next. No idle moment comes while a thread is
// stuck further down (webrtcbin holds a stream back until negotiation), so
// the swap waits for that rather than the media thread.
//
// The old element is then locked out of the bin's own state changes (a sink
// going to PLAYING elsewhere in the pipeline makes the bin set every child's
// state again, from a thread of GStreamer's, which would start a stopped
// source again), set to NULL, which for a source also ends its streaming
// thread (its unlock ends the read, the pad going flushing wakes a buffer
// waiting at it, and the stop joins the thread), and only then unlinked and
// taken out: no element is let go of while it runs. The new one goes in
// where it was (a speaker playing before it is linked); for a speaker the
// waiting buffer then goes on into it, after the stream's sticky events.
//
// One swap per bin and kind is under way at a time; a device chosen while
// one waits takes the place of the one waiting to go in.

constexpr char kPendingMicrophone[] = "nimbo-pending-microphone";
constexpr char kPendingSpeaker[] = "nimbo-pending-speaker";

// Kept on the bin (its data) while the swap waits; the media thread's only.
struct PendingSwap {
  GstElement* next = nullptr;  // a ref; in the NULL state, in no bin
  GstPad* held = nullptr;      // a ref: the pad the probe holds
  gulong probe = 0;
};

// Let go of outside the lock: the held pad's last ref frees its probe's
// data, which takes the lock too.
void FreePendingSwap(gpointer data) {
  GstElement* next = nullptr;
  GstPad* held = nullptr;
  {
    std::lock_guard<std::mutex> lock(ProbeDataMutex());
    auto* p = static_cast<PendingSwap*>(data);
    next = p->next;
    held = p->held;
    delete p;
  }
  if (next != nullptr) gst_object_unref(next);
  if (held != nullptr) gst_object_unref(held);
}

// The holding probe's data: the bin by a weak reference (the probe sits on a
// pad inside it), what posts to the media thread, and the swap's end.
struct HoldCall {
  MediaPost post;
  GWeakRef bin;
  void (*finish)(GstElement* bin) = nullptr;
  bool fired = false;
};

void FreeHoldCall(gpointer data) {
  std::lock_guard<std::mutex> lock(ProbeDataMutex());
  auto* c = static_cast<HoldCall*>(data);
  g_weak_ref_clear(&c->bin);
  delete c;
}

// On the media thread or a streaming thread: the first call posts the
// swap's end; every call keeps what comes waiting.
GstPadProbeReturn OnHeld(GstPad*, GstPadProbeInfo*, gpointer data) {
  MediaPost post;
  void (*finish)(GstElement*) = nullptr;
  GstElement* bin = nullptr;
  {
    std::lock_guard<std::mutex> lock(ProbeDataMutex());
    auto* c = static_cast<HoldCall*>(data);
    if (c->fired) return GST_PAD_PROBE_OK;
    c->fired = true;
    post = c->post;
    finish = c->finish;
    bin = static_cast<GstElement*>(g_weak_ref_get(&c->bin));
  }
  if (bin != nullptr) {
    std::shared_ptr<GstElement> held(bin, [](GstElement* e) { gst_object_unref(e); });
    post([held, finish] { finish(held.get()); });
  }
  return GST_PAD_PROBE_OK;
}

// The swap's data on the bin, the probe on pad; next (a ref) is taken.
void BeginSwap(GstElement* bin, const char* key, GstElement* next, GstPad* pad,
               const MediaPost& post, void (*finish)(GstElement*)) {
  auto* p = new PendingSwap{next, GST_PAD(gst_object_ref(pad)), 0};
  HoldCall* call = nullptr;
  {
    std::lock_guard<std::mutex> lock(ProbeDataMutex());
    call = new HoldCall{post, {}, finish, false};
    g_weak_ref_init(&call->bin, bin);
  }
  g_object_set_data_full(G_OBJECT(bin), key, p, &FreePendingSwap);
  // The probe may fire here and now; its end runs later on this thread,
  // when the id is kept.
  constexpr auto kHold = static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_IDLE |
                                                      GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM |
                                                      GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM);
  p->probe = gst_pad_add_probe(pad, kHold, &OnHeld, call, &FreeHoldCall);
}

// A swap already waits: next takes the place of its element. True then.
bool ReplaceWaiting(GstElement* bin, const char* key, GstElement* next) {
  auto* p = static_cast<PendingSwap*>(g_object_get_data(G_OBJECT(bin), key));
  if (p == nullptr) return false;
  std::swap(p->next, next);
  gst_object_unref(next);
  return true;
}

// What the bin's waiting swap holds, taken from it: the element to go in
// and the held pad (refs), and the probe's id. False when none waits.
bool TakeWaiting(GstElement* bin, const char* key, GstElement** next, GstPad** held,
                 gulong* probe) {
  auto* p = static_cast<PendingSwap*>(g_object_get_data(G_OBJECT(bin), key));
  if (p == nullptr) return false;
  *next = std::exchange(p->next, nullptr);
  *held = std::exchange(p->held, nullptr);
  *probe = p->probe;
  g_object_set_data(G_OBJECT(bin), key, nullptr);
  return true;
}

// The old element out: kept from the bin's state changes, stopped, then
// unlinked from peer (its pad out) and taken from the bin.
void TakeOut(GstElement* bin, GstElement* old, GstPad* out, GstPad* peer, bool source) {
  gst_element_set_locked_state(old, TRUE);
  gst_element_set_state(old, GST_STATE_NULL);
  if (peer != nullptr) {
    if (source) {
      gst_pad_unlink(out, peer);
    } else {
      gst_pad_unlink(peer, out);
    }
  }
  gst_bin_remove(GST_BIN(bin), old);
}

// On the media thread, the source pad of the old microphone held idle.
void FinishMicrophoneSwap(GstElement* bin) {
  GstElement* next = nullptr;
  GstPad* held = nullptr;
  gulong probe = 0;
  if (!TakeWaiting(bin, kPendingMicrophone, &next, &held, &probe)) return;
  GstPad* peer = gst_pad_get_peer(held);
  GstElement* old = gst_pad_get_parent_element(held);
  // The hold lets the old source's thread go on, what it sends dropped: held
  // in a push it made holding its own lock (a source starting up sends its
  // format so), the thread would keep the stop below waiting for good.
  const gulong dropping = gst_pad_add_probe(
      held, GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM,
      [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
  gst_pad_remove_probe(held, probe);
  if (old != nullptr) {
    TakeOut(bin, old, held, peer, true);
    gst_object_unref(old);
  }
  // Stopped, its pad lets nothing through any more.
  gst_pad_remove_probe(held, dropping);
  gst_object_unref(held);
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
}

// The latency a speaker (a sink, or a bin with one) was given; none when
// it never was.
GstClockTime ConfiguredLatency(GstElement* speaker) {
  if (GST_IS_BASE_SINK(speaker)) return gst_base_sink_get_latency(GST_BASE_SINK(speaker));
  GstClockTime latency = GST_CLOCK_TIME_NONE;
  if (!GST_IS_BIN(speaker)) return latency;
  GstIterator* it = gst_bin_iterate_sinks(GST_BIN(speaker));
  GValue item = G_VALUE_INIT;
  while (!GST_CLOCK_TIME_IS_VALID(latency) && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    latency = ConfiguredLatency(GST_ELEMENT(g_value_get_object(&item)));
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  return latency;
}

// A speaker (a sink, or a bin with sinks in it) made to join a playing
// pipeline without waiting for a first buffer.
void JoinWithoutPreroll(GstElement* speaker) {
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(speaker), "async") != nullptr) {
    g_object_set(speaker, "async", FALSE, nullptr);
  }
  if (!GST_IS_BIN(speaker)) return;
  GstIterator* it = gst_bin_iterate_sinks(GST_BIN(speaker));
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    JoinWithoutPreroll(GST_ELEMENT(g_value_get_object(&item)));
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
}

// What the speaker's device says stays with it, behind its queue: a
// stream that fails (its device gone before it opened or as it played: not
// negotiated, an error) or a device that takes no format at all would
// otherwise fail the mix, and with it every remote audio's way and the
// receiving path they share. Its going comes as a device change, which
// swaps it. So the queue's pad takes any sound, says yes to every
// serialized event, and takes every push.
bool Kept(GstFlowReturn r) { return r == GST_FLOW_FLUSHING || r == GST_FLOW_EOS || r >= GST_FLOW_OK; }
GstFlowReturn ShieldedChain(GstPad* pad, GstObject* parent, GstBuffer* buffer) {
  const GstFlowReturn r = gst_proxy_pad_chain_default(pad, parent, buffer);
  return Kept(r) ? r : GST_FLOW_OK;
}
GstFlowReturn ShieldedChainList(GstPad* pad, GstObject* parent, GstBufferList* list) {
  const GstFlowReturn r = gst_proxy_pad_chain_list_default(pad, parent, list);
  return Kept(r) ? r : GST_FLOW_OK;
}
gboolean ShieldedEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
  const bool serialized = GST_EVENT_IS_SERIALIZED(event);
  const gboolean ok = gst_pad_event_default(pad, parent, event);
  return serialized ? TRUE : ok;
}
gboolean ShieldedQuery(GstPad* pad, GstObject* parent, GstQuery* query) {
  if (GST_QUERY_TYPE(query) == GST_QUERY_CAPS) {
    GstCaps* filter = nullptr;
    gst_query_parse_caps(query, &filter);
    GstCaps* any = gst_caps_new_empty_simple("audio/x-raw");
    GstCaps* caps = filter != nullptr ? gst_caps_intersect(filter, any) : gst_caps_ref(any);
    gst_query_set_caps_result(query, caps);
    gst_caps_unref(caps);
    gst_caps_unref(any);
    return TRUE;
  }
  if (GST_QUERY_TYPE(query) == GST_QUERY_ACCEPT_CAPS) {
    GstCaps* caps = nullptr;
    gst_query_parse_accept_caps(query, &caps);
    const bool audio = caps != nullptr && gst_caps_get_size(caps) > 0 &&
                       gst_structure_has_name(gst_caps_get_structure(caps, 0), "audio/x-raw");
    gst_query_set_accept_caps_result(query, audio ? TRUE : FALSE);
    return TRUE;
  }
  return gst_pad_query_default(pad, parent, query);
}

// A call's speaker (floating, taken) behind a queue with a thread of its
// own, and the format it takes made there, floating; null when the queue
// cannot be made. A device that goes while it plays (the sound server kills
// its stream) leaves its sink waiting for good inside the push under way:
// that holds the queue's thread, not the mix's, so the mix goes on and a
// swap finds its pad idle. Only for the live mix: a file's pipeline pushes
// faster than it plays. A sink that drops what it gets (no sound device)
// never holds its thread, takes any format and goes without: a thread's
// wake for each block of the mix saved.
GstElement* BehindQueue(GstElement* sink) {
  GstElementFactory* factory = gst_element_get_factory(sink);
  if (factory != nullptr &&
      g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "fakesink") == 0) {
    return sink;
  }
  GstElement* bin = gst_bin_new(nullptr);
  GstElement* queue = gst_element_factory_make("queue", nullptr);
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  if (bin == nullptr || queue == nullptr || convert == nullptr || resample == nullptr) {
    for (GstElement* e : {bin, queue, convert, resample, sink}) {
      if (e != nullptr) gst_object_unref(gst_object_ref_sink(e));
    }
    return nullptr;
  }
  // What a held sink would pile up is dropped, the oldest first; while the
  // sink plays, the live mix keeps the queue all but empty.
  g_object_set(queue, "leaky", 2 /* downstream */, "max-size-buffers", 0u, "max-size-bytes", 0u,
               "max-size-time", static_cast<guint64>(2 * GST_SECOND), "silent", TRUE, nullptr);
  // Its own name in what it logs.
  gst_object_set_name(GST_OBJECT(sink), kSpeakerDeviceName);
  gst_bin_add_many(GST_BIN(bin), queue, convert, resample, sink, nullptr);
  GstPad* in = gst_element_get_static_pad(queue, "sink");
  GstPad* ghost = gst_ghost_pad_new("sink", in);
  gst_object_unref(in);
  gst_pad_set_chain_function(ghost, ShieldedChain);
  gst_pad_set_chain_list_function(ghost, ShieldedChainList);
  gst_pad_set_event_function(ghost, ShieldedEvent);
  gst_pad_set_query_function(ghost, ShieldedQuery);
  bool linked = gst_element_link_many(queue, convert, resample, sink, nullptr);
  if (linked) {
    linked = gst_element_add_pad(bin, ghost);
  } else {
    gst_object_unref(gst_object_ref_sink(ghost));
  }
  if (!linked) {
    gst_object_unref(gst_object_ref_sink(bin));
    return nullptr;
  }
  return bin;
}

// On the media thread: speaker (floating or a ref, taken) in the bin as its
// speaker, playing, and fed from up, with the old one's latency. False when
// it does not start or does not link: it is then out of the bin again and
// up is left unlinked.
bool PutSpeakerIn(GstElement* bin, GstElement* speaker, GstPad* up, GstClockTime latency) {
  gst_object_set_name(GST_OBJECT(speaker), kSpeakerName);
  gst_bin_add(GST_BIN(bin), speaker);
  // Playing before it is linked: the stream's sticky events, sent ahead of
  // the waiting buffer (or by a query meanwhile), find its pad active.
  bool in = gst_element_sync_state_with_parent(speaker) != FALSE;
  GstPad* sink = gst_element_get_static_pad(speaker, "sink");
  in = in && sink != nullptr && gst_pad_link(up, sink) == GST_PAD_LINK_OK;
  if (sink != nullptr) gst_object_unref(sink);
  if (!in) {
    gst_element_set_locked_state(speaker, TRUE);
    gst_element_set_state(speaker, GST_STATE_NULL);
    if (GstPad* peer = gst_pad_get_peer(up)) {
      gst_pad_unlink(up, peer);
      gst_object_unref(peer);
    }
    gst_bin_remove(GST_BIN(bin), speaker);
    return false;
  }
  // Joined without prerolling, the new speaker never learns the pipeline's
  // latency: with none it takes every sample of a live stream as late (by
  // the jitter buffer's latency, about what its ring buffer holds) and
  // drops it. It gets the old one's.
  if (GST_CLOCK_TIME_IS_VALID(latency)) gst_element_send_event(speaker, gst_event_new_latency(latency));
  return true;
}

// A speaker to stand in for one that would not go in: the default's device,
// else one that drops what it gets; made to join a playing pipeline.
GstElement* StandInSpeaker(bool silent) {
  GstElement* sink = nullptr;
  if (!silent) {
    DeviceLists lists;
    ListDevices(&lists);
    sink = MakeSpeakerSink(lists.defaultSpeaker.id);
  }
  if (sink == nullptr) {
    sink = gst_element_factory_make("fakesink", nullptr);
    if (sink != nullptr) g_object_set(sink, "sync", TRUE, "async", FALSE, nullptr);
  }
  sink = sink != nullptr ? BehindQueue(sink) : nullptr;
  if (sink != nullptr) JoinWithoutPreroll(sink);
  return sink;
}

// On the media thread, the pad before the old speaker held idle. The probe
// goes only once a speaker is linked: what waited at the pad, let through
// to no speaker, would come back not-linked and stop the whole receiving
// path. A speaker that does not go in (its device went meanwhile: one
// plugged in and out within a few milliseconds) gives way to the default,
// and that to one that plays into nothing.
void FinishSpeakerSwap(GstElement* bin) {
  GstElement* next = nullptr;
  GstPad* up = nullptr;
  gulong probe = 0;
  if (!TakeWaiting(bin, kPendingSpeaker, &next, &up, &probe)) return;
  GstPad* in = gst_pad_get_peer(up);
  GstElement* old = in != nullptr ? gst_pad_get_parent_element(in) : nullptr;
  GstClockTime latency = GST_CLOCK_TIME_NONE;
  if (old != nullptr) {
    latency = ConfiguredLatency(old);
    TakeOut(bin, old, in, up, false);
    gst_object_unref(old);
  }
  if (in != nullptr) gst_object_unref(in);
  bool linked = PutSpeakerIn(bin, next, up, latency);
  for (bool silent : {false, true}) {
    if (linked) break;
    foundation::log(LogLevel::kWarning, silent ? "RTC gst: the speaker does not link; it plays into nothing"
                                               : "RTC gst: the speaker does not link; the default plays");
    GstElement* stand = StandInSpeaker(silent);
    linked = stand != nullptr && PutSpeakerIn(bin, stand, up, latency);
  }
  if (!linked) foundation::log(LogLevel::kError, "RTC gst: no speaker links; the mix waits");
  gst_object_unref(next);
  // What waited at the pad goes on into the new speaker.
  if (linked) gst_pad_remove_probe(up, probe);
  gst_object_unref(up);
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

// How far ahead of the microphone's moment the probe hands the canceller
// what the speaker plays, the canceller holding it back as long (the probe
// reports it as the echo's delay). Measured through a null sink's monitor:
// with 20 to 50 ms a noise's echo fell by 35 dB in the first second and a
// tone's by 60 dB; with 0 the noise's fell slowly or not at all, and with
// the jitter buffer's 200 ms not at all.
constexpr GstClockTime kEchoLeadNs = 30 * GST_MSECOND;

// The mix as the speaker gets it, handed on to the echo probe's own branch
// while a canceller listens (wanted); its format and segment always.
struct Reference {
  GstElement* source;  // a ref
  GstSegment segment;
  std::shared_ptr<const std::atomic<bool>> wanted;
};

void FreeReference(gpointer data) {
  std::lock_guard<std::mutex> lock(ProbeDataMutex());
  auto* r = static_cast<Reference*>(data);
  gst_object_unref(r->source);
  delete r;
}

// On the mix's streaming thread: its format, and each buffer stamped with
// its running time; never waits.
GstPadProbeReturn CopyToReference(GstPad*, GstPadProbeInfo* info, gpointer data) {
  GstElement* source = nullptr;  // lives as long as the probe does
  GstCaps* caps = nullptr;
  GstBuffer* copy = nullptr;
  {
    std::lock_guard<std::mutex> lock(ProbeDataMutex());
    auto* r = static_cast<Reference*>(data);
    source = r->source;
    if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) != 0) {
      GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
      if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        gst_event_parse_caps(event, &caps);
        gst_caps_ref(caps);
      } else if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        gst_event_copy_segment(event, &r->segment);
      }
    } else if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
               buffer != nullptr && r->segment.format == GST_FORMAT_TIME &&
               (r->wanted == nullptr || r->wanted->load(std::memory_order_relaxed))) {
      const GstClockTime at =
          gst_segment_to_running_time(&r->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
      if (GST_CLOCK_TIME_IS_VALID(at)) {
        copy = gst_buffer_copy(buffer);
        GST_BUFFER_PTS(copy) = at;
        GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
      }
    }
  }
  if (caps != nullptr) {
    gst_app_src_set_caps(GST_APP_SRC(source), caps);
    gst_caps_unref(caps);
  }
  if (copy != nullptr) gst_app_src_push_buffer(GST_APP_SRC(source), copy);
  return GST_PAD_PROBE_OK;
}

// The echo probe in a branch of its own beside the speaker's, fed a copy of
// what after (in bin) gives the speaker. The probe reports its upstream
// latency to the canceller as the echo's delay and hands over, for each
// moment the microphone heard, what plays that much later. Inline after the
// mix, that latency is the jitter buffer's, 200 ms: more than the mix gets
// ahead of the speaker (the speaker's buffer holds it back, and so does the
// mixer while it waits for a remote audio gone quiet), so the canceller
// compared with silence. Here upstream is a source of kEchoLeadNs; the
// probe's sink passes it the pipeline's latency, by which the speaker
// plays. False (the probe left unparented) when an element is missing or
// they do not link.
bool AddEchoReference(GstElement* bin, GstElement* after, GstElement* echoProbe,
                      std::shared_ptr<const std::atomic<bool>> wanted) {
  GstElement* source = gst_element_factory_make("appsrc", nullptr);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (source == nullptr || sink == nullptr) {
    for (GstElement* e : {source, sink}) {
      if (e != nullptr) gst_object_unref(gst_object_ref_sink(e));
    }
    return false;
  }
  // Not live: a live source in the speaker's bin would keep its sink from
  // ever prerolling. A stalled branch drops the oldest.
  g_object_set(source, "is-live", FALSE, "format", GST_FORMAT_TIME, "min-latency",
               static_cast<gint64>(kEchoLeadNs), "emit-signals", FALSE, "block", FALSE, "max-time",
               static_cast<guint64>(GST_SECOND), "leaky-type", GST_APP_LEAKY_TYPE_DOWNSTREAM, nullptr);
  g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
  gst_bin_add_many(GST_BIN(bin), source, echoProbe, sink, nullptr);
  if (!gst_element_link_many(source, echoProbe, sink, nullptr)) {
    for (GstElement* e : {source, echoProbe, sink}) gst_bin_remove(GST_BIN(bin), e);
    return false;
  }
  GstPad* out = gst_element_get_static_pad(after, "src");
  Reference* r = nullptr;
  {
    std::lock_guard<std::mutex> lock(ProbeDataMutex());
    r = new Reference{GST_ELEMENT(gst_object_ref(source)), GstSegment(), std::move(wanted)};
    gst_segment_init(&r->segment, GST_FORMAT_UNDEFINED);
  }
  gst_pad_add_probe(out,
                    static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                 GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                    &CopyToReference, r, &FreeReference);
  gst_object_unref(out);
  return true;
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
    const bool opens =
        sink != nullptr && gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    // Back in NULL either way: whoever takes it may also let go of it.
    if (sink != nullptr) gst_element_set_state(sink, GST_STATE_NULL);
    if (sink != nullptr && !opens) {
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
  // The probe hands over the speaker's sound by its timestamps, aligned to
  // the microphone's; the extended filter covers what a sound server's
  // buffers add. Left to find the delay itself, the canceller gave up on
  // one longer than a few tens of milliseconds, which a speaker's buffer
  // alone exceeds.
  g_object_set(dsp, "delay-agnostic", FALSE, "extended-filter", TRUE, nullptr);
  // The suppressor at its lowest: through a sink's monitor, with pink noise
  // or a tone from the far side, the higher levels took no more echo out
  // but cut a voice talking over it by 2 to 5 dB more.
  g_object_set(dsp, "echo-suppression-level", 0 /* low */, nullptr);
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

GstElement* MakeSpeakerBin(GstElement* echoProbe, const std::string& speakerId,
                           std::shared_ptr<const std::atomic<bool>> echoWanted) {
  GstElement* bin = gst_bin_new(nullptr);
  GstElement* mixer = gst_element_factory_make("audiomixer", kSpeakerMixerName);
  GstElement* caps = gst_element_factory_make("capsfilter", nullptr);
  GstElement* meter = gst_element_factory_make("level", kSpeakerMeterName);
  GstElement* speaker = MakeSpeakerSink(speakerId);
  if (speaker == nullptr && !speakerId.empty()) {
    foundation::logf(LogLevel::kWarning, "RTC gst: speaker \"%s\" does not open; the default plays",
                     speakerId.c_str());
    speaker = MakeSpeakerSink(std::string());
  }
  if (speaker != nullptr) speaker = BehindQueue(speaker);
  if (bin == nullptr || mixer == nullptr || caps == nullptr || meter == nullptr ||
      speaker == nullptr) {
    for (GstElement* e : {bin, mixer, caps, meter, speaker}) {
      if (e != nullptr) gst_object_unref(gst_object_ref_sink(e));
    }
    return nullptr;
  }
  // Live, as its inputs are: a remote audio that stops delivering holds up
  // none of the others for longer than its jitter buffer's latency, one not
  // yet heard from is not waited for, and the mix starts with the first
  // one's first sound.
  g_object_set(mixer, "ignore-inactive-pads", TRUE, "start-time-selection", 1 /* first */, nullptr);
  // Blocks of 20 ms, an Opus frame, not the default 10: half the wakes down
  // the speaker's path. A live mix plays each block at its time whatever
  // its length; the jitter buffer keeps the input well ahead of it.
  g_object_set(mixer, "output-buffer-duration", static_cast<guint64>(20 * GST_MSECOND), nullptr);
  // The canceller's format.
  GstCaps* raw = gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,layout=interleaved");
  g_object_set(caps, "caps", raw, nullptr);
  gst_caps_unref(raw);
  gst_object_set_name(GST_OBJECT(speaker), kSpeakerName);
  gst_bin_add_many(GST_BIN(bin), mixer, caps, meter, speaker, nullptr);
  if (!gst_element_link_many(mixer, caps, meter, speaker, nullptr)) {
    foundation::log(LogLevel::kError, "RTC gst: the speaker's elements do not link");
    gst_object_unref(gst_object_ref_sink(bin));
    return nullptr;
  }
  if (echoProbe != nullptr && !AddEchoReference(bin, caps, echoProbe, std::move(echoWanted))) {
    foundation::log(LogLevel::kWarning, "RTC gst: the echo probe does not hear the speaker");
  }
  return bin;
}

GstPad* AddSpeakerInput(GstElement* speakerBin) {
  GstElement* mixer = gst_bin_get_by_name(GST_BIN(speakerBin), kSpeakerMixerName);
  if (mixer == nullptr) return nullptr;
  GstPad* in = gst_element_request_pad_simple(mixer, "sink_%u");
  gst_object_unref(mixer);
  if (in == nullptr) return nullptr;
  GstPad* ghost = gst_ghost_pad_new(nullptr, in);
  gst_object_unref(in);
  if (ghost == nullptr) return nullptr;
  gst_pad_set_active(ghost, TRUE);
  if (!gst_element_add_pad(speakerBin, ghost)) return nullptr;
  return ghost;
}

GstElement* AddSpeakerPath(GstElement* bin, GstElement* from) {
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  GstElement* volume = gst_element_factory_make("volume", nullptr);
  if (resample == nullptr || volume == nullptr) {
    for (GstElement* e : {resample, volume}) {
      if (e != nullptr) gst_object_unref(gst_object_ref_sink(e));
    }
    return nullptr;
  }
  gst_bin_add_many(GST_BIN(bin), resample, volume, nullptr);
  if (!gst_element_link_many(from, resample, volume, nullptr)) {
    foundation::log(LogLevel::kError, "RTC gst: the speaker's elements do not link");
  }
  GstPad* out = gst_element_get_static_pad(volume, "src");
  gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
  gst_object_unref(out);
  return volume;
}

GstElement* AddMicrophonePath(GstElement* bin, GstElement* from, GstElement* processing,
                              GstElement* to, GstElement** heard, GstElement** sent) {
  GstElement* before = gst_element_factory_make("level", nullptr);
  GstElement* valve = gst_element_factory_make("valve", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  GstElement* after = gst_element_factory_make("level", nullptr);
  if (processing == nullptr || before == nullptr || valve == nullptr || resample == nullptr ||
      after == nullptr) {
    for (GstElement* e : {processing, before, valve, resample, after}) {
      if (e != nullptr) gst_object_unref(gst_object_ref_sink(e));
    }
    return nullptr;
  }
  // The meter takes any rate: the resampling waits behind the valve too.
  gst_bin_add_many(GST_BIN(bin), before, valve, resample, processing, after, nullptr);
  if (!gst_element_link_many(from, before, valve, resample, processing, after, to, nullptr)) {
    foundation::log(LogLevel::kError, "RTC gst: the microphone's elements do not link");
    return nullptr;
  }
  *heard = before;
  *sent = after;
  MuteMicrophonePath(valve, before, after, false);
  return valve;
}

void MuteMicrophonePath(GstElement* valve, GstElement* heard, GstElement* sent, bool muted) {
  g_object_set(valve, "drop", muted ? TRUE : FALSE, nullptr);
  g_object_set(heard, "post-messages", muted ? TRUE : FALSE, nullptr);
  g_object_set(sent, "post-messages", muted ? FALSE : TRUE, nullptr);
}

bool SwapMicrophone(GstElement* bin, GstElement* next, const MediaPost& onMedia) {
  gst_object_ref_sink(next);
  GstElement* old = gst_bin_get_by_name(GST_BIN(bin), kMicrophoneName);
  if (old == nullptr) {
    gst_object_unref(next);
    return false;
  }
  if (ReplaceWaiting(bin, kPendingMicrophone, next)) {
    gst_object_unref(old);
    return true;
  }
  GstPad* out = gst_element_get_static_pad(old, "src");
  gst_object_unref(old);
  if (out == nullptr) {
    gst_object_unref(next);
    return false;
  }
  BeginSwap(bin, kPendingMicrophone, next, out, onMedia, &FinishMicrophoneSwap);
  gst_object_unref(out);
  return true;
}

bool ReplaceStoppedMicrophone(GstElement* bin, GstElement* next) {
  gst_object_ref_sink(next);
  // A swap that still waits is overtaken: its end finds nothing to do.
  GstElement* waiting = nullptr;
  GstPad* held = nullptr;
  gulong probe = 0;
  if (TakeWaiting(bin, kPendingMicrophone, &waiting, &held, &probe)) {
    gst_pad_remove_probe(held, probe);
    gst_object_unref(held);
    gst_object_unref(waiting);
  }
  GstElement* old = gst_bin_get_by_name(GST_BIN(bin), kMicrophoneName);
  GstPad* out = old != nullptr ? gst_element_get_static_pad(old, "src") : nullptr;
  GstPad* peer = out != nullptr ? gst_pad_get_peer(out) : nullptr;
  bool linked = false;
  if (peer != nullptr) {
    TakeOut(bin, old, out, peer, true);
    gst_object_set_name(GST_OBJECT(next), kMicrophoneName);
    gst_bin_add(GST_BIN(bin), next);
    GstPad* src = gst_element_get_static_pad(next, "src");
    linked = src != nullptr && gst_pad_link(src, peer) == GST_PAD_LINK_OK;
    if (src != nullptr) gst_object_unref(src);
    if (!linked) foundation::log(LogLevel::kError, "RTC gst: the microphone does not link");
    gst_object_unref(peer);
  }
  if (out != nullptr) gst_object_unref(out);
  if (old != nullptr) gst_object_unref(old);
  gst_object_unref(next);
  return linked;
}

bool SwapSpeaker(GstElement* bin, GstElement* next, const MediaPost& onMedia) {
  next = BehindQueue(next);
  if (next == nullptr) return false;
  gst_object_ref_sink(next);
  // Joining a playing pipeline, a sink that waited for a first buffer would
  // take the whole pipeline through PAUSED again, and its time with it.
  JoinWithoutPreroll(next);
  GstElement* old = gst_bin_get_by_name(GST_BIN(bin), kSpeakerName);
  GstPad* in = old != nullptr ? gst_element_get_static_pad(old, "sink") : nullptr;
  GstPad* up = in != nullptr ? gst_pad_get_peer(in) : nullptr;
  if (in != nullptr) gst_object_unref(in);
  if (old != nullptr) gst_object_unref(old);
  if (up == nullptr) {
    gst_object_unref(next);
    return false;
  }
  if (!ReplaceWaiting(bin, kPendingSpeaker, next)) {
    BeginSwap(bin, kPendingSpeaker, next, up, onMedia, &FinishSpeakerSwap);
  }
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
