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
#include "nexvos/nexvos_internal.h"

namespace {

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
  NexShuttingDownSet(TRUE);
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
  NexCoreJoinTake(&handles);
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
    BOOL32 found = NexTaskListFirst(&info);
    if (found && info.taskHandle == self) found = NexTaskListNext(self, &info);
    if (!found) break;
    NexTaskListDel(info.taskHandle);
    NexStdoutPrintf("Nex: task %s did not end, cancelled\n", info.achName);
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
      TNexAppSlot& slot = core.slots[id];
      std::lock_guard<TNexAppMutex> guard(slot.lock);
      app = slot.app.load(std::memory_order_relaxed);
      // The caller's own app ends on its NEX_QUIT once the caller returns.
      if (app == callerApp) continue;
      slot.app.store(nullptr, std::memory_order_release);
    }
    if (app == nullptr) continue;
    CMessage* left = nullptr;
    while (NexCoreMailboxTryRecv(app->m_nBakQueRcvHandle, &left)) NexMsgFree(left);
    NexAppRecvBufFree(app);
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
    NexStdoutPrintf("[NexInitEx] init with invalid pointer");
    return FALSE;
  }
  TNexCoreState& core = NexCore();
  std::lock_guard<std::mutex> guard(core.startLock);
  if (core.started) {
    NexCoreLevelLog(1, "Nex: Nex had been initiated before.\n");
    return TRUE;
  }
  NexMaxQueueLenSet(NexGetKernelBits() == 64 ? NEX_MAX_QUEUE_LEN / 2 : NEX_MAX_QUEUE_LEN);
  if (!NexNodePoolCreate(param->dwMaxNodes, param->dwMaxDispatch)) {
    NexCoreLevelLog(1, "node mem alloc fail, node num[%d]\n", param->dwMaxNodes);
    NexStdoutPrintf("node mem alloc fail, node num[%d]\n", param->dwMaxNodes);
    return FALSE;
  }
  NexCoreMaxDispatchSet(param->dwMaxDispatch);
  {
    const char* name = param->pchModuleName != nullptr ? param->pchModuleName : "nex";
    if (strlen(name) > NEX_MAX_MODULE_NAME) {
      NexCoreLevelLog(1, "Nex: nex module name too long . The Max length is %d\n", NEX_MAX_MODULE_NAME);
      return FALSE;
    }
    NexModuleNameSet(name);
  }
  NexTimebaseAnnounce();
  NexShuttingDownSet(FALSE);
  NexThreadTableReset();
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
    NexStdoutPrintf("\ntimer system init fail");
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
    NexStdoutPrintf("\nNex: create  PostDaemon task fail");
    ok = false;
  }
  if (ok && !NexNodeManStart()) {
    NexCoreLevelLog(1, "Nex: node pool initialize fail\n");
    NexCoreLevelLog(1, "Nex: initial fail\n");
    NexStdoutPrintf("\nNex: node pool initialize fail");
    ok = false;
  }
  if (!ok) {
    Shutdown(false);
    NexShuttingDownSet(FALSE);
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
  NexStdoutPrintf("Nex:  User quit Nex, please wait...");
  Shutdown(true);
  NexStdoutPrintf("Nex: Nex quit success!\n");
  core.started = FALSE;
  NexShuttingDownSet(FALSE);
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

