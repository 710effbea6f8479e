// The screen path's CPU per frame: ximagesrc (1280x800 at 15 fps) through
// the backend's VP8 track and webrtcbin to a loopback peer of the same
// backend (which decodes, so the receiving side's work is in the count too),
// against the same source and encoder settings into fakesink in this
// program. x_fakesink is the first's CPU per frame over the second's. Needs
// an X display (`make bench` runs it on a private Xvfb); without one both are
// skipped.
#define GST_USE_UNSTABLE_API 1
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <time.h>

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

constexpr int kFrames = 90;
// Limits each Wait, so a connection that never comes up cannot hang the run.
constexpr auto kBound = std::chrono::seconds(60);

// Process CPU time adds up all threads, so the pipelines' own threads count and time spent asleep
// until the next frame does not.
double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// One end of the loopback call. Callbacks record what happened under mu and wake cv, and the
// benchmark's thread waits on those records. other and pc are borrowed pointers that must be set
// before any candidate can arrive.
struct Side final : RTCMediaCallback, VideoRenderer {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> descriptions;
  std::vector<VideoTrackHandle> tracks;
  int renegotiations = 0;
  int frames = 0;
  bool ready = false;
  std::vector<std::pair<std::string, int>> queued;
  Side* other = nullptr;
  PeerConnectionInterface* pc = nullptr;

  // p runs with mu held, so it may read the fields directly but must not call Note or Wait, which
  // would lock mu again. Returns p's last answer: false means kBound passed.
  template <typename P>
  bool Wait(P p) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, kBound, p);
  }
  void Note(const std::function<void()>& f) {
    {
      std::lock_guard<std::mutex> lock(mu);
      f();
    }
    cv.notify_all();
  }
  void OnGetLocalDescriptionSuccess(const std::string& sdp, const std::string&) override {
    Note([&] { descriptions.push_back(sdp); });
  }
  void OnRenegotiationNeeded(int) override { Note([&] { ++renegotiations; }); }
  void OnAddRemoteVideoTrack(const VideoTrackHandle& t, const std::string&) override {
    Note([&] { tracks.push_back(t); });
  }
  // Candidates found before the other end has its remote description are kept for Flush; later
  // ones go straight across. AddIceCandidate is called after Note returns, so mu is not held
  // during a call into the other connection.
  void OnIceCandidate(const std::string& c, const std::string& mid, int index) override {
    bool now = false;
    Note([&] {
      now = ready;
      if (!now) queued.emplace_back(c, index);
    });
    if (now) other->pc->AddIceCandidate(c, mid, index);
  }
  // Setting ready and taking the queue under one lock means each candidate goes either through the
  // queue or directly, never both and never neither. The queue holds no mid, so these are sent
  // with an empty one and their index.
  void Flush() {
    std::vector<std::pair<std::string, int>> q;
    Note([&] {
      ready = true;
      q.swap(queued);
    });
    for (auto& c : q) other->pc->AddIceCandidate(c.first, "", c.second);
  }
  void OnFrame(std::unique_ptr<VideoFrame>&) override { Note([&] { ++frames; }); }
};

void BM_ScreenThroughWebrtcbin(benchmark::State& state) {
  if (getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs an X display");
    return;
  }
  // Must precede Create, since the setting names the backend that Create uses.
  setenv(kBackendSetting, gst::kGstBackendName, 1);
  setenv(gst::kLocalAddressesSetting, "127.0.0.1", 1);
  gst::InstallGstBackend();
  auto created = PeerConnectionFactoryInterface::Create();
  if (created->factory == nullptr) {
    state.SkipWithError("no webrtcbin backend");
    return;
  }
  for (auto _ : state) {
    // Declared before the connections, so on every way out the connections, which were given
    // pointers to them, are destroyed first.
    Side a;
    Side b;
    a.other = &b;
    b.other = &a;
    auto pcA = created->factory->CreatePeerConnection({}, &a, 0);
    auto pcB = created->factory->CreatePeerConnection({}, &b, 0);
    a.pc = pcA.get();
    b.pc = pcB.get();
    auto stream = pcA->CreateLocalMediaStream("bench");
    auto screen = pcA->CreateScreenTrack("screen_bench", 15, 1);
    if (screen == nullptr) {
      state.SkipWithError("no screen track");
      return;
    }
    pcA->AddVideoTrack(stream, screen);
    pcA->AddStream(stream);
    a.Wait([&] { return a.renegotiations > 0; });
    pcA->CreateOffer(OfferAnswerOptions());
    a.Wait([&] { return !a.descriptions.empty(); });
    const std::string offer = a.descriptions.front();
    pcA->SetLocalDescription(offer, 0, [](bool) {});
    pcB->SetRemoteDescription(offer, false);
    // Only now has pcB been given the offer, so a's candidates may go over; b's wait likewise
    // until pcA has the answer.
    a.Flush();
    pcB->CreateAnswer(OfferAnswerOptions());
    b.Wait([&] { return !b.descriptions.empty(); });
    const std::string answer = b.descriptions.front();
    pcB->SetLocalDescription(answer, 0, [](bool) {});
    pcA->SetRemoteDescription(answer, true);
    b.Flush();
    if (!b.Wait([&] { return !b.tracks.empty(); })) {
      state.SkipWithError("no remote track");
      return;
    }
    pcB->AddVideoSink(
        b.tracks.front(), [](VideoRenderer* r, std::unique_ptr<VideoFrame> f) { r->OnFrame(f); },
        &b);
    // Five frames pass before the clock starts, leaving connection set-up and the first decoding
    // out of the figure.
    b.Wait([&] { return b.frames >= 5; });
    const int first = b.frames;
    const double start = CpuSeconds();
    b.Wait([&] { return b.frames >= first + kFrames; });
    const double cpu = CpuSeconds() - start;
    state.counters["cpu_ms_per_frame"] = cpu * 1000.0 / (b.frames - first);
    pcA.reset();
    pcB.reset();
  }
  unsetenv(kBackendSetting);
}

void BM_ScreenToFakesink(benchmark::State& state) {
  if (getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs an X display");
    return;
  }
  gst_init(nullptr, nullptr);
  for (auto _ : state) {
    // num-buffers ends the stream by itself after 95 source buffers, which brings the EOS waited
    // for below.
    const std::string line =
        "ximagesrc use-damage=false show-pointer=true num-buffers=" + std::to_string(kFrames + 5) +
        " ! videoconvert ! videoscale ! videorate ! video/x-raw,format=I420,framerate=15/1 ! "
        "tee ! queue ! valve ! vp8enc deadline=1 cpu-used=8 end-usage=cbr "
        "target-bitrate=1000000 keyframe-max-dist=60 error-resilient=1 ! rtpvp8pay pt=100 "
        "mtu=1200 ! fakesink sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(line.c_str(), &error);
    if (pipeline == nullptr) {
      state.SkipWithError(error != nullptr ? error->message : "no pipeline");
      if (error != nullptr) g_error_free(error);
      return;
    }
    // Here start-up falls inside the measured window, and the division below is by all 95 frames.
    const double start = CpuSeconds();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* end = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS |
                                                                             GST_MESSAGE_ERROR));
    const double cpu = CpuSeconds() - start;
    if (end != nullptr) gst_message_unref(end);
    gst_object_unref(bus);
    // GStreamer requires the NULL state before the last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    state.counters["cpu_ms_per_frame"] = cpu * 1000.0 / (kFrames + 5);
  }
}

}  // namespace

BENCHMARK(BM_ScreenToFakesink)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenThroughWebrtcbin)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

#include "bench_ratio.h"

int main(int argc, char** argv) {
  // The first benchmark's cpu_ms_per_frame is divided by the second's, so these names must match
  // the registered functions and the counter both set.
  bench::Ratios::Get().Add({"BM_ScreenThroughWebrtcbin", "BM_ScreenToFakesink", "x_fakesink",
                            "cpu_ms_per_frame", false});
  return bench::RunWithRatios(argc, argv);
}
