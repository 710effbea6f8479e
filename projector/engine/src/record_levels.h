// The level and topic numbers the engine's records use.
#ifndef ENGINE_SRC_RECORD_LEVELS_H
#define ENGINE_SRC_RECORD_LEVELS_H

#include "runtime/rtc_log_service.h"

namespace qmp {
namespace levels {
constexpr int kInfo = QMRTCMediaSdk::kQMRTCLogInfo;
constexpr int kWarn = QMRTCMediaSdk::kQMRTCLogWarn;
constexpr int kError = QMRTCMediaSdk::kQMRTCLogError;
constexpr int kAction = QMRTCMediaSdk::kQMRTCTopicAction;
constexpr int kEvent = QMRTCMediaSdk::kQMRTCTopicEvent;
constexpr int kTopicError = QMRTCMediaSdk::kQMRTCTopicError;
}  // namespace levels
}  // namespace qmp

#endif  // ENGINE_SRC_RECORD_LEVELS_H
