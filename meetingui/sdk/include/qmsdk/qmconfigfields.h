// The storage both configuration objects share: a plain record of fields
// behind one lock. The objects are shared by the entry, the window
// controller and the conference service, whose threads read and set fields
// during a meeting; each accessor takes the lock for one field, so a reader
// gets a whole value, never one half-written.
#ifndef QMSDK_QMCONFIGFIELDS_H
#define QMSDK_QMCONFIGFIELDS_H

#include <mutex>
#include <utility>

template <class Fields>
class QMConfigFields {
 public:
  // A copy of every field at once.
  Fields snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fields_;
  }

 protected:
  QMConfigFields() = default;
  explicit QMConfigFields(Fields fields) : fields_(std::move(fields)) {}
  ~QMConfigFields() = default;
  // Shared by reference, never copied.
  QMConfigFields(const QMConfigFields&) = delete;
  QMConfigFields& operator=(const QMConfigFields&) = delete;

  template <class T>
  T get(T Fields::*field) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fields_.*field;
  }
  template <class T>
  void set(T Fields::*field, T value) {
    std::lock_guard<std::mutex> lock(mutex_);
    fields_.*field = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  Fields fields_;
};

#endif  // QMSDK_QMCONFIGFIELDS_H
