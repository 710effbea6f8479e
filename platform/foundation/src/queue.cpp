#include "foundation/queue.h"

#include <algorithm>

#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "nex/nexclock.h"
#include "queue_internal.h"

namespace foundation {
namespace {

// The queues whose blocks this thread runs, innermost last.
thread_local std::vector<const Queue*> tCurrent;

std::atomic<std::thread::id> gMainThread{std::thread::id()};

// Where the main thread sleeps while it waits for a Completion; urgent calls
// wake it there too.
std::mutex gMainWaitMu;
std::condition_variable gMainWaitCv;

class SerialQueue final : public Queue {
 public:
  explicit SerialQueue(std::string label) : Queue(Kind::kSerial, std::move(label)) {}

 protected:
  void doAsync(Block block) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      items_.push_back(std::move(block));
      if (scheduled_) return;
      scheduled_ = true;
    }
    schedule();
  }

  void doSync(const Block& block) override {
    if (isCurrent()) {
      block();
      return;
    }
    queueAndWait(block);
  }

 private:
  void schedule() {
    std::shared_ptr<Queue> self = shared_from_this();
    detail::ThreadPool::instance().submit([self] { static_cast<SerialQueue&>(*self).drain(); });
  }

  // Runs the blocks queued so far, then hands the worker back to the pool and
  // queues itself again when more came meanwhile.
  void drain() {
    std::deque<Block> batch;
    {
      std::lock_guard<std::mutex> lock(mu_);
      batch.swap(items_);
    }
    {
      CurrentQueueScope scope(this);
      for (Block& b : batch) {
        b();
        b = nullptr;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (items_.empty()) {
        scheduled_ = false;
        return;
      }
    }
    schedule();
  }

  std::mutex mu_;
  std::deque<Block> items_;
  bool scheduled_ = false;
};

class ConcurrentQueue final : public Queue {
 public:
  ConcurrentQueue(std::string label, bool immortal)
      : Queue(Kind::kConcurrent, std::move(label)), immortal_(immortal) {}

 protected:
  void doAsync(Block block) override {
    if (immortal_) {
      // The global queue lives for ever: no reference to share between
      // every worker and poster.
      detail::ThreadPool::instance().submit([this, b = std::move(block)] {
        CurrentQueueScope scope(this);
        b();
      });
      return;
    }
    std::shared_ptr<Queue> self = shared_from_this();
    detail::ThreadPool::instance().submit([self, b = std::move(block)] {
      CurrentQueueScope scope(self.get());
      b();
    });
  }

  void doSync(const Block& block) override {
    CurrentQueueScope scope(this);
    block();
  }

 private:
  const bool immortal_;
};

class MainQueue final : public Queue {
 public:
  MainQueue() : Queue(Kind::kMain, "main") {
    nex::WatchClock([this] { wake(); });
  }

  static MainQueue& instance() {
    static auto* holder = new std::shared_ptr<MainQueue>(std::make_shared<MainQueue>());
    return **holder;
  }

  uint64_t arm(uint64_t deadlineNs, Block block) {
    const uint64_t id = detail::nextArmId();
    bool earliest;
    {
      std::lock_guard<std::mutex> lock(mu_);
      const std::optional<uint64_t> before = timers_.next();
      timers_.add(id, deadlineNs, detail::Armed{nullptr, std::move(block)});
      earliest = !before || deadlineNs < *before;
    }
    if (earliest) wake();
    return id;
  }

  bool disarm(uint64_t id) {
    detail::Armed removed;
    std::lock_guard<std::mutex> lock(mu_);
    return timers_.remove(id, &removed);
  }

  void urgent(const std::function<void()>* fn, detail::Completion* done) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      urgent_.push_back(Urgent{fn, done});
      urgentCount_.fetch_add(1, std::memory_order_release);
    }
    workCv_.notify_all();
    detail::notifyMainWaiter();
    wake();
  }

  bool hasUrgent() const { return urgentCount_.load(std::memory_order_acquire) > 0; }

  void runUrgent() {
    for (;;) {
      Urgent u;
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (urgent_.empty()) return;
        u = urgent_.front();
        urgent_.pop_front();
        urgentCount_.fetch_sub(1, std::memory_order_release);
      }
      (*u.fn)();
      u.done->signal();
    }
  }

  size_t drain() {
    wakePending_.store(false, std::memory_order_release);
    runUrgent();
    std::vector<detail::Armed> due;
    size_t count;
    {
      std::lock_guard<std::mutex> lock(mu_);
      timers_.takeDue(detail::nowNs(), &due);
      for (detail::Armed& a : due) ready_.push_back(std::move(a.block));
      count = ready_.size();
    }
    due.clear();
    size_t ran = 0;
    CurrentQueueScope scope(this);
    for (; ran < count; ran++) {
      Block b;
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (ready_.empty()) break;  // a nested drain took them
        b = std::move(ready_.front());
        ready_.pop_front();
      }
      b();
    }
    if (hasReadyWork()) wake();
    return ran;
  }

  bool hasReadyWork() {
    if (hasUrgent()) return true;
    std::lock_guard<std::mutex> lock(mu_);
    if (!ready_.empty()) return true;
    const std::optional<uint64_t> next = timers_.next();
    return next && *next <= detail::nowNs();
  }

  std::optional<uint64_t> nextDeadline() {
    std::lock_guard<std::mutex> lock(mu_);
    return timers_.next();
  }

  bool waitForWork(int realMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      if (!ready_.empty() || hasUrgent()) return true;
      const std::optional<uint64_t> next = timers_.next();
      if (next && *next <= detail::nowNs()) return true;
      // Clock moves wake this wait through wake().
      if (workCv_.wait_until(lock, end) == std::cv_status::timeout) {
        if (!ready_.empty() || hasUrgent()) return true;
        const std::optional<uint64_t> n = timers_.next();
        return n && *n <= detail::nowNs();
      }
    }
  }

  void setWakeHandler(std::function<void()> handler) {
    {
      std::lock_guard<std::mutex> lock(wakeMu_);
      handler_ = std::move(handler);
      wakePending_.store(false, std::memory_order_release);
    }
    if (hasReadyWork()) wake();
  }

  void wake() {
    {
      // Pairs with waitForWork's check under the same lock.
      std::lock_guard<std::mutex> lock(mu_);
    }
    workCv_.notify_all();
    if (wakePending_.exchange(true, std::memory_order_acq_rel)) return;
    std::lock_guard<std::mutex> lock(wakeMu_);
    if (handler_) handler_();
  }

 protected:
  void doAsync(Block block) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      ready_.push_back(std::move(block));
    }
    wake();
  }

  void doSync(const Block& block) override {
    if (isMainThread()) {
      CurrentQueueScope scope(this);
      block();
      return;
    }
    queueAndWait(block);
  }

 private:
  struct Urgent {
    const std::function<void()>* fn = nullptr;
    detail::Completion* done = nullptr;
  };

  std::mutex mu_;
  std::condition_variable workCv_;
  std::deque<Block> ready_;
  std::deque<Urgent> urgent_;
  std::atomic<int> urgentCount_{0};
  detail::DeadlineList timers_;

  std::mutex wakeMu_;
  std::function<void()> handler_;
  std::atomic<bool> wakePending_{false};
};

std::shared_ptr<Queue>& globalHolder() {
  static auto* holder = new std::shared_ptr<Queue>(std::make_shared<ConcurrentQueue>("global", true));
  return *holder;
}

}  // namespace

namespace detail {

void notifyMainWaiter() {
  std::lock_guard<std::mutex> lock(gMainWaitMu);
  gMainWaitCv.notify_all();
}

void Completion::signal() {
  bool mainWaits;
  {
    // Notified under the lock: the waiter cannot return, and destroy this,
    // before the signal is through with it.
    std::lock_guard<std::mutex> lock(mu_);
    done_.store(true, std::memory_order_release);
    mainWaits = mainWaits_;
    cv_.notify_all();
  }
  if (mainWaits) notifyMainWaiter();
}

void Completion::wait() {
  if (isMainThread()) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      mainWaits_ = true;
    }
    MainQueue& main = MainQueue::instance();
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(gMainWaitMu);
        gMainWaitCv.wait(lock, [&] {
          return done_.load(std::memory_order_acquire) || main.hasUrgent();
        });
      }
      if (done_.load(std::memory_order_acquire)) {
        // The signaller still holds mu_ until it has notified.
        std::lock_guard<std::mutex> lock(mu_);
        return;
      }
      main.runUrgent();
    }
  }
  BlockingRegion region;
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [&] { return done_.load(std::memory_order_acquire); });
}

}  // namespace detail

Queue::Queue(Kind kind, std::string label) : kind_(kind), label_(std::move(label)) {}

Queue::~Queue() = default;

Queue& Queue::main() { return MainQueue::instance(); }

Queue& Queue::global() { return *globalHolder(); }

std::shared_ptr<Queue> Queue::makeSerial(std::string label) {
  return std::make_shared<SerialQueue>(std::move(label));
}

std::shared_ptr<Queue> Queue::makeConcurrent(std::string label) {
  return std::make_shared<ConcurrentQueue>(std::move(label), false);
}

Queue* Queue::current() {
  if (!tCurrent.empty()) return const_cast<Queue*>(tCurrent.back());
  return isMainThread() ? &main() : nullptr;
}

bool Queue::isCurrent() const {
  if (kind_ == Kind::kMain) return isMainThread();
  return std::find(tCurrent.begin(), tCurrent.end(), this) != tCurrent.end();
}

void Queue::queueAndWait(const Block& block) {
  detail::Completion done;
  doAsync([&] {
    block();
    done.signal();
  });
  done.wait();
}

void Queue::async(Block block) {
  if (!block) {
    logf(LogLevel::kWarning, "queue %s: async of an empty block ignored", label_.c_str());
    return;
  }
  doAsync(std::move(block));
}

void Queue::sync(const Block& block) {
  if (!block) {
    logf(LogLevel::kWarning, "queue %s: sync of an empty block ignored", label_.c_str());
    return;
  }
  doSync(block);
}

void Queue::after(std::chrono::nanoseconds delay, Block block) {
  if (!block) {
    logf(LogLevel::kWarning, "queue %s: after with an empty block ignored", label_.c_str());
    return;
  }
  armAt(detail::deadlineAfter(delay), std::move(block));
}

uint64_t Queue::armAt(uint64_t deadlineNs, Block block) {
  if (kind_ == Kind::kMain) return static_cast<MainQueue*>(this)->arm(deadlineNs, std::move(block));
  const uint64_t id = detail::nextArmId();
  detail::TimerThread::instance().arm(id, deadlineNs, shared_from_this(), std::move(block));
  return id;
}

bool Queue::disarm(uint64_t id) {
  if (kind_ == Kind::kMain) return static_cast<MainQueue*>(this)->disarm(id);
  return detail::TimerThread::instance().disarm(id);
}

CurrentQueueScope::CurrentQueueScope(const Queue* queue) { tCurrent.push_back(queue); }

CurrentQueueScope::~CurrentQueueScope() { tCurrent.pop_back(); }

bool isMainThread() {
  return std::this_thread::get_id() == gMainThread.load(std::memory_order_acquire);
}

bool hasMainThread() { return gMainThread.load(std::memory_order_acquire) != std::thread::id(); }

void runOnMainThreadAndWait(const std::function<void()>& fn) {
  if (!fn) return;
  if (isMainThread()) {
    fn();
    return;
  }
  detail::Completion done;
  MainQueue::instance().urgent(&fn, &done);
  done.wait();
}

namespace mainqueue {

void bindToCurrentThread() {
  gMainThread.store(std::this_thread::get_id(), std::memory_order_release);
}

void setWakeHandler(std::function<void()> handler) {
  MainQueue::instance().setWakeHandler(std::move(handler));
}

size_t drain() {
  if (!isMainThread()) {
    log(LogLevel::kError, "main queue: drain called off the main thread, ignored");
    return 0;
  }
  return MainQueue::instance().drain();
}

bool hasReadyWork() { return MainQueue::instance().hasReadyWork(); }

std::optional<uint64_t> nextDeadlineNs() { return MainQueue::instance().nextDeadline(); }

bool waitForWork(int realMs) { return MainQueue::instance().waitForWork(realMs); }

}  // namespace mainqueue
}  // namespace foundation
