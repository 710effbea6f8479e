// The payloads of the catalogue's member notifications (qmsdk/qmnotifications.h):
// the feeds they name, carried on the wire as QMFeedsUserInfo tickets.
// A typed post holds the ticket for the whole post; a typed observer gets
// the feeds themselves, so it may keep them past the post.
//
// Thread safety: as qmsdk/qmnotifications.h.
#ifndef QMCONFERENCE_QMFEEDNOTIFICATIONS_H
#define QMCONFERENCE_QMFEEDNOTIFICATIONS_H

#include <memory>
#include <optional>
#include <vector>

#include "qmsdk/qmnotifications.h"

class QMFeedClient;

namespace qmnotify {

// "client": the member the notification is about; null when it names none.
struct MemberPayload {
  std::shared_ptr<QMFeedClient> client;
  Wire wire() const;
  static MemberPayload read(const foundation::Notification& n);
};

// "client", with "audioAction" or "videoAction" present when the change is
// the member's microphone or camera.
struct MemberMediaPayload {
  std::shared_ptr<QMFeedClient> client;
  bool audioAction = false;
  bool videoAction = false;
  Wire wire() const;
  static MemberMediaPayload read(const foundation::Notification& n);
};

// "clients": the members the change is about; none when the post carries
// no list (a member taken out of the meeting).
struct MembersPayload {
  std::optional<std::vector<std::shared_ptr<QMFeedClient>>> clients;
  Wire wire() const;
  static MembersPayload read(const foundation::Notification& n);
};

}  // namespace qmnotify

#endif  // QMCONFERENCE_QMFEEDNOTIFICATIONS_H
