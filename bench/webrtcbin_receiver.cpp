// The meeting benchmark's fair peer: a bare webrtcbin receiver of the media
// peer the program meets, on GStreamer, libsoup and json-glib alone (none of
// our code). It joins the peer as the program does: an "invite" offer over
// the media signalling's websocket (topic "media"), trickled candidates as
// "info", ICE on 127.0.0.1, DTLS, SRTP and a data channel, then decodes the
// audio into a fakesink and the video either into a fakesink or, scaled to
// <width>x<height>, through ximagesink on $DISPLAY.
//
//   webrtcbin_receiver <ws url> fakesink|ximagesink [<width>x<height>]
//
// Prints "receiver: channel open" once the data channel opened, "receiver:
// first frame" once the first picture is decoded, and
// "receiver: frames <n>" on each SIGUSR1 (pictures decoded so far). Ends with
// 0 on SIGTERM or SIGINT, with 1 and a reason when the link or the pipeline
// fails.
#define GST_USE_UNSTABLE_API 1
#include <glib-unix.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <json-glib/json-glib.h>
#include <libsoup/soup.h>
#include <nice/agent.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Receiver {
  GMainLoop* loop = nullptr;
  SoupSession* session = nullptr;
  SoupWebsocketConnection* link = nullptr;
  GstElement* pipeline = nullptr;
  GstElement* webrtc = nullptr;
  std::string sink = "fakesink";
  int width = 0;
  int height = 0;
  int next_request = 0;
  int exit_code = 0;
  std::atomic<uint64_t> frames{0};
};

Receiver g_receiver;

void Fail(const std::string& why) {
  std::fprintf(stderr, "receiver: %s\n", why.c_str());
  g_receiver.exit_code = 1;
  g_main_loop_quit(g_receiver.loop);
}

// Sends one request of topic "media" with the body the builder's function
// writes; main loop only (libsoup's connection is not thread-safe).
template <typename BodyWriter>
void Send(const char* type, BodyWriter body) {
  if (g_receiver.link == nullptr) return;
  JsonBuilder* b = json_builder_new();
  json_builder_begin_object(b);
  json_builder_set_member_name(b, "messageType");
  json_builder_add_string_value(b, type);
  json_builder_set_member_name(b, "requestId");
  json_builder_add_string_value(b, ("bare-" + std::to_string(++g_receiver.next_request)).c_str());
  json_builder_set_member_name(b, "topic");
  json_builder_add_string_value(b, "media");
  json_builder_set_member_name(b, "body");
  json_builder_begin_object(b);
  body(b);
  json_builder_end_object(b);
  json_builder_end_object(b);
  JsonNode* root = json_builder_get_root(b);
  gchar* text = json_to_string(root, FALSE);
  soup_websocket_connection_send_text(g_receiver.link, text);
  g_free(text);
  json_node_unref(root);
  g_object_unref(b);
}

// webrtcbin's signals come on its own threads; what they hand to the link
// goes through the main loop, in the order they came.
struct Outgoing {
  bool offer = false;
  std::string text;  // the offer's SDP or the candidate line
  guint mline = 0;
};

gboolean SendOutgoing(gpointer data) {
  Outgoing* out = static_cast<Outgoing*>(data);
  if (out->offer) {
    Send("invite", [&](JsonBuilder* b) {
      json_builder_set_member_name(b, "jsep");
      json_builder_begin_object(b);
      json_builder_set_member_name(b, "type");
      json_builder_add_string_value(b, "offer");
      json_builder_set_member_name(b, "sdp");
      json_builder_add_string_value(b, out->text.c_str());
      json_builder_end_object(b);
    });
  } else {
    Send("info", [&](JsonBuilder* b) {
      json_builder_set_member_name(b, "type");
      json_builder_add_string_value(b, "candidate");
      json_builder_set_member_name(b, "candidate");
      json_builder_begin_object(b);
      json_builder_set_member_name(b, "candidate");
      json_builder_add_string_value(b, out->text.c_str());
      json_builder_set_member_name(b, "sdpMLineIndex");
      json_builder_add_int_value(b, out->mline);
      json_builder_set_member_name(b, "sdpMid");
      json_builder_add_string_value(b, std::to_string(out->mline).c_str());
      json_builder_end_object(b);
    });
  }
  delete out;
  return G_SOURCE_REMOVE;
}

void PostOutgoing(Outgoing* out) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &SendOutgoing, out, nullptr);
}

// On webrtcbin's thread: the offer is queued for the link before it
// becomes the local description, so the invite leaves before any candidate.
void OnOfferCreated(GstPromise* promise, gpointer) {
  GstWebRTCSessionDescription* offer = nullptr;
  const GstStructure* reply = gst_promise_get_reply(promise);
  if (reply != nullptr) gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
  gst_promise_unref(promise);
  if (offer == nullptr) {
    std::fprintf(stderr, "receiver: webrtcbin made no offer\n");
    return;
  }
  gchar* text = gst_sdp_message_as_text(offer->sdp);
  PostOutgoing(new Outgoing{true, text != nullptr ? text : "", 0});
  g_free(text);
  g_signal_emit_by_name(g_receiver.webrtc, "set-local-description", offer, nullptr);
  gst_webrtc_session_description_free(offer);
}

// One offer: webrtcbin may ask again as the data channel joins the
// transceivers, and the peer takes a second offer as a renegotiation. The
// first ask comes while the pipeline is still being built, before the data
// channel exists; the offer is made from the main loop, which runs once the
// build is done, so it carries the channel.
void OnNegotiationNeeded(GstElement*, gpointer) {
  static std::atomic<bool> offered{false};
  if (offered.exchange(true)) return;
  g_idle_add(
      [](gpointer) -> gboolean {
        GstPromise* p = gst_promise_new_with_change_func(&OnOfferCreated, nullptr, nullptr);
        g_signal_emit_by_name(g_receiver.webrtc, "create-offer", nullptr, p);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void OnIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer) {
  if (candidate != nullptr) PostOutgoing(new Outgoing{false, candidate, mline});
}

// From a streaming thread: a line printed by the main loop, as the others.
void PrintFromMainLoop(const char* line) {
  g_idle_add(
      [](gpointer text) -> gboolean {
        std::printf("%s\n", static_cast<const char*>(text));
        std::fflush(stdout);
        return G_SOURCE_REMOVE;
      },
      const_cast<char*>(line));
}

GstPadProbeReturn CountFrame(GstPad*, GstPadProbeInfo*, gpointer) {
  if (g_receiver.frames.fetch_add(1) == 0) PrintFromMainLoop("receiver: first frame");
  return GST_PAD_PROBE_OK;
}

// On a streaming thread: the data channel is up (its SCTP association runs).
void OnChannelOpen(GstWebRTCDataChannel*, gpointer) { PrintFromMainLoop("receiver: channel open"); }

// One decoding branch per stream webrtcbin gives, built on its streaming
// thread as the pad comes (adding and starting elements only).
void OnPadAdded(GstElement*, GstPad* pad, gpointer) {
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
  const gchar* media = caps != nullptr && gst_caps_get_size(caps) > 0
                           ? gst_structure_get_string(gst_caps_get_structure(caps, 0), "media")
                           : nullptr;
  const bool video = g_strcmp0(media, "video") == 0;
  if (caps != nullptr) gst_caps_unref(caps);
  std::string description;
  if (video) {
    description = "queue ! rtpvp8depay ! vp8dec ! videoconvert";
    if (g_receiver.sink == "ximagesink") {
      description += " ! videoscale ! video/x-raw,width=" + std::to_string(g_receiver.width) +
                     ",height=" + std::to_string(g_receiver.height) + " ! ximagesink name=out";
    } else {
      description += " ! fakesink name=out sync=true";
    }
  } else {
    description = "queue ! rtpopusdepay ! opusdec ! audioconvert ! audioresample ! fakesink sync=true";
  }
  GError* error = nullptr;
  GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
  if (bin == nullptr) {
    std::fprintf(stderr, "receiver: no decoder: %s\n", error != nullptr ? error->message : "?");
    g_clear_error(&error);
    return;
  }
  g_clear_error(&error);
  gst_bin_add(GST_BIN(g_receiver.pipeline), bin);
  gst_element_sync_state_with_parent(bin);
  GstPad* in = gst_element_get_static_pad(bin, "sink");
  if (gst_pad_link(pad, in) != GST_PAD_LINK_OK) std::fprintf(stderr, "receiver: a stream did not link\n");
  gst_object_unref(in);
  if (video) {
    GstElement* out = gst_bin_get_by_name(GST_BIN(bin), "out");
    GstPad* sinkpad = gst_element_get_static_pad(out, "sink");
    gst_pad_add_probe(sinkpad, GST_PAD_PROBE_TYPE_BUFFER, &CountFrame, nullptr, nullptr);
    gst_object_unref(sinkpad);
    gst_object_unref(out);
  }
}

void AddRecvOnly(const char* caps_text) {
  GstCaps* caps = gst_caps_from_string(caps_text);
  GstWebRTCRTPTransceiver* tr = nullptr;
  g_signal_emit_by_name(g_receiver.webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY,
                        caps, &tr);
  gst_caps_unref(caps);
  if (tr != nullptr) gst_object_unref(tr);
}

gboolean OnBus(GstBus*, GstMessage* msg, gpointer) {
  if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(msg, &error, nullptr);
    Fail(std::string("pipeline error: ") + (error != nullptr ? error->message : "?"));
    g_clear_error(&error);
  }
  return G_SOURCE_CONTINUE;
}

bool BuildPipeline() {
  g_receiver.pipeline = gst_pipeline_new("bare-receiver");
  g_receiver.webrtc = gst_element_factory_make("webrtcbin", nullptr);
  if (g_receiver.pipeline == nullptr || g_receiver.webrtc == nullptr) return false;
  g_object_set(g_receiver.webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
  gst_bin_add(GST_BIN(g_receiver.pipeline), g_receiver.webrtc);
  GstWebRTCICE* ice = nullptr;
  g_object_get(g_receiver.webrtc, "ice-agent", &ice, nullptr);
  if (ice != nullptr) {
    NiceAgent* agent = nullptr;
    g_object_get(ice, "agent", &agent, nullptr);
    if (agent != nullptr) {
      // Loopback only, as the program's backend is told in the benchmark.
      g_object_set(agent, "upnp", FALSE, "ice-tcp", FALSE, nullptr);
      NiceAddress addr;
      nice_address_init(&addr);
      if (nice_address_set_from_string(&addr, "127.0.0.1")) nice_agent_add_local_address(agent, &addr);
      g_object_unref(agent);
    }
    gst_object_unref(ice);
  }
  GstBus* bus = gst_element_get_bus(g_receiver.pipeline);
  gst_bus_add_watch(bus, &OnBus, nullptr);
  gst_object_unref(bus);
  g_signal_connect(g_receiver.webrtc, "on-negotiation-needed", G_CALLBACK(&OnNegotiationNeeded), nullptr);
  g_signal_connect(g_receiver.webrtc, "on-ice-candidate", G_CALLBACK(&OnIceCandidate), nullptr);
  g_signal_connect(g_receiver.webrtc, "pad-added", G_CALLBACK(&OnPadAdded), nullptr);
  // Payload types as the peer sends them.
  AddRecvOnly("application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000");
  AddRecvOnly("application/x-rtp,media=video,encoding-name=VP8,payload=100,clock-rate=90000");
  if (gst_element_set_state(g_receiver.pipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) return false;
  // The data channel before the first offer, so the offer carries SCTP.
  GstWebRTCDataChannel* channel = nullptr;
  g_signal_emit_by_name(g_receiver.webrtc, "create-data-channel", "bare", nullptr, &channel);
  if (channel != nullptr) {
    g_signal_connect(channel, "on-open", G_CALLBACK(&OnChannelOpen), nullptr);
    g_object_unref(channel);
  }
  return gst_element_set_state(g_receiver.pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

const gchar* StringAt(JsonObject* obj, const char* name) {
  if (obj == nullptr || !json_object_has_member(obj, name)) return nullptr;
  JsonNode* n = json_object_get_member(obj, name);
  return JSON_NODE_HOLDS_VALUE(n) && json_node_get_value_type(n) == G_TYPE_STRING ? json_node_get_string(n) : nullptr;
}

JsonObject* ObjectAt(JsonObject* obj, const char* name) {
  if (obj == nullptr || !json_object_has_member(obj, name)) return nullptr;
  JsonNode* n = json_object_get_member(obj, name);
  return JSON_NODE_HOLDS_OBJECT(n) ? json_node_get_object(n) : nullptr;
}

void OnAnswer(const gchar* sdp) {
  GstSDPMessage* msg = nullptr;
  if (gst_sdp_message_new_from_text(sdp, &msg) != GST_SDP_OK) {
    if (msg != nullptr) gst_sdp_message_free(msg);
    Fail("the answer is no SDP");
    return;
  }
  GstWebRTCSessionDescription* desc = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, msg);
  g_signal_emit_by_name(g_receiver.webrtc, "set-remote-description", desc, nullptr);
  gst_webrtc_session_description_free(desc);
}

// A message of the signalling: the invite's answer, or the peer's
// candidates as "info" requests; everything else is ignored.
void OnMessage(SoupWebsocketConnection*, gint type, GBytes* bytes, gpointer) {
  if (type != SOUP_WEBSOCKET_DATA_TEXT) return;
  gsize size = 0;
  const gchar* data = static_cast<const gchar*>(g_bytes_get_data(bytes, &size));
  JsonParser* parser = json_parser_new();
  if (json_parser_load_from_data(parser, data, static_cast<gssize>(size), nullptr)) {
    JsonNode* root = json_parser_get_root(parser);
    JsonObject* msg = root != nullptr && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;
    JsonObject* body = ObjectAt(msg, "body");
    const gchar* kind = StringAt(msg, "messageType");
    const bool response = msg != nullptr && json_object_has_member(msg, "response") &&
                          json_object_get_boolean_member(msg, "response");
    if (response && g_strcmp0(kind, "invite") == 0) {
      const gint64 code = json_object_has_member(msg, "responseCode") ? json_object_get_int_member(msg, "responseCode") : -1;
      const gchar* sdp = StringAt(ObjectAt(body, "jsep"), "sdp");
      if (code != 200 || sdp == nullptr) {
        Fail("the invite was refused");
      } else {
        OnAnswer(sdp);
      }
    } else if (!response && g_strcmp0(kind, "info") == 0 && g_strcmp0(StringAt(body, "type"), "candidate") == 0) {
      JsonObject* c = ObjectAt(body, "candidate");
      const gchar* line = StringAt(c, "candidate");
      if (line != nullptr && json_object_has_member(c, "sdpMLineIndex")) {
        const gint64 index = json_object_get_int_member(c, "sdpMLineIndex");
        if (index >= 0 && index < 16)
          g_signal_emit_by_name(g_receiver.webrtc, "add-ice-candidate", static_cast<guint>(index), line);
      }
    }
  }
  g_object_unref(parser);
}

// The media does not need the link once negotiated.
void OnClosed(SoupWebsocketConnection*, gpointer) { std::fprintf(stderr, "receiver: the signalling closed\n"); }

void OnConnected(GObject* session, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  g_receiver.link = soup_session_websocket_connect_finish(SOUP_SESSION(session), result, &error);
  if (g_receiver.link == nullptr) {
    Fail(std::string("no signalling: ") + (error != nullptr ? error->message : "?"));
    g_clear_error(&error);
    return;
  }
  g_signal_connect(g_receiver.link, "message", G_CALLBACK(&OnMessage), nullptr);
  g_signal_connect(g_receiver.link, "closed", G_CALLBACK(&OnClosed), nullptr);
  if (!BuildPipeline()) Fail("the pipeline did not start");
}

gboolean OnStop(gpointer) {
  g_main_loop_quit(g_receiver.loop);
  return G_SOURCE_CONTINUE;
}

gboolean OnReport(gpointer) {
  std::printf("receiver: frames %llu\n", static_cast<unsigned long long>(g_receiver.frames.load()));
  std::fflush(stdout);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  if (argc < 3 || (std::strcmp(argv[2], "fakesink") != 0 && std::strcmp(argv[2], "ximagesink") != 0) ||
      (std::strcmp(argv[2], "ximagesink") == 0 &&
       (argc != 4 || std::sscanf(argv[3], "%dx%d", &g_receiver.width, &g_receiver.height) != 2 ||
        g_receiver.width < 16 || g_receiver.height < 16 || g_receiver.width > 8192 || g_receiver.height > 8192))) {
    std::fprintf(stderr, "usage: webrtcbin_receiver <ws url> fakesink|ximagesink [<width>x<height>]\n");
    return 1;
  }
  g_receiver.sink = argv[2];
  g_receiver.loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGTERM, &OnStop, nullptr);
  g_unix_signal_add(SIGINT, &OnStop, nullptr);
  g_unix_signal_add(SIGUSR1, &OnReport, nullptr);
  g_receiver.session = soup_session_new();
  SoupMessage* msg = soup_message_new(SOUP_METHOD_GET, argv[1]);
  if (msg == nullptr) {
    std::fprintf(stderr, "receiver: not a URL: %s\n", argv[1]);
    return 1;
  }
  soup_session_websocket_connect_async(g_receiver.session, msg, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr,
                                       &OnConnected, nullptr);
  g_object_unref(msg);
  g_main_loop_run(g_receiver.loop);
  if (g_receiver.pipeline != nullptr) {
    gst_element_set_state(g_receiver.pipeline, GST_STATE_NULL);
    gst_object_unref(g_receiver.pipeline);
  }
  if (g_receiver.link != nullptr) {
    g_signal_handlers_disconnect_by_func(g_receiver.link, reinterpret_cast<gpointer>(&OnClosed), nullptr);
    if (soup_websocket_connection_get_state(g_receiver.link) == SOUP_WEBSOCKET_STATE_OPEN)
      soup_websocket_connection_close(g_receiver.link, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
    g_object_unref(g_receiver.link);
  }
  g_object_unref(g_receiver.session);
  g_main_loop_unref(g_receiver.loop);
  return g_receiver.exit_code;
}
