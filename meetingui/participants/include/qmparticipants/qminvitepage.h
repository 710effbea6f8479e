// The invite page: the meeting's share text (the host's interface options),
// a button that copies it and a button that hands the invitation to the
// host (onInviteClicked, when it answers).
//
// REQUIRES: the main thread for everything.
#ifndef QMPARTICIPANTS_QMINVITEPAGE_H
#define QMPARTICIPANTS_QMINVITEPAGE_H

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qmparticipants/qmmeetinghost.h"
#include "uikit/controls.h"
#include "uikit/view_controller.h"

class QMConferenceManagerProtocol;
class QMToastManager;

class QMInvitePageViewController : public uikit::ViewController {
 public:
  QMInvitePageViewController(std::shared_ptr<QMConferenceManagerProtocol> manager,
                             std::function<void()> cancelHandler,
                             std::optional<QMMeetingGuiTexts> guiConfig,
                             std::shared_ptr<QMMeetingHostDelegate> delegate);
  ~QMInvitePageViewController() override;

  void maillInvitePressed();
  // Tells the host "invite-copy-button" (when it answers), copies the share
  // text and queues the share toast.
  void shareInviteMessagePressed();
  void closeButtonPressed();
  void showView() {}
  // Null: the shared one.
  void setToastManager(QMToastManager* toasts) { toasts_ = toasts; }

  std::string shareText() const;
  uikit::Label* shareTextField() const { return shareTextField_; }

  uikit::Size preferredContentSize() const override { return uikit::Size{300, 420}; }

 protected:
  void loadView() override;

 private:
  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  std::function<void()> cancelHandler_;
  std::optional<QMMeetingGuiTexts> guiConfig_;
  std::shared_ptr<QMMeetingHostDelegate> delegate_;
  QMToastManager* toasts_ = nullptr;
  uikit::Label* shareTextField_ = nullptr;
};

#endif  // QMPARTICIPANTS_QMINVITEPAGE_H
