#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <opencv2/core.hpp>

#include "loris/image.h"

namespace loris {

namespace {

template <typename T>
std::unique_ptr<T[]> TryAlloc(size_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

// The exact truncated average sum / area. A single-precision reciprocal
// turns a flat 255 into 254 at radius 5; a double reciprocal rounded up
// stays exact for every area a plane can have.
double RoundedUpReciprocal(int64_t area) {
  double inv = 1.0 / static_cast<double>(area);
  while (static_cast<double>(area) * inv < 1.0) inv = std::nextafter(inv, 2.0);
  return inv;
}

inline uint8_t Average(int64_t sum, double inv) {
  const int64_t q = static_cast<int64_t>(static_cast<double>(sum) * inv);
  return static_cast<uint8_t>(std::clamp<int64_t>(q, 0, 255));
}

// Checks and work memory shared by both variants; fills the row table.
struct BlurJob {
  uint8_t result = kBlurDone;
  int r = 0;
  std::unique_ptr<int[]> cols;
  std::unique_ptr<int[]> rows;
};

BlurJob Prepare(const unsigned char* src, unsigned char* dst, int width, int height, int stride,
                int radius) {
  BlurJob job;
  if (!src || !dst) {
    job.result = kBlurNoImage;
    return job;
  }
  if (width < 1 || height < 1 || radius < 1) {
    job.result = kBlurBadSize;
    return job;
  }
  const int channels = stride / width;
  if (channels != 1) {
    // Interleaved planes go through BoxBlur; writing nothing here is the
    // answer for 3 and 4 as for any other count.
    job.result = kBlurBadChannels;
    return job;
  }
  job.r = std::min({radius, width - 1, height - 1});
  const size_t r = static_cast<size_t>(job.r);
  job.cols = TryAlloc<int>(static_cast<size_t>(width) + 2 * r);
  job.rows = TryAlloc<int>(static_cast<size_t>(height) + 2 * r);
  if (!job.cols || !job.rows) {
    job.result = kBlurNoMemory;
    return job;
  }
  for (size_t i = 0; i < static_cast<size_t>(height) + 2 * r; ++i)
    job.rows[i] = IM_GetMirrorPos(height, static_cast<int>(static_cast<int64_t>(i) - job.r));
  return job;
}

// Column sums of the window of output row y, kept at cols[r … r + width − 1].
void UpdateColumnsC(const BlurJob& job, const unsigned char* src, int width, int stride, int y) {
  int* sums = job.cols.get() + job.r;
  const int r = job.r;
  if (y == 0) {
    std::fill(sums, sums + width, 0);
    for (int k = 0; k <= 2 * r; ++k) {
      const unsigned char* row = src + static_cast<ptrdiff_t>(job.rows[k]) * stride;
      for (int x = 0; x < width; ++x) sums[x] += row[x];
    }
    return;
  }
  const unsigned char* add = src + static_cast<ptrdiff_t>(job.rows[y + 2 * r]) * stride;
  const unsigned char* sub = src + static_cast<ptrdiff_t>(job.rows[y - 1]) * stride;
  for (int x = 0; x < width; ++x) sums[x] += add[x] - sub[x];
}

// sums[x] += add[x] − sub[x], sixteen columns at a time.
void AddRowSse(int* sums, const unsigned char* add, const unsigned char* sub, int width) {
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + x));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + x));
    const __m128i d_lo = _mm_sub_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(s, zero));
    const __m128i d_hi = _mm_sub_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(s, zero));
    // Sign-extend the 16-bit differences into 32-bit lanes.
    const __m128i d[4] = {_mm_srai_epi32(_mm_unpacklo_epi16(d_lo, d_lo), 16),
                          _mm_srai_epi32(_mm_unpackhi_epi16(d_lo, d_lo), 16),
                          _mm_srai_epi32(_mm_unpacklo_epi16(d_hi, d_hi), 16),
                          _mm_srai_epi32(_mm_unpackhi_epi16(d_hi, d_hi), 16)};
    for (int k = 0; k < 4; ++k) {
      __m128i* p = reinterpret_cast<__m128i*>(sums + x + 4 * k);
      _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), d[k]));
    }
  }
  for (; x < width; ++x) sums[x] += add[x] - sub[x];
}

void UpdateColumnsSse(const BlurJob& job, const unsigned char* src, const unsigned char* zeros,
                      int width, int stride, int y) {
  int* sums = job.cols.get() + job.r;
  if (y == 0) {
    std::fill(sums, sums + width, 0);
    for (int k = 0; k <= 2 * job.r; ++k)
      AddRowSse(sums, src + static_cast<ptrdiff_t>(job.rows[k]) * stride, zeros, width);
    return;
  }
  AddRowSse(sums, src + static_cast<ptrdiff_t>(job.rows[y + 2 * job.r]) * stride,
            src + static_cast<ptrdiff_t>(job.rows[y - 1]) * stride, width);
}

void HorizontalC(const BlurJob& job, unsigned char* out, int width, double inv) {
  const int* cols = job.cols.get();
  const int span = 2 * job.r + 1;
  int64_t sum = 0;
  for (int k = 0; k < span; ++k) sum += cols[k];
  out[0] = Average(sum, inv);
  for (int x = 1; x < width; ++x) {
    sum += cols[x + span - 1] - cols[x - 1];
    out[x] = Average(sum, inv);
  }
}

// Windows up to this area also average exactly in single precision with
// a reciprocal rounded up (sums stay below 2^24 and the rounding error
// below 1 / area; checked for every sum of every such area).
constexpr int64_t kFloatExactArea = 147 * 147;

float RoundedUpReciprocalF(int64_t area) {
  float inv = 1.0f / static_cast<float>(area);
  while (static_cast<double>(inv) * static_cast<double>(area) < 1.0)
    inv = std::nextafter(inv, 2.0f);
  return inv;
}

// Four outputs at a time: differences of the entering and leaving columns,
// prefix-summed inside the register and carried from the previous group.
void HorizontalSse(const BlurJob& job, unsigned char* out, int width, double inv) {
  const int* cols = job.cols.get();
  const int span = 2 * job.r + 1;
  const int64_t area = static_cast<int64_t>(span) * span;
  const bool single = area <= kFloatExactArea;
  const __m128 vinv_f = _mm_set1_ps(single ? RoundedUpReciprocalF(area) : 0.0f);
  const __m128d vinv = _mm_set1_pd(inv);
  int sum = SumofArray_SSE(cols, span);
  out[0] = Average(sum, inv);
  __m128i carry = _mm_set1_epi32(sum);
  int x = 1;
  for (; x + 4 <= width; x += 4) {
    __m128i d =
        _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cols + x + span - 1)),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(cols + x - 1)));
    d = _mm_add_epi32(d, _mm_slli_si128(d, 4));
    d = _mm_add_epi32(d, _mm_slli_si128(d, 8));
    const __m128i s = _mm_add_epi32(d, carry);
    carry = _mm_shuffle_epi32(s, _MM_SHUFFLE(3, 3, 3, 3));
    __m128i q;
    if (single) {
      q = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(s), vinv_f));
    } else {
      const __m128i lo = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(s), vinv));
      const __m128i hi = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(s, 8)), vinv));
      q = _mm_unpacklo_epi64(lo, hi);
    }
    _mm_storesi128_4char(q, out + x);
  }
  sum = _mm_cvtsi128_si32(carry);
  for (; x < width; ++x) {
    sum += cols[x + span - 1] - cols[x - 1];
    out[x] = Average(sum, inv);
  }
}

// The window sums of the vector pass are 32-bit lanes: larger windows take
// the plain pass (same results).
constexpr int64_t kLaneWindowLimit = std::numeric_limits<int32_t>::max() / 255;

template <bool kVector>
uint8_t Blur(const unsigned char* src, unsigned char* dst, int width, int height, int stride,
             int radius) {
  BlurJob job = Prepare(src, dst, width, height, stride, radius);
  if (job.result != kBlurDone) return job.result;
  const int64_t area = static_cast<int64_t>(2 * job.r + 1) * (2 * job.r + 1);
  const double inv = RoundedUpReciprocal(area);
  const bool vector = kVector && area <= kLaneWindowLimit;
  std::unique_ptr<unsigned char[]> zeros;
  if (vector) {
    zeros = TryAlloc<unsigned char>(static_cast<size_t>(width));
    if (!zeros) return kBlurNoMemory;
    std::fill(zeros.get(), zeros.get() + width, 0);
  }
  for (int y = 0; y < height; ++y) {
    unsigned char* out = dst + static_cast<ptrdiff_t>(y) * stride;
    if (vector) {
      UpdateColumnsSse(job, src, zeros.get(), width, stride, y);
      FillLeftAndRight_Mirror_SSE(job.cols.get(), width, job.r);
      HorizontalSse(job, out, width, inv);
    } else {
      UpdateColumnsC(job, src, width, stride, y);
      FillLeftAndRight_Mirror_C(job.cols.get(), width, job.r);
      HorizontalC(job, out, width, inv);
    }
  }
  return kBlurDone;
}

}  // namespace

int IM_GetMirrorPos(int length, int pos) {
  const int64_t p = pos;
  const int64_t n = length;
  int64_t m = p < 0 ? -p : (p < n ? p : 2 * n - p - 2);
  // Beyond one length of the border a single reflection would leave the
  // range: those positions stay at the nearest end.
  if (n < 1) return 0;
  m = std::clamp<int64_t>(m, 0, n - 1);
  return static_cast<int>(m);
}

void FillLeftAndRight_Mirror_C(int* row, int width, int radius) {
  if (!row || width < 1 || radius < 1) return;
  for (int i = 0; i < radius; ++i) {
    row[i] = row[2 * radius - i];
    row[radius + width + i] = row[radius + width - 2 - i];
  }
}

void FillLeftAndRight_Mirror_SSE(int* row, int width, int radius) {
  if (!row || width < 1 || radius < 1) return;
  // A radius of the width or more reads padding it writes: the plain
  // order decides.
  if (radius >= width) {
    FillLeftAndRight_Mirror_C(row, width, radius);
    return;
  }
  // Left padding reads forward from 2r, right padding backward from
  // r + width − 2: four reversed lanes at a time.
  int i = 0;
  for (; i + 4 <= radius; i += 4) {
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * radius - i - 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i),
                     _mm_shuffle_epi32(l, _MM_SHUFFLE(0, 1, 2, 3)));
    const __m128i r =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + radius + width - 5 - i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + radius + width + i),
                     _mm_shuffle_epi32(r, _MM_SHUFFLE(0, 1, 2, 3)));
  }
  for (; i < radius; ++i) {
    row[i] = row[2 * radius - i];
    row[radius + width + i] = row[radius + width - 2 - i];
  }
}

int SumofArray_C(const int* array, int count) {
  if (!array || count < 1) return 0;
  uint32_t sum = 0;
  for (int i = 0; i < count; ++i) sum += static_cast<uint32_t>(array[i]);
  return static_cast<int>(sum);
}

int SumofArray_SSE(const int* array, int count) {
  if (!array || count < 1) return 0;
  __m128i acc = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= count; i += 4)
    acc = _mm_add_epi32(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(array + i)));
  acc = _mm_add_epi32(acc, _mm_srli_si128(acc, 8));
  acc = _mm_add_epi32(acc, _mm_srli_si128(acc, 4));
  uint32_t sum = static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
  for (; i < count; ++i) sum += static_cast<uint32_t>(array[i]);
  return static_cast<int>(sum);
}

void _mm_storesi128_4char(__m128i lanes, unsigned char* dst) {
  const __m128i w16 = _mm_packs_epi32(lanes, lanes);
  const __m128i b8 = _mm_packus_epi16(w16, w16);
  const int v = _mm_cvtsi128_si32(b8);
  std::memcpy(dst, &v, 4);
}

uint8_t IM_BoxBlur_C(const unsigned char* src, unsigned char* dst, int width, int height,
                     int stride, int radius) {
  return Blur<false>(src, dst, width, height, stride, radius);
}

uint8_t IM_BoxBlur_SSE(const unsigned char* src, unsigned char* dst, int width, int height,
                       int stride, int radius) {
  return Blur<true>(src, dst, width, height, stride, radius);
}

int BoxBlur(const unsigned char* src, unsigned char* dst, int width, int height, int channels,
            int radius) {
  if (channels == 1) return IM_BoxBlur_SSE(src, dst, width, height, width, radius);
  if (!src || !dst) return kBlurNoImage;
  if (width < 1 || height < 1 || channels < 1 || radius < 1) return kBlurBadSize;
  const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Planes beyond a terabyte are not asked of the allocator at all.
  if (plane > (size_t{1} << 40)) return kBlurNoMemory;
  const size_t step = static_cast<size_t>(channels);
  if (step <= 4 && plane <= static_cast<size_t>(std::numeric_limits<int>::max())) {
    // OpenCV's vector split and merge in place of the per-byte gather and
    // scatter: all planes at once, then one blur per plane.
    auto planes = TryAlloc<unsigned char>(plane * step * 2);
    if (!planes) return kBlurNoMemory;
    try {
      const cv::Mat image(height, width, CV_8UC(channels), const_cast<unsigned char*>(src));
      cv::Mat split[4];
      cv::Mat blurred[4];
      for (size_t c = 0; c < step; ++c) {
        split[c] = cv::Mat(height, width, CV_8UC1, planes.get() + c * plane);
        blurred[c] = cv::Mat(height, width, CV_8UC1, planes.get() + (step + c) * plane);
      }
      cv::split(image, split);
      for (size_t c = 0; c < step; ++c) {
        const uint8_t result =
            IM_BoxBlur_SSE(split[c].data, blurred[c].data, width, height, width, radius);
        if (result != kBlurDone) return result;
      }
      cv::Mat to(height, width, CV_8UC(channels), dst);
      cv::merge(blurred, step, to);
    } catch (const cv::Exception&) {
      return kBlurNoMemory;
    }
    return kBlurDone;
  }
  auto in = TryAlloc<unsigned char>(plane);
  auto out = TryAlloc<unsigned char>(plane);
  if (!in || !out) return kBlurNoMemory;
  for (size_t c = 0; c < step; ++c) {
    for (size_t i = 0; i < plane; ++i) in[i] = src[i * step + c];
    const uint8_t result = IM_BoxBlur_SSE(in.get(), out.get(), width, height, width, radius);
    if (result != kBlurDone) return result;
    for (size_t i = 0; i < plane; ++i) dst[i * step + c] = out[i];
  }
  return kBlurDone;
}

}  // namespace loris
