// Feeds in a notification's user information: one feed under "client" or a
// list under "clients", as the conference service's notifications carry
// them.
//
// A notification's values are copied bytes, so a feed entry holds a ticket
// to the feeds, not the feeds: the ticket reads back while the poster's
// QMFeedsUserInfo object lives (the whole synchronous post) and reads as
// nothing afterwards. An observer that needs the feeds later copies them
// during delivery.
//
// Thread safety: any thread; a ticket may be read from any thread while it
// is valid.
#ifndef QMCONFERENCE_QMFEEDSUSERINFO_H
#define QMCONFERENCE_QMFEEDSUSERINFO_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/notification.h"

class QMFeedClient;

class QMFeedsUserInfo {
 public:
  using Feed = std::shared_ptr<QMFeedClient>;
  using Feeds = std::vector<Feed>;
  static constexpr const char* kClientKey = "client";
  static constexpr const char* kClientsKey = "clients";

  // The user information to post, with the feeds under key.
  QMFeedsUserInfo(const std::string& key, Feeds feeds);
  // Ends the ticket: readers find nothing from here on.
  ~QMFeedsUserInfo();
  QMFeedsUserInfo(const QMFeedsUserInfo&) = delete;
  QMFeedsUserInfo& operator=(const QMFeedsUserInfo&) = delete;

  const foundation::UserInfo& userInfo() const { return userInfo_; }

  // The feeds under key while the poster holds them; nothing for a missing
  // or foreign entry, or once the post is over.
  static std::optional<Feeds> feeds(const foundation::Notification& notification,
                                    const std::string& key);
  // The first feed under "client"; null when there is none.
  static Feed client(const foundation::Notification& notification);

 private:
  uint64_t ticket_;
  foundation::UserInfo userInfo_;
};

#endif  // QMCONFERENCE_QMFEEDSUSERINFO_H
