/*
 * Checks that a key monitor sees a press before the widget does, can drop it, and goes away with
 * its owner. Qt offers an ignored key press to each enclosing widget in turn, so one press reaches
 * several objects; the views here count and ignore presses to bring that about. Handlers run
 * inside pressKey(), so results are read right after it.
 */
#include "uikit/key_monitor.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <memory>
#include <string>
#include <vector>

#include "uikit/view.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using namespace uikit;

namespace {

// Counts the presses that get through to it and ignores them, so that Qt goes on to offer the same
// press to its parent.
class KeyCounting : public View {
 public:
  using View::View;
  int presses = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    presses++;
    event->ignore();  // passed on to the enclosing views
  }
};

TEST(KeyMonitor, SeesEachPressOnceBeforeTheWidgetAndCanDropIt) {
  uikittest::KitRunLoop loop;
  Window w(Size{200, 100});
  auto* outer = new KeyCounting(&w);
  auto* inner = new KeyCounting(outer);
  w.makeKeyAndOrderFront();
  loop.runUntilIdle();
  int seen = 0;
  bool passOn = true;
  std::string keys;
  std::vector<QWidget*> receivers;
  KeyDownMonitor monitor([&](const QKeyEvent& e) {
    seen++;
    keys += e.text().toStdString();
    // Asked for inside the handler, the one time there is a receiver to name.
    receivers.push_back(KeyDownMonitor::receiver());
    return passOn;
  });
  uikittest::pressKey(inner, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(seen, 1);  // offered to inner, outer and the window, seen once
  EXPECT_EQ(inner->presses, 1);
  EXPECT_EQ(outer->presses, 1);
  uikittest::pressKey(inner, Qt::Key_B, Qt::NoModifier, "b");
  EXPECT_EQ(seen, 2);
  passOn = false;
  uikittest::pressKey(inner, Qt::Key_Return);
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(inner->presses, 2);  // dropped before the widget
  // The dropped Return carried no text, so it was seen without adding to the keys.
  EXPECT_EQ(keys, "ab");
  // Each press names the widget it was sent to, not the ones it was
  // offered to after; outside a handler there is none.
  EXPECT_EQ(receivers, (std::vector<QWidget*>{inner, inner, inner}));
  uikittest::pressKey(outer, Qt::Key_C, Qt::NoModifier, "c");
  EXPECT_EQ(receivers.back(), outer);
  EXPECT_EQ(KeyDownMonitor::receiver(), nullptr);
}

TEST(KeyMonitor, GoesWithItsOwnerAlsoFromInsideItsHandler) {
  uikittest::KitRunLoop loop;
  Window w(Size{200, 100});
  auto* target = new KeyCounting(&w);
  w.makeKeyAndOrderFront();
  loop.runUntilIdle();
  // Counts are compared with this starting number, so monitors that exist already do not disturb
  // the test.
  const int live = KeyDownMonitor::liveCount();
  int older = 0, newer = 0;
  std::vector<std::string> order;
  auto first = std::make_unique<KeyDownMonitor>([&](const QKeyEvent&) {
    older++;
    order.push_back("older");
    return true;
  });
  // Declared empty before it is filled, so that the handler can refer to it and reset it.
  std::unique_ptr<KeyDownMonitor> second;
  second = std::make_unique<KeyDownMonitor>([&](const QKeyEvent&) {
    newer++;
    order.push_back("newer");
    second.reset();  // removes itself while it runs
    return true;
  });
  EXPECT_EQ(KeyDownMonitor::liveCount(), live + 2);
  uikittest::pressKey(target, Qt::Key_X, Qt::NoModifier, "x");
  // The newest monitor is asked first. Its removal in the middle of the press must not keep the
  // older one from being asked.
  EXPECT_EQ(order, (std::vector<std::string>{"newer", "older"}));
  uikittest::pressKey(target, Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(newer, 1);
  EXPECT_EQ(older, 2);
  first.reset();
  uikittest::pressKey(target, Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(older, 2);
  EXPECT_EQ(KeyDownMonitor::liveCount(), live);
  // Both handlers returned true whenever they ran, so the widget received all three presses.
  EXPECT_EQ(target->presses, 3);
}

}  // namespace
