/*
 * Holds the manager's decisions as two constant tables, one keyed by box message code and one by
 * meeting report code, each searched row by row. ProjectorManager looks a row up and carries it
 * out column by column: state, record, log line, event or follow-up. A code without a row gives
 * null, which the manager takes as nothing to do. The two sets of codes are separate; box code 20
 * merely forwards to the report table's 20.
 */
#include "manager_tables.h"

#include "record_levels.h"
#include "runtime/projection_records.h"

namespace qmp {

using namespace levels;  // NOLINT

namespace r = records;

namespace {
// Ends a row's field list. AddFields stops at the first null key, so a kEnd placed before a real
// field would hide that field.
constexpr RecordField kEnd = {nullptr, nullptr};
}  // namespace

// The kFailureTask rows carry no event text, because the offline report they lead to raises the
// event. Code -31 in state 0, for example, sets the state to 3, writes a record with targetIp and
// posts the failure task; a -10 that follows finds state 3 and is dropped, so one failure is not
// reported twice.
const BoxCodeRow kBoxCodeRows[kBoxCodeRowCount] = {
    {0, false, -1, kInfo, kAction, {{r::kProjectMode, r::kModeP2p}, {r::kValue, "projectSuccess"}, kEnd, kEnd},
     false, false, "success_projection", 0, "ON_FIRST_DECODED", false, BoxAction::kNone},
    {10, false, -1, kInfo, kEvent,
     {{r::kProjectMode, r::kModeP2p}, {r::kChainPoint, r::kP2pRecvSuccess}, {r::kValue, r::kTrackChainForProjector}, kEnd},
     false, false, nullptr, 0, nullptr, false, BoxAction::kNone},
    {20, false, -1, 0, 0, {kEnd, kEnd, kEnd, kEnd}, false, false, nullptr, 0, nullptr, false,
     BoxAction::kMeetingEvent20},
    {23, false, -1, kInfo, kEvent,
     {{r::kProjectMode, r::kModeP2p}, {r::kChainPoint, r::kMeetingStartMcuCiscoOnline}, {r::kValue, r::kTrackChainForProjector}, kEnd},
     false, false, nullptr, 0, "ON_CISCO_ROOM_MCU", false, BoxAction::kNone},
    {24, false, 2, kInfo, kEvent,
     {{r::kProjectMode, r::kModeMeeting}, {r::kChainPoint, r::kMeetingStartMcuCiscoOffline}, {r::kValue, r::kTrackChainForProjector}, kEnd},
     false, true, "ON_NATIVE_NORMAL_ROOM_MCU", 110, "ON_NORMAL_ROOM_MCU", false, BoxAction::kMeetingFromBox},
    {31, true, -1, kInfo, kAction,
     {{r::kProjectMode, r::kModeP2p}, {r::kReason, r::kEndProjectUser}, {r::kValue, r::kProjectEnd}, kEnd},
     false, false, "stop_projection", 31, "ON_STOP_PROJECTION", false, BoxAction::kNone},
    {-40, false, -1, 0, 0, {kEnd, kEnd, kEnd, kEnd}, false, false, "ON_EXIT_PROJECTOR", 31, nullptr,
     false, BoxAction::kNone},
    {-30, true, -1, kInfo, kAction,
     {{r::kProjectMode, r::kModeP2p}, {r::kReason, r::kEndProjectSeize}, {r::kValue, r::kProjectEnd}, kEnd},
     false, false, "seize_projection", -30, "ON_STOP_PROJECTION", false, BoxAction::kNone},
    {-31, true, 3, kWarn, kAction,
     {{r::kProjectMode, r::kModeP2p}, {r::kValue, "downgradeStartForProjector"}, {r::kReason, "on_error_connect_failed"}, kEnd},
     true, false, nullptr, 0, "P2P_ERROR_CONNECT_FAILED", true, BoxAction::kFailureTask},
    {-10, true, 3, kWarn, kAction,
     {{r::kProjectMode, r::kModeP2p}, {r::kValue, "downgradeStartForProjector"}, {r::kReason, "on_error_connect_failed"}, kEnd},
     true, false, nullptr, 0, "P2P_ERROR_CONNECT_FAILED", true, BoxAction::kFailureTask},
    {-20, true, 3, kWarn, kAction,
     {{r::kProjectMode, r::kModeP2p}, {r::kValue, "downgradeStartForProjector"}, {r::kReason, "on_error_screen_code_error"}, kEnd},
     true, false, nullptr, 0, "P2P_ERROR_SCREEN_CODE_ERROR", true, BoxAction::kFailureTask},
    {-12, true, 3, kWarn, kEvent,
     {{r::kProjectMode, r::kModeMeeting}, {r::kChainPoint, r::kMeetingStartMcuCiscoOffline}, {r::kValue, r::kTrackChainForProjector}, kEnd},
     false, false, nullptr, 0, "ON_ERROR_MCU_PROJECTOR", true, BoxAction::kFailureTask},
    {-11, true, 3, kWarn, kEvent,
     {{r::kProjectMode, r::kModeP2p}, {r::kChainPoint, r::kP2pCiscoModeFailed}, {r::kValue, r::kTrackChainForProjector}, kEnd},
     false, false, nullptr, 0, "ON_ERROR_CISCO_MODE_FAILED", true, BoxAction::kFailureTask},
};

// The event code may differ from the report code: report -40 becomes event 31, and -9 becomes
// event -43 with the report's own text, since its eventText is null. Only -31 and -30 change
// m_seized, to false and to true.
const MeetingReportRow kMeetingReportRows[kMeetingReportRowCount] = {
    {0, kInfo, kAction, {{r::kValue, "projectSuccess"}, kEnd, kEnd, kEnd}, false, -1, 0, "success_projection"},
    {20, 0, 0, {kEnd, kEnd, kEnd, kEnd}, false, -1, 20, "ON_VORLEN_MEETING"},
    {31, kInfo, kAction, {{r::kReason, "signal"}, {r::kValue, r::kProjectEnd}, kEnd, kEnd}, false, -1, -30, "stop_projection"},
    {-40, 0, 0, {kEnd, kEnd, kEnd, kEnd}, false, -1, 31, "ON_EXIT_PROJECTOR"},
    {-31, kInfo, kAction, {{r::kReason, "loss_heart_beat"}, {r::kValue, r::kProjectEnd}, kEnd, kEnd}, false, 0, -31, "loss_heart_beat"},
    {-30, kInfo, kAction, {{r::kReason, "seized"}, {r::kValue, r::kProjectEnd}, kEnd, kEnd}, false, 1, -30, "seize_projection"},
    {-9, 0, 0, {kEnd, kEnd, kEnd, kEnd}, false, -1, -43, nullptr},
    {-4, 0, 0, {kEnd, kEnd, kEnd, kEnd}, false, -1, -42, nullptr},
    {-1, kError, kTopicError, {{r::kValue, "apiError"}, kEnd, kEnd, kEnd}, true, -1, -41, nullptr},
};

// The result points into the static table, so it stays valid and must not be freed.
const BoxCodeRow* FindBoxCodeRow(int code) {
  for (const BoxCodeRow& row : kBoxCodeRows) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

const MeetingReportRow* FindMeetingReportRow(int code) {
  for (const MeetingReportRow& row : kMeetingReportRows) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

}  // namespace qmp
