// The settings window: before sign-in the access-server address (automatic
// or typed, at most 100 characters) and the telnet switch; after sign-in the
// signed-in account, the logout button and the same switch. The switch's
// boxes follow the console as event 1184 reports it.
//
// REQUIRES: the main thread.
#ifndef SHELLUI_SETTINGVIEWCONTROLLER_H
#define SHELLUI_SETTINGVIEWCONTROLLER_H

#include <memory>
#include <string>

#include "shellmodel/safetysettingmodel.h"
#include "shellui/basecontrollers.h"
#include "uikit/controls.h"
#include "uikit/text_field.h"
#include "uikit/view.h"

class SettingViewController : public NimboQenViewController, private uikit::TextFieldDelegate {
 public:
  UIKIT_SHARED_INSTANCE(SettingViewController)
  static constexpr size_t kAddressMax = 100;

  // No wider than the login window it opens over.
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 320;
  uikit::Size preferredContentSize() const override { return uikit::Size{kWidth, kHeight}; }

  void initSettingViewControllerWithLoginSuccess(bool signedIn);
  void setServerSettingState();
  void manulButtonClicked();
  void autoButtonClicked();
  void saveButtonClicked();
  void telnetButtonClicked(uikit::CheckBox* box);
  void logoutButtonClicked();

  bool isAutoSetting() const { return isAutoSetting_; }
  SafetySettingModel* safetySettingModel() const { return safetySettingModel_.get(); }

  uikit::View* beforeLoginSettingView = nullptr;
  uikit::View* afterLoginSettingView = nullptr;
  uikit::RadioButton* autoButton = nullptr;
  uikit::RadioButton* manulButton = nullptr;
  uikit::TextField* serverAddressTextField = nullptr;
  uikit::PushButton* saveButton = nullptr;
  uikit::CheckBox* telnetButton = nullptr;
  uikit::CheckBox* afterLoginTelnetButton = nullptr;
  uikit::TextField* accountInfoTextField = nullptr;
  uikit::PushButton* logoutButton = nullptr;
  uikit::View* firstSeparateLabel = nullptr;
  uikit::View* separateLabel = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;
  void viewWillDisappear() override;
  void setModelCallback() override;
  void freshUIByLanguage() override {}

 private:
  void textFieldDidChange(uikit::TextField& field) override;
  void textFieldTextDidChange();
  void reportConsolePort(int triesLeft);

  bool isAutoSetting_ = true;
  std::string maxString_;
  std::unique_ptr<SafetySettingModel> safetySettingModel_;
};

#endif  // SHELLUI_SETTINGVIEWCONTROLLER_H
