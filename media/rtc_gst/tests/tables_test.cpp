// The number tables and the statistics table, walked as data with a few
// rows written out by hand so the tables cannot test themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gst_tables.h"

namespace corvid {
namespace gst {
namespace {

// Index is webrtcbin's signaling number, value the layer's. The orders differ, so a plain cast
// would be wrong: webrtcbin's 1 is closed, which the layer numbers 5, and its 2 is the local
// offer, which the layer numbers 1. The expected numbers are written out here rather than read
// from kSignalingRows, so a wrong row fails.
TEST(GstTables, SignalingStatesTakeTheLayersNumbers) {
  ASSERT_EQ(sizeof(kSignalingRows) / sizeof(kSignalingRows[0]), 6u);
  const int expected[6] = {0, 5, 1, 3, 2, 4};
  for (int gst = 0; gst < 6; ++gst) EXPECT_EQ(SignalingFromGst(gst), expected[gst]) << gst;
  EXPECT_EQ(SignalingFromGst(1), kSignalingClosed);
  EXPECT_EQ(SignalingFromGst(2), kSignalingHaveLocalOffer);
  // A number outside the table reads as closed, not as stable, which is 0 in the layer.
  EXPECT_EQ(SignalingFromGst(99), kSignalingClosed);
}

// The incoming numbers start at 1, so 0 matches no row and falls back to closed. Closing keeps a
// state of its own: 3 must not collapse into the closed that 4 gives.
TEST(GstTables, DataChannelClosingIsNotReadAsClosed) {
  ASSERT_EQ(sizeof(kDataChannelRows) / sizeof(kDataChannelRows[0]), 4u);
  EXPECT_EQ(DataChannelFromGst(1), kDataChannelConnecting);
  EXPECT_EQ(DataChannelFromGst(2), kDataChannelOpen);
  EXPECT_EQ(DataChannelFromGst(3), kDataChannelClosing);
  EXPECT_NE(DataChannelFromGst(3), kDataChannelClosed);
  EXPECT_EQ(DataChannelFromGst(4), kDataChannelClosed);
  EXPECT_EQ(DataChannelFromGst(0), kDataChannelClosed);
}

// Both enums number the ICE states alike, so values in range pass through unchanged. Outside it
// the fallbacks differ: connection states 7 and -1 give kIceConnectionMax, while gathering state 3
// gives kIceGatheringNew.
TEST(GstTables, IceStatesPassAsTheyAre) {
  for (int s = 0; s <= 6; ++s) EXPECT_EQ(IceConnectionFromGst(s), s);
  EXPECT_EQ(IceConnectionFromGst(7), kIceConnectionMax);
  EXPECT_EQ(IceConnectionFromGst(-1), kIceConnectionMax);
  for (int s = 0; s <= 2; ++s) EXPECT_EQ(IceGatheringFromGst(s), s);
  EXPECT_EQ(IceGatheringFromGst(3), kIceGatheringNew);
}

std::string Value(const StatsEntry& e, const std::string& name) {
  for (const StatsValue& v : e.values) {
    if (v.name == name) return v.value;
  }
  return "<none>";
}

// How the value is carried: "text", "number" (whole), or "<none>".
std::string Kind(const StatsEntry& e, const std::string& name) {
  for (const StatsValue& v : e.values) {
    if (v.name != name) continue;
    if (v.type == StatsValue::kText) return "text";
    // A whole number must also carry its own decimal text, so an integer whose text disagrees with
    // it counts as "other" and fails the kind checks.
    if (v.type == StatsValue::kInteger && v.value == std::to_string(v.integer)) return "number";
    return "other";
  }
  return "<none>";
}

TEST(GstTables, StatsBecomeLegacySsrcEntries) {
  ASSERT_EQ(sizeof(kStatsRows) / sizeof(kStatsRows[0]), 13u);
  // The first record draws on two others: remote-id leads to the loss and round-trip record, and
  // the codec record with the same SSRC turns its "audio" label into video. Seven records give two
  // entries, one for each RTP stream with a numeric SSRC.
  std::vector<GstStatsRecord> records = {
      {"rtp-outbound-stream-stats_1234",
       "outbound-rtp",
       {{"type", "outbound-rtp"},
        {"ssrc", "1234"},
        {"kind", "audio"},  // webrtcbin's label of a bundled stream; the codec tells
        {"bytes-sent", "5000"},
        {"packets-sent", "40"},
        {"remote-id", "rtp-remote-inbound-stream-stats_1234"}}},
      {"rtp-remote-inbound-stream-stats_1234",
       "remote-inbound-rtp",
       {{"ssrc", "1234"}, {"packets-lost", "3"}, {"round-trip-time", "0.0125"}}},
      {"codec-stats-sink_1", "codec", {{"ssrc", "1234"}, {"mime-type", "video/VP8"}}},
      {"rtp-inbound-stream-stats_77",
       "inbound-rtp",
       {{"ssrc", "77"}, {"kind", "audio"}, {"bytes-received", "900"}, {"packets-received", "9"}}},
      // No SSRC, an SSRC that is no number, and a type the report has not.
      {"x", "outbound-rtp", {{"kind", "video"}, {"bytes-sent", "1"}}},
      {"y", "inbound-rtp", {{"ssrc", "12a"}}},
      {"z", "candidate-pair", {{"ssrc", "5"}}},
  };
  StatsExtras extras;
  // An empty track id or a negative frame rate means unknown. The received stream gets both, so
  // its trackId and inFR must be absent rather than empty or -1.
  extras.trackId = [](const std::string& kind, bool send, uint32_t) {
    return kind == "video" && send ? std::string("screen_s1") : std::string();
  };
  extras.frameRate = [](const std::string&, bool send) { return send ? 15 : -1; };
  extras.audioLevel = [](uint32_t) { return 4000; };
  const StatsReport report = MapStats(records, extras, 7);
  ASSERT_EQ(report.entries.size(), 2u);
  const StatsEntry& send = report.entries[0];
  EXPECT_EQ(send.type, "ssrc");
  EXPECT_EQ(send.id, "ssrc_1234_send");
  // The SSRC is cut out of the id by position: 5 characters of "ssrc_" in front and 5 of "_send"
  // or "_recv" behind. Here 14 - 10 leaves 4 characters, "1234".
  EXPECT_EQ(send.id.substr(5, send.id.size() - 10), "1234");
  EXPECT_EQ(send.word, 7);
  EXPECT_EQ(Value(send, "mediaType"), "video");
  EXPECT_EQ(Value(send, "bytesSent"), "5000");
  EXPECT_EQ(Value(send, "packetsSent"), "40");
  // The packet count is reported under two names, and both must hold the same value.
  EXPECT_EQ(Value(send, "pktsSent"), "40");
  EXPECT_EQ(Value(send, "packetsLost"), "3");
  // Seconds become whole milliseconds, rounded and not cut: 0.0125 s is 12.5 ms, reported as 13.
  EXPECT_EQ(Value(send, "googRtt"), "13");
  EXPECT_EQ(Value(send, "trackId"), "screen_s1");
  EXPECT_EQ(Value(send, "sentFR"), "15");
  const StatsEntry& recv = report.entries[1];
  EXPECT_EQ(recv.id, "ssrc_77_recv");
  EXPECT_EQ(Value(recv, "mediaType"), "audio");
  EXPECT_EQ(Value(recv, "bytesRecv"), "900");
  // No remote record belongs to SSRC 77, so loss and round-trip time are left out instead of being
  // reported as 0.
  EXPECT_EQ(Value(recv, "packetsLost"), "<none>");
  EXPECT_EQ(Value(recv, "googRtt"), "<none>");
  EXPECT_EQ(Value(recv, "trackId"), "<none>");
  EXPECT_EQ(Value(recv, "inFR"), "<none>");
  // The level is a sent microphone's only: the send entry is video here.
  EXPECT_EQ(Value(send, "iLevel"), "<none>");

  // Readers read counts, times and rates as numbers, ids and kinds as texts.
  struct KindRow {
    const StatsEntry* entry;
    const char* name;
    const char* kind;
  };
  const KindRow kinds[] = {
      {&send, "ssrc", "text"},        {&send, "mediaType", "text"},   {&send, "trackId", "text"},
      {&send, "bytesSent", "number"}, {&send, "packetsSent", "number"}, {&send, "pktsSent", "number"},
      {&send, "packetsLost", "number"}, {&send, "googRtt", "number"}, {&send, "sentFR", "number"},
      {&recv, "ssrc", "text"},        {&recv, "bytesRecv", "number"}, {&recv, "packetsRecv", "number"},
  };
  for (const KindRow& row : kinds) EXPECT_EQ(Kind(*row.entry, row.name), row.kind) << row.name;
}

// A malformed count drops just that value: "lots" and "3x" disappear, not read as 0 or 3, while
// the entry and its other values stay.
TEST(GstTables, ASentMicrophoneCarriesItsLevelAndCountsThatAreNoNumbersAreLeftOut) {
  std::vector<GstStatsRecord> records = {
      {"o", "outbound-rtp",
       {{"ssrc", "21"}, {"kind", "audio"}, {"packets-sent", "7"}, {"bytes-sent", "lots"}}},
      {"i", "inbound-rtp", {{"ssrc", "22"}, {"kind", "audio"}, {"packets-received", "3x"}}},
  };
  StatsExtras extras;
  // SSRC 22 is given a level too, so the missing iLevel on the received entry comes from its
  // direction and not from an unknown level.
  extras.audioLevel = [](uint32_t ssrc) { return ssrc == 21 ? 812 : 5; };
  const StatsReport report = MapStats(records, extras, 2);
  ASSERT_EQ(report.entries.size(), 2u);
  EXPECT_EQ(Value(report.entries[0], "iLevel"), "812");
  EXPECT_EQ(Kind(report.entries[0], "iLevel"), "number");
  EXPECT_EQ(Value(report.entries[0], "pktsSent"), "7");
  EXPECT_EQ(Value(report.entries[0], "bytesSent"), "<none>");
  EXPECT_EQ(Value(report.entries[1], "iLevel"), "<none>");
  EXPECT_EQ(Value(report.entries[1], "packetsRecv"), "<none>");
  // No level known: none is reported.
  extras.audioLevel = [](uint32_t) { return -1; };
  EXPECT_EQ(Value(MapStats(records, extras, 3).entries[0], "iLevel"), "<none>");
}

// Pairing by SSRC applies when the outbound record names no remote-id, as with SSRC 9. SSRC 10
// names one that matches no record, and then r2 is not taken although its SSRC fits.
TEST(GstTables, RemoteRecordsPairBySsrcWithoutAnIdAndBadTimesAreLeftOut) {
  std::vector<GstStatsRecord> records = {
      {"o", "outbound-rtp", {{"ssrc", "9"}, {"kind", "audio"}}},
      {"r", "remote-inbound-rtp", {{"ssrc", "9"}, {"packets-lost", "1"}, {"round-trip-time", "x"}}},
      {"o2", "outbound-rtp", {{"ssrc", "10"}, {"remote-id", "missing"}}},
      {"r2", "remote-inbound-rtp", {{"ssrc", "10"}, {"packets-lost", "4"}}},
  };
  StatsExtras extras;
  // The descriptions know SSRC 9, and win over the record's own label.
  extras.kindOf = [](uint32_t ssrc, bool) { return ssrc == 9 ? std::string("video") : std::string(); };
  const StatsReport report = MapStats(records, extras, 1);
  ASSERT_EQ(report.entries.size(), 2u);
  EXPECT_EQ(Value(report.entries[0], "mediaType"), "video");
  EXPECT_EQ(Value(report.entries[0], "packetsLost"), "1");
  // The unreadable round-trip time is dropped alone; the loss count from the same remote record is
  // still reported.
  EXPECT_EQ(Value(report.entries[0], "googRtt"), "<none>");
  EXPECT_EQ(Value(report.entries[1], "packetsLost"), "<none>");
  // With no kind from the descriptions, the record or a codec, mediaType is left out rather than
  // guessed.
  EXPECT_EQ(Value(report.entries[1], "mediaType"), "<none>");
}

}  // namespace
}  // namespace gst
}  // namespace corvid
