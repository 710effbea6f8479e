// The appenders and filters of the log stack, the file-writer application
// and the flat event record that carries a line to the writer or to a remote
// receiver. Most callers only need logstack.h; these are public for tests
// and tools.
#ifndef LOGSTACK_LOGAPPENDER_H
#define LOGSTACK_LOGAPPENDER_H

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include <log4cplus/appender.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/spi/filter.h>
#include <log4cplus/spi/loggingevent.h>

#include "nex/nexapp.h"
#include "nex/nextypes.h"

// Event of the file-writer message.
#define LOGSTACK_FILE_EVENT 50000
// Capacity of one event record (and the longest writer message accepted).
#define LOGSTACK_RECORD_MAX 16384u

// The nine fields of a line as they travel to the writer or a receiver.
// Integers are 4 bytes in network order; a text is its length as such an
// integer followed by its bytes, without terminator.
struct TLogEventRecord {
  std::string strLogger;
  u32 dwLevel = 0;
  std::string strContext;  // the diagnostic context, or the server name (remote)
  std::string strMessage;
  std::string strThread;
  u32 dwSeconds = 0;
  u32 dwMicros = 0;
  std::string strFile;
  s32 nLine = -1;
};

// Builds the record of an event with the given context into a buffer of
// LOGSTACK_RECORD_MAX bytes. Texts are cut so that every field fits: the
// message keeps what the other fields leave. Returns the length (> 0).
u32 LogStackEncodeRecord(const log4cplus::spi::InternalLoggingEvent& tEvent,
                         const std::string& strContext, char* pchBuf);
// Reads a record back. FALSE (record untouched) for a length above
// LOGSTACK_RECORD_MAX, a field that runs past the end or bytes left over.
BOOL32 LogStackDecodeRecord(const u8* pbyBuf, u32 dwLen, TLogEventRecord* ptRecord);

// The process-wide hierarchy of the file writer, apart from the module
// loggers' default hierarchy. Never destroyed.
log4cplus::Hierarchy& LogStackFileHierarchy();

// Console appender: prints each formatted line in its level's colour through
// NexPrintf (screen only; NexPrintf cuts at 5999 characters).
class CNexAppender : public log4cplus::Appender {
 public:
  CNexAppender();
  ~CNexAppender() override;
  void close() override {}
  // The colour sequence of a level (escape character included).
  static const char* LevelColour(u32 dwLevel);
  static const char* ResetColour();

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& tEvent) override;
};

// Per-module switches of info and debug output. Warn and above always pass.
// REQUIRES: the caller serialises decide and the setters (the manager lock).
class CSpecialFilter : public log4cplus::spi::Filter {
 public:
  log4cplus::spi::FilterResult decide(
      const log4cplus::spi::InternalLoggingEvent& tEvent) const override;

  void SetLevel(const std::string& strTag, u32 dwLevel) { m_mapLevel[strTag] = dwLevel; }
  void SetDebugShield(const std::string& strTag, u32 dwShield) { m_mapDebug[strTag] = dwShield; }
  BOOL32 IsDebugShielded(const std::string& strTag) const;
  BOOL32 IsInfoOn(const std::string& strTag) const;

 private:
  std::map<std::string, u32> m_mapLevel;  // lowest level below warn that passes
  std::map<std::string, u32> m_mapDebug;  // 0 debug passes, else shielded
};

// Denies debug events, neutral for every other level.
class CDenyDebugLevelFilter : public log4cplus::spi::Filter {
 public:
  log4cplus::spi::FilterResult decide(
      const log4cplus::spi::InternalLoggingEvent& tEvent) const override;
};

// An appender that drops everything.
class CLogCatAppender : public log4cplus::Appender {
 public:
  CLogCatAppender();
  ~CLogCatAppender() override;
  void close() override {}

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent&) override {}
};

class CExtraData {};

// The writer's single instance: rebuilds each posted event and hands it to
// the rolling file appender at the root of the file hierarchy.
// Lines are written in batches: one write when the queue is drained, when
// 64 KB gathered or 20 ms (platform clock) after the first line waiting, and
// when the application ends.
class CNexFileInstance : public CInstance {
 public:
  void InstanceEntry(CMessage* pcMsg) override;
  void InstanceDump(u32) override {}
  void DaemonInstanceDump(u32) override {}
  void InstanceExit() override;
};

// Lines the writer has written to the files (any task).
u32 LogStackFileWrittenCount();

// One line in the layout LOGSTACK_LAYOUT, byte for byte as log4cplus's
// PatternLayout writes it, into strLine (replaced). The writer formats with
// it: the date and time are formatted once per second, not once per line.
void LogStackFormatLine(const log4cplus::spi::InternalLoggingEvent& tEvent, std::string& strLine);

typedef zTemplate<CNexFileInstance, 1, CExtraData, 0> CNexFileApp;

// Posts every accepted event to the "FileLog" application, which writes the
// rolling file (files 0600, the folder 0700). The logging task pays for one
// record and one post; a full writer queue loses the line (counted, and the
// next line that gets through is preceded by a line saying how many were
// lost). The object lives as long as the process.
class CLocalFileAppender : public log4cplus::Appender {
 public:
  // Creates the folder, the rolling file appender of the file hierarchy and
  // the application (priority 80, queue 4096). The platform must be started
  // for the application to exist; otherwise lines are lost and counted.
  CLocalFileAppender(u16 wAppId, const std::string& strPath, u32 dwMaxFileSize,
                     u32 dwMaxBackupIndex);
  ~CLocalFileAppender() override;
  void close() override {}
  // The application ends with the platform. Once its task has ended this
  // creates it again, writing strPath with those sizes (the files are
  // reopened when any of them changed); while it runs nothing changes.
  // TRUE when the application runs. Under the manager lock.
  BOOL32 Restart(const std::string& strPath, u32 dwMaxFileSize, u32 dwMaxBackupIndex);
  void SetOutput(u32 dwOn) { m_dwOutputOn.store(dwOn); }
  u32 GetOutput() const { return m_dwOutputOn.load(); }
  BOOL32 AppCreated() const { return m_bAppCreated; }
  u32 DropCount() const { return m_dwDropTotal.load(); }

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& tEvent) override;

 private:
  BOOL32 PostRecord(const char* pchRecord, u32 dwLen);
  BOOL32 WaitForRoomAndPost(const char* pchRecord, u32 dwLen);
  // The rolling file appender of the file hierarchy, replacing the one before.
  void OpenFiles(const std::string& strPath, u32 dwMaxFileSize, u32 dwMaxBackupIndex);
  void CreateWriter();

  std::atomic<u32> m_dwOutputOn{0};
  u16 m_wAppId;
  log4cplus::SharedAppenderPtr m_pcRolling;
  std::string m_strPath;
  u32 m_dwMaxFileSize = 0;
  u32 m_dwMaxBackupIndex = 0;
  BOOL32 m_bAppCreated = FALSE;
  CNexFileApp* m_pcApp;  // never freed: its task may run until the process ends
  std::atomic<u32> m_dwDropTotal{0};
  u32 m_dwDropStreak = 0;  // under the appender's own lock
  std::unique_ptr<char[]> m_pchRecord{new char[LOGSTACK_RECORD_MAX]};  // likewise
};

// Sends every accepted event as one UDP datagram (the record, with the server
// name as context) to the receiver. Nothing is checked or retried.
class CRemoteFileAppender : public log4cplus::Appender {
 public:
  CRemoteFileAppender(const std::string& strAddr, u16 wPort, const std::string& strServerName);
  ~CRemoteFileAppender() override;
  void close() override {}
  void SetOutput(u32 dwOn) { m_dwOutputOn.store(dwOn); }
  u32 GetOutput() const { return m_dwOutputOn.load(); }

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& tEvent) override;

 private:
  std::atomic<u32> m_dwOutputOn{0};
  u16 m_wPort;
  std::string m_strAddr;
  std::string m_strServerName;
  std::unique_ptr<char[]> m_pchRecord{new char[LOGSTACK_RECORD_MAX]};  // under the appender's lock
};

// Makes the folder of a log file (0700, parents as needed; an existing
// folder of ours is narrowed to 0700) and the file itself (0600). FALSE when
// either cannot be made.
BOOL32 LogStackPrepareFile(const std::string& strPath);

#endif  // LOGSTACK_LOGAPPENDER_H
