/*
 * Parses a serialized ONNX model by walking its nested messages with Wire, a bounded cursor, and
 * keeps only the names, element types and sizes in OnnxInfo. ReadOnnxInfo descends from model to
 * graph to values, and each level gets a sub-reader limited to its own payload. Wire holds
 * pointers into the caller's bytes, which must outlive the parse, while the results are copies.
 * Inputs are judged only after the whole graph has been read, and a failure at any level ends the
 * parse.
 */
#include "onnx_info.h"

#include <set>

namespace Tensil {

namespace {

// A bounded reader of protocol-buffer wire data.
class Wire {
 public:
  Wire(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
  bool done() const { return p_ == end_; }

  // Seven bits per byte, lowest group first, the high bit meaning that more follow: 0x96 0x01
  // gives 22 + (1 << 7) = 150. It fails when the bytes run out or when the tenth byte still asks
  // for another.
  bool Varint(uint64_t* v) {
    *v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (p_ == end_) return false;
      const uint8_t b = *p_++;
      *v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  }

  // One field: its number and wire type; for length-delimited fields the
  // payload as a sub-reader, other payloads skipped or read into *value.
  bool Next(uint32_t* field, uint32_t* type, Wire* sub, uint64_t* value) {
    // The key holds the field number above three bits of wire type: 0x3A is 58, so field 7 of type
    // 2, which is how a model introduces its graph.
    uint64_t key = 0;
    if (!Varint(&key)) return false;
    *field = static_cast<uint32_t>(key >> 3);
    *type = static_cast<uint32_t>(key & 7);
    if (*field == 0) return false;
    switch (*type) {
      case 0:
        return Varint(value);
      case 1:
        // Fixed-size payloads are stepped over and leave *value as it was, so callers test the
        // type before they use *value or *sub.
        return Skip(8);
      case 5:
        return Skip(4);
      case 2: {
        uint64_t len = 0;
        // The length is compared with the bytes left before p_ moves, so p_ never passes end_ and
        // a sub-reader never reaches beyond its parent.
        if (!Varint(&len) || len > static_cast<uint64_t>(end_ - p_)) return false;
        *sub = Wire(p_, static_cast<size_t>(len));
        p_ += len;
        return true;
      }
      default:
        return false;  // groups are not used by the format
    }
  }

  std::string Text() const { return std::string(reinterpret_cast<const char*>(p_), end_ - p_); }

 private:
  bool Skip(size_t n) {
    if (n > static_cast<size_t>(end_ - p_)) return false;
    p_ += n;
    return true;
  }
  const uint8_t* p_;
  const uint8_t* end_;
};

// Field numbers of the format's messages that are read here.
constexpr uint32_t kModelGraph = 7;
constexpr uint32_t kGraphInitializer = 5, kGraphInput = 11, kGraphOutput = 12;
constexpr uint32_t kTensorName = 8;
constexpr uint32_t kValueName = 1, kValueType = 2;
constexpr uint32_t kTypeTensor = 1;
constexpr uint32_t kTensorTypeElem = 1, kTensorTypeShape = 2;
constexpr uint32_t kShapeDim = 1;
constexpr uint32_t kDimValue = 1;
constexpr int32_t kFloatElem = 1;

// A dimension given by name has no kDimValue field and stays -1, which ReadOnnxInfo refuses for
// the input but accepts for outputs.
bool ReadDim(Wire w, int64_t* dim) {
  *dim = -1;
  uint32_t f, t;
  Wire sub(nullptr, 0);
  uint64_t v = 0;
  while (!w.done()) {
    if (!w.Next(&f, &t, &sub, &v)) return false;
    if (f == kDimValue && t == 0) *dim = static_cast<int64_t>(v);
  }
  return true;
}

bool ReadValue(Wire w, OnnxValue* out) {
  uint32_t f, t;
  Wire sub(nullptr, 0);
  uint64_t v = 0;
  while (!w.done()) {
    if (!w.Next(&f, &t, &sub, &v)) return false;
    if (f == kValueName && t == 2) {
      out->name = sub.Text();
    } else if (f == kValueType && t == 2) {
      Wire type = sub;
      // The inner loops reuse f and t, which works because each loop sets them again through Next
      // before testing them.
      while (!type.done()) {
        Wire tensor(nullptr, 0);
        if (!type.Next(&f, &t, &tensor, &v)) return false;
        if (f != kTypeTensor || t != 2) continue;
        // A repeated tensor type replaces the sizes read so far instead of adding to them.
        out->dims.clear();
        while (!tensor.done()) {
          Wire shape(nullptr, 0);
          if (!tensor.Next(&f, &t, &shape, &v)) return false;
          if (f == kTensorTypeElem && t == 0) out->elemType = static_cast<int32_t>(v);
          if (f != kTensorTypeShape || t != 2) continue;
          while (!shape.done()) {
            Wire dim(nullptr, 0);
            if (!shape.Next(&f, &t, &dim, &v)) return false;
            if (f != kShapeDim || t != 2) continue;
            int64_t d = -1;
            if (!ReadDim(dim, &d)) return false;
            out->dims.push_back(d);
          }
        }
      }
    }
  }
  return true;
}

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool ReadOnnxInfo(const uint8_t* data, size_t size, OnnxInfo* info, std::string* error) {
  if (!data || size == 0) return Fail(error, "empty model");
  Wire model(data, size);
  Wire graph(nullptr, 0);
  bool has_graph = false;
  uint32_t f, t;
  uint64_t v = 0;
  while (!model.done()) {
    Wire sub(nullptr, 0);
    if (!model.Next(&f, &t, &sub, &v)) return Fail(error, "the model is not well formed");
    if (f == kModelGraph && t == 2) {
      graph = sub;
      has_graph = true;
    }
  }
  if (!has_graph) return Fail(error, "the model has no graph");

  std::set<std::string> initializers;
  std::vector<OnnxValue> inputs;
  info->outputs.clear();
  while (!graph.done()) {
    Wire sub(nullptr, 0);
    if (!graph.Next(&f, &t, &sub, &v)) return Fail(error, "the graph is not well formed");
    // The graph fields wanted here are all length-delimited, and sub is filled for no other type.
    if (t != 2) continue;
    if (f == kGraphInitializer) {
      Wire tensor = sub;
      while (!tensor.done()) {
        Wire name(nullptr, 0);
        if (!tensor.Next(&f, &t, &name, &v))
          return Fail(error, "an initializer is not well formed");
        if (f == kTensorName && t == 2) initializers.insert(name.Text());
      }
    } else if (f == kGraphInput || f == kGraphOutput) {
      OnnxValue value;
      if (!ReadValue(sub, &value)) return Fail(error, "a graph value is not well formed");
      (f == kGraphInput ? inputs : info->outputs).push_back(std::move(value));
    }
  }
  // Older graphs list their initializers among the inputs.
  std::vector<OnnxValue> real;
  // Filtering waits until here because the initializers may come after the inputs in the bytes.
  for (OnnxValue& in : inputs)
    if (!initializers.count(in.name)) real.push_back(std::move(in));
  if (real.size() != 1) return Fail(error, "the graph must have exactly one input");
  info->input = std::move(real[0]);
  const std::vector<int64_t>& d = info->input.dims;
  if (info->input.elemType != kFloatElem) return Fail(error, "the input is not float");
  if (d.size() != 4 || d[0] != 1 || (d[1] != 3 && d[1] != 4))
    return Fail(error, "the input is not [1, 3 or 4, H, W]");
  // The sides are bounded first, so the product is at most 4 × 16384 × 16384 = 2^30. [1, 4, 2048,
  // 2048] just meets the limit of 2^24 elements, while [1, 3, 4096, 4096] is refused although its
  // sides fit.
  if (d[2] < 1 || d[3] < 1 || d[2] > kMaxInputSide || d[3] > kMaxInputSide ||
      d[1] * d[2] * d[3] > kMaxInputElements)
    return Fail(error, "the input sizes are not fixed or too large");
  if (info->outputs.empty()) return Fail(error, "the graph has no output");
  return true;
}

}  // namespace Tensil
