// The media fake's real peer on webrtcbin. Offers are answered on the
// websocket link's thread, which may wait for webrtcbin's promises (it is
// none of webrtcbin's own threads); every GStreamer signal only records or
// hands a message to the protocol.
#define GST_USE_UNSTABLE_API 1
#include "cloudsim/media_peer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fake_util.h"

namespace cloudsim {
namespace {

using Clock = std::chrono::steady_clock;

// Takes the first ufrag in the text, whether it stands at session or media level; "" when there is
// none. The 12 is the length of "a=ice-ufrag:", so in "a=ice-ufrag:abcd\r\n" the line ends at 16
// and 16 - 0 - 12 leaves the four characters "abcd".
std::string IceUfrag(const std::string& sdp) {
  const size_t at = sdp.find("a=ice-ufrag:");
  if (at == std::string::npos) return std::string();
  const size_t end = sdp.find_first_of("\r\n", at);
  return sdp.substr(at + 12, end == std::string::npos ? std::string::npos : end - at - 12);
}

std::string JsonQuoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Waits for a promise on the caller's thread; the caller is never one of
// webrtcbin's.
const GstStructure* Await(GstPromise* p) {
  // The reply belongs to the promise: read it before gst_promise_unref. Null means the promise
  // ended without a reply, or was answered with no structure.
  return gst_promise_wait(p) == GST_PROMISE_RESULT_REPLIED ? gst_promise_get_reply(p) : nullptr;
}

}  // namespace

// Begins with properties, not with an element: the caller puts "videotestsrc is-live=true " or the
// like in front. The payload number stands twice, in the payloader and in the caps, and the two
// must agree or the caps do not match.
std::string MediaPeerVideoSource(int width, int height) {
  return "pattern=ball background-color=0xff2060a0 ! video/x-raw,width=" + std::to_string(width) +
         ",height=" + std::to_string(height) +
         ",framerate=15/1 ! videoconvert ! vp8enc deadline=1 keyframe-max-dist=15 ! rtpvp8pay pt=100 ! "
         "capsfilter caps=application/x-rtp,media=video,encoding-name=VP8,payload=100,clock-rate=90000";
}

// Continues an audio test source in the same way. 48000 is the RTP clock rate of Opus, whatever
// rate the source itself runs at.
std::string MediaPeerAudioSource() {
  return "wave=sine ! audioconvert ! audioresample ! opusenc ! rtpopuspay pt=111 ! capsfilter "
         "caps=application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000";
}

// Held by a shared_ptr, while signals and protocol hooks carry weak_ptrs to it, so a late callback
// finds nothing instead of a dead object. mu guards the fields from pipeline down; protocol and
// options are set before the hooks are installed and then only read. Calls that can wait for
// GStreamer's threads are made without mu, because the callbacks on those threads take it.
struct MediaPeer::Impl : std::enable_shared_from_this<MediaPeer::Impl> {
  MediaProtocol* protocol = nullptr;
  MediaPeerOptions options;

  mutable std::mutex mu;
  mutable std::condition_variable cv;
  // The pipeline reference is owned here and dropped by Teardown. webrtc is borrowed from the
  // pipeline's bin, so whoever uses it outside the lock takes a reference first.
  GstElement* pipeline = nullptr;
  GstElement* webrtc = nullptr;
  GstWebRTCDataChannel* channel = nullptr;
  // The ufrag of the latest offer. It outlives Teardown, since Answer compares the next offer with
  // it.
  std::string ufrag;
  bool answer_out = false;
  std::vector<std::pair<guint, std::string>> held;  // our candidates before the answer went out
  // Counts, streams, messages and the last sample run on across rebuilds; Teardown leaves them
  // alone.
  uint64_t frames = 0;
  // Grows only. Each video sink keeps its index into this vector, so removing or reordering
  // entries would credit frames to the wrong stream.
  std::vector<MediaPeerStream> streams;  // each video stream decoded, in order
  uint64_t audio_packets = 0;
  GstSample* last = nullptr;
  int builds = 0;
  bool publishing = false;  // on the current side
  int seq = 0;
  std::vector<std::string> messages;

  ~Impl() {
    // First the pipeline stops, so that no sink replaces the last sample while it is released.
    Teardown();
    if (last != nullptr) gst_sample_unref(last);
  }

  // Runs f with mu held, so f must not lock mu or call Note again. Even an empty f has its use: a
  // waiter that has just tested its condition cannot miss the wakeup.
  void Note(std::function<void()> f) {
    {
      std::lock_guard<std::mutex> g(mu);
      f();
    }
    cv.notify_all();
  }

  // GLib hands the closure data to its threads under futexes the race
  // checker cannot see; one lock both sides already know makes the handover
  // visible.
  using Ref = std::weak_ptr<Impl>;
  static std::mutex& Handover() {
    // One lock for all peers, and not the member of the same name. It is held just to create or
    // read a reference.
    static std::mutex mu;
    return mu;
  }
  static void FreeRef(gpointer data, GClosure*) { delete static_cast<Ref*>(data); }
  static Ref* NewRef(Ref self) {
    std::lock_guard<std::mutex> g(Handover());
    return new Ref(std::move(self));
  }
  // Each connection gets its own heap-allocated weak reference, which GLib frees through FreeRef
  // when the closure goes.
  void Connect(gpointer obj, const char* signal, GCallback cb) {
    g_signal_connect_data(obj, signal, cb, NewRef(weak_from_this()), FreeRef,
                          static_cast<GConnectFlags>(0));
  }
  // The shared_ptr returned keeps the peer alive for the length of the callback; it is null once
  // the peer is gone.
  static std::shared_ptr<Impl> Lock(gpointer data) {
    std::lock_guard<std::mutex> g(Handover());
    return static_cast<Ref*>(data)->lock();
  }
  // A video sink's: the peer and which stream it counts.
  struct StreamRef {
    Ref self;
    size_t stream;
  };
  static StreamRef* NewStreamRef(Ref self, size_t stream) {
    std::lock_guard<std::mutex> g(Handover());
    return new StreamRef{std::move(self), stream};
  }
  static std::shared_ptr<Impl> LockStream(gpointer data, size_t* stream) {
    std::lock_guard<std::mutex> g(Handover());
    *stream = static_cast<StreamRef*>(data)->stream;
    return static_cast<StreamRef*>(data)->self.lock();
  }

  // Takes the side's handles out under the lock and releases them outside it. A second call finds
  // nulls and does no harm, so Build, the destructors and an ending peer can all call it.
  void Teardown() {
    GstElement* p = nullptr;
    GstWebRTCDataChannel* ch = nullptr;
    {
      std::lock_guard<std::mutex> g(mu);
      std::swap(p, pipeline);
      std::swap(ch, channel);
      webrtc = nullptr;
      answer_out = false;
      publishing = false;
      held.clear();
    }
    // A publish that waits for its side's caps gives up: the side is gone.
    cv.notify_all();
    if (ch != nullptr) g_object_unref(ch);
    if (p != nullptr) {
      // Going to NULL waits for the streaming threads. With mu held, one of them stuck in Note
      // would block this for good.
      gst_element_set_state(p, GST_STATE_NULL);
      gst_object_unref(p);
    }
  }

  bool Build() {
    Teardown();
    GstElement* p = gst_pipeline_new("cloudsim-peer");
    GstElement* w = gst_element_factory_make("webrtcbin", nullptr);
    if (p == nullptr || w == nullptr) return false;
    // All media and the data channel share one transport.
    g_object_set(w, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    gst_bin_add(GST_BIN(p), w);
    GstWebRTCICE* ice = nullptr;
    g_object_get(w, "ice-agent", &ice, nullptr);
    if (ice != nullptr) {
      NiceAgent* agent = nullptr;
      g_object_get(ice, "agent", &agent, nullptr);
      if (agent != nullptr) {
        // A loopback fake: no UPnP (its SSDP search goes out on the LAN and
        // its HTTP server takes a port) and no ICE-TCP listener.
        g_object_set(agent, "upnp", FALSE, "ice-tcp", FALSE, nullptr);
        // With an address given, libnice gathers candidates on it alone. With none, or one that
        // does not parse, it finds the local interfaces by itself.
        NiceAddress addr;
        nice_address_init(&addr);
        if (!options.local_address.empty() && nice_address_set_from_string(&addr, options.local_address.c_str())) {
          nice_agent_add_local_address(agent, &addr);
        }
        g_object_unref(agent);
      }
    }
    if (ice != nullptr) gst_object_unref(ice);
    // Connected before the pipeline starts, so no early signal is lost.
    Connect(w, "on-ice-candidate", G_CALLBACK(&Impl::OnCandidate));
    Connect(w, "on-data-channel", G_CALLBACK(&Impl::OnDataChannel));
    Connect(w, "pad-added", G_CALLBACK(&Impl::OnPad));
    if (gst_element_set_state(p, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      gst_object_unref(p);
      return false;
    }
    // The new side becomes visible once it runs. Other threads see either no side or a started
    // one, and builds counts successful starts only.
    std::lock_guard<std::mutex> g(mu);
    pipeline = p;
    webrtc = w;
    ++builds;
    return true;
  }

  // One source bin linked to webrtcbin's sink pad of the m-line, which
  // then sends; false when any piece is missing.
  bool Source(GstElement* pipe, GstElement* w, int mline, const char* description,
              std::vector<GstPad*>* pads) {
    // Publish passes -1 when the offer has no m-line of the kind.
    if (mline < 0) return false;
    GError* error = nullptr;
    // TRUE makes the bin expose its unlinked pad as a ghost pad, which is the "src" fetched below.
    GstElement* bin = gst_parse_bin_from_description(description, TRUE, &error);
    if (bin == nullptr) {
      std::fprintf(stderr, "cloudsim: the media peer's source failed: %s\n",
                   error != nullptr ? error->message : "?");
      g_clear_error(&error);
      return false;
    }
    g_clear_error(&error);
    // webrtcbin gives a pad to the offer's transceiver only once that may
    // send.
    GArray* all = nullptr;
    g_signal_emit_by_name(w, "get-transceivers", &all);
    for (guint i = 0; all != nullptr && i < all->len; ++i) {
      GstWebRTCRTPTransceiver* tr = g_array_index(all, GstWebRTCRTPTransceiver*, i);
      guint index = 0;
      g_object_get(tr, "mlineindex", &index, nullptr);
      // Transceivers are matched by m-line index, so the other ones keep the direction the offer
      // gave them.
      if (static_cast<int>(index) == mline) {
        g_object_set(tr, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, nullptr);
      }
    }
    if (all != nullptr) g_array_unref(all);
    // The bin goes in before the link because pads can be linked only inside a common parent. The
    // pipeline now owns it, so the failure path removes it and need not unref it.
    gst_bin_add(GST_BIN(pipe), bin);
    // Named after the m-line, so the pad takes the transceiver the offer made.
    const std::string name = "sink_" + std::to_string(mline);
    GstPad* sink = gst_element_request_pad_simple(w, name.c_str());
    GstPad* src = gst_element_get_static_pad(bin, "src");
    bool linked = false;
    if (sink != nullptr && src != nullptr) {
      g_object_set(sink, "msid", options.published_stream.c_str(), nullptr);
      // Wakes the wait in Publish. Connected before the link, so the first caps are noticed.
      Connect(sink, "notify::caps", G_CALLBACK(&Impl::OnSinkCaps));
      linked = gst_pad_link(src, sink) == GST_PAD_LINK_OK;
      // The extra reference belongs to the caller's list; Publish drops it after its wait.
      if (linked) pads->push_back(GST_PAD(gst_object_ref(sink)));
    }
    if (src != nullptr) gst_object_unref(src);
    if (sink != nullptr) gst_object_unref(sink);
    if (!linked) {
      std::fprintf(stderr, "cloudsim: the media peer could not send on m-line %d\n", mline);
      gst_bin_remove(GST_BIN(pipe), bin);
      return false;
    }
    // A bin added to a running pipeline stays stopped until synced. Doing this after the link
    // keeps the source from pushing into an unlinked pad.
    gst_element_sync_state_with_parent(bin);
    return true;
  }

  // The published stream's pattern and tone on the offer's first video and
  // audio m-lines, once per side.
  void Publish(GstElement* w, const std::string& offer) {
    {
      std::lock_guard<std::mutex> g(mu);
      if (publishing) return;
    }
    GstSDPMessage* msg = nullptr;
    if (gst_sdp_message_new_from_text(offer.c_str(), &msg) != GST_SDP_OK) {
      if (msg != nullptr) gst_sdp_message_free(msg);
      return;
    }
    int video = -1;
    int audio = -1;
    for (guint i = 0; i < gst_sdp_message_medias_len(msg); ++i) {
      const GstSDPMedia* m = gst_sdp_message_get_media(msg, i);
      // Port 0 is a rejected m-line, unless it rides the bundle (webrtcbin
      // writes its bundled m-lines so).
      bool bundled = false;
      for (guint j = 0; j < gst_sdp_media_attributes_len(m); ++j)
        bundled = bundled || g_strcmp0(gst_sdp_media_get_attribute(m, j)->key, "bundle-only") == 0;
      if (gst_sdp_media_get_port(m) == 0 && !bundled) continue;
      const char* kind = gst_sdp_media_get_media(m);
      // The first usable m-line of each kind wins: for audio, video, video the result is audio 0
      // and video 1.
      if (video < 0 && g_strcmp0(kind, "video") == 0) video = static_cast<int>(i);
      if (audio < 0 && g_strcmp0(kind, "audio") == 0) audio = static_cast<int>(i);
    }
    gst_sdp_message_free(msg);
    // Returns a new reference, or null when the element has left its pipeline.
    GstElement* pipe = GST_ELEMENT(gst_element_get_parent(w));
    if (pipe == nullptr) return;
    // Payload types as the client's offers fix them (VP8 100, Opus 111); a
    // key frame each second so a late decoder starts soon. A ball on a blue
    // ground, unlike the colour bars of the client's test camera, so a
    // picture tells the two apart.
    std::vector<GstPad*> pads;
    const std::string videoSource =
        "videotestsrc is-live=true " + MediaPeerVideoSource(options.video_width, options.video_height);
    const std::string audioSource = "audiotestsrc is-live=true " + MediaPeerAudioSource();
    // Both sources are needed. If the video one fails, the audio one is not tried and sent is
    // false.
    const bool sent = Source(pipe, w, video, videoSource.c_str(), &pads) &&
                      Source(pipe, w, audio, audioSource.c_str(), &pads);
    gst_object_unref(pipe);
    // webrtcbin writes a sender's ssrc and msid lines only once its pad has
    // caps; without them the client could not tell whose stream it gets.
    // A side torn down meanwhile (the peer ends, a rebuild) gets none.
    std::unique_lock<std::mutex> g(mu);
    // Woken by OnSinkCaps and by Teardown, and bounded so that missing caps cannot hold the answer
    // for more than five seconds. Comparing pointers works because Answer holds a reference to w,
    // so a new webrtcbin cannot get the same address.
    cv.wait_for(g, std::chrono::seconds(5), [&] {
      if (webrtc != w) return true;
      for (GstPad* pad : pads)
        if (!gst_pad_has_current_caps(pad)) return false;
      return true;
    });
    for (GstPad* pad : pads) gst_object_unref(pad);
    publishing = sent;
  }

  static void OnSinkCaps(GstPad*, GParamSpec*, gpointer data) {
    if (auto self = Lock(data)) self->Note([] {});
  }

  // Applies the offer, publishes if asked to, creates the answer, sets it locally and hands out
  // its text. Each step waits for the one before. The result is read off *answer, which must
  // therefore be empty on entry.
  bool Answer(const std::string& offer, std::string* answer) {
    const std::string u = IceUfrag(offer);
    bool fresh = false;
    {
      std::lock_guard<std::mutex> g(mu);
      // A changed ufrag means a new connection on the client's side. The first offer with "abcd"
      // builds a side, a second with "abcd" renegotiates on it, and one with "efgh" tears it down
      // and builds another.
      fresh = webrtc == nullptr || (!ufrag.empty() && u != ufrag);
      ufrag = u;
      // Candidates are held back again for this offer until AnswerSent, so the client does not get
      // them ahead of the answer.
      answer_out = false;
    }
    if (fresh && !Build()) return false;
    GstElement* w = nullptr;
    {
      std::lock_guard<std::mutex> g(mu);
      if (webrtc == nullptr) return false;
      // Keeps the element alive through the waits below, even if another thread tears the side
      // down.
      w = GST_ELEMENT(gst_object_ref(webrtc));
    }
    bool ok = false;
    GstSDPMessage* msg = nullptr;
    if (gst_sdp_message_new_from_text(offer.c_str(), &msg) == GST_SDP_OK) {
      // The description takes over msg, so freeing desc frees both.
      GstWebRTCSessionDescription* desc =
          gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, msg);
      GstPromise* p = gst_promise_new();
      g_signal_emit_by_name(w, "set-remote-description", desc, p);
      const GstStructure* r = Await(p);
      // No reply structure counts as success; a failure shows as an "error" field.
      ok = r == nullptr || !gst_structure_has_field(r, "error");
      gst_promise_unref(p);
      gst_webrtc_session_description_free(desc);
    }
    // From the first answer on: webrtcbin cannot turn a negotiated
    // transceiver from receiving to sending later, so a subscribe's answer
    // only repeats it.
    if (ok && !options.published_stream.empty()) Publish(w, offer);
    GstWebRTCSessionDescription* mine = nullptr;
    if (ok) {
      GstPromise* p = gst_promise_new();
      g_signal_emit_by_name(w, "create-answer", nullptr, p);
      const GstStructure* r = Await(p);
      if (r != nullptr) {
        // Fills mine with a copy of its own, which outlives the promise and is freed below.
        gst_structure_get(r, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &mine, nullptr);
      }
      gst_promise_unref(p);
    }
    if (mine != nullptr) {
      GstPromise* p = gst_promise_new();
      // Gathering starts from here, so OnCandidate can run before the answer has left. That is
      // what held is for.
      g_signal_emit_by_name(w, "set-local-description", mine, p);
      Await(p);
      gst_promise_unref(p);
      gchar* text = gst_sdp_message_as_text(mine->sdp);
      *answer = text != nullptr ? text : "";
      g_free(text);
      gst_webrtc_session_description_free(mine);
    }
    gst_object_unref(w);
    if (answer->empty()) std::fprintf(stderr, "cloudsim: the media peer could not answer\n");
    return !answer->empty();
  }

  // Flips the flag and empties the list in one locked step, then sends outside the lock.
  // Candidates that come later go straight out from OnCandidate.
  void AnswerSent() {
    std::vector<std::pair<guint, std::string>> out;
    {
      std::lock_guard<std::mutex> g(mu);
      answer_out = true;
      out.swap(held);
    }
    for (auto& c : out) Trickle(c.first, c.second);
  }

  void Trickle(guint mline, const std::string& candidate) {
    protocol->SendInfo("candidate", "{\"candidate\":{\"candidate\":" + JsonQuoted(candidate) +
                                        ",\"sdpMLineIndex\":" + std::to_string(mline) +
                                        ",\"sdpMid\":" + JsonQuoted(std::to_string(mline)) + "}}");
  }

  void AddCandidate(const std::string& candidate, int index) {
    GstElement* w = nullptr;
    {
      std::lock_guard<std::mutex> g(mu);
      // A candidate that comes before any side exists, or without an index, is dropped and not
      // kept for later.
      if (webrtc == nullptr || index < 0) return;
      w = GST_ELEMENT(gst_object_ref(webrtc));
    }
    std::string c = candidate.compare(0, 2, "a=") == 0 ? candidate.substr(2) : candidate;
    // Accepts "a=candidate:..." and "candidate:..." alike. Other text, the empty string included,
    // is ignored.
    if (c.compare(0, 10, "candidate:") == 0) {
      g_signal_emit_by_name(w, "add-ice-candidate", static_cast<guint>(index), c.c_str());
    }
    gst_object_unref(w);
  }

  static void OnCandidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
    auto self = Lock(data);
    if (self == nullptr || candidate == nullptr) return;
    bool now = false;
    {
      // Reading the flag and adding to held happen under one lock. Otherwise AnswerSent could
      // empty the list in between and the candidate would stay behind unsent.
      std::lock_guard<std::mutex> g(self->mu);
      now = self->answer_out;
      if (!now) self->held.emplace_back(mline, candidate);
    }
    if (now) self->Trickle(mline, candidate);
  }

  static void OnDataChannel(GstElement*, GstWebRTCDataChannel* ch, gpointer data) {
    auto self = Lock(data);
    if (self == nullptr) return;
    {
      std::lock_guard<std::mutex> g(self->mu);
      // The first channel of a side is kept and later ones are ignored until Teardown clears the
      // field.
      if (self->channel != nullptr) return;
      self->channel = GST_WEBRTC_DATA_CHANNEL(g_object_ref(ch));
    }
    self->Connect(ch, "on-message-string", G_CALLBACK(&Impl::OnMessage));
    self->Connect(ch, "notify::ready-state", G_CALLBACK(&Impl::OnChannelState));
    self->cv.notify_all();
  }

  static void OnChannelState(GstWebRTCDataChannel*, GParamSpec*, gpointer data) {
    // Through the lock, so a waiter between its check and its wait hears it.
    if (auto self = Lock(data)) self->Note([] {});
  }

  static void OnMessage(GstWebRTCDataChannel*, gchar* text, gpointer data) {
    auto self = Lock(data);
    if (self == nullptr || text == nullptr) return;
    // Copied at once, since the text belongs to the signal's emitter. Binary messages do not
    // arrive through this signal and are not recorded.
    const std::string t = text;
    self->Note([&] { self->messages.push_back(t); });
  }

  // Each buffer out of webrtcbin is one RTP packet of the stream.
  static GstPadProbeReturn CountAudioPacket(GstPad*, GstPadProbeInfo*, gpointer data) {
    if (auto self = Lock(data)) self->Note([&] { ++self->audio_packets; });
    // Leaves the probe in place and lets the packet go on to the decoder.
    return GST_PAD_PROBE_OK;
  }

  static void OnPad(GstElement* webrtc, GstPad* pad, gpointer data) {
    auto self = Lock(data);
    // pad-added also fires for the sink pads that Source requests; those carry nothing to decode.
    if (self == nullptr || GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    GstCaps* rtp = gst_pad_get_current_caps(pad);
    // Without current caps the pad's possible caps have to do. media points into rtp, so rtp is
    // released only after the comparison.
    if (rtp == nullptr) rtp = gst_pad_query_caps(pad, nullptr);
    const gchar* media = rtp != nullptr && gst_caps_get_size(rtp) > 0
                             ? gst_structure_get_string(gst_caps_get_structure(rtp, 0), "media")
                             : nullptr;
    if (g_strcmp0(media, "audio") == 0) {
      gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &Impl::CountAudioPacket,
                        NewRef(self), [](gpointer d) { delete static_cast<Ref*>(d); });
    }
    if (rtp != nullptr) gst_caps_unref(rtp);
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    // Connected before the pads are linked, so the decoder's first output pad is not missed.
    self->Connect(decode, "pad-added", G_CALLBACK(&Impl::OnDecoded));
    GstElement* p = GST_ELEMENT(gst_element_get_parent(webrtc));
    if (p == nullptr) return;
    gst_bin_add(GST_BIN(p), decode);
    gst_element_sync_state_with_parent(decode);
    GstPad* in = gst_element_get_static_pad(decode, "sink");
    gst_pad_link(pad, in);
    gst_object_unref(in);
    gst_object_unref(p);
  }

  // Ends each decoded stream in a sink: video in an appsink that counts and keeps frames, the rest
  // in a fakesink, so that the decoder always has somewhere to push.
  static void OnDecoded(GstElement* decode, GstPad* pad, gpointer data) {
    auto self = Lock(data);
    if (self == nullptr) return;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
    const bool video = caps != nullptr && gst_caps_get_size(caps) > 0 &&
                       g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)),
                                        "video/");
    if (caps != nullptr) gst_caps_unref(caps);
    GstElement* p = GST_ELEMENT(gst_element_get_parent(decode));
    if (p == nullptr) return;
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    GstElement* sink = nullptr;
    if (video) {
      GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
      sink = gst_element_factory_make("appsink", nullptr);
      // Frames are taken as soon as they are decoded rather than on the clock, and at most one
      // waits: a slow reader gets the newest, not a backlog.
      g_object_set(sink, "sync", FALSE, "drop", TRUE, "max-buffers", 1, nullptr);
      // LastFrame reads packed RGB and returns an empty frame for other formats, so the two must
      // change together.
      GstCaps* rgb = gst_caps_from_string("video/x-raw,format=RGB");
      g_object_set(sink, "caps", rgb, nullptr);
      gst_caps_unref(rgb);
      size_t stream = 0;
      {
        std::lock_guard<std::mutex> g(self->mu);
        // Index and slot are taken under one lock, so two streams that appear together get
        // different entries.
        stream = self->streams.size();
        self->streams.emplace_back();
      }
      GstAppSinkCallbacks callbacks{};
      callbacks.new_sample = [](GstAppSink* s, gpointer d) {
        // Pulled even when the peer is gone, to empty the sink. The pull gives a reference of our
        // own, released at the end; last takes another.
        GstSample* sample = gst_app_sink_pull_sample(s);
        size_t index = 0;
        auto impl = LockStream(d, &index);
        GstVideoInfo info;
        GstCaps* format = sample != nullptr ? gst_sample_get_caps(sample) : nullptr;
        const bool sized = format != nullptr && gst_video_info_from_caps(&info, format);
        if (impl != nullptr && sample != nullptr) {
          impl->Note([&] {
            ++impl->frames;
            MediaPeerStream& counted = impl->streams[index];
            ++counted.frames;
            if (sized) {
              counted.width = GST_VIDEO_INFO_WIDTH(&info);
              counted.height = GST_VIDEO_INFO_HEIGHT(&info);
            }
            // The old sample goes as the new one comes in, so one reference is held at a time.
            // Readers take their own under the same lock.
            if (impl->last != nullptr) gst_sample_unref(impl->last);
            impl->last = gst_sample_ref(sample);
          });
        }
        if (sample != nullptr) gst_sample_unref(sample);
        return GST_FLOW_OK;
      };
      // The sink owns the StreamRef from here and deletes it through the last argument.
      gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, NewStreamRef(self, stream),
                                 [](gpointer d) { delete static_cast<StreamRef*>(d); });
      gst_bin_add_many(GST_BIN(p), queue, convert, sink, nullptr);
      gst_element_link_many(queue, convert, sink, nullptr);
      gst_element_sync_state_with_parent(convert);
    } else {
      sink = gst_element_factory_make("fakesink", nullptr);
      g_object_set(sink, "sync", FALSE, nullptr);
      gst_bin_add_many(GST_BIN(p), queue, sink, nullptr);
      gst_element_link(queue, sink);
    }
    // Sink before queue, so everything downstream is ready when the queue begins to push.
    gst_element_sync_state_with_parent(sink);
    gst_element_sync_state_with_parent(queue);
    GstPad* in = gst_element_get_static_pad(queue, "sink");
    gst_pad_link(pad, in);
    gst_object_unref(in);
    gst_object_unref(p);
  }
};

MediaPeer::MediaPeer(MediaProtocol* protocol, MediaPeerOptions options)
    : impl_(std::make_shared<Impl>()), protocol_(protocol) {
  gst_init(nullptr, nullptr);
  impl_->protocol = protocol;
  impl_->options = std::move(options);
  // The hooks hold weak references, so the protocol does not keep the peer alive. They are
  // installed last, because an offer may come in as soon as they are set.
  std::weak_ptr<Impl> weak = impl_;
  MediaPeerHooks hooks;
  hooks.answer = [weak](const std::string&, const std::string& offer, std::string* answer) {
    auto impl = weak.lock();
    return impl != nullptr && impl->Answer(offer, answer);
  };
  hooks.answer_sent = [weak] {
    if (auto impl = weak.lock()) impl->AnswerSent();
  };
  hooks.candidate = [weak](const std::string& c, const std::string&, int index) {
    if (auto impl = weak.lock()) impl->AddCandidate(c, index);
  };
  protocol_->SetPeerHooks(std::move(hooks));
}

MediaPeer::~MediaPeer() {
  // Hooks go first, so that no new offer builds a side after the Teardown. An answer already under
  // way holds its own shared_ptr and is woken from its caps wait.
  protocol_->SetPeerHooks(MediaPeerHooks());
  impl_->Teardown();
}

uint64_t MediaPeer::Frames() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->frames;
}

std::vector<MediaPeerStream> MediaPeer::VideoStreams() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->streams;
}

// Compares with the total since construction, over all streams and rebuilds. To wait for new
// frames add to the current count: at 40, ask for 45 to see five more.
bool MediaPeer::WaitForFrames(uint64_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> g(impl_->mu);
  return impl_->cv.wait_for(g, timeout, [&] { return impl_->frames >= count; });
}

uint64_t MediaPeer::AudioPackets() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->audio_packets;
}

bool MediaPeer::WaitForAudioPackets(uint64_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> g(impl_->mu);
  return impl_->cv.wait_for(g, timeout, [&] { return impl_->audio_packets >= count; });
}

// 1 after the first offer, 2 after one with a new ufrag; a renegotiation leaves it as it is.
int MediaPeer::Builds() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->builds;
}

bool MediaPeer::Publishing() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->publishing;
}

std::vector<std::string> MediaPeer::DataMessages() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->messages;
}

// Looks through every message received so far, so an earlier match returns at once. An empty part
// matches any message, but not an empty list.
bool MediaPeer::WaitForDataMessage(const std::string& part,
                                   std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> g(impl_->mu);
  return impl_->cv.wait_for(g, timeout, [&] {
    for (const std::string& m : impl_->messages) {
      if (m.find(part) != std::string::npos) return true;
    }
    return false;
  });
}

bool MediaPeer::DataChannelOpen() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  if (impl_->channel == nullptr) return false;
  GstWebRTCDataChannelState s = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
  g_object_get(impl_->channel, "ready-state", &s, nullptr);
  return s == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN;
}

bool MediaPeer::WaitForDataChannelOpen(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> g(impl_->mu);
  // Tested again when the channel appears and at each change of its state, as both callbacks
  // notify cv.
  return impl_->cv.wait_for(g, timeout, [&] {
    if (impl_->channel == nullptr) return false;
    GstWebRTCDataChannelState s = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(impl_->channel, "ready-state", &s, nullptr);
    return s == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN;
  });
}

// Returns the sequence number sent, or 0 when there is no open channel or the send fails. Numbers
// start at 1, so 0 is never a real one. A failed send uses its number up: if it took 3, the next
// message carries 4.
int MediaPeer::SendSignal(const std::string& cmd, bool binary) {
  GstWebRTCDataChannel* ch = nullptr;
  int n = 0;
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    if (impl_->channel == nullptr) return 0;
    // An own reference, so the send can run outside the lock while Teardown drops the peer's.
    ch = GST_WEBRTC_DATA_CHANNEL(g_object_ref(impl_->channel));
    n = ++impl_->seq;
  }
  GstWebRTCDataChannelState s = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
  g_object_get(ch, "ready-state", &s, nullptr);
  bool sent = false;
  if (s == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) {
    const std::string text = "{\"content\":{\"cmd\":" + JsonQuoted(cmd) + ",\"seq\":" +
                             std::to_string(n) + "},\"type\":\"signal\"}";
    if (binary) {
      GBytes* bytes = g_bytes_new(text.data(), text.size());
      sent = gst_webrtc_data_channel_send_data_full(ch, bytes, nullptr);
      g_bytes_unref(bytes);
    } else {
      sent = gst_webrtc_data_channel_send_string_full(ch, text.c_str(), nullptr);
    }
  }
  g_object_unref(ch);
  return sent ? n : 0;
}

bool MediaPeer::WriteLastFrame() const {
  GstSample* sample = nullptr;
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    if (impl_->last == nullptr || impl_->options.screenshots_dir.empty()) return false;
    sample = gst_sample_ref(impl_->last);
  }
  GstCaps* png = gst_caps_from_string("image/png");
  GError* error = nullptr;
  // Converted without the lock, on a reference of its own, because it may take up to ten seconds
  // and the sinks need mu for each frame.
  GstSample* out = gst_video_convert_sample(sample, png, 10 * GST_SECOND, &error);
  gst_caps_unref(png);
  gst_sample_unref(sample);
  if (error != nullptr) g_error_free(error);
  if (out == nullptr) return false;
  GstMapInfo map;
  bool ok = false;
  GstBuffer* buffer = gst_sample_get_buffer(out);
  if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    // The name is fixed, so each call overwrites the previous picture. A missing directory leaves
    // the stream failed and the result false.
    std::ofstream f(impl_->options.screenshots_dir + "/projection received frame.png",
                    std::ios::binary);
    f.write(reinterpret_cast<const char*>(map.data), static_cast<std::streamsize>(map.size));
    ok = f.good();
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(out);
  return ok;
}

MediaPeerFrame MediaPeer::LastFrame() const {
  GstSample* sample = nullptr;
  {
    std::lock_guard<std::mutex> g(impl_->mu);
    if (impl_->last == nullptr) return {};
    sample = gst_sample_ref(impl_->last);
  }
  MediaPeerFrame frame;
  GstVideoInfo info;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstCaps* caps = gst_sample_get_caps(sample);
  GstVideoFrame mapped;
  // If any of these tests fails, the frame returned is the default one, the same as before the
  // first sample.
  if (buffer != nullptr && caps != nullptr && gst_video_info_from_caps(&info, caps) &&
      GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_RGB &&
      gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ)) {
    const int width = GST_VIDEO_FRAME_WIDTH(&mapped);
    const int height = GST_VIDEO_FRAME_HEIGHT(&mapped);
    // Rows may carry padding: at width 322 a row has 966 bytes of pixels but a stride of 968 when
    // rows are aligned to four. Copying the buffer in one piece would shift each row a little
    // further.
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
    const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0));
    frame.width = width;
    frame.height = height;
    frame.rgb.resize(static_cast<size_t>(width) * height * 3);
    // Rows of the decoder's stride, packed.
    for (int y = 0; y < height; ++y)
      std::copy_n(data + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * 3,
                  frame.rgb.data() + static_cast<size_t>(y) * width * 3);
    gst_video_frame_unmap(&mapped);
  }
  gst_sample_unref(sample);
  return frame;
}

}  // namespace cloudsim
