// Tensil: the inference layer the segmentation library runs its model on.
// Models are ONNX graphs with one input [1, C, H, W] of fixed sizes, run on
// OpenCV's dnn module (its own backend, CPU target). Host tensors default to
// channels-last; session tensors are channels-first and copies between the
// two transpose. OpenCV's thread count is process-wide: the host sets it.
#ifndef TENSIL_TENSIL_H
#define TENSIL_TENSIL_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tensil {

enum ErrorCode : int {
  kNoError = 0,
  kInvalidArgument = 1,
  kShapeMismatch = 2,
  kComputeFailed = 3,
};

// Order of a tensor's four dimensions in memory.
enum DimensionType : int {
  kNHWC = 0,
  kNCHW = 1,
};

enum DataType : int { kFloat32 = 0 };

class Tensor {
 public:
  // shape in the order that dims names; nullptr for a shape that is not four
  // positive sizes or is too large. data, when given, is copied in.
  static std::unique_ptr<Tensor> create(const std::vector<int>& shape, DataType type,
                                        const void* data, DimensionType dims);
  // A tensor of like's sizes laid out as dims; its values are zero when
  // allocate is set, else it holds no values until a copy fills it.
  Tensor(const Tensor* like, DimensionType dims, bool allocate = true);
  Tensor(const Tensor&) = delete;
  Tensor& operator=(const Tensor&) = delete;
  ~Tensor();

  // Copies between tensors of the same sizes, transposing between layouts.
  bool copyFromHostTensor(const Tensor* host);
  bool copyToHostTensor(Tensor* host) const;

  DimensionType getDimensionType() const { return dims_; }
  std::vector<int> shape() const;
  int batch() const { return n_; }
  int channel() const { return c_; }
  int height() const { return h_; }
  int width() const { return w_; }
  size_t elementCount() const;
  float* host() { return values_.empty() ? nullptr : values_.data(); }
  const float* host() const { return values_.empty() ? nullptr : values_.data(); }

 private:
  Tensor(int n, int c, int h, int w, DimensionType dims, bool allocate);
  friend class Interpreter;
  size_t Index(int n, int c, int h, int w) const;

  int n_ = 0, c_ = 0, h_ = 0, w_ = 0;
  DimensionType dims_ = kNHWC;
  std::vector<float> values_;
};

enum class ForwardType : int { kCpu = 0 };
enum class MemoryMode : int { kNormal = 0, kHigh = 1, kLow = 2 };
enum class PowerMode : int { kNormal = 0, kHigh = 1, kLow = 2 };
enum class PrecisionMode : int { kNormal = 0, kHigh = 1, kLow = 2 };

// Hints of the caller; the OpenCV backend runs the same way for all of them.
struct BackendConfig {
  MemoryMode memory = MemoryMode::kNormal;
  PowerMode power = PowerMode::kNormal;
  PrecisionMode precision = PrecisionMode::kNormal;
};

struct ScheduleConfig {
  ForwardType type = ForwardType::kCpu;
  // Advisory: OpenCV's thread count is the host's, process-wide.
  int numThread = 1;
  std::vector<std::string> saveTensors;
  const BackendConfig* backendConfig = nullptr;
};

class Session;

class Interpreter {
 public:
  // nullptr (and the reason in *error) for bytes that are no usable model.
  // The bytes may be freed on return.
  static std::unique_ptr<Interpreter> createFromBuffer(const void* data, size_t size,
                                                       std::string* error = nullptr);
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;
  ~Interpreter();

  // Runs the graph once on zeros to learn its output sizes; nullptr when it
  // does not run (the reason in *error). The interpreter owns the session.
  Session* createSession(const ScheduleConfig& config, std::string* error = nullptr);
  bool releaseSession(Session* session);
  // Drops what was kept of the model description; sessions stay usable.
  void releaseModel();
  // The single input (name null or the input's name); nullptr otherwise.
  Tensor* getSessionInput(const Session* session, const char* name);
  // The output of that name, with the sizes of the last run.
  Tensor* getSessionOutput(const Session* session, const char* name);
  ErrorCode runSession(Session* session) const;

 private:
  struct Model;
  explicit Interpreter(std::unique_ptr<Model> model);
  std::unique_ptr<Model> model_;
  std::vector<std::unique_ptr<Session>> sessions_;
};

namespace CV {

enum ImageFormat : int { BGR = 2, BGRA = 4 };

// (byte − mean) × normal per channel into a float tensor.
class ImageProcess {
 public:
  // Up to four means and normals; missing channels take mean 0, normal 1.
  // Source and destination format must be the same; nullptr otherwise.
  static std::unique_ptr<ImageProcess> create(ImageFormat source, ImageFormat dest,
                                              const float* means, int meanCount,
                                              const float* normals, int normalCount,
                                              const Tensor* destTensor = nullptr);
  // Pixels of width × height, rows of stride bytes (0: packed), into dest,
  // whose sizes must be 1 × height × width × the format's channels.
  ErrorCode convert(const uint8_t* source, int width, int height, int stride, Tensor* dest) const;

 private:
  ImageProcess() = default;
  int channels_ = 0;
  float mean_[4] = {0, 0, 0, 0};
  float normal_[4] = {1, 1, 1, 1};
};

}  // namespace CV

}  // namespace Tensil

#endif  // TENSIL_TENSIL_H
