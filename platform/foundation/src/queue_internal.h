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
#include "hidden.h"

namespace foundation {
namespace detail {

// Monotonic now of the replaceable clock.
FOUNDATION_HIDDEN uint64_t nowNs();
// now + delay, saturating; a negative delay counts as none.
FOUNDATION_HIDDEN uint64_t deadlineAfter(std::chrono::nanoseconds delay);

// A pause for a thread spinning on another's store.
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The jobs queued on a serial queue, oldest first, linked by their next:
// any thread pushes, the queue's one drain runs them. The list is empty
// exactly while no drain is scheduled. A push is one exchange and one store,
// so posters hold no lock and never wait for one another or for the drain.
// A node leaves only once its successor is linked or the list is closed
// behind it, so a freed node's address coming back cannot mislink a push.
class FOUNDATION_HIDDEN Intake {
 public:
  Intake() = default;
  Intake(const Intake&) = delete;
  Intake& operator=(const Intake&) = delete;

  // Adds job; true when the list was empty, so the caller now owns the
  // drain and must schedule it.
  bool push(Job* job) {
    job->next.store(nullptr, std::memory_order_relaxed);
    Job* prev = newest_.exchange(job, std::memory_order_acq_rel);
    if (prev == nullptr) {
      oldest_ = job;
      return true;
    }
    // Until this store the drain may wait at prev for its successor.
    prev->next.store(job, std::memory_order_release);
    return false;
  }

  // REQUIRES: the drain. The job to run first; never null.
  Job* oldest() const { return oldest_; }
  // REQUIRES: the drain. The newest job pushed so far.
  Job* newest() const { return newest_.load(std::memory_order_acquire); }
  // REQUIRES: the drain, which hands over to another drain starting at job.
  void resumeAt(Job* job) { oldest_ = job; }

  // REQUIRES: the drain, job has run and is not released. The job after
  // job; null when job was the last, which empties the list: the drain ends
  // and the next push schedules another. A push that took its place behind
  // job but has not linked itself yet is waited for.
  Job* after(Job* job) {
    Job* next = job->next.load(std::memory_order_acquire);
    if (next != nullptr) return next;
    Job* expected = job;
    if (newest_.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
      return nullptr;
    }
    // The pusher is between its two steps; only its being descheduled
    // makes this long.
    for (int spins = 0; (next = job->next.load(std::memory_order_acquire)) == nullptr; spins++) {
      if (spins < kSpins) {
        cpuRelax();
      } else {
        std::this_thread::yield();
      }
    }
    return next;
  }

 private:
  static constexpr int kSpins = 100;

  std::atomic<Job*> newest_{nullptr};
  Job* oldest_ = nullptr;
};

// The workers behind every queue but the main one. Starts workers lazily up
// to the number of processors (at least 2); a worker that declares a wait
// (BlockingRegion) is replaced while work is waiting, up to kMaxThreads.
//
// At exit (a handler registered when the pool is made, so it runs before the
// static objects made earlier are destroyed) the timer thread is stopped,
// then each worker ends after its job and is joined; jobs still waiting are
// kept, unrun. A worker whose job does not return within kExitWaitMs (on the
// platform clock; a job that waits for the exiting thread) is left to the
// end of the process, with a log line. Jobs handed in afterwards (by the
// destructors still to run) run at once on their caller's thread.
class FOUNDATION_HIDDEN ThreadPool {
 public:
  static constexpr int kMaxThreads = 64;
  static constexpr int kSpins = 2000;
  static constexpr int kExitWaitMs = 2000;
  static ThreadPool& instance();

  void submit(std::function<void()> job);
  // True while jobs wait for a worker: a long drain then hands its worker back.
  bool hasWaitingJobs() const { return queued_.load(std::memory_order_relaxed) > 0; }
  static bool onWorker();
  void enterBlocking();
  void leaveBlocking();
  int threadCount();
  // What the exit handler does; also callable before (tests). Idempotent.
  void stop();

 private:
  ThreadPool();
  static void stopAtExit();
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
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::vector<std::thread::id> ended_;  // workers out of their loop
  std::condition_variable endedCv_;
};

// Fires armed blocks of every queue but the main one into their queues. One
// thread, started on first use; it waits on a condition variable until the
// next deadline (real time, for the host clock) or until the clock is moved
// by command (a ManualClock), never in a sleep. It is stopped and joined at
// exit (by a handler registered when it starts, and first by the pool's);
// blocks armed afterwards never fire.
class FOUNDATION_HIDDEN TimerThread {
 public:
  static TimerThread& instance();
  // Stops it when it was started; nothing otherwise. Idempotent.
  static void stopIfStarted();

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
  void stop();

  std::mutex mu_;
  std::condition_variable cv_;
  std::condition_variable seenCv_;
  DeadlineList list_;
  bool changed_ = false;
  uint64_t passStarts_ = 0;
  uint64_t lastDoneStart_ = 0;  // which pass finished last
  uint64_t passes_ = 0;
  int running_ = 0;  // fired blocks queued but not yet run
  bool stopping_ = false;
  std::thread thread_;
};

// A one-shot signal one thread waits for. A waiting pool worker is replaced
// while it waits; a waiting main thread keeps running
// runOnMainThreadAndWait calls meanwhile.
class FOUNDATION_HIDDEN Completion {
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
FOUNDATION_HIDDEN void notifyMainWaiter();

}  // namespace detail
}  // namespace foundation

#endif  // FOUNDATION_SRC_QUEUE_INTERNAL_H
