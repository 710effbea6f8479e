#include "qmviews/qmmoreview.h"

#include <QCoreApplication>
#include <cstdlib>
#include <mutex>

#include "qmauxviews_internal.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewshost.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"
#include "uikit/shared.h"

namespace {

using qmviews::hex;
using qmviews::kRegularFont;

std::mutex& settingsMutex() {
  static auto* mu = new std::mutex();
  return *mu;
}

std::string fromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

QMMoreMenuSettings& storedSettings() {
  static auto* settings = new QMMoreMenuSettings{fromEnvironment("NIMBO_HELP_GUIDE_URL"),
                                                 fromEnvironment("NIMBO_FEEDBACK_URL_EN"),
                                                 fromEnvironment("NIMBO_FEEDBACK_URL")};
  return *settings;
}

}  // namespace

QMMoreMenuSettings QMMoreMenuSettings::current() {
  std::lock_guard<std::mutex> lock(settingsMutex());
  return storedSettings();
}

void QMMoreMenuSettings::set(const QMMoreMenuSettings& settings) {
  std::lock_guard<std::mutex> lock(settingsMutex());
  storedSettings() = settings;
}

// ---- The About panel

QMAboutPanel& QMAboutPanel::shared() {
  // In the kit's registry, so the panel goes before the application does.
  return *uikit::shareInstance<QMAboutPanel>();
}

std::unique_ptr<uikit::Window> QMAboutPanel::loadWindow() {
  auto window = std::make_unique<uikit::Window>(uikit::Size{280, 120});
  window->setClosesOnEscape(true);
  return window;
}

void QMAboutPanel::windowDidLoad() {
  uikit::Window* win = window();
  const std::string app = QCoreApplication::applicationName().toStdString();
  win->setTitle(QMViewsText("ABOUT_QENMEETING_TIPS"));
  win->setTitleBarButtonHidden(uikit::TitleBarButton::kMinimize, true);
  win->setTitleBarButtonHidden(uikit::TitleBarButton::kZoom, true);
  name_ = qmviews::plainLabel(win, app, "PingFangSC-Medium", 16, hex("#1F3858", 1));
  name_->setTextAlignment(uikit::TextAlignment::kCenter);
  name_->setGeometry(0, 30, 280, 24);
  version_ = qmviews::plainLabel(win, QCoreApplication::applicationVersion().toStdString(),
                                 kRegularFont, 12, hex("#1F3858", 0.6));
  version_->setTextAlignment(uikit::TextAlignment::kCenter);
  version_->setGeometry(0, 62, 280, 20);
}

void QMAboutPanel::orderFrontStandardAboutPanel() {
  orderFrontStandardAboutPanel(QCoreApplication::applicationName().toStdString());
}

void QMAboutPanel::orderFrontStandardAboutPanel(const std::string& applicationName) {
  window();
  name_->setStringValue(applicationName);
  version_->setStringValue(QCoreApplication::applicationVersion().toStdString());
  window()->center();
  showWindow();
}

// ---- The menu

QMMoreViewController::QMMoreViewController(const std::string& nibName,
                                           std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, bundle ? bundle : QMViewsBundle(),
                                     uikit::PopoverBehavior::kTransient) {}

void QMMoreViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(kStaffWidth, kStaffHeight);
  mainView_ = new QMView(root);
  mainView_->setGeometry(0, 0, kStaffWidth, kStaffHeight);
  mainView_->setBackgroundColor(uikit::Color::white());
  auto entry = [this](int y, QMRoundView** row, NXFancyButton** button) {
    *row = new QMRoundView(mainView_);
    qmviews::placeFromBottomLeft(*row, {0, y, kStaffWidth, 38});
    *button = new NXFancyButton(*row);
    (*button)->setGeometry(16, 0, kStaffWidth - 16, 38);
  };
  entry(90, &helpRoundView_, &helpGuidButton_);
  entry(50, &aboutRoundView_, &aboutButton_);
  entry(10, &feedRoundView_, &feedbackButton_);
  QObject::connect(helpGuidButton_, &QPushButton::clicked, root, [this] { helpButtonPressed(); });
  QObject::connect(aboutButton_, &QPushButton::clicked, root, [this] { aboutPanelPressed(); });
  QObject::connect(feedbackButton_, &QPushButton::clicked, root, [this] { feedBackPressed(); });
  setView(root);
}

void QMMoreViewController::viewDidLoad() {
  uikit::ViewController::viewDidLoad();
  setupView();
}

void QMMoreViewController::setupView() {
  const QFont font = QMFontUtils::fontWithName(kRegularFont, 14);
  const uikit::Color text = hex("#1F3858", 0.6);
  helpGuidButton_->setFancyTitleWithText(QMViewsText("HELP_GUID_TIPS"), text, font,
                                         uikit::TextAlignment::kLeft);
  aboutButton_->setFancyTitleWithText(QMViewsText("ABOUT_QENMEETING_TIPS"), text, font,
                                      uikit::TextAlignment::kLeft);
  feedbackButton_->setFancyTitleWithText(QMViewsText("FEED_BACK_TIPS"), text, font,
                                         uikit::TextAlignment::kLeft);
  for (QMRoundView* row : {helpRoundView_, aboutRoundView_, feedRoundView_}) {
    row->setBackgroundColor(uikit::Color::white(), hex("#1F3858", 0.06), 0);
  }
  updateSubViewLayout();
}

void QMMoreViewController::updateSubViewLayout() {
  if (QMClientConfigManager::sharedInstance().isStaff()) return;
  feedRoundView_->hide();
  helpRoundView_->hide();
  view()->resize(138, 58);
  mainView_->setGeometry(0, 0, 138, 58);
  qmviews::placeFromBottomLeft(aboutRoundView_, {0, 10, kStaffWidth, 38});
}

void QMMoreViewController::helpButtonPressed() {
  QMViewsOpenURL(QMMoreMenuSettings::current().helpGuideAddress);
}

void QMMoreViewController::aboutPanelPressed() {
  QMAboutPanel::shared().orderFrontStandardAboutPanel();
}

void QMMoreViewController::feedBackPressed() {
  const QMMoreMenuSettings settings = QMMoreMenuSettings::current();
  QMViewsOpenURL(QMViewsIsEnglish() ? settings.feedbackAddressEnglish
                                    : settings.feedbackAddressOther);
}
