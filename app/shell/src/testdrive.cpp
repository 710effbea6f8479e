#include "testdrive.h"

#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QString>

#include <chrono>
#include <functional>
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
#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "shellui/joinmeetingviewcontroller.h"
#include "shellui/loginviewcontroller.h"
#include "shellui/masterviewcontroller.h"
#include "shellui/projectionscreenviewcontroller.h"
#include "shellui/settingviewcontroller.h"
#include "shellui/windowcontrollers.h"
#include "uikit/application.h"
#include "webviewtest/sanitizer_options.h"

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

void WaitForPanel(QWidget* window, int ticksLeft, std::function<void(QWidget*)> then) {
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
        then(window);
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

void StopProjection(QWidget* window, ProjectionScreenViewController* panel);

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
      // A test that watches the media itself says when to stop, by making
      // the file NIMBO_TEST_PROJECTION_HOLD names.
      const std::string hold = Env("NIMBO_TEST_PROJECTION_HOLD");
      if (!hold.empty()) {
        printf("test drive: holding the projection\n");
        fflush(stdout);
        auto released = [hold] { return access(hold.c_str(), F_OK) == 0; };
        WaitProjection(window, kSigninTicks, released, "the hold's end",
                       [window, panel] { StopProjection(window, panel); });
        return;
      }
      StopProjection(window, panel);
    });
  });
}

// The stop; the idle look.
void StopProjection(QWidget* window, ProjectionScreenViewController* panel) {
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
}

void Signin(std::function<void(QWidget*)> then = nullptr) {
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

// Polls cond every kPoll; then() once it holds, timeout() after ticks polls.
void WaitUntil(std::function<bool()> cond, int ticks, std::function<void()> then, std::function<void()> timeout) {
  if (cond()) {
    then();
    return;
  }
  if (ticks <= 0) {
    timeout();
    return;
  }
  After([cond, ticks, then, timeout] { WaitUntil(cond, ticks - 1, then, timeout); });
}

void Fail(const std::string& what) {
  printf("test drive: %s\n", what.c_str());
  Quit();
}

// A moment for the layout, then the picture.
void ShotSoon(QWidget* window, const std::string& name, std::function<void()> then) {
  foundation::Queue::main().after(std::chrono::milliseconds(300), [window, name, then] {
    Screenshot(window, name);
    then();
  });
}

constexpr int kStepTicks = 300;
constexpr int kWindowTicks = 100;

void JoinEnd() {
  ShotSoon(LoginWindowController::shareInstance()->window(), "main panel after meeting", [] {
    printf("test drive: join journey done\n");
    Quit();
  });
}

void AnswerPasswordSheet(std::function<void()> then);

// The visible first button of a meeting dialog.
QPushButton* DialogFirstButton() {
  for (QWidget* w : QApplication::allWidgets()) {
    if (w->objectName() == "firstButton" && w->isVisible()) return qobject_cast<QPushButton*>(w);
  }
  return nullptr;
}

// Leaves through the hub's leave button and the leave of its dialog; then()
// once the main panel is back. A notice already up (no speaker, say) holds
// the one dialog place, so it is answered first, as a person would.
void LeaveMeeting(std::shared_ptr<QMUISDKMeetingMainWindow> entry, std::function<void()> then) {
  QWidget* window = entry->getMeetingMainWindow();
  QPushButton* leave = window != nullptr ? window->findChild<QPushButton*>("exitMeetingButton") : nullptr;
  if (leave == nullptr) {
    Fail("the meeting window has no leave button");
    return;
  }
  if (QPushButton* notice = DialogFirstButton()) {
    printf("test drive: answering a notice first\n");
    notice->click();
    WaitUntil([] { return DialogFirstButton() == nullptr; }, kStepTicks,
              [entry, then] { LeaveMeeting(entry, then); }, [] { Fail("a notice stayed up"); });
    return;
  }
  printf("test drive: leaving through the hub\n");
  leave->click();
  WaitUntil([] { return DialogFirstButton() != nullptr; }, kStepTicks,
            [then] {
              printf("test drive: answering the leave dialog\n");
              DialogFirstButton()->click();
              WaitUntil(
                  [] {
                    return !NimboQenModel::getIsInMeeting() &&
                           LoginWindowController::shareInstance()->window()->isVisible();
                  },
                  kStepTicks,
                  [then] {
                    printf("test drive: left the meeting, the main panel is back\n");
                    then();
                  },
                  [] { Fail("the main panel did not come back after the meeting"); });
            },
            [] { Fail("no leave dialog showed"); });
}

// After a join with the right password: the meeting entry, its window and
// the meeting joined; then inMeeting with the entry.
void WaitForMeeting(std::shared_ptr<QMUISDKMeetingMainWindow> before,
                    std::function<void(std::shared_ptr<QMUISDKMeetingMainWindow>)> inMeeting) {
  JoinMeetingViewController* panel = JoinMeetingViewController::shareInstance();
  WaitUntil([panel, before] { return panel->qenMeetingWindow() && panel->qenMeetingWindow() != before; }, kStepTicks,
            [panel, inMeeting] {
              printf("test drive: meeting entry made for %s\n", panel->joinMeetingModel()->meetingE164().c_str());
              std::shared_ptr<QMUISDKMeetingMainWindow> entry = panel->qenMeetingWindow();
              WaitUntil([entry] { return entry->getMeetingMainWindow() != nullptr; }, kWindowTicks,
                        [entry, inMeeting] {
                          printf("test drive: meeting window shown\n");
                          WaitUntil([] { return NimboQenModel::getIsInMeeting(); }, kStepTicks,
                                    [entry, inMeeting] {
                                      printf("test drive: in the meeting\n");
                                      inMeeting(entry);
                                    },
                                    [] { Fail("the meeting was not joined"); });
                        },
                        [] { Fail("the meeting library opened no meeting window"); });
            },
            [] { Fail("no meeting entry was made"); });
}

// In the meeting of an invitation: the will-end notice, then leaving.
void WaitForWillEnd(std::shared_ptr<QMUISDKMeetingMainWindow> entry) {
  JoinMeetingViewController* panel = JoinMeetingViewController::shareInstance();
  printf("test drive: waiting for a will-end notice\n");
  WaitUntil([panel] { return panel->isShowAlertView(); }, kStepTicks,
            [panel, entry] {
              MeetingAlertViewController* alert = panel->meetingAlertViewController;
              printf("test drive: will-end alert says %s\n", alert->alertLabel->stringValue().c_str());
              ShotSoon(panel->meetingAlertWindowController->window(), "meeting will end alert", [alert, entry] {
                alert->confirmButton->click();
                LeaveMeeting(entry, &JoinEnd);
              });
            },
            [] { Fail("no will-end alert showed"); });
}

void WaitForInvitation() {
  JoinMeetingViewController* panel = JoinMeetingViewController::shareInstance();
  MeetingCalledViewController* called = MeetingCalledViewController::shareInstance();
  printf("test drive: waiting for an invitation\n");
  WaitUntil([called] { return called->isInviting(); }, kStepTicks,
            [panel, called] {
              printf("test drive: invitation from %s\n", called->meetingNameLabe->stringValue().c_str());
              ShotSoon(panel->meetingCalledWindowController->window(), "meeting invitation", [panel, called] {
                std::shared_ptr<QMUISDKMeetingMainWindow> before = panel->qenMeetingWindow();
                called->acceptButton->click();
                AnswerPasswordSheet([before] { WaitForMeeting(before, &WaitForWillEnd); });
              });
            },
            [] { Fail("no invitation showed"); });
}

// The sheet of a join that needs the password: a wrong one first (the error
// state), then the right one.
void AnswerPasswordSheet(std::function<void()> then) {
  JoinMeetingViewController* panel = JoinMeetingViewController::shareInstance();
  WaitUntil([panel] { return panel->isPasswordInputViewShow(); }, kStepTicks,
            [panel, then] {
              InputPasswordViewController* sheet = panel->passwordSheet;
              QWidget* sheetWindow = sheet->view()->window();
              printf("test drive: password sheet shown\n");
              ShotSoon(sheetWindow, "meeting password sheet", [panel, sheet, sheetWindow, then] {
                TypeInto(sheet->inputPasswordTextField, "0" + Env("NIMBO_TEST_MEETING_PASSWORD"));
                sheet->confirmButton->click();
                WaitUntil([sheet] { return !sheet->passwordErrorLabel->isHidden(); }, kStepTicks,
                          [panel, sheet, sheetWindow, then] {
                            printf("test drive: password sheet says %s\n",
                                   sheet->passwordErrorLabel->stringValue().c_str());
                            ShotSoon(sheetWindow, "meeting password sheet error", [panel, sheet, then] {
                              sheet->deletePasswordButton->click();
                              TypeInto(sheet->inputPasswordTextField, Env("NIMBO_TEST_MEETING_PASSWORD"));
                              sheet->confirmButton->click();
                              WaitUntil([panel] { return !panel->isPasswordInputViewShow(); }, kStepTicks, then,
                                        [] { Fail("the password sheet stayed up"); });
                            });
                          },
                          [] { Fail("a wrong password showed no error"); });
              });
            },
            [] { Fail("no password sheet showed"); });
}

// A test that watches the media itself says when to leave the first
// meeting, by making the file NIMBO_TEST_MEETING_HOLD names; the window is
// shot once more then, with the media that came meanwhile.
void HoldMeeting(std::shared_ptr<QMUISDKMeetingMainWindow> entry) {
  const std::string hold = Env("NIMBO_TEST_MEETING_HOLD");
  if (hold.empty()) {
    LeaveMeeting(entry, &WaitForInvitation);
    return;
  }
  printf("test drive: holding the meeting\n");
  fflush(stdout);
  WaitUntil([hold] { return access(hold.c_str(), F_OK) == 0; }, kSigninTicks,
            [entry] {
              ShotSoon(entry->getMeetingMainWindow(), "meeting window real media",
                       [entry] { LeaveMeeting(entry, &WaitForInvitation); });
            },
            [] { Fail("the meeting's hold did not end"); });
}

void JoinJourney(QWidget* window) {
  MasterViewController* master = MasterViewController::shareInstance();
  JoinMeetingViewController* panel = JoinMeetingViewController::shareInstance();
  printf("test drive: opening the join panel\n");
  master->joinMeetingButton->click();
  ShotSoon(window, "join meeting panel", [window, panel] {
    TypeInto(panel->meetingNumberTextField, Env("NIMBO_TEST_MEETING_NUMBER"));
    printf("test drive: number field shows %s\n", panel->meetingNumberTextField->stringValue().c_str());
    ShotSoon(window, "join meeting panel typed", [panel] {
      std::shared_ptr<QMUISDKMeetingMainWindow> before = panel->qenMeetingWindow();
      panel->joinMeetingButton->click();
      // The first meeting is left through the hub; an invitation brings the
      // second, which gets the will-end notice.
      AnswerPasswordSheet([before] {
        WaitForMeeting(before, [](std::shared_ptr<QMUISDKMeetingMainWindow> entry) {
          ShotSoon(entry->getMeetingMainWindow(), "meeting window", [entry] { HoldMeeting(entry); });
        });
      });
    });
  });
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
      Signin([](QWidget* window) { Project(window); });
    });
  } else if (drive == "idle") {
    foundation::Queue::main().after(std::chrono::milliseconds(300), [] {
      Signin([](QWidget*) {
        printf("test drive: idle at the main panel\n");
        fflush(stdout);
      });
    });
  } else if (drive == "join") {
    foundation::Queue::main().after(std::chrono::milliseconds(300), [] { Signin(&JoinJourney); });
  } else if (!drive.empty()) {
    printf("test drive: unknown NIMBO_TEST_DRIVE=%s\n", drive.c_str());
  }
}

}  // namespace

void StartTestDrive(AppDelegate* delegate) {
  foundation::Queue::main().async([delegate] { WhenStarted(delegate, kStartTicks); });
}
