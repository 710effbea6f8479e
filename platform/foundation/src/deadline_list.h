// Armed blocks ordered by deadline, ties in arming order. Not thread-safe:
// its owner's lock guards it.
#ifndef FOUNDATION_SRC_DEADLINE_LIST_H
#define FOUNDATION_SRC_DEADLINE_LIST_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/queue.h"
#include "hidden.h"

namespace foundation {
namespace detail {

// A fresh arming id; ids grow, so they also order blocks armed for the same
// deadline.
FOUNDATION_HIDDEN uint64_t nextArmId();

struct FOUNDATION_HIDDEN Armed {
  std::shared_ptr<Queue> target;  // null for the main queue's own list
  Queue::Block block;
};

class FOUNDATION_HIDDEN DeadlineList {
 public:
  void add(uint64_t id, uint64_t deadlineNs, Armed armed) {
    entries_.emplace(Key{deadlineNs, id}, std::move(armed));
    deadlines_.emplace(id, deadlineNs);
  }

  // The block is destroyed by the caller, outside its lock, when it holds the
  // last reference to something that may itself arm or disarm.
  bool remove(uint64_t id, Armed* removed) {
    auto it = deadlines_.find(id);
    if (it == deadlines_.end()) return false;
    auto e = entries_.find(Key{it->second, id});
    *removed = std::move(e->second);
    entries_.erase(e);
    deadlines_.erase(it);
    return true;
  }

  std::optional<uint64_t> next() const {
    if (entries_.empty()) return std::nullopt;
    return entries_.begin()->first.deadline;
  }

  // Moves every entry due at nowNs to out, earliest first.
  void takeDue(uint64_t nowNs, std::vector<Armed>* out) {
    while (!entries_.empty() && entries_.begin()->first.deadline <= nowNs) {
      auto it = entries_.begin();
      deadlines_.erase(it->first.id);
      out->push_back(std::move(it->second));
      entries_.erase(it);
    }
  }

  bool empty() const { return entries_.empty(); }

 private:
  struct Key {
    uint64_t deadline;
    uint64_t id;
    bool operator<(const Key& o) const {
      return deadline != o.deadline ? deadline < o.deadline : id < o.id;
    }
  };
  std::map<Key, Armed> entries_;
  std::unordered_map<uint64_t, uint64_t> deadlines_;
};

}  // namespace detail
}  // namespace foundation

#endif  // FOUNDATION_SRC_DEADLINE_LIST_H
