// The registry itself: member-list merge, registration and removal, lookups,
// member-list queries and privileges.
#include "qmconference/qmconferenceregistry.h"

#include <cstdlib>
#include <utility>

#include "qmconference/qmconferenceservices.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmconference/qmsdkmeetingprivilege.h"
#include "qmconference/qmsdkmeetinguser.h"
#include "qmrtc/qmrtcmediaconnection.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmsdk/qmavatorimageutils.h"
#include "qmsdk/qmdictionary.h"
#include "qmsdk/qmimagecache.h"
#include "qmsdk/qmparticipant.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/userpersistentdata.h"

namespace registrymerge {

constexpr const char* kModule = "QMConferenceRegistry";
constexpr int64_t kMemberOnlineEvent = 0;

bool notEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

// Present and equal; an empty text is a present one.
bool bothEqual(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a && b && *a == *b;
}

// Present, not empty and equal.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return notEmpty(a) && bothEqual(a, b);
}

int64_t onlineOf(const QMParticipant& record) {
  return record.callState ? record.callState->online : 0;
}

}  // namespace registrymerge

QMConferenceRegistry::QMConferenceRegistry(QMConferenceRegistryHost& host) : host_(host) {}

QMConferenceRegistry::~QMConferenceRegistry() = default;

bool QMConferenceRegistry::isMemberFeed(const QMFeedClient& feed) {
  return feed.participant && !feed.isFreeSwitchFeed() && !feed.isShareScreen();
}

void QMConferenceRegistry::addParticipant(const nlohmann::json& member) {
  addParticipants(nlohmann::json::array({member}));
}

void QMConferenceRegistry::addParticipants(const nlohmann::json& members) {
  if (!members.is_array()) {
    QMLogError(registrymerge::kModule, "member list of kind %s ignored", members.type_name());
    return;
  }
  const bool internal = host_.meetingConfig() && host_.meetingConfig()->isQenInternal();
  Feeds added;
  std::unordered_map<std::string, Feed> pending;
  for (const nlohmann::json& dictionary : members) {
    if (!dictionary.is_object()) {
      QMLogError(registrymerge::kModule, "error");
      continue;
    }
    auto record = std::make_shared<QMParticipant>(dictionary);
    // A record the server sent without its meeting (the meeting
    // information's own member) is of this meeting: its operations name it.
    if (record->appointmentId.value_or(0) == 0) {
      const std::optional<std::string> meeting = host_.appointmentId();
      char* end = nullptr;
      const long long id = meeting ? std::strtoll(meeting->c_str(), &end, 10) : 0;
      if (meeting && !meeting->empty() && end != nullptr && *end == '\0' && id > 0)
        record->appointmentId = id;
    }
    // A member without uuid can be neither found nor registered.
    if (!registrymerge::notEmpty(record->memberUUID)) {
      QMLogError(registrymerge::kModule, "error");
      continue;
    }
    if (record->memberType.value_or(0) == QMParticipant::kOutsidePerson &&
        registrymerge::notEmpty(record->email)) {
      QMLogError(registrymerge::kModule, "error");
      continue;
    }
    if (internal) {
      loadAvaterImage(*record);
    } else if (registrymerge::onlineOf(*record) == 1) {
      if (auto delegate = host_.delegate()) {
        delegate->onMeetingUserStatusChange(std::make_shared<QMSDKMeetingUser>(*record),
                                            registrymerge::kMemberOnlineEvent);
      }
    }
    const std::string& uuid = *record->memberUUID;
    Feed feed = clientWithUUID(uuid);
    if (!feed) {
      auto it = pending.find(uuid);
      if (it != pending.end()) feed = it->second;
    }
    if (!feed) {
      feed = std::make_shared<QMFeedClient>();
      feed->appointmentId = host_.appointmentId();
      feed->uuid = uuid;
      feed->conferenceManager = host_.conferenceManager();
      feed->participant = record;
      added.push_back(feed);
      pending.emplace(uuid, feed);
    }
    if (!feed->participant) feed->participant = record;
    mergeCallState(*feed, *record);
  }
  if (!added.empty()) addClients(added);
}

void QMConferenceRegistry::mergeCallState(QMFeedClient& feed, const QMParticipant& record) {
  const int64_t online = registrymerge::onlineOf(record);
  if (!feed.isPublisher) {
    feed.participant->callState = record.callState;
    if (feed.isOnline()) host_.setIsOnlyPersonEnterRoom(false);
  } else if (!(feed.isOnline() && online != 1)) {
    // A member list never marks the local user offline.
    feed.participant->callState = record.callState;
  }
  if (online != 1) return;
  const QMCallState& state = *record.callState;
  if (!feed.isPublisher) {
    feed.muteVideo(state.hasVideo != 1 || state.vmute != 0, false);
    feed.muteAudio(state.mute == 1, false);
    return;
  }
  // The server follows the local camera and microphone.
  if (!feed.hasVideoMedia() || !feed.videoEnabled()) {
    feed.muteVideo(true, false);
  } else if (state.vmute == 1) {
    feed.muteVideo(false, true);
  }
  if (feed.isExtensionAndCellPhoneOnline() || !feed.hasAudioMedia() || !feed.audioEnabled()) {
    feed.muteAudio(true, false);
  } else if (state.mute == 1) {
    feed.muteAudio(false, true);
  }
}

void QMConferenceRegistry::addClient(const Feed& feed) { addClients(Feeds{feed}); }

void QMConferenceRegistry::addClients(const Feeds& feeds) {
  if (feeds.empty()) return;
  Feeds added;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (const Feed& feed : feeds) {
      if (!feed || isClientExists(feed->uuid)) continue;
      feed->conferenceManager = host_.conferenceManager();
      participants_.push_back(feed);
      participantsMapper_[feed->uuid] = feed;
      added.push_back(feed);
    }
  }
  for (const Feed& feed : added) {
    if (feed->isShareScreen() && feed->participant)
      host_.services().generateScreenShareMessage(feed);
  }
  postMemberUpdate(&added);
}

void QMConferenceRegistry::postMemberUpdate(const Feeds* added) const {
  qmnotify::MembersPayload payload;
  if (added != nullptr) payload.clients = *added;
  qmnotify::post<qmnotify::MeetingMemberUpdate>(payload, host_.notificationObject());
}

void QMConferenceRegistry::removeClient(const Feed& feed) {
  if (!feed) return;
  if (feed->isShareScreen()) host_.services().generateStopShareMessage(feed);
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto it = participants_.begin(); it != participants_.end(); ++it) {
      if (*it == feed) {
        participants_.erase(it);
        break;
      }
    }
    auto mapped = participantsMapper_.find(feed->uuid);
    if (mapped != participantsMapper_.end() && mapped->second == feed) {
      participantsMapper_.erase(mapped);
    }
  }
  feed->close();
  Feed mixed = host_.qenmcuFeed();
  if (mixed && mixed->uuid == feed->uuid) host_.setQenmcuFeed(nullptr);
  postMemberUpdate(nullptr);
}

void QMConferenceRegistry::removeAllClient() {
  host_.stopShare();
  for (const Feed& feed : participants()) removeClient(feed);
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    participants_.clear();
    participantsMapper_.clear();
  }
  host_.setPublisher(nullptr);
  qmnotify::post<qmnotify::MeetingMemberRemoveAll>(host_.notificationObject());
  if (auto dataSource = host_.dataSource()) dataSource->clientRendererViewOnSmallScreen();
}

void QMConferenceRegistry::closeClient(const Feed& feed) {
  if (!feed) return;
  if (feed->isPublisher) {
    feed->close();
    return;
  }
  auto connection = host_.mediaConnection();
  if (connection && feed->mediaStream()) connection->unsubscribe(feed->mediaStream());
}

void QMConferenceRegistry::closeClientWithUUID(const std::optional<std::string>& uuid) {
  closeClient(clientWithUUID(uuid));
}

QMConferenceRegistry::Feed QMConferenceRegistry::clientWithUUID(
    const std::optional<std::string>& uuid) const {
  if (!uuid) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Every registered feed is in the map (registration and removal keep the
  // two together), so a miss there is a miss in the list.
  auto it = participantsMapper_.find(*uuid);
  return it != participantsMapper_.end() ? it->second : nullptr;
}

bool QMConferenceRegistry::isClientExists(const std::optional<std::string>& uuid) const {
  return clientWithUUID(uuid) != nullptr;
}

QMConferenceRegistry::Feed QMConferenceRegistry::clientWithStreamId(
    const std::string& streamId) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const Feed& feed : participants_) {
    if (feed->mediaStream() && feed->mediaStream()->getID() == streamId) return feed;
  }
  return nullptr;
}

QMConferenceRegistry::Feed QMConferenceRegistry::clientWithRoomId(const std::string& roomId) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const Feed& feed : participants_) {
    // Rooms carry their room id as employee id.
    if (feed->participant && feed->participant->memberType == QMParticipant::kRoom &&
        feed->participant->empId == roomId) {
      return feed;
    }
  }
  return nullptr;
}

QMConferenceRegistry::Feed QMConferenceRegistry::isParticipantExists(
    const QMParticipant& member) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const Feed& feed : participants_) {
    const QMParticipant* known = feed->participant.get();
    if (known == nullptr || !known->memberType || known->memberType != member.memberType) continue;
    switch (*known->memberType) {
      case QMParticipant::kPerson:
        if (registrymerge::bothEqual(known->empId, member.empId)) return feed;
        break;
      case QMParticipant::kRoom:
        if (registrymerge::bothEqual(known->roomId, member.roomId)) return feed;
        break;
      case QMParticipant::kOutsidePerson:
        if (registrymerge::sameText(known->email, member.email) ||
            registrymerge::sameText(known->cellPhone, member.cellPhone) ||
            registrymerge::sameText(known->extensionPhone, member.extensionPhone)) {
          return feed;
        }
        break;
      default:
        break;
    }
  }
  return nullptr;
}

bool QMConferenceRegistry::isMemberInList(const Feeds& list, const std::string& uuid) const {
  Feed main = host_.displayingClient();
  if (main && main->uuid == uuid) return true;
  for (const Feed& feed : list) {
    if (feed && feed->uuid == uuid) return true;
  }
  return false;
}

QMConferenceRegistry::Feeds QMConferenceRegistry::participants() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return participants_;
}

QMConferenceRegistry::Feeds QMConferenceRegistry::memberList() const {
  Feeds out;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const Feed& feed : participants_) {
    if (isMemberFeed(*feed)) out.push_back(feed);
  }
  return out;
}

QMConferenceRegistry::Feeds QMConferenceRegistry::participantsWithOnline(bool online) const {
  Feeds rooms;
  Feeds others;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (const Feed& feed : participants_) {
      if (!isMemberFeed(*feed) || feed->isOnline() != online) continue;
      (feed->participant->memberType == QMParticipant::kRoom ? rooms : others).push_back(feed);
    }
  }
  // Each room found goes to the front.
  Feeds out(rooms.rbegin(), rooms.rend());
  out.insert(out.end(), others.begin(), others.end());
  if (online) {
    if (auto connection = host_.mediaConnection()) {
      connection->setConfigIntVar(kConfigOnlineCount, static_cast<int32_t>(out.size()));
    }
  }
  return out;
}

QMConferenceRegistry::Feeds QMConferenceRegistry::offlineRooms() const {
  Feeds out;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const Feed& feed : participants_) {
    if (feed->participant && feed->participant->memberType == QMParticipant::kRoom &&
        !feed->isOnline() && !feed->isCalling()) {
      out.push_back(feed);
    }
  }
  return out;
}

bool QMConferenceRegistry::isSelfInMeeting() const {
  Feed publisher = host_.publisher();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const Feed& feed : participants_) {
    if (isMemberFeed(*feed) && feed->isOnline() && !(publisher && publisher->uuid == feed->uuid)) {
      return false;
    }
  }
  return true;
}

bool QMConferenceRegistry::isMasterNotInMeeting() const {
  auto config = host_.meetingConfig();
  return config && config->isMeetingHostOpen() && !host_.role().isMaster &&
         !host_.masterInMeeting();
}

void QMConferenceRegistry::updateMeetingMemberPrivilege() {
  auto meeting = host_.meetingPrivilege();
  if (!meeting) return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const Feed& feed : participants_) {
    if (!isMemberFeed(*feed) || !feed->participant->memberPrivilege) continue;
    QMSDKMemberPrivilege& member = *feed->participant->memberPrivilege;
    member.share = meeting->share;
    member.unAudioMute = meeting->unAudioMute;
    member.unVideoMute = meeting->unVideoMute;
  }
}

void QMConferenceRegistry::updateAppointmentPrivilege(const nlohmann::json& privilege) {
  auto meeting = host_.meetingPrivilege();
  if (!meeting || !privilege.is_object()) return;
  // Only the first right present counts.
  const struct {
    const char* key;
    bool QMSDKMeetingPrivilege::*flag;
  } kRights[] = {{"unAudioMute", &QMSDKMeetingPrivilege::unAudioMute},
                 {"unVideoMute", &QMSDKMeetingPrivilege::unVideoMute},
                 {"share", &QMSDKMeetingPrivilege::share},
                 {"chat", &QMSDKMeetingPrivilege::chat}};
  for (const auto& right : kRights) {
    if (!privilege.contains(right.key)) continue;
    (*meeting).*right.flag = QM_boolForKey(privilege, right.key);
    return;
  }
}

void QMConferenceRegistry::setMemberCallStatus(int32_t status) {
  if (auto connection = host_.mediaConnection()) {
    connection->setConfigIntVar(kConfigMemberCallStatus, status);
  }
}

void QMConferenceRegistry::loadAvaterImage(const QMParticipant& member) {
  // Without a photo host there is no address to load (nor a token to read).
  if (member.memberType != QMParticipant::kPerson ||
      QMAvatorImageUtils::internalPhotoHost().empty()) {
    return;
  }
  std::optional<std::string> url = QMAvatorImageUtils::photoURL(
      member.empId.value_or(""),
      UserPersistentData::sharedInstance().readAccessToken().value_or(""));
  if (!url) return;
  QMPerformBlockOnConcurrentQueue([url = std::move(*url)] {
    QMImageCache& cache = QMImageCache::sharedImageCache();
    if (cache.imageDoesExist(url)) return;
    if (std::optional<QImage> image = QMImageDownloads::download(url)) cache.addImage(*image, url);
  });
}
