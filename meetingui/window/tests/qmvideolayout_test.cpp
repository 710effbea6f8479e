// The video views' geometry as plain functions, with the design's numbers:
// the render view's frame, the video area, the overlay places, the duration
// text and the tile's name.
#include "qmwindow/qmvideolayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using uikit::Rect;

// One video size with the frame and area expected for it. In each row the last area number is the
// sum of the two before it in reading order, height and offset: 562 + 69 = 631.
struct RenderCase {
  const char* what;
  double vw, vh;
  Rect frame;
  bool is16x9;
  QMVideoArea area;  // in a view shown, not hidden
};

TEST(VideoLayout, RenderFramesAndAreasInAThousandBySevenHundredView) {
  // A video at 16:9 or wider takes the full width: 1000 * 9 / 16 = 562.5 is cut to 562 and centred
  // at (700 - 562) / 2 = 69. A narrower one takes the full height: 700 * 4 / 3 is cut to 933, and
  // 33.5 to 33. With both sides 0 the size is taken as 16:9, while one side of 0, or a negative
  // one, gives an empty frame on the centre line.
  const RenderCase cases[] = {
      {"16:9", 1920, 1080, {0, 69, 1000, 562}, true, {1000, 562, 69, 631}},
      {"4:3", 1280, 960, {33, 0, 933, 700}, false, {933, 700, 0, 700}},
      {"2.4:1", 1920, 800, {0, 142, 1000, 416}, false, {1000, 416, 142, 558}},
      {"not known yet", 0, 0, {0, 69, 1000, 562}, true, {1000, 562, 69, 631}},
      {"height 0", 1920, 0, {0, 350, 1000, 0}, false, {1000, 0, 350, 350}},
      {"width 0", 0, 1080, {500, 0, 0, 700}, false, {0, 700, 0, 700}},
      {"negative height reads 0", 1920, -5, {0, 350, 1000, 0}, false, {1000, 0, 350, 350}},
      {"negative width reads 0", -1920, 1080, {500, 0, 0, 700}, false, {0, 700, 0, 700}},
      {"huge and wide", 2147483647, 1, {0, 350, 1000, 0}, false, {1000, 0, 350, 350}},
      {"huge and tall", 1, 2147483647, {500, 0, 0, 700}, false, {0, 700, 0, 700}},
  };
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QMRenderFrame f = QMLayoutVideoRenderView(c.vw, c.vh, 1000, 700);
    EXPECT_EQ(f.frame, c.frame);
    EXPECT_EQ(f.isVideo16With9, c.is16x9);
    // The flag found by the frame calculation is passed on, so the two functions are tested
    // together as a pair that must agree.
    const QMVideoArea a = QMVideoAreaFor(c.vw, c.vh, 1000, 700, true, f.isVideo16With9);
    EXPECT_EQ(a.w, c.area.w);
    EXPECT_EQ(a.h, c.area.h);
    EXPECT_EQ(a.m, c.area.m);
    EXPECT_EQ(a.t, c.area.t);
  }
}

TEST(VideoLayout, TheSixteenByNineTestIsInSinglePrecision) {
  // Not 16:9 as a double, but the same single-precision number.
  EXPECT_TRUE(QMLayoutVideoRenderView(1600000001, 900000000, 1000, 700).isVideo16With9);
  EXPECT_TRUE(QMLayoutVideoRenderView(1280, 720, 1000, 700).isVideo16With9);
  // One pixel off is another ratio.
  const QMRenderFrame off = QMLayoutVideoRenderView(1921, 1080, 1000, 700);
  // 1000 * 1080 / 1921 is about 562.2 and is cut to 562, so the frame equals the 16:9 one. Only
  // the flag tells the two sizes apart.
  EXPECT_FALSE(off.isVideo16With9);
  EXPECT_EQ(off.frame, (Rect{0, 69, 1000, 562}));
}

TEST(VideoLayout, TheFixedThresholdLetsANarrowVideoOverflowAWideView) {
  // The threshold is 16:9, not the view's own shape: a 4:3 video takes the
  // full height even when that makes it wider than the view.
  const QMRenderFrame f = QMLayoutVideoRenderView(1280, 960, 300, 700);
  // 700 * 4 / 3 gives a width of 933, and (300 - 933) / 2 = -316.5 becomes -316. The cut goes
  // toward zero; rounding down would give -317.
  EXPECT_EQ(f.frame, (Rect{-316, 0, 933, 700}));
}

TEST(VideoLayout, AHiddenRendererOrAViewOfNoSizeStillGivesAnArea) {
  // With the renderer hidden, the 4:3 video's own shape is ignored and the 16:9 area is used:
  // height 562 and not 700, so overlays keep a place to hang from.
  const QMVideoArea hidden = QMVideoAreaFor(1280, 960, 1000, 700, false, false);
  EXPECT_EQ(hidden.h, 562);
  EXPECT_EQ(hidden.t, 631);
  const QMVideoArea none = QMVideoAreaFor(1280, 960, 0, 0, true, false);
  EXPECT_EQ(none.w, 0);
  EXPECT_EQ(none.h, 0);
  const QMRenderFrame empty = QMLayoutVideoRenderView(1280, 960, 0, 0);
  EXPECT_EQ(empty.frame, (Rect{0, 0, 0, 0}));
}

TEST(VideoLayout, LockButtonAndSwitchPlaces) {
  struct Row {
    bool net, sw;
    int lockX;
  };
  // Distances are taken from the right edge. The button alone needs 92, the network sign adds 48
  // and the layout switch adds 184, so both together give 92 + 48 + 184 = 324.
  const Row rows[] = {{false, false, 1000 - 92}, {false, true, 1000 - 276},
                      {true, false, 1000 - 140}, {true, true, 1000 - 324}};
  for (const Row& r : rows) {
    EXPECT_EQ(QMLockButtonX(1000, r.net, r.sw), r.lockX) << r.net << r.sw;
  }
  // The switch starts 172 from the right edge and moves left by the same 48 when the network sign
  // is there.
  EXPECT_EQ(QMLayoutSwitchX(1000, false), 828);
  EXPECT_EQ(QMLayoutSwitchX(1000, true), 780);
}

TEST(VideoLayout, OverlaysHangFromTheVideoArea) {
  const QMVideoArea area{1000, 562, 69, 631};
  QMBigViewState s;
  s.W = 1000;
  s.H = 700;
  // The state's other fields keep their defaults. The lock's x of 676 is 1000 - 324, so the
  // defaults leave room for both the network sign and the switch.
  QMBigViewFrames f = QMBigViewLayout(area, s);
  EXPECT_EQ(f.name, (Rect{14, 593, 400, 24}));
  EXPECT_EQ(f.timer, (Rect{470, 597, 100, 20}));
  EXPECT_EQ(f.network, (Rect{965, 596, 24, 24}));
  // Centred in the whole view and not in the video area: (1000 - 180) / 2 = 410 and (700 - 180) /
  // 2 = 260.
  EXPECT_EQ(f.avatarImage, (Rect{410, 260, 180, 180}));
  EXPECT_EQ(f.unusualLabel, (Rect{375, 205, 250, 40}));
  EXPECT_EQ(f.layoutSwitch, (Rect{780, 591, 160, 28}));
  EXPECT_EQ(f.lock, (Rect{676, 591, 80, 28}));
  // y grows upward here: the bottom strip starts at 0 and the top one at 631, and together they
  // fill what the 562 high picture leaves of 700.
  EXPECT_EQ(f.bottomBlack, (Rect{0, 0, 1000, 69}));
  EXPECT_EQ(f.topBlack, (Rect{0, 631, 1000, 69}));
  EXPECT_EQ(f.fullScreenButton, (Rect{942, 0, 52, 52}));
  EXPECT_EQ(f.hub, (Rect{0, 0, 1000, 82}));
  EXPECT_EQ(f.right, (Rect{776, 33, 224, 594}));
  s.english = true;
  // The English label is 50 wider and stays centred, so its x moves left by 25 to 350.
  EXPECT_EQ(QMBigViewLayout(area, s).unusualLabel, (Rect{350, 205, 300, 40}));
}

TEST(VideoLayout, TheToastStripsShareOnePlaceUntilTheOrdinaryOneShows) {
  const QMVideoArea area{1000, 562, 69, 631};
  QMBigViewState s;
  s.W = 1000;
  s.H = 700;
  QMBigViewFrames quiet = QMBigViewLayout(area, s);
  // A strip of 40 whose upper edge touches the top of the picture: 631 - 40 = 591.
  const Rect top{0, 591, 1000, 40};
  EXPECT_EQ(quiet.toast, top);
  EXPECT_EQ(quiet.permanentToast, top);
  // The alone prompt, which stays, lies below the name, the timer and the
  // pin control.
  EXPECT_EQ(quiet.onePersonToast, (Rect{0, 551, 1000, 40}));
  // The prompt's upper edge is 551 + 40 = 591. The lock and the switch start at exactly 591, so
  // touching is allowed but overlapping is not.
  for (const Rect& r : {quiet.name, quiet.timer, quiet.lock, quiet.layoutSwitch, quiet.network})
    EXPECT_LE(quiet.onePersonToast.y + quiet.onePersonToast.height, r.y) << r.x;
  EXPECT_EQ(quiet.netToast, top);
  // While the ordinary toast is shown, the network toast moves down by one strip height, from 591
  // to 551, so that they do not cover each other.
  s.toastShown = true;
  EXPECT_EQ(QMBigViewLayout(area, s).netToast, (Rect{0, 551, 1000, 40}));
}

TEST(VideoLayout, TheBottomBarByScreenModeAndHub) {
  const QMVideoArea area{1000, 562, 69, 631};
  struct Row {
    bool full, hub;
    Rect bar, interaction;
  };
  // In a window the bar sits at 0 and the hub flag changes nothing. In full screen it rests on the
  // picture's lower edge at 69, or at 82, the hub's height, when the hub is shown. The interaction
  // area follows 2 above the bar in each row.
  const Row rows[] = {{false, false, {0, 0, 1000, 60}, {6, 2, 353, 700}},
                      {false, true, {0, 0, 1000, 60}, {6, 2, 353, 700}},
                      {true, false, {0, 69, 1000, 60}, {6, 71, 353, 700}},
                      {true, true, {0, 82, 1000, 60}, {6, 84, 353, 700}}};
  for (const Row& r : rows) {
    QMBigViewState s;
    s.W = 1000;
    s.H = 700;
    s.fullScreen = r.full;
    s.hubShown = r.hub;
    const QMBigViewFrames f = QMBigViewLayout(area, s);
    EXPECT_EQ(f.bottomBar, r.bar) << r.full << r.hub;
    EXPECT_EQ(f.interaction, r.interaction) << r.full << r.hub;
  }
}

TEST(VideoLayout, AViewSmallerThanItsOverlaysGivesNegativeOffsets) {
  const QMVideoArea area = QMVideoAreaFor(0, 0, 100, 50, true, true);
  QMBigViewState s;
  s.W = 100;
  s.H = 50;
  const QMBigViewFrames f = QMBigViewLayout(area, s);
  // (100 - 180) / 2 = -40: positions are not clamped to the view, so callers must accept overlays
  // that start outside it.
  EXPECT_EQ(f.avatarImage.x, -40);
  EXPECT_EQ(f.lock.x, 100 - 324);
  EXPECT_LT(f.right.y, 0);
}

TEST(VideoLayout, DurationTexts) {
  EXPECT_EQ(QMStringWithTimeinterval(0), "00:00:00");
  // 3725.9 seconds are 1 hour, 2 minutes and 5 seconds; the fraction is dropped and not rounded
  // up.
  EXPECT_EQ(QMStringWithTimeinterval(3725.9), "01:02:05");
  // Hours do not wrap into days, and the field grows beyond two digits when it has to.
  EXPECT_EQ(QMStringWithTimeinterval(360000), "100:00:00");
  EXPECT_EQ(QMStringWithTimeinterval(59.99), "00:00:59");
  EXPECT_EQ(QMStringWithTimeinterval(-4), "00:00:00");
  EXPECT_EQ(QMStringWithTimeinterval(std::nan("")), "00:00:00");
  // No text is fixed for so large a value; the conversion only has to return, and to give the same
  // answer twice.
  EXPECT_EQ(QMStringWithTimeinterval(1e300), QMStringWithTimeinterval(1e300));
}

TEST(VideoLayout, TruncationHoldsAtTheEndsOfTheRange) {
  EXPECT_EQ(QMTruncate(-2.9), -2);
  // Converting a double outside int's range, or NaN, is undefined in C++, so such values have to
  // be caught before the cast. Infinities go to the nearest end of the range and NaN to 0.
  EXPECT_EQ(QMTruncate(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max());
  EXPECT_EQ(QMTruncate(-std::numeric_limits<double>::infinity()), std::numeric_limits<int>::min());
  EXPECT_EQ(QMTruncate(std::nan("")), 0);
}

TEST(VideoLayout, TileNamesAreCutAtGraphemesOnlyWhenLonger) {
  struct Row {
    std::string in, out;
  };
  // The limit is 12 characters as a reader sees them. The family emoji counts as one, so it keeps
  // 11 letters after it, and twelve accented letters built from 24 code points stay whole. The
  // accented literals are split because e is a hex digit and would otherwise be read as part of
  // the \x81 before it.
  const Row rows[] = {
      {"", ""},
      {"Conference Room A", "Conference R..."},
      {"Exactly12chr", "Exactly12chr"},
      {"Eleven char", "Eleven char"},
      {"Thirteen char", "Thirteen cha..."},
      // Emoji of two UTF-16 units each, and one of several code points.
      {"😀😀😀😀😀😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀😀😀😀😀..."},
      {"👩‍👩‍👧‍👦abcdefghijkl", "👩‍👩‍👧‍👦abcdefghijk..."},
      {"e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81"
       "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81",
       "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81"
       "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81"},
      {"会议室会议室会议室会议室会", "会议室会议室会议室会议室..."},
  };
  for (const Row& r : rows) EXPECT_EQ(QMTileName(r.in), r.out) << r.in;
  const std::string longName(500, 'x');
  // The dots come on top of the 12 kept characters, so a cut name is 15 long and can be longer
  // than a name of 13 was.
  EXPECT_EQ(QMTileName(longName), std::string(12, 'x') + "...");
}

}  // namespace
