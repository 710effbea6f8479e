// Start-up of the utility library and its console commands.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "mtutils/mtutils.h"
#include "nex/nexlog.h"
#include "nex/nextelnet.h"
#include "nex/nexvos.h"

namespace {

// Sets up the library once and provides its console commands and a bounded print function.
// MtUtilsInit holds this lock while it tests and sets g_bInitd, so concurrent calls cannot
// register the commands twice. The lock is created on first use and not destroyed.
CNexLock& InitLock() {
  static CNexLock* lock = new CNexLock();
  return *lock;
}

bool g_bInitd = false;

// Console commands have the console's full shape; these take no arguments.
#define MT_CMD_NO_ARGS uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, \
                       uintptr_t, uintptr_t, uintptr_t, uintptr_t

s32 mtutilshelp(MT_CMD_NO_ARGS) {
  NexPrintf(1, 0, "mtshowblock():print block info\n");
  NexPrintf(1, 0, "mtutilsver():print version of mtutils\n");
  return 0;
}

s32 mtshowblock(MT_CMD_NO_ARGS) {
  MtShowBlockInfo();
  return 0;
}

s32 mtutilsver(MT_CMD_NO_ARGS) {
  NexPrintf(1, 0, "version: %s   compile time: %s:%s\n", MTUTILS_VERSION, __DATE__, __TIME__);
  return 0;
}

}  // namespace

extern "C" {

void MtUtilsPrintf(const char* szFormat, ...) {
  if (szFormat == nullptr) return;
  char buf[256];
  va_list ap;
  va_start(ap, szFormat);
  const int n = vsnprintf(buf, sizeof(buf), szFormat, ap);
  va_end(ap);
  if (n <= 0) return;
  // Passing the finished text through "%s" keeps percent signs in it from being read as formats.
  // Text beyond 255 characters was cut above.
  NexStdoutPrintf("%s", buf);
}

BOOL32 MtUtilsInit(TMtPrintFunc pfPrint) {
  CAutoLock lock(&InitLock());
  // Later calls return TRUE but ignore their pfPrint. A null one in the first call silences
  // mtshowblock until MtSetUtilsPrintFunc sets another.
  if (!g_bInitd) {
    MtSetUtilsPrintFunc(pfPrint);
    NexRegCommand("mtutilshelp", &mtutilshelp, "", "");
    NexRegCommand("mtshowblock", &mtshowblock, "", "");
    NexRegCommand("mtutilsver", &mtutilsver, "", "");
    g_bInitd = true;
  }
  return TRUE;
}

}  // extern "C"
