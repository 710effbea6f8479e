/*
 * Passes log records on to the service set last, through an atomic pointer, and drops them while
 * none is set.
 */
#include "runtime/rtc_log_service.h"

namespace QMRTCMediaSdk {

QMRTCLogServiceSingleton* QMRTCLogServiceSingleton::instance() {
  static auto* holder = new QMRTCLogServiceSingleton();
  return holder;
}

void QMRTCLogServiceSingleton::SetService(QMRTCLogService* service) {
  service_.store(service, std::memory_order_release);
}

void QMRTCLogServiceSingleton::Log(int32_t level, int32_t topic, const nlohmann::json& record) {
  // Loaded once, so a SetService(nullptr) between the test and the call cannot make it null.
  if (QMRTCLogService* service = service_.load(std::memory_order_acquire))
    service->Log(level, topic, record);
}

}  // namespace QMRTCMediaSdk
