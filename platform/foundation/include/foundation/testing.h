// Seams for tests of the foundation and of what stands on it: a view of the
// timer thread, which fires the timers of every queue but the main one, and
// of the pool. Production code does not call these.
#ifndef FOUNDATION_TESTING_H
#define FOUNDATION_TESTING_H

#include <cstdint>
#include <optional>

namespace foundation {
namespace testing {

// Waits at most realMs real milliseconds until the timer thread has finished
// a pass that began after the call (so it read the clock as it is now) and
// every block it fired has run in its queue (so a repeating timer has armed
// its next fire). False on time-out, e.g. while a fired block waits for the
// caller.
bool settleTimerThread(int realMs = 5000);
// Passes the timer thread has finished.
uint64_t timerThreadPasses();
// The earliest deadline armed on the timer thread.
std::optional<uint64_t> timerThreadNextDeadlineNs();
// Workers the pool has started.
int poolThreadCount();

}  // namespace testing
}  // namespace foundation

#endif  // FOUNDATION_TESTING_H
