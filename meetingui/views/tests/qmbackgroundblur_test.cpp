// The background window over a meeting of the fake backend: the type table,
// the selection frame, the three kinds of click with their records, what the
// stream and the host are told, and a screenshot.
#include "qmviews/qmbackgroundblur.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QFile>
#include <functional>
#include <QImage>
#include <QPainter>

#include "qmsdk/qmbundletext.h"
#include "qmviews/qmmanagerservices.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviewsmediafixture.h"
#include "rtc/peer_connection.h"

namespace {

using qmviewstest::HostRecorder;
namespace fake = corvid::fake;

class BackgroundWindow : public qmviewstest::MediaMeeting {
 protected:
  void SetUp() override {
    MediaMeeting::SetUp();
    QMViewsSetRecordObserver(
        [records = records_](int64_t level, int64_t group, const nlohmann::json& params) {
          EXPECT_EQ(level, 3);
          EXPECT_EQ(group, 1);
          records->Add(params);
        });
  }
  void TearDown() override {
    QMViewsSetRecordObserver({});
    MediaMeeting::TearDown();
  }
  QMBackgroundBlurWindowController* show() {
    windows_.showBackgroundBlurWindowWithConferenceManager(service_, host_);
    loop_.runUntilIdle();
    return windows_.backgroundBlurWindowController();
  }
  QMBackgroundBlurCollectionViewController* grid() { return show()->collectionViewController(); }
  qmrtc::QMRTCMediaStream::BackgroundBlur told() const {
    return publisher_->mediaStream()->backgroundBlur();
  }
  std::vector<nlohmann::json> records() {
    auto r = records_->Snapshot();
    records_->Clear();
    return r;
  }
  // Whether the ring frames grid item k (1 to 8).
  static bool framed(QMBackgroundBlurCollectionViewController* g, int k) {
    const int h = g->view()->height();
    const uikit::Rect ring = uikit::rectFromBottomLeft(uikit::frameOf(g->itemBorder()), h);
    const uikit::Rect item = uikit::rectFromBottomLeft(uikit::frameOf(g->item(k)), h);
    return ring.x == item.x - 3 && ring.y == item.y - 3;
  }
  std::shared_ptr<HostRecorder> host_ = std::make_shared<HostRecorder>();
  std::shared_ptr<nimbotest::Recorder<nlohmann::json>> records_ =
      std::make_shared<nimbotest::Recorder<nlohmann::json>>();
};

TEST(BackgroundTypes, TheTableHoldsEightItemsFromNoneToTheSixthPicture) {
  ASSERT_EQ(kQMBackgroundTypeCount, 8u);
  EXPECT_EQ(QMBackgroundTypeFor(-1)->item, std::string("custom1"));
  EXPECT_EQ(QMBackgroundTypeFor(0)->mode, qmrtc::kRTCVideoBlurModeBlur);
  EXPECT_EQ(QMBackgroundTypeFor(3)->item, std::string("custom5"));
  EXPECT_EQ(QMBackgroundTypeFor(6)->picture, std::string("background_6"));
  EXPECT_EQ(QMBackgroundTypeFor(6)->thumbnail, std::string("background_item_pic_7"));
  EXPECT_EQ(QMBackgroundTypeFor(7), nullptr);
  EXPECT_EQ(QMBackgroundTypeFor(-2), nullptr);
  // A picture the bundle lacks has no path; the ones it has are files.
  EXPECT_EQ(QMViewsResourceFile("background_9", "jpg"), std::nullopt);
  for (const QMBackgroundTypeRow& row : kQMBackgroundTypeRows) {
    if (!row.picture) continue;
    const std::optional<std::string> path = QMViewsResourceFile(row.picture, "jpg");
    ASSERT_TRUE(path) << row.picture;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(*path)));
  }
}

TEST_F(BackgroundWindow, TheConfigurationsChoiceIsFramedWhenTheGridLoads) {
  config_->setBackgroundBlurEnabled(true);
  config_->setBackgroundBlurType(3);
  QMBackgroundBlurCollectionViewController* g = grid();
  const uikit::Rect item = uikit::frameOf(g->item(5));
  const uikit::Rect border = uikit::frameOf(g->itemBorder());
  EXPECT_EQ(g->item(5)->objectName().toStdString(), "custom5");
  // The design's origin minus 3 (from the bottom left) and 6 larger.
  const int h = g->view()->height();
  const uikit::Rect b = uikit::rectFromBottomLeft(border, h);
  const uikit::Rect i = uikit::rectFromBottomLeft(item, h);
  EXPECT_EQ(b.x, i.x - 3);
  EXPECT_EQ(b.y, i.y - 3);
  // Values outside the table leave it.
  g->selectBackgroundType(9);
  EXPECT_EQ(uikit::frameOf(g->itemBorder()), border);
  for (int k = 1; k <= 8; ++k) EXPECT_FALSE(g->image(k)->image().isNull()) << k;
}

TEST_F(BackgroundWindow, ClicksApplyRecordAndTellTheHost) {
  publish();
  QMBackgroundBlurCollectionViewController* g = grid();
  // None while nothing is on: no record, the stream still told.
  g->backgroundNoneClicked();
  EXPECT_TRUE(records().empty());
  EXPECT_FALSE(told().enabled);
  EXPECT_EQ(told().mode, qmrtc::kRTCVideoBlurModePicture);
  EXPECT_EQ(told().path, std::nullopt);
  // Blur twice: open, then change.
  uikittest::click(g->button(2));
  EXPECT_EQ(records(),
            (std::vector<nlohmann::json>{
                {{"value", "backgroundBlur"}, {"status", "open"}, {"stage", "setting"}}}));
  EXPECT_TRUE(told().enabled);
  EXPECT_EQ(told().mode, qmrtc::kRTCVideoBlurModeBlur);
  g->backgroundBlurClicked();
  EXPECT_EQ(records(),
            (std::vector<nlohmann::json>{{{"value", "backgroundBlur"}, {"stage", "change"}}}));
  // Then picture 2: a change with the picture's full path.
  uikittest::click(g->button(4));
  EXPECT_EQ(records(),
            (std::vector<nlohmann::json>{{{"value", "backgroundBlur"}, {"stage", "change"}}}));
  EXPECT_TRUE(config_->backgroundBlurEnabled());
  EXPECT_EQ(config_->backgroundBlurType(), 2);
  ASSERT_TRUE(told().path);
  EXPECT_EQ(told().mode, qmrtc::kRTCVideoBlurModePicture);
  EXPECT_NE(told().path->find("background_2.jpg"), std::string::npos);
  EXPECT_TRUE(QImage(QString::fromStdString(*told().path)).width() > 0);
  // None now closes it.
  uikittest::click(g->backgroundNoneLabel());
  EXPECT_EQ(records(),
            (std::vector<nlohmann::json>{
                {{"value", "backgroundBlur"}, {"status", "close"}, {"stage", "setting"}}}));
  EXPECT_FALSE(config_->backgroundBlurEnabled());
  EXPECT_EQ(config_->backgroundBlurType(), -1);
  EXPECT_FALSE(told().enabled);
  // The host heard every choice, on this thread.
  EXPECT_EQ(host_->blur.Snapshot(), (std::vector<int64_t>{-1, 0, 0, 2, -1}));
  // The frame follows the last click.
  const int h = g->view()->height();
  EXPECT_EQ(uikit::rectFromBottomLeft(uikit::frameOf(g->itemBorder()), h).x,
            uikit::rectFromBottomLeft(uikit::frameOf(g->item(1)), h).x - 3);
}

// Each tile, clicked where a person clicks it (on its picture, through the
// window's own hit-testing): the button under the picture answers, the ring
// moves onto the tile, the camera is given the tile's effect (the engine
// records it) and the host hears the type.
TEST_F(BackgroundWindow, EachTileTakesAClickOnItsPicture) {
  publish();
  QMBackgroundBlurWindowController* w = show();
  QMBackgroundBlurCollectionViewController* g = w->collectionViewController();
  // From the last picture back to none, so every click moves the ring.
  std::vector<int64_t> heard;
  for (int k = 8; k >= 1; --k) {
    const QMBackgroundTypeRow& row = kQMBackgroundTypeRows[k - 1];
    SCOPED_TRACE(row.item);
    const size_t calls = fake::CallCount("SetVideoEffects");
    ASSERT_TRUE(uikittest::clickOnScreen(g->image(k)));
    EXPECT_TRUE(framed(g, k));
    EXPECT_EQ(config_->backgroundBlurEnabled(), row.enabled);
    EXPECT_EQ(config_->backgroundBlurType(), row.type);
    EXPECT_EQ(told().enabled, row.enabled);
    EXPECT_EQ(told().mode, row.mode);
    const std::vector<fake::Call> effects = fake::Calls("SetVideoEffects");
    ASSERT_EQ(effects.size(), calls + 1);
    // The engine's background: none (0), blur (1) or picture (2), and the
    // picture's file.
    const std::vector<std::string>& args = effects.back().args;
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[1], std::to_string(row.enabled ? row.mode : 0));
    if (row.picture) {
      ASSERT_TRUE(told().path);
      EXPECT_EQ(args[2], *told().path);
      EXPECT_NE(args[2].find(std::string(row.picture) + ".jpg"), std::string::npos);
    } else {
      EXPECT_EQ(args[2], "");
    }
    heard.push_back(row.type);
    if (k == 5) {
      const uint64_t drawn = w->videoView()->framesDrawn();
      deliverPicture(QMVIEWS_CAMERA_PICTURE);
      ASSERT_TRUE(loop_.runUntil([&] { return w->videoView()->framesDrawn() > drawn; }, 20000));
      const std::string path =
          saveOverParent(w->window(), "background window after a picture click");
      ASSERT_FALSE(path.empty());
      EXPECT_TRUE(uikittest::drewSomething(path));
    }
  }
  EXPECT_EQ(host_->blur.Snapshot(), heard);
}

// The service's notice of refused effects, on a strip of the meeting.
class RefusedEffects : public qmrtc::QMRTCMediaStreamDelegate {
 public:
  explicit RefusedEffects(std::weak_ptr<qmrtc::QMRTCMediaStreamDelegate> service)
      : service_(std::move(service)) {}
  void rtcStream(qmrtc::QMRTCMediaStream& stream, int state, const nlohmann::json& info) override {
    if (state != qmrtc::kQMRTCStreamEffectsRefused) return;
    if (auto s = service_.lock()) s->rtcStream(stream, state, info);
  }

 private:
  std::weak_ptr<qmrtc::QMRTCMediaStreamDelegate> service_;
};

// A picture file the camera cannot use: the bundle's copy on disk holds
// something else until the guard goes.
class BrokenPicture {
 public:
  explicit BrokenPicture(const std::string& path) : file_(QString::fromStdString(path)) {
    if (!file_.open(QIODevice::ReadOnly)) return;
    bytes_ = file_.readAll();
    file_.close();
    file_.setPermissions(file_.permissions() | QFileDevice::WriteOwner);
    broken_ = write("no picture here");
  }
  ~BrokenPicture() {
    if (broken_) write(bytes_);
  }
  bool broken() const { return broken_; }

 private:
  bool write(const QByteArray& bytes) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool ok = file_.write(bytes) == bytes.size();
    file_.close();
    return ok;
  }
  QFile file_;
  QByteArray bytes_;
  bool broken_ = false;
};

// A picture the camera refuses leaves the choice before, the ring on it
// and the host unaware, and the meeting says why.
TEST_F(BackgroundWindow, ARefusedPictureKeepsTheChoiceBeforeAndTheMeetingSaysWhy) {
  QMToastManager toasts(&windows_);
  auto* strip = new QMToastView(&parent_);
  strip->setupView();
  strip->setGeometry(320, 20, 360, 40);
  strip->setHidden(true);
  toasts.initToastView(strip);
  service_->setServices(std::make_shared<QMManagerServices>(&toasts, &windows_));
  // The service lets go of the strip's manager before it goes.
  const std::shared_ptr<void> quiet(nullptr, [this](void*) { service_->setServices(nullptr); });
  auto forward = std::make_shared<RefusedEffects>(service_->mediaStreamDelegate());
  publish(true, forward);
  QMBackgroundBlurCollectionViewController* g = grid();
  ASSERT_TRUE(uikittest::clickOnScreen(g->image(2)));
  ASSERT_TRUE(told().enabled);
  const std::optional<std::string> path = QMViewsResourceFile("background_4", "jpg");
  ASSERT_TRUE(path);
  BrokenPicture broken(*path);
  ASSERT_TRUE(broken.broken());
  ASSERT_TRUE(uikittest::clickOnScreen(g->image(6)));
  EXPECT_TRUE(framed(g, 2));
  EXPECT_TRUE(config_->backgroundBlurEnabled());
  EXPECT_EQ(config_->backgroundBlurType(), 0);
  EXPECT_EQ(told().mode, qmrtc::kRTCVideoBlurModeBlur);
  EXPECT_EQ(host_->blur.Snapshot(), (std::vector<int64_t>{0}));
  EXPECT_TRUE(loop_.runUntil(
      [&] {
        return toasts.currentToastMessage() &&
               toasts.currentToastMessage()->text() == QMBundleText("BACKGROUND_PICTURE_REFUSED");
      },
      5000));
  EXPECT_FALSE(strip->isHidden());
}

// Without the effects' library a click is undone: the configuration and the
// frame go back to the choice before, and the host hears no choice that the
// camera does not have.
TEST_F(BackgroundWindow, AClickTheStreamRefusesIsUndone) {
  char empty[] = "/tmp/nimbo-noeffects-XXXXXX";
  ASSERT_NE(mkdtemp(empty), nullptr);
  setenv(corvid::kEffectsFolderSetting, empty, 1);
  publish();
  QMBackgroundBlurCollectionViewController* g = grid();
  const int h = g->view()->height();
  const auto framed = [&](int item) {
    return uikit::rectFromBottomLeft(uikit::frameOf(g->itemBorder()), h).x ==
           uikit::rectFromBottomLeft(uikit::frameOf(g->item(item)), h).x - 3;
  };
  const int64_t type = config_->backgroundBlurType();
  for (const auto& click : std::vector<std::function<void()>>{
           [&] { g->backgroundBlurClicked(); }, [&] { g->backgroundPictureClicked(2); }}) {
    click();
    EXPECT_FALSE(config_->backgroundBlurEnabled());
    EXPECT_EQ(config_->backgroundBlurType(), type);
    EXPECT_FALSE(told().enabled);
    EXPECT_TRUE(framed(1));
  }
  EXPECT_TRUE(host_->blur.Snapshot().empty());
  unsetenv(corvid::kEffectsFolderSetting);
  rmdir(empty);
}

TEST_F(BackgroundWindow, WithoutAPublisherOnlyTheConfigurationTheRecordAndTheHostChange) {
  QMBackgroundBlurCollectionViewController* g = grid();
  g->backgroundPictureClicked(6);
  EXPECT_EQ(config_->backgroundBlurType(), 6);
  EXPECT_TRUE(config_->backgroundBlurEnabled());
  EXPECT_EQ(records().size(), 1u);
  EXPECT_EQ(host_->blur.Snapshot(), (std::vector<int64_t>{6}));
}

TEST_F(BackgroundWindow, AHostThatDoesNotAnswerHearsNothing) {
  host_ = std::make_shared<HostRecorder>(false);
  publish();
  grid()->backgroundBlurClicked();
  EXPECT_TRUE(host_->blur.Snapshot().empty());
  EXPECT_TRUE(told().enabled);
}

// The preview shows what the meeting sees: the camera's photograph of a
// person on a checkerboard with the board's pattern blurred away (the
// person kept), then replaced by a picture, then as it came.
TEST_F(BackgroundWindow, ThePreviewShowsTheEffectLive) {
  qmviewstest::ViewsLanguage language("en");
  publish();
  QMBackgroundBlurWindowController* w = show();
  EXPECT_TRUE(w->noVideoView()->isHidden());
  QWidget* view = w->videoView().get();
  const auto showFrame = [&] {
    const uint64_t drawn = w->videoView()->framesDrawn();
    deliverPicture(QMVIEWS_CAMERA_PICTURE);
    return loop_.runUntil([&] { return w->videoView()->framesDrawn() > drawn; }, 20000);
  };
  ASSERT_TRUE(showFrame());
  const uikit::Size size = w->videoView()->videoSize();
  EXPECT_EQ(size, (uikit::Size{320, 240}));
  // The two upper corners are the board, the middle above is the face.
  const auto corners = [&] {
    return (texture(view, size, 0, 0, 0.15, 0.2) + texture(view, size, 0.85, 0, 1, 0.2)) / 2;
  };
  const auto face = [&] { return texture(view, size, 0.38, 0.08, 0.56, 0.33); };
  const double board = corners();
  const double person = face();
  ASSERT_GT(board, 10);
  struct Row {
    const char* name;
    std::function<void()> click;
    bool boardShows;
  };
  const Row kRows[] = {
      {"blur", [&] { grid()->backgroundBlurClicked(); }, false},
      {"picture 3", [&] { grid()->backgroundPictureClicked(3); }, false},
      {"none", [&] { grid()->backgroundNoneClicked(); }, true},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    row.click();
    ASSERT_TRUE(showFrame());
    if (row.boardShows) {
      EXPECT_GT(corners(), board * 0.6);
    } else {
      EXPECT_LT(corners(), board * 0.3);
    }
    EXPECT_GT(face(), person * 0.6) << "the person stays";
  }
  grid()->backgroundBlurClicked();
  ASSERT_TRUE(showFrame());
  EXPECT_EQ(w->window()->parentWindow(), &parent_);
  const std::string path = saveOverParent(w->window(), "background window");
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(uikittest::drewSomething(path));
}

}  // namespace
