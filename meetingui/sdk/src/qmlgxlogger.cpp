#include "qmsdk/qmlgxlogger.h"


#include <atomic>
#include <cstdio>
#include <utility>
#include <vector>

#include "datetime/datetime.h"
#include "foundation/percent_encoding.h"
#include "foundation/queue.h"
#include "qmkeptdateformatter.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmdateutils.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmrandom.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmutility.h"
#include "qmsdkmasking.h"

namespace {

constexpr const char* kLgxModule = "QMLGXLogger";
constexpr std::chrono::milliseconds kGetDeadline{60000};

struct NameRow {
  int64_t number;
  const char* name;
};
constexpr NameRow kLevelNames[] = {
    {1, "trace"}, {2, "debug"}, {3, "info"}, {4, "warn"}, {5, "error"}, {6, "fatal"},
};
constexpr NameRow kGroupNames[] = {{1, "action"}, {2, "event"}, {3, "error"}};

template <size_t N>
std::optional<std::string> nameOf(const NameRow (&rows)[N], int64_t number) {
  for (const NameRow& r : rows) {
    if (r.number == number) return std::string(r.name);
  }
  return std::nullopt;
}

// Where each base field of a record comes from.
enum class Source {
  kTime,
  kGenTime,
  kLevel,
  kOs,
  kVersion,
  kAgent,
  kSessionId,
  kTraceId,
  kTimeZone,
  kModule,
  kMeeting,
  kRoomId,
  kProject,
  kMeetingId,
  kMemberUUID,
  kUserId,
  kClientAppId,
  kComputerModel,
  kMeetingCode,
};
struct BaseRow {
  const char* key;
  Source source;
};
// The base fields in the order they are set.
constexpr BaseRow kBaseRows[] = {
    {"time", Source::kTime},
    {"genTime", Source::kGenTime},
    {"level", Source::kLevel},
    {"os", Source::kOs},
    {"version", Source::kVersion},
    {"agent", Source::kAgent},
    {"sessionId", Source::kSessionId},
    {"traceId", Source::kTraceId},
    {"timeZone", Source::kTimeZone},
    {"module", Source::kModule},
    {"meeting", Source::kMeeting},
    {"roomId", Source::kRoomId},
    {"project", Source::kProject},
    {"meetingId", Source::kMeetingId},
    {"memberUUid", Source::kMemberUUID},
    {"userId", Source::kUserId},
    {"clientAppId", Source::kClientAppId},
    {"computerModel", Source::kComputerModel},
    {"meetingCode", Source::kMeetingCode},
};

std::string orEmpty(const std::optional<std::string>& text) { return text.value_or(std::string()); }

std::string baseValue(Source source, int64_t level, const QMLGXLogger::Context& c,
                      const QMSDKMeetingConfigInternal* config) {
  const auto fromConfig = [&](std::optional<std::string> (QMSDKMeetingConfigInternal::*field)()
                                  const) {
    return config != nullptr ? orEmpty((config->*field)()) : std::string();
  };
  switch (source) {
    case Source::kTime:
    case Source::kGenTime:
      return QMLGXLogger::timeStamp();
    case Source::kLevel:
      return orEmpty(QMLGXLogger::stringsOfLogLevels(level));
    case Source::kOs:
      return QMHostUtils::osVersion();
    case Source::kVersion:
      return fromConfig(&QMSDKMeetingConfigInternal::sdkVersion);
    case Source::kAgent:
      return "QenMeetingUISDK_MacOS";
    case Source::kSessionId:
      return c.sid;
    case Source::kTraceId:
      return c.traceId;
    case Source::kTimeZone:
      return c.timeZone;
    case Source::kModule:
      return c.logModule;
    case Source::kMeeting:
      return c.meetingType;
    case Source::kRoomId:
      return c.roomId;
    case Source::kProject:
      return "ecology";
    case Source::kMeetingId:
      return c.conferenceId;
    case Source::kMemberUUID:
      return c.memberUUID;
    case Source::kUserId:
      return fromConfig(&QMSDKMeetingConfigInternal::userId);
    case Source::kClientAppId:
      return fromConfig(&QMSDKMeetingConfigInternal::clientAppId);
    case Source::kComputerModel:
      return c.computerModel;
    case Source::kMeetingCode:
      return fromConfig(&QMSDKMeetingConfigInternal::meetingCode);
  }
  return std::string();
}

// A number as its decimal text (a boolean as 1 or 0, as the platform boxes
// both); nothing for any other kind.
std::optional<std::string> numberText(const nlohmann::json& value) {
  if (value.is_boolean()) return std::string(value.get<bool>() ? "1" : "0");
  if (value.is_number()) return value.dump();
  return std::nullopt;
}

void appendQueryPairs(const std::string& name, const nlohmann::json& value, std::string* out) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it)
      appendQueryPairs(name + "[" + it.key() + "]", it.value(), out);
    return;
  }
  if (value.is_array()) {
    for (const nlohmann::json& element : value) appendQueryPairs(name + "[]", element, out);
    return;
  }
  if (!out->empty()) out->push_back('&');
  // "/" and "?" may stand unescaped in a query.
  *out += foundation::percentEncode(name, "/?");
  out->push_back('=');
  const std::string text =
      value.is_string() ? value.get<std::string>() : numberText(value).value_or(std::string());
  *out += foundation::percentEncode(text, "/?");
}

struct SettingsSlot {
  std::mutex mutex;
  QMLogServiceSettings settings;
};

SettingsSlot& settingsSlot() {
  static auto* slot = new SettingsSlot();
  return *slot;
}

std::shared_ptr<const LogClient> clientFrom(const QMLogServiceSettings& s) {
  return std::make_shared<const LogClient>(s.endPoint, s.accessKeyID, s.accessKeySecret, s.project);
}

}  // namespace

QMLGXLogger::QMLGXLogger() : logClient_(clientFrom(logServiceSettings())) {
  context_.traceId = createUUID();
  context_.timeZone = getTimeZone();
}

QMLGXLogger& QMLGXLogger::sharedInstance() {
  // Never destroyed: records may still be built while the process ends.
  static QMLGXLogger* logger = new QMLGXLogger();
  return *logger;
}

void QMLGXLogger::setLogServiceSettings(const QMLogServiceSettings& settings) {
  {
    SettingsSlot& slot = settingsSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.settings = settings;
  }
  sharedInstance().setLogClient(clientFrom(settings));
}

QMLogServiceSettings QMLGXLogger::logServiceSettings() {
  SettingsSlot& slot = settingsSlot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  return slot.settings;
}

void QMLGXLogger::initWithConferenceId(QMStringRef conferenceId, const nlohmann::json& roomId,
                                       QMStringRef memberUUID, QMStringRef empId,
                                       QMStringRef displayName, QMStringRef meetingType,
                                       QMStringRef sid) {
  const std::string room = std::to_string(QM_longLongValue(roomId));
  std::lock_guard<std::mutex> lock(mutex_);
  context_.conferenceId = std::string(conferenceId.text());
  context_.roomId = room;
  context_.memberUUID = std::string(memberUUID.text());
  context_.empId = std::string(empId.text());
  context_.userName = std::string(displayName.text());
  context_.meetingType = std::string(meetingType.text());
  context_.sid = std::string(sid.text());
}

void QMLGXLogger::setLogModule(QMStringRef logModule) {
  std::lock_guard<std::mutex> lock(mutex_);
  context_.logModule = std::string(logModule.text());
}

void QMLGXLogger::setProjectId(QMStringRef projectId) {
  std::lock_guard<std::mutex> lock(mutex_);
  context_.projectorId = std::string(projectId.text());
}

void QMLGXLogger::setComputerModel(QMStringRef computerModel) {
  std::lock_guard<std::mutex> lock(mutex_);
  context_.computerModel = std::string(computerModel.text());
}

void QMLGXLogger::setSessionId(QMStringRef sessionId) {
  std::lock_guard<std::mutex> lock(mutex_);
  context_.sid = std::string(sessionId.text());
}

void QMLGXLogger::setLocalIp(QMStringRef address) {
  const std::string text(address.text());
  std::lock_guard<std::mutex> lock(mutex_);
  (text.find(':') != std::string::npos ? context_.ip6 : context_.ip) = text;
}

void QMLGXLogger::setSrflxIp(QMStringRef address) {
  const std::string text(address.text());
  std::lock_guard<std::mutex> lock(mutex_);
  (text.find(':') != std::string::npos ? context_.srflxIp6 : context_.srflxIp) = text;
}

void QMLGXLogger::setMeetingConfig(
    const std::shared_ptr<const QMSDKMeetingConfigInternal>& config) {
  std::lock_guard<std::mutex> lock(mutex_);
  meetingConfig_ = config;
}

std::shared_ptr<const QMSDKMeetingConfigInternal> QMLGXLogger::meetingConfig() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return meetingConfig_.lock();
}

std::shared_ptr<const LogClient> QMLGXLogger::logClient() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logClient_;
}

void QMLGXLogger::setLogClient(std::shared_ptr<const LogClient> client) {
  std::lock_guard<std::mutex> lock(mutex_);
  logClient_ = std::move(client);
}

QMLGXLogger::Context QMLGXLogger::context() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return context_;
}

std::optional<std::string> QMLGXLogger::stringsOfLogLevels(int64_t level) {
  return nameOf(kLevelNames, level);
}

std::optional<std::string> QMLGXLogger::stringsOfGroupTypes(int64_t groupType) {
  return nameOf(kGroupNames, groupType);
}

std::string QMLGXLogger::timeStamp() {
  // Never destroyed: records may still be built while the process ends.
  static auto* formatter = new QMKeptDateFormatter(kTimePattern);
  return formatter->format(datetime::now()).value_or(std::string());
}

std::string QMLGXLogger::createUUID() {
  return QMCreateUUIDString();
}

std::string QMLGXLogger::getTimeZone() { return QMDateUtils::utcOffsetText(datetime::now()); }

nlohmann::json QMLGXLogger::monitorRecord(int64_t level, int64_t groupType,
                                          const nlohmann::json& params) const {
  Context c;
  std::shared_ptr<const QMSDKMeetingConfigInternal> config;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    c = context_;
    config = meetingConfig_.lock();
  }
  nlohmann::json record = nlohmann::json::object();
  for (const BaseRow& row : kBaseRows)
    record[row.key] = baseValue(row.source, level, c, config.get());
  if (c.logModule == "projector") {
    if (!c.projectorId.empty()) record["projectId"] = c.projectorId;
    record["projectDetailType"] = "multiscreen";
    record["projectMode"] = "native_mprojector";
  }
  if (params.is_object()) {
    const nlohmann::json masked = QMMaskSecretMembers(params);
    for (auto it = masked.begin(); it != masked.end(); ++it) record[it.key()] = it.value();
  } else if (!params.is_null()) {
    QMLogWarn(kLgxModule, "parameters of type %s are no dictionary; the record carries none",
              params.type_name());
  }
  record["topic"] = orEmpty(stringsOfGroupTypes(groupType));
  return record;
}

void QMLGXLogger::commitMonitorLevel(int64_t level, int64_t groupType,
                                     const nlohmann::json& params) {
  if (params.empty()) QMLogWarn(kLgxModule, "输入参数为空");
  const nlohmann::json record = monitorRecord(level, groupType, params);
  const std::shared_ptr<const QMSDKMeetingConfigInternal> config = meetingConfig();
  const bool internal = config != nullptr && config->isQenInternal();
  if (internal && QMClientConfigManager::sharedInstance().isStaff()) {
    QMPerformBlockOnSerialQueue([record] { QMMessageMode::sharedInstance().commitLgx(record); });
  } else if (internal) {
    routeB(record, orEmpty(stringsOfGroupTypes(groupType)));
  } else if (config != nullptr && config->lgxInfo()) {
    sendLog(record);
  }
}

void QMLGXLogger::routeB(const nlohmann::json& record, const std::string& topic) const {
  const std::shared_ptr<const LogClient> client = logClient();
  if (client->GetEndPoint().empty()) {
    // A deployment without a log service: nothing to post to, and a post
    // would only fail on name resolution off the caller's queue.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
      QMLogInfo(kLgxModule, "no log service address set; client records are not posted");
    return;
  }
  LogGroup group(topic, std::string());
  Log log;
  for (auto it = record.begin(); it != record.end(); ++it) {
    const nlohmann::json& value = it.value();
    if (value.is_string())
      log.PutContent(value.get_ref<const std::string&>(), it.key());
    else if (const std::optional<std::string> number = numberText(value))
      log.PutContent(*number, it.key());
  }
  group.PutLog(log);
  client->PostLog(std::move(group), kClientLogStore,
                  [](const std::optional<QMURLResponse>&, const std::optional<QMURLError>& error) {
                    if (error) QMLogWarn(kLgxModule, "%s", error->description.c_str());
                  });
}

std::string QMLGXLogger::queryString(const nlohmann::json& record) {
  std::string query;
  if (!record.is_object()) return query;
  for (auto it = record.begin(); it != record.end(); ++it)
    appendQueryPairs(it.key(), it.value(), &query);
  return query;
}

std::optional<std::string> QMLGXLogger::trackURL(const nlohmann::json& record) const {
  const std::shared_ptr<const QMSDKMeetingConfigInternal> config = meetingConfig();
  const std::optional<nlohmann::json> lgxInfo =
      config != nullptr ? config->lgxInfo() : std::nullopt;
  if (!lgxInfo) return std::nullopt;
  const nlohmann::json& info = *lgxInfo;
  const std::optional<std::string> project = QM_stringForKey(info, "project");
  const std::optional<std::string> endpoint = QM_stringForKey(info, "logServiceEndpoint");
  const std::optional<std::string> logstore = QM_stringForKey(info, "logstore");
  if (!project || !endpoint || !logstore || project->empty() || endpoint->empty() ||
      logstore->empty()) {
    return std::nullopt;
  }
  std::string url = "https://" + *project + "." + *endpoint + "/logstores/" + *logstore +
                    "/track?APIVersion=0.6.0";
  const std::string query = queryString(record);
  if (!query.empty()) url += "&" + query;
  return url;
}

void QMLGXLogger::sendLog(const nlohmann::json& record) const {
  const std::optional<std::string> url = trackURL(record);
  if (!url) {
    QMLogDebug(kLgxModule,
               "lgxInfo lacks its project, endpoint or logstore; the record is dropped");
    return;
  }
  GET(*url, {});
}

void QMLGXLogger::GET(const std::string& url, Callback callback) {
  foundation::Queue::global().async([url, callback = std::move(callback)] {
    QMURLRequest request;
    request.url = url;
    request.timeout = kGetDeadline;
    const QMURLResult result = QMURLTransfer::perform(request);
    QMLogServiceLogReply(kLgxModule, url, result.response, result.error, "Error: ");
    if (callback) callback(result.response, result.error);
  });
}
