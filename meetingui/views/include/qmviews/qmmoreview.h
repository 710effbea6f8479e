// The "more" popover of the tool hub: help (a web page), the application's
// About panel and feedback (a survey page in the user's language). Users who
// are not staff see About only. The three addresses are settings of the
// deployment (QMMoreMenuSettings); pages open through the program's URL
// opener, which takes only http and https addresses.
//
// REQUIRES: the main thread.
#ifndef QMVIEWS_QMMOREVIEW_H
#define QMVIEWS_QMMOREVIEW_H

#include <memory>
#include <string>

#include "qmviews/qmbuttons.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/window.h"

// The addresses the menu opens. Each defaults to the environment's value on
// first use (NIMBO_HELP_GUIDE_URL, NIMBO_FEEDBACK_URL_EN, NIMBO_FEEDBACK_URL),
// empty when unset, until set. Any thread.
struct QMMoreMenuSettings {
  std::string helpGuideAddress;
  std::string feedbackAddressEnglish;
  std::string feedbackAddressOther;

  static QMMoreMenuSettings current();
  static void set(const QMMoreMenuSettings& settings);
};

// The application's About panel: its name and version, in front.
class QMAboutPanel : public uikit::WindowController {
 public:
  // The process's panel, made on first use.
  static QMAboutPanel& shared();
  void orderFrontStandardAboutPanel();
  // The same with the application's name given (the panel's option).
  void orderFrontStandardAboutPanel(const std::string& applicationName);
  uikit::Label* nameLabel() const { return name_; }
  uikit::Label* versionLabel() const { return version_; }

 protected:
  std::unique_ptr<uikit::Window> loadWindow() override;
  void windowDidLoad() override;

 private:
  uikit::Label* name_ = nullptr;
  uikit::Label* version_ = nullptr;
};

class QMMoreViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kNibName = "QMMoreViewController";
  static constexpr int kStaffWidth = 138;
  static constexpr int kStaffHeight = 138;

  explicit QMMoreViewController(const std::string& nibName = kNibName,
                                std::shared_ptr<QMBundle> bundle = nullptr);

  void setupView();
  void updateSubViewLayout();
  void helpButtonPressed();
  void aboutPanelPressed();
  void feedBackPressed();

  QMView* mainView() const { return mainView_; }
  NXFancyButton* helpGuidButton() const { return helpGuidButton_; }
  NXFancyButton* aboutButton() const { return aboutButton_; }
  NXFancyButton* feedbackButton() const { return feedbackButton_; }
  QMRoundView* helpRoundView() const { return helpRoundView_; }
  QMRoundView* aboutRoundView() const { return aboutRoundView_; }
  QMRoundView* feedRoundView() const { return feedRoundView_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  QMView* mainView_ = nullptr;
  NXFancyButton* helpGuidButton_ = nullptr;
  NXFancyButton* aboutButton_ = nullptr;
  NXFancyButton* feedbackButton_ = nullptr;
  QMRoundView* helpRoundView_ = nullptr;
  QMRoundView* aboutRoundView_ = nullptr;
  QMRoundView* feedRoundView_ = nullptr;
};

#endif  // QMVIEWS_QMMOREVIEW_H
