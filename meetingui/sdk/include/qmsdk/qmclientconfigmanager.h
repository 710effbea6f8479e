// The client's configuration as the conference service sets it when it reads
// the meeting configuration: for now whether the user is staff.
//
// Thread safety: any thread; the flag is read and written atomically.
#ifndef QMSDK_QMCLIENTCONFIGMANAGER_H
#define QMSDK_QMCLIENTCONFIGMANAGER_H

#include <atomic>

class QMClientConfigManager {
 public:
  // The one object, made on first use.
  static QMClientConfigManager& sharedInstance();

  // NO until setIsStaff says otherwise.
  bool isStaff() const { return isStaff_.load(std::memory_order_acquire); }
  void setIsStaff(bool isStaff) { isStaff_.store(isStaff, std::memory_order_release); }

  QMClientConfigManager(const QMClientConfigManager&) = delete;
  QMClientConfigManager& operator=(const QMClientConfigManager&) = delete;

 private:
  QMClientConfigManager() = default;

  std::atomic<bool> isStaff_{false};
};

#endif  // QMSDK_QMCLIENTCONFIGMANAGER_H
