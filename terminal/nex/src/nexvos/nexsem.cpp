// The platform semaphore: mutex, condition variable on the monotonic clock,
// count and maximum. Check failures go to standard output because the log
// task itself runs on semaphores.
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>

#include "nex/nexclock.h"
#include "nex/nextesting.h"
#include "nex/nexvos.h"
#include "nexvos/nexvos_internal.h"

struct TNexSem {
  u32 dwMagic;
  pthread_mutex_t tMutex;
  pthread_cond_t tCond;
  u32 dwCount;
  u32 dwMaxCount;
};

namespace {

std::atomic<u32> g_dwSemCount{0};
std::atomic<u32> g_dwMaxSemCount{0};
std::atomic<u64> g_qwSemTakeTotalCycle{0};
std::atomic<u64> g_qwSemTakeMaxCycle{0};

template <class T>
void RaiseMax(std::atomic<T>& max, T value) {
  T cur = max.load();
  while (value > cur && !max.compare_exchange_weak(cur, value)) {
  }
}

std::atomic<u64> g_qwClockWaitReads{0};

void AddCycles(u64 cycles) {
  if (cycles == 0) return;
  g_qwSemTakeTotalCycle.fetch_add(cycles);
  RaiseMax(g_qwSemTakeMaxCycle, cycles);
}

// Real monotonic time plus ns, for the condition variable.
timespec MonoDeadline(u64 ns) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  u64 total = static_cast<u64>(ts.tv_nsec) + ns % 1000000000ull;
  ts.tv_sec += static_cast<time_t>(ns / 1000000000ull + total / 1000000000ull);
  ts.tv_nsec = static_cast<long>(total % 1000000000ull);
  return ts;
}

BOOL32 SemCreate(SEMHANDLE* phSem, u32 init, u32 max) {
  if (phSem == nullptr) return FALSE;
  TNexSem* sem = new (std::nothrow) TNexSem();
  if (sem == nullptr) return FALSE;
  pthread_condattr_t ca;
  pthread_condattr_init(&ca);
  pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
  int rc1 = pthread_cond_init(&sem->tCond, &ca);
  pthread_condattr_destroy(&ca);
  int rc2 = pthread_mutex_init(&sem->tMutex, nullptr);
  if (rc1 != 0 || rc2 != 0) {
    if (rc1 == 0) pthread_cond_destroy(&sem->tCond);
    if (rc2 == 0) pthread_mutex_destroy(&sem->tMutex);
    delete sem;
    return FALSE;
  }
  sem->dwCount = init;
  sem->dwMaxCount = max;
  sem->dwMagic = NEX_SEM_MAGIC;
  *phSem = sem;
  u32 n = g_dwSemCount.fetch_add(1) + 1;
  RaiseMax(g_dwMaxSemCount, n);
  return TRUE;
}

}  // namespace

void NexClockWaitReadsAdd() { g_qwClockWaitReads.fetch_add(1); }
u64 NexClockWaitReads() { return g_qwClockWaitReads.load(); }

BOOL32 NexSemBCreate(SEMHANDLE* phSem) { return SemCreate(phSem, 1, 1); }

BOOL32 NexSemCCreate(SEMHANDLE* phSem, u32 dwInitCount, u32 dwMaxCount) {
  return SemCreate(phSem, dwInitCount, dwMaxCount);
}

BOOL32 NexSemTake(SEMHANDLE hSem) {
  if (hSem == nullptr) return FALSE;
  if (hSem->dwMagic != NEX_SEM_MAGIC) {
    NexStdoutPrintf("sem take magic error\n");
    return FALSE;
  }
  pthread_mutex_lock(&hSem->tMutex);
  u64 cycles = 0;
  int rc = 0;
  while (hSem->dwCount == 0) {
    rc = pthread_cond_wait(&hSem->tCond, &hSem->tMutex);
    if (hSem->dwCount == 0) cycles++;
    if (rc != 0) break;
  }
  AddCycles(cycles);
  BOOL32 ok = FALSE;
  if (rc == 0 && hSem->dwCount > 0) {
    hSem->dwCount--;
    ok = TRUE;
  }
  pthread_mutex_unlock(&hSem->tMutex);
  return ok;
}

BOOL32 NexSemTakeByTime(SEMHANDLE hSem, u32 dwTimeoutMs) {
  if (hSem == nullptr) return FALSE;
  if (hSem->dwMagic != NEX_SEM_MAGIC) {
    NexStdoutPrintf("sem take by time magic error\n");
    return FALSE;
  }
  const u64 deadline =
      nex::CurrentClock().MonotonicNs() + static_cast<u64>(dwTimeoutMs) * 1000000ull;
  pthread_mutex_lock(&hSem->tMutex);
  u64 cycles = 0;
  BOOL32 timedOut = FALSE;
  while (hSem->dwCount == 0) {
    u64 now = nex::CurrentClock().MonotonicNs();
    NexClockWaitReadsAdd();
    if (now >= deadline) {
      timedOut = TRUE;
      break;
    }
    // On the host clock one wait covers the whole time; a replaced clock is
    // looked at again every 2 ms of real time.
    u64 slice = deadline - now;
    if (!nex::UsingSystemClock() && slice > 2000000ull) slice = 2000000ull;
    timespec ts = MonoDeadline(slice);
    int rc = pthread_cond_timedwait(&hSem->tCond, &hSem->tMutex, &ts);
    if (rc == 0 && hSem->dwCount == 0) cycles++;
    if (rc != 0 && rc != ETIMEDOUT) {
      timedOut = TRUE;
      break;
    }
  }
  AddCycles(cycles);
  BOOL32 ok = FALSE;
  if (!timedOut && hSem->dwCount > 0) {
    hSem->dwCount--;
    ok = TRUE;
  }
  pthread_mutex_unlock(&hSem->tMutex);
  return ok;
}

BOOL32 NexSemGive(SEMHANDLE hSem) {
  if (hSem == nullptr) return FALSE;
  if (hSem->dwMagic != NEX_SEM_MAGIC) {
    NexStdoutPrintf("sem give magic error\n");
    return FALSE;
  }
  BOOL32 ok = FALSE;
  pthread_mutex_lock(&hSem->tMutex);
  if (hSem->dwCount < hSem->dwMaxCount) {
    if (pthread_cond_signal(&hSem->tCond) == 0) {
      hSem->dwCount++;
      ok = TRUE;
    }
  }
  pthread_mutex_unlock(&hSem->tMutex);
  return ok;
}

BOOL32 NexSemDelete(SEMHANDLE hSem) {
  if (hSem == nullptr) return FALSE;
  if (hSem->dwMagic != NEX_SEM_MAGIC) {
    NexStdoutPrintf("sem DELETE magic error\n");
    return FALSE;
  }
  hSem->dwMagic = 0;
  pthread_cond_destroy(&hSem->tCond);
  pthread_mutex_destroy(&hSem->tMutex);
  delete hSem;
  g_dwSemCount.fetch_sub(1);
  return TRUE;
}

void NexSemStatsGet(TNexSemStats* ptStats) {
  if (ptStats == nullptr) return;
  ptStats->dwCount = g_dwSemCount.load();
  ptStats->dwMaxCount = g_dwMaxSemCount.load();
  ptStats->qwTotalCycle = g_qwSemTakeTotalCycle.load();
  ptStats->qwMaxCycle = g_qwSemTakeMaxCycle.load();
}

CNexLock::CNexLock() : m_hSem(nullptr) { NexSemBCreate(&m_hSem); }
CNexLock::~CNexLock() {
  if (m_hSem != nullptr) NexSemDelete(m_hSem);
}
BOOL32 CNexLock::Lock() { return NexSemTake(m_hSem); }
BOOL32 CNexLock::UnLock() { return NexSemGive(m_hSem); }

CAutoLock::CAutoLock(CNexLock* pLock) : m_pLock(pLock), m_hSem(nullptr) {
  if (m_pLock != nullptr) m_pLock->Lock();
}
CAutoLock::CAutoLock(SEMHANDLE hSem) : m_pLock(nullptr), m_hSem(hSem) {
  if (m_hSem != nullptr) NexSemTake(m_hSem);
}
CAutoLock::~CAutoLock() {
  if (m_pLock != nullptr) m_pLock->UnLock();
  if (m_hSem != nullptr) NexSemGive(m_hSem);
}
