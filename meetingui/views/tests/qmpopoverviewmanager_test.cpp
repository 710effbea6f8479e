// The popover manager: the slot table, one controller per slot made by its
// registered maker, the open check that creates nothing, the closing of a
// set of popovers on the main queue, the resets, and a screenshot of a test
// content under a coloured root view.
#include "qmviews/qmpopoverviewmanager.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmroundviews.h"
#include "qmviews/qmviewtexts.h"
#include "uikit/controls.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

using Slot = QMPopoverSlot;

// A content of a coloured root view with one line of text.
class ColouredContent : public QMPopoverContentViewController {
 public:
  // Takes what a registered maker receives, so the maker can pass it straight on. loadView()
  // builds the view in code, so the nib name serves here as the label's text.
  ColouredContent(const std::string& nibName, std::shared_ptr<QMBundle> bundle)
      : QMPopoverContentViewController(nibName, std::move(bundle),
                                       uikit::PopoverBehavior::kTransient) {}

 protected:
  void loadView() override {
    auto* root = new QMPopoverRootView();
    root->setBackgroundColor(QMColorUtils::colorWithHex("#177EE6", 1));
    root->resize(240, 96);
    auto* label = new uikit::Label(nibName(), root);
    label->setTextColor(uikit::Color::white());
    label->setGeometry(16, 16, 208, 64);
    label->setWraps(true);
    setView(root);
  }
};

// A window with an anchor button, a manager, and a maker for each slot. Members are destroyed in
// reverse order, so the manager goes first, while the anchor's window and the run loop still
// exist.
struct Popovers {
  uikittest::KitRunLoop loop;
  uikit::Window window{uikit::Size{480, 320}};
  uikit::PushButton* anchor = new uikit::PushButton("Info", &window);
  QMPopoverViewManager manager;

  Popovers() {
    window.move(200, 150);
    anchor->setGeometry(200, 240, 80, 30);
    // Makers are registered on the class, not on this manager, so they would outlive the test; the
    // destructor puts empty ones in their place.
    for (const QMPopoverSlotRow& row : kQMPopoverSlots)
      QMPopoverViewManager::registerFactory(row.className, [](const std::string& nib,
                                                              std::shared_ptr<QMBundle> bundle) {
        return std::make_unique<ColouredContent>(nib, std::move(bundle));
      });
    window.makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  ~Popovers() {
    for (const QMPopoverSlotRow& row : kQMPopoverSlots)
      QMPopoverViewManager::registerFactory(row.className, {});
  }
  void open(Slot slot) {
    // controller() makes the slot's controller if there is none. The rect is the anchor's whole
    // area in its own coordinates, and the loop is drained so that the popover is up when open()
    // returns.
    manager.controller(slot)->currentPopover()->showRelativeToRect(uikit::Rect{0, 0, 80, 30},
                                                                   anchor, uikit::RectEdge::kMinY);
    loop.runUntilIdle();
  }
  // Goes through controller() as well, so asking about an empty slot would fill it; checks for
  // empty slots use existing() instead.
  bool shown(Slot slot) { return manager.controller(slot)->currentPopover()->isShown(); }
};

TEST(PopoverSlots, TheTableAsTranscribed) {
  EXPECT_EQ(kQMPopoverSlotCount, 18u);
  size_t closed = 0, counted = 0;
  for (size_t i = 0; i < kQMPopoverSlotCount; ++i) {
    const QMPopoverSlotRow& row = kQMPopoverSlots[i];
    // Rows are looked up below by the slot's enum value, so a row out of enum order would answer
    // for another slot.
    EXPECT_EQ(static_cast<size_t>(row.slot), i) << row.getter;
    closed += row.closedByCloseHover;
    counted += row.countedByIsPopoverShow;
    // The class name is QM plus the getter with its first letter raised: meetingInfoViewController
    // gives QMMeetingInfoViewController.
    EXPECT_EQ(std::string(row.className), "QM" + std::string(row.getter).replace(0, 1, 1,
                                                                       std::toupper(row.getter[0])));
  }
  EXPECT_EQ(closed, 10u);
  EXPECT_EQ(counted, 4u);
  const QMPopoverSlotRow& staff = kQMPopoverSlots[static_cast<size_t>(Slot::kCallStaff)];
  EXPECT_EQ(staff.edge, uikit::RectEdge::kMaxY);
  EXPECT_FALSE(staff.closedByCloseHover);
  EXPECT_EQ(kQMPopoverSlots[static_cast<size_t>(Slot::kMultiProjectorDialog)].edge,
            uikit::RectEdge::kMaxX);
  EXPECT_EQ(kQMPopoverSlots[static_cast<size_t>(Slot::kMeetingNoteNewTips)].behavior,
            uikit::PopoverBehavior::kApplicationDefined);
  EXPECT_TRUE(kQMPopoverSlots[static_cast<size_t>(Slot::kMeetingHostChangeTips)].closedByCloseHover);
}

TEST(PopoverManager, OneControllerPerSlotFromItsMakerOrAPlainStandIn) {
  Popovers p;
  EXPECT_FALSE(p.manager.isPopoverShow());
  // existing() looks without creating; the controller comes into being with the first getter call.
  for (const QMPopoverSlotRow& row : kQMPopoverSlots) EXPECT_EQ(p.manager.existing(row.slot), nullptr);

  QMPopoverContentViewController* info = p.manager.meetingInfoViewController();
  EXPECT_EQ(p.manager.meetingInfoViewController(), info);
  EXPECT_NE(dynamic_cast<ColouredContent*>(info), nullptr);
  EXPECT_EQ(info->nibName(), "QMMeetingInfoViewController");
  EXPECT_EQ(info->nibBundle(), QMViewsBundle());
  EXPECT_EQ(info->currentPopover()->contentViewController(), info);
  EXPECT_TRUE(info->currentPopover()->animates());

  // An empty maker takes the registration back. The slot must still get a controller, with the
  // behaviour of its table row.
  QMPopoverViewManager::registerFactory("QMMeetingNoteNewTipsViewController", {});
  QMPopoverContentViewController* tips = p.manager.meetingNoteNewTipsViewController();
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(dynamic_cast<ColouredContent*>(tips), nullptr);
  EXPECT_EQ(tips->currentPopover()->behavior(), uikit::PopoverBehavior::kApplicationDefined);
}

TEST(PopoverManager, TheOpenCheckCountsTheFourMainPopovers) {
  Popovers p;
  // The member control popover is open but not among the four counted, so the check says no.
  p.open(Slot::kMeetingMemberControl);
  EXPECT_FALSE(p.manager.isPopoverShow());
  EXPECT_EQ(p.manager.existing(Slot::kMeetingInfo), nullptr);
  p.open(Slot::kMeetingSetting);
  EXPECT_TRUE(p.manager.isPopoverShow());
  EXPECT_EQ(p.manager.existing(Slot::kMore), nullptr);  // asked nothing of the empty slots
}

TEST(PopoverManager, CloseHoverClosesItsTenLaterOnTheMainQueue) {
  Popovers p;
  p.open(Slot::kMeetingInfo);
  p.open(Slot::kMeetingHostChangeTips);
  p.open(Slot::kMeetingMemberControl);
  p.open(Slot::kMultiProjectorMore);
  // join() returns before the loop runs again, so closeHover() must not wait for the main thread:
  // if it did, both threads would hang here.
  std::thread([&] { p.manager.closeHover(); }).join();
  EXPECT_TRUE(p.loop.runUntil([&] { return !p.shown(Slot::kMeetingInfo); }, 20000));
  EXPECT_FALSE(p.shown(Slot::kMeetingHostChangeTips));
  EXPECT_TRUE(p.shown(Slot::kMeetingMemberControl));
  EXPECT_TRUE(p.shown(Slot::kMultiProjectorMore));
  // Closing the set leaves an empty slot empty.
  EXPECT_EQ(p.manager.existing(Slot::kPhoneEnter), nullptr);

  p.open(Slot::kMeetingInfo);
  p.manager.closeHover();
  EXPECT_TRUE(p.shown(Slot::kMeetingInfo));  // after the caller returns
  p.loop.runUntilIdle();
  EXPECT_FALSE(p.shown(Slot::kMeetingInfo));
}

TEST(PopoverManager, TheTipsSlotAndTheWholeManagerStartAfresh) {
  Popovers p;
  p.open(Slot::kMultiProjectorTips);
  QMPopoverContentViewController* tips = p.manager.existing(Slot::kMultiProjectorTips);
  // Unlike closeHover(), this empties the slot at once, with no turn of the loop between. The
  // pointer taken above is not used after this call.
  p.manager.closeMultiProjectorTipsHover();
  EXPECT_EQ(p.manager.existing(Slot::kMultiProjectorTips), nullptr);
  EXPECT_NE(p.manager.multiProjectorTipsViewController(), nullptr);
  p.manager.closeMultiProjectorTipsHover();
  p.manager.closeMultiProjectorTipsHover();  // empty: nothing
  (void)tips;

  // The shared manager is a separate object from p.manager, and it would live on into later tests
  // without the reset at the end.
  QMPopoverViewManager* shared = QMPopoverViewManager::sharedInstance();
  EXPECT_EQ(QMPopoverViewManager::sharedInstance(), shared);
  shared->moreViewController();
  QMPopoverViewManager::resetPopoverManager();
  QMPopoverViewManager* fresh = QMPopoverViewManager::sharedInstance();
  // The check is on the contents, not on the pointer: a new manager may be given the old one's
  // address.
  EXPECT_EQ(fresh->existing(Slot::kMore), nullptr);
  QMPopoverViewManager::resetPopoverManager();
}

TEST(PopoverScreens, ATestContentUnderAColouredRootView) {
  Popovers p;
  p.open(Slot::kMeetingInfo);
  QWidget* frame = p.manager.meetingInfoViewController()->currentPopover()->frameView();
  ASSERT_NE(frame, nullptr);
  // Captures the popover's whole top-level window; the test compares no pixels and asks just that
  // something was drawn.
  const std::string shot = uikittest::saveScreenshot(frame->window(), uikittest::screenshotName("popover"));
  EXPECT_TRUE(uikittest::drewSomething(shot));
}

}  // namespace
