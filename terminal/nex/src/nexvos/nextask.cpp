// Tasks over POSIX threads.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro, Clang through __has_feature. The Clang test
// sits in a nested #if because a compiler without __has_feature could not parse it as part of one
// condition.
#define NEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NEX_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef NEX_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

#include "nex/nexclock.h"
#include "nex/nexvos.h"
#include "nexvos/nexvos_internal.h"

namespace {

// Completion of a joinable task; shared by the task and its joiner so that a
// task cancelled and forgotten never writes freed memory.
struct TJoinState {
  std::mutex mu;
  std::condition_variable cv;
  // Guarded by mu, and goes from false to true once. A joiner tests it under mu before it waits,
  // so a task that ended earlier is seen even though its notification is long past.
  bool bDone = false;
};

// Carries the arguments of NexTaskCreate to the new thread. The creator owns it until
// pthread_create succeeds; from then on the thread owns and deletes it. For a detached task join
// stays null.
struct TTaskStart {
  TNexTaskEntry pfEntry;
  void* pParam;
  char achName[NEX_TASK_NAME_MAX + 1];
  std::shared_ptr<TJoinState> join;
};

// Guards the join table. A joinable task has an entry until it is joined or cancelled, and whoever
// erases the entry takes on the single pthread_join or pthread_detach the thread may have.
std::mutex g_joinMu;
std::map<TASKHANDLE, std::shared_ptr<TJoinState>>& JoinTable() {
  // Allocated once and not deleted, so tasks that still run while the process destroys its static
  // objects can go on using the table.
  static auto* table = new std::map<TASKHANDLE, std::shared_ptr<TJoinState>>();
  return *table;
}

// Marks the task ended on every way out, pthread_exit and cancellation included
// (both unwind the stack).
struct TDoneMarker {
  // The marker's own reference keeps the state alive after the table and the joiner have dropped
  // theirs. Null means that nobody can wait for the task.
  std::shared_ptr<TJoinState> join;
  ~TDoneMarker() {
    if (!join) return;
    std::lock_guard<std::mutex> g(join->mu);
    join->bDone = true;
    join->cv.notify_all();
  }
};

#ifdef NEX_ADDRESS_SANITIZER
// A cancellation unwinds past frames without their epilogues, so their
// redzones stay marked; the address sanitizer's runtime (GCC 12) then checks
// its own sigaltstack call in the next cleanup against them and reports an
// overflow. The frames below this one are dead: clear their marks.
void ForgetDeadFrames() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attr, &low, &size) == 0) {
    char* from = static_cast<char*>(low);
    char* to = static_cast<char*>(__builtin_frame_address(0));
    // The stack grows downwards, so the dead frames lie between the low end of the stack and this
    // frame. If the frame address is not inside the reported stack, no marks are touched.
    if (to > from && to <= from + size) __asan_unpoison_memory_region(from, static_cast<size_t>(to - from));
  }
  pthread_attr_destroy(&attr);
}
#endif

void RunEntry(TNexTaskEntry entry, void* param) {
#ifdef NEX_ADDRESS_SANITIZER
  try {
    entry(param);
  } catch (...) {  // the cancellation's unwind (abi::__forced_unwind), rethrown
    ForgetDeadFrames();
    // The C library aborts the process when a cancellation's unwind is caught and not passed on.
    // Rethrowing also lets the unwind reach the TDoneMarker in TaskStartRoutine, which wakes the
    // joiner.
    throw;
  }
#else
  entry(param);
#endif
}

void* TaskStartRoutine(void* arg) {
  TTaskStart* start = static_cast<TTaskStart*>(arg);
  // Built before anything else, so it is destroyed after the later locals and covers each exit
  // below.
  TDoneMarker marker{start->join};
  // top -H, perf and gdb show the task's name (the system keeps 15 bytes).
  NexThreadNameSet(start->achName);
  // The table is keyed by the same value NexTaskCreate returns as the handle. The thread enters
  // itself, so the creator may already have its handle while the table does not list the task yet.
  NexThreadTableAdd(static_cast<uintptr_t>(pthread_self()), static_cast<u32>(getpid()),
                    start->achName);
  TNexTaskEntry entry = start->pfEntry;
  void* param = start->pParam;
  // Freed before the entry runs, because an entry that leaves through NexTaskExit or a
  // cancellation does not come back here. That is why the entry and its parameter are copied out
  // first.
  delete start;
  RunEntry(entry, param);
  return nullptr;
}

}  // namespace

void NexThreadNameSet(const char* szName) {
  if (szName == nullptr || szName[0] == '\0') return;
  // Fifteen characters and the zero. pthread_setname_np refuses a longer name and leaves the old
  // one in place, so a long name is cut instead.
  char achName[16];
  strncpy(achName, szName, sizeof(achName) - 1);
  achName[sizeof(achName) - 1] = '\0';
  pthread_setname_np(pthread_self(), achName);
}

// A smaller number is more urgent here, while SCHED_RR ranks larger numbers higher, hence the
// subtraction: a real-time priority of 40 becomes 60. SCHED_OTHER accepts no priority but 0.
TNexSchedMap NexTaskSchedMap(u8 byPriority) {
  TNexSchedMap map{};
  if (byPriority < NEX_TASK_PRI_REALTIME) {
    map.bExplicit = TRUE;
    map.nPolicy = SCHED_RR;
    map.nSysPriority = 100 - byPriority;
  } else {
    map.bExplicit = FALSE;
    map.nPolicy = SCHED_OTHER;
    map.nSysPriority = 0;
  }
  return map;
}

TASKHANDLE NexTaskCreate(TNexTaskEntry pfEntry, const char* szName, u8 byPriority, u32 dwStackSize,
                         void* pParam, u32 dwFlags, TASKHANDLE* pTaskId) {
  if (pfEntry == nullptr) return 0;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return 0;
  TNexSchedMap map = NexTaskSchedMap(byPriority);
  if (map.bExplicit) {
    sched_param sp{};
    sp.sched_priority = map.nSysPriority;
    // Without this the thread would inherit its creator's scheduling, and the policy and priority
    // set below would be ignored.
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, map.nPolicy);
    pthread_attr_setschedparam(&attr, &sp);
  }
  if (dwStackSize != 0) {
    // pthread_attr_setstacksize refuses sizes under the minimum, so small requests are raised to
    // it. A size of 0 skips the call and keeps the system's default.
    size_t stack = dwStackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : dwStackSize;
    pthread_attr_setstacksize(&attr, stack);
  }
  const bool joinable = (dwFlags & NEX_TASK_JOINABLE) != 0;
  pthread_attr_setdetachstate(&attr, joinable ? PTHREAD_CREATE_JOINABLE : PTHREAD_CREATE_DETACHED);

  // The parentheses zero the structure, so a null szName leaves an empty name.
  TTaskStart* start = new (std::nothrow) TTaskStart();
  if (start == nullptr) {
    pthread_attr_destroy(&attr);
    return 0;
  }
  start->pfEntry = pfEntry;
  start->pParam = pParam;
  if (szName != nullptr) {
    strncpy(start->achName, szName, NEX_TASK_NAME_MAX);
  }
  start->achName[NEX_TASK_NAME_MAX] = '\0';
  if (joinable) start->join = std::make_shared<TJoinState>();
  // Taken before the thread exists: once it runs it may delete start at any moment, so start->join
  // cannot be read afterwards.
  std::shared_ptr<TJoinState> join = start->join;

  pthread_t th;
  // The table entry must exist before the task can end, so hold the table lock.
  std::unique_lock<std::mutex> g(g_joinMu, std::defer_lock);
  if (joinable) g.lock();
  int rc = pthread_create(&th, &attr, TaskStartRoutine, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // No thread was made, so start still belongs to this function.
    delete start;
    return 0;
  }
  TASKHANDLE handle = static_cast<TASKHANDLE>(th);
  // A joinable thread's id is not reused before it is joined or detached, so this cannot overwrite
  // the entry of another waiting task.
  if (joinable) JoinTable()[handle] = join;
  if (pTaskId != nullptr) *pTaskId = handle;
  return handle;
}

void NexTaskExit() { pthread_exit(nullptr); }

// TRUE means that the request was accepted, not that the task has ended: by default a thread acts
// on it at its next cancellation point. A NexTaskJoin already waiting for the task later finds the
// entry gone and returns FALSE.
BOOL32 NexTaskTerminate(TASKHANDLE hTask) {
  if (hTask == 0) return FALSE;
  if (pthread_cancel(static_cast<pthread_t>(hTask)) != 0) return FALSE;
  // A cancelled joinable task is detached: nobody is left to join it.
  std::lock_guard<std::mutex> g(g_joinMu);
  auto it = JoinTable().find(hTask);
  if (it != JoinTable().end()) {
    pthread_detach(static_cast<pthread_t>(hTask));
    JoinTable().erase(it);
  }
  return TRUE;
}

// Waits on the shared state first and calls pthread_join last, since pthread_join itself has no
// time limit. On a time-out the entry stays, so the join can be tried again.
BOOL32 NexTaskJoin(TASKHANDLE hTask, u32 dwTimeoutMs) {
  if (hTask == 0 || pthread_equal(static_cast<pthread_t>(hTask), pthread_self())) return FALSE;
  std::shared_ptr<TJoinState> join;
  {
    std::lock_guard<std::mutex> g(g_joinMu);
    auto it = JoinTable().find(hTask);
    if (it == JoinTable().end()) return FALSE;
    // A copy, so the state survives if NexTaskTerminate erases the entry during the wait.
    join = it->second;
  }
  // Widened before multiplying: in 32 bits, anything above 4294 ms would overflow.
  const uint64_t deadline = nex::CurrentClock().MonotonicNs() + static_cast<uint64_t>(dwTimeoutMs) * 1000000ull;
  {
    std::unique_lock<std::mutex> lk(join->mu);
    // The flag is tested before the clock, so a time-out of 0 still succeeds for a task that has
    // ended.
    while (!join->bDone) {
      uint64_t now = nex::CurrentClock().MonotonicNs();
      NexClockWaitReadsAdd();
      if (now >= deadline) return FALSE;
      // Short real waits; the deadline is the replaceable clock's.
      uint64_t slice = deadline - now;
      // Moving a replaced clock does not wake the condition variable, so the clock is read again
      // after at most 5 ms. With 12 ms left and a clock in step with real time, the waits are
      // about 5, 5 and 2 ms.
      if (slice > 5000000ull) slice = 5000000ull;
      join->cv.wait_for(lk, std::chrono::nanoseconds(slice));
    }
  }
  {
    std::lock_guard<std::mutex> g(g_joinMu);
    auto it = JoinTable().find(hTask);
    if (it == JoinTable().end()) return FALSE;  // joined or cancelled meanwhile
    // Erasing under the lock picks one winner among several joiners, and only that one goes on to
    // pthread_join.
    JoinTable().erase(it);
  }
  pthread_join(static_cast<pthread_t>(hTask), nullptr);
  return TRUE;
}

BOOL32 NexTaskSetPriority(TASKHANDLE hTask, u8 byPriority, int nPolicy) {
  if (hTask == 0) return FALSE;
  sched_param sp{};
  sp.sched_priority = (nPolicy == SCHED_OTHER) ? 0 : 100 - byPriority;
  pthread_setschedparam(static_cast<pthread_t>(hTask), nPolicy, &sp);
  return TRUE;
}

BOOL32 NexTaskGetPriority(TASKHANDLE hTask, u8* pbyPriority, int* pnPolicy) {
  if (pbyPriority == nullptr) return FALSE;
  int policy = 0;
  sched_param sp{};
  if (pthread_getschedparam(static_cast<pthread_t>(hTask), &policy, &sp) != 0) return FALSE;
  *pbyPriority = static_cast<u8>(~static_cast<u8>(sp.sched_priority));
  if (pnPolicy != nullptr) *pnPolicy = policy;
  return TRUE;
}

// No affinity is set for any argument; the processor number only selects the message.
BOOL32 NexTaskSetAffinity(TASKHANDLE hTask, u32 dwCpuId) {
  (void)hTask;
  if (dwCpuId >= 33) {
    NexVosPrint(1, 0, "nex:NexTaskSetAffinity set dwCpuId is too big! dwCpuId=%d\n",
              static_cast<int>(dwCpuId));
  } else {
    NexVosPrint(1, 0, "nex:NexTaskSetAffinity can't be supported in the cpu type\n");
  }
  return FALSE;
}

BOOL32 NexSetProcessNice(u32 dwPid, int nNice) {
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(dwPid), nNice) != 0) {
    NexVosPrint(1, 0, "Nex : Set Process Nice %d \r\n", errno);
    return FALSE;
  }
  return TRUE;
}

TASKHANDLE NexTaskSelf() { return static_cast<TASKHANDLE>(pthread_self()); }
TASKHANDLE NexTaskSelfId() { return static_cast<TASKHANDLE>(pthread_self()); }
BOOL32 NexTaskIsAlive(TASKHANDLE) { return TRUE; }

u64 NexTaskCpuNs(TASKHANDLE hTask) {
  clockid_t id;
  timespec ts{};
  // Zero also stands for a failure, such as a null handle, so callers cannot tell it from a task
  // that has used no time.
  if (hTask == 0 || pthread_getcpuclockid(static_cast<pthread_t>(hTask), &id) != 0 ||
      clock_gettime(id, &ts) != 0) {
    return 0;
  }
  return static_cast<u64>(ts.tv_sec) * 1000000000ull + static_cast<u64>(ts.tv_nsec);
}

void NexTaskLockRegionBegin() {}
void NexTaskLockRegionEnd() {}
