/*
 * Runs ONNX models through OpenCV's dnn module and moves data between tensors of either layout. An
 * Interpreter is made from model bytes, and its createSession does a trial run that fixes the
 * output sizes. The caller then fills the session's input, by copyFromHostTensor or
 * ImageProcess::convert, calls runSession and reads the outputs. Session and tensor pointers
 * handed out belong to the interpreter and die with the session. OpenCV's exceptions in loading
 * and running are caught and become a null pointer or an error code.
 */
#include "tensil/tensil.h"

#include <algorithm>
#include <exception>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "onnx_info.h"

namespace Tensil {

namespace {

constexpr int64_t kMaxTensorElements = int64_t{1} << 28;

// Multiplies step by step, so that with int sizes no product overflows 64 bits: each factor joins
// a product already known to be at most 2^28. 1 × 1 × 16384 × 16384 is exactly the limit and
// passes; with three channels it fails.
bool SizesFit(int64_t n, int64_t c, int64_t h, int64_t w) {
  if (n < 1 || c < 1 || h < 1 || w < 1) return false;
  return n * c <= kMaxTensorElements && n * c * h <= kMaxTensorElements &&
         n * c * h * w <= kMaxTensorElements;
}

void SetError(std::string* error, const std::string& why) {
  if (error) *error = why;
}

}  // namespace

// ---- Tensor ----

Tensor::Tensor(int n, int c, int h, int w, DimensionType dims, bool allocate)
    : n_(n), c_(c), h_(h), w_(w), dims_(dims) {
  // Without allocate, values_ stays empty: host() gives nullptr and the tensor cannot be a copy's
  // source until a copy has filled it.
  if (allocate) values_.assign(elementCount(), 0.0f);
}

// A null like gives four zero sizes, so the tensor has no elements and host() returns nullptr.
Tensor::Tensor(const Tensor* like, DimensionType dims, bool allocate)
    : Tensor(like ? like->n_ : 0, like ? like->c_ : 0, like ? like->h_ : 0, like ? like->w_ : 0,
             dims, allocate) {}

Tensor::~Tensor() = default;

std::unique_ptr<Tensor> Tensor::create(const std::vector<int>& shape, DataType type,
                                       const void* data, DimensionType dims) {
  if (type != kFloat32 || shape.size() != 4 || (dims != kNHWC && dims != kNCHW)) return nullptr;
  const int n = shape[0];
  // The same picture is {1, 480, 640, 3} as kNHWC and {1, 3, 480, 640} as kNCHW; both give c = 3,
  // h = 480, w = 640.
  const int c = dims == kNHWC ? shape[3] : shape[1];
  const int h = dims == kNHWC ? shape[1] : shape[2];
  const int w = dims == kNHWC ? shape[2] : shape[3];
  if (!SizesFit(n, c, h, w)) return nullptr;
  std::unique_ptr<Tensor> t(new Tensor(n, c, h, w, dims, true));
  // data must hold elementCount() floats, already in the order of dims.
  if (data) {
    const float* f = static_cast<const float*>(data);
    std::copy(f, f + t->elementCount(), t->values_.begin());
  }
  return t;
}

std::vector<int> Tensor::shape() const {
  return dims_ == kNHWC ? std::vector<int>{n_, h_, w_, c_} : std::vector<int>{n_, c_, h_, w_};
}

size_t Tensor::elementCount() const { return static_cast<size_t>(n_) * c_ * h_ * w_; }

// With 3 channels, height 2 and width 4, the element c = 1, h = 0, w = 2 lies at (0 × 4 + 2) × 3 +
// 1 = 7 in kNHWC and at (1 × 2 + 0) × 4 + 2 = 10 in kNCHW.
size_t Tensor::Index(int n, int c, int h, int w) const {
  if (dims_ == kNHWC) return ((static_cast<size_t>(n) * h_ + h) * w_ + w) * c_ + c;
  return ((static_cast<size_t>(n) * c_ + c) * h_ + h) * w_ + w;
}

bool Tensor::copyFromHostTensor(const Tensor* host) {
  if (!host) return false;
  return host->copyToHostTensor(this);
}

// Both copy directions end here. It refuses a copy onto itself, differing sizes and a source
// without values; a destination made without values gets its memory now.
bool Tensor::copyToHostTensor(Tensor* host) const {
  if (!host || host == this) return false;
  if (host->n_ != n_ || host->c_ != c_ || host->h_ != h_ || host->w_ != w_) return false;
  if (values_.size() != elementCount()) return false;
  if (host->values_.size() != elementCount()) host->values_.assign(elementCount(), 0.0f);
  if (host->dims_ == dims_) {
    host->values_ = values_;
    return true;
  }
  for (int n = 0; n < n_; ++n)
    for (int c = 0; c < c_; ++c)
      for (int h = 0; h < h_; ++h)
        for (int w = 0; w < w_; ++w)
          host->values_[host->Index(n, c, h, w)] = values_[Index(n, c, h, w)];
  return true;
}

// ---- Interpreter ----

struct Interpreter::Model {
  cv::dnn::Net net;
  OnnxInfo info;
};

// outputNames[i] and outputs[i] belong together, and Forward returns its mats in that order too.
class Session {
 public:
  cv::dnn::Net net;
  std::string inputName;
  std::unique_ptr<Tensor> input;
  std::vector<std::string> outputNames;
  std::vector<std::unique_ptr<Tensor>> outputs;
};

Interpreter::Interpreter(std::unique_ptr<Model> model) : model_(std::move(model)) {}
Interpreter::~Interpreter() = default;

std::unique_ptr<Interpreter> Interpreter::createFromBuffer(const void* data, size_t size,
                                                           std::string* error) {
  auto model = std::make_unique<Model>();
  // Reading the description first refuses unsuitable models before OpenCV parses them, and gives
  // createSession the input sizes it needs.
  if (!ReadOnnxInfo(static_cast<const uint8_t*>(data), size, &model->info, error)) return nullptr;
  try {
    model->net = cv::dnn::readNetFromONNX(static_cast<const char*>(data), size);
    if (model->net.empty()) {
      SetError(error, "OpenCV read no layers from the model");
      return nullptr;
    }
    model->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    model->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
  } catch (const cv::Exception& e) {
    SetError(error, std::string("OpenCV refused the model: ") + e.what());
    return nullptr;
  } catch (const std::exception& e) {
    SetError(error, std::string("OpenCV refused the model: ") + e.what());
    return nullptr;
  }
  return std::unique_ptr<Interpreter>(new Interpreter(std::move(model)));
}

namespace {

// One forward pass over the session's input into mats, one per output.
bool Forward(Session* s, std::vector<cv::Mat>* outs, std::string* error) {
  try {
    const int sizes[4] = {s->input->batch(), s->input->channel(), s->input->height(),
                          s->input->width()};
    // The Mat wraps the input tensor's memory without copying, so the tensor must hold values and
    // be channels-first, as createSession makes it.
    cv::Mat blob(4, sizes, CV_32F, s->input->host());
    s->net.setInput(blob, s->inputName);
    std::vector<cv::String> names(s->outputNames.begin(), s->outputNames.end());
    s->net.forward(*outs, names);
  } catch (const cv::Exception& e) {
    SetError(error, std::string("the model did not run: ") + e.what());
    return false;
  } catch (const std::exception& e) {
    SetError(error, std::string("the model did not run: ") + e.what());
    return false;
  }
  if (outs->size() != s->outputNames.size()) {
    SetError(error, "the model gave a wrong number of outputs");
    return false;
  }
  // These checks let the callers take each output as one flat run of floats and build a Tensor
  // from its four sizes.
  for (const cv::Mat& m : *outs) {
    if (m.dims != 4 || m.type() != CV_32F || !m.isContinuous() ||
        !SizesFit(m.size[0], m.size[1], m.size[2], m.size[3])) {
      SetError(error, "an output is not a four-dimensional float tensor");
      return false;
    }
  }
  return true;
}

}  // namespace

Session* Interpreter::createSession(const ScheduleConfig& config, std::string* error) {
  if (!model_ || config.type != ForwardType::kCpu) {
    SetError(error, "no model or not a CPU session");
    return nullptr;
  }
  auto s = std::make_unique<Session>();
  // Copying a Net copies a counted handle, so the sessions of one interpreter share a network and
  // must not run at the same time. Forward sets the input anew for each run.
  s->net = model_->net;
  s->inputName = model_->info.input.name;
  const std::vector<int64_t>& d = model_->info.input.dims;
  // The casts lose nothing, since ReadOnnxInfo has bounded the sizes. The zeros filled in here are
  // the trial run's input.
  s->input.reset(new Tensor(static_cast<int>(d[0]), static_cast<int>(d[1]), static_cast<int>(d[2]),
                            static_cast<int>(d[3]), kNCHW, true));
  for (const OnnxValue& o : model_->info.outputs) s->outputNames.push_back(o.name);
  std::vector<cv::Mat> outs;
  if (!Forward(s.get(), &outs, error)) return nullptr;
  // Only the sizes of the trial run are kept; the output tensors hold zeros until runSession.
  for (const cv::Mat& m : outs)
    s->outputs.emplace_back(new Tensor(m.size[0], m.size[1], m.size[2], m.size[3], kNCHW, true));
  // The vector holds pointers, so a returned Session stays where it is when more are added.
  sessions_.push_back(std::move(s));
  return sessions_.back().get();
}

// Destroys the session along with its input and output tensors. A null pointer or another
// interpreter's session is not found and gives false.
bool Interpreter::releaseSession(Session* session) {
  auto it =
      std::find_if(sessions_.begin(), sessions_.end(),
                   [session](const std::unique_ptr<Session>& s) { return s.get() == session; });
  if (it == sessions_.end()) return false;
  sessions_.erase(it);
  return true;
}

void Interpreter::releaseModel() {
  // The sessions hold their own reference to the network.
  if (model_) model_->net = cv::dnn::Net();
}

Tensor* Interpreter::getSessionInput(const Session* session, const char* name) {
  if (!session) return nullptr;
  if (name && session->inputName != name) return nullptr;
  return session->input.get();
}

Tensor* Interpreter::getSessionOutput(const Session* session, const char* name) {
  if (!session || !name) return nullptr;
  for (size_t i = 0; i < session->outputNames.size(); ++i)
    if (session->outputNames[i] == name) return session->outputs[i].get();
  return nullptr;
}

ErrorCode Interpreter::runSession(Session* session) const {
  if (!session) return kInvalidArgument;
  std::vector<cv::Mat> outs;
  if (!Forward(session, &outs, nullptr)) return kComputeFailed;
  for (size_t i = 0; i < outs.size(); ++i) {
    Tensor& t = *session->outputs[i];
    const cv::Mat& m = outs[i];
    // Sizes must match those of the trial run. On a mismatch, the outputs before this one already
    // hold the new values.
    if (m.size[0] != t.n_ || m.size[1] != t.c_ || m.size[2] != t.h_ || m.size[3] != t.w_)
      return kShapeMismatch;
    const float* p = m.ptr<float>();
    std::copy(p, p + t.elementCount(), t.values_.begin());
  }
  return kNoError;
}

// ---- ImageProcess ----

namespace CV {

std::unique_ptr<ImageProcess> ImageProcess::create(ImageFormat source, ImageFormat dest,
                                                   const float* means, int meanCount,
                                                   const float* normals, int normalCount,
                                                   const Tensor* /*destTensor*/) {
  if (source != dest || (source != BGR && source != BGRA)) return nullptr;
  if (meanCount < 0 || normalCount < 0 || (meanCount && !means) || (normalCount && !normals))
    return nullptr;
  std::unique_ptr<ImageProcess> p(new ImageProcess());
  p->channels_ = source == BGR ? 3 : 4;
  // Values past the fourth are ignored, and with BGR a fourth one is stored but not used.
  for (int i = 0; i < std::min(meanCount, 4); ++i) p->mean_[i] = means[i];
  for (int i = 0; i < std::min(normalCount, 4); ++i) p->normal_[i] = normals[i];
  return p;
}

ErrorCode ImageProcess::convert(const uint8_t* source, int width, int height, int stride,
                                Tensor* dest) const {
  if (!source || !dest || width < 1 || height < 1 || stride < 0) return kInvalidArgument;
  const int64_t row = static_cast<int64_t>(width) * channels_;
  // A packed row too long for an int is capped at INT32_MAX here, and the next check then refuses
  // it.
  if (stride == 0) stride = static_cast<int>(std::min<int64_t>(row, INT32_MAX));
  if (stride < row) return kInvalidArgument;
  if (dest->batch() != 1 || dest->height() != height || dest->width() != width ||
      dest->channel() != channels_ || !dest->host())
    return kShapeMismatch;
  float* out = dest->host();
  const bool nhwc = dest->getDimensionType() == kNHWC;
  const size_t plane = static_cast<size_t>(width) * height;
  for (int y = 0; y < height; ++y) {
    // Steps by stride, not by row: a BGR image 100 wide with a stride of 320 has 300 bytes of
    // pixels and 20 skipped per row.
    const uint8_t* px = source + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x, px += channels_) {
      const size_t pos = static_cast<size_t>(y) * width + x;
      for (int c = 0; c < channels_; ++c) {
        const float v = (static_cast<float>(px[c]) - mean_[c]) * normal_[c];
        // For width 4, height 2 and three channels, the pixel x = 2, y = 1 has pos 6; its channel
        // 1 goes to 6 × 3 + 1 = 19 in kNHWC and to 1 × 8 + 6 = 14 in kNCHW.
        out[nhwc ? pos * channels_ + c : c * plane + pos] = v;
      }
    }
  }
  return kNoError;
}

}  // namespace CV

}  // namespace Tensil
