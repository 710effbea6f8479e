/*
 * Tests the SDP text that the fake peer connection writes and reads. OfferWith makes an offer
 * through the peer connection interface, and tests search it for exact runs of text, line ends
 * included. Others give descriptions to sdp::Parse, or check the answer and the directions that
 * belong to an offer.
 */
#include "fake/fake_sdp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rtc/peer_connection.h"
#include "rtcfake/fake_rtc.h"
#include "rtctest/recording_callback.h"

namespace {

namespace fake = corvid::fake;
namespace sdp = corvid::fake::sdp;

// Joins the lines as they stand in an offer, each closed by CR LF, so that a search covers their
// order too.
std::string Block() {
  std::string out;
  for (const char* line : sdp::kVideoBlock) out += std::string(line) + "\r\n";
  return out;
}

// The offer of a connection that sends the given tracks of stream "s1".
std::string OfferWith(bool audio, bool video) {
  // Starts each offer from the same state, which the fixed SSRC numbers expected below depend on.
  fake::Reset();
  auto created = corvid::PeerConnectionFactoryInterface::Create();
  // Declared before pc, which is given its address, so it is destroyed after pc.
  rtctest::RecordingCallback cb;
  auto pc = created->factory->CreatePeerConnection({}, &cb, 0);
  auto stream = pc->CreateLocalMediaStream("s1");
  if (audio) pc->AddAudioTrack(stream, pc->CreateAudioTrack("audio_s1", {}));
  if (video) pc->AddVideoTrack(stream, pc->CreateVideoTrack("video_s1", "c", 1280, 720, 20, nullptr));
  pc->AddStream(stream);
  pc->CreateOffer({});
  // The offer arrives through the callback, so LastDescription is read only after this wait.
  EXPECT_TRUE(cb.Wait("OnGetLocalDescriptionSuccess offer"));
  return cb.LastDescription();
}

TEST(FakeSdp, TheVideoBlockIsTheLibrarysTwentyNineLines) {
  // The constant and the array are checked separately, so neither can change alone. Lines at fixed
  // indexes then show whether one was added, lost or moved before them.
  ASSERT_EQ(sdp::kVideoBlockLines, 29u);
  ASSERT_EQ(sizeof(sdp::kVideoBlock) / sizeof(sdp::kVideoBlock[0]), 29u);
  EXPECT_STREQ(sdp::kVideoBlock[0], "a=rtpmap:127 H264/90000");
  EXPECT_STREQ(sdp::kVideoBlock[6],
               "a=fmtp:127 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f");
  EXPECT_STREQ(sdp::kVideoBlock[16], "a=fmtp:99 apt=98");
  EXPECT_STREQ(sdp::kVideoBlock[28], "a=rtpmap:124 ulpfec/90000");
}

TEST(FakeSdp, AnOfferHasTheLayoutTheMediaCodeRewrites) {
  const std::string offer = OfferWith(true, true);
  EXPECT_NE(offer.find("\r\nm=video 9 UDP/TLS/RTP/SAVPF 127 97 98 99 100 101 125 123 124\r\n"),
            std::string::npos);
  // Searched as one joined string, so the block must stand directly between a=rtcp-rsize and the
  // SSRC lines.
  EXPECT_NE(offer.find("a=rtcp-rsize\r\n" + Block() + "a=ssrc-group:FID 3000000016 3000000017\r\n"
                       "a=ssrc:3000000016 cname:fakecname1\r\n"
                       "a=ssrc:3000000016 msid:s1 video_s1\r\n"
                       "a=ssrc:3000000017 cname:fakecname1\r\n"
                       "a=ssrc:3000000017 msid:s1 video_s1\r\n"),
            std::string::npos);
  EXPECT_NE(offer.find("\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111 126\r\n"), std::string::npos);
  EXPECT_NE(offer.find("\r\na=rtpmap:111 opus/48000/2\r\na=rtcp-fb:111 transport-cc\r\n"
                       "a=fmtp:111 minptime=10;useinbandfec=1\r\n"),
            std::string::npos);
  EXPECT_NE(offer.find("\r\na=ssrc:3000000000 msid:s1 audio_s1\r\n"), std::string::npos);
  EXPECT_EQ(offer.compare(0, 5, "v=0\r\n"), 0);
  // Running on into m=audio shows that this line ends the session part and that audio is the first
  // section.
  EXPECT_NE(offer.find("\r\na=msid-semantic: WMS s1\r\nm=audio"), std::string::npos);
  EXPECT_NE(offer.find("\r\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"),
            std::string::npos);
  // Every line ends in CR LF, the last one too.
  EXPECT_EQ(offer.substr(offer.size() - 2), "\r\n");
  // Looks at the byte before each LF, so a bare LF anywhere fails, and i tells where.
  for (size_t i = offer.find('\n'); i != std::string::npos; i = offer.find('\n', i + 1)) {
    ASSERT_EQ(offer[i - 1], '\r') << i;
  }
}

TEST(FakeSdp, AnOfferWithoutSentMediaStillListsTheVideoPayloadsButNoSsrc) {
  const std::string offer = OfferWith(false, false);
  EXPECT_NE(offer.find(std::string(sdp::kVideoPayloads) + "\r\n"), std::string::npos);
  EXPECT_NE(offer.find(Block()), std::string::npos);
  // Stream s1 was added but has no track, so the line names no stream.
  EXPECT_NE(offer.find("\r\na=msid-semantic: WMS\r\n"), std::string::npos);
  EXPECT_EQ(offer.find("a=ssrc"), std::string::npos);
  EXPECT_EQ(offer.find("a=sendrecv"), std::string::npos);
}

TEST(FakeSdp, ReadingARemoteDescriptionFindsSectionsDirectionsAndSenders) {
  // Mixes CR LF with bare LF, as both must end a line. Port 0 in the second section marks it as
  // rejected.
  const std::string text =
      "v=0\r\n"
      "m=audio 9 RTP 111\r\n"
      "a=mid:a\r\n"
      "a=sendonly\r\n"
      "a=ssrc:42 msid:st at\r\n"
      "m=video 0 RTP 96\n"
      "a=mid:v\n"
      "m=video 9 RTP 96\r\n"
      "a=msid:st vt\r\n"
      "a=ssrc:7 cname:x\r\n"
      "a=ssrc:7 msid:st vt\r\n"
      "a=ssrc:99999999999 msid:st big\r\n"
      "a=msid:lonely\r\n";
  const auto sections = sdp::Parse(text);
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].kind, "audio");
  EXPECT_EQ(sections[0].mid, "a");
  EXPECT_EQ(sections[0].direction, "sendonly");
  ASSERT_EQ(sections[0].senders.size(), 1u);
  EXPECT_EQ(sections[0].senders[0].ssrc, 42u);
  EXPECT_TRUE(sections[1].rejected);
  EXPECT_EQ(sections[1].mid, "v");
  // This section has no direction line, so the default sendrecv applies.
  EXPECT_EQ(sections[2].direction, "sendrecv");
  // The a=msid line and the a=ssrc:7 line with the same msid make one sender, which takes the
  // number 7. 99999999999 is above the 32-bit limit of 4294967295 and a=msid:lonely names no
  // track, so neither adds a sender.
  ASSERT_EQ(sections[2].senders.size(), 1u);
  EXPECT_EQ(sections[2].senders[0].trackId, "vt");
  EXPECT_EQ(sections[2].senders[0].ssrc, 7u);
}

TEST(FakeSdp, ReadingStaysWithinItsBounds) {
  std::string many = "v=0\r\n";
  for (int i = 0; i < 100; ++i) {
    many += "m=video 9 RTP 96\r\n";
    // Each line names another stream, so the senders cannot be taken for repeats of one and the
    // limit itself is tested.
    for (int j = 0; j < 20; ++j) many += "a=msid:s" + std::to_string(j) + " t\r\n";
  }
  many += "m=" + std::string(5000, 'x') + " 9\r\n";
  const auto sections = sdp::Parse(many);
  // Sections and senders beyond the limits are dropped, while those within them are still
  // returned.
  EXPECT_EQ(sections.size(), sdp::kMaxSections);
  EXPECT_EQ(sections.back().senders.size(), sdp::kMaxSenders);
  const auto longKind = sdp::Parse("m=" + std::string(1000, 'k') + " 9 RTP 0\r\n");
  ASSERT_EQ(longKind.size(), 1u);
  // A kind that is too long is cut to kMaxKind and its section is kept.
  EXPECT_EQ(longKind[0].kind.size(), sdp::kMaxKind);
}

TEST(FakeSdp, AnAnswerCarriesEverySenderThoseBeyondTheVideoSectionsInTheLast) {
  const std::string offer = OfferWith(true, true);
  // The offer has a single video section and there are three senders, so all of them must share
  // it, in the order given.
  const std::string answer =
      fake::RemoteAnswerFor(offer, {{"a", "av", 1000}, {"b", "bv", 2000}, {"c", "cv", 3000}});
  std::vector<std::string> streams;
  size_t videoSections = 0;
  for (const sdp::ParsedSection& p : sdp::Parse(answer)) {
    if (p.kind != "video") continue;
    ++videoSections;
    for (const sdp::Sender& s : p.senders) streams.push_back(s.streamId + "/" + s.trackId);
  }
  EXPECT_EQ(videoSections, 1u);
  EXPECT_EQ(streams, (std::vector<std::string>{"a/av", "b/bv", "c/cv"}));
  // The session part must name all three streams too, although they share one section.
  EXPECT_NE(answer.find("a=msid-semantic: WMS a b c"), std::string::npos) << answer;
}

TEST(FakeSdp, AnAnswerMeetsEachOfferedDirection) {
  struct Row {
    const char* offered;
    bool sending;
    const char* answer;
  };
  // The answer is seen from the answering side. An offered sendonly gives recvonly even when the
  // answerer has something to send, and sendrecv gives recvonly when it has nothing. With recvonly
  // offered and nothing to send, no direction is left, so the answer is inactive.
  const Row rows[] = {
      {"sendrecv", true, "sendrecv"}, {"sendrecv", false, "recvonly"},
      {"sendonly", true, "recvonly"}, {"recvonly", true, "sendonly"},
      {"recvonly", false, "inactive"}, {"inactive", true, "inactive"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(sdp::AnswerDirection(r.offered, r.sending), r.answer) << r.offered << r.sending;
  }
}

}  // namespace
