// A scripted stand-in for the inference: it records every input it is given
// and answers with the planes a script makes for that run.
#ifndef LORIS_TESTS_FAKE_MODEL_H
#define LORIS_TESTS_FAKE_MODEL_H

#include <functional>
#include <memory>
#include <vector>

#include "segmodel.h"

namespace loristest {

struct FakeRecord {
  int runs = 0;
  std::vector<float> last_input;  // channels-last, as given
  std::vector<int> last_shape;
};

// Fills the person plane from a probability per position (the other plane
// is 0): the logit of p, so the pipeline's softmax gives p back.
using Script = std::function<float(int run, int x, int y)>;

class FakeModel : public loris::SegModel {
 public:
  FakeModel(int w, int h, int c, Script script, std::shared_ptr<FakeRecord> record)
      : w_(w), h_(h), c_(c), script_(std::move(script)), record_(std::move(record)) {}
  int width() const override { return w_; }
  int height() const override { return h_; }
  int channels() const override { return c_; }
  bool Run(const Tensil::Tensor& input, std::vector<float>* planes) override {
    record_->last_input.assign(input.host(), input.host() + input.elementCount());
    record_->last_shape = input.shape();
    const size_t n = static_cast<size_t>(w_) * h_;
    planes->assign(2 * n, 0.0f);
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) (*planes)[n + y * w_ + x] = script_(record_->runs, x, y);
    ++record_->runs;
    return true;
  }

 private:
  int w_, h_, c_;
  Script script_;
  std::shared_ptr<FakeRecord> record_;
};

// Logits of a clear answer.
constexpr float kPerson = 30.0f;
constexpr float kBackground = -30.0f;

}  // namespace loristest

#endif  // LORIS_TESTS_FAKE_MODEL_H
