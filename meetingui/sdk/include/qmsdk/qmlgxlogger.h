// The meeting library's business telemetry: one monitor record per
// noteworthy action, event or error of a meeting, carrying the meeting
// context this one object keeps, sent at once and forgotten (no queue,
// batching, persistence or retry; no failure ever reaches the caller).
//
// Routes, by the kind of user:
// - A: an internal user (configuration isQenInternal) who is staff
//   (QMClientConfigManager isStaff): a job on QMUtility's serial queue hands
//   the record to QMMessageMode commitLgx, the host's outlet.
// - B: an internal user who is not staff: the record's text and number
//   values as one log entry of a group whose topic is the group name, posted
//   to the logstore "client-log" through the log-service client (its
//   settings: setLogServiceSettings).
// - C: any other user, when the configuration carries lgxInfo with
//   "project", "logServiceEndpoint" and "logstore": a GET of
//   "https://<project>.<endpoint>/logstores/<logstore>/track?APIVersion=0.6.0"
//   followed by the record as a sorted, percent-encoded query.
//
// Records hold meeting identities; secrets never: the value of a caller's
// parameter whose name is secret-named (redact/redact.h's rule, at any
// depth) is "<redacted>" in the record. Log lines show addresses without
// their query.
//
// Thread safety: any thread. The record is built on the caller's thread from
// fields the setters write under one lock, so a record never sees a
// half-written meeting identity.
#ifndef QMSDK_QMLGXLOGGER_H
#define QMSDK_QMLGXLOGGER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "qmsdk/qmlogclient.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmstringref.h"
#include "qmsdk/qmurltransfer.h"

// Where route B posts: configuration, all empty by default. Empty values
// give a URL that fails at the transport level, which is only logged.
struct QMLogServiceSettings {
  std::string endPoint;  // host name (":port" allowed), with or without a scheme
  std::string accessKeyID;
  std::string accessKeySecret;
  std::string project;
};

class QMLGXLogger {
 public:
  // Levels and groups of commitMonitorLevel.
  enum : int64_t { kLevelTrace = 1, kLevelDebug, kLevelInfo, kLevelWarn, kLevelError, kLevelFatal };
  enum : int64_t { kGroupAction = 1, kGroupEvent, kGroupError };
  // The route B logstore and the records' time pattern (the calendar year).
  static constexpr const char* kClientLogStore = "client-log";
  static constexpr const char* kTimePattern = "yyyy-MM-dd HH:mm:ss.SSS";

  // The one logger, made on first use with a new trace id, the time zone
  // text and a log-service client from the settings of the moment.
  static QMLGXLogger& sharedInstance();

  // The log-service settings; the shared logger's client is replaced at
  // once (a later sharedInstance makes its client from them too).
  static void setLogServiceSettings(const QMLogServiceSettings& settings);
  static QMLogServiceSettings logServiceSettings();

  // A meeting's identity for every later record. roomId is a number or a
  // numeric text, written as its integer in decimal (0 for anything else).
  void initWithConferenceId(QMStringRef conferenceId, const nlohmann::json& roomId,
                            QMStringRef memberUUID, QMStringRef empId, QMStringRef displayName,
                            QMStringRef meetingType, QMStringRef sid);
  void setLogModule(QMStringRef logModule);
  void setProjectId(QMStringRef projectId);
  void setComputerModel(QMStringRef computerModel);
  void setSessionId(QMStringRef sessionId);
  // An address holding ':' goes to the IPv6 field, any other to the IPv4
  // one. Kept, never sent.
  void setLocalIp(QMStringRef address);
  void setSrflxIp(QMStringRef address);
  // Remembered without ownership: once the caller lets it go, records read
  // no configuration (route C without lgxInfo: nothing is sent).
  void setMeetingConfig(const std::shared_ptr<const QMSDKMeetingConfigInternal>& config);
  std::shared_ptr<const QMSDKMeetingConfigInternal> meetingConfig() const;

  // Builds one record and routes it. Empty parameters are logged ("输入参数为空")
  // and the record still goes.
  void commitMonitorLevel(int64_t level, int64_t groupType, const nlohmann::json& params);
  // The record as commitMonitorLevel builds it, without routing it.
  nlohmann::json monitorRecord(int64_t level, int64_t groupType,
                               const nlohmann::json& params) const;

  // Route C for a record; nothing when lgxInfo lacks a part or has an empty
  // one.
  void sendLog(const nlohmann::json& record) const;
  // One GET (60 s deadline) on the global queue; the reply is logged, then
  // callback runs there.
  using Callback = LogClient::Completion;
  static void GET(const std::string& url, Callback callback);
  // The track address of route C for a record, or nothing (see sendLog).
  std::optional<std::string> trackURL(const nlohmann::json& record) const;
  // The record as route C's query: entries sorted by key, "key=value"
  // joined by "&", keys and values percent-encoded but for ASCII letters,
  // digits and "-._~/?"; a dictionary gives "key[inner]" entries, an array
  // "key[]" ones, at any depth.
  static std::string queryString(const nlohmann::json& record);

  // Now in kTimePattern, local time.
  static std::string timeStamp();
  // A new random UUID, upper-case 8-4-4-4-12 hexadecimal.
  static std::string createUUID();
  // "UTC" and the local zone's offset from GMT now ("UTC+8", "UTC-10",
  // "UTC+5:30").
  static std::string getTimeZone();

  std::shared_ptr<const LogClient> logClient() const;
  void setLogClient(std::shared_ptr<const LogClient> client);
  // 1 "trace" .. 6 "fatal"; 1 "action", 2 "event", 3 "error". Other numbers
  // name nothing.
  static std::optional<std::string> stringsOfLogLevels(int64_t level);
  static std::optional<std::string> stringsOfGroupTypes(int64_t groupType);

  // What the setters keep, for tests.
  struct Context {
    std::string conferenceId, roomId, memberUUID, empId, meetingType;
    std::string ip, ip6, srflxIp, srflxIp6, userName;
    std::string traceId, timeZone, sid, computerModel, logModule, projectorId;
  };
  Context context() const;

  QMLGXLogger(const QMLGXLogger&) = delete;
  QMLGXLogger& operator=(const QMLGXLogger&) = delete;

 private:
  QMLGXLogger();
  void routeB(const nlohmann::json& record, const std::string& topic) const;

  mutable std::mutex mutex_;
  Context context_;
  std::weak_ptr<const QMSDKMeetingConfigInternal> meetingConfig_;
  std::shared_ptr<const LogClient> logClient_;
};

#endif  // QMSDK_QMLGXLOGGER_H
