// The in-meeting settings popover of the tool hub and its new-feature tip.
//
// Rows, from the bottom: audio and video settings (opens the settings
// window), enter-meeting defaults (join with microphone, with camera; kept in
// the user settings), beauty (switches the camera's beauty filter at once),
// background (opens the background window), the own cell phone for the audio
// and the automatic-summary state. Which rows show depends on the kind of
// user and on what the server allows (updateSubviewLayout). The tip is a
// blue popover that stays until closed.
//
// REQUIRES: the main thread; "SelfCellPhoneLeave" may come from any thread.
#ifndef QMVIEWS_QMMEETINGSETTING_H
#define QMVIEWS_QMMEETINGSETTING_H

#include <memory>
#include <string>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmroundviews.h"
#include "qmviews/qmviewshost.h"
#include "uikit/controls.h"

class QMToastManager;
class QMWindowManager;

// A check box drawn with the images "conf_check_on" and "conf_check_off".
class QMCheckImageButton : public NXFancyButton {
 public:
  explicit QMCheckImageButton(QWidget* parent = nullptr);
  void setChecked(bool on);
  bool isCheckedOn() const { return on_; }
  std::string imageName() const { return on_ ? "conf_check_on" : "conf_check_off"; }

 private:
  bool on_ = false;
};

class QMMeetingSettingViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kNibName = "QMMeetingSettingViewController";
  static constexpr int kWidth = 246;
  // The full layout's height (internal staff).
  static constexpr int kFullHeight = 384;

  explicit QMMeetingSettingViewController(const std::string& nibName = kNibName,
                                          std::shared_ptr<QMBundle> bundle = nullptr);
  ~QMMeetingSettingViewController() override;

  // Also refreshes the beauty row.
  void setConferenceManager(std::shared_ptr<QMConferenceManagerProtocol> manager);
  const std::shared_ptr<QMConferenceManagerProtocol>& conferenceManager() const {
    return conferenceManager_;
  }
  void setDelegate(QMViewsHost delegate) { delegate_ = std::move(delegate); }
  // The managers the rows use (null: the shared ones). Not owned.
  void setManagers(QMWindowManager* windows, QMToastManager* toasts);

  void setupView();
  void updateBeautyLabel();
  void updateSubviewLayout();

  void avSettingPressed();
  void backgroundBlurPressed();
  void beautyCheckBoxClicked();
  void microphoneMuteCheckBoxClicked();
  void cameraMuteCheckBoxClicked();
  void changeAudioToCellPhoneButtonPressed();
  void updateCellPhoneLeaveTips();
  void updateCellPhoneEnterTips() {}

  QMView* mainView() const { return mainView_; }
  QMView* avSettingView() const { return avSettingView_; }
  QMView* backgroundBlurView() const { return backgroundBlurView_; }
  QMView* beautyView() const { return beautyView_; }
  QMView* defaultEnterView() const { return defaultEnterView_; }
  QMView* callCellphoneView() const { return callCellphoneView_; }
  QMView* meetingNoteView() const { return meetingNoteView_; }
  QMView* line(int n) const { return lines_[n - 1]; }
  NXFancyButton* audioAndViewoSettingButton() const { return audioAndViewoSettingButton_; }
  NXFancyButton* backGroundBlurButton() const { return backGroundBlurButton_; }
  NXFancyButton* changeAudioToCellPhoneButton() const { return changeAudioToCellPhoneButton_; }
  QMCheckImageButton* beautyCheckBox() const { return beautyCheckBox_; }
  QMCheckImageButton* microphoneMuteBox() const { return microphoneMuteBox_; }
  QMCheckImageButton* cameraMuteBox() const { return cameraMuteBox_; }
  QMRoundView* beautyBackView() const { return beautyBackView_; }
  uikit::Label* videoBeautyLabel() const { return videoBeautyLabel_; }
  uikit::Label* autoSummaryLabel() const { return autoSummaryLabel_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  QMWindowManager* windows() const;
  QMToastManager* toasts() const;
  void setCellPhoneTitle(double alpha);

  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  QMViewsHost delegate_;
  QMWindowManager* windows_ = nullptr;
  QMToastManager* toasts_ = nullptr;
  QMView* mainView_ = nullptr;
  QMView* avSettingView_ = nullptr;
  QMView* backgroundBlurView_ = nullptr;
  QMView* beautyView_ = nullptr;
  QMView* defaultEnterView_ = nullptr;
  QMView* callCellphoneView_ = nullptr;
  QMView* meetingNoteView_ = nullptr;
  QMView* lines_[5] = {};
  NXFancyButton* audioAndViewoSettingButton_ = nullptr;
  NXFancyButton* backGroundBlurButton_ = nullptr;
  NXFancyButton* changeAudioToCellPhoneButton_ = nullptr;
  QMCheckImageButton* beautyCheckBox_ = nullptr;
  QMCheckImageButton* microphoneMuteBox_ = nullptr;
  QMCheckImageButton* cameraMuteBox_ = nullptr;
  QMRoundView* beautyBackView_ = nullptr;
  uikit::Label* videoBeautyLabel_ = nullptr;
  uikit::Label* backgroundBlurLabel_ = nullptr;
  uikit::Label* beautyLabel_ = nullptr;
  uikit::Label* enterMeetingLabel_ = nullptr;
  uikit::Label* audioOpenLabel_ = nullptr;
  uikit::Label* videoOpenLabel_ = nullptr;
  uikit::Label* autoSummaryLabel_ = nullptr;
  uikit::Label* summaryStatus_ = nullptr;
  QMLifetime lifetime_;
};

class QMMeetingSettingNewTipsViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kNibName = "QMMeetingSettingNewTipsViewController";
  explicit QMMeetingSettingNewTipsViewController(const std::string& nibName = kNibName,
                                                 std::shared_ptr<QMBundle> bundle = nullptr);
  void setupView();
  // Stores "KEY_NEW_VERSION_TIPS" and closes the tip.
  void closeHoverButtonPressed();
  QMPopoverRootView* backView() const { return backView_; }
  uikit::Label* settingDesc() const { return settingDesc_; }
  uikit::Label* settingDescEn() const { return settingDescEn_; }
  uikit::Label* detailDesc() const { return detailDesc_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  QMPopoverRootView* backView_ = nullptr;
  uikit::Label* settingTitle_ = nullptr;
  uikit::Label* settingDesc_ = nullptr;
  uikit::Label* settingDescEn_ = nullptr;
  uikit::Label* detailDesc_ = nullptr;
  NXFancyButton* closeButton_ = nullptr;
};

#endif  // QMVIEWS_QMMEETINGSETTING_H
