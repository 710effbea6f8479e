// The login window offscreen on the scripted bus: typing limits, the split
// error text, the progress label, cancel, the network notice, the codes of
// a refused sign-in (a platform's refusal shown at once), the three alerts
// answered programmatically, the sign-in to the main panel and back, and the
// stopped service start.
#include <QApplication>
#include <QTimer>
#include <QWindow>

#include "shellui/joinmeetingviewcontroller.h"
#include "shellui/projectionscreenviewcontroller.h"
#include "shelluitest.h"
#include "uikit/application.h"

namespace {

using apitest::Msg;
using shelltest::RaiseCsv;
using shelltest::g_modules;
using shelluitest::ShellUi;
using uikit::ControlState;

// Repeats whole strings, so a character of several bytes is never split. A count of zero or less
// gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

// The tests steer the scripted service through members of the base fixture, such as answerAps_,
// reachable_, apsOk_, apsHttp_ and apsCode_. They have to be set before the sign-in they are meant
// to affect.
class LoginWindow : public ShellUi {
 protected:
  // Signs in; then the account signs in on another device: its alert, or
  // null when it did not come.
  std::shared_ptr<uikit::Alert> SignedInElsewhere(LoginViewController* vc) {
    TypeAndSignIn(vc);
    // Returns null here, and also when the alert does not come, so callers assert on the result
    // before using it.
    if (!WaitPanel()) return nullptr;
    Idle();
    const s32 code = 1;
    // The code is handed over by address together with its size, so it has to stay alive for the
    // length of the call.
    MtApiNotifyCallback(2223, &code, nullptr, sizeof code, 0, 1);
    // The result of the wait is not looked at: when it gives up, the function returns null, and
    // the caller's assertion reports that along with the log.
    loop_.runUntil([] { return uikittest::frontAlert() != nullptr; });
    return uikittest::frontAlert();
  }
};

// Typing beyond a limit is cut and not refused as a whole: 45 characters leave the first 40. The
// sign-in button needs text in both fields and goes back to disabled when either is cleared.
TEST_F(LoginWindow, TheAccountStopsAt40CharactersAndThePasswordAt32) {
  LoginViewController* vc = OpenLogin();
  EXPECT_TRUE(vc->usernameTextField->isFirstResponder());
  uikittest::typeText(vc->usernameTextField, Repeat("a", 45));
  EXPECT_EQ(vc->usernameTextField->stringValue(), Repeat("a", 40));
  uikittest::click(vc->deleteUserNameButton);
  EXPECT_EQ(vc->usernameTextField->stringValue(), "");
  EXPECT_TRUE(vc->deleteUserNameButton->isHidden());
  // Characters, not bytes.
  uikittest::typeText(vc->usernameTextField, Repeat("张", 45));
  EXPECT_EQ(vc->usernameTextField->stringValue(), Repeat("张", 40));
  EXPECT_FALSE(vc->loginButton->isEnabled()) << "no password yet";
  uikittest::typeText(vc->passwordTextField, Repeat("p", 40));
  EXPECT_EQ(vc->passwordTextField->stringValue(), Repeat("p", 32));
  EXPECT_TRUE(vc->passwordTextField->isSecure());
  EXPECT_TRUE(vc->loginButton->isEnabled());
  EXPECT_FALSE(vc->deletePasswordButton->isHidden());
  uikittest::click(vc->deletePasswordButton);
  EXPECT_EQ(vc->passwordTextField->stringValue(), "");
  EXPECT_FALSE(vc->loginButton->isEnabled());
}

TEST_F(LoginWindow, TheErrorTextBreaksAfter16CharactersAndGoesAfterTwoSeconds) {
  LoginViewController* vc = OpenLogin();
  // Exactly sixteen characters still fit on the first line, so the second label has to stay
  // hidden. One more character, as in the next text, moves only that last one down.
  vc->showLoginErrorLabelWithString("连接失败，请检查网络或服务器地址");  // 16 characters
  EXPECT_EQ(vc->loginErrorLabel->stringValue(), "连接失败，请检查网络或服务器地址");
  EXPECT_TRUE(vc->secondLoginErrorLabel->isHidden());
  EXPECT_FALSE(vc->loginErrorLabel->isHidden());
  EXPECT_FALSE(vc->loginErrorImageView->isHidden());
  loop_.advance(std::chrono::seconds(2));
  EXPECT_TRUE(vc->loginErrorLabel->isHidden());

  vc->showLoginErrorLabelWithString("连接失败，请检查网络或服务器地址！");  // 17
  EXPECT_EQ(vc->loginErrorLabel->stringValue(), "连接失败，请检查网络或服务器地址");
  EXPECT_EQ(vc->secondLoginErrorLabel->stringValue(), "！");
  EXPECT_FALSE(vc->secondLoginErrorLabel->isHidden());
  uikittest::saveScreenshot(TheLoginWindow(), "login window error text");
  // Typing hides it at once.
  uikittest::typeText(vc->usernameTextField, "z");
  EXPECT_TRUE(vc->loginErrorLabel->isHidden());
  EXPECT_TRUE(vc->secondLoginErrorLabel->isHidden());
  // A character outside the first plane counts two units and is not cut.
  vc->showLoginErrorLabelWithString(Repeat("a", 15) + "😀b");
  EXPECT_EQ(vc->loginErrorLabel->stringValue(), Repeat("a", 15));
  EXPECT_EQ(vc->secondLoginErrorLabel->stringValue(), "😀b");
}

TEST_F(LoginWindow, TheProgressLabelCountsDotsEvery300msAndTheButtonCancels) {
  // The access point stays silent, so the sign-in hangs in its running state for as long as the
  // label is watched.
  answerAps_ = false;
  LoginViewController* vc = OpenLogin();
  TypeAndSignIn(vc);
  EXPECT_FALSE(vc->doingLoginLabel->isHidden());
  EXPECT_EQ(vc->loginButton->title(), "取消");
  EXPECT_EQ(vc->doingLoginLabel->stringValue(), "正在登录中");
  const char* const dots[] = {"正在登录中.", "正在登录中..", "正在登录中...", "正在登录中", "正在登录中."};
  for (const char* expected : dots) {
    // Stopping one millisecond early and then adding it fixes the step at exactly 300 ms: the text
    // has to change within that last millisecond. The dots go from none to three and start over.
    loop_.advance(std::chrono::milliseconds(299));
    const std::string before = vc->doingLoginLabel->stringValue();
    loop_.advance(std::chrono::milliseconds(1));
    EXPECT_NE(vc->doingLoginLabel->stringValue(), before);
    EXPECT_EQ(vc->doingLoginLabel->stringValue(), expected);
  }
  uikittest::saveScreenshot(TheLoginWindow(), "login window signing in");
  // Waits until the request is really out, so that the press below cancels a sign-in in flight and
  // not one that is still being prepared.
  ASSERT_TRUE(loop_.runUntil([&] { return !Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty(); }));

  // The same button signs in or cancels, depending on whether a sign-in is running; its title
  // follows.
  uikittest::click(vc->loginButton);
  EXPECT_EQ(log_.Count("取消登录"), 1u);
  EXPECT_TRUE(vc->doingLoginLabel->isHidden());
  EXPECT_EQ(vc->loginButton->title(), "登录");
  EXPECT_FALSE(vc->doingLoginTimerRunning());
  EXPECT_EQ(vc->loginModel()->loginState(), kLoginStateCancelled);
  // A late answer changes nothing.
  mt::TMtApsLoginErrcode r;
  // The late answer reports success, the harder case: it must neither open the main panel nor
  // start the request for the account token.
  r.set_is_sucess(true);
  mt::TMtPlatformInfo info;
  Msg m("Ev_MT_BLL_ApsLoginResult_Ntf");
  m.Add(r).Add(info);
  Notify(m);
  Idle();
  EXPECT_FALSE(NimboPadViewController::getIsOnMasterView());
  EXPECT_EQ(g_modules->Count("token"), 0u);
}

TEST_F(LoginWindow, ReturnOrKeypadEnterInEitherFieldSignsInAsTheButtonWouldButNeverCancels) {
  struct Case {
    const char* name;
    bool inPassword;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {
      {"return in the account", false, Qt::Key_Return, Qt::NoModifier},
      {"return in the password", true, Qt::Key_Return, Qt::NoModifier},
      {"keypad enter in the password", true, Qt::Key_Enter, Qt::KeypadModifier},
  };
  // Without answers each sign-in keeps running until the test cancels it, which leaves time for
  // the second key press.
  answerAps_ = false;
  LoginViewController* vc = OpenLogin();
  uikittest::typeText(vc->usernameTextField, "zhangsan");
  // Without a password the button cannot be pressed, and neither can Return.
  uikittest::pressKey(vc->usernameTextField, Qt::Key_Return);
  EXPECT_TRUE(vc->doingLoginLabel->isHidden());
  EXPECT_TRUE(vc->loginErrorLabel->isHidden());
  uikittest::typeText(vc->passwordTextField, "secret-1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the requests of the round before; otherwise the wait below would be satisfied at once
    // by an old one.
    service().Clear();
    uikit::TextField* field = c.inPassword ? vc->passwordTextField : vc->usernameTextField;
    field->becomeFirstResponder();
    uikittest::pressKey(field, c.key, c.modifiers);
    uikittest::releaseKey(field, c.key, c.modifiers);
    EXPECT_FALSE(vc->doingLoginLabel->isHidden());
    EXPECT_EQ(vc->loginButton->title(), "取消");
    ASSERT_TRUE(loop_.runUntil([&] { return !Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty(); })) << log_.Joined();
    // Pressed again while the sign-in runs, it leaves the sign-in alone.
    uikittest::pressKey(field, c.key, c.modifiers);
    uikittest::releaseKey(field, c.key, c.modifiers);
    Idle();
    EXPECT_EQ(vc->loginModel()->loginState(), kLoginStateLoggingIn);
    EXPECT_EQ(log_.Count("取消登录"), 0u);
    // Ends this round's sign-in, so that the next key press starts a new one.
    uikittest::click(vc->loginButton);
    ASSERT_EQ(vc->loginModel()->loginState(), kLoginStateCancelled);
    // The click has just logged the cancel text, and the next round expects that text zero times
    // before its own click.
    log_.Clear();
  }
}

TEST_F(LoginWindow, WithoutNetworkTheNoticeShowsForTwoSecondsAndNothingIsSent) {
  // Set before the sign-in starts, because reachability is checked before anything is sent.
  reachable_ = false;
  LoginViewController* vc = OpenLogin();
  TypeAndSignIn(vc);
  EXPECT_FALSE(vc->disconnectServerView->isHidden());
  EXPECT_TRUE(vc->doingLoginLabel->isHidden());
  uikittest::saveScreenshot(TheLoginWindow(), "login window without network");
  // One millisecond short of two seconds the notice is still up, and with the next one it is gone.
  loop_.advance(std::chrono::milliseconds(1999));
  EXPECT_FALSE(vc->disconnectServerView->isHidden());
  loop_.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(vc->disconnectServerView->isHidden());
  Idle();
  EXPECT_TRUE(Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty());
  // The sign-in stops before the first step: no login command goes out, and not even the server's
  // name is resolved.
  EXPECT_TRUE(Resolved().empty());
}

TEST_F(LoginWindow, ABlankAccountOrPasswordIsNamed) {
  LoginViewController* vc = OpenLogin();
  // Blanks are enough to enable the button, as the click below goes through. The test for a blank
  // account therefore sits in the click handler.
  uikittest::typeText(vc->usernameTextField, "   ");
  uikittest::typeText(vc->passwordTextField, "pw");
  uikittest::click(vc->loginButton);
  EXPECT_EQ(vc->loginErrorLabel->stringValue(), "请输入帐号！");
  EXPECT_TRUE(vc->doingLoginLabel->isHidden());
  vc->usernameTextField->setStringValue("zhangsan");
  vc->passwordTextField->setStringValue("");
  // Called directly, because the button is disabled while the password is empty and a click would
  // not reach the handler.
  vc->loginButtonClicked();
  EXPECT_EQ(vc->loginErrorLabel->stringValue(), "请输入密码！");
  Idle();
  EXPECT_TRUE(Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty());
}

// The text depends on the HTTP status and the code together. 22001 with status 200 says the user
// name or password is wrong; the same number with status 0, where no reply came, gives only the
// generic text. A known code must not be looked up without its status.
TEST_F(LoginWindow, RefusalsShowTheirTextsAnd159ShowsNothing) {
  const struct {
    u32 http;
    u32 code;
    const char* text;  // null: nothing shown
  } cases[] = {
      {200, 22001, "用户名或密码错误！"},
      {200, 22002, "用户名或密码错误！"},
      {200, 22007, "用户名或密码错误！"},
      {200, 161, "其他设备正在会议中，登录失败！"},
      {200, 159, nullptr},
      {200, 0, "登录失败，请稍后再试。"},
      // No reply: no connection says so; a certificate, a TLS failure or
      // silence say only "try again later" (the reason is the log's).
      {0, 24001, "连接失败，请检查网络或服务器地址"},
      {0, 24002, "登录失败，请稍后再试。"},
      {0, 24003, "登录失败，请稍后再试。"},
      {0, 24004, "登录失败，请稍后再试。"},
      {0, 24005, "登录失败，请稍后再试。"},
      {0, 24006, "登录失败，请稍后再试。"},
      {200, 24006, "登录失败，请稍后再试。"},
      {0, 22001, "登录失败，请稍后再试。"},
  };
  LoginViewController* vc = OpenLogin();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    apsOk_ = false;
    apsHttp_ = c.http;
    apsCode_ = c.code;
    // Takes away the text of the round before. The time it would need to vanish by itself does not
    // pass here, and the round with code 159 checks that no text is up.
    vc->hiddenLoginErrorLabel();
    vc->usernameTextField->setStringValue("zhangsan");
    vc->passwordTextField->setStringValue("secret-1");
    vc->loginButtonClicked();
    // The progress label hides at the end of every one of these sign-ins, also when no text
    // follows, so it serves as the end mark for all cases.
    ASSERT_TRUE(loop_.runUntil([&] { return vc->doingLoginLabel->isHidden(); })) << log_.Joined();
    if (c.text == nullptr) {
      EXPECT_TRUE(vc->loginErrorLabel->isHidden());
    } else {
      EXPECT_EQ(vc->loginErrorLabel->stringValue(), c.text);
      EXPECT_FALSE(vc->loginErrorLabel->isHidden());
    }
    EXPECT_EQ(uikittest::frontAlert(), nullptr) << "the form in front shows no alert";
    EXPECT_EQ(vc->loginButton->title(), "登录");
  }
  // A password the access point cannot take is refused as a wrong one,
  // without asking it.
  service().Clear();
  vc->usernameTextField->setStringValue("zhangsan");
  vc->passwordTextField->setStringValue("");
  vc->loginModel()->loginData()->userName = "zhangsan";
  // Twenty-two characters are within the field's limit of 32, but at three bytes each they make 66
  // bytes. The length in bytes is what the request cannot take.
  vc->loginModel()->loginData()->password = Repeat("密", 22);  // 66 bytes
  // The button's handler is bypassed here, so the running face has to be shown by hand. Without it
  // the label would be hidden from the start, and the wait below would end before the refusal
  // came.
  vc->showDoingLoginView();
  vc->loginModel()->login(true, false);
  ASSERT_TRUE(loop_.runUntil([&] { return vc->doingLoginLabel->isHidden(); }));
  EXPECT_EQ(vc->loginErrorLabel->stringValue(), "用户名或密码错误！");
  // The recorded requests were cleared before this step, so an empty list means that this sign-in
  // sent none.
  EXPECT_TRUE(Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty());
}

// A refusal's text stays its two seconds after the sign-in ended (the
// stack's return to its idle state takes nothing away and brings no network
// notice), and a text shown later stays its own two seconds.
TEST_F(LoginWindow, ARefusalsTextStaysTwoSecondsAndALaterTextItsOwn) {
  using namespace std::chrono_literals;
  LoginViewController* vc = OpenLogin();
  apsOk_ = false;
  apsHttp_ = 200;
  apsCode_ = 22007;
  vc->usernameTextField->setStringValue("zhangsan");
  vc->passwordTextField->setStringValue("secret-1");
  vc->loginButtonClicked();
  ASSERT_TRUE(loop_.runUntil([&] { return vc->doingLoginLabel->isHidden(); })) << log_.Joined();
  // Runs what follows the refusal, up to the return to the idle state, before the text is checked.
  // A state change that clears the text would show here.
  Idle();
  ASSERT_EQ(vc->loginModel()->loginState(), kLoginStateIdle);
  EXPECT_FALSE(vc->loginErrorLabel->isHidden());
  EXPECT_EQ(vc->loginErrorLabel->stringValue(), "用户名或密码错误！");
  EXPECT_TRUE(vc->disconnectServerView->isHidden()) << "the network is there";
  loop_.advance(1500ms);
  EXPECT_FALSE(vc->loginErrorLabel->isHidden());
  // Shown 1.5 s into the first text's life. The next step ends at 2.1 s, past the first text's
  // time but only 0.6 s into the second's, so a hide left over from the first text would be
  // caught.
  vc->showLoginErrorLabelWithString("请输入密码！");
  loop_.advance(600ms);
  EXPECT_FALSE(vc->loginErrorLabel->isHidden()) << "the first text's hide cut the second";
  EXPECT_EQ(vc->loginErrorLabel->stringValue(), "请输入密码！");
  // Brings the second text to 2.1 s, just past its own two seconds.
  loop_.advance(1500ms);
  EXPECT_TRUE(vc->loginErrorLabel->isHidden());
}

// A refused account token or platform login is an answer: the form leaves
// its running face with the generic text at once, the clock never moved.
TEST_F(LoginWindow, ARefusedTokenOrPlatformLoginShowsItsTextAtOnce) {
  LoginViewController* vc = OpenLogin();
  // One step is refused per round and the other gets 1000, the value that lets it pass. In the
  // second round the token has to succeed, or the platform login would never be reached.
  for (bool token : {true, false}) {
    SCOPED_TRACE(token ? "token" : "platform login");
    modules_.tokenError = token ? 1001 : 1000;
    platformError_ = token ? 1000 : 20001;
    vc->hiddenLoginErrorLabel();
    vc->usernameTextField->setStringValue("zhangsan");
    vc->passwordTextField->setStringValue("secret-1");
    vc->loginButtonClicked();
    ASSERT_TRUE(loop_.runUntil([&] { return vc->doingLoginLabel->isHidden(); })) << log_.Joined();
    // Both refusals give the same generic text, so the person does not learn from the form which
    // step failed.
    EXPECT_EQ(vc->loginErrorLabel->stringValue(), "登录失败，请稍后再试。");
    EXPECT_EQ(vc->loginButton->title(), "登录");
  }
}

// One long walk, because the later steps need the earlier ones: the password remembered at sign-in
// is what the form shows after the logout.
TEST_F(LoginWindow, SignsInToTheMainPanelAndTheUserLogsOutBack) {
  LoginViewController* vc = OpenLogin();
  uikittest::typeText(vc->usernameTextField, "zhangsan");
  uikittest::typeText(vc->passwordTextField, "secret-1");
  // The box has to be ticked before the sign-in; the store is then expected to hold the password
  // once the panel is up.
  uikittest::click(vc->remberPasswordCheckButton);
  EXPECT_EQ(vc->remberPasswordCheckButton->state(), ControlState::kOn);
  uikittest::saveScreenshot(TheLoginWindow(), "login window typed");
  uikittest::click(vc->loginButton);
  ASSERT_TRUE(WaitPanel()) << log_.Joined();
  Idle();
  MasterViewController* master = vc->masterViewController;
  ASSERT_TRUE(master->view()->hasSuperview());
  EXPECT_EQ(master->loginNameLabel->stringValue(), "张三");
  EXPECT_EQ(master->meetingNumberLabel->stringValue(), "专属会议室号9100001");
  EXPECT_TRUE(master->disconnectServerView->isHidden());
  // The form under the panel takes no keys.
  EXPECT_FALSE(vc->usernameTextField->isFirstResponder());
  EXPECT_FALSE(vc->passwordTextField->isFirstResponder());
  uikittest::saveScreenshot(TheLoginWindow(), "main panel scripted");
  // The password goes to the password store and must not turn up anywhere in the log of the whole
  // sign-in.
  EXPECT_EQ(log_.Count("secret-1"), 0u);
  EXPECT_EQ(home_.passwords.Get("zhangsan"), "secret-1");

  // The registration goes: the banner; it comes back: gone.
  RaiseCsv(90);
  Idle();
  EXPECT_FALSE(master->disconnectServerView->isHidden());
  // The settings button moves down to make room for the banner, so the two have to change
  // together.
  EXPECT_EQ(master->settingButtonTopConstraint(), MasterViewController::kSettingTopBanner);

  // Logout from the settings window.
  SettingViewController* settings = OpenSettings(true);
  EXPECT_EQ(settings->accountInfoTextField->stringValue(), "zhangsan");
  uikittest::click(settings->logoutButton);
  // The logout finishes through the event loop, so the test waits for the main panel to go before
  // it looks at the form.
  ASSERT_TRUE(loop_.runUntil([] { return !NimboPadViewController::getIsOnMasterView(); })) << log_.Joined();
  EXPECT_FALSE(master->view()->hasSuperview());
  EXPECT_EQ(vc->passwordTextField->stringValue(), "secret-1") << "remembered";
  // The account is already filled in, so the focus goes to the password field.
  EXPECT_TRUE(vc->passwordTextField->isFirstResponder());
  EXPECT_TRUE(vc->loginButton->isEnabled());
  EXPECT_FALSE(SettingWindowController::shareInstance()->window()->isVisible());
}

// Controllers are shared between sign-ins, so a panel left open at logout would still be there for
// the next one. Each round leaves a different panel open and expects the main panel bare after
// signing in again.
TEST_F(LoginWindow, SigningInAgainStartsFromTheBareMainPanel) {
  LoginViewController* vc = OpenLogin();
  uikittest::typeText(vc->usernameTextField, "zhangsan");
  uikittest::typeText(vc->passwordTextField, "secret-1");
  for (const char* left : {"join panel", "projection panel"}) {
    SCOPED_TRACE(left);
    uikittest::click(vc->loginButton);
    ASSERT_TRUE(WaitPanel()) << log_.Joined();
    Idle();
    MasterViewController* master = vc->masterViewController;
    uikit::View* panel = std::string(left) == "join panel"
                             ? JoinMeetingViewController::shareInstance()->view()
                             : ProjectionScreenViewController::shareInstance()->view();
    if (std::string(left) == "join panel")
      uikittest::click(master->joinMeetingButton);
    else
      uikittest::click(master->projectionScreenButton);
    // Makes sure the panel really opened over the main panel; without this the check after the
    // second sign-in could pass without testing anything.
    ASSERT_EQ(panel->parentWidget(), master->view());
    EXPECT_TRUE(master->settingButton->isHidden());
    // Logged out from the menu's settings window with the panel open.
    uikittest::click(OpenSettings(true)->logoutButton);
    ASSERT_TRUE(loop_.runUntil([] { return !NimboPadViewController::getIsOnMasterView(); })) << log_.Joined();
    Idle();
    // Not remembered: typed again.
    vc->passwordTextField->setStringValue("");
    uikittest::typeText(vc->passwordTextField, "secret-1");
    uikittest::click(vc->loginButton);
    ASSERT_TRUE(WaitPanel()) << log_.Joined();
    Idle();
    EXPECT_FALSE(panel->hasSuperview());
    EXPECT_FALSE(master->settingButton->isHidden());
    EXPECT_TRUE(master->joinMeetingButton->isVisible());
    // Logs out once more and fills in the password again, because the next round begins with a
    // click on the sign-in button.
    uikittest::click(OpenSettings(true)->logoutButton);
    ASSERT_TRUE(loop_.runUntil([] { return !NimboPadViewController::getIsOnMasterView(); })) << log_.Joined();
    Idle();
    vc->passwordTextField->setStringValue("");
    uikittest::typeText(vc->passwordTextField, "secret-1");
  }
}

TEST_F(LoginWindow, APasswordTheStoreCannotKeepIsSaidOnceWhenTheFormIsBack) {
  // The store refuses to keep anything in this run, while the sign-in itself must go on
  // undisturbed.
  home_.passwords.available = false;
  LoginViewController* vc = OpenLogin();
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    // The second round types nothing: it relies on the form still holding the account and the
    // password from the first.
    if (round == 0) {
      uikittest::typeText(vc->usernameTextField, "zhangsan");
      uikittest::typeText(vc->passwordTextField, "secret-1");
      uikittest::click(vc->remberPasswordCheckButton);
    }
    uikittest::click(vc->loginButton);
    ASSERT_TRUE(WaitPanel()) << log_.Joined();
    Idle();
    // The sign-in went on; the form, and its message line, are under the panel.
    EXPECT_TRUE(vc->masterViewController->view()->hasSuperview());
    uikittest::click(OpenSettings(true)->logoutButton);
    ASSERT_TRUE(loop_.runUntil([] { return !NimboPadViewController::getIsOnMasterView(); })) << log_.Joined();
    Idle();
    if (round == 0) {
      // The notice is held back until the form can be seen again. Shown right after the sign-in,
      // its time would have run out under the main panel.
      EXPECT_EQ(vc->loginErrorLabel->stringValue(), LoginViewController::kPasswordNotRememberedText);
      EXPECT_FALSE(vc->loginErrorLabel->isHidden());
      EXPECT_TRUE(vc->secondLoginErrorLabel->isHidden()) << "one line";
      uikittest::saveScreenshot(TheLoginWindow(), "login window password not remembered");
      loop_.advance(LoginViewController::kNoticeTime);
      EXPECT_TRUE(vc->loginErrorLabel->isHidden());
    } else {
      EXPECT_TRUE(vc->loginErrorLabel->isHidden()) << "once a run: " << vc->loginErrorLabel->stringValue();
    }
    EXPECT_EQ(vc->passwordTextField->stringValue(), "secret-1") << "kept for this run";
  }
  // The password was kept in memory for this run only; nothing reached the store.
  EXPECT_FALSE(home_.passwords.Has("zhangsan"));
}

TEST_F(LoginWindow, AnotherDeviceAlertIsAnsweredAndTheFormComesBack) {
  LoginViewController* vc = OpenLogin();
  auto alert = SignedInElsewhere(vc);
  ASSERT_TRUE(alert) << log_.Joined();
  // The title and the text tell this alert from the take-back alert and the wrong-password alert,
  // which use the same front window.
  EXPECT_EQ(alert->messageText(), "退出登录");
  EXPECT_EQ(alert->informativeText(), "账号已在其他设备登录");
  uikittest::saveScreenshot(alert->dialog(), "login window signed in elsewhere");
  // The alert is answered by the button's index, and the logout follows only after that answer.
  ASSERT_TRUE(uikittest::pressAlertButton(0));
  EXPECT_EQ(log_.Count("确定按钮点击事件"), 1u);
  ASSERT_TRUE(loop_.runUntil([] { return !NimboPadViewController::getIsOnMasterView(); })) << log_.Joined();
  EXPECT_EQ(vc->passwordTextField->stringValue(), "") << "not remembered";
}

// Agrees to quit at once and counts both calls, so a test can tell a quit asked for twice from one
// asked for once.
class CountingTermination : public uikit::ApplicationDelegate {
 public:
  int asked = 0, terminated = 0;
  TerminateReply applicationShouldTerminate() override {
    asked++;
    return TerminateReply::kNow;
  }
  void applicationWillTerminate() override { terminated++; }
};

TEST_F(LoginWindow, TheWindowManagersCloseQuitsAlsoWithTheOtherDeviceAlertUp) {
  // The offscreen platform has no window manager to send a close, so there is nothing to test
  // there.
  if (uikittest::platformName() == "offscreen") GTEST_SKIP() << "no window manager's close offscreen";
  for (bool alertUp : {false, true}) {
    SCOPED_TRACE(alertUp ? "alert up" : "no alert");
    LoginViewController* vc = OpenLogin();
    // The window has to be on the screen before a window manager can close it, so the test waits
    // until it is exposed.
    ASSERT_TRUE(loop_.runUntil([&] { return TheLoginWindow()->windowHandle()->isExposed(); }));
    if (alertUp) {
      auto alert = SignedInElsewhere(vc);
      ASSERT_TRUE(alert) << log_.Joined();
      EXPECT_EQ(alert->informativeText(), "账号已在其他设备登录");
    }
    CountingTermination delegate;
    uikit::Application* app = uikit::Application::shared();
    // The delegate lives on this round's stack, so it is taken off the application again right
    // after the event loop ends.
    app->setDelegate(&delegate);
    // The application hears the last window close only inside its event loop.
    QMetaObject::invokeMethod(
        qApp, [this] { EXPECT_TRUE(uikittest::closeFromWindowManager(TheLoginWindow())); }, Qt::QueuedConnection);
    // A bound on the real wait, should the loop never end.
    QTimer guard;
    guard.setSingleShot(true);
    // Leaves with 1, while a normal quit gives 0, so the check on the exit code tells a timeout
    // from a real close.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    const int exit = QApplication::exec();
    app->setDelegate(nullptr);
    EXPECT_EQ(exit, 0);
    // Asked exactly once in both rounds: an open alert neither blocks the quit nor makes the
    // application ask again.
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_EQ(delegate.terminated, 1);
    EXPECT_FALSE(TheLoginWindow()->isVisible());
    EXPECT_EQ(uikittest::frontAlert(), nullptr);
    EXPECT_EQ(log_.Count("确定按钮点击事件"), 0u) << "ended with the window, not answered";
  }
}

TEST_F(LoginWindow, TheTakeBackAlertSignsInAgainOrLogsOut) {
  for (int button : {0, 1}) {
    SCOPED_TRACE(button);
    LoginViewController* vc = OpenLogin();
    // The first round answers with the new sign-in and stays on the main panel, so the second
    // round normally finds itself signed in already and skips this.
    if (!NimboPadViewController::getIsOnMasterView()) {
      TypeAndSignIn(vc);
      ASSERT_TRUE(WaitPanel()) << log_.Joined();
    }
    Idle();
    // The sign-in has registered before, so the test counts from here and expects exactly one more
    // registration after the first button.
    const size_t before = g_modules->registrations.size();
    vc->showLoginAtOtherDeviceAlert();
    auto alert = uikittest::frontAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->messageText(), "登录帐号");
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"重新登录", "取消"}));
    ASSERT_TRUE(uikittest::pressAlertButton(button));
    Idle();
    if (button == 0) {
      EXPECT_EQ(log_.Count("重新登录按钮点击事件"), 1u);
      EXPECT_EQ(g_modules->registrations.size(), before + 1);
      // The new registration has to be a forced one, as the account is in use on the other device
      // at that moment.
      EXPECT_EQ(g_modules->registrations.back().bForceRegister, 1);
      EXPECT_TRUE(NimboPadViewController::getIsOnMasterView());
    } else {
      EXPECT_EQ(log_.Count("取消按钮点击事件"), 1u);
      ASSERT_TRUE(loop_.runUntil([] { return !NimboPadViewController::getIsOnMasterView(); }));
    }
  }
}

TEST_F(LoginWindow, AWrongPasswordInTheBackgroundAsksAndTheAnswerLogsOut) {
  LoginViewController* vc = OpenLogin();
  TypeAndSignIn(vc);
  ASSERT_TRUE(WaitPanel()) << log_.Joined();
  Idle();
  // The network goes and comes back; the re-login is refused.
  apsOk_ = false;
  apsCode_ = 22002;
  reachable_ = false;
  // The flag answers whoever asks about the network and the post tells those who listen, so both
  // are changed together, the flag first.
  netstate::postReachabilityChanged(false);
  Idle();
  reachable_ = true;
  netstate::postReachabilityChanged(true);
  Idle();
  // The automatic sign-in waits this long after the network is back, so without moving the clock
  // no request would be made and no alert would come.
  loop_.advance(LoginModel::kReloginDelay);
  ASSERT_TRUE(loop_.runUntil([] { return uikittest::frontAlert() != nullptr; })) << log_.Joined();
  auto alert = uikittest::frontAlert();
  EXPECT_EQ(alert->messageText(), "帐号登录");
  EXPECT_EQ(alert->informativeText(), "用户名或密码错误");
  EXPECT_TRUE(vc->loginModel()->isAutoLoginPasswordWrong());
  uikittest::saveScreenshot(alert->dialog(), "main panel wrong password");
  ASSERT_TRUE(uikittest::pressAlertButton(0));
  EXPECT_EQ(log_.Count("自动登录密码失败后注销"), 1u);
  ASSERT_TRUE(loop_.runUntil([] { return !NimboPadViewController::getIsOnMasterView(); })) << log_.Joined();
  // The flag must be cleared with the logout, or the next sign-in would start out marked as a
  // failed automatic one.
  EXPECT_FALSE(vc->loginModel()->isAutoLoginPasswordWrong());
}

TEST_F(LoginWindow, AStoppedServiceStartIsExplainedAndOffersNoSignIn) {
  NimboQenModel::setMtStarted(false);
  LoginViewController* vc = OpenLogin();
  vc->showServiceStartFailure("配置文件夹 /nowhere/nimbo 不可写");
  auto alert = uikittest::frontAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->messageText(), "服务未能启动");
  EXPECT_EQ(alert->informativeText(), "配置文件夹 /nowhere/nimbo 不可写");
  EXPECT_EQ(vc->loginErrorLabel->stringValue(), "服务未能启动，无法登录");
  // Disabled for good here, since no input can make a sign-in possible without the service.
  EXPECT_FALSE(vc->loginButton->isEnabled());
  uikittest::saveScreenshot(alert->dialog(), "login window service start failed");
  ASSERT_TRUE(uikittest::pressAlertButton(0));
  vc->usernameTextField->setStringValue("zhangsan");
  vc->passwordTextField->setStringValue("pw");
  // Goes past the disabled button to the handler, which has a check of its own: it logs that the
  // stack is not started and does not show the running face.
  vc->loginButtonClicked();
  EXPECT_EQ(log_.Count("MtStarted :NO"), 1u);
  EXPECT_TRUE(vc->doingLoginLabel->isHidden());
}

TEST_F(LoginWindow, AutoSignInWithoutNetworkReturnsToTheIdleFormWithTheNotice) {
  // The last user asked to be signed in at start.
  home_.passwords.secrets["zhangsan"] = "secret-1";
  foundation::PlistDict entry;
  entry[kUsernameKey] = std::string("zhangsan");
  entry[kSavePasswordKey] = true;
  entry[kAutoLoginKey] = true;
  // Saved before the window opens, because the form fills itself from this entry while it is being
  // set up.
  ASSERT_TRUE(ConfigFileController::saveLoginUserInformationToSystemFile(entry));
  reachable_ = false;
  LoginViewController* vc = OpenLogin();
  EXPECT_EQ(vc->usernameTextField->stringValue(), "zhangsan");
  EXPECT_EQ(vc->passwordTextField->stringValue(), "secret-1");
  EXPECT_EQ(vc->autoLoginCheckButton->state(), ControlState::kOn);
  // Automatic sign-in needs the stored password, so the remember box is locked while it is on.
  EXPECT_FALSE(vc->remberPasswordCheckButton->isEnabled());
  ASSERT_TRUE(vc->isAutoLogin());
  // The test makes this call itself; opening the form only reports, through isAutoLogin, that it
  // is wanted.
  vc->autoLogin();
  ASSERT_TRUE(loop_.runUntil([&] { return vc->doingLoginLabel->isHidden(); })) << log_.Joined();
  EXPECT_FALSE(vc->disconnectServerView->isHidden());
  EXPECT_EQ(vc->loginButton->title(), "登录");
  // The state has to be back at idle and not only the label hidden, so that the person can press
  // the button once the network is there.
  EXPECT_EQ(vc->loginModel()->loginState(), kLoginStateIdle);
  Idle();
  EXPECT_TRUE(Named("Ev_MT_BLL_LoginApsSvr_Cmd").empty());
}

}  // namespace
