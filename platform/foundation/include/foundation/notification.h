// The notification centre: observers register a handler per (owner, name);
// a post calls every handler registered for its name, synchronously, on the
// poster's thread, in the order the observers were added.
//
// - Adding the same (owner, name) again replaces the handler: one delivery
//   per post, to the last handler (it moves to the end of the order).
// - Once removeObserver returns, the removed handlers are not running on
//   another thread and are never called again, also not by a post already
//   under way elsewhere: removal waits for such deliveries to end. A removal
//   from within the handler being removed does not wait for itself.
//   So an owner that removes itself in its destructor is never called after.
// - Empty names and null owners are refused with a log line.
//
// Thread safety: every method may be called from any thread, also from within
// a handler. A handler must not wait for a thread that is removing it.
#ifndef FOUNDATION_NOTIFICATION_H
#define FOUNDATION_NOTIFICATION_H

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/value.h"

namespace foundation {

struct Notification {
  std::string name;
  const void* object = nullptr;               // the sender, when it says
  std::shared_ptr<const UserInfo> userInfo;  // null when it carries none

  // The entry under key, or null.
  const Value* value(const std::string& key) const;
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  // The process-wide centre.
  static NotificationCenter& defaultCenter();

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // False (and a log line) for a null owner, an empty name or handler.
  bool addObserver(const void* owner, const std::string& name, Handler handler);
  // Removes owner's handler for name; nothing when there is none.
  void removeObserver(const void* owner, const std::string& name);
  // Removes every handler of owner.
  void removeObserver(const void* owner);

  // Delivers to the handlers of name; returns how many were called. An empty
  // name delivers nothing (and logs).
  size_t post(const std::string& name, const void* object = nullptr);
  size_t post(const std::string& name, const void* object, UserInfo userInfo);
  size_t post(const Notification& notification);

  size_t observerCount(const std::string& name) const;

 private:
  struct Entry;
  using List = std::vector<std::shared_ptr<Entry>>;

  // REQUIRES: mu_ held. Takes the entry out of both indexes.
  std::shared_ptr<Entry> detachLocked(const void* owner, const std::string& name);

  mutable std::mutex mu_;
  // Posts copy the pointer and walk the list outside the lock; changes swap
  // in a new list.
  std::unordered_map<std::string, std::shared_ptr<const List>> byName_;
  std::unordered_map<const void*, std::unordered_set<std::string>> byOwner_;
};

}  // namespace foundation

#endif  // FOUNDATION_NOTIFICATION_H
