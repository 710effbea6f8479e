// The projection's three windows as the window manager keeps them: the
// sharing bar's, the invite page's and the confirmation's. Each is created
// on its first show and kept; every show binds the caller's service (a new
// service also gives the bar fresh once-only decisions and timer). The
// invite page's busy rooms open the confirmation through the same manager.
//
// REQUIRES: the main thread (the window manager calls there).
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORWINDOWS_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORWINDOWS_H

#include <memory>

#include "qmmultiprojector/qmmultiprojectorconfirm.h"
#include "qmmultiprojector/qmmultiprojectorinvite.h"
#include "qmmultiprojector/qmmultiprojectorviewbar.h"
#include "qmviews/qmwindowmanager.h"

class QMMultiProjectorShareingWindowController {
 public:
  static constexpr const char* kNibName = "QMMultiProjectorWindowController";
  static constexpr int kShownLevel = 3;

  // The first call, and the first with another service, binds the bar,
  // clears it and starts its timer.
  void setupView(const QMWindowManager::MultiProjectorManager& manager);
  void updateView() { bar_.resetViewToInit(); }
  void showWindow();
  void close() { shown_ = false; }

  QMMultiProjectorViewBar& multiProjectorViewBar() { return bar_; }
  bool isShown() const { return shown_; }
  int windowLevel() const { return level_; }

 private:
  QMMultiProjectorViewBar bar_;
  bool setUp_ = false;
  bool shown_ = false;
  int level_ = 24;
};

class QMMultiProjectorWindows : public QMWindowManager::MultiProjectorWindows {
 public:
  explicit QMMultiProjectorWindows(QMWindowManager& manager);

  void showMultiProjectorView(const QMWindowManager::MultiProjectorManager& manager) override;
  void closeMultiProjectorView() override;
  void showMultiProjectorInviteDialog(const QMWindowManager::MultiProjectorManager& manager) override;
  void closeMultiProjectorInviteDialog() override;
  void showMultiProjectorConfirmDialog(const QMWindowManager::MultiProjectorManager& manager,
                                       const QMWindowManager::MultiProjectorFeeds& list,
                                       bool selectedDefault, bool roomBusy, bool openAudio) override;
  void closeMultiProjectorConfirmDialog() override;

  // Null until their first show.
  QMMultiProjectorShareingWindowController* shareingWindowController() const { return bar_.get(); }
  QMMultiProjectorInviteViewController* invitePage() const { return invite_.get(); }
  QMMultiProjectorConfirmViewController* confirmPage() const { return confirm_.get(); }
  bool isInviteShown() const { return inviteShown_; }
  bool isConfirmShown() const { return confirmShown_; }

 private:
  QMWindowManager& manager_;
  std::unique_ptr<QMMultiProjectorShareingWindowController> bar_;
  std::unique_ptr<QMMultiProjectorInviteViewController> invite_;
  std::unique_ptr<QMMultiProjectorConfirmViewController> confirm_;
  bool inviteShown_ = false;
  bool confirmShown_ = false;
};

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORWINDOWS_H
