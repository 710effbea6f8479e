// The activity overlay on the ManualClock: the idle timer, the big-view
// switch, and the key monitor that goes with the view.
#include "qmviews/qmopaqueview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <chrono>
#include <memory>

#include "uikit/key_monitor.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using std::chrono::milliseconds;

namespace {

// Feeds mouse moves and key presses to the overlay and counts how often its enter and exit
// handlers run while the clock is moved by hand. Overlay lays a view over the whole of a 400 by
// 300 window, and its handlers capture the struct, so it must stay where it was built. The tests
// switch the big view on themselves, because without it neither handler runs.
struct Overlay {
  uikittest::KitRunLoop loop;
  uikit::Window window{uikit::Size{400, 300}};
  QMOpaqueView* view = new QMOpaqueView(&window);
  int enters = 0, exits = 0;
  Overlay() {
    view->setGeometry(0, 0, 400, 300);
    view->setMouseEnterHandler([this] { enters++; });
    view->setMouseExitHandler([this] { exits++; });
    window.makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  void moveInside() {
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), QPointF(view->mapToGlobal(QPoint(50, 50))),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the counters can be read straight after.
    QApplication::sendEvent(view, &move);
  }
};

TEST(OpaqueView, ActivityShowsAndOneIdleSecondHides) {
  Overlay o;
  o.view->setIsBigView(true);
  o.moveInside();
  EXPECT_EQ(o.enters, 1);
  o.loop.advance(milliseconds(900));
  // The key comes at 900 ms. The old second would have ended at 1000, but there is still no exit
  // at 1800; it comes at 1900, a full second after the key.
  uikittest::pressKey(&o.window, Qt::Key_Space, Qt::NoModifier, " ");  // restarts the second
  EXPECT_EQ(o.enters, 2);
  o.loop.advance(milliseconds(900));
  EXPECT_EQ(o.exits, 0);
  o.loop.advance(milliseconds(100));
  EXPECT_EQ(o.exits, 1);
  o.loop.advance(milliseconds(5000));
  EXPECT_EQ(o.exits, 1);  // one-shot
  // Started and stopped by hand without time passing, so the 2000 ms that follow must bring no
  // exit.
  o.view->startRightHiddenTimer();
  o.view->stopRightHiddenTimer();
  o.loop.advance(milliseconds(2000));
  EXPECT_EQ(o.exits, 1);
}

TEST(OpaqueView, OutsideTheBigViewNothingRuns) {
  Overlay o;
  o.moveInside();
  uikittest::pressKey(&o.window, Qt::Key_A, Qt::NoModifier, "a");
  // Called directly as well, so that the check does not depend on an event reaching the view.
  o.view->viewHandle();
  o.loop.advance(milliseconds(3000));
  EXPECT_EQ(o.enters, 0);
  EXPECT_EQ(o.exits, 0);
  EXPECT_FALSE(o.view->isIdleTimerRunning());
  EXPECT_TRUE(o.view->isOpaque());
  EXPECT_EQ(o.view->focusPolicy(), Qt::StrongFocus);
  // The hand only outside the big view; the arrow on exit.
  o.view->mouseEntered();
  EXPECT_EQ(uikit::cursorOf(o.view), uikit::Cursor::kPointingHand);
  o.view->mouseExited();
  EXPECT_EQ(uikit::cursorOf(o.view), uikit::Cursor::kArrow);
  // The exit above left the arrow, so a hand set in the big view would show.
  o.view->setIsBigView(true);
  o.view->mouseEntered();
  EXPECT_EQ(uikit::cursorOf(o.view), uikit::Cursor::kArrow);
}

TEST(OpaqueView, ItsKeyMonitorGoesWithIt) {
  Overlay o;
  // The overlay's own view may already have a monitor, so the counts are compared with this number
  // and not with zero.
  const int live = uikit::KeyDownMonitor::liveCount();
  int enters = 0, exits = 0;
  auto* gone = new QMOpaqueView(&o.window);
  EXPECT_EQ(uikit::KeyDownMonitor::liveCount(), live + 1);
  gone->setIsBigView(true);
  gone->setMouseEnterHandler([&] { enters++; });
  gone->setMouseExitHandler([&] { exits++; });
  // Reaches the overlay's own view too, but that one is outside the big view. The local counters
  // belong to the second view alone.
  uikittest::pressKey(&o.window, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(enters, 1);
  delete gone;  // its window closed, its timer running
  EXPECT_EQ(uikit::KeyDownMonitor::liveCount(), live);
  // A monitor left behind would count this key, and a timer left behind would count an exit within
  // the 2000 ms.
  uikittest::pressKey(&o.window, Qt::Key_A, Qt::NoModifier, "a");
  o.loop.advance(milliseconds(2000));
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 0);
}

}  // namespace
