/*
 * Exercises the interpreter, tensors and image pre-processor on small ONNX models read from the
 * directory in TENSIL_TEST_MODELS. The full path goes from model bytes to an interpreter, then a
 * session, whose input is filled from a channels-last host tensor that the pre-processor wrote;
 * after the run the output is copied back to host tensors and compared with the source pixels.
 * Other tests cover refusals, which come back as null, false or an error code, and the layout and
 * normalizing arithmetic on hand-sized data.
 */
#include "tensil/tensil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace {

using Tensil::Interpreter;
using Tensil::Session;
using Tensil::Tensor;

// A file that cannot be opened gives an empty vector rather than a failure, so callers assert on
// the size where it matters.
std::vector<uint8_t> ReadModel(const std::string& name) {
  std::ifstream in(std::string(TENSIL_TEST_MODELS) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

// Indexed by channel in memory order, blue first: a byte v becomes (v − mean) × normal, so blue 0
// becomes about −1.767.
const float kMeans[3] = {103.94f, 116.78f, 123.68f};
const float kNormals[3] = {0.017f, 0.017f, 0.017f};

class TensilTest : public ::testing::Test {
 protected:
  // The setting is process-wide; OpenCV's parallel loops then run on one thread.
  void SetUp() override { cv::setNumThreads(1); }
};

TEST_F(TensilTest, RefusesBytesThatAreNoUsableModel) {
  const std::vector<uint8_t> good = ReadModel("rg_64x36.onnx");
  // Keeps the derived cases distinct from "empty": with at least 101 bytes, the truncated half
  // still holds 50.
  ASSERT_GT(good.size(), 100u);
  std::vector<uint8_t> flipped = good;
  for (uint8_t& b : flipped) b ^= 0x5A;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"one byte", {0x08}},
      {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
      {"obfuscated", flipped},
      {"sizes by name", ReadModel("rg_symbolic.onnx")},
      {"no rows", ReadModel("rg_zero_rows.onnx")},
      {"20000 x 20000", ReadModel("rg_huge.onnx")},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Interpreter::createFromBuffer(c.bytes.data(), c.bytes.size(), &error), nullptr)
        << c.what;
    // A refusal must also explain itself, so null alone does not pass.
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// OpenCV checks shapes while it reads the graph or when it first runs it:
// either way the failure comes back as a refusal with OpenCV's reason.
TEST_F(TensilTest, AGraphOpenCVCannotRunIsRefusedWithItsReason) {
  const std::vector<uint8_t> bytes = ReadModel("wrong_weights.onnx");
  ASSERT_FALSE(bytes.empty());
  std::string error;
  auto net = Interpreter::createFromBuffer(bytes.data(), bytes.size(), &error);
  if (net) {
    EXPECT_EQ(net->createSession(Tensil::ScheduleConfig{}, &error), nullptr);
  }
  // Both calls write to the same string, so this one check covers a refusal at either stage.
  EXPECT_NE(error.find("OpenCV"), std::string::npos) << error;
}

// Frame bytes through the pre-processor, the session and back: the second
// plane is R − G of every pixel, in the host tensor's layout.
TEST_F(TensilTest, RunsAGraphFromChannelsLastHostTensors) {
  const std::vector<uint8_t> bytes = ReadModel("rg_64x36.onnx");
  auto net = Interpreter::createFromBuffer(bytes.data(), bytes.size());
  ASSERT_NE(net, nullptr);
  Tensil::BackendConfig backend;
  backend.precision = Tensil::PrecisionMode::kLow;
  Tensil::ScheduleConfig config;
  // Only a pointer is stored, so backend has to outlive the use of config.
  config.backendConfig = &backend;
  Session* session = net->createSession(config);
  ASSERT_NE(session, nullptr);
  // Everything below, the run included, must work from the session once the model is released.
  net->releaseModel();

  Tensor* input = net->getSessionInput(session, nullptr);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(net->getSessionInput(session, "other"), nullptr);
  EXPECT_EQ(input->width(), 64);
  EXPECT_EQ(input->height(), 36);
  EXPECT_EQ(input->channel(), 3);

  const int w = 64, h = 36;
  // The three channels repeat with different periods, so shifted pixels or swapped channels show
  // up. R − G also takes both signs: 255 at pixel 0, and 57 − 198 = −141 at pixel 198.
  std::vector<uint8_t> bgr(w * h * 3);
  for (int i = 0; i < w * h; ++i) {
    bgr[i * 3 + 0] = static_cast<uint8_t>(i * 7);
    bgr[i * 3 + 1] = static_cast<uint8_t>(i % 251);
    bgr[i * 3 + 2] = static_cast<uint8_t>(255 - i % 199);
  }
  auto host = Tensor::create({1, h, w, 3}, Tensil::kFloat32, nullptr, Tensil::kNHWC);
  ASSERT_NE(host, nullptr);
  auto pre =
      Tensil::CV::ImageProcess::create(Tensil::CV::BGR, Tensil::CV::BGR, kMeans, 3, kNormals, 3);
  ASSERT_NE(pre, nullptr);
  // Stride 0 stands for tightly packed rows, here 64 × 3 = 192 bytes.
  ASSERT_EQ(pre->convert(bgr.data(), w, h, 0, host.get()), Tensil::kNoError);
  ASSERT_TRUE(input->copyFromHostTensor(host.get()));
  ASSERT_EQ(net->runSession(session), Tensil::kNoError);

  EXPECT_EQ(net->getSessionOutput(session, "out"), nullptr);
  Tensor* output = net->getSessionOutput(session, "output");
  ASSERT_NE(output, nullptr);
  Tensor copy(output, output->getDimensionType());
  ASSERT_TRUE(output->copyToHostTensor(&copy));
  ASSERT_EQ(copy.shape(), (std::vector<int>{1, 2, h, w}));
  const float* planes = copy.host();
  for (int i = 0; i < w * h; ++i) {
    ASSERT_NEAR(planes[i], 0.0f, 1e-6) << i;
    // The expected value is in byte units although the input was normalized, so the graph itself
    // undoes means and normals; the tolerance absorbs the float rounding. Pixel 200 gives 254 −
    // 200 = 54.
    ASSERT_NEAR(planes[w * h + i], bgr[i * 3 + 2] - bgr[i * 3 + 1], 2e-3) << i;
  }

  // Channels last: the two values of a position sit side by side.
  Tensor last(output, Tensil::kNHWC);
  ASSERT_TRUE(output->copyToHostTensor(&last));
  // Exact equality holds because both copies come from the same output and only the order differs:
  // index 11 here, 2309 in the planes.
  EXPECT_EQ(last.host()[2 * 5 + 1], planes[w * h + 5]);
  EXPECT_TRUE(net->releaseSession(session));
  EXPECT_FALSE(net->releaseSession(session));
}

TEST_F(TensilTest, TensorsTransposeBetweenLayoutsAndRefuseOtherSizes) {
  std::vector<float> values(2 * 3 * 4);
  // Each value equals its channels-last index, so a misplaced element is identifiable: value 1,
  // channel 1 of the first position, belongs at index 12 in channels-first order.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i);
  auto nhwc = Tensor::create({1, 3, 4, 2}, Tensil::kFloat32, values.data(), Tensil::kNHWC);
  ASSERT_NE(nhwc, nullptr);
  Tensor nchw(nhwc.get(), Tensil::kNCHW);
  ASSERT_TRUE(nhwc->copyToHostTensor(&nchw));
  EXPECT_EQ(nchw.shape(), (std::vector<int>{1, 2, 3, 4}));
  // Channel 1, row 2, column 3: channels-last index (2 × 4 + 3) × 2 + 1.
  EXPECT_EQ(nchw.host()[1 * 12 + 2 * 4 + 3], values[(2 * 4 + 3) * 2 + 1]);
  Tensor back(&nchw, Tensil::kNHWC, false);
  ASSERT_TRUE(back.copyFromHostTensor(&nchw));
  EXPECT_EQ(std::vector<float>(back.host(), back.host() + values.size()), values);

  // Same rows and columns but one channel, 12 values against 24.
  auto other = Tensor::create({1, 3, 4, 1}, Tensil::kFloat32, nullptr, Tensil::kNHWC);
  EXPECT_FALSE(nhwc->copyToHostTensor(other.get()));
  EXPECT_FALSE(nhwc->copyToHostTensor(nullptr));
  // Wrong rank, a zero, a negative, and a size whose 65536 × 65536 is 2^32, which would wrap to 0
  // in 32-bit arithmetic.
  for (const std::vector<int>& bad :
       std::vector<std::vector<int>>{{1, 2, 3}, {1, 0, 4, 2}, {1, -3, 4, 2}, {1, 65536, 65536, 3}})
    EXPECT_EQ(Tensor::create(bad, Tensil::kFloat32, nullptr, Tensil::kNHWC), nullptr);
}

TEST_F(TensilTest, ImageProcessNormalizesEachChannelAndChecksSizes) {
  // Two BGRA pixels in rows of 12 bytes (4 bytes of padding).
  const uint8_t px[12] = {10, 20, 30, 40, 110, 120, 130, 140, 0xEE, 0xEE, 0xEE, 0xEE};
  auto pre =
      Tensil::CV::ImageProcess::create(Tensil::CV::BGRA, Tensil::CV::BGRA, kMeans, 3, kNormals, 3);
  ASSERT_NE(pre, nullptr);
  auto t = Tensor::create({1, 1, 2, 4}, Tensil::kFloat32, nullptr, Tensil::kNHWC);
  ASSERT_EQ(pre->convert(px, 2, 1, 12, t.get()), Tensil::kNoError);
  EXPECT_FLOAT_EQ(t->host()[0], (10 - 103.94f) * 0.017f);
  // Four floats a pixel, so index 5 is the second pixel's green.
  EXPECT_FLOAT_EQ(t->host()[5], (120 - 116.78f) * 0.017f);
  // The fourth channel has no mean or normal: mean 0, normal 1.
  EXPECT_FLOAT_EQ(t->host()[7], 140.0f);

  // Stride 12 fits three BGRA pixels exactly, so only the width, 3 against the tensor's 2, is at
  // odds.
  EXPECT_EQ(pre->convert(px, 3, 1, 12, t.get()), Tensil::kShapeMismatch);
  // Two BGRA pixels need 8 bytes, so a stride of 7 would make rows overlap.
  EXPECT_EQ(pre->convert(px, 2, 1, 7, t.get()), Tensil::kInvalidArgument);
  EXPECT_EQ(pre->convert(nullptr, 2, 1, 0, t.get()), Tensil::kInvalidArgument);
  EXPECT_EQ(
      Tensil::CV::ImageProcess::create(Tensil::CV::BGR, Tensil::CV::BGRA, kMeans, 3, kNormals, 3),
      nullptr);
}

}  // namespace
