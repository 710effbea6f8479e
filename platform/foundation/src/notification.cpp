/*
 * Delivers named notifications to registered handlers on the posting thread. One mutex guards two
 * indexes that must agree: the entries under each name, and the names under each owner. A
 * published list is never edited but replaced by a changed copy, so post can walk its snapshot
 * without the lock and handlers may add, remove or post. Removal detaches the entry under the
 * lock, then closes its gate outside it.
 */
#include "foundation/notification.h"

#include <algorithm>

#include "foundation/log.h"
#include "gate.h"

namespace foundation {

// Shared by the lists and by snapshots still being posted, so an entry outlives its removal until
// the last post lets go of it.
struct FOUNDATION_HIDDEN NotificationCenter::Entry {
  Entry(const void* o, Handler h) : owner(o), handler(std::move(h)) {}
  const void* owner;
  Handler handler;
  detail::Gate gate;
};

const Value* Notification::value(const std::string& key) const {
  if (!userInfo) return nullptr;
  auto it = userInfo->find(key);
  return it == userInfo->end() ? nullptr : &it->second;
}

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed: observers may remove themselves during static destruction.
  static auto* center = new NotificationCenter();
  return *center;
}

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

// The caller holds mu_, and closes the returned entry's gate after releasing it. Null means that
// nothing was registered for this owner and name.
std::shared_ptr<NotificationCenter::Entry> NotificationCenter::detachLocked(
    const void* owner, const std::string& name) {
  auto it = byName_.find(name);
  if (it == byName_.end()) return nullptr;
  const List& list = *it->second;
  auto pos = std::find_if(list.begin(), list.end(),
                          [&](const std::shared_ptr<Entry>& e) { return e->owner == owner; });
  if (pos == list.end()) return nullptr;
  // Copied before the list is dropped, which could otherwise destroy the entry.
  std::shared_ptr<Entry> entry = *pos;
  // A name with no entries left is erased, so neither index keeps empty items.
  if (list.size() == 1) {
    byName_.erase(it);
  } else {
    auto next = std::make_shared<List>(list);
    next->erase(next->begin() + (pos - list.begin()));
    it->second = std::move(next);
  }
  auto own = byOwner_.find(owner);
  if (own != byOwner_.end()) {
    own->second.erase(name);
    if (own->second.empty()) byOwner_.erase(own);
  }
  return entry;
}

// An owner has at most one handler for a name; adding again replaces it and moves it to the end of
// the order.
bool NotificationCenter::addObserver(const void* owner, const std::string& name,
                                     Handler handler) {
  if (owner == nullptr || name.empty() || !handler) {
    logf(LogLevel::kWarning, "notifications: observer refused (%s%s%s)",
         owner == nullptr ? "no owner " : "", name.empty() ? "no name " : "",
         handler ? "" : "no handler");
    return false;
  }
  auto entry = std::make_shared<Entry>(owner, std::move(handler));
  std::shared_ptr<Entry> replaced;
  {
    std::lock_guard<std::mutex> lock(mu_);
    replaced = detachLocked(owner, name);
    // Looked up after the detach, which may have erased the name.
    auto it = byName_.find(name);
    auto next = it == byName_.end() ? std::make_shared<List>() : std::make_shared<List>(*it->second);
    next->push_back(std::move(entry));
    byName_[name] = std::move(next);
    byOwner_[owner].insert(name);
  }
  // Like a removal: once this returns the old handler is not called again.
  if (replaced) replaced->gate.close();
  return true;
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard<std::mutex> lock(mu_);
    entry = detachLocked(owner, name);
  }
  // close() waits for handlers running on other threads, and those may need mu_, so it must not be
  // called under the lock.
  if (entry) entry->gate.close();
}

void NotificationCenter::removeObserver(const void* owner) {
  std::vector<std::shared_ptr<Entry>> entries;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto own = byOwner_.find(owner);
    if (own == byOwner_.end()) return;
    // A copy, because detachLocked erases from this very set and drops it with the last name.
    const std::vector<std::string> names(own->second.begin(), own->second.end());
    for (const std::string& name : names) {
      if (std::shared_ptr<Entry> e = detachLocked(owner, name)) entries.push_back(std::move(e));
    }
  }
  for (const std::shared_ptr<Entry>& e : entries) e->gate.close();
}

size_t NotificationCenter::post(const std::string& name, const void* object) {
  Notification n;
  n.name = name;
  n.object = object;
  return post(n);
}

size_t NotificationCenter::post(const std::string& name, const void* object, UserInfo userInfo) {
  Notification n;
  n.name = name;
  n.object = object;
  n.userInfo = std::make_shared<const UserInfo>(std::move(userInfo));
  return post(n);
}

size_t NotificationCenter::post(const Notification& notification) {
  if (notification.name.empty()) {
    log(LogLevel::kWarning, "notifications: post without a name ignored");
    return 0;
  }
  std::shared_ptr<const List> list;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = byName_.find(notification.name);
    if (it == byName_.end()) return 0;
    list = it->second;
  }
  size_t called = 0;
  for (const std::shared_ptr<Entry>& e : *list) {
    // Skips entries removed since the snapshot: if A's handler removes B, B is not called and the
    // count is 1. An observer added meanwhile waits for the next post.
    detail::GatePass pass(e->gate);
    if (!pass) continue;
    e->handler(notification);
    called++;
  }
  return called;
}

size_t NotificationCenter::observerCount(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = byName_.find(name);
  return it == byName_.end() ? 0 : it->second->size();
}

}  // namespace foundation
