#include "uikit/popover.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <memory>

#include "uikit/controls.h"
#include "uikit/view_controller.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using namespace uikit;

namespace {

class Content : public ViewController {
 public:
  Size preferredContentSize() const override { return Size{240, 120}; }

 protected:
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    auto* label = new Label("会议信息", view());
    label->setGeometry(20, 20, 200, 30);
  }
};

// A window in the middle of the screen with one button to anchor at.
struct Stage {
  Window window{Size{400, 300}};
  PushButton* anchor = new PushButton("更多", &window);
  uikittest::KitRunLoop loop;
  Stage() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    window.move(area.center() - QPoint(200, 150));
    anchor->setGeometry(160, 135, 80, 30);
    window.makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  QRect anchorOnScreen() const {
    return QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
  }
};

TEST(Popover, OpensOnTheAskedSideSizedByItsContent) {
  Stage s;
  Content content;
  Popover p;
  p.setContentViewController(&content);
  EXPECT_FALSE(p.isShown());
  EXPECT_EQ(p.frameView(), nullptr);
  const QRect a = s.anchorOnScreen();
  struct Case {
    RectEdge edge;
    QRect frame;
  };
  const int L = Popover::kArrowLength;
  const Case cases[] = {
      {RectEdge::kMinY, QRect(a.center().x() - 120 + 1, a.top() - 120 - L, 240, 120 + L)},
      {RectEdge::kMaxY, QRect(a.center().x() - 120 + 1, a.bottom() + 1, 240, 120 + L)},
      {RectEdge::kMaxX, QRect(a.right() + 1, a.center().y() - 60 + 1, 240 + L, 120)},
      {RectEdge::kMinX, QRect(a.left() - 240 - L, a.center().y() - 60 + 1, 240 + L, 120)},
  };
  for (const Case& c : cases) {
    p.showRelativeToRect(Rect{0, 0, 80, 30}, s.anchor, c.edge);
    s.loop.runUntilIdle();
    EXPECT_TRUE(p.isShown());
    EXPECT_EQ(p.shownEdge(), c.edge);
    // Centred on the anchor to a pixel: QRect's centre rounds down.
    const QRect g = p.frameView()->window()->geometry();
    EXPECT_LE(std::abs(g.x() - c.frame.x()), 1) << static_cast<int>(c.edge);
    EXPECT_LE(std::abs(g.y() - c.frame.y()), 1) << static_cast<int>(c.edge);
    EXPECT_EQ(g.size(), c.frame.size()) << static_cast<int>(c.edge);
    EXPECT_EQ(content.view()->parentWidget(), p.frameView());
    EXPECT_EQ(Popover::frameViewOf(content.view()->findChild<Label*>()), p.frameView());
    EXPECT_EQ(Popover::frameViewOf(s.anchor), nullptr);
    EXPECT_EQ(content.view()->size(), QSize(240, 120));
  }
}

TEST(Popover, OpensOnTheOtherSideWhenThePreferredOneLeavesTheScreen) {
  Stage s;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  s.window.move(area.topLeft());
  s.anchor->move(160, 0);
  s.loop.runUntilIdle();
  Content content;
  Popover p;
  p.setContentViewController(&content);
  p.showRelativeToRect(Rect{0, 0, 80, 30}, s.anchor, RectEdge::kMinY);
  s.loop.runUntilIdle();
  EXPECT_EQ(p.shownEdge(), RectEdge::kMaxY);
  EXPECT_GE(p.frameView()->window()->geometry().top(), area.top());
}

TEST(Popover, TransientClosesOnAClickElsewhereApplicationDefinedStays) {
  Stage s;
  auto* elsewhere = new PushButton("别处", &s.window);
  elsewhere->setGeometry(10, 10, 60, 30);
  elsewhere->show();
  Content content;
  for (PopoverBehavior behavior : {PopoverBehavior::kTransient, PopoverBehavior::kApplicationDefined}) {
    Popover p;
    p.setContentViewController(&content);
    p.setBehavior(behavior);
    int closes = 0;
    p.setDidCloseHandler([&] { closes++; });
    p.showRelativeToRect(Rect{0, 0, 80, 30}, s.anchor, RectEdge::kMinY);
    s.loop.runUntilIdle();
    uikittest::click(content.view());  // inside: stays
    EXPECT_TRUE(p.isShown());
    uikittest::click(elsewhere);
    const bool transient = behavior == PopoverBehavior::kTransient;
    EXPECT_EQ(p.isShown(), !transient);
    EXPECT_EQ(closes, transient ? 1 : 0);
    p.close();
    p.close();
    EXPECT_FALSE(p.isShown());
    EXPECT_EQ(closes, 1);
  }
  // The content view outlives the popovers, back without a parent.
  EXPECT_EQ(content.view()->parentWidget(), nullptr);
}

TEST(Popover, ViewsBehindTheContentColourTheArrowToo) {
  Stage s;
  Content content;
  Popover p;
  p.setContentViewController(&content);
  p.showRelativeToRect(Rect{0, 0, 80, 30}, s.anchor, RectEdge::kMinY);
  s.loop.runUntilIdle();
  QWidget* frame = p.frameView();
  auto* backing = new QWidget(frame);
  backing->setGeometry(frame->rect());
  backing->setAutoFillBackground(true);
  QPalette pal = backing->palette();
  pal.setColor(QPalette::Window, QColor(0x01, 0x79, 0xF2));
  backing->setPalette(pal);
  backing->lower();
  backing->show();
  content.view()->setBackgroundColor(Color::rgb255(0x01, 0x79, 0xF2));
  const std::string shot =
      uikittest::saveScreenshot(frame->window(), uikittest::screenshotName("popover arrow"));
  ASSERT_TRUE(uikittest::drewSomething(shot));
  const QImage img(QString::fromStdString(shot));
  const int tipX = frame->mapFromGlobal(s.anchorOnScreen().center()).x();
  // Just under the body, at the arrow: the backing's colour; beside it, nothing.
  EXPECT_EQ(img.pixel(tipX, 123) & 0xFFFFFF, 0x0179F2u);
  EXPECT_EQ(qAlpha(img.pixel(2, 127)), 0);
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);  // the rounded corner
}

}  // namespace
