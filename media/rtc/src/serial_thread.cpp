#include "rtc/backend/serial_thread.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "nex/nexclock.h"

namespace corvid {
namespace backend {

// Private to the thread: nothing of it leaves the library.
struct __attribute__((visibility("hidden"))) SerialThread::State {
  std::mutex mu;
  std::condition_variable cv;
  // Keyed by (due time, post order): immediate tasks are due at 0.
  std::map<std::pair<uint64_t, uint64_t>, std::function<void()>> tasks;
  uint64_t posted = 0;
  uint64_t run = 0;
  uint64_t passes = 0;
  bool running = false;
  bool stopped = false;
  std::thread::id threadId;
  uint64_t watchId = 0;

  void Loop() {
    std::unique_lock<std::mutex> lock(mu);
    while (!stopped) {
      ++passes;
      cv.notify_all();
      if (tasks.empty()) {
        cv.wait(lock);
        continue;
      }
      const auto first = tasks.begin();
      nex::Clock& clock = nex::CurrentClock();
      const uint64_t now = clock.MonotonicNs();
      if (first->first.first > now) {
        // A clock moved by hand wakes us through the watcher; the host's
        // clock, or one replaced meanwhile, is looked at again soon.
        const uint64_t waitNs = std::min<uint64_t>(first->first.first - now, 100000000ull);
        cv.wait_for(lock, std::chrono::nanoseconds(waitNs));
        continue;
      }
      std::function<void()> task = std::move(first->second);
      tasks.erase(first);
      running = true;
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
      running = false;
      ++run;
      cv.notify_all();
    }
    cv.notify_all();
  }

  bool Idle() {
    if (running) return false;
    if (tasks.empty()) return true;
    return tasks.begin()->first.first > nex::CurrentClock().MonotonicNs();
  }
};

SerialThread::SerialThread(const std::string& name) : state_(std::make_shared<State>()) {
  std::shared_ptr<State> state = state_;
  std::weak_ptr<State> weak = state_;
  state->watchId = nex::WatchClock([weak] {
    if (auto s = weak.lock()) {
      std::lock_guard<std::mutex> lock(s->mu);
      s->cv.notify_all();
    }
  });
  std::thread thread([state, name] {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    state->Loop();
  });
  {
    std::lock_guard<std::mutex> lock(state->mu);
    state->threadId = thread.get_id();
  }
  thread_ = std::move(thread);
}

SerialThread::~SerialThread() { Stop(); }

void SerialThread::EndThread() {
  std::lock_guard<std::mutex> lock(threadMu_);
  if (!thread_.joinable()) return;
  // From inside its own task the thread ends after that task, by itself.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void SerialThread::Post(std::function<void()> task) { PostAt(0, std::move(task)); }

void SerialThread::PostAt(uint64_t monoNs, std::function<void()> task) {
  std::lock_guard<std::mutex> lock(state_->mu);
  if (state_->stopped) return;
  state_->tasks.emplace(std::make_pair(monoNs, state_->posted++), std::move(task));
  state_->cv.notify_all();
}

void SerialThread::Stop() {
  std::map<std::pair<uint64_t, uint64_t>, std::function<void()>> dropped;
  uint64_t watchId = 0;
  {
    std::unique_lock<std::mutex> lock(state_->mu);
    if (!state_->stopped) {
      state_->stopped = true;
      dropped.swap(state_->tasks);
      watchId = state_->watchId;
      state_->cv.notify_all();
    }
    // Waiting for the running task before the join, and from inside that
    // task there is nothing to wait for.
    if (std::this_thread::get_id() != state_->threadId) {
      state_->cv.wait(lock, [this] { return !state_->running; });
    }
  }
  if (watchId != 0) nex::UnwatchClock(watchId);
  // Dropped tasks may hold objects whose destructors post here again.
  dropped.clear();
  // A stopped thread is joined at once: its owner may live on to the end.
  EndThread();
}

bool SerialThread::OnThread() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return std::this_thread::get_id() == state_->threadId;
}

bool SerialThread::WaitIdle(int realMs) {
  std::unique_lock<std::mutex> lock(state_->mu);
  if (std::this_thread::get_id() == state_->threadId) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  while (!state_->Idle()) {
    if (state_->cv.wait_until(lock, end) == std::cv_status::timeout) return state_->Idle();
  }
  return true;
}

uint64_t SerialThread::Passes() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->passes;
}

uint64_t SerialThread::TasksRun() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->run;
}

}  // namespace backend
}  // namespace corvid
