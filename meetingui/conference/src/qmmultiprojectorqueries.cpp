// Who of a multi-room projection receives the shared screen, whose
// projection audio is open, and the viewer list. Reads only.
#include "qmconference/qmconferenceregistry.h"
#include "qmconference/qmfeedclient.h"

QMConferenceRegistry::Feeds QMConferenceRegistry::screenReceiveOtheMembersForMultiProjector()
    const {
  const Feed publisher = host_.publisher();
  Feeds out;
  for (const Feed& feed : participants()) {
    if (isMemberFeed(*feed) && !sameFeed(feed, publisher) && feed->isMultiProjectorReceive()) {
      out.push_back(feed);
    }
  }
  return out;
}

QMConferenceRegistry::Feeds QMConferenceRegistry::noRecvShareMemberForMultiProjector() const {
  const Feed publisher = host_.publisher();
  Feeds out;
  for (const Feed& feed : participants()) {
    if (isMemberFeed(*feed) && !sameFeed(feed, publisher) && !feed->isMultiProjectorReceive()) {
      out.push_back(feed);
    }
  }
  return out;
}

QMConferenceRegistry::Feeds QMConferenceRegistry::noRecvShareMemberOfRoomForMultiProjector() const {
  Feeds out;
  for (const Feed& feed : noRecvShareMemberForMultiProjector()) {
    if (feed->participant->memberType == QMParticipant::kRoom) out.push_back(feed);
  }
  return out;
}

QMConferenceRegistry::Feeds QMConferenceRegistry::audioOnlineMembersForMultiProjectorWithSelf(
    bool withSelf) const {
  const Feed publisher = host_.publisher();
  Feeds out;
  for (const Feed& feed : participants()) {
    if (!isMemberFeed(*feed) || (!withSelf && sameFeed(feed, publisher))) continue;
    if (feed->isMultiProjectorAudioOpen()) out.push_back(feed);
  }
  return out;
}

std::string QMConferenceRegistry::audioOfflineUuidsForMultiProjectorWithSelf(bool withSelf) const {
  const Feed publisher = host_.publisher();
  std::string out;
  bool first = true;
  for (const Feed& feed : participants()) {
    if (!isMemberFeed(*feed) || (!withSelf && sameFeed(feed, publisher))) continue;
    if (feed->isMultiProjectorAudioOpen()) continue;
    if (!first) out += ",";
    out += feed->uuid;
    first = false;
  }
  return out;
}

QMConferenceRegistry::Feeds QMConferenceRegistry::participantsWithMultiProjector() const {
  Feeds out;
  for (const Feed& feed : participants()) {
    if (feed->isFreeSwitchFeed() || feed->isShareScreen()) continue;
    if (feed->isMultiProjectorSender() || feed->isMultiProjectorReceive() ||
        feed->isMultiProjectorAudioOpen()) {
      out.push_back(feed);
    }
  }
  return out;
}

bool QMConferenceRegistry::isOnlyPersonCallNotOnlineForMultiProjector() const {
  for (const Feed& feed : participants()) {
    if (isMemberFeed(*feed) && feed->isMeetingRoom() && !feed->isMultiProjectorAudioOpen()) {
      return false;
    }
  }
  return true;
}

QMConferenceRegistry::Feeds QMConferenceRegistry::participantsWithMultiProjectorViewerList() const {
  Feeds out;
  Feed owner;
  if (Feed share = sharedFeed()) {
    owner = clientWithUUID(share->participantUUID());
    if (owner) out.push_back(owner);
  }
  for (const Feed& feed : participants()) {
    if (feed->isFreeSwitchFeed() || feed->isShareScreen() || sameFeed(feed, owner)) continue;
    if (feed->isMultiProjectorReceive()) out.push_back(feed);
  }
  return out;
}

bool QMConferenceRegistry::isEnterMultiProjectorFromSender() const {
  return !host_.multiProjectorReceive();
}
