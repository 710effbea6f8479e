// The render view on the kit's offscreen application: a local camera
// stream of the fake RTC library plays in it, the fake's frames are drawn
// by the layout policy, and stopping leaves it black.
#include "qmrtc/qmrtcmediavideorenderview.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "qmrtc/qmrtcmediastream.h"
#include "rtcfake/fake_rtc.h"
#include "rtcmedia/media_provider.h"
#include "rtctest/colour_bars.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace {

using namespace qmrtc;
namespace fake = corvid::fake;
namespace sdk = QMRTCMediaSdk;

sdk::QMRTCMediaprovider* Provider() { return sdk::QMRTCMediaprovider::GetInstance(); }

class States : public QMRTCMediaStreamDelegate {
 public:
  void rtcStream(QMRTCMediaStream&, int state, const nlohmann::json&) override { last = state; }
  int last = -1;
};

class RenderView : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    Provider()->Init();
    ASSERT_NE(Provider()->CreatePeerConnection(nlohmann::json::array(), &callback_), nullptr);
    peer_ = fake::LastPeer();
  }
  void TearDown() override {
    Provider()->ReleaseAll();
    Provider()->TakePeerConnection();
  }

  corvid::RTCMediaCallback callback_;
  std::shared_ptr<fake::Peer> peer_;
  uikittest::KitRunLoop loop_;
};

TEST_F(RenderView, DrawsTheStreamsFramesByItsLayoutPolicy) {
  auto states = std::make_shared<States>();
  std::shared_ptr<QMRTCMediaStream> camera =
      QMRTCMediaStream::initWithMediaDictionary({{"audio", true}, {"video", true}}, states);
  camera->initStream();
  ASSERT_EQ(states->last, 0);
  ASSERT_TRUE(camera->hasRTCMedia());

  uikit::Window window;
  auto* view = new QMRTCMediaVideoRenderView(&window);
  view->setFrame(uikit::Rect{0, 0, 320, 240});
  window.setContentSize(uikit::Size{320, 240});
  window.makeKeyAndOrderFront();
  EXPECT_EQ(view->videoSize(), (uikit::Size{0, 0}));

  camera->playWithView(view);
  const corvid::VideoTrackHandle track = Provider()->GetVideoTrack();
  ASSERT_EQ(peer_->SinkCount(track), 1u);
  EXPECT_EQ(view->renderStreamId, camera->getID());
  peer_->DeliverFrame(track, rtctest::ColourBars(160, 90));
  ASSERT_TRUE(loop_.runUntil([&] { return view->framesDrawn() >= 1; }, 10000));
  EXPECT_EQ(view->videoSize(), (uikit::Size{160, 90}));

  // Wider than the view: fitted it leaves bars above and below; filled it
  // covers the view.
  const QImage fitted = view->grab().toImage();
  EXPECT_EQ(fitted.pixelColor(160, 5), QColor(Qt::black));
  EXPECT_NE(fitted.pixelColor(160, 120), QColor(Qt::black));
  ASSERT_TRUE(view->setLayoutPolicy(kQMRTCVideoLayoutAspectFill));
  const QImage filled = view->grab().toImage();
  EXPECT_NE(filled.pixelColor(160, 5), QColor(Qt::black));
  const std::string shot =
      uikittest::saveScreenshot(view, uikittest::screenshotName("render view"));
  EXPECT_TRUE(uikittest::drewSomething(shot)) << shot;

  // A frame whose planes do not fit is taken and drawn as black.
  const uint64_t received = view->framesReceived();
  corvid::VideoFrame broken = rtctest::ColourBars(16, 16);
  broken.data.resize(10);
  peer_->DeliverFrame(track, broken);
  ASSERT_TRUE(loop_.runUntil([&] { return view->framesReceived() == received + 1; }, 10000));
  EXPECT_EQ(view->videoSize(), (uikit::Size{16, 16}));
  EXPECT_EQ(view->grab().toImage().pixelColor(160, 120), QColor(Qt::black));

  // Stopped: no sink, no picture.
  camera->stopPlayWithView(view);
  EXPECT_EQ(peer_->SinkCount(track), 0u);
  EXPECT_EQ(view->videoSize(), (uikit::Size{0, 0}));
  loop_.runUntilIdle();
  const QImage stopped = view->grab().toImage();
  EXPECT_EQ(stopped.pixelColor(160, 120), QColor(Qt::black));
  camera->close();
}

TEST_F(RenderView, AViewThatGoesFirstLetsGoOfItsStream) {
  std::shared_ptr<QMRTCMediaStream> camera =
      QMRTCMediaStream::initWithMediaDictionary({{"video", true}}, std::weak_ptr<States>());
  camera->initStream();
  const corvid::VideoTrackHandle track = Provider()->GetVideoTrack();
  {
    QMRTCMediaVideoRenderView view;
    camera->playWithView(&view);
    ASSERT_EQ(peer_->SinkCount(track), 1u);
  }
  EXPECT_EQ(peer_->SinkCount(track), 0u);
  // Frames after it went reach nobody.
  peer_->DeliverFrame(track, rtctest::ColourBars(32, 32));
  EXPECT_TRUE(peer_->WaitIdle());
  loop_.runUntilIdle();
  camera->close();
}

TEST_F(RenderView, TellsItsOwnerWhenTheVideoSizeChanges) {
  std::shared_ptr<QMRTCMediaStream> camera =
      QMRTCMediaStream::initWithMediaDictionary({{"video", true}}, std::weak_ptr<States>());
  camera->initStream();
  const corvid::VideoTrackHandle track = Provider()->GetVideoTrack();
  QMRTCMediaVideoRenderView view;
  std::vector<std::pair<uikit::Size, int>> told;
  view.setLayoutPolicy([&](uikit::Size size, int policy) { told.emplace_back(size, policy); });
  ASSERT_TRUE(view.setLayoutPolicy(kQMRTCVideoLayoutAspectFill));
  camera->playWithView(&view);
  for (const auto& size : {uikit::Size{64, 36}, uikit::Size{64, 36}, uikit::Size{32, 32}}) {
    const uint64_t received = view.framesReceived();
    peer_->DeliverFrame(track, rtctest::ColourBars(size.width, size.height));
    ASSERT_TRUE(loop_.runUntil([&] { return view.framesReceived() == received + 1; }, 10000));
    loop_.runUntilIdle();
  }
  camera->stopPlayWithView(&view);
  loop_.runUntilIdle();
  // The repeated size is not told again; the stop is.
  const std::vector<std::pair<uikit::Size, int>> expected = {
      {{64, 36}, kQMRTCVideoLayoutAspectFill},
      {{32, 32}, kQMRTCVideoLayoutAspectFill},
      {{0, 0}, kQMRTCVideoLayoutAspectFill}};
  EXPECT_EQ(told, expected);
  camera->close();
}

// One colour all over (I420).
corvid::VideoFrame Flat(int width, int height, uint8_t y, uint8_t u, uint8_t v) {
  corvid::VideoFrame frame;
  frame.width = width;
  frame.height = height;
  const size_t luma = static_cast<size_t>(width * height);
  const size_t chroma = static_cast<size_t>(((width + 1) / 2) * ((height + 1) / 2));
  frame.data.assign(luma, y);
  frame.data.insert(frame.data.end(), chroma, u);
  frame.data.insert(frame.data.end(), chroma, v);
  return frame;
}

// A shown window with one render view playing the fake camera.
class RenderViewDraws : public RenderView {
 protected:
  void SetUp() override {
    RenderView::SetUp();
    camera_ = QMRTCMediaStream::initWithMediaDictionary({{"video", true}}, std::weak_ptr<States>());
    camera_->initStream();
    track_ = Provider()->GetVideoTrack();
    view_ = new QMRTCMediaVideoRenderView(&window_);
    view_->setFrame(uikit::Rect{0, 0, 160, 90});
    window_.setContentSize(uikit::Size{160, 90});
    window_.makeKeyAndOrderFront();
    loop_.runUntilIdle();
    camera_->playWithView(view_);
  }
  void TearDown() override {
    camera_->stopPlayWithView(view_);
    camera_->close();
    RenderView::TearDown();
  }
  // Delivers the frames and waits until the view took them all.
  void deliver(const std::vector<corvid::VideoFrame>& frames) {
    const uint64_t received = view_->framesReceived();
    for (const corvid::VideoFrame& f : frames) peer_->DeliverFrame(track_, f);
    ASSERT_TRUE(peer_->WaitIdle());
    ASSERT_TRUE(loop_.runUntil([&] { return view_->framesReceived() == received + frames.size(); }, 10000));
  }
  QColor centre() { return view_->grab().toImage().pixelColor(80, 45); }

  uikit::Window window_;
  std::shared_ptr<QMRTCMediaStream> camera_;
  corvid::VideoTrackHandle track_;
  QMRTCMediaVideoRenderView* view_ = nullptr;
};

const corvid::VideoFrame kRed = Flat(160, 90, 81, 90, 240);
const corvid::VideoFrame kBlue = Flat(160, 90, 41, 240, 110);

TEST_F(RenderViewDraws, EachFrameIsConvertedOnceHoweverOftenItIsDrawn) {
  deliver({kRed});
  ASSERT_TRUE(loop_.runUntil([&] { return view_->framesDrawn() >= 1; }, 10000));
  EXPECT_GT(centre().red(), 200);
  // Redraws of the same frame (an expose, an overlay) only copy the picture.
  const uint64_t drawn = view_->framesDrawn();
  for (int i = 0; i < 3; i++) view_->repaint();
  EXPECT_GE(view_->framesDrawn(), drawn + 3);
  EXPECT_EQ(view_->framesConverted(), 1u);
  deliver({kBlue});
  ASSERT_TRUE(loop_.runUntil([&] { return view_->framesConverted() == 2; }, 10000));
  EXPECT_GT(centre().blue(), 200);
}

TEST_F(RenderViewDraws, FramesFasterThanTheDrawsAreDrawnAsTheLatestOnly) {
  // The main thread is busy while three frames arrive: one draw shows the
  // last, the others are never converted.
  deliver({kRed, kRed, kBlue});
  loop_.runUntilIdle();
  EXPECT_EQ(view_->framesConverted(), 1u);
  EXPECT_GT(centre().blue(), 200);
}

TEST_F(RenderViewDraws, AHiddenViewDrawsNothingAndShowsTheLatestFrameWhenShown) {
  view_->setHidden(true);
  loop_.runUntilIdle();
  const uint64_t drawn = view_->framesDrawn();
  deliver({kRed});
  loop_.runUntilIdle();
  deliver({kBlue});
  loop_.runUntilIdle();
  EXPECT_EQ(view_->framesDrawn(), drawn);
  EXPECT_EQ(view_->framesConverted(), 0u);
  view_->setHidden(false);
  ASSERT_TRUE(loop_.runUntil([&] { return view_->framesDrawn() > drawn; }, 10000));
  EXPECT_EQ(view_->framesConverted(), 1u);
  EXPECT_GT(centre().blue(), 200);
}

TEST_F(RenderViewDraws, ANewSizeConvertsTheSameFrameAgainAtThatSize) {
  // Bars of an odd size: the picture is scaled in its planes and fills the
  // view's new size, each bar in its colour and place.
  deliver({rtctest::ColourBars(161, 91)});
  ASSERT_TRUE(loop_.runUntil([&] { return view_->framesDrawn() >= 1; }, 10000));
  EXPECT_EQ(view_->framesConverted(), 1u);
  view_->setFrame(uikit::Rect{0, 0, 320, 180});
  window_.setContentSize(uikit::Size{320, 180});
  ASSERT_TRUE(loop_.runUntil([&] { return view_->framesConverted() == 2; }, 10000));
  const QImage shown = view_->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(320, 180));
  struct Bar {
    int x;
    QColor colour;
  };
  // White, green, red and blue, as BT.601 studio-range samples give them.
  const Bar kBars[] = {{40, QColor(255, 255, 255)}, {120, QColor(0, 255, 0)},
                       {200, QColor(255, 0, 0)}, {280, QColor(0, 0, 255)}};
  for (const Bar& bar : kBars) {
    for (int y : {2, 90, 177}) {
      const QColor got = shown.pixelColor(bar.x, y);
      SCOPED_TRACE(testing::Message() << "bar at " << bar.x << "," << y);
      EXPECT_NEAR(got.red(), bar.colour.red(), 24);
      EXPECT_NEAR(got.green(), bar.colour.green(), 24);
      EXPECT_NEAR(got.blue(), bar.colour.blue(), 24);
    }
  }
}

TEST_F(RenderViewDraws, BarsKeepTheirColourAndPlaceDrawnSmallerTheSameOrLarger) {
  // A picture drawn larger is scaled after its conversion, one drawn
  // smaller before it; each frame after the first reuses the picture's
  // buffer, and the second frame's bars (the other way round) must show.
  struct Case {
    int width;
    int height;
  };
  const Case kSizes[] = {{80, 45}, {160, 90}, {320, 180}, {1056, 594}};
  const QColor kBars[] = {QColor(255, 255, 255), QColor(0, 255, 0), QColor(255, 0, 0),
                          QColor(0, 0, 255)};
  corvid::VideoFrame reversed = rtctest::ColourBars(160, 90);
  {
    // The same bars, right to left: each column of the planes mirrored.
    const corvid::VideoFrame bars = reversed;
    const int widths[] = {160, 80, 80};
    const int heights[] = {90, 45, 45};
    size_t at = 0;
    for (int p = 0; p < 3; ++p) {
      for (int y = 0; y < heights[p]; ++y, at += static_cast<size_t>(widths[p])) {
        for (int x = 0; x < widths[p]; ++x)
          reversed.data[at + static_cast<size_t>(x)] =
              bars.data[at + static_cast<size_t>(widths[p] - 1 - x)];
      }
    }
  }
  for (const Case& c : kSizes) {
    SCOPED_TRACE(testing::Message() << "drawn at " << c.width << "x" << c.height);
    view_->setFrame(uikit::Rect{0, 0, c.width, c.height});
    window_.setContentSize(uikit::Size{c.width, c.height});
    for (int turn = 0; turn < 2; ++turn) {
      const uint64_t converted = view_->framesConverted();
      deliver({turn == 0 ? rtctest::ColourBars(160, 90) : reversed});
      ASSERT_TRUE(loop_.runUntil([&] { return view_->framesConverted() > converted; }, 10000));
      loop_.runUntilIdle();
      const QImage shown = view_->grab().toImage();
      ASSERT_EQ(shown.size(), QSize(c.width, c.height));
      for (int bar = 0; bar < 4; ++bar) {
        const QColor want = kBars[turn == 0 ? bar : 3 - bar];
        const int x = (2 * bar + 1) * c.width / 8;
        for (int y : {1, c.height / 2, c.height - 2}) {
          const QColor got = shown.pixelColor(x, y);
          SCOPED_TRACE(testing::Message() << "turn " << turn << " bar at " << x << "," << y);
          EXPECT_NEAR(got.red(), want.red(), 24);
          EXPECT_NEAR(got.green(), want.green(), 24);
          EXPECT_NEAR(got.blue(), want.blue(), 24);
        }
      }
    }
  }
}

TEST_F(RenderViewDraws, APictureDrawnStraightIntoAPlainImageMatchesTheCopiedOne) {
  // Bars drawn larger, the view away from the window's corner and taller
  // than the picture: drawn into a plain 32-bit image (in place) and into
  // one of another format (through a copy of the picture) the two agree
  // pixel for pixel, bars included, and a draw of part of the view writes
  // that part only.
  view_->setFrame(uikit::Rect{24, 12, 320, 200});
  window_.setContentSize(uikit::Size{368, 224});
  deliver({rtctest::ColourBars(160, 90)});
  ASSERT_TRUE(loop_.runUntil([&] { return view_->framesDrawn() >= 1; }, 10000));
  struct Case {
    const char* what;
    QRegion region;
  };
  const Case kDraws[] = {
      {"the whole view", QRegion(0, 0, 320, 200)},
      {"two strips across picture and bars", QRegion(0, 0, 320, 24) + QRegion(100, 60, 50, 140)},
      {"the picture's last column and row", QRegion(319, 0, 1, 200) + QRegion(0, 189, 320, 1)},
  };
  const QPoint at(24, 12);
  const QRgb kUntouched = qRgb(1, 2, 3);
  for (const Case& c : kDraws) {
    SCOPED_TRACE(c.what);
    QImage plain(368, 224, QImage::Format_RGB32);
    QImage other(368, 224, QImage::Format_RGB888);
    plain.fill(kUntouched);
    other.fill(kUntouched);
    const uint64_t inPlace = view_->framesDrawnInPlace();
    view_->render(&plain, at, c.region);
    EXPECT_EQ(view_->framesDrawnInPlace(), inPlace + 1);
    view_->render(&other, at, c.region);
    EXPECT_EQ(view_->framesDrawnInPlace(), inPlace + 1) << "the other format is drawn by copy";
    int mismatches = 0;
    for (int y = 0; y < plain.height(); ++y) {
      for (int x = 0; x < plain.width(); ++x) {
        const QRgb got = plain.pixel(x, y) | 0xff000000u;
        const QRgb want = other.pixel(x, y) | 0xff000000u;
        const bool drawn = c.region.contains(QPoint(x, y) - at);
        if (got != want || (got == (kUntouched | 0xff000000u)) == drawn) {
          if (mismatches++ < 5)
            ADD_FAILURE() << "at " << x << "," << y << (drawn ? " (drawn)" : " (not drawn)")
                          << ": " << std::hex << got << " against " << want;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
  // In place the bars keep their colours: white first, blue last, black
  // above and below the picture.
  QImage plain(368, 224, QImage::Format_RGB32);
  view_->render(&plain, at);
  EXPECT_EQ(QColor(plain.pixel(at + QPoint(160, 4))), QColor(Qt::black));
  EXPECT_GT(qBlue(plain.pixel(at + QPoint(40, 100))), 230);
  EXPECT_GT(qRed(plain.pixel(at + QPoint(40, 100))), 230);
  EXPECT_GT(qBlue(plain.pixel(at + QPoint(280, 100))), 230);
  EXPECT_LT(qRed(plain.pixel(at + QPoint(280, 100))), 24);
}

TEST_F(RenderViewDraws, ACameraTurnedOffCapturesOnlyWhileAViewOfItIsSeen) {
  camera_->muteVideo(true);
  EXPECT_FALSE(peer_->CapturePaused(track_)) << "its preview is seen";
  view_->setHidden(true);
  EXPECT_TRUE(peer_->CapturePaused(track_));
  view_->setHidden(false);
  EXPECT_FALSE(peer_->CapturePaused(track_));
  // The window going away hides the view with it.
  window_.orderOut();
  loop_.runUntilIdle();
  EXPECT_TRUE(peer_->CapturePaused(track_));
  window_.makeKeyAndOrderFront();
  loop_.runUntilIdle();
  EXPECT_FALSE(peer_->CapturePaused(track_));
  camera_->stopPlayWithView(view_);
  EXPECT_TRUE(peer_->CapturePaused(track_));
  camera_->muteVideo(false);
  EXPECT_FALSE(peer_->CapturePaused(track_)) << "a camera that is on captures";
  camera_->playWithView(view_);
}

TEST(RenderViewPolicy, RefusesAnUnknownLayoutPolicy) {
  QMRTCMediaVideoRenderView view;
  EXPECT_FALSE(view.setLayoutPolicy(3));
  EXPECT_FALSE(view.setLayoutPolicy(-1));
  EXPECT_TRUE(view.setLayoutPolicy(kQMRTCVideoLayoutScaleToFill));
  EXPECT_EQ(view.layoutPolicy(), kQMRTCVideoLayoutScaleToFill);
}

}  // namespace
