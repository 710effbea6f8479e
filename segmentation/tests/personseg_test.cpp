/*
 * Drives the person segmenter with a scripted model, so that the choice to run the model, the
 * making of the mask and the composed picture can each be checked against exact bytes. A script
 * answers a logit for a run index and a model pixel, and a record shared with the test counts the
 * runs and keeps the last input. Stream state builds up from call to call inside one segmenter, so
 * the tests that depend on it feed frames in a fixed order, and each test or case builds
 * segmenters of its own.
 */
#include "loris/personseg.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fake_model.h"

namespace {

using loristest::FakeModel;
using loristest::FakeRecord;
using loristest::kBackground;
using loristest::kPerson;
using Bytes = std::vector<unsigned char>;

// The model is handed over to the segmenter, so the record is held by shared pointer: the test can
// go on reading the run count and the input after giving the model away.
struct Rig {
  std::shared_ptr<FakeRecord> record = std::make_shared<FakeRecord>();
  std::unique_ptr<loris::PersonSeg> seg;
  Rig(int w, int h, loristest::Script script, int c = 3) {
    seg = loris::PersonSegWithModel(std::make_unique<FakeModel>(w, h, c, script, record));
  }
};

Bytes Uniform(int w, int h, unsigned char b, unsigned char g, unsigned char r) {
  // The cast comes first so that the whole product is computed in size_t rather than int.
  Bytes f(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < f.size(); i += 3) {
    f[i] = b;
    f[i + 1] = g;
    f[i + 2] = r;
  }
  return f;
}

// Takes rows in red, green, blue order without padding, unlike the frames, which are blue, green,
// red. The writer returns 0 on failure; the check is an EXPECT because an ASSERT cannot be used in
// a function that returns a value.
std::string WritePng(const std::string& name, int w, int h, const Bytes& rgb) {
  const std::string path = std::string(LORIS_OUTPUT_DIR) + "/" + name;
  EXPECT_NE(stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3), 0);
  return path;
}

// Inverse of the sigmoid: a script that answers Logit(p) makes the segmenter see probability p. It
// is finite only for p strictly between 0 and 1; Logit(0.5) is 0.
float Logit(double p) { return static_cast<float>(std::log(p / (1 - p))); }

// A still scene: the model runs on the first three frames and then on every
// twentieth call, and the mask is written only when it runs.
TEST(PersonSegDecision, StillSceneRunsAtStartAndEveryTwentiethCall) {
  Rig rig(16, 12, [](int, int, int) { return kPerson; });
  const Bytes frame = Uniform(16, 12, 90, 100, 110);
  Bytes mask(16 * 12, 0x77), out(16 * 12 * 3);
  std::vector<int> ran;
  for (int call = 0; call < 65; ++call) {
    const int before = rig.record->runs;
    // 0x77 is neither of the two values a stream mask holds, 0 and 128, so a mask left alone can
    // be told from one written again.
    std::fill(mask.begin(), mask.end(), 0x77);
    ASSERT_EQ(rig.seg->predict_rgb(frame.data(), 16, 12, mask.data(), 3, out.data()), 0);
    if (rig.record->runs != before) {
      ran.push_back(call);
      EXPECT_EQ(mask, Bytes(mask.size(), 128)) << call;
    } else {
      EXPECT_EQ(mask, Bytes(mask.size(), 0x77)) << call;
    }
  }
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 20, 40, 60}));
}

TEST(PersonSegDecision, TheCounterGoesOnAtOneHundredAfterItsLastValue) {
  Rig rig(8, 8, [](int, int, int) { return kBackground; });
  const Bytes frame = Uniform(8, 8, 50, 50, 50);
  Bytes mask(64), out(64 * 3);
  std::vector<int> ran;
  for (int call = 0; call < 30030; ++call) {
    const int before = rig.record->runs;
    rig.seg->predict_rgb(frame.data(), 8, 8, mask.data(), 3, out.data());
    // Only the calls around the wrap are kept, or the list would hold every earlier twentieth call
    // too. Without the wrap the run after 30000 would be call 30020, not 30001 and 30021.
    if (rig.record->runs != before && call > 29990) ran.push_back(call);
  }
  // Call 30000 has counter 30000; the next counts from 100 (101, 102 do not
  // run: the first-frame rule does not come back), 30021 is counter 120.
  EXPECT_EQ(ran, (std::vector<int>{30000, 30001, 30021}));
}

// The model's band of person columns 10 … 29 on a 64 × 36 model puts the
// silhouette at columns 7 … 10 and 27 … 30 of rows 1 … 34. Frame 4 moves the
// pixels a case names; the model then answers person everywhere, so the
// columns outside the band tell a smoothed mask (64: 0) from a taken one.
TEST(PersonSegDecision, MotionNearTheSilhouetteDecidesAndTheCountPicksTheMask) {
  constexpr int W = 64, H = 36;
  // diff is added to the green byte of the moved pixels only. runs says whether the fourth call
  // reaches the model, taken whether its answer replaces the mask instead of being averaged with
  // the old one.
  struct Case {
    const char* what;
    std::function<bool(int x, int y)> moved;
    int diff;
    bool runs;
    bool taken;
  };
  auto cols = [](int a, int b) { return [a, b](int x, int) { return x >= a && x <= b; }; };
  // The silhouette has 34 rows, so four columns give 136 pixels, six give 204 and eight give 272.
  // The cases thus pin the count that starts a run between 136 and 204, and the count that takes
  // the mask whole between 204 and 272. W is even, so the isolated pixels are the even columns,
  // whose neighbours left and right stay still. Rows 0 and 35 lie outside the silhouette.
  const std::vector<Case> cases = {
      {"everything by 25", [](int, int) { return true; }, 25, true, true},
      {"everything by 24", [](int, int) { return true; }, 24, false, false},
      {"left silhouette only (136)", cols(7, 10), 25, false, false},
      {"both silhouettes (272)",
       [](int x, int) { return (x >= 7 && x <= 10) || (x >= 27 && x <= 30); }, 25, true, true},
      {"one and a half (204)",
       [](int x, int) { return (x >= 7 && x <= 10) || (x >= 27 && x <= 28); }, 25, true, false},
      {"isolated pixels", [](int x, int y) { return (y * W + x) % 2 == 0; }, 80, false, false},
      {"first and last rows", [](int, int y) { return y == 0 || y == H - 1; }, 80, false, false},
  };
  for (const Case& c : cases) {
    // Runs count from 0, so indexes 0 to 2 are the forced runs on the still frame and index 3 is
    // the run that motion may cause.
    Rig rig(W, H, [](int run, int x, int) {
      return run < 3 ? (x >= 10 && x <= 29 ? kPerson : kBackground) : kPerson;
    });
    const Bytes still = Uniform(W, H, 100, 100, 100);
    Bytes moving = still;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (c.moved(x, y)) moving[(y * W + x) * 3 + 1] = static_cast<unsigned char>(100 + c.diff);
    Bytes mask(W * H), out(W * H * 3);
    for (int call = 0; call < 3; ++call)
      rig.seg->predict_rgb(still.data(), W, H, mask.data(), 3, out.data());
    rig.seg->predict_rgb(moving.data(), W, H, mask.data(), 3, out.data());
    EXPECT_EQ(rig.record->runs, c.runs ? 4 : 3) << c.what;
    // Column 40 is outside the band. It stays 0 when the model does not run, and also when it runs
    // and is averaged, so only a mask taken whole gives 128.
    EXPECT_EQ(mask[5 * W + 40], c.taken ? 128 : 0) << c.what;
    // Column 20 is inside the band and is person in both answers, so it must hold 128 whichever
    // way the case goes.
    EXPECT_EQ(mask[5 * W + 20], 128) << c.what;
  }
}

// The running average truncates: 65 then 64 averages to 64, which is no
// person, where a rounded average would give 65. The frame's size is the
// model's and no multiple of sixteen, so every byte's own value shows.
TEST(PersonSegMask, TheSmoothedMaskAveragesDownBeforeTheCut) {
  constexpr int W = 61, H = 7;
  // The halves keep the scaled values clear of a whole number, where float error could tip the
  // truncation: 65.5 becomes 65 and 64.5 becomes 64.
  Rig rig(W, H, [](int run, int, int) { return Logit((run < 3 ? 65.5 : 64.5) / 128); });
  const Bytes still = Uniform(W, H, 80, 80, 80);
  Bytes mask(W * H), out(W * H * 3);
  for (int call = 0; call < 3; ++call)
    rig.seg->predict_rgb(still.data(), W, H, mask.data(), 3, out.data());
  EXPECT_EQ(mask, Bytes(W * H, 128)) << "65 is taken as it is";
  // Calls 3 to 19 reuse the mask; call 20 is the periodic run, the fourth in all. Nothing moved,
  // so its 64 is averaged with the old 65: 129 / 2 truncates to 64, which is not above the cut.
  for (int call = 3; call <= 20; ++call)
    rig.seg->predict_rgb(still.data(), W, H, mask.data(), 3, out.data());
  EXPECT_EQ(rig.record->runs, 4);
  EXPECT_EQ(mask, Bytes(W * H, 0));
}

// Person probabilities below the 63 cut leave no silhouette: no motion counts.
TEST(PersonSegDecision, FaintPersonValuesMakeNoSilhouette) {
  constexpr int W = 64, H = 36;
  // 63.5 / 128 scales and truncates to 63, just too faint to give the band a silhouette.
  Rig rig(W, H,
          [](int, int x, int) { return x >= 10 && x <= 29 ? Logit(63.5 / 128) : kBackground; });
  const Bytes still = Uniform(W, H, 100, 100, 100);
  // Every pixel's green moves by 100, far beyond the 25 that is enough when there is a silhouette,
  // so only the lack of one can keep the model from running.
  const Bytes moving = Uniform(W, H, 100, 200, 100);
  Bytes mask(W * H), out(W * H * 3);
  for (int call = 0; call < 3; ++call)
    rig.seg->predict_rgb(still.data(), W, H, mask.data(), 3, out.data());
  rig.seg->predict_rgb(moving.data(), W, H, mask.data(), 3, out.data());
  EXPECT_EQ(rig.record->runs, 3);
}

TEST(PersonSegMask, ProbabilitiesScaleBy128TruncatedAndNaNCountsAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct RunCase {
    float logit;
    unsigned char want;
  };
  // The person cut is above 64: 65.5 truncates to 65 and passes, 64.9 truncates to 64 and fails,
  // and a logit of 0 is probability 0.5, exactly 64, which fails too. The infinities stand for
  // probabilities 1 and 0.
  for (const RunCase& c :
       {RunCase{Logit(65.5 / 128), 128}, RunCase{Logit(64.9 / 128), 0}, RunCase{0.0f, 0},
        RunCase{nan, 0}, RunCase{inf, 128}, RunCase{-inf, 0}, RunCase{Logit(0.9), 128}}) {
    // Capturing c by reference is sound because the list lives as long as the loop and the rig
    // ends with each pass.
    Rig rig(4, 4, [&c](int, int, int) { return c.logit; });
    const Bytes frame = Uniform(4, 4, 1, 2, 3);
    Bytes mask(16, 0x77), out(48);
    rig.seg->predict_rgb(frame.data(), 4, 4, mask.data(), 3, out.data());
    EXPECT_EQ(mask, Bytes(16, c.want)) << c.logit;
  }
}

TEST(PersonSegMask, StillImagesScaleBy255AndLeaveTheStreamAlone) {
  // A still image gets the scaled probability itself, not a 0 or 128 cut: 0.5 × 255 = 127.5 gives
  // 127 and 200.7 gives 200.
  Rig rig(8, 4, [](int run, int x, int) { return x < 4 ? Logit(0.5) : Logit(200.7 / 255); });
  std::vector<std::string> lines;
  rig.seg->set_log([&lines](const std::string& l) { lines.push_back(l); });
  const Bytes picture = Uniform(8, 4, 10, 20, 30);
  Bytes mask(32, 0x77);
  rig.seg->predict_pic(picture.data(), 8, 4, mask.data());
  EXPECT_EQ(mask[0], 127);
  EXPECT_EQ(mask[7], 200);
  EXPECT_EQ(lines, (std::vector<std::string>{"process width:8, height:4\n"}));

  // The stream still starts with its three forced runs.
  Bytes frame_mask(32), out(96);
  for (int call = 0; call < 4; ++call)
    rig.seg->predict_rgb(picture.data(), 8, 4, frame_mask.data(), 3, out.data());
  // One run for the still image and three for the stream, whose fourth call reuses the mask. Had
  // the image advanced the stream's counter, fewer forced runs would follow.
  EXPECT_EQ(rig.record->runs, 1 + 3);
}

TEST(PersonSegMask, TheModelSeesBlueGreenRedOrReversedWithAFourthZeroPlane) {
  // Indexed by input plane, not by colour. When the order is reversed the first mean goes with the
  // red byte: (30 - 103.94) * 0.017 is about -1.257, against (10 - 103.94) * 0.017, about -1.597,
  // in the three-plane case.
  const float mean[3] = {103.94f, 116.78f, 123.68f};
  const Bytes frame = Uniform(4, 2, 10, 20, 30);
  Bytes mask(8), out(24);
  {
    Rig rig(4, 2, [](int, int, int) { return 0.0f; });
    rig.seg->predict_rgb(frame.data(), 4, 2, mask.data(), 3, out.data());
    // Height, width, then channels last, so the first entries of last_input are the channels of
    // the top left pixel.
    ASSERT_EQ(rig.record->last_shape, (std::vector<int>{1, 2, 4, 3}));
    for (int c = 0; c < 3; ++c)
      EXPECT_FLOAT_EQ(rig.record->last_input[c], (frame[c] - mean[c]) * 0.017f);
  }
  Rig rig(
      4, 2, [](int, int, int) { return 0.0f; }, 4);
  // Pass 0 goes through the stream call and pass 1 through the still image call; both must fill
  // the four planes alike.
  for (int pic = 0; pic < 2; ++pic) {
    if (pic)
      rig.seg->predict_pic(frame.data(), 4, 2, mask.data());
    else
      rig.seg->predict_rgb(frame.data(), 4, 2, mask.data(), 3, out.data());
    ASSERT_EQ(rig.record->last_shape, (std::vector<int>{1, 2, 4, 4}));
    EXPECT_FLOAT_EQ(rig.record->last_input[0], (30 - mean[0]) * 0.017f);
    EXPECT_FLOAT_EQ(rig.record->last_input[1], (20 - mean[1]) * 0.017f);
    EXPECT_FLOAT_EQ(rig.record->last_input[2], (10 - mean[2]) * 0.017f);
    EXPECT_FLOAT_EQ(rig.record->last_input[3], 0.0f);
  }
}

// Composition over a replacement picture: a uniform frame F over a uniform
// picture B, with the model's person runs per row.
TEST(PersonSegCompose, RunsOfNineOrMoreAreRampedAtBothEnds) {
  const int w = 40, h = 8;
  // Rows (top to bottom): run of 8; run of 9 at 10 … 18; 9 touching the
  // right edge; 10 touching it; two runs; nothing; 12 from column 0; the
  // last row is empty, which keeps every row above it.
  auto person = [](int x, int y) {
    switch (y) {
      case 0:
        return x >= 10 && x <= 17;
      case 1:
        return x >= 10 && x <= 18;
      case 2:
        return x >= 31;
      case 3:
        return x >= 30;
      case 4:
        return (x >= 2 && x <= 12) || (x >= 20 && x <= 29);
      case 6:
        return x <= 11;
      default:
        return false;
    }
  };
  Rig rig(w, h, [&person](int, int x, int y) { return person(x, y) ? kPerson : kBackground; });
  // Written as red, green, blue 30, 20, 10, which the segmenter holds as 10, 20, 30, the B below.
  // The picture is uniform, so its mirroring does not show here.
  const Bytes bg_rgb = [&] {
    Bytes b(w * h * 3);
    for (size_t i = 0; i < b.size(); i += 3) {
      b[i] = 30;  // R
      b[i + 1] = 20;
      b[i + 2] = 10;
    }
    return b;
  }();
  ASSERT_EQ(rig.seg->set_background(WritePng("compose_bg.png", w, h, bg_rgb).c_str()), 0);
  const unsigned char F[3] = {200, 150, 100}, B[3] = {10, 20, 30};
  const Bytes frame = Uniform(w, h, F[0], F[1], F[2]);
  Bytes mask(w * h), out(w * h * 3, 0xEE);
  ASSERT_EQ(rig.seg->predict_rgb(frame.data(), w, h, mask.data(), 2, out.data()), 0);

  // Weights are out of 128, and the shift truncates. For the first channel at weight 12: (200 * 12
  // + 10 * 116) >> 7 = 3560 >> 7 = 27.
  auto blend = [&](int c, int f) { return (F[c] * f + B[c] * (128 - f)) >> 7; };
  // Each pair is a run's first and last column, both inclusive. Four ramp pixels rise from either
  // end, and what lies between is pure frame: {10, 19} ramps over 10 to 13 and 16 to 19 and leaves
  // 14 and 15 at 128.
  auto want_row = [&](std::vector<std::pair<int, int>> runs) {
    // f per pixel: 0 background, 128 frame.
    std::vector<int> f(w, 0);
    for (auto [s, e] : runs) {
      for (int x = s + 4; x <= e - 4; ++x) f[x] = 128;
      const int ramp[4] = {12, 36, 60, 84};
      for (int k = 0; k < 4; ++k) {
        f[s + k] = ramp[k];
        f[e - k] = ramp[k];
      }
    }
    return f;
  };
  // A run's end is the first column after the person, or the last column of the row when the
  // person touches the right edge. It is kept when end minus start is at least 9: person 10 to 18
  // gives {10, 19} and stays, while 10 to 17 gives 8 and goes. At the edge, 31 to 39 gives only 8
  // and goes, and 30 to 39 gives 9 and stays. A dropped run shows the picture alone.
  const std::vector<std::vector<int>> want = {
      want_row({}),
      want_row({{10, 19}}),
      want_row({}),
      want_row({{30, 39}}),
      want_row({{2, 13}, {20, 30}}),
      want_row({}),
      want_row({{0, 12}}),
      want_row({}),
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int f = want[y][x];
        const int expect = f == 128 ? F[c] : (f == 0 ? B[c] : blend(c, f));
        ASSERT_EQ(out[(y * w + x) * 3 + c], expect) << "row " << y << " column " << x;
      }
}

// A host may hand the frame's own bytes as out: the blur then cannot be
// scaled into out first, and the picture is the one a separate out gets.
TEST(PersonSegCompose, AFrameComposedInPlaceEqualsOneComposedApart) {
  const int w = 48, h = 30;
  Bytes frame(w * h * 3);
  // Neighbouring bytes differ strongly, so a blur is bound to change the frame.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i * 37 % 251);
  auto band = [](int, int x, int) { return x > 6 && x < 18 ? kPerson : kBackground; };
  for (int mode : {1, 2}) {
    // Two segmenters, so that each stream has its own counter and mask. The model is half the
    // frame's size each way, which brings the scaling of the mask into play.
    Rig apart(24, 15, band);
    Rig inPlace(24, 15, band);
    Bytes maskApart(w * h), maskInPlace(w * h), out(w * h * 3, 0);
    Bytes same = frame;
    // Three forced runs and then a call that reuses the mask, so composing in place is tried on
    // both paths.
    for (int call = 0; call < 4; ++call) {
      ASSERT_EQ(apart.seg->predict_rgb(frame.data(), w, h, maskApart.data(), mode, out.data()), 0);
      // The last call wrote its picture over the frame, so the bytes are restored; otherwise the
      // next call would segment and blur an already composed picture.
      same = frame;
      ASSERT_EQ(inPlace.seg->predict_rgb(same.data(), w, h, maskInPlace.data(), mode, same.data()),
                0);
    }
    EXPECT_EQ(same, out) << mode;
    // Guards against the two results agreeing only because neither call changed anything.
    EXPECT_NE(out, frame) << mode;
  }
}

TEST(PersonSegCompose, ModesOtherThanBlurAndReplaceOnlyUpdateTheMask) {
  for (int mode : {3, 0, 4, -1}) {
    Rig rig(6, 4, [](int, int, int) { return kPerson; });
    const Bytes frame = Uniform(6, 4, 1, 2, 3);
    // The two fill values show which buffer was written: out must keep its 0xEE while the mask
    // loses its 0x77.
    Bytes mask(24, 0x77), out(72, 0xEE);
    EXPECT_EQ(rig.seg->predict_rgb(frame.data(), 6, 4, mask.data(), mode, out.data()), 0);
    EXPECT_EQ(out, Bytes(72, 0xEE)) << mode;
    EXPECT_EQ(mask, Bytes(24, 128)) << mode;
  }
}

TEST(PersonSegCompose, WithoutAPictureReplaceBlursAsBlurDoes) {
  const int w = 48, h = 30;
  Bytes frame(w * h * 3);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i * 37 % 251);
  Bytes outs[2];
  for (int mode : {1, 2}) {
    Rig rig(24, 15, [](int, int x, int) { return x > 8 && x < 16 ? kPerson : kBackground; });
    // The failed load leaves no picture, which is what makes mode 2 fall back to the blur of mode
    // 1.
    EXPECT_EQ(rig.seg->set_background("/nonexistent/picture.png"), -1);
    Bytes mask(w * h);
    outs[mode - 1].assign(w * h * 3, 0);
    ASSERT_EQ(rig.seg->predict_rgb(frame.data(), w, h, mask.data(), mode, outs[mode - 1].data()),
              0);
  }
  EXPECT_EQ(outs[0], outs[1]);
  EXPECT_NE(outs[0], frame);
}

TEST(PersonSegBackground, ThePictureIsStoredBlueGreenRedAndMirrored) {
  const int w = 4, h = 2;
  Bytes rgb(w * h * 3);
  // The 24 bytes run from 10 to 217 in steps of 9 and are all different, so a wrong channel,
  // column or row shows at once.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(10 + i * 9);
  Rig rig(4, 2, [](int, int, int) { return kBackground; });
  ASSERT_EQ(rig.seg->set_background(WritePng("mirror_bg.png", w, h, rgb).c_str()), 0);
  // A later failure keeps it.
  EXPECT_EQ(rig.seg->set_background(LORIS_TEST_DATA "/picture/truncated.jpg"), -1);
  EXPECT_EQ(rig.seg->set_background(LORIS_TEST_DATA "/pictures/ORIGIN.md"), -1);
  EXPECT_EQ(rig.seg->set_background(LORIS_TEST_DATA "/picture/huge_header.png"), -1);
  EXPECT_EQ(rig.seg->set_background(LORIS_TEST_DATA "/picture/empty"), -1);
  EXPECT_EQ(rig.seg->set_background(nullptr), -1);
  const Bytes frame = Uniform(w, h, 0, 0, 0);
  Bytes mask(w * h), out(w * h * 3);
  ASSERT_EQ(rig.seg->predict_rgb(frame.data(), w, h, mask.data(), 2, out.data()), 0);
  // The picture has the frame's size, so no scaling mixes its pixels. The first output byte, blue
  // at column 0, must be the red, green, blue file's blue at column 3: rgb[11] = 10 + 11 * 9 =
  // 109.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(out[(y * w + x) * 3 + c], rgb[(y * w + (w - 1 - x)) * 3 + (2 - c)])
            << x << "," << y;
}

TEST(PersonSegFrames, BadArgumentsWriteNothing) {
  Rig rig(8, 8, [](int, int, int) { return kPerson; });
  // These buffers hold 8 × 8 pixels only, so the oversized cases must be turned down before a byte
  // is read or written.
  Bytes frame(64 * 3, 9), mask(64, 0x77), out(64 * 3, 0xEE);
  struct Case {
    const unsigned char* frame;
    int w, h;
    unsigned char* mask;
    unsigned char* out;
  };
  const Case cases[] = {
      {nullptr, 8, 8, mask.data(), out.data()},
      {frame.data(), 8, 8, nullptr, out.data()},
      {frame.data(), 8, 8, mask.data(), nullptr},
      {frame.data(), 0, 8, mask.data(), out.data()},
      {frame.data(), 8, -2, mask.data(), out.data()},
      {frame.data(), 1 << 14, 1 << 13, mask.data(), out.data()},  // 2^27 pixels
      {frame.data(), std::numeric_limits<int>::max(), 2, mask.data(), out.data()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rig.seg->predict_rgb(c.frame, c.w, c.h, c.mask, 1, c.out), 1) << c.w << "x" << c.h;
    // predict_pic takes no out, so for the case whose only fault is a null out its arguments would
    // be valid: it would run the model and write the mask.
    if (c.out) rig.seg->predict_pic(c.frame, c.w, c.h, c.mask);
  }
  EXPECT_EQ(mask, Bytes(64, 0x77));
  EXPECT_EQ(out, Bytes(64 * 3, 0xEE));
  // Refusal comes before the model, not after a wasted run.
  EXPECT_EQ(rig.record->runs, 0);
  // Odd sizes are frames like any other.
  Bytes odd(7 * 5 * 3, 40), odd_mask(35), odd_out(7 * 5 * 3);
  EXPECT_EQ(rig.seg->predict_rgb(odd.data(), 7, 5, odd_mask.data(), 1, odd_out.data()), 0);
  EXPECT_EQ(odd_mask, Bytes(35, 128));
}

// The factory reports a failed load by a null segmenter and an error text, while the constructor
// still gives an object, with ok() false. That object stays usable: a stream call returns 2 and
// copies the frame to out, and a still image gets an all-zero mask.
TEST(PersonSegFrames, WithoutAModelFramesPassThroughAndMasksAreEmpty) {
  const loris::PersonSeg::Created created = loris::PersonSeg::create("/nonexistent/model");
  EXPECT_EQ(created.seg, nullptr);
  EXPECT_NE(created.error.find("cannot open"), std::string::npos) << created.error;
  loris::PersonSeg seg("/nonexistent/model", 0);
  EXPECT_FALSE(seg.ok());
  Bytes frame(6 * 4 * 3);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i);
  Bytes mask(24, 0x77), out(72);
  EXPECT_EQ(seg.predict_rgb(frame.data(), 6, 4, mask.data(), 1, out.data()), 2);
  EXPECT_EQ(out, frame);
  seg.predict_pic(frame.data(), 6, 4, mask.data());
  EXPECT_EQ(mask, Bytes(24, 0));
  // Loading a picture does not depend on the model.
  EXPECT_EQ(seg.set_background(LORIS_TEST_DATA "/picture/small.png"), 0);
}

// A new frame size runs the model and takes its mask as it is.
TEST(PersonSegFrames, ASizeChangeRunsTheModelAndRestartsTheSmoothing) {
  // The first three runs see a person in the left half only; from the fourth run on, everywhere.
  Rig rig(16, 8, [](int run, int x, int) { return run < 3 && x >= 8 ? kBackground : kPerson; });
  const Bytes small = Uniform(16, 8, 60, 60, 60);
  const Bytes large = Uniform(32, 16, 60, 60, 60);
  Bytes mask(32 * 16), out(32 * 16 * 3);
  for (int call = 0; call < 5; ++call)
    rig.seg->predict_rgb(small.data(), 16, 8, mask.data(), 1, out.data());
  EXPECT_EQ(rig.record->runs, 3);
  EXPECT_EQ(mask[10], 0);
  // The sixth call is neither a forced nor a periodic run, and the colour is unchanged, so only
  // the new size can cause this one. Averaged with the old mask, the right half would come to 64
  // and be cut to 0; 128 everywhere shows that the old mask was dropped.
  rig.seg->predict_rgb(large.data(), 32, 16, mask.data(), 1, out.data());
  EXPECT_EQ(rig.record->runs, 4);
  EXPECT_EQ(mask, Bytes(32 * 16, 128));
}

}  // namespace
