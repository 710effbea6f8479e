#include "shellui/windowcontrollers.h"

#include "shellui/aboutviewcontrollers.h"
#include "shellui/loginviewcontroller.h"
#include "shellui/settingviewcontroller.h"

namespace {

std::unique_ptr<uikit::Window> MakeWindow(uikit::ViewController* content, const char* title) {
  auto window = std::make_unique<uikit::Window>(content->preferredContentSize());
  window->setTitle(title);
  return window;
}

void HideButtons(uikit::Window* window, std::initializer_list<uikit::TitleBarButton> buttons) {
  for (uikit::TitleBarButton b : buttons) window->setTitleBarButtonHidden(b, true);
}

}  // namespace

std::unique_ptr<uikit::Window> LoginWindowController::loadWindow() {
  auto window = MakeWindow(LoginViewController::shareInstance(), "Nimbo");
  window->setShowsMainMenu(true);
  // The main window: closing it quits, as the window manager's close of a
  // program's main window does; the program's other windows only close.
  window->setQuitsOnClose(true);
  return window;
}

void LoginWindowController::windowDidLoad() {
  NimboQenWindowController::windowDidLoad();
  loginViewController = LoginViewController::shareInstance();
  window()->setContentViewController(loginViewController);
  window()->setMovableByWindowBackground(true);
  HideButtons(window(), {uikit::TitleBarButton::kZoom});
}

std::unique_ptr<uikit::Window> AboutWindowController::loadWindow() {
  return MakeWindow(AboutViewController::shareInstance(), "关于 Nimbo");
}

void AboutWindowController::windowDidLoad() {
  NimboQenWindowController::windowDidLoad();
  aboutViewController = AboutViewController::shareInstance();
  window()->setContentViewController(aboutViewController);
  window()->setMovableByWindowBackground(true);
  window()->setClosesOnEscape(true);
  HideButtons(window(), {uikit::TitleBarButton::kZoom, uikit::TitleBarButton::kMinimize});
}

std::unique_ptr<uikit::Window> SettingWindowController::loadWindow() {
  return MakeWindow(SettingViewController::shareInstance(), "设置");
}

void SettingWindowController::windowDidLoad() {
  NimboQenWindowController::windowDidLoad();
  settingViewController = SettingViewController::shareInstance();
  window()->setContentViewController(settingViewController);
  window()->setMovableByWindowBackground(true);
  window()->setClosesOnEscape(true);
  HideButtons(window(), {uikit::TitleBarButton::kZoom, uikit::TitleBarButton::kMinimize});
}

std::unique_ptr<uikit::Window> MeetingCalledWindowController::loadWindow() {
  return MakeWindow(MeetingCalledViewController::shareInstance(), "会议邀请");
}

void MeetingCalledWindowController::windowDidLoad() {
  NimboQenWindowController::windowDidLoad();
  window()->setBackgroundColor(uikit::Color::white());
  meetingCalledViewController = MeetingCalledViewController::shareInstance();
  window()->setContentViewController(meetingCalledViewController);
  window()->setMovableByWindowBackground(true);
}

std::unique_ptr<uikit::Window> MeetingAlertWindowController::loadWindow() {
  return MakeWindow(MeetingAlertViewController::shareInstance(), "");
}

void MeetingAlertWindowController::windowDidLoad() {
  NimboQenWindowController::windowDidLoad();
  window()->setBackgroundColor(uikit::Color::clear());
  meetingAlertViewController = MeetingAlertViewController::shareInstance();
  window()->setContentViewController(meetingAlertViewController);
  window()->setMovableByWindowBackground(true);
  HideButtons(window(), {uikit::TitleBarButton::kZoom, uikit::TitleBarButton::kMinimize,
                         uikit::TitleBarButton::kClose});
}
