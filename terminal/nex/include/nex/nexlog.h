// The platform log: lines are formatted by the caller, copied into a block
// and queued (1024 records) to the task "NexLogTask", which writes them to
// the connected telnet client. Logging never blocks: a full queue drops the
// line and counts it. No platform log file is opened.
//
// Every function may be called from any task. Lines queued before
// CNexLog::LogInit or after the log task ended are dropped silently.
#ifndef NEX_NEXLOG_H
#define NEX_NEXLOG_H

#include "nex/nextypes.h"

#define NEX_LOG_LINE_MAX 5999  // formatted characters offered per line
#define NEX_LOG_BUF_LEN 6000
#define NEX_LOG_QUEUE_LEN 1024
#define NEX_LOG_LEVEL_DEFAULT 20

// Log record types.
#define NEX_LOG_TYPE_NORMAL 0u
#define NEX_LOG_TYPE_ALWAYS 1u  // shown on the console even while screen output is off

// Trace flag bits (per app and process-wide).
#define NEX_TRC_STATE 1u
#define NEX_TRC_MSG 2u
#define NEX_TRC_TIMER 4u
#define NEX_TRC_ALL 7u

struct TNexLogStats {
  u32 dwMsgIncome;
  u32 dwMsgProcessed;
  u32 dwMsgDropped;
  u32 dwMaxMsgWaiting;
  u32 dwScrnLogNum;
  u32 dwFileLogNum;
};

class CNexLog {
 public:
  // Log system start: mailbox "log" (1024 x 8 bytes) and the task "NexLogTask"
  // (priority 250). 1 started (or already running), 0 failure.
  static BOOL32 LogInit();
  // Queues the end record and waits (bounded) until the log task has ended.
  // Records queued behind it are freed unwritten. TRUE when the task ended.
  static BOOL32 LogStop();
  // The common queueing step. pchText may be null (an empty record of that
  // length is queued); dwLen above 6000 is refused with a message.
  static void LogQueWrite(u32 dwType, u32 dwScrn, u32 dwFile, const char* pchText, u32 dwLen);
  // Checks its arguments and opens nothing; always 0.
  static u32 LogFileOpen(const char* szName, u32 dwMaxSizeKB, u32 dwMaxFiles,
                         const char* szParentDir);
  static BOOL32 LogFileClose();
  static BOOL32 IsRunning();
  static void StatsGet(TNexLogStats* ptStats);
  static u32 FileLogNumGet();
  static u32 ScrnLogNumGet();
  static u32 CurFileNoGet();
  static u8 GlobScrnLogLevelGet();
  static u8 GlobFileLogLevelGet();
  static u32 ScrnLogEnableGet();
  // Copies a text into a zeroed buffer (truncating). 0 for a null buffer or
  // text or size 0; otherwise 1 unless the text's length equals the size.
  static BOOL32 StrCopy(char* pchBuf, u32 dwSize, const char* pchText);
};

// The log system stop of the platform shutdown (CNexLog::LogStop).
void NexLogSysStop();

void NexPrintf(u32 dwScrn, u32 dwFile, const char* szFormat, ...)
    __attribute__((format(printf, 3, 4)));
// Written when level <= the global screen / file level (default 20).
void NexLevelPrintf(u8 byLevel, const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
void NexTrcPrintf(u32 dwScrn, u32 dwFile, const char* szFormat, ...)
    __attribute__((format(printf, 3, 4)));
void NexTrcPrintf2(u32 dwScrn, u32 dwFile, const char* szFormat, ...)
    __attribute__((format(printf, 3, 4)));
// Queues an already formatted text of dwLen characters.
void NexPrintBuf(u32 dwScrn, u32 dwFile, const char* pchText, u32 dwLen);
// Copies a text file into the log (screen), in pieces of at most 79 characters.
void NexPrintFile(const char* szPath);

u32 NexLogFileOpen(const char* szName, u32 dwMaxSizeKB, u32 dwMaxFiles);
u32 NexLogFileOpenEx(const char* szParentDir, const char* szName, u32 dwMaxSizeKB, u32 dwMaxFiles);
BOOL32 NexLogFileClose();

void NexScrnLogOn();
void NexScrnLogOff();
void NexLongMsgTrcSet(u32 dwValue);
u32 NexLongMsgTrcGet();

// App 0 sets the global levels or the process-wide trace flags; other ids
// set that app's (a missing app is ignored).
void NexSetLogLevel(u16 wAppId, u8 byFileLevel, u8 byScrnLevel);
void NexSetFileLogLevel(u16 wAppId, u8 byLevel);
void NexSetScrnLogLevel(u16 wAppId, u8 byLevel);
void NexSetTrcFlag(u16 wAppId, u16 wFileFlags, u16 wScrnFlags);
void NexSetFileTrcFlag(u16 wAppId, u16 wFlags);
void NexSetScrnTrcFlag(u16 wAppId, u16 wFlags);
void NexTrcAllOn();
void NexTrcAllOff();
// Send tracing (dispatch task) and receive tracing (node receive); 0 at start.
void NexSendTrcOn();
void NexSendTrcOff();
void NexRcvTrcOn();
void NexRcvTrcOff();
BOOL32 NexSendTrcIsOn();
BOOL32 NexRcvTrcIsOn();

void NexLogShow();
void nexver();

// Collects formatted text (6000 bytes) for console output.
class NexTextBuf {
 public:
  NexTextBuf() { Init(); }
  void Init();
  void Reset();
  // 0 appended; 1 when it does not fit (the error flag then stays set).
  int Append(const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
  const char* getBuf() const;
  int Used() const { return m_nUsed; }
  bool HasError() const { return m_bError; }

 private:
  char m_achBuf[NEX_LOG_BUF_LEN];
  int m_nUsed;
  int m_nLen;
  int m_nSpace;
  bool m_bError;
};

#endif  // NEX_NEXLOG_H
