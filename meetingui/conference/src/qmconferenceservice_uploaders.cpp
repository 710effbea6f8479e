/*
 * Starts and stops the media and hardware status timers, making each service at the first start
 * and reusing it later. The media service gets a weak reference, so it does not keep the
 * conference that owns it alive.
 */
#include <memory>

#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmhardwarestatusservice.h"
#include "qmconference/qmmediastatusservice.h"
#include "qmsdk/qmsdklogging.h"

void QMConferenceService::startStatusUploaders() {
  if (!mediaStatus_) {
    mediaStatus_ = std::make_shared<QMMediaStatusService>(
        std::weak_ptr<QMConferenceManagerProtocol>(shared_from_this()));
  }
  if (!hardWareStatus_) hardWareStatus_ = std::make_shared<QMHardwareStatusService>();
  QMLogInfo("QMConferenceService", "status uploaders start");
  mediaStatus_->startTimer();
  hardWareStatus_->startTimer();
}

void QMConferenceService::stopStatusUploaders() {
  if (mediaStatus_) mediaStatus_->stopTimer();
  if (hardWareStatus_) hardWareStatus_->stopTimer();
}
