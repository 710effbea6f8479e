/*
 * Packs feeds into a notification's user info and reads them back. The user info carries only a
 * ticket; the feeds stay with the holder inside the wire, so a read after the holder is gone
 * yields a null client or no list.
 */
#include "qmconference/qmfeednotifications.h"

#include <string>
#include <utility>

#include "qmconference/qmfeedsuserinfo.h"

namespace qmnotify {

namespace {

// The ticket's holder goes with the wire, so the feeds read back for the
// whole post.
Wire ticketWire(const char* key, QMFeedsUserInfo::Feeds feeds) {
  auto holder = std::make_shared<const QMFeedsUserInfo>(key, std::move(feeds));
  return {holder->userInfo(), holder};
}

}  // namespace

Wire MemberPayload::wire() const { return ticketWire(QMFeedsUserInfo::kClientKey, {client}); }

MemberPayload MemberPayload::read(const foundation::Notification& n) {
  return {QMFeedsUserInfo::client(n)};
}

Wire MemberMediaPayload::wire() const {
  Wire w = ticketWire(QMFeedsUserInfo::kClientKey, {client});
  // The flags travel by presence: a false flag adds no key, and read() tests only whether the key
  // is there, not its value.
  if (audioAction) w.userInfo->emplace("audioAction", foundation::Value::int8(1));
  if (videoAction) w.userInfo->emplace("videoAction", foundation::Value::int8(1));
  return w;
}

MemberMediaPayload MemberMediaPayload::read(const foundation::Notification& n) {
  return {QMFeedsUserInfo::client(n), n.value("audioAction") != nullptr,
          n.value("videoAction") != nullptr};
}

Wire MembersPayload::wire() const {
  // An absent list sends no ticket and reads back as absent, while an empty list gets a ticket and
  // reads back as an empty list.
  if (!clients) return {};
  return ticketWire(QMFeedsUserInfo::kClientsKey, *clients);
}

MembersPayload MembersPayload::read(const foundation::Notification& n) {
  return {QMFeedsUserInfo::feeds(n, QMFeedsUserInfo::kClientsKey)};
}

}  // namespace qmnotify
