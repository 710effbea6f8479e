/*
 * Looks for reasons to refuse a remote description and returns the first one found as text, an
 * empty string meaning none. ReadDescription walks the lines and Take gathers m-lines, BUNDLE
 * groups and a candidate count from them, until the first fault. RemoteDescriptionFault then
 * checks what needs the whole text: unique mids, fingerprints, groups and the fit with the
 * transceivers. MidsOf shares the same reading, but returns no mids if that met a fault.
 */
#include "rtc/backend/remote_description_check.h"

#include <set>
#include <string_view>

namespace corvid {
namespace {

struct MLine {
  std::string mid;
  bool hasMid = false;
  bool inUse = false;  // port not 0
  bool dtls = false;
  bool fingerprint = false;
};

struct Read {
  std::string fault;
  bool sessionFingerprint = false;
  std::vector<MLine> mlines;
  std::vector<std::vector<std::string>> bundles;
  size_t candidates = 0;
};

bool StartsWith(std::string_view line, std::string_view head, std::string_view* rest) {
  if (line.substr(0, head.size()) != head) return false;
  *rest = line.substr(head.size());
  return true;
}

// Runs of blanks yield no empty words. The results are views into text and must not outlive it.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t space = text.find(' ', at);
    const size_t end = space == std::string_view::npos ? text.size() : space;
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// "sha-256 AB:CD:..": a hash name and hex pairs.
bool FingerprintForm(std::string_view value) {
  const std::vector<std::string_view> words = Words(value);
  if (words.size() != 2 || words[1].size() < 2) return false;
  for (char c : words[1]) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!hex && c != ':') return false;
  }
  return true;
}

bool MidForm(std::string_view mid) {
  if (mid.empty() || mid.size() > kMaxMidBytes) return false;
  for (unsigned char c : mid)
    if (c <= ' ' || c >= 0x7f) return false;
  return true;
}

// One line: m=, a=mid, a=fingerprint, a=group:BUNDLE and a=candidate count.
void Take(std::string_view line, Read* r) {
  std::string_view rest;
  if (StartsWith(line, "m=", &rest)) {
    if (r->mlines.size() == kMaxRemoteMLines) {
      r->fault = "more than " + std::to_string(kMaxRemoteMLines) + " m-lines";
      return;
    }
    const std::vector<std::string_view> w = Words(rest);
    MLine m;
    // Position decides: in "video 9 UDP/TLS/RTP/SAVPF 127" w[1] is the port and w[2] the protocol.
    // An m-line without a port counts as not in use.
    m.inUse = w.size() >= 2 && w[1] != "0";
    m.dtls = w.size() >= 3 && (w[2].find("TLS") != std::string_view::npos ||
                               w[2].find("DTLS") != std::string_view::npos);
    r->mlines.push_back(m);
    return;
  }
  if (StartsWith(line, "a=mid:", &rest)) {
    if (r->mlines.empty()) return;
    MLine& m = r->mlines.back();
    if (m.hasMid) {
      r->fault = "an m-line with two mids";
      return;
    }
    if (!MidForm(rest)) {
      r->fault = "a mid that is empty, too long or not a token";
      return;
    }
    m.hasMid = true;
    m.mid = std::string(rest);
    return;
  }
  if (StartsWith(line, "a=fingerprint:", &rest)) {
    // A malformed value is passed over without a fault here; the m-line then counts as having no
    // fingerprint unless another line supplies one.
    if (!FingerprintForm(rest)) return;
    // Before the first m= the fingerprint covers the whole session, afterwards the latest m-line
    // alone.
    if (r->mlines.empty())
      r->sessionFingerprint = true;
    else
      r->mlines.back().fingerprint = true;
    return;
  }
  if (StartsWith(line, "a=group:BUNDLE", &rest)) {
    std::vector<std::string> mids;
    for (std::string_view w : Words(rest)) {
      if (mids.size() == kMaxRemoteMLines) {
        r->fault = "a BUNDLE group of more than " + std::to_string(kMaxRemoteMLines) + " mids";
        return;
      }
      mids.emplace_back(w);
    }
    r->bundles.push_back(std::move(mids));
    return;
  }
  // The && keeps the count to candidate lines; it runs over the whole description, not per m-line.
  if (StartsWith(line, "a=candidate:", &rest) && ++r->candidates > kMaxRemoteCandidates)
    r->fault = "more than " + std::to_string(kMaxRemoteCandidates) + " candidates";
}

Read ReadDescription(const std::string& sdp) {
  Read r;
  if (sdp.size() > kMaxRemoteSdpBytes) {
    r.fault = "longer than " + std::to_string(kMaxRemoteSdpBytes) + " bytes";
    return r;
  }
  size_t at = 0;
  bool first = true;
  while (at < sdp.size() && r.fault.empty()) {
    size_t end = sdp.find('\n', at);
    if (end == std::string::npos) end = sdp.size();
    std::string_view line(sdp.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The first line must be exactly v=0 once its CR is gone. If the text is empty, first is still
    // true after the loop, which gives the same fault.
    if (first && line != "v=0") r.fault = "no SDP";
    first = false;
    if (r.fault.empty()) Take(line, &r);
    at = end + 1;
  }
  if (first) r.fault = "no SDP";
  if (r.fault.empty() && r.mlines.empty()) r.fault = "no m-line";
  return r;
}

std::string Quoted(const std::string& mid) { return "\"" + mid + "\""; }

}  // namespace

std::vector<std::string> MidsOf(const std::string& sdp) {
  const Read r = ReadDescription(sdp);
  std::vector<std::string> mids;
  if (!r.fault.empty()) return mids;
  // An m-line without a mid adds an empty string, so index i stays m-line i.
  for (const MLine& m : r.mlines) mids.push_back(m.mid);
  return mids;
}

std::string RemoteDescriptionFault(const std::string& sdp, bool isAnswer,
                                   const std::vector<std::string>& transceivers) {
  const Read r = ReadDescription(sdp);
  if (!r.fault.empty()) return r.fault;
  std::set<std::string> mids;
  for (size_t i = 0; i < r.mlines.size(); ++i) {
    const MLine& m = r.mlines[i];
    if (!m.hasMid) return "m-line " + std::to_string(i) + " without a mid";
    if (!mids.insert(m.mid).second) return "the mid " + Quoted(m.mid) + " twice";
    // An m-line with port 0 or without DTLS needs no fingerprint, and one at session level serves
    // them all.
    if (m.inUse && m.dtls && !m.fingerprint && !r.sessionFingerprint)
      return "m-line " + std::to_string(i) + " without a DTLS fingerprint";
  }
  // Runs after the loop above, because a group can name the mid of any m-line and the set is
  // complete only now.
  for (const std::vector<std::string>& group : r.bundles)
    for (const std::string& mid : group)
      if (mids.count(mid) == 0) return "a BUNDLE group naming a mid of no m-line";
  if (transceivers.empty()) return std::string();
  // An offer may bring more m-lines than there are transceivers, an answer must match exactly: 3
  // for 2 passes as an offer and fails as an answer. The check also keeps r.mlines[i] below in
  // range.
  if (r.mlines.size() < transceivers.size() || (isAnswer && r.mlines.size() != transceivers.size()))
    return std::to_string(r.mlines.size()) + " m-lines for " + std::to_string(transceivers.size()) +
           " transceivers";
  for (size_t i = 0; i < transceivers.size(); ++i) {
    // An empty entry in transceivers accepts whatever mid the m-line has.
    if (transceivers[i].empty() || transceivers[i] == r.mlines[i].mid) continue;
    return "m-line " + std::to_string(i) + " with the mid " + Quoted(r.mlines[i].mid) +
           " where its transceiver has " + Quoted(transceivers[i]);
  }
  return std::string();
}

}  // namespace corvid
