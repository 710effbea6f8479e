/*
 * Registers a maker for the interaction popover under its nib name, so the popover manager can
 * build that controller from a nib name and a bundle, which moves into it.
 */
#include "qmviews/qminteraction.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmviewshost.h"

namespace {

template <class Controller>
void registerMaker(const char* className) {
  QMPopoverViewManager::registerFactory(
      className, [](const std::string& nib, std::shared_ptr<QMBundle> bundle)
                     -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<Controller>(nib, std::move(bundle));
      });
}

}  // namespace

void QMViewsRegisterMeetingPopovers() {
  registerMaker<QMMeetingInteractionViewController>(QMMeetingInteractionViewController::kNibName);
}
