#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "core/nexcore.h"
#include "nexvos/nexmempool.h"
#include "nex/nexmem.h"
#include "nex/nexshow.h"

namespace {

// The pool a payload belongs to, by its header's magic.
int ClassOf(void* p) {
  u32 magic = *reinterpret_cast<u32*>(static_cast<u8*>(p) - 24);
  for (int i = 0; i < NEX_MEM_CLASS_NUM; i++)
    if (NexMemClass(i).Magic() == magic) return i;
  return -1;
}

TEST(BlockMemory, SizeClassesByLength) {
  struct Case {
    u32 len;
    u32 blockSize;
  };
  const Case cases[] = {{0, 64},          {64, 64},           {65, 128},
                        {4097, 8192},     {131072, 131072},   {131073, 262144},
                        {16777217, 33554432}, {33554432, 33554432}};
  for (const Case& c : cases) {
    void* p = NexAllocMem(c.len);
    ASSERT_NE(p, nullptr) << c.len;
    int cls = ClassOf(p);
    ASSERT_GE(cls, 0);
    EXPECT_EQ(NexMemClass(cls).BlockSize(), c.blockSize) << c.len;
    NexFreeMem(p);
  }
  EXPECT_EQ(NexAllocMem(33554433), nullptr);
}

TEST(BlockMemory, FreedBlockIsReusedWithItsContents) {
  auto* p = static_cast<char*>(NexAllocMem(100));
  ASSERT_NE(p, nullptr);
  strcpy(p, "left behind");
  NexFreeMem(p);
  auto* q = static_cast<char*>(NexAllocMem(120));
  EXPECT_EQ(q, p);
  EXPECT_STREQ(q, "left behind");
  NexFreeMem(q);
}

TEST(BlockMemory, DoubleFreeCountsOnce) {
  CNexStack& pool = NexMemClass(2);  // 256 bytes
  void* p = NexAllocMem(200);
  u32 before = pool.FreeNum();
  NexFreeMem(p);
  NexFreeMem(p);
  EXPECT_EQ(pool.FreeNum(), before + 1);
  // Only one take gets the block back.
  void* a = NexAllocMem(200);
  void* b = NexAllocMem(200);
  EXPECT_NE(a, b);
  NexFreeMem(a);
  NexFreeMem(b);
}

TEST(BlockMemory, DamagedHeaderIsRefused) {
  void* p = NexAllocMem(40);
  u32* magic = reinterpret_cast<u32*>(static_cast<u8*>(p) - 24);
  u32 saved = *magic;
  *magic = 0x12345678;
  u32 freeCalls = NexMemFreeCalls();
  u32 freeNum = NexMemClass(0).FreeNum();
  NexFreeMem(p);
  EXPECT_EQ(NexMemFreeCalls(), freeCalls);
  EXPECT_EQ(NexMemClass(0).FreeNum(), freeNum);
  *magic = saved;
  NexFreeMem(p);
  NexFreeMem(nullptr);
}

TEST(BlockMemory, DamagedFreeListHeadFailsTheTakeAndKeepsTheRest) {
  CNexStack pool(48, 0xABCDABCD);
  void* a = pool.GetStack();
  void* b = pool.GetStack();
  void* c = pool.GetStack();
  pool.ReturnStack(a);
  pool.ReturnStack(b);
  pool.ReturnStack(c);  // head: c, then b, a
  ASSERT_EQ(pool.FreeNum(), 3u);
  u32* magic = reinterpret_cast<u32*>(static_cast<u8*>(c) - 24);
  *magic = 0;
  EXPECT_EQ(pool.GetStack(), nullptr);
  EXPECT_EQ(pool.FreeNum(), 2u);
  void* x = pool.GetStack();
  EXPECT_TRUE(x == a || x == b);
  pool.ReturnStack(x);
  *magic = 0xABCDABCD;
  pool.Release();
  free(static_cast<u8*>(c) - 24);
}

TEST(BlockMemory, PoolGrowsOnlyToTheMostHeldAtOnce) {
  CNexStack& pool = NexMemClass(1);  // 128 bytes
  NexMemReleaseAll();
  std::vector<void*> held;
  for (int round = 0; round < 10; round++) {
    for (int i = 0; i < 100; i++) held.push_back(NexAllocMem(100));
    for (void* p : held) NexFreeMem(p);
    held.clear();
  }
  EXPECT_EQ(pool.TotalNum(), 100u);
  EXPECT_EQ(pool.FreeNum(), 100u);
  NexMemReleaseAll();
  EXPECT_EQ(pool.TotalNum(), 0u);
  EXPECT_EQ(pool.FreeNum(), 0u);
}

// A thread's block cache goes back to the pools when the thread ends; a
// destructor that runs after it (an exit handler, a later thread_local) still
// allocates and frees, straight from the pools.
TEST(BlockMemory, ThreadEndReturnsItsCachedBlocksAndLaterUseStillWorks) {
  CNexStack& pool = NexMemClass(1);  // 128 bytes
  NexMemReleaseAll();
  static bool s_lateOk = false;
  struct TLate {
    ~TLate() {
      void* p = NexAllocMem(100);
      if (p != nullptr) memset(p, 0x5a, 100);
      NexFreeMem(p);
      s_lateOk = p != nullptr;
    }
  };
  std::thread([] {
    thread_local TLate late;  // made before the cache, so it ends after it
    (void)&late;
    std::vector<void*> held;
    for (int i = 0; i < 10; i++) held.push_back(NexAllocMem(100));
    for (void* p : held) NexFreeMem(p);
  }).join();
  EXPECT_TRUE(s_lateOk);
  EXPECT_EQ(pool.FreeNum(), pool.TotalNum());
  NexMemReleaseAll();
  EXPECT_EQ(pool.TotalNum(), 0u);
}

// A task's cache keeps about 64 KB of a class: big blocks freed by one task
// go back to the pool for the others while it still runs.
TEST(BlockMemory, ATaskKeepsFewBigBlocksToItselfWhileItRuns) {
  CNexStack& pool = NexMemClass(7);  // 8 KB
  NexMemReleaseAll();
  constexpr int kHeld = 40;
  std::mutex m;
  std::condition_variable cv;
  bool freed = false, done = false;
  std::thread other([&] {
    std::vector<void*> held;
    for (int i = 0; i < kHeld; i++) held.push_back(NexAllocMem(5000));
    for (void* p : held) NexFreeMem(p);
    std::unique_lock<std::mutex> lock(m);
    freed = true;
    cv.notify_all();
    cv.wait(lock, [&] { return done; });
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return freed; });
  }
  const u32 total = pool.TotalNum();
  std::vector<void*> mine;
  for (int i = 0; i < kHeld; i++) mine.push_back(NexAllocMem(5000));
  EXPECT_LE(pool.TotalNum(), total + 8);  // no more than 64 KB stayed with the other
  for (void* p : mine) NexFreeMem(p);
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  cv.notify_all();
  other.join();
  NexMemReleaseAll();
}

TEST(BlockMemory, ShowListsEveryLabelledPool) {
  std::string text;
  NexShowSinkSet([](const char* t, void* ctx) { *static_cast<std::string*>(ctx) += t; }, &text);
  NexMemShow();
  NexShowSinkSet(nullptr, nullptr);
  EXPECT_NE(text.find("Nex System Stack Info\n"), std::string::npos);
  EXPECT_NE(text.find("  TimerStackNum Free"), std::string::npos);
  EXPECT_NE(text.find("  64BYTEStackNum Free"), std::string::npos);
  EXPECT_NE(text.find("  8MBYTEStackNum Free"), std::string::npos);
  EXPECT_EQ(text.find("16MBYTE"), std::string::npos);
}

}  // namespace
