// A manual clock for a test whose stack starts threads that outlive it (the
// HTTP loop reads the installed clock at any time, also while a test ends):
// each call gives a fresh clock that is never destroyed.
#ifndef NEX_TESTS_KEPT_CLOCK_H
#define NEX_TESTS_KEPT_CLOCK_H

#include <memory>
#include <mutex>
#include <vector>

#include "nex/nexclock.h"

namespace nextest {

inline nex::ManualClock& KeptClock() {
  static auto* s_mu = new std::mutex;
  static auto* s_kept = new std::vector<std::unique_ptr<nex::ManualClock>>;
  std::lock_guard<std::mutex> g(*s_mu);
  s_kept->push_back(std::make_unique<nex::ManualClock>());
  return *s_kept->back();
}

}  // namespace nextest

#endif  // NEX_TESTS_KEPT_CLOCK_H
