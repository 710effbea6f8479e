// Rewrites of session descriptions (lines ended by CR LF) and the random
// identifiers of the RTC media code.
//
// Every search is a plain, case-sensitive substring search. The work is
// linear in the text, whatever its lines hold. A text the rewrites cannot use
// (no CR LF, no Opus codec, group lines of another shape) comes back as said
// below, never as an error.
//
// Thread safety: pure functions apart from the random draws and the log lines
// (glog, information level); no state, no lock, any thread.
#ifndef RTCMEDIA_SDPMODIFY_H
#define RTCMEDIA_SDPMODIFY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QMRTCMediaSdk {

// The Opus format parameters to write; each is written only when its
// condition holds.
struct OpusFmtpParams {
  int32_t maxaveragebitrate = 0;  // when not 0
  int32_t maxplaybackrate = 0;    // when above 0
  int32_t minptime = 0;           // when not 0
  bool stereo = false;
  bool useinbandfec = false;
  bool usedtx = false;
  int32_t aafec = 0;  // when above 0
  bool nack = false;  // a=rtcp-fb:<pt> nack after the format line
};

// Replaces the format line of the Opus payload type (the one whose
// "a=rtpmap:<pt> <name>/<rate>/<channels>" line holds "opus/48000/2") by one
// that carries only what params ask for, followed by the Opus NACK line when
// params.nack; every other NACK line of that payload type goes. Without an
// Opus codec, or when its rtpmap line has anything more, the text comes back
// unchanged (with the log line "No opus codec, so can't modify." or "Find no
// opus payload type, so can't modify.").
std::string RewriteOpusFmtp(const std::string& sdp, const OpusFmtpParams& params);

// The digits of the first "aafec=" value that a line's format parameters
// carry ("a=fmtp:<pt> aafec=3", or later in the list "a=fmtp:<pt>
// minptime=10;aafec=3", where the last one of the list counts); empty when
// no line carries one.
std::string ReadAafec(const std::string& text);

// Turns the first SSRC group's send stream into two simulcast layers: two new
// SSRCs (not among those of the text, nor equal to each other), a copy of the
// group's SSRC lines for them, and a SIM group of the new and the old primary
// SSRC, all put before the group's FID line. The result holds the text's
// complete lines only, each ended by CR LF: a last line without CR LF is
// dropped, so a text without CR LF gives an empty text. Without a group of
// three pieces, or when that group has no FID line, the complete lines come
// back unchanged.
std::string AddSimulcast(const std::string& sdp);

// n lowercase hexadecimal digits from the system's random source.
std::string RandomHex(size_t n);
// 8-4-4-4-12 lowercase hexadecimal digits joined by "-"; no version bits.
std::string RandomUuid();
// A random 32-bit unsigned number in decimal, without leading zeros.
std::string RandomSsrc();
// The three throw std::system_error when the system's random source fails.

// The text cut at every delimiter: empty pieces stay, and so does the piece
// after the last delimiter. A text without the delimiter (or an empty one,
// or an empty delimiter) is one piece.
std::vector<std::string> SplitText(const std::string& text, const std::string& delimiter);
// The pieces with the delimiter between them; no pieces give an empty text.
// JoinText(SplitText(t, d), d) == t.
std::string JoinText(const std::vector<std::string>& pieces, const std::string& delimiter);
// The first piece that holds needle, or an empty text.
std::string FindLineContaining(const std::vector<std::string>& pieces, const std::string& needle);

}  // namespace QMRTCMediaSdk

#endif  // RTCMEDIA_SDPMODIFY_H
