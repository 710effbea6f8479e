// The application's delegate: builds the login, About and settings windows,
// starts the terminal stack on a worker and signs in at start once it is up,
// installs the crash handler and the console commands, and stops the stack
// when the application quits.
//
// REQUIRES: the main thread.
#ifndef SHELLUI_APPDELEGATE_H
#define SHELLUI_APPDELEGATE_H

#include <memory>
#include <mutex>
#include <string>

#include "shellmodel/appdelegatemodel.h"
#include "uikit/application.h"

class LoginWindowController;
class AboutWindowController;
class SettingWindowController;
class SettingViewController;

// The persistent-store container the application owns; it keeps no
// entities, so it never holds changes.
struct PersistentContainer {
  std::string name;
  bool hasChanges() const { return false; }
};

class AppDelegate : public uikit::ApplicationDelegate {
 public:
  AppDelegate();
  ~AppDelegate() override;

  void applicationDidFinishLaunching() override;
  TerminateReply applicationShouldTerminate() override;
  void applicationWillTerminate() override;
  void applicationDidBecomeActive() override;
  void applicationDidResignActive() override;
  bool applicationShouldHandleReopen(bool hasVisibleWindows);

  void frontAboutWindow();
  void frontSettingWindow();
  void stellonHelp();

  void initWindow();
  void startServiceAndAutoLogin();

  const PersistentContainer& persistentContainer();

  AppDelegateModel* appDelegateModel() const { return appDelegateModel_.get(); }
  // Whether the service start has finished, and how (tests).
  bool serviceStartDone() const;
  ServiceStartResult serviceStartResult() const;

  LoginWindowController* loginWindowController = nullptr;
  AboutWindowController* aboutWindowController = nullptr;
  SettingWindowController* settingWindowController = nullptr;
  SettingViewController* settingViewController = nullptr;

 private:
  std::unique_ptr<AppDelegateModel> appDelegateModel_;
  std::unique_ptr<PersistentContainer> container_;
  std::mutex containerMu_;
  mutable std::mutex startMu_;
  bool startDone_ = false;
  ServiceStartResult startResult_;
  std::shared_ptr<bool> alive_;
};

#endif  // SHELLUI_APPDELEGATE_H
