#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/nexcore.h"
#include "nexvos/nexmempool.h"
#include "nex/nexdiag.h"
#include "nex/nexinit.h"
#include "nex/nexlog.h"
#include "nex/nexmem.h"
#include "nex/nexnode.h"
#include "nex/nexshow.h"
#include "nex/nextelnet.h"
#include "nex/nextimer.h"
#include "nex/nexvos.h"

namespace {

constexpr u16 kMaxQueueLen = 30000;
std::atomic<u16> g_wMaxQueueLen{kMaxQueueLen};
std::atomic<u32> g_dwMaxDispatch{NEX_DISPATCH_NUM_DEFAULT};
char g_achModuleName[NEX_MAX_MODULE_NAME + 1] = "nex";
std::mutex g_moduleLock;

// Thread table.
struct TThreadEntry {
  uintptr_t handle;
  char name[NEX_TASK_NAME_LEN];
  u32 pid;
  u32 cpu;
  u32 sysTid;
};
std::mutex g_threadLock;
TThreadEntry g_atThreads[NEX_THREAD_TABLE_SIZE];
u32 g_dwThreadCount = 0;

// Platform task list.
struct TTaskNode {
  TNexTaskInfo info;
  TTaskNode* next;
};
std::mutex g_taskListLock;
TTaskNode* g_ptTaskHead = nullptr;

// Tasks of the core that are joined at shutdown (apps and the timer task).
std::mutex g_joinLock;
std::vector<uintptr_t>& JoinList() {
  static auto* list = new std::vector<uintptr_t>();
  return *list;
}

void CopyName(char* dst, const char* src) { NexStrCopy(dst, src != nullptr ? src : "", NEX_TASK_NAME_LEN); }

// Waits until each task has ended, within one budget of polling passes
// (1000 ms of real time in all). Returns the handles that did not end.
std::vector<uintptr_t> JoinAll(std::vector<uintptr_t> handles, u32 budgetMs) {
  u32 spent = 0;
  for (;;) {
    std::vector<uintptr_t> left;
    for (uintptr_t h : handles)
      if (!NexTaskJoin(h, 0)) left.push_back(h);
    handles.swap(left);
    if (handles.empty() || spent >= budgetMs) return handles;
    NexCoreDelay(5);
    spent += 5;
  }
}

void Shutdown(bool started) {
  TNexCoreState& core = NexCore();
  core.shuttingDown = TRUE;
  uintptr_t self = NexCoreTaskSelf();
  // Apps end on NEX_QUIT; a quit that did not fit is posted again while waiting.
  std::vector<u16> pending;
  for (u32 id = 1; id <= NEX_MAX_APP; id++) {
    if (!NexAppExists(static_cast<u16>(id))) continue;
    if (NexPostMsg(MAKEIID(id, 0), NEX_QUIT, nullptr, 0, 0, MAKEIID(0, NEX_INS_ALIAS), 0, FALSE,
                   NEX_MSGTYPE_POST) != 0)
      pending.push_back(static_cast<u16>(id));
  }
  NexTimerSysQuit();
  std::vector<uintptr_t> handles;
  {
    std::lock_guard<std::mutex> guard(g_joinLock);
    handles.swap(JoinList());
  }
  if (NexTimerTaskHandle() != 0) handles.push_back(NexTimerTaskHandle());
  // A quit from inside a task of the core never waits for, or cancels, itself.
  handles.erase(std::remove(handles.begin(), handles.end(), self), handles.end());
  u32 spent = 0;
  while (!pending.empty() && spent < 500) {
    NexCoreDelay(5);
    spent += 5;
    std::vector<u16> again;
    for (u16 id : pending)
      if (NexAppExists(id) && NexPostMsg(MAKEIID(id, 0), NEX_QUIT, nullptr, 0, 0,
                                         MAKEIID(0, NEX_INS_ALIAS), 0, FALSE, NEX_MSGTYPE_POST) != 0)
        again.push_back(id);
    pending.swap(again);
  }
  std::vector<uintptr_t> stuck = JoinAll(handles, spent < 1000 ? 1000 - spent : 0);
  NexDispatchSysQuit();
  NexPostDaemonStop();
  NexTelnetShutdown();
  if (started) NexTelnetStopHook();
  NexLogSysStop();
  // Last resort: cancel what did not end by itself.
  for (uintptr_t h : stuck) {
    NexTaskListDel(h);
    NexTaskTerminate(h);
  }
  for (;;) {
    TNexTaskInfo info{};
    bool found = false;
    {
      std::lock_guard<std::mutex> guard(g_taskListLock);
      for (TTaskNode* n = g_ptTaskHead; n != nullptr; n = n->next) {
        if (n->info.taskHandle != self) {
          info = n->info;
          found = true;
          break;
        }
      }
    }
    if (!found) break;
    NexTaskListDel(info.taskHandle);
    printf("Nex: task %s did not end, cancelled\n", info.achName);
    NexTaskTerminate(info.taskHandle);
  }
  NexTaskListDel(self);
  // Apps whose task was cancelled leave the pool, so a new start can create
  // them; the blocks still queued to them are freed.
  if (!stuck.empty()) NexCoreDelay(20);
  CApp* callerApp = NexCoreCurrentApp();
  for (u32 id = 1; id <= NEX_MAX_APP; id++) {
    CApp* app = nullptr;
    {
      std::lock_guard<std::mutex> guard(core.poolLock);
      app = core.apps[id];
      // The caller's own app ends on its NEX_QUIT once the caller returns.
      if (app == callerApp) continue;
      core.apps[id] = nullptr;
    }
    if (app == nullptr) continue;
    CMessage* left = nullptr;
    while (NexCoreMailboxTryRecv(app->m_nBakQueRcvHandle, &left)) NexMsgFree(left);
    while (NexCoreMailboxTryRecv(app->m_nQueRcvHandle, &left)) NexMsgFree(left);
  }
  NexTimerFreeAll();
  NexSockCleanup();
  NexTickLockDelete();
  NexCpuInfoLockDelete();
  NexEventDescFreeAll();
  NexMemReleaseAll();
}

s32 ShowTimerZoneCmd(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                     uintptr_t, uintptr_t, uintptr_t) {
  NexTimerZoneCheck();
  return 0;
}

}  // namespace

void NexCoreJoinAdd(uintptr_t task) {
  std::lock_guard<std::mutex> guard(g_joinLock);
  std::vector<uintptr_t>& list = JoinList();
  // Tasks that have ended meanwhile are joined now, so the list stays short.
  list.erase(std::remove_if(list.begin(), list.end(), [](uintptr_t h) { return NexTaskJoin(h, 0) != 0; }),
             list.end());
  list.push_back(task);
}

u16 NexMaxQueueLenGet() { return g_wMaxQueueLen; }
u32 NexCoreMaxDispatchGet() { return g_dwMaxDispatch; }

BOOL32 NexIsShuttingDown() { return NexCore().shuttingDown.load(); }

BOOL32 IsNexInitd() { return NexCore().started.load(); }

const char* NexModuleName() { return g_achModuleName; }

BOOL32 NexInitParamSetDefault(TNexInitParam* param) {
  if (param == nullptr) return FALSE;
  param->dwConsoleHook = 0;
  param->dwConsoleOff = 1;
  param->wConsolePort = 0;
  param->pchModuleName = nullptr;
  param->dwMaxNodes = NEX_NODE_NUM_DEFAULT;
  param->dwMaxDispatch = NEX_DISPATCH_NUM_DEFAULT;
  return TRUE;
}

BOOL32 NexInit(u32 consoleHook, u16 consolePort, const char* moduleName, u32 maxNodes,
               u32 maxDispatch) {
  TNexInitParam p{};
  p.dwConsoleHook = consoleHook;
  p.dwConsoleOff = 0;
  p.wConsolePort = consolePort;
  p.pchModuleName = moduleName;
  p.dwMaxNodes = maxNodes;
  p.dwMaxDispatch = maxDispatch;
  return NexInitEx(&p);
}

BOOL32 NexInitEx(const TNexInitParam* param) {
  if (param == nullptr) {
    printf("[NexInitEx] init with invalid pointer");
    return FALSE;
  }
  TNexCoreState& core = NexCore();
  std::lock_guard<std::mutex> guard(core.startLock);
  if (core.started) {
    NexCoreLevelLog(1, "Nex: Nex had been initiated before.\n");
    return TRUE;
  }
  g_wMaxQueueLen = NexGetKernelBits() == 64 ? kMaxQueueLen / 2 : kMaxQueueLen;
  if (!NexNodePoolCreate(param->dwMaxNodes, param->dwMaxDispatch)) {
    NexCoreLevelLog(1, "node mem alloc fail, node num[%d]\n", param->dwMaxNodes);
    printf("node mem alloc fail, node num[%d]\n", param->dwMaxNodes);
    return FALSE;
  }
  g_dwMaxDispatch = param->dwMaxDispatch;
  {
    const char* name = param->pchModuleName != nullptr ? param->pchModuleName : "nex";
    if (strlen(name) > NEX_MAX_MODULE_NAME) {
      NexCoreLevelLog(1, "Nex: nex module name too long . The Max length is %d\n", NEX_MAX_MODULE_NAME);
      return FALSE;
    }
    std::lock_guard<std::mutex> m(g_moduleLock);
    snprintf(g_achModuleName, sizeof(g_achModuleName), "%s", name);
  }
  core.shuttingDown = FALSE;
  {
    std::lock_guard<std::mutex> t(g_threadLock);
    g_dwThreadCount = 0;
  }
  NexUserCmdLockCreate();
  NexCpuInfoLockCreate();
  NexTickLockCreate();
  bool ok = true;
  if (!CNexLog::LogInit()) {
    NexCoreLevelLog(1, "Nex: log system init failed.\n");
    ok = false;
  } else if (!NexDispatchSysInit()) {
    NexCoreLevelLog(1, "Nex: DispatchSysInit failed.\n");
    ok = false;
  } else if (!NexSockInit()) {
    NexCoreLevelLog(1, "Nex: socket init failed\n");
    ok = false;
  } else if (!NexWakeupPairCreate()) {
    NexCoreLevelLog(1, "Nex: initial fail\n");
    ok = false;
  } else if (!NexTimerSysInit()) {
    NexCoreLevelLog(1, "Nex: create Timer task fail\n");
    printf("\ntimer system init fail");
    ok = false;
  }
  if (ok) {
    NexRegInnerCommand("showtimerzone", &ShowTimerZoneCmd, "showtimerzone");
    if (!NexTelnetInit()) {
      ok = false;
    } else {
      TNexNetAddr addr{};
      addr.tV4.sin_family = AF_INET;
      addr.tV4.sin_port = htons(param->wConsolePort);
      addr.tV4.sin_addr.s_addr = htonl(INADDR_ANY);
      NexTelSvrSetAddr(&addr);
      if (param->dwConsoleOff == 1)
        NexTelSvrStop();
      else
        NexTelSvrStart();
      if (param->dwConsoleHook != 0) NexTelnetStartHook();
    }
  }
  if (ok && !NexPostDaemonStart()) {
    NexCoreLevelLog(1, "Nex: create  PostDaemon task fail\n");
    NexCoreLevelLog(1, "Nex: initial fail\n");
    printf("\nNex: create  PostDaemon task fail");
    ok = false;
  }
  if (ok && !NexNodeManStart()) {
    NexCoreLevelLog(1, "Nex: node pool initialize fail\n");
    NexCoreLevelLog(1, "Nex: initial fail\n");
    printf("\nNex: node pool initialize fail");
    ok = false;
  }
  if (!ok) {
    Shutdown(false);
    core.shuttingDown = FALSE;
    return FALSE;
  }
  NexEventDescInitTable();
  NexCoreLevelLog(1, "Nex: initial success!\n");
  core.started = TRUE;
  NexCoreFileSet(1);
  NexRegInnerCommands();
  NexThreadTableAdd(NexCoreTaskSelf(), static_cast<u32>(getpid()), "main");
  if (NexClkRateGet() != 100) abort();
  return TRUE;
}

void NexQuit() {
  TNexCoreState& core = NexCore();
  std::lock_guard<std::mutex> guard(core.startLock);
  if (!core.started) return;
  printf("Nex:  User quit Nex, please wait...");
  fflush(stdout);
  Shutdown(true);
  printf("Nex: Nex quit success!\n");
  fflush(stdout);
  core.started = FALSE;
  core.shuttingDown = FALSE;
}

// ---- Kernel word size ----------------------------------------------------------

namespace {

void Trim(char* s) {
  size_t n = strlen(s);
  while (n > 0 && isspace(static_cast<unsigned char>(s[n - 1]))) s[--n] = '\0';
  size_t i = 0;
  while (s[i] != '\0' && isspace(static_cast<unsigned char>(s[i]))) i++;
  if (i > 0) memmove(s, s + i, n - i + 1);
}

}  // namespace

u32 NexKernelBitsFromFile(const char* path) {
  if (path == nullptr) return 32;
  FILE* f = fopen(path, "r");
  if (f == nullptr) return 32;
  char line[1024];
  char value[8] = "";
  while (fgets(line, sizeof(line), f) != nullptr) {
    char* cut = strstr(line, "\r\n");
    if (cut == nullptr) cut = strchr(line, '\n');
    if (cut != nullptr) *cut = '\0';
    Trim(line);
    if (line[0] == '\0' || line[0] == '#') continue;
    char* eq = strchr(line, '=');
    if (eq == nullptr) continue;
    *eq = '\0';
    char key[1024];
    snprintf(key, sizeof(key), "%s", line);
    Trim(key);
    if (strcasecmp(key, "CONFIG_64BIT") != 0) continue;
    char val[1024];
    snprintf(val, sizeof(val), "%s", eq + 1);
    Trim(val);
    memcpy(value, val, std::min(strlen(val), sizeof(value) - 1));
    value[std::min(strlen(val), sizeof(value) - 1)] = '\0';
    break;
  }
  fclose(f);
  return strcasecmp(value, "y") == 0 ? 64 : 32;
}

u32 NexGetKernelBits() {
  utsname u{};
  if (uname(&u) != 0) return 32;
  char path[512];
  snprintf(path, sizeof(path), "/boot/config-%s", u.release);
  return NexKernelBitsFromFile(path);
}

// ---- Thread table ----------------------------------------------------------------

void NexThreadTableAdd(uintptr_t handle, u32 pid, const char* name) {
  std::lock_guard<std::mutex> guard(g_threadLock);
  for (u32 i = 0; i < g_dwThreadCount; i++) {
    if (g_atThreads[i].handle == handle) {
      CopyName(g_atThreads[i].name, name);
      g_atThreads[i].pid = pid;
      return;
    }
  }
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
  return 0xFFFFFFFFu;
}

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

namespace {

bool TaskIsListed(uintptr_t handle) {
  std::lock_guard<std::mutex> guard(g_taskListLock);
  for (TTaskNode* n = g_ptTaskHead; n != nullptr; n = n->next)
    if (n->info.taskHandle == handle) return true;
  return false;
}

}  // namespace

void NexTaskShow() {
  TThreadEntry copy[NEX_THREAD_TABLE_SIZE];
  u32 count;
  {
    std::lock_guard<std::mutex> guard(g_threadLock);
    count = g_dwThreadCount;
    memcpy(copy, g_atThreads, sizeof(TThreadEntry) * count);
  }
  uintptr_t self = NexCoreTaskSelf();
  for (u32 i = 0; i < count; i++) {
    int policy = 0;
    int prio = 0;
    // Only threads known to be alive are asked: a handle of an ended thread is not valid.
    if (copy[i].handle == self || TaskIsListed(copy[i].handle)) {
      u8 p = 0;
      if (NexTaskGetPriority(copy[i].handle, &p, &policy)) prio = 255 - p;
    }
    const char* pol = policy == 1 ? "Fifo" : policy == 2 ? "RealTime" : "Other";
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, copy[i].pid);
    NexShowPrint(
        "TaskId : %lu  | PID : %d | cpu : %u | sysTid : %d | Sch Policy %s | Priority %d | Nice %d | "
        "TaskName : %s\n",
        static_cast<unsigned long>(copy[i].handle), copy[i].pid, copy[i].cpu, copy[i].sysTid, pol, prio,
        nice, copy[i].name);
  }
}

void NexSetTaskPriorityByName(const char* name, u8 priority, int policy) {
  if (name == nullptr) {
    NexCorePrint(1, 0, "NEX: NexSetTaskPriorityByName error param:%x %u %d", 0u, priority, policy);
    return;
  }
  uintptr_t handle = 0;
  {
    std::lock_guard<std::mutex> guard(g_threadLock);
    for (u32 i = 0; i < g_dwThreadCount; i++) {
      if (strcmp(g_atThreads[i].name, name) == 0) {
        handle = g_atThreads[i].handle;
        break;
      }
    }
  }
  if (handle != 0 && TaskIsListed(handle)) NexTaskSetPriority(handle, priority, policy);
}

void NexSetTaskNiceByName(const char* name, int nice) {
  if (name == nullptr) return;
  u32 pid = 0;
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
  if (name == nullptr || strlen(name) >= NEX_TASK_NAME_LEN) return FALSE;
  auto* node = new (std::nothrow) TTaskNode();
  if (node == nullptr) return FALSE;
  node->info.taskHandle = taskHandle;
  node->info.taskId = taskId;
  CopyName(node->info.achName, name);
  std::lock_guard<std::mutex> guard(g_taskListLock);
  node->next = g_ptTaskHead;
  g_ptTaskHead = node;
  return TRUE;
}

BOOL32 NexTaskListDel(uintptr_t taskHandle) {
  std::lock_guard<std::mutex> guard(g_taskListLock);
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
