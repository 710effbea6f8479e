#include <pthread.h>

#include <algorithm>

#include "foundation/log.h"
#include "queue_internal.h"

namespace foundation {
namespace detail {
namespace {

thread_local bool tOnWorker = false;

}  // namespace

ThreadPool& ThreadPool::instance() {
  // Never destroyed: workers outlive static destruction at exit.
  static auto* pool = new ThreadPool();
  return *pool;
}

ThreadPool::ThreadPool() {
  const unsigned hw = std::thread::hardware_concurrency();
  target_ = std::max(2, static_cast<int>(hw));
}

bool ThreadPool::onWorker() { return tOnWorker; }

int ThreadPool::threadCount() {
  std::lock_guard<std::mutex> lock(mu_);
  return threads_;
}

void ThreadPool::submit(std::function<void()> job) {
  std::unique_lock<std::mutex> lock(mu_);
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
    std::thread t([this] { workerLoop(); });
    pthread_setname_np(t.native_handle(), "QueueWorker");
    t.detach();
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
    if (jobs_.empty()) {
      // A short look for more work before going to sleep: waking a sleeper
      // costs the poster far more than these few microseconds.
      spinning_++;
      lock.unlock();
      for (int i = 0; i < kSpins && queued_.load(std::memory_order_acquire) == 0; i++) cpuRelax();
      lock.lock();
      spinning_--;
      while (jobs_.empty()) {
        idle_++;
        cv_.wait(lock);
        idle_--;
        if (waking_ > 0) waking_--;
      }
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
}

}  // namespace detail

BlockingRegion::BlockingRegion() : onPool_(detail::ThreadPool::onWorker()) {
  if (onPool_) detail::ThreadPool::instance().enterBlocking();
}

BlockingRegion::~BlockingRegion() {
  if (onPool_) detail::ThreadPool::instance().leaveBlocking();
}

}  // namespace foundation
