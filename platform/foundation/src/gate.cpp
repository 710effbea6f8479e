/*
 * Creates on first use, and never destroys, the mutex and condition variable that all gates share.
 */
#include "gate.h"

namespace foundation {
namespace detail {

std::mutex& gateWaitMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}

std::condition_variable& gateWaitCv() {
  static auto* cv = new std::condition_variable();
  return *cv;
}

}  // namespace detail
}  // namespace foundation
