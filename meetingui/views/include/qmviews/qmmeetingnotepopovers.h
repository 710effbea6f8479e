// The meeting notes' three popovers, each a content controller of the
// popover manager that owns its popover: the note settings (translation,
// its language, the spoken language, stopping the notes), the note action
// message the hub shows when the host starts or stops the notes, and the
// new-notes tip.
//
// REQUIRES: the main thread, except setMessage (any thread).
#ifndef QMVIEWS_QMMEETINGNOTEPOPOVERS_H
#define QMVIEWS_QMMEETINGNOTEPOPOVERS_H

#include <QBoxLayout>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmroundviews.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"

class QMConferenceManagerProtocol;
class QMBundle;

// Registers the three controllers' makers with the popover manager, replacing
// any earlier ones, as the other registrations do.
void QMRegisterMeetingNotePopovers();

class QMMeetingNoteSettingViewController : public QMPopoverContentViewController {
 public:
  using LanguageHandler = std::function<void(const std::string& language)>;

  QMMeetingNoteSettingViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle);
  ~QMMeetingNoteSettingViewController() override;

  // Stores the four and refreshes; the notes pane calls it before every show.
  void setConferenceManager(std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
                            LanguageHandler translateLanguageChangeHandler,
                            LanguageHandler speakerLanguageChangeHandler,
                            std::function<void()> translateCloseHandler);
  void setupView();

  void translateButtonPressed();
  void translateChineseButtonPressed();
  void translateEnglishButtonPressed();
  void selectSpeakerChineseButtonPressed();
  void selectSpeakerEnglishButtonPressed();
  void stopNoteButtonPressed();
  void selectSpeakerLanguageInternal();
  void stopMeetingNoteInternal();

  bool translateFlag() const { return translateFlag_; }
  const std::optional<std::string>& translateLanguage() const { return translateLanguage_; }
  // The switch's picture ("conf_check_on" or "conf_check_off").
  const std::string& translateImageName() const { return translateImageName_; }

  uikit::Label* translateLabel = nullptr;
  uikit::Label* translateLanguageLabel = nullptr;
  uikit::Label* translateLanguageChineseLabel = nullptr;
  uikit::Label* translateLanguageEnglishLabel = nullptr;
  uikit::Label* selectSpeakerLanguageLabel = nullptr;
  uikit::Label* selectSpeakerChineseLabel = nullptr;
  uikit::Label* selectSpeakerEnglishLabel = nullptr;
  QMImageButton* translateButton = nullptr;
  uikit::RadioButton* translateLanguageChineseButton = nullptr;
  uikit::RadioButton* translateLanguageEnglishButton = nullptr;
  uikit::RadioButton* selectSpeakerChineseButton = nullptr;
  uikit::RadioButton* selectSpeakerEnglishButton = nullptr;
  NXFancyButton* stopNoteButton = nullptr;
  QMView* translateView = nullptr;
  QMView* translateLanguageView = nullptr;
  QMView* speakerView = nullptr;
  QMView* stopNoteView = nullptr;
  QMView* selectSpeakerLine = nullptr;
  QMView* stopMeetingNoteLine = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void setTranslateImage(const std::string& name);
  void updateSubviewLayout();

  bool translateFlag_ = true;
  bool isFirstLoadView_ = false;
  std::optional<std::string> translateLanguage_;
  std::string translateImageName_;
  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  LanguageHandler translateLanguageChangeHandler_;
  LanguageHandler speakerLanguageChangeHandler_;
  std::function<void()> translateCloseHandler_;
  QMLifetime lifetime_;
};

class QMMeetingNoteActionViewController : public QMPopoverContentViewController {
 public:
  QMMeetingNoteActionViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle);

  // Any thread: shows text (nothing: the empty text) on the main thread.
  void setMessage(const std::optional<std::string>& message);
  const std::optional<std::string>& message() const { return message_; }
  void showMeetingNoteInternal();

  uikit::Label* noteMessage = nullptr;
  QMRoundView* tippsView = nullptr;
  QMView* mainView = nullptr;
  QMPopoverRootView* backView = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void updateSubviewLayout();

  std::optional<std::string> message_;
  QMLifetime lifetime_;
};

class QMMeetingNoteNewTipsViewController : public QMPopoverContentViewController {
 public:
  QMMeetingNoteNewTipsViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle);
  void closeHoverButtonPressed();

  uikit::Label* tipsMeetingNoteTitle = nullptr;
  uikit::Label* tipsMeetingNoteDesc = nullptr;
  NXFancyButton* closeHoverButton = nullptr;
  QMPopoverRootView* backView = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
};

#endif  // QMVIEWS_QMMEETINGNOTEPOPOVERS_H
