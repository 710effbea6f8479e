// The settings window over a meeting of the fake media backend: the lists
// of the device manager and their selection, choices and hot-plug, the
// preview attached once per meeting, the level meter and the speaker test,
// the speaking animation, and a screenshot.
#include "qmviews/qmsettingwindow.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <thread>

#include "foundation/notification.h"
#include "qmconference/qmfeedsuserinfo.h"
#include "qmrtc/qmrtcmediadevicemanager.h"
#include "qmsdk/qmnotifications.h"
#include "qmviews/qmviewtexts.h"
#include "qmviewsmediafixture.h"

namespace {

namespace fake = corvid::fake;
using qmviewstest::DeviceSet;
using qmviewstest::HostRecorder;
using std::chrono::milliseconds;

// The texts as the user sees them, in list order, so one comparison covers both the labels and
// their order.
std::vector<std::string> items(QComboBox* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->itemText(i).toStdString());
  return out;
}

class SettingWindow : public qmviewstest::MediaMeeting {
 protected:
  // Without a service the fixture's own meeting is used; another one stands for a change of
  // meeting. The controller is fetched after the loop has settled, so the lists and the preview
  // can be read straight away.
  QMSettingWindowController* show(std::shared_ptr<QMConferenceManagerProtocol> service = nullptr) {
    windows_.showSettingWindowWithConferenceManager(service ? service : service_, host_);
    loop_.runUntilIdle();
    return windows_.settingWindowController();
  }
  // Records the names of the actions the window reports to its host, in the order they arrive.
  std::shared_ptr<HostRecorder> host_ = std::make_shared<HostRecorder>();
};

TEST_F(SettingWindow, ListsTheDevicesInTheManagersOrderWithTheCurrentOnesSelected) {
  publish();
  QMSettingWindowController* w = show();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(items(w->cameraPopUpButton()), (std::vector<std::string>{"nCam A", "nCam B"}));
  EXPECT_EQ(items(w->micPopUpButton()), (std::vector<std::string>{"nMic A", "nMic B"}));
  EXPECT_EQ(items(w->speakerPopUpButton()), (std::vector<std::string>{"nSpk A"}));
  // The selection is compared with the device manager's current devices instead of fixed names, so
  // the test does not depend on which device the manager takes first.
  QMDeviceManager& devices = QMDeviceManager::sharedInstance();
  ASSERT_TRUE(devices.currntVideoInput());
  EXPECT_EQ(w->cameraPopUpButton()->currentText().toStdString(),
            devices.currntVideoInput()->deviceName);
  EXPECT_EQ(w->micPopUpButton()->currentText().toStdString(),
            devices.currentAudioInput()->deviceName);
  EXPECT_EQ(w->selectedAudioOutput()->deviceId, devices.currentAudioOutput()->deviceId);
  EXPECT_TRUE(w->cameraPopUpButton()->isEnabled());
  uikit::Window* win = w->window();
  EXPECT_EQ(win->parentWindow(), &parent_);
  EXPECT_EQ(win->geometry().center(), parent_.geometry().center());
  EXPECT_EQ(w->settingTextField()->stringValue(), QMViewsText("SETTING_WINDOW_TITLE"));
}

// Two sinks of one sound server share their description: their items name
// the devices apart, and the current one's own item is selected.
TEST_F(SettingWindow, DevicesOfOneDescriptionShowTheirOwnNamesAndTheCurrentOneIsSelected) {
  qmviewstest::ViewsLanguage language("en");
  // Cameras, microphones, speakers. A description used twice in one list gets the device id added,
  // as in "Same (cam-1)"; two devices with no description show their bare ids. A single one
  // without a description stays empty. Repeats count within one list: "Null Output" occurs once
  // among the microphones and stays plain there, though two speakers share it.
  devices({{{"Same", "cam-1"}, {"Same", "cam-2"}, {"", "cam-3"}},
           {{"", "mic-1"}, {"", "mic-2"}, {"Null Output", "SpeakerA.monitor"}},
           {{"<i>Spk</i>", "spk-1"}, {"Null Output", "SpeakerA"}, {"Null Output", "SpeakerB"}}});
  QMDeviceManager& devices = QMDeviceManager::sharedInstance();
  // The chosen camera and speaker are each the second of a pair with the same description. A
  // selection found by description would stop at the first, index 0 or 1, so it has to go by
  // device.
  devices.setCurrntVideoInput(devices.videoDevice()[1]);
  devices.setCurrentAudioInput(devices.audioInputDevice()[1]);
  devices.setCurrentAudioOutput(devices.audioOutputDevice()[2]);
  loop_.runUntilIdle();
  QMSettingWindowController* w = show();
  EXPECT_EQ(items(w->cameraPopUpButton()), (std::vector<std::string>{"Same (cam-1)", "Same (cam-2)", ""}));
  EXPECT_EQ(items(w->micPopUpButton()), (std::vector<std::string>{"mic-1", "mic-2", "Null Output"}));
  EXPECT_EQ(items(w->speakerPopUpButton()),
            (std::vector<std::string>{"<i>Spk</i>", "Null Output (SpeakerA)", "Null Output (SpeakerB)"}));
  EXPECT_EQ(w->cameraPopUpButton()->currentIndex(), 1);
  EXPECT_EQ(w->micPopUpButton()->currentIndex(), 1);
  EXPECT_EQ(w->speakerPopUpButton()->currentIndex(), 2);
  // The third camera's label is empty, but the list has items, so the text for no camera must not
  // appear.
  EXPECT_TRUE(w->cameraPopUpButton()->placeholderText().isEmpty());
  const std::string path = saveOverParent(w->window(), "meeting settings window same descriptions");
  EXPECT_TRUE(uikittest::drewSomething(path));
  // The row is turned back into a device id: index 1 is the first of the two with the same
  // description.
  w->speakerChanged(1);
  EXPECT_EQ(devices.currentAudioOutput()->deviceId, "SpeakerA");
}

TEST_F(SettingWindow, WithoutACameraTheCameraListSaysSo) {
  qmviewstest::ViewsLanguage language("en");
  // The empty first list means no camera; microphone and speaker stay, so just the camera list
  // should show its placeholder.
  devices({{}, {{"nMic A", "mic-a"}}, {{"nSpk A", "spk-a"}}});
  QMSettingWindowController* w = show();
  EXPECT_EQ(w->cameraPopUpButton()->count(), 0);
  EXPECT_EQ(w->cameraPopUpButton()->placeholderText().toStdString(), QMViewsText("SETTING_NO_CAMERA"));
  EXPECT_TRUE(w->micPopUpButton()->placeholderText().isEmpty());
  const std::string path = saveOverParent(w->window(), "meeting settings window without a camera");
  EXPECT_TRUE(uikittest::drewSomething(path));
  // A camera plugged in takes the text's place.
  devices({{{"nCam A", "cam-a"}}, {{"nMic A", "mic-a"}}, {{"nSpk A", "spk-a"}}});
  // The change reaches the open window through the loop, so the test waits for the row instead of
  // expecting it at once.
  ASSERT_TRUE(loop_.runUntil([&] { return w->cameraPopUpButton()->count() == 1; }));
  EXPECT_TRUE(w->cameraPopUpButton()->placeholderText().isEmpty());
}

TEST_F(SettingWindow, ChoicesSwitchTheDeviceAndEveryListTellsTheHost) {
  publish();
  QMSettingWindowController* w = show();
  QMDeviceManager& devices = QMDeviceManager::sharedInstance();
  // Choices are row numbers in the lists, so 1 is the second device, mic-b or cam-b.
  w->micChanged(1);
  w->cameraChanged(1);
  loop_.runUntilIdle();
  EXPECT_EQ(devices.currentAudioInput()->deviceId, "mic-b");
  EXPECT_EQ(devices.currntVideoInput()->deviceId, "cam-b");
  EXPECT_EQ(w->selectedAudioInput()->deviceId, "mic-b");
  // No choice, or one the list no longer has: nothing changes.
  w->speakerChanged(-1);
  // With one speaker and two microphones, rows 5 and 2 both lie past the end, and -1 is Qt's index
  // for no selection.
  w->speakerChanged(5);
  w->micChanged(2);
  loop_.runUntilIdle();
  EXPECT_EQ(devices.currentAudioInput()->deviceId, "mic-b");
  EXPECT_EQ(devices.currentAudioOutput()->deviceId, "spk-a");
  w->testButtonPressed();
  // The host hears of each call in order, also of the three that changed no device, so its record
  // has six entries.
  EXPECT_EQ(host_->settled(),
            (std::vector<std::string>{"setting-switch-mic-button", "setting-switch-camera-button",
                                      "setting-switch-speak-button", "setting-switch-speak-button",
                                      "setting-switch-mic-button", "setting-test-speak-button"}));
  // The bell is the bundle's, as a file the player can read.
  ASSERT_FALSE(w->audioFilePath().empty());
  EXPECT_EQ(qmrtc::QMRTCMediaDeviceManager::sharedInstance().lastPlayedFile(), w->audioFilePath());
  QFile bell(QString::fromStdString(w->audioFilePath()));
  ASSERT_TRUE(bell.open(QIODevice::ReadOnly));
  // RIFF is the signature that opens a WAV file, so the path leads to real sound data and not just
  // to an existing name.
  EXPECT_EQ(bell.read(4), QByteArray("RIFF"));
}

// Pressed, the speaker test shows beside its text that it plays, for the
// bell's time; a second press starts that time again; closing ends it.
TEST_F(SettingWindow, TheSpeakerTestShowsThatItPlays) {
  qmviewstest::ViewsLanguage language("en");
  publish();
  QMSettingWindowController* w = show();
  QMSpeakerGifImageView* sign = w->testSpeakerPlayingView();
  ASSERT_NE(sign, nullptr);
  EXPECT_TRUE(sign->isHidden());
  w->testButtonPressed();
  ASSERT_EQ(qmrtc::QMRTCMediaDeviceManager::sharedInstance().lastPlayedFile(), w->audioFilePath());
  EXPECT_FALSE(sign->isHidden());
  EXPECT_TRUE(sign->isAnimating());
  // At 30 ms a frame this leaves time for three steps; right after the press no frame need have
  // been drawn yet.
  loop_.advance(milliseconds(90));
  EXPECT_FALSE(sign->frameName().empty()) << "a frame is drawn";
  // Beside the text, under nothing else.
  const QFontMetrics metrics(w->testSpeakerButton()->font());
  // The text ends at the button's left edge plus its width in the button's font, and the sign has
  // to start to the right of that.
  EXPECT_GT(sign->geometry().left(), w->testSpeakerButton()->geometry().left() +
                                         metrics.horizontalAdvance(w->testSpeakerButton()->text()));
  EXPECT_FALSE(sign->geometry().intersects(w->speakerPopUpButton()->geometry()));
  const std::string path = saveOverParent(w->window(), "meeting settings window speaker test");
  EXPECT_TRUE(uikittest::drewSomething(path));

  // The second press comes 990 ms after the first. 1000 ms later the sign is still up, and after
  // 600 more it is gone, so one press lasts between 1000 and 1600 ms. The first press alone would
  // have run out before the check at 1990 ms, which shows that the second one starts the time
  // again.
  loop_.advance(milliseconds(900));
  w->testButtonPressed();
  loop_.advance(milliseconds(1000));
  EXPECT_FALSE(sign->isHidden()) << "the second press's time";
  loop_.advance(milliseconds(600));
  EXPECT_TRUE(sign->isHidden());
  EXPECT_FALSE(sign->isAnimating());

  w->testButtonPressed();
  EXPECT_FALSE(sign->isHidden());
  // No time is advanced after the close, so the sign has to go because of the closing and not
  // because its time ran out.
  w->window()->close();
  loop_.runUntilIdle();
  EXPECT_TRUE(sign->isHidden());
  EXPECT_FALSE(sign->isAnimating());
}

TEST_F(SettingWindow, PluggingAndUnpluggingRebuildsTheListsAndTheirSelection) {
  // Each later call of devices() gives the full new set, not a difference: a device left out has
  // been unplugged.
  publish();
  QMSettingWindowController* w = show();
  // The current microphone goes: the manager takes its first remaining one.
  devices(
      {{{"nCam A", "cam-a"}, {"nCam B", "cam-b"}}, {{"nMic B", "mic-b"}}, {{"nSpk A", "spk-a"}}});
  ASSERT_TRUE(loop_.runUntil([&] { return items(w->micPopUpButton()).size() == 1; }));
  EXPECT_EQ(w->micPopUpButton()->currentText().toStdString(), "nMic B");
  // A new one comes.
  devices({{{"nCam A", "cam-a"}, {"nCam B", "cam-b"}},
           {{"nMic B", "mic-b"}, {"nMic C", "mic-c"}},
           {{"nSpk A", "spk-a"}}});
  ASSERT_TRUE(loop_.runUntil([&] { return items(w->micPopUpButton()).size() == 2; }));
  EXPECT_EQ(w->micPopUpButton()->currentText().toStdString(),
            QMDeviceManager::sharedInstance().currentAudioInput()->deviceName);
  // A post from another thread rebuilds on the main thread.
  w->micPopUpButton()->clear();
  // The list was emptied by hand, so two rows can come back just through a rebuild. The thread has
  // ended before the loop runs, which leaves the rebuild to the main thread.
  std::thread([] { qmnotify::post<qmnotify::DeviceChange>(); }).join();
  ASSERT_TRUE(loop_.runUntil([&] { return w->micPopUpButton()->count() == 2; }));
}

TEST_F(SettingWindow, AnAudioOnlyMeetingDisablesTheCameraList) {
  // Set before the window is shown, so this covers the state at opening, not a change while it is
  // open.
  service_->videoMeeting = false;
  QMSettingWindowController* w = show();
  EXPECT_FALSE(w->cameraPopUpButton()->isEnabled());
}

TEST_F(SettingWindow, ThePreviewShowsTheCameraAndAttachesOncePerMeeting) {
  // Shown first without a publisher and then again with one, so the second show has to pick up the
  // camera that was missing.
  QMSettingWindowController* w = show();
  // No publisher: the placeholder.
  EXPECT_FALSE(w->noVideoView()->isHidden());
  EXPECT_TRUE(w->rightView()->isHidden());
  EXPECT_FALSE(w->videoIsRender());
  publish();
  w = show();
  EXPECT_TRUE(w->noVideoView()->isHidden());
  EXPECT_FALSE(w->rightView()->isHidden());
  EXPECT_TRUE(w->videoIsRender());
  const corvid::VideoTrackHandle track = cameraTrack();
  const std::shared_ptr<fake::Peer> rtc = peer();
  EXPECT_EQ(rtc->SinkCount(track), 1u);
  deliverFrame();
  // A frame takes its way to the view through the loop, so the size and the picture are checked
  // once one has been drawn.
  ASSERT_TRUE(loop_.runUntil([&] { return w->videoView()->framesDrawn() >= 1; }, 20000));
  EXPECT_EQ(w->videoView()->videoSize(), (uikit::Size{160, 90}));
  EXPECT_TRUE(showsBars(w->videoView().get()));
  // Shown again for the same meeting: no second attach.
  uint64_t plays = fake::CallCount("AddVideoSink");
  // Calls are counted because the number of sinks would be 1 again after a detach and a new
  // attach, and would hide it.
  show();
  EXPECT_EQ(fake::CallCount("AddVideoSink"), plays);
  // Another meeting attaches again.
  publisher_->mediaStream()->stopPlayWithView(w->videoView().get());
  ASSERT_EQ(rtc->SinkCount(track), 0u);
  show();
  EXPECT_EQ(rtc->SinkCount(track), 0u);
  // A second service object with the same publisher: just the meeting differs, so the new attach
  // can have no other cause.
  auto other = std::make_shared<qmviewstest::MeetingService>(config_, nullptr);
  other->setPublisher(publisher_);
  w = show(other);
  EXPECT_EQ(rtc->SinkCount(track), 1u);
  // The camera turned off and on again.
  auto post = [&](bool muted) {
    publisher_->setVideoMuted(muted);
    QMFeedsUserInfo info(QMFeedsUserInfo::kClientKey, {publisher_});
    foundation::UserInfo user = info.userInfo();
    user.emplace("videoAction", foundation::Value::int8(1));
    foundation::NotificationCenter::defaultCenter().post(qmnotify::kAudioVideoChangeNotification,
                                                         service_.get(), std::move(user));
    loop_.runUntilIdle();
  };
  post(true);
  EXPECT_FALSE(w->noVideoView()->isHidden());
  // Nobody sees the camera turned off: it captures nothing.
  EXPECT_TRUE(rtc->CapturePaused(track));
  // Turning the camera on again has to undo both effects, the placeholder and the paused capture.
  post(false);
  EXPECT_TRUE(w->noVideoView()->isHidden());
  EXPECT_FALSE(rtc->CapturePaused(track));
}

TEST_F(SettingWindow, TheMeterFollowsThePublishersLevelEverySecondWhileOpen) {
  publish();
  QMSettingWindowController* w = show();
  publisher_->iLevel = 5000;
  // The level is already set, but the meter stays at 0 until the first second has passed.
  EXPECT_EQ(w->iLevelProgress()->doubleValue(), 0);
  loop_.advance(milliseconds(1000));
  EXPECT_EQ(w->iLevelProgress()->doubleValue(), 5000);
  // 5000 of 10000 on 260 points: 130 filled.
  EXPECT_EQ(w->iLevelProgress()->width(), 260);
  EXPECT_EQ(w->iLevelProgress()->height(), 8);
  EXPECT_EQ(w->iLevelProgress()->filledWidth(260), 130);
  const QImage bar = w->iLevelProgress()->grab().toImage();
  // Pixels 0 to 129 are filled and 130 is the first empty one, so these two sit on either side of
  // the edge. Row 4 is the middle of the bar's 8.
  EXPECT_EQ(bar.pixelColor(129, 4), QColor(0x17, 0x93, 0xE6));
  EXPECT_EQ(bar.pixelColor(130, 4), QColor(0xD2, 0xD7, 0xDE));
  // Closed: the meter stops and lets the publisher go.
  windows_.closeSettingWindow();
  loop_.runUntilIdle();
  EXPECT_FALSE(w->isLevelTimerRunning());
  // The controller outlives the closed window and can still be read here, but it must no longer
  // hold the publisher.
  EXPECT_EQ(w->publisher(), nullptr);
  publisher_->iLevel = 7000;
  // Three seconds would be three readings if the timer still ran. The meter keeps its last value,
  // 5000, and goes back to 0 with the next show, not with the close.
  loop_.advance(milliseconds(3000));
  EXPECT_EQ(w->iLevelProgress()->doubleValue(), 5000);
  // The next show starts it from 0.
  show();
  EXPECT_EQ(w->iLevelProgress()->doubleValue(), 0);
  loop_.advance(milliseconds(1000));
  EXPECT_EQ(w->iLevelProgress()->doubleValue(), 7000);
}

TEST(LevelMeter, FillsByValueOverMaximum) {
  uikittest::KitRunLoop loop;
  struct Case {
    double value, max;
    int filled;
  };
  // The filled width is value over maximum times 260, kept within the bar: 12000 of 10000 stops at
  // 260 and -5 gives 0. A maximum of 0 gives 0 instead of a division by zero, and 1 of 10000 comes
  // to 0.026, which is 0 whole points.
  for (const Case& c : {Case{5000, 10000, 130}, Case{12000, 10000, 260}, Case{0, 10000, 0},
                        Case{-5, 10000, 0}, Case{100, 0, 0}, Case{1, 10000, 0}}) {
    QMProgressIndictor bar(uikit::Rect{0, 0, 260, 8}, uikit::Color::black(), uikit::Color::white(),
                           0, c.max, c.value);
    EXPECT_EQ(bar.filledWidth(260), c.filled) << c.value << " of " << c.max;
  }
}

TEST(SpeakingAnimation, EighteenFramesEveryThirtyMillisecondsWhileShown) {
  uikittest::KitRunLoop loop;
  uikit::Window window(uikit::Size{40, 40});
  window.makeKeyAndOrderFront();
  auto* view = new QMSpeakerGifImageView(&window);
  // Becoming visible is what starts the animation; there is no separate start call.
  view->setVisible(true);
  ASSERT_TRUE(view->isAnimating());
  loop.advance(milliseconds(30));
  EXPECT_EQ(view->frameName(), "speak_ani_0");
  // The first step showed frame 0, and 17 more reach frame 17, the last. num() is the frame to
  // draw next, so it has already wrapped to 0 by then.
  for (int i = 0; i < 17; ++i) loop.advance(milliseconds(30));
  EXPECT_EQ(view->frameName(), "speak_ani_17");
  EXPECT_EQ(view->num(), 0);
  loop.advance(milliseconds(30));
  EXPECT_EQ(view->frameName(), "speak_ani_0");
  // The big set changes the names and not the count: frame 0 has just been drawn, so the next is 1
  // of the big set.
  view->setShowBig(true);
  loop.advance(milliseconds(30));
  EXPECT_EQ(view->frameName(), "speak_ani_l_1");
  // Hidden and shown again: a fresh start at frame 0.
  view->setVisible(false);
  EXPECT_FALSE(view->isAnimating());
  // Ten steps' worth of time while hidden leaves the last frame name as it was, so the timer is
  // stopped and not just unseen.
  loop.advance(milliseconds(300));
  EXPECT_EQ(view->frameName(), "speak_ani_l_1");
  view->setVisible(true);
  // The count restarts on showing, yet the size choice is kept: the next frame is 0 of the big
  // set.
  EXPECT_EQ(view->num(), 0);
  loop.advance(milliseconds(30));
  EXPECT_EQ(view->frameName(), "speak_ani_l_0");
}

TEST_F(SettingWindow, Screenshot) {
  qmviewstest::ViewsLanguage language("en");
  publish();
  QMSettingWindowController* w = show();
  // A larger frame than the default 160 by 90, with the same proportions.
  deliverFrame(320, 180);
  ASSERT_TRUE(loop_.runUntil([&] { return w->videoView()->framesDrawn() >= 1; }, 20000));
  publisher_->iLevel = 6200;
  // The meter reads the level once a second, so a full second brings 6200 into the picture: 6200
  // of 10000 on 260 points is about 161 filled.
  loop_.advance(milliseconds(1000));
  loop_.runUntilIdle();
  const std::string path = saveOverParent(w->window(), "meeting settings window");
  // An empty path would mean that no screenshot was saved, so the test stops here before it looks
  // at the drawing.
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(uikittest::drewSomething(path));
}

}  // namespace
