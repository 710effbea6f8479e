/*
 * Checks how constraints become widget geometry, how they are found again on the view they were
 * added to, and how bottom-left frames flip to top-left ones. Geometry is read straight after each
 * change with no event loop turn between, so adding a constraint, changing its constant and
 * resizing a shown superview must all take effect at once.
 */
#include "uikit/constraints.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "uikit/geometry.h"

using namespace uikit;

namespace {

TEST(Constraints, PlaceTheViewInItsSuperviewAndFollowItsSize) {
  QWidget parent;
  parent.resize(400, 300);
  parent.show();  // a hidden widget gets its resizes only when shown
  auto* view = new QWidget(&parent);
  view->setGeometry(5, 5, 50, 50);
  addConstraint(view, LayoutAttribute::kWidth, 120);
  addConstraint(view, LayoutAttribute::kHeight, 40);
  LayoutConstraint* trailing = addConstraint(view, LayoutAttribute::kTrailing, 10);
  addConstraint(view, LayoutAttribute::kBottom, 20);
  // Trailing and bottom constants count inwards from the superview's far edges: x = 400 - 10 - 120
  // = 270, y = 300 - 20 - 40 = 240.
  EXPECT_EQ(view->geometry(), QRect(270, 240, 120, 40));
  parent.resize(500, 400);
  EXPECT_EQ(view->geometry(), QRect(370, 340, 120, 40));
  trailing->setConstant(30);
  // A larger trailing constant moves the view left: 500 - 30 - 120 = 350.
  EXPECT_EQ(view->geometry().x(), 350);

  // Both edges and no size: the view stretches between them.
  auto* bar = new QWidget(&parent);
  addConstraint(bar, LayoutAttribute::kLeft, 10);
  addConstraint(bar, LayoutAttribute::kRight, 10);
  addConstraint(bar, LayoutAttribute::kTop, 0);
  addConstraint(bar, LayoutAttribute::kHeight, 40);
  EXPECT_EQ(bar->geometry(), QRect(10, 0, 480, 40));
  auto* centred = new QWidget(&parent);
  addConstraint(centred, LayoutAttribute::kWidth, 100);
  addConstraint(centred, LayoutAttribute::kHeight, 100);
  addConstraint(centred, LayoutAttribute::kCenterX, 0);
  addConstraint(centred, LayoutAttribute::kCenterY, -10);
  // Centring gives (500 - 100) / 2 = 200 and (400 - 100) / 2 = 150; the constant is then added, so
  // -10 moves the view up to 140.
  EXPECT_EQ(centred->geometry(), QRect(200, 140, 100, 100));
}

TEST(Constraints, LookUpsFindTheViewsOwnByAttribute) {
  QWidget parent;
  auto* view = new QWidget(&parent);
  EXPECT_TRUE(constraintsWithAttribute(view, LayoutAttribute::kWidth).empty());
  EXPECT_EQ(firstConstraintWithAttribute(view, LayoutAttribute::kWidth), nullptr);
  LayoutConstraint* w1 = addConstraint(view, LayoutAttribute::kWidth, 10);
  addConstraint(view, LayoutAttribute::kLeading, 4);
  LayoutConstraint* w2 = addConstraint(view, LayoutAttribute::kWidth, 30);
  EXPECT_EQ(constraintsWithAttribute(view, LayoutAttribute::kWidth),
            (std::vector<LayoutConstraint*>{w1, w2}));
  EXPECT_EQ(firstConstraintWithAttribute(view, LayoutAttribute::kWidth), w1);
  EXPECT_EQ(view->width(), 30);  // the later one wins
  // The superview's constraints are not the view's.
  addConstraint(&parent, LayoutAttribute::kHeight, 80);
  EXPECT_EQ(firstConstraintWithAttribute(view, LayoutAttribute::kHeight), nullptr);
  removeConstraint(w2);
  // The first width and the leading constraint remain.
  EXPECT_EQ(constraintsOf(view).size(), 2u);
  EXPECT_EQ(firstConstraintWithAttribute(nullptr, LayoutAttribute::kWidth), nullptr);
  EXPECT_EQ(addConstraint(nullptr, LayoutAttribute::kWidth, 1), nullptr);
}

TEST(Frames, BottomLeftFramesTurnIntoTopLeftOnes) {
  // The dialog's icon, 24 from the bottom of a 150-high card.
  EXPECT_EQ(rectFromBottomLeft(Rect{24, 105, 24, 24}, 150), (Rect{24, 21, 24, 24}));
  EXPECT_EQ(rectFromBottomLeft(Rect{0, 0, 330, 150}, 150), (Rect{0, 0, 330, 150}));
  const Rect r{61, 52, 262, 50};
  // The flip is its own inverse: y 52 becomes 150 - 52 - 50 = 48, and 150 - 48 - 50 is 52 again.
  EXPECT_EQ(rectFromBottomLeft(rectFromBottomLeft(r, 150), 150), r);
}

}  // namespace
