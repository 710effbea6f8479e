// What the fake makes from its arguments alone: the remote tracks' test
// pattern and the desktop capture's scripts. Like the fake's SDP texts, it
// keeps no state, so the test kit and cloudsim link the same objects.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fake/fake_world.h"

namespace corvid {
namespace fake {
namespace {

constexpr size_t kMaxSteps = 10000;
constexpr size_t kMaxText = 4096;
constexpr int64_t kMaxDelayMs = 24ll * 3600 * 1000;

// Reads a decimal number of at most maxDigits digits at *pos.
bool ReadNumber(const std::string& line, size_t* pos, bool allowMinus, size_t maxDigits,
                int64_t* out) {
  size_t i = *pos;
  bool minus = false;
  if (allowMinus && i < line.size() && line[i] == '-') {
    minus = true;
    ++i;
  }
  const size_t first = i;
  int64_t v = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    // The cap keeps v far from overflow: both callers pass 9, so v is at most 999999999, which
    // also fits the later cast of the code to int. A longer run of digits fails instead of being
    // cut short, and leading zeros count towards the cap.
    if (i - first >= maxDigits) return false;
    v = v * 10 + (line[i] - '0');
    ++i;
  }
  // A lone minus fails here too. On failure neither *out nor *pos has been changed.
  if (i == first) return false;
  *out = minus ? -v : v;
  *pos = i;
  return true;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

VideoFrame TestPattern(int width, int height, uint32_t seed) {
  VideoFrame frame;
  if (width <= 0 || height <= 0) return frame;
  frame.width = width;
  frame.height = height;
  const int cw = (width + 1) / 2;
  const int ch = (height + 1) / 2;
  // The planes lie back to back, Y then U then V, with chroma sides rounded up so that an odd last
  // row or column still has a sample. A 5x3 frame takes 15 + 2 * 3 * 2 = 27 bytes.
  frame.data.assign(static_cast<size_t>(width) * height + 2u * cw * ch, 128);
  // White, yellow-green, blue, red: far apart in every channel.
  const uint8_t kY[] = {235, 145, 41, 81};
  const uint8_t kU[] = {128, 54, 240, 90};
  const uint8_t kV[] = {128, 34, 110, 240};
  // Shifts the bars cyclically: seed 1 puts yellow-green leftmost. Seeds equal modulo 4 give the
  // same picture.
  const int turn = static_cast<int>(seed % 4);
  // The bottom eighth is black; below 8 rows the division gives 0 and there is no black band.
  const int band = height - height / 8;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      frame.data[static_cast<size_t>(y) * width + x] =
          y >= band ? 16 : kY[(x * 4 / width + turn) % 4];
    }
  }
  uint8_t* u = frame.data.data() + static_cast<size_t>(width) * height;
  uint8_t* v = u + static_cast<size_t>(cw) * ch;
  for (int y = 0; y < ch; y++) {
    for (int x = 0; x < cw; x++) {
      const int bar = (x * 4 / cw + turn) % 4;
      // Chroma row y starts at luma row 2 * y. At height 720 the band begins at luma row 630,
      // chroma row 315.
      const bool dark = 2 * y >= band;
      u[y * cw + x] = dark ? 128 : kU[bar];
      v[y * cw + x] = dark ? 128 : kV[bar];
    }
  }
  return frame;
}

// Each step is a delay, a code and optional text. A bad line is reported and skipped, so steps can
// come back alongside errors.
std::vector<P2pStep> ParseP2pScript(const std::string& text, std::vector<std::string>* errors) {
  std::vector<P2pStep> steps;
  std::istringstream in(text);
  std::string line;
  size_t number = 0;
  auto fail = [&](const std::string& why) {
    if (errors != nullptr) errors->push_back("line " + std::to_string(number) + ": " + why);
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t pos = 0;
    while (pos < line.size() && Blank(line[pos])) ++pos;
    if (pos == line.size() || line[pos] == '#') continue;
    // Tested after blank and comment lines are skipped, so those may still follow the last allowed
    // step.
    if (steps.size() >= kMaxSteps) {
      fail("more than " + std::to_string(kMaxSteps) + " steps");
      break;
    }
    P2pStep step;
    int64_t code = 0;
    if (!ReadNumber(line, &pos, false, 9, &step.delayMs) || step.delayMs > kMaxDelayMs) {
      fail("no delay of 0 to " + std::to_string(kMaxDelayMs) + " ms");
      continue;
    }
    const size_t beforeCode = pos;
    while (pos < line.size() && Blank(line[pos])) ++pos;
    // The blank is required because "5-3" would otherwise read as delay 5, code -3.
    if (pos == beforeCode || !ReadNumber(line, &pos, true, 9, &code)) {
      fail("no code");
      continue;
    }
    if (pos < line.size() && !Blank(line[pos])) {
      fail("no blank after the code");
      continue;
    }
    while (pos < line.size() && Blank(line[pos])) ++pos;
    if (line.size() - pos > kMaxText) {
      fail("text longer than " + std::to_string(kMaxText) + " bytes");
      continue;
    }
    step.code = static_cast<int>(code);
    // Trailing blanks are kept; with nothing after the code, pos equals the size and the text is
    // empty.
    step.text = line.substr(pos);
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace fake
}  // namespace corvid
