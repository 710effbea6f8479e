// The shell's windows on the login model's bus (shelltest/login_bus_fixture.h)
// with the kit's run loop: offscreen windows, the manual clock, the scripted
// service and modules answering the sign-in. Every shared view and window
// controller is destroyed after each test.
#ifndef SHELLUITEST_H
#define SHELLUITEST_H

#include <gtest/gtest.h>

#include <QDialog>

#include <string>

#include "shelltest/login_bus_fixture.h"
#include "shellui/loginviewcontroller.h"
#include "shellui/masterviewcontroller.h"
#include "shellui/settingviewcontroller.h"
#include "shellui/windowcontrollers.h"
#include "uikit/alert.h"
#include "uikit/shared.h"
#include "uikittest/kit_test.h"

namespace shelluitest {

class ShellUi : public shelltest::LoginBusFixture<uikittest::KitRunLoop> {
 protected:
  void TearDown() override {
    // Destroying the window controllers closes their windows, which ends
    // the alerts on them.
    uikit::destroySharedInstances();
    loop_.runUntilIdle();
    NimboPadViewController::setIsOnMasterView(false);
    LoginBusFixture::TearDown();
  }

  // The login window in front, its view loaded, the first-responder step
  // after 100 ms done.
  LoginViewController* OpenLogin() {
    LoginWindowController* wc = uikit::createSharedInstance<LoginWindowController>();
    wc->window()->makeKeyAndOrderFront();
    loop_.runUntilIdle();
    loop_.advance(std::chrono::milliseconds(100));
    return LoginViewController::shareInstance();
  }
  uikit::Window* TheLoginWindow() { return LoginWindowController::shareInstance()->window(); }

  // Types the account and password and presses the sign-in button.
  void TypeAndSignIn(LoginViewController* vc, const std::string& user = "zhangsan",
                     const std::string& password = "secret-1") {
    uikittest::typeText(vc->usernameTextField, user);
    uikittest::typeText(vc->passwordTextField, password);
    uikittest::click(vc->loginButton);
  }
  bool WaitPanel() {
    return loop_.runUntil([] { return NimboPadViewController::getIsOnMasterView(); });
  }

  // The settings window in front, as its menu item opens it.
  SettingViewController* OpenSettings(bool signedIn) {
    SettingWindowController* wc = SettingWindowController::shareInstance();
    wc->window()->makeKeyAndOrderFront();
    SettingViewController* vc = SettingViewController::shareInstance();
    vc->initSettingViewControllerWithLoginSuccess(signedIn);
    loop_.runUntilIdle();
    return vc;
  }

  // Runs the bus's notifications and the main queue until idle.
  void Idle() {
    Settle();
    loop_.runUntilIdle();
  }
};

}  // namespace shelluitest

#endif  // SHELLUITEST_H
