#include "testdrive.h"

#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/folders.h"
#include "foundation/queue.h"
#include "shellmodel/nimboqenmodel.h"
#include "shellmodel/passwordstore.h"
#include "shellmodel/personout.h"
#include "shellui/appdelegate.h"
#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "shellui/joinmeetingviewcontroller.h"
#include "shellui/loginviewcontroller.h"
#include "shellui/masterviewcontroller.h"
#include "shellui/projectionscreenviewcontroller.h"
#include "shellui/settingviewcontroller.h"
#include "shellui/windowcontrollers.h"
#include "uikit/application.h"
#include "qmconference/qmconferenceservice.h"
#include "qmconference/qmfeedclient.h"
#include "qmrtc/qmrtcmediaconnection.h"
#include "qmrtc/qmrtcmediavideorenderview.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmtoastmanager.h"
#include "qmwindow/qmhubviewcontroller.h"
#include "qmwindow/qmloadingview.h"
#include "qmwindow/qmmaccontrolview.h"
#include "qmwindow/qmmeetingbigview.h"
#include "qmwindow/qmmeetinghudview.h"
#include "qmwindow/qmmeetinglayoutviewcontroller.h"
#include "qmwindow/qmmeetingsmallview.h"
#include "qmwindow/qmuisdkmeetingwindow.h"
#include "qmwindow/qmviewmemberviewcontroller.h"
#include "qmparticipants/qmmemberlistviewcontroller.h"
#include "webview/webview.h"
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

// How often the drive looks again: kPoll, or less for a drive that times
// what it sees (the bounds stay in ticks of kPoll).
std::chrono::milliseconds g_poll = kPoll;

void After(std::function<void()> fn) { foundation::Queue::main().after(g_poll, std::move(fn)); }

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
    PersonPrintf("test drive: screenshot \"%s\" in %s\n", name.c_str(), path.c_str());
  else
    PersonPrintf("test drive: the screenshot \"%s\" could not be written to %s\n", name.c_str(), path.c_str());
}

void Telnet(AppDelegate* delegate) {
  PersonPrintf("test drive: ticking the settings window's telnet box\n");
  delegate->frontSettingWindow();
  delegate->settingViewController->telnetButton->click();
}

void WaitForPanel(QWidget* window, int ticksLeft, std::function<void(QWidget*)> then) {
  LoginViewController* login = LoginViewController::shareInstance();
  MasterViewController* master = MasterViewController::shareInstance();
  if (NimboPadViewController::getIsOnMasterView() && !master->loginNameLabel->stringValue().empty() &&
      master->disconnectServerView->isHidden()) {
    PersonPrintf("test drive: main panel shown for %s, %s\n", master->loginNameLabel->stringValue().c_str(),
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
    PersonPrintf("test drive: the login window says: %s%s\n", login->loginErrorLabel->stringValue().c_str(),
           login->secondLoginErrorLabel->stringValue().c_str());
  }
  if (ticksLeft <= 0) {
    PersonPrintf("test drive: the main panel did not show\n");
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
    PersonPrintf("test drive: the panel did not reach %s; it says \"%s\"\n", what,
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
// The projection panel, the code typed, the start pressed.
ProjectionScreenViewController* StartProjection(const std::string& code) {
  ProjectionScreenViewController* panel = ProjectionScreenViewController::shareInstance();
  MasterViewController::shareInstance()->projectionScreenButton->click();
  for (size_t k = 0; k < 4 && k < code.size(); ++k) TypeInto(panel->inputTextFields[k], code.substr(k, 1));
  PersonPrintf("test drive: projection code typed\n");
  panel->startProjectionScreenButton->click();
  return panel;
}

void Project(QWidget* window) {
  ProjectionScreenViewController* panel = StartProjection(Env("NIMBO_TEST_PROJECTION_CODE"));
  PersonPrintf("test drive: the start button says %s\n", panel->startProjectionScreenButton->title().c_str());
  auto projecting = [panel] { return panel->isProjectingScreen; };
  WaitProjection(window, kSigninTicks, projecting, "the projecting look", [window, panel] {
    PersonPrintf("test drive: projecting, the panel says %s\n", panel->projectionScreenLabel->stringValue().c_str());
    foundation::Queue::main().after(std::chrono::milliseconds(500), [window, panel] {
      Screenshot(window, "projection journey projecting");
      // A test that watches the media itself says when to stop, by making
      // the file NIMBO_TEST_PROJECTION_HOLD names.
      const std::string hold = Env("NIMBO_TEST_PROJECTION_HOLD");
      if (!hold.empty()) {
        PersonPrintf("test drive: holding the projection\n");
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
    PersonPrintf("test drive: projection stopped, the panel says %s\n",
           panel->projectionScreenLabel->stringValue().c_str());
    Screenshot(window, "projection journey idle");
    Quit();
  });
}

void Signin(std::function<void(QWidget*)> then = nullptr) {
  LoginViewController* login = LoginViewController::shareInstance();
  QWidget* window = LoginWindowController::shareInstance()->window();
  const std::string user = Env("NIMBO_TEST_USER");
  PersonPrintf("test drive: signing in as %s\n", user.c_str());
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
  PersonPrintf("test drive: the password store %s\n", kept ? "kept the password" : "kept nothing");
}

void WaitUntilDeadline(std::function<bool()> cond, std::chrono::steady_clock::time_point deadline,
                       std::function<void()> then, std::function<void()> timeout) {
  if (cond()) {
    then();
    return;
  }
  if (std::chrono::steady_clock::now() >= deadline) {
    timeout();
    return;
  }
  After([cond, deadline, then, timeout] { WaitUntilDeadline(cond, deadline, then, timeout); });
}

// Polls cond every g_poll; then() once it holds, timeout() when it did not
// within ticks of kPoll.
void WaitUntil(std::function<bool()> cond, int ticks, std::function<void()> then, std::function<void()> timeout) {
  WaitUntilDeadline(std::move(cond), std::chrono::steady_clock::now() + ticks * kPoll, std::move(then),
                    std::move(timeout));
}

void Fail(const std::string& what) {
  PersonPrintf("test drive: %s\n", what.c_str());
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
    PersonPrintf("test drive: join journey done\n");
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

std::string DialogTitle();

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
    // Another notice may wait for the place this one leaves (no camera and
    // no microphone): that one is answered next.
    const std::string title = DialogTitle();
    PersonPrintf("test drive: answering a notice first: %s\n", title.c_str());
    notice->click();
    WaitUntil([title] { return DialogFirstButton() == nullptr || DialogTitle() != title; }, kStepTicks,
              [entry, then] { LeaveMeeting(entry, then); },
              [title] { Fail("a notice stayed up: " + title); });
    return;
  }
  PersonPrintf("test drive: leaving through the hub\n");
  leave->click();
  WaitUntil([] { return DialogFirstButton() != nullptr; }, kStepTicks,
            [then] {
              PersonPrintf("test drive: answering the leave dialog\n");
              DialogFirstButton()->click();
              WaitUntil(
                  [] {
                    return !NimboQenModel::getIsInMeeting() &&
                           LoginWindowController::shareInstance()->window()->isVisible();
                  },
                  kStepTicks,
                  [then] {
                    PersonPrintf("test drive: left the meeting, the main panel is back\n");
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
              PersonPrintf("test drive: meeting entry made for %s\n", panel->joinMeetingModel()->meetingE164().c_str());
              std::shared_ptr<QMUISDKMeetingMainWindow> entry = panel->qenMeetingWindow();
              WaitUntil([entry] { return entry->getMeetingMainWindow() != nullptr; }, kWindowTicks,
                        [entry, inMeeting] {
                          PersonPrintf("test drive: meeting window shown\n");
                          WaitUntil([] { return NimboQenModel::getIsInMeeting(); }, kStepTicks,
                                    [entry, inMeeting] {
                                      PersonPrintf("test drive: in the meeting\n");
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
  PersonPrintf("test drive: waiting for a will-end notice\n");
  WaitUntil([panel] { return panel->isShowAlertView(); }, kStepTicks,
            [panel, entry] {
              MeetingAlertViewController* alert = panel->meetingAlertViewController;
              PersonPrintf("test drive: will-end alert says %s\n", alert->alertLabel->stringValue().c_str());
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
  PersonPrintf("test drive: waiting for an invitation\n");
  WaitUntil([called] { return called->isInviting(); }, kStepTicks,
            [panel, called] {
              PersonPrintf("test drive: invitation from %s\n", called->meetingNameLabe->stringValue().c_str());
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
              PersonPrintf("test drive: password sheet shown\n");
              ShotSoon(sheetWindow, "meeting password sheet", [panel, sheet, sheetWindow, then] {
                TypeInto(sheet->inputPasswordTextField, "0" + Env("NIMBO_TEST_MEETING_PASSWORD"));
                sheet->confirmButton->click();
                WaitUntil([sheet] { return !sheet->passwordErrorLabel->isHidden(); }, kStepTicks,
                          [panel, sheet, sheetWindow, then] {
                            PersonPrintf("test drive: password sheet says %s\n",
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
  PersonPrintf("test drive: holding the meeting\n");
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
  PersonPrintf("test drive: opening the join panel\n");
  master->joinMeetingButton->click();
  ShotSoon(window, "join meeting panel", [window, panel] {
    TypeInto(panel->meetingNumberTextField, Env("NIMBO_TEST_MEETING_NUMBER"));
    PersonPrintf("test drive: number field shows %s\n", panel->meetingNumberTextField->stringValue().c_str());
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

// The main panel's 发起会议: the account's own room, joined without a
// password; then leaving through the hub and quitting.
void CreateJourney(QWidget* window) {
  MasterViewController* master = MasterViewController::shareInstance();
  JoinMeetingViewController* panel = JoinMeetingViewController::shareInstance();
  std::shared_ptr<QMUISDKMeetingMainWindow> before = panel->qenMeetingWindow();
  PersonPrintf("test drive: starting the own meeting\n");
  master->createMeetingButton->click();
  WaitForMeeting(before, [window](std::shared_ptr<QMUISDKMeetingMainWindow> entry) {
    ShotSoon(entry->getMeetingMainWindow(), "own meeting window", [window, entry] {
      LeaveMeeting(entry, [window] {
        ShotSoon(window, "main panel after own meeting", [] {
          PersonPrintf("test drive: own meeting journey done\n");
          Quit();
        });
      });
    });
  });
}

// ---- steps: a test's commands, one at a time ----------------------------

struct Steps {
  std::string file;
  size_t done = 0;  // commands run (or running) so far
  std::streamoff read = 0;  // bytes of the file taken as whole lines so far
  std::shared_ptr<QMUISDKMeetingMainWindow> entry;
  std::chrono::steady_clock::time_point mark = std::chrono::steady_clock::now();
};
Steps& TheSteps() {
  static auto* s = new Steps();
  return *s;
}

void NextStep();

void StepDone(const std::string& what) {
  PersonPrintf("test drive: step %zu %s\n", TheSteps().done, what.c_str());
  After(&NextStep);
}

void StepFailed(const std::string& what) {
  PersonPrintf("test drive: step %zu failed: %s\n", TheSteps().done, what.c_str());
  After(&NextStep);
}

std::shared_ptr<QMUISDKMeetingWindow> MeetingWindowController() {
  const auto& entry = TheSteps().entry;
  return entry ? entry->meetingWindow() : nullptr;
}

QMMeetingLayoutViewController* Layout() {
  auto w = MeetingWindowController();
  return w ? w->meetingLayoutViewController() : nullptr;
}

std::shared_ptr<QMFeedClient> Publisher() {
  auto w = MeetingWindowController();
  return w && w->conferenceManager() ? w->conferenceManager()->publisher() : nullptr;
}

// The title of the meeting dialog on screen, or "none".
std::string DialogTitle() {
  for (QWidget* w : QApplication::allWidgets()) {
    auto* title = qobject_cast<QLabel*>(w);
    if (title != nullptr && title->objectName() == "dialogTitle" && title->isVisible()) {
      return "\"" + title->text().toStdString() + "\"";
    }
  }
  return "none";
}

// The widget of that name on screen, if any.
QWidget* Shown(const char* name) {
  for (QWidget* w : QApplication::allWidgets()) {
    if (w->objectName() == name && w->isVisible()) return w;
  }
  return nullptr;
}

// Frames the meeting window got so far: of the main view (and how many of
// them it drew) and of the own tile.
std::string FramesLine() {
  QMMeetingLayoutViewController* layout = Layout();
  uint64_t main = 0;
  uint64_t mainDrawn = 0;
  uint64_t self = 0;
  bool selfShown = false;  // the own tile shows its picture, not the avatar
  if (layout != nullptr && layout->bigVideoView != nullptr && layout->bigVideoView->rendererView()) {
    main = layout->bigVideoView->rendererView()->framesReceived();
    mainDrawn = layout->bigVideoView->rendererView()->framesDrawn();
  }
  if (layout != nullptr && layout->viewMemberViewController() != nullptr) {
    for (QMMeetingSmallView* tile : layout->viewMemberViewController()->smallViewArray()) {
      if (tile != nullptr && tile->client() && tile->client()->isPublisher && tile->rendererView()) {
        self += tile->rendererView()->framesReceived();
        selfShown = selfShown || !tile->rendererView()->isHidden();
      }
    }
  }
  std::string line = "main view " + std::to_string(main) + " main drawn " + std::to_string(mainDrawn) +
                     " own tile " + std::to_string(self) +
                     (selfShown ? " showing the camera" : " showing the avatar");
  if (auto* preview = dynamic_cast<qmrtc::QMRTCMediaVideoRenderView*>(Shown("previewVideo"))) {
    line += " settings preview " + std::to_string(preview->framesReceived());
  }
  return line;
}

// Whether the member list holds a member's microphone as muted: what that
// member's row is drawn from.
std::string MemberLine(const std::string& uuid) {
  QMMeetingLayoutViewController* layout = Layout();
  QMViewMemberViewController* panel = layout != nullptr ? layout->viewMemberViewController() : nullptr;
  QMMemberListViewController* list = panel != nullptr ? panel->memberListViewController() : nullptr;
  if (list == nullptr) return "no member list";
  for (const auto& member : list->onlineParticipants()) {
    if (member && member->uuid == uuid) return uuid + (member->audioMuted() ? " muted" : " unmuted");
  }
  return uuid + " not listed";
}

// The meeting's tool bar, while there is one.
QMMeetingHUDView* Hud() {
  QMMeetingLayoutViewController* layout = Layout();
  return layout != nullptr && layout->hubViewController() != nullptr ? layout->hubViewController()->hudView()
                                                                      : nullptr;
}

std::string ButtonsLine() {
  QMMeetingHUDView* hud = Hud();
  if (hud == nullptr) return "no buttons";
  return "camera button \"" + hud->closeVideoButtonLabel->titleText() + "\" microphone button \"" +
         hud->muteButtonLabel->titleText() + "\"";
}

// The own controls as drawn: the tool bar's microphone and camera (their
// labels and the no-device tip), the own tile's microphone picture; then a
// picture of the meeting window under name.
std::string OwnControlsLine(const std::string& name) {
  QMMeetingLayoutViewController* layout = Layout();
  QMMeetingHUDView* hud = layout != nullptr && layout->hubViewController() != nullptr
                              ? layout->hubViewController()->hudView()
                              : nullptr;
  if (hud == nullptr) return "no tool bar";
  std::string tile = "none";
  const auto self = Publisher();
  if (layout->viewMemberViewController() != nullptr && self != nullptr) {
    for (QMMeetingSmallView* t : layout->viewMemberViewController()->smallViewArray()) {
      if (t != nullptr && t->client() && t->client()->uuid == self->uuid) {
        tile = t->microphoneImageName();
      }
    }
  }
  std::string line = ButtonsLine() + " microphone tip \"" + hud->muteButton->toolTip().toStdString() +
                     "\" camera tip \"" + hud->muteLocalVideoButton->toolTip().toStdString() +
                     "\" own tile microphone " + tile;
  if (!name.empty() && TheSteps().entry && TheSteps().entry->getMeetingMainWindow() != nullptr) {
    Screenshot(TheSteps().entry->getMeetingMainWindow(), name);
  }
  return line;
}

// From the main panel: the join panel, the number, the join and the right
// password (the command's, else NIMBO_TEST_MEETING_NUMBER's and
// NIMBO_TEST_MEETING_PASSWORD's); then entered (the meeting window shown)
// or joined.
void StepJoin(bool waitForJoined, std::string number, std::string password) {
  if (number.empty()) number = Env("NIMBO_TEST_MEETING_NUMBER");
  if (password.empty()) password = Env("NIMBO_TEST_MEETING_PASSWORD");
  MasterViewController* master = MasterViewController::shareInstance();
  JoinMeetingViewController* panel = JoinMeetingViewController::shareInstance();
  if (NimboQenModel::getIsInMeeting()) {
    StepFailed("join: a meeting runs");
    return;
  }
  master->joinMeetingButton->click();
  TypeInto(panel->meetingNumberTextField, number);
  std::shared_ptr<QMUISDKMeetingMainWindow> before = panel->qenMeetingWindow();
  panel->joinMeetingButton->click();
  WaitUntil([panel] { return panel->isPasswordInputViewShow(); }, kStepTicks,
            [panel, before, waitForJoined, password] {
              InputPasswordViewController* sheet = panel->passwordSheet;
              TypeInto(sheet->inputPasswordTextField, password);
              sheet->confirmButton->click();
              WaitUntil(
                  [panel, before] {
                    auto e = panel->qenMeetingWindow();
                    return e && e != before && e->getMeetingMainWindow() != nullptr &&
                           e->getMeetingMainWindow()->isVisible();
                  },
                  kStepTicks,
                  [panel, waitForJoined] {
                    TheSteps().entry = panel->qenMeetingWindow();
                    if (!waitForJoined) {
                      StepDone("entering: the meeting window shows");
                      return;
                    }
                    WaitUntil([] { return NimboQenModel::getIsInMeeting(); }, kStepTicks,
                              [] { StepDone("join: in the meeting; " + ButtonsLine()); },
                              [] { StepFailed("join: the meeting was not joined"); });
                  },
                  [] { StepFailed("join: no meeting window"); });
            },
            [] { StepFailed("join: no password sheet"); });
}

bool MainPanelBack() {
  return !NimboQenModel::getIsInMeeting() && LoginWindowController::shareInstance()->window()->isVisible();
}

// The close dot of the meeting window: the entering screen's, the ended
// meeting's page's, else the header's (which asks, as the leave button
// does).
// "project <code>": projecting; "stop-projecting": the idle look again.
void StepProject(const std::string& code) {
  ProjectionScreenViewController* panel = StartProjection(code);
  WaitUntil([panel] { return panel->isProjectingScreen; }, kStepTicks,
            [panel] { StepDone("project: the panel says " + panel->projectionScreenLabel->stringValue()); },
            [panel] { StepFailed("project: the panel says " + panel->errorLabel->stringValue()); });
}

// "watch-panel <ms>": for ms, a thread of the drive has the main thread
// click the panel's start button every 50 ms with the right button (which
// presses nothing), as a person who wants to see whether the window still
// moves, and at each click the window takes it looks at what the panel says,
// and takes the panel's picture when an error line first shows. (A left
// click on a label would start a drag of the window, which keeps the click.)
// Done with the clicks answered, the slowest answer, and each change of what
// the panel said ("label|button|error line") with its time since the start.
class PanelWatch : public QObject {
 public:
  explicit PanelWatch(ProjectionScreenViewController* panel) : panel_(panel) {}

  void Start(int ms) {
    start_ = std::chrono::steady_clock::now();
    Look(0);
    panel_->startProjectionScreenButton->installEventFilter(this);
    QObject* target = panel_->startProjectionScreenButton;
    clicker_ = std::thread([this, target, ms] {
      const auto end = start_ + std::chrono::milliseconds(ms);
      while (std::chrono::steady_clock::now() < end) {
        {
          std::lock_guard<std::mutex> lock(mu_);
          posted_.push_back(std::chrono::steady_clock::now());
        }
        // The clicks are made on the main thread: making a mouse event writes
        // the pointing device's own point, which the main thread's events share.
        foundation::Queue::main().async([target] {
          const QPointF at(4, 4);
          QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::RightButton, Qt::RightButton,
                            Qt::NoModifier);
          QCoreApplication::sendEvent(target, &press);
          QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::RightButton, Qt::NoButton,
                              Qt::NoModifier);
          QCoreApplication::sendEvent(target, &release);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      foundation::Queue::main().async([this] { Finish(); });
    });
  }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto now = std::chrono::steady_clock::now();
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!posted_.empty()) {
        slowestMs_ = std::max<int64_t>(
            slowestMs_,
            std::chrono::duration_cast<std::chrono::milliseconds>(now - posted_.front()).count());
        posted_.pop_front();
        ++answered_;
      }
    }
    Look(std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count());
    return false;
  }

  void Look(int64_t ms) {
    const std::string error = panel_->errorLabel->isHidden() ? "" : panel_->errorLabel->stringValue();
    const std::string seen = panel_->projectionScreenLabel->stringValue() + "|" +
                             panel_->startProjectionScreenButton->title() + "|" + error;
    if (seen == lastSeen_) return;
    lastSeen_ = seen;
    changes_ += "; " + std::to_string(ms) + " ms " + seen;
    if (!error.empty() && !shot_) {
      shot_ = true;
      Screenshot(panel_->view()->window(), "projection panel with its error line");
    }
  }

  void Finish() {
    clicker_.join();
    panel_->startProjectionScreenButton->removeEventFilter(this);
    size_t left;
    {
      std::lock_guard<std::mutex> lock(mu_);
      left = posted_.size();
    }
    StepDone("watch-panel: " + std::to_string(answered_ + left) + " clicks, " + std::to_string(answered_) +
             " answered, slowest " + std::to_string(slowestMs_) + " ms; panel" + changes_);
    deleteLater();
  }

  ProjectionScreenViewController* const panel_;
  std::chrono::steady_clock::time_point start_;
  std::thread clicker_;
  std::mutex mu_;
  std::deque<std::chrono::steady_clock::time_point> posted_;  // guarded by mu_
  size_t answered_ = 0;                                       // the rest on the main thread
  int64_t slowestMs_ = 0;
  std::string lastSeen_;
  std::string changes_;
  bool shot_ = false;
};

void StepStopProjecting() {
  ProjectionScreenViewController* panel = ProjectionScreenViewController::shareInstance();
  if (!panel->isProjectingScreen) {
    StepFailed("stop-projecting: not projecting");
    return;
  }
  panel->startProjectionScreenButton->click();
  WaitUntil(
      [panel] {
        return !panel->isProjectingScreen && panel->startProjectionScreenButton->title() == "开始投屏";
      },
      kStepTicks,
      [panel] { StepDone("stop-projecting: the panel says " + panel->projectionScreenLabel->stringValue()); },
      [panel] { StepFailed("stop-projecting: the panel says " + panel->errorLabel->stringValue()); });
}

void StepClose() {
  QMMeetingLayoutViewController* layout = Layout();
  if (layout == nullptr) {
    StepFailed("close: no meeting window");
    return;
  }
  QMLoadingView* loading = layout->loadingView;
  if (loading != nullptr && loading->isVisible() && loading->controlView != nullptr) {
    PersonPrintf("test drive: closing the entering screen\n");
    loading->controlView->closeButton->click();
  } else if (QMMeetingRateView* ended = layout->meetingRateView;
             ended != nullptr && ended->isVisible() && ended->controlView != nullptr) {
    PersonPrintf("test drive: closing the page of the ended meeting\n");
    ended->controlView->closeButton->click();
  } else if (layout->headerView != nullptr && layout->headerView->controlView != nullptr) {
    PersonPrintf("test drive: closing the meeting window\n");
    layout->headerView->controlView->closeButton->click();
    WaitUntil([] { return DialogFirstButton() != nullptr; }, kStepTicks,
              [] { DialogFirstButton()->click(); }, [] {});
  }
  WaitUntil(
      [] {
        auto w = TheSteps().entry ? TheSteps().entry->getMeetingMainWindow() : nullptr;
        return w == nullptr || !w->isVisible();
      },
      kStepTicks,
      [] {
        WaitUntil(&MainPanelBack, kStepTicks,
                  [] { StepDone("close: the meeting window is gone; the main panel is back"); },
                  [] { StepDone("close: the meeting window is gone; the main panel stays hidden"); });
      },
      [] { StepFailed("close: the meeting window stayed"); });
}

void StepPress(bool camera) {
  QMMeetingHUDView* hud = Hud();
  if (hud == nullptr) {
    StepFailed("press: no tool bar");
    return;
  }
  const std::string before = ButtonsLine();
  (camera ? hud->muteLocalVideoButton : hud->muteButton)->click();
  // The switch's label follows the media's answer, a turn or more later.
  const std::string what = camera ? "camera" : "microphone";
  WaitUntil([before] { return ButtonsLine() != before; }, kStepTicks,
            [what] { StepDone(what + ": " + ButtonsLine()); },
            [what] { StepFailed(what + ": the button's label stayed; " + ButtonsLine()); });
}

// The share bar's stop button, when the bar is on screen.
QAbstractButton* ShareBar() { return qobject_cast<QAbstractButton*>(Shown("shareBarStopButton")); }

// What a person sees of the share: the bar, the tool bar's share label and
// the meeting window.
std::string ShareLine() {
  QMMeetingHUDView* hud = Hud();
  QWidget* window = TheSteps().entry ? TheSteps().entry->getMeetingMainWindow() : nullptr;
  const char* state = window == nullptr || !window->isVisible() ? "hidden"
                      : window->isMinimized()                    ? "minimized"
                                                                 : "shown";
  return std::string("bar ") + (ShareBar() != nullptr ? "shown" : "gone") + ", share button \"" +
         (hud != nullptr ? hud->deskShareButtonLabel->titleText() : std::string()) + "\", meeting window " +
         state;
}

// "share": the tool bar's share button starts the screen share; "share
// stop-bar" ends it with the bar's button, "share stop-toolbar" with the
// tool bar's. Done once the bar and the label say so.
void StepShare(const std::string& how) {
  QMMeetingHUDView* hud = Hud();
  if (hud == nullptr) {
    StepFailed("share: no tool bar");
    return;
  }
  const bool start = how.empty();
  // The tool bar's stop relabels at once, the rest a turn later.
  const std::string before = hud->deskShareButtonLabel->titleText();
  if (start) {
    hud->deskShareButton->click();
  } else if (how == "stop-bar") {
    QAbstractButton* bar = ShareBar();
    if (bar == nullptr) {
      StepFailed("share: no bar to stop from");
      return;
    }
    bar->click();
  } else if (how == "stop-toolbar") {
    hud->deskShareButton->click();
  } else {
    StepFailed("share: no way " + how);
    return;
  }
  WaitUntil(
      [start, before] {
        QMMeetingHUDView* h = Hud();
        return h != nullptr && (ShareBar() != nullptr) == start && h->deskShareButtonLabel->titleText() != before;
      },
      kStepTicks, [] { StepDone("share: " + ShareLine()); },
      [] { StepFailed("share: " + ShareLine()); });
}

// "answer": from the main panel (the join page closed, as a person who
// stayed there), the invitation on screen is accepted, a wrong password is
// refused on the sheet that follows and the right one joins.
void StepAnswer() {
  JoinMeetingViewController* panel = JoinMeetingViewController::shareInstance();
  MeetingCalledViewController* called = MeetingCalledViewController::shareInstance();
  if (panel->isViewLoaded() && panel->view()->hasSuperview()) panel->backButtonClicked();
  const std::string password = Env("NIMBO_TEST_MEETING_PASSWORD");
  WaitUntil(
      [called] { return called->isInviting(); }, kStepTicks,
      [panel, called, password] {
        std::shared_ptr<QMUISDKMeetingMainWindow> before = panel->qenMeetingWindow();
        called->acceptButton->click();
        WaitUntil(
            [panel] { return panel->isPasswordInputViewShow(); }, kStepTicks,
            [panel, before, password] {
              InputPasswordViewController* sheet = panel->passwordSheet;
              const std::string on =
                  sheet->presentingViewController() == MasterViewController::shareInstance() ? "the main panel"
                                                                                              : "the join page";
              TypeInto(sheet->inputPasswordTextField, "0" + password);
              sheet->confirmButton->click();
              WaitUntil(
                  [sheet] { return !sheet->passwordErrorLabel->isHidden(); }, kStepTicks,
                  [panel, sheet, before, password, on] {
                    sheet->deletePasswordButton->click();
                    TypeInto(sheet->inputPasswordTextField, password);
                    sheet->confirmButton->click();
                    WaitUntil(
                        [panel, before] {
                          auto e = panel->qenMeetingWindow();
                          return e && e != before && NimboQenModel::getIsInMeeting();
                        },
                        kStepTicks,
                        [panel, on] {
                          TheSteps().entry = panel->qenMeetingWindow();
                          StepDone("answer: the password sheet on " + on +
                                   " refused a wrong password; in the meeting; " + ButtonsLine());
                        },
                        [] { StepFailed("answer: the meeting was not joined"); });
                  },
                  [] { StepFailed("answer: a wrong password showed no error"); });
            },
            [] { StepFailed("answer: no password sheet"); });
      },
      [] { StepFailed("answer: no invitation"); });
}

// The settings window from the tool bar's settings menu, as a person opens
// it; or closes it.
void StepSettings(bool open) {
  if (!open) {
    QWidget* preview = Shown("previewVideo");
    if (preview != nullptr) preview->window()->close();
    WaitUntil([] { return Shown("previewVideo") == nullptr; }, kStepTicks,
              [] { StepDone("settings: closed"); },
              [] { StepFailed("settings: the window stayed"); });
    return;
  }
  QMMeetingHUDView* hud = Hud();
  if (hud == nullptr) {
    StepFailed("settings: no tool bar");
    return;
  }
  hud->settingButton->click();
  WaitUntil([] { return Shown("avSettingButton") != nullptr; }, kStepTicks,
            [] {
              static_cast<QAbstractButton*>(Shown("avSettingButton"))->click();
              WaitUntil([] { return Shown("previewVideo") != nullptr; }, kStepTicks,
                        [] { StepDone("settings: " + FramesLine()); },
                        [] { StepFailed("settings: the window did not show"); });
            },
            [] { StepFailed("settings: the menu did not show"); });
}

// The speaker button of the tool bar, as a person presses it.
void StepSpeaker() {
  QMMeetingHUDView* hud = Hud();
  if (hud == nullptr || hud->speakerButton == nullptr) {
    StepFailed("speaker: no tool bar");
    return;
  }
  hud->speakerButton->click();
  StepDone("speaker: pressed");
}

// What the speaker plays of the far side, from the meeting's statistics:
// the level played and the packets received, the last answer's.
struct Heard {
  std::mutex mu;
  bool asking = false;
  int64_t level = -1;
  int64_t packets = -1;
};
Heard& TheHeard() {
  static auto* h = new Heard();
  return *h;
}

// Asks for the next answer unless one is on its way.
void AskHeard() {
  auto w = MeetingWindowController();
  auto connection = w && w->conferenceManager() ? w->conferenceManager()->mediaConnection() : nullptr;
  if (!connection) return;
  {
    std::lock_guard<std::mutex> lock(TheHeard().mu);
    if (TheHeard().asking) return;
    TheHeard().asking = true;
  }
  connection->getStatusForMedia(nullptr, [](const nlohmann::json& report) {
    int64_t level = -1;
    int64_t packets = -1;
    const auto audio = report.find("audio");
    if (audio != report.end() && audio->is_array()) {
      for (const nlohmann::json& e : *audio) {
        if (!e.is_object() || !e.value("receiveAudio", false)) continue;
        level = std::max(level, e.value("audioOutputLevel", int64_t{-1}));
        packets = std::max(packets, e.value("packetsRecv", int64_t{-1}));
      }
    }
    std::lock_guard<std::mutex> lock(TheHeard().mu);
    TheHeard().asking = false;
    TheHeard().level = level;
    TheHeard().packets = packets;
  });
}

// Waits until the speaker plays the far side loud (a level above 1) or
// quiet (at most 1) while its packets keep coming (40 more than at the
// first answer).
void StepHeard(bool loud) {
  {
    std::lock_guard<std::mutex> lock(TheHeard().mu);
    TheHeard().level = -1;
    TheHeard().packets = -1;
  }
  auto first = std::make_shared<int64_t>(-1);
  auto line = [] {
    std::lock_guard<std::mutex> lock(TheHeard().mu);
    return "level " + std::to_string(TheHeard().level) + " packets " +
           std::to_string(TheHeard().packets);
  };
  WaitUntil(
      [loud, first] {
        AskHeard();
        std::lock_guard<std::mutex> lock(TheHeard().mu);
        const Heard& h = TheHeard();
        if (h.packets < 0) return false;
        if (*first < 0) *first = h.packets;
        return h.packets >= *first + 40 && h.level >= 0 && (h.level > 1) == loud;
      },
      kStepTicks,
      [loud, line] { StepDone(std::string("heard: ") + (loud ? "loud " : "quiet ") + line()); },
      [line] { StepFailed("heard: " + line()); });
}

// Waits until the watchdog heard n samples of the meeting's statistics.
void StepSamples(uint64_t n) {
  WaitUntil(
      [n] {
        auto p = Publisher();
        return p != nullptr && p->publishStatusUpdates() >= n;
      },
      static_cast<int>(n) * 20 + kStepTicks,
      [] {
        auto p = Publisher();
        StepDone("samples: " + std::to_string(p->publishStatusUpdates()) + " level " +
                 std::to_string(p->iLevel) + " packets " + std::to_string(p->packetsSent) +
                 " dialog " + DialogTitle());
      },
      [] { StepFailed("samples: the statistics stopped"); });
}

// What the meeting window shows under its dialogs: its entering screen,
// the meeting, the page of an ended meeting, or nothing at all.
std::string WindowShows() {
  QWidget* window = TheSteps().entry ? TheSteps().entry->getMeetingMainWindow() : nullptr;
  QMMeetingLayoutViewController* layout = Layout();
  if (window == nullptr || !window->isVisible() || layout == nullptr) return "no meeting window";
  auto shown = [](QWidget* v) { return v != nullptr && v->isVisible(); };
  if (shown(layout->loadingView)) return "the entering screen";
  if (shown(layout->meetingView)) return "the meeting";
  if (shown(layout->meetingRateView)) return "the page of an ended meeting";
  return "nothing";
}

// "dialog": the meeting dialog on screen and what the window shows behind
// it; "dialog shot": their pictures; "dialog press": its first button, as
// a person answers it, then what is left.
void StepDialog(const std::string& what) {
  const std::string title = DialogTitle();
  if (what.empty()) {
    StepDone("dialog " + title + "; the window shows " + WindowShows());
    return;
  }
  QPushButton* button = DialogFirstButton();
  if (button == nullptr) {
    StepFailed("dialog: none on screen");
    return;
  }
  if (what == "shot") {
    if (QWidget* window = TheSteps().entry ? TheSteps().entry->getMeetingMainWindow() : nullptr)
      Screenshot(window, "meeting window behind a dialog");
    Screenshot(button->window(), "meeting dialog");
    StepDone("dialog: pictures taken");
    return;
  }
  if (what != "press") {
    StepFailed("dialog: no action " + what);
    return;
  }
  button->click();
  WaitUntil([title] { return DialogTitle() != title && MainPanelBack(); }, kStepTicks,
            [] { StepDone("dialog: pressed; the main panel is back; the window shows " + WindowShows()); },
            [] {
              StepFailed("dialog: pressed; then dialog " + DialogTitle() + ", the window shows " +
                         WindowShows());
            });
}

void RunStep(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  PersonPrintf("test drive: step %zu: %s\n", TheSteps().done, line.c_str());
  if (command == "join" || command == "enter") {
    std::string number;
    std::string password;
    in >> number >> password;
    StepJoin(command == "join", number, password);
  } else if (command == "camera" || command == "microphone") {
    StepPress(command == "camera");
  } else if (command == "leave") {
    if (!TheSteps().entry) {
      StepFailed("leave: no meeting");
      return;
    }
    LeaveMeeting(TheSteps().entry, [] { StepDone("leave: the main panel is back"); });
  } else if (command == "close") {
    StepClose();
  } else if (command == "project") {
    std::string code;
    in >> code;
    StepProject(code);
  } else if (command == "stop-projecting") {
    StepStopProjecting();
  } else if (command == "watch-panel") {
    int ms = 0;
    in >> ms;
    (new PanelWatch(ProjectionScreenViewController::shareInstance()))->Start(std::max(ms, 0));
  } else if (command == "settings") {
    std::string what;
    in >> what;
    StepSettings(what != "close");
  } else if (command == "speaker") {
    StepSpeaker();
  } else if (command == "share") {
    std::string how;
    in >> how;
    StepShare(how);
  } else if (command == "answer") {
    StepAnswer();
  } else if (command == "heard") {
    std::string how;
    in >> how;
    StepHeard(how != "quiet");
  } else if (command == "samples") {
    uint64_t n = 0;
    in >> n;
    StepSamples(n);
  } else if (command == "web-engine") {
    // Starts the web panes' engine, which the first meeting would start: a
    // page of the content host in a view that stays for the process.
    static webview::WebView* view = new webview::WebView();
    const auto start = std::chrono::steady_clock::now();
    auto once = std::make_shared<bool>(false);
    auto done = [start, once](const std::string& how) {
      if (*once) return;
      *once = true;
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      StepDone("web-engine: started in " + std::to_string(ms) + " ms" + how);
    };
    view->setFinishLoadHandler([done] { done(""); });
    view->setLoadFailedHandler([done](const webview::LoadFailure& f) { done(", the page did not load: " + f.reason); });
    // Trusting what a meeting's page view trusts: the program's CA file.
    webview::WebView::setTrustedCaFile(Env("NIMBO_CA_FILE"));
    view->loadRequest(Env("NIMBO_CONTENT_HOST") + "/it-service/qenmeeting-evaluate/index.html");
  } else if (command == "mark") {
    TheSteps().mark = std::chrono::steady_clock::now();
    StepDone("mark");
  } else if (command == "first-frame") {
    // The main view's first decoded frame of the meeting joined last.
    WaitUntil(
        [] {
          QMMeetingLayoutViewController* layout = Layout();
          return layout != nullptr && layout->bigVideoView != nullptr &&
                 layout->bigVideoView->rendererView() &&
                 layout->bigVideoView->rendererView()->framesReceived() > 0;
        },
        kStepTicks,
        [] {
          const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - TheSteps().mark)
                              .count();
          StepDone("first-frame: " + std::to_string(ms) + " ms after the mark");
        },
        [] { StepFailed("first-frame: the main view drew no frame"); });
  } else if (command == "own") {
    std::string name;
    std::getline(in >> std::ws, name);
    StepDone("own: " + OwnControlsLine(name));
  } else if (command == "member") {
    std::string uuid;
    in >> uuid;
    StepDone("member: " + MemberLine(uuid));
  } else if (command == "frames") {
    StepDone("frames: " + FramesLine() + "; dialog " + DialogTitle());
  } else if (command == "dialog") {
    std::string what;
    in >> what;
    StepDialog(what);
  } else if (command == "bar") {
    // The meeting's no-network bar: the main view's permanent strip, shown
    // with the no-network text (in either language of the program).
    QMMeetingLayoutViewController* layout = Layout();
    QMToastView* strip = layout != nullptr && layout->bigVideoView != nullptr
                             ? layout->bigVideoView->toastPermanentView
                             : nullptr;
    const std::string text = strip != nullptr && strip->isVisible() ? strip->contentText()->stringValue() : "";
    const bool up = text == "No network connection" || text == "网络不可用，请检查网络连接";
    StepDone(std::string("bar: ") + (up ? "no network" : "none"));
  } else if (command == "tab") {
    // The right-hand panel's tabs: "view" (the tiles) or "list" (the members).
    std::string which;
    in >> which;
    QMMeetingLayoutViewController* layout = Layout();
    QMViewMemberViewController* panel = layout != nullptr ? layout->viewMemberViewController() : nullptr;
    if (panel == nullptr || (which != "view" && which != "list")) {
      StepFailed("tab: no panel or no tab " + which);
      return;
    }
    (which == "view" ? panel->viewButton : panel->listButton)->click();
    QWidget* page = which == "view" ? static_cast<QWidget*>(panel->smallView) : panel->memberView;
    WaitUntil([page] { return page->isVisible(); }, kStepTicks, [which] { StepDone("tab: " + which); },
              [which] { StepFailed("tab: the " + which + " page did not show"); });
  } else if (command == "hold") {
    // Nothing for the given milliseconds, the command file unread meanwhile:
    // what the program costs by itself is measured over this.
    int ms = 0;
    in >> ms;
    foundation::Queue::main().after(std::chrono::milliseconds(std::max(ms, 0)),
                                    [ms] { StepDone("hold: " + std::to_string(ms) + " ms"); });
  } else if (command == "quit") {
    PersonPrintf("test drive: step %zu quitting\n", TheSteps().done);
    Quit();
  } else {
    StepFailed("unknown command " + command);
  }
}

// Reads the command file again and runs the next whole line, if any.
void NextStep() {
  // From where the last whole line ended: a long drive's file is not read
  // again from its start every tick.
  std::ifstream f(TheSteps().file);
  f.seekg(TheSteps().read);
  std::string line;
  if (!f || !std::getline(f, line) || f.eof()) {  // none yet, or not ended yet
    After(&NextStep);
    return;
  }
  TheSteps().read += static_cast<std::streamoff>(line.size()) + 1;
  TheSteps().done++;
  RunStep(line);
}

void WhenStarted(AppDelegate* delegate, int ticksLeft) {
  if (!delegate->serviceStartDone()) {
    if (ticksLeft > 0) After([delegate, ticksLeft] { WhenStarted(delegate, ticksLeft - 1); });
    return;
  }
  if (!delegate->serviceStartResult().started) {
    PersonPrintf("test drive: the service did not start\n");
    return;
  }
  const std::string drive = Env("NIMBO_TEST_DRIVE");
  if (drive == "telnet") {
    Telnet(delegate);
  } else if (drive == "link") {
    PersonPrintf("test drive: opening the help page\n");
    delegate->stellonHelp();
  } else if (drive == "keyring") {
    Keyring();
  } else if (drive == "close") {
    PersonPrintf("test drive: closing the login window\n");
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
        PersonPrintf("test drive: idle at the main panel\n");
      });
    });
  } else if (drive == "join") {
    foundation::Queue::main().after(std::chrono::milliseconds(300), [] { Signin(&JoinJourney); });
  } else if (drive == "create") {
    foundation::Queue::main().after(std::chrono::milliseconds(300), [] { Signin(&CreateJourney); });
  } else if (drive == "steps") {
    TheSteps().file = Env("NIMBO_TEST_COMMANDS");
    foundation::Queue::main().after(std::chrono::milliseconds(300), [] {
      Signin([](QWidget*) {
        PersonPrintf("test drive: ready for steps\n");
        // The steps are timed: a closer look from here on.
        g_poll = std::chrono::milliseconds(10);
        NextStep();
      });
    });
  } else if (!drive.empty()) {
    PersonPrintf("test drive: unknown NIMBO_TEST_DRIVE=%s\n", drive.c_str());
  }
}

}  // namespace

void StartTestDrive(AppDelegate* delegate) {
  foundation::Queue::main().async([delegate] { WhenStarted(delegate, kStartTicks); });
}
