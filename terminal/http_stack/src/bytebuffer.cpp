#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "http_stack/seli.h"
#include "nex/nexclock.h"

namespace {
// Buffers never grow past this; a larger request is refused like a failed allocation.
constexpr uint64_t kMaxByteBuffer = 1ull << 40;

// Smallest 64 * 2^k that is greater than n (0 when n cannot be held).
uint64_t CapacityFor(uint64_t n) {
  if (n >= kMaxByteBuffer) return 0;
  uint64_t c = 64;
  while (c <= n) c <<= 1;
  return c;
}
}  // namespace

namespace {
// One stack lock per process: one depth per thread is enough.
thread_local int t_stackLockDepth = 0;
std::atomic<void (*)()> g_releaseHook{nullptr};
}  // namespace

// The depth of this thread is the lock's recursion: only the outermost
// take and release touch the lock itself.
void HttpStackMutex::lock() {
  if (t_stackLockDepth == 0) m_mutex.lock();
  ++t_stackLockDepth;
}

bool HttpStackMutex::try_lock() {
  if (t_stackLockDepth == 0 && !m_mutex.try_lock()) return false;
  ++t_stackLockDepth;
  return true;
}

void HttpStackMutex::unlock() {
  const int depth = --t_stackLockDepth;
  if (depth != 0) return;
  m_mutex.unlock();
  void (*hook)() = g_releaseHook.load(std::memory_order_acquire);
  if (hook != nullptr) hook();
}

bool HttpStackMutex::HeldByThisThread() const { return t_stackLockDepth > 0; }

void HttpStackSetReleaseHook(void (*hook)()) { g_releaseHook.store(hook, std::memory_order_release); }

void HttpStackLockInit() { (void)HttpStackLock(); }

HttpStackMutex& HttpStackLock() {
  // Never destroyed: callbacks of the stack may still run while statics go away.
  static HttpStackMutex* lock = new HttpStackMutex;
  return *lock;
}

uint64_t HttpStackNowMs() { return nex::MonotonicMs(); }

ByteBuffer::ByteBuffer() = default;

ByteBuffer::ByteBuffer(const void* data, uint64_t n) { Append(data, n); }

ByteBuffer::~ByteBuffer() { free(m_pData); }

int ByteBuffer::Reserve(uint64_t n) {
  if (n >= kMaxByteBuffer) return 0;
  if (n < m_qwCapacity) return 1;
  uint64_t cap = CapacityFor(n);
  if (cap == 0) return 0;
  char* block = static_cast<char*>(calloc(1, cap));
  if (block == nullptr) return 0;
  if (m_qwSize != 0) memcpy(block, m_pData, m_qwSize);
  free(m_pData);
  m_pData = block;
  m_qwCapacity = cap;
  return 1;
}

void ByteBuffer::Swap(ByteBuffer& other) {
  std::swap(m_pData, other.m_pData);
  std::swap(m_qwCapacity, other.m_qwCapacity);
  std::swap(m_qwSize, other.m_qwSize);
  std::swap(m_qwReadPos, other.m_qwReadPos);
}

int ByteBuffer::Append(const void* data, uint64_t n) {
  if (data == nullptr || n == 0) return 1;
  if (n > kMaxByteBuffer || m_qwSize + n >= kMaxByteBuffer) return 0;
  if (m_qwSize + n >= m_qwCapacity && !Reserve(m_qwSize + n)) return 0;
  memcpy(m_pData + m_qwSize, data, n);
  m_qwSize += n;
  return 1;
}

void ByteBuffer::Reset() {
  // The old block stays until the next append replaces it; its bytes past the
  // new size are no longer zero, but the next append allocates afresh.
  m_qwSize = 0;
  m_qwCapacity = 0;
  m_qwReadPos = 0;
}

const char* ByteBuffer::Data() const {
  if (m_pData == nullptr || m_qwCapacity == 0) return "";
  return m_pData;
}
