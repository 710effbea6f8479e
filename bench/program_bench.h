// Shared pieces of the benchmarks that run the program itself: its display
// and the length of a measured window.
#ifndef NIMBO_BENCH_PROGRAM_BENCH_H
#define NIMBO_BENCH_PROGRAM_BENCH_H

#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// The program's windows go to $DISPLAY as xcb windows when there is one
// (`make bench` gives it Xvfb); else offscreen.
inline std::vector<std::string> DisplayEnv() {
  const char* display = getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return {};
  return {std::string("DISPLAY=") + display, "QT_QPA_PLATFORM=xcb"};
}

// The seconds the variable name gives, else fallback.
inline int SecondsFromEnv(const char* name, int fallback) {
  const char* s = getenv(name);
  const int n = s != nullptr ? atoi(s) : 0;
  return n > 0 ? n : fallback;
}

}  // namespace bench

#endif  // NIMBO_BENCH_PROGRAM_BENCH_H
