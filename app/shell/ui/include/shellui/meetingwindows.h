// The three small windows the join panel drives: the incoming invitation
// (name, an inviting line that cycles once a second, closed by itself on its
// 61st tick), the meeting-password sheet and the meeting-will-end alert.
// Each reports back through a delegate of its own.
//
// REQUIRES: the main thread. The invitation's timer runs on the main queue
// and the replaceable clock.
#ifndef SHELLUI_MEETINGWINDOWS_H
#define SHELLUI_MEETINGWINDOWS_H

#include <cstdint>
#include <memory>
#include <string>

#include "shellui/basecontrollers.h"
#include "uikit/controls.h"
#include "uikit/text_field.h"
#include "uikit/view.h"

namespace foundation {
class Timer;
}

class MeetingCalledViewController;
class InputPasswordViewController;

class MeetingCalledViewControllerDelegate {
 public:
  virtual ~MeetingCalledViewControllerDelegate() = default;
  virtual void meetingCalledViewController(MeetingCalledViewController* controller, bool isAccept) = 0;
};

class InputPasswordViewControllerDelegate {
 public:
  virtual ~InputPasswordViewControllerDelegate() = default;
  virtual void inputPasswordViewController(InputPasswordViewController* controller, bool isConfirm,
                                           const std::string& meetingPassword) = 0;
};

class MeetingAlertViewControllerDelegate {
 public:
  virtual ~MeetingAlertViewControllerDelegate() = default;
  virtual void hideAlertView() = 0;
};

class MeetingCalledViewController : public NimboQenViewController {
 public:
  UIKIT_SHARED_INSTANCE(MeetingCalledViewController)
  static constexpr int64_t kLastTick = 60;
  ~MeetingCalledViewController() override;
  uikit::Size preferredContentSize() const override { return uikit::Size{360, 220}; }

  // Starts an invitation unless one is on screen (the first one keeps its
  // name and number).
  void initMeetingCalledViewWithMeetingName(const std::string& name, const std::string& e164);
  void meetingWaiting();
  void setDynamicLabelString();
  void closeMeetingCalledView();
  void acceptButtonClicked();
  void rejectButtonClicked();

  const std::string& meetingE164() const { return meetingE164_; }
  int64_t waitingCount() const { return waitingCount_; }
  bool isInviting() const { return meetingWaitingTimer_ != nullptr; }

  MeetingCalledViewControllerDelegate* delegate = nullptr;
  uikit::Label* meetingNameLabe = nullptr;
  uikit::Label* inviteLabel = nullptr;
  uikit::PushButton* acceptButton = nullptr;
  uikit::PushButton* rejectButton = nullptr;

 protected:
  void loadView() override;

 private:
  void stopTimer();
  std::string meetingE164_;
  std::shared_ptr<foundation::Timer> meetingWaitingTimer_;
  int64_t waitingCount_ = 0;
};

class InputPasswordViewController : public NimboQenViewController, public uikit::TextFieldDelegate {
 public:
  UIKIT_SHARED_INSTANCE(InputPasswordViewController)
  static constexpr size_t kMaxCharacters = 30;
  uikit::Size preferredContentSize() const override { return uikit::Size{360, 220}; }

  void initInputPassswordView();
  void setConfirmButtonEnable(bool enable);
  void controlTextDidChange();
  void confirmButtonClicked();
  void cancelButtonClicked();
  void deletePasswordButtonClicked();
  // The error line with the interface's wording, or with text.
  void showErrorAlert();
  void showErrorAlert(const std::string& text);

  InputPasswordViewControllerDelegate* delegate = nullptr;
  uikit::View* inputPasswordView = nullptr;
  NPNSTextField* inputPasswordTextField = nullptr;
  uikit::View* bottomLineLabel = nullptr;
  uikit::PushButton* cancelButton = nullptr;
  uikit::PushButton* confirmButton = nullptr;
  uikit::Label* passwordErrorLabel = nullptr;
  uikit::PushButton* deletePasswordButton = nullptr;

  void textFieldDidChange(uikit::TextField& field) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;
};

class MeetingAlertViewController : public NimboQenViewController {
 public:
  UIKIT_SHARED_INSTANCE(MeetingAlertViewController)
  static constexpr double kLineSpacing = 8.0;
  uikit::Size preferredContentSize() const override { return uikit::Size{360, 160}; }

  void showAlertViewWithString(const std::string& text);
  void confirmButtonClicekd();

  MeetingAlertViewControllerDelegate* delegate = nullptr;
  uikit::Label* alertLabel = nullptr;
  uikit::PushButton* confirmButton = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
};

#endif  // SHELLUI_MEETINGWINDOWS_H
