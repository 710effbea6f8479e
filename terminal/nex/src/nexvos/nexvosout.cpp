// Where the OS layer's messages go (see nexvos_internal.h).
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "nexvos/nexvos_internal.h"

namespace {

std::atomic<TNexVosPrint> g_pfPrint{nullptr};
std::atomic<TNexVosLevelPrint> g_pfLevelPrint{nullptr};

// The log's own line limit; the layer's messages are far shorter.
constexpr size_t kLineMax = 6000;

// Text beyond the buffer is cut to 5999 characters and still counts as success; false means that
// vsnprintf reported an error.
__attribute__((format(printf, 2, 0))) bool Format(char (&buf)[kLineMax], const char* format, va_list ap) {
  return vsnprintf(buf, sizeof(buf), format, ap) >= 0;
}

}  // namespace

void NexVosOutputSet(TNexVosPrint pfPrint, TNexVosLevelPrint pfLevelPrint) {
  g_pfPrint.store(pfPrint);
  g_pfLevelPrint.store(pfLevelPrint);
}

void NexVosPrint(u32 dwScrn, u32 dwFile, const char* pchFormat, ...) {
  // Loaded once into a local, so that a NexVosOutputSet on another thread cannot put null between
  // the test and the call.
  TNexVosPrint print = g_pfPrint.load();
  // With neither screen nor file wanted, the cost of formatting is saved.
  if (print == nullptr || (dwScrn == 0 && dwFile == 0)) return;
  char buf[kLineMax];
  va_list ap;
  va_start(ap, pchFormat);
  const bool ok = Format(buf, pchFormat, ap);
  va_end(ap);
  if (ok) print(dwScrn, dwFile, buf);
}

void NexVosLevelPrint(u8 byLevel, const char* pchFormat, ...) {
  TNexVosLevelPrint print = g_pfLevelPrint.load();
  if (print == nullptr) return;
  char buf[kLineMax];
  va_list ap;
  va_start(ap, pchFormat);
  const bool ok = Format(buf, pchFormat, ap);
  va_end(ap);
  if (ok) print(byLevel, buf);
}
