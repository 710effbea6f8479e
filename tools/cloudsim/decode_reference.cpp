// What decoding the demo meeting's media costs by itself, the yardstick of
// the program's meeting benchmark: the real media peer's stream (its sources
// and encoders, media_peer.h) is encoded to RTP packets first, then fed at
// its own pace, as it arrives from the network, through the chain the
// program's backend receives it with (jitter buffer, depayloader, decoder,
// the video's conversion to I420, the audio's to the output format) into
// fakesinks. Only the feeding is measured.
//
//   media_decode_reference <width>x<height> <seconds>
//
// prints "cpu_s=<processor seconds> wall_s=<seconds> frames=<decoded pictures>"
// and ends with 0, or says why not and ends with 1.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cloudsim/media_peer.h"

namespace {

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Packet {
  GstBuffer* buffer = nullptr;
  GstClockTime pts = 0;
  bool video = false;
};

// Runs an encoding pipeline that ends in the appsink "out" to its end; its
// packets go to *packets, its caps to *caps.
bool Encode(const std::string& description, bool video, std::vector<Packet>* packets, GstCaps** caps) {
  GError* error = nullptr;
  GstElement* pipe = gst_parse_launch(description.c_str(), &error);
  if (pipe == nullptr || error != nullptr) {
    std::fprintf(stderr, "the encoder did not build: %s\n", error != nullptr ? error->message : "?");
    g_clear_error(&error);
    if (pipe != nullptr) gst_object_unref(pipe);
    return false;
  }
  GstElement* out = gst_bin_get_by_name(GST_BIN(pipe), "out");
  gst_element_set_state(pipe, GST_STATE_PLAYING);
  while (GstSample* s = gst_app_sink_pull_sample(GST_APP_SINK(out))) {
    GstBuffer* b = gst_sample_get_buffer(s);
    if (*caps == nullptr && gst_sample_get_caps(s) != nullptr) *caps = gst_caps_copy(gst_sample_get_caps(s));
    if (b != nullptr) packets->push_back(Packet{gst_buffer_copy(b), GST_BUFFER_PTS(b), video});
    gst_sample_unref(s);
  }
  gst_element_set_state(pipe, GST_STATE_NULL);
  gst_object_unref(out);
  gst_object_unref(pipe);
  return *caps != nullptr && !packets->empty();
}

void OnHandoff(GstElement*, GstBuffer*, GstPad*, gpointer data) {
  static_cast<std::atomic<uint64_t>*>(data)->fetch_add(1);
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0;
  int height = 0;
  int seconds = 0;
  if (argc != 3 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width < 16 || height < 16 ||
      std::sscanf(argv[2], "%d", &seconds) != 1 || seconds < 1) {
    std::fprintf(stderr, "usage: media_decode_reference <width>x<height> <seconds>\n");
    return 1;
  }
  gst_init(&argc, &argv);
  std::vector<Packet> packets;
  GstCaps* videoCaps = nullptr;
  GstCaps* audioCaps = nullptr;
  const std::string sink = " ! appsink name=out sync=false max-buffers=0";
  // 20 ms of sound a buffer, as Opus frames it.
  if (!Encode("videotestsrc num-buffers=" + std::to_string(seconds * 15) + " " +
                  cloudsim::MediaPeerVideoSource(width, height) + sink,
              true, &packets, &videoCaps) ||
      !Encode("audiotestsrc samplesperbuffer=960 num-buffers=" + std::to_string(seconds * 50) + " " +
                  cloudsim::MediaPeerAudioSource() + sink,
              false, &packets, &audioCaps)) {
    return 1;
  }
  std::stable_sort(packets.begin(), packets.end(),
                   [](const Packet& a, const Packet& b) { return a.pts < b.pts; });

  GError* error = nullptr;
  GstElement* pipe = gst_parse_launch(
      "appsrc name=v is-live=true do-timestamp=true format=time ! rtpjitterbuffer ! rtpvp8depay ! "
      "vp8dec ! queue ! videoconvert ! video/x-raw,format=I420 ! "
      "fakesink name=vsink sync=false signal-handoffs=true "
      "appsrc name=a is-live=true do-timestamp=true format=time ! rtpjitterbuffer ! rtpopusdepay ! "
      "opusdec ! queue ! audioconvert ! audioresample ! fakesink sync=false",
      &error);
  if (pipe == nullptr || error != nullptr) {
    std::fprintf(stderr, "the decoder did not build: %s\n", error != nullptr ? error->message : "?");
    return 1;
  }
  GstElement* v = gst_bin_get_by_name(GST_BIN(pipe), "v");
  GstElement* a = gst_bin_get_by_name(GST_BIN(pipe), "a");
  GstElement* vsink = gst_bin_get_by_name(GST_BIN(pipe), "vsink");
  g_object_set(v, "caps", videoCaps, nullptr);
  g_object_set(a, "caps", audioCaps, nullptr);
  std::atomic<uint64_t> frames{0};
  g_signal_connect(vsink, "handoff", G_CALLBACK(&OnHandoff), &frames);
  gst_element_set_state(pipe, GST_STATE_PLAYING);

  const double cpu0 = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (Packet& p : packets) {
    std::this_thread::sleep_until(start + std::chrono::nanoseconds(p.pts));
    // stamped as it arrives, as the network's packets are
    GST_BUFFER_PTS(p.buffer) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DTS(p.buffer) = GST_CLOCK_TIME_NONE;
    gst_app_src_push_buffer(GST_APP_SRC(p.video ? v : a), p.buffer);  // takes the buffer
  }
  gst_app_src_end_of_stream(GST_APP_SRC(v));
  gst_app_src_end_of_stream(GST_APP_SRC(a));
  GstBus* bus = gst_element_get_bus(pipe);
  GstMessage* end = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                               static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuSeconds() - cpu0;
  const bool ok = end != nullptr && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
  if (end != nullptr) gst_message_unref(end);
  gst_object_unref(bus);
  gst_element_set_state(pipe, GST_STATE_NULL);
  gst_object_unref(vsink);
  gst_object_unref(a);
  gst_object_unref(v);
  gst_object_unref(pipe);
  gst_caps_unref(videoCaps);
  gst_caps_unref(audioCaps);
  if (!ok) {
    std::fprintf(stderr, "the decoding did not end\n");
    return 1;
  }
  std::printf("cpu_s=%.3f wall_s=%.3f frames=%llu\n", cpu, wall, static_cast<unsigned long long>(frames.load()));
  return 0;
}
