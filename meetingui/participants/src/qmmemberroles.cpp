#include "qmparticipants/qmmemberroles.h"

#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"

namespace {
constexpr const char* kRolesLog = "QMMemberListViewController";
constexpr int64_t kLargestExactMs = int64_t{1} << 53;
}  // namespace

std::set<std::string> QMMasterMemberUUIDs(const QMConferenceManagerProtocol& service) {
  std::set<std::string> uuids;
  const nlohmann::json list = service.masterMemberList();
  if (!list.is_array()) return uuids;
  for (const nlohmann::json& entry : list) {
    if (!entry.is_object()) continue;
    if (auto memberUuid = QM_stringForKey(entry, "memberUUID")) uuids.insert(std::move(*memberUuid));
  }
  return uuids;
}

bool QMMemberIsMaster(const QMConferenceManagerProtocol& service, const std::string& uuid) {
  return QMMasterMemberUUIDs(service).count(uuid) != 0;
}

bool QMUsesHttpMeetingApi(const QMConferenceManagerProtocol& service) {
  const auto config = service.meetingConfig();
  return config && config->isQenInternal();
}

bool QMIsOwnRecord(const QMConferenceManagerProtocol& service, const QMFeedClient& client) {
  if (client.isPublisher) return true;
  const std::shared_ptr<QMFeedClient> self = service.publisher();
  if (self && self->uuid == client.uuid) return true;
  if (const std::optional<std::string> uuid = service.uuid(); uuid && *uuid == client.uuid) return true;
  if (!client.participant || client.participant->memberType != QMParticipant::kPerson) return false;
  const std::string empId = client.empId();
  if (empId.empty()) return false;
  if (self && self->empId() == empId) return true;
  const auto config = service.meetingConfig();
  const std::optional<std::string> userId = config ? config->userId() : std::nullopt;
  return userId && *userId == empId;
}

std::string QMRequestTimeText(int64_t applyTimeMs) {
  if (applyTimeMs <= 0 || applyTimeMs > kLargestExactMs) {
    QMLogWarn(kRolesLog, "request time %lld ms is out of range", static_cast<long long>(applyTimeMs));
    return "--:--";
  }
  const time_t seconds = static_cast<time_t>(applyTimeMs / 1000);
  struct tm local {};
  if (localtime_r(&seconds, &local) == nullptr) return "--:--";
  char text[8];
  if (strftime(text, sizeof text, "%H:%M", &local) == 0) return "--:--";
  return text;
}

namespace {
std::mutex& readerMutex() {
  static std::mutex mutex;
  return mutex;
}
std::function<bool(const QMFeedClient&)>& audioReader() {
  static std::function<bool(const QMFeedClient&)> reader;
  return reader;
}
}  // namespace

bool QMFeedAudioOn(const QMFeedClient& client) {
  std::function<bool(const QMFeedClient&)> reader;
  {
    std::lock_guard<std::mutex> lock(readerMutex());
    reader = audioReader();
  }
  if (reader) return reader(client);
  if (client.isPublisher && !client.isShareScreen()) return client.shownMute() != 1;
  return client.audioEnabled();
}

void QMSetFeedAudioReader(std::function<bool(const QMFeedClient&)> reader) {
  std::lock_guard<std::mutex> lock(readerMutex());
  audioReader() = std::move(reader);
}

int64_t QMMemberMuteOf(const QMFeedClient& client) {
  return client.participant && client.participant->callState ? client.participant->callState->mute
                                                             : 0;
}

int64_t QMMemberShownMute(const QMFeedClient& client) {
  const int64_t mute = QMMemberMuteOf(client);
  if (!client.isPublisher || client.isShareScreen()) return mute;
  if (!QMFeedAudioOn(client)) return 1;
  return mute == 2 ? 2 : 0;
}

void QMSwitchOwnMicrophone(QMConferenceManagerProtocol& service, QMFeedClient& own, bool muted,
                           bool toServer) {
  own.muteAudio(muted, toServer);
  if (service.publisher().get() == &own) service.ownMicrophoneChosen(muted);
}
