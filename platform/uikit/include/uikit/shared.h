// One instance per concrete class: shareInstance<T>() returns the instance of
// exactly T (a subclass and its base are separate), creating it with T()
// when there is none; createSharedInstance<T>(args...) creates it with
// arguments, so whoever creates a class first creates the instance every later
// shareInstance returns.
//
// Instances are built on the main thread, since most are windows and view
// controllers: a call from another thread has it built there and waits for it
// (the main thread builds it also while it is itself waiting in a foundation
// wait, so the two do not deadlock). The registry owns the instances until
// destroySharedInstances(), which the application runs at its end.
//
// Thread safety: shareInstance and createSharedInstance may be called from
// any thread; destroySharedInstances belongs to the main thread.
#ifndef UIKIT_SHARED_H
#define UIKIT_SHARED_H

#include <functional>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace uikit {
namespace detail {

using SharedMaker = std::function<void*()>;
using SharedDeleter = void (*)(void*);

// The instance of type, or null.
void* findShared(std::type_index type);
// The instance of type, made with make on the main thread when absent;
// *created says whether this call made it.
void* obtainShared(std::type_index type, const char* name, const SharedMaker& make,
                   SharedDeleter destroy, bool* created);

}  // namespace detail

template <class T>
T* shareInstance() {
  if (void* found = detail::findShared(typeid(T))) return static_cast<T*>(found);
  bool created = false;
  return static_cast<T*>(detail::obtainShared(
      typeid(T), typeid(T).name(), [] { return static_cast<void*>(new T()); },
      [](void* p) { delete static_cast<T*>(p); }, &created));
}

// Creates T with args when there is no instance yet; otherwise returns the
// existing one and the args are not used (logged).
template <class T, class... Args>
T* createSharedInstance(Args&&... args) {
  bool created = false;
  auto make = [&] { return static_cast<void*>(new T(std::forward<Args>(args)...)); };
  return static_cast<T*>(detail::obtainShared(typeid(T), typeid(T).name(), make,
                                              [](void* p) { delete static_cast<T*>(p); },
                                              &created));
}

// True when T has an instance.
template <class T>
bool hasSharedInstance() {
  return detail::findShared(typeid(T)) != nullptr;
}

// Destroys every instance, the latest first. REQUIRES: the main thread.
void destroySharedInstances();

}  // namespace uikit

// Gives a class its static shareInstance().
#define UIKIT_SHARED_INSTANCE(Class) \
  static Class* shareInstance() { return ::uikit::shareInstance<Class>(); }

#endif  // UIKIT_SHARED_H
