/*
 * Writes session descriptions line by line and reads a small part of them back. Write puts the
 * session lines first, then hands the sections in order to a writer chosen by kind, all appending
 * to one string. Parse feeds the text's lines to ReadLine, which opens a section at an m= line and
 * lets later lines fill the one opened last. RemoteAnswerFor joins both halves, parsing an offer
 * and writing a section for each one parsed, while RemoteOffer builds its sections from the
 * senders alone.
 */
#include "fake/fake_sdp.h"

#include <algorithm>

namespace corvid {
namespace fake {
namespace sdp {

// Lists the payloads in the order of the rtpmap lines in kVideoBlock; a number added here needs
// its lines there, or the m= line names a format without a description.
const char kVideoPayloads[] = "127 97 98 99 100 101 125 123 124";

// An apt line ties a retransmission payload to the one it repeats, such as 97 to 127. Fewer than
// 29 entries would still compile and leave null pointers at the end, from which Video would build
// strings.
const char* const kVideoBlock[29] = {
    "a=rtpmap:127 H264/90000",
    "a=rtcp-fb:127 goog-remb",
    "a=rtcp-fb:127 transport-cc",
    "a=rtcp-fb:127 ccm fir",
    "a=rtcp-fb:127 nack",
    "a=rtcp-fb:127 nack pli",
    "a=fmtp:127 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f",
    "a=rtpmap:97 rtx/90000",
    "a=fmtp:97 apt=127",
    "a=rtpmap:98 VP8/90000",
    "a=rtcp-fb:98 goog-remb",
    "a=rtcp-fb:98 transport-cc",
    "a=rtcp-fb:98 ccm fir",
    "a=rtcp-fb:98 nack",
    "a=rtcp-fb:98 nack pli",
    "a=rtpmap:99 rtx/90000",
    "a=fmtp:99 apt=98",
    "a=rtpmap:100 VP9/90000",
    "a=rtcp-fb:100 goog-remb",
    "a=rtcp-fb:100 transport-cc",
    "a=rtcp-fb:100 ccm fir",
    "a=rtcp-fb:100 nack",
    "a=rtcp-fb:100 nack pli",
    "a=rtpmap:101 rtx/90000",
    "a=fmtp:101 apt=100",
    "a=rtpmap:125 red/90000",
    "a=rtpmap:123 rtx/90000",
    "a=fmtp:123 apt=125",
    "a=rtpmap:124 ulpfec/90000",
};

namespace {

const char kFingerprint[] =
    "sha-256 5A:1C:3E:88:0D:42:7B:96:E1:2F:C4:60:9A:B3:17:D8:4E:F5:21:6C:0B:93:"
    "A7:38:D2:45:8F:1E:C9:70:6B:24";

void Line(std::string* out, const std::string& text) {
  out->append(text);
  out->append("\r\n");
}

void Transport(std::string* out, const Session& s, const std::string& mid) {
  Line(out, "c=IN IP4 0.0.0.0");
  Line(out, "a=rtcp:9 IN IP4 0.0.0.0");
  Line(out, "a=ice-ufrag:" + s.ufrag);
  Line(out, "a=ice-pwd:" + s.pwd);
  Line(out, "a=ice-options:trickle");
  Line(out, std::string("a=fingerprint:") + kFingerprint);
  Line(out, "a=setup:" + s.setup);
  Line(out, "a=mid:" + mid);
}

void SsrcLines(std::string* out, const Session& s, const Sender& sender, uint32_t ssrc) {
  const std::string head = "a=ssrc:" + std::to_string(ssrc) + " ";
  Line(out, head + "cname:" + s.cname);
  Line(out, head + "msid:" + sender.streamId + " " + sender.trackId);
}

void Audio(std::string* out, const Session& s, const Section& sec) {
  Line(out, "m=audio 9 UDP/TLS/RTP/SAVPF 111 126");
  Transport(out, s, sec.mid);
  Line(out, "a=" + sec.direction);
  if (sec.hasSender) Line(out, "a=msid:" + sec.sender.streamId + " " + sec.sender.trackId);
  Line(out, "a=rtcp-mux");
  Line(out, "a=rtpmap:111 opus/48000/2");
  Line(out, "a=rtcp-fb:111 transport-cc");
  Line(out, "a=fmtp:111 minptime=10;useinbandfec=1");
  Line(out, "a=rtpmap:126 telephone-event/8000");
  if (sec.hasSender) SsrcLines(out, s, sec.sender, sec.sender.ssrc);
}

void Video(std::string* out, const Session& s, const Section& sec) {
  Line(out, std::string("m=video 9 UDP/TLS/RTP/SAVPF ") + kVideoPayloads);
  Transport(out, s, sec.mid);
  Line(out, "a=" + sec.direction);
  if (sec.hasSender) Line(out, "a=msid:" + sec.sender.streamId + " " + sec.sender.trackId);
  Line(out, "a=rtcp-mux");
  Line(out, "a=rtcp-rsize");
  for (const char* line : kVideoBlock) Line(out, line);
  if (!sec.hasSender) return;
  std::vector<Sender> senders = {sec.sender};
  senders.insert(senders.end(), sec.moreSenders.begin(), sec.moreSenders.end());
  for (const Sender& sender : senders) {
    // FID names the media number first: ssrc 3000000000 with rtxSsrc 3000000001 gives
    // "a=ssrc-group:FID 3000000000 3000000001".
    if (sender.rtxSsrc != 0) {
      Line(out, "a=ssrc-group:FID " + std::to_string(sender.ssrc) + " " +
                    std::to_string(sender.rtxSsrc));
    }
  }
  for (const Sender& sender : senders) {
    SsrcLines(out, s, sender, sender.ssrc);
    // Has to follow the main number, because AddSender keeps the first SSRC it meets for a track.
    if (sender.rtxSsrc != 0) SsrcLines(out, s, sender, sender.rtxSsrc);
  }
}

void Data(std::string* out, const Session& s, const Section& sec) {
  Line(out, "m=application 9 UDP/DTLS/SCTP webrtc-datachannel");
  Transport(out, s, sec.mid);
  Line(out, "a=sctp-port:5000");
  Line(out, "a=max-message-size:262144");
}

// Port 0 refuses the section, yet it keeps its m= line and mid, so that the sections of an answer
// still match the offer by position.
void Rejected(std::string* out, const Section& sec) {
  Line(out, "m=" + sec.kind + " 0 UDP/TLS/RTP/SAVPF 0");
  Line(out, "c=IN IP4 0.0.0.0");
  Line(out, "a=mid:" + sec.mid);
  Line(out, "a=inactive");
}

// Takes decimal digits alone, up to 4294967295. Ten digits cannot overflow the 64-bit v, so
// 4294967296 is caught by the range check after the loop. On failure *out is left untouched.
bool ReadSsrc(const std::string& text, uint32_t* out) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xffffffffull) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// "S T" of an msid attribute: both pieces non-empty.
bool ReadMsid(const std::string& text, Sender* out) {
  const size_t blank = text.find(' ');
  if (blank == 0 || blank == std::string::npos || blank + 1 >= text.size()) return false;
  out->streamId = text.substr(0, blank);
  out->trackId = text.substr(blank + 1);
  // A second blank makes the value invalid, but *out is already filled by now, so callers must
  // drop it on false.
  return out->trackId.find(' ') == std::string::npos;
}

bool StartsWith(const std::string& text, const char* prefix, std::string* rest) {
  const std::string p(prefix);
  if (text.compare(0, p.size(), p) != 0) return false;
  *rest = text.substr(p.size());
  return true;
}

Sender* FindSender(ParsedSection* sec, const Sender& s) {
  for (Sender& e : sec->senders) {
    if (e.streamId == s.streamId && e.trackId == s.trackId) return &e;
  }
  return nullptr;
}

// A track can appear on several lines: a=msid adds it with ssrc 0, the first a=ssrc line fills the
// number in, and later ones change nothing. With 3000000000 and then 3000000001, the first stays.
// Senders past kMaxSenders are dropped silently.
void AddSender(ParsedSection* sec, const Sender& s) {
  if (Sender* known = FindSender(sec, s)) {
    if (known->ssrc == 0) known->ssrc = s.ssrc;
    return;
  }
  if (sec->senders.size() < kMaxSenders) sec->senders.push_back(s);
}

void ReadLine(const std::string& line, std::vector<ParsedSection>* out, bool* skipping) {
  std::string rest;
  if (StartsWith(line, "m=", &rest)) {
    // The flag stays set for the rest of the text. Without it, the attributes of section 65 would
    // land on section 64.
    if (out->size() >= kMaxSections) {
      *skipping = true;
      return;
    }
    ParsedSection sec;
    const size_t blank = rest.find(' ');
    sec.kind = rest.substr(0, std::min(blank, kMaxKind));
    if (blank != std::string::npos) {
      const size_t next = rest.find(' ', blank + 1);
      // In "video 9 UDP/TLS/RTP/SAVPF 127" blank is 5 and next is 7, so the port is the one
      // character at 6. If the port ends the line, next is npos and substr runs to the end.
      sec.rejected = rest.substr(blank + 1, next - blank - 1) == "0";
    }
    out->push_back(sec);
    return;
  }
  if (*skipping || out->empty()) return;
  ParsedSection& sec = out->back();
  if (StartsWith(line, "a=mid:", &rest)) {
    sec.mid = rest;
  } else if (line == "a=sendrecv" || line == "a=sendonly" || line == "a=recvonly" ||
             line == "a=inactive") {
    sec.direction = line.substr(2);
  } else if (StartsWith(line, "a=msid:", &rest)) {
    Sender s;
    if (ReadMsid(rest, &s)) AddSender(&sec, s);
  } else if (StartsWith(line, "a=ssrc:", &rest)) {
    const size_t blank = rest.find(' ');
    Sender s;
    std::string msid;
    if (blank != std::string::npos && ReadSsrc(rest.substr(0, blank), &s.ssrc) &&
        StartsWith(rest.substr(blank + 1), "msid:", &msid) && ReadMsid(msid, &s)) {
      AddSender(&sec, s);
    }
  }
}

}  // namespace

std::string Write(const Session& session, const std::vector<Section>& sections) {
  std::string out;
  Line(&out, "v=0");
  Line(&out, "o=- " + std::to_string(session.sessionId) + " " + std::to_string(session.version) +
                 " IN IP4 127.0.0.1");
  Line(&out, "s=-");
  Line(&out, "t=0 0");
  // BUNDLE and WMS are session lines and must precede the first m=, so the sections are walked
  // once to collect mids and stream ids before they are written.
  std::string bundle = "a=group:BUNDLE";
  std::string wms = "a=msid-semantic: WMS";
  std::vector<std::string> streams;
  for (const Section& sec : sections) {
    bundle += " " + sec.mid;
    if (!sec.hasSender) continue;
    std::vector<const Sender*> senders = {&sec.sender};
    for (const Sender& more : sec.moreSenders) senders.push_back(&more);
    for (const Sender* sender : senders) {
      bool known = false;
      for (const std::string& id : streams) known = known || id == sender->streamId;
      if (!known) {
        streams.push_back(sender->streamId);
        wms += " " + sender->streamId;
      }
    }
  }
  Line(&out, bundle);
  Line(&out, wms);
  for (const Section& sec : sections) {
    if (sec.rejected) {
      Rejected(&out, sec);
    } else if (sec.kind == "audio") {
      Audio(&out, session, sec);
    } else if (sec.kind == "video") {
      Video(&out, session, sec);
    } else if (sec.kind == "application") {
      Data(&out, session, sec);
    } else {
      Rejected(&out, sec);
    }
  }
  return out;
}

bool LooksLikeSdp(const std::string& text) { return text.compare(0, 3, "v=0") == 0; }

std::vector<ParsedSection> Parse(const std::string& text) {
  std::vector<ParsedSection> out;
  bool skipping = false;
  size_t pos = 0;
  // A last line without a newline still counts: end becomes the text's size, and pos then passes
  // it and ends the loop.
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    size_t len = end - pos;
    if (len > 0 && text[pos + len - 1] == '\r') --len;
    if (len <= kMaxLine) ReadLine(text.substr(pos, len), &out, &skipping);
    pos = end + 1;
  }
  return out;
}

bool Sends(const std::string& direction) {
  return direction == "sendrecv" || direction == "sendonly";
}

// A direction is stated from its writer's view, so it flips in the answer. An offered recvonly
// gives sendonly when sending and inactive otherwise; an offered sendonly gives recvonly either
// way. An unknown word acts as inactive.
std::string AnswerDirection(const std::string& offered, bool sending) {
  const bool offerSends = Sends(offered);
  const bool offerReceives = offered == "sendrecv" || offered == "recvonly";
  const bool send = sending && offerReceives;
  if (send && offerSends) return "sendrecv";
  if (send) return "sendonly";
  if (offerSends) return "recvonly";
  return "inactive";
}

}  // namespace sdp

namespace {

sdp::Session FarSession(const std::string& setup) {
  sdp::Session s;
  s.sessionId = 4000000000ull;
  s.version = 1;
  s.ufrag = "farU";
  s.pwd = "farPasswordFarPassword00";
  s.setup = setup;
  s.cname = "farcname";
  return s;
}

sdp::Sender FarSender(const RemoteSender& r) {
  sdp::Sender s;
  s.streamId = r.streamId;
  s.trackId = r.trackId;
  s.ssrc = r.ssrc;
  s.rtxSsrc = r.ssrc + 1;
  return s;
}

}  // namespace

// Microphones and cameras are dealt out in order to the audio and video sections that can send.
// Microphones left over do not appear in the answer, while cameras left over share a section
// further down.
std::string RemoteAnswerFor(const std::string& offer, const std::vector<RemoteSender>& senders) {
  std::vector<sdp::Section> sections;
  std::vector<RemoteSender> microphones;
  std::vector<RemoteSender> cameras;
  for (const RemoteSender& s : senders) (s.audio ? microphones : cameras).push_back(s);
  size_t next = 0;
  size_t nextAudio = 0;
  for (const sdp::ParsedSection& p : sdp::Parse(offer)) {
    sdp::Section sec;
    sec.kind = p.kind;
    sec.rejected = p.rejected;
    sec.mid = p.mid;
    const bool audio = p.kind == "audio" && !p.rejected && nextAudio < microphones.size();
    // This just looks whether a camera is left; it is taken below, once the direction is known to
    // send. With a sendonly and then a sendrecv video section, the first answers recvonly and the
    // camera goes to the second.
    const bool send = audio || (p.kind == "video" && !p.rejected && next < cameras.size());
    sec.direction = sdp::AnswerDirection(p.direction, send);
    if (sdp::Sends(sec.direction) && send) {
      sec.hasSender = true;
      sec.sender = FarSender(audio ? microphones[nextAudio++] : cameras[next++]);
    }
    sections.push_back(sec);
  }
  // More streams than video sections: the rest share the last one that
  // sends, as the media server forwards every subscribed member there.
  for (auto sec = sections.rbegin(); sec != sections.rend() && next < cameras.size(); ++sec) {
    // With three cameras and one sending video section, the first camera is its sender and the
    // other two become moreSenders. The section's own sender counts towards kMaxSenders, so at
    // most 15 join it; the rest go to an earlier sending section or, if there is none, are
    // dropped.
    if (sec->kind != "video" || !sec->hasSender) continue;
    while (next < cameras.size() && sec->moreSenders.size() + 1 < sdp::kMaxSenders)
      sec->moreSenders.push_back(FarSender(cameras[next++]));
  }
  return sdp::Write(FarSession("active"), sections);
}

std::string RemoteOffer(const std::vector<RemoteSender>& senders) {
  std::vector<sdp::Section> sections;
  int mid = 0;
  // The mid counts up as sections are added and so equals the position: two senders give audio 0,
  // video 1 and 2, and data 3.
  auto add = [&](const std::string& kind, const RemoteSender* sender) {
    sdp::Section sec;
    sec.kind = kind;
    sec.mid = std::to_string(mid++);
    sec.direction = sender != nullptr ? "sendrecv" : "recvonly";
    if (sender != nullptr) {
      sec.hasSender = true;
      sec.sender = FarSender(*sender);
    }
    sections.push_back(sec);
  };
  add("audio", nullptr);
  if (senders.empty()) add("video", nullptr);
  for (const RemoteSender& s : senders) add("video", &s);
  add("application", nullptr);
  return sdp::Write(FarSession("actpass"), sections);
}

}  // namespace fake
}  // namespace corvid
