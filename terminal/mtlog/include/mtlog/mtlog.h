// Module logging of the terminal stack: level printers per module tag, the
// console printers behind the printf switch, a time stamp and the bounded
// copy SAFE_MEMCPY.
//
// Every function may be called from any task. The switches are plain words
// read without a lock. A printer formats into its own stack buffer and hands
// the finished line on; a gated printer returns before formatting.
//
// Gates: MtLogError only while the printf switch is on (off at start);
// MtLogWarn always; MtLogInfo while the all-on flag is set (1 at start);
// MtLogDebug only for tags whose debug output is switched on (none yet).
#ifndef MTLOG_MTLOG_H
#define MTLOG_MTLOG_H

#include <string>

#include "nex/nextypes.h"

#define MT_LOG_LEVEL_DEBUG 10000u
#define MT_LOG_LEVEL_INFO 20000u
#define MT_LOG_LEVEL_WARN 30000u
#define MT_LOG_LEVEL_ERROR 40000u

// Longest text of one level line (the rest is cut).
#define MT_LOG_TEXT_MAX 8190
// Longest text of one console printer line.
#define MT_PRINTF_TEXT_MAX 2046

// Registers a module tag (names begin "MDL_"). The name and the flag are not
// used. Returns 0.
int MtLogRegModule(const std::string& strTag, const char* pchName, int nFlag);

// The all-on flag: while set, info lines of every tag are written.
void MtLogSetAllOn(int nOn);

void MtLogError(const std::string& strTag, const char* szFormat, ...)
    __attribute__((format(printf, 2, 3)));
void MtLogWarn(const std::string& strTag, const char* szFormat, ...)
    __attribute__((format(printf, 2, 3)));
void MtLogInfo(const std::string& strTag, const char* szFormat, ...)
    __attribute__((format(printf, 2, 3)));
void MtLogDebug(const std::string& strTag, const char* szFormat, ...)
    __attribute__((format(printf, 2, 3)));

// Console printers: only while the printf switch is on. A line is the time
// stamp, " [0000]", the text and a newline, written to standard output and
// to the platform console.
void MtPrintf(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
void MtTracePrintf(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

// The printf switch. The two switch printers print their line to the
// console (NexPrintf) whatever the switch was.
void lcprintfon();
void lcprintfoff();
BOOL32 MtLogIsPrintfOn();

// "Y-M-D h:mm:ss.nn" where nn counts the stamps taken within the same second.
// Copies at most nSize bytes (all 65 bytes of the field when nSize >= 65;
// a shorter buffer gets the first nSize bytes, without a terminator).
void MtLogGetTimeStamp(char* pchBuf, int nSize);

// Copies min(dwDstSize, dwSrcSize) bytes. Null pointers or a zero size copy
// nothing; both that and a source longer than the destination are reported
// through MtPrintf with the caller's file and line.
void MtSafeMemcpy(void* pDst, u32 dwDstSize, const void* pSrc, u32 dwSrcSize, const char* pchFile,
                  int nLine);
#define SAFE_MEMCPY(dst, dstSize, src, srcSize) \
  MtSafeMemcpy((dst), (dstSize), (src), (srcSize), __FILE__, __LINE__)

// Sees every line a printer writes (level lines with their level and tag,
// console printer lines with level 0 and an empty tag), for tests and tools.
// Called on the logging task while a lock is held: it must not log and must
// return quickly. Null removes it; after the call returns no call runs.
typedef void (*TMtLogHook)(u32 dwLevel, const char* pchTag, const char* pchText, void* pContext);
void MtLogHookSet(TMtLogHook pfHook, void* pContext);

#endif  // MTLOG_MTLOG_H
