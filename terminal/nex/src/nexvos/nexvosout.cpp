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

}  // namespace

void NexVosOutputSet(TNexVosPrint pfPrint, TNexVosLevelPrint pfLevelPrint) {
  g_pfPrint.store(pfPrint);
  g_pfLevelPrint.store(pfLevelPrint);
}

void NexVosPrint(u32 dwScrn, u32 dwFile, const char* pchFormat, ...) {
  TNexVosPrint print = g_pfPrint.load();
  if (print == nullptr || (dwScrn == 0 && dwFile == 0)) return;
  char buf[kLineMax];
  va_list ap;
  va_start(ap, pchFormat);
  int n = vsnprintf(buf, sizeof(buf), pchFormat, ap);
  va_end(ap);
  if (n < 0) return;
  print(dwScrn, dwFile, buf);
}

void NexVosLevelPrint(u8 byLevel, const char* pchFormat, ...) {
  TNexVosLevelPrint print = g_pfLevelPrint.load();
  if (print == nullptr) return;
  char buf[kLineMax];
  va_list ap;
  va_start(ap, pchFormat);
  int n = vsnprintf(buf, sizeof(buf), pchFormat, ap);
  va_end(ap);
  if (n < 0) return;
  print(byLevel, buf);
}
