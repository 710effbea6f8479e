/*
 * Runs the SDP rewrites on short texts and compares each result, byte for byte, with an expected
 * text written out by hand. One table drives most of it: a row names the operation, its input and
 * what must come back, and a single loop calls the matching function. The loop also captures the
 * information lines logged during the call, so a row fails on an unexpected log line as well as on
 * wrong text. Random SSRCs are replaced by a scripted list there, which makes the simulcast output
 * predictable. The remaining tests cover the split, join and search helpers and the form of the
 * random identifiers.
 */
#include "rtcmedia/sdpmodify.h"

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtcutils/sdpmodify_internal.h"

using namespace QMRTCMediaSdk;

namespace {

// Lines, each ended by CR LF.
std::string Sdp(std::initializer_list<std::string> lines) {
  // The last line gets its CR LF too, so a row that needs an unterminated ending appends it to the
  // result or spells out its text as a literal.
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Collects information lines for as long as the object lives. glog keeps only a pointer to the
// sink, so the destructor has to unregister it before the members go.
class LogLines : public google::LogSink {
 public:
  LogLines() { google::AddLogSink(this); }
  ~LogLines() override { google::RemoveLogSink(this); }
  void send(google::LogSeverity severity, const char*, const char*, int,
            const google::LogMessageTime&, const char* message, size_t length) override {
    // A sink is called on whichever thread logs, hence the lock. Nothing in here may log itself,
    // because glog holds its own locks during the call.
    std::lock_guard<std::mutex> lock(mu_);
    // The text is copied by its length, not up to a NUL. Other severities are dropped, so a
    // warning or an error does not fail a row.
    if (severity == google::GLOG_INFO) lines_.emplace_back(message, length);
  }
  // Hands over the lines and leaves the store empty, so that a call serves both to read a case's
  // lines and to discard old ones.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

enum class Op { kOpus, kAafec, kSimulcast };

// A row may stop after the expected text; the defaults then mean zeroed parameters, no SSRC to
// draw and no log line. For the aafec rows the expected text is the digits read, not an SDP.
struct SdpCase {
  const char* what;
  Op op;
  std::string input;
  std::string expected;
  OpusFmtpParams params = {};
  // Rejected draws are listed too. With 333, 111 and 222 already in the text, the list 333, 111,
  // 1001, 222, 1001, 1002 gives 1001 as the first SSRC and 1002 as the second.
  std::vector<std::string> draws = {};  // the SSRCs AddSimulcast draws, in turn
  // Null does not mean unchecked: the row then fails if an information line appears.
  const char* log = nullptr;            // the one information line expected
};

// Gives "maxaveragebitrate=16000;maxplaybackrate=16000;minptime=10;useinbandfec=1;usedtx=1". The
// fourth member (stereo) and the seventh (aafec) are off and so leave no entry; the last one asks
// for the NACK line.
const OpusFmtpParams kMeeting = {16000, 16000, 10, false, true, true, 0, true};
// Expected when the codec name is nowhere in the text, as with empty input.
const char kNoOpus[] = "No opus codec, so can't modify.";
// Expected when the codec name is there but its line does not have the exact form, for instance
// with a word after it or with LF endings, which leave the text in one piece.
const char kNoPayloadType[] = "Find no opus payload type, so can't modify.";

// Payload type 63 is there to stay untouched although its format line mentions 111, and so is the
// transport-cc line of 111 itself.
const std::string kAudio = Sdp({
    "v=0",
    "o=- 1 2 IN IP4 127.0.0.1",
    "m=audio 9 UDP/TLS/RTP/SAVPF 111 63",
    "a=rtpmap:111 opus/48000/2",
    "a=rtcp-fb:111 transport-cc",
    "a=rtcp-fb:111 nack",
    "a=fmtp:111 minptime=10;useinbandfec=1",
    "a=rtpmap:63 red/48000/2",
    "a=fmtp:63 111/111",
});

// The application section after the SSRC lines shows that the new lines go in at the group, not at
// the end of the text.
const std::string kVideo = Sdp({
    "v=0",
    "m=video 9 UDP/TLS/RTP/SAVPF 96",
    "a=rtpmap:96 VP8/90000",
    "a=ssrc-group:FID 111 222",
    "a=ssrc:111 cname:c",
    "a=ssrc:111 msid:s t",
    "a=ssrc:222 cname:c",
    "a=ssrc:222 msid:s t",
    "m=application 9 UDP/DTLS/SCTP webrtc-datachannel",
});

// What kVideo becomes with the draws 1001 and 1002: 111 is copied as 1001 and 222 as 1002, and the
// whole copy stands before the original group.
const std::string kVideoSimulcast = Sdp({
    "v=0",
    "m=video 9 UDP/TLS/RTP/SAVPF 96",
    "a=rtpmap:96 VP8/90000",
    "a=ssrc-group:SIM 1001 111",
    "a=ssrc-group:FID 1001 1002",
    "a=ssrc:1001 cname:c",
    "a=ssrc:1001 msid:s t",
    "a=ssrc:1002 cname:c",
    "a=ssrc:1002 msid:s t",
    "a=ssrc-group:FID 111 222",
    "a=ssrc:111 cname:c",
    "a=ssrc:111 msid:s t",
    "a=ssrc:222 cname:c",
    "a=ssrc:222 msid:s t",
    "m=application 9 UDP/DTLS/SCTP webrtc-datachannel",
});

// 1 << 20 is 1,048,576 characters. Rows put them in a codec name, a format line and an unrelated
// attribute, where the result must be the same as for a short line.
const std::string kHuge(1 << 20, 'o');

// The operations differ on an unterminated end: the Opus rewrite keeps it, while simulcast returns
// complete lines only, so text without a CR LF comes back empty.
std::vector<SdpCase> Cases() {
  return {
      // The Opus rewrite.
      {"the meeting's parameters replace the line; the NACK line moves after it", Op::kOpus, kAudio,
       Sdp({
           "v=0",
           "o=- 1 2 IN IP4 127.0.0.1",
           "m=audio 9 UDP/TLS/RTP/SAVPF 111 63",
           "a=rtpmap:111 opus/48000/2",
           "a=rtcp-fb:111 transport-cc",
           "a=fmtp:111 maxaveragebitrate=16000;maxplaybackrate=16000;minptime=10;useinbandfec=1;usedtx=1",
           "a=rtcp-fb:111 nack",
           "a=rtpmap:63 red/48000/2",
           "a=fmtp:63 111/111",
       }),
       kMeeting},
      {"all zero or false: the bare line, no blank, no NACK", Op::kOpus, kAudio,
       Sdp({
           "v=0",
           "o=- 1 2 IN IP4 127.0.0.1",
           "m=audio 9 UDP/TLS/RTP/SAVPF 111 63",
           "a=rtpmap:111 opus/48000/2",
           "a=rtcp-fb:111 transport-cc",
           "a=fmtp:111",
           "a=rtpmap:63 red/48000/2",
           "a=fmtp:63 111/111",
       })},
      {"-1: playback rate left out, average bit rate written; stereo and aafec", Op::kOpus, kAudio,
       Sdp({
           "v=0",
           "o=- 1 2 IN IP4 127.0.0.1",
           "m=audio 9 UDP/TLS/RTP/SAVPF 111 63",
           "a=rtpmap:111 opus/48000/2",
           "a=rtcp-fb:111 transport-cc",
           "a=fmtp:111 maxaveragebitrate=-1;stereo=1;aafec=3",
           "a=rtpmap:63 red/48000/2",
           "a=fmtp:63 111/111",
       }),
       {-1, -1, 0, true, false, false, 3, false}},
      {"no format line for the payload type: none added, its NACK lines still go", Op::kOpus,
       Sdp({"m=audio 9 RTP/SAVPF 96", "a=rtpmap:96 opus/48000/2", "a=rtcp-fb:96 nack",
            "a=fmtp:97 apt=96"}),
       Sdp({"m=audio 9 RTP/SAVPF 96", "a=rtpmap:96 opus/48000/2", "a=fmtp:97 apt=96"}), kMeeting},
      {"no Opus: byte for byte", Op::kOpus, Sdp({"m=audio 9 RTP/SAVPF 0", "a=rtpmap:0 PCMU/8000"}),
       Sdp({"m=audio 9 RTP/SAVPF 0", "a=rtpmap:0 PCMU/8000"}), kMeeting, {}, kNoOpus},
      {"an Opus line with more after it: byte for byte", Op::kOpus,
       Sdp({"a=rtpmap:111 opus/48000/2 x", "a=fmtp:111 minptime=10"}),
       Sdp({"a=rtpmap:111 opus/48000/2 x", "a=fmtp:111 minptime=10"}), kMeeting, {}, kNoPayloadType},
      {"lines ended by LF alone: unchanged", Op::kOpus,
       "a=rtpmap:111 opus/48000/2\na=fmtp:111 minptime=10\n",
       "a=rtpmap:111 opus/48000/2\na=fmtp:111 minptime=10\n", kMeeting, {}, kNoPayloadType},
      {"no trailing CR LF: none added", Op::kOpus, "a=rtpmap:111 opus/48000/2\r\na=fmtp:111 x",
       "a=rtpmap:111 opus/48000/2\r\na=fmtp:111 minptime=10\r\na=rtcp-fb:111 nack",
       {0, 0, 10, false, false, false, 0, true}},
      {"empty", Op::kOpus, "", "", kMeeting, {}, kNoOpus},
      {"a huge codec name", Op::kOpus,
       Sdp({"a=rtpmap:111 " + kHuge + "opus/48000/2", "a=fmtp:111 x"}),
       Sdp({"a=rtpmap:111 " + kHuge + "opus/48000/2", "a=fmtp:111 minptime=10"}),
       {0, 0, 10, false, false, false, 0, false}},

      // Reading aafec: the digits, or empty.
      {"later in the list", Op::kAafec,
       Sdp({"a=rtpmap:111 opus/48000/2", "a=fmtp:111 minptime=10;useinbandfec=1;aafec=3"}), "3"},
      {"right after the payload type", Op::kAafec, Sdp({"a=fmtp:111 aafec=12"}), "12"},
      {"none", Op::kAafec, kAudio, ""},
      {"the first line that has one", Op::kAafec,
       Sdp({"a=fmtp:96 x=1", "a=fmtp:111 aafec=5", "a=fmtp:112 aafec=6"}), "5"},
      {"right after the payload type wins over the list", Op::kAafec,
       Sdp({"a=fmtp:111 aafec=1;x=2;aafec=7"}), "1"},
      {"in the list the last one counts", Op::kAafec, Sdp({"a=fmtp:111 x=1;aafec=2;aafec=9"}), "9"},
      {"only the first word of parameters", Op::kAafec, Sdp({"a=fmtp:111 x;aafec=5 y;aafec=6"}), "5"},
      {"a tab is a blank", Op::kAafec, Sdp({"a=fmtp:111\taafec=4"}), "4"},
      {"digits only", Op::kAafec, Sdp({"a=fmtp:111 aafec=12abc"}), "12"},
      {"no digits", Op::kAafec, Sdp({"a=fmtp:111 aafec=;aafec=x"}), ""},
      {"two blanks", Op::kAafec, Sdp({"a=fmtp:111  aafec=5"}), ""},
      {"not at the start of the line", Op::kAafec, Sdp({" a=fmtp:111 aafec=5"}), ""},
      {"in a second word", Op::kAafec, Sdp({"a=fmtp:111 x=1 aafec=5"}), ""},
      {"no payload type", Op::kAafec, Sdp({"a=fmtp: aafec=5"}), ""},
      {"a huge line", Op::kAafec, Sdp({"a=fmtp:111 " + kHuge + ";aafec=8"}), "8"},

      // Simulcast.
      {"the example", Op::kSimulcast, kVideo, kVideoSimulcast, {}, {"1001", "1002"}},
      {"an unterminated last line is dropped", Op::kSimulcast, kVideo + "a=end", kVideoSimulcast, {},
       {"1001", "1002"}},
      {"draws among the text's SSRCs, or equal to the first, are drawn again", Op::kSimulcast,
       kVideo + Sdp({"a=ssrc:333 cname:a"}), kVideoSimulcast + Sdp({"a=ssrc:333 cname:a"}), {},
       {"333", "111", "1001", "222", "1001", "1002"}},
      {"several groups: the first group's lines before its FID line only", Op::kSimulcast,
       Sdp({"v=0", "m=video 9 RTP/SAVPF 96", "a=ssrc-group:FID 111 222", "a=ssrc:111 cname:c",
            "a=ssrc:222 cname:c", "m=video 9 RTP/SAVPF 96", "a=ssrc-group:FID 333 444",
            "a=ssrc:333 cname:c", "a=ssrc:444 cname:c"}),
       Sdp({"v=0", "m=video 9 RTP/SAVPF 96", "a=ssrc-group:SIM 1001 111", "a=ssrc-group:FID 1001 1002",
            "a=ssrc:1001 cname:c", "a=ssrc:1002 cname:c", "a=ssrc-group:FID 111 222",
            "a=ssrc:111 cname:c", "a=ssrc:222 cname:c", "m=video 9 RTP/SAVPF 96",
            "a=ssrc-group:FID 333 444", "a=ssrc:333 cname:c", "a=ssrc:444 cname:c"}),
       {}, {"1001", "1002"}},
      {"group lines of other shapes are passed over", Op::kSimulcast,
       Sdp({"a=ssrc-group:FID", "a=ssrc:5 cname:c", "a=ssrc-group:FID 111 222", "a=ssrc:111 cname:c",
            "a=ssrc-group:FID 1 2 3", "a=ssrc:222 cname:c", "a=mid:0"}),
       Sdp({"a=ssrc-group:FID", "a=ssrc:5 cname:c", "a=ssrc-group:SIM 1001 111",
            "a=ssrc-group:FID 1001 1002", "a=ssrc:1001 cname:c", "a=ssrc:1002 cname:c",
            "a=ssrc-group:FID 111 222", "a=ssrc:111 cname:c", "a=ssrc-group:FID 1 2 3",
            "a=ssrc:222 cname:c", "a=mid:0"}),
       {}, {"1001", "1002"}},
      {"no group: the complete lines unchanged", Op::kSimulcast,
       Sdp({"a=ssrc:111 cname:c", "a=ssrc:222 cname:c"}) + "tail",
       Sdp({"a=ssrc:111 cname:c", "a=ssrc:222 cname:c"})},
      {"no group of three pieces", Op::kSimulcast, Sdp({"a=ssrc-group:FID 111 222 333", "a=ssrc:111 x"}),
       Sdp({"a=ssrc-group:FID 111 222 333", "a=ssrc:111 x"})},
      {"a group without FID line", Op::kSimulcast,
       Sdp({"a=ssrc-group:FEC 111 222", "a=ssrc:111 cname:c", "a=ssrc:222 cname:c"}),
       Sdp({"a=ssrc-group:FEC 111 222", "a=ssrc:111 cname:c", "a=ssrc:222 cname:c"})},
      {"no CR LF at all: nothing", Op::kSimulcast, "v=0\na=ssrc-group:FID 1 2\na=ssrc:1 c\n", ""},
      {"a huge line passes", Op::kSimulcast, kVideo + Sdp({"a=x:" + kHuge}),
       kVideoSimulcast + Sdp({"a=x:" + kHuge}), {}, {"1001", "1002"}},
  };
}

TEST(SdpModify, EveryRewriteEdgeCaseGivesItsHandWrittenText) {
  LogLines logs;
  for (const SdpCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    // Empties the sink so that the lines compared below come from this row's call alone.
    logs.Take();
    std::string out;
    switch (c.op) {
      case Op::kOpus:
        out = RewriteOpusFmtp(c.input, c.params);
        break;
      case Op::kAafec:
        out = ReadAafec(c.input);
        break;
      case Op::kSimulcast: {
        size_t next = 0;
        out = AddSimulcastWith(c.input, [&]() -> std::string {
          // Ends a call that rejects more draws than the row foresees; with a repeating source it
          // could draw forever. The exception leaves the test, so later rows do not run.
          if (next >= c.draws.size()) throw std::runtime_error("no draws left");
          return c.draws[next++];
        });
        // Catches the opposite case, too: a draw accepted that should have been rejected leaves
        // entries over.
        EXPECT_EQ(next, c.draws.size()) << "draws taken";
        break;
      }
    }
    EXPECT_EQ(out, c.expected);
    const std::vector<std::string> lines = logs.Take();
    // The front() in the other branch is evaluated only when the check has failed, and the list
    // then holds a line.
    if (c.log)
      EXPECT_EQ(lines, std::vector<std::string>{c.log});
    else
      EXPECT_TRUE(lines.empty()) << lines.front();
  }
  // No draw function is passed here, so the SSRCs are not known in advance and only the fact of a
  // change can be checked.
  EXPECT_NE(AddSimulcast(kVideo), kVideo);
}

TEST(SdpModify, SplitAndJoinKeepEveryPiece) {
  struct Case {
    std::string text, delimiter;
    std::vector<std::string> pieces;
  };
  // A text with n delimiters gives n + 1 pieces, empty ones included: two CR LF in a row give
  // three. A lone CR or LF does not split, and an empty delimiter leaves the text whole.
  const Case cases[] = {
      {"a\r\nb\r\n", "\r\n", {"a", "b", ""}},
      {"\r\n\r\n", "\r\n", {"", "", ""}},
      {"abc", "\r\n", {"abc"}},
      {"", "\r\n", {""}},
      {"a\rb\n", "\r\n", {"a\rb\n"}},
      {"a b", "", {"a b"}},
      {"a  b", " ", {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitText(c.text, c.delimiter), c.pieces);
    // Joining must restore the text exactly, which works only because the split drops no empty
    // piece, not even the last.
    EXPECT_EQ(JoinText(c.pieces, c.delimiter), c.text);
  }
  // No pieces and one empty piece both join to the empty text, so the split cannot tell them
  // apart; it gives one piece.
  EXPECT_EQ(JoinText({}, "\r\n"), "");
  // The search matches part of a line, returns the whole line and stops at the first of two
  // matches.
  EXPECT_EQ(FindLineContaining({"a=x", "b=opus/48000/2", "c=opus/48000/2"}, "opus/48000/2"),
            "b=opus/48000/2");
  EXPECT_EQ(FindLineContaining({"a"}, "b"), "");
}

TEST(SdpModify, RandomIdentifiersHaveTheirForms) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; i++) {
    const std::string id = RandomUuid();
    // ASSERT rather than EXPECT, so that the first malformed identifier ends the test instead of
    // repeating the failure up to a thousand times.
    ASSERT_EQ(id.size(), 36u) << id;
    for (size_t k = 0; k < id.size(); k++) {
      // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 13, 18 and 23: 32 digits and 4
      // dashes make the 36 characters.
      if (k == 8 || k == 13 || k == 18 || k == 23)
        ASSERT_EQ(id[k], '-') << id;
      else
        ASSERT_TRUE((id[k] >= '0' && id[k] <= '9') || (id[k] >= 'a' && id[k] <= 'f')) << id;
    }
    seen.insert(id);
    const std::string ssrc = RandomSsrc();
    // Has to come first: the next check reads the first character, and stoull throws on empty
    // text.
    ASSERT_FALSE(ssrc.empty());
    // A leading zero is allowed only for zero itself.
    ASSERT_TRUE(ssrc == "0" || ssrc[0] != '0') << ssrc;
    // Parsed as 64 bits so that a value above 4294967295 is seen as too large instead of being cut
    // to fit.
    ASSERT_LE(std::stoull(ssrc), UINT32_MAX);
  }
  // A repeated identifier would leave the set smaller than the number of rounds. SSRCs are drawn
  // from a far smaller range and are not held to this.
  EXPECT_EQ(seen.size(), 1000u);
  EXPECT_EQ(RandomHex(0), "");
  // The argument counts digits, not bytes, so an odd length must work as well.
  EXPECT_EQ(RandomHex(7).size(), 7u);
}

}  // namespace
