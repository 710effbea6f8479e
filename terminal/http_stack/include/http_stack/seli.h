// The socket layer of the HTTP stack: a fixed table of socket slots served by
// one poll loop, SOCKS5 connects, the stack lock, the stack clock and the
// growable byte buffer.
//
// Thread safety: every li* function and seliSelect take the stack lock; the
// loop's socket callbacks run with it held on the thread that runs
// seliSelect, so a callback may call any function of this layer. seliInit/seliEnd are meant for
// start and end of the stack and must not race with the other calls.
#ifndef HTTP_STACK_SELI_H
#define HTTP_STACK_SELI_H

#include <cstdint>
#include <mutex>

// ---- stack lock and clock -------------------------------------------------

// The stack lock: recursive, and it knows how deep the calling thread holds
// it. When a thread lets go of it for the last time, the release hook runs on
// that thread without the lock (the stack delivers its completions there).
// A waiter sleeps at once: on a busy machine a spinning waiter keeps the
// processor from the holder it waits for (keep-alive GETs took half again
// as long behind a spinning lock).
class HttpStackMutex {
 public:
  void lock();
  bool try_lock();
  void unlock();
  // True while the calling thread holds the lock.
  bool HeldByThisThread() const;

 private:
  std::mutex m_mutex;
};

// Creates the process-wide recursive stack lock; later calls do nothing.
void HttpStackLockInit();
// The stack lock (created on first use).
HttpStackMutex& HttpStackLock();
// The function run when a thread releases the stack lock for the last time
// (one for the process; null for none).
void HttpStackSetReleaseHook(void (*hook)());
// Milliseconds of the replaceable monotonic clock; every time-out of the stack
// is measured with it.
uint64_t HttpStackNowMs();

// ---- growable byte buffer -----------------------------------------------------

// Capacity grows in steps of 64 * 2^k, always strictly above the size; the
// block is zero-filled, so the byte at Data()[Size()] is always 0.
// Not thread safe; not copyable.
class ByteBuffer {
 public:
  ByteBuffer();
  ByteBuffer(const void* data, uint64_t n);
  ~ByteBuffer();
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // 1 on success (also for null/0 bytes), 0 when memory runs out; on failure
  // the buffer is left as it was.
  int Append(const void* data, uint64_t n);
  // Size, capacity and read position to 0; the block is kept until the next
  // append replaces it.
  void Reset();
  // Makes room for n bytes in all without changing the contents; 1 or 0.
  int Reserve(uint64_t n);
  void Swap(ByteBuffer& other);
  // Never null: an empty buffer gives a pointer to an empty text.
  const char* Data() const;
  uint64_t Size() const { return m_qwSize; }
  uint64_t Capacity() const { return m_qwCapacity; }

 private:
  char* m_pData = nullptr;
  uint64_t m_qwCapacity = 0;
  uint64_t m_qwSize = 0;
  uint64_t m_qwReadPos = 0;
};

// ---- socket layer -------------------------------------------------------------

enum {
  liEvRead = 1,
  liEvWrite = 2,
  liEvAccept = 8,
  liEvConnect = 16,
  liEvClose = 32,
};

enum {
  liStIdle = 0,
  liStConnecting = 1,
  liStListening = 2,
  liStShutdown = 3,
  liStConnected = 4,
};

enum { liKindUdp = 0, liKindTcp = 1 };

#ifndef INVALID_SOCKET
#define INVALID_SOCKET (-1)
#endif

// (node index, event, error 0 or -1, user data); runs with the stack lock held.
typedef void (*liEventCallback)(int node, int event, int error, void* user);

// Connect record of liConnectSock5 (copied; the copy belongs to the node).
// Addresses are IPv4 in network byte order in the low 32 bits; ports in host order.
struct liSock5Param {
  int32_t useSock5;
  uint64_t destIp;
  uint16_t destPort;
  uint8_t step;
  uint64_t proxyIp;
  uint16_t proxyPort;
  int64_t timeoutSec;
  liEventCallback callback;
  void* user;
  int32_t useAuth;
  char username[32];  // NUL-terminated within the field: at most 31 characters
  char password[32];
};

// All functions return 0 (or a node index) on success and -1 on failure: a
// missing table, an index out of range or a node not in use fail.
int seliInit(int nodeCount);  // 1..1024 nodes; fails when the table exists
int seliIsInit();
void seliEnd();  // closes every descriptor without callbacks
int liOpen(int kind, uint32_t localIp, uint16_t localPort, liEventCallback cb, void* user,
           int keepAlive);
int liClose(int node);
// Starts a non-blocking connect; the time-out is clamped to 5..20 s.
int liConnect(int node, uint32_t ip, uint16_t port, int64_t timeoutSec);
int liListen(int node, int backlog);
int liAccept(int node, liEventCallback cb, void* user);
int liShutdown(int node);
// Sends all bytes or fails; what the socket does not take at once is kept by
// the node and written when the socket becomes writable (never waits). Fails
// when more than 64 MiB would be waiting. *len is set to the bytes accepted.
int liSend(int node, const void* data, int64_t* len);
// Reads what is pending, up to *len (> 0) bytes; *len 0 when nothing is.
int liRecv(int node, void* buf, int64_t* len);
int liGetState(int node);
int liGetFd(int node);
// on = 1 puts a connected node back to liStConnecting, so that its connect
// time-out (counted from the first connect) also bounds a handshake run over
// it; on = 0 marks it connected again.
int liSetConnecting(int node, int on);
int liConnectSock5(const liSock5Param* param);

// One loop pass: waits at most *timeoutMs (20..1000, else -1) for socket
// events and runs the callbacks; writes back the part of the time-out left.
// Returns at once (leaving nearly all the time) when no socket is open.
// Call with the stack lock NOT held.
int seliSelect(int* timeoutMs);
// A function seliSelect runs right before it waits, without the stack lock
// (the stack delivers its completions there); null for none.
void seliSetBeforeWait(void (*fn)());
// The stack's own loop pass: as seliSelect, but waits up to timeoutMs real
// milliseconds (-1: with no limit) for socket events or seliWake, also
// while no socket is open. Returns 0, or -1 without a table.
int seliSelectFor(int timeoutMs);
// The stack clock's millisecond at which the next connect time-out falls
// due; UINT64_MAX when no node connects.
uint64_t seliNextDueMs();
// Wakes a seliSelect, seliSelectFor or seliWait that is waiting; safe from
// any thread.
void seliWake();
// Waits up to ms real milliseconds (a negative ms: with no limit) or until
// seliWake is called.
void seliWait(int ms);
// Callbacks raised, queued writes made and wake-ups seen by the last
// seliSelect pass (0: nothing happened, the caller may sleep).
int seliLastPassEvents();

#endif  // HTTP_STACK_SELI_H
