/*
 * Holds the blur, resize, colour conversion and processor query to answers worked out on their own
 * here. ReferenceBlur and ReferenceResize compute the expected bytes by plain arithmetic; the blur
 * has to match to the byte, the resize within one, the colour conversion within two. Inputs come
 * from seeded generators, so a failing case repeats. Refused calls are made on buffers filled with
 * a known byte, which must still be there afterwards. The plain and the vector variant go through
 * the same cases by way of kBlurs.
 */
#include "loris/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <opencv2/core.hpp>
#include <random>
#include <vector>

namespace {

// OpenCV's thread count is the host's: the whole program runs on one, as a
// camera stream does (and OpenCV's pool is not built for the race detector).
class OneThread : public ::testing::Environment {
 public:
  void SetUp() override { cv::setNumThreads(1); }
};
// Set up by a static initialiser, so the environment is registered before main starts the tests.
// GoogleTest takes ownership of the pointer and deletes it; deleting it here too would free it
// twice.
const ::testing::Environment* const kOneThread = ::testing::AddGlobalTestEnvironment(new OneThread);

using Plane = std::vector<unsigned char>;

// The standard fixes the output of mt19937 for a given seed, so the same seed gives the same bytes
// with any standard library.
Plane Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Plane p(n);
  for (unsigned char& v : p) v = static_cast<unsigned char>(rng() & 0xFF);
  return p;
}

// The window average, truncated, with mirrored borders: the plane padded
// by mirroring, window sums added up column by column, one division each.
Plane ReferenceBlur(const Plane& src, int w, int h, int stride, int radius) {
  // The mirror below reflects once only, so the radius must stay under both sides. 13 × 9 with
  // radius 15 gives min(15, 12, 8) = 8, a 17 × 17 window; a plane one pixel wide gives 0 and comes
  // back unchanged.
  const int r = std::min({radius, w - 1, h - 1});
  // The edge sample itself is not repeated: for n = 10, −1 gives 1, 10 gives 8 and 12 gives 6.
  auto mirror = [](int n, int p) { return p < 0 ? -p : (p < n ? p : 2 * n - p - 2); };
  const int ew = w + 2 * r;
  // One vertical sum per padded column: entry x stands for source column x − r, mirrored where
  // that falls outside the row.
  std::vector<int64_t> column(static_cast<size_t>(ew) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < ew; ++x)
      for (int dy = -r; dy <= r; ++dy)
        column[y * ew + x] += src[mirror(h, y + dy) * stride + mirror(w, x - r)];
  // Bytes between width and stride stay 0 here; a caller that compares whole buffers has to fill
  // them first.
  Plane out(src.size(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int64_t sum = 0;
      // Source column x sits at padded column x + r, so its window is the padded columns x to x +
      // 2r.
      for (int dx = 0; dx <= 2 * r; ++dx) sum += column[y * ew + x + dx];
      // The whole sum is divided once. Dividing per axis would truncate twice: with radius 1 and
      // column sums 5, 5, 8, one division gives 18 / 9 = 2, but 1 + 1 + 2 = 4, divided by 3, gives
      // 1.
      out[y * stride + x] = static_cast<unsigned char>(sum / ((2 * r + 1) * (2 * r + 1)));
    }
  return out;
}

using BlurFn = uint8_t (*)(const unsigned char*, unsigned char*, int, int, int, int);
const BlurFn kBlurs[] = {loris::IM_BoxBlur_C, loris::IM_BoxBlur_SSE};

TEST(BoxBlur, ResultCodesComeInTheirOrderAndWriteNothing) {
  struct Case {
    bool src, dst;
    int w, h, stride, radius;
    uint8_t want;
  };
  // Strides that are whole multiples of the width, 16 to 40 for a width of 8, are refused here,
  // while the next test has padding of one to three bytes accepted. Interleaved images go through
  // BoxBlur instead.
  const Case cases[] = {
      {true, false, 0, 0, 0, 0, loris::kBlurNoImage},  // before any size check
      {false, true, 8, 8, 8, 2, loris::kBlurNoImage},
      {true, true, 0, 8, 8, 2, loris::kBlurBadSize},
      {true, true, 8, 0, 8, 2, loris::kBlurBadSize},
      {true, true, 8, 8, 8, 0, loris::kBlurBadSize},
      {true, true, 8, -8, 8, 2, loris::kBlurBadSize},
      {true, true, 8, 8, 16, 2, loris::kBlurBadChannels},
      {true, true, 8, 8, 24, 2, loris::kBlurBadChannels},  // 3 channels: not written either
      {true, true, 8, 8, 32, 2, loris::kBlurBadChannels},
      {true, true, 8, 8, 40, 2, loris::kBlurBadChannels},
      {true, true, 8, 8, 7, 2, loris::kBlurBadChannels},
      {true, true, 8, 8, -8, 2, loris::kBlurBadChannels},
  };
  // Sized for the widest stride in the table, 40 bytes over 8 rows, so each positive stride stays
  // inside both buffers.
  const Plane src = Random(8 * 40, 1);
  for (BlurFn blur : kBlurs)
    for (const Case& c : cases) {
      Plane dst(8 * 40, 0xAB);
      EXPECT_EQ(blur(c.src ? src.data() : nullptr, c.dst ? dst.data() : nullptr, c.w, c.h, c.stride,
                     c.radius),
                c.want)
          << c.w << "x" << c.h << " stride " << c.stride << " radius " << c.radius;
      EXPECT_EQ(dst, Plane(8 * 40, 0xAB));
    }
}

// Random planes of odd sizes, radii beyond the image included: both
// variants give exactly the truncated window average, and leave the bytes
// between width and stride alone.
TEST(BoxBlur, BothVariantsGiveTheTruncatedAverage) {
  struct Size {
    int w, h, pad;
  };
  // 73 and 74: the last radius the vector pass averages in single
  // precision and the first in double.
  const Size sizes[] = {{1, 7, 0},   {7, 1, 0},   {13, 9, 1},   {37, 23, 0},
                        {101, 5, 3}, {31, 61, 0}, {153, 151, 2}};
  // Only the 153 × 151 plane is large enough for 73 and 74 to apply unreduced; there 200 becomes
  // 150. On the other planes these radii are cut to the shorter side minus one, 22 for 37 × 23.
  const int radii[] = {1, 2, 3, 5, 15, 73, 74, 200};
  unsigned seed = 7;
  for (const Size& s : sizes)
    for (int radius : radii) {
      const int stride = s.w + s.pad;
      const Plane src = Random(static_cast<size_t>(stride) * s.h, ++seed);
      Plane want = ReferenceBlur(src, s.w, s.h, stride, radius);
      // The padding gets the same byte that dst is filled with below, so a single comparison
      // checks both the averages and the untouched padding.
      for (int y = 0; y < s.h; ++y)
        for (int x = s.w; x < stride; ++x) want[y * stride + x] = 0x5A;
      for (BlurFn blur : kBlurs) {
        Plane dst(src.size(), 0x5A);
        ASSERT_EQ(blur(src.data(), dst.data(), s.w, s.h, stride, radius), loris::kBlurDone);
        ASSERT_EQ(dst, want) << s.w << "x" << s.h << " radius " << radius;
      }
    }
}

// The exact average of a flat plane is the value itself, so an inexact division that lands just
// under it shows up as value − 1 after truncation. Both sides exceed the largest radius, 99, so
// each window keeps its full size.
TEST(BoxBlur, AFlatPlaneStaysFlatAndAOnePixelColumnIsUnchanged) {
  for (int value : {1, 128, 255})
    for (int radius : [] {
           std::vector<int> r = {73, 74, 98, 99};
           for (int i = 1; i <= 60; ++i) r.push_back(i);
           return r;
         }()) {
      const Plane src(130 * 125, static_cast<unsigned char>(value));
      for (BlurFn blur : kBlurs) {
        Plane dst(src.size());
        ASSERT_EQ(blur(src.data(), dst.data(), 130, 125, 130, radius), 0);
        ASSERT_EQ(dst, src) << "value " << value << " radius " << radius;
      }
    }
  // With a width of 1 the radius is cut to 0, so the window is the pixel itself although 9 was
  // asked for.
  const Plane column = Random(50, 3);
  for (BlurFn blur : kBlurs) {
    Plane dst(50);
    ASSERT_EQ(blur(column.data(), dst.data(), 1, 50, 1, 9), 0);
    EXPECT_EQ(dst, column);
  }
}

TEST(BoxBlur, InterleavedImagesBlurEachChannelOnItsOwn) {
  const int w = 45, h = 27;
  // Two to four channels go through OpenCV's split and merge, five the
  // gather and scatter of one plane at a time.
  for (int channels : {2, 3, 4, 5}) {
    const Plane image = Random(w * h * channels, 7 + channels);
    Plane blurred(image.size());
    ASSERT_EQ(loris::BoxBlur(image.data(), blurred.data(), w, h, channels, 15), 0);
    // Each channel is copied out into a plane with stride w and blurred by the reference, so a
    // byte taken from a neighbouring channel would show as a mismatch.
    for (int c = 0; c < channels; ++c) {
      Plane plane(w * h);
      for (int i = 0; i < w * h; ++i) plane[i] = image[i * channels + c];
      const Plane want = ReferenceBlur(plane, w, h, w, 15);
      for (int i = 0; i < w * h; ++i)
        ASSERT_EQ(blurred[i * channels + c], want[i]) << channels << " " << c << " " << i;
    }
  }
  const Plane src = Random(w * h * 3, 11);
  // One channel: the plane's own result.
  Plane one(w * h);
  EXPECT_EQ(loris::BoxBlur(src.data(), one.data(), w, h, 1, 0), loris::kBlurBadSize);
  EXPECT_EQ(loris::BoxBlur(src.data(), one.data(), w, h, 1, 4), 0);
  // Failures write nothing and say why.
  Plane untouched(src.size(), 0x11);
  EXPECT_EQ(loris::BoxBlur(src.data(), untouched.data(), 0, h, 3, 15), loris::kBlurBadSize);
  EXPECT_EQ(loris::BoxBlur(src.data(), untouched.data(), w, h, 3, 0), loris::kBlurBadSize);
  EXPECT_EQ(loris::BoxBlur(nullptr, untouched.data(), w, h, 3, 15), loris::kBlurNoImage);
  EXPECT_EQ(untouched, Plane(src.size(), 0x11));
  // Planes of this size cannot be had.
  EXPECT_EQ(loris::BoxBlur(src.data(), untouched.data(), INT_MAX, INT_MAX, 3, 1),
            loris::kBlurNoMemory);
}

TEST(BoxBlurParts, MirrorPositions) {
  struct Case {
    int length, pos, want;
  };
  // The wanted values are one reflection, then a clamp into the range: −15 becomes 15 and is held
  // at 9; 30 becomes 20 − 30 − 2 = −12 and is held at 0. INT_MIN has no positive counterpart in
  // int, and a length of 0 gives 0.
  const Case cases[] = {{10, -3, 3}, {10, 12, 6},      {10, 0, 0},  {10, 9, 9},
                        {10, 10, 8}, {1, 0, 0},        {10, -9, 9}, {10, -15, 9},
                        {10, 30, 0}, {10, INT_MIN, 9}, {0, 3, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(loris::IM_GetMirrorPos(c.length, c.pos), c.want) << c.length << ", " << c.pos;
}

TEST(BoxBlurParts, PaddingAndSumsAgreeBetweenVariants) {
  std::mt19937 rng(5);
  // Radii run up to width + 1, past what one reflection can fill; there the variants are only
  // compared with each other, as the formula below needs radius < width.
  for (int width = 1; width <= 23; ++width)
    for (int radius = 1; radius < width + 2; ++radius) {
      std::vector<int> row(width + 2 * radius);
      for (int& v : row) v = static_cast<int>(rng() % 100000);
      std::vector<int> plain = row, vector = row;
      loris::FillLeftAndRight_Mirror_C(plain.data(), width, radius);
      loris::FillLeftAndRight_Mirror_SSE(vector.data(), width, radius);
      ASSERT_EQ(plain, vector) << width << " " << radius;
      if (radius < width)
        for (int i = 0; i < radius; ++i) {
          // With width 5 and radius 2 the pixels sit at 2 to 6: slot 0 takes row[4], slot 1
          // row[3], and on the right slot 7 takes row[5] and slot 8 row[4].
          ASSERT_EQ(plain[i], row[2 * radius - i]);
          ASSERT_EQ(plain[radius + width + i], row[radius + width - 2 - i]);
        }
    }
  // Counts up to 37 leave different remainders after groups of four; −1 and 0 are included, and
  // the vector keeps at least one element so that data() points at storage.
  for (int count = -1; count <= 37; ++count) {
    std::vector<int> a(std::max(count, 1));
    for (int& v : a) v = static_cast<int>(rng());
    ASSERT_EQ(loris::SumofArray_C(a.data(), count), loris::SumofArray_SSE(a.data(), count))
        << count;
  }
  // The sum wraps modulo 2^32 to INT_MIN. Plain signed addition would be undefined on this
  // overflow.
  const int wrap[] = {INT_MAX, 1, 0, 0, 0};
  EXPECT_EQ(loris::SumofArray_C(wrap, 5), INT_MIN);
  EXPECT_EQ(loris::SumofArray_SSE(wrap, 5), INT_MIN);
  EXPECT_EQ(loris::SumofArray_C(wrap, 0), 0);
  EXPECT_EQ(loris::SumofArray_SSE(nullptr, 4), 0);
}

// Keeping only the low byte would turn 300 into 44 and 70000 into 112, where saturation gives 255.
// The fifth byte is a guard: exactly four may be written.
TEST(BoxBlurParts, StoreSaturatesFourLanes) {
  unsigned char out[5] = {9, 9, 9, 9, 9};
  loris::_mm_storesi128_4char(_mm_setr_epi32(-5, 300, 70000, 77), out);
  EXPECT_EQ(std::vector<int>(out, out + 5), (std::vector<int>{0, 255, 255, 77, 9}));
  loris::_mm_storesi128_4char(_mm_setr_epi32(-70000, 255, 256, 0), out);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 255, 255, 0}));
}

// Bilinear with half-pixel centres, edges clamped, rounded.
Plane ReferenceResize(const Plane& src, int sw, int sh, int sstride, int dw, int dh, int dstride,
                      int ch) {
  Plane out(static_cast<size_t>(dstride) * dh, 0);
  auto axis = [](int d, int sn, int dn, int* i0, double* f) {
    double s = (d + 0.5) * sn / dn - 0.5;
    // Floor, not a cast, which rounds towards zero. From 64 to 256, position 0 maps to −0.375:
    // floor gives −1, which is clamped to sample 0 with weight 0, while a cast would leave 0 with
    // a negative weight.
    int i = static_cast<int>(std::floor(s));
    double fr = s - i;
    if (i < 0) {
      i = 0;
      fr = 0;
    }
    if (i >= sn - 1) {
      i = sn - 1;
      fr = 0;
    }
    *i0 = i;
    *f = fr;
  };
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      int y0, x0;
      double fy, fx;
      axis(y, sh, dh, &y0, &fy);
      axis(x, sw, dw, &x0, &fx);
      // At the last sample the second weight is 0, but the neighbour is still read, so its index
      // has to stay inside the image.
      const int y1 = std::min(y0 + 1, sh - 1), x1 = std::min(x0 + 1, sw - 1);
      for (int c = 0; c < ch; ++c) {
        auto at = [&](int yy, int xx) { return src[yy * sstride + xx * ch + c]; };
        const double v = (at(y0, x0) * (1 - fx) + at(y0, x1) * fx) * (1 - fy) +
                         (at(y1, x0) * (1 - fx) + at(y1, x1) * fx) * fy;
        out[y * dstride + x * ch + c] = static_cast<unsigned char>(std::lround(v));
      }
    }
  return out;
}

TEST(ImageKit, ResizeIsBilinearWithinOnePerByte) {
  struct Case {
    int sw, sh, dw, dh, ch, pad;
  };
  const Case cases[] = {{64, 36, 256, 144, 3, 0},
                        {1280, 720, 256, 144, 3, 0},
                        {40, 24, 97, 61, 1, 3},
                        {17, 9, 5, 4, 4, 4},
                        {256, 144, 1280, 720, 1, 0}};
  unsigned seed = 40;
  for (const Case& c : cases) {
    const int ss = c.sw * c.ch + c.pad, ds = c.dw * c.ch + c.pad;
    // Smooth content, as frames are: bilinear kits differ most on noise.
    Plane src(static_cast<size_t>(ss) * c.sh);
    std::mt19937 rng(++seed);
    // The values stay between 127 − 120 − 2 = 5 and 127 + 120 + 2 = 249, so the cast to a byte
    // cannot wrap.
    for (int y = 0; y < c.sh; ++y)
      for (int x = 0; x < ss; ++x)
        src[y * ss + x] = static_cast<unsigned char>(127 + 120 * std::sin(x * 0.05 + y * 0.07) +
                                                     static_cast<int>(rng() % 5) - 2);
    const Plane want = ReferenceResize(src, c.sw, c.sh, ss, c.dw, c.dh, ds, c.ch);
    Plane dst(want.size(), 0);
    loris::ResizeByte(src.data(), dst.data(), c.sw, c.sh, ss, c.dw, c.dh, ds, c.ch, 0);
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw * c.ch; ++x)
        ASSERT_LE(std::abs(dst[y * ds + x] - want[y * ds + x]), 1)
            << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " at " << x << "," << y;
  }
  // The refused calls have, in order, a target stride shorter than its row, a source width of 0,
  // five channels and no source.
  Plane dst(64, 0x33);
  const Plane src(64, 1);
  loris::ResizeByte(src.data(), dst.data(), 8, 8, 8, 8, 8, 7, 1, 0);
  loris::ResizeByte(src.data(), dst.data(), 0, 8, 8, 8, 8, 8, 1, 0);
  loris::ResizeByte(src.data(), dst.data(), 8, 8, 8, 8, 8, 8, 5, 0);
  loris::ResizeByte(nullptr, dst.data(), 8, 8, 8, 8, 8, 8, 1, 0);
  EXPECT_EQ(dst, Plane(64, 0x33));
}

TEST(ImageKit, Yuv420ConvertsToRedGreenBlueWithinTwo) {
  // Half the width is 19 and half the height 11, so the chroma planes have odd sides.
  const int w = 38, h = 22;
  Plane frame = Random(w * h * 3 / 2, 21);
  // Luma and chroma in their nominal ranges.
  for (size_t i = 0; i < frame.size(); ++i)
    frame[i] = static_cast<unsigned char>(
        i < static_cast<size_t>(w * h) ? 16 + frame[i] * 219 / 255 : 16 + frame[i] * 224 / 255);
  const unsigned char* yp = frame.data();
  const unsigned char* up = yp + w * h;
  const unsigned char* vp = up + w * h / 4;
  Plane rgb(w * h * 3), split(w * h * 3);
  loris::Yuv420ToBgr(frame.data(), rgb.data(), w, h);
  loris::Yuv420ToBgr_split(yp, up, vp, split.data(), w, h);
  EXPECT_EQ(rgb, split);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double Y = 1.164 * (yp[y * w + x] - 16);
      // One chroma sample serves a 2 × 2 block: pixel (5, 3) reads entry 1 × 19 + 2 = 21.
      const double U = up[(y / 2) * (w / 2) + x / 2] - 128;
      const double V = vp[(y / 2) * (w / 2) + x / 2] - 128;
      // Red comes first, despite the Bgr in the function names. Luma 126, U 128 and V 178 give
      // 128.04 + 79.8, about 208, for red, 87 for green and 128 for blue.
      const double want[3] = {Y + 1.596 * V, Y - 0.813 * V - 0.391 * U, Y + 2.018 * U};
      for (int c = 0; c < 3; ++c)
        ASSERT_LE(std::abs(rgb[(y * w + x) * 3 + c] - std::clamp(std::lround(want[c]), 0L, 255L)),
                  2)
            << x << "," << y << " channel " << c;
    }
  // An odd width, a negative height and a missing U plane are each refused without a write.
  Plane untouched(9 * 9 * 3, 0x77);
  loris::Yuv420ToBgr(frame.data(), untouched.data(), 9, 8);
  loris::Yuv420ToBgr(frame.data(), untouched.data(), 8, -8);
  loris::Yuv420ToBgr_split(yp, nullptr, vp, untouched.data(), 8, 8);
  EXPECT_EQ(untouched, Plane(9 * 9 * 3, 0x77));
}

TEST(ImageKit, ProcessorFeatures) {
  // Every x86-64 processor has SSE, so this is expected outright; AVX depends on the machine and
  // is compared with the compiler's own query. 2 and −1 name no feature and give false.
  EXPECT_TRUE(loris::simd_cpu_feature_available(loris::CPU_FEATURE_SSE));
  __builtin_cpu_init();
  EXPECT_EQ(loris::simd_cpu_feature_available(loris::CPU_FEATURE_AVX),
            static_cast<bool>(__builtin_cpu_supports("avx")));
  EXPECT_FALSE(loris::simd_cpu_feature_available(2));
  EXPECT_FALSE(loris::simd_cpu_feature_available(-1));
}

}  // namespace
