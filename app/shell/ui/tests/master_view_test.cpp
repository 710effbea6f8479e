// The main panel: the name's height by its length, the meeting-room line,
// the registration banners moving the settings button, the two-second
// message line and the entries that log their line.
#include "shelluitest.h"

namespace {

using shelluitest::ShellUi;
using MainPanel = ShellUi;

// Puts a fresh contact in the model as the signed-in user. The tests follow it with
// initMasterView, showLoginAccountName or jumpToMasterView, which bring the values to the labels.
void Publish(const std::string& name, const std::string& room) {
  auto c = std::make_shared<ContactData>();
  c->name = name;
  c->virtualRoomId = room;
  NimboQenModel::setLoginUserContactData(c);
}

// Checks both sides of the limit. The first name has 11 characters and stays short, the second has
// 12 and goes tall. In UTF-8 the first already takes 33 bytes, so the length has to be counted in
// characters, not bytes.
TEST_F(MainPanel, ANameOfMoreThan11CharactersTakesTwoLines) {
  MasterViewController* vc = MasterViewController::shareInstance();
  Publish("一二三四五六七八九十一", "9100001");
  vc->initMasterView();
  EXPECT_EQ(vc->loginNameLabel->stringValue(), "一二三四五六七八九十一");
  EXPECT_EQ(vc->loginNameLabeHeightConstraint(), MasterViewController::kNameHeightShort);
  EXPECT_EQ(vc->loginNameLabel->frame().height, 45);
  EXPECT_EQ(vc->meetingNumberLabel->stringValue(), "专属会议室号9100001");
  Publish("一二三四五六七八九十一二", "9100002");
  vc->showLoginAccountName();
  EXPECT_EQ(vc->loginNameLabeHeightConstraint(), MasterViewController::kNameHeightLong);
  EXPECT_EQ(vc->loginNameLabel->frame().height, 75);
  // The room line has to move down with the taller name: its top must lie below the name's top
  // plus the new 75, or the two would overlap.
  EXPECT_GT(vc->meetingNumberLabel->frame().y, vc->loginNameLabel->frame().y + 75);
  EXPECT_EQ(vc->meetingNumberLabel->stringValue(), "专属会议室号9100002");
  // Without a name the label is emptied and the room line stays.
  Publish("", "9100003");
  vc->showLoginAccountName();
  EXPECT_EQ(vc->loginNameLabel->stringValue(), "");
  EXPECT_EQ(vc->meetingNumberLabel->stringValue(), "专属会议室号9100003");
}

TEST_F(MainPanel, TheBannersFollowTheRegistrationAndMoveTheSettingsButton) {
  LoginViewController* login = OpenLogin();
  Publish("张三", "9100001");
  login->jumpToMasterView();
  MasterViewController* vc = login->masterViewController;
  EXPECT_TRUE(NimboPadViewController::getIsOnMasterView());
  vc->updateCsvServerStatus(true);
  EXPECT_TRUE(vc->disconnectServerView->isHidden());
  EXPECT_TRUE(vc->reconnectServerView->isHidden());
  EXPECT_EQ(vc->settingButtonTopConstraint(), MasterViewController::kSettingTopBare);
  uikittest::saveScreenshot(TheLoginWindow(), "main panel registered");
  vc->updateCsvServerStatus(false);
  EXPECT_FALSE(vc->disconnectServerView->isHidden());
  EXPECT_EQ(vc->settingButtonTopConstraint(), MasterViewController::kSettingTopBanner);
  // Compared with the banner's real height as well as the constant, so a banner grown taller than
  // the offset would fail here.
  EXPECT_GE(vc->settingButton->frame().y, vc->disconnectServerView->frame().height);
  uikittest::saveScreenshot(TheLoginWindow(), "main panel unregistered");
  // The two banners replace each other and share one offset, so the button stays where it is while
  // the text changes.
  vc->showReConnectServerView();
  EXPECT_TRUE(vc->disconnectServerView->isHidden());
  EXPECT_FALSE(vc->reconnectServerView->isHidden());
  EXPECT_EQ(vc->settingButtonTopConstraint(), MasterViewController::kSettingTopBanner);
  uikittest::saveScreenshot(TheLoginWindow(), "main panel registering");
  // Registration succeeds straight from the reconnecting look, so this call has to clear that
  // banner too, not just the disconnected one.
  vc->updateCsvServerStatus(true);
  EXPECT_TRUE(vc->reconnectServerView->isHidden());
  EXPECT_EQ(vc->settingButtonTopConstraint(), MasterViewController::kSettingTopBare);
}

TEST_F(MainPanel, CreatingAMeetingDuringOneIsRefusedOnTheMessageLineForTwoSeconds) {
  MasterViewController* vc = MasterViewController::shareInstance();
  vc->view();
  NimboQenModel::setIsInMeeting(true);
  uikittest::click(vc->createMeetingButton);
  EXPECT_EQ(log_.Count("发起会议按钮点击事件"), 1u);
  EXPECT_EQ(vc->isInMeetingLabel->stringValue(), "当前正在会议中");
  EXPECT_FALSE(vc->isInMeetingLabel->isHidden());
  EXPECT_FALSE(vc->isInMeetingImageView->isHidden());
  // The loop's time is moved by hand, which allows an exact edge: at 1999 ms the message still
  // stands, and one more millisecond makes 2000 and hides it.
  loop_.advance(std::chrono::milliseconds(1999));
  EXPECT_FALSE(vc->isInMeetingLabel->isHidden());
  loop_.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(vc->isInMeetingLabel->isHidden());
  EXPECT_TRUE(vc->isInMeetingImageView->isHidden());
  EXPECT_EQ(vc->isInMeetingLabel->stringValue(), "");

  NimboQenModel::setIsInMeeting(false);
  uikittest::click(vc->createMeetingButton);
  EXPECT_TRUE(vc->isInMeetingLabel->isHidden());
  // Two clicks on the button have come by now and one such entry is expected, so the refused click
  // must not have got as far as creating a meeting.
  EXPECT_EQ(log_.Count("createQenMeeting"), 1u);
  uikittest::click(vc->joinMeetingButton);
  EXPECT_EQ(log_.Count("加入会议按钮点击事件"), 1u);
  uikittest::click(vc->projectionScreenButton);
  EXPECT_EQ(log_.Count("投屏按钮点击事件"), 1u);
}

TEST_F(MainPanel, ItsSettingsButtonOpensTheSignedInSettings) {
  MasterViewController* vc = MasterViewController::shareInstance();
  vc->view();
  uikittest::click(vc->settingButton);
  // Lets work queued by the click finish before the window is looked at.
  loop_.runUntilIdle();
  SettingViewController* settings = SettingViewController::shareInstance();
  EXPECT_TRUE(SettingWindowController::shareInstance()->window()->isVisible());
  EXPECT_TRUE(settings->beforeLoginSettingView->isHidden());
  EXPECT_FALSE(settings->afterLoginSettingView->isHidden());
}

}  // namespace
