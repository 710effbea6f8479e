// The join panel the main panel shows over itself: a meeting-number field
// (at most 15 characters, grouped with spaces), delete and join buttons, the
// microphone and camera choices and a transient error line. It owns every
// cloud meeting the application opens: it builds the meeting library's two
// dictionaries from the join parameters, opens the meeting, keeps the
// application's in-meeting flag from the library's events, tells the
// terminal whether it is in the meeting, and shows the invitation, the
// password sheet and the will-end alert.
//
// REQUIRES: the main thread. The meeting library reports on its own threads;
// each of its calls is handed to the main queue in arrival order.
#ifndef SHELLUI_JOINMEETINGVIEWCONTROLLER_H
#define SHELLUI_JOINMEETINGVIEWCONTROLLER_H

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "shellmodel/joinmeetingmodel.h"
#include "shellui/basecontrollers.h"
#include "shellui/meetingwindows.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"
#include "uikit/view.h"

class QMUISDKMeetingMainWindow;
class MeetingAlertWindowController;
class MeetingCalledWindowController;

class JoinMeetingViewController : public NimboQenViewController,
                                  public uikit::TextFieldDelegate,
                                  public MeetingAlertViewControllerDelegate,
                                  public MeetingCalledViewControllerDelegate,
                                  public InputPasswordViewControllerDelegate {
 public:
  UIKIT_SHARED_INSTANCE(JoinMeetingViewController)
  static constexpr size_t kMaxNumberCharacters = 15;
  static constexpr uint64_t kNeedPassword = 30337;
  static constexpr uint64_t kWrongPassword = 30327;
  static constexpr uint64_t kTooManyTries = 30336;
  // The program's windows speak Chinese; the meeting it opens does too.
  static constexpr const char* kInterfaceLanguage = "zh-Hans";

  JoinMeetingViewController();
  ~JoinMeetingViewController() override;
  uikit::Size preferredContentSize() const override { return uikit::Size{400, 600}; }

  JoinMeetingModel* joinMeetingModel() const { return joinMeetingModel_.get(); }
  std::shared_ptr<QMUISDKMeetingMainWindow> qenMeetingWindow() const { return qenMeetingWindow_; }

  void initJoinMeetingView();
  void controlTextDidChange();
  void clearMeetingNumberButtonClicked();
  void joinMeetingButtonClicked();
  void backButtonClicked();
  void showMeetingErrorLabelWithString(const std::string& text);
  void hiddenMeetingErrorLabel();
  void joinMeetingFailed(uint64_t code);
  void showInputPasswordView();
  void showMeetingCalledViewWithMeetingName(const std::string& name, const std::string& e164);
  void keepAlertClearOfInvitation();
  // The will-end alert for the model's block.
  void qenMeetingWillEnd(uint64_t seconds, bool experience);
  void qenMeetingInvited(const std::string& number, const std::string& name);
  void joinQenMeetingResult(bool success, uint64_t code, const std::shared_ptr<const QenJoinMeetingData>& data);
  void joinMeeting(const QenJoinMeetingData& data);

  // The two dictionaries of a meeting, from its join parameters.
  nlohmann::json uiConfig(const QenJoinMeetingData& data) const;
  nlohmann::json meetingConfig(const QenJoinMeetingData& data) const;

  // The program quits: a meeting window still open closes, so the meeting
  // is left and its media ends before the program does.
  void endMeetingForQuit();

  // The meeting library's events, on the main thread.
  void onMeetingJoined();
  void onMeetingFinish(int64_t code, const std::string& reason);
  void onError(int64_t code, const std::string& reason);

  void meetingCalledViewController(MeetingCalledViewController* controller, bool isAccept) override;
  void inputPasswordViewController(InputPasswordViewController* controller, bool isConfirm,
                                   const std::string& meetingPassword) override;
  void hideAlertView() override;
  bool textFieldShouldBeginEditing(uikit::TextField& field) override;
  void textFieldDidChange(uikit::TextField& field) override;

  const std::string& meetingNumberString() const { return meetingNumberString_; }
  const std::string& maxMeetingNumberString() const { return maxMeetingNumberString_; }
  bool isJoiningMeeting() const { return isJoiningMeeting_; }
  bool isShowAlertView() const { return isShowAlertView_; }
  bool isPasswordInputViewShow() const { return isPasswordInputViewShow_; }

  MeetingAlertWindowController* meetingAlertWindowController = nullptr;
  MeetingAlertViewController* meetingAlertViewController = nullptr;
  MeetingCalledWindowController* meetingCalledWindowController = nullptr;
  // The password sheet while it is used.
  InputPasswordViewController* passwordSheet = nullptr;

  NPNSTextField* meetingNumberTextField = nullptr;
  uikit::View* meetingNumberLine = nullptr;
  uikit::PushButton* meetingNumberDeleteButton = nullptr;
  uikit::PushButton* joinMeetingButton = nullptr;
  uikit::PushButton* backButton = nullptr;
  uikit::ImageView* joinMeetingImageView = nullptr;
  uikit::Label* meetingErrorAlertLabel = nullptr;
  uikit::View* meetingErrorAlertImageView = nullptr;
  uikit::CheckBox* microphoneButton = nullptr;
  uikit::CheckBox* cameraButton = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;
  void setModelCallback() override;
  void freshUIByLanguage() override {}
  void keyUp(uikit::Key key) override;

 private:
  void showAlertWindow(const std::string& text);
  void dismissPasswordSheet();
  // On the join page's error line while it is open, else on the main panel's.
  void showJoinError(const std::string& text);
  void showMainPanelWindow();
  void resetNumberField();

  std::unique_ptr<JoinMeetingModel> joinMeetingModel_;
  std::shared_ptr<QMUISDKMeetingMainWindow> qenMeetingWindow_;
  std::string meetingNumberString_;
  std::string maxMeetingNumberString_;
  bool isJoiningMeeting_ = false;
  bool isShowAlertView_ = false;
  bool isPasswordInputViewShow_ = false;
  // The library reported the current meeting joined (and no end yet).
  bool meetingJoined_ = false;
};

// The number field's text for a number typed without its spaces: a space at
// positions 3, 8 and 13 of the text being built, each where none stands yet,
// position 3 from 4 characters on, 8 from 9, 13 from 14.
std::string FormatMeetingNumber(const std::string& number);

#endif  // SHELLUI_JOINMEETINGVIEWCONTROLLER_H
