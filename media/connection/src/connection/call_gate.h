// The door every call from another thread passes into a media connection:
// the library's callbacks, the signalling's, the completions and the tasks
// of the pool. Closing it refuses new calls and waits for those inside, so
// the connection can tear down with nothing running in it; a caller that
// comes later (a task queued long ago, a library thread) finds it closed and
// leaves without touching the connection. It is shared by everything that
// may outlive the connection.
#ifndef RTCMEDIA_SRC_CONNECTION_CALL_GATE_H
#define RTCMEDIA_SRC_CONNECTION_CALL_GATE_H

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace QMRTCMediaSdk {

class CallGate {
 public:
  // Inside while it holds; a nested entry on the same thread is fine.
  class Entry {
   public:
    explicit Entry(CallGate& gate) : gate_(gate.Enter() ? &gate : nullptr) {}
    ~Entry() {
      if (gate_ != nullptr) gate_->Leave();
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    explicit operator bool() const { return gate_ != nullptr; }

   private:
    CallGate* gate_;
  };

  // Refuses every later entry and returns once every call inside has left.
  // REQUIRES: not called from inside the gate (it would wait for itself).
  void Close() {
    std::unique_lock<std::mutex> lock(mu_);
    closing_ = true;
    left_.wait(lock, [this] { return inside_ == 0; });
  }

  bool Closing() {
    std::lock_guard<std::mutex> lock(mu_);
    return closing_;
  }

 private:
  // The public connection holds a gate (its type is named there), so the
  // class keeps its visibility; what it does stays inside the library.
  __attribute__((visibility("hidden"))) bool Enter() {
    std::lock_guard<std::mutex> lock(mu_);
    if (closing_) return false;
    inside_++;
    return true;
  }
  __attribute__((visibility("hidden"))) void Leave() {
    std::lock_guard<std::mutex> lock(mu_);
    if (--inside_ == 0 && closing_) left_.notify_all();
  }

  std::mutex mu_;
  std::condition_variable left_;
  uint64_t inside_ = 0;
  bool closing_ = false;
};

}  // namespace QMRTCMediaSdk

#endif  // RTCMEDIA_SRC_CONNECTION_CALL_GATE_H
