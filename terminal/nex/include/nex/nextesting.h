// Seams for tests of the platform and of the libraries above it: what the
// log task wrote, a console command run on the calling task, the console's
// pauses. Not for product code.
#ifndef NEX_NEXTESTING_H
#define NEX_NEXTESTING_H

#include "nex/nextypes.h"

// ---- Log task ----------------------------------------------------------------

// Receives every screen line the log task writes (after the console got it),
// with its record type. Runs on the log task. Null removes it.
typedef void (*TNexLogSink)(const char* pchText, u32 dwLen, u32 dwType, void* pContext);
void NexLogSinkSet(TNexLogSink pfSink, void* pContext);

// While held, the log task stops after taking a record and before counting
// it, so the queue fills up as if the task could not run.
void NexLogHold(BOOL32 bHold);

// Waits (real short sleeps, at most dwMaxMs) until every record queued so
// far has been taken and written. TRUE when the queue drained.
BOOL32 NexLogDrain(u32 dwMaxMs);

// ---- Console commands ---------------------------------------------------------

// Result of running a command line.
enum EmNexCmdRun {
  emNexRunDone = 0,  // a command ran (or a help was printed)
  emNexRunBye = 1,   // "bye": the caller ends the session
  emNexRunUnknown = 2,
  emNexRunInputError = 3,
  emNexRunBadArgs = 4,
};
// Parses, looks the name up (inner table, then user table) and calls the
// command on the calling task; prints "Return value: %d\n" and the error lines.
EmNexCmdRun NexCmdRun(const char* pchLine, u32 dwLen);

// Entries in the tables.
u32 NexInnerCmdCount();
u32 NexUserCmdCount();

// ---- Console pauses ------------------------------------------------------------

// Pauses of the console, in ms of the replaceable clock: after a connection
// before the first prompt and after a failed login before input is read
// again; after "bye", the longest real wait for the session's last output
// to leave before the client is closed.
struct TNexTelnetPauses {
  u32 dwGreetMs;
  u32 dwLoginFailMs;
  u32 dwByeMs;
};
// Null restores 1000, 1000 and 500.
void NexTelnetPausesSet(const TNexTelnetPauses* ptPauses);

// ---- Passes of the timed waits --------------------------------------------------

// Reads of the replaceable clock by the platform's timed waits that poll it
// (NexSemTakeByTime, NexTaskJoin), process-wide; and by the global
// synchronous send (NexSend) waiting for its reply. A test that moved a
// ManualClock waits for two more before it checks that a wait has not ended
// yet: the second read began after the move.
u64 NexClockWaitReads();
u64 NexGlobalSendWaitPasses();
// Passes of the console daemon's loop: two more after a change of the
// console's switch, and the daemon has acted on it. The daemon runs only
// while the console is on: it ends once it finds the console off.
u64 NexTelnetDaemonPasses();
BOOL32 NexTelnetDaemonRunning();

#endif  // NEX_NEXTESTING_H
