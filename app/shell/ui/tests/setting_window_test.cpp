// The settings window: the address limited to 100 characters as typed and
// as pasted, the automatic and manual address written to SystemSetting.plist,
// the telnet switch following event 1184 in both boxes, the logout refused
// during a meeting.
#include <QApplication>
#include <QClipboard>

#include "shelluitest.h"
#include "uikit/desktop.h"

namespace {

using apitest::Msg;
using shelluitest::ShellUi;
using uikit::ControlState;
using SettingWindow = ShellUi;

std::string Setting(const char* key) {
  auto v = ConfigFileController::getSystemSettingPathValueWithKey(key);
  if (!v) return "<none>";
  if (v->string() != nullptr) return *v->string();
  if (v->boolean()) return *v->boolean() ? "true" : "false";
  return "<other>";
}

TEST_F(SettingWindow, TheAddressStopsAt100CharactersTypedOrPasted) {
  SettingViewController* vc = OpenSettings(false);
  uikittest::click(vc->manulButton);
  EXPECT_FALSE(vc->isAutoSetting());
  EXPECT_FALSE(vc->saveButton->isEnabled());
  uikittest::typeText(vc->serverAddressTextField, std::string(101, 'a'));
  EXPECT_EQ(vc->serverAddressTextField->stringValue(), std::string(100, 'a'));
  EXPECT_TRUE(vc->saveButton->isEnabled());
  // Emptied as a user does it, so the change is noticed.
  uikittest::pressKey(vc->serverAddressTextField, Qt::Key_A, Qt::ControlModifier);
  uikittest::pressKey(vc->serverAddressTextField, Qt::Key_Backspace);
  EXPECT_EQ(vc->serverAddressTextField->stringValue(), "");
  QApplication::clipboard()->setText(QString(150, QChar('b')));
  uikittest::pressKey(vc->serverAddressTextField, Qt::Key_V, Qt::ControlModifier);
  uikittest::releaseKey(vc->serverAddressTextField, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(vc->serverAddressTextField->stringValue(), std::string(100, 'b'));
  // More typing keeps the first hundred.
  uikittest::typeText(vc->serverAddressTextField, "cc");
  EXPECT_EQ(vc->serverAddressTextField->stringValue(), std::string(100, 'b'));
}

TEST_F(SettingWindow, SaveAndCloseKeepTheTypedAddressAndAutomaticWritesTheField) {
  LoginViewController* login = OpenLogin();
  (void)login;
  SettingViewController* vc = OpenSettings(false);
  EXPECT_TRUE(vc->isAutoSetting());
  EXPECT_EQ(vc->autoButton->state(), ControlState::kOn);
  EXPECT_FALSE(vc->serverAddressTextField->isEnabled());
  uikittest::saveScreenshot(SettingWindowController::shareInstance()->window(), "settings window");

  uikittest::click(vc->manulButton);
  EXPECT_TRUE(vc->serverAddressTextField->isEnabled());
  uikittest::typeText(vc->serverAddressTextField, "10.1.2.3");
  uikittest::click(vc->saveButton);
  EXPECT_EQ(Setting(kAutoConfigServerAddressKey), "false");
  EXPECT_EQ(Setting(kServerAddressKey), "10.1.2.3");
  EXPECT_EQ(NimboQenModel::getLoginData()->address, "10.1.2.3");
  EXPECT_FALSE(NimboQenModel::getLoginData()->isAutoLoginAddress);
  EXPECT_FALSE(vc->saveButton->isEnabled());

  // Typed and closed without saving: kept.
  uikittest::typeText(vc->serverAddressTextField, "4");
  SettingWindowController::shareInstance()->close();
  loop_.runUntilIdle();
  EXPECT_EQ(Setting(kAutoConfigServerAddressKey), "false");
  EXPECT_EQ(Setting(kServerAddressKey), "10.1.2.34");
  EXPECT_EQ(NimboQenModel::getLoginData()->address, "10.1.2.34");

  // Reopened: manual with the address; automatic writes the field's text
  // and the choice is stored when the window closes.
  vc = OpenSettings(false);
  EXPECT_FALSE(vc->isAutoSetting());
  EXPECT_EQ(vc->serverAddressTextField->stringValue(), "10.1.2.34");
  vc->serverAddressTextField->setStringValue("10.9.9.9");
  uikittest::click(vc->autoButton);
  EXPECT_TRUE(vc->isAutoSetting());
  EXPECT_EQ(Setting(kServerAddressKey), "10.9.9.9");
  SettingWindowController::shareInstance()->close();
  loop_.runUntilIdle();
  EXPECT_EQ(Setting(kAutoConfigServerAddressKey), "true");
  EXPECT_TRUE(NimboQenModel::getLoginData()->isAutoLoginAddress);
  // Signing in now uses the platform host, not the typed address.
  login->usernameTextField->setStringValue("zhangsan");
  login->passwordTextField->setStringValue("secret-1");
  login->loginButtonClicked();
  ASSERT_TRUE(WaitPanel()) << log_.Joined();
  EXPECT_EQ(Resolved(), (std::vector<std::string>{"aps.nimbo.example"}));
}

TEST_F(SettingWindow, TheTelnetBoxAsksTheConfigurationAndBothBoxesFollow1184) {
  SettingViewController* vc = OpenSettings(false);
  EXPECT_EQ(vc->telnetButton->state(), ControlState::kOff) << "off at every start";
  uikittest::click(vc->telnetButton);
  const std::vector<apitest::Got> sent = Named("Ev_MT_BLL_SetUseTelnetCfg_Cmd");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].Body<mt::TBOOL32>()->value());
  mt::TBOOL32 on;
  on.set_value(true);
  Msg m("Ev_MT_BLL_SetUseTelnetCfg_Ntf");
  m.Add(on);
  Notify(m);
  Idle();
  EXPECT_EQ(vc->telnetButton->state(), ControlState::kOn);
  EXPECT_EQ(vc->afterLoginTelnetButton->state(), ControlState::kOn);
  EXPECT_EQ(log_.Count("telnet开启"), 1u);

  // The console's idle end reports off: both boxes go off.
  mt::TBOOL32 off;
  off.set_value(false);
  Msg m2("Ev_MT_BLL_SetUseTelnetCfg_Ntf");
  m2.Add(off);
  Notify(m2);
  Idle();
  EXPECT_EQ(vc->telnetButton->state(), ControlState::kOff);
  EXPECT_EQ(vc->afterLoginTelnetButton->state(), ControlState::kOff);

  // Without console credentials the box does not stay on and nothing is sent.
  AppSettings s = appSettings();
  s.consoleCredentialsConfigured = false;
  setAppSettings(s);
  service().Clear();
  uikittest::click(vc->telnetButton);
  Idle();
  EXPECT_EQ(vc->telnetButton->state(), ControlState::kOff);
  EXPECT_TRUE(Named("Ev_MT_BLL_SetUseTelnetCfg_Cmd").empty());
  EXPECT_EQ(log_.Count("no user name and password are configured for the debug console"), 1u);
}

TEST_F(SettingWindow, LogoutDuringAMeetingIsRefusedWithAnAlert) {
  LoginViewController* login = OpenLogin();
  TypeAndSignIn(login);
  ASSERT_TRUE(WaitPanel()) << log_.Joined();
  Idle();
  SettingViewController* vc = OpenSettings(true);
  EXPECT_TRUE(vc->beforeLoginSettingView->isHidden());
  EXPECT_EQ(vc->accountInfoTextField->stringValue(), "zhangsan");
  EXPECT_FALSE(vc->accountInfoTextField->isEditable());
  uikittest::saveScreenshot(SettingWindowController::shareInstance()->window(), "settings window signed in");
  NimboQenModel::setIsInMeeting(true);
  uikittest::click(vc->logoutButton);
  auto alert = uikittest::frontAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->messageText(), "退出登录");
  EXPECT_EQ(alert->informativeText(), "您当前正在会议中, 请挂断会议后退出。");
  ASSERT_TRUE(uikittest::pressAlertButton(0));
  Idle();
  EXPECT_TRUE(NimboPadViewController::getIsOnMasterView());
  EXPECT_EQ(log_.Count("点击注销"), 0u);
  NimboQenModel::setIsInMeeting(false);
}

// Opened from the login window or from the main panel, the settings window
// is no wider than they are and leaves by its own close control (there may
// be no window manager to draw one) or by Escape.
TEST_F(SettingWindow, OpensNoWiderThanItsWindowAndClosesByItsControlOrEscape) {
  LoginViewController* login = OpenLogin();
  uikit::Window* loginWindow = LoginWindowController::shareInstance()->window();
  for (const char* way : {"control", "Escape"}) {
    SCOPED_TRACE(way);
    uikittest::click(login->settingButton);
    loop_.runUntilIdle();
    uikit::Window* w = SettingWindowController::shareInstance()->window();
    ASSERT_TRUE(w->isVisible());
    EXPECT_LE(w->width(), loginWindow->width());
    // Every control of the face inside the window.
    for (QWidget* c : w->findChildren<QWidget*>()) {
      if (!c->isVisible()) continue;
      const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
      EXPECT_TRUE(w->rect().contains(r)) << c->metaObject()->className();
    }
    if (std::string(way) == "control") {
      QWidget* control = w->closeControl();
      if (uikit::hasWindowManager()) GTEST_SKIP() << "a window manager draws the close button here";
      ASSERT_NE(control, nullptr);
      uikittest::click(control);
    } else {
      uikittest::pressKey(SettingViewController::shareInstance()->serverAddressTextField, Qt::Key_Escape);
    }
    loop_.runUntilIdle();
    EXPECT_FALSE(w->isVisible());
  }
}

}  // namespace
