// The login window's view: the account and password fields, the remember
// and sign-in-at-start boxes, the sign-in button that cancels while a
// sign-in runs, the two-line error text, the network notice, the portal
// links, and the main panel laid over the form once signed in. Return in
// the form presses the sign-in button while it reads "登录". It owns the
// login model and turns each of its block calls into changes of the window
// on the main queue.
//
// REQUIRES: the main thread (shareInstance from any).
#ifndef SHELLUI_LOGINVIEWCONTROLLER_H
#define SHELLUI_LOGINVIEWCONTROLLER_H

#include <memory>
#include <string>

#include "foundation/timer.h"
#include "shellmodel/loginmodel.h"
#include "shellui/basecontrollers.h"
#include "uikit/alert.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"
#include "uikit/text_field.h"
#include "uikit/view.h"

class MasterViewController;

class LoginViewController : public NimboQenViewController {
 public:
  UIKIT_SHARED_INSTANCE(LoginViewController)
  static constexpr size_t kUserNameMax = 40;
  static constexpr size_t kPasswordMax = 32;
  static constexpr size_t kErrorLineMax = 16;
  static constexpr std::chrono::milliseconds kProgressTick{300};
  static constexpr std::chrono::seconds kNoticeTime{2};
  // Said once a run when the password store could not keep the password.
  static constexpr char kPasswordNotRememberedText[] = "密码未能保存，下次登录需重新输入";

  LoginViewController();
  ~LoginViewController() override;

  uikit::Size preferredContentSize() const override { return uikit::Size{400, 600}; }

  bool isAutoLogin() const;
  void autoLogin();
  void logout(bool byUser, bool isBackground);
  // The service start stopped: the form says why and offers no sign-in.
  void showServiceStartFailure(const std::string& reason);

  // Actions.
  void loginButtonClicked();
  void remberPasswordCheckButtonClicked();
  void autoLoginCheckButtonClicked();
  void forgetPasswordButtonClicked();
  void registerAccountButtonClicked();
  void deleteUserNameButtonClicked();
  void deletePasswrodButtonClicked();
  void projectionScreenButtonClicekd();
  void settingButtonClicked();

  // Steps the tests look at.
  void showLoginErrorLabelWithString(const std::string& text);
  void hiddenLoginErrorLabel();
  void showDoingLoginView();
  void showPreLoginView();
  void displayDoingLoginLabelTitle();
  void loginSuccess();
  void jumpToMasterView();
  void logoutSuccess();
  void loginFail(uint64_t code);
  void loginAtOtherDevice();
  void showLoginAtOtherDeviceAlert();
  void showAutoLoginFailedAlert();

  LoginModel* loginModel() const { return loginModel_.get(); }
  MasterViewController* masterViewController = nullptr;
  int64_t countNumber() const { return countNumber_; }
  bool doingLoginTimerRunning() const { return doingLoginTimer_ != nullptr; }

  uikit::PushButton* settingButton = nullptr;
  uikit::TextField* usernameTextField = nullptr;
  uikit::TextField* passwordTextField = nullptr;
  uikit::View* usernameLabelLine = nullptr;
  uikit::View* passwordLabelLine = nullptr;
  uikit::CheckBox* remberPasswordCheckButton = nullptr;
  uikit::CheckBox* autoLoginCheckButton = nullptr;
  uikit::PushButton* deleteUserNameButton = nullptr;
  uikit::PushButton* forgetPasswordButton = nullptr;
  uikit::PushButton* registerAccountButton = nullptr;
  uikit::PushButton* deletePasswordButton = nullptr;
  uikit::PushButton* projectionScreenButton = nullptr;
  uikit::Label* loginErrorLabel = nullptr;
  uikit::Label* secondLoginErrorLabel = nullptr;
  uikit::View* loginErrorImageView = nullptr;
  uikit::Label* doingLoginLabel = nullptr;
  uikit::ImageView* loginImageView = nullptr;
  uikit::PushButton* loginButton = nullptr;
  uikit::View* disconnectServerView = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void setModelCallback() override;
  void freshUIByLanguage() override {}

 private:
  void initLoginView();
  void changeLoginView();
  void showLoginImageView();
  void usernameTextFieldBecomeFirstResponder();
  void passwordTextFieldBecomeFirstResponder();
  void textFieldTextBeginEditChange(const void* field);
  void textFieldTextDidChange(const void* field);
  void textDidEndEditing(const void* field);
  void showNetworkNotice();
  void showPasswordNotRemembered();
  std::string userNameTyped() const;
  uikit::Window* hostWindow();

  std::unique_ptr<LoginModel> loginModel_;
  std::shared_ptr<foundation::Timer> doingLoginTimer_;
  int64_t countNumber_ = 0;
  std::string maxUserNameString_;
  bool passwordNoticePending_ = false;
  // Counts the error texts shown, so only the last one's hide runs.
  uint64_t errorShows_ = 0;
};

#endif  // SHELLUI_LOGINVIEWCONTROLLER_H
