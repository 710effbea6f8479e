// The settings popover and its tip over a meeting of the fake backend: the
// rows by kind of user, the beauty row's rule and its switch, the
// enter-meeting defaults, the cell-phone button, the tip's flag, and
// screenshots for each kind of user.
#include "qmviews/qmmeetingsetting.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QImage>
#include <thread>

#include "foundation/notification.h"
#include "qmconferencetest/qmconferencestatewriter.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/userpersistentdata.h"
#include "qmviews/qmbackgroundblur.h"
#include "qmviews/qmsettingwindow.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmviewtexts.h"
#include "qmviewsmediafixture.h"
#include "rtc/peer_connection.h"

namespace {

using qmviewstest::HostRecorder;

// The fixture hooks into three process-wide places: the message sink, the record observer and the
// notification centre. TearDown has to undo each of them, or later tests would report into a
// fixture that is gone.
class SettingPopover : public qmviewstest::MediaMeeting {
 protected:
  void SetUp() override {
    MediaMeeting::SetUp();
    // The recorder is captured as a shared pointer by value. Text sent from the message mode's
    // queue after the test still finds it alive.
    QMMessageMode::setMessageSink([sent = sent_](const std::string& text) { sent->Add(text); });
    QMViewsSetRecordObserver(
        [records = records_](int64_t level, int64_t group, const nlohmann::json& params) {
          records->Add(nlohmann::json{{"level", level}, {"group", group}, {"params", params}});
        });
    // The observer is registered under this, the key by which TearDown removes it, and its block
    // touches a plain member. It must not outlast the fixture.
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, qmnotify::kBeautyChange,
        [this](const foundation::Notification&) { ++beautyChanges_; });
  }
  void TearDown() override {
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    QMViewsSetRecordObserver({});
    QMMessageMode::setMessageSink({});
    // The staff flag sits in a singleton, so it is reset for the tests that follow.
    QMClientConfigManager::sharedInstance().setIsStaff(false);
    MediaMeeting::TearDown();
  }
  // A popover for a user of that kind, shown under an anchor.
  std::unique_ptr<QMMeetingSettingViewController> popover(bool internal, bool staff) {
    config_->setIsQenInternal(internal);
    QMClientConfigManager::sharedInstance().setIsStaff(staff);
    auto p = std::make_unique<QMMeetingSettingViewController>();
    p->setManagers(&windows_, &toasts_);
    p->setDelegate(host_);
    p->setConferenceManager(service_);
    p->currentPopover()->showRelativeToRect(uikit::Rect{480, 560, 40, 40}, &parent_,
                                            uikit::RectEdge::kMinY);
    loop_.runUntilIdle();
    return p;
  }
  // Whether the message mode sent the action (after its queue ran).
  bool actionSent(const std::string& name) {
    return sent_->WaitFor(
        [&](const std::vector<std::string>& all) {
          for (const std::string& t : all)
            if (t.find("\"" + name + "\"") != std::string::npos) return true;
          return false;
        },
        20000);
  }
  std::shared_ptr<HostRecorder> host_ = std::make_shared<HostRecorder>();
  QMToastManager toasts_{&windows_};
  std::shared_ptr<nimbotest::Recorder<std::string>> sent_ =
      std::make_shared<nimbotest::Recorder<std::string>>();
  std::shared_ptr<nimbotest::Recorder<nlohmann::json>> records_ =
      std::make_shared<nimbotest::Recorder<nlohmann::json>>();
  int beautyChanges_ = 0;
};

TEST_F(SettingPopover, TheRowsAndSizeFollowTheKindOfUser) {
  publish();
  struct Case {
    bool internal, staff, backgroundModule;
    int height;
    std::vector<bool> shown;  // av, background, beauty, enter, cell phone, note
  };
  // The shown rows decide the height. For external users a row adds 50: two rows make 95, three
  // make 145. Internal users get the background row even with the module off, and being staff adds
  // rows only for internal users, as the last case shows.
  const std::vector<Case> cases = {
      {true,
       true,
       false,
       QMMeetingSettingViewController::kFullHeight,
       {true, true, true, true, true, true}},
      {true, false, false, 184, {true, true, false, true, false, false}},
      {false, false, true, 145, {true, true, true, false, false, false}},
      {false, true, false, 95, {true, false, true, false, false, false}},
  };
  for (const Case& c : cases) {
    config_->setShowBackgroundBlurModule(c.backgroundModule);
    // The module's switch is in the configuration and the server's in the service state. Both are
    // set alike, so a case does not depend on which of them the popover asks.
    QMConferenceStateWriter(*service_).setIsShowBackgroundBlur(c.backgroundModule);
    auto p = popover(c.internal, c.staff);
    EXPECT_EQ(p->view()->width(), 246);
    EXPECT_EQ(p->view()->height(), c.height);
    EXPECT_EQ(p->mainView()->height(), c.height);
    const std::vector<bool> shown = {
        !p->avSettingView()->isHidden(),     !p->backgroundBlurView()->isHidden(),
        !p->beautyView()->isHidden(),        !p->defaultEnterView()->isHidden(),
        !p->callCellphoneView()->isHidden(), !p->meetingNoteView()->isHidden()};
    EXPECT_EQ(shown, c.shown) << c.internal << c.staff;
    // Converts to a distance from the bottom using the height of this case, so the rows can be
    // checked as multiples of 50 whatever the popover's size.
    auto fromBottom = [&](QWidget* w) {
      return uikit::rectFromBottomLeft(uikit::frameOf(w), c.height).y;
    };
    EXPECT_EQ(fromBottom(p->avSettingView()), 0);
    if (c.height == 184) {
      EXPECT_EQ(fromBottom(p->defaultEnterView()), 50);
    }
    if (c.height == 145) {
      EXPECT_EQ(fromBottom(p->backgroundBlurView()), 50);
      EXPECT_EQ(fromBottom(p->beautyView()), 100);
    }
    if (c.height == 95) {
      EXPECT_EQ(fromBottom(p->beautyView()), 50);
    }
    // The four cases give four different names, so no screenshot replaces another.
    const std::string name = std::string("settings popover") +
                             (c.internal ? (c.staff ? "" : " internal") : " external") +
                             (c.backgroundModule ? " with background" : "");
    QWidget* frame = p->currentPopover()->frameView();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(uikittest::drewSomething(
        uikittest::saveScreenshot(frame->window(), uikittest::screenshotName(name))));
  }
}

TEST_F(SettingPopover, BeautyIsUsableOnlyWithVideoAndTheBackgroundButtonFollows) {
  publish();
  // Beauty needs four things at once: the server's flag, a video meeting, a publisher and a camera
  // that is on. The test starts with all of them and then takes away one at a time.
  QMConferenceStateWriter(*service_).setIsShowBeauty(true);
  config_->setBeautyEnabled(true);
  auto p = popover(false, false);
  EXPECT_TRUE(p->beautyCheckBox()->isEnabled());
  EXPECT_EQ(p->beautyCheckBox()->imageName(), "conf_check_on");
  EXPECT_TRUE(p->backGroundBlurButton()->isEnabled());
  // Camera off: the row and the background button grey out.
  publisher_->setVideoMuted(true);
  // Handing over the same service again makes the popover read the state anew.
  p->setConferenceManager(service_);
  EXPECT_FALSE(p->beautyCheckBox()->isEnabled());
  // While unusable, the box shows off even though the configuration was set to on.
  EXPECT_EQ(p->beautyCheckBox()->imageName(), "conf_check_off");
  EXPECT_FALSE(p->backGroundBlurButton()->isEnabled());
  // The title's alpha is what shows the state: 0.4 when greyed out and 1.0 when usable.
  EXPECT_DOUBLE_EQ(p->backGroundBlurButton()->fancyTitle()->color->alpha, 0.4);
  // Camera on again: both come back.
  publisher_->setVideoMuted(false);
  p->setConferenceManager(service_);
  EXPECT_TRUE(p->beautyCheckBox()->isEnabled());
  EXPECT_TRUE(p->backGroundBlurButton()->isEnabled());
  EXPECT_DOUBLE_EQ(p->backGroundBlurButton()->fancyTitle()->color->alpha, 1.0);
  // An audio meeting or a server without beauty: unusable.
  service_->videoMeeting = false;
  p->setConferenceManager(service_);
  EXPECT_FALSE(p->beautyCheckBox()->isEnabled());
  // Video is restored before the server's flag is cleared, so the next failure can come only from
  // that flag.
  service_->videoMeeting = true;
  QMConferenceStateWriter(*service_).setIsShowBeauty(false);
  p->setConferenceManager(service_);
  EXPECT_FALSE(p->beautyCheckBox()->isEnabled());
}

TEST_F(SettingPopover, TheBeautySwitchReachesTheConfigurationTheHostTheLogAndTheStream) {
  publish();
  QMConferenceStateWriter(*service_).setIsShowBeauty(true);
  auto p = popover(false, false);
  // The first switch is a real click and the second calls the handler directly, which shows that
  // the click is wired to it.
  uikittest::click(p->beautyCheckBox());
  EXPECT_TRUE(config_->beautyEnabled());
  EXPECT_TRUE(publisher_->mediaStream()->beautyFlag());
  EXPECT_EQ(p->beautyCheckBox()->imageName(), "conf_check_on");
  p->beautyCheckBoxClicked();
  EXPECT_FALSE(config_->beautyEnabled());
  EXPECT_FALSE(publisher_->mediaStream()->beautyFlag());
  EXPECT_EQ(beautyChanges_, 2);
  // The host gets the name of the state just reached: on after the first switch, off after the
  // second.
  EXPECT_EQ(host_->settled(),
            (std::vector<std::string>{"setting-beauty-on-button", "setting-beauty-off-button"}));
  const auto records = records_->Snapshot();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(
      records[0],
      (nlohmann::json{
          {"level", 3},
          {"group", 1},
          {"params", {{"value", "beautyAction"}, {"status", "open"}, {"stage", "setting"}}}}));
  EXPECT_EQ(records[1]["params"]["status"], "close");
  // Without a publisher the stream is not told; the rest happens.
  service_->setPublisher(nullptr);
  p->beautyCheckBoxClicked();
  EXPECT_TRUE(config_->beautyEnabled());
  EXPECT_EQ(beautyChanges_, 3);
}

// Without the effects' library the camera has no beautifier: the box and
// the configuration stay off (the service tells the person why).
TEST_F(SettingPopover, ABeautySwitchTheStreamRefusesStaysOff) {
  // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char empty[] = "/tmp/nimbo-noeffects-XXXXXX";
  ASSERT_NE(mkdtemp(empty), nullptr);
  // Points the effects' folder at an empty directory before anything is published, so that no
  // library can be found there.
  setenv(corvid::kEffectsFolderSetting, empty, 1);
  publish();
  QMConferenceStateWriter(*service_).setIsShowBeauty(true);
  auto p = popover(false, false);
  uikittest::click(p->beautyCheckBox());
  EXPECT_FALSE(config_->beautyEnabled());
  EXPECT_FALSE(publisher_->mediaStream()->beautyFlag());
  EXPECT_EQ(p->beautyCheckBox()->imageName(), "conf_check_off");
  // The variable belongs to the whole process. Left set, it would take the effects away from the
  // tests that follow.
  unsetenv(corvid::kEffectsFolderSetting);
  rmdir(empty);
}

TEST_F(SettingPopover, TheEnterMeetingDefaultsStartOffAndFlip) {
  UserPersistentData& stored = UserPersistentData::sharedInstance();
  // Clears what an earlier test or run stored, as otherwise the starting state would not be the
  // default.
  stored.writeString(std::nullopt, "KEY_ENTER_AUDIO_ENABLE");
  stored.writeString(std::nullopt, "KEY_ENTER_VIDEO_ENABLE");
  auto p = popover(true, false);
  EXPECT_EQ(p->microphoneMuteBox()->imageName(), "conf_check_off");
  EXPECT_EQ(p->cameraMuteBox()->imageName(), "conf_check_off");
  EXPECT_FALSE(stored.readEnterAudioMuteFlag());
  // Box, stored flag and message move together: turning the box on stores true and sends
  // "setting-mic-on", and turning it off stores false and sends "setting-mic-off". The camera box
  // works the same way with its own key.
  p->microphoneMuteCheckBoxClicked();
  EXPECT_TRUE(stored.readEnterAudioMuteFlag());
  EXPECT_EQ(p->microphoneMuteBox()->imageName(), "conf_check_on");
  EXPECT_TRUE(actionSent("setting-mic-on"));
  p->microphoneMuteCheckBoxClicked();
  EXPECT_FALSE(stored.readEnterAudioMuteFlag());
  EXPECT_TRUE(actionSent("setting-mic-off"));
  p->cameraMuteCheckBoxClicked();
  EXPECT_TRUE(stored.readEnterVideoMuteFlag());
  EXPECT_TRUE(actionSent("setting-camera-on"));
  p->cameraMuteCheckBoxClicked();
  EXPECT_TRUE(actionSent("setting-camera-off"));
  EXPECT_FALSE(stored.readEnterVideoMuteFlag());
}

TEST_F(SettingPopover, TheCellPhoneButtonCallsUntilThePhoneLeaves) {
  publish();
  QMClientConfigManager::sharedInstance().setIsStaff(true);
  auto p = popover(true, true);
  NXFancyButton* button = p->changeAudioToCellPhoneButton();
  // The first press places the call: the popover closes, the button greys out and the action is
  // sent. It stays grey until the phone is known to have left.
  p->changeAudioToCellPhoneButtonPressed();
  EXPECT_FALSE(p->currentPopover()->isShown());
  EXPECT_DOUBLE_EQ(button->fancyTitle()->color->alpha, 0.4);
  EXPECT_TRUE(actionSent("setting-call-self-phone"));
  // The phone is in the meeting: the button does nothing and the popover
  // stays.
  publisher_->participant = std::make_shared<QMParticipant>();
  QMCallState legs;
  legs.online = 1;
  legs.extension = 1;
  legs.cellphone = 1;
  // The state is copied into the participant, so the later change has to be made there and not on
  // legs.
  publisher_->participant->callState = legs;
  // The first press closed the popover. It is shown again so that its staying open means
  // something.
  p->currentPopover()->showRelativeToRect(uikit::Rect{480, 560, 40, 40}, &parent_,
                                          uikit::RectEdge::kMinY);
  loop_.runUntilIdle();
  p->changeAudioToCellPhoneButtonPressed();
  EXPECT_TRUE(p->currentPopover()->isShown());
  // While it is there, its leaving is not yet told.
  qmnotify::post<qmnotify::SelfCellPhoneLeave>();
  loop_.runUntilIdle();
  EXPECT_DOUBLE_EQ(button->fancyTitle()->color->alpha, 0.4);
  publisher_->participant->callState->cellphone = -1;
  // The phone left: ready again, also when told from another thread.
  std::thread([] { qmnotify::post<qmnotify::SelfCellPhoneLeave>(); }).join();
  ASSERT_TRUE(loop_.runUntil([&] { return button->fancyTitle()->color->alpha == 1.0; }));
  EXPECT_EQ(button->titleText(), QMViewsText("MEETING_SETTING_CELLPHONE_TIPS"));
}

TEST_F(SettingPopover, TheRowsOpenTheSettingsAndBackgroundWindows) {
  publish();
  auto p = popover(true, true);
  p->avSettingPressed();
  loop_.runUntilIdle();
  ASSERT_NE(windows_.settingWindowController(), nullptr);
  EXPECT_TRUE(windows_.settingWindowController()->window()->isVisible());
  EXPECT_FALSE(p->currentPopover()->isShown());
  EXPECT_EQ(host_->settled(), (std::vector<std::string>{"setting-open-button"}));
  // Opening the background window works with the popover already closed and, unlike the settings
  // row, tells the host nothing. The count below therefore stays at one.
  p->backgroundBlurPressed();
  loop_.runUntilIdle();
  ASSERT_NE(windows_.backgroundBlurWindowController(), nullptr);
  EXPECT_TRUE(windows_.backgroundBlurWindowController()->window()->isVisible());
  EXPECT_EQ(host_->settled().size(), 1u);
}

TEST_F(SettingPopover, TheTipStoresItsFlagWhenClosed) {
  qmviewstest::ViewsLanguage language("en");
  UserPersistentData& stored = UserPersistentData::sharedInstance();
  // Removes the stored flag, so the tip starts as one that was never closed.
  stored.writeString(std::nullopt, "KEY_NEW_VERSION_TIPS");
  QMMeetingSettingNewTipsViewController tip;
  // With this behaviour the popover does not close by itself on a click elsewhere. Closing goes
  // through the handler that stores the flag.
  EXPECT_EQ(tip.currentPopover()->behavior(), uikit::PopoverBehavior::kApplicationDefined);
  tip.currentPopover()->showRelativeToRect(uikit::Rect{480, 560, 40, 40}, &parent_,
                                           uikit::RectEdge::kMinY);
  loop_.runUntilIdle();
  // There is a separate description for English, and just one of the two may be visible.
  EXPECT_TRUE(tip.settingDesc()->isHidden());
  EXPECT_FALSE(tip.settingDescEn()->isHidden());
  EXPECT_EQ(tip.detailDesc()->stringValue(), QMViewsText("NEW_TIPS_DESC"));
  // Showing the tip is not enough to store the flag. Until it is closed, it still counts as not
  // shown.
  EXPECT_FALSE(stored.isNewVersionAlreadyShow());
  tip.closeHoverButtonPressed();
  EXPECT_TRUE(stored.isNewVersionAlreadyShow());
  EXPECT_FALSE(tip.currentPopover()->isShown());
}

}  // namespace
