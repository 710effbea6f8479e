// Lets calls through until closed; closing waits for the calls that other
// threads are making at that moment, so once close() returns no call is in
// flight or will start. A call in flight on the closing thread itself (a
// callback that closes its own gate) is not waited for.
#ifndef FOUNDATION_SRC_GATE_H
#define FOUNDATION_SRC_GATE_H

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "hidden.h"

namespace foundation {
namespace detail {

// Closers of every gate wait here: a leaving call touches nothing of its gate
// after its last atomic step, so the gate may be destroyed as soon as its
// close() returns.
FOUNDATION_HIDDEN std::mutex& gateWaitMutex();
FOUNDATION_HIDDEN std::condition_variable& gateWaitCv();

class FOUNDATION_HIDDEN Gate {
 public:
  // True when the call may go ahead; then leave() must follow.
  bool enter() {
    const uint64_t old = state_.fetch_add(kCall, std::memory_order_seq_cst);
    if (old & kClosed) {
      release();
      return false;
    }
    entered().push_back(this);
    return true;
  }

  void leave() {
    std::vector<const Gate*>& mine = entered();
    auto it = std::find(mine.rbegin(), mine.rend(), this);
    if (it != mine.rend()) mine.erase(std::next(it).base());
    release();
  }

  // Idempotent. Returns true for the call that closed it.
  bool close() {
    const bool first = !(state_.fetch_or(kClosed, std::memory_order_seq_cst) & kClosed);
    const std::vector<const Gate*>& mine = entered();
    const auto own = static_cast<uint64_t>(std::count(mine.begin(), mine.end(), this));
    std::unique_lock<std::mutex> lock(gateWaitMutex());
    gateWaitCv().wait(lock,
                      [&] { return (state_.load(std::memory_order_seq_cst) >> 1) <= own; });
    return first;
  }

  bool closed() const { return state_.load(std::memory_order_acquire) & kClosed; }

 private:
  static constexpr uint64_t kClosed = 1;
  static constexpr uint64_t kCall = 2;

  void release() {
    const uint64_t old = state_.fetch_sub(kCall, std::memory_order_seq_cst);
    if (old & kClosed) {
      std::lock_guard<std::mutex> lock(gateWaitMutex());
      gateWaitCv().notify_all();
    }
  }

  static std::vector<const Gate*>& entered() {
    thread_local std::vector<const Gate*> gates;
    return gates;
  }

  // Calls in flight times two, plus the closed bit.
  std::atomic<uint64_t> state_{0};
};

// enter/leave as a scope.
class FOUNDATION_HIDDEN GatePass {
 public:
  explicit GatePass(Gate& gate) : gate_(gate), passed_(gate.enter()) {}
  ~GatePass() {
    if (passed_) gate_.leave();
  }
  GatePass(const GatePass&) = delete;
  GatePass& operator=(const GatePass&) = delete;
  explicit operator bool() const { return passed_; }

 private:
  Gate& gate_;
  bool passed_;
};

}  // namespace detail
}  // namespace foundation

#endif  // FOUNDATION_SRC_GATE_H
