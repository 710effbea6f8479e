// Sound files as a caller may hand them to be played: a header that reads
// keeps to the ranges the reader promises.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rtc/backend/wav_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string head(reinterpret_cast<const char*>(data), size);
  corvid::WavFormat f;
  if (corvid::ReadWavHeader(head, &f)) {
    if (f.channels < 1 || f.channels > 8 || f.rate < 8000 || f.rate > 192000 || f.bits < 8 ||
        f.bits > 64 || f.dataBytes == 0) {
      abort();
    }
  }
  return 0;
}
