// The lifetime of a callback's owner, and the main-thread hops that check it.
//
// An owner holds a QMLifetime member and gives its callbacks a
// QMLifetimeHandle (a weak handle, cheap to copy) or wraps them in guard().
// The lifetime ends when the QMLifetime is destroyed or end() is called; an
// owner whose destructor tears down what its callbacks touch calls end()
// first.
//
// What it guarantees: a guarded callable that starts after the end has
// happened (on any thread) sees it and does not run.
// What it does not: hold the owner while the callable runs. A callable that
// passed its check on another thread races with the owner's destructor on the
// main thread, as any weak check does; such callbacks hop to the main thread
// first and touch the owner only there.
//
// The hops, both checking when the block runs:
// - QMOnMain runs the block at once when the caller is on the main thread,
//   else queues it on the main queue (as QMPerformBlockOnMainThread).
// - QMQueueOnMain always queues, also from the main thread: the block runs
//   after the caller's current work, behind every block queued before it.
// A block whose owner is gone is dropped with its captures. Both also take a
// std::weak_ptr to an owner held by shared_ptr; that owner is then held while
// the block runs.
//
// Thread safety: handles and guarded callables may be copied, checked and
// called on any thread. The QMLifetime itself (handle(), guard(), end()) is
// read and ended by its owner: take handles where the owner surely lives,
// before the callback leaves for another thread.
#ifndef QMSDK_QMLIFETIME_H
#define QMSDK_QMLIFETIME_H

#include <memory>
#include <utility>

#include "foundation/queue.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmsdk/qmutility.h"

class QMLifetime;

// A weak view of a QMLifetime; an empty handle is never alive.
class QMLifetimeHandle {
 public:
  QMLifetimeHandle() = default;
  QMLifetimeHandle(const QMLifetime& lifetime);  // NOLINT: a handle stands for its lifetime

  bool alive() const { return !token_.expired(); }

  // f(args...) while the lifetime lasts, nothing after.
  template <class F>
  auto guard(F f) const {
    return [token = token_, f = std::move(f)](auto&&... args) mutable {
      if (!token.expired()) f(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  std::weak_ptr<const void> token_;
};

class QMLifetime {
 public:
  QMLifetime() : token_(std::make_shared<const char>('\0')) {}
  // Each owner has its own lifetime: copying or moving one would share it.
  QMLifetime(const QMLifetime&) = delete;
  QMLifetime& operator=(const QMLifetime&) = delete;

  QMLifetimeHandle handle() const { return *this; }
  bool alive() const { return token_ != nullptr; }
  // Ends the lifetime before the owner's destructor goes on; idempotent.
  void end() { token_.reset(); }

  template <class F>
  auto guard(F f) const {
    return handle().guard(std::move(f));
  }

 private:
  friend class QMLifetimeHandle;
  std::shared_ptr<const void> token_;
};

inline QMLifetimeHandle::QMLifetimeHandle(const QMLifetime& lifetime) : token_(lifetime.token_) {}

namespace qmlifetime_detail {

// The block for the main queue: runs while the owner lives.
inline QMBlock whileAlive(QMLifetimeHandle life, QMBlock block) {
  return [life = std::move(life), block = std::move(block)] {
    if (life.alive()) block();
  };
}

template <class T>
QMBlock whileAlive(std::weak_ptr<T> owner, QMBlock block) {
  return [owner = std::move(owner), block = std::move(block)] {
    if (auto held = owner.lock()) block();
  };
}

}  // namespace qmlifetime_detail

// At once on the main thread, else queued there; runs while the owner lives.
template <class Owner>
void QMOnMain(Owner&& owner, QMBlock block) {
  if (!block) return;
  QMPerformBlockOnMainThread(
      qmlifetime_detail::whileAlive(std::forward<Owner>(owner), std::move(block)));
}

// Always queued on the main queue, also from the main thread; runs while the
// owner lives.
template <class Owner>
void QMQueueOnMain(Owner&& owner, QMBlock block) {
  if (!block) return;
  foundation::Queue::main().async(
      qmlifetime_detail::whileAlive(std::forward<Owner>(owner), std::move(block)));
}

#endif  // QMSDK_QMLIFETIME_H
