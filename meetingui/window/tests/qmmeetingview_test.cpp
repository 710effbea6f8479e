// The meeting view base: its background colour (redrawn only on a change,
// white without one), the tracking area's immediate entry or exit, and the
// two questions both kinds answer through it.
#include "qmwindow/qmmeetingview.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

#include "qmsdk/qmviewutils.h"
#include "qmwindow/qmmeetingbigview.h"
#include "qmwindow/qmmeetingsmallview.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

class Plain : public QMMeetingView {
 public:
  using QMMeetingView::QMMeetingView;
  void checkNetStatus() override { ++checks; }
  uikit::Rect layoutVideoRenderView(uikit::Size) override { return {1, 2, 3, 4}; }
  void mouseEntered() override { ++entered; }
  void mouseExited() override { ++exited; }
  int checks = 0;
  int entered = 0;
  int exited = 0;
};

TEST(MeetingView, RedrawsOnlyWhenTheColourChanges) {
  uikittest::KitRunLoop loop;
  Plain view;
  EXPECT_FALSE(view.isBigView());
  const int before = view.redrawCount();
  const auto red = QMColorUtils::colorWithHex("#FF0000", 1.0);
  view.setBackgroundColor(red);
  view.setBackgroundColor(red);
  EXPECT_EQ(view.redrawCount(), before + 1);
  view.setBackgroundColor(std::nullopt);
  EXPECT_EQ(view.redrawCount(), before + 2);
}

TEST(MeetingView, PaintsWhiteWithoutAColour) {
  uikittest::KitRunLoop loop;
  uikit::Window window;
  window.setContentSize(uikit::Size{40, 30});
  auto* view = new Plain(&window);
  view->setGeometry(0, 0, 40, 30);
  window.makeKeyAndOrderFront();
  loop.runUntilIdle();
  QImage white = view->grab().toImage();
  EXPECT_EQ(white.pixelColor(20, 15), QColor(Qt::white));
  view->setBackgroundColor(QMColorUtils::colorWithHex("#000000", 1.0));
  loop.runUntilIdle();
  EXPECT_EQ(view->grab().toImage().pixelColor(20, 15), QColor(Qt::black));
}

// Counts its layouts.
class Laid : public Plain {
 public:
  using Plain::Plain;
  void layoutSubviews() override { ++layouts; }
  int layouts = 0;
};

TEST(MeetingView, AChildsRepaintDrawsTheViewWithoutLayingItOutAgain) {
  uikittest::KitRunLoop loop;
  uikit::Window window;
  window.setContentSize(uikit::Size{80, 60});
  auto* view = new Laid(&window);
  view->setGeometry(0, 0, 80, 60);
  auto* child = new QWidget(view);  // not opaque: its repaint draws the view under it
  child->setGeometry(10, 10, 20, 20);
  window.makeKeyAndOrderFront();
  loop.runUntilIdle();
  EXPECT_GE(view->layouts, 1);  // the first draw after the show lays out
  const int layouts = view->layouts;
  const int paints = view->paintCount();
  for (int i = 0; i < 3; i++) child->repaint();
  EXPECT_GE(view->paintCount(), paints + 3);
  EXPECT_EQ(view->layouts, layouts);
  // Its own redraw lays out, once however often it is asked before the draw.
  view->setNeedsDisplay();
  view->setNeedsDisplay();
  ASSERT_TRUE(loop.runUntil([&] { return view->layouts > layouts; }));
  loop.runUntilIdle();
  EXPECT_EQ(view->layouts, layouts + 1);
  // A resize lays out at once.
  view->resize(70, 50);
  EXPECT_EQ(view->layouts, layouts + 2);
}

TEST(MeetingView, TheTrackingAreaTellsAtOnceWhereThePointerIs) {
  uikittest::KitRunLoop loop;
  uikit::Window window;
  window.setContentSize(uikit::Size{100, 100});
  auto* view = new Plain(&window);
  view->setGeometry(10, 10, 50, 50);
  window.makeKeyAndOrderFront();
  loop.runUntilIdle();
  QCursor::setPos(view->mapToGlobal(QPoint(25, 25)));
  const int entered = view->entered;
  view->createTrackingArea();
  EXPECT_EQ(view->entered, entered + 1);
  QCursor::setPos(view->mapToGlobal(QPoint(80, 80)));
  const int exited = view->exited;
  view->createTrackingArea();
  EXPECT_EQ(view->exited, exited + 1);
}

TEST(MeetingView, BothKindsAnswerThroughTheBase) {
  uikittest::KitRunLoop loop;
  QMMeetingBigView big;
  QMMeetingSmallView small;
  big.resize(1000, 700);
  small.resize(160, 120);
  std::vector<QMMeetingView*> views = {&big, &small};
  for (QMMeetingView* v : views) {
    v->checkNetStatus();  // no feed: nothing to tell, nothing breaks
    EXPECT_EQ(v->layoutVideoRenderView({1920, 1080}).y, v == &big ? 69 : 15);
  }
  EXPECT_TRUE(big.isBigView());
  EXPECT_FALSE(small.isBigView());
}

}  // namespace
