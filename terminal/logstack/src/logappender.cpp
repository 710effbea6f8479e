// Console appender, module filter, file writer and remote appender.
#include "logstack/logappender.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include <log4cplus/fileappender.h>
#include <log4cplus/helpers/timehelper.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>
#include <log4cplus/mdc.h>

#include "logstack/logstack.h"
#include "nex/nexclock.h"
#include "nex/nexlog.h"
#include "nex/nexmsg.h"
#include "nex/nexvos.h"

namespace {

struct TLevelColour {
  u32 dwFrom;  // lowest level shown in this colour
  const char* pchSeq;
};
constexpr TLevelColour kColours[] = {
    {LOGSTACK_LEVEL_ERROR, "\x1b[0;32;31m"},
    {LOGSTACK_LEVEL_WARN, "\x1b[0;33m"},
    {LOGSTACK_LEVEL_INFO, "\x1b[0;32;32m"},
    {0, "\x1b[1;30m"},
};
constexpr const char* kReset = "\x1b[0m";

constexpr u8 kFileAppPriority = 80;
constexpr u32 kFileAppQueue = 4096;
constexpr u32 kFileAppStack = 204800;

// Lines gather in the stream's buffer and go to the file in one write when
// the writer's queue is drained (or the buffer fills, or kFlushMs passed
// since the first line waiting), not one write and flush per line.
constexpr size_t kBatchBytes = 64 * 1024;
constexpr u64 kFlushMs = 20;
// A post to a full writer queue waits for room at most kFullWaitMs of real
// time (in steps of kFullWaitStepUs) before the line is lost: about as long
// as a busy machine may keep the writer off a processor.
constexpr u32 kFullWaitStepUs = 100;
constexpr u32 kFullWaitMs = 20;

// LOGSTACK_LAYOUT for the writer: LogStackFormatLine, a whole line at a time.
class CMtLineLayout : public log4cplus::Layout {
 public:
  void formatAndAppend(log4cplus::tostream& output,
                       const log4cplus::spi::InternalLoggingEvent& tEvent) override {
    std::string strLine;
    LogStackFormatLine(tEvent, strLine);
    output.write(strLine.data(), static_cast<std::streamsize>(strLine.size()));
  }
};

// Every (re)open of the log file, including the one after a roll-over, goes
// through LogStackPrepareFile first, so new files are born 0600.
class CMtRollingFileAppender : public log4cplus::RollingFileAppender {
 public:
  CMtRollingFileAppender(const std::string& strPath, long lMaxSize, int nMaxBackup)
      : log4cplus::RollingFileAppender(strPath, lMaxSize, nMaxBackup, false, false) {
    // The base opened the file before this object could give it its buffer.
    log4cplus::thread::MutexGuard guard(access_mutex);
    out.close();
    out.clear();
    open(std::ios_base::out | std::ios_base::app);
  }
  // Writes what the buffer holds; the lines it held. Writer task only.
  u32 Flush() {
    log4cplus::thread::MutexGuard guard(access_mutex);
    if (out.is_open()) out.flush();
    const u32 n = m_dwPending;
    m_dwPending = 0;
    return n;
  }
  u32 Pending() const { return m_dwPending; }

 protected:
  // As the base, rolling over before and after a line that takes the file
  // past its size, but with the size counted here: the base asks the stream
  // (an lseek) twice per line.
  void append(const log4cplus::spi::InternalLoggingEvent& tEvent) override {
    if (!out.good() && !reopen()) return;
    if (m_lSize > maxFileSize) rollover(true);
    const log4cplus::tstring& strLine = m_bLineLayout ? FormatLine(tEvent) : formatEvent(tEvent);
    out.write(strLine.data(), static_cast<std::streamsize>(strLine.size()));
    m_lSize += static_cast<long>(strLine.size());
    m_dwPending++;
    if (m_lSize > maxFileSize) rollover(true);
  }
  void setLayout(std::unique_ptr<log4cplus::Layout> pcLayout) override {
    const bool bLine = dynamic_cast<CMtLineLayout*>(pcLayout.get()) != nullptr;
    log4cplus::RollingFileAppender::setLayout(std::move(pcLayout));
    log4cplus::thread::MutexGuard guard(access_mutex);
    m_bLineLayout = bLine;
  }
  void open(std::ios_base::openmode mode) override {
    LogStackPrepareFile(filename);
    // A closed stream takes a buffer (a roll-over closes it first).
    out.rdbuf()->pubsetbuf(m_achBuf.get(), static_cast<std::streamsize>(kBatchBytes));
    log4cplus::RollingFileAppender::open(mode);
    struct stat st {};
    m_lSize = (mode & std::ios_base::trunc) == 0 && stat(filename.c_str(), &st) == 0
                  ? static_cast<long>(st.st_size)
                  : 0;
  }

 private:
  const std::string& FormatLine(const log4cplus::spi::InternalLoggingEvent& tEvent) {
    LogStackFormatLine(tEvent, m_strLine);
    return m_strLine;
  }

  std::unique_ptr<char[]> m_achBuf{new char[kBatchBytes]};
  u32 m_dwPending = 0;  // lines appended since the last flush (under access_mutex)
  long m_lSize = 0;     // the file's size with what the buffer holds
  bool m_bLineLayout = false;
  std::string m_strLine;
};

// The writer of the process (one "FileLog" application): its appender and
// application, set once by CLocalFileAppender.
std::atomic<CMtRollingFileAppender*> g_pcRolling{nullptr};
std::atomic<CApp*> g_pcFileApp{nullptr};
std::atomic<u32> g_dwLinesWritten{0};
u64 g_qwFirstPendingMs = 0;  // writer task only

// Records handed to the writer's queue and records the writer took out of
// it, so that a quit can wait for the lines logged before it: the platform
// drops what is still queued once it shuts down.
std::mutex g_cHandledMu;
std::condition_variable g_cHandledCv;
u32 g_dwRecordsPosted = 0;   // under g_cHandledMu
u32 g_dwRecordsHandled = 0;  // likewise

void CountHandled() {
  {
    std::lock_guard<std::mutex> g(g_cHandledMu);
    g_dwRecordsHandled++;
  }
  g_cHandledCv.notify_all();
}

void FlushWriter() {
  CMtRollingFileAppender* pcRolling = g_pcRolling.load();
  if (pcRolling == nullptr) return;
  g_dwLinesWritten.fetch_add(pcRolling->Flush());
}

BOOL32 MakeDir(const std::string& strDir) {
  if (mkdir(strDir.c_str(), 0700) == 0) return TRUE;
  if (errno != EEXIST) return FALSE;
  struct stat st {};
  return stat(strDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

}  // namespace

log4cplus::Hierarchy& LogStackFileHierarchy() {
  static log4cplus::Hierarchy* s_pcHierarchy = new log4cplus::Hierarchy();
  return *s_pcHierarchy;
}

BOOL32 LogStackPrepareFile(const std::string& strPath) {
  if (strPath.empty() || strPath.back() == '/') return FALSE;
  const size_t slash = strPath.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string strDir = strPath.substr(0, slash);
    for (size_t pos = strDir.find('/', 1); pos != std::string::npos;
         pos = strDir.find('/', pos + 1)) {
      if (!MakeDir(strDir.substr(0, pos))) return FALSE;
    }
    if (!MakeDir(strDir)) return FALSE;
    struct stat st {};
    if (stat(strDir.c_str(), &st) != 0) return FALSE;
    if (st.st_uid == geteuid() && (st.st_mode & 077) != 0 && chmod(strDir.c_str(), 0700) != 0) {
      return FALSE;
    }
  }
  int fd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return FALSE;
  BOOL32 bOk = fchmod(fd, 0600) == 0 ? TRUE : FALSE;
  close(fd);
  return bOk;
}

// ---- Console appender and filters ------------------------------------------------------

CNexAppender::CNexAppender() = default;
CNexAppender::~CNexAppender() { destructorImpl(); }

const char* CNexAppender::LevelColour(u32 dwLevel) {
  for (const TLevelColour& c : kColours) {
    if (dwLevel >= c.dwFrom) return c.pchSeq;
  }
  return kColours[sizeof(kColours) / sizeof(kColours[0]) - 1].pchSeq;
}

const char* CNexAppender::ResetColour() { return kReset; }

void CNexAppender::append(const log4cplus::spi::InternalLoggingEvent& tEvent) {
  const char* pchColour = LevelColour(static_cast<u32>(tEvent.getLogLevel()));
  const std::string& strLine = formatEvent(tEvent);
  // The log task refuses a whole line longer than it takes: cut it here so
  // that a long line still shows, with its line end and the colour reset.
  const size_t nRoom = NEX_LOG_LINE_MAX - 1 - strlen(pchColour) - strlen(kReset);
  if (strLine.size() > nRoom) {
    std::string strCut = strLine.substr(0, nRoom - 1);
    strCut.push_back('\n');
    NexPrintf(1, 0, "%s%s%s", pchColour, strCut.c_str(), kReset);
    return;
  }
  NexPrintf(1, 0, "%s%s%s", pchColour, strLine.c_str(), kReset);
}

log4cplus::spi::FilterResult CSpecialFilter::decide(
    const log4cplus::spi::InternalLoggingEvent& tEvent) const {
  const u32 dwLevel = static_cast<u32>(tEvent.getLogLevel());
  if (dwLevel >= LOGSTACK_LEVEL_WARN) return log4cplus::spi::NEUTRAL;
  if (dwLevel == LOGSTACK_LEVEL_DEBUG) {
    auto it = m_mapDebug.find(tEvent.getLoggerName());
    return it != m_mapDebug.end() && it->second == 0 ? log4cplus::spi::NEUTRAL
                                                     : log4cplus::spi::DENY;
  }
  auto it = m_mapLevel.find(tEvent.getLoggerName());
  return it != m_mapLevel.end() && dwLevel >= it->second ? log4cplus::spi::NEUTRAL
                                                         : log4cplus::spi::DENY;
}

BOOL32 CSpecialFilter::IsDebugShielded(const std::string& strTag) const {
  auto it = m_mapDebug.find(strTag);
  return it == m_mapDebug.end() || it->second != 0 ? TRUE : FALSE;
}

BOOL32 CSpecialFilter::IsInfoOn(const std::string& strTag) const {
  auto it = m_mapLevel.find(strTag);
  return it != m_mapLevel.end() && it->second == LOGSTACK_LEVEL_INFO ? TRUE : FALSE;
}

log4cplus::spi::FilterResult CDenyDebugLevelFilter::decide(
    const log4cplus::spi::InternalLoggingEvent& tEvent) const {
  return static_cast<u32>(tEvent.getLogLevel()) == LOGSTACK_LEVEL_DEBUG ? log4cplus::spi::DENY
                                                                        : log4cplus::spi::NEUTRAL;
}

CLogCatAppender::CLogCatAppender() = default;
CLogCatAppender::~CLogCatAppender() { destructorImpl(); }

// ---- File writer ---------------------------------------------------------------------------

void CNexFileInstance::InstanceEntry(CMessage* pcMsg) {
  if (pcMsg == nullptr || pcMsg->event != LOGSTACK_FILE_EVENT) return;
  struct TCount {
    ~TCount() { CountHandled(); }
  } tCount;
  if (pcMsg->length > LOGSTACK_RECORD_MAX || (pcMsg->length > 0 && pcMsg->content == nullptr)) {
    NexPrintf(1, 0, "[FileLog] record of %u bytes ignored\n", static_cast<u32>(pcMsg->length));
    return;
  }
  TLogEventRecord t;
  if (!LogStackDecodeRecord(pcMsg->content, pcMsg->length, &t)) {
    NexPrintf(1, 0, "[FileLog] malformed record of %u bytes dropped\n",
              static_cast<u32>(pcMsg->length));
    return;
  }
  log4cplus::spi::InternalLoggingEvent tEvent(
      t.strLogger, static_cast<log4cplus::LogLevel>(t.dwLevel), t.strContext,
      log4cplus::MappedDiagnosticContextMap(), t.strMessage, t.strThread, t.strThread,
      log4cplus::helpers::time_from_parts(static_cast<time_t>(t.dwSeconds),
                                          static_cast<long>(t.dwMicros)),
      t.strFile, t.nLine);
  // Loggers carry no appenders of their own in this hierarchy: the root's
  // rolling file appender is the one that writes. Going to the root directly
  // keeps record names from creating loggers.
  LogStackFileHierarchy().getRoot().callAppenders(tEvent);
  CMtRollingFileAppender* pcRolling = g_pcRolling.load();
  if (pcRolling == nullptr || pcRolling->Pending() == 0) return;
  const u64 qwNow = nex::MonotonicMs();
  if (pcRolling->Pending() == 1) g_qwFirstPendingMs = qwNow;
  CApp* pcApp = g_pcFileApp.load();
  const bool bDrained = pcApp == nullptr || pcApp->m_dwMsgIncome.load() == pcApp->m_dwMsgProcessed.load();
  if (bDrained || qwNow - g_qwFirstPendingMs >= kFlushMs) FlushWriter();
}

void CNexFileInstance::InstanceExit() { FlushWriter(); }

u32 LogStackFileWrittenCount() { return g_dwLinesWritten.load(); }

BOOL32 LogStackFileFlush(u32 dwWaitMs) {
  std::unique_lock<std::mutex> g(g_cHandledMu);
  const u32 dwTarget = g_dwRecordsPosted;
  // Wrap-safe differences; a post refused meanwhile lowers what is owed.
  return g_cHandledCv.wait_for(g, std::chrono::milliseconds(dwWaitMs),
                               [dwTarget] {
                                 const u32 dwOwed = static_cast<s32>(g_dwRecordsPosted - dwTarget) < 0
                                                        ? g_dwRecordsPosted
                                                        : dwTarget;
                                 return static_cast<s32>(g_dwRecordsHandled - dwOwed) >= 0;
                               })
             ? TRUE
             : FALSE;
}

void LogStackFormatLine(const log4cplus::spi::InternalLoggingEvent& tEvent, std::string& strLine) {
  // "[%-20.20c] %D{%Y/%m/%d %H:%M:%S,%q} [%t] %-5p - %m%n": a longer logger
  // name keeps its last 20 characters; local time; milliseconds in 3 digits.
  constexpr size_t kNameWidth = 20;
  constexpr size_t kLevelWidth = 5;
  struct TSecondText {
    time_t tSecond = static_cast<time_t>(-1);
    bool bSet = false;
    char achText[48] = {};
    size_t dwLen = 0;
  };
  thread_local TSecondText t_second;
  strLine.clear();
  strLine.push_back('[');
  const std::string& strName = tEvent.getLoggerName();
  if (strName.size() > kNameWidth) {
    strLine.append(strName, strName.size() - kNameWidth, kNameWidth);
  } else {
    strLine.append(strName);
    strLine.append(kNameWidth - strName.size(), ' ');
  }
  strLine.append("] ");
  const log4cplus::helpers::Time& tTime = tEvent.getTimestamp();
  const time_t tSecond = log4cplus::helpers::to_time_t(tTime);
  if (!t_second.bSet || t_second.tSecond != tSecond) {
    struct tm tLocal {};
    localtime_r(&tSecond, &tLocal);
    t_second.dwLen = strftime(t_second.achText, sizeof(t_second.achText), "%Y/%m/%d %H:%M:%S,", &tLocal);
    t_second.tSecond = tSecond;
    t_second.bSet = true;
  }
  strLine.append(t_second.achText, t_second.dwLen);
  const long lMs = log4cplus::helpers::microseconds_part(tTime) / 1000;
  char achMs[4] = {static_cast<char>('0' + lMs / 100 % 10), static_cast<char>('0' + lMs / 10 % 10),
                   static_cast<char>('0' + lMs % 10), 0};
  strLine.append(achMs, 3);
  strLine.append(" [");
  strLine.append(tEvent.getThread());
  strLine.append("] ");
  const std::string& strLevel = log4cplus::getLogLevelManager().toString(tEvent.getLogLevel());
  strLine.append(strLevel);
  if (strLevel.size() < kLevelWidth) strLine.append(kLevelWidth - strLevel.size(), ' ');
  strLine.append(" - ");
  strLine.append(tEvent.getMessage());
  strLine.push_back('\n');
}

CLocalFileAppender::CLocalFileAppender(u16 wAppId, const std::string& strPath,
                                       u32 dwMaxFileSize, u32 dwMaxBackupIndex)
    : m_wAppId(wAppId), m_pcApp(new CNexFileApp()) {
  g_pcFileApp.store(m_pcApp);
  OpenFiles(strPath, dwMaxFileSize, dwMaxBackupIndex);
  CreateWriter();
}

void CLocalFileAppender::OpenFiles(const std::string& strPath, u32 dwMaxFileSize, u32 dwMaxBackupIndex) {
  LogStackPrepareFile(strPath);
  CMtRollingFileAppender* pcWriter = new CMtRollingFileAppender(
      strPath, static_cast<long>(dwMaxFileSize), static_cast<int>(dwMaxBackupIndex));
  log4cplus::SharedAppenderPtr pcRolling(pcWriter);
  pcRolling->setName("FileLogRolling");
  pcRolling->setLayout(std::unique_ptr<log4cplus::Layout>(new CMtLineLayout()));
  log4cplus::Logger cRoot = LogStackFileHierarchy().getRoot();
  if (m_pcRolling) cRoot.removeAppender(m_pcRolling);
  g_pcRolling.store(pcWriter);
  cRoot.addAppender(pcRolling);
  m_pcRolling = pcRolling;
  m_strPath = strPath;
  m_dwMaxFileSize = dwMaxFileSize;
  m_dwMaxBackupIndex = dwMaxBackupIndex;
}

void CLocalFileAppender::CreateWriter() {
  {
    // What an ended writer left in its queue is gone: nothing is owed.
    std::lock_guard<std::mutex> g(g_cHandledMu);
    g_dwRecordsHandled = g_dwRecordsPosted;
  }
  m_bAppCreated = m_pcApp->CreateApp("FileLog", m_wAppId, kFileAppPriority, kFileAppQueue,
                                     kFileAppStack) == 0
                      ? TRUE
                      : FALSE;
  if (!m_bAppCreated) NexPrintf(1, 0, "[LogStack] the FileLog application (%u) was not created\n", m_wAppId);
}

BOOL32 CLocalFileAppender::Restart(const std::string& strPath, u32 dwMaxFileSize, u32 dwMaxBackupIndex) {
  if (NexAppExists(m_wAppId) || m_pcApp->m_bTaskRunning.load()) return TRUE;
  // No task writes now: the files may change under it.
  if (strPath != m_strPath || dwMaxFileSize != m_dwMaxFileSize || dwMaxBackupIndex != m_dwMaxBackupIndex)
    OpenFiles(strPath, dwMaxFileSize, dwMaxBackupIndex);
  CreateWriter();
  return m_bAppCreated;
}

CLocalFileAppender::~CLocalFileAppender() { destructorImpl(); }

BOOL32 CLocalFileAppender::PostRecord(const char* pchRecord, u32 dwLen) {
  // Counted before the post, which the writer may take out before NexPost
  // returns; a refused post is taken back.
  {
    std::lock_guard<std::mutex> g(g_cHandledMu);
    g_dwRecordsPosted++;
  }
  if (NexPost(MAKEIID(m_wAppId, 1), LOGSTACK_FILE_EVENT, pchRecord, static_cast<u16>(dwLen)) == 0)
    return TRUE;
  {
    std::lock_guard<std::mutex> g(g_cHandledMu);
    g_dwRecordsPosted--;
  }
  g_cHandledCv.notify_all();
  return FALSE;
}

BOOL32 CLocalFileAppender::WaitForRoomAndPost(const char* pchRecord, u32 dwLen) {
  // A burst can outrun the writer for the moment the writer is not on a
  // processor: give it that moment, a bounded one, before losing lines.
  // Only the first full post of a run waits (the caller checks the streak),
  // so a writer stuck on the disk costs one wait, not one per line.
  CApp* pcApp = g_pcFileApp.load();
  if (pcApp == nullptr) return FALSE;
  const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFullWaitMs);
  while (std::chrono::steady_clock::now() < tEnd) {
    std::this_thread::sleep_for(std::chrono::microseconds(kFullWaitStepUs));
    if (pcApp->m_dwMsgIncome.load() - pcApp->m_dwMsgProcessed.load() >= pcApp->GetQueueLen()) continue;
    if (PostRecord(pchRecord, dwLen)) return TRUE;
  }
  return FALSE;
}

void CLocalFileAppender::append(const log4cplus::spi::InternalLoggingEvent& tEvent) {
  if (m_dwOutputOn.load() == 0) return;
  char* pchRecord = m_pchRecord.get();
  if (m_dwDropStreak != 0) {
    // Mark the gap in the file before the first line that gets through again.
    char achText[128];
    snprintf(achText, sizeof(achText), "[LogStack] %u lines lost: the file writer queue was full",
             m_dwDropStreak);
    log4cplus::spi::InternalLoggingEvent tGap(
        tEvent.getLoggerName(), log4cplus::WARN_LOG_LEVEL, tEvent.getNDC(),
        log4cplus::MappedDiagnosticContextMap(), achText, tEvent.getThread(), tEvent.getThread2(),
        tEvent.getTimestamp(), "", -1);
    u32 dwGapLen = LogStackEncodeRecord(tGap, tGap.getNDC(), pchRecord);
    if (!PostRecord(pchRecord, dwGapLen)) {
      m_dwDropStreak++;
      m_dwDropTotal.fetch_add(1);
      return;
    }
    m_dwDropStreak = 0;
  }
  u32 dwLen = LogStackEncodeRecord(tEvent, tEvent.getNDC(), pchRecord);
  if (!PostRecord(pchRecord, dwLen) && (m_dwDropStreak != 0 || !WaitForRoomAndPost(pchRecord, dwLen))) {
    if (m_dwDropStreak++ == 0) {
      NexPrintf(1, 0, "[LogStack] the file writer queue is full: log lines are lost\n");
    }
    m_dwDropTotal.fetch_add(1);
  }
}

// ---- Remote appender --------------------------------------------------------------------------

CRemoteFileAppender::CRemoteFileAppender(const std::string& strAddr, u16 wPort,
                                         const std::string& strServerName)
    : m_wPort(wPort), m_strAddr(strAddr), m_strServerName(strServerName) {}

CRemoteFileAppender::~CRemoteFileAppender() { destructorImpl(); }

void CRemoteFileAppender::append(const log4cplus::spi::InternalLoggingEvent& tEvent) {
  if (m_dwOutputOn.load() == 0) return;
  sockaddr_in tTo{};
  tTo.sin_family = AF_INET;
  tTo.sin_port = htons(m_wPort);
  if (NexInetPton(AF_INET, m_strAddr.c_str(), &tTo.sin_addr) != 1) return;
  char* pchRecord = m_pchRecord.get();
  u32 dwLen = LogStackEncodeRecord(tEvent, m_strServerName, pchRecord);
  int fd = NexSockOpen(AF_INET, SOCK_DGRAM);
  if (fd < 0) return;
  (void)sendto(fd, pchRecord, dwLen, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&tTo),
               sizeof(tTo));
  NexSockClose(fd);
}
