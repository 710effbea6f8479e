/*
 * Scans SDP text line by line with a few local helpers. ReadSections turns a description into a
 * vector in m-line order, and the lookups for SSRCs, stopped senders and candidates work on that
 * vector, so an index into it is an m-line index. The other functions each take one string apart
 * and rebuild it: a candidate, the session part of a description, an ICE URL or a log copy.
 */
#include "gst_sdp.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "foundation/percent_encoding.h"
#include "foundation/url.h"

namespace corvid {
namespace gst {
namespace {

// The last line needs no line end, and a final line end adds no empty line: "a\r\nb\n" gives "a"
// and "b". Empty lines in between are kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    // The test against start keeps an empty line from looking at the character before it.
    if (stop > start && text[stop - 1] == '\r') --stop;
    out.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return out;
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// A run of spaces counts as one separator, so callers can index fields without meeting empty ones.
// Tabs do not separate.
std::vector<std::string> Fields(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// The length cap bounds the number before strtol or strtoull sees it, so callers need no errno
// check. Signs and leading blanks, which those functions would accept, are refused here.
bool Digits(const std::string& s, size_t maxLen) {
  if (s.empty() || s.size() > maxLen) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool LooksLikeSdp(const std::string& text) {
  if (text.size() > kMaxSdpBytes || !StartsWith(text, "v=0")) return false;
  return text.find("\nm=") != std::string::npos || text.find("\no=") != std::string::npos;
}

std::vector<SdpSection> ReadSections(const std::string& text) {
  std::vector<SdpSection> out;
  if (text.size() > kMaxSdpBytes) return out;
  for (const std::string& line : Lines(text)) {
    if (StartsWith(line, "m=")) {
      // Stopping, rather than skipping the m= line, matters: the attributes of a further section
      // would otherwise be written into the last one kept.
      if (out.size() == kMaxSections) break;
      SdpSection s;
      const std::vector<std::string> f = Fields(line.substr(2));
      if (!f.empty()) s.kind = f[0];
      if (f.size() > 1) {
        // "port" or "port/count"
        const std::string port = f[1].substr(0, f[1].find('/'));
        // "9/2" is read as 9. "70000" has five digits but is above 65535, so port stays -1.
        if (Digits(port, 5)) {
          const long p = std::strtol(port.c_str(), nullptr, 10);
          if (p <= 65535) s.port = static_cast<int>(p);
        }
      }
      out.push_back(s);
      continue;
    }
    // Lines before the first m= belong to the session, and out.back() needs a section to exist.
    if (out.empty()) continue;
    SdpSection& s = out.back();
    if (StartsWith(line, "a=mid:")) {
      s.mid = line.substr(6);
    } else if (line == "a=sendrecv" || line == "a=sendonly" || line == "a=recvonly" ||
               line == "a=inactive") {
      s.direction = line.substr(2);
    } else if (StartsWith(line, "a=msid:") && s.streamId.empty()) {
      const std::vector<std::string> f = Fields(line.substr(7));
      if (!f.empty()) s.streamId = f[0];
      if (f.size() > 1) s.trackId = f[1];
    } else if (StartsWith(line, "a=ssrc:")) {
      // The prefix holds no space, so the first space is at 7 or later and the subtraction cannot
      // wrap. In "a=ssrc:1234 cname:x" it is at 11, which leaves four characters, "1234".
      const std::string number = line.substr(7, line.find(' ') == std::string::npos
                                                     ? std::string::npos
                                                     : line.find(' ') - 7);
      if (Digits(number, 10)) {
        const unsigned long long v = std::strtoull(number.c_str(), nullptr, 10);
        // Several a=ssrc lines may name the same number with different attributes; the duplicate
        // test keeps them from using up the kMaxSsrcs places.
        if (v <= 0xffffffffULL && s.ssrcs.size() < kMaxSsrcs &&
            std::find(s.ssrcs.begin(), s.ssrcs.end(), static_cast<uint32_t>(v)) == s.ssrcs.end()) {
          s.ssrcs.push_back(static_cast<uint32_t>(v));
        }
      }
      // "a=ssrc:<n> msid:<stream> <track>", as webrtcbin writes it
      const size_t at = line.find(" msid:");
      // The first stream id found wins, whether it came from a=msid or from an a=ssrc line. "
      // msid:" is six characters long, so the fields start at at + 6.
      if (at != std::string::npos && s.streamId.empty()) {
        const std::vector<std::string> f = Fields(line.substr(at + 6));
        if (!f.empty()) s.streamId = f[0];
        if (f.size() > 1) s.trackId = f[1];
      }
    }
  }
  return out;
}

std::string KindOfSsrc(const std::vector<SdpSection>& sections, uint32_t ssrc) {
  for (const SdpSection& s : sections) {
    if (std::find(s.ssrcs.begin(), s.ssrcs.end(), ssrc) != s.ssrcs.end()) return s.kind;
  }
  return std::string();
}

bool SectionSends(const SdpSection& section) {
  // Only port 0 rules a section out here; the -1 of an unreadable port does not.
  if (section.port == 0) return false;
  return section.direction.empty() || section.direction == "sendrecv" ||
         section.direction == "sendonly";
}

std::vector<size_t> StoppedSending(const std::vector<SdpSection>& before,
                                   const std::vector<SdpSection>& after) {
  std::vector<size_t> out;
  for (size_t i = 0; i < before.size(); ++i) {
    if (!SectionSends(before[i])) continue;
    // Sections are paired by index, not by mid. If sections 0 and 1 sent before and the new
    // description has one section, still sending, the result is {1}.
    if (i >= after.size() || !SectionSends(after[i])) out.push_back(i);
  }
  return out;
}

std::string CandidateText(const std::string& candidate) {
  std::string c = candidate;
  if (StartsWith(c, "a=")) c = c.substr(2);
  while (!c.empty() && (c.back() == '\r' || c.back() == '\n')) c.pop_back();
  if (c.size() > 1024 || !StartsWith(c, "candidate:")) return std::string();
  // Trailing line ends are gone by now, so a CR or LF found here sits inside the text and would
  // split the candidate into two lines.
  for (char ch : c) {
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) return std::string();
  }
  // foundation component transport priority address port "typ" type
  const std::vector<std::string> f = Fields(c.substr(10));
  // The foundation is field 0. "candidate:1 1 udp 99 <addr> 5000 typ host" gives component "1" in
  // f[1], port "5000" in f[5], "typ" in f[6] and eight fields in all.
  if (f.size() < 8 || f[6] != "typ") return std::string();
  if (!Digits(f[1], 3) || !Digits(f[5], 5) || std::strtol(f[5].c_str(), nullptr, 10) > 65535) {
    return std::string();
  }
  return c;
}

int CandidateMLine(const std::vector<SdpSection>& sections, const std::string& mid, int index) {
  if (!mid.empty()) {
    for (size_t i = 0; i < sections.size(); ++i) {
      if (sections[i].mid == mid) return static_cast<int>(i);
    }
  }
  // Reached with an empty mid and also with a mid that no section has.
  if (index >= 0 && static_cast<size_t>(index) < sections.size()) return index;
  return -1;
}

std::string AddMsidSemantic(const std::string& sdp, const std::string& streamId) {
  if (streamId.empty() || sdp.find("a=msid-semantic") != std::string::npos) return sdp;
  const bool crlf = sdp.find("\r\n") != std::string::npos;
  const std::string eol = crlf ? "\r\n" : "\n";
  const std::string line = "a=msid-semantic: WMS " + streamId + eol;
  size_t at = sdp.find("\nm=");
  if (at == std::string::npos) {
    std::string out = sdp;
    // Without an m= line the new line goes to the end, and an unfinished last line must be closed
    // first or the two would run together.
    if (!out.empty() && out.back() != '\n') out += eol;
    return out + line;
  }
  // The split is after the line feed: in "v=0\nm=audio" at is 3, so the first four characters stay
  // in front of the new line and "m=audio" follows it.
  return sdp.substr(0, at + 1) + line + sdp.substr(at + 1);
}

std::string GstIceUrl(const IceServer& server, IceUrlKind* kind) {
  *kind = IceUrlKind::kNone;
  const std::string& url = server.url;
  std::string scheme;
  std::string rest;
  // The colon is part of each prefix, so "turns:h" cannot match "turn:" and the order of this list
  // does not matter.
  for (const char* s : {"stun:", "turns:", "turn:"}) {
    if (StartsWith(url, s)) {
      scheme = std::string(s, std::char_traits<char>::length(s) - 1);
      rest = url.substr(scheme.size() + 1);
      break;
    }
  }
  if (scheme.empty()) return std::string();
  if (StartsWith(rest, "//")) rest = rest.substr(2);
  // The query is cut off for the authority check only; rest still holds it for the TURN result.
  const std::string hostPort = rest.substr(0, rest.find('?'));
  // Credentials go in from the server's fields only, never from its address.
  const std::optional<foundation::UrlAuthority> authority = foundation::parseAuthority(hostPort);
  if (!authority || authority->host.empty() || authority->hasUserInfo ||
      (authority->hasPort && !foundation::urlPortNumber(authority->port)))
    return std::string();
  for (char c : rest) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::string();
  }
  if (scheme == "stun") {
    *kind = IceUrlKind::kStun;
    // Built from hostPort, so a STUN address loses its query, and the server's username and
    // credential are not used.
    return "stun://" + hostPort;
  }
  *kind = IceUrlKind::kTurn;
  // Encoding keeps a ':' or '@' inside a credential from being read as a separator.
  return scheme + "://" + foundation::percentEncode(server.username) + ":" + foundation::percentEncode(server.credential) +
         "@" + rest;
}

std::string MaskedUrl(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t at = url.find('@');
  if (scheme == std::string::npos || at == std::string::npos || at < scheme) return url;
  return url.substr(0, scheme + 3) + "***" + url.substr(at);
}

std::string MaskedSdp(const std::string& sdp) {
  std::string out;
  size_t start = 0;
  while (start < sdp.size()) {
    size_t end = sdp.find('\n', start);
    // The last line may lack a line feed. Left at npos, end + 1 would wrap start to 0 and the loop
    // would begin again without end.
    if (end == std::string::npos) end = sdp.size() - 1;
    std::string line = sdp.substr(start, end - start + 1);
    if (StartsWith(line, "a=ice-pwd:")) {
      // The line end is noted before the line is replaced, so the copy keeps the line structure of
      // the original.
      const bool cr = line.size() >= 2 && line[line.size() - 2] == '\r';
      const bool lf = !line.empty() && line.back() == '\n';
      line = std::string("a=ice-pwd:***") + (cr ? "\r" : "") + (lf ? "\n" : "");
    }
    out += line;
    start = end + 1;
  }
  return out;
}

}  // namespace gst
}  // namespace corvid
