#include "runtime/task_queue.h"

#include <stdexcept>
#include <utility>

#include "thread_start.h"

namespace qmp {

ProjectionTaskQueue& ProjectionTaskQueue::Instance() {
  // Never destroyed: library threads may post while the process exits.
  static auto* queue = new ProjectionTaskQueue();
  return *queue;
}

std::future<void> ProjectionTaskQueue::PostTask(std::function<void()> task) {
  std::packaged_task<void()> packaged(std::move(task));
  std::future<void> future = packaged.get_future();
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Without a worker the task is dropped here (its promise breaks as it
    // goes), so that the next manager's worker never inherits it.
    if (!running_.load(std::memory_order_acquire)) return future;
    tasks_.push_back(std::move(packaged));
  }
  // Outside the lock: the woken worker finds it free.
  wake_.notify_one();
  return future;
}

void ProjectionTaskQueue::RunWorker() {
  std::unique_lock<std::mutex> lock(mu_);
  while (running_.load(std::memory_order_acquire)) {
    while (!tasks_.empty()) {
      std::packaged_task<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();  // stores the task's exception in its future
      tasksRun_.fetch_add(1, std::memory_order_acq_rel);
      lock.lock();
    }
    wake_.wait(lock, [this] { return !tasks_.empty() || !running_.load(std::memory_order_acquire); });
  }
  std::deque<std::packaged_task<void()>> dropped;
  dropped.swap(tasks_);
  lock.unlock();
}

ProjectionWorker::ProjectionWorker() {
  ProjectionTaskQueue& q = ProjectionTaskQueue::Instance();
  {
    std::lock_guard<std::mutex> lock(q.mu_);
    // Two workers would run two tasks at a time.
    if (q.hasWorker_) throw std::logic_error("a projection worker already exists");
    q.hasWorker_ = true;
    q.running_.store(true, std::memory_order_release);
  }
  try {
    thread_ = StartThread([&q] { q.RunWorker(); });
  } catch (...) {
    std::lock_guard<std::mutex> lock(q.mu_);
    q.running_.store(false, std::memory_order_release);
    q.hasWorker_ = false;
    throw;
  }
}

ProjectionWorker::~ProjectionWorker() {
  ProjectionTaskQueue& q = ProjectionTaskQueue::Instance();
  {
    std::lock_guard<std::mutex> lock(q.mu_);
    q.running_.store(false, std::memory_order_release);
  }
  q.wake_.notify_all();
  thread_.join();
  std::lock_guard<std::mutex> lock(q.mu_);
  q.hasWorker_ = false;
}

}  // namespace qmp
