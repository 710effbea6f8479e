// The window manager's part for the meeting's settings and small windows.
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmutility.h"
#include "qmviews/qmbackgroundblur.h"
#include "qmviews/qmperformancebetter.h"
#include "qmviews/qmscreenrecording.h"
#include "qmviews/qmsettingwindow.h"
#include "qmviews/qmsharenotify.h"
#include "qmviews/qmwindowmanager.h"

// Owns the controllers of the six small windows. Each stays null until its window is first asked
// for, and closing a window leaves its controller here, so the next show reuses it with whatever
// state it holds. The struct is complete only in this source file; a shared_ptr made here
// remembers how to delete it, so other code can hold aux_ without the definition.
struct QMWindowManager::AuxWindows {
  std::unique_ptr<QMSettingWindowController> settings;
  std::unique_ptr<QMBackgroundBlurWindowController> background;
  std::unique_ptr<QMToastSubtitleBetterWindowController> better;
  std::unique_ptr<QMShareNotifyWindowController> share;
  std::unique_ptr<QMScreenRecordingWindowController> recording;
  std::unique_ptr<QMFullScreenShowHiddenWindowController> strip;
};

QMWindowManager::AuxWindows& QMWindowManager::aux() {
  // Creates the holder on first use. Code that only closes or looks up a window tests aux_
  // directly, so that asking about a window never creates anything.
  if (!aux_) aux_ = std::make_shared<AuxWindows>();
  return *aux_;
}

// ---- The settings window

void QMWindowManager::settingVideoViewInitWithConferenceManager(ConferenceManager manager) {
  QMOnMain(lifetime_, [this, manager] {
    AuxWindows& a = aux();
    // A second call changes nothing: the controller keeps the manager it was built with, and
    // setupView is not run again. A newer manager reaches it through showSettingWithClient.
    if (a.settings) return;
    a.settings =
        std::make_unique<QMSettingWindowController>(QMSettingWindowController::kNibName, manager);
    a.settings->setupView();
  });
}

void QMWindowManager::showSettingWindowWithConferenceManager(ConferenceManager manager,
                                                             HostDelegate delegate) {
  QMOnMain(lifetime_, [this, manager, delegate] {
    // This nested call goes through QMOnMain again and has to run at once when already on the main
    // thread, because the next line dereferences aux().settings without a null check.
    settingVideoViewInitWithConferenceManager(manager);
    QMSettingWindowController& c = *aux().settings;
    c.setDelegate(delegate);
    c.showSettingWithClient(manager);
    attachedShow(c);
  });
}

void QMWindowManager::closeSettingWindow() {
  QMOnMain(lifetime_, [this] {
    // Closing before the window was ever shown does nothing. The controller is kept, so
    // settingWindowController() still returns it afterwards.
    if (aux_ && aux_->settings) aux_->settings->window()->close();
  });
}

QMSettingWindowController* QMWindowManager::settingWindowController() const {
  // A borrowed pointer, null until the window was first set up. It is read without a hop to the
  // main thread, where aux_ is written, so call it from there.
  return aux_ ? aux_->settings.get() : nullptr;
}

// ---- The background window

void QMWindowManager::settingBackgroundBlurWindowInitWithConferenceManager(
    ConferenceManager manager, HostDelegate eventDelegate) {
  QMOnMain(lifetime_, [this, manager, eventDelegate] {
    AuxWindows& a = aux();
    if (a.background) return;
    a.background = std::make_unique<QMBackgroundBlurWindowController>(
        QMBackgroundBlurWindowController::kNibName, manager, eventDelegate);
    a.background->setDelegate(eventDelegate);
    a.background->setupView();
  });
}

void QMWindowManager::showBackgroundBlurWindowWithConferenceManager(ConferenceManager manager,
                                                                    HostDelegate eventDelegate) {
  QMOnMain(lifetime_, [this, manager, eventDelegate] {
    // As with the settings window, the controller must exist when this returns, since the next
    // line dereferences it.
    settingBackgroundBlurWindowInitWithConferenceManager(manager, eventDelegate);
    QMBackgroundBlurWindowController& c = *aux().background;
    c.showBackgroundBlurWithClient(manager);
    attachedShow(c);
  });
}

void QMWindowManager::closeBackgroundBlurWindow() {
  QMOnMain(lifetime_, [this] {
    if (aux_ && aux_->background) aux_->background->window()->close();
  });
}

QMBackgroundBlurWindowController* QMWindowManager::backgroundBlurWindowController() const {
  return aux_ ? aux_->background.get() : nullptr;
}

// ---- The better-performance window

void QMWindowManager::showToastSubTitleBetterWindow() {
  QMOnMain(lifetime_, [this] {
    AuxWindows& a = aux();
    if (!a.better) {
      // The controller's callback leads back to the manager's own close method. That method closes
      // the window but does not reset a.better, so the controller is not destroyed while its
      // callback is still running.
      a.better = std::make_unique<QMToastSubtitleBetterWindowController>(
          [this] { closeToastSubTitleBetterWindow(); });
    }
    attachedShow(*a.better);
  });
}

void QMWindowManager::closeToastSubTitleBetterWindow() {
  QMOnMain(lifetime_, [this] {
    if (aux_ && aux_->better) aux_->better->window()->close();
  });
}

QMToastSubtitleBetterWindowController* QMWindowManager::toastSubtitleBetterWindowController()
    const {
  return aux_ ? aux_->better.get() : nullptr;
}

// ---- The share notification

void QMWindowManager::showShareNotifyWindowWithDisplayName(
    const std::optional<std::string>& displayName) {
  QMOnMain(lifetime_, [this, displayName] {
    AuxWindows& a = aux();
    if (!a.share) {
      a.share = std::make_unique<QMShareNotifyWindowController>(
          QMShareNotifyWindowController::kNibName, displayName);
    }
    a.share->setupView();
    a.share->showWindow();
    // The controller places it; it floats above the others.
    a.share->window()->raise();
  });
}

void QMWindowManager::closeShareNotifyWindow() {
  QMOnMain(lifetime_, [this] {
    if (aux_ && aux_->share) aux_->share->window()->close();
  });
}

QMShareNotifyWindowController* QMWindowManager::shareNotifyWindowController() const {
  return aux_ ? aux_->share.get() : nullptr;
}

// ---- The screen-recording permission window

void QMWindowManager::showScreenRecordingDialog() {
  QMOnMain(lifetime_, [this] {
    AuxWindows& a = aux();
    if (!a.recording) a.recording = std::make_unique<QMScreenRecordingWindowController>();
    attachedShow(*a.recording);
  });
}

void QMWindowManager::closeScreenRecordingDialog() {
  QMOnMain(lifetime_, [this] {
    if (aux_ && aux_->recording) aux_->recording->window()->close();
  });
}

QMScreenRecordingWindowController* QMWindowManager::screenRecordingWindowController() const {
  return aux_ ? aux_->recording.get() : nullptr;
}

// ---- The full-screen strip

namespace {

// Returns the one strip that both show methods share, creating it if needed. The result of
// window() is dropped: the call is made for its effect, before the callers touch the strip's view.
// The two methods differ in the image they set and the place they choose.
QMFullScreenShowHiddenWindowController& stripOf(
    std::unique_ptr<QMFullScreenShowHiddenWindowController>& strip) {
  if (!strip) strip = std::make_unique<QMFullScreenShowHiddenWindowController>();
  strip->window();
  return *strip;
}

}  // namespace

void QMWindowManager::showFullScreenHiddenWindow(int32_t h) {
  QMOnMain(lifetime_, [this, h] {
    QMFullScreenShowHiddenWindowController& c = stripOf(aux().strip);
    c.fullScreenShowHiddenView()->setImage(QMFullScreenShowHiddenView::kShowImage);
    // With a parent at x 200, y 100, 1000 wide and 800 high, h 50 and a strip 40 high, the strip
    // goes to x 200 + 1000 - 13 = 1187 and y 100 + 800 - 50 - 40 = 810. Its left edge is thus 13
    // inside the parent's right edge.
    const uikit::Rect p = windowFrame(parentWindow_);
    const int stripHeight = c.window()->height();
    // The design's origin is the strip's bottom left, h above the parent's
    // bottom.
    attachedShow(c, uikit::Point{p.x + p.width - 13, p.y + p.height - h - stripHeight});
  });
}

void QMWindowManager::showFullScreenShowWindow() {
  QMOnMain(lifetime_, [this] {
    QMFullScreenShowHiddenWindowController& c = stripOf(aux().strip);
    c.fullScreenShowHiddenView()->setImage(QMFullScreenShowHiddenView::kShowAndHiddenImage);
    // Here the strip is centred vertically and h plays no part: the same parent and a strip 40
    // high give x 200 + 1000 - 236 = 964 and y 100 + (800 - 40) / 2 = 480.
    const uikit::Rect p = windowFrame(parentWindow_);
    attachedShow(c, uikit::Point{p.x + p.width - 236, p.y + (p.height - c.window()->height()) / 2});
  });
}

void QMWindowManager::closeFullScreenShowHiddenWindow() {
  QMOnMain(lifetime_, [this] {
    if (aux_ && aux_->strip) aux_->strip->window()->close();
  });
}

QMFullScreenShowHiddenWindowController* QMWindowManager::fullScreenShowHiddenWindowController()
    const {
  return aux_ ? aux_->strip.get() : nullptr;
}
