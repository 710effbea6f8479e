// Module logging of the terminal stack: level printers per module tag (over
// the log stack), the console printers behind the printf switch, a time
// stamp, the bounded copy SAFE_MEMCPY and the root directory forwards.
//
// Every function may be called from any task. The switches are plain words
// read without a lock. A printer formats into its own stack buffer and hands
// the finished line to the log stack; a gated printer returns before
// formatting.
//
// Gates of the level printers:
//   MtLogError  always reaches the log file; its console echo only while the
//               printf switch is on (off at start). So do all error printers.
//   MtLogWarn   always.
//   MtLogInfo   while the all-on flag is set (1 at start), or for tags
//               switched on with "lclogon".
//   MtLogDebug  only for tags switched on with "lcdbgon".
//   MtObjLog*/MtDumpLog* other than the error printers: always.
// What then reaches the console and the file is the log stack's decision
// (console: warn and error always, info and debug by the module switches;
// file: everything but debug, once file output is on, see MtLogSetAllOn).
// Lines logged before MtLogSetSrvAddr or under a tag never registered with
// MtLogRegModule are dropped.
//
// Log schema messages through mtredact.h only: it masks secrets.
#ifndef MTLOG_MTLOG_H
#define MTLOG_MTLOG_H

#include <string>

#include "logstack/logstack.h"
#include "nex/nextypes.h"

#define MT_LOG_LEVEL_DEBUG 10000u
#define MT_LOG_LEVEL_INFO 20000u
#define MT_LOG_LEVEL_WARN 30000u
#define MT_LOG_LEVEL_ERROR 40000u

// Longest text of one level line (the rest is cut).
#define MT_LOG_TEXT_MAX 8190
// Longest text of one console printer line.
#define MT_PRINTF_TEXT_MAX 2046

// The stack's log file, under the log root.
#define MT_LOG_FILE_SUBPATH "/log/mtlog.txt"
#define MT_LOG_FILE_APPID 300
#define MT_LOG_FILE_MAX_SIZE 2097152u
#define MT_LOG_FILE_BACKUPS 50u

// ---- Set-up -------------------------------------------------------------------------

// Kind 0 sets the configuration root, any other kind the log root (at most
// 127 characters kept). Returns 0.
int MtSetRootDir(const char* pchPath, int nKind);
// The directory table lookup of the utilities (MtSysCtrlGetDir), its result
// unchanged: 1 with the path copied, 0 for a null buffer or an unknown id.
int MtGetDir(int nId, char* pchBuf, u32 dwSize, int nFlag);

// The log stack's start record for a log file: file-writer application 300,
// 2 MiB per file, 50 backups, remote receiver 127.0.0.1:9999.
TLogStackInitParam MtLogSrvAddrParam(const std::string& strLogFile, int nRemote,
                                     const std::string& strServerName);
// Starts the log stack once with that record (the platform must be started)
// and registers the console commands "lcprintfon" and "lcprintfoff".
// The stack's start passes the log root + MT_LOG_FILE_SUBPATH, remote flag 0
// and an empty server name. 0 done (also when started before), 1 failure.
int MtLogSetSrvAddr(const std::string& strLogFile, int nRemote, const std::string& strServerName);

// Registers a module tag (names begin "MDL_"). The name and the flag are not
// used. Returns 0.
int MtLogRegModule(const std::string& strTag, const char* pchName, int nFlag);

// The all-on flag (info lines of every tag) and the file output of the log
// stack follow it. System control sets it from emMt_Cfg_Log.
void MtLogSetAllOn(int nOn);
// Before the platform quits: the lines logged so far reach the file writer
// (bounded wait; FALSE when it ran out).
BOOL32 MtLogFlush();

// ---- Level printers -----------------------------------------------------------------
// Plain form (tag, format, ...) and extended form (tag, extra, format, ...),
// which appends a blank and the extra text when both fit in 8190 characters.

#define MT_LOG_DECLARE_PRINTER(name)                                                       \
  void name(const std::string& strTag, const char* szFormat, ...)                          \
      __attribute__((format(printf, 2, 3)));                                               \
  void name##Ex(const std::string& strTag, const std::string& strExtra, const char* szFormat, \
                ...) __attribute__((format(printf, 3, 4)));

MT_LOG_DECLARE_PRINTER(MtLogError)
MT_LOG_DECLARE_PRINTER(MtLogWarn)
MT_LOG_DECLARE_PRINTER(MtLogInfo)
MT_LOG_DECLARE_PRINTER(MtLogDebug)
MT_LOG_DECLARE_PRINTER(MtObjLogError)
MT_LOG_DECLARE_PRINTER(MtObjLogWarn)
MT_LOG_DECLARE_PRINTER(MtObjLogInfo)
MT_LOG_DECLARE_PRINTER(MtObjLogDebug)
MT_LOG_DECLARE_PRINTER(MtDumpLogError)
MT_LOG_DECLARE_PRINTER(MtDumpLogWarn)
MT_LOG_DECLARE_PRINTER(MtDumpLogInfo)
MT_LOG_DECLARE_PRINTER(MtDumpLogDebug)
#undef MT_LOG_DECLARE_PRINTER

// Gated like MtLogInfo. Removes one trailing "\n" from the caller's text,
// then writes it at info level (cut to MT_LOG_TEXT_MAX). An empty text
// writes nothing.
void MtLogInfoStr(const std::string& strTag, std::string& strText);

// ---- Console printers -----------------------------------------------------------------
// Only while the printf switch is on; an empty text prints nothing. A line is
// the time stamp, " [0000]", the text and a newline, written to standard
// output and to the platform console. The NoTime forms leave stamp and tag
// field empty; the Ex forms append a blank and the extra text when it fits.

void MtPrintf(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
void MtTracePrintf(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
void MtPrintfNoTime(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
void MtPrintfEx(const std::string& strExtra, const char* szFormat, ...)
    __attribute__((format(printf, 2, 3)));
void MtPrintfExNoTime(const std::string& strExtra, const char* szFormat, ...)
    __attribute__((format(printf, 2, 3)));

// The printf switch ("lcprintfon" / "lcprintfoff" on the console). The two
// switch printers print their line to the console (NexPrintf) whatever the
// switch was.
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

// Sees every line a printer writes (level lines with their level and tag, as
// handed to the log stack, console printer lines with level 0 and an empty
// tag), for tests and tools. Called on the logging task while a lock is
// held: it must not log and must return quickly. Null removes it; after the
// call returns no call runs.
typedef void (*TMtLogHook)(u32 dwLevel, const char* pchTag, const char* pchText, void* pContext);
void MtLogHookSet(TMtLogHook pfHook, void* pContext);

#endif  // MTLOG_MTLOG_H
