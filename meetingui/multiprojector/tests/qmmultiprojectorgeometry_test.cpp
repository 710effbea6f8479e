// The bar's sizing and placement, the share timer's text, the tips' and the
// dialog's frames: each table read through its one function.
#include "qmmultiprojector/qmmultiprojectorgeometry.h"

#include <gtest/gtest.h>

namespace {

using uikit::Rect;

// Feeds fixed sizes to the geometry functions and compares the rectangles, sizes and texts they
// return, with no window or clock involved. The bar's frames have y growing upwards, so on a 900
// high screen a 54 high bar at the top has y 846; the step-aside cases count y downwards instead.
// A panel combination or tip type without a table row gives an empty optional, not a default.
TEST(BarGeometry, EachOpenPanelGivesItsRowAndTwoPanelsKeepTheFrame) {
  ASSERT_EQ(kQMBarSizingCount, 5u);
  // The tool strip is 54 high and lies above the panel, so its y equals the panel's height and the
  // bar is the sum: 283 + 54 = 337 with the last two flags set.
  struct Case {
    QMBarVisibility visible;
    int bar, panel, strip;
  } cases[] = {
      {{}, 54, 0, 0},
      {{true, false, false, false}, 237, 183, 183},
      {{false, true, false, false}, 482, 428, 428},
      {{false, false, true, true}, 337, 283, 283},
      {{false, false, true, false}, 237, 183, 183},
  };
  for (const Case& c : cases) {
    auto frames = QMBarFramesFor(c.visible);
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->bar, (Rect{0, 0, 360, c.bar}));
    EXPECT_EQ(frames->toolStrip, (Rect{0, c.strip, 360, 54}));
    EXPECT_EQ(frames->panel.has_value(), c.panel > 0);
    if (frames->panel) {
      EXPECT_EQ(*frames->panel, (Rect{0, 0, 360, c.panel}));
    }
  }
  // No table row matches either combination, so there is no frame to apply.
  EXPECT_FALSE(QMBarFramesFor({true, true, false, false}));
  EXPECT_FALSE(QMBarFramesFor({false, true, true, true}));
}

TEST(BarGeometry, PlacementKeepsTheTopOnAHeightChangeAndReturnsToTheScreenTopOtherwise) {
  const Rect screen{0, 0, 1440, 900};
  // With the first argument true x is centred, (1440 - 360) / 2 = 540; with false the current x is
  // kept.
  const Rect top = QMBarWindowFrame(true, screen, Rect{}, {360, 54}, false);
  EXPECT_EQ(top, (Rect{540, 846, 360, 54}));
  // Opening the member panel: top edge stays at 900.
  const Rect open = QMBarWindowFrame(false, screen, top, {360, 482}, false);
  // y is the old top less the new height: 846 + 54 - 482 = 418.
  EXPECT_EQ(open, (Rect{540, 418, 360, 482}));
  const Rect closed = QMBarWindowFrame(false, screen, open, {360, 54}, false);
  EXPECT_EQ(closed, top);
  // Moved by the user, then an equal height: back to the screen top, same x.
  const Rect moved{100, 300, 360, 54};
  EXPECT_EQ(QMBarWindowFrame(false, screen, moved, {360, 54}, false), (Rect{100, 846, 360, 54}));
  // An offset screen counts from its own origin.
  EXPECT_EQ(QMBarWindowFrame(true, Rect{1440, 100, 1000, 800}, Rect{}, {360, 54}, false),
            (Rect{1760, 846, 360, 54}));
}

// Top-left coordinates: the share confirmation (400 by 460) centred on the
// screen, the sharing bar (360 wide) at the top with its call panel open.
TEST(BarGeometry, APageWindowStepsAsideFromTheBarAndItsPanel) {
  // A page that moves stops 12 from the bar: x 460 - 400 - 12 = 48 on its left, 20 + 360 + 12 =
  // 392 on its right, y 337 + 12 = 349 under it. The first page is only 8 below the bar and still
  // stays. In the last case x 0 cuts the covered width from 360 to 180.
  struct Case {
    const char* name;
    Rect screen;
    Rect bar;
    Rect page;
    Rect expected;
  };
  const Case cases[] = {
      {"clear of the bar already: stays", {0, 0, 1280, 800}, {460, 0, 360, 337}, {440, 345, 400, 455},
       {440, 345, 400, 455}},
      {"beside it on the left", {0, 0, 1280, 800}, {460, 0, 360, 337}, {440, 170, 400, 460},
       {48, 170, 400, 460}},
      {"a bar near the left: on its right", {0, 0, 1280, 800}, {20, 0, 360, 337}, {40, 170, 400, 460},
       {392, 170, 400, 460}},
      {"narrow but tall: under it", {0, 0, 800, 1000}, {220, 0, 360, 337}, {200, 270, 400, 460},
       {200, 349, 400, 460}},
      {"no room at all: on screen, covering the least", {0, 0, 800, 600}, {220, 0, 360, 337},
       {200, 70, 400, 460}, {0, 70, 400, 460}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QMClearOfTheBar(c.page, c.bar, c.screen), c.expected);
  }
}

TEST(BarGeometry, OnlySystemsUpToTenTwelveDropTheBarAndThisPlatformDoesNot) {
  EXPECT_TRUE(QMTopRuleDrops(std::make_pair(10, 12)));
  EXPECT_TRUE(QMTopRuleDrops(std::make_pair(10, 9)));
  EXPECT_FALSE(QMTopRuleDrops(std::make_pair(10, 13)));
  EXPECT_FALSE(QMTopRuleDrops(std::make_pair(11, 0)));
  // Without a version the rule doesn't apply, as on the newer systems.
  EXPECT_FALSE(QMTopRuleDrops(std::nullopt));
  const Rect screen{0, 0, 1440, 900};
  EXPECT_EQ(QMBarWindowFrame(true, screen, Rect{}, {360, 54}, true).y, 846 - 24);
}

TEST(BarGeometry, TimerTextTruncatesEachPart) {
  EXPECT_EQ(QMStringWithTimeInterval(3661.9), "01:01:01");
  EXPECT_EQ(QMStringWithTimeInterval(59.99), "00:00:59");
  // Hours aren't wrapped at 24 nor held to two digits.
  EXPECT_EQ(QMStringWithTimeInterval(360000), "100:00:00");
  EXPECT_EQ(QMStringWithTimeInterval(0), "00:00:00");
}

TEST(TipAndDialogGeometry, WidthsFollowTypeAndLanguageAndUnknownTypesKeepTheFrame) {
  ASSERT_EQ(kQMTipSizeCount, 5u);
  EXPECT_EQ(*QMTipSizeFor(2, true), (uikit::Size{275, 36}));
  EXPECT_EQ(*QMTipSizeFor(2, false), (uikit::Size{306, 36}));
  EXPECT_EQ(*QMTipSizeFor(0, true), (uikit::Size{185, 36}));
  EXPECT_EQ(*QMTipSizeFor(4, false), (uikit::Size{336, 36}));
  EXPECT_FALSE(QMTipSizeFor(5, true));
  EXPECT_FALSE(QMTipSizeFor(-1, false));
  // The text is 15 narrower than its tip in both calls: 275 - 15 = 260, 306 - 15 = 291.
  EXPECT_EQ(QMTipTextFrame({275, 36}, true), (Rect{13, 9, 260, 24}));
  EXPECT_EQ(QMTipTextFrame({306, 36}, false), (Rect{13, 9, 291, 22}));

  const QMDialogFrames en = QMDialogFramesFor(true, {360, 183});
  EXPECT_EQ(en.firstButton.width, 144);
  EXPECT_EQ(en.desc.height, 60);
  // Ends 10 short of both far edges: 328 + 22 = 350 of 360, 151 + 22 = 173 of 183.
  EXPECT_EQ(en.closeButton, (Rect{328, 151, 22, 22}));
  const QMDialogFrames zh = QMDialogFramesFor(false, {360, 183});
  EXPECT_EQ(zh.secondButton, (Rect{120, 28, 104, 32}));
  EXPECT_EQ(zh.desc.height, 40);
}

}  // namespace
