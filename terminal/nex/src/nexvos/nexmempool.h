// Block pools of the platform (private to the platform library).
#ifndef NEX_NEXVOS_NEXMEMPOOL_H
#define NEX_NEXVOS_NEXMEMPOOL_H

#include <mutex>

#include "nex/nextypes.h"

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
  void Release();
  u32 FreeNum();
  u32 TotalNum();
  u32 BlockSize() const { return m_dwBlockSize; }
  u32 Magic() const { return m_dwMagic; }

 private:
  const u32 m_dwBlockSize;
  const u32 m_dwMagic;
  u32 m_dwFreeNum = 0;
  u32 m_dwTotalNum = 0;
  TNexBlockHdr* m_ptHead = nullptr;
  TNexBlockHdr* m_ptTail = nullptr;
  std::mutex m_lock;
};

#define NEX_TIMER_NODE_SIZE 80u
#define NEX_INST_TIMER_SIZE 24u
#define NEX_MEM_CLASS_NUM 20

CNexStack& NexTimerStack();
CNexStack& NexInstTimerStack();
CNexStack& NexMemClass(int index);   // 0..19, 64 bytes .. 32 MB
// Gives every pool's free blocks back to the system (platform shutdown).
void NexMemReleaseAll();
// The statistics label of a class; null for the classes not listed.
const char* NexMemClassLabel(int index);
u32 NexMemAllocCalls();
u32 NexMemFreeCalls();

#endif  // NEX_NEXVOS_NEXMEMPOOL_H
