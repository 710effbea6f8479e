// The service behind a window's protocol. The windows and views hold the
// conference service as QMConferenceManagerProtocol; a test that reaches the
// engine's own state (its channels, capture permission, state writer) takes
// the service back here. Null for null or for another implementation.
#ifndef QMCONFERENCETEST_QMCONFERENCESERVICEOF_H
#define QMCONFERENCETEST_QMCONFERENCESERVICEOF_H

#include <memory>

#include "qmconference/qmconferenceservice.h"

inline std::shared_ptr<QMConferenceService> QMConferenceServiceOf(
    const std::shared_ptr<QMConferenceManagerProtocol>& manager) {
  return std::dynamic_pointer_cast<QMConferenceService>(manager);
}

#endif  // QMCONFERENCETEST_QMCONFERENCESERVICEOF_H
