// The 10 ms tick, sleeping and local time. Every reading comes from the
// replaceable clock; sleeping stays real.
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "nex/nexclock.h"
#include "nex/nexvos.h"
#include "nexvos/nexvos_internal.h"

namespace {

// The host's clock needs no conversion: numerator and denominator are 1.
constexpr u32 kTimebaseNumer = 1;
constexpr u32 kTimebaseDenom = 1;
constexpr u64 kNsPerTick = 10000000ull;


// Null while no lock exists; NexTickGetSafe then reads the tick without one.
std::atomic<SEMHANDLE> g_hTickLock{nullptr};

}  // namespace

// The 32-bit tick wraps to 0 after about 497 days, so compare ticks by their unsigned difference
// and not by size.
u32 NexTickGet() { return static_cast<u32>(nex::CurrentClock().MonotonicNs() / kNsPerTick); }

u32 NexTickGetEx() { return NexTickGet(); }

u32 NexTickGetSafe() {
  SEMHANDLE lock = g_hTickLock.load();
  if (lock == nullptr) return NexTickGet();
  NexSemTake(lock);
  u32 tick = NexTickGet();
  NexSemGive(lock);
  return tick;
}

// Ticks per second; must agree with kNsPerTick.
u32 NexClkRateGet() { return 100; }

// Rounds up so that a wait is not cut short: 20 ms give 2 ticks, 25 ms give 3, and 0 stays 0.
// Adding 9 before dividing would overflow near the top of the range.
u32 NexMsToTick(u32 dwMs) { return dwMs / 10 + (dwMs % 10 != 0 ? 1 : 0); }

void NexDelay(u32 dwMs) {
  // Split because the nanosecond field must stay below one second: 1250 ms become 1 s and
  // 250000000 ns.
  timespec req{static_cast<time_t>(dwMs / 1000), static_cast<long>(dwMs % 1000) * 1000000L};
  // nanosleep writes the time left back into req, so after a signal the sleep goes on for the
  // remainder.
  while (nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}

void NexTimebaseAnnounce() {
  static std::once_flag once;
  std::call_once(once,
                 [] { NexStdoutPrintf("[nex]timebase(numer:%u, denom:%u\n", kTimebaseNumer, kTimebaseDenom); });
}

void NexTimebaseGet(TNexTimebase* ptBase) {
  ptBase->dwNumer = kTimebaseNumer;
  ptBase->dwDenom = kTimebaseDenom;
  ptBase->qwAbsNs = nex::CurrentClock().MonotonicNs();
  // Derived from the reading just stored, so the two agree. Unlike NexTickGet it keeps all 64
  // bits.
  ptBase->qwTick = ptBase->qwAbsNs / kNsPerTick;
  timespec raw{};
  // Asks the system directly, so this value does not follow a replaced clock.
  clock_gettime(CLOCK_MONOTONIC_RAW, &raw);
  ptBase->qwRawNs = static_cast<u64>(raw.tv_sec) * 1000000000ull + static_cast<u64>(raw.tv_nsec);
}

BOOL32 NexGetTimeInfo(TNexTimeInfo* ptTime) {
  if (ptTime == nullptr) return FALSE;
  time_t now = static_cast<time_t>(nex::WallSeconds());
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return FALSE;
  // The C library counts years from 1900 and months from 0.
  ptTime->wYear = static_cast<u16>(local.tm_year + 1900);
  ptTime->wMonth = static_cast<u16>(local.tm_mon + 1);
  ptTime->wDay = static_cast<u16>(local.tm_mday);
  ptTime->wHour = static_cast<u16>(local.tm_hour);
  ptTime->wMinute = static_cast<u16>(local.tm_min);
  ptTime->wSecond = static_cast<u16>(local.tm_sec);
  return TRUE;
}

BOOL32 NexSetTimeInfo(const TNexTimeInfo* ptTime) {
  if (ptTime == nullptr) return FALSE;
  tm local{};
  local.tm_year = ptTime->wYear - 1900;
  local.tm_mon = ptTime->wMonth - 1;
  local.tm_mday = ptTime->wDay;
  local.tm_hour = ptTime->wHour;
  local.tm_min = ptTime->wMinute;
  local.tm_sec = ptTime->wSecond;
  local.tm_isdst = 0;
  time_t t = mktime(&local);
  timespec ts{t, 0};
  // mktime reports a date it cannot convert as -1. Setting the system clock needs privilege, so an
  // ordinary process gets FALSE here.
  if (t == static_cast<time_t>(-1) || clock_settime(CLOCK_REALTIME, &ts) != 0) {
    NexStdoutPrintf("NexSetTimeInfo failed , errno : %d\n", errno);
    return FALSE;
  }
  return TRUE;
}

BOOL32 NexTickLockCreate() {
  if (g_hTickLock.load() != nullptr) return TRUE;
  SEMHANDLE sem = nullptr;
  if (!NexSemBCreate(&sem)) return FALSE;
  SEMHANDLE expected = nullptr;
  // If two callers race, one semaphore is installed and the loser deletes its own. Both return
  // TRUE, as a lock exists either way.
  if (!g_hTickLock.compare_exchange_strong(expected, sem)) NexSemDelete(sem);
  return TRUE;
}

BOOL32 NexTickLockDelete() {
  // The exchange hands the semaphore to one caller only, so it is deleted once; with none
  // installed the call succeeds.
  SEMHANDLE lock = g_hTickLock.exchange(nullptr);
  return lock != nullptr ? NexSemDelete(lock) : TRUE;
}
