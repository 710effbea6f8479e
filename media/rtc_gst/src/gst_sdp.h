// The backend's own reading and writing of SDP text beside webrtcbin's: the
// sections of a description (to find remote tracks that stopped and the
// m-line of a candidate), candidate lines, the session's msid-semantic line,
// ICE server URLs in webrtcbin's form, and masked copies for the log.
// Pure functions over bounded input; nothing here keeps state.
#ifndef RTCGST_SRC_GST_SDP_H
#define RTCGST_SRC_GST_SDP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rtc/peer_connection.h"

// The backend's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace corvid {
namespace gst {

// Reading stops at these: a description beyond them is not one we take.
constexpr size_t kMaxSdpBytes = 256 * 1024;
constexpr size_t kMaxSections = 64;

struct SdpSection {
  std::string kind;  // "audio", "video", "application", ...
  std::string mid;
  int port = -1;     // -1 when the m= line has none readable
  std::string direction;  // empty when the section names none
  std::string streamId;   // from "a=msid:" (first one)
  std::string trackId;
  std::vector<uint32_t> ssrcs;  // of its a=ssrc lines, at most kMaxSsrcs
};
constexpr size_t kMaxSsrcs = 16;

// The kind of the section that names ssrc; empty when none does.
std::string KindOfSsrc(const std::vector<SdpSection>& sections, uint32_t ssrc);

// True for text that starts with "v=0" within kMaxSdpBytes and has at least
// one m= line or an "o=" line.
bool LooksLikeSdp(const std::string& text);

// The m-sections in order; at most kMaxSections, lines cut at CR LF or LF.
std::vector<SdpSection> ReadSections(const std::string& text);

// The section sends media to us: port not 0 and direction sendrecv,
// sendonly or none given.
bool SectionSends(const SdpSection& section);

// Indexes of sections that sent in before and do not in after (port 0,
// inactive or recvonly, or gone).
std::vector<size_t> StoppedSending(const std::vector<SdpSection>& before,
                                   const std::vector<SdpSection>& after);

// A candidate as webrtcbin takes it: "candidate:..." without "a=" and line
// end; empty when the text is no candidate line (fewer than eight fields,
// bad component or port, control characters).
std::string CandidateText(const std::string& candidate);

// The m-line a candidate belongs to: the section with that mid, else index
// when it is a section of the description; -1 when neither.
int CandidateMLine(const std::vector<SdpSection>& sections, const std::string& mid, int index);

// The description with "a=msid-semantic: WMS <streamId>" at the session
// level (before the first m= line); unchanged when one is there or streamId
// is empty. Keeps the text's line ends.
std::string AddMsidSemantic(const std::string& sdp, const std::string& streamId);

enum class IceUrlKind { kNone, kStun, kTurn };
// "stun:host:port" gives "stun://host:port"; "turn:" and "turns:" give
// "turn(s)://user:password@host:port" with user and password
// percent-encoded, any "?transport=" kept. kNone for anything else, and for
// an address with no host, with credentials of its own or a port outside
// 1..65535.
std::string GstIceUrl(const IceServer& server, IceUrlKind* kind);

// Copies for the log: user information of a URL and ICE passwords of a
// description replaced by "***".
std::string MaskedUrl(const std::string& url);
std::string MaskedSdp(const std::string& sdp);

}  // namespace gst
}  // namespace corvid
#pragma GCC visibility pop

#endif  // RTCGST_SRC_GST_SDP_H
