#include "qmparticipants/qmparticipantspopovers.h"

#include "qmparticipants/qmcallstaffviewcontroller.h"
#include "qmparticipants/qmhostcontrolviewcontroller.h"
#include "qmparticipants/qmmembercontrolviewcontroller.h"
#include "qmviews/qmpopoverviewmanager.h"

namespace {
template <class Controller>
void registerContent(const char* className) {
  QMPopoverViewManager::registerFactory(
      className, [](const std::string& nibName, std::shared_ptr<QMBundle> bundle)
                     -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<Controller>(nibName, std::move(bundle));
      });
}
}  // namespace

void QMRegisterParticipantsPopovers() {
  static const bool registered = [] {
    registerContent<QMMeetingMemberControlViewController>(
        QMMeetingMemberControlViewController::kClassName);
    registerContent<QMMeetingHostChangeTipsViewController>(
        QMMeetingHostChangeTipsViewController::kClassName);
    registerContent<QMMeetingHostControlViewController>(QMMeetingHostControlViewController::kClassName);
    registerContent<QMCallStaffViewController>(QMCallStaffViewController::kClassName);
    return true;
  }();
  (void)registered;
}
