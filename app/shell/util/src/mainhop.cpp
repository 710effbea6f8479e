/*
 * Runs a block on the main queue, at once when already there, and drops it if its owner is gone by
 * then.
 */
#include "shellutil/mainhop.h"

#include <utility>

#include "foundation/queue.h"

namespace shellutil {

void RunOnMain(std::weak_ptr<const void> owner, std::function<void()> block) {
  if (!block) return;
  foundation::Queue& main = foundation::Queue::main();
  if (main.isCurrent()) {
    if (!owner.expired()) block();
    return;
  }
  main.async([owner = std::move(owner), block = std::move(block)] {
    if (!owner.expired()) block();
  });
}

}  // namespace shellutil
