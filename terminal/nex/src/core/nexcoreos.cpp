// The core's use of the operating-system layer and of the log task, in one place.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/nexcore.h"
#include "nex/nexlog.h"
#include "nex/nexshow.h"
#include "nex/nexvos.h"

namespace {

struct TTaskArg {
  NexCoreTaskEntry entry;
  void* arg;
};

void* TaskTrampoline(void* p) {
  TTaskArg a = *static_cast<TTaskArg*>(p);
  delete static_cast<TTaskArg*>(p);
  a.entry(a.arg);
  return nullptr;
}

std::mutex g_hookLock;
void (*g_pfLogHook)(const char*, void*) = nullptr;
void* g_pLogHookCtx = nullptr;
void (*g_pfShowSink)(const char*, void*) = nullptr;
void* g_pShowSinkCtx = nullptr;

void Hook(const char* line) {
  std::lock_guard<std::mutex> guard(g_hookLock);
  if (g_pfLogHook != nullptr) g_pfLogHook(line, g_pLogHookCtx);
}

}  // namespace

uintptr_t NexCoreTaskCreate(NexCoreTaskEntry entry, void* arg, const char* name, u8 priority,
                            u32 stackSize) {
  auto* a = new TTaskArg{entry, arg};
  TASKHANDLE h = NexTaskCreate(TaskTrampoline, name, priority, stackSize, a, NEX_TASK_JOINABLE, nullptr);
  if (h == 0) {
    delete a;
    return 0;
  }
  return h;
}

uintptr_t NexCoreTaskSelf() { return NexTaskSelf(); }
void NexCoreDelay(u32 ms) { NexDelay(ms); }
u32 NexCoreTick() { return NexTickGet(); }
bool NexCoreTaskSetPriority(uintptr_t task, u8 priority) {
  return task != 0 && NexTaskSetPriority(task, priority, SCHED_OTHER) != 0;
}

bool NexCoreMailboxCreate(const char* name, u32 count, int* rd, int* wr) {
  return NexCreateMailbox(name, count, sizeof(void*), rd, wr) != 0;
}

void NexCoreMailboxClose(int rd, int wr) {
  if (rd >= 0 || wr >= 0) NexCloseMailbox(rd, wr);
}

bool NexCoreMailboxSend(int wr, const void* record) {
  return wr > 0 && NexSndMsg(wr, record, sizeof(void*)) != 0;
}

u32 NexCoreMailboxSendBatch(int wr, void* const* records, u32 count) {
  if (wr <= 0 || count == 0) return 0;
  if (count == 1) return NexCoreMailboxSend(wr, records) ? 1 : 0;
  // Up to PIPE_BUF bytes a pipe takes the whole write or none of it.
  const u32 whole = count < 512 ? count : 512;
  if (NexSndMsg(wr, records, whole * static_cast<u32>(sizeof(void*)))) {
    return whole == count ? whole : whole + NexCoreMailboxSendBatch(wr, records + whole, count - whole);
  }
  u32 sent = 0;
  while (sent < count && NexCoreMailboxSend(wr, records + sent)) sent++;
  return sent;
}

bool NexCoreMailboxRecv(int rd, void* record) {
  if (rd < 0) return false;
  u32 got = 0;
  if (!NexRcvMsg(rd, 0, record, sizeof(void*), &got)) return false;
  return got == sizeof(void*);
}

u32 NexCoreMailboxTakeBatch(int rd, void** records, u32 max, bool* empty) {
  *empty = false;
  if (rd < 0 || max == 0) return 0;
  // Writers put whole 8-byte records in one write, so a read returns whole
  // records; a short remainder is completed all the same.
  u8* buf = reinterpret_cast<u8*>(records);
  const size_t want = static_cast<size_t>(max) * sizeof(void*);
  ssize_t n;
  do {
    n = read(rd, buf, want);
  } while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) *empty = true;
  if (n <= 0) return 0;
  size_t got = static_cast<size_t>(n);
  while (got % sizeof(void*) != 0) {
    ssize_t m = read(rd, buf + got, sizeof(void*) - got % sizeof(void*));
    if (m < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (m <= 0) break;
    got += static_cast<size_t>(m);
  }
  return static_cast<u32>(got / sizeof(void*));
}

bool NexCoreMailboxNoWait(int rd) {
  const int fl = fcntl(rd, F_GETFL);
  return fl >= 0 && fcntl(rd, F_SETFL, fl | O_NONBLOCK) == 0;
}

bool NexCoreMailboxTryRecv(int rd, void* record) {
  if (rd < 0) return false;
  pollfd p{rd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return false;
  ssize_t n;
  do {
    n = read(rd, record, sizeof(void*));
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof(void*));
}

// ---- Output ---------------------------------------------------------------------

void NexCoreLogHookSet(void (*fn)(const char*, void*), void* context) {
  std::lock_guard<std::mutex> guard(g_hookLock);
  g_pfLogHook = fn;
  g_pLogHookCtx = context;
}

void NexShowSinkSet(void (*fn)(const char*, void*), void* context) {
  std::lock_guard<std::mutex> guard(g_hookLock);
  g_pfShowSink = fn;
  g_pShowSinkCtx = context;
}

#define NEX_CORE_FORMAT(buf)                         \
  char buf[NEX_LOG_BUF_LEN];                         \
  do {                                               \
    va_list ap;                                      \
    va_start(ap, format);                            \
    int n_ = vsnprintf(buf, NEX_LOG_LINE_MAX, format, ap); \
    va_end(ap);                                      \
    if (n_ < 0) buf[0] = '\0';                       \
  } while (0)

void NexCoreLevelLog(u8 level, const char* format, ...) {
  NEX_CORE_FORMAT(buf);
  Hook(buf);
  NexLevelPrintf(level, "%s", buf);
}

void NexCorePrint(u32 scrn, u32 file, const char* format, ...) {
  NEX_CORE_FORMAT(buf);
  Hook(buf);
  NexPrintf(scrn, file, "%s", buf);
}

void NexCoreTrace(u32 scrn, u32 file, const char* format, ...) {
  NEX_CORE_FORMAT(buf);
  Hook(buf);
  NexTrcPrintf(scrn, file, "%s", buf);
}

void NexCoreLogWrite(u32 type, u32 scrn, u32 file, const char* text, u32 len) {
  if (text != nullptr) Hook(text);
  CNexLog::LogQueWrite(type, scrn, file, text, len);
}

void NexShowPrint(const char* format, ...) {
  NEX_CORE_FORMAT(buf);
  {
    std::lock_guard<std::mutex> guard(g_hookLock);
    if (g_pfShowSink != nullptr) {
      g_pfShowSink(buf, g_pShowSinkCtx);
      return;
    }
  }
  NexPrintf(1, 0, "%s", buf);
}

BOOL32 NexCoreLongMsgTrc() { return NexLongMsgTrcGet() != 0; }

int NexCoreMailboxPending(int rd, int* bytes) {
  *bytes = 0;
  if (rd < 0) return -1;
  return ioctl(rd, FIONREAD, bytes);
}
