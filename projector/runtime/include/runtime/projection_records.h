// The texts of projection records, one definition for the whole engine:
// the keys and the values of "projectMode", "chainPoint", "reason" and
// "value" that the projectors, the manager and the media code write.
#ifndef RUNTIME_PROJECTION_RECORDS_H
#define RUNTIME_PROJECTION_RECORDS_H

namespace qmp {
namespace records {

// Keys.
constexpr const char kProjectMode[] = "projectMode";
constexpr const char kChainPoint[] = "chainPoint";
constexpr const char kReason[] = "reason";
constexpr const char kValue[] = "value";

// "projectMode": peer-to-peer, cm projection, meeting projection.
constexpr const char kModeP2p[] = "native_p2p";
constexpr const char kModeCm[] = "native_cm";
constexpr const char kModeMeeting[] = "native_meeting";

// "chainPoint": the steps of a projection.
constexpr const char kP2pStart[] = "p2p_start";
constexpr const char kP2pRecvSuccess[] = "p2p_recvSuccess";
constexpr const char kP2pCiscoModeFailed[] = "p2p_cisco_mode_failed";
constexpr const char kFindCodeInCache[] = "find_code_in_cache";
constexpr const char kMeetingStartMcuCiscoOnline[] = "meeting_start_mcu_cisco_online";
constexpr const char kMeetingStartMcuCiscoOffline[] = "meeting_start_mcu_cisco_offline";
constexpr const char kRecvSignalHangup[] = "recv_signal_hangup";
constexpr const char kMediaReconnectError[] = "media_reconnect_error";
constexpr const char kStopProjectorExec[] = "stopProjectorExec";

// "reason" of an end record.
constexpr const char kEndProjectUser[] = "endProject_user";
constexpr const char kEndProjectSeize[] = "endProject_seize";

// "value": the kind of record.
constexpr const char kTrackChainForProjector[] = "trackChainForProjector";
constexpr const char kProjectDetailType[] = "projectDetailType";
constexpr const char kProjectEnd[] = "projectEnd";
constexpr const char kIceRestart[] = "iceRestart";
constexpr const char kIceError[] = "iceError";
constexpr const char kSignalError[] = "signalError";
constexpr const char kSignalReconnectSuccess[] = "signalReconnectSuccess";
constexpr const char kMediaReconnectSuccess[] = "mediaReconnectSuccess";
constexpr const char kMediaStatus[] = "mediaStatus";

}  // namespace records
}  // namespace qmp

#endif  // RUNTIME_PROJECTION_RECORDS_H
