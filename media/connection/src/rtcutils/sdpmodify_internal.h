// AddSimulcast with the SSRC draws given, so tests can fix them.
#ifndef RTCMEDIA_SRC_RTCUTILS_SDPMODIFY_INTERNAL_H
#define RTCMEDIA_SRC_RTCUTILS_SDPMODIFY_INTERNAL_H

#include <functional>
#include <string>

// The connection layer's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace QMRTCMediaSdk {

std::string AddSimulcastWith(const std::string& sdp, const std::function<std::string()>& drawSsrc);

}  // namespace QMRTCMediaSdk
#pragma GCC visibility pop

#endif  // RTCMEDIA_SRC_RTCUTILS_SDPMODIFY_INTERNAL_H
