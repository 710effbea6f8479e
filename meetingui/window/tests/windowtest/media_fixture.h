// The window views' tests on the kit's offscreen application with the media
// framework's fake engine: camera streams whose frames the test hands in at
// a size it chooses (four colour bars), feeds on a real conference service,
// and screenshots.
#ifndef WINDOWTEST_MEDIA_FIXTURE_H
#define WINDOWTEST_MEDIA_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmrecordingmeetingapi.h"
#include "qmconferencetest/qmrecordingservices.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmrtcfake/fake_engine.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "rtcfake/fake_rtc.h"
#include "rtctest/colour_bars.h"
#include "uikittest/kit_test.h"

namespace windowtest {

using Feed = std::shared_ptr<QMFeedClient>;

// A widget's frame as the design gives it: from its parent's bottom left.
inline uikit::Rect designFrame(const QWidget* w) {
  return uikit::rectFromBottomLeft(uikit::frameOf(w), w->parentWidget()->height());
}

// Four upright colour bars (I420) of the given size.
using rtctest::ColourBars;

class MediaFixture : public ::testing::Test {
 protected:
  MediaFixture() {
    corvid::fake::Reset();
    QMBundleBridge::setLanguage(std::string("en"));
    config_->setIsQenInternal(false);
    service_->setServices(services_);
    service_->setMeetingApi(api_);
  }
  ~MediaFixture() override {
    service_.reset();
    loop_.runUntilIdle();
    QMClientConfigManager::sharedInstance().setIsStaff(false);
    QMBundleBridge::setLanguage(std::nullopt);
  }
  // The camera track made last and the RTC peer connection it is on.
  corvid::VideoTrackHandle cameraTrack() const { return engine_->camera(); }
  std::shared_ptr<corvid::fake::Peer> peer() const { return engine_->peer(); }
  // A camera stream with its tracks.
  static std::shared_ptr<qmrtc::QMRTCMediaStream> camera() {
    auto stream =
        qmrtc::QMRTCMediaStream::initWithMediaDictionary({{"audio", true}, {"video", true}}, {});
    stream->initStream();
    return stream;
  }
  // A member's feed (memberType 1 person, 2 room) on the service.
  Feed member(const std::string& uuid, const std::string& name, int64_t memberType = 1,
              bool online = true) {
    auto f = std::make_shared<QMFeedClient>();
    f->uuid = uuid;
    f->setDisplay(name);
    f->participant = std::make_shared<QMParticipant>();
    f->participant->memberType = memberType;
    f->participant->memberUUID = uuid;
    QMCallState call;
    call.online = online ? 1 : 0;
    f->participant->callState = call;
    f->conferenceManager = service_;
    return f;
  }
  // Hands a frame of that size to the last camera's track and waits until
  // view drew it.
  bool deliver(qmrtc::QMRTCMediaVideoRenderView& view, int width, int height) {
    const uint64_t drawn = view.framesDrawn();
    engine_->deliverCameraFrame(ColourBars(width, height));
    return loop_.runUntil(
        [&] {
          return view.framesDrawn() > drawn &&
                 view.videoSize() == (uikit::Size{width, height});
        },
        20000);
  }
  void shoot(QWidget* widget, const std::string& name) {
    loop_.runUntilIdle();
    const std::string path = uikittest::saveScreenshot(widget, uikittest::screenshotName(name));
    EXPECT_TRUE(uikittest::drewSomething(path)) << name;
  }

  // Installed before the service below makes anything, and put back last.
  qmrtcfake::ScopedFakeEngine installed_;
  const std::shared_ptr<qmrtcfake::FakeEngine> engine_ = installed_.engine();
  uikittest::KitRunLoop loop_;
  std::shared_ptr<QMSDKMeetingConfigInternal> config_ =
      std::make_shared<QMSDKMeetingConfigInternal>();
  std::shared_ptr<QMRecordingServices> services_ = std::make_shared<QMRecordingServices>();
  std::shared_ptr<QMRecordingMeetingApi> api_ = std::make_shared<QMRecordingMeetingApi>();
  std::shared_ptr<QMConferenceService> service_ =
      std::make_shared<QMConferenceService>(config_, nullptr);
};

}  // namespace windowtest

#endif  // WINDOWTEST_MEDIA_FIXTURE_H
