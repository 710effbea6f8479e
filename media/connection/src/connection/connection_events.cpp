/*
 * Holds two constant tables, one giving each connection event code its payload kind and the
 * condition that raises it, the other giving fixed JSON payloads and the event each belongs to.
 * Two linear lookups read them, by event code and by text key. Nothing here changes after
 * start-up, so the lookups need no lock.
 */
#include "rtcmedia/connection_events.h"

namespace QMRTCMediaSdk {

// The array bound comes from the constant, so a surplus row fails to compile, while a shortage
// leaves zero-filled rows at the end that the lookup would still scan.
const QMRTCConnectionEventRow kQMRTCConnectionEvents[kQMRTCConnectionEventCount] = {
    {kConnEventConnected, QMRTCEventData::kNone,
     "the signalling connection is connected and the peer connection exists"},
    {kConnEventRemoteStreamAdded, QMRTCEventData::kStream,
     "a \"newStream\" info, or a remote video track of no known stream"},
    {kConnEventRemoteStreamRemoved, QMRTCEventData::kStream,
     "a \"removeStream\" info named a known remote stream; it stays filed"},
    {kConnEventStreamMediaAttached, QMRTCEventData::kStream,
     "a remote video track joined a known stream, or a subscribe of a stream with media"},
    {kConnEventRemoteStreamGone, QMRTCEventData::kStream,
     "the library removed a remote stream's track; the stream is deleted after the call"},
    {kConnEventDataChannelMessage, QMRTCEventData::kText, "a data-channel message was accepted"},
    {kConnEventHangupByPeer, QMRTCEventData::kText, "the peer hung up, or the signalling gave up"},
    {kConnEventHangupAnswered, QMRTCEventData::kNone, "the server answered our hang-up"},
    {kConnEventRemoteAnswerHandled, QMRTCEventData::kNone, "a remote answer was handled"},
    {kConnEventIceConnected, QMRTCEventData::kText, "ICE connected for the first time"},
    {kConnEventIceFailed, QMRTCEventData::kText, "ICE failed"},
    {kConnEventDataChannelClosed, QMRTCEventData::kText,
     "the data channel closed while the peer connection was not closed"},
    {kConnEventNetGrade, QMRTCEventData::kNetGrade, "a \"netGrade\" info"},
    {kConnEventNetWeak, QMRTCEventData::kNetWeak, "a \"netWeak\" info"},
    {kConnEventCloseVideo, QMRTCEventData::kText, "a \"closeVideo\" info"},
    {kConnEventOpenVideo, QMRTCEventData::kText, "an \"openVideo\" info"},
    {kConnEventErrorResponse, QMRTCEventData::kText, "a response with a code other than 200"},
    {kConnEventSignalingStatus, QMRTCEventData::kText,
     "a signalling status, or the websocket opened or was given up"},
    {kConnEventWebRtcNotice, QMRTCEventData::kText, "a notice of the library"},
};

// Each event code used here is listed as kText above; keep the two in step. The payload types
// differ: errCode is a string in the ICE rows ("402", "401") but a number in the data channel row
// (301), which a strict JSON reader will notice.
const QMRTCFixedEventTextRow kQMRTCFixedEventTexts[kQMRTCFixedEventTextCount] = {
    {kTextEndOfCandidates, kConnEventIceConnected, R"({"candidate":"end-of-candidates"})"},
    {kTextIceFailedAfterSettled, kConnEventIceFailed,
     R"({"errCode":"402","errorMsg":"iceConnectionStateFailed"})"},
    {kTextIceFailedBeforeSettled, kConnEventIceFailed,
     R"({"errCode":"401","errorMsg":"iceConnectionStateFailed"})"},
    {kTextDataChannelClosed, kConnEventDataChannelClosed,
     R"({"errCode":301,"errorMsg":"DataChannelCloseError"})"},
    {kTextNetworkOpen, kConnEventSignalingStatus, R"({"action":"networkAction","isOpen":true})"},
    {kTextNetworkClosed, kConnEventSignalingStatus, R"({"action":"networkAction","isOpen":false})"},
};

const QMRTCConnectionEventRow* FindConnectionEvent(int32_t code) {
  // The first match wins, so a duplicated code would hide the later row.
  for (const QMRTCConnectionEventRow& row : kQMRTCConnectionEvents)
    if (row.code == code) return &row;
  // An unknown code gives null, so check before dereferencing.
  return nullptr;
}

const char* FixedEventText(QMRTCFixedEventText which) {
  // Matched by key, not by event code, because codes repeat: kConnEventIceFailed has two texts.
  for (const QMRTCFixedEventTextRow& row : kQMRTCFixedEventTexts)
    if (row.which == which) return row.text;
  // An unlisted key yields an empty JSON object, which still parses.
  return "{}";
}

}  // namespace QMRTCMediaSdk
