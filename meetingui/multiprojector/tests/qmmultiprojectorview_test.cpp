// The projection's video view: the band before any video, the bars, the
// full-screen state read from the window, and activity restarting the
// 2-second hide timer on the ManualClock.
#include "qmmultiprojector/qmmultiprojectorview.h"

#include <gtest/gtest.h>

#include <chrono>

#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmnotifications.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

using std::chrono::milliseconds;

// Lays out a projection view, feeds it window notices and keys, and moves a manual clock to see
// when it hides its controls. Layout follows the view's size, while the full-screen state comes
// from a reader and not from the notices. Activity calls the enter handler if there is one and
// restarts the timer, whose firing calls the exit handler.
TEST(ProjectionView, BeforeAnyVideoThePictureTakesTheSixteenNineBandBetweenTwoBars) {
  uikittest::KitRunLoop loop;
  QMMultiProjectorView view;
  view.resize(1280, 800);
  view.updateLayout();
  EXPECT_TRUE(view.isVideo16With9());
  // Kit frames are top-left: a band 40 from the bottom is 40 from the top too.
  EXPECT_EQ(view.rendererView()->frame(), (uikit::Rect{0, 40, 1280, 720}));
  EXPECT_EQ(view.bottomBlackView()->frame(), (uikit::Rect{0, 760, 1280, 40}));
  EXPECT_EQ(view.topBlackView()->frame(), (uikit::Rect{0, 0, 1280, 40}));
  // The member list takes the right edge, 1280 - 240 = 1040, and stays within the band. The hub
  // view ends at the bottom, 800 - 82 = 718, and so overlaps the lower bar.
  EXPECT_EQ(view.memberView()->frame(), (uikit::Rect{1040, 40, 240, 720}));
  EXPECT_EQ(view.hubView()->frame(), (uikit::Rect{0, 718, 1280, 82}));
  view.setRendererHidden(true);
  EXPECT_FALSE(view.isRendererShown());
}

TEST(ProjectionView, FullScreenIsTheWindowsStateSoRepeatedNoticesCannotDesynchroniseIt) {
  uikittest::KitRunLoop loop;
  QMMultiProjectorView view;
  bool full = false;
  view.setFullScreenReader([&] { return full; });
  // Two enter notices arrive while the window is not full screen, so a state kept by setting or
  // counting notices would be wrong here.
  for (int i = 0; i < 2; ++i) qmnotify::post<qmnotify::ViewDidEnterScreenMode>();
  EXPECT_FALSE(view.isFullScreenMode());
  full = true;
  qmnotify::post<qmnotify::ViewDidEnterScreenMode>();
  qmnotify::post<qmnotify::ViewDidEnterScreenMode>();
  EXPECT_TRUE(view.isFullScreenMode());
  // Without a reader: the window's own state.
  QMMultiProjectorView plain;
  EXPECT_FALSE(plain.isFullScreenMode());
}

TEST(ProjectionView, AKeyAnywhereCallsTheEnterHandlerAndRestartsTheHideTimer) {
  uikittest::KitRunLoop loop;
  uikit::Window window(uikit::Size{400, 300});
  auto* view = new QMMultiProjectorView(&window);
  // The key goes to a sibling, which shows that the projection view reacts to keys it does not
  // receive itself.
  auto* elsewhere = new uikit::View(&window);
  window.makeKeyAndOrderFront();
  loop.runUntilIdle();
  int enters = 0, exits = 0;
  view->setMouseEnterHandler([&] { ++enters; });
  view->setMouseExitHandler([&] { ++exits; });
  uikittest::pressKey(elsewhere, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(enters, 1);
  EXPECT_TRUE(view->isHideTimerRunning());
  loop.advance(milliseconds(1500));
  loop.runUntilIdle();
  uikittest::pressKey(elsewhere, Qt::Key_B, Qt::NoModifier, "b");
  EXPECT_EQ(enters, 2);
  loop.advance(milliseconds(1500));
  loop.runUntilIdle();
  // 3000 ms have passed in all, but the second key at 1500 moved the deadline to 3500. The next
  // 600 ms reach 3600, and the timer fires once.
  EXPECT_EQ(view->hideTimerFires(), 0);
  loop.advance(milliseconds(600));
  ASSERT_TRUE(loop.runUntil([&] { return view->hideTimerFires() == 1; }));
  EXPECT_EQ(exits, 1);
}

TEST(ProjectionView, WithoutHandlersActivityOnlyRestartsTheTimer) {
  uikittest::KitRunLoop loop;
  QMMultiProjectorView view;
  view.viewHandle();
  EXPECT_TRUE(view.isHideTimerRunning());
  loop.advance(milliseconds(2100));
  ASSERT_TRUE(loop.runUntil([&] { return view.hideTimerFires() == 1; }));
}

}  // namespace
