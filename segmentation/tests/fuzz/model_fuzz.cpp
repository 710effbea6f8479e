// Model files as a host may hand them over: unobfuscation, the graph reader
// and OpenCV's importer must refuse or accept without harm.
#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "segmodel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cv::setNumThreads(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  auto model = loris::OpenObfuscatedModel(std::move(bytes), &error);
  if (model && (model->width() < 1 || model->height() < 1)) __builtin_trap();
  if (!model && error.empty()) __builtin_trap();
  return 0;
}
