/*
 * Keeps one content controller per popover slot, and each controller owns the popover that shows
 * it. A constant table describes the slots; controller() fills a slot on first request, from a
 * registered factory or else with a plain controller, while existing() looks without creating. The
 * show check and closeHover go by the table's flags and look at controllers already made. Slots
 * and factories have no lock, so the code that fills or clears them demands the main thread, and
 * closeHover queues its work there.
 */
#include "qmviews/qmpopoverviewmanager.h"

#include <map>

#include "foundation/queue.h"
#include "qmsdk/qmsdklogging.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"
#include "uikit/main_thread.h"
#include "uikit/shared.h"

namespace {

using uikit::PopoverBehavior;
using uikit::RectEdge;
constexpr PopoverBehavior kTransient = PopoverBehavior::kTransient;
constexpr PopoverBehavior kAppDefined = PopoverBehavior::kApplicationDefined;

std::map<std::string, QMPopoverViewManager::Factory>& factories() {
  // Allocated once and not deleted, so the registrations survive resetPopoverManager and stay
  // readable during exit.
  static auto* made = new std::map<std::string, QMPopoverViewManager::Factory>();
  return *made;
}

// Holds the shared manager in the kit's registry, so it goes before the
// application does.
struct SharedPopoverManager {
  std::unique_ptr<QMPopoverViewManager> manager;
};

}  // namespace

// Rows must stand in the order of the QMPopoverSlot values, because controller() uses the slot's
// number as the index both here and in slots_. A row out of place would build the wrong class for
// a slot, while isPopoverShow and closeHover, which go by row.slot, would still look up the stated
// one.
const QMPopoverSlotRow kQMPopoverSlots[kQMPopoverSlotCount] = {
    {QMPopoverSlot::kMeetingInfo, "meetingInfoViewController", "QMMeetingInfoViewController",
     RectEdge::kMinY, kTransient, true, true},
    {QMPopoverSlot::kPhoneEnter, "phoneEnterViewController", "QMPhoneEnterViewController",
     RectEdge::kMinY, kTransient, true, true},
    {QMPopoverSlot::kMore, "moreViewController", "QMMoreViewController", RectEdge::kMinY,
     kTransient, true, true},
    {QMPopoverSlot::kMeetingSetting, "meetingSettingViewController",
     "QMMeetingSettingViewController", RectEdge::kMinY, kTransient, true, true},
    {QMPopoverSlot::kCallStaff, "callStaffViewController", "QMCallStaffViewController",
     RectEdge::kMaxY, kTransient, false, false},
    {QMPopoverSlot::kMeetingSettingNewTips, "meetingSettingNewTipsViewController",
     "QMMeetingSettingNewTipsViewController", RectEdge::kMinY, kAppDefined, true, false},
    {QMPopoverSlot::kMeetingNoteSetting, "meetingNoteSettingViewController",
     "QMMeetingNoteSettingViewController", RectEdge::kMinY, kTransient, true, false},
    {QMPopoverSlot::kMeetingNoteNewTips, "meetingNoteNewTipsViewController",
     "QMMeetingNoteNewTipsViewController", RectEdge::kMinY, kAppDefined, true, false},
    {QMPopoverSlot::kMeetingNoteAction, "meetingNoteActionViewController",
     "QMMeetingNoteActionViewController", RectEdge::kMinY, kTransient, true, false},
    {QMPopoverSlot::kMultiProjectorDialog, "multiProjectorDialogViewController",
     "QMMultiProjectorDialogViewController", RectEdge::kMaxX, kTransient, false, false},
    {QMPopoverSlot::kMultiProjectorCallDesc, "multiProjectorCallDescViewController",
     "QMMultiProjectorCallDescViewController", RectEdge::kMinY, kTransient, false, false},
    {QMPopoverSlot::kMultiProjectorRobRoom, "multiProjectorRobRoomViewController",
     "QMMultiProjectorRobRoomViewController", RectEdge::kMinY, kTransient, false, false},
    {QMPopoverSlot::kMultiProjectorMore, "multiProjectorMoreViewController",
     "QMMultiProjectorMoreViewController", RectEdge::kMinY, kTransient, false, false},
    {QMPopoverSlot::kMultiProjectorTips, "multiProjectorTipsViewController",
     "QMMultiProjectorTipsViewController", RectEdge::kMinY, kTransient, false, false},
    {QMPopoverSlot::kMeetingInteraction, "meetingInteractionViewController",
     "QMMeetingInteractionViewController", RectEdge::kMinY, kTransient, false, false},
    {QMPopoverSlot::kMeetingHostControl, "meetingHostControlViewController",
     "QMMeetingHostControlViewController", RectEdge::kMinY, kTransient, true, false},
    {QMPopoverSlot::kMeetingHostChangeTips, "meetingHostChangeTipsViewController",
     "QMMeetingHostChangeTipsViewController", RectEdge::kMinY, kTransient, true, false},
    {QMPopoverSlot::kMeetingMemberControl, "meetingMemberControlViewController",
     "QMMeetingMemberControlViewController", RectEdge::kMaxY, kTransient, false, false},
};

// ---- Content controllers

QMPopoverContentViewController::QMPopoverContentViewController(const std::string& nibName,
                                                               std::shared_ptr<QMBundle> bundle,
                                                               uikit::PopoverBehavior behavior)
    : nibName_(nibName),
      bundle_(std::move(bundle)),
      currentPopover_(std::make_unique<uikit::Popover>()) {
  // The popover refers back to this controller, which owns it, so the two are made and taken down
  // together.
  currentPopover_->setContentViewController(this);
  currentPopover_->setAnimates(true);
  currentPopover_->setBehavior(behavior);
}

// The popover goes first: it hands the view back while this controller
// still owns it.
QMPopoverContentViewController::~QMPopoverContentViewController() { currentPopover_.reset(); }

// ---- The manager

QMPopoverViewManager* QMPopoverViewManager::sharedInstance() {
  auto* shared = uikit::shareInstance<SharedPopoverManager>();
  // Made on demand, also after resetPopoverManager; the new manager then starts with empty slots,
  // and pointers to the old one are dangling.
  if (!shared->manager) shared->manager = std::make_unique<QMPopoverViewManager>();
  return shared->manager.get();
}

void QMPopoverViewManager::resetPopoverManager() {
  UIKIT_REQUIRE_MAIN_THREAD();
  // Asking first keeps a reset from creating the holder just to empty it.
  if (!uikit::hasSharedInstance<SharedPopoverManager>()) return;
  uikit::shareInstance<SharedPopoverManager>()->manager.reset();
}

void QMPopoverViewManager::registerFactory(const std::string& className, Factory factory) {
  UIKIT_REQUIRE_MAIN_THREAD();
  // An empty factory withdraws the registration. Either change affects slots filled later; a
  // controller already held stays as it is.
  if (factory)
    factories()[className] = std::move(factory);
  else
    factories().erase(className);
}

QMPopoverViewManager::QMPopoverViewManager() = default;
QMPopoverViewManager::~QMPopoverViewManager() = default;

QMPopoverContentViewController* QMPopoverViewManager::controller(QMPopoverSlot slot) {
  UIKIT_REQUIRE_MAIN_THREAD();
  const QMPopoverSlotRow& row = kQMPopoverSlots[static_cast<size_t>(slot)];
  std::unique_ptr<Controller>& held = slots_[static_cast<size_t>(slot)];
  if (held) return held.get();
  const auto found = factories().find(row.className);
  // The factory gets the class name and the bundle but not the row's behavior, so a controller
  // made by it has to choose its own; the row's value goes to the plain one below.
  if (found != factories().end()) held = found->second(row.className, QMViewsBundle());
  // Reached both when no factory is registered and when one returned null, so the caller gets a
  // controller either way.
  if (!held) {
    QMLogWarn(qmviews::kModule, "no content controller %s; a plain one stands in",
              row.className);
    held = std::make_unique<Controller>(row.className, QMViewsBundle(), row.behavior);
  }
  return held.get();
}

QMPopoverContentViewController* QMPopoverViewManager::existing(QMPopoverSlot slot) const {
  // Null until controller() has filled the slot.
  return slots_[static_cast<size_t>(slot)].get();
}

bool QMPopoverViewManager::isPopoverShow() const {
  UIKIT_REQUIRE_MAIN_THREAD();
  for (const QMPopoverSlotRow& row : kQMPopoverSlots) {
    if (!row.countedByIsPopoverShow) continue;
    const Controller* held = existing(row.slot);
    // A slot not yet filled has no popover on screen, so the check needn't create one.
    if (held && held->currentPopover()->isShown()) return true;
  }
  return false;
}

void QMPopoverViewManager::closeHover() {
  // The slots are looked up when the block runs, so popovers opened between the call and that
  // moment are closed too. The controllers stay in their slots for reuse.
  QMQueueOnMain(lifetime_, [this] {
    for (const QMPopoverSlotRow& row : kQMPopoverSlots) {
      if (!row.closedByCloseHover) continue;
      if (Controller* held = existing(row.slot)) held->currentPopover()->close();
    }
  });
}

void QMPopoverViewManager::closeMultiProjectorTipsHover() {
  UIKIT_REQUIRE_MAIN_THREAD();
  std::unique_ptr<Controller>& held = slots_[static_cast<size_t>(QMPopoverSlot::kMultiProjectorTips)];
  if (!held) return;
  held->currentPopover()->close();
  // Unlike closeHover, this also drops the controller, so the next request builds a new one. The
  // popover is closed first, while its controller still exists.
  held.reset();
}
