// The main view's feed and the small tiles, with the video reception that
// follows them; and the share queries they read.
#include <utility>

#include "qmconference/qmconferenceregistry.h"
#include "qmconference/qmconferenceservices.h"
#include "qmconference/qmfeedclient.h"
#include "qmrtc/qmrtcmediaconnection.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmsdk/qmtimer.h"

namespace tileorder {

// The publisher's own share.
bool isLocalShare(const QMFeedClient& feed) { return feed.isPublisher && feed.isShareScreen(); }

constexpr const char* kMcuMainStreamId = "main";
constexpr size_t kMostTiles = 3;  // steps stop adding past this many

}  // namespace tileorder

void QMConferenceRegistry::lockClientFeed(const Feed& feed) {
  Feed locked = host_.lockedFeed();
  if (locked && !sameFeed(locked, feed)) locked->isLocked = false;
  host_.setLockedFeed(feed);
  if (feed) feed->isLocked = true;
  displayClientAutomatically();
}

void QMConferenceRegistry::clickedClientFeed(const Feed& feed) {
  if (isMasterNotInMeeting()) return;
  host_.setClickedFeed(feed);
  if (auto timer = host_.clickedFeedTimer()) {
    timer->stopTimer();
    host_.setClickedFeedTimer(nullptr);
  }
  startClickedFeedTimer();
  displayClientAutomatically();
}

void QMConferenceRegistry::startClickedFeedTimer() {
  // The host keeps the timer and may outlive the registry.
  auto timer = std::make_shared<QMTimer>(kClickedFeedSeconds, false,
                                         lifetime_.guard([this] { clickedFeedTimerFired(); }));
  host_.setClickedFeedTimer(timer);
  timer->startTimer();
}

void QMConferenceRegistry::clickedFeedTimerFired() {
  // The firing runs its own copy of this block, so the timer may go here.
  if (auto timer = host_.clickedFeedTimer()) {
    timer->stopTimer();
    host_.setClickedFeedTimer(nullptr);
  }
  host_.setClickedFeed(nullptr);
  displayClientAutomatically();
}

void QMConferenceRegistry::setIsShowCellInVideoMixingMeeting(bool value) {
  host_.setIsShowCellInVideoMixingMeeting(value);
  displayClientAutomatically();
}

void QMConferenceRegistry::displayClientAutomatically() {
  const int64_t mode = host_.conferenceMode();
  Feed chosen;
  if (mode == 1) {
    chosen = shareScreenRemoteClient();
    if (!chosen) chosen = host_.publisher();
  } else if (mode != 0) {
    return;
  } else if (host_.isVorlenMeeting()) {
    const Feed clicked = host_.clickedFeed();
    const Feed locked = host_.lockedFeed();
    auto shows = [](const Feed& f) { return f && (f->isOnline() || f->hasRTCMedia()); };
    if (shows(clicked)) {
      chosen = clicked;
    } else if (shows(locked)) {
      chosen = locked;
    } else if ((chosen = shareScreenRemoteClient())) {
    } else if (!(host_.layoutFlags().videoMixingFlag &&
                 host_.layoutFlags().isShowCellInVideoMixingMeeting)) {
      chosen = floorChangeClient();
      if (!chosen) chosen = roomClient();
      if (!chosen) chosen = defaultClient();
    } else {
      chosen = host_.qenmcuFeed();
      if (!chosen) chosen = host_.publisher();
    }
  } else {
    const Feed clicked = host_.clickedFeed();
    const Feed locked = host_.lockedFeed();
    if (clicked && clicked->hasRTCMedia()) {
      chosen = clicked;
    } else if (locked && locked->hasRTCMedia()) {
      chosen = locked;
    } else {
      chosen = shareScreenRemoteClient();
      if (!chosen) chosen = defaultClient();
    }
  }
  displayClientOnMain(chosen);
}

void QMConferenceRegistry::displayClientOnMain(const Feed& feed) {
  auto dataSource = host_.dataSource();
  if (sameFeed(feed, host_.displayingClient())) {
    if (dataSource) dataSource->updateRendererViewContent(feed);
  } else {
    host_.setDisplayingClient(feed);
    if (dataSource) dataSource->clientRendererViewOnMainScreen(feed);
  }
  Feed publisher = host_.publisher();
  if (feed && !sameFeed(feed, publisher) && feed->mediaStream() && feed->hasRTCMedia() &&
      feed->hasVideoMedia()) {
    host_.enableHDVideo(feed);
  }
  host_.services().checkWeakTipsForPublisher(publisher, feed);
  if (dataSource) dataSource->clientRendererViewOnSmallScreen();
}

QMConferenceRegistry::Feeds QMConferenceRegistry::smallClients() {
  if (!host_.enterRoomSuccess()) return {};
  const Feeds feeds = participants();
  const Feed publisher = host_.publisher();
  const Feed main = host_.displayingClient();
  const Feed mixed = host_.qenmcuFeed();
  const Feed share = shareScreenRemoteClient();
  const auto connection = host_.mediaConnection();
  const bool vorlen = host_.isVorlenMeeting();

  // At most a handful are listed: a walk of the list is the set of uuids.
  Feeds list;
  auto listedAmong = [&](const Feed& feed, size_t first) {
    for (size_t i = 0; i < first; i++) {
      if (list[i]->uuid == feed->uuid) return true;
    }
    return false;
  };
  auto add = [&](const Feed& feed) { list.push_back(feed); };
  auto isListed = [&](const Feed& feed) { return listedAmong(feed, list.size()); };
  // Only feeds with a stream are ever asked to receive.
  auto receive = [&](const Feed& feed) {
    if (feed->isReceiveVideoByClient || !feed->mediaStream()) return;
    feed->isReceiveVideoByClient = true;
    if (connection) connection->streamVideo(feed->mediaStream(), true);
  };
  auto stop = [&](const Feed& feed) {
    feed->isReceiveVideoByClient = false;
    if (connection && feed->mediaStream()) connection->streamVideo(feed->mediaStream(), false);
  };

  if (host_.layoutFlags().videoMixingFlag && host_.layoutFlags().isShowCellInVideoMixingMeeting) {
    auto addPresent = [&](const Feed& feed) {
      if (feed) add(feed);
    };
    if (main && main->isPublisher) {
      addPresent(mixed);
      addPresent(share);
    } else if (sameFeed(main, mixed)) {
      addPresent(publisher);
      addPresent(share);
    } else if (sameFeed(main, share)) {
      addPresent(publisher);
      addPresent(mixed);
    }
    if (mixed) receive(mixed);
    for (const Feed& feed : feeds) {
      if (feed->isFreeSwitchFeed() || feed->projectorBySelf || sameFeed(feed, main) ||
          sameFeed(feed, publisher) || sameFeed(feed, mixed) || isListed(feed)) {
        continue;
      }
      if (feed->hasRTCMedia() && feed->hasVideoMedia() && feed->isReceiveVideoByClient) stop(feed);
    }
    return list;
  }

  // 1. Whether the local user is alone: up to two candidates.
  int candidates = 0;
  for (const Feed& feed : feeds) {
    if (feed->isFreeSwitchFeed() || sameFeed(feed, mixed) || tileorder::isLocalShare(*feed))
      continue;
    if (!feed->hasRTCMedia() && !feed->isOnline()) continue;
    if (++candidates == 2) break;
  }
  // 2. and 3. The local user, and the main view while the host is away.
  const bool masterAway = isMasterNotInMeeting();
  if (!feeds.empty() && publisher &&
      !(!masterAway && candidates > 1 && sameFeed(publisher, main))) {
    add(publisher);
  }
  if (masterAway && main && !sameFeed(main, publisher) && !sameFeed(main, mixed) &&
      !isListed(main)) {
    add(main);
  }
  // 4. The remote share, or its owner while the share is large.
  Feed owner;
  if (vorlen && share) {
    if (sameFeed(share, main)) {
      owner = clientWithUUID(share->participantUUID());
      if (owner && (owner->participant || owner->hasRTCMedia()) && !isListed(owner)) {
        if (owner->hasRTCMedia() && owner->videoEnabled()) receive(owner);
        add(owner);
      }
    } else if (!isListed(share)) {
      if (share->hasRTCMedia()) receive(share);
      add(share);
    }
  }
  // 5. and 6. The floor holder first, then the registry in order.
  auto offer = [&](const Feed& feed) {
    if (!feed || feed->uuid.empty() || feed->isFreeSwitchFeed() || sameFeed(feed, main) ||
        isListed(feed) || sameFeed(feed, owner) || feed->projectorBySelf) {
      return;
    }
    if (feed->hasRTCMedia()) {
      if (tileorder::isLocalShare(*feed)) return;
      if (feed->videoEnabled()) receive(feed);
      add(feed);
    } else if (feed->isOnline() && vorlen) {
      add(feed);
    }
  };
  if (list.size() <= tileorder::kMostTiles) offer(host_.floorChangeFeed());
  for (const Feed& feed : feeds) {
    if (list.size() > tileorder::kMostTiles) break;
    if (!sameFeed(feed, mixed)) offer(feed);
  }
  // 7. Members being called take free tiles; past the tiles nobody else is
  // received.
  if (vorlen) {
    const size_t before = list.size();
    for (const Feed& feed : feeds) {
      // Once the tiles are full only a feed still received has anything to do.
      const bool full = list.size() > tileorder::kMostTiles;
      if (full && !feed->isReceiveVideoByClient) continue;
      if (feed->projectorBySelf || feed->isFreeSwitchFeed() || sameFeed(feed, main) ||
          sameFeed(feed, publisher) || sameFeed(feed, mixed) || listedAmong(feed, before)) {
        continue;
      }
      if (!full) {
        if (feed->isCalling()) add(feed);
      } else if (feed->hasRTCMedia() && feed->hasVideoMedia()) {
        stop(feed);
      }
    }
    if (mixed) stop(mixed);
  }
  return list;
}

QMConferenceRegistry::Feed QMConferenceRegistry::floorChangeClient() const {
  Feed floor = host_.floorChangeFeed();
  if (!floor || sameFeed(floor, host_.publisher()) || !floor->isOnline() ||
      floor->isFreeSwitchFeed() || floor->projectorBySelf) {
    return nullptr;
  }
  return floor;
}

void QMConferenceRegistry::resetFloorChangeToDefault() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const Feed& feed : participants_) feed->floorChange = false;
}

QMConferenceRegistry::Feed QMConferenceRegistry::roomClient() const {
  const Feed publisher = host_.publisher();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const Feed& feed : participants_) {
    if (!sameFeed(feed, publisher) && feed->isOnline() && feed->isMeetingRoom() &&
        feed->audioEnabled()) {
      return feed;
    }
  }
  return nullptr;
}

QMConferenceRegistry::Feed QMConferenceRegistry::defaultClient() const {
  const Feed publisher = host_.publisher();
  const Feed mixed = host_.qenmcuFeed();
  const bool vorlen = host_.isVorlenMeeting();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const Feed& feed : participants_) {
    if (sameFeed(feed, publisher) || feed->isFreeSwitchFeed() || feed->projectorBySelf ||
        sameFeed(feed, mixed)) {
      continue;
    }
    const bool rtc = feed->hasRTCMedia();
    if ((feed->uuid == tileorder::kMcuMainStreamId && rtc) ||
        (vorlen && (rtc || feed->isOnline()))) {
      return feed;
    }
  }
  return publisher;
}

QMConferenceRegistry::Feed QMConferenceRegistry::shareScreenLocalClient() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const Feed& feed : participants_) {
    if (feed->isPublisher && feed->isShareScreen() && feed->mediaStream()) return feed;
  }
  return nullptr;
}

QMConferenceRegistry::Feed QMConferenceRegistry::shareScreenRemoteClient() const {
  Feed share = host_.remoteShareScreenFeed();
  if (share && !share->isPublisher && share->isShareScreen() && share->mediaStream() &&
      share->hasRTCMedia() && !share->projectorBySelf) {
    return share;
  }
  return nullptr;
}

QMConferenceRegistry::Feed QMConferenceRegistry::sharedFeed() const {
  Feed local = shareScreenLocalClient();
  return local ? local : shareScreenRemoteClient();
}
