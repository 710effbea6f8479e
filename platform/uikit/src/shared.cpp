/*
 * Builds process-wide instances on demand, one per type index, and destroys them newest first.
 * obtainShared runs the maker on the main thread, or on the calling one while there is no main
 * thread, and enters the result in a lookup map and a creation-ordered list;
 * destroySharedInstances empties the two together. The mutex guards these containers but is not
 * held while a maker or deleter runs.
 */
#include "uikit/shared.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/log.h"
#include "foundation/queue.h"
#include "uikit/main_thread.h"

namespace uikit {
namespace detail {
namespace {

struct Registry {
  std::mutex mu;
  std::unordered_map<std::type_index, void*> instances;
  std::vector<std::pair<void*, SharedDeleter>> order;  // creation order
  std::unordered_set<std::type_index> building;        // main thread only
};

Registry& registry() {
  // Allocated once and never deleted, so a lookup made by a static's destructor at exit still
  // finds a live registry.
  static auto* r = new Registry();
  return *r;
}

}  // namespace

void* findShared(std::type_index type) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  auto it = r.instances.find(type);
  return it == r.instances.end() ? nullptr : it->second;
}

void* obtainShared(std::type_index type, const char* name, const SharedMaker& make,
                   SharedDeleter destroy, bool* created) {
  Registry& r = registry();
  void* result = nullptr;
  auto build = [&] {
    // Looked up again on the building thread: another caller may have built
    // it while this one waited.
    if ((result = findShared(type)) != nullptr) return;
    if (!r.building.insert(type).second) {
      // Its constructor asked for itself: there is no instance to hand out.
      foundation::logf(foundation::LogLevel::kError,
                       "uikit: shared instance of %s asked for while it is being built", name);
      abort();
    }
    // Called without the mutex, since a maker may obtain other instances and findShared locks the
    // same non-recursive mutex. An instance made in here enters the order first and so is
    // destroyed after this one.
    void* made = make();
    r.building.erase(type);
    std::lock_guard<std::mutex> lock(r.mu);
    r.instances.emplace(type, made);
    r.order.emplace_back(made, destroy);
    result = made;
    *created = true;
  };
  if (foundation::isMainThread() || !foundation::hasMainThread()) {
    if (!foundation::hasMainThread())
      foundation::logf(foundation::LogLevel::kWarning,
                       "uikit: no main thread yet; shared instance of %s built here", name);
    build();
  } else {
    // The wait also keeps the locals that the lambda captures by reference alive until it has run.
    foundation::runOnMainThreadAndWait(build);
  }
  if (!*created)
    foundation::logf(foundation::LogLevel::kDebug, "uikit: shared instance of %s already exists",
                     name);
  return result;
}

}  // namespace detail

void destroySharedInstances() {
  UIKIT_REQUIRE_MAIN_THREAD();
  detail::Registry& r = detail::registry();
  for (;;) {
    std::pair<void*, detail::SharedDeleter> last;
    {
      std::lock_guard<std::mutex> lock(r.mu);
      if (r.order.empty()) return;
      last = r.order.back();
      r.order.pop_back();
      // The order holds no type, so the map entry is found by its pointer. It goes before the
      // deleter runs: a lookup from the destructor gets null, not a half-destroyed object.
      for (auto it = r.instances.begin(); it != r.instances.end(); ++it) {
        if (it->second == last.first) {
          r.instances.erase(it);
          break;
        }
      }
    }
    // Outside the lock: a destructor may look other instances up.
    last.second(last.first);
  }
}

}  // namespace uikit
