// What the layer must know of a model before OpenCV has run it: the real
// input's name and sizes and the outputs' names, read from the serialized
// graph (OpenCV 4.6 cannot tell input shapes before an input is set).
#ifndef TENSIL_ONNX_INFO_H
#define TENSIL_ONNX_INFO_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tensil {

struct OnnxValue {
  std::string name;
  int32_t elemType = 0;
  std::vector<int64_t> dims;  // -1 for a size given by name or not at all
};

struct OnnxInfo {
  OnnxValue input;
  std::vector<OnnxValue> outputs;
};

// Limits of the input tensor the layer accepts.
constexpr int64_t kMaxInputSide = 16384;
constexpr int64_t kMaxInputElements = int64_t{1} << 24;

// false (with the reason) unless the bytes are a graph with exactly one
// input that is no initializer, of float type and sizes [1, 3 or 4, H, W].
bool ReadOnnxInfo(const uint8_t* data, size_t size, OnnxInfo* info, std::string* error);

}  // namespace Tensil

#endif  // TENSIL_ONNX_INFO_H
