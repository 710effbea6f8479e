// The projection's three windows as the window manager keeps them: the
// sharing bar's, the invite page's and the confirmation's. Each is created
// on its first show and kept; every show binds the caller's service (a new
// service also gives the bar fresh once-only decisions and timer). The
// invite page's busy rooms open the confirmation through the same manager.
//
// REQUIRES: the main thread (the window manager calls there).
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORWINDOWS_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORWINDOWS_H

#include <functional>
#include <memory>
#include <optional>

#include "qmmultiprojector/qmmultiprojectorbarviews.h"
#include "qmmultiprojector/qmmultiprojectorconfirm.h"
#include "qmmultiprojector/qmmultiprojectorinvite.h"
#include "qmmultiprojector/qmmultiprojectorpages.h"
#include "qmmultiprojector/qmmultiprojectorviewbar.h"
#include "qmviews/qmwindowmanager.h"
#include "uikit/window.h"

// The bar's window: frameless, above other windows, never taking focus,
// on every desktop where the window system allows, moved by its
// background; placed at the top centre of the main screen.
class QMMultiProjectorShareingWindowController : public uikit::WindowController {
 public:
  static constexpr const char* kNibName = "QMMultiProjectorWindowController";
  static constexpr int kShownLevel = 3;

  QMMultiProjectorShareingWindowController();
  ~QMMultiProjectorShareingWindowController() override;

  // The first call, and the first with another service, binds the bar,
  // clears it and starts its timer.
  void setupView(const QMWindowManager::MultiProjectorManager& manager);
  void updateView() { bar_.resetViewToInit(); }
  void showWindow();
  void close();

  QMMultiProjectorViewBar& multiProjectorViewBar() { return bar_; }
  // Null before the window loads.
  QMMultiProjectorViewBarWidget* barView() const { return view_; }
  bool isShown() const;
  int windowLevel() const { return level_; }
  // Runs each time the window takes a new frame (a panel opens or closes,
  // the bar shows).
  void setFrameHandler(std::function<void()> handler) { frameHandler_ = std::move(handler); }

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;

 private:
  void applyFrame();
  uikit::Rect screenFrame() const;

  QMMultiProjectorViewBar bar_;
  QMMultiProjectorViewBarWidget* view_ = nullptr;
  bool setUp_ = false;
  bool dressed_ = false;
  int level_ = 24;
  std::optional<uikit::Rect> applied_;
  std::function<void()> frameHandler_;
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
  QMMultiProjectorInviteWindowController* inviteWindowController() const { return inviteWindow_.get(); }
  QMMultiProjectorConfirmWindowController* confirmWindowController() const {
    return confirmWindow_.get();
  }
  bool isInviteShown() const { return inviteWindow_ && inviteWindow_->isShown(); }
  bool isConfirmShown() const { return confirmWindow_ && confirmWindow_->isShown(); }

 private:
  // The shown invite and confirmation windows move aside when they cover
  // the shown sharing bar.
  void keepPagesClearOfTheBar();

  QMWindowManager& manager_;
  std::unique_ptr<QMMultiProjectorShareingWindowController> bar_;
  std::unique_ptr<QMMultiProjectorInviteViewController> invite_;
  std::unique_ptr<QMMultiProjectorConfirmViewController> confirm_;
  // After their pages: a window's view lets go of its page first.
  std::unique_ptr<QMMultiProjectorInviteWindowController> inviteWindow_;
  std::unique_ptr<QMMultiProjectorConfirmWindowController> confirmWindow_;
};

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORWINDOWS_H
