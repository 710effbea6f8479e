// Module logging. Until the log stack is attached, level lines go to the
// platform console; the gates and the line texts are already final.
#include "mtlog/mtlog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "nex/nexlog.h"
#include "nex/nexvos.h"

namespace {

constexpr int kLevelBufLen = 8192;    // holds MT_LOG_TEXT_MAX + terminator, with room
constexpr int kConsoleBufLen = 2048;  // holds MT_PRINTF_TEXT_MAX + terminator, with room
constexpr int kStampLen = 65;

std::atomic<u8> g_byPrintfOn{0};
std::atomic<u32> g_dwAllOn{1};
std::atomic<u16> g_wStampSecond{0};
std::atomic<u16> g_wStampCount{0};

std::mutex& HookLock() {
  static std::mutex* mu = new std::mutex;
  return *mu;
}
TMtLogHook g_pfHook = nullptr;
void* g_pHookContext = nullptr;

void CallHook(u32 dwLevel, const char* pchTag, const char* pchText) {
  std::lock_guard<std::mutex> g(HookLock());
  if (g_pfHook != nullptr) g_pfHook(dwLevel, pchTag, pchText, g_pHookContext);
}

const char* LevelName(u32 dwLevel) {
  switch (dwLevel) {
    case MT_LOG_LEVEL_ERROR: return "ERROR";
    case MT_LOG_LEVEL_WARN: return "WARN";
    case MT_LOG_LEVEL_INFO: return "INFO";
    default: return "DEBUG";
  }
}

// The hand-over of a finished level line.
void WriteLevelLine(u32 dwLevel, const std::string& strTag, const char* pchText) {
  NexPrintf(1, 0, "[%-20.20s] %-5s - %s\n", strTag.c_str(), LevelName(dwLevel), pchText);
  CallHook(dwLevel, strTag.c_str(), pchText);
}

void VLevel(u32 dwLevel, const std::string& strTag, const char* szFormat, va_list ap) {
  if (szFormat == nullptr) return;
  char achText[kLevelBufLen];
  memset(achText, 0, sizeof(achText));
  int n = vsnprintf(achText, MT_LOG_TEXT_MAX + 1, szFormat, ap);
  if (n < 0) return;
  WriteLevelLine(dwLevel, strTag, achText);
}

bool InfoOn(const std::string& strTag) {
  // Per-tag info switches belong to the log stack; none is on without it.
  return g_dwAllOn.load() != 0;
}

bool DebugOn(const std::string& strTag) { return false; }

void VConsole(const char* szFormat, va_list ap) {
  if (g_byPrintfOn.load() == 0 || szFormat == nullptr) return;
  char achText[kConsoleBufLen];
  memset(achText, 0, sizeof(achText));
  int n = vsnprintf(achText, MT_PRINTF_TEXT_MAX + 1, szFormat, ap);
  if (n <= 0 || achText[0] == '\0') return;
  char achStamp[kStampLen + 1];
  memset(achStamp, 0, sizeof(achStamp));
  MtLogGetTimeStamp(achStamp, kStampLen);
  char achTag[16];
  snprintf(achTag, sizeof(achTag), " [%04d]", 0);
  printf("%s %s %s\n", achStamp, achTag, achText);
  NexPrintf(1, 0, "%s %s %s\n", achStamp, achTag, achText);
  CallHook(0, "", achText);
}

}  // namespace

int MtLogRegModule(const std::string& strTag, const char* pchName, int nFlag) { return 0; }

void MtLogSetAllOn(int nOn) { g_dwAllOn = static_cast<u32>(nOn); }

void MtLogError(const std::string& strTag, const char* szFormat, ...) {
  if (g_byPrintfOn.load() == 0) return;
  va_list ap;
  va_start(ap, szFormat);
  VLevel(MT_LOG_LEVEL_ERROR, strTag, szFormat, ap);
  va_end(ap);
}

void MtLogWarn(const std::string& strTag, const char* szFormat, ...) {
  va_list ap;
  va_start(ap, szFormat);
  VLevel(MT_LOG_LEVEL_WARN, strTag, szFormat, ap);
  va_end(ap);
}

void MtLogInfo(const std::string& strTag, const char* szFormat, ...) {
  if (!InfoOn(strTag)) return;
  va_list ap;
  va_start(ap, szFormat);
  VLevel(MT_LOG_LEVEL_INFO, strTag, szFormat, ap);
  va_end(ap);
}

void MtLogDebug(const std::string& strTag, const char* szFormat, ...) {
  if (!DebugOn(strTag)) return;
  va_list ap;
  va_start(ap, szFormat);
  VLevel(MT_LOG_LEVEL_DEBUG, strTag, szFormat, ap);
  va_end(ap);
}

void MtPrintf(const char* szFormat, ...) {
  va_list ap;
  va_start(ap, szFormat);
  VConsole(szFormat, ap);
  va_end(ap);
}

void MtTracePrintf(const char* szFormat, ...) {
  va_list ap;
  va_start(ap, szFormat);
  VConsole(szFormat, ap);
  va_end(ap);
}

void lcprintfon() {
  g_byPrintfOn = 1;
  NexPrintf(1, 0, "[lcprintfon] show printf log!!!\n");
}

void lcprintfoff() {
  g_byPrintfOn = 0;
  NexPrintf(1, 0, "[lcprintfoff] hide printf log!!!\n");
}

BOOL32 MtLogIsPrintfOn() { return g_byPrintfOn.load() != 0 ? TRUE : FALSE; }

void MtLogGetTimeStamp(char* pchBuf, int nSize) {
  if (pchBuf == nullptr) return;
  TNexTimeInfo tTime{};
  NexGetTimeInfo(&tTime);
  u16 wCount;
  if (g_wStampSecond.load() == tTime.wSecond) {
    wCount = static_cast<u16>(g_wStampCount.fetch_add(1) + 1);
  } else {
    g_wStampSecond = tTime.wSecond;
    g_wStampCount = 1;
    wCount = 1;
  }
  char achField[kStampLen];
  memset(achField, 0, sizeof(achField));
  snprintf(achField, sizeof(achField), "%d-%d-%d %d:%02d:%02d.%02d", tTime.wYear, tTime.wMonth,
           tTime.wDay, tTime.wHour, tTime.wMinute, tTime.wSecond, wCount);
  if (nSize <= 0) return;
  memcpy(pchBuf, achField, nSize >= kStampLen ? kStampLen : static_cast<size_t>(nSize));
}

void MtSafeMemcpy(void* pDst, u32 dwDstSize, const void* pSrc, u32 dwSrcSize, const char* pchFile,
                  int nLine) {
  if (pDst == nullptr || pSrc == nullptr || dwDstSize == 0 || dwSrcSize == 0) {
    MtPrintf("SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!",
             static_cast<u32>(reinterpret_cast<uintptr_t>(pDst)), dwDstSize,
             static_cast<u32>(reinterpret_cast<uintptr_t>(pSrc)), dwSrcSize,
             pchFile != nullptr ? pchFile : "", nLine);
    return;
  }
  if (dwSrcSize > dwDstSize) {
    MtPrintf("SAFE_MEMCPY dwDstSize(%d) < dwSrcSize(%d) (%s:(%d))!", dwDstSize, dwSrcSize,
             pchFile != nullptr ? pchFile : "", nLine);
  }
  memcpy(pDst, pSrc, dwSrcSize < dwDstSize ? dwSrcSize : dwDstSize);
}

void MtLogHookSet(TMtLogHook pfHook, void* pContext) {
  std::lock_guard<std::mutex> g(HookLock());
  g_pfHook = pfHook;
  g_pHookContext = pContext;
}
