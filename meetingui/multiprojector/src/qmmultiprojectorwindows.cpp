#include "qmmultiprojector/qmmultiprojectorwindows.h"

#include <utility>

#include "qmmultiprojector/qmmultiprojectorpopovers.h"
#include "qmmultiprojector/qmmultiprojectortips.h"

void QMMultiProjectorShareingWindowController::setupView(
    const QMWindowManager::MultiProjectorManager& manager) {
  // Once per service: a new one rebinds the bar, which then starts afresh.
  if (setUp_ && bar_.projectorManager() == manager) return;
  setUp_ = true;
  bar_.setupViewWithProjectorManager(manager);
  bar_.updateView();
  bar_.startTimer();
}

void QMMultiProjectorShareingWindowController::showWindow() {
  shown_ = true;
  level_ = kShownLevel;
}

QMMultiProjectorWindows::QMMultiProjectorWindows(QMWindowManager& manager) : manager_(manager) {}

void QMMultiProjectorWindows::showMultiProjectorView(
    const QMWindowManager::MultiProjectorManager& manager) {
  if (!bar_) bar_ = std::make_unique<QMMultiProjectorShareingWindowController>();
  bar_->setupView(manager);
  bar_->updateView();
  bar_->showWindow();
}

void QMMultiProjectorWindows::closeMultiProjectorView() {
  if (bar_) bar_->close();
}

void QMMultiProjectorWindows::showMultiProjectorInviteDialog(
    const QMWindowManager::MultiProjectorManager& manager) {
  if (!invite_) {
    invite_ = std::make_unique<QMMultiProjectorInviteViewController>(manager);
    invite_->setCloseHandler([this] { manager_.closeMultiProjectorInviteDialog(); });
  }
  invite_->setConfirmShower(
      [this](const std::vector<QMMultiProjectorInviteViewController::Feed>& rooms, bool openAudio) {
        manager_.showMultiProjectorConfirmDialogWithManager(
            invite_ ? invite_->conferenceManager() : nullptr, rooms, false, true, openAudio);
      });
  invite_->setConferenceManager(manager);
  invite_->updateView();
  inviteShown_ = true;
}

void QMMultiProjectorWindows::closeMultiProjectorInviteDialog() {
  if (invite_) inviteShown_ = false;
}

void QMMultiProjectorWindows::showMultiProjectorConfirmDialog(
    const QMWindowManager::MultiProjectorManager& manager,
    const QMWindowManager::MultiProjectorFeeds& list, bool selectedDefault, bool roomBusy,
    bool openAudio) {
  if (!confirm_) {
    confirm_ = std::make_unique<QMMultiProjectorConfirmViewController>(manager);
    confirm_->setCloseHandler([this] { manager_.closeMultiProjectorConfirmDialog(); });
  }
  confirm_->setConferenceManager(manager);
  confirm_->showMultiProjectorConfirmDialogWithList(list, selectedDefault, roomBusy, openAudio);
  confirmShown_ = true;
}

void QMMultiProjectorWindows::closeMultiProjectorConfirmDialog() {
  if (confirm_) confirmShown_ = false;
}

void QMMultiProjectorRegister() {
  QMPopoverViewManager::registerFactory(
      QMMultiProjectorTipsViewController::kClassName,
      [](const std::string& nibName, std::shared_ptr<QMBundle> bundle)
          -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<QMMultiProjectorTipsViewController>(nibName, std::move(bundle));
      });
  QMPopoverViewManager::registerFactory(
      QMMultiProjectorDialogViewController::kClassName,
      [](const std::string& nibName, std::shared_ptr<QMBundle> bundle)
          -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<QMMultiProjectorDialogViewController>(nibName, std::move(bundle));
      });
  QMPopoverViewManager::registerFactory(
      QMMultiProjectorRobRoomViewController::kClassName,
      [](const std::string& nibName, std::shared_ptr<QMBundle> bundle)
          -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<QMMultiProjectorRobRoomViewController>(nibName, std::move(bundle));
      });
  QMPopoverViewManager::registerFactory(
      QMMultiProjectorCallDescViewController::kClassName,
      [](const std::string& nibName, std::shared_ptr<QMBundle> bundle)
          -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<QMMultiProjectorCallDescViewController>(nibName, std::move(bundle));
      });
  QMWindowManager::registerMultiProjectorFactory(
      [](QMWindowManager& manager) -> std::unique_ptr<QMWindowManager::MultiProjectorWindows> {
        return std::make_unique<QMMultiProjectorWindows>(manager);
      });
}
