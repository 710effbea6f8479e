#include "shellui/loginviewcontroller.h"

#include "foundation/folders.h"
#include "foundation/notification.h"
#include "foundation/queue.h"
#include "foundation/url_opener.h"
#include "shellmodel/appsettings.h"
#include "shellmodel/logindata.h"
#include "shellmodel/netstate.h"
#include "shellmodel/nimboqenmodel.h"
#include "shellmodel/shelllog.h"
#include "shellui/masterviewcontroller.h"
#include "shellui/projectionscreenviewcontroller.h"
#include "shellui/settingviewcontroller.h"
#include "shellui/uistyle.h"
#include "shellui/windowcontrollers.h"
#include "uikit/window.h"

using uikit::Color;
using uikit::ControlState;
using uikit::Rect;

namespace {

const Color kFocused = Color::rgb(0, 140 / 255.0, 205 / 255.0);
const Color kUnfocused = Color::rgb(0.4, 0.4, 0.4);
constexpr int kWidth = 400;
constexpr int kFieldLeft = 60;
constexpr int kFieldWidth = 280;

// The first units UTF-16 units of a UTF-8 text (never half a character),
// and the rest.
std::pair<std::string, std::string> SplitUtf16(const std::string& text, size_t units) {
  size_t at = 0, n = 0;
  while (at < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    const size_t w = len == 4 ? 2 : 1;
    if (n + w > units) break;
    n += w;
    at += len;
  }
  if (at > text.size()) at = text.size();
  return {text.substr(0, at), text.substr(at)};
}

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

uikit::PushButton* ClearButton(QWidget* parent) {
  auto* b = new uikit::PushButton("×", parent);
  uikit::ButtonStyle s;
  s.title = Color::gray(0.55);
  s.fontSize = 13;
  b->setButtonStyle(s);
  return b;
}

}  // namespace

LoginViewController::LoginViewController() : loginModel_(std::make_unique<LoginModel>()) {}

LoginViewController::~LoginViewController() {
  if (doingLoginTimer_) doingLoginTimer_->invalidate();
}

void LoginViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(kWidth, 600);

  settingButton = shellstyle::LinkButton("设置", root);
  // Clear of the close control the kit draws without a window manager.
  settingButton->setFrame(Rect{kWidth - 96, 12, 56, 26});
  settingButton->setAction([this] { settingButtonClicked(); });

  loginImageView = new uikit::ImageView(root);
  loginImageView->setScaling(uikit::ImageScaling::kToFit);
  loginImageView->setFrame(Rect{kWidth / 2 - 46, 48, 92, 92});
  auto* title = new uikit::Label("欢迎使用 Nimbo 会议", root);
  uikit::setFontSize(title, 16, true);
  title->setTextColor(shellstyle::kText);
  title->setTextAlignment(uikit::TextAlignment::kCenter);
  title->setFrame(Rect{0, 152, kWidth, 28});

  usernameTextField = new uikit::TextField(root);
  usernameTextField->setPlaceholder("请输入帐号");
  usernameTextField->setBordered(false);
  usernameTextField->setFrame(Rect{kFieldLeft, 206, kFieldWidth - 30, 32});
  deleteUserNameButton = ClearButton(root);
  deleteUserNameButton->setFrame(Rect{kFieldLeft + kFieldWidth - 28, 210, 28, 24});
  deleteUserNameButton->setAction([this] { deleteUserNameButtonClicked(); });
  usernameLabelLine = new uikit::View(root);
  usernameLabelLine->setFrame(Rect{kFieldLeft, 240, kFieldWidth, 1});

  passwordTextField = new uikit::TextField(root);
  passwordTextField->setSecure(true);
  passwordTextField->setPlaceholder("请输入密码");
  passwordTextField->setBordered(false);
  passwordTextField->setFrame(Rect{kFieldLeft, 256, kFieldWidth - 30, 32});
  deletePasswordButton = ClearButton(root);
  deletePasswordButton->setFrame(Rect{kFieldLeft + kFieldWidth - 28, 260, 28, 24});
  deletePasswordButton->setAction([this] { deletePasswrodButtonClicked(); });
  passwordLabelLine = new uikit::View(root);
  passwordLabelLine->setFrame(Rect{kFieldLeft, 290, kFieldWidth, 1});

  loginErrorImageView = new uikit::View(root);
  loginErrorImageView->setBackgroundColor(shellstyle::kError);
  loginErrorImageView->setCornerRadius(6);
  loginErrorImageView->setFrame(Rect{kFieldLeft, 303, 12, 12});
  loginErrorLabel = new uikit::Label("", root);
  loginErrorLabel->setTextColor(shellstyle::kError);
  loginErrorLabel->setFrame(Rect{kFieldLeft + 18, 298, kFieldWidth - 18, 20});
  secondLoginErrorLabel = new uikit::Label("", root);
  secondLoginErrorLabel->setTextColor(shellstyle::kError);
  secondLoginErrorLabel->setFrame(Rect{kFieldLeft + 18, 317, kFieldWidth - 18, 20});

  remberPasswordCheckButton = new uikit::CheckBox("记住密码", root);
  remberPasswordCheckButton->setFrame(Rect{kFieldLeft, 344, 120, 24});
  remberPasswordCheckButton->setAction([this] { remberPasswordCheckButtonClicked(); });
  autoLoginCheckButton = new uikit::CheckBox("自动登录", root);
  autoLoginCheckButton->setFrame(Rect{kFieldLeft + kFieldWidth - 100, 344, 100, 24});
  autoLoginCheckButton->setAction([this] { autoLoginCheckButtonClicked(); });

  loginButton = shellstyle::PrimaryButton("登录", root);
  loginButton->setFrame(Rect{kFieldLeft, 384, kFieldWidth, 42});
  loginButton->setAction([this] { loginButtonClicked(); });
  doingLoginLabel = new uikit::Label("正在登录中", root);
  doingLoginLabel->setTextColor(shellstyle::kSubtleText);
  doingLoginLabel->setFrame(Rect{kFieldLeft + 90, 432, kFieldWidth - 90, 22});

  forgetPasswordButton = shellstyle::LinkButton("忘记密码？", root);
  forgetPasswordButton->setFrame(Rect{kFieldLeft - 6, 466, 100, 24});
  forgetPasswordButton->setAction([this] { forgetPasswordButtonClicked(); });
  registerAccountButton = shellstyle::LinkButton("注册帐号", root);
  registerAccountButton->setFrame(Rect{kFieldLeft + kFieldWidth - 88, 466, 94, 24});
  registerAccountButton->setAction([this] { registerAccountButtonClicked(); });

  projectionScreenButton = shellstyle::SecondaryButton("投屏", root);
  projectionScreenButton->setFrame(Rect{kWidth / 2 - 60, 530, 120, 34});
  projectionScreenButton->setAction([this] { projectionScreenButtonClicekd(); });

  disconnectServerView = new uikit::View(root);
  disconnectServerView->setFrame(Rect{kWidth / 2 - 130, 478, 260, 38});
  auto* notice = new uikit::Label("网络不可用，请检查网络设置", disconnectServerView);
  notice->setTextColor(Color::white());
  notice->setTextAlignment(uikit::TextAlignment::kCenter);
  notice->setFrame(Rect{0, 0, 260, 38});
  setView(root);
}

void LoginViewController::viewDidLoad() {
  NimboQenViewController::viewDidLoad();
  loginModel_->setViewControllerIsFirstResponse(true);
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.addObserver(this, uikit::kTextDidBeginEditingNotification,
                     [this](const foundation::Notification& n) { textFieldTextBeginEditChange(n.object); });
  center.addObserver(this, uikit::kTextDidChangeNotification,
                     [this](const foundation::Notification& n) { textFieldTextDidChange(n.object); });
  center.addObserver(this, uikit::kTextDidEndEditingNotification,
                     [this](const foundation::Notification& n) { textDidEndEditing(n.object); });
  initLoginView();
  changeLoginView();
  showLoginImageView();
}

void LoginViewController::initLoginView() {
  view()->setBackgroundColor(Color::white());
  usernameLabelLine->setBackgroundColor(Color::black());
  passwordLabelLine->setBackgroundColor(Color::black());
  std::weak_ptr<bool> alive = aliveToken();
  foundation::Queue::main().after(std::chrono::milliseconds(100), [this, alive] {
    if (!alive.lock()) return;
    usernameTextField->becomeFirstResponder();
    usernameTextFieldBecomeFirstResponder();
  });
  disconnectServerView->setBackgroundColor(Color::black(0.7));
  disconnectServerView->setCornerRadius(2);
  disconnectServerView->hide();
  masterViewController = MasterViewController::shareInstance();
  hiddenLoginErrorLabel();
  showPreLoginView();
}

void LoginViewController::changeLoginView() {
  LoginData& d = *loginModel_->loginData();
  d.version = kAppVersion;
  d.modelName = "RI RARO";
  usernameTextField->setStringValue(d.userName);
  deleteUserNameButton->setHidden(d.userName.empty());
  if (d.isSavePassword) {
    passwordTextField->setStringValue(d.password);
    remberPasswordCheckButton->setState(ControlState::kOn);
  } else {
    passwordTextField->setStringValue("");
    remberPasswordCheckButton->setState(ControlState::kOff);
  }
  autoLoginCheckButton->setState(d.isAutoLogin ? ControlState::kOn : ControlState::kOff);
  if (d.isAutoLogin) {
    if (!d.userName.empty() && !d.password.empty()) {
      remberPasswordCheckButton->setState(ControlState::kOn);
      passwordTextField->setStringValue(d.password);
      remberPasswordCheckButton->setEnabled(false);
      showDoingLoginView();
    } else if (!d.userName.empty()) {
      showLoginErrorLabelWithString("请输入密码！");
    } else {
      showLoginErrorLabelWithString("请输入帐号！");
    }
  } else {
    remberPasswordCheckButton->setEnabled(true);
  }
  loginButton->setEnabled(usernameTextField->length() > 0 && passwordTextField->length() > 0);
  deletePasswordButton->hide();
}

void LoginViewController::showLoginImageView() {
  loginImageView->setCornerRadius(46);
  loginImageView->setImageFile(foundation::programDataPath("app/shell/ui/resources/登录界面.gif"));
  std::weak_ptr<bool> alive = aliveToken();
  foundation::Queue::main().after(std::chrono::seconds(4), [this, alive] {
    if (alive.lock()) loginImageView->setAnimates(false);
  });
}

// ---- Fields -----------------------------------------------------------------------------------

void LoginViewController::usernameTextFieldBecomeFirstResponder() {
  deletePasswordButton->hide();
  usernameLabelLine->setBackgroundColor(kFocused);
  passwordLabelLine->setBackgroundColor(kUnfocused);
  deleteUserNameButton->setHidden(usernameTextField->length() == 0);
}

void LoginViewController::passwordTextFieldBecomeFirstResponder() {
  deleteUserNameButton->hide();
  passwordLabelLine->setBackgroundColor(kFocused);
  usernameLabelLine->setBackgroundColor(kUnfocused);
  deletePasswordButton->setHidden(passwordTextField->length() == 0);
}

void LoginViewController::textFieldTextBeginEditChange(const void* field) {
  if (field == usernameTextField)
    usernameTextFieldBecomeFirstResponder();
  else if (field == passwordTextField)
    passwordTextFieldBecomeFirstResponder();
}

void LoginViewController::textFieldTextDidChange(const void* field) {
  if (field != usernameTextField && field != passwordTextField) return;
  hiddenLoginErrorLabel();
  if (field == usernameTextField) {
    if (usernameTextField->length() > kUserNameMax) {
      if (maxUserNameString_.empty()) {
        usernameTextField->truncateToLength(kUserNameMax);
        maxUserNameString_ = usernameTextField->stringValue();
      }
      usernameTextField->setStringValue(maxUserNameString_);
    } else {
      maxUserNameString_.clear();
    }
    if (usernameTextField->length() == 0) {
      deleteUserNameButton->hide();
      loginButton->setEnabled(false);
    } else {
      deleteUserNameButton->show();
      loginButton->setEnabled(passwordTextField->length() > 0);
    }
  } else {
    if (passwordTextField->length() > kPasswordMax) passwordTextField->truncateToLength(kPasswordMax);
    if (passwordTextField->length() == 0) {
      deletePasswordButton->hide();
      loginButton->setEnabled(false);
    } else {
      deletePasswordButton->show();
      loginButton->setEnabled(usernameTextField->length() > 0);
    }
  }
}

void LoginViewController::textDidEndEditing(const void* field) {
  if (field == usernameTextField) {
    passwordTextFieldBecomeFirstResponder();
    deletePasswordButton->setHidden(passwordTextField->length() == 0);
  } else if (field == passwordTextField) {
    usernameTextFieldBecomeFirstResponder();
  }
}

void LoginViewController::deleteUserNameButtonClicked() {
  usernameTextField->setStringValue("");
  maxUserNameString_.clear();
  deleteUserNameButton->hide();
  loginButton->setEnabled(false);
}

void LoginViewController::deletePasswrodButtonClicked() {
  passwordTextField->setStringValue("");
  deletePasswordButton->hide();
  loginButton->setEnabled(false);
}

// ---- Error text and progress ------------------------------------------------------------------

void LoginViewController::showLoginErrorLabelWithString(const std::string& text) {
  loginErrorImageView->show();
  loginErrorLabel->show();
  const auto parts = SplitUtf16(text, kErrorLineMax);
  loginErrorLabel->setStringValue(parts.first);
  secondLoginErrorLabel->setStringValue(parts.second);
  secondLoginErrorLabel->setHidden(parts.second.empty());
  // Each text stays its whole time: an earlier text's hide does not cut it.
  const uint64_t shown = ++errorShows_;
  std::weak_ptr<bool> alive = aliveToken();
  foundation::Queue::main().after(kNoticeTime, [this, alive, shown] {
    if (alive.lock() && shown == errorShows_) hiddenLoginErrorLabel();
  });
}

void LoginViewController::hiddenLoginErrorLabel() {
  loginErrorImageView->hide();
  loginErrorLabel->hide();
  secondLoginErrorLabel->hide();
  loginErrorLabel->setStringValue("");
}

void LoginViewController::showDoingLoginView() {
  doingLoginLabel->show();
  loginErrorLabel->hide();
  secondLoginErrorLabel->hide();
  loginErrorImageView->hide();
  loginButton->setTitle("取消");
  loginButton->setEnabled(true);
  // Return signs in; it never cancels.
  view()->setDefaultButton(nullptr);
  if (doingLoginTimer_) return;
  countNumber_ = 0;
  doingLoginLabel->setStringValue("正在登录中");
  std::weak_ptr<bool> alive = aliveToken();
  doingLoginTimer_ = foundation::Timer::schedule(
      foundation::Queue::main(), kProgressTick, true,
      [this, alive](foundation::Timer&) {
        if (alive.lock()) displayDoingLoginLabelTitle();
      },
      "login progress");
}

void LoginViewController::displayDoingLoginLabelTitle() {
  countNumber_++;
  doingLoginLabel->setStringValue("正在登录中" + std::string(static_cast<size_t>(countNumber_ % 4), '.'));
}

void LoginViewController::showPreLoginView() {
  doingLoginLabel->hide();
  loginErrorLabel->hide();
  secondLoginErrorLabel->hide();
  loginErrorImageView->hide();
  loginButton->setTitle("登录");
  loginButton->setEnabled(usernameTextField->length() > 0 && passwordTextField->length() > 0);
  view()->setDefaultButton(loginButton);
  if (doingLoginTimer_) {
    doingLoginTimer_->invalidate();
    doingLoginTimer_.reset();
  }
}

// ---- Actions ----------------------------------------------------------------------------------

void LoginViewController::showNetworkNotice() {
  disconnectServerView->show();
  std::weak_ptr<bool> alive = aliveToken();
  foundation::Queue::main().after(kNoticeTime, [this, alive] {
    if (alive.lock()) disconnectServerView->hide();
  });
}

std::string LoginViewController::userNameTyped() const { return Trimmed(usernameTextField->stringValue()); }

void LoginViewController::loginButtonClicked() {
  if (!NimboQenModel::getMtStarted()) {
    ShellLog("MtStarted :NO");
    return;
  }
  if (getIsOnMasterView()) return;
  if (!doingLoginLabel->isHidden()) {
    ShellLog("取消登录");
    loginModel_->cancelLogin();
    showPreLoginView();
    return;
  }
  if (!netstate::isEnableNetwork()) {
    showNetworkNotice();
    return;
  }
  disconnectServerView->hide();
  const std::string user = userNameTyped();
  const std::string password = passwordTextField->stringValue();
  if (user.empty()) {
    showLoginErrorLabelWithString("请输入帐号！");
    return;
  }
  if (password.empty()) {
    showLoginErrorLabelWithString("请输入密码！");
    return;
  }
  LoginData& d = *loginModel_->loginData();
  d.userName = user;
  d.password = password;
  showDoingLoginView();
  loginModel_->login(true, false);
}

void LoginViewController::remberPasswordCheckButtonClicked() {
  const ControlState s = remberPasswordCheckButton->state();
  if (s == ControlState::kMixed) return;
  loginModel_->loginData()->isSavePassword = s == ControlState::kOn;
}

void LoginViewController::autoLoginCheckButtonClicked() {
  LoginData& d = *loginModel_->loginData();
  const ControlState s = autoLoginCheckButton->state();
  if (s == ControlState::kOn) {
    d.isAutoLogin = true;
    d.isSavePassword = true;
    remberPasswordCheckButton->setState(ControlState::kOn);
    remberPasswordCheckButton->setEnabled(false);
  } else if (s == ControlState::kOff) {
    d.isAutoLogin = false;
    remberPasswordCheckButton->setEnabled(true);
  }
}

void LoginViewController::forgetPasswordButtonClicked() {
  foundation::openUrl("https://" + appSettings().portalHost + "/manage/login.html#/?pwd");
}

void LoginViewController::registerAccountButtonClicked() {
  foundation::openUrl("https://" + appSettings().portalHost + "/manage/personalRegister.html");
}

void LoginViewController::projectionScreenButtonClicekd() {
  ShellLog("投屏按钮点击事件");
  ProjectionScreenViewController::shareInstance()->showOver(view());
}

void LoginViewController::settingButtonClicked() {
  SettingWindowController* wc = SettingWindowController::shareInstance();
  // Beside the panel, whose buttons it would cover in the middle.
  wc->window()->placeBeside(view()->window());
  wc->window()->makeKeyAndOrderFront();
  SettingViewController::shareInstance()->initSettingViewControllerWithLoginSuccess(false);
}

bool LoginViewController::isAutoLogin() const { return loginModel_->isAutoLogin(); }
void LoginViewController::autoLogin() { loginModel_->autoLogin(); }
void LoginViewController::logout(bool byUser, bool) { loginModel_->logout(byUser, false); }

void LoginViewController::showServiceStartFailure(const std::string& reason) {
  view();
  showPreLoginView();
  loginButton->setEnabled(false);
  loginErrorImageView->show();
  loginErrorLabel->show();
  loginErrorLabel->setStringValue("服务未能启动，无法登录");
  auto alert = uikit::Alert::make();
  alert->setMessageText("服务未能启动");
  alert->setInformativeText(reason);
  alert->addButton("确定");
  if (uikit::Window* w = hostWindow()) alert->beginSheet(w, [](int) {});
}

uikit::Window* LoginViewController::hostWindow() {
  if (uikit::Window* w = window()) return w;
  return LoginWindowController::shareInstance()->window();
}

// ---- Model blocks and results -----------------------------------------------------------------

void LoginViewController::setModelCallback() {
  NimboQenViewController::setModelCallback();
  std::weak_ptr<bool> alive = aliveToken();
  loginModel_->loginResultBlock = [this, alive](bool success, uint64_t code) {
    ShellOnMain(alive, [this, success, code] {
      showPreLoginView();
      if (success)
        loginSuccess();
      else
        loginFail(code);
      if (getIsOnMasterView()) masterViewController->updateCsvServerStatus(success);
    });
  };
  loginModel_->loginPrepareBlock = [this, alive](bool resolved, bool) {
    ShellOnMain(alive, [this, resolved] {
      showPreLoginView();
      if (!resolved) showLoginErrorLabelWithString("连接失败，请检查网络或服务器地址");
    });
  };
  loginModel_->logoutResultBlock = [this, alive](bool elsewhere, bool byUser) {
    ShellOnMain(alive, [this, elsewhere, byUser] {
      if (elsewhere) {
        logout(true, false);
        loginAtOtherDevice();
      } else if (byUser) {
        logoutSuccess();
      } else if (getIsOnMasterView()) {
        masterViewController->updateCsvServerStatus(false);
      }
    });
  };
  loginModel_->netWorkBlock = [this, alive](bool available) {
    ShellOnMain(alive, [this, available] {
      if (available) return;
      ShellLog("网络不可用");
      if (!doingLoginLabel->isHidden()) showPreLoginView();
      if (getIsOnMasterView()) masterViewController->updateCsvServerStatus(false);
    });
  };
  loginModel_->loginStateBlock = [this, alive](int32_t state) {
    ShellOnMain(alive, [this, state] {
      if (state == kLoginStateLoggingIn && getIsOnMasterView()) masterViewController->showReConnectServerView();
      // Sign-in at start without network: back to the idle face, and say
      // why. After an answered sign-in the form is idle already and keeps
      // its error text.
      if (state == kLoginStateIdle && !getIsOnMasterView() && !doingLoginLabel->isHidden()) {
        showPreLoginView();
        showNetworkNotice();
      }
    });
  };
  loginModel_->getLoginUserInfoBlock = [this, alive](bool ok) {
    ShellOnMain(alive, [this, ok] {
      if (ok && getIsOnMasterView()) masterViewController->showLoginAccountName();
    });
  };
  // The message line is the form's: with the main panel over it, the notice
  // waits for the form to come back.
  loginModel_->passwordNotRememberedBlock = [this, alive] {
    ShellOnMain(alive, [this] {
      passwordNoticePending_ = true;
      if (!getIsOnMasterView()) showPasswordNotRemembered();
    });
  };
}

void LoginViewController::showPasswordNotRemembered() {
  passwordNoticePending_ = false;
  showLoginErrorLabelWithString(kPasswordNotRememberedText);
}

void LoginViewController::loginSuccess() {
  hiddenLoginErrorLabel();
  jumpToMasterView();
}

void LoginViewController::jumpToMasterView() {
  uikit::View* panel = masterViewController->view();
  if (panel->hasSuperview()) {
    masterViewController->updateCsvServerStatus(true);
  } else {
    view()->addSubview(panel);
    panel->setFrame(Rect{0, 0, view()->width(), view()->height()});
    masterViewController->initMasterView();
  }
  setIsOnMasterView(true);
  loginModel_->setViewControllerIsFirstResponse(false);
  // The panel covers the form: its fields take no keys meanwhile (and a
  // caret blinking under the panel would wake the program for nothing).
  usernameTextField->resignFirstResponder();
  passwordTextField->resignFirstResponder();
  SettingWindowController::shareInstance()->close();
}

void LoginViewController::loginFail(uint64_t code) {
  if ((code == 22002 || code == 22007) && getIsOnMasterView()) {
    showAutoLoginFailedAlert();
    return;
  }
  if (const std::optional<std::string> text = LoginFailText(code)) showLoginErrorLabelWithString(*text);
}

void LoginViewController::logoutSuccess() {
  uikit::View* panel = masterViewController->view();
  if (panel->hasSuperview()) panel->removeFromSuperview();
  const LoginData& d = *loginModel_->loginData();
  if (!d.isSavePassword) {
    passwordTextField->setStringValue("");
    remberPasswordCheckButton->setState(ControlState::kOff);
  }
  if (!d.isAutoLogin) autoLoginCheckButton->setState(ControlState::kOff);
  setIsOnMasterView(false);
  loginModel_->setViewControllerIsFirstResponse(true);
  passwordTextField->becomeFirstResponder();
  passwordTextFieldBecomeFirstResponder();
  loginButton->setEnabled(usernameTextField->length() > 0 && passwordTextField->length() > 0);
  if (passwordNoticePending_) showPasswordNotRemembered();
}

void LoginViewController::loginAtOtherDevice() {
  auto alert = uikit::Alert::make();
  alert->setMessageText("退出登录");
  alert->setInformativeText("账号已在其他设备登录");
  alert->addButton("确定");
  if (uikit::Window* w = hostWindow()) alert->beginSheet(w, [](int) { ShellLog("确定按钮点击事件"); });
}

void LoginViewController::showAutoLoginFailedAlert() {
  auto alert = uikit::Alert::make();
  alert->setMessageText("帐号登录");
  alert->setInformativeText("用户名或密码错误");
  alert->addButton("确定");
  std::weak_ptr<bool> alive = aliveToken();
  if (uikit::Window* w = hostWindow())
    alert->beginSheet(w, [this, alive](int) {
      if (!alive.lock()) return;
      ShellLog("自动登录密码失败后注销");
      loginModel_->logoutWhenAutoLoginPasswordWrong();
    });
}

void LoginViewController::showLoginAtOtherDeviceAlert() {
  auto alert = uikit::Alert::make();
  alert->setMessageText("登录帐号");
  alert->setInformativeText("您的帐号已在其他设备登录");
  alert->addButton("重新登录");
  alert->addButton("取消");
  std::weak_ptr<bool> alive = aliveToken();
  if (uikit::Window* w = hostWindow())
    alert->beginSheet(w, [this, alive](int button) {
      if (!alive.lock()) return;
      if (button == 0) {
        ShellLog("重新登录按钮点击事件");
        loginModel_->reLoginCsvByLoginAtOtherDevice();
      } else {
        ShellLog("取消按钮点击事件");
        logout(true, false);
      }
    });
}
