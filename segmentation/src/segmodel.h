// The inference the pipeline runs, behind one seam so tests can script it.
#ifndef LORIS_SEGMODEL_H
#define LORIS_SEGMODEL_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loris/personseg.h"
#include "tensil/tensil.h"

namespace loris {

class SegModel {
 public:
  virtual ~SegModel() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual int channels() const = 0;
  // input: [1, H, W, C] channels-last; planes: background then person
  // logits, H × W each. false when the run failed.
  virtual bool Run(const Tensil::Tensor& input, std::vector<float>* planes) = 0;
};

// Model files are at most this large.
constexpr size_t kMaxModelBytes = size_t{64} << 20;
// The largest model input the pipeline sizes its buffers for.
constexpr int64_t kMaxModelPixels = int64_t{1} << 22;

// Undoes the one-byte obfuscation of a model file (exclusive-or; it hides
// the format from a casual look and protects nothing) and opens the model.
std::unique_ptr<SegModel> OpenObfuscatedModel(std::vector<uint8_t> bytes,
                                              std::string* error);

// A pipeline on a model already open (the tests' scripted ones too); the
// result's error() says why a model was refused.
std::unique_ptr<PersonSeg> PersonSegWithModel(std::unique_ptr<SegModel> model);

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;  // packed R, G, B
};

// Limits of a replacement picture, checked on its header before decoding.
constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;
constexpr int kMaxPictureSide = 16384;

bool DecodePicture(const unsigned char* data, size_t size, Picture* picture);

}  // namespace loris

#endif  // LORIS_SEGMODEL_H
