#include "qmsdk/qmsdkmeetingapicontext.h"

#include <cstdlib>
#include <mutex>

#include "foundation/log.h"
#include "qmsdk/qmhostutils.h"
#include "qmsdk/qmhttpmanager.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/userpersistentdata.h"

namespace {

struct SettingsSlot {
  std::mutex mutex;
  bool read = false;  // the environment is read on first use
  QMSDKMeetingApiSettings settings;
};

SettingsSlot& slot() {
  static auto* s = new SettingsSlot();
  return *s;
}

std::string env(const char* name) {
  const char* v = getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

}  // namespace

QMSDKMeetingApiSettings QMSDKMeetingApiSettings::current() {
  SettingsSlot& s = slot();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.read) {
    s.read = true;
    s.settings.baseAddress = env("NIMBO_MEETING_API_URL");
    s.settings.signingKey = env("NIMBO_MEETING_API_SIGNING_KEY");
    s.settings.apiKey = env("NIMBO_MEETING_API_KEY");
    s.settings.appSecret = env("NIMBO_MEETING_API_SECRET");
    s.settings.itMonitorBaseAddress = env("NIMBO_IT_MONITOR_URL");
    s.settings.usageSalt = env("NIMBO_IT_MONITOR_SALT");
    s.settings.meetingDomain = env("NIMBO_MEETING_DOMAIN");
  }
  return s.settings;
}

void QMSDKMeetingApiSettings::set(const QMSDKMeetingApiSettings& settings) {
  SettingsSlot& s = slot();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.read = true;
  s.settings = settings;
}

QMSDKMeetingApiValues QMSDKMeetingApiValues::standard() {
  QMSDKMeetingApiValues v;
  v.workId = [] {
    UserPersistentData& store = UserPersistentData::sharedInstance();
    return store.readWorkId().empty() ? std::string() : store.readNormalizeWorkId();
  };
  v.accessToken = [] { return UserPersistentData::sharedInstance().readAccessToken(); };
  v.deviceId = [] { return UserPersistentData::sharedInstance().readSysUmid(); };
  v.macAddress = [] { return QMHostUtils::wiFiInterface(); };
  v.ipAddress = [] { return QMHostUtils::ipAddress(); };
  v.appVersion = [] { return QMHostUtils::appVersion(); };
  return v;
}

QMSDKMonitorSink QMSDKStandardMonitorSink() {
  return [](int64_t level, int64_t group, const nlohmann::json& params) {
    QMLGXLogger::sharedInstance().commitMonitorLevel(level, group, params);
  };
}

void QMSDKFollowReachability(std::shared_ptr<std::atomic<bool>> netWorkAvaliable) {
  QMNetworkReachabilityManager& manager = QMNetworkReachabilityManager::sharedManager();
  manager.setReachabilityStatusChangeBlock(
      [flag = std::move(netWorkAvaliable)](netreach::Status status) {
        switch (status) {
          case netreach::Status::kUnknown:
            foundation::log(foundation::LogLevel::kInfo, "未知网络");
            break;
          case netreach::Status::kNotReachable:
            foundation::log(foundation::LogLevel::kInfo, "没有网络(断网)");
            flag->store(false);
            break;
          case netreach::Status::kReachableViaWWAN:
          case netreach::Status::kReachableViaWiFi:
            flag->store(true);
            qmnotify::post<qmnotify::NetWorkAvaliable>();
            break;
        }
      });
  manager.startMonitoring();
}
