// The screen track's capture argument by the two screen-capture flags: the
// cursor is left to the library's own capture only for a cm meeting that
// asked for the mouse stream.
#ifndef RTCMEDIA_SRC_RTC_CAPTURE_ARGUMENTS_H
#define RTCMEDIA_SRC_RTC_CAPTURE_ARGUMENTS_H

#include <cstddef>

// The connection layer's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace QMRTCMediaSdk {

struct CaptureArgumentRow {
  bool mouseStream;  // the mouse-stream flag is non-zero
  bool cmMeeting;
  int argument;
};

constexpr CaptureArgumentRow kCaptureArguments[] = {
    {false, false, 1},
    {false, true, 1},
    {true, false, 1},
    {true, true, 0},
};
constexpr size_t kCaptureArgumentRows = sizeof(kCaptureArguments) / sizeof(kCaptureArguments[0]);

inline int ScreenCaptureArgument(int mouseStreamFlag, bool cmMeeting) {
  for (const CaptureArgumentRow& row : kCaptureArguments) {
    if (row.mouseStream == (mouseStreamFlag != 0) && row.cmMeeting == cmMeeting) {
      return row.argument;
    }
  }
  return 1;
}

}  // namespace QMRTCMediaSdk
#pragma GCC visibility pop

#endif  // RTCMEDIA_SRC_RTC_CAPTURE_ARGUMENTS_H
