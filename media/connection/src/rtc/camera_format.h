// The size and rate the camera always opens at, whatever a stream asked for
// (what it asked for only reaches the audio constraints).
#ifndef RTCMEDIA_SRC_RTC_CAMERA_FORMAT_H
#define RTCMEDIA_SRC_RTC_CAMERA_FORMAT_H

// The connection layer's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace QMRTCMediaSdk {

constexpr int kCameraWidth = 1280;
constexpr int kCameraHeight = 720;
constexpr int kCameraFrameRate = 20;

}  // namespace QMRTCMediaSdk
#pragma GCC visibility pop

#endif  // RTCMEDIA_SRC_RTC_CAMERA_FORMAT_H
