#include "shellui/appdelegate.h"

#include "foundation/queue.h"
#include "foundation/url_opener.h"
#include "shellmodel/appsettings.h"
#include "shellmodel/netstate.h"
#include "shellmodel/shelllog.h"
#include "shellui/joinmeetingviewcontroller.h"
#include "shellui/loginviewcontroller.h"
#include "shellui/settingviewcontroller.h"
#include "shellui/windowcontrollers.h"
#include "uikit/shared.h"

AppDelegate::AppDelegate() : alive_(std::make_shared<bool>(true)) {}

AppDelegate::~AppDelegate() { alive_.reset(); }

void AppDelegate::applicationDidFinishLaunching() {
  ShellLog("applicationDidFinishLaunching");
  appDelegateModel_ = std::make_unique<AppDelegateModel>();
  initWindow();
  startServiceAndAutoLogin();
  appDelegateModel_->initAppDelegateModel();
  // Asked when the reachability monitor tells of a change (the program
  // installs the probe and passes the monitor's word on), not on a clock.
  netstate::startWatching(std::chrono::milliseconds(0));
}

void AppDelegate::initWindow() {
  loginWindowController = uikit::createSharedInstance<LoginWindowController>();
  aboutWindowController = uikit::createSharedInstance<AboutWindowController>();
  settingWindowController = uikit::createSharedInstance<SettingWindowController>();
  settingViewController = SettingViewController::shareInstance();
  if (uikit::Application* app = uikit::Application::shared()) {
    uikit::Menu menu;
    menu.title = "Nimbo";
    menu.items.push_back({"关于 Nimbo", "", [this] { frontAboutWindow(); }});
    menu.items.push_back({"设置…", "Ctrl+,", [this] { frontSettingWindow(); }});
    menu.items.push_back({"帮助", "F1", [this] { stellonHelp(); }});
    menu.items.push_back(uikit::MenuItem::separatorItem());
    menu.items.push_back({"退出", "Ctrl+Q", [] { uikit::Application::shared()->terminate(); }});
    app->setMainMenu({menu});
  }
  loginWindowController->window()->center();
  loginWindowController->window()->makeKeyAndOrderFront();
}

void AppDelegate::startServiceAndAutoLogin() {
  std::weak_ptr<bool> alive = alive_;
  AppDelegateModel* model = appDelegateModel_.get();
  foundation::Queue::global().async([this, alive, model] {
    const ServiceStartResult result = model->startService(1, kAppVersion);
    foundation::Queue::main().async([this, alive, result] {
      if (!alive.lock()) return;
      {
        std::lock_guard<std::mutex> g(startMu_);
        startDone_ = true;
        startResult_ = result;
      }
      LoginViewController* login = LoginViewController::shareInstance();
      if (!result.started) {
        login->showServiceStartFailure(result.reason);
        return;
      }
      if (login->isAutoLogin()) login->autoLogin();
    });
  });
}

bool AppDelegate::serviceStartDone() const {
  std::lock_guard<std::mutex> g(startMu_);
  return startDone_;
}

ServiceStartResult AppDelegate::serviceStartResult() const {
  std::lock_guard<std::mutex> g(startMu_);
  return startResult_;
}

const PersistentContainer& AppDelegate::persistentContainer() {
  std::lock_guard<std::mutex> g(containerMu_);
  if (!container_) {
    container_ = std::make_unique<PersistentContainer>();
    container_->name = "Nimbo_Qen_Mac";
  }
  return *container_;
}

uikit::ApplicationDelegate::TerminateReply AppDelegate::applicationShouldTerminate() {
  // Nothing to commit or save: the container keeps no entities, so an empty
  // or unloadable store never holds the quit up.
  persistentContainer();
  return TerminateReply::kNow;
}

void AppDelegate::applicationWillTerminate() {
  ShellLog("applicationWillTerminate");
  JoinMeetingViewController::shareInstance()->endMeetingForQuit();
  netstate::stopWatching();
  if (appDelegateModel_) appDelegateModel_->stopService();
}

void AppDelegate::applicationDidBecomeActive() { ShellLog("applicationDidBecomeActive"); }
void AppDelegate::applicationDidResignActive() { ShellLog("applicationDidResignActive"); }

bool AppDelegate::applicationShouldHandleReopen(bool) {
  if (loginWindowController) loginWindowController->window()->makeKeyAndOrderFront();
  return true;
}

void AppDelegate::frontAboutWindow() {
  uikit::Window* w = AboutWindowController::shareInstance()->window();
  w->center();
  w->makeKeyAndOrderFront();
}

void AppDelegate::frontSettingWindow() {
  uikit::Window* w = SettingWindowController::shareInstance()->window();
  w->center();
  w->makeKeyAndOrderFront();
  SettingViewController::shareInstance()->initSettingViewControllerWithLoginSuccess(
      NimboPadViewController::getIsOnMasterView());
}

void AppDelegate::stellonHelp() { foundation::openUrl(appSettings().helpUrl); }
