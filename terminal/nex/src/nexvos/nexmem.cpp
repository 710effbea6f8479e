#include <atomic>
#include <cstdlib>
#include <cstring>

#include "nexvos/nexmempool.h"
#include "nexvos/nexvos_internal.h"
#include "nex/nexmem.h"

namespace {

struct TClassDef {
  const char* label;  // null: no statistics line
  u32 size;
  u32 magic;
};

constexpr TClassDef kClasses[NEX_MEM_CLASS_NUM] = {
    {"64BYTEStackNum", 64, 0x1FFD1FFD},
    {"128BYTEStackNum", 128, 0x2FFD2FFD},
    {"256BYTEStackNum", 256, 0x3FFD3FFD},
    {"512BYTEStackNum", 512, 0x4FFD4FFD},
    {"1KBYTEStackNum", 1024, 0x5FFD5FFD},
    {"2KBYTEStackNum", 2048, 0x6FFD6FFD},
    {"4KBYTEStackNum", 4096, 0x7FFD7FFD},
    {"8KBYTEStackNum", 8192, 0x8FFD8FFD},
    {"16KBYTEStackNum", 16384, 0x9FFD9FFD},
    {"32KBYTEStackNum", 32768, 0xAFFDAFFD},
    {"64KBYTEStackNum", 65536, 0xBFFDBFFD},
    {"128KBYTEStackNum", 131072, 0xCFFDCFFD},
    {"256KBYTEStackNum", 262144, 0xDFFDDFFD},
    {"512KBYTEStackNum", 524288, 0xEFFDEFFD},
    {"1MBYTEStackNum", 1048576, 0xFFFDFFFD},
    {"2MBYTEStackNum", 2097152, 0x1DDF1DDF},
    {"4MBYTEStackNum", 4194304, 0x2DDF2DDF},
    {"8MBYTEStackNum", 8388608, 0x3DDF3DDF},
    {nullptr, 16777216, 0x4DDF4DDF},
    {nullptr, 33554432, 0x5DDF5DDF},
};

// Pools live for the whole process: constructed on first use, never destroyed,
// so tasks still running at exit never touch a dead pool.
struct TPools {
  CNexStack timer{NEX_TIMER_NODE_SIZE, 0xAEEFAEEF};
  CNexStack instTimer{NEX_INST_TIMER_SIZE, 0xDEEFDEEF};
  CNexStack* classes[NEX_MEM_CLASS_NUM];
  TPools() {
    for (int i = 0; i < NEX_MEM_CLASS_NUM; i++)
      classes[i] = new CNexStack(kClasses[i].size, kClasses[i].magic);
  }
};

TPools& Pools() {
  static TPools* pools = new TPools();
  return *pools;
}

std::atomic<u32> g_dwAllocCalls{0};
std::atomic<u32> g_dwFreeCalls{0};

inline TNexBlockHdr* HdrOf(void* payload) {
  return reinterpret_cast<TNexBlockHdr*>(static_cast<u8*>(payload) - sizeof(TNexBlockHdr));
}
inline void* PayloadOf(TNexBlockHdr* hdr) { return reinterpret_cast<u8*>(hdr) + sizeof(TNexBlockHdr); }

}  // namespace

void* CNexStack::GetStack() {
  std::lock_guard<std::mutex> guard(m_lock);
  return GetStackLocked();
}

void* CNexStack::GetStackLocked() {
  if (m_ptHead != nullptr) {
    TNexBlockHdr* block = m_ptHead;
    if (block->dwMagic == m_dwMagic) {
      m_ptHead = block->ptNext;
      if (m_ptHead != nullptr) m_ptHead->ptPrev = nullptr; else m_ptTail = nullptr;
      block->ptNext = nullptr;
      block->ptPrev = nullptr;
      block->dwFree = 0;
      if (m_dwFreeNum > 0) m_dwFreeNum--;
      return PayloadOf(block);
    }
    // The head is damaged: keep what is still sound behind it, from the tail.
    TNexBlockHdr* cur = m_ptTail;
    TNexBlockHdr* newHead = nullptr;
    u32 count = 0;
    while (cur != nullptr && cur->dwMagic == m_dwMagic && count <= m_dwTotalNum) {
      newHead = cur;
      count++;
      cur = cur->ptPrev;
    }
    if (newHead != nullptr) {
      newHead->ptPrev = nullptr;
      m_ptHead = newHead;
      m_dwFreeNum = count;
    } else {
      m_ptHead = m_ptTail = nullptr;
      m_dwFreeNum = 0;
    }
    NexVosLevelPrint(1, "GetStack() TopNode's header.flag is illegal\n");
    return nullptr;
  }
  auto* block = static_cast<TNexBlockHdr*>(calloc(1, sizeof(TNexBlockHdr) + m_dwBlockSize));
  if (block == nullptr) {
    NexVosLevelPrint(1, "GetStack() malloc failure\n");
    return nullptr;
  }
  block->dwMagic = m_dwMagic;
  block->dwFree = 0;
  m_dwTotalNum++;
  return PayloadOf(block);
}

u32 CNexStack::GetStackBatch(void** blocks, u32 max) {
  std::lock_guard<std::mutex> guard(m_lock);
  u32 n = 0;
  while (n < max && m_ptHead != nullptr) {
    void* p = GetStackLocked();
    if (p == nullptr) break;  // a damaged list: the take failed
    blocks[n++] = p;
  }
  return n;
}

void CNexStack::ReturnStack(void* payload) {
  if (payload == nullptr) return;
  std::lock_guard<std::mutex> guard(m_lock);
  ReturnStackLocked(payload);
}

void CNexStack::ReturnStackBatch(void* const* blocks, u32 count) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (u32 i = 0; i < count; i++)
    if (blocks[i] != nullptr) ReturnStackLocked(blocks[i]);
}

void CNexStack::ReturnStackLocked(void* payload) {
  TNexBlockHdr* block = HdrOf(payload);
  if (block->dwMagic != m_dwMagic) {
    NexVosLevelPrint(1, "ReturnStack() header.flag is illegal\n");
    return;
  }
  if (block->dwFree == 1) return;
  block->dwFree = 1;
  block->ptPrev = nullptr;
  block->ptNext = m_ptHead;
  if (m_ptHead != nullptr) m_ptHead->ptPrev = block; else m_ptTail = block;
  m_ptHead = block;
  m_dwFreeNum++;
}

void CNexStack::Release() {
  std::lock_guard<std::mutex> guard(m_lock);
  while (m_ptHead != nullptr && m_ptHead->dwMagic == m_dwMagic) {
    TNexBlockHdr* block = m_ptHead;
    m_ptHead = block->ptNext;
    free(block);
  }
  m_ptHead = m_ptTail = nullptr;
  m_dwFreeNum = 0;
  m_dwTotalNum = 0;
}

u32 CNexStack::FreeNum() {
  std::lock_guard<std::mutex> guard(m_lock);
  const s32 cached = m_nCached.load(std::memory_order_relaxed);
  return m_dwFreeNum + static_cast<u32>(cached > 0 ? cached : 0);
}

u32 CNexStack::TotalNum() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_dwTotalNum;
}

CNexStack& NexTimerStack() { return Pools().timer; }
CNexStack& NexInstTimerStack() { return Pools().instTimer; }
CNexStack& NexMemClass(int index) { return *Pools().classes[index]; }

void NexMemReleaseAll() {
  NexMemCacheFlush();
  Pools().timer.Release();
  Pools().instTimer.Release();
  for (int i = 0; i < NEX_MEM_CLASS_NUM; i++) Pools().classes[i]->Release();
}

u32 NexMemAllocCalls() { return g_dwAllocCalls.load(); }
u32 NexMemFreeCalls() { return g_dwFreeCalls.load(); }

namespace {

// Each task keeps a few free blocks of the smaller classes and trades them
// with the pools in batches: a sender that allocates and a receiver that
// frees then share a pool's lock once per batch, not once per message. A
// cached block is free (its flag set, counted by FreeNum) and goes back to
// its pool when the cache overflows, at NexMemReleaseAll and when the task
// ends.
constexpr int kCachedClasses = 11;  // 64 bytes .. 64 KB
constexpr u32 kCacheCap = 64;
constexpr u32 kCacheBatch = 32;
// A class's cache holds at most about 64 KB: the blocks a sender and its
// receiver pass round then stay few enough to stay in the cores' caches
// (64 blocks of 64 bytes, 8 of 8 KB, 4 of the larger ones).
constexpr u32 CapOf(int i) {
  const u32 byBytes = 65536u / kClasses[i].size;
  return byBytes >= kCacheCap ? kCacheCap : (byBytes < 4 ? 4 : byBytes);
}
constexpr u32 BatchOf(int i) { return CapOf(i) / 2; }

struct TBlockCache {
  void* blocks[kCachedClasses][kCacheCap];
  u32 count[kCachedClasses] = {};
  ~TBlockCache() { Flush(); }
  void Flush() {
    for (int i = 0; i < kCachedClasses; i++) {
      if (count[i] == 0) continue;
      Pools().classes[i]->CachedAdd(-static_cast<s32>(count[i]));
      for (u32 k = 0; k < count[i]; k++) HdrOf(blocks[i][k])->dwFree = 0;
      Pools().classes[i]->ReturnStackBatch(blocks[i], count[i]);
      count[i] = 0;
    }
  }
};

// On the heap: tasks with small stacks keep their thread storage small. The
// pointer and the flag are plain thread storage, so they stay readable after
// the thread's destructors ran: a thread that allocates afterwards (the main
// thread quitting from an exit handler) goes straight to the pools.
thread_local TBlockCache* t_cachePtr = nullptr;
thread_local bool t_cacheGone = false;

struct TBlockCacheHolder {
  bool armed = false;
  ~TBlockCacheHolder() {
    TBlockCache* c = t_cachePtr;
    t_cachePtr = nullptr;
    t_cacheGone = true;
    delete c;
  }
};

thread_local TBlockCacheHolder t_cacheHolder;

TBlockCache* CacheGet() {
  if (t_cachePtr != nullptr) return t_cachePtr;
  if (t_cacheGone) return nullptr;
  t_cacheHolder.armed = true;  // its destructor hands the blocks back
  t_cachePtr = new TBlockCache();
  return t_cachePtr;
}

void* CacheTake(int i) {
  CNexStack& pool = *Pools().classes[i];
  TBlockCache* cache = CacheGet();
  if (cache == nullptr) return pool.GetStack();
  TBlockCache& c = *cache;
  if (c.count[i] == 0) {
    u32 got = pool.GetStackBatch(c.blocks[i], BatchOf(i));
    if (got == 0) return pool.GetStack();  // from the system (or a damaged list)
    for (u32 k = 0; k < got; k++) HdrOf(c.blocks[i][k])->dwFree = 1;
    pool.CachedAdd(static_cast<s32>(got));
    c.count[i] = got;
  }
  void* p = c.blocks[i][--c.count[i]];
  pool.CachedAdd(-1);
  TNexBlockHdr* hdr = HdrOf(p);
  if (hdr->dwMagic != kClasses[i].magic) {
    // Damaged while it was free: never handed out again.
    NexVosLevelPrint(1, "GetStack() TopNode's header.flag is illegal\n");
    return nullptr;
  }
  hdr->dwFree = 0;
  return p;
}

void CacheGive(int i, void* p) {
  TNexBlockHdr* hdr = HdrOf(p);
  if (hdr->dwFree == 1) return;  // a second give-back
  CNexStack& pool = *Pools().classes[i];
  TBlockCache* cache = CacheGet();
  if (cache == nullptr) {
    pool.ReturnStack(p);
    return;
  }
  TBlockCache& c = *cache;
  if (c.count[i] == CapOf(i)) {
    // Half goes back in one batch, the newest stay for the next takes.
    const u32 batch = BatchOf(i);
    for (u32 k = 0; k < batch; k++) HdrOf(c.blocks[i][k])->dwFree = 0;
    pool.CachedAdd(-static_cast<s32>(batch));
    pool.ReturnStackBatch(c.blocks[i], batch);
    memmove(c.blocks[i], c.blocks[i] + batch, (CapOf(i) - batch) * sizeof(void*));
    c.count[i] -= batch;
  }
  hdr->dwFree = 1;
  hdr->ptPrev = hdr->ptNext = nullptr;
  c.blocks[i][c.count[i]++] = p;
  pool.CachedAdd(1);
}

}  // namespace

void NexMemCacheFlush() {
  if (t_cachePtr != nullptr) t_cachePtr->Flush();
}

void* NexAllocMem(u32 len) {
  if (len > NEX_MEM_MAX_ALLOC) return nullptr;
  for (int i = 0; i < NEX_MEM_CLASS_NUM; i++) {
    if (kClasses[i].size >= len) {
      void* p = i < kCachedClasses ? CacheTake(i) : Pools().classes[i]->GetStack();
      if (p != nullptr) g_dwAllocCalls.fetch_add(1, std::memory_order_relaxed);
      return p;
    }
  }
  return nullptr;
}

void NexFreeMem(void* p) {
  if (p == nullptr) return;
  u32 magic = HdrOf(p)->dwMagic;
  for (int i = 0; i < NEX_MEM_CLASS_NUM; i++) {
    if (kClasses[i].magic == magic) {
      g_dwFreeCalls.fetch_add(1, std::memory_order_relaxed);
      if (i < kCachedClasses)
        CacheGive(i, p);
      else
        Pools().classes[i]->ReturnStack(p);
      return;
    }
  }
  NexVosPrint(1, 1, "MemError : NexFreeMem Find no stack !");
}

char* NexStrDup(const char* text) {
  if (text == nullptr) return nullptr;
  size_t n = strlen(text);
  if (n >= NEX_MEM_MAX_ALLOC) return nullptr;
  auto* copy = static_cast<char*>(NexAllocMem(static_cast<u32>(n + 1)));
  if (copy != nullptr) memcpy(copy, text, n + 1);
  return copy;
}

const char* NexMemClassLabel(int index) {
  return index >= 0 && index < NEX_MEM_CLASS_NUM ? kClasses[index].label : nullptr;
}
