// Timers: one timer queue per process, a five-level wheel of 100 ms steps for
// relative timers and a sorted list for absolute ones, driven by the task
// "NexTimerTask" from the tick of nex::CurrentClock(). The instance operations
// are members of CInstance (nexapp.h).
//
// Lock order: the timer queue lock first, then an instance's timer-table lock,
// then the app pool lock and an app lock (expiry posts, owner checks). No code
// takes the queue lock while it holds any of the others, and no code takes a
// timer-table lock while it holds the pool lock or an app lock.
//
// A timer never fires before its time; it fires 0 to about 120 ms after it.
// Destroying an app kills its timers (data copies included) before the app's
// instances are released.
#ifndef NEX_NEXTIMER_H
#define NEX_NEXTIMER_H

#include "nex/nextypes.h"

struct TNexTimerStats {
  u32 dwActive;     // nodes armed or held (data timers until killed)
  u32 dwReorder;    // expiry posts that failed and were retried
  u32 dwDropped;    // timers dropped after 100 failed posts
  u32 dwKilled;
  u32 dwFree;       // free blocks of the timer pool
};
void NexTimerStatsGet(TNexTimerStats* out);
u64 NexTimerCurrentTick();   // the extended 64-bit tick
// Passes of the timer task that ended with the wheel caught up with the
// clock (a pass runs at most 513 steps of 100 ms, then the absolute timers
// that are due). Between passes the task sleeps until the next step that has
// a timer, or until a timer is armed earlier, the clock is moved by command
// or replaced, or NexTimerKick. A test that moved a ManualClock kicks and
// waits for two more: the second began after the move, so every expiry due
// by then has been posted. Any thread.
u32 NexTimerPassesRun();
// Wakes the timer task for one more pass. Any thread.
void NexTimerKick();
// The extended tick the timer task sleeps until: 0 while it runs, ~0 while
// it sleeps with no timer armed. Any thread.
u64 NexTimerWakeTick();

// Console commands.
void NexTimerShow();
void NexTimerShowAll();
void NexTimerZoneCheck();    // "showtimerzone"

#endif  // NEX_NEXTIMER_H
