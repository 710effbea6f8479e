// The pre-meeting preview on the offscreen kit with the fake media library's
// cameras: the window without title-bar buttons, the media dictionary, the
// picture attached once the stream is ready, the camera choice through the
// device manager without a new stream, the beauty flag, and the stream
// closed when the window hides or closes.
#include "qmwindow/qmpremeetingwindow.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qmconference/qmdevicemanager.h"
#include "qmconference/qmfeedclient.h"
#include "qmconferencetest/qmtestsettings.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "rtc/peer_connection.h"
#include "windowtest/media_fixture.h"

namespace {

namespace fake = corvid::fake;
using windowtest::designFrame;

class Preview : public windowtest::MediaFixture {
 protected:
  Preview() {
    settings_ = &qmconferencetest::useTestSettings();
    cameras({"cam-b", "cam-a"});
  }
  ~Preview() override {
    devices().reset();
    for (int type : {1, 2, 3}) settings_->writeDevice(std::nullopt, type);
  }
  static QMDeviceManager& devices() { return QMDeviceManager::sharedInstance(); }
  // These cameras (and one microphone and speaker) from now on, the first
  // current.
  void cameras(const std::vector<std::string>& ids) {
    std::vector<qmrtc::QMRTCEngineDevice> named;
    for (const std::string& id : ids) named.push_back({id, "n" + id});
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceCamera, named);
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioInput, {{"mic-1", "Mic"}});
    engine_->setDevices(qmrtc::kQMRTCMediaDeviceAudioOutput, {{"out-1", "Out"}});
    devices().updateAllDeviceName();
    loop_.runUntilIdle();
    devices().reset();
    const auto listed = devices().videoDevice();
    if (!listed.empty()) devices().setCurrntVideoInput(listed.front());
    for (const auto& d : devices().audioInputDevice()) devices().setCurrentAudioInput(d);
    for (const auto& d : devices().audioOutputDevice()) devices().setCurrentAudioOutput(d);
    loop_.runUntilIdle();
  }
  UserPersistentData* settings_ = nullptr;
};

TEST_F(Preview, TheMediaDictionaryOfTheCurrentDevices) {
  const auto current = devices().currntVideoInput();
  ASSERT_TRUE(current.has_value());
  const nlohmann::json media = QMPreMeetingViewController::mediaDictionary();
  EXPECT_EQ(media["audio"], true);
  EXPECT_EQ(media["video"], true);
  EXPECT_EQ(media["cameraId"], current->deviceId);
  EXPECT_EQ(media["vWidth"], 1280);
  EXPECT_EQ(media["vHeight"], 720);
  EXPECT_EQ(media["micId"], "mic-1");
  EXPECT_EQ(media["speakerId"], "out-1");
  // Without cameras: audio only.
  cameras({});
  const nlohmann::json audio = QMPreMeetingViewController::mediaDictionary();
  EXPECT_FALSE(audio.contains("video"));
  EXPECT_FALSE(audio.contains("vWidth"));
  EXPECT_EQ(audio["audio"], true);
}

TEST_F(Preview, ShowsTheCameraAndClosesItWhenTheWindowGoes) {
  QMUISDKPreMeetingWindow preview;
  uikit::Window* window = preview.window();
  EXPECT_TRUE(window->isTitleBarButtonHidden(uikit::TitleBarButton::kClose));
  EXPECT_TRUE(window->isTitleBarButtonHidden(uikit::TitleBarButton::kMinimize));
  EXPECT_TRUE(window->isTitleBarButtonHidden(uikit::TitleBarButton::kZoom));
  preview.showWindow();
  QMPreMeetingViewController* controller = preview.preMeetingViewController();
  QMPreMeetingView* view = controller->preMeetingView();
  ASSERT_NE(controller->localMediaStream(), nullptr);
  ASSERT_NE(controller->localClient(), nullptr);
  EXPECT_EQ(controller->localClient()->mediaStream(), controller->localMediaStream());
  EXPECT_EQ(view->cameraPopUpButton->count(), 2);
  EXPECT_EQ(view->cameraPopUpButton->currentText().toStdString(),
            devices().currntVideoInput()->deviceName);
  // The picture is attached from the main queue once the stream is ready.
  ASSERT_TRUE(loop_.runUntil([&] { return cameraTrack() != nullptr; }));
  const corvid::VideoTrackHandle track = cameraTrack();
  const std::shared_ptr<fake::Peer> rtc = peer();
  ASSERT_TRUE(loop_.runUntil([&] { return rtc->SinkCount(track) == 1; }));
  ASSERT_TRUE(deliver(*view->rendererView(), 1280, 720));
  EXPECT_EQ(designFrame(view->cameraPopUpButton).y, view->height() - 80);
  EXPECT_EQ(designFrame(view->controlView).y, view->height() - 27);
  shoot(window, "pre-meeting preview");

  // Hiding closes the stream and detaches the picture.
  window->hide();
  loop_.runUntilIdle();
  EXPECT_EQ(controller->localMediaStream(), nullptr);
  EXPECT_EQ(rtc->SinkCount(track), 0u);
  // Shown again, it opens a new one.
  preview.showWindow();
  loop_.runUntilIdle();
  ASSERT_NE(controller->localMediaStream(), nullptr);
  window->close();
  loop_.runUntilIdle();
  EXPECT_EQ(controller->localMediaStream(), nullptr);
}

TEST_F(Preview, ChoosingACameraGoesToTheDeviceManagerOnly) {
  QMUISDKPreMeetingWindow preview;
  preview.showWindow();
  QMPreMeetingViewController* controller = preview.preMeetingViewController();
  const auto stream = controller->localMediaStream();
  ASSERT_NE(stream, nullptr);
  const auto listed = devices().videoDevice();
  ASSERT_EQ(listed.size(), 2u);
  controller->cameraChanged(1);
  EXPECT_EQ(devices().currntVideoInput()->deviceId, listed[1].deviceId);
  EXPECT_EQ(controller->localMediaStream(), stream);
  controller->cameraChanged(2);
  controller->cameraChanged(-1);
  EXPECT_EQ(devices().currntVideoInput()->deviceId, listed[1].deviceId);
}

TEST_F(Preview, TheBeautyFlagFlipsAndReachesTheStream) {
  QMPreMeetingViewController controller;
  // Before the view loads there is no stream: only the flag changes.
  controller.beautyButtonPressed();
  controller.beautyButtonPressed();
  EXPECT_FALSE(controller.isOpenBeauty());
  QMUISDKPreMeetingWindow preview;
  preview.showWindow();
  QMPreMeetingViewController* shown = preview.preMeetingViewController();
  shown->preMeetingView()->beautyButton->click();
  EXPECT_TRUE(shown->isOpenBeauty());
  EXPECT_TRUE(shown->localMediaStream()->beautyFlag());
  shown->beautyButtonPressed();
  EXPECT_FALSE(shown->localMediaStream()->beautyFlag());
}

// Without the effects' library the beautifier is refused: the choice goes
// off instead of showing on over an unchanged picture.
TEST_F(Preview, ARefusedBeautifierLeavesTheChoiceOff) {
  char empty[] = "/tmp/nimbo-noeffects-XXXXXX";
  ASSERT_NE(mkdtemp(empty), nullptr);
  setenv(corvid::kEffectsFolderSetting, empty, 1);
  QMUISDKPreMeetingWindow preview;
  preview.showWindow();
  QMPreMeetingViewController* shown = preview.preMeetingViewController();
  ASSERT_NE(shown->localMediaStream(), nullptr);
  shown->preMeetingView()->beautyButton->click();
  EXPECT_FALSE(shown->isOpenBeauty());
  EXPECT_FALSE(shown->localMediaStream()->beautyFlag());
  unsetenv(corvid::kEffectsFolderSetting);
  rmdir(empty);
}

}  // namespace
