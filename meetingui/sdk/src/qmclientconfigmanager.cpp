#include "qmsdk/qmclientconfigmanager.h"

QMClientConfigManager& QMClientConfigManager::sharedInstance() {
  // Never destroyed: work on other threads may read it while the process ends.
  static QMClientConfigManager* instance = new QMClientConfigManager();
  return *instance;
}
