// The camera path with background blur: a 1280x720 camera at 15 fps (a
// photograph of a person that pans to and fro, so the segmentation sees
// motion along the silhouette) through the backend's effects probe, the tee,
// the valve and its VP8 encoder into fakesink, on one core, against the same
// path with the effects off, the two in turns. x_plain is the CPU per frame
// with blur over that without; delay_ms and plain_delay_ms the time a frame
// takes from the camera to the encoder's output with blur and without.
#define GST_USE_UNSTABLE_API 1
#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gst_effects.h"
#include "rtc/backend/video_effects.h"

namespace {

using namespace corvid;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 15;
constexpr int kFrames = 60;
constexpr int kWarmFrames = 8;
constexpr int kPan = 24;  // pixels to either side
constexpr int kRounds = 5;

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The photograph at the camera's size, I420, and the panned pictures.
std::vector<std::vector<uint8_t>> PannedPictures() {
  std::vector<std::vector<uint8_t>> out;
  const std::string line = std::string("filesrc location=\"") + CAMERA_BENCH_PICTURE +
                           "\" ! jpegdec ! videoconvert ! videoscale ! video/x-raw,format=I420,"
                           "width=1280,height=720 ! appsink name=out";
  GstElement* p = gst_parse_launch(line.c_str(), nullptr);
  if (p == nullptr) return out;
  GstElement* sink = gst_bin_get_by_name(GST_BIN(p), "out");
  gst_element_set_state(p, GST_STATE_PLAYING);
  GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 30 * GST_SECOND);
  std::vector<uint8_t> still;
  if (sample != nullptr) {
    GstMapInfo map;
    GstBuffer* b = gst_sample_get_buffer(sample);
    if (gst_buffer_map(b, &map, GST_MAP_READ)) {
      still.assign(map.data, map.data + map.size);
      gst_buffer_unmap(b, &map);
    }
    gst_sample_unref(sample);
  }
  gst_element_set_state(p, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(p);
  if (still.size() != static_cast<size_t>(kWidth * kHeight * 3 / 2)) return out;
  auto shiftPlane = [](const uint8_t* src, uint8_t* dst, int w, int h, int dx) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) dst[y * w + x] = src[y * w + std::clamp(x - dx, 0, w - 1)];
    }
  };
  for (int i = 0; i < 4 * kPan; ++i) {
    const int phase = i % (2 * kPan);
    const int dx = phase < kPan ? phase : 2 * kPan - phase;
    std::vector<uint8_t> f(still.size());
    const size_t y = static_cast<size_t>(kWidth) * kHeight;
    shiftPlane(still.data(), f.data(), kWidth, kHeight, dx - kPan / 2);
    shiftPlane(still.data() + y, f.data() + y, kWidth / 2, kHeight / 2, (dx - kPan / 2) / 2);
    shiftPlane(still.data() + y * 5 / 4, f.data() + y * 5 / 4, kWidth / 2, kHeight / 2,
               (dx - kPan / 2) / 2);
    out.push_back(std::move(f));
  }
  return out;
}

// Where each frame was seen first (the camera's side) and last (the
// encoder's output), by its time stamp.
struct Delays {
  std::mutex mu;
  std::map<GstClockTime, gint64> in;
  std::vector<double> ms;
};

GstPadProbeReturn AtCamera(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* d = static_cast<Delays*>(data);
  std::lock_guard<std::mutex> lock(d->mu);
  d->in[GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info))] = g_get_monotonic_time();
  return GST_PAD_PROBE_OK;
}

GstPadProbeReturn AtEncoder(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* d = static_cast<Delays*>(data);
  std::lock_guard<std::mutex> lock(d->mu);
  auto it = d->in.find(GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info)));
  if (it == d->in.end()) return GST_PAD_PROBE_OK;
  d->ms.push_back((g_get_monotonic_time() - it->second) / 1000.0);
  d->in.erase(it);
  return GST_PAD_PROBE_OK;
}

// One run's figures.
struct PathRun {
  double cpuMsPerFrame = -1;
  double delayMs = -1;
};

// The track bin's video path from its caps filter on, with a live camera
// that hands the panned pictures at 15 fps, through processor when it is
// given. False when no pipeline could be made.
bool RunPath(const std::vector<std::vector<uint8_t>>& pictures,
             std::shared_ptr<effects::Processor> processor, PathRun* result) {
  const std::string line =
      "appsrc name=camera is-live=true format=time ! capsfilter name=caps "
      "caps=video/x-raw,format=I420,width=1280,height=720,framerate=15/1 ! tee ! queue ! valve ! "
      "vp8enc name=enc deadline=1 cpu-used=8 end-usage=cbr target-bitrate=1000000 "
      "keyframe-max-dist=60 error-resilient=1 ! rtpvp8pay pt=100 mtu=1200 name=pay ! "
      "fakesink sync=false";
  GstElement* pipeline = gst_parse_launch(line.c_str(), nullptr);
  if (pipeline == nullptr) return false;
  GstElement* camera = gst_bin_get_by_name(GST_BIN(pipeline), "camera");
  GstElement* caps = gst_bin_get_by_name(GST_BIN(pipeline), "caps");
  GstElement* enc = gst_bin_get_by_name(GST_BIN(pipeline), "enc");
  GstCaps* raw = gst_caps_from_string("video/x-raw,format=I420,width=1280,height=720,framerate=15/1");
  g_object_set(camera, "caps", raw, nullptr);
  gst_caps_unref(raw);
  if (processor != nullptr) gst::ApplyEffectsAfter(caps, std::move(processor));
  Delays delays;
  GstPad* in = gst_element_get_static_pad(camera, "src");
  GstPad* out = gst_element_get_static_pad(enc, "src");
  gst_pad_add_probe(in, GST_PAD_PROBE_TYPE_BUFFER, &AtCamera, &delays, nullptr);
  gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, &AtEncoder, &delays, nullptr);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  double start = 0;
  const gint64 t0 = g_get_monotonic_time();
  for (int i = 0; i < kWarmFrames + kFrames; ++i) {
    if (i == kWarmFrames) {
      start = CpuSeconds();
      std::lock_guard<std::mutex> lock(delays.mu);
      delays.ms.clear();
    }
    // At the camera's pace.
    const gint64 due = t0 + static_cast<gint64>(i) * 1000000 / kFps;
    const gint64 now = g_get_monotonic_time();
    if (due > now) g_usleep(static_cast<gulong>(due - now));
    const std::vector<uint8_t>& p = pictures[static_cast<size_t>(i) % pictures.size()];
    GstBuffer* b = gst_buffer_new_allocate(nullptr, p.size(), nullptr);
    gst_buffer_fill(b, 0, p.data(), p.size());
    GST_BUFFER_PTS(b) = gst_util_uint64_scale(static_cast<guint64>(i), GST_SECOND, kFps);
    GST_BUFFER_DURATION(b) = GST_SECOND / kFps;
    gst_app_src_push_buffer(GST_APP_SRC(camera), b);
  }
  gst_app_src_end_of_stream(GST_APP_SRC(camera));
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* end = gst_bus_timed_pop_filtered(
      bus, 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const double cpu = CpuSeconds() - start;
  if (end != nullptr) gst_message_unref(end);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(in);
  gst_object_unref(out);
  gst_object_unref(camera);
  gst_object_unref(caps);
  gst_object_unref(enc);
  gst_object_unref(pipeline);
  result->cpuMsPerFrame = cpu * 1000.0 / kFrames;
  std::vector<double> ms = delays.ms;
  std::sort(ms.begin(), ms.end());
  result->delayMs = ms.empty() ? -1 : ms[ms.size() / 2];
  return true;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The path with blur and without, in turns: every round runs both on the
// same frames, which goes first alternating, each blurred run with a fresh
// processor (its masks start afresh), so both sides of a round's ratio ran
// under the same load. x_plain is the median of the rounds' ratios.
void BM_CameraPathBlur(benchmark::State& state) {
  gst_init(nullptr, nullptr);
  // One core: the effects' cost is what the camera path adds there. The
  // threads the pipelines, the encoder and the segmentation start later
  // inherit it.
  cpu_set_t before;
  sched_getaffinity(0, sizeof(before), &before);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof(one), &one);
  const std::vector<std::vector<uint8_t>> pictures = PannedPictures();
  if (pictures.empty()) {
    state.SkipWithError("no camera picture");
    sched_setaffinity(0, sizeof(before), &before);
    return;
  }
  VideoEffects blur;
  blur.background = VideoEffects::kBlur;
  for (auto _ : state) {
    std::vector<double> ratios, blurCpu, plainCpu, blurDelay, plainDelay;
    bool failed = false;
    for (int round = 0; round < kRounds && !failed; ++round) {
      PathRun with;
      PathRun without;
      for (int turn = 0; turn < 2 && !failed; ++turn) {
        const bool blurred = (round + turn) % 2 == 1;
        std::shared_ptr<effects::Processor> processor;
        if (blurred) {
          processor = std::make_shared<effects::Processor>();
          if (processor->Configure(blur) != 0) {
            state.SkipWithError("the effects' library does not load");
            failed = true;
            break;
          }
        }
        if (!RunPath(pictures, processor, blurred ? &with : &without)) {
          state.SkipWithError("no pipeline");
          failed = true;
        }
      }
      if (failed) break;
      if (without.cpuMsPerFrame > 0) ratios.push_back(with.cpuMsPerFrame / without.cpuMsPerFrame);
      blurCpu.push_back(with.cpuMsPerFrame);
      plainCpu.push_back(without.cpuMsPerFrame);
      blurDelay.push_back(with.delayMs);
      plainDelay.push_back(without.delayMs);
    }
    if (failed) break;
    state.counters["x_plain"] = Median(ratios);
    state.counters["cpu_ms_per_frame"] = Median(blurCpu);
    state.counters["plain_cpu_ms_per_frame"] = Median(plainCpu);
    state.counters["delay_ms"] = Median(blurDelay);
    state.counters["plain_delay_ms"] = Median(plainDelay);
  }
  sched_setaffinity(0, sizeof(before), &before);
}

}  // namespace

BENCHMARK(BM_CameraPathBlur)->Iterations(1)->Unit(benchmark::kMillisecond);
