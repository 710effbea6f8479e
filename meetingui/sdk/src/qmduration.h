// Seconds as the library's callers give them to a platform duration.
#ifndef QMSDK_SRC_QMDURATION_H
#define QMSDK_SRC_QMDURATION_H

#include <chrono>
#include <cmath>
#include <cstdint>

// Below 0 or undefined is 0; a huge one is held at a century.
inline std::chrono::nanoseconds durationOfSeconds(double seconds) {
  constexpr double kMaxSeconds = 100.0 * 365 * 24 * 3600;
  if (!(seconds > 0)) return std::chrono::nanoseconds(0);
  return std::chrono::nanoseconds(static_cast<int64_t>(std::fmin(seconds, kMaxSeconds) * 1e9));
}

#endif  // QMSDK_SRC_QMDURATION_H
