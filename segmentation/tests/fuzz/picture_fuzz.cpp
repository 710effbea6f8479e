// Replacement pictures as found on disk: the header check and the decoder.
#include <cstddef>
#include <cstdint>

#include "segmodel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  loris::Picture picture;
  if (loris::DecodePicture(data, size, &picture)) {
    const size_t want = static_cast<size_t>(picture.width) * picture.height * 3;
    if (picture.width < 1 || picture.height < 1 || picture.rgb.size() != want) __builtin_trap();
  }
  return 0;
}
