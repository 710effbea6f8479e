// Threads of the projection runtime, started with the failure text the
// engine reports.
#ifndef RUNTIME_SRC_THREAD_START_H
#define RUNTIME_SRC_THREAD_START_H

#include <system_error>
#include <thread>
#include <utility>

namespace qmp {

// Throws std::system_error "thread constructor failed" (with the system's
// error code) when the thread cannot be made.
template <class F>
std::thread StartThread(F&& body) {
  try {
    return std::thread(std::forward<F>(body));
  } catch (const std::system_error& e) {
    throw std::system_error(e.code(), "thread constructor failed");
  }
}

}  // namespace qmp

#endif  // RUNTIME_SRC_THREAD_START_H
