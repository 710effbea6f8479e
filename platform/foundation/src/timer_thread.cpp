#include <pthread.h>

#include <limits>

#include "foundation/log.h"
#include "foundation/testing.h"
#include "nex/nexclock.h"
#include "queue_internal.h"

namespace foundation {
namespace detail {

uint64_t nextArmId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

uint64_t nowNs() { return nex::CurrentClock().MonotonicNs(); }

uint64_t deadlineAfter(std::chrono::nanoseconds delay) {
  const uint64_t now = nowNs();
  if (delay.count() <= 0) return now;
  const auto d = static_cast<uint64_t>(delay.count());
  return d > std::numeric_limits<uint64_t>::max() - now ? std::numeric_limits<uint64_t>::max()
                                                        : now + d;
}

namespace {

std::atomic<TimerThread*> gTimers{nullptr};

}  // namespace

TimerThread& TimerThread::instance() {
  // Never destroyed: its thread ends at exit, what it holds stays.
  static auto* timers = new TimerThread();
  return *timers;
}

void TimerThread::stopIfStarted() {
  if (TimerThread* timers = gTimers.load(std::memory_order_acquire)) timers->stop();
}

TimerThread::TimerThread() {
  // The clock it reads exists before the exit handler is registered, so it
  // is destroyed (if ever) after the handler ran.
  (void)nex::CurrentClock();
  nex::WatchClock([this] { clockMoved(); });
  thread_ = std::thread([this] { run(); });
  // Named before anyone can look for it in top -H or gdb.
  pthread_setname_np(thread_.native_handle(), "QueueTimers");
  gTimers.store(this, std::memory_order_release);
  std::atexit(&TimerThread::stopIfStarted);
}

void TimerThread::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) return;
    stopping_ = true;
    changed_ = true;
  }
  cv_.notify_one();
  // exit() called from this thread's own work cannot wait for itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TimerThread::clockMoved() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    changed_ = true;
  }
  cv_.notify_one();
}

void TimerThread::arm(uint64_t id, uint64_t deadlineNs, std::shared_ptr<Queue> target,
                      Queue::Block block) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    list_.add(id, deadlineNs, Armed{std::move(target), std::move(block)});
    changed_ = true;
  }
  cv_.notify_one();
}

bool TimerThread::disarm(uint64_t id) {
  Armed removed;
  bool found;
  {
    std::lock_guard<std::mutex> lock(mu_);
    found = list_.remove(id, &removed);
  }
  return found;
}

std::optional<uint64_t> TimerThread::nextDeadline() {
  std::lock_guard<std::mutex> lock(mu_);
  return list_.next();
}

uint64_t TimerThread::passes() {
  std::lock_guard<std::mutex> lock(mu_);
  return passes_;
}

bool TimerThread::settle(int realMs) {
  std::unique_lock<std::mutex> lock(mu_);
  const uint64_t after = passStarts_;
  changed_ = true;
  cv_.notify_one();
  return seenCv_.wait_for(lock, std::chrono::milliseconds(realMs),
                          [&] { return lastDoneStart_ > after && running_ == 0; });
}

void TimerThread::run() {
  std::vector<Armed> due;
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (stopping_) {
      seenCv_.notify_all();
      return;
    }
    changed_ = false;
    const uint64_t start = ++passStarts_;
    const uint64_t now = nowNs();
    list_.takeDue(now, &due);
    if (!due.empty()) {
      lock.unlock();
      // Queued before the pass counts as done, so a test that waited for the
      // pass finds the block in its queue.
      for (Armed& a : due) {
        {
          std::lock_guard<std::mutex> relock(mu_);
          running_++;
        }
        a.target->async([this, block = std::move(a.block)] {
          block();
          std::lock_guard<std::mutex> relock(mu_);
          running_--;
          seenCv_.notify_all();
        });
      }
      due.clear();
      lock.lock();
    }
    lastDoneStart_ = start;
    passes_++;
    seenCv_.notify_all();
    if (changed_) continue;
    const std::optional<uint64_t> next = list_.next();
    if (next && nex::CurrentClock().RunsByItself()) {
      // Far deadlines are re-examined hourly rather than handed to wait_for
      // whole, where now + left could overflow.
      constexpr uint64_t kLongestWaitNs = 3600ull * 1000000000ull;
      const uint64_t left = std::min(*next > now ? *next - now : 0, kLongestWaitNs);
      cv_.wait_for(lock, std::chrono::nanoseconds(left), [&] { return changed_; });
    } else {
      cv_.wait(lock, [&] { return changed_; });
    }
  }
}

}  // namespace detail

namespace testing {

bool settleTimerThread(int realMs) { return detail::TimerThread::instance().settle(realMs); }

uint64_t timerThreadPasses() { return detail::TimerThread::instance().passes(); }

std::optional<uint64_t> timerThreadNextDeadlineNs() {
  return detail::TimerThread::instance().nextDeadline();
}

int poolThreadCount() { return detail::ThreadPool::instance().threadCount(); }

}  // namespace testing
}  // namespace foundation
