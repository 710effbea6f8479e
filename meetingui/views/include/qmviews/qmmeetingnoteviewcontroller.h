// The meeting notes pane of the member panel: with notes off an
// introduction, three options and the open button; with notes running the
// caption page and its settings button.
//
// The page loads once per pane, on the first refresh that finds notes
// running; later refreshes scroll it to the bottom. While the user is alone
// in the meeting the page hears "onOnlySelfInMeeting" once per alone period,
// 5 s after the check that found it (a QMTimer on the platform's clock),
// unless a member comes online first.
//
// Thread safety: notifications may come on any thread; the pane's views
// change on the main thread only. The controller and its view belong to the
// main thread.
#ifndef QMVIEWS_QMMEETINGNOTEVIEWCONTROLLER_H
#define QMVIEWS_QMMEETINGNOTEVIEWCONTROLLER_H

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmpageview.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/view_controller.h"

class QMConferenceManagerProtocol;
class QMTimer;

class QMMeetingNoteViewController : public uikit::ViewController {
 public:
  // The pane's size until its holder sizes it; it lays itself out for any.
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 640;
  static constexpr int kHeaderHeight = 48;
  static constexpr int kMargin = 24;

  QMMeetingNoteViewController(std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
                              std::function<void()> cancelHandler);
  ~QMMeetingNoteViewController() override;

  void showView();
  // Builds or refreshes the pane on the main thread.
  void setupView();

  void openNoteButtonPressed();
  void meetingNoteButtonPressed();
  void chineseButtonPressed();
  void englishButtonPressed();
  void betterPerformanceButtonPressed();
  void closeButtonPressed();

  void checkIsSelfInMeeting();
  void startOnlyCheck();
  void stopOnlyCheckTimer();
  void checkOnlySelf();
  void updateSubViewLayoutForEnglishApp();

  bool hasLoadWebView() const { return hasLoadWebView_; }
  bool lastSelfInMeetingFlag() const { return lastSelfInMeetingFlag_; }
  int loadEnViewCount() const { return loadEnViewCount_; }

  // The outlets.
  uikit::Label* meetingNoteTitle = nullptr;
  uikit::Label* sublabelTitle = nullptr;
  uikit::Label* sublabel1 = nullptr;
  uikit::Label* sublabel2 = nullptr;
  uikit::Label* subtips1 = nullptr;
  uikit::Label* subtips2 = nullptr;
  uikit::Label* defaultLanguageLabel = nullptr;
  uikit::Label* chineseLabel = nullptr;
  uikit::Label* englishLabel = nullptr;
  uikit::Label* sendMailLabel = nullptr;
  uikit::Label* acceptUserInterfaceBetterLabel = nullptr;
  uikit::RadioButton* chineseButton = nullptr;
  uikit::RadioButton* englishButton = nullptr;
  uikit::CheckBox* sendMailCheckBox = nullptr;
  uikit::CheckBox* acceptUserInterfaceBetterCheckBox = nullptr;
  NXFancyButton* acceptUserInterfaceBetterButton = nullptr;
  NXFancyButton* openCaptionButton = nullptr;
  NXFancyButton* noteSettingButton = nullptr;
  NXFancyButton* closeButton = nullptr;
  QMView* openMainView = nullptr;
  QMView* openSubtitleView = nullptr;
  QMView* labelView = nullptr;
  QMView* openCaptionView = nullptr;
  QMMeetingCaptionView* meetingNoteView = nullptr;

 protected:
  void loadView() override;

 private:
  void setupViewOnMain();
  void translateOpen(const std::string& language);
  // The pane's frames for its width, then the English shifts made so far.
  void layoutPane();
  void applyEnglishShifts();
  void styleTexts();

  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  std::function<void()> cancelHandler_;
  bool hasLoadWebView_ = false;
  std::atomic<bool> lastSelfInMeetingFlag_{false};
  int loadEnViewCount_ = 0;
  std::unique_ptr<QMTimer> onlySelfTimer_;
  QMLifetime lifetime_;
};

#endif  // QMVIEWS_QMMEETINGNOTEVIEWCONTROLLER_H
