// The check of a remote description before webrtcbin sees it: the element
// asserts (and so ends the process) on descriptions it cannot match to its
// transceivers, such as repeated or reordered mids.
#ifndef RTCGST_SRC_GST_REMOTE_CHECK_H
#define RTCGST_SRC_GST_REMOTE_CHECK_H

#include <string>
#include <vector>

#include "gst_sdp.h"

// The backend's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace corvid {
namespace gst {

// Why the description is refused, empty when webrtcbin may have it. local
// and remote: the sections of the descriptions set so far; the longer gives
// the transceivers' mids in order.
std::string RemoteDescriptionRefusal(const std::string& sdp, bool isAnswer,
                                     const std::vector<SdpSection>& local,
                                     const std::vector<SdpSection>& remote);

}  // namespace gst
}  // namespace corvid
#pragma GCC visibility pop

#endif  // RTCGST_SRC_GST_REMOTE_CHECK_H
