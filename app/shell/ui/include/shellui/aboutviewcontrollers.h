// The About view (version, links to the product's site and privacy page),
// the update-check panel and the privacy-policy view.
//
// REQUIRES: the main thread.
#ifndef SHELLUI_ABOUTVIEWCONTROLLERS_H
#define SHELLUI_ABOUTVIEWCONTROLLERS_H

#include <string>

#include "shellui/basecontrollers.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"
#include "uikit/page_view.h"
#include "uikit/view.h"

class CheckUpdateViewController;

class AboutViewController : public NimboQenViewController {
 public:
  UIKIT_SHARED_INSTANCE(AboutViewController)
  uikit::Size preferredContentSize() const override { return uikit::Size{360, 280}; }

  void initAboutView();
  void jumpToMainpage();
  void privacyButtonClicked();
  // The host name of the home page, shown on its button.
  static std::string homeHost();

  uikit::PushButton* mainpageButton = nullptr;
  uikit::Label* appVersionLabel = nullptr;
  uikit::PushButton* privacyButton = nullptr;
  CheckUpdateViewController* checkUpdateViewController = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void setModelCallback() override {}
  void freshUIByLanguage() override {}
};

class CheckUpdateViewController : public NimboQenViewController {
 public:
  UIKIT_SHARED_INSTANCE(CheckUpdateViewController)
  uikit::Size preferredContentSize() const override { return uikit::Size{360, 280}; }

  void initCheckUpdateView();
  void confirmButtonClicked();

  uikit::Label* versionNumberLabel = nullptr;
  uikit::Label* latestVersionLabel = nullptr;
  uikit::PushButton* confirmButton = nullptr;
  uikit::View* contentView = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void freshUIByLanguage() override {}
};

class PrivacyContentViewController : public NimboQenViewController {
 public:
  UIKIT_SHARED_INSTANCE(PrivacyContentViewController)
  uikit::Size preferredContentSize() const override { return uikit::Size{520, 560}; }

  // Shows the privacy page shipped with the program ("QenPrivacy.html") in
  // the view; the window loses its title and its zoom and minimise buttons.
  void initPrivacyContentView();

  uikit::View* privacyBackgroundView = nullptr;
  uikit::PageView* privacyWebView = nullptr;

 protected:
  void loadView() override;
  void freshUIByLanguage() override {}
};

#endif  // SHELLUI_ABOUTVIEWCONTROLLERS_H
