#include "loris/personseg.h"

#include <emmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "loris/image.h"
#include "segmodel.h"

namespace loris {

namespace {

// The pre-processing the model was trained with, per channel in B, G, R.
constexpr float kMeans[3] = {103.94f, 116.78f, 123.68f};
constexpr float kNormals[3] = {0.017f, 0.017f, 0.017f};

// Frames are refused beyond this many pixels.
constexpr int64_t kMaxFramePixels = int64_t{1} << 26;
constexpr int kBlurRadius = 15;
constexpr int kMovedDifference = 24;
constexpr int kMovingCount = 150;
constexpr int kFastCount = 250;
constexpr int kForcedCount = 1000;
constexpr int kPeriod = 20;
constexpr int kCounterWrap = 29999;
constexpr int kCounterRestart = 100;
constexpr int kMinRun = 9;
constexpr int kRamp[4] = {12, 36, 60, 84};

bool FrameFits(const void* a, const void* b, int w, int h) {
  return a && b && w > 0 && h > 0 && static_cast<int64_t>(w) * h <= kMaxFramePixels;
}

size_t Pixels(int w, int h) { return static_cast<size_t>(w) * static_cast<size_t>(h); }

bool ReadModelFile(const char* path, std::vector<uint8_t>* bytes, std::string* error) {
  if (!path) {
    *error = "no model path";
    return false;
  }
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    *error = std::string("cannot open the model file ") + path;
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size <= 0 || static_cast<uint64_t>(size) > kMaxModelBytes) {
    *error = "the model file is empty or larger than 64 MiB";
    return false;
  }
  bytes->resize(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes->data()), size);
  if (in.gcount() != size) {
    *error = "the model file could not be read whole";
    return false;
  }
  return true;
}

// The first byte at or after from (below end) that is non-zero, or end;
// eight bytes a look.
int FirstSet(const unsigned char* m, int from, int end) {
  int x = from;
  for (; x + 8 <= end; x += 8) {
    uint64_t v;
    std::memcpy(&v, m + x, 8);
    if (v != 0) return x + __builtin_ctzll(v) / 8;
  }
  while (x < end && m[x] == 0) ++x;
  return x;
}

// The first zero byte at or after from (below end), or end. The borrow of
// the bit trick may flag bytes after a zero byte (little-endian), never one
// before the first.
int FirstClear(const unsigned char* m, int from, int end) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  int x = from;
  for (; x + 8 <= end; x += 8) {
    uint64_t v;
    std::memcpy(&v, m + x, 8);
    const uint64_t zeros = (v - kOnes) & ~v & kHighs;
    if (zeros != 0) return x + __builtin_ctzll(zeros) / 8;
  }
  while (x < end && m[x] != 0) ++x;
  return x;
}

// Frame over background into out, row by row: runs of kMinRun or more mask
// bytes are the person, ramped over four pixels at each end. Each output
// byte is written once; background may be out itself (then its bytes stay
// where no person is).
void bitwisemask(const unsigned char* frame, const unsigned char* background, unsigned char* out,
                 const unsigned char* mask, int w, int h) {
  const bool inPlace = background == out;
  for (int y = h - 1; y >= 0; --y) {
    const size_t row = static_cast<size_t>(y) * w;
    const unsigned char* f = frame + row * 3;
    const unsigned char* b = background + row * 3;
    unsigned char* o = out + row * 3;
    const unsigned char* m = mask + row;
    auto copy = [o](const unsigned char* src, int from, int to) {
      if (to > from) std::memcpy(o + from * 3, src + from * 3, static_cast<size_t>(to - from) * 3);
    };
    auto copyBackground = [&](int from, int to) {
      if (!inPlace) copy(b, from, to);
    };
    auto blend = [&](int x, int k) {
      for (int c = 0; c < 3; ++c) {
        const int i = x * 3 + c;
        o[i] = static_cast<unsigned char>((f[i] * k + b[i] * (128 - k)) >> 7);
      }
    };
    int done = 0;  // pixels before this one are written
    int pos = 0;
    while (pos < w) {
      const int s = FirstSet(m, pos, w);
      if (s >= w) break;
      int e = FirstClear(m, s, w);
      if (e - s >= kMinRun) {
        if (e == w) e = w - 1;
        if (e - s >= kMinRun) {
          copyBackground(done, s);
          for (int k = 0; k < 4; ++k) {
            blend(s + k, kRamp[k]);
            blend(e - k, kRamp[k]);
          }
          copy(f, s + 4, e - 3);
          done = e + 1;
        }
      }
      pos = e + 1;
    }
    copyBackground(done, w);
  }
}

// mask = 128 where src is above 64, else 0, as OpenCV's threshold gives it.
void Threshold(const unsigned char* src, unsigned char* mask, size_t n) {
  const cv::Mat in(1, static_cast<int>(n), CV_8UC1, const_cast<unsigned char*>(src));
  cv::Mat to(1, static_cast<int>(n), CV_8UC1, mask);
  cv::threshold(in, to, 64, 128, cv::THRESH_BINARY);
}

// smoothed = (smoothed + fresh) / 2 truncated: the rounded-up average of the
// vector unit, less one where the sum is odd.
void AverageDown(unsigned char* smoothed, const unsigned char* fresh, size_t n) {
  size_t i = 0;
  const __m128i one = _mm_set1_epi8(1);
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(smoothed + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fresh + i));
    const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), one);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(smoothed + i),
                     _mm_sub_epi8(_mm_avg_epu8(a, b), odd));
  }
  for (; i < n; ++i) smoothed[i] = static_cast<unsigned char>((smoothed[i] + fresh[i]) >> 1);
}

}  // namespace

PersonSeg::Created PersonSeg::create(const std::string& model_path) {
  Created c;
  auto seg = std::make_unique<PersonSeg>(model_path.c_str(), 0);
  if (seg->ok())
    c.seg = std::move(seg);
  else
    c.error = seg->error();
  return c;
}

PersonSeg::PersonSeg(const char* model_path, int /*unused*/) {
  std::vector<uint8_t> bytes;
  if (ReadModelFile(model_path, &bytes, &error_))
    model_ = OpenObfuscatedModel(std::move(bytes), &error_);
  Init();
}

std::unique_ptr<PersonSeg> PersonSegWithModel(std::unique_ptr<SegModel> model) {
  std::unique_ptr<PersonSeg> seg(new PersonSeg());
  if (model && (model->width() < 1 || model->height() < 1 ||
                static_cast<int64_t>(model->width()) * model->height() > kMaxModelPixels ||
                (model->channels() != 3 && model->channels() != 4))) {
    seg->error_ = "the model input is not 3 or 4 channels of a usable size";
  } else if (!model) {
    seg->error_ = "no model";
  } else {
    seg->model_ = std::move(model);
  }
  seg->Init();
  return seg;
}

PersonSeg::~PersonSeg() = default;

void PersonSeg::Init() {
  if (!model_) return;
  W_ = model_->width();
  H_ = model_->height();
  C_ = static_cast<uint32_t>(model_->channels());
  const size_t n = Pixels(W_, H_);
  scaled_.assign(n * 3, 128);
  if (C_ == 4) four_.assign(n * 4, 0);
  small_mask_.assign(n, 0);
  frame_mask_.assign(n * 4, 0);
  small_blur_.assign(n * 3, 0);
  reference_.assign(n * 3, 0);
  motion_.assign(n, 0);
  prior_.assign(n, 0);
  edge_.assign(n, 255);
}

bool PersonSeg::RunModel(const unsigned char* scaled, bool with_prior, std::vector<float>* planes) {
  auto input = Tensil::Tensor::create({1, H_, W_, static_cast<int>(C_)}, Tensil::kFloat32, nullptr,
                                      Tensil::kNHWC);
  if (!input) return false;
  const size_t n = Pixels(W_, H_);
  const unsigned char* pixels = scaled;
  Tensil::CV::ImageFormat format = Tensil::CV::BGR;
  if (C_ == 4) {
    for (size_t i = 0; i < n; ++i) {
      four_[i * 4 + 0] = scaled[i * 3 + 2];
      four_[i * 4 + 1] = scaled[i * 3 + 1];
      four_[i * 4 + 2] = scaled[i * 3 + 0];
      four_[i * 4 + 3] = 0;
    }
    pixels = four_.data();
    format = Tensil::CV::BGRA;
  }
  auto process = Tensil::CV::ImageProcess::create(format, format, kMeans, 3, kNormals, 3);
  if (!process || process->convert(pixels, W_, H_, 0, input.get()) != Tensil::kNoError)
    return false;
  if (C_ == 4 && with_prior) {
    float* v = input->host();
    for (size_t i = 0; i < n; ++i) v[i * 4 + 3] = prior_[i] > 64 ? 1.0f : 0.0f;
  }
  return model_->Run(*input, planes) && planes->size() == 2 * n;
}

void PersonSeg::SmallMask(const float* planes, int scale, unsigned char* dst) const {
  const size_t n = Pixels(W_, H_);
  for (size_t i = 0; i < n; ++i) {
    float a = planes[i];
    float b = planes[n + i];
    // A value that is not a number counts as 0; infinities as the largest
    // finite values, which the softmax below takes without a NaN.
    a = std::isnan(a) ? 0.0f : std::clamp(a, -FLT_MAX, FLT_MAX);
    b = std::isnan(b) ? 0.0f : std::clamp(b, -FLT_MAX, FLT_MAX);
    const float m = std::max(a, b);
    const float eb = std::exp(b - m);
    const float ea = std::exp(a - m);
    float p = eb / (eb + ea);
    if (!(p >= 0.0f)) p = 0.0f;
    p = std::min(p, 1.0f);
    dst[i] = static_cast<unsigned char>(static_cast<int>(p * static_cast<float>(scale)));
  }
}

void PersonSeg::process_mask(const float* planes) {
  if (!ok() || !planes) return;
  SmallMask(planes, 128, small_mask_.data());
}

void PersonSeg::UpdateEdges() {
  std::fill(edge_.begin(), edge_.end(), 0);
  if (W_ < 9) return;
  auto level = [](unsigned char v) { return v <= 63 ? 0 : v; };
  for (int y = 1; y <= H_ - 2; ++y) {
    const unsigned char* m = small_mask_.data() + static_cast<size_t>(y) * W_;
    unsigned char* e = edge_.data() + static_cast<size_t>(y) * W_;
    for (int x = 4; x <= W_ - 5; ++x)
      if (level(m[x]) != level(m[x + 1])) std::fill(e + x - 2, e + x + 2, 255);
  }
}

int PersonSeg::set_background(const char* path) {
  if (!path) return -1;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return -1;
  const std::streamoff size = in.tellg();
  // A compressed picture of the largest accepted size is far smaller.
  constexpr std::streamoff kMaxPictureFile = std::streamoff{512} << 20;
  if (size <= 0 || size > kMaxPictureFile) return -1;
  std::vector<unsigned char> bytes;
  Picture pic;
  try {
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    if (in.gcount() != size || !DecodePicture(bytes.data(), bytes.size(), &pic)) return -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // B, G, R order, each row mirrored left to right.
  const size_t w = static_cast<size_t>(pic.width);
  for (size_t y = 0; y < static_cast<size_t>(pic.height); ++y) {
    unsigned char* row = pic.rgb.data() + y * w * 3;
    for (size_t x = 0; x < w; ++x) std::swap(row[x * 3], row[x * 3 + 2]);
    for (size_t x = 0; x < w / 2; ++x)
      std::swap_ranges(row + x * 3, row + x * 3 + 3, row + (w - 1 - x) * 3);
  }
  background_ = std::move(pic.rgb);
  pic_w_ = pic.width;
  pic_h_ = pic.height;
  background_set_ = 1;
  return 0;
}

int PersonSeg::predict_rgb(const unsigned char* frame, int w, int h, unsigned char* mask, int mode,
                           unsigned char* out) {
  if (!FrameFits(frame, out, w, h) || !mask) return 1;
  const size_t pixels = Pixels(w, h);
  if (!ok()) {
    std::memcpy(out, frame, pixels * 3);
    return 2;
  }
  // A new geometry starts the masks afresh: the old ones belong to
  // another frame size.
  const bool resized = w != last_w_ || h != last_h_;
  const bool blurred = mode == 1 || (mode == 2 && !background_set_);
  // The blur is scaled straight into out and the person laid over it,
  // unless out shares bytes with the frame.
  const uintptr_t frameAt = reinterpret_cast<uintptr_t>(frame);
  const uintptr_t outAt = reinterpret_cast<uintptr_t>(out);
  const bool shared = outAt < frameAt + pixels * 3 && frameAt < outAt + pixels * 3;
  try {
    if (mode == 2 && background_set_ && (pic_w_ != w || pic_h_ != h)) {
      std::vector<unsigned char> scaled(pixels * 3, 0);
      ResizeByte(background_.data(), scaled.data(), pic_w_, pic_h_, pic_w_ * 3, w, h, w * 3, 3, 0);
      background_ = std::move(scaled);
      pic_w_ = w;
      pic_h_ = h;
    }
    if (blurred && shared) large_blur_.resize(pixels * 3);
    if (resized) {
      frame_mask_.assign(pixels, 0);
      smoothed_.assign(pixels, 0);
    }
  } catch (const std::bad_alloc&) {
    return 1;
  }
  last_w_ = w;
  last_h_ = h;

  const size_t n = Pixels(W_, H_);
  ResizeByte(frame, scaled_.data(), w, h, w * 3, W_, H_, W_ * 3, 3, 0);

  for (size_t i = 0; i < n; ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c)
      d = std::max(d, std::abs(scaled_[i * 3 + c] - reference_[i * 3 + c]));
    motion_[i] = d > kMovedDifference ? 255 : 0;
  }
  int count = 0;
  if (n >= 3) {
    for (size_t i = 1; i + 1 < n; ++i) {
      if (!motion_[i]) continue;
      if (!motion_[i - 1] && !motion_[i + 1])
        motion_[i] = 0;
      else if (edge_[i] == 255)
        ++count;
    }
  }
  bool changed = false;
  if (count > kMovingCount) {
    reference_ = scaled_;
    changed = true;
  }
  bool infer = changed || counter_ % kPeriod == 0;
  if (counter_ <= 2 || resized) {
    count = kForcedCount;
    infer = true;
  }
  if (infer && RunModel(scaled_.data(), false, &planes_)) {
    SmallMask(planes_.data(), 128, small_mask_.data());
    UpdateEdges();
    ResizeByte(small_mask_.data(), frame_mask_.data(), W_, H_, W_, w, h, w, 1, 0);
    if (count < kFastCount) {
      AverageDown(smoothed_.data(), frame_mask_.data(), pixels);
      Threshold(smoothed_.data(), mask, pixels);
    } else {
      Threshold(frame_mask_.data(), mask, pixels);
      std::memcpy(smoothed_.data(), frame_mask_.data(), pixels);
    }
  }

  if (blurred) {
    BoxBlur(scaled_.data(), small_blur_.data(), W_, H_, 3, kBlurRadius);
    unsigned char* background = shared ? large_blur_.data() : out;
    ResizeByte(small_blur_.data(), background, W_, H_, W_ * 3, w, h, w * 3, 3, 0);
    bitwisemask(frame, background, out, mask, w, h);
  } else if (mode == 2) {
    bitwisemask(frame, background_.data(), out, mask, w, h);
  }

  counter_ = counter_ > kCounterWrap ? kCounterRestart : counter_ + 1;
  return 0;
}

void PersonSeg::predict_pic(const unsigned char* image, int w, int h, unsigned char* mask) {
  if (!FrameFits(image, mask, w, h)) return;
  const size_t pixels = Pixels(w, h);
  if (!ok()) {
    std::memset(mask, 0, pixels);
    return;
  }
  if (log_) {
    char line[64];
    std::snprintf(line, sizeof line, "process width:%d, height:%d\n", W_, H_);
    log_(line);
  }
  const size_t n = Pixels(W_, H_);
  std::vector<unsigned char> scaled(n * 3);
  std::vector<unsigned char> small(n);
  std::vector<float> planes;
  ResizeByte(image, scaled.data(), w, h, w * 3, W_, H_, W_ * 3, 3, 0);
  if (!RunModel(scaled.data(), true, &planes)) {
    std::memset(mask, 0, pixels);
    return;
  }
  SmallMask(planes.data(), 255, small.data());
  ResizeByte(small.data(), mask, W_, H_, W_, w, h, w, 1, 0);
}

}  // namespace loris
