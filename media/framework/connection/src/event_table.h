// The media connection's event table: which event of the RTC media
// connection becomes which event of this framework, and what its info is
// made of.
#ifndef QMRTC_CONNECTION_SRC_EVENT_TABLE_H
#define QMRTC_CONNECTION_SRC_EVENT_TABLE_H

#include <cstddef>
#include <cstdint>

// The engine's own names stay inside the library.
#pragma GCC visibility push(hidden)
namespace qmrtc {

enum class EventInfo {
  kNone,
  kStream,      // the stream, wrapped
  kStreamGone,  // the stream, detached after the call
  kDictionary,  // the text, parsed
  kMemberUuid,  // the message body's "memberUUID"
  kCauseCode,   // {"causeCode": the message body's}
  kNetGrade,    // {"stream", "grade"}
  kNetWeak,     // {"stream", "weak", "status"}
  kWebRtcMsg,   // {"type": n} to the common message manager, no event
};

struct EventRow {
  int32_t from;  // the inner connection's code
  int to;        // this framework's; -1 for none
  EventInfo info;
};

constexpr size_t kEventRowCount = 18;
extern const EventRow kEventRows[kEventRowCount];

const EventRow* findEventRow(int32_t from);

}  // namespace qmrtc
#pragma GCC visibility pop

#endif  // QMRTC_CONNECTION_SRC_EVENT_TABLE_H
