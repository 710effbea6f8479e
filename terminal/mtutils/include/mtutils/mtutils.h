// The terminal stack's utility library: error codes, files and processes,
// clocks, random values and the library's start-up. The text, address, port
// and block-registry parts have headers of their own, included at the end.
//
// Results: 0 is success; a failure is 1 or MtUtilsErrCode(id). Tests return
// 1 or 0. Every function may be called from any task unless said otherwise.
#ifndef MTUTILS_MTUTILS_H
#define MTUTILS_MTUTILS_H

#include "mtutils/mtutilserr.h"
#include "nex/nextypes.h"

#define MTUTILS_VERSION "mtutils-1.1.20140513"

// Longest path MtMakeDirs accepts.
#define MTUTILS_MAX_PATH 256

// Mode of the directories the library creates; key folders pass
// MTUTILS_KEY_DIR_MODE to MtMakeDirsEx.
#define MTUTILS_DIR_MODE 0755u
#define MTUTILS_KEY_DIR_MODE 0700u

extern "C" {

// ---- Files and processes ----------------------------------------------------

// Current working directory into buf (terminated). 0, or 1 on failure
// (missing buffer, too small).
u32 MtGetCurDir(char* pchBuf, u32 dwSize);
// One directory, mode 0755. 0 created; MtUtilsErrCode(0) when the path exists;
// 1 when it cannot be created (missing or empty path included).
u32 MtMakeDir(const char* pchPath);
// Every missing level of a path (at most 256 characters), mode 0755; a leading
// "./" is skipped and the root is never tried. 0, or MtUtilsErrCode(8) for a
// missing or over-long path or a level that cannot be created.
u32 MtMakeDirs(const char* pchPath);
// MtMakeDirs with the mode of the levels it creates (0700 for key folders).
u32 MtMakeDirsEx(const char* pchPath, u32 dwMode);
// Existence of any kind of entry: 1 or 0.
BOOL32 MtIsDirExist(const char* pchPath);
BOOL32 MtIsFileExist(const char* pchPath);
// An empty file when absent. 0; MtUtilsErrCode(0) when it exists;
// MtUtilsErrCode(8) when it cannot be created. Never truncates a file.
u32 MtCreateFile(const char* pchPath);
// 0, or 1 on failure.
u32 MtRenameFile(const char* pchFrom, const char* pchTo);
u32 MtRemoveFile(const char* pchPath);
// Flag 0: mode 0755 (owner writes; everyone reads and runs); otherwise mode 0
// (no access). 0, or 1 on failure.
u32 MtChmodFile(const char* pchPath, BOOL32 bNoAccess);
// Closes a descriptor (the first argument is ignored). 1 closed, 0 on failure.
BOOL32 MtCloseFile(void* pIgnored, int nFd);
// Size in bytes. 0, or 1 when the file cannot be opened or is 4 GiB or more.
u32 MtGetFileSize(const char* pchPath, u32* pdwSize);
// Starts an image in a child process without a shell: argument vector
// {pchArg} (the image path when pchArg is null), an empty environment, and
// the clean signal state and descriptors of process/spawn.h. Does not wait. 0 with the child's id in *pdwPid (may be null);
// MtUtilsErrCode(7) for a missing or empty path; 1 when no child can be made
// or the image cannot be started.
u32 MtStartProcess(const char* pchImage, const char* pchArg, u32* pdwPid);

// ---- Clocks and identifiers -----------------------------------------------------

// The platform tick (NexTickGet): 10 ms units of the replaceable clock.
u32 MtGetTick();

// Local time of the replaceable clock's wall time.
struct TMtLocalTime {
  s32 nYear;  // four digits
  s32 nMonth;  // 1..12
  s32 nDay;    // 1..31
  s32 nHour;   // 0..23
  s32 nMinute;
  s32 nSecond;  // 0..60
  s32 nMilliSecond;
};
// Fills the record; leaves it as it was when the time cannot be split (or for null).
void MtGetLocalTime(TMtLocalTime* ptTime);
// Whole seconds of the first and second numbers of "/proc/uptime"; 0 when unreadable.
u32 MtGetUpTime();
u32 MtGetIdleTime();
// The calling thread's system id (as task listings show it).
u32 MtGetThreadId();
// errno of the calling thread.
s32 MtGetLastError();
BOOL32 MtIsLittleEndian();

// ---- Random values -------------------------------------------------------------------

// A value in 0..n-1 from the system's generator that never equals the value
// this function returned last (one process-wide last value, 0 at start);
// 0 for n of 0 or 1. Never sleeps.
u32 MtGetRandom(u32 dwRange);
// Writes 34 lower-case hex digits, no two neighbours equal, from the system's
// generator; no terminator (the buffer holds at least 34 bytes).
// 0, or MtUtilsErrCode(7) for a null buffer.
u32 MtGetRandomGuid(char* pchOut);
// The same from the given generator, which fills the buffer and returns 1 (any
// other value: MtUtilsErrCode(7), the output unfinished).
u32 MtGetRandomGuidFrom(char* pchOut, int (*pfBytes)(u8* pbyBuf, size_t nLen));

// ---- Console and start-up ---------------------------------------------------------------

// Formats at most 255 characters and writes them to standard output when not empty.
void MtUtilsPrintf(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

// Once per process: hands the print function to the blocked-task registry and
// registers "mtutilshelp", "mtshowblock" and "mtutilsver". Later calls change
// nothing. Returns 1.
BOOL32 MtUtilsInit(TMtPrintFunc pfPrint);

}  // extern "C"

#include "mtutils/mtaddr.h"
#include "mtutils/mtblock.h"
#include "mtutils/mtportprobe.h"
#include "mtutils/mtsysdir.h"
#include "mtutils/mttext.h"

#endif  // MTUTILS_MTUTILS_H
