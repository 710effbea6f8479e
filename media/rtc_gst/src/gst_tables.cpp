/*
 * Translates webrtcbin's state numbers and statistics into the values the layer above uses. The
 * state functions search a table or check a range, and give a fixed fallback for a number they do
 * not know. MapStats makes one entry for each inbound or outbound RTP record with a readable SSRC:
 * RemoteOf finds the peer's matching record, kStatsRows says which fields to take from which of
 * the two, Convert reads them, and the callbacks in extras supply what the records lack. Apart
 * from the constant tables nothing is kept between calls.
 */
#include "gst_tables.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace corvid {
namespace gst {

// Rows are found by their first number, not by position, so their order is free. Of two rows with
// the same number the first would win.
const StateRow kSignalingRows[6] = {
    {0, kSignalingStable},         {1, kSignalingClosed},
    {2, kSignalingHaveLocalOffer}, {3, kSignalingHaveRemoteOffer},
    {4, kSignalingHaveLocalPrAnswer}, {5, kSignalingHaveRemotePrAnswer},
};

// There is no row for 0, so that state takes the fallback. A declared size above the number of
// rows would add zeroed ones, and 0 would then match.
const StateRow kDataChannelRows[4] = {
    {1, kDataChannelConnecting},
    {2, kDataChannelOpen},
    {3, kDataChannelClosing},
    {4, kDataChannelClosed},
};

int MapState(const StateRow* rows, size_t count, int gst, int fallback) {
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].gst == gst) return rows[i].layer;
  }
  return fallback;
}

int SignalingFromGst(int state) {
  return MapState(kSignalingRows, sizeof(kSignalingRows) / sizeof(kSignalingRows[0]), state,
                  kSignalingClosed);
}

int IceConnectionFromGst(int state) {
  // The number passes through unchanged, so this holds only while the layer's constants are
  // numbered as webrtcbin's are; if they come to differ, a table is needed as for signaling.
  return state >= kIceConnectionNew && state <= kIceConnectionClosed ? state : kIceConnectionMax;
}

int IceGatheringFromGst(int state) {
  // An unknown number reads as gathering not yet begun.
  return state >= kIceGatheringNew && state <= kIceGatheringComplete ? state : kIceGatheringNew;
}

int DataChannelFromGst(int state) {
  return MapState(kDataChannelRows, sizeof(kDataChannelRows) / sizeof(kDataChannelRows[0]), state,
                  kDataChannelClosed);
}

// Values enter an entry in the order of these rows. packets-sent feeds two names with the same
// count. Loss on a sent stream comes from the remote record, since the receiver is the one to
// notice it; for a received stream it is in the stream's own record. A "kind" row gives only the
// name and place of the value, as MapStats works out the kind itself.
const StatsRow kStatsRows[13] = {
    {"outbound-rtp", StatsSource::kSelf, "ssrc", "ssrc", StatsConversion::kText},
    {"outbound-rtp", StatsSource::kSelf, "kind", "mediaType", StatsConversion::kText},
    {"outbound-rtp", StatsSource::kSelf, "bytes-sent", "bytesSent", StatsConversion::kCount},
    {"outbound-rtp", StatsSource::kSelf, "packets-sent", "packetsSent", StatsConversion::kCount},
    {"outbound-rtp", StatsSource::kSelf, "packets-sent", "pktsSent", StatsConversion::kCount},
    {"outbound-rtp", StatsSource::kRemote, "packets-lost", "packetsLost", StatsConversion::kCount},
    {"outbound-rtp", StatsSource::kRemote, "round-trip-time", "googRtt",
     StatsConversion::kSecondsToMs},
    {"inbound-rtp", StatsSource::kSelf, "ssrc", "ssrc", StatsConversion::kText},
    {"inbound-rtp", StatsSource::kSelf, "kind", "mediaType", StatsConversion::kText},
    {"inbound-rtp", StatsSource::kSelf, "bytes-received", "bytesRecv", StatsConversion::kCount},
    {"inbound-rtp", StatsSource::kSelf, "packets-received", "packetsRecv",
     StatsConversion::kCount},
    {"inbound-rtp", StatsSource::kSelf, "packets-lost", "packetsLost", StatsConversion::kCount},
    {"inbound-rtp", StatsSource::kRemote, "round-trip-time", "googRtt",
     StatsConversion::kSecondsToMs},
};

namespace {

// Ten digits reach at most 9999999999, which fits unsigned long long, so the comparison below is
// enough to refuse 4294967296 and above. On failure out is left as it was.
bool ReadSsrc(const std::string& text, uint32_t* out) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (v > 0xffffffffULL) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// The value of a row as the entry carries it; false when the field does not
// read as the row wants.
bool Convert(const std::string& name, const std::string& in, StatsConversion conversion,
             StatsValue* out) {
  // An empty field drops the value from the entry; it is not reported as zero.
  if (in.empty()) return false;
  if (conversion == StatsConversion::kText) {
    *out = StatsValue::Text(name, in);
    return true;
  }
  // The strto functions set errno on overflow but do not clear it, so an old error would make a
  // good number fail.
  errno = 0;
  char* end = nullptr;
  if (conversion == StatsConversion::kCount) {
    // Counters are unsigned; a lost count may be negative (RFC 3550).
    const long long v = std::strtoll(in.c_str(), &end, 10);
    // Refuses overflow, text with no number at its start, and a number with something after it,
    // such as "12x".
    if (errno != 0 || end == in.c_str() || *end != '\0') return false;
    *out = StatsValue::Integer(name, v);
    return true;
  }
  const double seconds = std::strtod(in.c_str(), &end);
  // strtod also accepts "nan", which would pass both comparisons, so isfinite is needed. The upper
  // bound keeps the product within 1e9 milliseconds; 0.25 seconds becomes 250.
  if (errno != 0 || end == in.c_str() || !std::isfinite(seconds) || seconds < 0 ||
      seconds > 1e6) {
    return false;
  }
  *out = StatsValue::Integer(name, static_cast<int64_t>(std::llround(seconds * 1000.0)));
  return true;
}

// The result points into records and is valid only while that vector is unchanged. It is null when
// there is no match.
const GstStatsRecord* RemoteOf(const std::vector<GstStatsRecord>& records,
                               const GstStatsRecord& self, const std::string& ssrc) {
  // What we send, the peer receives, so an outbound stream pairs with a remote-inbound record and
  // the reverse.
  const char* remoteType = self.type == "outbound-rtp" ? "remote-inbound-rtp" : "remote-outbound-rtp";
  auto named = self.fields.find("remote-id");
  for (const GstStatsRecord& r : records) {
    if (r.type != remoteType) continue;
    // A non-empty remote-id decides alone: if no record of the right type has that id, the SSRC is
    // not tried instead.
    if (named != self.fields.end() && !named->second.empty()) {
      if (r.id == named->second) return &r;
      continue;
    }
    auto s = r.fields.find("ssrc");
    if (s != r.fields.end() && s->second == ssrc) return &r;
  }
  return nullptr;
}

}  // namespace

StatsReport MapStats(const std::vector<GstStatsRecord>& records, const StatsExtras& extras,
                     int64_t word) {
  StatsReport report;
  for (const GstStatsRecord& rec : records) {
    const bool send = rec.type == "outbound-rtp";
    if (!send && rec.type != "inbound-rtp") continue;
    auto ssrcField = rec.fields.find("ssrc");
    uint32_t ssrc = 0;
    // The entry's id is built from the SSRC, so a record without a readable one is left out.
    if (ssrcField == rec.fields.end() || !ReadSsrc(ssrcField->second, &ssrc)) continue;
    const GstStatsRecord* remote = RemoteOf(records, rec, ssrcField->second);
    // webrtcbin 1.22 labels bundled streams with the kind of the transport's
    // first m-line; the codec record of the same SSRC names the true one.
    std::string kind = extras.kindOf ? extras.kindOf(ssrc, send) : std::string();
    // The kind is settled in order: the kindOf callback, then the codec record, then the record's
    // own field. The first non-empty answer stands.
    for (const GstStatsRecord& r : records) {
      if (!kind.empty()) break;
      auto s = r.fields.find("ssrc");
      auto mime = r.fields.find("mime-type");
      if (r.type != "codec" || s == r.fields.end() || s->second != ssrcField->second ||
          mime == r.fields.end()) {
        continue;
      }
      // "video/VP8" gives "video"; a type without a slash is taken whole.
      kind = mime->second.substr(0, mime->second.find('/'));
      break;
    }
    if (kind.empty()) {
      auto k = rec.fields.find("kind");
      if (k != rec.fields.end()) kind = k->second;
    }
    StatsEntry e;
    e.word = word;
    e.type = "ssrc";
    // The suffix keeps the two directions apart when they share an SSRC: 1234 gives
    // "ssrc_1234_send" or "ssrc_1234_recv".
    e.id = "ssrc_" + std::to_string(ssrc) + (send ? "_send" : "_recv");
    for (const StatsRow& row : kStatsRows) {
      if (rec.type != row.gstType) continue;
      const GstStatsRecord* from = row.source == StatsSource::kSelf ? &rec : remote;
      // Without a remote record only the rows that need it are skipped; the entry is still made.
      if (from == nullptr) continue;
      auto f = from->fields.find(row.gstField);
      StatsValue value;
      // Tested before f is used, because the kind may be known even when the record has no such
      // field.
      if (std::string(row.gstField) == "kind") {
        if (kind.empty()) continue;
        value = StatsValue::Text(row.legacyName, kind);
      } else if (f == from->fields.end() ||
                 !Convert(row.legacyName, f->second, row.conversion, &value)) {
        continue;
      }
      e.values.push_back(std::move(value));
    }
    // Each callback is optional and is tested before the call. An empty track id or a negative
    // number means there is nothing to report, while 0 is a real value and is added.
    if (extras.trackId) {
      const std::string track = extras.trackId(kind, send, ssrc);
      if (!track.empty()) e.values.push_back(StatsValue::Text("trackId", track));
    }
    if (extras.frameRate && kind == "video") {
      const int fr = extras.frameRate(kind, send);
      if (fr >= 0) e.values.push_back(StatsValue::Integer(send ? "sentFR" : "inFR", fr));
    }
    if (extras.audioLevel && send && kind == "audio") {
      const int level = extras.audioLevel(ssrc);
      if (level >= 0) e.values.push_back(StatsValue::Integer("iLevel", level));
    }
    // outputLevel takes no SSRC, so it cannot tell one received audio stream from another.
    if (extras.outputLevel && !send && kind == "audio") {
      const int level = extras.outputLevel();
      if (level >= 0) e.values.push_back(StatsValue::Integer("audioOutputLevel", level));
    }
    if (extras.targetBitrate && send) {
      const int64_t target = extras.targetBitrate(ssrc);
      if (target >= 0) e.values.push_back(StatsValue::Integer("targetEncBitrate", target));
    }
    report.entries.push_back(std::move(e));
  }
  return report;
}

}  // namespace gst
}  // namespace corvid
