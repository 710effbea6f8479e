// Resize and colour conversion run on OpenCV's imgproc, which picks its
// vector code by processor itself.
#include <cpuid.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "loris/image.h"

namespace loris {

namespace {

bool Fits(int w, int h, int channels, int stride) {
  if (w < 1 || h < 1 || channels < 1 || channels > 4) return false;
  return static_cast<int64_t>(stride) >= static_cast<int64_t>(w) * channels;
}

struct Features {
  bool sse = false;
  bool avx = false;
};

uint64_t ExtendedStateMask() {
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<uint64_t>(hi) << 32) | lo;
}

Features ReadFeatures() {
  Features f;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_max(0, nullptr) < 1 || !__get_cpuid(1, &a, &b, &c, &d)) return f;
  f.sse = (d >> 25) & 1;
  // AVX needs the system to save the vector state: OSXSAVE, then the SSE and
  // AVX bits of the extended-state mask.
  const bool osxsave = (c >> 27) & 1;
  if (osxsave && ((c >> 28) & 1)) f.avx = (ExtendedStateMask() & 0x6) == 0x6;
  return f;
}

const Features kFeatures = ReadFeatures();

void ConvertI420(const cv::Mat& i420, unsigned char* dst, int w, int h) {
  cv::Mat out(h, w, CV_8UC3, dst);
  cv::cvtColor(i420, out, cv::COLOR_YUV2RGB_I420);
}

}  // namespace

bool simd_cpu_feature_available(int feature) {
  switch (feature) {
    case CPU_FEATURE_SSE:
      return kFeatures.sse;
    case CPU_FEATURE_AVX:
      return kFeatures.avx;
    default:
      return false;
  }
}

void ResizeByte(const unsigned char* src, unsigned char* dst, int srcW, int srcH, int srcStride,
                int dstW, int dstH, int dstStride, int channels, int /*method*/) {
  if (!src || !dst || !Fits(srcW, srcH, channels, srcStride) ||
      !Fits(dstW, dstH, channels, dstStride))
    return;
  try {
    const int type = CV_8UC(channels);
    const cv::Mat in(srcH, srcW, type, const_cast<unsigned char*>(src),
                     static_cast<size_t>(srcStride));
    cv::Mat out(dstH, dstW, type, dst, static_cast<size_t>(dstStride));
    cv::resize(in, out, out.size(), 0, 0, cv::INTER_LINEAR);
  } catch (const cv::Exception&) {
    // Sizes were checked; nothing is left to report.
  }
}

void Yuv420ToBgr(const unsigned char* src, unsigned char* dst, int w, int h) {
  if (!src || !dst || w < 2 || h < 2 || w % 2 || h % 2) return;
  if (static_cast<int64_t>(h) * 3 / 2 > std::numeric_limits<int>::max()) return;
  try {
    const cv::Mat i420(h * 3 / 2, w, CV_8UC1, const_cast<unsigned char*>(src));
    ConvertI420(i420, dst, w, h);
  } catch (const cv::Exception&) {
  }
}

void Yuv420ToBgr_split(const unsigned char* y, const unsigned char* u, const unsigned char* v,
                       unsigned char* dst, int w, int h) {
  if (!y || !u || !v || !dst || w < 2 || h < 2 || w % 2 || h % 2) return;
  if (static_cast<int64_t>(h) * 3 / 2 > std::numeric_limits<int>::max()) return;
  try {
    // imgproc wants the planes in one buffer.
    const size_t luma = static_cast<size_t>(w) * static_cast<size_t>(h);
    const size_t chroma = luma / 4;
    std::vector<unsigned char> frame(luma + 2 * chroma);
    std::memcpy(frame.data(), y, luma);
    std::memcpy(frame.data() + luma, u, chroma);
    std::memcpy(frame.data() + luma + chroma, v, chroma);
    const cv::Mat i420(h * 3 / 2, w, CV_8UC1, frame.data());
    ConvertI420(i420, dst, w, h);
  } catch (const cv::Exception&) {
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace loris
