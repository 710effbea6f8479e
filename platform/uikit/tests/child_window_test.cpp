/*
 * Checks how windows are tied together and how a frameless one is drawn. addChildWindow sets both
 * sides of the link, the child's parentWindow and the parent's childWindows, and the tests read
 * both after adding, re-adding, removing and destroying windows. Tests that need native windows or
 * drawn pixels show the window and run the loop until idle before they look.
 */
#include <gtest/gtest.h>

#include <QWindow>
#include <memory>

#include "uikit/view.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using namespace uikit;

namespace {

TEST(ChildWindow, StaysAboveItsParentAndMovesWithIt) {
  uikittest::KitRunLoop loop;
  Window parent(Size{1000, 600});
  parent.move(100, 100);
  parent.makeKeyAndOrderFront();
  Window child(Size{400, 300});
  parent.addChildWindow(&child);
  child.move(400, 250);
  child.makeKeyAndOrderFront();
  loop.runUntilIdle();
  EXPECT_EQ(child.parentWindow(), &parent);
  EXPECT_EQ(parent.childWindows(), std::vector<Window*>{&child});
  ASSERT_NE(child.windowHandle(), nullptr);
  EXPECT_EQ(child.windowHandle()->transientParent(), parent.windowHandle());
  const QPoint before = child.pos();

  // The parent goes from (100, 100) to (160, 130), so the child must shift by the same (60, 30).
  parent.move(160, 130);
  loop.runUntilIdle();
  EXPECT_EQ(child.pos(), before + QPoint(60, 30));

  parent.removeChildWindow(&child);
  EXPECT_EQ(child.parentWindow(), nullptr);
  EXPECT_EQ(child.windowHandle()->transientParent(), nullptr);
  parent.move(100, 100);
  loop.runUntilIdle();
  // The parent went back by (-60, -30), but the removed child stays where the first move left it.
  EXPECT_EQ(child.pos(), before + QPoint(60, 30));
}

TEST(ChildWindow, HasOneParentAndNoCycles) {
  Window first, second, child;
  first.addChildWindow(&child);
  // Adding a child that already has a parent moves it: the first window's list becomes empty.
  second.addChildWindow(&child);
  EXPECT_EQ(child.parentWindow(), &second);
  EXPECT_TRUE(first.childWindows().empty());
  second.addChildWindow(&child);  // again: still one entry
  EXPECT_EQ(second.childWindows().size(), 1u);
  // A window cannot be a child of its own child.
  child.addChildWindow(&second);
  // The refused call leaves the existing link alone: child still belongs to second, which has no
  // parent.
  EXPECT_EQ(second.parentWindow(), nullptr);
  child.addChildWindow(&child);
  EXPECT_TRUE(child.childWindows().empty());
  {
    Window gone;
    second.addChildWindow(&gone);
    EXPECT_EQ(second.childWindows().size(), 2u);
  }
  // A destroyed child leaves its parent's list, so no pointer to the dead window stays there.
  EXPECT_EQ(second.childWindows(), std::vector<Window*>{&child});
  auto parent = std::make_unique<Window>();
  parent->addChildWindow(&first);
  // Destroying a parent only unlinks its children. Here first lives on the stack, so a parent that
  // deleted it would break the test.
  parent.reset();
  EXPECT_EQ(first.parentWindow(), nullptr);
}

TEST(ChildWindow, BorderlessTransparentWindowShowsOnlyItsViews) {
  uikittest::KitRunLoop loop;
  Window w(Size{330, 150});
  w.setBorderless(true);
  w.setBackgroundColor(Color::clear());
  auto* card = new View(&w);
  card->setGeometry(0, 0, 330, 150);
  card->setBackgroundColor(Color::white());
  card->setCornerRadius(10);
  card->setBorder(1, Color::rgb255(0x1F, 0x38, 0x58, 0.3));
  w.makeKeyAndOrderFront();
  loop.runUntilIdle();
  EXPECT_TRUE(w.isBorderless());
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(w.testAttribute(Qt::WA_TranslucentBackground));
  // The title-bar hints do not bring the frame back.
  w.setTitleBarButtonHidden(TitleBarButton::kZoom, true);
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(w.isVisible());
  const std::string shot =
      uikittest::saveScreenshot(&w, uikittest::screenshotName("borderless transparent window"));
  EXPECT_TRUE(uikittest::drewSomething(shot));
  const QImage img(QString::fromStdString(shot));
  // With a radius of 10 the corner's arc is centred on (10, 10), about 13 pixels from this one, so
  // the card doesn't cover it.
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);  // the rounded corner stays clear
  // The middle of the 330 by 150 card, far from its border, shows the plain fill.
  EXPECT_EQ(img.pixel(165, 75), qRgb(255, 255, 255));
  w.setBorderless(false);
  EXPECT_FALSE(w.windowFlags() & Qt::FramelessWindowHint);
}

}  // namespace
