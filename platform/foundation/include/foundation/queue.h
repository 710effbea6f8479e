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

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace foundation {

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
  virtual void doAsync(Block block) = 0;
  virtual void doSync(const Block& block) = 0;
  // Queues block and waits until it has run.
  void queueAndWait(const Block& block);

 private:
  friend class CurrentQueueScope;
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
