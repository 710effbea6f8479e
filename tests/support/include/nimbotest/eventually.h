// Short real polling waits for what other threads or processes do. Long
// timers are not waited for: tests advance a nex::ManualClock instead.
#ifndef NIMBOTEST_EVENTUALLY_H
#define NIMBOTEST_EVENTUALLY_H

#include <chrono>
#include <functional>
#include <thread>

namespace nimbotest {

// Polls cond every 2 ms until it holds (true) or ms have passed (false);
// cond is asked once more after the deadline. cond runs on the caller's thread.
inline bool Eventually(const std::function<bool()>& cond, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Milliseconds left until deadline, 0 once it has passed.
inline int MsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace nimbotest

#endif  // NIMBOTEST_EVENTUALLY_H
