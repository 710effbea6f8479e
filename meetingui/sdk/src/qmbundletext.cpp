/*
 * Keeps one process-wide text lookup behind a mutex, so that QMBundleText can run on one thread
 * while another replaces it.
 */
#include "qmsdk/qmbundletext.h"

#include <memory>
#include <mutex>

namespace {

std::mutex& lookupMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}

// Shared, so a lookup replaced meanwhile finishes the calls under way.
std::shared_ptr<const QMBundleTextLookup>& lookupSlot() {
  static auto* slot = new std::shared_ptr<const QMBundleTextLookup>();
  return *slot;
}

}  // namespace

QMBundleTextLookup QMSetBundleTextLookup(QMBundleTextLookup lookup) {
  // An empty lookup is stored as null, which makes QMBundleText return an empty string.
  auto next = lookup ? std::make_shared<const QMBundleTextLookup>(std::move(lookup)) : nullptr;
  std::lock_guard<std::mutex> lock(lookupMutex());
  std::shared_ptr<const QMBundleTextLookup> previous = std::move(lookupSlot());
  lookupSlot() = std::move(next);
  return previous ? *previous : QMBundleTextLookup();
}

std::string QMBundleText(const std::string& key) {
  std::shared_ptr<const QMBundleTextLookup> lookup;
  {
    std::lock_guard<std::mutex> lock(lookupMutex());
    // Only the pointer is copied under the lock. The call comes after it, so a lookup may itself
    // call QMSetBundleTextLookup without deadlock.
    lookup = lookupSlot();
  }
  return lookup ? (*lookup)(key) : std::string();
}
