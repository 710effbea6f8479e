// The main panel a signed-in user sees inside the login window: the account
// name and personal meeting-room number, the entry buttons, the settings
// button, the signalling-registration banners and a transient message line.
//
// The create-meeting, join and projection entries are in place; until their
// windows exist they log their line (create also refuses during a meeting).
//
// REQUIRES: the main thread.
#ifndef SHELLUI_MASTERVIEWCONTROLLER_H
#define SHELLUI_MASTERVIEWCONTROLLER_H

#include "shellui/basecontrollers.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"
#include "uikit/view.h"

class MasterViewController : public NimboQenViewController {
 public:
  UIKIT_SHARED_INSTANCE(MasterViewController)
  static constexpr int kNameHeightShort = 45;
  static constexpr int kNameHeightLong = 75;
  static constexpr size_t kNameShortMax = 11;
  static constexpr int kSettingTopBare = 20;
  static constexpr int kSettingTopBanner = 60;

  uikit::Size preferredContentSize() const override { return uikit::Size{400, 600}; }

  void initMasterView();
  void showLoginAccountName();
  void updateCsvServerStatus(bool registered);
  void showReConnectServerView();
  void showErrorLabelWithString(const std::string& text);

  void createMeetingButtonClicekd();
  void joinMeetingButtonClicked();
  void projectionScreenButtonClicked();
  void settingButtonClicked();

  int loginNameLabeHeightConstraint() const { return nameHeight_; }
  int settingButtonTopConstraint() const { return settingTop_; }

  uikit::Label* loginNameLabel = nullptr;
  uikit::Label* meetingNumberLabel = nullptr;
  uikit::View* meetingNumberLeftView = nullptr;
  uikit::View* meetingNumberRightView = nullptr;
  uikit::PushButton* settingButton = nullptr;
  uikit::PushButton* createMeetingButton = nullptr;
  uikit::PushButton* joinMeetingButton = nullptr;
  uikit::PushButton* projectionScreenButton = nullptr;
  uikit::View* disconnectServerView = nullptr;
  uikit::View* reconnectServerView = nullptr;
  uikit::Label* isInMeetingLabel = nullptr;
  uikit::View* isInMeetingImageView = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void freshUIByLanguage() override {}

 private:
  void setNameHeight(int height);
  void setSettingTop(int top);
  int nameHeight_ = kNameHeightShort;
  int settingTop_ = kSettingTopBare;
};

#endif  // SHELLUI_MASTERVIEWCONTROLLER_H
