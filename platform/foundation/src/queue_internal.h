// Inner parts of the queues: the pool, the timer thread and waiting.
#ifndef FOUNDATION_SRC_QUEUE_INTERNAL_H
#define FOUNDATION_SRC_QUEUE_INTERNAL_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "deadline_list.h"
#include "foundation/queue.h"

namespace foundation {
namespace detail {

// Monotonic now of the replaceable clock.
uint64_t nowNs();
// now + delay, saturating; a negative delay counts as none.
uint64_t deadlineAfter(std::chrono::nanoseconds delay);

// The workers behind every queue but the main one. Starts workers lazily up
// to the number of processors (at least 2); a worker that declares a wait
// (BlockingRegion) is replaced while work is waiting, up to kMaxThreads.
class ThreadPool {
 public:
  static constexpr int kMaxThreads = 64;
  static constexpr int kSpins = 2000;
  static ThreadPool& instance();

  void submit(std::function<void()> job);
  static bool onWorker();
  void enterBlocking();
  void leaveBlocking();
  int threadCount();

 private:
  ThreadPool();
  void spawnLocked();
  // Jobs left: a sleeper not yet called is woken, or with none a worker is
  // started. REQUIRES: mu_.
  void wakeOrSpawnLocked();
  void workerLoop();

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  int target_;
  int threads_ = 0;
  std::atomic<size_t> queued_{0};  // jobs_.size(), for spinning workers
  int spinning_ = 0;
  int idle_ = 0;
  int waking_ = 0;  // notified sleepers that have not woken yet
  int blocked_ = 0;
};

// Fires armed blocks of every queue but the main one into their queues. One
// thread, started on first use; it waits on a condition variable until the
// next deadline (real time, for the host clock) or until the clock is moved
// by command (a ManualClock), never in a sleep.
class TimerThread {
 public:
  static TimerThread& instance();

  void arm(uint64_t id, uint64_t deadlineNs, std::shared_ptr<Queue> target, Queue::Block block);
  bool disarm(uint64_t id);
  uint64_t passes();
  std::optional<uint64_t> nextDeadline();
  // Waits until a pass that began after the call has finished and the blocks
  // fired so far have run.
  bool settle(int realMs);

 private:
  TimerThread();
  void run();
  void clockMoved();

  std::mutex mu_;
  std::condition_variable cv_;
  std::condition_variable seenCv_;
  DeadlineList list_;
  bool changed_ = false;
  uint64_t passStarts_ = 0;
  uint64_t lastDoneStart_ = 0;  // which pass finished last
  uint64_t passes_ = 0;
  int running_ = 0;  // fired blocks queued but not yet run
};

// A one-shot signal one thread waits for. A waiting pool worker is replaced
// while it waits; a waiting main thread keeps running
// runOnMainThreadAndWait calls meanwhile.
class Completion {
 public:
  void signal();
  void wait();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::atomic<bool> done_{false};
  bool mainWaits_ = false;
};

// The main thread's wake-ups: urgent calls and completions it waits for.
void notifyMainWaiter();

}  // namespace detail
}  // namespace foundation

#endif  // FOUNDATION_SRC_QUEUE_INTERNAL_H
