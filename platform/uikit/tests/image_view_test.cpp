/*
 * Checks that an image view plays animated pictures, shows still ones, empties itself when loading
 * fails, and repaints when its picture really changes. Animation time comes from a KitRunLoop, so
 * frames fall due at exact moments that the test steps up to and past. Repaints are counted by an
 * event filter, and clipping is read from rendered pixels.
 */
#include "uikit/image_view.h"

#include <gtest/gtest.h>

#include <QTest>
#include <fstream>
#include <sstream>

#include "foundation/queue.h"
#include "foundationtest/log_capture.h"
#include "uikittest/kit_test.h"

using namespace uikit;
using namespace std::chrono_literals;

namespace {

const std::string kSpinner = std::string(UIKIT_TEST_DATA) + "/spinner.gif";

TEST(ImageView, AnAnimatedGifAdvancesOnTheVirtualClockAndStopsAfterFourSeconds) {
  uikittest::KitRunLoop loop;
  ImageView view;
  view.resize(92, 92);
  ASSERT_TRUE(view.setImageFile(kSpinner));
  EXPECT_EQ(view.frameCount(), 4u);
  EXPECT_TRUE(view.isAnimating());
  // As the login window does: stop the animation after 4 s.
  foundation::Queue::main().after(4s, [&] { view.setAnimates(false); });
  loop.advance(99ms);
  EXPECT_EQ(view.frameAdvances(), 0u);
  loop.advance(1ms);
  EXPECT_EQ(view.currentFrame(), 1u);
  // Brings the clock to 99 + 1 + 3900 = 4000 ms, the moment of the stop.
  loop.advance(3900ms);
  EXPECT_FALSE(view.isAnimating());
  // 100 ms frames for 4 s, the last one due in the same instant as the stop.
  EXPECT_GE(view.frameAdvances(), 39u);
  EXPECT_LE(view.frameAdvances(), 40u);
  const uint64_t stoppedAt = view.frameAdvances();
  loop.advance(10s);
  EXPECT_EQ(view.frameAdvances(), stoppedAt);
  view.setAnimates(true);
  loop.advance(100ms);
  // Starting again waits a whole frame of 100 ms and then advances once; the ten seconds spent
  // stopped are not caught up.
  EXPECT_EQ(view.frameAdvances(), stoppedAt + 1);
}

TEST(ImageView, APictureThatIsNoneLeavesTheViewEmptyWithALogLine) {
  foundationtest::LogCapture logs;
  ImageView view;
  // A good picture is loaded first, so the empty view below shows that a failed load also clears
  // what was there.
  ASSERT_TRUE(view.setImageFile(kSpinner));
  EXPECT_FALSE(view.setImageFile(std::string(UIKIT_TEST_DATA) + "/broken.gif"));
  EXPECT_EQ(view.frameCount(), 0u);
  EXPECT_FALSE(view.isAnimating());
  EXPECT_FALSE(view.setImageFile("/no/such/file.gif"));
  EXPECT_FALSE(view.setImageData("not a picture"));
  // One line for each of the three failed loads, and none for the good one.
  EXPECT_EQ(logs.count("uikit: "), 3u);
}

TEST(ImageView, TakesAStillPictureDecodedElsewhere) {
  ImageView view;
  ASSERT_TRUE(view.setImageFile(kSpinner));
  QImage red(3, 2, QImage::Format_RGB32);
  red.fill(Qt::red);
  view.setImage(red);
  EXPECT_EQ(view.frameCount(), 1u);
  EXPECT_FALSE(view.isAnimating());
  EXPECT_EQ(view.image(), red);
  // A null image is how a caller empties the view; it counts as no frame at all, not as one blank
  // frame.
  view.setImage(QImage());
  EXPECT_EQ(view.frameCount(), 0u);
  EXPECT_TRUE(view.image().isNull());
}

// A view set again to the picture it shows (a row's avatar with each of
// its member's events) repaints nothing; another picture, or the still
// form of an animation's frame, does.
TEST(ImageView, ThePictureItShowsSetAgainRepaintsNothing) {
  struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++count;
      return false;
    }
  } paints;
  QWidget host;
  host.resize(40, 40);
  ImageView view(&host);
  view.setGeometry(4, 4, 32, 32);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  view.installEventFilter(&paints);
  const auto paintsAfter = [&](const auto& set) {
    // Earlier repaints are drained and the counter reset before the change, so what is counted
    // afterwards was caused by the change alone.
    uikittest::processEvents();
    paints.count = 0;
    set();
    QCoreApplication::sendPostedEvents(&host, QEvent::UpdateRequest);
    uikittest::processEvents();
    return paints.count;
  };
  QImage red(3, 2, QImage::Format_RGB32);
  red.fill(Qt::red);
  EXPECT_GT(paintsAfter([&] { view.setImage(red); }), 0);
  EXPECT_EQ(paintsAfter([&] { view.setImage(red); }), 0) << "the same picture";
  QImage other = red;
  // One differing pixel is enough: pictures are told apart by content, not by size or format.
  other.setPixel(0, 0, qRgb(0, 0, 255));
  EXPECT_GT(paintsAfter([&] { view.setImage(other); }), 0) << "another picture";

  ASSERT_TRUE(view.setImageFile(kSpinner));
  ASSERT_TRUE(view.isAnimating());
  const QImage frame = view.image();
  // The pixels are those already on show, but the view must still take the picture, because doing
  // so turns a running animation into a single still frame.
  EXPECT_GT(paintsAfter([&] { view.setImage(frame); }), 0) << "an animation's frame, still";
  EXPECT_EQ(view.frameCount(), 1u);
  EXPECT_FALSE(view.isAnimating());
}

TEST(ImageView, ClipsThePictureByItsCornerRadius) {
  ImageView view;
  view.resize(92, 92);
  view.setScaling(ImageScaling::kToFit);
  // Switched off before loading, so the view stays on its first frame, whose colour is checked at
  // the end.
  view.setAnimates(false);
  ASSERT_TRUE(view.setImageFile(kSpinner));
  view.setCornerRadius(46);
  QImage img(view.size(), QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  view.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  // With a radius of 46 on a 92-pixel square the visible part is a circle; (1, 1) lies about 64
  // from the centre and so outside it.
  EXPECT_EQ(qAlpha(img.pixel(1, 1)), 0);
  EXPECT_EQ(img.pixelColor(46, 46), QColor(255, 0, 0));  // the first frame, red
}

}  // namespace
