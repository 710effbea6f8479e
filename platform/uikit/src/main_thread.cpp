/*
 * Logs a call made off the main thread, then aborts in debug builds and returns false in others.
 */
#include "uikit/main_thread.h"

#include <cstdlib>

#include "foundation/log.h"
#include "foundation/queue.h"

namespace uikit {

bool requireMainThread(const char* what) {
  if (foundation::isMainThread()) return true;
  foundation::logf(foundation::LogLevel::kError, "uikit: %s called off the main thread", what);
#ifndef NDEBUG
  abort();
#endif
  return false;
}

}  // namespace uikit
