// The events a media connection raises to its owner: every code, what its
// data pointer carries, and the fixed texts some of them carry. One table;
// the connection raises only codes that stand in it.
#ifndef RTCMEDIA_CONNECTION_EVENTS_H
#define RTCMEDIA_CONNECTION_EVENTS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace QMRTCMediaSdk {

enum QMRTCMediaConnectionEventCode : int32_t {
  kConnEventConnected = 0,
  kConnEventRemoteStreamAdded = 2,
  kConnEventRemoteStreamRemoved = 3,
  kConnEventStreamMediaAttached = 4,
  kConnEventRemoteStreamGone = 6,
  kConnEventDataChannelMessage = 8,
  kConnEventHangupByPeer = 9,
  kConnEventHangupAnswered = 10,
  kConnEventRemoteAnswerHandled = 12,
  kConnEventIceConnected = 13,
  kConnEventIceFailed = 14,
  kConnEventDataChannelClosed = 15,
  kConnEventNetGrade = 16,
  kConnEventNetWeak = 17,
  kConnEventCloseVideo = 18,
  kConnEventOpenVideo = 19,
  kConnEventErrorResponse = 20,
  kConnEventSignalingStatus = 21,
  kConnEventWebRtcNotice = 23,
};

// What an event's data pointer points to, valid only during the call.
enum class QMRTCEventData {
  kNone,      // null
  kStream,    // a QMRTCMediaStream* (owned by the connection)
  kText,      // const char*: compact JSON, NUL-terminated
  kNetGrade,  // a const QMRTCNetGrade*
  kNetWeak,   // a const QMRTCNetWeak*
};

struct QMRTCNetGrade {
  std::string sid;
  std::string stream;
  int32_t grade = 0;
};

struct QMRTCNetWeak {
  std::string sid;
  std::string stream;
  bool weak = false;  // only a boolean true counts
  std::string status;
};

struct QMRTCConnectionEventRow {
  int32_t code;
  QMRTCEventData data;
  const char* raisedWhen;
};

constexpr size_t kQMRTCConnectionEventCount = 19;
extern const QMRTCConnectionEventRow kQMRTCConnectionEvents[kQMRTCConnectionEventCount];

// The row of a code; null for a code the connection never raises.
const QMRTCConnectionEventRow* FindConnectionEvent(int32_t code);

// The texts that do not depend on a message: errCode is a string in the ICE
// failures and a number in the data-channel close.
enum QMRTCFixedEventText : int {
  kTextEndOfCandidates = 0,
  kTextIceFailedAfterSettled,
  kTextIceFailedBeforeSettled,
  kTextDataChannelClosed,
  kTextNetworkOpen,
  kTextNetworkClosed,
};

struct QMRTCFixedEventTextRow {
  QMRTCFixedEventText which;
  int32_t code;
  const char* text;
};

constexpr size_t kQMRTCFixedEventTextCount = 6;
extern const QMRTCFixedEventTextRow kQMRTCFixedEventTexts[kQMRTCFixedEventTextCount];

const char* FixedEventText(QMRTCFixedEventText which);

}  // namespace QMRTCMediaSdk

#endif  // RTCMEDIA_CONNECTION_EVENTS_H
