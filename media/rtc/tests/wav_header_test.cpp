// A sound file is accepted for playing only when its header reads as a WAV
// file of samples; what each kind of bad header gives.
#include "rtc/backend/wav_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using corvid::ReadWavFile;
using corvid::ReadWavHeader;
using corvid::WavFormat;

// Least significant byte first, as RIFF stores numbers: Le(16, 4) is the bytes 16, 0, 0, 0. bytes
// may be at most 4, since shifting a 32-bit value further is undefined.
std::string Le(uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

// The cases fill this by position, so the order of the fields matters.
struct Fmt {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 16000;
  uint16_t bits = 16;
  int blockAlign = -1;  // -1: the right one
};

std::string FmtChunk(const Fmt& f) {
  const int align = f.blockAlign >= 0 ? f.blockAlign : f.channels * f.bits / 8;
  // The body is the 16 bytes declared: 2 + 2 + 4 + 4 + 2 + 2. Stereo 32-bit at 48000 gives align 8
  // and a byte rate of 384000.
  return "fmt " + Le(16, 4) + Le(f.tag, 2) + Le(f.channels, 2) + Le(f.rate, 4) +
         Le(f.rate * static_cast<uint32_t>(align), 4) + Le(static_cast<uint32_t>(align), 2) +
         Le(f.bits, 2);
}

std::string Riff(const std::string& chunks) {
  // The size counts what follows it, the four letters WAVE included: FmtChunk (24 bytes) and
  // Data(64) (72 bytes) give 100.
  return "RIFF" + Le(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

std::string Data(uint32_t bytes) { return "data" + Le(bytes, 4) + std::string(bytes, '\0'); }

TEST(WavHeader, ReadsWavFilesOfSamplesAndRefusesEverythingElse) {
  // In the junk row a 32-bit position would wrap: body offset 20 plus 0xfffffff0 comes to 4,
  // inside the file again. The row with samples beyond the head declares 1 << 20 bytes and carries
  // none, as when only a file's start has been read.
  const struct {
    const char* name;
    std::string head;
    bool ok;
    int channels, rate, bits;
  } kCases[] = {
      {"16-bit mono PCM", Riff(FmtChunk({}) + Data(64)), true, 1, 16000, 16},
      {"float stereo at 48 kHz", Riff(FmtChunk({3, 2, 48000, 32}) + Data(64)), true, 2, 48000, 32},
      {"a padded odd chunk before the format",
       Riff("LIST" + Le(3, 4) + "abc" + std::string(1, '\0') + FmtChunk({}) + Data(8)), true, 1,
       16000, 16},
      {"samples beyond the head", Riff(FmtChunk({}) + "data" + Le(1u << 20, 4)), true, 1, 16000, 16},
      {"not RIFF", "ID3" + std::string(40, '\0'), false, 0, 0, 0},
      {"RIFF but no WAVE", "RIFF" + Le(40, 4) + "AVI " + FmtChunk({}) + Data(8), false, 0, 0, 0},
      {"samples before the format", Riff(Data(8) + FmtChunk({})), false, 0, 0, 0},
      {"no samples", Riff(FmtChunk({})), false, 0, 0, 0},
      {"an empty data chunk", Riff(FmtChunk({}) + Data(0)), false, 0, 0, 0},
      {"a compressed format", Riff(FmtChunk({0x55, 1, 16000, 16}) + Data(8)), false, 0, 0, 0},
      {"no channels", Riff(FmtChunk({1, 0, 16000, 16, 0}) + Data(8)), false, 0, 0, 0},
      {"a rate out of range", Riff(FmtChunk({1, 1, 4000000, 16}) + Data(8)), false, 0, 0, 0},
      {"a block size that does not fit", Riff(FmtChunk({1, 2, 16000, 16, 3}) + Data(8)), false, 0,
       0, 0},
      {"a truncated format", Riff("fmt " + Le(16, 4) + Le(1, 2)), false, 0, 0, 0},
      {"a chunk longer than any header", Riff("junk" + Le(0xfffffff0u, 4) + FmtChunk({})), false,
       0, 0, 0},
      {"empty", "", false, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WavFormat f;
    ASSERT_EQ(ReadWavHeader(c.head, &f), c.ok);
    // A refused header is judged by the verdict alone; the zeros in its row are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.rate, c.rate);
    EXPECT_EQ(f.bits, c.bits);
    EXPECT_GT(f.dataBytes, 0u);
  }
}

TEST(WavHeader, AFileIsReadFromItsPathAndAMissingOneIsRefused) {
  const std::string path = ::testing::TempDir() + "wav_header_test_tone.wav";
  {
    // The inner scope closes the stream, so the bytes are written out before the read; binary
    // keeps them from being translated.
    std::ofstream out(path, std::ios::binary);
    out << Riff(FmtChunk({}) + Data(320));
  }
  WavFormat f;
  EXPECT_TRUE(ReadWavFile(path, &f));
  EXPECT_EQ(f.dataBytes, 320u);
  // With the file gone, the same path that just succeeded must fail.
  std::remove(path.c_str());
  EXPECT_FALSE(ReadWavFile(path, &f));
  EXPECT_FALSE(ReadWavFile("", &f));
}

}  // namespace
