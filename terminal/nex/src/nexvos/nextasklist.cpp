// The thread table and the platform task list, beside the tasks that enter them.
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "nex/nexinit.h"
#include "nex/nexvos.h"
#include "nexvos/nexvos_internal.h"

namespace {

// Thread table.
struct TThreadEntry {
  // The pthread id as a number, and the key of the lookups by handle.
  uintptr_t handle;
  char name[NEX_TASK_NAME_LEN];
  u32 pid;
  u32 cpu;
  u32 sysTid;
};
// Guards the array and its count. Rows 0 to g_dwThreadCount - 1 are valid, without gaps and in the
// order they were added.
std::mutex g_threadLock;
TThreadEntry g_atThreads[NEX_THREAD_TABLE_SIZE];
u32 g_dwThreadCount = 0;

// Platform task list.
struct TTaskNode {
  TNexTaskInfo info;
  TTaskNode* next;
};
// Separate from g_threadLock. No function here holds both at once, so there is no lock order to
// keep; a change that nests them would have to set one.
std::mutex g_taskListLock;
TTaskNode* g_ptTaskHead = nullptr;

// From the first step of the shutdown until the next start.
std::atomic<BOOL32> g_bShuttingDown{FALSE};

void CopyName(char* dst, const char* src) { NexStrCopy(dst, src != nullptr ? src : "", NEX_TASK_NAME_LEN); }

}  // namespace

void NexShuttingDownSet(BOOL32 bStopping) { g_bShuttingDown.store(bStopping); }
BOOL32 NexIsShuttingDown() { return g_bShuttingDown.load(); }

// ---- Thread table ----------------------------------------------------------------

void NexThreadTableReset() {
  std::lock_guard<std::mutex> guard(g_threadLock);
  // Only the count is cleared. The old rows are out of reach and are overwritten as threads are
  // added.
  g_dwThreadCount = 0;
}

u32 NexThreadTableCopy(TNexThreadRow* ptRows, u32 dwMax) {
  std::lock_guard<std::mutex> guard(g_threadLock);
  u32 n = 0;
  // Stops at the smaller of the two limits: ten threads and room for four give four rows. The copy
  // lets the caller print without holding the lock.
  for (; n < g_dwThreadCount && n < dwMax; n++) {
    const TThreadEntry& e = g_atThreads[n];
    ptRows[n].handle = e.handle;
    memcpy(ptRows[n].achName, e.name, sizeof(ptRows[n].achName));
    ptRows[n].dwPid = e.pid;
    ptRows[n].dwCpu = e.cpu;
    ptRows[n].dwSysTid = e.sysTid;
  }
  return n;
}

BOOL32 NexTaskIsListed(uintptr_t hTask) {
  std::lock_guard<std::mutex> guard(g_taskListLock);
  for (TTaskNode* n = g_ptTaskHead; n != nullptr; n = n->next)
    if (n->info.taskHandle == hTask) return TRUE;
  return FALSE;
}

void NexThreadTableAdd(uintptr_t handle, u32 pid, const char* name) {
  std::lock_guard<std::mutex> guard(g_threadLock);
  for (u32 i = 0; i < g_dwThreadCount; i++) {
    // The system reuses a pthread id once its thread is gone, so a known handle has its row
    // renewed instead of getting a second one. Its cpu and sysTid stay as they were.
    if (g_atThreads[i].handle == handle) {
      CopyName(g_atThreads[i].name, name);
      g_atThreads[i].pid = pid;
      return;
    }
  }
  // With a full table the thread runs on unlisted, and lookups by its handle or name find nothing.
  if (g_dwThreadCount >= NEX_THREAD_TABLE_SIZE) return;
  TThreadEntry& e = g_atThreads[g_dwThreadCount++];
  e.handle = handle;
  CopyName(e.name, name);
  e.pid = pid;
  e.cpu = 0;
  e.sysTid = 0;
}

BOOL32 NexThreadTableRemove(uintptr_t handle) {
  std::lock_guard<std::mutex> guard(g_threadLock);
  for (u32 i = 0; i < g_dwThreadCount; i++) {
    if (g_atThreads[i].handle == handle) {
      // Closes the gap and keeps the order: removing B from A B C D leaves A C D.
      for (u32 j = i + 1; j < g_dwThreadCount; j++) g_atThreads[j - 1] = g_atThreads[j];
      g_dwThreadCount--;
      return TRUE;
    }
  }
  return FALSE;
}

u32 NexThreadTablePid(uintptr_t handle) {
  std::lock_guard<std::mutex> guard(g_threadLock);
  for (u32 i = 0; i < g_dwThreadCount; i++)
    if (g_atThreads[i].handle == handle) return g_atThreads[i].pid;
  // Marks an unknown handle.
  return 0xFFFFFFFFu;
}

// Only records the number for display; the thread is not moved to that processor.
BOOL32 NexThreadTableSetCpu(uintptr_t handle, u32 cpu) {
  std::lock_guard<std::mutex> guard(g_threadLock);
  for (u32 i = 0; i < g_dwThreadCount; i++) {
    if (g_atThreads[i].handle == handle) {
      g_atThreads[i].cpu = cpu;
      return TRUE;
    }
  }
  return FALSE;
}

u32 NexThreadTableCount() {
  std::lock_guard<std::mutex> guard(g_threadLock);
  return g_dwThreadCount;
}

void NexSetTaskPriorityByName(const char* name, u8 priority, int policy) {
  if (name == nullptr) {
    NexVosPrint(1, 0, "NEX: NexSetTaskPriorityByName error param:%x %u %d", 0u, priority, policy);
    return;
  }
  uintptr_t handle = 0;
  {
    // The lock covers the search alone, and the first row with the name wins. It is released
    // before NexTaskIsListed takes the other lock.
    std::lock_guard<std::mutex> guard(g_threadLock);
    for (u32 i = 0; i < g_dwThreadCount; i++) {
      if (strcmp(g_atThreads[i].name, name) == 0) {
        handle = g_atThreads[i].handle;
        break;
      }
    }
  }
  // A row in the thread table is not enough: the handle must also be in the platform task list
  // before its priority is touched.
  if (handle != 0 && NexTaskIsListed(handle)) NexTaskSetPriority(handle, priority, policy);
}

void NexSetTaskNiceByName(const char* name, int nice) {
  if (name == nullptr) return;
  u32 pid = 0;
  // Needed beside pid, because 0 is a meaningful process number for setpriority (the caller
  // itself) and cannot stand for "not found".
  bool found = false;
  {
    std::lock_guard<std::mutex> guard(g_threadLock);
    for (u32 i = 0; i < g_dwThreadCount; i++) {
      if (strcmp(g_atThreads[i].name, name) == 0) {
        pid = g_atThreads[i].pid;
        found = true;
        break;
      }
    }
  }
  if (found) NexSetProcessNice(pid, nice);
}

void NexResetTaskPriorities() {
  // Held for the whole walk, so that NexTaskListDel cannot free a node the loop stands on.
  std::lock_guard<std::mutex> guard(g_taskListLock);
  for (TTaskNode* n = g_ptTaskHead; n != nullptr; n = n->next) {
    u8 prio = 45;
    if (strcmp(n->info.achName, "NexLogTask") == 0) prio = 200;
    if (strcmp(n->info.achName, "TimerTask") == 0) prio = 40;
    NexTaskSetPriority(n->info.taskHandle, prio, 0);
  }
}

// ---- Platform task list ------------------------------------------------------------

BOOL32 NexTaskListAdd(uintptr_t taskHandle, uintptr_t taskId, const char* name) {
  // A name too long for the field is refused, not cut; the comparison leaves room for the
  // terminating zero.
  if (name == nullptr || strlen(name) >= NEX_TASK_NAME_LEN) return FALSE;
  auto* node = new (std::nothrow) TTaskNode();
  if (node == nullptr) return FALSE;
  node->info.taskHandle = taskHandle;
  node->info.taskId = taskId;
  CopyName(node->info.achName, name);
  std::lock_guard<std::mutex> guard(g_taskListLock);
  // New tasks go to the front, so NexTaskListFirst returns the newest and NexTaskListNext moves
  // towards older ones.
  node->next = g_ptTaskHead;
  g_ptTaskHead = node;
  return TRUE;
}

BOOL32 NexTaskListDel(uintptr_t taskHandle) {
  std::lock_guard<std::mutex> guard(g_taskListLock);
  // Points at the link that leads to a node rather than at the node, so the head and the later
  // nodes are unlinked the same way.
  TTaskNode** pp = &g_ptTaskHead;
  while (*pp != nullptr) {
    if ((*pp)->info.taskHandle == taskHandle) {
      TTaskNode* n = *pp;
      *pp = n->next;
      delete n;
      return TRUE;
    }
    pp = &(*pp)->next;
  }
  return FALSE;
}

BOOL32 NexTaskListFirst(TNexTaskInfo* out) {
  std::lock_guard<std::mutex> guard(g_taskListLock);
  if (g_ptTaskHead == nullptr || out == nullptr) return FALSE;
  *out = g_ptTaskHead->info;
  return TRUE;
}

// Finds its place again by handle on each call, so a caller can walk the list without holding the
// lock or a node pointer. If the task it stands on was removed meanwhile, the walk ends with
// FALSE, just as at the end of the list.
BOOL32 NexTaskListNext(uintptr_t taskHandle, TNexTaskInfo* out) {
  std::lock_guard<std::mutex> guard(g_taskListLock);
  for (TTaskNode* n = g_ptTaskHead; n != nullptr; n = n->next) {
    if (n->info.taskHandle == taskHandle) {
      if (n->next == nullptr || out == nullptr) return FALSE;
      *out = n->next->info;
      return TRUE;
    }
  }
  return FALSE;
}

u32 NexTaskListCount() {
  std::lock_guard<std::mutex> guard(g_taskListLock);
  u32 n = 0;
  for (TTaskNode* p = g_ptTaskHead; p != nullptr; p = p->next) n++;
  return n;
}
