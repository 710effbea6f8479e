#include "nex/nexlock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// About one system call and a cache line's hand-over on a current machine.
constexpr int kSpins = 4000;

}  // namespace

void NexFutexWait(std::atomic<u32>* word, u32 expected) {
  syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void NexFutexWake(std::atomic<u32>* word, int count) {
  syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

void CNexSpinLock::LockContended() {
  for (int i = 0; i < kSpins; i++) {
    u32 s = m_dwState.load(std::memory_order_relaxed);
    if (s == 0 &&
        m_dwState.compare_exchange_weak(s, 1, std::memory_order_acquire, std::memory_order_relaxed))
      return;
    NexCpuRelax();
  }
  // Marked 2 while anyone may sleep, so that the unlock knows to wake one.
  while (m_dwState.exchange(2, std::memory_order_acquire) != 0) NexFutexWait(&m_dwState, 2);
}
