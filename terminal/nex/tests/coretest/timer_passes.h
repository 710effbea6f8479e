// Settling after a ManualClock move: waits for the timer task's own passes
// instead of sleeping, for the tests of the platform and the libraries above.
#ifndef NEX_TESTS_TIMER_PASSES_H
#define NEX_TESTS_TIMER_PASSES_H

#include "nex/nextimer.h"
#include "nimbotest/eventually.h"

namespace nextest {

// Waits (bounded, real) until the timer task made two more passes: the
// second began after the call, so every timer due by the clock's time then
// has been posted to its app. False when the task did not pass within ms
// (not running, or stuck).
inline bool WaitTimerPasses(int ms = 5000) {
  const u32 before = NexTimerPassesRun();
  // The task sleeps while nothing is due: each look asks for a pass.
  return nimbotest::Eventually(
      [&] {
        if (NexTimerPassesRun() - before >= 2) return true;
        NexTimerKick();
        return false;
      },
      ms);
}

}  // namespace nextest

#endif  // NEX_TESTS_TIMER_PASSES_H
