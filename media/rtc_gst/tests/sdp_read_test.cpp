// The backend's own SDP reading: sections, stopped remote senders,
// candidate lines, the msid-semantic line, ICE URLs and the log masks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gst_sdp.h"

namespace corvid {
namespace gst {
namespace {

const char kTwoVideos[] =
    "v=0\r\no=- 1 2 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\na=group:BUNDLE v0 v1 d\r\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 100\r\na=mid:v0\r\na=sendrecv\r\n"
    "a=ssrc:11 msid:streamA trackA\r\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 100\r\na=mid:v1\r\na=msid:streamB trackB\r\n"
    "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:d\r\n";

TEST(GstSdp, SectionsCarryKindMidDirectionAndSender) {
  const auto s = ReadSections(kTwoVideos);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].kind, "video");
  EXPECT_EQ(s[0].mid, "v0");
  EXPECT_EQ(s[0].port, 9);
  EXPECT_EQ(s[0].direction, "sendrecv");
  EXPECT_EQ(s[0].streamId, "streamA");
  EXPECT_EQ(s[0].trackId, "trackA");
  EXPECT_EQ(s[1].streamId, "streamB");
  EXPECT_EQ(s[1].direction, "");
  EXPECT_EQ(s[2].kind, "application");
  EXPECT_EQ(s[0].ssrcs, std::vector<uint32_t>{11});
  EXPECT_EQ(KindOfSsrc(s, 11), "video");
  EXPECT_EQ(KindOfSsrc(s, 12), "");
  EXPECT_TRUE(LooksLikeSdp(kTwoVideos));
  EXPECT_FALSE(LooksLikeSdp("hello"));
  EXPECT_FALSE(LooksLikeSdp("v=0\r\n"));
}

TEST(GstSdp, RemovalIsPortZeroInactiveRecvonlyOrAMissingSection) {
  const auto before = ReadSections(kTwoVideos);
  struct Case {
    const char* from;
    const char* to;
    std::vector<size_t> stopped;
  };
  const std::string base = kTwoVideos;
  auto swap = [&](const std::string& a, const std::string& b) {
    std::string t = base;
    t.replace(t.find(a), a.size(), b);
    return t;
  };
  const std::vector<std::pair<std::string, std::vector<size_t>>> cases = {
      {base, {}},
      {swap("m=video 9 UDP/TLS/RTP/SAVPF 100\r\na=mid:v1", "m=video 0 UDP/TLS/RTP/SAVPF 100\r\na=mid:v1"),
       {1}},
      {swap("a=sendrecv", "a=inactive"), {0}},
      {swap("a=sendrecv", "a=recvonly"), {0}},
      {base.substr(0, base.find("m=video 9 UDP/TLS/RTP/SAVPF 100\r\na=mid:v1")), {1, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoppedSending(before, ReadSections(c.first)), c.second) << c.first;
  }
}

TEST(GstSdp, CandidatesAreCheckedAndFindTheirMLine) {
  const std::string good = "candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host";
  EXPECT_EQ(CandidateText(good), good);
  EXPECT_EQ(CandidateText("a=" + good + "\r\n"), good);
  EXPECT_EQ(CandidateText("candidate:1 1 UDP 2015363327 127.0.0.1 70000 typ host"), "");
  EXPECT_EQ(CandidateText("candidate:1 1 UDP 2015363327 127.0.0.1 40000 host"), "");
  EXPECT_EQ(CandidateText("candidate:1 x UDP 2015363327 127.0.0.1 40000 typ host"), "");
  EXPECT_EQ(CandidateText(good + "\ra=evil"), "");
  EXPECT_EQ(CandidateText(""), "");
  const auto s = ReadSections(kTwoVideos);
  EXPECT_EQ(CandidateMLine(s, "v1", 0), 1);
  EXPECT_EQ(CandidateMLine(s, "", 2), 2);
  EXPECT_EQ(CandidateMLine(s, "unknown", 0), 0);
  EXPECT_EQ(CandidateMLine(s, "unknown", 3), -1);
  EXPECT_EQ(CandidateMLine(s, "", -1), -1);
  EXPECT_EQ(CandidateMLine({}, "v0", 0), -1);
}

TEST(GstSdp, MsidSemanticGoesToTheSessionOnce) {
  const std::string out = AddMsidSemantic(kTwoVideos, "streamA");
  EXPECT_NE(out.find("a=group:BUNDLE v0 v1 d\r\na=msid-semantic: WMS streamA\r\nm=video"),
            std::string::npos);
  EXPECT_EQ(AddMsidSemantic(out, "streamA"), out);
  EXPECT_EQ(AddMsidSemantic(kTwoVideos, ""), kTwoVideos);
  EXPECT_EQ(ReadSections(out).size(), 3u);
}

TEST(GstSdp, IceUrlsTakeWebrtcbinsFormWithEncodedCredentials) {
  struct Case {
    IceServer server;
    IceUrlKind kind;
    const char* url;
  };
  const Case cases[] = {
      {{"", "", "stun:stun.example.org:3478"}, IceUrlKind::kStun, "stun://stun.example.org:3478"},
      {{"u@x", "p:w/d", "turn:turn.example.org:3478?transport=udp"}, IceUrlKind::kTurn,
       "turn://u%40x:p%3Aw%2Fd@turn.example.org:3478?transport=udp"},
      {{"u", "p", "turns:t.example.org:443"}, IceUrlKind::kTurn, "turns://u:p@t.example.org:443"},
      {{"u", "p", "http://x"}, IceUrlKind::kNone, ""},
      {{"u", "p", "turn:evil@x:1"}, IceUrlKind::kNone, ""},
      {{"u", "p", "stun:"}, IceUrlKind::kNone, ""},
      {{"", "", "stun://[::1]:3478"}, IceUrlKind::kStun, "stun://[::1]:3478"},
      {{"", "", "stun:h:0"}, IceUrlKind::kNone, ""},
      {{"", "", "stun:[::1"}, IceUrlKind::kNone, ""},
  };
  for (const Case& c : cases) {
    IceUrlKind kind = IceUrlKind::kStun;
    EXPECT_EQ(GstIceUrl(c.server, &kind), c.url) << c.server.url;
    EXPECT_EQ(kind, c.kind) << c.server.url;
  }
}

TEST(GstSdp, LogCopiesHideCredentials) {
  EXPECT_EQ(MaskedUrl("turn://u%40x:secret@turn.example.org:3478"),
            "turn://***@turn.example.org:3478");
  EXPECT_EQ(MaskedUrl("stun://h:1"), "stun://h:1");
  const std::string sdp = "v=0\r\na=ice-ufrag:abcd\r\na=ice-pwd:verysecret\r\nm=audio 9 x 0\r\n";
  const std::string masked = MaskedSdp(sdp);
  EXPECT_EQ(masked.find("verysecret"), std::string::npos);
  EXPECT_NE(masked.find("a=ice-pwd:***\r\nm=audio"), std::string::npos);
  EXPECT_NE(masked.find("a=ice-ufrag:abcd"), std::string::npos);
}

}  // namespace
}  // namespace gst
}  // namespace corvid
