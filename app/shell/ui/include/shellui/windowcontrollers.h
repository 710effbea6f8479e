// The five window controllers: each puts its shared view controller into its
// window and sets the window up (background, movable by its background,
// title-bar buttons hidden).
//
// REQUIRES: the main thread.
#ifndef SHELLUI_WINDOWCONTROLLERS_H
#define SHELLUI_WINDOWCONTROLLERS_H

#include <memory>

#include "shellui/basecontrollers.h"

class LoginViewController;
class AboutViewController;
class SettingViewController;
class MeetingCalledViewController;
class MeetingAlertViewController;

class LoginWindowController : public NimboQenWindowController {
 public:
  UIKIT_SHARED_INSTANCE(LoginWindowController)
  LoginViewController* loginViewController = nullptr;

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;
};

class AboutWindowController : public NimboQenWindowController {
 public:
  UIKIT_SHARED_INSTANCE(AboutWindowController)
  AboutViewController* aboutViewController = nullptr;

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;
};

class SettingWindowController : public NimboQenWindowController {
 public:
  UIKIT_SHARED_INSTANCE(SettingWindowController)
  SettingViewController* settingViewController = nullptr;

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;
};

class MeetingCalledWindowController : public NimboQenWindowController {
 public:
  UIKIT_SHARED_INSTANCE(MeetingCalledWindowController)
  MeetingCalledViewController* meetingCalledViewController = nullptr;

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;
};

class MeetingAlertWindowController : public NimboQenWindowController {
 public:
  UIKIT_SHARED_INSTANCE(MeetingAlertWindowController)
  MeetingAlertViewController* meetingAlertViewController = nullptr;

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;
};

// The invitation and meeting-alert views the two meeting windows show.
#include "shellui/meetingwindows.h"

#endif  // SHELLUI_WINDOWCONTROLLERS_H
