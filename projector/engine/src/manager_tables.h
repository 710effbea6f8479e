// What the manager does for each box message code and each meeting report
// code: one row per code, walked by one function each.
#ifndef ENGINE_SRC_MANAGER_TABLES_H
#define ENGINE_SRC_MANAGER_TABLES_H

#include <cstddef>

namespace qmp {

struct RecordField {
  const char* key;
  const char* value;
};

constexpr size_t kMaxRecordFields = 4;

// What follows a box message besides its record, event and log line.
enum class BoxAction {
  kNone,
  kMeetingEvent20,  // OnMeetingEvent("ON_VORLEN_MEETING", 20)
  kMeetingFromBox,  // state 2, the text as meeting info, StartMeetingFromBox
  kFailureTask,     // ReportDeviceOffline posted to the worker
};

struct BoxCodeRow {
  int code;
  bool stateZeroOnly;  // nothing at all unless the state is 0
  int newState;        // -1 keeps it
  int level;           // 0: no record
  int topic;
  RecordField fields[kMaxRecordFields];  // unused slots {nullptr, nullptr}
  bool withTargetIp;   // "targetIp" the box address
  bool withContent;    // "content" the box's text (masked)
  const char* eventText;  // null: no event
  int eventCode;
  const char* logLine;    // null: none
  bool logError;
  BoxAction action;
};

constexpr size_t kBoxCodeRowCount = 13;
extern const BoxCodeRow kBoxCodeRows[kBoxCodeRowCount];
const BoxCodeRow* FindBoxCodeRow(int code);

struct MeetingReportRow {
  int code;
  int level;  // 0: no record
  int topic;
  RecordField fields[kMaxRecordFields];  // "projectMode" is always added
  bool withContent;       // "content" the report's text (masked)
  int seized;             // -1 keeps m_seized, else its new value
  int eventCode;
  const char* eventText;  // null: the report's own text
};

constexpr size_t kMeetingReportRowCount = 9;
extern const MeetingReportRow kMeetingReportRows[kMeetingReportRowCount];
const MeetingReportRow* FindMeetingReportRow(int code);

}  // namespace qmp

#endif  // ENGINE_SRC_MANAGER_TABLES_H
