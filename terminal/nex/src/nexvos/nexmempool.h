// Block pools of the platform (private to the platform library).
#ifndef NEX_NEXVOS_NEXMEMPOOL_H
#define NEX_NEXVOS_NEXMEMPOOL_H

#include <atomic>
#include <mutex>

#include "nex/nextypes.h"

// The platform's own: none of it is exported.
#pragma GCC visibility push(hidden)

struct TNexBlockHdr {
  u32 dwMagic;
  u32 dwFree;
  TNexBlockHdr* ptPrev;
  TNexBlockHdr* ptNext;
};
static_assert(sizeof(TNexBlockHdr) == 24, "the block header is 24 bytes");

class CNexStack {
 public:
  CNexStack(u32 blockSize, u32 magic) : m_dwBlockSize(blockSize), m_dwMagic(magic) {}
  void* GetStack();
  void ReturnStack(void* payload);
  // Takes up to max free blocks with one take of the lock (none from the
  // system); the number taken. Their headers are cleared as by GetStack.
  u32 GetStackBatch(void** blocks, u32 max);
  // Gives blocks back with one take of the lock, as ReturnStack each.
  void ReturnStackBatch(void* const* blocks, u32 count);
  void Release();
  // Free blocks, those kept in the tasks' caches of NexAllocMem included.
  u32 FreeNum();
  u32 TotalNum();
  // Blocks kept free in a task's cache (NexAllocMem/NexFreeMem).
  void CachedAdd(s32 delta) { m_nCached.fetch_add(delta, std::memory_order_relaxed); }
  u32 BlockSize() const { return m_dwBlockSize; }
  u32 Magic() const { return m_dwMagic; }

 private:
  void* GetStackLocked();
  void ReturnStackLocked(void* payload);

  const u32 m_dwBlockSize;
  const u32 m_dwMagic;
  u32 m_dwFreeNum = 0;
  u32 m_dwTotalNum = 0;
  TNexBlockHdr* m_ptHead = nullptr;
  TNexBlockHdr* m_ptTail = nullptr;
  std::mutex m_lock;
  std::atomic<s32> m_nCached{0};
};

#define NEX_TIMER_NODE_SIZE 80u
#define NEX_INST_TIMER_SIZE 24u
#define NEX_MEM_CLASS_NUM 20

CNexStack& NexTimerStack();
CNexStack& NexInstTimerStack();
CNexStack& NexMemClass(int index);   // 0..19, 64 bytes .. 32 MB
// Gives every pool's free blocks back to the system (platform shutdown),
// those in the calling task's cache first.
void NexMemReleaseAll();
// Gives the blocks of the calling task's cache back to their pools.
void NexMemCacheFlush();
// The statistics label of a class; null for the classes not listed.
const char* NexMemClassLabel(int index);
u32 NexMemAllocCalls();
u32 NexMemFreeCalls();

#pragma GCC visibility pop

#endif  // NEX_NEXVOS_NEXMEMPOOL_H
