// Numbers and statistics of webrtcbin as the surface gives them, as data:
// the state tables and the table from get-stats' structures to the legacy
// report. Pure functions; no GStreamer type appears, so the tables are
// tested and fuzzed without a pipeline.
#ifndef RTCGST_SRC_GST_TABLES_H
#define RTCGST_SRC_GST_TABLES_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "rtc/peer_connection.h"

// The backend's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace corvid {
namespace gst {

struct StateRow {
  int gst;
  int layer;
};

// webrtcbin's signalling states (0 stable, 1 closed, 2 have-local-offer,
// 3 have-remote-offer, 4 have-local-pranswer, 5 have-remote-pranswer).
extern const StateRow kSignalingRows[6];
// Data-channel ready states; webrtcbin counts from 1 and its "closing" is 3,
// which passed through would read as closed.
extern const StateRow kDataChannelRows[4];

// A number no row has gives fallback.
int MapState(const StateRow* rows, size_t count, int gst, int fallback);
int SignalingFromGst(int state);
// ICE connection (0 to 6) and gathering (0 to 2) states pass as they are;
// anything else is kIceConnectionMax or kIceGatheringNew.
int IceConnectionFromGst(int state);
int IceGatheringFromGst(int state);
int DataChannelFromGst(int state);

// One structure of get-stats: its "type" and its fields as text (numbers in
// decimal, as GStreamer serialises them).
struct GstStatsRecord {
  std::string id;
  std::string type;
  std::map<std::string, std::string> fields;
};

enum class StatsSource { kSelf, kRemote };
// kText: kept as text; kCount: a whole number (the entry carries it as a
// number); kSecondsToMs: seconds as whole milliseconds.
enum class StatsConversion { kText, kCount, kSecondsToMs };

// One value of a legacy "ssrc" entry: from the record itself or from the
// remote record it names ("remote-id", or the remote one of the same SSRC).
struct StatsRow {
  const char* gstType;  // "outbound-rtp" (send) or "inbound-rtp" (receive)
  StatsSource source;
  const char* gstField;
  const char* legacyName;
  StatsConversion conversion;
};
extern const StatsRow kStatsRows[13];

// What the peer connection adds from its own counting: the track id of a
// sent or received track of a kind ("audio", "video"; empty when unknown),
// the frame rate counted at the encoder or decoder (-1: none) and the level
// of a sent microphone (0 to 32767; -1: none).
struct StatsExtras {
  // The kind the descriptions give a sent or received SSRC; empty: unknown.
  std::function<std::string(uint32_t ssrc, bool send)> kindOf;
  std::function<std::string(const std::string& kind, bool send, uint32_t ssrc)> trackId;
  std::function<int(const std::string& kind, bool send)> frameRate;
  std::function<int(uint32_t ssrc)> audioLevel;
  // The level the speaker plays (0 to 32767; -1: none), on every received
  // audio entry.
  std::function<int()> outputLevel;
  // The encoder's target of a sent SSRC in bit/s ("targetEncBitrate"); -1:
  // none.
  std::function<int64_t(uint32_t ssrc)> targetBitrate;
};

// The legacy report: one "ssrc" entry per outbound-rtp and inbound-rtp
// record with an SSRC, ids "ssrc_<ssrc>_send" and "ssrc_<ssrc>_recv".
// Records without a usable SSRC are left out; missing fields leave their
// values out, and so do counts and times that are no numbers. Counts, times,
// frame rates, the levels ("iLevel", sent audio; "audioOutputLevel",
// received audio) and the encoder's target are numbers, the rest
// texts. word: the report's number, copied into each entry.
StatsReport MapStats(const std::vector<GstStatsRecord>& records, const StatsExtras& extras,
                     int64_t word);

}  // namespace gst
}  // namespace corvid
#pragma GCC visibility pop

#endif  // RTCGST_SRC_GST_TABLES_H
