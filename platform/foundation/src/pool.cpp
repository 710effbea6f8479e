#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "foundation/log.h"
#include "nex/nexclock.h"
#include "queue_internal.h"

namespace foundation {
namespace detail {
namespace {

thread_local bool tOnWorker = false;

}  // namespace

ThreadPool& ThreadPool::instance() {
  // Never destroyed: the exit handler ends its workers, what it holds stays.
  static auto* pool = new ThreadPool();
  return *pool;
}

ThreadPool::ThreadPool() {
  const unsigned hw = std::thread::hardware_concurrency();
  target_ = std::max(2, static_cast<int>(hw));
  // The clock the exit wait reads exists before the handler is registered.
  (void)nex::CurrentClock();
  std::atexit(&ThreadPool::stopAtExit);
}

void ThreadPool::stopAtExit() { instance().stop(); }

void ThreadPool::stop() {
  // The timer thread hands its blocks to the workers: it goes first.
  TimerThread::stopIfStarted();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) return;
    stopping_ = true;
    // What is still queued stays, unrun, as the end of the process would
    // have left it: run now it would meet the static objects made after the
    // pool, which are gone by this time.
    queued_.store(0, std::memory_order_release);
    workers.swap(workers_);
  }
  cv_.notify_all();
  const std::thread::id self = std::this_thread::get_id();
  const uint64_t deadline =
      nex::CurrentClock().MonotonicNs() + static_cast<uint64_t>(kExitWaitMs) * 1000000u;
  std::unique_lock<std::mutex> lock(mu_);
  auto allEnded = [&] {
    for (const std::thread& t : workers) {
      if (t.get_id() == self) continue;
      if (std::find(ended_.begin(), ended_.end(), t.get_id()) == ended_.end()) return false;
    }
    return true;
  };
  // Slices of real time only pace the look at the platform clock; a clock
  // moved by hand alone counts the slices instead, as nothing moves it now.
  const bool clockRuns = nex::CurrentClock().RunsByItself();
  for (int slice = 0; !allEnded(); ++slice) {
    if (clockRuns ? nex::CurrentClock().MonotonicNs() >= deadline : slice >= kExitWaitMs / 10)
      break;
    endedCv_.wait_for(lock, std::chrono::milliseconds(10));
  }
  int busy = 0;
  for (std::thread& t : workers) {
    const bool ended = std::find(ended_.begin(), ended_.end(), t.get_id()) != ended_.end();
    if (ended && t.get_id() != self) {
      lock.unlock();
      t.join();
      lock.lock();
    } else {
      // Its job waits for something that will not come before the end.
      ++busy;
      t.detach();
    }
  }
  lock.unlock();
  if (busy > 0) logf(LogLevel::kWarning, "thread pool: %d workers still busy at exit", busy);
}

bool ThreadPool::onWorker() { return tOnWorker; }

int ThreadPool::threadCount() {
  std::lock_guard<std::mutex> lock(mu_);
  return threads_;
}

void ThreadPool::submit(std::function<void()> job) {
  std::unique_lock<std::mutex> lock(mu_);
  if (stopping_) {
    // The process is ending and no worker is left to take it.
    lock.unlock();
    job();
    return;
  }
  jobs_.push_back(std::move(job));
  queued_.store(jobs_.size(), std::memory_order_release);
  // A spinning worker takes it without a wake-up.
  if (spinning_ > 0) return;
  if (idle_ > waking_) {
    // One sleeper per job is enough; waking more only makes them fight for
    // the lock.
    waking_++;
    lock.unlock();
    cv_.notify_one();
    return;
  }
  if (idle_ == 0) spawnLocked();
}

void ThreadPool::spawnLocked() {
  if (threads_ - blocked_ >= target_ || threads_ >= kMaxThreads) return;
  try {
    workers_.emplace_back([this] { workerLoop(); });
    pthread_setname_np(workers_.back().native_handle(), "QueueWorker");
    threads_++;
  } catch (const std::system_error& e) {
    // The workers there are will get to the job; only the extra one is lost.
    logf(LogLevel::kError, "thread pool: no new worker: %s", e.what());
  }
}

void ThreadPool::wakeOrSpawnLocked() {
  if (jobs_.empty()) return;
  if (idle_ > waking_) {
    waking_++;
    cv_.notify_one();
  } else if (idle_ == 0) {
    spawnLocked();
  }
}

void ThreadPool::enterBlocking() {
  std::lock_guard<std::mutex> lock(mu_);
  blocked_++;
  wakeOrSpawnLocked();
}

void ThreadPool::leaveBlocking() {
  std::lock_guard<std::mutex> lock(mu_);
  blocked_--;
}

void ThreadPool::workerLoop() {
  tOnWorker = true;
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (stopping_) break;
    if (jobs_.empty()) {
      // A short look for more work before going to sleep: waking a sleeper
      // costs the poster far more than these few microseconds.
      spinning_++;
      lock.unlock();
      for (int i = 0; i < kSpins && queued_.load(std::memory_order_acquire) == 0; i++) cpuRelax();
      lock.lock();
      spinning_--;
      while (jobs_.empty() && !stopping_) {
        idle_++;
        cv_.wait(lock);
        idle_--;
        if (waking_ > 0) waking_--;
      }
      if (stopping_) break;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    queued_.store(jobs_.size(), std::memory_order_release);
    // Submits that found a spinning worker or a woken one still counted idle
    // called nobody else; whoever takes a job makes up for them while work
    // is left, or a sleeper would sleep beside a waiting job.
    wakeOrSpawnLocked();
    lock.unlock();
    job();
    job = nullptr;  // captures die outside the lock
    lock.lock();
  }
  ended_.push_back(std::this_thread::get_id());
  endedCv_.notify_all();
}

}  // namespace detail

BlockingRegion::BlockingRegion() : onPool_(detail::ThreadPool::onWorker()) {
  if (onPool_) detail::ThreadPool::instance().enterBlocking();
}

BlockingRegion::~BlockingRegion() {
  if (onPool_) detail::ThreadPool::instance().leaveBlocking();
}

}  // namespace foundation
