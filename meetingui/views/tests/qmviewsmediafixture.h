// A meeting for the settings windows' tests, on the offscreen kit and the
// ManualClock: the conference service with a local publisher whose camera
// stream comes from the media framework's fake engine (frames of a test
// pattern on request), the device manager over the devices the fake lists,
// a meeting window as the window manager's parent, and the host's button
// presses.
#ifndef QMVIEWS_TESTS_QMVIEWSMEDIAFIXTURE_H
#define QMVIEWS_TESTS_QMVIEWSMEDIAFIXTURE_H

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "nimbotest/recorder.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmdevicemanager.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmviews/qmviewshost.h"
#include "qmrtcfake/fake_engine.h"
#include "qmviews/qmwindowmanager.h"
#include "rtcfake/fake_rtc.h"
#include "uikit/window.h"
#include "uikittest/kit_test.h"

namespace qmviewstest {

namespace fake = corvid::fake;

// A meeting whose kind the test sets.
class MeetingService : public QMConferenceService {
 public:
  using QMConferenceService::QMConferenceService;
  bool isVideoMeeting() const override { return videoMeeting; }
  bool videoMeeting = true;
};

class HostRecorder : public QMViewsHostDelegate {
 public:
  explicit HostRecorder(bool answers = true) : answers_(answers) {}
  bool answersInMeetingButtonClicked() const override { return answers_; }
  void onInMeetingButtonClicked(const std::string& id) override { clicked.Add(id); }
  bool answersBackgroundBlurSelected() const override { return answers_; }
  void onBackgroundBlurSelected(int64_t type) override { blur.Add(type); }
  // What reached the host once the I/O queue ran what came before.
  std::vector<std::string> settled() {
    nimbotest::Recorder<int> done;
    QMSDKDispatcher::asyncRunOnIoQueue([&done] { done.Add(1); });
    EXPECT_TRUE(done.WaitCount(1, 20000));
    return clicked.Snapshot();
  }
  nimbotest::Recorder<std::string> clicked;
  nimbotest::Recorder<int64_t> blur;

 private:
  bool answers_;
};

struct ViewsLanguage {
  explicit ViewsLanguage(const char* language) { QMBundleBridge::setLanguage(language); }
  ~ViewsLanguage() { QMBundleBridge::setLanguage(std::nullopt); }
};

// Device lists of the fake, each device as {name, id}.
struct DeviceSet {
  std::vector<corvid::DeviceInfo> cameras, mics, speakers;
};

class MediaMeeting : public ::testing::Test {
 protected:
  void SetUp() override {
    qmconferencetest::useTestSettings();
    fake::Reset();
    installed_ = std::make_unique<qmrtcfake::ScopedFakeEngine>();
    engine_ = installed_->engine();
    config_ = std::make_shared<QMSDKMeetingConfigInternal>();
    config_->setMeetingUUID(std::string("meeting-v"));
    service_ = std::make_shared<MeetingService>(config_, nullptr);
    devices({{{"nCam A", "cam-a"}, {"nCam B", "cam-b"}},
             {{"nMic A", "mic-a"}, {"nMic B", "mic-b"}},
             {{"nSpk A", "spk-a"}}});
    QMDeviceManager::sharedInstance().reset();
    QMDeviceManager::sharedInstance().initWithConferenceManager(service_, false);
    loop_.runUntilIdle();
    parent_.setGeometry(100, 100, 1000, 640);
    parent_.setBackgroundColor(uikit::Color::rgb255(0xDD, 0xE1, 0xE6));
    parent_.makeKeyAndOrderFront();
    windows_.parentWindowInit(&parent_);
    loop_.runUntilIdle();
  }

  void TearDown() override {
    if (publisher_) publisher_->close();
    loop_.runUntilIdle();
    QMDeviceManager::sharedInstance().reset();
    installed_.reset();
  }

  // The fake lists these devices from now on, in this order. From empty
  // lists every device comes as added, in that order.
  void devices(const DeviceSet& set) {
    auto list = [this](const DeviceSet& lists) {
      auto listed = [](const std::vector<corvid::DeviceInfo>& in) {
        std::vector<qmrtc::QMRTCEngineDevice> out;
        for (const corvid::DeviceInfo& d : in) out.push_back({d.id, d.name});
        return out;
      };
      engine_->setDevices(qmrtc::kQMRTCMediaDeviceCamera, listed(lists.cameras));
      engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioInput, listed(lists.mics));
      engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioOutput, listed(lists.speakers));
      QMDeviceManager::sharedInstance().updateAllDeviceName();
      loop_.runUntilIdle();
    };
    list(DeviceSet{});
    list(set);
  }

  // The publisher's camera track and the RTC peer connection it is on.
  corvid::VideoTrackHandle cameraTrack() const { return engine_->camera(); }
  std::shared_ptr<fake::Peer> peer() const { return engine_->peer(); }

  // The local publisher with a camera of the fake; the stream reports to
  // delegate.
  void publish(bool video = true, std::weak_ptr<qmrtc::QMRTCMediaStreamDelegate> delegate = {}) {
    publisher_ = std::make_shared<QMFeedClient>();
    publisher_->isPublisher = true;
    publisher_->setDisplay(std::string("Me"));
    auto stream = qmrtc::QMRTCMediaStream::initWithMediaDictionary(
        {{"audio", true}, {"video", video}}, std::move(delegate));
    stream->initStream();
    publisher_->setMediaStream(stream);
    service_->setPublisher(publisher_);
  }

  // The eight bars of the test pattern, left to right, as Y, U, V (BT.601,
  // 75 %): white, yellow, cyan, green, magenta, red, blue, black.
  static constexpr uint8_t kBars[8][3] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44},
                                          {112, 72, 58},   {84, 184, 198}, {65, 100, 212},
                                          {35, 212, 114},  {16, 128, 128}};

  // The same bars as red, green and blue.
  static constexpr int kBarRgb[8][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                        {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};

  // Whether view shows the bars across its width along its middle line,
  // within a few steps of each colour.
  static bool showsBars(QWidget* view) {
    const QImage shot = view->grab().toImage();
    for (int i = 0; i < 8; i++) {
      const QColor c = shot.pixelColor(shot.width() * (2 * i + 1) / 16, shot.height() / 2);
      const int got[3] = {c.red(), c.green(), c.blue()};
      for (int k = 0; k < 3; k++) {
        if (std::abs(got[k] - kBarRgb[i][k]) > 12) {
          ADD_FAILURE() << "bar " << i << " shows " << c.name().toStdString();
          return false;
        }
      }
    }
    return true;
  }

  // A frame of colour bars from the publisher's camera.
  void deliverFrame(int width = 160, int height = 90) {
    corvid::VideoFrame frame;
    frame.width = width;
    frame.height = height;
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    frame.data.assign(static_cast<size_t>(width * height + 2 * cw * ch), 128);
    const auto bar = [width](int x) { return x * 8 / width; };
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) frame.data[y * width + x] = kBars[bar(x)][0];
    uint8_t* u = frame.data.data() + width * height;
    uint8_t* v = u + cw * ch;
    for (int y = 0; y < ch; y++) {
      for (int x = 0; x < cw; x++) {
        u[y * cw + x] = kBars[bar(std::min(2 * x, width - 1))][1];
        v[y * cw + x] = kBars[bar(std::min(2 * x, width - 1))][2];
      }
    }
    engine_->deliverCameraFrame(frame);
  }

  // The camera hands a photograph (I420 at its own size).
  void deliverPicture(const std::string& file) {
    const QImage picture = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(picture.isNull()) << file;
    corvid::VideoFrame frame;
    frame.width = picture.width() & ~1;
    frame.height = picture.height() & ~1;
    const int w = frame.width;
    const int h = frame.height;
    frame.data.assign(static_cast<size_t>(w * h * 3 / 2), 128);
    uint8_t* u = frame.data.data() + w * h;
    uint8_t* v = u + (w / 2) * (h / 2);
    for (int y = 0; y < h; y++) {
      const uchar* row = picture.constScanLine(y);
      for (int x = 0; x < w; x++) {
        const int r = row[3 * x], g = row[3 * x + 1], b = row[3 * x + 2];
        frame.data[y * w + x] = static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
        if (y % 2 == 0 && x % 2 == 0) {
          u[(y / 2) * (w / 2) + x / 2] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
          v[(y / 2) * (w / 2) + x / 2] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
      }
    }
    engine_->deliverCameraFrame(frame);
  }

  // How much a box of the view's picture (fractions of the picture, which
  // the view fits into itself keeping its shape) varies from pixel to pixel:
  // a checkerboard much, its blur hardly.
  static double texture(QWidget* view, uikit::Size picture, double x0, double y0, double x1,
                        double y1) {
    const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const double scale = std::min(shot.width() / double(picture.width),
                                  shot.height() / double(picture.height));
    const double pw = picture.width * scale;
    const double ph = picture.height * scale;
    const double left = (shot.width() - pw) / 2;
    const double top = (shot.height() - ph) / 2;
    double sum = 0;
    int n = 0;
    for (int y = int(top + y0 * ph); y < int(top + y1 * ph); y++) {
      const uchar* row = shot.constScanLine(y);
      for (int x = int(left + x0 * pw); x + 1 < int(left + x1 * pw); x++) {
        sum += std::abs(row[x] - row[x + 1]);
        n++;
      }
    }
    return n > 0 ? sum / n : 0;
  }

  // The meeting window with window drawn where it stands, as a screenshot.
  std::string saveOverParent(QWidget* window, const std::string& name) {
    QImage image(parent_.size(), QImage::Format_ARGB32);
    image.fill(QColor(0xDD, 0xE1, 0xE6));
    QPainter painter(&image);
    painter.drawPixmap(window->geometry().topLeft() - parent_.geometry().topLeft(), window->grab());
    painter.end();
    const std::string path =
        uikittest::screenshotDir() + "/" + uikittest::screenshotName(name) + ".png";
    return image.save(QString::fromStdString(path)) ? path : std::string();
  }

  uikittest::KitRunLoop loop_;
  std::unique_ptr<qmrtcfake::ScopedFakeEngine> installed_;
  std::shared_ptr<qmrtcfake::FakeEngine> engine_;
  std::shared_ptr<QMSDKMeetingConfigInternal> config_;
  std::shared_ptr<MeetingService> service_;
  std::shared_ptr<QMFeedClient> publisher_;
  uikit::Window parent_{uikit::Size{1000, 640}};
  QMWindowManager windows_{[](const std::string&) { return true; }};
};

}  // namespace qmviewstest

#endif  // QMVIEWS_TESTS_QMVIEWSMEDIAFIXTURE_H
