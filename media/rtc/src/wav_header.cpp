/*
 * Reads the format and the sample byte count of a WAV file from its first 64 KiB, without loading
 * all the samples. ReadWavFile fetches the head, ReadWavHeader walks its chunks and ReadFormat
 * checks the format chunk. The format must come before the data chunk, and on failure *out is left
 * alone.
 */
#include "rtc/backend/wav_header.h"

#include <fstream>

namespace corvid {
namespace {

// A header longer than this (large metadata before the samples) is refused.
constexpr size_t kMaxHead = 64 * 1024;

uint32_t Le32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

uint16_t Le16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) |
                               static_cast<uint8_t>(s[at + 1]) << 8);
}

// Le16 and Le32 do not check bounds, so the caller makes sure that 16 bytes from at are present,
// or 40 when size says so.
bool ReadFormat(const std::string& s, size_t at, uint32_t size, WavFormat* f) {
  if (size < 16) return false;
  uint16_t tag = Le16(s, at);
  const int channels = Le16(s, at + 2);
  const uint32_t rate = Le32(s, at + 4);
  const int blockAlign = Le16(s, at + 12);
  const int bits = Le16(s, at + 14);
  // WAVE_FORMAT_EXTENSIBLE names the true format in its sub-format's first
  // two bytes.
  if (tag == 0xFFFE) {
    if (size < 40) return false;
    tag = Le16(s, at + 24);
  }
  const bool pcm = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool floating = tag == 3 && (bits == 32 || bits == 64);
  if (!pcm && !floating) return false;
  if (channels < 1 || channels > 8 || rate < 8000 || rate > 192000) return false;
  // One sample of every channel must fill the block exactly: 2 channels of 16 bits need 4 bytes.
  if (blockAlign != channels * bits / 8) return false;
  f->channels = channels;
  f->rate = static_cast<int>(rate);
  f->bits = bits;
  f->floating = floating;
  return true;
}

}  // namespace

bool ReadWavHeader(const std::string& head, WavFormat* out) {
  if (head.size() < 12 || head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WAVE") != 0)
    return false;
  WavFormat f;
  bool haveFormat = false;
  size_t at = 12;
  while (at + 8 <= head.size() && at <= kMaxHead) {
    const std::string id = head.substr(at, 4);
    const uint32_t size = Le32(head, at + 4);
    const size_t body = at + 8;
    if (id == "fmt ") {
      if (haveFormat || body + 16 > head.size() || (size >= 40 && body + 40 > head.size()) ||
          !ReadFormat(head, body, size, &f)) {
        return false;
      }
      haveFormat = true;
    } else if (id == "data") {
      // The samples follow; they need not all be in the head.
      if (!haveFormat || size < static_cast<uint32_t>(f.channels * f.bits / 8)) return false;
      // This is the size the header claims; it is not compared with the file's length.
      f.dataBytes = size;
      if (out != nullptr) *out = f;
      return true;
    }
    // Chunks are padded to an even length.
    const uint64_t next = static_cast<uint64_t>(body) + size + (size & 1u);
    // A 5-byte chunk whose body starts at 20 leads to 26. The sum is 64-bit, so a size near 4 GiB
    // cannot wrap and send the walk backwards.
    if (next > kMaxHead) return false;
    at = static_cast<size_t>(next);
  }
  return false;
}

bool ReadWavFile(const std::string& path, WavFormat* out) {
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // A chunk header may start at kMaxHead itself, hence the 8 bytes more.
  std::string head(kMaxHead + 8, '\0');
  in.read(&head[0], static_cast<std::streamsize>(head.size()));
  // A shorter file ends the read early; gcount keeps the unfilled zeros out of the parse.
  head.resize(static_cast<size_t>(in.gcount()));
  return ReadWavHeader(head, out);
}

}  // namespace corvid
