// A thread of the backend's own that runs posted tasks one at a time, in the
// order posted, and tasks due at a time of the platform clock.
//
// Thread safety: every method may be called from any thread, Stop and the
// destructor also from inside a task (the thread then ends after that task,
// on its own). Tasks run without any lock of this object held.
#ifndef RTC_BACKEND_SERIAL_THREAD_H
#define RTC_BACKEND_SERIAL_THREAD_H

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace corvid {
namespace backend {

class SerialThread {
 public:
  // name: the thread's name (at most 15 characters are kept).
  explicit SerialThread(const std::string& name);
  ~SerialThread();
  SerialThread(const SerialThread&) = delete;
  SerialThread& operator=(const SerialThread&) = delete;

  // After every task posted before it and due. Dropped once stopped.
  void Post(std::function<void()> task);
  // When the platform clock's monotonic time reaches monoNs, after the tasks
  // due earlier and those posted before it for the same time.
  void PostAt(uint64_t monoNs, std::function<void()> task);
  // Drops what is queued and ends the thread; waits for a running task
  // unless called from it, and joins the thread (from a task of its own:
  // lets it end by itself). Later posts are dropped.
  void Stop();
  bool OnThread() const;
  // Waits up to realMs for a moment with no task due and none running.
  // False on time-out or when called from a task.
  bool WaitIdle(int realMs);
  // Tasks that have run.
  uint64_t TasksRun() const;
  // Passes of the thread over its queue, each reading the clock when a task
  // waits. After a ManualClock moved, two more mean that the thread has seen
  // the new time and run what became due.
  uint64_t Passes() const;

 private:
  struct State;
  void EndThread();

  std::shared_ptr<State> state_;
  std::mutex threadMu_;
  std::thread thread_;
};

}  // namespace backend
}  // namespace corvid

#endif  // RTC_BACKEND_SERIAL_THREAD_H
