// The projection worker: one process-wide queue of tasks and the one thread
// that runs them, owned by the projection manager of the moment.
//
// Tasks run one at a time, in the order in which they entered the queue,
// whatever thread posted them. A task's exception is stored in its future and
// never leaves the worker. The worker sleeps while the queue is empty and
// wakes on a post.
//
// Stopping: the running flag is read before each pass, and a pass runs every
// task queued, also those posted while it runs. Tasks still queued when the
// worker leaves, and tasks posted while no worker runs, are dropped unrun:
// their futures hold std::future_error broken_promise. So no task posted to
// one manager's worker is ever run by the next one's.
//
// Thread safety: PostTask from any thread, also from a task (the new task
// runs later in the same pass). A task must not wait for a task it posts, and
// the worker must not be destroyed by one of its tasks.
#ifndef RUNTIME_TASK_QUEUE_H
#define RUNTIME_TASK_QUEUE_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace qmp {

class ProjectionTaskQueue {
 public:
  static ProjectionTaskQueue& Instance();

  // Appends task; the caller may wait on the future or drop it (dropping
  // never blocks).
  std::future<void> PostTask(std::function<void()> task);

  // Whether a worker is running (its flag set), for tests and owners.
  bool Running() const { return running_.load(std::memory_order_acquire); }
  // Tasks the workers have run, for tests.
  uint64_t TasksRun() const { return tasksRun_.load(std::memory_order_acquire); }

 private:
  friend class ProjectionWorker;
  ProjectionTaskQueue() = default;
  void RunWorker();

  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> tasks_;
  std::atomic<bool> running_{false};
  bool hasWorker_ = false;  // from a worker's start until its thread is joined
  std::atomic<uint64_t> tasksRun_{0};
};

// The worker thread, for the manager to own: the constructor sets the
// running flag and then starts the thread; the destructor clears the flag,
// wakes the thread, waits for its pass to end and drops what is left.
//
// Failure: the constructor throws std::system_error "thread constructor
// failed" when no thread can be made (the flag is cleared again), and
// std::logic_error while another worker exists.
class ProjectionWorker {
 public:
  ProjectionWorker();
  ~ProjectionWorker();
  ProjectionWorker(const ProjectionWorker&) = delete;
  ProjectionWorker& operator=(const ProjectionWorker&) = delete;

 private:
  std::thread thread_;
};

}  // namespace qmp

#endif  // RUNTIME_TASK_QUEUE_H
