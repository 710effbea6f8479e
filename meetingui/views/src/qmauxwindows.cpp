// The window manager's part for the meeting's settings and small windows.
#include "qmsdk/qmutility.h"
#include "qmviews/qmperformancebetter.h"
#include "qmviews/qmsettingwindow.h"
#include "qmviews/qmwindowmanager.h"

struct QMWindowManager::AuxWindows {
  std::unique_ptr<QMSettingWindowController> settings;
  std::unique_ptr<QMToastSubtitleBetterWindowController> better;
};

QMWindowManager::AuxWindows& QMWindowManager::aux() {
  if (!aux_) aux_ = std::make_shared<AuxWindows>();
  return *aux_;
}

// ---- The settings window

void QMWindowManager::settingVideoViewInitWithConferenceManager(ConferenceManager manager) {
  onMain([this, manager] {
    AuxWindows& a = aux();
    if (a.settings) return;
    a.settings = std::make_unique<QMSettingWindowController>(QMSettingWindowController::kNibName,
                                                             manager);
    a.settings->setupView();
  });
}

void QMWindowManager::showSettingWindowWithConferenceManager(ConferenceManager manager,
                                                             HostDelegate delegate) {
  onMain([this, manager, delegate] {
    settingVideoViewInitWithConferenceManager(manager);
    QMSettingWindowController& c = *aux().settings;
    c.setDelegate(delegate);
    c.showSettingWithClient(manager);
    attachedShow(c);
  });
}

void QMWindowManager::closeSettingWindow() {
  onMain([this] {
    if (aux_ && aux_->settings) aux_->settings->window()->close();
  });
}

QMSettingWindowController* QMWindowManager::settingWindowController() const {
  return aux_ ? aux_->settings.get() : nullptr;
}

// ---- The better-performance window

void QMWindowManager::showToastSubTitleBetterWindow() {
  onMain([this] {
    AuxWindows& a = aux();
    if (!a.better) {
      a.better = std::make_unique<QMToastSubtitleBetterWindowController>(
          [this] { closeToastSubTitleBetterWindow(); });
    }
    attachedShow(*a.better);
  });
}

void QMWindowManager::closeToastSubTitleBetterWindow() {
  onMain([this] {
    if (aux_ && aux_->better) aux_->better->window()->close();
  });
}

QMToastSubtitleBetterWindowController* QMWindowManager::toastSubtitleBetterWindowController()
    const {
  return aux_ ? aux_->better.get() : nullptr;
}
