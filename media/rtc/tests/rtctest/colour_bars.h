// Four upright colour bars (I420) of the given size, the camera frame the
// render and window tests hand in: their screenshots show the bars, so every
// test draws the same ones.
#ifndef RTCTEST_COLOUR_BARS_H
#define RTCTEST_COLOUR_BARS_H

#include <cstddef>
#include <cstdint>

#include "rtc/peer_connection.h"

namespace rtctest {

inline corvid::VideoFrame ColourBars(int width, int height) {
  corvid::VideoFrame frame;
  frame.width = width;
  frame.height = height;
  const int cw = (width + 1) / 2;
  const int ch = (height + 1) / 2;
  frame.data.assign(static_cast<size_t>(width * height + 2 * cw * ch), 128);
  const uint8_t kY[] = {235, 145, 81, 41};
  const uint8_t kU[] = {128, 54, 90, 240};
  const uint8_t kV[] = {128, 34, 240, 110};
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) frame.data[y * width + x] = kY[x * 4 / width];
  uint8_t* u = frame.data.data() + width * height;
  uint8_t* v = u + cw * ch;
  for (int y = 0; y < ch; y++) {
    for (int x = 0; x < cw; x++) {
      u[y * cw + x] = kU[x * 4 / cw];
      v[y * cw + x] = kV[x * 4 / cw];
    }
  }
  return frame;
}

}  // namespace rtctest

#endif  // RTCTEST_COLOUR_BARS_H
