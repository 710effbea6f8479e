/*
 * Checks the effects' colour conversions and background blur against plain integer arithmetic.
 * SlowToBgr and SlowToI420 are the yardstick; Compare reduces two planes to a mean and a largest
 * difference, so the tests bound rounding instead of asking for equal bytes. The first test runs
 * both directions on computed pictures. The second sends one photograph through Processor and,
 * alongside, through SlowToBgr, a segmenter of its own and SlowToI420, in step frame by frame.
 */
#include "rtc/backend/video_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "loris/personseg.h"

namespace corvid {
namespace effects {
namespace {

using Bytes = std::vector<uint8_t>;

// Needed because the conversions can leave 0..255: luma 255 with neutral chroma gives (298 * 239 +
// 128) >> 8 = 278, which a bare cast would wrap to 22.
uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Studio-range conversions worked out pixel by pixel in integers: what the
// effects' conversions must agree with.
void SlowToBgr(const uint8_t* y, int ys, const uint8_t* u, int us, const uint8_t* v, int vs, int w,
               int h, uint8_t* out) {
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) {
      // 298 / 256 stretches luma 16..235 to 0..255, and the 128 rounds the later shift by 8: luma
      // 235 with neutral chroma gives 65390 >> 8 = 255.
      const int c = 298 * (y[row * ys + x] - 16) + 128;
      const int d = u[(row / 2) * us + x / 2] - 128;
      const int e = v[(row / 2) * vs + x / 2] - 128;
      uint8_t* o = out + (static_cast<size_t>(row) * w + x) * 3;
      o[0] = Clamp((c + 516 * d) >> 8);
      o[1] = Clamp((c - 100 * d - 208 * e) >> 8);
      o[2] = Clamp((c + 409 * e) >> 8);
    }
  }
}

void SlowToI420(const uint8_t* in, int w, int h, uint8_t* y, int ys, uint8_t* u, int us,
                uint8_t* v, int vs) {
  auto px = [&](int row, int x) { return in + (static_cast<size_t>(row) * w + x) * 3; };
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = px(row, x);
      // Needs no clamp: the weights sum to 220, so the result runs from 16 for black to ((220 *
      // 255 + 128) >> 8) + 16 = 235 for white.
      y[row * ys + x] = static_cast<uint8_t>(((66 * p[2] + 129 * p[1] + 25 * p[0] + 128) >> 8) + 16);
    }
  }
  for (int row = 0; row < (h + 1) / 2; ++row) {
    for (int x = 0; x < (w + 1) / 2; ++x) {
      const int r0 = row * 2;
      // At an odd edge the last row or column stands in for its missing neighbour: with w = 255
      // and x = 127 both x0 and x1 are 254, so nothing is read past the picture.
      const int r1 = std::min(r0 + 1, h - 1);
      const int x0 = x * 2;
      const int x1 = std::min(x0 + 1, w - 1);
      int sum[3];
      for (int c = 0; c < 3; ++c) {
        sum[c] = (px(r0, x0)[c] + px(r0, x1)[c] + px(r1, x0)[c] + px(r1, x1)[c] + 2) >> 2;
      }
      u[row * us + x] = Clamp(((-38 * sum[2] - 74 * sum[1] + 112 * sum[0] + 128) >> 8) + 128);
      v[row * vs + x] = Clamp(((112 * sum[2] - 94 * sum[1] - 18 * sum[0] + 128) >> 8) + 128);
    }
  }
}

// An I420 picture whose planes sit in rows longer than the picture.
struct Planes {
  // ys and cs must stay declared before the vectors, whose sizes are computed from them in
  // declaration order; likewise u before v.
  int w, h, ys, cs;
  Bytes y, u, v;
  // pad lengthens luma and chroma rows alike: 255 x 63 with pad 7 gives ys 262 and cs 135. The
  // vectors start zeroed, which the padding check relies on.
  Planes(int width, int height, int pad)
      : w(width),
        h(height),
        ys(width + pad),
        cs((width + 1) / 2 + pad),
        y(static_cast<size_t>(ys) * height),
        u(static_cast<size_t>(cs) * ((height + 1) / 2)),
        v(u.size()) {}
};

struct Difference {
  double mean = 0;
  int most = 0;
};

// Over the w x h values of two planes of row length stride.
Difference Compare(const Bytes& a, const Bytes& b, int w, int h, int stride) {
  Difference d;
  long long sum = 0;
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) {
      const int e = std::abs(a[row * stride + x] - b[row * stride + x]);
      sum += e;
      d.most = std::max(d.most, e);
    }
  }
  d.mean = static_cast<double>(sum) / (static_cast<double>(w) * h);
  return d;
}

// Every luma value against spread chroma, in even, odd and padded sizes; a
// pure red patch shows the byte order.
TEST(EffectsColour, ConversionsAgreeWithTheStudioRangeArithmeticInBlueGreenRedOrder) {
  struct Size {
    int w, h, pad;
  };
  // Width 256 gives rows that hold every luma value; the odd sizes reach the edge handling, and
  // pad makes the strides differ from the widths.
  for (const Size s : {Size{256, 64, 0}, Size{255, 63, 7}, Size{33, 17, 3}}) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " pad " << s.pad);
    Planes in(s.w, s.h, s.pad);
    for (int row = 0; row < s.h; ++row) {
      for (int x = 0; x < s.w; ++x) in.y[row * in.ys + x] = static_cast<uint8_t>(x + row * 5);
    }
    for (int row = 0; row < (s.h + 1) / 2; ++row) {
      for (int x = 0; x < (s.w + 1) / 2; ++x) {
        in.u[row * in.cs + x] = static_cast<uint8_t>(16 + (x * 7 + row * 3) % 225);
        in.v[row * in.cs + x] = static_cast<uint8_t>(16 + (x * 11 + row * 13) % 225);
      }
    }
    // The top left chroma sample: pure red.
    in.y[0] = in.y[1] = in.y[in.ys] = in.y[in.ys + 1] = 81;
    // By the arithmetic above, 81, 90 and 240 give blue -110 >> 8 = -1, clamped to 0, green 2 >> 8
    // = 0 and red 65306 >> 8 = 255.
    in.u[0] = 90;
    in.v[0] = 240;
    const size_t bytes = static_cast<size_t>(s.w) * s.h * 3;
    Bytes fast(bytes), slow(bytes);
    I420ToBgr(in.y.data(), in.ys, in.u.data(), in.cs, in.v.data(), in.cs, s.w, s.h, fast.data());
    SlowToBgr(in.y.data(), in.ys, in.u.data(), in.cs, in.v.data(), in.cs, s.w, s.h, slow.data());
    EXPECT_LE(fast[0], 2);
    EXPECT_LE(fast[1], 2);
    EXPECT_GE(fast[2], 253);
    const Difference toBgr = Compare(fast, slow, s.w * 3, s.h, s.w * 3);
    EXPECT_LE(toBgr.most, 3);
    EXPECT_LT(toBgr.mean, 0.8);

    Planes back(s.w, s.h, s.pad), reference(s.w, s.h, s.pad);
    // Both converters start from the slow picture, so an error in I420ToBgr cannot leak into this
    // comparison.
    BgrToI420(slow.data(), s.w, s.h, back.y.data(), back.ys, back.u.data(), back.cs, back.v.data(),
              back.cs);
    SlowToI420(slow.data(), s.w, s.h, reference.y.data(), reference.ys, reference.u.data(),
               reference.cs, reference.v.data(), reference.cs);
    const int cw = (s.w + 1) / 2;
    const int ch = (s.h + 1) / 2;
    for (const auto& [name, d] :
         {std::make_pair("y", Compare(back.y, reference.y, s.w, s.h, back.ys)),
          std::make_pair("u", Compare(back.u, reference.u, cw, ch, back.cs)),
          std::make_pair("v", Compare(back.v, reference.v, cw, ch, back.cs))}) {
      SCOPED_TRACE(name);
      EXPECT_LE(d.most, 1);
      // With no value off by more than 1, the mean is the share of values that differ: fewer than
      // three in four may.
      EXPECT_LT(d.mean, 0.75);
    }
    // The padding is no part of the picture.
    if (s.pad > 0) {
      EXPECT_EQ(back.y[s.w], 0);
    }
  }
}

// The blurred path on a photograph against the same segmentation between
// the arithmetic conversions above, frame after frame: the pictures differ
// by rounding only, while the blur itself changes the background a lot.
TEST(EffectsBlur, ABlurredPhotographMatchesTheArithmeticPath) {
  int w = 0;
  int h = 0;
  int n = 0;
  stbi_uc* rgb = stbi_load(RTC_EFFECTS_PICTURE, &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr);
  Bytes bgr(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < bgr.size(); i += 3) {
    bgr[i] = rgb[i + 2];
    bgr[i + 1] = rgb[i + 1];
    bgr[i + 2] = rgb[i];
  }
  stbi_image_free(rgb);
  VideoFrame camera;
  camera.width = w;
  camera.height = h;
  const int cw = (w + 1) / 2;
  const int ch = (h + 1) / 2;
  camera.data.resize(static_cast<size_t>(w) * h + 2 * static_cast<size_t>(cw) * ch);
  uint8_t* cy = camera.data.data();
  uint8_t* cu = cy + static_cast<size_t>(w) * h;
  uint8_t* cv = cu + static_cast<size_t>(cw) * ch;
  SlowToI420(bgr.data(), w, h, cy, w, cu, cw, cv, cw);

  Processor processor;
  VideoEffects blur;
  blur.background = VideoEffects::kBlur;
  ASSERT_EQ(processor.Configure(blur), 0);
  // Lives across the whole loop as processor does, so both see the same run of frames; a new
  // segmenter per frame would lose step with it.
  loris::PersonSeg seg(Where().model.c_str(), 0);
  ASSERT_TRUE(seg.ok()) << seg.error();
  Bytes mask(static_cast<size_t>(w) * h);
  Bytes in(bgr.size()), out(bgr.size());
  // Past the first frames and onto one where the model does not run.
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(frame);
    // Apply works in place, so each pass starts from a fresh copy of the camera's frame.
    VideoFrame fast = camera;
    processor.Apply(&fast);
    VideoFrame slow = camera;
    uint8_t* sy = slow.data.data();
    uint8_t* su = sy + static_cast<size_t>(w) * h;
    uint8_t* sv = su + static_cast<size_t>(cw) * ch;
    SlowToBgr(sy, w, su, cw, sv, cw, w, h, in.data());
    ASSERT_EQ(seg.predict_rgb(in.data(), w, h, mask.data(), VideoEffects::kBlur, out.data()), 0);
    SlowToI420(out.data(), w, h, sy, w, su, cw, sv, cw);
    const Difference luma = Compare(fast.data, slow.data, w, h, w);
    EXPECT_LT(luma.mean, 1.0);
    const Bytes fastChroma(fast.data.begin() + static_cast<long>(w) * h, fast.data.end());
    const Bytes slowChroma(slow.data.begin() + static_cast<long>(w) * h, slow.data.end());
    // U and V follow each other with equal row length, so they compare as one plane of 2 * ch
    // rows.
    EXPECT_LT(Compare(fastChroma, slowChroma, cw, 2 * ch, cw).mean, 1.0);
    // Guards against both paths leaving the picture alone, which would satisfy the bounds above.
    EXPECT_GT(Compare(fast.data, camera.data, w, h, w).mean, 5.0) << "the background is blurred";
  }
}

}  // namespace
}  // namespace effects
}  // namespace corvid
