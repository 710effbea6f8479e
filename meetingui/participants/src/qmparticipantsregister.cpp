#include "qmparticipants/qmparticipants.h"

#include "qmparticipants/qmcallroom.h"
#include "qmparticipants/qmmeetinginfo.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmwindowmanager.h"

void QMParticipantsRegister() {
  QMWindowManager::registerCallRoomFactory(
      [](const std::string& nibName, const QMWindowManager::CallRoomManager& manager)
          -> std::unique_ptr<QMWindowManager::CallRoomWindowController> {
        return std::make_unique<QMCallRoomWindowController>(nibName, manager);
      });
  QMPopoverViewManager::registerFactory(
      QMMeetingInfoViewController::kClassName,
      [](const std::string& nibName, std::shared_ptr<QMBundle> bundle)
          -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<QMMeetingInfoViewController>(nibName, std::move(bundle));
      });
  QMPopoverViewManager::registerFactory(
      QMPhoneEnterViewController::kClassName,
      [](const std::string& nibName, std::shared_ptr<QMBundle> bundle)
          -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<QMPhoneEnterViewController>(nibName, std::move(bundle));
      });
}
