// The meeting library's log. Every line goes through QMSDKLogging (level,
// module tag, finished text), most through the QMLog* macros below, which
// put "(<file>:<line> <function>): " in front.
//
// Levels: 1 and 2 info ("I/<tag>: <text>"), 4 warning ("W/"), 8 error
// ("E/"), 16 debug ("D/"); any other level drops the line. Each line is one
// job on the dispatcher's I/O queue (asyncRunOnIoQueue: never inline, so
// lines of all threads come out in the order they were logged, one whole
// line at a time). The job hands the line to the printer when one is set,
// else to the platform's log (foundation/log.h) at the matching level. Before
// that, the value of every secret-named JSON member and key=value pair in it
// becomes "<redacted>" (redact/redact.h).
//
// Thread safety: any thread; logging never waits for the line to be written.
#ifndef QMSDK_QMSDKLOGGING_H
#define QMSDK_QMSDKLOGGING_H

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "qmsdk/qmexport.h"
#include "QenMeetingUISDK/QMSDKFunctions.h"

enum : unsigned int {
  kQMSDKLogLevelInfoLow = 1,
  kQMSDKLogLevelInfo = 2,
  kQMSDKLogLevelWarn = 4,
  kQMSDKLogLevelError = 8,
  kQMSDKLogLevelDebug = 16,
};

// QMSDKLogging of a printf-style text; the text is formatted only for a
// level that is written.
void QMSDKLogf(unsigned int level, const char* module, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#define QMLog(level, module, format, ...)                                                       \
  QMSDKLogf((level), (module), "(%s:%d %s): " format, QMSDKLoggingFileName(__FILE__), __LINE__, \
            __PRETTY_FUNCTION__, ##__VA_ARGS__)
#define QMLogInfo(module, format, ...) QMLog(kQMSDKLogLevelInfo, module, format, ##__VA_ARGS__)
#define QMLogWarn(module, format, ...) QMLog(kQMSDKLogLevelWarn, module, format, ##__VA_ARGS__)
#define QMLogError(module, format, ...) QMLog(kQMSDKLogLevelError, module, format, ##__VA_ARGS__)
#define QMLogDebug(module, format, ...) QMLog(kQMSDKLogLevelDebug, module, format, ##__VA_ARGS__)

// A host's printer. Its operations run on the dispatcher's I/O queue, one at
// a time; they get lines already masked.
class QMSDKLoggerProtocol {
 public:
  virtual ~QMSDKLoggerProtocol() = default;
  virtual void info(const std::string& tag, const std::string& msg) = 0;
  virtual void debug(const std::string& tag, const std::string& msg) = 0;
  virtual void warn(const std::string& tag, const std::string& msg) = 0;
  virtual void error(const std::string& tag, const std::string& msg) = 0;
  virtual void action(const std::string& action, const std::string& point,
                      const nlohmann::json& params) = 0;
  virtual void event(const std::string& event, const std::string& point,
                     const nlohmann::json& params) = 0;
  virtual void error(const std::string& error, const std::string& point,
                     const nlohmann::json& params) = 0;
};

class QMSDKLogger {
 public:
  // Sets (or with null clears) the printer, in order with the lines already
  // queued: those still go where the slot sent them before.
  static void setLoggerPrinter(std::shared_ptr<QMSDKLoggerProtocol> printer);

  static void info(const std::string& tag, const std::string& msg);
  static void debug(const std::string& tag, const std::string& msg);
  static void warn(const std::string& tag, const std::string& msg);
  static void error(const std::string& tag, const std::string& msg);
  // Analytics points; without a printer "Action/<action>: <point> <params>"
  // and so on at info level.
  static void action(const std::string& action, const std::string& point,
                     const nlohmann::json& params);
  static void event(const std::string& event, const std::string& point,
                    const nlohmann::json& params);
  static void error(const std::string& error, const std::string& point,
                    const nlohmann::json& params);

  QMSDKLogger() = delete;
};

#endif  // QMSDK_QMSDKLOGGING_H
