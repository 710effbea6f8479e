// The calling animation on the ManualClock: its frames, its queue, and
// starting and stopping with the view's visibility.
#include "qmparticipants/qmcallingimageview.h"

#include <gtest/gtest.h>

#include <chrono>

#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

using std::chrono::milliseconds;

struct Calling {
  uikittest::KitRunLoop loop;
  uikit::Window window{uikit::Size{200, 200}};
  QMCallingImageView* view = new QMCallingImageView(&window);
  Calling() {
    view->setGeometry(10, 10, 24, 24);
    window.makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  // One tick of the clock, and its frame on the main queue.
  bool tick() {
    const uint64_t before = view->framesShown();
    loop.advance(QMCallingImageView::kFrameInterval);
    return loop.runUntil([&] { return view->framesShown() == before + 1; });
  }
};

TEST(CallingImageView, ThirtyTicksShowTheFramesInOrderAndTheThirtyFirstFrameZero) {
  Calling c;
  EXPECT_TRUE(c.view->isHidden());
  EXPECT_FALSE(c.view->isAnimating());
  c.loop.advance(milliseconds(300));
  EXPECT_EQ(c.view->framesShown(), 0u);

  c.view->setHidden(false);
  ASSERT_TRUE(c.view->isAnimating());
  EXPECT_EQ(c.view->animationQueueLabel(), "callImageThread");
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(c.tick()) << "frame " << i;
    EXPECT_EQ(c.view->imageName(), "calling_ani_" + std::to_string(i));
  }
  ASSERT_TRUE(c.tick());
  EXPECT_EQ(c.view->imageName(), "calling_ani_0");
  EXPECT_FALSE(c.view->image().isNull());
}

TEST(CallingImageView, HidingStopsWithinOneTickAndShowingRestartsAtZero) {
  Calling c;
  c.view->show();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(c.tick());
  EXPECT_EQ(c.view->imageName(), "calling_ani_4");

  // Shown again while running: still the one animation.
  c.view->show();
  c.view->setHidden(false);
  EXPECT_EQ(c.view->animationsStarted(), 1u);

  c.view->hide();
  EXPECT_FALSE(c.view->isAnimating());
  const uint64_t shown = c.view->framesShown();
  for (int i = 0; i < 5; ++i) c.loop.advance(QMCallingImageView::kFrameInterval);
  c.loop.runUntilIdle();
  EXPECT_EQ(c.view->framesShown(), shown);
  EXPECT_EQ(c.view->imageName(), "calling_ani_4");

  // Hidden and shown at once: the old one stops, the new one counts from 0.
  c.view->show();
  c.view->hide();
  c.view->show();
  EXPECT_EQ(c.view->animationsStarted(), 3u);
  EXPECT_EQ(c.view->animationQueueLabel(), "callImageThread");
  ASSERT_TRUE(c.tick());
  EXPECT_EQ(c.view->imageName(), "calling_ani_0");
  ASSERT_TRUE(c.tick());
  EXPECT_EQ(c.view->imageName(), "calling_ani_1");
  c.loop.runUntilIdle();
  EXPECT_EQ(c.view->framesShown(), shown + 2);
}

TEST(CallingImageView, AViewDestroyedWhileRunningIsNotTouchedAgain) {
  Calling c;
  c.view->show();
  ASSERT_TRUE(c.tick());
  // A tick whose frame is still on its way to the main queue.
  c.loop.advance(QMCallingImageView::kFrameInterval);
  delete c.view;
  c.view = nullptr;
  for (int i = 0; i < 3; ++i) c.loop.advance(QMCallingImageView::kFrameInterval);
  c.loop.runUntilIdle();
  SUCCEED();
}

}  // namespace
