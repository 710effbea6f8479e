#include "event_table.h"

#include "qmrtc/qmrtcmediaconnection.h"
#include "rtcmedia/connection_events.h"

namespace qmrtc {

namespace sdk = QMRTCMediaSdk;

// Inner events 12 (remote answer handled) and none of this side's 1, 8, 10,
// 16, 17 and 22 have a row.
const EventRow kEventRows[kEventRowCount] = {
    {sdk::kConnEventConnected, kQMRTCEventConnected, EventInfo::kNone},
    {sdk::kConnEventIceConnected, kQMRTCEventWebrtcUp, EventInfo::kNone},
    {sdk::kConnEventIceFailed, kQMRTCEventIceFailed, EventInfo::kDictionary},
    {sdk::kConnEventDataChannelClosed, kQMRTCEventSignalError, EventInfo::kDictionary},
    {sdk::kConnEventRemoteStreamAdded, kQMRTCEventStreamAdded, EventInfo::kStream},
    {sdk::kConnEventRemoteStreamRemoved, kQMRTCEventStreamRemoved, EventInfo::kStream},
    {sdk::kConnEventStreamMediaAttached, kQMRTCEventStreamSubscribed, EventInfo::kStream},
    {sdk::kConnEventRemoteStreamGone, kQMRTCEventStreamUnsubscribed, EventInfo::kStreamGone},
    {sdk::kConnEventOpenVideo, kQMRTCEventReceiveMemberStream, EventInfo::kMemberUuid},
    {sdk::kConnEventCloseVideo, kQMRTCEventStopMemberStream, EventInfo::kMemberUuid},
    {sdk::kConnEventNetGrade, kQMRTCEventNetGrade, EventInfo::kNetGrade},
    {sdk::kConnEventNetWeak, kQMRTCEventNetWeak, EventInfo::kNetWeak},
    {sdk::kConnEventDataChannelMessage, kQMRTCEventDataChannelMessage, EventInfo::kDictionary},
    {sdk::kConnEventHangupByPeer, kQMRTCEventHangup, EventInfo::kCauseCode},
    {sdk::kConnEventHangupAnswered, kQMRTCEventClosed, EventInfo::kNone},
    {sdk::kConnEventErrorResponse, kQMRTCEventSignalResponseError, EventInfo::kDictionary},
    {sdk::kConnEventSignalingStatus, kQMRTCEventSignalingChannelState, EventInfo::kDictionary},
    {sdk::kConnEventWebRtcNotice, -1, EventInfo::kWebRtcMsg},
};

const EventRow* findEventRow(int32_t from) {
  for (const EventRow& row : kEventRows)
    if (row.from == from) return &row;
  return nullptr;
}

}  // namespace qmrtc
