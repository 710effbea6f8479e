// Segmentation speed on one thread, against OpenCV's box filter of the same
// data in the same program: a 31 × 31 blur of the 1280 × 720 frame is the
// floor of a frame, a blur of the same plane and radius that of BoxBlur.
#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <chrono>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "bench_ratio.h"
#include "loris/image.h"
#include "loris/personseg.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr int kW = 1280, kH = 720;

// The portrait at camera size, in B, G, R.
const Bytes& Frame() {
  static const Bytes frame = [] {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(LORIS_BENCH_PICTURE, &w, &h, &n, 3);
    // Without the picture the frame stays grey.
    if (!px) return Bytes(kW * kH * 3, 128);
    Bytes rgb(px, px + static_cast<size_t>(w) * h * 3);
    stbi_image_free(px);
    for (size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
    Bytes out(kW * kH * 3);
    loris::ResizeByte(rgb.data(), out.data(), w, h, w * 3, kW, kH, kW * 3, 3, 0);
    return out;
  }();
  return frame;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// OpenCV's box filter of an image, kept for the floors.
struct CvBlur {
  cv::Mat in, out;
  cv::Size size;
  CvBlur(const Bytes& data, int w, int h, int type, int r)
      : in(h, w, type, const_cast<unsigned char*>(data.data())),
        out(h, w, type),
        size(2 * r + 1, 2 * r + 1) {}
  void Run() {
    cv::blur(in, out, size, cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    benchmark::DoNotOptimize(out.data);
  }
};

void BM_FrameBlurFloor(benchmark::State& state) {
  CvBlur floor(Frame(), kW, kH, CV_8UC3, 15);
  for (auto _ : state) floor.Run();
}

// mode 1 frames; moving alternates two brightnesses, so every frame counts
// as motion near the silhouette and runs the model. The floor runs in turn
// with every frame, so both see the same machine; x_floor is their ratio.
void Segment(benchmark::State& state, bool moving) {
  loris::PersonSeg seg(LORIS_BENCH_MODEL, 0);
  if (!seg.ok()) {
    state.SkipWithError(seg.error().c_str());
    return;
  }
  Bytes frames[2] = {Frame(), Frame()};
  for (unsigned char& v : frames[1]) v = static_cast<unsigned char>(v / 2);
  Bytes mask(kW * kH), out(kW * kH * 3);
  // Past the three forced first frames.
  for (int i = 0; i < 3; ++i) seg.predict_rgb(frames[0].data(), kW, kH, mask.data(), 1, out.data());
  CvBlur floor(Frame(), kW, kH, CV_8UC3, 15);
  size_t n = 0;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const Bytes& f = frames[moving ? n++ % 2 : 0];
    const Clock::time_point t0 = Clock::now();
    seg.predict_rgb(f.data(), kW, kH, mask.data(), 1, out.data());
    benchmark::DoNotOptimize(out.data());
    const Clock::time_point t1 = Clock::now();
    floor.Run();
    const Clock::time_point t2 = Clock::now();
    ours += Seconds(t0, t1);
    theirs += Seconds(t1, t2);
    state.SetIterationTime(Seconds(t0, t1));
  }
  state.counters["x_floor"] = theirs > 0 ? ours / theirs : 0;
}

void BM_SegmentMoving(benchmark::State& state) { Segment(state, true); }
void BM_SegmentStill(benchmark::State& state) { Segment(state, false); }

const Bytes& Plane() {
  static const Bytes plane = [] {
    Bytes p(1920 * 1080);
    for (size_t i = 0; i < p.size(); ++i)
      p[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
    return p;
  }();
  return plane;
}

void BM_PlaneBlurFloor(benchmark::State& state) {
  CvBlur floor(Plane(), 1920, 1080, CV_8UC1, static_cast<int>(state.range(0)));
  for (auto _ : state) floor.Run();
}

// In turn with OpenCV's blur of the same plane and radius: x_cv.
void PlaneBlur(benchmark::State& state,
               uint8_t (*blur)(const unsigned char*, unsigned char*, int, int, int, int)) {
  const int r = static_cast<int>(state.range(0));
  Bytes out(Plane().size());
  CvBlur floor(Plane(), 1920, 1080, CV_8UC1, r);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    blur(Plane().data(), out.data(), 1920, 1080, 1920, r);
    benchmark::DoNotOptimize(out.data());
    const Clock::time_point t1 = Clock::now();
    floor.Run();
    const Clock::time_point t2 = Clock::now();
    ours += Seconds(t0, t1);
    theirs += Seconds(t1, t2);
    state.SetIterationTime(Seconds(t0, t1));
  }
  state.counters["x_cv"] = theirs > 0 ? ours / theirs : 0;
}

void BM_BoxBlurVector(benchmark::State& state) { PlaneBlur(state, loris::IM_BoxBlur_SSE); }
void BM_BoxBlurPlain(benchmark::State& state) { PlaneBlur(state, loris::IM_BoxBlur_C); }

BENCHMARK(BM_FrameBlurFloor)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SegmentMoving)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SegmentStill)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_PlaneBlurFloor)
    ->Arg(1)
    ->Arg(5)
    ->Arg(15)
    ->Arg(50)
    ->ArgName("radius")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(BM_BoxBlurVector)
    ->Arg(1)
    ->Arg(5)
    ->Arg(15)
    ->Arg(50)
    ->ArgName("radius")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(BM_BoxBlurPlain)
    ->Arg(1)
    ->Arg(5)
    ->Arg(15)
    ->Arg(50)
    ->ArgName("radius")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, [] {
    // The thread count is the host's to set: one, as a camera stream gets.
    cv::setNumThreads(1);
    return 0;
  });
}
