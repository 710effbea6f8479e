// The main queue's side for its driver: what the window kit's event-loop
// driver and the tests' run loop call. Code that only queues work uses
// foundation/queue.h.
//
// Thread safety: bindToCurrentThread, drain and waitForWork belong to the
// main thread; the rest may be called from any thread.
#ifndef FOUNDATION_MAIN_QUEUE_H
#define FOUNDATION_MAIN_QUEUE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace foundation {
namespace mainqueue {

// Makes the calling thread the main thread. The program's driver does this
// once at start; a test run loop does it for the test's thread.
void bindToCurrentThread();

// Called from any thread when the driver should drain soon: a block was
// queued, a timer deadline moved earlier, or the clock was moved by command.
// A deadline armed by a block that drain runs wakes nothing: the driver reads
// nextDeadlineNs after each drain, and before it waits (a block may run a
// nested loop). Calls are coalesced until the next drain. An empty handler
// removes it; the handler must not block, and once setWakeHandler returns the
// previous one is never called again.
void setWakeHandler(std::function<void()> handler);

// REQUIRES: the main thread. Runs the waiting runOnMainThreadAndWait calls,
// queues the blocks of timers that are due (in deadline order, ties in arming
// order), then runs the blocks that were queued when it began, in order.
// Blocks queued meanwhile wait for the next drain (the driver is woken for
// them). Reentrant: a block may run a nested event loop that drains again.
// Returns how many blocks ran.
size_t drain();

// True when drain would run something now, without the clock moving.
bool hasReadyWork();

// The earliest armed deadline (monotonic ns), if any.
std::optional<uint64_t> nextDeadlineNs();

// REQUIRES: the main thread. Waits at most realMs real milliseconds until
// hasReadyWork(); true when it holds.
bool waitForWork(int realMs);

}  // namespace mainqueue
}  // namespace foundation

#endif  // FOUNDATION_MAIN_QUEUE_H
