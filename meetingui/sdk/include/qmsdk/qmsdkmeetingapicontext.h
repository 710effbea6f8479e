// What the two meeting APIs read besides their arguments: the service
// settings (addresses and keys), the stored user values and the host's
// answers, and where their telemetry records go.
//
// Settings: every value defaults to the empty text and comes from the
// environment on first use (NIMBO_MEETING_API_URL, NIMBO_MEETING_API_SIGNING_KEY,
// NIMBO_MEETING_API_KEY, NIMBO_MEETING_API_SECRET, NIMBO_IT_MONITOR_URL,
// NIMBO_IT_MONITOR_SALT, NIMBO_MEETING_DOMAIN) until set. The keys, the secret and the salt never
// reach a log line.
//
// Thread safety: any thread.
#ifndef QMSDK_QMSDKMEETINGAPICONTEXT_H
#define QMSDK_QMSDKMEETINGAPICONTEXT_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

struct QMSDKMeetingApiSettings {
  // Scheme and host (and port) of the meeting API service: "https://host".
  std::string baseAddress;
  // HMAC-SHA256 key of X-Hmac-Auth-Signature.
  std::string signingKey;
  // The apiKey header's value.
  std::string apiKey;
  // The application secret that authSign digests (a UUID text).
  std::string appSecret;
  // Scheme and host of the IT-monitoring service.
  std::string itMonitorBaseAddress;
  // The projector-usage report's signing salt.
  std::string usageSalt;
  // The meeting service's domain ("host:port") for a projection's room
  // channel, whose host names none.
  std::string meetingDomain;

  static QMSDKMeetingApiSettings current();
  static void set(const QMSDKMeetingApiSettings& settings);
};

// The stored and host values a request reads, each asked when the request
// is built. standard() reads the user settings (UserPersistentData) and the
// host (QMHostUtils); a test gives its own.
struct QMSDKMeetingApiValues {
  // The normalised work id; "" when none is stored.
  std::function<std::string()> workId;
  std::function<std::optional<std::string>()> accessToken;
  // The stored device identifier (readSysUmid).
  std::function<std::optional<std::string>()> deviceId;
  // The primary interface's hardware address (wiFiInterface).
  std::function<std::optional<std::string>()> macAddress;
  std::function<std::string()> ipAddress;
  std::function<std::string()> appVersion;

  static QMSDKMeetingApiValues standard();
};

// A telemetry record: level (3 info, 4 warn, 5 error), group (1 action,
// 2 event, 3 error) and its parameters, "value" naming it.
using QMSDKMonitorSink =
    std::function<void(int64_t level, int64_t group, const nlohmann::json& params)>;
// The library's telemetry entry: QMLGXLogger's shared commitMonitorLevel.
QMSDKMonitorSink QMSDKStandardMonitorSink();

// The network-available flag and the reachability handler both APIs
// install on the HTTP client's shared monitor (replacing any earlier one):
// not reachable clears the flag, reachable sets it and posts
// "NetWorkAvaliable"; unknown changes nothing. Each change is logged.
void QMSDKFollowReachability(std::shared_ptr<std::atomic<bool>> netWorkAvaliable);

#endif  // QMSDK_QMSDKMEETINGAPICONTEXT_H
