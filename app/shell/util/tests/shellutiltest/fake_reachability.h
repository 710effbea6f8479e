// A reachability probe a test sets by hand: installed for the object's
// lifetime, the previous probe restored after it.
//
// Thread safety: set() and the probe may run on any threads.
#ifndef SHELLUTILTEST_FAKE_REACHABILITY_H
#define SHELLUTILTEST_FAKE_REACHABILITY_H

#include <atomic>
#include <cstdint>
#include <memory>

#include "shellutil/networkstatesutil.h"

namespace shellutiltest {

class FakeReachability {
 public:
  explicit FakeReachability(int32_t status = 1) : state_(std::make_shared<State>()) {
    state_->status = status;
    previous_ = shellutil::setReachabilityProbe([state = state_] {
      state->asked.fetch_add(1);
      return state->status.load();
    });
  }
  ~FakeReachability() { shellutil::setReachabilityProbe(std::move(previous_)); }
  FakeReachability(const FakeReachability&) = delete;
  FakeReachability& operator=(const FakeReachability&) = delete;

  // 0: not reachable; 1: reachable.
  void set(int32_t status) { state_->status = status; }
  // How often the probe ran.
  int asked() const { return state_->asked.load(); }

 private:
  struct State {
    std::atomic<int32_t> status{1};
    std::atomic<int> asked{0};
  };
  std::shared_ptr<State> state_;
  shellutil::ReachabilityProbe previous_;
};

}  // namespace shellutiltest

#endif  // SHELLUTILTEST_FAKE_REACHABILITY_H
