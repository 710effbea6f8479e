#include "qmconference/qmfeedsuserinfo.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "foundation/value.h"

namespace {

constexpr const char* kTicketType = "QMFeedsTicket";

// Tickets of the posts under way.
struct Tickets {
  std::mutex mu;
  uint64_t next = 1;
  std::unordered_map<uint64_t, std::shared_ptr<const QMFeedsUserInfo::Feeds>> live;
};

Tickets& tickets() {
  static Tickets* t = new Tickets;  // outlives every static poster
  return *t;
}

}  // namespace

QMFeedsUserInfo::QMFeedsUserInfo(const std::string& key, Feeds feeds) {
  auto held = std::make_shared<const Feeds>(std::move(feeds));
  Tickets& t = tickets();
  {
    std::lock_guard<std::mutex> lock(t.mu);
    ticket_ = t.next++;
    t.live.emplace(ticket_, std::move(held));
  }
  userInfo_.emplace(key, foundation::Value::record(kTicketType, "Q", ticket_));
}

QMFeedsUserInfo::~QMFeedsUserInfo() {
  // The feeds may hold the last references: they go after the lock is released.
  std::shared_ptr<const Feeds> last;
  Tickets& t = tickets();
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.live.find(ticket_);
  if (it == t.live.end()) return;
  last = std::move(it->second);
  t.live.erase(it);
}

namespace {

// The feeds of the post under way that the notification's key holds; null
// when it holds none.
std::shared_ptr<const QMFeedsUserInfo::Feeds> heldFeeds(const foundation::Notification& notification,
                                                        const std::string& key) {
  const foundation::Value* value = notification.value(key);
  if (value == nullptr || value->typeName() != kTicketType) return nullptr;
  std::optional<uint64_t> ticket = value->as<uint64_t>();
  if (!ticket) return nullptr;
  Tickets& t = tickets();
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.live.find(*ticket);
  return it == t.live.end() ? nullptr : it->second;
}

}  // namespace

std::optional<QMFeedsUserInfo::Feeds> QMFeedsUserInfo::feeds(
    const foundation::Notification& notification, const std::string& key) {
  const std::shared_ptr<const Feeds> held = heldFeeds(notification, key);
  if (!held) return std::nullopt;
  return *held;
}

// Without a copy of the list: every observer of a member's change reads it.
QMFeedsUserInfo::Feed QMFeedsUserInfo::client(const foundation::Notification& notification) {
  const std::shared_ptr<const Feeds> held = heldFeeds(notification, kClientKey);
  if (!held || held->empty()) return nullptr;
  return held->front();
}
