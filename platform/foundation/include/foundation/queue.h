// Work queues: the main queue, the global concurrent queue (a thread pool)
// and labelled serial and concurrent queues made on demand.
//
// - async runs a block later, never on the caller's stack.
// - sync runs a block and returns when it is done. On a serial queue or the
//   main queue it runs inline when the caller already runs on that queue
//   (also further down the same thread's stack); on a concurrent queue it
//   always runs inline on the caller's thread.
// - after runs a block once the replaceable clock (nex::CurrentClock) has
//   passed now + delay. With a nex::ManualClock nothing fires until the clock
//   is moved; the foundation never sleeps for time to pass.
//
// Serial and labelled concurrent queues run on the global pool. A pool worker
// that waits in sync (or in a BlockingRegion) is replaced for the length of
// the wait, so blocks that wait for one another on the pool do not starve it.
//
// The main queue runs only when its driver drains it on the main thread: the
// window kit's application installs a driver on the Qt event loop; tests use a
// run loop (foundationtest/run_loop.h). See foundation/main_queue.h.
//
// Thread safety: every operation may be called from any thread. Blocks must
// not throw. Queues made by makeSerial/makeConcurrent live while someone holds
// them or a block or timer of theirs is pending.
#ifndef FOUNDATION_QUEUE_H
#define FOUNDATION_QUEUE_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace foundation {
namespace detail {

// A queued block. The callable lives in the node that links it into its
// queue, so queuing one costs a single allocation.
class Job {
 public:
  // The job queued after this one; only a serial queue links its jobs.
  std::atomic<Job*> next{nullptr};
  // Runs the block, then destroys it with its captures. The node itself
  // stays until release(): its queue may still need its link.
  virtual void run() = 0;
  // The last touch of the node: frees it, or lets a waiter go.
  virtual void release() = 0;
  void runAndRelease() {
    run();
    release();
  }

 protected:
  ~Job() = default;
};

// Memory for small job nodes, carved from slabs of the queuing thread: no
// trip to the system allocator, whose locks a node freed on another thread
// would take, for most blocks. Any thread may free a node.
constexpr std::size_t kMaxCarvedJob = 256;
void* carveJob(std::size_t size);
void freeCarvedJob(void* node, std::size_t size);

template <class Fn>
class BlockJob final : public Job {
 public:
  template <class F>
  explicit BlockJob(F&& fn) : fn_(std::in_place, std::forward<F>(fn)) {}
  void run() override {
    (*fn_)();
    fn_.reset();
  }
  void release() override { delete this; }

  static void* operator new(std::size_t size) {
    return size <= kMaxCarvedJob ? carveJob(size) : ::operator new(size);
  }
  static void operator delete(void* node, std::size_t size) {
    if (size <= kMaxCarvedJob) {
      freeCarvedJob(node, size);
    } else {
      ::operator delete(node, size);
    }
  }
  // Over-aligned blocks take the system allocator.
  static void* operator new(std::size_t size, std::align_val_t align) {
    return ::operator new(size, align);
  }
  static void operator delete(void* node, std::size_t size, std::align_val_t align) {
    ::operator delete(node, size, align);
  }

 private:
  std::optional<Fn> fn_;
};

}  // namespace detail

class Queue : public std::enable_shared_from_this<Queue> {
 public:
  enum class Kind { kMain, kSerial, kConcurrent };
  using Block = std::function<void()>;

  // The queue of the main thread (label "main").
  static Queue& main();
  // The global concurrent queue (label "global"): the thread pool.
  static Queue& global();
  // A new serial queue: one block at a time, in the order they were queued.
  static std::shared_ptr<Queue> makeSerial(std::string label);
  // A new concurrent queue on the global pool.
  static std::shared_ptr<Queue> makeConcurrent(std::string label);
  // The innermost queue whose block the calling thread runs now; the main
  // queue on the main thread outside any block; null otherwise.
  static Queue* current();

  virtual ~Queue();
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  const std::string& label() const { return label_; }
  Kind kind() const { return kind_; }
  // True while the calling thread runs a block of this queue (at any depth of
  // its stack); for the main queue, true on the main thread.
  bool isCurrent() const;

  // An empty block is refused with a log line.
  void async(Block block);
  // The same for any other callable, kept in the queue as it is rather than
  // first wrapped in a Block.
  template <class Fn, class F = std::decay_t<Fn>,
            std::enable_if_t<!std::is_same_v<F, Block> && std::is_invocable_v<F&>, int> = 0>
  void async(Fn&& fn) {
    queueCallable(std::forward<Fn>(fn));
  }
  void sync(const Block& block);
  void after(std::chrono::nanoseconds delay, Block block);
  template <class Rep, class Period>
  void after(std::chrono::duration<Rep, Period> delay, Block block) {
    after(std::chrono::duration_cast<std::chrono::nanoseconds>(delay), std::move(block));
  }

  // Arms block to be queued once the monotonic clock reaches deadlineNs;
  // returns an id for disarm (never 0). Timers are built on these two.
  uint64_t armAt(uint64_t deadlineNs, Block block);
  // Drops an armed block that has not been queued yet; false when it was
  // already queued or never armed.
  bool disarm(uint64_t id);

 protected:
  Queue(Kind kind, std::string label);
  // Takes job over; it runs once, in its turn.
  virtual void doAsync(detail::Job* job) = 0;
  virtual void doSync(const Block& block) = 0;
  // Queues block and waits until it has run.
  void queueAndWait(const Block& block);

 private:
  friend class CurrentQueueScope;

  template <class Fn>
  void queueCallable(Fn&& fn) {
    using F = std::decay_t<Fn>;
    // Null function pointers and empty function objects test false; a
    // function itself cannot be null.
    if constexpr (!std::is_function_v<std::remove_reference_t<Fn>> &&
                  std::is_constructible_v<bool, const F&>) {
      if (!static_cast<bool>(fn)) {
        refuseEmpty("async of an empty block");
        return;
      }
    }
    doAsync(new detail::BlockJob<F>(std::forward<Fn>(fn)));
  }
  void refuseEmpty(const char* what) const;

  const Kind kind_;
  const std::string label_;
};

// Marks the calling thread as running a block of queue until destroyed.
class CurrentQueueScope {
 public:
  explicit CurrentQueueScope(const Queue* queue);
  ~CurrentQueueScope();
  CurrentQueueScope(const CurrentQueueScope&) = delete;
  CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;
};

// Declares that the calling thread is about to wait for other work (for a
// reply, a lock held long, the network). On a pool worker the pool may start
// another worker for the length of the wait. Cheap elsewhere.
class BlockingRegion {
 public:
  BlockingRegion();
  ~BlockingRegion();
  BlockingRegion(const BlockingRegion&) = delete;
  BlockingRegion& operator=(const BlockingRegion&) = delete;

 private:
  bool onPool_;
};

// The main thread: the thread that drives the main queue.
bool isMainThread();
// True once a driver has bound the main thread.
bool hasMainThread();

// Runs fn on the main thread and returns when it is done: inline on the main
// thread; otherwise fn goes ahead of the main queue's blocks and is also run
// while the main thread itself waits in a sync or another foundation wait, so
// a main thread that waits for the caller does not deadlock with it.
void runOnMainThreadAndWait(const std::function<void()>& fn);

}  // namespace foundation

#endif  // FOUNDATION_QUEUE_H
