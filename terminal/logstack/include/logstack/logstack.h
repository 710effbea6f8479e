// The log stack: one process-wide manager over log4cplus, one logger per
// module tag ("MDL_..."), a console appender that prints through the
// platform's log task, a per-module filter switched from the console, and a
// file writer (the "FileLog" application) or a remote UDP receiver.
//
// Road of a line: LogStackWarn (any task) -> the tag's logger -> the console
// appender (NexPrintf, screen only) and the file appender (a post to
// "FileLog", which writes the rolling file on its own task). Nothing waits
// for the disk.
//
// Thread safety: every function may be called from any task. One manager
// lock serialises every log call, the filter switches and the console
// commands; it is never held while a caller's code runs.
//
// Levels are log4cplus's: debug 10000, info 20000, warn 30000, error 40000,
// fatal 50000, off 60000.
#ifndef LOGSTACK_LOGSTACK_H
#define LOGSTACK_LOGSTACK_H

#include <string>

#include "nex/nextypes.h"

#define LOGSTACK_LEVEL_DEBUG 10000u
#define LOGSTACK_LEVEL_INFO 20000u
#define LOGSTACK_LEVEL_WARN 30000u
#define LOGSTACK_LEVEL_ERROR 40000u
#define LOGSTACK_LEVEL_FATAL 50000u
#define LOGSTACK_LEVEL_OFF 60000u

// The line layout of the console and of the log file.
#define LOGSTACK_LAYOUT "[%-20.20c] %D{%Y/%m/%d %H:%M:%S,%q} [%t] %-5p - %m%n"

struct TLogStackInitParam {
  u32 dwRemote = 0;          // 0: local files; other: the remote receiver
  u16 wFileAppId = 300;      // the file-writer application (local mode)
  std::string strLogFile;    // log file path (local mode); its folder is made 0700
  u32 dwMaxFileSize = 2097152;  // bytes per file (local mode; log4cplus keeps at least 200 KiB)
  u32 dwMaxBackupIndex = 50;    // backups path.1 .. path.N (local mode)
  std::string strRemoteAddr = "127.0.0.1";  // dotted IPv4 (remote mode)
  u16 wRemotePort = 9999;                   // (remote mode)
  std::string strServerName;                // sent in place of the context (remote mode)
};

// Registers the console commands (first call only), then initialises the
// stack once: the console appender with the module filter on the root
// logger and, by the record's remote flag, the local file appender (which
// creates the "FileLog" application; the platform must be started) or the
// remote appender. File output starts off (LogStackSetFileOutput).
// Once initialised, a later call changes nothing while the "FileLog"
// application runs; after it ended with the platform, a local record starts
// it again on that record's file (a remote record, or a local one while the
// remote appender is in use, is ignored). Returns 1, also when already
// initialised; 0 when the manager could not be created.
BOOL32 LogStackInit(const TLogStackInitParam& tParam);
// TRUE once LogStackInit has finished.
BOOL32 LogStackIsInited();

// Creates the tag's logger (log4cplus's own locking); 1. Works before
// LogStackInit.
BOOL32 LogStackRegModule(const std::string& strTag);

// Switches the file (or remote) output on or off; nothing before
// initialisation.
void LogStackSetFileOutput(u32 dwOn);

// Logs the text under the tag at the level. 1 when logged; 0 (nothing shown
// anywhere) before initialisation or for a tag that was never registered.
BOOL32 LogStackError(const std::string& strTag, const std::string& strText);
BOOL32 LogStackWarn(const std::string& strTag, const std::string& strText);
BOOL32 LogStackInfo(const std::string& strTag, const std::string& strText);
BOOL32 LogStackDebug(const std::string& strTag, const std::string& strText);
// The common form. With bConsole FALSE the console appender is skipped and
// only the file appender sees the line (error lines while the printf switch
// of the module loggers is off).
BOOL32 LogStackWrite(const std::string& strTag, u32 dwLevel, const std::string& strText,
                     BOOL32 bConsole);

// TRUE when the tag's debug lines are not switched on ("lcdbgon").
BOOL32 LogStackIsDebugShielded(const std::string& strTag);
// TRUE when the tag's console level is exactly info ("lclogon").
BOOL32 LogStackIsInfoOn(const std::string& strTag);

// Lines the file appender could not hand to the writer (its queue was full
// or the application is gone) since the start.
u32 LogStackFileDropCount();

// Waits up to dwWaitMs for the file writer to take every line handed to it
// before the call; TRUE when it did. For a quit of the platform, which drops
// what is still queued.
BOOL32 LogStackFileFlush(u32 dwWaitMs);

// Console commands (also callable directly; a null module means "every
// registered module"). Refusals print their "[error]..." line and change
// nothing. Each returns 0.
s32 lcshowloggers();
s32 lclogon(const char* pchModule);
s32 lclogoff(const char* pchModule);
s32 lcloglvl(const char* pchModule, const char* pchLevel);
s32 lcdbgon(const char* pchModule);
s32 lcdbgoff(const char* pchModule);
s32 lcloghelp();
s32 lcshowosdloggers();

#endif  // LOGSTACK_LOGSTACK_H
