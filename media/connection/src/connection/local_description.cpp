// The rewrite of every local description before it is set and sent.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "connection/connection_internal.h"
#include "rtcmedia/sdpmodify.h"
#include "rtcutils/json_reads.h"

namespace QMRTCMediaSdk {
namespace {

// Two characters long. StreamLines steps over it with a plain 2, so a change here needs one there
// as well.
const char kSdpLineEnd[] = "\r\n";

// The Opus parameters every rewrite starts from.
OpusFmtpParams InitialOpusParams() {
  OpusFmtpParams p;
  p.maxaveragebitrate = 16000;
  p.maxplaybackrate = 16000;
  p.minptime = 10;
  p.stereo = false;
  p.useinbandfec = true;
  p.usedtx = true;
  p.aafec = 0;
  p.nack = true;
  return p;
}

// The digits as a number; 0 for none or for a number beyond 32 bits.
int32_t AafecNumber(const std::string& digits) {
  // 64 bits wide so that a step cannot overflow: the check keeps v at 2147483647 or less before
  // the next multiplication. "2147483647" is kept, "2147483648" gives 0. Characters are not
  // checked, so the caller must pass digits.
  int64_t v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > std::numeric_limits<int32_t>::max()) return 0;
  }
  return static_cast<int32_t>(v);
}

// The library's video payloads and the block of 29 lines that follows the
// video section's header, and the numbering the server expects: H264 127 to
// 107 (rtx 97 to 99), VP8 98 to 100 (99 to 96), VP9 100 to 101 (101 to 97),
// red 125 to 116 (123 to 98), ulpfec 124 to 117, each codec's feedback in
// the order ccm fir, nack, nack pli, goog-remb, transport-cc.
const char kLibraryPayloads[] = "127 97 98 99 100 101 125 123 124";
// Not a translation position by position: the library's list starts with H264 (127), this one with
// VP8 (100). In SDP the order of the list is the order of preference, so the exchange changes that
// too.
const char kServerPayloads[] = "100 101 107 116 117 96 97 99 98";

// The two texts share a row by position, not by meaning: row two sets goog-remb of 127 against ccm
// fir of 107. The columns are joined separately and exchanged whole, so a single row is no valid
// replacement.
struct RenumberedLine {
  const char* library;
  const char* server;
};
constexpr RenumberedLine kVideoBlock[] = {
    {"a=rtpmap:127 H264/90000", "a=rtpmap:107 H264/90000"},
    {"a=rtcp-fb:127 goog-remb", "a=rtcp-fb:107 ccm fir"},
    {"a=rtcp-fb:127 transport-cc", "a=rtcp-fb:107 nack"},
    {"a=rtcp-fb:127 ccm fir", "a=rtcp-fb:107 nack pli"},
    {"a=rtcp-fb:127 nack", "a=rtcp-fb:107 goog-remb"},
    {"a=rtcp-fb:127 nack pli", "a=rtcp-fb:107 transport-cc"},
    {"a=fmtp:127 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f",
     "a=fmtp:107 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f"},
    {"a=rtpmap:97 rtx/90000", "a=rtpmap:100 VP8/90000"},
    {"a=fmtp:97 apt=127", "a=rtcp-fb:100 ccm fir"},
    {"a=rtpmap:98 VP8/90000", "a=rtcp-fb:100 nack"},
    {"a=rtcp-fb:98 goog-remb", "a=rtcp-fb:100 nack pli"},
    {"a=rtcp-fb:98 transport-cc", "a=rtcp-fb:100 goog-remb"},
    {"a=rtcp-fb:98 ccm fir", "a=rtcp-fb:100 transport-cc"},
    {"a=rtcp-fb:98 nack", "a=rtpmap:101 VP9/90000"},
    {"a=rtcp-fb:98 nack pli", "a=rtcp-fb:101 ccm fir"},
    {"a=rtpmap:99 rtx/90000", "a=rtcp-fb:101 nack"},
    {"a=fmtp:99 apt=98", "a=rtcp-fb:101 nack pli"},
    {"a=rtpmap:100 VP9/90000", "a=rtcp-fb:101 goog-remb"},
    {"a=rtcp-fb:100 goog-remb", "a=rtcp-fb:101 transport-cc"},
    {"a=rtcp-fb:100 transport-cc", "a=rtpmap:116 red/90000"},
    {"a=rtcp-fb:100 ccm fir", "a=rtpmap:99 rtx/90000"},
    {"a=rtcp-fb:100 nack", "a=fmtp:99 apt=107"},
    {"a=rtcp-fb:100 nack pli", "a=rtpmap:96 rtx/90000"},
    {"a=rtpmap:101 rtx/90000", "a=fmtp:96 apt=100"},
    {"a=fmtp:101 apt=100", "a=rtpmap:97 rtx/90000"},
    {"a=rtpmap:125 red/90000", "a=fmtp:97 apt=101"},
    {"a=rtpmap:123 rtx/90000", "a=rtpmap:98 rtx/90000"},
    {"a=fmtp:123 apt=125", "a=fmtp:98 apt=116"},
    {"a=rtpmap:124 ulpfec/90000", "a=rtpmap:117 ulpfec/90000"},
};
// With a row lost or doubled the joined text would no longer match, and RenumberVideoPayloads
// would quietly return its input.
static_assert(sizeof(kVideoBlock) / sizeof(kVideoBlock[0]) == 29, "the block has 29 lines");

struct RenumberBlock {
  std::string library;
  std::string server;
};

// Joins both columns once, on the first call; the language makes that initialization thread-safe.
// The block is not freed, so the reference stays valid even while other statics are destroyed at
// exit.
const RenumberBlock& VideoBlock() {
  static const RenumberBlock* block = [] {
    auto* b = new RenumberBlock();
    for (const RenumberedLine& line : kVideoBlock) {
      b->library += std::string(line.library) + kSdpLineEnd;
      b->server += std::string(line.server) + kSdpLineEnd;
    }
    return b;
  }();
  return *block;
}

// Every occurrence of from, left to right, without overlaps.
std::string ReplaceEvery(const std::string& text, const std::string& from, const std::string& to) {
  // from must not be empty, or the search would find it at the same place forever. It resumes
  // behind the last match in the source text, so what was put in is not searched again.
  size_t at = text.find(from);
  if (at == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + to.size());
  size_t done = 0;
  for (; at != std::string::npos; at = text.find(from, done)) {
    out.append(text, done, at - done);
    out += to;
    done = at + from.size();
  }
  out.append(text, done, std::string::npos);
  return out;
}

bool LineHolds(std::string_view line, std::string_view needle) {
  return line.find(needle) != std::string_view::npos;
}

}  // namespace

// Copies the text line by line and puts the stream's line after each a=msid-semantic line. What
// follows the last line end is not copied, so the text must end with one. On a second pass for
// another stream, the newer line lands above the older.
std::string StreamLines(const std::string& text, const std::string& streamId,
                        const std::string& mtype, bool legacyDataChannel, bool cursor) {
  static const char kSavpf[] = "UDP/TLS/RTP/SAVPF";
  const std::string streamLine = "a=vorlen: " + mtype + " " + streamId;
  std::string out;
  // The spare 16 cover the line end of one stream line (2) and the cursor line with its own (12).
  out.reserve(text.size() + streamLine.size() + 16);
  size_t from = 0;
  for (size_t at = text.find(kSdpLineEnd); at != std::string::npos;
       at = text.find(kSdpLineEnd, from)) {
    const std::string_view line(text.data() + from, at - from);
    from = at + 2;
    // "m=application 9 UDP/TLS/RTP/SAVPF 101" becomes "m=application 9 RTP/SAVPF 101". An
    // application line with another protocol is copied as it is.
    if (legacyDataChannel && LineHolds(line, "m=application") && LineHolds(line, kSavpf)) {
      std::string legacy(line);
      legacy.replace(legacy.find(kSavpf), sizeof(kSavpf) - 1, "RTP/SAVPF");
      out += legacy;
    } else {
      out.append(line);
    }
    out += kSdpLineEnd;
    if (LineHolds(line, "a=msid-semantic")) {
      out += streamLine;
      out += kSdpLineEnd;
    }
  }
  if (cursor) {
    out += "a=x-cursor";
    out += kSdpLineEnd;
  }
  return out;
}

// Works on its arguments alone and takes no lock. The Opus parameters come first, then the lines
// of each stream, then simulcast, each step on the output of the one before. Without local streams
// the description comes back unchanged.
std::string RewriteDescription(const std::string& sdp, const std::string& remote,
                               const DescriptionRewriteInputs& inputs) {
  OpusFmtpParams params = InitialOpusParams();
  const std::string aafec = ReadAafec(sdp);
  params.aafec = AafecNumber(aafec);
  std::string out = sdp;
  if (!inputs.streams.empty()) {
    // The remote text is the same for every stream: read once.
    const std::string remoteAafec = remote.empty() ? std::string() : ReadAafec(remote);
    for (size_t i = 0; i < inputs.streams.size(); i++) {
      if (!remote.empty()) {
        // The numbers are compared as text. With "5" on both sides, aafec stays 5 while in-band
        // FEC and nack go off; with "5" here and "7" or nothing there, aafec drops to 0 and both
        // stay on. Without a remote description the own number is offered beside both.
        if (!aafec.empty() && aafec == remoteAafec) {
          params.useinbandfec = false;
          params.nack = false;
        } else {
          params.aafec = 0;
        }
      }
      out = RewriteOpusFmtp(out, params);
    }
  }
  bool video = false;
  for (const DescriptionRewriteInputs::Stream& s : inputs.streams) {
    out = StreamLines(out, s.id, s.mtype, inputs.legacyDataChannel, inputs.cursor);
    video = video || s.video;
  }
  // One video stream is enough, and AddSimulcast runs at most once. A text that holds SIM anywhere
  // is left alone.
  if (video && inputs.simulcast && out.find("SIM") == std::string::npos) out = AddSimulcast(out);
  return out;
}

// Takes one consistent snapshot under mu_, so that the rewrite itself runs unlocked. The caller
// must not hold mu_, which is not recursive.
DescriptionRewriteInputs QMRTCMediaConnection::RewriteInputsNow() {
  DescriptionRewriteInputs in;
  std::lock_guard<std::mutex> lock(mu_);
  for (const auto& entry : localStreams_) {
    in.streams.push_back({entry.first, entry.second->mtype(), entry.second->video()});
  }
  in.simulcast = simulcast_;
  in.legacyDataChannel = legacyDataChannel_;
  // The number 1 only: a boolean true does not count.
  in.cursor = cmMeeting_ && JsonMember(configuration_, "cm_mouse_stream_flag") == 1;
  return in;
}

std::string QMRTCMediaConnection::RewriteLocalDescription(const std::string& sdp,
                                                          const std::string& remote) {
  return RewriteDescription(sdp, remote, RewriteInputsNow());
}

std::string QMRTCMediaConnection::AddStreamLines(const std::string& text,
                                                 const std::string& streamId,
                                                 const std::string& mtype) {
  const DescriptionRewriteInputs in = RewriteInputsNow();
  return StreamLines(text, streamId, mtype, in.legacyDataChannel, in.cursor);
}

// Unconditional, unlike the step in RewriteDescription: neither the simulcast setting nor the
// video streams are looked at.
std::string QMRTCMediaConnection::ApplySimulcast(const std::string& text) {
  return AddSimulcast(text);
}

// Matches exact text: a single extra payload or a feedback line in another place leaves the
// description as it was. A second call changes nothing, since the library's list is gone after the
// first.
std::string QMRTCMediaConnection::RenumberVideoPayloads(const std::string& text) {
  const RenumberBlock& block = VideoBlock();
  // Both or neither: a payload list renumbered without its block would name
  // payload types that no line defines.
  if (text.find(block.library) == std::string::npos ||
      text.find(kLibraryPayloads) == std::string::npos) {
    return text;
  }
  return ReplaceEvery(ReplaceEvery(text, kLibraryPayloads, kServerPayloads), block.library,
                      block.server);
}

}  // namespace QMRTCMediaSdk
