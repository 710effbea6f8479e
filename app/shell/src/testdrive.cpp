#include "testdrive.h"

#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QString>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/folders.h"
#include "foundation/queue.h"
#include "shellmodel/nimboqenmodel.h"
#include "shellmodel/passwordstore.h"
#include "shellui/appdelegate.h"
#include "shellui/loginviewcontroller.h"
#include "shellui/masterviewcontroller.h"
#include "shellui/projectionscreenviewcontroller.h"
#include "shellui/settingviewcontroller.h"
#include "shellui/windowcontrollers.h"
#include "uikit/application.h"

#ifndef SHELL_SCREENSHOT_DIR
#define SHELL_SCREENSHOT_DIR "screenshots"
#endif

namespace {

constexpr std::chrono::milliseconds kPoll{100};
// Ticks of kPoll.
constexpr int kStartTicks = 600;
constexpr int kSigninTicks = 900;

std::string Env(const char* name) {
  const char* v = getenv(name);
  return v != nullptr ? v : "";
}

void After(std::function<void()> fn) { foundation::Queue::main().after(kPoll, std::move(fn)); }

void Quit() {
  if (uikit::Application* app = uikit::Application::shared()) app->terminate();
}

// One key press and release per character, as typing gives them.
void TypeInto(QWidget* field, const std::string& utf8) {
  field->setFocus();
  const QString text = QString::fromStdString(utf8);
  for (int i = 0; i < text.size(); i++) {
    QString one = text.mid(i, 1);
    if (text[i].isHighSurrogate() && i + 1 < text.size()) one = text.mid(i++, 2);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, one);
    QApplication::sendEvent(field, &release);
  }
}

void Screenshot(QWidget* window, const std::string& name) {
  std::string dir = Env("NIMBO_SCREENSHOT_DIR");
  if (dir.empty() || dir[0] != '/') dir = SHELL_SCREENSHOT_DIR;
  foundation::makePrivateFolder(dir);
  const std::string path = dir + "/" + name + ".png";
  QApplication::processEvents();
  if (window->grab().save(QString::fromStdString(path), "PNG"))
    printf("test drive: screenshot \"%s\" in %s\n", name.c_str(), path.c_str());
  else
    printf("test drive: the screenshot \"%s\" could not be written to %s\n", name.c_str(), path.c_str());
}

void Telnet(AppDelegate* delegate) {
  printf("test drive: ticking the settings window's telnet box\n");
  delegate->frontSettingWindow();
  delegate->settingViewController->telnetButton->click();
}

void WaitForPanel(QWidget* window, int ticksLeft, std::function<void()> then) {
  LoginViewController* login = LoginViewController::shareInstance();
  MasterViewController* master = MasterViewController::shareInstance();
  if (NimboPadViewController::getIsOnMasterView() && !master->loginNameLabel->stringValue().empty() &&
      master->disconnectServerView->isHidden()) {
    printf("test drive: main panel shown for %s, %s\n", master->loginNameLabel->stringValue().c_str(),
           master->meetingNumberLabel->stringValue().c_str());
    // A moment for the layout before the picture.
    foundation::Queue::main().after(std::chrono::milliseconds(500), [window, then] {
      Screenshot(window, "main panel");
      if (then) {
        then();
      } else {
        Quit();
      }
    });
    return;
  }
  if (!login->loginErrorLabel->isHidden() && !login->loginErrorLabel->stringValue().empty()) {
    printf("test drive: the login window says: %s%s\n", login->loginErrorLabel->stringValue().c_str(),
           login->secondLoginErrorLabel->stringValue().c_str());
  }
  if (ticksLeft <= 0) {
    printf("test drive: the main panel did not show\n");
    Screenshot(window, "main panel (not shown)");
    Quit();
    return;
  }
  After([window, ticksLeft, then] { WaitForPanel(window, ticksLeft - 1, then); });
}

// Polls until done() holds, then runs next; gives up after ticks with what
// the panel's error line says.
void WaitProjection(QWidget* window, int ticksLeft, std::function<bool()> done, const char* what,
                    std::function<void()> next) {
  ProjectionScreenViewController* panel = ProjectionScreenViewController::shareInstance();
  if (done()) {
    next();
    return;
  }
  if (ticksLeft <= 0) {
    printf("test drive: the panel did not reach %s; it says \"%s\"\n", what,
           panel->errorLabel->stringValue().c_str());
    Screenshot(window, std::string("projection journey (") + what + ")");
    Quit();
    return;
  }
  After([=] { WaitProjection(window, ticksLeft - 1, done, what, next); });
}

// From the main panel: the projection panel, the code, the start; the
// projecting look; the stop; the idle look.
void Project(QWidget* window) {
  ProjectionScreenViewController* panel = ProjectionScreenViewController::shareInstance();
  MasterViewController::shareInstance()->projectionScreenButton->click();
  const std::string code = Env("NIMBO_TEST_PROJECTION_CODE");
  for (size_t k = 0; k < 4 && k < code.size(); ++k) TypeInto(panel->inputTextFields[k], code.substr(k, 1));
  printf("test drive: projection code typed\n");
  panel->startProjectionScreenButton->click();
  printf("test drive: the start button says %s\n", panel->startProjectionScreenButton->title().c_str());
  auto projecting = [panel] { return panel->isProjectingScreen; };
  WaitProjection(window, kSigninTicks, projecting, "the projecting look", [window, panel] {
    printf("test drive: projecting, the panel says %s\n", panel->projectionScreenLabel->stringValue().c_str());
    foundation::Queue::main().after(std::chrono::milliseconds(500), [window, panel] {
      Screenshot(window, "projection journey projecting");
      panel->startProjectionScreenButton->click();
      auto idle = [panel] {
        return !panel->isProjectingScreen && panel->startProjectionScreenButton->title() == "开始投屏";
      };
      WaitProjection(window, kSigninTicks, idle, "the idle look", [window, panel] {
        printf("test drive: projection stopped, the panel says %s\n",
               panel->projectionScreenLabel->stringValue().c_str());
        Screenshot(window, "projection journey idle");
        Quit();
      });
    });
  });
}

void Signin(std::function<void()> then = nullptr) {
  LoginViewController* login = LoginViewController::shareInstance();
  QWidget* window = LoginWindowController::shareInstance()->window();
  const std::string user = Env("NIMBO_TEST_USER");
  printf("test drive: signing in as %s\n", user.c_str());
  login->usernameTextField->setStringValue("");
  login->passwordTextField->setStringValue("");
  TypeInto(login->usernameTextField, user);
  TypeInto(login->passwordTextField, Env("NIMBO_TEST_PASSWORD"));
  Screenshot(window, "login window");
  login->loginButton->click();
  After([window, then] { WaitForPanel(window, kSigninTicks, then); });
}

// Remembers a password in the store the login window's "记住密码" uses,
// reads it back and forgets it.
void Keyring() {
  const std::string user = "test-drive-" + std::to_string(getpid());
  const std::string secret = "Kr" + std::to_string(getpid()) + "-" + std::to_string(time(nullptr));
  std::string back;
  const bool kept = passwordStore().store(user, secret) == PasswordStore::Result::kOk &&
                    passwordStore().lookup(user, &back) == PasswordStore::Result::kOk && back == secret;
  passwordStore().erase(user);
  printf("test drive: the password store %s\n", kept ? "kept the password" : "kept nothing");
}

void WhenStarted(AppDelegate* delegate, int ticksLeft) {
  if (!delegate->serviceStartDone()) {
    if (ticksLeft > 0) After([delegate, ticksLeft] { WhenStarted(delegate, ticksLeft - 1); });
    return;
  }
  if (!delegate->serviceStartResult().started) {
    printf("test drive: the service did not start\n");
    return;
  }
  const std::string drive = Env("NIMBO_TEST_DRIVE");
  if (drive == "telnet") {
    Telnet(delegate);
  } else if (drive == "link") {
    printf("test drive: opening the help page\n");
    delegate->stellonHelp();
  } else if (drive == "keyring") {
    Keyring();
  } else if (drive == "close") {
    printf("test drive: closing the login window\n");
    LoginWindowController::shareInstance()->window()->close();
  } else if (drive == "signin") {
    // The login window's own start-up (focus, picture) runs first.
    foundation::Queue::main().after(std::chrono::milliseconds(300), [] { Signin(); });
  } else if (drive == "projection") {
    foundation::Queue::main().after(std::chrono::milliseconds(300), [] {
      QWidget* window = LoginWindowController::shareInstance()->window();
      Signin([window] { Project(window); });
    });
  } else if (!drive.empty()) {
    printf("test drive: unknown NIMBO_TEST_DRIVE=%s\n", drive.c_str());
  }
}

}  // namespace

void StartTestDrive(AppDelegate* delegate) {
  foundation::Queue::main().async([delegate] { WhenStarted(delegate, kStartTicks); });
}
