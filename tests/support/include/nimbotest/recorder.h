// A thread-safe list of what a fake saw: callbacks add, the test thread takes
// snapshots or waits (bounded) until a predicate over the entries holds.
#ifndef NIMBOTEST_RECORDER_H
#define NIMBOTEST_RECORDER_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace nimbotest {

template <typename T>
class Recorder {
 public:
  void Add(T value) {
    // Notified under the lock: a waiter that sees the entry may destroy the
    // recorder at once, so the notifier must be done with it by then.
    std::lock_guard<std::mutex> lock(mu_);
    items_.push_back(std::move(value));
    cv_.notify_all();
  }

  std::vector<T> Snapshot() const {
    std::lock_guard<std::mutex> lock(mu_);
    return items_;
  }

  size_t Count() const {
    std::lock_guard<std::mutex> lock(mu_);
    return items_.size();
  }

  // Entries for which match holds.
  size_t CountIf(const std::function<bool(const T&)>& match) const {
    std::lock_guard<std::mutex> lock(mu_);
    size_t n = 0;
    for (const auto& v : items_) n += match(v) ? 1 : 0;
    return n;
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    items_.clear();
  }

  // Waits until pred(entries) holds or ms have passed; pred runs under the lock.
  bool WaitFor(const std::function<bool(const std::vector<T>&)>& pred, int ms = 5000) const {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pred(items_); });
  }

  bool WaitCount(size_t n, int ms = 5000) const {
    return WaitFor([n](const std::vector<T>& v) { return v.size() >= n; }, ms);
  }

  // Waits until at least n entries match.
  bool WaitCountIf(const std::function<bool(const T&)>& match, size_t n = 1, int ms = 5000) const {
    return WaitFor(
        [&](const std::vector<T>& v) {
          size_t k = 0;
          for (const auto& e : v) k += match(e) ? 1 : 0;
          return k >= n;
        },
        ms);
  }

  // Waits for an entry that matches; copies it to *out when given.
  bool WaitMatch(const std::function<bool(const T&)>& match, T* out = nullptr, int ms = 5000) const {
    return WaitFor(
        [&](const std::vector<T>& v) {
          for (const auto& e : v) {
            if (match(e)) {
              if (out) *out = e;
              return true;
            }
          }
          return false;
        },
        ms);
  }

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<T> items_;
};

// A match for Recorder<std::string>: the entry contains part.
inline std::function<bool(const std::string&)> Contains(const std::string& part) {
  return [part](const std::string& e) { return e.find(part) != std::string::npos; };
}

// A Recorder of entries with a `name` member (messages a fake service got),
// searched by that name.
template <typename T>
class NamedRecorder : public Recorder<T> {
 public:
  std::vector<T> All() const { return this->Snapshot(); }
  std::vector<T> Named(const std::string& name) const {
    std::vector<T> out;
    for (const T& e : this->Snapshot())
      if (e.name == name) out.push_back(e);
    return out;
  }
  size_t Count(const std::string& name) const { return this->CountIf(Is(name)); }
  // Waits until n entries of that name are there.
  bool Wait(const std::string& name, size_t n = 1, int ms = 5000) const {
    return this->WaitCountIf(Is(name), n, ms);
  }

 private:
  static std::function<bool(const T&)> Is(const std::string& name) {
    return [name](const T& e) { return e.name == name; };
  }
};

}  // namespace nimbotest

#endif  // NIMBOTEST_RECORDER_H
