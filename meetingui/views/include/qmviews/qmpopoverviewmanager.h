// The popovers of the meeting and multi-projector windows: each panel is a
// content view controller that owns its popover (currentPopover), and
// QMPopoverViewManager creates each controller once, keeps it while the
// manager lives and can tell whether one of the four main popovers shows or
// close a set of them at once.
//
// The slots are one table (kQMPopoverSlots): the controller's class name
// (also its interface file's), the edge callers anchor it at, its popover's
// behaviour, and whether closeHover closes it and isPopoverShow counts it.
// Each content controller registers its maker under its class name; a slot
// asked for before its class registered gets a plain controller of the
// slot's behaviour (logged), so a getter never answers null.
//
// REQUIRES: the main thread for everything except closeHover, which may be
// called from any thread and always does its work later on the main queue.
#ifndef QMVIEWS_QMPOPOVERVIEWMANAGER_H
#define QMVIEWS_QMPOPOVERVIEWMANAGER_H

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "qmsdk/qmlifetime.h"
#include "uikit/popover.h"
#include "uikit/view_controller.h"

class QMBundle;
struct QMPopoverSlotRow;

// A popover's content: creates its popover (content itself, default look,
// animated, the slot's behaviour) when it is made.
class QMPopoverContentViewController : public uikit::ViewController {
 public:
  QMPopoverContentViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle,
                                 uikit::PopoverBehavior behavior);
  ~QMPopoverContentViewController() override;

  uikit::Popover* currentPopover() const { return currentPopover_.get(); }
  const std::string& nibName() const { return nibName_; }
  const std::shared_ptr<QMBundle>& nibBundle() const { return bundle_; }

 private:
  std::string nibName_;
  std::shared_ptr<QMBundle> bundle_;
  std::unique_ptr<uikit::Popover> currentPopover_;
};

enum class QMPopoverSlot {
  kMeetingInfo,
  kPhoneEnter,
  kMore,
  kMeetingSetting,
  kCallStaff,
  kMeetingSettingNewTips,
  kMeetingNoteSetting,
  kMeetingNoteNewTips,
  kMeetingNoteAction,
  kMultiProjectorDialog,
  kMultiProjectorCallDesc,
  kMultiProjectorRobRoom,
  kMultiProjectorMore,
  kMultiProjectorTips,
  kMeetingInteraction,
  kMeetingHostControl,
  kMeetingHostChangeTips,
  kMeetingMemberControl,
};

struct QMPopoverSlotRow {
  QMPopoverSlot slot;
  const char* getter;
  const char* className;
  uikit::RectEdge edge;  // the preferred edge its callers anchor it at
  uikit::PopoverBehavior behavior;
  bool closedByCloseHover;
  bool countedByIsPopoverShow;
};

inline constexpr size_t kQMPopoverSlotCount = 18;
extern const QMPopoverSlotRow kQMPopoverSlots[kQMPopoverSlotCount];

class QMPopoverViewManager {
 public:
  using Controller = QMPopoverContentViewController;
  // Makes the controller of a slot from its interface file's name and bundle.
  using Factory = std::function<std::unique_ptr<Controller>(const std::string& nibName,
                                                            std::shared_ptr<QMBundle> bundle)>;

  // The shared manager, made on first use.
  static QMPopoverViewManager* sharedInstance();
  // Drops the shared manager with its controllers; the next sharedInstance
  // makes a fresh one.
  static void resetPopoverManager();
  // The maker of a content class, replacing any earlier one; an empty
  // factory removes it.
  static void registerFactory(const std::string& className, Factory factory);

  QMPopoverViewManager();
  ~QMPopoverViewManager();
  QMPopoverViewManager(const QMPopoverViewManager&) = delete;
  QMPopoverViewManager& operator=(const QMPopoverViewManager&) = delete;

  // The slot's controller, made on first use; never null.
  Controller* controller(QMPopoverSlot slot);
  // The slot's controller when it was made, else null (nothing is made).
  Controller* existing(QMPopoverSlot slot) const;

  Controller* meetingInfoViewController() { return controller(QMPopoverSlot::kMeetingInfo); }
  Controller* phoneEnterViewController() { return controller(QMPopoverSlot::kPhoneEnter); }
  Controller* moreViewController() { return controller(QMPopoverSlot::kMore); }
  Controller* meetingSettingViewController() { return controller(QMPopoverSlot::kMeetingSetting); }
  Controller* callStaffViewController() { return controller(QMPopoverSlot::kCallStaff); }
  Controller* meetingSettingNewTipsViewController() {
    return controller(QMPopoverSlot::kMeetingSettingNewTips);
  }
  Controller* meetingNoteSettingViewController() {
    return controller(QMPopoverSlot::kMeetingNoteSetting);
  }
  Controller* meetingNoteNewTipsViewController() {
    return controller(QMPopoverSlot::kMeetingNoteNewTips);
  }
  Controller* meetingNoteActionViewController() {
    return controller(QMPopoverSlot::kMeetingNoteAction);
  }
  Controller* multiProjectorDialogViewController() {
    return controller(QMPopoverSlot::kMultiProjectorDialog);
  }
  Controller* multiProjectorCallDescViewController() {
    return controller(QMPopoverSlot::kMultiProjectorCallDesc);
  }
  Controller* multiProjectorRobRoomViewController() {
    return controller(QMPopoverSlot::kMultiProjectorRobRoom);
  }
  Controller* multiProjectorMoreViewController() {
    return controller(QMPopoverSlot::kMultiProjectorMore);
  }
  Controller* multiProjectorTipsViewController() {
    return controller(QMPopoverSlot::kMultiProjectorTips);
  }
  Controller* meetingInteractionViewController() {
    return controller(QMPopoverSlot::kMeetingInteraction);
  }
  Controller* meetingHostControlViewController() {
    return controller(QMPopoverSlot::kMeetingHostControl);
  }
  Controller* meetingHostChangeTipsViewController() {
    return controller(QMPopoverSlot::kMeetingHostChangeTips);
  }
  Controller* meetingMemberControlViewController() {
    return controller(QMPopoverSlot::kMeetingMemberControl);
  }

  // YES when a counted popover shows; creates nothing.
  bool isPopoverShow() const;
  // Closes the popovers the table marks, in its order, in one task on the
  // main queue; empty slots are skipped.
  void closeHover();
  // Closes the tips popover and empties its slot.
  void closeMultiProjectorTipsHover();

 private:
  std::array<std::unique_ptr<Controller>, kQMPopoverSlotCount> slots_;
  QMLifetime lifetime_;
};

#endif  // QMVIEWS_QMPOPOVERVIEWMANAGER_H
