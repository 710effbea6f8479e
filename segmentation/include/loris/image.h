// Image functions of the segmentation library: box blur of 8-bit planes and
// interleaved images, its small parts, bilinear resize, YUV 4:2:0 to packed
// colour, and the processor-feature query.
#ifndef LORIS_IMAGE_H
#define LORIS_IMAGE_H

#include <emmintrin.h>

#include <cstdint>

#include "loris/export.h"

namespace loris {

enum CPU_FEATURE : int { CPU_FEATURE_SSE = 0, CPU_FEATURE_AVX = 1 };

// Results of the single-plane blurs.
enum BlurResult : uint8_t {
  kBlurDone = 0,
  kBlurBadSize = 1,
  kBlurNoMemory = 2,
  kBlurNoImage = 3,
  kBlurBadChannels = 5,
};

// Blurs every channel of an interleaved image (rows of width × channels
// bytes) with the single-plane blur; the first non-zero plane result, 2 when
// the work planes cannot be had, else 0.
LORIS_EXPORT int BoxBlur(const unsigned char* src, unsigned char* dst, int width, int height,
                         int channels, int radius);
// (2r + 1)² window average of a one-channel plane, borders mirrored; r is
// radius capped at width − 1 and height − 1. Result: BlurResult.
LORIS_EXPORT uint8_t IM_BoxBlur_SSE(const unsigned char* src, unsigned char* dst, int width,
                                    int height, int stride, int radius);
LORIS_EXPORT uint8_t IM_BoxBlur_C(const unsigned char* src, unsigned char* dst, int width,
                                  int height, int stride, int radius);

// pos mirrored into 0 … length − 1 without repeating the border value.
LORIS_EXPORT int IM_GetMirrorPos(int length, int pos);
// row: radius padding values, width values, radius padding values; fills
// the padding by mirroring the values.
LORIS_EXPORT void FillLeftAndRight_Mirror_C(int* row, int width, int radius);
LORIS_EXPORT void FillLeftAndRight_Mirror_SSE(int* row, int width, int radius);
// Sum of the first count values, wrapping at 32 bits; 0 for count below 1.
LORIS_EXPORT int SumofArray_C(const int* array, int count);
LORIS_EXPORT int SumofArray_SSE(const int* array, int count);
// Writes the four lanes as bytes, each saturated to 0 … 255.
LORIS_EXPORT void _mm_storesi128_4char(__m128i lanes, unsigned char* dst);

// Bilinear resize of an interleaved 8-bit image of 1 to 4 channels; method
// is kept for the callers' sake (0). Bad sizes leave dst alone.
LORIS_EXPORT void ResizeByte(const unsigned char* src, unsigned char* dst, int srcW, int srcH,
                             int srcStride, int dstW, int dstH, int dstStride, int channels,
                             int method);
// One contiguous I420 frame (Y, then U and V at half size) to 3 bytes per
// pixel in R, G, B order. Width and height must be even and positive.
LORIS_EXPORT void Yuv420ToBgr(const unsigned char* src, unsigned char* dst, int w, int h);
LORIS_EXPORT void Yuv420ToBgr_split(const unsigned char* y, const unsigned char* u,
                                    const unsigned char* v, unsigned char* dst, int w, int h);

// Whether the processor and the system support a CPU_FEATURE value.
LORIS_EXPORT bool simd_cpu_feature_available(int feature);

}  // namespace loris

#endif  // LORIS_IMAGE_H
