// The log queue and the log task "NexLogTask".
//
// A record is one block of the platform memory: a 16-byte head, the text and
// a NUL. The mailbox carries the block's address. Writers never block; the
// task is the only reader and the only user of the console output.
#include "nex/nexlog.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "nex/nexmem.h"
#include "nex/nextelnet.h"
#include "nex/nexvos.h"
#include "nexlog/nexlog_internal.h"
#include "nexvos/nexvos_internal.h"

namespace {

struct TLogRecord {
  u32 dwType;
  u32 dwScrn;
  u32 dwFile;
  u32 dwLen;
  char achText[1];
};
constexpr u32 kRecordHead = 16;
constexpr u32 kMaxRecordText = NEX_LOG_BUF_LEN;
constexpr u8 kLogTaskPriority = 250;
constexpr u32 kLogTaskStack = 409600;

struct TLogState {
  // Writers announce themselves in dwInflight before they look at bRunning, so
  // the task's end can wait for them before the mailbox is closed.
  std::atomic<bool> bRunning{false};
  std::atomic<int> nInflight{0};
  std::atomic<bool> bForceStop{false};
  std::atomic<int> nRead{-1};
  std::atomic<int> nWrite{-1};
  std::atomic<TASKHANDLE> hTask{0};
  std::mutex initMu;  // serialises LogInit and LogStop

  std::mutex counterMu;
  u32 dwMsgIncome = 0;
  u32 dwMsgProcessed = 0;
  u32 dwMsgDropped = 0;
  u32 dwMaxMsgWaiting = NEX_LOG_QUEUE_LEN;
  u32 dwMsgDone = 0;  // records taken and completely handled

  std::atomic<u32> dwScrnLogNum{0};
  std::atomic<u32> dwFileLogNum{0};
  std::atomic<u8> byGlobScrnLogLevel{NEX_LOG_LEVEL_DEFAULT};
  std::atomic<u8> byGlobFileLogLevel{NEX_LOG_LEVEL_DEFAULT};
  std::atomic<u32> dwScrnLogEnable{1};
  std::atomic<u32> dwLongMsgTrcEnable{0};
  std::atomic<bool> bNoMemReported{false};

  // No platform log file is ever opened; the fields exist for the status line.
  std::mutex fileMu;
  FILE* pFile = nullptr;
  u32 dwLogFileOpen = 0;
  char achLogFileName[512] = {};
  char achParentName[512] = {};
  char achFullName[512] = {};
  u32 dwMaxFileSize = 0;
  u32 dwMaxFileNum = 0;
  u32 dwCurFileNo = 0;

  std::mutex sinkMu;
  TNexLogSink pfSink = nullptr;
  void* pSinkContext = nullptr;

  std::mutex holdMu;
  std::condition_variable holdCv;
  bool bHold = false;
};

TLogState& Log() {
  static TLogState* state = new TLogState();
  return *state;
}

std::atomic<u32> g_dwSendTrc{0};
std::atomic<u32> g_dwRcvTrc{0};

void FreeRecord(TLogRecord* rec) { NexFreeMem(rec); }

// The task has finished with a record it took.
void RecordDone() {
  TLogState& s = Log();
  std::lock_guard<std::mutex> g(s.counterMu);
  s.dwMsgDone++;
}

void WriteScreen(const TLogRecord* rec) {
  TLogState& s = Log();
  NexTelnetPrint(rec->achText);
  std::lock_guard<std::mutex> g(s.sinkMu);
  if (s.pfSink != nullptr) s.pfSink(rec->achText, rec->dwLen, rec->dwType, s.pSinkContext);
}

// Ends the task: no writer may use the mailbox afterwards, so wait for the
// ones already inside, free what is left unwritten and close it.
void LogTaskEnd() {
  TLogState& s = Log();
  s.bRunning.store(false);
  while (s.nInflight.load() != 0) NexDelay(1);
  int rd = s.nRead.exchange(-1);
  int wr = s.nWrite.exchange(-1);
  if (rd >= 0) {
    int flags = fcntl(rd, F_GETFL);
    if (flags >= 0) fcntl(rd, F_SETFL, flags | O_NONBLOCK);
    TLogRecord* rec = nullptr;
    while (read(rd, &rec, sizeof(rec)) == static_cast<ssize_t>(sizeof(rec))) {
      if (rec != nullptr) FreeRecord(rec);
    }
  }
  {
    std::lock_guard<std::mutex> g(s.fileMu);
    if (s.pFile != nullptr) {
      fclose(s.pFile);
      s.pFile = nullptr;
    }
    s.dwLogFileOpen = 0;
  }
  NexCloseMailbox(rd, wr);
  NexTaskListDel(NexTaskSelf());
}

void* LogQueOut(void*) {
  TLogState& s = Log();
  const int rd = s.nRead.load();
  for (;;) {
    TLogRecord* rec = nullptr;
    u32 got = 0;
    if (!NexRcvMsg(rd, 0, &rec, sizeof(rec), &got) || got != sizeof(rec) || rec == nullptr) {
      int err = errno;
      if (got == 0 && err != EINTR && s.bForceStop.load()) break;
      NexLevelPrintf(1, "Nex: LogQueOut NexRcvMsg fail, error:%u\n", static_cast<unsigned>(err));
      NexDelay(10);
      continue;
    }
    {
      std::unique_lock<std::mutex> lk(s.holdMu);
      s.holdCv.wait(lk, [&s] { return !s.bHold; });
    }
    {
      std::lock_guard<std::mutex> g(s.counterMu);
      s.dwMsgProcessed++;
    }
    if (rec->dwType > NEX_LOG_TYPE_ALWAYS) {
      NexLevelPrintf(1, "Nex: LogQueOut logType illegal.\n");
      FreeRecord(rec);
      RecordDone();
      continue;
    }
    if (rec->dwLen > kMaxRecordText) {
      NexLevelPrintf(1, "Nex: LogQueOut logLen too long.\n");
      FreeRecord(rec);
      RecordDone();
      continue;
    }
    if (rec->dwLen == 0) {
      FreeRecord(rec);
      RecordDone();
      break;
    }
    if (rec->dwScrn != 0) {
      s.dwScrnLogNum++;
      if (s.dwScrnLogEnable.load() == 1 || rec->dwType == NEX_LOG_TYPE_ALWAYS) WriteScreen(rec);
    }
    if (rec->dwFile != 0) {
      std::lock_guard<std::mutex> g(s.fileMu);
      s.dwFileLogNum++;  // no file is open: the line goes no further
    }
    FreeRecord(rec);
    RecordDone();
    if (s.bForceStop.load()) break;
  }
  LogTaskEnd();
  return nullptr;
}

void VQueue(u32 type, u32 scrn, u32 file, const char* fmt, va_list ap) {
  char buf[NEX_LOG_BUF_LEN];
  int n = vsnprintf(buf, NEX_LOG_LINE_MAX, fmt, ap);
  if (n < 1 || n > NEX_LOG_LINE_MAX) {
    NexStdoutPrintf("Nex: vsprintf() failed in CNexLog::LogQuePrint().\n");
    return;
  }
  CNexLog::LogQueWrite(type, scrn, file, buf, static_cast<u32>(strlen(buf)));
}

// The OS layer's messages, as NexPrintf and NexLevelPrintf would queue them.
void VosPrint(u32 scrn, u32 file, const char* text) { NexPrintf(scrn, file, "%s", text); }
void VosLevelPrint(u8 level, const char* text) { NexLevelPrintf(level, "%s", text); }

}  // namespace

BOOL32 CNexLog::LogInit() {
  NexVosOutputSet(&VosPrint, &VosLevelPrint);
  TLogState& s = Log();
  std::lock_guard<std::mutex> init(s.initMu);
  TASKHANDLE old = s.hTask.load();
  if (old != 0) {
    if (s.bRunning.load()) return TRUE;
    // The task ended on an end record queued directly; collect it.
    NexTaskJoin(old, 1000);
    s.hTask = 0;
  }
  {
    std::lock_guard<std::mutex> g(s.counterMu);
    s.dwMsgIncome = 0;
    s.dwMsgProcessed = 0;
    s.dwMsgDropped = 0;
    s.dwMaxMsgWaiting = NEX_LOG_QUEUE_LEN;
    s.dwMsgDone = 0;
  }
  s.byGlobScrnLogLevel = NEX_LOG_LEVEL_DEFAULT;
  s.byGlobFileLogLevel = NEX_LOG_LEVEL_DEFAULT;
  s.dwScrnLogEnable = 1;
  s.dwLongMsgTrcEnable = 0;
  s.dwScrnLogNum = 0;
  s.dwFileLogNum = 0;
  s.bForceStop = false;
  s.bNoMemReported = false;
  // The console the task writes to is built here, not lazily on the task.
  NexTelnetPortGet();
  MAILBOXID rd = -1, wr = -1;
  if (!NexCreateMailbox("log", NEX_LOG_QUEUE_LEN, sizeof(void*), &rd, &wr)) return FALSE;
  s.nRead = rd;
  s.nWrite = wr;
  s.bRunning = true;
  TASKHANDLE task = NexTaskCreate(LogQueOut, "NexLogTask", kLogTaskPriority, kLogTaskStack, nullptr,
                                  NEX_TASK_JOINABLE, nullptr);
  if (task == 0) {
    s.bRunning = false;
    while (s.nInflight.load() != 0) NexDelay(1);
    s.nRead = -1;
    s.nWrite = -1;
    NexCloseMailbox(rd, wr);
    return FALSE;
  }
  s.hTask = task;
  NexTaskListAdd(task, task, "NexLogTask");
  return TRUE;
}

BOOL32 CNexLog::LogStop() {
  TLogState& s = Log();
  std::lock_guard<std::mutex> init(s.initMu);
  TASKHANDLE task = s.hTask.load();
  if (task == 0) return TRUE;
  if (task == NexTaskSelf()) return FALSE;
  // The end record; when the queue is full the task stops after its next record.
  u32 before = 0;
  {
    std::lock_guard<std::mutex> g(s.counterMu);
    before = s.dwMsgDropped;
  }
  LogQueWrite(NEX_LOG_TYPE_ALWAYS, 1, 0, nullptr, 0);
  {
    std::lock_guard<std::mutex> g(s.counterMu);
    if (s.dwMsgDropped != before) s.bForceStop = true;
  }
  NexLogHold(FALSE);
  BOOL32 ended = NexTaskJoin(task, 3000);
  if (!ended) {
    // The task did not end on request: cancel it and close its mailbox.
    NexTaskTerminate(task);
    NexTaskListDel(task);
    s.bRunning = false;
    while (s.nInflight.load() != 0) NexDelay(1);
    NexCloseMailbox(s.nRead.exchange(-1), s.nWrite.exchange(-1));
  }
  s.hTask = 0;
  return ended;
}

void NexLogSysStop() { CNexLog::LogStop(); }

BOOL32 CNexLog::IsRunning() { return Log().bRunning.load(); }

void CNexLog::LogQueWrite(u32 dwType, u32 dwScrn, u32 dwFile, const char* pchText, u32 dwLen) {
  TLogState& s = Log();
  if (dwScrn == 0 && dwFile == 0) return;
  s.nInflight.fetch_add(1);
  struct Leave {
    TLogState& s;
    ~Leave() { s.nInflight.fetch_sub(1); }
  } leave{s};
  if (!s.bRunning.load()) return;
  if (dwLen > kMaxRecordText) {
    NexPrintf(1, 0, "Nex: log message too long to output.\n");
    NexStdoutPrintf("Nex: log message too long to output.\n");
    return;
  }
  TLogRecord* rec = static_cast<TLogRecord*>(NexAllocMem(dwLen + kRecordHead + 1));
  if (rec == nullptr) {
    if (!s.bNoMemReported.exchange(true)) {
      NexStdoutPrintf("NexPrintf: can't get a memory block for message!\n");
    }
    return;
  }
  rec->dwType = dwType;
  rec->dwScrn = dwScrn;
  rec->dwFile = dwFile;
  rec->dwLen = dwLen;
  if (pchText != nullptr) {
    memcpy(rec->achText, pchText, dwLen);
  } else {
    memset(rec->achText, 0, dwLen);
  }
  rec->achText[dwLen] = '\0';

  u32 waiting = 0;
  {
    std::lock_guard<std::mutex> g(s.counterMu);
    s.dwMsgIncome++;
    waiting = s.dwMsgIncome > s.dwMsgProcessed ? s.dwMsgIncome - s.dwMsgProcessed : 0;
  }
  if (waiting < s.dwMaxMsgWaiting) {
    if (NexSndMsg(s.nWrite.load(), &rec, sizeof(rec))) return;
    int err = errno;
    FreeRecord(rec);
    {
      std::lock_guard<std::mutex> g(s.counterMu);
      s.dwMsgDropped++;
      if (s.dwMsgIncome > 0) s.dwMsgIncome--;
    }
    NexStdoutPrintf("Nex: send message to mailbox failed in CNexLog::LogQueWrite(). %d\n", err);
    return;
  }
  FreeRecord(rec);
  std::lock_guard<std::mutex> g(s.counterMu);
  s.dwMsgDropped++;
  if (s.dwMsgIncome > 0) s.dwMsgIncome--;
}

u32 CNexLog::LogFileOpen(const char* szName, u32 dwMaxSizeKB, u32 dwMaxFiles,
                         const char* szParentDir) {
  NexStdoutPrintf("[CNexLog::LogFileOpen]szName:%p, dwMaxsizeKB:%u, dwMaxfiles:%u, szParentDir:%p, \n",
         static_cast<const void*>(szName), dwMaxSizeKB, dwMaxFiles,
         static_cast<const void*>(szParentDir));
  if (szName == nullptr) return 0;
  size_t nameLen = strnlen(szName, 1024);
  size_t parentLen = szParentDir != nullptr ? strnlen(szParentDir, 1024) : 0;
  if (nameLen > 502) return 0;
  if (nameLen + parentLen > 502) {
    NexStdoutPrintf("[CNexLog::LogFileOpen]too long szname(%u), szParentDir(%u), %s, %s\n",
           static_cast<unsigned>(nameLen), static_cast<unsigned>(parentLen), szName,
           szParentDir != nullptr ? szParentDir : "");
    return 0;
  }
  std::lock_guard<std::mutex> g(Log().fileMu);
  if (Log().dwLogFileOpen != 0) NexStdoutPrintf("already open\n");
  return 0;
}

BOOL32 CNexLog::LogFileClose() {
  TLogState& s = Log();
  std::lock_guard<std::mutex> g(s.fileMu);
  BOOL32 closed = FALSE;
  if (s.pFile != nullptr) {
    closed = fclose(s.pFile) == 0;
    s.pFile = nullptr;
  }
  s.dwLogFileOpen = 0;
  s.achLogFileName[0] = '\0';
  s.achParentName[0] = '\0';
  s.achFullName[0] = '\0';
  return closed;
}

void CNexLog::StatsGet(TNexLogStats* ptStats) {
  if (ptStats == nullptr) return;
  TLogState& s = Log();
  std::lock_guard<std::mutex> g(s.counterMu);
  ptStats->dwMsgIncome = s.dwMsgIncome;
  ptStats->dwMsgProcessed = s.dwMsgProcessed;
  ptStats->dwMsgDropped = s.dwMsgDropped;
  ptStats->dwMaxMsgWaiting = s.dwMaxMsgWaiting;
  ptStats->dwScrnLogNum = s.dwScrnLogNum.load();
  ptStats->dwFileLogNum = s.dwFileLogNum.load();
}

u32 CNexLog::FileLogNumGet() { return Log().dwFileLogNum.load(); }
u32 CNexLog::ScrnLogNumGet() { return Log().dwScrnLogNum.load(); }
u32 CNexLog::CurFileNoGet() {
  std::lock_guard<std::mutex> g(Log().fileMu);
  return Log().dwCurFileNo;
}
u8 CNexLog::GlobScrnLogLevelGet() { return Log().byGlobScrnLogLevel.load(); }
u8 CNexLog::GlobFileLogLevelGet() { return Log().byGlobFileLogLevel.load(); }
u32 CNexLog::ScrnLogEnableGet() { return Log().dwScrnLogEnable.load(); }

BOOL32 CNexLog::StrCopy(char* pchBuf, u32 dwSize, const char* pchText) {
  if (pchBuf == nullptr || pchText == nullptr || dwSize == 0) return FALSE;
  memset(pchBuf, 0, dwSize);
  return NexStrCopy(pchBuf, pchText, dwSize) != dwSize;
}

void NexLogSinkSet(TNexLogSink pfSink, void* pContext) {
  TLogState& s = Log();
  std::lock_guard<std::mutex> g(s.sinkMu);
  s.pfSink = pfSink;
  s.pSinkContext = pContext;
}

void NexLogHold(BOOL32 bHold) {
  TLogState& s = Log();
  std::lock_guard<std::mutex> g(s.holdMu);
  s.bHold = bHold != FALSE;
  s.holdCv.notify_all();
}

u32 NexLogWaiting() {
  TLogState& s = Log();
  std::lock_guard<std::mutex> g(s.counterMu);
  return s.dwMsgIncome > s.dwMsgProcessed ? s.dwMsgIncome - s.dwMsgProcessed : 0;
}

BOOL32 NexLogDrain(u32 dwMaxMs) {
  TLogState& s = Log();
  for (u32 waited = 0;; waited++) {
    {
      std::lock_guard<std::mutex> g(s.counterMu);
      const bool idle = s.dwMsgIncome <= s.dwMsgProcessed && s.dwMsgDone == s.dwMsgProcessed;
      if (idle) return TRUE;
    }
    if (!CNexLog::IsRunning()) return FALSE;
    if (waited >= dwMaxMs) return FALSE;
    NexDelay(1);
  }
}

void NexLogWaitBelow(u32 dwWaiting, u32 dwMaxMs) {
  for (u32 waited = 0; waited < dwMaxMs && CNexLog::IsRunning(); waited++) {
    if (NexLogWaiting() < dwWaiting) return;
    NexDelay(1);
  }
}

void NexPrintf(u32 dwScrn, u32 dwFile, const char* szFormat, ...) {
  if (szFormat == nullptr || (dwScrn == 0 && dwFile == 0)) return;
  va_list ap;
  va_start(ap, szFormat);
  VQueue(NEX_LOG_TYPE_ALWAYS, dwScrn, dwFile, szFormat, ap);
  va_end(ap);
}

void NexLevelPrintf(u8 byLevel, const char* szFormat, ...) {
  if (szFormat == nullptr) return;
  TLogState& s = Log();
  u32 scrn = byLevel <= s.byGlobScrnLogLevel.load() ? 1 : 0;
  u32 file = byLevel <= s.byGlobFileLogLevel.load() ? 1 : 0;
  if (scrn == 0 && file == 0) return;
  va_list ap;
  va_start(ap, szFormat);
  VQueue(NEX_LOG_TYPE_NORMAL, scrn, file, szFormat, ap);
  va_end(ap);
}

void NexTrcPrintf(u32 dwScrn, u32 dwFile, const char* szFormat, ...) {
  if (szFormat == nullptr || (dwScrn == 0 && dwFile == 0)) return;
  va_list ap;
  va_start(ap, szFormat);
  VQueue(NEX_LOG_TYPE_NORMAL, dwScrn, dwFile, szFormat, ap);
  va_end(ap);
}

void NexTrcPrintf2(u32 dwScrn, u32 dwFile, const char* szFormat, ...) {
  if (szFormat == nullptr || (dwScrn == 0 && dwFile == 0)) return;
  va_list ap;
  va_start(ap, szFormat);
  VQueue(NEX_LOG_TYPE_NORMAL, dwScrn, dwFile, szFormat, ap);
  va_end(ap);
}

void NexPrintBuf(u32 dwScrn, u32 dwFile, const char* pchText, u32 dwLen) {
  if (dwScrn == 0 && dwFile == 0) return;
  CNexLog::LogQueWrite(NEX_LOG_TYPE_NORMAL, dwScrn, dwFile, pchText, dwLen);
}

void NexPrintFile(const char* szPath) {
  if (szPath == nullptr || strnlen(szPath, 512) >= 512) return;
  FILE* f = fopen(szPath, "r");
  if (f == nullptr) {
    NexPrintf(1, 0, "Nex: open file %s failed.\n", szPath);
    return;
  }
  char piece[80];
  while (fgets(piece, sizeof(piece), f) != nullptr) NexPrintf(1, 0, "%s", piece);
  fclose(f);
}

u32 NexLogFileOpen(const char* szName, u32 dwMaxSizeKB, u32 dwMaxFiles) {
  if (szName != nullptr) CNexLog::LogFileOpen(szName, dwMaxSizeKB, dwMaxFiles, nullptr);
  return 0;
}

u32 NexLogFileOpenEx(const char* szParentDir, const char* szName, u32 dwMaxSizeKB, u32 dwMaxFiles) {
  if (szName != nullptr) CNexLog::LogFileOpen(szName, dwMaxSizeKB, dwMaxFiles, szParentDir);
  return 0;
}

BOOL32 NexLogFileClose() { return CNexLog::LogFileClose(); }

void NexScrnLogOn() { Log().dwScrnLogEnable = 1; }
void NexScrnLogOff() { Log().dwScrnLogEnable = 0; }
void NexLongMsgTrcSet(u32 dwValue) { Log().dwLongMsgTrcEnable = dwValue; }
u32 NexLongMsgTrcGet() { return Log().dwLongMsgTrcEnable.load(); }

void NexSendTrcOn() { g_dwSendTrc = 1; }
void NexSendTrcOff() { g_dwSendTrc = 0; }
void NexRcvTrcOn() { g_dwRcvTrc = 1; }
void NexRcvTrcOff() { g_dwRcvTrc = 0; }
BOOL32 NexSendTrcIsOn() { return g_dwSendTrc.load() != 0; }
BOOL32 NexRcvTrcIsOn() { return g_dwRcvTrc.load() != 0; }

void NexLogShow() {
  TLogState& s = Log();
  NexTextBuf* text = new NexTextBuf();
  TNexLogStats st{};
  CNexLog::StatsGet(&st);
  {
    std::lock_guard<std::mutex> g(s.fileMu);
    text->Append("logFileOpen=%d, ", static_cast<int>(s.dwLogFileOpen));
    if (s.dwLogFileOpen != 0) {
      text->Append("logFileName=\"%s\", maxFileSize=%u, maxFileNum=%d, curFileNo=%d, ",
                   s.achLogFileName, s.dwMaxFileSize, static_cast<int>(s.dwMaxFileNum),
                   static_cast<int>(s.dwCurFileNo));
      text->Append("fullname:%s, parentname:%s, ", s.achFullName, s.achParentName);
    }
  }
  text->Append("scrnLogEnable=%d, longMsgTrcEnable=%d, ",
               static_cast<int>(s.dwScrnLogEnable.load()),
               static_cast<int>(s.dwLongMsgTrcEnable.load()));
  text->Append("globScrnLogLevel=%d, globFileLogLevel=%d, ", s.byGlobScrnLogLevel.load(),
               s.byGlobFileLogLevel.load());
  text->Append("msgIncome=%d, msgProcessed=%d, msgDropped=%d, maxMsgWaiting=%d, ",
               static_cast<int>(st.dwMsgIncome), static_cast<int>(st.dwMsgProcessed),
               static_cast<int>(st.dwMsgDropped), static_cast<int>(st.dwMaxMsgWaiting));
  text->Append("scrnLogNum=%d, fileLogNum=%d\n", static_cast<int>(st.dwScrnLogNum),
               static_cast<int>(st.dwFileLogNum));
  CNexLog::LogQueWrite(NEX_LOG_TYPE_ALWAYS, 1, 0, text->getBuf(), static_cast<u32>(text->Used()));
  delete text;
}

// ---- Global levels ----------------------------------------------------------

void NexLogGlobFileLevelSet(u8 byLevel) { Log().byGlobFileLogLevel = byLevel; }
void NexLogGlobScrnLevelSet(u8 byLevel) { Log().byGlobScrnLogLevel = byLevel; }

// ---- Build information -------------------------------------------------------

#ifndef NEX_BUILD_USER
#define NEX_BUILD_USER "nimbo"
#endif
#ifndef NEX_BUILD_HOST
#define NEX_BUILD_HOST "localhost"
#endif
#ifndef NEX_BUILD_BRANCH
#define NEX_BUILD_BRANCH "main"
#endif
#ifndef NEX_BUILD_ID
#define NEX_BUILD_ID "0"
#endif

void nexver() {
  NexPrintf(1, 0, "nex %s@%s x86_64 %s %s\n", NEX_BUILD_USER, NEX_BUILD_HOST, __DATE__, __TIME__);
  NexPrintf(1, 0, "nex branch:%s build:%s\n", NEX_BUILD_BRANCH, NEX_BUILD_ID);
  NexPrintf(1, 0, "release= perf=0\n");
}

// ---- Text accumulator ------------------------------------------------------------

void NexTextBuf::Init() {
  m_nUsed = 0;
  m_nLen = NEX_LOG_BUF_LEN;
  m_nSpace = NEX_LOG_BUF_LEN - 1;
  m_bError = false;
  m_achBuf[0] = '\0';
}

void NexTextBuf::Reset() {
  m_nUsed = 0;
  m_nSpace = m_nLen - 1;
  m_bError = false;
  m_achBuf[0] = '\0';
}

int NexTextBuf::Append(const char* szFormat, ...) {
  if (m_bError || m_nSpace <= 0 || szFormat == nullptr) return 1;
  va_list ap;
  va_start(ap, szFormat);
  int n = vsnprintf(m_achBuf + m_nUsed, static_cast<size_t>(m_nSpace) + 1, szFormat, ap);
  va_end(ap);
  if (n >= 0 && n <= m_nSpace) {
    m_nUsed += n;
    m_nSpace -= n;
    return 0;
  }
  m_achBuf[m_nUsed] = '\0';  // keep what fitted before
  m_bError = true;
  return 1;
}

const char* NexTextBuf::getBuf() const {
  if (!(m_nUsed >= 0 && m_nUsed < m_nLen)) {
    fprintf(stderr, "assert bufUsed >= 0 && bufUsed < bufLen (nex/src/nexlog)\n");
  }
  return m_achBuf;
}
