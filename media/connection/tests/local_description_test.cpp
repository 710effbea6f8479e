// The rewrite of local descriptions against golden files in the fake
// library's layout (tests/data/local_description/): each case is a library
// offer, the remote description held, the local streams and the flags, and
// the text that is set and sent.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "connection_fixture.h"
#include "rtcmedia/sdpmodify.h"

namespace {

using nlohmann::json;
using QMRTCMediaSdk::QMRTCMediaConnection;

const char kFirstStreamId[] = "5b1e0c2a-77d3-4f0e-9a61-3c2d8e4f1a90";
const char kSecondStreamId[] = "a3c9e2f1-0b4d-4e6a-8f27-9d1c5b7e3a64";

std::string GoldenText(const std::string& name) {
  if (name.empty()) return std::string();
  std::ifstream in(std::string(RTCMEDIA_TEST_DATA) + "/local_description/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

struct DescribedStream {
  std::string id;
  std::string mtype;
  bool video;
};

struct DescriptionCase {
  const char* name;
  const char* offer;
  const char* remote;  // "" for none yet
  std::vector<DescribedStream> streams;
  bool cmMeeting;
  json cursorFlag;  // "cm_mouse_stream_flag"; null for none
  bool simulcast;
  const char* expected;
};

class LocalDescription : public rtcmedia_test::ConnectionFixture {
 protected:
  void SetUp() override {
    corvid::fake::Options options;
    options.mode = corvid::fake::Mode::kScripted;
    Start(options);
  }

  // The text the connection sets and sends for this case.
  std::string Rewrite(const DescriptionCase& c) {
    json configuration = Configuration();
    if (!c.cursorFlag.is_null()) configuration["cm_mouse_stream_flag"] = c.cursorFlag;
    Make(1, false, c.simulcast, configuration);
    connection_->SetCmMeetingFlag(c.cmMeeting);
    for (const DescribedStream& s : c.streams) AddLocal(s.id, s.mtype, s.video);
    return QMRTCMediaConnection::RenumberVideoPayloads(
        connection_->RewriteLocalDescription(GoldenText(c.offer), GoldenText(c.remote)));
  }
};

const std::vector<DescribedStream> kOneScreen = {{kFirstStreamId, "screen", false}};

TEST_F(LocalDescription, MatchesTheGoldenTextOfEveryCase) {
  const DescriptionCase cases[] = {
      // Opus with the agreed parameters and its NACK line; the stream line;
      // the fixed video numbering.
      {"first offer", "offer.sdp", "", kOneScreen, false, nullptr, false, "first_offer.sdp"},
      {"equal aafec drops in-band FEC and NACK", "offer_aafec3.sdp", "remote_aafec3.sdp",
       kOneScreen, false, nullptr, false, "aafec_equal.sdp"},
      // Different or missing: aafec goes, and the text is the plain first offer's.
      {"different aafec drops aafec", "offer_aafec3.sdp", "remote_aafec5.sdp", kOneScreen, false,
       nullptr, false, "first_offer.sdp"},
      {"remote without aafec drops aafec", "offer_aafec3.sdp", "remote.sdp", kOneScreen, false,
       nullptr, false, "first_offer.sdp"},
      {"first offer keeps the library's aafec", "offer_aafec3.sdp", "", kOneScreen, false, nullptr,
       false, "aafec_first_offer.sdp"},
      {"two streams stand in descending id order",
       "offer.sdp",
       "",
       {{kSecondStreamId, "screen", false}, {kFirstStreamId, "main", false}},
       false,
       nullptr,
       false,
       "two_streams.sdp"},
      {"cursor line for the number 1 in a cm meeting", "offer.sdp", "", kOneScreen, true, 1, false,
       "cursor.sdp"},
      {"no cursor line for true", "offer.sdp", "", kOneScreen, true, true, false,
       "first_offer.sdp"},
      {"no cursor line for 2", "offer.sdp", "", kOneScreen, true, 2, false, "first_offer.sdp"},
      {"no cursor line outside a cm meeting", "offer.sdp", "", kOneScreen, false, 1, false,
       "first_offer.sdp"},
      {"a simulcast group is not added twice",
       "offer_sim.sdp",
       "",
       {{kFirstStreamId, "main", true}},
       false,
       nullptr,
       true,
       "sim_present.sdp"},
      {"no local stream: the numbering only",
       "offer.sdp",
       "",
       {},
       false,
       nullptr,
       true,
       "no_stream.sdp"},
  };
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rewrite(c), GoldenText(c.expected));
  }
}

TEST_F(LocalDescription, SimulcastIsAddedOnceBeforeTheGroupForAStreamWithVideo) {
  const std::string out =
      Rewrite({"", "offer.sdp", "", {{kFirstStreamId, "main", true}}, false, nullptr, true, ""});
  ASSERT_EQ(CountOf(out, "a=ssrc-group:SIM "), 1u);
  EXPECT_EQ(CountOf(out, "a=ssrc-group:FID "), 2u);
  EXPECT_LT(out.find("a=ssrc-group:SIM "), out.find("a=ssrc-group:FID 3000000000 3000000001"));
  // A screen stream (no video flag) gets none.
  EXPECT_EQ(CountOf(Rewrite({"", "offer.sdp", "", kOneScreen, false, nullptr, true, ""}), "SIM"),
            0u);
}

TEST_F(LocalDescription, RenumbersOnlyTheLibraryLayout) {
  const std::string offer = GoldenText("offer.sdp");
  const std::string renumbered = QMRTCMediaConnection::RenumberVideoPayloads(offer);
  EXPECT_NE(renumbered.find("m=video 9 UDP/TLS/RTP/SAVPF 100 101 107 116 117 96 97 99 98\r\n"),
            std::string::npos);
  // Another layout, and a payload list whose block is laid out otherwise
  // (which renumbered alone would name payloads no line defines).
  const std::string other = GoldenText("other_layout.sdp");
  EXPECT_EQ(QMRTCMediaConnection::RenumberVideoPayloads(other), other);
  std::string listOnly = offer;
  listOnly.replace(listOnly.find("a=rtcp-fb:98 nack\r\n"), 19, "a=rtcp-fb:98 nack\r\na=x:1\r\n");
  EXPECT_EQ(QMRTCMediaConnection::RenumberVideoPayloads(listOnly), listOnly);
}

TEST_F(LocalDescription, StreamLinesFollowEveryMsidSemanticLineAndDropAnUnendedTail) {
  Make(1, true, false);
  const std::string text =
      "v=0\r\na=msid-semantic: WMS\r\nm=application 9 UDP/TLS/RTP/SAVPF 127\r\n"
      "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\ntail";
  EXPECT_EQ(connection_->AddStreamLines(text, "id1", "screen"),
            "v=0\r\na=msid-semantic: WMS\r\na=vorlen: screen id1\r\n"
            "m=application 9 RTP/SAVPF 127\r\n"
            "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n");
  // Without the line there is no stream line.
  EXPECT_EQ(connection_->AddStreamLines("v=0\r\n", "id1", "screen"), "v=0\r\n");
}

}  // namespace
