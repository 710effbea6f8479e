#include "foundation/queue.h"

#include <algorithm>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "nex/nexclock.h"
#include "queue_internal.h"

namespace foundation {
namespace {

// The queues whose blocks this thread runs, innermost last.
thread_local std::vector<const Queue*> tCurrent;
// How deep the calling thread is in main-queue drains: only the main thread's
// ever moves.
thread_local int tMainDrains = 0;

std::atomic<std::thread::id> gMainThread{std::thread::id()};

// Where the main thread sleeps while it waits for a Completion; urgent calls
// wake it there too.
// Never destroyed: queue threads still signal the main thread while the
// process runs its exit handlers.
std::mutex& mainWaitMu() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::condition_variable& mainWaitCv() {
  static auto* cv = new std::condition_variable;
  return *cv;
}

class SerialQueue final : public Queue {
 public:
  explicit SerialQueue(std::string label) : Queue(Kind::kSerial, std::move(label)) {}

 protected:
  void doAsync(detail::Job* job) override {
    if (intake_.push(job)) schedule();
  }

  void doSync(const Block& block) override {
    if (isCurrent()) {
      block();
      return;
    }
    queueAndWait(block);
  }

 private:
  // The drain holds the queue: pending jobs keep a dropped queue alive.
  void schedule() {
    std::shared_ptr<Queue> self = shared_from_this();
    detail::ThreadPool::instance().submit([self] { static_cast<SerialQueue&>(*self).drain(); });
  }

  // Runs the jobs queued so far, batch after batch, until none are left.
  // After a batch, a worker other work waits for is handed back to the pool,
  // the drain queuing itself behind that work.
  void drain() {
    detail::ThreadPool& pool = detail::ThreadPool::instance();
    detail::Job* job = intake_.oldest();
    for (;;) {
      detail::Job* const last = intake_.newest();
      {
        CurrentQueueScope scope(this);
        for (;;) {
          // Another thread wrote the next node; it arrives while job runs.
          __builtin_prefetch(job->next.load(std::memory_order_relaxed));
          job->run();
          detail::Job* const next = intake_.after(job);
          const bool batchEnd = job == last;
          job->release();
          if (next == nullptr) return;
          job = next;
          if (batchEnd) break;
        }
      }
      if (pool.hasWaitingJobs()) {
        intake_.resumeAt(job);
        schedule();
        return;
      }
    }
  }

  detail::Intake intake_;
};

class ConcurrentQueue final : public Queue {
 public:
  ConcurrentQueue(std::string label, bool immortal)
      : Queue(Kind::kConcurrent, std::move(label)), immortal_(immortal) {}

 protected:
  void doAsync(detail::Job* job) override {
    if (immortal_) {
      // The global queue lives for ever: no reference to share between
      // every worker and poster.
      detail::ThreadPool::instance().submit([this, job] {
        CurrentQueueScope scope(this);
        job->runAndRelease();
      });
      return;
    }
    std::shared_ptr<Queue> self = shared_from_this();
    detail::ThreadPool::instance().submit([self, job] {
      CurrentQueueScope scope(self.get());
      job->runAndRelease();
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
    // A block the drain runs needs no wake-up for its timers: the driver
    // reads the next deadline after the drain, and before it waits.
    if (earliest && tMainDrains == 0) wake();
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
    struct Depth {
      Depth() { ++tMainDrains; }
      ~Depth() { --tMainDrains; }
    } depth;
    wakePending_.store(false, std::memory_order_release);
    runUrgent();
    std::vector<detail::Armed> due;
    size_t count;
    {
      std::lock_guard<std::mutex> lock(mu_);
      timers_.takeDue(detail::nowNs(), &due);
      for (detail::Armed& a : due) ready_.push_back(new detail::BlockJob<Block>(std::move(a.block)));
      count = ready_.size();
    }
    due.clear();
    size_t ran = 0;
    CurrentQueueScope scope(this);
    for (; ran < count; ran++) {
      detail::Job* job;
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (ready_.empty()) break;  // a nested drain took them
        job = ready_.front();
        ready_.pop_front();
      }
      job->runAndRelease();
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
  void doAsync(detail::Job* job) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      ready_.push_back(job);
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
  std::deque<detail::Job*> ready_;  // owned; the main queue lives for ever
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
namespace {

// A thread carves job nodes one after the other from its current slab. The
// slab's count of live nodes starts high, so its thread's moving on to a
// fresh slab and every node's release (on whichever thread) subtract from
// it, and whoever takes it to zero frees it.
constexpr std::size_t kSlabSize = 16384;
constexpr std::size_t kSlabHead = 64;  // the count alone on its cache line
constexpr int64_t kSlabBias = int64_t{1} << 40;
static_assert(kSlabHead + kMaxCarvedJob <= kSlabSize, "a node fits a slab");

struct Slab {
  std::atomic<int64_t> live{kSlabBias};
};

std::size_t carvedSize(std::size_t size) {
  constexpr std::size_t kAlign = alignof(std::max_align_t);
  return (size + kAlign - 1) & ~(kAlign - 1);
}

// Trivially destructible, so usable until the thread's very end.
struct Carver {
  Slab* slab;
  char* next;
  char* end;
  int64_t carved;
  bool exited;
};
thread_local Carver tCarver;

// The address sanitizer sees a node as freed from its release on, as it
// would a node of the system allocator.
#if defined(__SANITIZE_ADDRESS__)
void poison(void* p, std::size_t size) { ASAN_POISON_MEMORY_REGION(p, size); }
void unpoison(void* p, std::size_t size) { ASAN_UNPOISON_MEMORY_REGION(p, size); }
#else
void poison(void*, std::size_t) {}
void unpoison(void*, std::size_t) {}
#endif

void freeSlab(Slab* slab) {
  unpoison(slab, kSlabSize);
  slab->~Slab();
  ::operator delete(slab, kSlabSize, std::align_val_t(kSlabSize));
}

void retireSlab(Carver& c) {
  if (c.slab == nullptr) return;
  const int64_t drop = kSlabBias - c.carved;
  if (c.slab->live.fetch_sub(drop, std::memory_order_acq_rel) == drop) freeSlab(c.slab);
  c = Carver{nullptr, nullptr, nullptr, 0, c.exited};
}

struct CarverExit {
  ~CarverExit() {
    retireSlab(tCarver);
    tCarver.exited = true;
  }
};

void startSlab(Carver& c) {
  if (!c.exited) {
    thread_local CarverExit onExit;
    (void)onExit;
  }
  void* memory = ::operator new(kSlabSize, std::align_val_t(kSlabSize));
  c.slab = new (memory) Slab();
  c.next = static_cast<char*>(memory) + kSlabHead;
  c.end = static_cast<char*>(memory) + kSlabSize;
  c.carved = 0;
  poison(c.next, kSlabSize - kSlabHead);
}

}  // namespace

void* carveJob(std::size_t size) {
  size = carvedSize(size);
  Carver& c = tCarver;
  if (c.slab == nullptr || static_cast<std::size_t>(c.end - c.next) < size) {
    retireSlab(c);
    startSlab(c);
  }
  void* node = c.next;
  unpoison(node, size);
  c.next += size;
  c.carved++;
  // A thread past its exit keeps no slab: nothing would retire it.
  if (c.exited) retireSlab(c);
  return node;
}

void freeCarvedJob(void* node, std::size_t size) {
  poison(node, carvedSize(size));
  auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(node) & ~(kSlabSize - 1));
  if (slab->live.fetch_sub(1, std::memory_order_acq_rel) == 1) freeSlab(slab);
}

void notifyMainWaiter() {
  std::lock_guard<std::mutex> lock(mainWaitMu());
  mainWaitCv().notify_all();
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
        std::unique_lock<std::mutex> lock(mainWaitMu());
        mainWaitCv().wait(lock, [&] {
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

namespace {

// A sync's block, queued from the waiter's stack: the waiter goes on once
// its queue is through with the node.
class WaitedJob final : public detail::Job {
 public:
  explicit WaitedJob(const Queue::Block& block) : block_(block) {}
  void run() override { block_(); }
  void release() override { done_.signal(); }
  void wait() { done_.wait(); }

 private:
  const Queue::Block& block_;
  detail::Completion done_;
};

}  // namespace

void Queue::queueAndWait(const Block& block) {
  WaitedJob job(block);
  doAsync(&job);
  job.wait();
}

void Queue::refuseEmpty(const char* what) const {
  logf(LogLevel::kWarning, "queue %s: %s ignored", label_.c_str(), what);
}

void Queue::async(Block block) { queueCallable(std::move(block)); }

void Queue::sync(const Block& block) {
  if (!block) {
    refuseEmpty("sync of an empty block");
    return;
  }
  doSync(block);
}

void Queue::after(std::chrono::nanoseconds delay, Block block) {
  if (!block) {
    refuseEmpty("after with an empty block");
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
