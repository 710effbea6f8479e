// Settings of the running start and the core tasks joined at shutdown; the
// start (init) sets them, the core reads them.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/nexcore.h"
#include "nex/nexinit.h"
#include "nex/nexnode.h"
#include "nex/nexvos.h"

namespace {

std::atomic<u16> g_wMaxQueueLen{NEX_MAX_QUEUE_LEN};
std::atomic<u32> g_dwMaxDispatch{NEX_DISPATCH_NUM_DEFAULT};
char g_achModuleName[NEX_MAX_MODULE_NAME + 1] = "nex";
std::mutex g_moduleLock;

// Tasks of the core that are joined at shutdown (apps and the timer task).
std::mutex g_joinLock;
std::vector<uintptr_t>& JoinList() {
  static auto* list = new std::vector<uintptr_t>();
  return *list;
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

void NexCoreJoinTake(std::vector<uintptr_t>* ptTasks) {
  std::lock_guard<std::mutex> guard(g_joinLock);
  ptTasks->swap(JoinList());
}

u16 NexMaxQueueLenGet() { return g_wMaxQueueLen; }
void NexMaxQueueLenSet(u16 wLen) { g_wMaxQueueLen = wLen; }
u32 NexCoreMaxDispatchGet() { return g_dwMaxDispatch; }
void NexCoreMaxDispatchSet(u32 dwMax) { g_dwMaxDispatch = dwMax; }

BOOL32 IsNexInitd() { return NexCore().started.load(); }

const char* NexModuleName() { return g_achModuleName; }

void NexModuleNameSet(const char* pchName) {
  std::lock_guard<std::mutex> m(g_moduleLock);
  snprintf(g_achModuleName, sizeof(g_achModuleName), "%s", pchName);
}
