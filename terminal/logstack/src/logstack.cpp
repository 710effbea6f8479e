// The log stack manager, its API and the console commands.
#include "logstack/logstack.h"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <mutex>

#include <log4cplus/appender.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/mdc.h>
#include <log4cplus/ndc.h>
#include <log4cplus/thread/threads.h>

#include "logstack/logappender.h"
#include "nex/nexclock.h"
#include "nex/nexlog.h"
#include "nex/nextelnet.h"
#include "nex/nexvos.h"

namespace {

// log4cplus starts a pool of workers before any code of ours runs, and they
// carry the program's name. None of our appenders is asynchronous, so one
// worker is enough; it takes its name from a job of its own, the pool's only
// way into its threads.
class CPoolNamer : public log4cplus::Appender {
 public:
  // With async set, doAppend queues the event for the pool, so append runs on the worker and names
  // that thread, not the caller's.
  CPoolNamer() { async = true; }
  // log4cplus needs this call in the most derived destructor, because close is virtual and can no
  // longer be reached from the base's destructor.
  ~CPoolNamer() override { destructorImpl(); }
  void close() override { closed = true; }

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent&) override {
    pthread_setname_np(pthread_self(), "LogPoolWorker");
  }
};

// Shrinks the pool to one worker first, so that the single job below is bound to run on the thread
// that remains. The wait at the end means the name is set before the manager's constructor goes
// on.
void NameLogPool() {
  log4cplus::setThreadPoolSize(1);
  // Kept to the end: the job holds a reference it drops on the worker after
  // the wait below returns, and the library counts references where the race
  // detector cannot see them; the appender is never deleted on either side.
  static log4cplus::SharedAppenderPtr* s_pcNamer = new log4cplus::SharedAppenderPtr(new CPoolNamer());
  // Handed straight to the appender, past every logger, so this event is never shown as a log
  // line.
  const log4cplus::spi::InternalLoggingEvent event(LOG4CPLUS_TEXT("logstack"), log4cplus::INFO_LOG_LEVEL,
                                                   LOG4CPLUS_TEXT(""), nullptr, 0);
  (*s_pcNamer)->doAppend(event);
  (*s_pcNamer)->waitToFinishAsyncLogging();
}

class CLogStackMgr {
 public:
  CLogStackMgr() {
    // Comes first: the pool that NameLogPool resizes belongs to the initialised library.
    log4cplus::initialize();
    NameLogPool();
    // A null handle is the only sign of failure; Mgr() checks it through Valid() and drops the
    // object.
    if (!NexSemBCreate(&m_hLock)) m_hLock = nullptr;
  }
  bool Valid() const { return m_hLock != nullptr; }
  SEMHANDLE Lock() const { return m_hLock; }

  // Fields below are guarded by m_hLock (the pointers are written once,
  // before m_bInited is set).
  BOOL32 m_bInited = FALSE;
  log4cplus::SharedAppenderPtr m_pcConsole;
  // Plain views of the object that m_pcFile keeps alive, needed for calls the appender base does
  // not have (Restart, SetOutput, DropCount). At most one of the two is set, which also tells the
  // local mode from the remote one.
  CLocalFileAppender* m_pcLocal = nullptr;
  CRemoteFileAppender* m_pcRemote = nullptr;
  log4cplus::SharedAppenderPtr m_pcFile;  // the one of the two in use
  // Plain view of the filter that m_pcFilterRef keeps alive. Null until LogStackInit, so the
  // commands and queries test it first.
  CSpecialFilter* m_pcFilter = nullptr;
  log4cplus::spi::FilterPtr m_pcFilterRef;

 private:
  SEMHANDLE m_hLock = nullptr;
};

// Created on first use and never destroyed: tasks may log until the process
// ends.
CLogStackMgr* Mgr() {
  // The static's initialiser runs once, and tasks arriving meanwhile wait for it. A failure sticks
  // as well: the null is kept, no later call tries again, and every user of Mgr() has to handle
  // it.
  static CLogStackMgr* s_pcMgr = [] {
    CLogStackMgr* p = new CLogStackMgr();
    if (!p->Valid()) {
      delete p;
      return static_cast<CLogStackMgr*>(nullptr);
    }
    return p;
  }();
  return s_pcMgr;
}

// Only looks the name up. Logger::getInstance would create the logger, and every mistyped tag
// would then count as registered.
bool IsRegistered(const std::string& strTag) {
  return !strTag.empty() && log4cplus::Logger::exists(strTag);
}

// ---- Commands ---------------------------------------------------------------------------

struct TLevelWord {
  const char* pchWord;
  u32 dwLevel;
};
// The level is the lowest one the console filter lets through below warn. With info, an info line
// passes (20000 >= 20000); with the other three words it is denied. Lines from warn upward pass
// whatever is stored here.
constexpr TLevelWord kLevelWords[] = {
    {"noshield", LOGSTACK_LEVEL_FATAL},
    {"error", LOGSTACK_LEVEL_ERROR},
    {"warn", LOGSTACK_LEVEL_WARN},
    {"info", LOGSTACK_LEVEL_INFO},
};

constexpr const char* kHelpLines[] = {
    "lcshowloggers:   show the module name of MT\n",
    "lclogon:   open INFO log,  1: open all modules,  lclogon   2: open one module, like    "
    "lclogon  MDL_MTH323 \n",
    "lclogoff:  close INFO log, 1: close all module,  lclogoff  2: close one module, like   "
    "lclogoff MDL_MTH323 \n",
    "lcdbgon:   open DEBUG log,  1: open all modules,  lcdbgon   2: open one module, like  "
    "lcdbgon  MDL_MTH323 \n",
    "lcdbgoff:  close DEBUG log, 1: close all modules, lcdbgoff  2: close one module, like "
    "lcdbgoff MDL_MTH323 \n",
    "lcprintfon:   show printf log\n",
    "lcprintfoff:  hide printf log\n",
    "lcshowosdloggers:   show the module name of OSD \n",
};

constexpr const char* kOsdLines[] = {
    "osdlog 0 : close all modules \n ",   "osdlog 1 : open all modules \n ",
    "osdlog 2 : OSD_CALENDAR \n ",        "osdlog 3 : OSD_MEETINGROOMS \n ",
    "osdlog 4 : OSD_CREATECONF \n ",      "osdlog 5 : OSD_ADDRESS \n ",
    "osdlog 6 : OSD_SEARCH \n ",          "osdlog 7 : OSD_CAMERACTRL \n ",
    "osdlog 8 : OSD_CALLRECORD \n ",      "osdlog 9 : OSD_VOD \n ",
    "osdlog 10 : OSD_SETTING \n ",
};

// Picks the filter's map: Level holds the lowest level shown, Debug holds a shield flag where 0
// shows debug lines and any other value hides them.
enum class EmMap { Level, Debug };

// Sets a filter map value for one registered module or, with no module, for
// every registered one. The console passes only texts here (typed arguments),
// so a number never arrives as a module.
s32 SetForModules(const char* pchModule, EmMap emMap, u32 dwValue) {
  CLogStackMgr* m = Mgr();
  if (m == nullptr) return 0;
  CAutoLock lock(m->Lock());
  // Before LogStackInit there is no filter to change, so the command has no effect and prints
  // nothing.
  if (m->m_pcFilter == nullptr) return 0;
  auto set = [&](const std::string& strTag) {
    if (emMap == EmMap::Level) {
      m->m_pcFilter->SetLevel(strTag, dwValue);
    } else {
      m->m_pcFilter->SetDebugShield(strTag, dwValue);
    }
  };
  // Only a null pointer means all modules. An empty text counts as a module name, fails
  // IsRegistered and gets the error line.
  if (pchModule != nullptr) {
    const std::string strTag(pchModule);
    if (!IsRegistered(strTag)) {
      NexPrintf(1, 0, "[error]logger not reged!\n");
      return 0;
    }
    set(strTag);
    return 0;
  }
  // Reaches the loggers that exist now. A tag registered later has no entry in either map, so its
  // info and debug lines stay off the console until a command names it or is repeated for all.
  for (const log4cplus::Logger& l : log4cplus::Logger::getCurrentLoggers()) set(l.getName());
  return 0;
}

// Console shapes: ten machine words; texts arrive as addresses ('s' types).
const char* Text(uintptr_t u) { return reinterpret_cast<const char*>(u); }
// The console calls every command through one signature, so each wrapper picks out the words it
// needs, turns them into texts and ignores the rest.
s32 CmdShowLoggers(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                   uintptr_t, uintptr_t, uintptr_t) {
  return lcshowloggers();
}
s32 CmdLogOn(uintptr_t a, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
             uintptr_t, uintptr_t, uintptr_t) {
  return lclogon(Text(a));
}
s32 CmdLogOff(uintptr_t a, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
              uintptr_t, uintptr_t, uintptr_t) {
  return lclogoff(Text(a));
}
s32 CmdLogLvl(uintptr_t a, uintptr_t b, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
              uintptr_t, uintptr_t, uintptr_t) {
  return lcloglvl(Text(a), Text(b));
}
s32 CmdDbgOn(uintptr_t a, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
             uintptr_t, uintptr_t, uintptr_t) {
  return lcdbgon(Text(a));
}
s32 CmdDbgOff(uintptr_t a, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
              uintptr_t, uintptr_t, uintptr_t) {
  return lcdbgoff(Text(a));
}
s32 CmdLogHelp(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
               uintptr_t, uintptr_t, uintptr_t) {
  return lcloghelp();
}
s32 CmdShowOsd(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
               uintptr_t, uintptr_t, uintptr_t) {
  return lcshowosdloggers();
}

// pchTypes has one letter per argument, "s" for a text, so "ss" gives lcloglvl its module and
// level; null stands for a command without arguments. It must match the words the wrapper reads as
// addresses.
struct TCmdRow {
  const char* pchName;
  TNexCmdFunc pfFunc;
  const char* pchTypes;
};
constexpr TCmdRow kCommands[] = {
    {"lcshowloggers", &CmdShowLoggers, nullptr}, {"lclogon", &CmdLogOn, "s"},
    {"lclogoff", &CmdLogOff, "s"},               {"lcloglvl", &CmdLogLvl, "ss"},
    {"lcdbgon", &CmdDbgOn, "s"},                 {"lcdbgoff", &CmdDbgOff, "s"},
    {"lcloghelp", &CmdLogHelp, nullptr},         {"lcshowosdloggers", &CmdShowOsd, nullptr},
};

void RegCommands() {
  static std::once_flag s_cOnce;
  // A second caller waits here until the first has registered the whole table. This runs before
  // the manager is fetched, so the commands exist even when it could not be created; those that
  // need it then just return 0.
  std::call_once(s_cOnce, [] {
    for (const TCmdRow& r : kCommands) {
      NexRegCommand(r.pchName, r.pfFunc, "", r.pchTypes);
    }
  });
}

// The clock gives nanoseconds and log4cplus counts microseconds. For example 1234567891 ns becomes
// 1234567 us, which the log line shows as second 1, millisecond 234.
log4cplus::helpers::Time EventTime() {
  return log4cplus::helpers::Time(
      log4cplus::helpers::Duration(nex::CurrentClock().WallNs() / 1000));
}

}  // namespace

BOOL32 LogStackInit(const TLogStackInitParam& tParam) {
  // Registered once: the console table has no duplicate check and a second
  // entry would only hide behind the first.
  RegCommands();
  CLogStackMgr* m = Mgr();
  if (m == nullptr) return FALSE;
  // Held to the end of the set-up: a second task calling at the same time waits, then finds
  // m_bInited set and takes the short way out below.
  CAutoLock lock(m->Lock());
  if (m->m_bInited) {
    // The file writer ended with a stopped platform: the start after that
    // brings it back, on the record's file.
    if (m->m_pcLocal != nullptr && tParam.dwRemote == 0)
      m->m_pcLocal->Restart(tParam.strLogFile, tParam.dwMaxFileSize, tParam.dwMaxBackupIndex);
    return TRUE;
  }

  // The filter is reached later through the plain pointer, so the reference on the next line must
  // live as long as the manager.
  m->m_pcFilter = new CSpecialFilter();
  m->m_pcFilterRef = log4cplus::spi::FilterPtr(m->m_pcFilter);
  m->m_pcConsole = log4cplus::SharedAppenderPtr(new CNexAppender());
  m->m_pcConsole->setName("NexConsole");
  m->m_pcConsole->setLayout(
      std::unique_ptr<log4cplus::Layout>(new log4cplus::PatternLayout(LOGSTACK_LAYOUT)));
  // Set on the console appender, not on the loggers, so what a command hides on the screen still
  // reaches the file or remote appender.
  m->m_pcConsole->setFilter(m->m_pcFilterRef);
  log4cplus::Logger::getRoot().addAppender(m->m_pcConsole);

  if (tParam.dwRemote != 0) {
    m->m_pcRemote =
        new CRemoteFileAppender(tParam.strRemoteAddr, tParam.wRemotePort, tParam.strServerName);
    m->m_pcFile = log4cplus::SharedAppenderPtr(m->m_pcRemote);
  } else {
    m->m_pcLocal = new CLocalFileAppender(tParam.wFileAppId, tParam.strLogFile,
                                          tParam.dwMaxFileSize, tParam.dwMaxBackupIndex);
    m->m_pcFile = log4cplus::SharedAppenderPtr(m->m_pcLocal);
    // Only the local appender gets this filter: debug lines never go to the log file, while the
    // remote appender passes them on.
    m->m_pcFile->setFilter(log4cplus::spi::FilterPtr(new CDenyDebugLevelFilter()));
    m->m_pcFile->setLayout(
        std::unique_ptr<log4cplus::Layout>(new log4cplus::PatternLayout(LOGSTACK_LAYOUT)));
  }
  m->m_pcFile->setName("FileOutput");
  log4cplus::Logger::getRoot().addAppender(m->m_pcFile);
  // Set last, once both appenders are on the root logger, since LogStackWrite uses m_pcFile
  // without a null test as soon as it sees this flag.
  m->m_bInited = TRUE;
  return TRUE;
}

BOOL32 LogStackIsInited() {
  CLogStackMgr* m = Mgr();
  if (m == nullptr) return FALSE;
  CAutoLock lock(m->Lock());
  return m->m_bInited;
}

BOOL32 LogStackRegModule(const std::string& strTag) {
  if (Mgr() == nullptr) return FALSE;
  // Creates the logger or finds the existing one, so registering a tag twice does no harm. No
  // filter entry is made: the tag starts with only warn and above on the console.
  log4cplus::Logger::getInstance(strTag);
  return TRUE;
}

void LogStackSetFileOutput(u32 dwOn) {
  CLogStackMgr* m = Mgr();
  if (m == nullptr) return;
  CAutoLock lock(m->Lock());
  if (!m->m_bInited) return;
  if (m->m_pcLocal != nullptr) m->m_pcLocal->SetOutput(dwOn);
  if (m->m_pcRemote != nullptr) m->m_pcRemote->SetOutput(dwOn);
}

u32 LogStackFileDropCount() {
  CLogStackMgr* m = Mgr();
  if (m == nullptr) return 0;
  CAutoLock lock(m->Lock());
  // The remote appender keeps no count, so remote mode reports 0, as does the time before
  // initialisation.
  return m->m_pcLocal != nullptr ? m->m_pcLocal->DropCount() : 0;
}

BOOL32 LogStackWrite(const std::string& strTag, u32 dwLevel, const std::string& strText,
                     BOOL32 bConsole) {
  CLogStackMgr* m = Mgr();
  if (m == nullptr) return FALSE;
  // Held while the appenders run. A full writer queue can keep the file appender waiting for up to
  // about 20 ms, and other tasks' log calls wait with it.
  CAutoLock lock(m->Lock());
  // The tag test has to come before getInstance below, which would register an unknown tag by
  // creating it.
  if (!m->m_bInited || !IsRegistered(strTag)) return FALSE;
  const log4cplus::LogLevel ll = static_cast<log4cplus::LogLevel>(dwLevel);
  log4cplus::Logger cLogger = log4cplus::Logger::getInstance(strTag);
  // The time is the stack's clock, so that tests can set it.
  log4cplus::spi::InternalLoggingEvent tEvent(
      strTag, ll, log4cplus::getNDC().get(), log4cplus::getMDC().getContext(), strText,
      log4cplus::thread::getCurrentThreadName(), log4cplus::thread::getCurrentThreadName2(),
      EventTime(), "", -1);
  if (bConsole) {
    cLogger.log(tEvent);
  } else if (cLogger.isEnabledFor(ll)) {
    // Going straight to the appender skips the logger's own level test, hence the check above. The
    // appender's filter still applies, so in local mode a debug line is dropped here too.
    m->m_pcFile->doAppend(tEvent);
  }
  // Means the line was accepted, not written: filters, a switched-off file output or a full queue
  // may still have dropped it.
  return TRUE;
}

BOOL32 LogStackError(const std::string& strTag, const std::string& strText) {
  return LogStackWrite(strTag, LOGSTACK_LEVEL_ERROR, strText, TRUE);
}
BOOL32 LogStackWarn(const std::string& strTag, const std::string& strText) {
  return LogStackWrite(strTag, LOGSTACK_LEVEL_WARN, strText, TRUE);
}
BOOL32 LogStackInfo(const std::string& strTag, const std::string& strText) {
  return LogStackWrite(strTag, LOGSTACK_LEVEL_INFO, strText, TRUE);
}
BOOL32 LogStackDebug(const std::string& strTag, const std::string& strText) {
  return LogStackWrite(strTag, LOGSTACK_LEVEL_DEBUG, strText, TRUE);
}

BOOL32 LogStackIsDebugShielded(const std::string& strTag) {
  CLogStackMgr* m = Mgr();
  if (m == nullptr) return TRUE;
  CAutoLock lock(m->Lock());
  // No filter or no entry for the tag both read as shielded, the same default
  // CSpecialFilter::decide applies to a debug line.
  return m->m_pcFilter == nullptr ? TRUE : m->m_pcFilter->IsDebugShielded(strTag);
}

BOOL32 LogStackIsInfoOn(const std::string& strTag) {
  CLogStackMgr* m = Mgr();
  if (m == nullptr) return FALSE;
  CAutoLock lock(m->Lock());
  // Compares for equality: after "lcloglvl <tag> warn" (30000) or lclogoff (60000) the answer is
  // FALSE.
  return m->m_pcFilter == nullptr ? FALSE : m->m_pcFilter->IsInfoOn(strTag);
}

// ---- Console commands -----------------------------------------------------------------------

s32 lcshowloggers() {
  CLogStackMgr* m = Mgr();
  if (m == nullptr) return 0;
  // Needs the manager but not the filter, so the list also works before LogStackInit.
  CAutoLock lock(m->Lock());
  for (const log4cplus::Logger& l : log4cplus::Logger::getCurrentLoggers()) {
    NexPrintf(1, 0, "%s\n", l.getName().c_str());
  }
  return 0;
}

s32 lclogon(const char* pchModule) {
  return SetForModules(pchModule, EmMap::Level, LOGSTACK_LEVEL_INFO);
}
// Stores 60000, which no info line reaches; warnings and errors stay on the console.
s32 lclogoff(const char* pchModule) {
  return SetForModules(pchModule, EmMap::Level, LOGSTACK_LEVEL_OFF);
}
// The stored value is a shield, so "on" writes 0 and "off" writes 1. Debug has its own map, so
// lclogon and lclogoff do not touch it.
s32 lcdbgon(const char* pchModule) { return SetForModules(pchModule, EmMap::Debug, 0); }
s32 lcdbgoff(const char* pchModule) { return SetForModules(pchModule, EmMap::Debug, 1); }

s32 lcloglvl(const char* pchModule, const char* pchLevel) {
  // Unlike the on and off commands, a null module does not mean all modules here: one tag and one
  // level word are required.
  if (pchModule == nullptr || pchLevel == nullptr) {
    NexPrintf(1, 0, "[error]logger or loglevel is null!\n");
    return 0;
  }
  if (pchModule[0] == '\0' || pchLevel[0] == '\0') {
    NexPrintf(1, 0, "[error]logger or loglevel is empty!\n");
    return 0;
  }
  CLogStackMgr* m = Mgr();
  if (m == nullptr) return 0;
  CAutoLock lock(m->Lock());
  const std::string strTag(pchModule);
  if (!IsRegistered(strTag)) {
    NexPrintf(1, 0, "[error]logger not reged!\n");
    return 0;
  }
  for (const TLevelWord& w : kLevelWords) {
    // Exact, case-sensitive match; "INFO" falls through to the error line.
    if (strcmp(w.pchWord, pchLevel) == 0) {
      // Before LogStackInit a valid command ends here without storing or printing anything.
      if (m->m_pcFilter != nullptr) m->m_pcFilter->SetLevel(strTag, w.dwLevel);
      return 0;
    }
  }
  NexPrintf(1, 0, "[error]loglevel can only be error,warn or info!\n");
  return 0;
}

s32 lcloghelp() {
  // Printed through "%s", so a percent sign in a help text would not be taken as a format.
  for (const char* pchLine : kHelpLines) NexPrintf(1, 0, "%s", pchLine);
  return 0;
}

s32 lcshowosdloggers() {
  for (const char* pchLine : kOsdLines) NexPrintf(1, 0, "%s", pchLine);
  return 0;
}
