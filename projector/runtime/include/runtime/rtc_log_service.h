// The RTC media code's structured log records and the one place that holds
// the service taking them.
//
// The projection supplies the service (ProjectorLogService) and installs it
// through the holder; the RTC code hands every record to the holder, which
// passes it on while a service is installed and drops it otherwise.
#ifndef RUNTIME_RTC_LOG_SERVICE_H
#define RUNTIME_RTC_LOG_SERVICE_H

#include <atomic>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace QMRTCMediaSdk {

// Level numbers of a record: 0 "none" to 6 "fatal".
enum QMRTCLogLevel : int32_t {
  kQMRTCLogNone = 0,
  kQMRTCLogTrace = 1,
  kQMRTCLogDebug = 2,
  kQMRTCLogInfo = 3,
  kQMRTCLogWarn = 4,
  kQMRTCLogError = 5,
  kQMRTCLogFatal = 6,
};

// Topic numbers of a record: 0 "none" to 3 "error".
enum QMRTCLogTopic : int32_t {
  kQMRTCTopicNone = 0,
  kQMRTCTopicAction = 1,
  kQMRTCTopicEvent = 2,
  kQMRTCTopicError = 3,
};

// A taker of records. Log may be called on any thread at once; the record is
// the caller's and is not changed.
class QMRTCLogService {
 public:
  virtual ~QMRTCLogService() = default;
  virtual void Log(int32_t level, int32_t topic, const nlohmann::json& record) = 0;
  virtual void Trigger(int32_t first, int32_t second) = 0;
};

// Process-wide, made on first use and never destroyed. Every method may be
// called from any thread; the pointer is read and written atomically. The
// holder never owns the service: an installed service must outlive every Log
// that may still reach it (the projection's is never destroyed).
class QMRTCLogServiceSingleton {
 public:
  static QMRTCLogServiceSingleton* instance();

  // Installs service, replacing the one before; nullptr uninstalls.
  void SetService(QMRTCLogService* service);
  QMRTCLogService* Service() const { return service_.load(std::memory_order_acquire); }

  // Passes the record to the installed service; without one it is dropped.
  void Log(int32_t level, int32_t topic, const nlohmann::json& record);

 private:
  QMRTCLogServiceSingleton() = default;
  std::atomic<QMRTCLogService*> service_{nullptr};
};

}  // namespace QMRTCMediaSdk

#endif  // RUNTIME_RTC_LOG_SERVICE_H
