// A lock for short sections, and the futex calls under it.
#ifndef NEX_NEXLOCK_H
#define NEX_NEXLOCK_H

#include <atomic>

#include "nex/nextypes.h"

// One step of a spinning wait.
inline void NexCpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Sleeps while *word holds expected (or until a wake or a signal); the caller
// looks at the word again either way.
void NexFutexWait(std::atomic<u32>* word, u32 expected);
// Wakes up to count sleepers of the word.
void NexFutexWake(std::atomic<u32>* word, int count);

// A mutex for sections about as long as a system call: a waiter spins that
// long before it sleeps, because a sleep and its wake-up cost more than the
// section it would wait out. A holder that was preempted is waited for
// asleep. Not recursive; any thread may use it; it can live in memory that
// is never destroyed (no destructor work).
class CNexSpinLock {
 public:
  CNexSpinLock() = default;
  CNexSpinLock(const CNexSpinLock&) = delete;
  CNexSpinLock& operator=(const CNexSpinLock&) = delete;

  void lock() {
    u32 free = 0;
    if (!m_dwState.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed))
      LockContended();
  }
  bool try_lock() {
    u32 free = 0;
    return m_dwState.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void unlock() {
    if (m_dwState.exchange(0, std::memory_order_release) == 2) NexFutexWake(&m_dwState, 1);
  }
  // Held by someone (a snapshot).
  bool held() const { return m_dwState.load(std::memory_order_relaxed) != 0; }
  // Someone sleeps (or is about to) waiting for it (a snapshot).
  bool sleepers() const { return m_dwState.load(std::memory_order_relaxed) == 2; }

 private:
  void LockContended();
  // 0 free, 1 held, 2 held and a waiter may sleep.
  std::atomic<u32> m_dwState{0};
};
static_assert(sizeof(std::atomic<u32>) == sizeof(u32), "futex words are 32 bits");

#endif  // NEX_NEXLOCK_H
