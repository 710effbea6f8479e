// The converted model, the small generated ones, the refusals and the
// library's exported names.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "loris/image.h"
#include "loris/personseg.h"
#include "segmodel.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives an empty vector and no error, so callers have to notice
// through a size check or a refused model.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

std::string TestModel(const char* name) { return std::string(LORIS_TEST_MODELS) + "/" + name; }

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { cv::setNumThreads(1); }
};

// The converted graph against a plain run of the original operators on the
// same picture: the person logits agree, the other plane is zero.
TEST_F(ModelTest, TheConvertedGraphGivesTheOriginalLogits) {
  std::string error;
  auto model = loris::OpenObfuscatedModel(ReadFile(LORIS_MODEL_FILE), &error);
  ASSERT_NE(model, nullptr) << error;
  ASSERT_EQ(model->width(), 256);
  ASSERT_EQ(model->height(), 144);
  ASSERT_EQ(model->channels(), 3);
  const std::vector<uint8_t> bgr = ReadFile(LORIS_REFERENCE_INPUT);
  const std::vector<uint8_t> raw = ReadFile(LORIS_REFERENCE_LOGITS);
  const size_t n = 256 * 144;
  // These checks also catch a missing reference file, which reads as empty, and they must pass
  // before the memcpy below copies n floats out of raw.
  ASSERT_EQ(bgr.size(), n * 3);
  ASSERT_EQ(raw.size(), n * 4);
  std::vector<float> logits(n);
  std::memcpy(logits.data(), raw.data(), raw.size());

  const float means[3] = {103.94f, 116.78f, 123.68f}, normals[3] = {0.017f, 0.017f, 0.017f};
  // The shape puts height before width, 144 then 256, while convert below takes width first.
  auto input = Tensil::Tensor::create({1, 144, 256, 3}, Tensil::kFloat32, nullptr, Tensil::kNHWC);
  auto pre =
      Tensil::CV::ImageProcess::create(Tensil::CV::BGR, Tensil::CV::BGR, means, 3, normals, 3);
  ASSERT_EQ(pre->convert(bgr.data(), 256, 144, 0, input.get()), Tensil::kNoError);
  std::vector<float> planes;
  ASSERT_TRUE(model->Run(*input, &planes));
  ASSERT_EQ(planes.size(), 2 * n);
  double worst = 0;
  // The first n values are the background plane, the next n the person plane. With the background
  // at exactly 0, softmax reduces to the sigmoid of the person logit. The largest difference is
  // kept, so a failure reports the worst position.
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(planes[i], 0.0f) << i;
    worst = std::max(worst, static_cast<double>(std::abs(planes[n + i] - logits[i])));
  }
  EXPECT_LT(worst, 2e-3);
}

// Swaps the first and third byte of each pixel, so it is its own inverse and serves both
// directions. The size must be a multiple of 3.
Bytes ToRgb(const Bytes& bgr) {
  Bytes rgb(bgr.size());
  for (size_t i = 0; i < bgr.size(); i += 3) {
    rgb[i] = bgr[i + 2];
    rgb[i + 1] = bgr[i + 1];
    rgb[i + 2] = bgr[i];
  }
  return rgb;
}

// The astronaut portrait scaled to a camera frame.
TEST_F(ModelTest, FindsThePersonInAPortrait) {
  int pw = 0, ph = 0, pn = 0;
  // The last argument forces three bytes per pixel whatever the file holds; pn receives the file's
  // own count and must not be used to size the copy.
  unsigned char* px = stbi_load(LORIS_TEST_DATA "/pictures/astronaut.jpg", &pw, &ph, &pn, 3);
  ASSERT_NE(px, nullptr);
  Bytes bgr(px, px + static_cast<size_t>(pw) * ph * 3);
  stbi_image_free(px);
  bgr = ToRgb(bgr);  // the same swap turns R, G, B into B, G, R
  const int w = 1280, h = 720;
  Bytes frame(w * h * 3);
  loris::ResizeByte(bgr.data(), frame.data(), pw, ph, pw * 3, w, h, w * 3, 3, 0);

  const loris::PersonSeg::Created created = loris::PersonSeg::create(LORIS_MODEL_FILE);
  ASSERT_NE(created.seg, nullptr) << created.error;
  loris::PersonSeg& seg = *created.seg;
  Bytes prob(w * h);
  seg.predict_pic(frame.data(), w, h, prob.data());
  // Mean probability, 0 to 1, of a square block whose top left corner is x0, y0; the block must
  // lie inside the frame, as nothing is clamped.
  auto mean = [&](int x0, int y0, int size) {
    double s = 0;
    for (int y = y0; y < y0 + size; ++y)
      for (int x = x0; x < x0 + size; ++x) s += prob[y * w + x];
    return s / (size * size) / 255.0;
  };
  // The middle block must be clearly person and both top corners clearly background. The share of
  // person pixels then rules out a mask that is far too small or too large between these blocks.
  EXPECT_GT(mean(w / 2 - 20, h / 2 - 20, 40), 0.9);
  EXPECT_LT(mean(0, 0, 40), 0.1);
  EXPECT_LT(mean(w - 40, 0, 40), 0.1);
  size_t person = 0;
  for (unsigned char v : prob) person += v > 127;
  const double share = static_cast<double>(person) / prob.size();
  EXPECT_GT(share, 0.4);
  EXPECT_LT(share, 0.7);

  // The mask has one byte per pixel, the output three.
  Bytes mask(w * h), out(w * h * 3);
  ASSERT_EQ(seg.predict_rgb(frame.data(), w, h, mask.data(), 1, out.data()), 0);
  const Bytes blur = ToRgb(out);
  EXPECT_NE(stbi_write_png(LORIS_OUTPUT_DIR "/segmentation blur.png", w, h, 3, blur.data(), w * 3),
            0);
  // A diagonal gradient as the replacement.
  Bytes gradient(320 * 180 * 3);
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x) {
      // Written in R, G, B order for the PNG. Dividing by 319 and 179, the last column and row,
      // makes both ramps run from 0 to exactly 255.
      unsigned char* p = &gradient[(y * 320 + x) * 3];
      p[0] = static_cast<unsigned char>(x * 255 / 319);
      p[1] = static_cast<unsigned char>(y * 255 / 179);
      p[2] = 160;
    }
  const std::string bg = LORIS_OUTPUT_DIR "/segmentation gradient.png";
  // set_background reads this file back, so a failed write has to stop the test here. The
  // background is set before the call with mode 2, which draws on it.
  ASSERT_NE(stbi_write_png(bg.c_str(), 320, 180, 3, gradient.data(), 320 * 3), 0);
  ASSERT_EQ(seg.set_background(bg.c_str()), 0);
  ASSERT_EQ(seg.predict_rgb(frame.data(), w, h, mask.data(), 2, out.data()), 0);
  const Bytes replaced = ToRgb(out);
  EXPECT_NE(
      stbi_write_png(LORIS_OUTPUT_DIR "/segmentation replace.png", w, h, 3, replaced.data(), w * 3),
      0);
  // The person's middle is the frame itself, a top corner the picture.
  const size_t centre = (static_cast<size_t>(h) / 2 * w + w / 2) * 3;
  EXPECT_EQ(out[centre], frame[centre]);
  EXPECT_NE(out[3 * 5], frame[3 * 5]);
}

// α (R − G) models: the masks are known to the byte, whatever the model's
// size and channel order.
TEST_F(ModelTest, SmallModelsGiveExactMasks) {
  struct Case {
    const char* model;
    int w, h;  // the model's input
  };
  // The sizes come from the fields, not from the file names: rg_24x40 is 40 wide and 24 high. Each
  // frame has its model's own input size, so a pixel corresponds to one model position and the
  // bands keep sharp edges.
  for (const Case& c : {Case{"rg_64x36.model", 64, 36}, Case{"rg_24x40.model", 40, 24},
                        Case{"rg4_32x16.model", 32, 16}}) {
    const loris::PersonSeg::Created created = loris::PersonSeg::create(TestModel(c.model));
    ASSERT_NE(created.seg, nullptr) << c.model << ": " << created.error;
    // R − G: +60 left of a quarter of the width, +1 and −2 in the middle
    // quarters, −60 on the right: one value per column band.
    const int diffs[4] = {60, 1, -2, -60};
    Bytes frame(c.w * c.h * 3);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        unsigned char* p = &frame[(y * c.w + x) * 3];
        // Integer arithmetic splits the width into four equal bands: at width 40, columns 0 to 9
        // give band 0 and columns 30 to 39 band 3.
        const int d = diffs[x * 4 / c.w];
        p[0] = 77;
        // Green and red lie around 120 and differ by exactly d: 60 gives 90 and 150, 1 gives 120
        // and 121, −2 gives 121 and 119. Blue is constant.
        p[1] = static_cast<unsigned char>(120 - d / 2);
        p[2] = static_cast<unsigned char>(120 - d / 2 + d);
      }
    Bytes mask(c.w * c.h), out(c.w * c.h * 3), prob(c.w * c.h);
    ASSERT_EQ(created.seg->predict_rgb(frame.data(), c.w, c.h, mask.data(), 3, out.data()), 0);
    created.seg->predict_pic(frame.data(), c.w, c.h, prob.data());
    // p × 255 of sigmoid(60), (1), (−2), (−60): 255 (or 254 where p falls
    // just short of 1 in float), 186, 30, 0.
    const int want_prob[4] = {255, 186, 30, 0};
    // The mask is cut to two values rather than scaled: probability 0.73 in the second band gives
    // 128, 0.12 in the third gives 0.
    const int want_mask[4] = {128, 128, 0, 0};
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const int band = x * 4 / c.w;
        ASSERT_EQ(mask[y * c.w + x], want_mask[band]) << c.model << " " << x << "," << y;
        ASSERT_NEAR(prob[y * c.w + x], want_prob[band], band == 0 ? 1 : 0)
            << c.model << " " << x << "," << y;
      }
  }
}

TEST_F(ModelTest, ModelsOfAnotherShapeOrNotObfuscatedAreRefused) {
  const std::string big = std::string(LORIS_OUTPUT_DIR) + "/too_big.model";
  {
    // Seeking to the limit and writing one byte makes the file 64 MiB + 1 byte long, the smallest
    // size over the limit, without writing the rest. The block closes the stream, so the data is
    // on file before create reads it.
    std::ofstream f(big, std::ios::binary);
    f.seekp(static_cast<std::streamoff>(loris::kMaxModelBytes));
    f.put(0);
  }
  const std::vector<uint8_t> good = ReadFile(TestModel("rg_64x36.model"));
  const std::string cut = std::string(LORIS_OUTPUT_DIR) + "/cut.model";
  {
    std::ofstream f(cut, std::ios::binary);
    f.write(reinterpret_cast<const char*>(good.data()),
            static_cast<std::streamsize>(good.size() - 9));
  }
  const std::string empty = std::string(LORIS_OUTPUT_DIR) + "/empty.model";
  // Opening for output creates the file, or cuts an older one to zero length.
  std::ofstream(empty, std::ios::binary).close();
  struct Case {
    std::string path;
    const char* reason;
  };
  // Each reason is searched for inside the error text, so the wording around it may change but
  // these fragments may not.
  const Case cases[] = {
      {TestModel("rg_out_name.model"), "no output \"output\""},
      {TestModel("rg_three_planes.model"), "not two planes"},
      {TestModel("rg_64x36.onnx"), "refused"},
      {TestModel("rg_symbolic.model"), "refused"},
      {cut, "refused"},
      {big, "larger than 64 MiB"},
      {empty, "empty"},
  };
  for (const Case& c : cases) {
    const loris::PersonSeg::Created created = loris::PersonSeg::create(c.path);
    // EXPECT rather than ASSERT, so one wrongly accepted model does not keep the other cases from
    // running.
    EXPECT_EQ(created.seg, nullptr) << c.path;
    EXPECT_NE(created.error.find(c.reason), std::string::npos) << c.path << ": " << created.error;
  }
  std::remove(big.c_str());
}

// A host finds the API by name in the library file; the inference layer's
// names stay inside.
TEST(LibraryTest, ExportsItsNamesAndHidesTheRest) {
  // RTLD_NOW resolves the library's functions at load time, so an unresolved one fails here with a
  // message from dlerror. RTLD_LOCAL keeps its names out of later global lookups; they are reached
  // through the handle.
  void* lib = dlopen(LORIS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  // Taking addresses lets the compiler supply the mangled names: dladdr turns each address into
  // its symbol name, which is then looked up in the library. A changed signature therefore needs
  // no edit in this list.
  const void* functions[] = {
      reinterpret_cast<const void*>(&loris::BoxBlur),
      reinterpret_cast<const void*>(&loris::IM_BoxBlur_SSE),
      reinterpret_cast<const void*>(&loris::IM_BoxBlur_C),
      reinterpret_cast<const void*>(&loris::IM_GetMirrorPos),
      reinterpret_cast<const void*>(&loris::FillLeftAndRight_Mirror_C),
      reinterpret_cast<const void*>(&loris::FillLeftAndRight_Mirror_SSE),
      reinterpret_cast<const void*>(&loris::SumofArray_C),
      reinterpret_cast<const void*>(&loris::SumofArray_SSE),
      reinterpret_cast<const void*>(&loris::_mm_storesi128_4char),
      reinterpret_cast<const void*>(&loris::ResizeByte),
      reinterpret_cast<const void*>(&loris::Yuv420ToBgr),
      reinterpret_cast<const void*>(&loris::Yuv420ToBgr_split),
      reinterpret_cast<const void*>(&loris::simd_cpu_feature_available),
  };
  for (const void* fn : functions) {
    Dl_info info{};
    // dladdr returns 0 on failure, and it can also succeed without finding a symbol, leaving
    // dli_sname null; both are ruled out before dlsym uses the name.
    ASSERT_NE(dladdr(fn, &info), 0);
    ASSERT_NE(info.dli_sname, nullptr);
    EXPECT_NE(dlsym(lib, info.dli_sname), nullptr) << info.dli_sname;
  }
  // These are spelled out because a constructor or destructor has no address to take and a member
  // function pointer does not convert to a plain pointer. Parameter types are part of a mangled
  // name, so the strings here and in the hidden list below must follow any change of signature.
  for (const char* name :
       {"_ZN5loris9PersonSegC1EPKci", "_ZN5loris9PersonSegD1Ev",
        "_ZN5loris9PersonSeg11predict_rgbEPKhiiPhiS3_", "_ZN5loris9PersonSeg11predict_picEPKhiiPh",
        "_ZN5loris9PersonSeg14set_backgroundEPKc", "_ZN5loris9PersonSeg12process_maskEPKf"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  // The inference layer and the helpers only the library and its tests call.
  for (const char* name :
       {"_ZN6Tensil11Interpreter16createFromBufferEPKvmPNSt7__cxx1112basic_"
        "stringIcSt11char_traitsIcESaIcEEE",
        "_ZN5loris19OpenObfuscatedModelESt6vectorIhSaIhEEPNSt7__cxx1112basic_"
        "stringIcSt11char_traitsIcESaIcEEE",
        "_ZN5loris13DecodePictureEPKhmPNS_7PictureE",
        "_ZN5loris18PersonSegWithModelESt10unique_ptrINS_8SegModelESt14default_deleteIS1_EE"})
    EXPECT_EQ(dlsym(lib, name), nullptr) << name;
  dlclose(lib);
}

}  // namespace
