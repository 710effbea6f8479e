#include "rtcmedia/sdpmodify.h"

#include <glog/logging.h>

#include <algorithm>
#include <set>
#include <utility>

#include "rtcutils/sdpmodify_internal.h"

namespace QMRTCMediaSdk {
namespace {

const char kCrLf[] = "\r\n";

bool Contains(const std::string& text, const std::string& needle) {
  return text.find(needle) != std::string::npos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// \w and \s of the regular expressions the rewrites are written in.
bool IsWord(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Scanning by hand keeps long lines linear: the library's regular
// expressions recurse per character.
size_t Run(const std::string& s, size_t i, bool (*in)(char)) {
  while (i < s.size() && in(s[i])) i++;
  return i;
}

bool Literal(const std::string& s, size_t* i, const char* text) {
  const size_t n = std::char_traits<char>::length(text);
  if (s.compare(*i, n, text) != 0) return false;
  *i += n;
  return true;
}

// The whole line as ^a=rtpmap:(\d+) \w+/(\d+)/(\d+)$: the payload type.
bool OpusPayloadType(const std::string& line, std::string* pt) {
  size_t i = 0;
  if (!Literal(line, &i, "a=rtpmap:")) return false;
  const size_t ptEnd = Run(line, i, IsDigit);
  if (ptEnd == i) return false;
  *pt = line.substr(i, ptEnd - i);
  i = ptEnd;
  if (!Literal(line, &i, " ")) return false;
  size_t next = Run(line, i, IsWord);
  if (next == i) return false;
  i = next;
  for (int field = 0; field < 2; field++) {
    if (!Literal(line, &i, "/")) return false;
    next = Run(line, i, IsDigit);
    if (next == i) return false;
    i = next;
  }
  return i == line.size();
}

// The digits after "aafec=" at i, or none.
bool AafecDigits(const std::string& line, size_t i, std::string* digits) {
  if (!Literal(line, &i, "aafec=")) return false;
  const size_t end = Run(line, i, IsDigit);
  if (end == i) return false;
  *digits = line.substr(i, end - i);
  return true;
}

// ^a=fmtp:\d+\saafec=(\d+), else ^a=fmtp:\d+\s\S+aafec=(\d+) with \S+ as
// long as it can be.
bool LineAafec(const std::string& line, std::string* digits) {
  size_t i = 0;
  if (!Literal(line, &i, "a=fmtp:")) return false;
  const size_t ptEnd = Run(line, i, IsDigit);
  if (ptEnd == i || ptEnd >= line.size() || !IsSpace(line[ptEnd])) return false;
  const size_t params = ptEnd + 1;
  if (AafecDigits(line, params, digits)) return true;
  const size_t runEnd = Run(line, params, [](char c) { return !IsSpace(c); });
  // The last "aafec=<digit>" of the run with at least one character before it.
  for (size_t at = line.rfind("aafec=", runEnd); at != std::string::npos && at > params;
       at = line.rfind("aafec=", at - 1)) {
    if (at + 6 <= runEnd && AafecDigits(line, at, digits)) return true;
  }
  return false;
}

std::string FmtpLine(const std::string& pt, const OpusFmtpParams& p) {
  std::string line = "a=fmtp:" + pt + " ";
  if (p.maxaveragebitrate != 0) line += "maxaveragebitrate=" + std::to_string(p.maxaveragebitrate) + ";";
  if (p.maxplaybackrate > 0) line += "maxplaybackrate=" + std::to_string(p.maxplaybackrate) + ";";
  if (p.minptime != 0) line += "minptime=" + std::to_string(p.minptime) + ";";
  if (p.stereo) line += "stereo=1;";
  if (p.useinbandfec) line += "useinbandfec=1;";
  if (p.usedtx) line += "usedtx=1;";
  if (p.aafec > 0) line += "aafec=" + std::to_string(p.aafec) + ";";
  line.pop_back();  // the last ";", or the blank when nothing was written
  return line;
}

// A group line of three pieces: its two SSRCs.
bool GroupSsrcs(const std::string& line, std::string* primary, std::string* retransmission) {
  const std::vector<std::string> pieces = SplitText(line, " ");
  if (pieces.size() != 3) return false;
  *primary = pieces[1];
  *retransmission = pieces[2];
  return true;
}

// The line with the SSRC after its first ":" (up to the next blank) replaced.
std::string WithSsrc(const std::string& line, const std::string& ssrc) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return line;
  const size_t blank = std::min(line.find(' ', colon), line.size());
  return line.substr(0, colon + 1) + ssrc + line.substr(blank);
}

}  // namespace

std::vector<std::string> SplitText(const std::string& text, const std::string& delimiter) {
  std::vector<std::string> pieces;
  if (delimiter.empty()) return {text};
  size_t from = 0;
  for (size_t at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, from)) {
    pieces.push_back(text.substr(from, at - from));
    from = at + delimiter.size();
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

std::string JoinText(const std::vector<std::string>& pieces, const std::string& delimiter) {
  std::string text;
  for (size_t i = 0; i < pieces.size(); i++) {
    if (i > 0) text += delimiter;
    text += pieces[i];
  }
  return text;
}

std::string FindLineContaining(const std::vector<std::string>& pieces, const std::string& needle) {
  for (const std::string& piece : pieces)
    if (Contains(piece, needle)) return piece;
  return std::string();
}

std::string RewriteOpusFmtp(const std::string& sdp, const OpusFmtpParams& params) {
  const std::vector<std::string> lines = SplitText(sdp, kCrLf);
  const std::string opus = FindLineContaining(lines, "opus/48000/2");
  if (opus.empty()) {
    LOG(INFO) << "No opus codec, so can't modify.";
    return sdp;
  }
  std::string pt;
  if (!OpusPayloadType(opus, &pt)) {
    LOG(INFO) << "Find no opus payload type, so can't modify.";
    return sdp;
  }
  const std::string fmtp = "a=fmtp:" + pt;
  const std::string nack = "a=rtcp-fb:" + pt + " nack";
  std::vector<std::string> out;
  out.reserve(lines.size() + 1);
  for (const std::string& line : lines) {
    if (Contains(line, fmtp)) {
      out.push_back(FmtpLine(pt, params));
      if (params.nack) out.push_back(nack);
    } else if (!Contains(line, nack)) {
      out.push_back(line);
    }
  }
  return JoinText(out, kCrLf);
}

std::string ReadAafec(const std::string& text) {
  std::string digits;
  for (const std::string& line : SplitText(text, kCrLf))
    if (LineAafec(line, &digits)) return digits;
  return std::string();
}

std::string AddSimulcastWith(const std::string& sdp, const std::function<std::string()>& drawSsrc) {
  // 1. The complete lines.
  std::vector<std::string> lines = SplitText(sdp, kCrLf);
  lines.pop_back();

  // 2. The first group's block, and where its FID line stands.
  std::vector<std::string> block;
  size_t fidAt = std::string::npos;
  {
    std::string primary, retransmission;
    for (size_t i = 0; i < lines.size(); i++) {
      const std::string& line = lines[i];
      if (Contains(line, "a=ssrc-group:")) {
        if (!GroupSsrcs(line, &primary, &retransmission)) continue;
        block.push_back(line);
        if (fidAt == std::string::npos && Contains(line, "a=ssrc-group:FID")) fidAt = i;
        continue;
      }
      if (primary.empty() || retransmission.empty()) continue;
      if (!Contains(line, "a=ssrc:" + primary) && !Contains(line, "a=ssrc:" + retransmission)) break;
      block.push_back(line);
    }
  }

  std::string out;
  auto emit = [&out](const std::string& line) {
    out += line;
    out += kCrLf;
  };
  if (block.empty() || fidAt == std::string::npos) {
    for (const std::string& line : lines) emit(line);
    return out;
  }

  // 3. and 4. Two new SSRCs, not among the text's nor equal to each other.
  std::set<std::string> taken;
  for (const std::string& line : lines) {
    if (!Contains(line, "a=ssrc:")) continue;
    const std::vector<std::string> name = SplitText(SplitText(line, " ")[0], ":");
    if (name.size() == 2 && !name[1].empty()) taken.insert(name[1]);
  }
  std::string fresh[2];
  for (std::string& ssrc : fresh) {
    do {
      ssrc = drawSsrc();
    } while (taken.count(ssrc) != 0);
    taken.insert(ssrc);
  }

  // 5. The new lines, from the block.
  std::vector<std::string> added;
  std::string primary, retransmission;
  for (const std::string& line : block) {
    if (Contains(line, "a=ssrc-group:") && !GroupSsrcs(line, &primary, &retransmission)) continue;
    if (primary.empty() || retransmission.empty()) continue;
    if (line == "a=ssrc-group:FID " + primary + " " + retransmission)
      added.push_back("a=ssrc-group:FID " + fresh[0] + " " + fresh[1]);
    else if (Contains(line, "a=ssrc:" + primary))
      added.push_back(WithSsrc(line, fresh[0]));
    else if (Contains(line, "a=ssrc:" + retransmission))
      added.push_back(WithSsrc(line, fresh[1]));
  }
  if (!primary.empty() && !retransmission.empty())
    added.insert(added.begin(), "a=ssrc-group:SIM " + fresh[0] + " " + primary);

  // 6. and 7. Before the first group's FID line only.
  for (size_t i = 0; i < lines.size(); i++) {
    if (i == fidAt)
      for (const std::string& line : added) emit(line);
    emit(lines[i]);
  }
  return out;
}

std::string AddSimulcast(const std::string& sdp) { return AddSimulcastWith(sdp, RandomSsrc); }

}  // namespace QMRTCMediaSdk
