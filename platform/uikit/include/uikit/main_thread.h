// Every call into the kit belongs on the main thread (the thread that runs
// the Qt event loop and the foundation's main queue). A call from another
// thread is logged; debug builds abort on it.
#ifndef UIKIT_MAIN_THREAD_H
#define UIKIT_MAIN_THREAD_H

namespace uikit {

// Logs "<what> called off the main thread" and, without NDEBUG, aborts.
// Returns false off the main thread.
bool requireMainThread(const char* what);

}  // namespace uikit

#define UIKIT_REQUIRE_MAIN_THREAD() ::uikit::requireMainThread(__func__)

#endif  // UIKIT_MAIN_THREAD_H
