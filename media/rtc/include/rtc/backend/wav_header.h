// What a sound file given to be played must be: a WAV file of PCM (or
// floating-point) samples. Both backends read it the same way before they
// accept a file, so a file one refuses the other refuses too.
#ifndef RTC_BACKEND_WAV_HEADER_H
#define RTC_BACKEND_WAV_HEADER_H

#include <cstdint>
#include <string>

namespace corvid {

struct WavFormat {
  int channels = 0;
  int rate = 0;
  int bits = 0;
  bool floating = false;
  // The samples' bytes as the data chunk declares them.
  uint64_t dataBytes = 0;
};

// The format of a WAV file from its first bytes (the chunks before the
// samples). False for anything else: another format, a malformed or
// truncated header, no samples, numbers out of the usual ranges.
bool ReadWavHeader(const std::string& head, WavFormat* out);

// The same for a file, reading no more than its head; false also when it
// cannot be read.
bool ReadWavFile(const std::string& path, WavFormat* out);

}  // namespace corvid

#endif  // RTC_BACKEND_WAV_HEADER_H
