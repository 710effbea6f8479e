// The projection's log service: completes every record of the engine with a
// level word, a topic word, the local time and the identity of the client
// and of the projection.
//
// Completing a record: a copy of the caller's record (an object; anything
// else counts as an empty one) gets "level" ("none", "trace", "debug",
// "info", "warn", "error", "fatal" for 0 to 6; not set otherwise), "topic"
// ("none", "action", "event", "error" for 0 to 3; not set otherwise),
// "time" (local time of the platform clock, 2024-05-06T07:08:09.012), and the
// identity keys, which replace the caller's keys of the same names: "os",
// "computerModel", "agent" ("vornikPc"), "track", "ip", "module", "project"
// ("internal"), "memberUUid", "username", "srflxIpA", "macAddr", "mac",
// "employeeId", "projectId", "version", "osAgent", "userNo", "screencode".
// Before Init the identity texts are empty; "computerModel" and "srflxIpA"
// always are.
//
// The program attaches no transport: a completed record goes to the sink, and
// only tests install one. Without a sink, Log does nothing.
//
// Thread safety: every method may be called from any thread; Log runs on many
// at once, also while Init or SetTrack change the identity. The sink is
// called on the thread that logs, outside every lock of the service.
#ifndef RUNTIME_PROJECTOR_LOG_SERVICE_H
#define RUNTIME_PROJECTOR_LOG_SERVICE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "runtime/rtc_log_service.h"

namespace qmp {

// What the manager registers with the log service; the service never calls it.
class LogServiceCallback {
 public:
  virtual ~LogServiceCallback() = default;
  virtual void OnLogMessage(const std::string& text) = 0;
};

class ProjectorProjectorInfoService;
namespace detail {
struct LogIdentity;
}

class ProjectorLogService final : public QMRTCMediaSdk::QMRTCLogService {
 public:
  using Sink = std::function<void(const nlohmann::json& completed)>;

  // Made on first use, never destroyed.
  static ProjectorLogService* instance();

  // Stores the first six texts (extra is kept unused) and reads the OS
  // description, MAC address and IP address once, now.
  void Init(const std::string& module, const std::string& employeeId, const std::string& osAgent,
            const std::string& screenCode, const std::string& userName, const std::string& version,
            const std::string& extra);
  // The track id: "track", "memberUUid" and "projectId".
  void SetTrack(const std::string& track);
  // Kept, never used.
  void SetLogServiceCallback(LogServiceCallback* callback);
  void SetInfoService(std::shared_ptr<ProjectorProjectorInfoService> infoService);

  void Log(int32_t level, int32_t topic, const nlohmann::json& record) override;
  // Does nothing.
  void Trigger(int32_t first, int32_t second) override;

  // For tests: where completed records go; nullptr removes it.
  void SetSink(Sink sink);

 private:
  ProjectorLogService();
  ~ProjectorLogService() override;

  mutable std::mutex mu_;
  std::shared_ptr<const detail::LogIdentity> identity_;
  std::shared_ptr<const Sink> sink_;
  LogServiceCallback* callback_ = nullptr;
  std::shared_ptr<ProjectorProjectorInfoService> infoService_;
};

}  // namespace qmp

#endif  // RUNTIME_PROJECTOR_LOG_SERVICE_H
