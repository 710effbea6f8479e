// What every backend asks of a remote description before its engine sees
// it: a server's text that webrtcbin cannot take may end the process inside
// the element (an assertion), so a description is refused unless it is one
// an engine can apply. Pure functions over bounded input.
#ifndef RTC_BACKEND_REMOTE_DESCRIPTION_CHECK_H
#define RTC_BACKEND_REMOTE_DESCRIPTION_CHECK_H

#include <cstddef>
#include <string>
#include <vector>

namespace corvid {

constexpr size_t kMaxRemoteSdpBytes = 256 * 1024;
constexpr size_t kMaxRemoteMLines = 64;
constexpr size_t kMaxRemoteCandidates = 256;
constexpr size_t kMaxMidBytes = 64;

// Why the description cannot be applied; empty when it can. transceivers:
// the mids of the connection's m-lines so far, in order (empty before the
// first negotiation). The description must:
// - be SDP ("v=0" first) of at most kMaxRemoteSdpBytes with one to
//   kMaxRemoteMLines m-lines and at most kMaxRemoteCandidates candidates;
// - give every m-line a mid of its own (at most kMaxMidBytes, no spaces);
// - name in every BUNDLE group only mids of its m-lines;
// - carry a DTLS fingerprint (session or m-line) for every m-line in use
//   (port not 0) over DTLS;
// - keep the transceivers' m-lines in their order with their mids, an offer
//   adding m-lines only after them and an answer having exactly them.
std::string RemoteDescriptionFault(const std::string& sdp, bool isAnswer,
                                   const std::vector<std::string>& transceivers);

// The mids of a description's m-lines in order ("" for one without); empty
// for a text that is no SDP.
std::vector<std::string> MidsOf(const std::string& sdp);

}  // namespace corvid

#endif  // RTC_BACKEND_REMOTE_DESCRIPTION_CHECK_H
