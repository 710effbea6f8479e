// Module logging: gates, formatting and the hand-over to the log stack.
#include "mtlog/mtlog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "mtlog_internal.h"
#include "mtutils/mtsysdir.h"
#include "nex/nexlog.h"
#include "nex/nextelnet.h"
#include "nex/nexvos.h"

namespace {

constexpr int kLevelBufLen = 8192;    // MT_LOG_TEXT_MAX + terminator, with room
constexpr int kConsoleBufLen = 2048;  // MT_PRINTF_TEXT_MAX + terminator, with room
// MtLogGetTimeStamp copies this many bytes at most, zero padding included, so a caller that wants
// a terminated stamp passes a buffer of at least this size. VConsole keeps one byte more.
constexpr int kStampLen = 65;

// The console switch starts off, so VConsole prints nothing until lcprintfon sets it. The error
// gate reads it too, to decide on the echo.
std::atomic<u8> g_byPrintfOn{0};
std::atomic<u32> g_dwAllOn{1};
std::atomic<u16> g_wStampSecond{0};
std::atomic<u16> g_wStampCount{0};

// The mutex is allocated once and never destroyed, so a line printed while static objects are
// being torn down at exit still finds a valid lock.
std::mutex& HookLock() {
  static std::mutex* mu = new std::mutex;
  return *mu;
}
// Function and context belong together: both are read and written under HookLock, so a hook never
// runs with the context of another one.
TMtLogHook g_pfHook = nullptr;
void* g_pHookContext = nullptr;

// The lock is held while the hook runs. A hook must therefore not print through this module or
// call MtLogHookSet, since the mutex is not recursive. In return, once MtLogHookSet has returned,
// the previous hook is no longer running and its context may be destroyed.
void CallHook(u32 dwLevel, const char* pchTag, const char* pchText) {
  std::lock_guard<std::mutex> g(HookLock());
  if (g_pfHook != nullptr) g_pfHook(dwLevel, pchTag, pchText, g_pHookContext);
}

// Appends " extra" to the text in pchLine (a buffer of more than nLimit bytes)
// when text, blank and extra fit in nLimit characters; else leaves it.
void AppendExtra(char* pchLine, size_t nLimit, const std::string& strExtra) {
  size_t n = strlen(pchLine);
  // The 1 stands for the blank. With a limit of 10, a text of 5 and an extra of 4 just fit: the
  // blank goes to index 5 and the terminator to index 10, which is why the buffer must be longer
  // than nLimit. An empty text still gets its blank, giving " tail".
  if (n + strExtra.size() + 1 > nLimit) return;
  pchLine[n] = ' ';
  memcpy(pchLine + n + 1, strExtra.data(), strExtra.size());
  pchLine[n + 1 + strExtra.size()] = '\0';
}

// Common path of the level printers: gate, format, append, write. pstrExtra is null for the plain
// forms and set for the Ex forms.
void VLevel(mtlog::EmGate emGate, u32 dwLevel, const std::string& strTag,
            const std::string* pstrExtra, const char* szFormat, va_list ap) {
  bool bConsole = true;
  // The gate comes before the formatting, so a suppressed line costs no vsnprintf.
  if (szFormat == nullptr || !mtlog::GatePasses(emGate, strTag, &bConsole)) return;
  char achText[kLevelBufLen];  // vsnprintf terminates it
  // The size passed cuts the text at MT_LOG_TEXT_MAX characters. A result above that only means
  // the text was cut and the line is still written; a negative result is a formatting error and
  // drops it.
  if (vsnprintf(achText, MT_LOG_TEXT_MAX + 1, szFormat, ap) < 0) return;
  if (pstrExtra != nullptr) AppendExtra(achText, MT_LOG_TEXT_MAX, *pstrExtra);
  mtlog::WriteLine(dwLevel, strTag, achText, bConsole);
}

void VConsole(bool bStamp, const std::string* pstrExtra, const char* szFormat, va_list ap) {
  if (g_byPrintfOn.load() == 0 || szFormat == nullptr) return;
  char achText[kConsoleBufLen];  // vsnprintf terminates it
  int n = vsnprintf(achText, MT_PRINTF_TEXT_MAX + 1, szFormat, ap);
  // The second test catches a text that starts with a zero character: "%c" with 0 gives n = 1 but
  // nothing to show. An empty text is dropped even when an extra text was passed, unlike in the
  // level printers.
  if (n <= 0 || achText[0] == '\0') return;
  // The console forms append only when the line stays below 2048.
  if (pstrExtra != nullptr) AppendExtra(achText, MT_PRINTF_TEXT_MAX, *pstrExtra);
  char achStamp[kStampLen + 1];
  // Without a stamp, both stamp and tag stay empty and the line starts with the two blanks of the
  // format: "  bare line". The zeroed last byte lies beyond what MtLogGetTimeStamp can write, so
  // the stamp is terminated in any case.
  memset(achStamp, 0, sizeof(achStamp));
  char achTag[16] = {};
  if (bStamp) {
    MtLogGetTimeStamp(achStamp, kStampLen);
    // The tag brings its own leading blank, so a stamped line has two blanks before "[0000]".
    snprintf(achTag, sizeof(achTag), " [%04d]", 0);
  }
  NexStdoutPrintf("%s %s %s\n", achStamp, achTag, achText);
  NexPrintf(1, 0, "%s %s %s\n", achStamp, achTag, achText);
  // The hook gets the bare text, without stamp, tag or newline. Level 0 and the empty module tag
  // mark it as a console line.
  CallHook(0, "", achText);
}

// The unnamed parameters are there to match the handler type that NexRegCommand takes.
s32 CmdPrintfOn(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                uintptr_t, uintptr_t, uintptr_t) {
  lcprintfon();
  return 0;
}
s32 CmdPrintfOff(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                 uintptr_t, uintptr_t, uintptr_t) {
  lcprintfoff();
  return 0;
}

}  // namespace

namespace mtlog {

bool GatePasses(EmGate emGate, const std::string& strTag, bool* pbConsole) {
  *pbConsole = true;
  switch (emGate) {
    case EmGate::Always:
      return true;
    case EmGate::Error:
      // Error lines are what a fault report needs most: they always reach the
      // file; the printf switch only keeps them off the console.
      *pbConsole = g_byPrintfOn.load() != 0;
      return true;
    case EmGate::Info:
      // Either switch is enough: with all-on at 0, a tag whose own info switch is on still passes.
      return g_dwAllOn.load() != 0 || LogStackIsInfoOn(strTag);
    case EmGate::Debug:
      return !LogStackIsDebugShielded(strTag);
  }
  // Reached only for a value outside the enumeration; such a line is not written.
  return false;
}

void WriteLine(u32 dwLevel, const std::string& strTag, const char* pchText, bool bConsole) {
  // The hook sees each line that passed its gate, even when bConsole keeps it off the console.
  CallHook(dwLevel, strTag.c_str(), pchText);
  LogStackWrite(strTag, dwLevel, pchText, bConsole ? TRUE : FALSE);
}

}  // namespace mtlog

// ---- Set-up ---------------------------------------------------------------------------

int MtSetRootDir(const char* pchPath, int nKind) {
  MtSysCtrlSetRootDir(pchPath, nKind);
  return 0;
}

int MtGetDir(int nId, char* pchBuf, u32 dwSize, int nFlag) {
  return MtSysCtrlGetDir(nId, pchBuf, dwSize, nFlag);
}

// Only fills in the record and starts nothing, so the settings can be checked without a running
// stack.
TLogStackInitParam MtLogSrvAddrParam(const std::string& strLogFile, int nRemote,
                                     const std::string& strServerName) {
  TLogStackInitParam t;
  t.dwRemote = static_cast<u32>(nRemote);
  t.wFileAppId = MT_LOG_FILE_APPID;
  t.strLogFile = strLogFile;
  t.dwMaxFileSize = MT_LOG_FILE_MAX_SIZE;
  t.dwMaxBackupIndex = MT_LOG_FILE_BACKUPS;
  t.strRemoteAddr = "127.0.0.1";
  t.wRemotePort = 9999;
  t.strServerName = strServerName;
  return t;
}

int MtLogSetSrvAddr(const std::string& strLogFile, int nRemote, const std::string& strServerName) {
  // The set-up may be called again; the console commands are registered just the first time, while
  // LogStackInit is called each time.
  static std::once_flag s_cOnce;
  std::call_once(s_cOnce, [] {
    NexRegCommand("lcprintfon", &CmdPrintfOn, "");
    NexRegCommand("lcprintfoff", &CmdPrintfOff, "");
  });
  // Turns the sense round: success of the stack becomes 0, failure 1.
  return LogStackInit(MtLogSrvAddrParam(strLogFile, nRemote, strServerName)) ? 0 : 1;
}

int MtLogRegModule(const std::string& strTag, const char* pchName, int nFlag) {
  LogStackRegModule(strTag);
  return 0;
}

// Moves two switches together: the info gate and the file output of the stack. After a 0, an info
// line let through by its tag's own switch still reaches the hook and the console, but not the
// file.
void MtLogSetAllOn(int nOn) {
  g_dwAllOn = static_cast<u32>(nOn);
  LogStackSetFileOutput(static_cast<u32>(nOn));
}

BOOL32 MtLogFlush() {
  // Longer than the platform's own wait for its tasks: a busy machine.
  constexpr u32 kWaitMs = 3000;
  return LogStackFileFlush(kWaitMs);
}

// ---- Level printers -------------------------------------------------------------------

#define MT_LOG_DEFINE_PRINTER(name, gate, level)                                          \
  void name(const std::string& strTag, const char* szFormat, ...) {                       \
    va_list ap;                                                                           \
    va_start(ap, szFormat);                                                               \
    VLevel(gate, level, strTag, nullptr, szFormat, ap);                                   \
    va_end(ap);                                                                           \
  }                                                                                       \
  void name##Ex(const std::string& strTag, const std::string& strExtra, const char* szFormat, \
                ...) {                                                                    \
    va_list ap;                                                                           \
    va_start(ap, szFormat);                                                               \
    VLevel(gate, level, strTag, &strExtra, szFormat, ap);                                 \
    va_end(ap);                                                                           \
  }

using mtlog::EmGate;
// Each row defines a plain printer and its Ex form. Just the MtLog family is held back by the info
// and debug gates; the MtObj and MtDump lines of those levels always go to the hook and the stack.
// All three families use the error gate for errors.
MT_LOG_DEFINE_PRINTER(MtLogError, EmGate::Error, MT_LOG_LEVEL_ERROR)
MT_LOG_DEFINE_PRINTER(MtLogWarn, EmGate::Always, MT_LOG_LEVEL_WARN)
MT_LOG_DEFINE_PRINTER(MtLogInfo, EmGate::Info, MT_LOG_LEVEL_INFO)
MT_LOG_DEFINE_PRINTER(MtLogDebug, EmGate::Debug, MT_LOG_LEVEL_DEBUG)
MT_LOG_DEFINE_PRINTER(MtObjLogError, EmGate::Error, MT_LOG_LEVEL_ERROR)
MT_LOG_DEFINE_PRINTER(MtObjLogWarn, EmGate::Always, MT_LOG_LEVEL_WARN)
MT_LOG_DEFINE_PRINTER(MtObjLogInfo, EmGate::Always, MT_LOG_LEVEL_INFO)
MT_LOG_DEFINE_PRINTER(MtObjLogDebug, EmGate::Always, MT_LOG_LEVEL_DEBUG)
MT_LOG_DEFINE_PRINTER(MtDumpLogError, EmGate::Error, MT_LOG_LEVEL_ERROR)
MT_LOG_DEFINE_PRINTER(MtDumpLogWarn, EmGate::Always, MT_LOG_LEVEL_WARN)
MT_LOG_DEFINE_PRINTER(MtDumpLogInfo, EmGate::Always, MT_LOG_LEVEL_INFO)
MT_LOG_DEFINE_PRINTER(MtDumpLogDebug, EmGate::Always, MT_LOG_LEVEL_DEBUG)
#undef MT_LOG_DEFINE_PRINTER

void MtLogInfoStr(const std::string& strTag, std::string& strText) {
  bool bConsole = true;
  // Tested before the text is touched, so a gated call leaves the caller's string as it was.
  if (!mtlog::GatePasses(EmGate::Info, strTag, &bConsole)) return;
  // Changes the caller's string, and takes off one newline only: "two\n\n" becomes "two\n". A lone
  // "\n" becomes empty and nothing is written.
  if (!strText.empty() && strText.back() == '\n') strText.pop_back();
  if (strText.empty()) return;
  // The cut is made on a copy; the caller's string keeps its full length.
  const std::string strLine = strText.substr(0, MT_LOG_TEXT_MAX);
  mtlog::WriteLine(MT_LOG_LEVEL_INFO, strTag, strLine.c_str(), bConsole);
}

// ---- Console printers -----------------------------------------------------------------

void MtPrintf(const char* szFormat, ...) {
  va_list ap;
  va_start(ap, szFormat);
  VConsole(true, nullptr, szFormat, ap);
  va_end(ap);
}

void MtTracePrintf(const char* szFormat, ...) {
  va_list ap;
  va_start(ap, szFormat);
  VConsole(true, nullptr, szFormat, ap);
  va_end(ap);
}

void MtPrintfNoTime(const char* szFormat, ...) {
  va_list ap;
  va_start(ap, szFormat);
  VConsole(false, nullptr, szFormat, ap);
  va_end(ap);
}

void MtPrintfEx(const std::string& strExtra, const char* szFormat, ...) {
  va_list ap;
  va_start(ap, szFormat);
  VConsole(true, &strExtra, szFormat, ap);
  va_end(ap);
}

void MtPrintfExNoTime(const std::string& strExtra, const char* szFormat, ...) {
  va_list ap;
  va_start(ap, szFormat);
  VConsole(false, &strExtra, szFormat, ap);
  va_end(ap);
}

void lcprintfon() {
  g_byPrintfOn = 1;
  NexPrintf(1, 0, "[lcprintfon] show printf log!!!\n");
}

void lcprintfoff() {
  g_byPrintfOn = 0;
  // Printed through NexPrintf directly, because VConsole would drop the message now that the
  // switch is off.
  NexPrintf(1, 0, "[lcprintfoff] hide printf log!!!\n");
}

BOOL32 MtLogIsPrintfOn() { return g_byPrintfOn.load() != 0 ? TRUE : FALSE; }

// The number after the dot is not a fraction of a second but the count of stamps taken in that
// second. Three stamps at second 11 end in 11.01, 11.02 and 11.03, and the first one at second 12
// in 12.01. The hundredth ends in .100, since %02d sets a minimum width only.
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
  // The copy at the end takes bytes beyond the text as well, so the whole field must be zeroed
  // first.
  memset(achField, 0, sizeof(achField));
  snprintf(achField, sizeof(achField), "%d-%d-%d %d:%02d:%02d.%02d", tTime.wYear, tTime.wMonth,
           tTime.wDay, tTime.wHour, tTime.wMinute, tTime.wSecond, wCount);
  if (nSize <= 0) return;
  // A short buffer gets the first nSize bytes and no terminator: size 4 receives "2030". A larger
  // one gets exactly kStampLen bytes, and its rest is left alone.
  memcpy(pchBuf, achField, nSize >= kStampLen ? kStampLen : static_cast<size_t>(nSize));
}

void MtSafeMemcpy(void* pDst, u32 dwDstSize, const void* pSrc, u32 dwSrcSize, const char* pchFile,
                  int nLine) {
  // A size of zero counts as invalid just like a null pointer: it is reported and nothing is
  // copied. The report goes through MtPrintf, so it shows only while the printf switch is on.
  if (pDst == nullptr || pSrc == nullptr || dwDstSize == 0 || dwSrcSize == 0) {
    // Whether each pointer is set, never where it points.
    MtPrintf("SAFE_MEMCPY Invalid Param(pDst:%s,dwDstSize:%d,pSrc:%s,dwSrcSize:%d)(%s:(%d))!",
             pDst != nullptr ? "set" : "null", dwDstSize, pSrc != nullptr ? "set" : "null", dwSrcSize,
             pchFile != nullptr ? pchFile : "", nLine);
    return;
  }
  if (dwSrcSize > dwDstSize) {
    // Reporting does not stop the copy: a source of 6 into a destination of 4 still delivers the
    // first 4 bytes, without a terminator.
    MtPrintf("SAFE_MEMCPY dwDstSize(%d) < dwSrcSize(%d) (%s:(%d))!", dwDstSize, dwSrcSize,
             pchFile != nullptr ? pchFile : "", nLine);
  }
  memcpy(pDst, pSrc, dwSrcSize < dwDstSize ? dwSrcSize : dwDstSize);
}

// A null pfHook removes the hook. The call waits for a hook that is running.
void MtLogHookSet(TMtLogHook pfHook, void* pContext) {
  std::lock_guard<std::mutex> g(HookLock());
  g_pfHook = pfHook;
  g_pHookContext = pContext;
}
