/*
 * Shows popovers from a button in a window and checks where they land, what closes them and which
 * pixels they draw. The popover tests build a Stage, hand a Content controller to a Popover, call
 * showRelativeToRect and let the run loop work before they read the frame view's window, since
 * geometry and drawing settle through events. Stage, content and popover are declared in that
 * order, so the popover is destroyed first and the content it borrowed outlives it. The tests
 * without a compositor read pixels from the screen itself and are skipped on platforms other than
 * xcb.
 */
#include "uikit/popover.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <memory>

#include "uikit/controls.h"
#include "uikit/desktop.h"
#include "uikit/text_field.h"
#include "uikit/view_controller.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

using namespace uikit;

namespace {

class Content : public ViewController {
 public:
  // The expected frames and the sampled pixel positions in the tests are worked out from this
  // size, so changing it means changing them too.
  Size preferredContentSize() const override { return Size{240, 120}; }

 protected:
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    // The view owns the label as its parent. The first test finds it again with findChild, to have
    // a widget below the content view to ask frameViewOf about.
    auto* label = new Label("会议信息", view());
    label->setGeometry(20, 20, 200, 30);
  }
};

// A window in the middle of the screen with one button to anchor at.
struct Stage {
  // Comes before the button, which takes the window's address as its parent while the members are
  // initialised. The window then deletes the button as its child.
  Window window{Size{400, 300}};
  PushButton* anchor = new PushButton("更多", &window);
  uikittest::KitRunLoop loop;
  Stage() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Half of 400 by 300 back from the centre puts the window in the middle. The button at 160,
    // 135 sized 80 by 30 has its own centre at 200, 150, the window's centre. The tests that ask
    // for a certain edge need this room around the button, as a popover short of room opens on
    // another side.
    window.move(area.center() - QPoint(200, 150));
    anchor->setGeometry(160, 135, 80, 30);
    window.makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  // Worked out anew at each call, so it stays right after a test has moved the window or the
  // button.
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
  // For kMinY with the button's left at x, QRect's centre is x + 39, and 39 - 120 + 1 gives x -
  // 80: 240 pixels centred on an 80 pixel button. The + 1 after bottom() and right() is there
  // because QRect's are the last pixel inside, so the popover starts on the first pixel outside.
  // The arrow's length is added on the axis that points at the button.
  const Case cases[] = {
      {RectEdge::kMinY, QRect(a.center().x() - 120 + 1, a.top() - 120 - L, 240, 120 + L)},
      {RectEdge::kMaxY, QRect(a.center().x() - 120 + 1, a.bottom() + 1, 240, 120 + L)},
      {RectEdge::kMaxX, QRect(a.right() + 1, a.center().y() - 60 + 1, 240 + L, 120)},
      {RectEdge::kMinX, QRect(a.left() - 240 - L, a.center().y() - 60 + 1, 240 + L, 120)},
  };
  // The same popover is shown again for each edge with no close between, so this also covers
  // moving one that is already open.
  for (const Case& c : cases) {
    p.showRelativeToRect(Rect{0, 0, 80, 30}, s.anchor, c.edge);
    s.loop.runUntilIdle();
    EXPECT_TRUE(p.isShown());
    EXPECT_EQ(p.shownEdge(), c.edge);
    // Centred on the anchor to a pixel: QRect's centre rounds down.
    const QRect g = p.frameView()->window()->geometry();
    EXPECT_LE(std::abs(g.x() - c.frame.x()), 1) << static_cast<int>(c.edge);
    EXPECT_LE(std::abs(g.y() - c.frame.y()), 1) << static_cast<int>(c.edge);
    // No rounding enters the size, so unlike the position it has to match exactly.
    EXPECT_EQ(g.size(), c.frame.size()) << static_cast<int>(c.edge);
    EXPECT_EQ(content.view()->parentWidget(), p.frameView());
    // frameViewOf finds the popover's frame from a widget nested in the content, and gives null
    // for the anchor, which belongs to the window and not to the popover.
    EXPECT_EQ(Popover::frameViewOf(content.view()->findChild<Label*>()), p.frameView());
    EXPECT_EQ(Popover::frameViewOf(s.anchor), nullptr);
    EXPECT_EQ(content.view()->size(), QSize(240, 120));
  }
}

TEST(Popover, OpensOnTheOtherSideWhenThePreferredOneLeavesTheScreen) {
  Stage s;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // With the window at the top of the available area and the button at its upper edge, nothing
  // like the 120 pixels plus arrow needed above the button is left, so kMinY cannot be honoured.
  s.window.move(area.topLeft());
  s.anchor->move(160, 0);
  s.loop.runUntilIdle();
  Content content;
  Popover p;
  p.setContentViewController(&content);
  p.showRelativeToRect(Rect{0, 0, 80, 30}, s.anchor, RectEdge::kMinY);
  s.loop.runUntilIdle();
  // shownEdge() reports the side really used, not the one asked for.
  EXPECT_EQ(p.shownEdge(), RectEdge::kMaxY);
  EXPECT_GE(p.frameView()->window()->geometry().top(), area.top());
}

// An anchor in a window's corner (a more button): the popover slides along
// its side to stay inside the window, its arrow still at the anchor.
TEST(Popover, StaysInsideItsAnchorsWindowAlongItsSide) {
  Stage s;
  Content content;
  Popover p;
  p.setContentViewController(&content);
  struct Case {
    const char* name;
    int anchorX, anchorY;
    RectEdge edge;
  };
  // Centred on its anchor, each of these would stick out of the 400 by 300 window. At x 360 the 20
  // pixel anchor has its middle at 370, so the 240 wide body would reach 490, 90 too far right. At
  // x 20 it would begin at -90. At y 270 the middle is 275, and the 120 high body would reach 335,
  // 35 too low.
  const Case cases[] = {
      {"bottom right, above", 360, 270, RectEdge::kMinY},
      {"top left, below", 20, 0, RectEdge::kMaxY},
      {"bottom right, to the left", 320, 270, RectEdge::kMinX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.anchor->setGeometry(c.anchorX, c.anchorY, 20, 10);
    p.showRelativeToRect(Rect{0, 0, 20, 10}, s.anchor, c.edge);
    s.loop.runUntilIdle();
    ASSERT_EQ(p.shownEdge(), c.edge);
    const QRect g = p.frameView()->window()->geometry();
    const QRect w = s.window.geometry();
    // Sliding is checked on the axis along the side alone. Across it the popover is not held to
    // the window, and above or below an anchor it may reach past the window's edge.
    if (c.edge == RectEdge::kMinY || c.edge == RectEdge::kMaxY) {
      EXPECT_GE(g.left(), w.left());
      EXPECT_LE(g.right(), w.right());
    } else {
      EXPECT_GE(g.top(), w.top());
      EXPECT_LE(g.bottom(), w.bottom());
    }
    // The arrow, drawn in the frame's shape, still points at the anchor.
    const QRect a = s.anchorOnScreen();
    // A point three pixels in from the outer end of the arrow, level with the anchor's middle. The
    // arrow sits on the side facing the anchor: at the bottom for a popover above, at the top for
    // one below, on the right for one to the left.
    const QPoint nearTip = c.edge == RectEdge::kMinY   ? QPoint(a.center().x(), g.bottom() - 3)
                           : c.edge == RectEdge::kMaxY ? QPoint(a.center().x(), g.top() + 3)
                                                       : QPoint(g.right() - 3, a.center().y());
    // The mask is in the frame's own coordinates, so the screen point is made relative to the
    // popover's top left corner. An arrow that slid along with the body would leave this point
    // outside the mask.
    EXPECT_TRUE(p.frameView()->mask().contains(nearTip - g.topLeft())) << "the arrow left the anchor";
  }
}

TEST(Popover, TransientClosesOnAClickElsewhereApplicationDefinedStays) {
  Stage s;
  auto* elsewhere = new PushButton("别处", &s.window);
  elsewhere->setGeometry(10, 10, 60, 30);
  elsewhere->show();
  Content content;
  // Both popovers borrow the same content in turn. The first is destroyed at the end of its pass
  // and must have let go of the view for the second to show it.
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
    // The transient popover was closed by the click already, so both calls find nothing to do. The
    // other one is closed by the first call. Either way the handler has run once in total.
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
  // The backing fills the whole frame, arrow included, and is lowered below the content. What
  // shows under the body is therefore the backing cut to the frame's shape.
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
  // The anchor's middle in the frame's coordinates is the column the arrow points along. The body
  // is 120 high, so row 123 lies in the arrow just below it, while column 2 at row 127 is far to
  // the arrow's side.
  const int tipX = frame->mapFromGlobal(s.anchorOnScreen().center()).x();
  // Just under the body, at the arrow: the backing's colour; beside it, nothing.
  EXPECT_EQ(img.pixel(tipX, 123) & 0xFFFFFF, 0x0179F2u);
  // The alpha is tested here, since a transparent pixel's colour bits say nothing. The check at
  // the arrow masks the alpha off and compares the colour.
  EXPECT_EQ(qAlpha(img.pixel(2, 127)), 0);
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);  // the rounded corner
}

TEST(Popover, EscapeClosesTheTransientOneShownLastAndGoesNoFurther) {
  Stage s;
  // Makes the window itself a taker of the key, so a press that went past the popovers would show
  // as a closed window.
  s.window.setClosesOnEscape(true);
  auto* field = new TextField(&s.window);
  field->setGeometry(10, 10, 120, 28);
  field->show();
  // Declared ahead of the popovers, so the contents are destroyed after them.
  Content first, second, pinned;
  Popover a, b, stays;
  a.setContentViewController(&first);
  b.setContentViewController(&second);
  stays.setContentViewController(&pinned);
  a.setBehavior(PopoverBehavior::kTransient);
  b.setBehavior(PopoverBehavior::kTransient);
  stays.setBehavior(PopoverBehavior::kApplicationDefined);
  // Shown first and not transient, so Escape has to pass it over. Of the transient two, b is shown
  // after a: the first press closes b, the second a, and the third reaches the window.
  stays.showRelativeToRect(Rect{0, 0, 80, 30}, s.anchor, RectEdge::kMaxX);
  a.showRelativeToRect(Rect{0, 0, 80, 30}, s.anchor, RectEdge::kMinY);
  b.showRelativeToRect(Rect{0, 0, 80, 30}, s.anchor, RectEdge::kMaxY);
  s.loop.runUntilIdle();
  // The keyboard stays with the window; the key reaches the popovers there.
  uikittest::pressKey(field, Qt::Key_Escape);
  EXPECT_FALSE(b.isShown());
  EXPECT_TRUE(a.isShown());
  EXPECT_TRUE(s.window.isVisible()) << "the key closed a popover, not the window";
  uikittest::pressKey(field, Qt::Key_Escape);
  EXPECT_FALSE(a.isShown());
  EXPECT_TRUE(stays.isShown());
  EXPECT_TRUE(s.window.isVisible());
  // With no transient popover left the window has the key.
  uikittest::pressKey(field, Qt::Key_Escape);
  EXPECT_FALSE(s.window.isVisible());
  stays.close();
}

// On a bare X server nothing blends a window's transparent pixels: the
// popover's corners and the sides of its arrow must show what is behind
// them, not black.
TEST(Popover, WithoutACompositorItsCornersShowWhatIsBehind) {
  if (uikittest::platformName() != "xcb") GTEST_SKIP() << "needs an X server (run_under_xvfb.sh)";
  if (uikit::hasCompositor()) GTEST_SKIP() << "a compositor blends the corners here";
  Stage s;
  s.window.setBackgroundColor(Color::rgb255(0x20, 0x60, 0xa0));
  Content content;
  // White body over a coloured window: the two can be told apart from each other and from black,
  // the colour the corners must not have.
  content.view()->setBackgroundColor(Color::white());
  Popover p;
  p.setContentViewController(&content);
  p.showRelativeToRect(Rect{0, 0, 80, 30}, s.anchor, RectEdge::kMinY);
  // Shown and drawn: the X server has the body's white.
  QWidget* win = p.frameView()->window();
  // Reads one pixel from the screen rather than from the widget, because what matters is the
  // result after the X server has put the windows together. The alpha bits are dropped so the
  // value compares with a plain colour.
  auto screenAt = [&](QPoint local) {
    const QPoint g = win->mapToGlobal(local);
    return QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), 1, 1).toImage().pixel(0, 0) &
           0xFFFFFF;
  };
  // The point is the middle of the 240 by 120 body. Waiting for its white keeps the corner checks
  // from running before the popover is drawn, when the window's colour would be there anyway.
  ASSERT_TRUE(s.loop.runUntil([&] { return screenAt(QPoint(120, 60)) == 0xFFFFFFu; }));
  // Ten pixels of margin on each side, so the picture shows the surroundings too. It is saved for
  // looking at; no check reads it.
  const QImage shot = QGuiApplication::primaryScreen()
                          ->grabWindow(0, win->x() - 10, win->y() - 10, win->width() + 20, win->height() + 20)
                          .toImage();
  shot.save(QString::fromStdString(uikittest::screenshotDir() + "/popover-on-bare-x.png"));
  EXPECT_EQ(screenAt(QPoint(0, 0)), 0x2060a0u) << "the rounded corner";
  EXPECT_EQ(screenAt(QPoint(2, 127)), 0x2060a0u) << "beside the arrow";
  p.close();
}

// A transparent window's views are its shape there: the pixels its views
// leave transparent show what is behind.
TEST(Window, WithoutACompositorATransparentWindowShowsWhatIsBehindItsViews) {
  if (uikittest::platformName() != "xcb") GTEST_SKIP() << "needs an X server (run_under_xvfb.sh)";
  if (uikit::hasCompositor()) GTEST_SKIP() << "a compositor blends the corners here";
  Stage s;
  s.window.setBackgroundColor(Color::rgb255(0x20, 0x60, 0xa0));
  Window dialog(Size{200, 120});
  dialog.setBorderless(true);
  dialog.setBackgroundColor(Color::clear());
  auto* card = new View(&dialog);
  card->setGeometry(0, 0, 200, 120);
  card->setBackgroundColor(Color::white());
  // With a radius of 16 the corner's arc is centred 16 pixels in, so the points 1, 1 and 198, 118
  // lie well outside it and belong to what is behind.
  card->setCornerRadius(16);
  // Clear of the stage's button.
  dialog.move(s.window.geometry().topLeft() + QPoint(20, 170));
  dialog.makeKeyAndOrderFront();
  auto screenAt = [&](QPoint local) {
    const QPoint g = dialog.mapToGlobal(local);
    return QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), 1, 1).toImage().pixel(0, 0) &
           0xFFFFFF;
  };
  ASSERT_TRUE(s.loop.runUntil([&] { return screenAt(QPoint(100, 60)) == 0xFFFFFFu; }));
  EXPECT_EQ(screenAt(QPoint(1, 1)), 0x2060a0u) << "the rounded corner";
  EXPECT_EQ(screenAt(QPoint(198, 118)), 0x2060a0u) << "the rounded corner";
  // A mask of the owner's stays as it is.
  dialog.setMask(QRegion(0, 0, 100, 120));
  // One pixel wider is enough to cause a resize. A shape taken again from the views would replace
  // the left half set above, and the comparison would fail.
  dialog.resize(201, 120);
  s.loop.runUntilIdle();
  EXPECT_EQ(dialog.mask(), QRegion(0, 0, 100, 120));
}

// A view shown later in a transparent window, with no change of the
// window's size, is part of its shape at once: it is seen, not what is
// behind.
TEST(Window, WithoutACompositorAViewShownLaterInATransparentWindowIsSeen) {
  if (uikittest::platformName() != "xcb") GTEST_SKIP() << "needs an X server (run_under_xvfb.sh)";
  if (uikit::hasCompositor()) GTEST_SKIP() << "a compositor blends the window itself";
  Stage s;
  s.window.setBackgroundColor(Color::rgb255(0x20, 0x60, 0xa0));
  Window bar(Size{200, 160});
  bar.setBorderless(true);
  bar.setBackgroundColor(Color::clear());
  auto* strip = new View(&bar);
  strip->setGeometry(0, 0, 200, 40);
  strip->setBackgroundColor(Color::white());
  auto* panel = new View(&bar);
  panel->setGeometry(0, 50, 200, 110);
  panel->setBackgroundColor(Color::rgb255(0xff, 0, 0));
  // A child hidden explicitly stays hidden when its window is shown, so the first shape is taken
  // without the panel.
  panel->hide();
  // The bar's point 100, 100 falls at 120, 120 in the stage's window, left of and above the button
  // at 160, 135, so the plain background is behind it.
  bar.move(s.window.geometry().topLeft() + QPoint(20, 20));
  bar.makeKeyAndOrderFront();
  auto screenAt = [&](QPoint local) {
    const QPoint g = bar.mapToGlobal(local);
    return QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), 1, 1).toImage().pixel(0, 0) &
           0xFFFFFF;
  };
  ASSERT_TRUE(s.loop.runUntil([&] { return screenAt(QPoint(100, 20)) == 0xFFFFFFu; }));
  // Checked after the strip has appeared, so the background here means a hole in the drawn window
  // and not a window that is yet to come.
  ASSERT_EQ(screenAt(QPoint(100, 100)), 0x2060a0u) << "the hidden panel is not part of the shape";
  panel->show();
  EXPECT_TRUE(s.loop.runUntil([&] { return screenAt(QPoint(100, 100)) == 0xFF0000u; }))
      << std::hex << screenAt(QPoint(100, 100));
  // The way back is tested as well: hiding the panel has to take its area out of the shape again.
  panel->hide();
  EXPECT_TRUE(s.loop.runUntil([&] { return screenAt(QPoint(100, 100)) == 0x2060a0u; }))
      << std::hex << screenAt(QPoint(100, 100));
}

}  // namespace
