// The media stack's glog lines, taken from the first call on: to the log
// handler while one is installed, and to the RTC log while it runs.
#ifndef QMRTC_SRC_LOG_INTERNAL_H
#define QMRTC_SRC_LOG_INTERNAL_H

#include "qmrtc_internal.h"

namespace qmrtc {

QMRTC_INTERNAL void followMediaStack();

}  // namespace qmrtc

#endif  // QMRTC_SRC_LOG_INTERNAL_H
