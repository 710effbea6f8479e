/*
 * Completes log records with level and topic words, a local time and the sender's identity, then
 * hands them to one replaceable sink. Identity and sink sit behind shared pointers guarded by mu_.
 * Setters build a new object and swap it in, and Log copies both pointers under the lock, then
 * works without it. A record under way therefore keeps the identity and sink it started with, even
 * if a setter runs meanwhile.
 */
#include "runtime/projector_log_service.h"

#include <time.h>

#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

#include "nex/nexclock.h"
#include "runtime/host_details.h"

namespace qmp {
namespace detail {

// Not changed once identity_ points to it: Log reads it without the lock, so a setter must fill a
// copy and publish that.
struct LogIdentity {
  std::string module, employeeId, osAgent, screenCode, userName, version, extra;
  std::string track, os, mac, ip;
  std::string computerModel, srflx;  // nothing supplies them
};

}  // namespace detail

namespace {

using detail::LogIdentity;

// The level number is the index, so the order matters: 3 gives "info", 4 gives "warn".
constexpr const char* kLevelWords[] = {"none", "trace", "debug", "info", "warn", "error", "fatal"};
constexpr const char* kTopicWords[] = {"none", "action", "event", "error"};

// The identity keys of every record: a field, or a text of their own.
struct IdentityKey {
  const char* key;
  // Takes precedence over text. A row needs one of the two, as Log would otherwise build a string
  // from a null pointer.
  std::string LogIdentity::*field;
  const char* text;
};
// Several keys may share one field: a track of "t1" goes out as "track", "memberUUid" and
// "projectId" alike.
const IdentityKey kIdentityKeys[] = {
    {"os", &LogIdentity::os, nullptr},
    {"computerModel", &LogIdentity::computerModel, nullptr},
    {"agent", nullptr, "vornikPc"},
    {"track", &LogIdentity::track, nullptr},
    {"ip", &LogIdentity::ip, nullptr},
    {"module", &LogIdentity::module, nullptr},
    {"project", nullptr, "internal"},
    {"memberUUid", &LogIdentity::track, nullptr},
    {"username", &LogIdentity::userName, nullptr},
    {"srflxIpA", &LogIdentity::srflx, nullptr},
    {"macAddr", &LogIdentity::mac, nullptr},
    {"mac", &LogIdentity::mac, nullptr},
    {"employeeId", &LogIdentity::employeeId, nullptr},
    {"projectId", &LogIdentity::track, nullptr},
    {"version", &LogIdentity::version, nullptr},
    {"osAgent", &LogIdentity::osAgent, nullptr},
    {"userNo", &LogIdentity::employeeId, nullptr},
    {"screencode", &LogIdentity::screenCode, nullptr},
};

// "%Y-%m-%dT%H:%M:%S." and the milliseconds, local time of the platform clock.
std::string LocalTime() {
  const int64_t ns = nex::CurrentClock().WallNs();
  int64_t secs = ns / 1000000000ll;
  int64_t rest = ns % 1000000000ll;
  // Division truncates towards zero, so a time before 1970 leaves a negative rest. With ns = -1,
  // secs 0 and rest -1 become -1 and 999999999, which prints as ".999".
  if (rest < 0) {
    secs--;
    rest += 1000000000ll;
  }
  const time_t t = static_cast<time_t>(secs);
  tm local{};
  if (localtime_r(&t, &local) == nullptr) return std::string();
  char text[64];
  const size_t n = strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S.", &local);
  // Written over strftime's terminator and padded to three digits: a rest of 45000000 gives "045".
  std::snprintf(text + n, sizeof(text) - n, "%03d", static_cast<int>(rest / 1000000));
  return text;
}

}  // namespace

ProjectorLogService* ProjectorLogService::instance() {
  static auto* service = new ProjectorLogService();
  return service;
}

// identity_ is set from the start, so the setters and Log can dereference it without a null check.
ProjectorLogService::ProjectorLogService() : identity_(std::make_shared<LogIdentity>()) {}

ProjectorLogService::~ProjectorLogService() = default;

void ProjectorLogService::Init(const std::string& module, const std::string& employeeId,
                               const std::string& osAgent, const std::string& screenCode,
                               const std::string& userName, const std::string& version,
                               const std::string& extra) {
  // Read outside the lock: records keep flowing meanwhile.
  const std::string os = GetOsDescription();
  const std::string mac = GetMacAddress();
  const std::string ip = GetIPAddress();
  std::lock_guard<std::mutex> lock(mu_);
  // Starting from the current identity keeps a track that SetTrack stored earlier, so the two may
  // be called in either order.
  auto next = std::make_shared<LogIdentity>(*identity_);
  next->module = module;
  next->employeeId = employeeId;
  next->osAgent = osAgent;
  next->screenCode = screenCode;
  next->userName = userName;
  next->version = version;
  next->extra = extra;
  next->os = os;
  next->mac = mac;
  next->ip = ip;
  identity_ = std::move(next);
}

void ProjectorLogService::SetTrack(const std::string& track) {
  std::lock_guard<std::mutex> lock(mu_);
  auto next = std::make_shared<LogIdentity>(*identity_);
  next->track = track;
  identity_ = std::move(next);
}

void ProjectorLogService::SetLogServiceCallback(LogServiceCallback* callback) {
  std::lock_guard<std::mutex> lock(mu_);
  callback_ = callback;
}

void ProjectorLogService::SetInfoService(std::shared_ptr<ProjectorProjectorInfoService> infoService) {
  std::lock_guard<std::mutex> lock(mu_);
  infoService_ = std::move(infoService);
}

void ProjectorLogService::SetSink(Sink sink) {
  // An empty function becomes a null pointer, so Log needs only one test for "no sink".
  std::shared_ptr<const Sink> next = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
  std::lock_guard<std::mutex> lock(mu_);
  // The old sink moves into next, which is declared before the lock and so released after it:
  // whatever the sink holds is not destroyed under mu_.
  sink_.swap(next);
}

void ProjectorLogService::Trigger(int32_t, int32_t) {}

void ProjectorLogService::Log(int32_t level, int32_t topic, const nlohmann::json& record) {
  std::shared_ptr<const LogIdentity> identity;
  std::shared_ptr<const Sink> sink;
  {
    std::lock_guard<std::mutex> lock(mu_);
    identity = identity_;
    sink = sink_;
  }
  if (!sink) return;  // no transport: nothing would read the record
  // A record that is no object is replaced by an empty one, as keys cannot be added to an array or
  // a scalar.
  nlohmann::json out = record.is_object() ? record : nlohmann::json::object();
  // A level outside the table, such as -1 or 7, writes nothing, so a "level" the record brought
  // along stays. The topic works the same way.
  if (level >= 0 && level < static_cast<int32_t>(std::size(kLevelWords)))
    out["level"] = kLevelWords[level];
  if (topic >= 0 && topic < static_cast<int32_t>(std::size(kTopicWords)))
    out["topic"] = kTopicWords[topic];
  out["time"] = LocalTime();
  // Identity values overwrite keys of the same name in the record. The sink is then called without
  // mu_, so it may use this service itself, and several threads may be in it at once.
  for (const IdentityKey& k : kIdentityKeys) out[k.key] = k.field ? (*identity).*k.field : k.text;
  (*sink)(out);
}

}  // namespace qmp
