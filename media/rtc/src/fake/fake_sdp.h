// Session descriptions of the fake: the texts it writes (the library's
// layout: Opus 111, the video payload list and its 29 lines, an
// "a=msid-semantic" line, SSRC lines with a FID group per video sender, an
// SCTP data section) and the little it reads of a remote one.
#ifndef RTC_SRC_FAKE_FAKE_SDP_H
#define RTC_SRC_FAKE_FAKE_SDP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fake/fake_world.h"

// The library's own, as the rest of the fake.
#pragma GCC visibility push(hidden)
namespace corvid {
namespace fake {
namespace sdp {

// The video payload list of the library's offers.
extern const char kVideoPayloads[];
// The 29 lines that follow the video section's header lines, without CR LF.
extern const char* const kVideoBlock[29];
constexpr size_t kVideoBlockLines = 29;

// A sender of one section.
struct Sender {
  std::string streamId;
  std::string trackId;
  uint32_t ssrc = 0;
  uint32_t rtxSsrc = 0;  // video only; 0 for none
};

// One m-section to write. kind: "audio", "video", "application" or another
// word (written rejected, port 0).
struct Section {
  std::string kind;
  std::string mid;
  std::string direction;  // "sendrecv", "sendonly", "recvonly", "inactive"
  bool rejected = false;
  bool hasSender = false;
  Sender sender;
  // Further senders of a video section with a sender, written as SSRC lines
  // alone: several far streams in one section, as a server that forwards
  // every member over one negotiated section sends them.
  std::vector<Sender> moreSenders;
};

struct Session {
  uint64_t sessionId = 0;
  uint64_t version = 0;
  std::string ufrag;
  std::string pwd;
  std::string setup;  // "actpass" in offers, "active" or "passive" in answers
  std::string cname;
};

std::string Write(const Session& session, const std::vector<Section>& sections);

// What is read of a remote description: its sections with their kind, mid,
// direction and senders. At most kMaxSections sections and kMaxSenders
// senders a section; lines longer than kMaxLine are skipped.
constexpr size_t kMaxSections = 64;
constexpr size_t kMaxSenders = 16;
constexpr size_t kMaxLine = 4096;
// Longer media kinds are cut.
constexpr size_t kMaxKind = 64;

struct ParsedSection {
  std::string kind;
  std::string mid;
  std::string direction = "sendrecv";
  bool rejected = false;  // port 0
  std::vector<Sender> senders;
};

// Whether the text is taken as a description at all: it begins with "v=0".
bool LooksLikeSdp(const std::string& text);
std::vector<ParsedSection> Parse(const std::string& text);

// Whether a section of that direction carries media from its writer.
bool Sends(const std::string& direction);
// The direction that answers a section of the given direction.
std::string AnswerDirection(const std::string& offered, bool sending);

}  // namespace sdp
}  // namespace fake
}  // namespace corvid
#pragma GCC visibility pop

#endif  // RTC_SRC_FAKE_FAKE_SDP_H
