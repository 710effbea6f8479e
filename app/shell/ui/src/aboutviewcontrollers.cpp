#include "shellui/aboutviewcontrollers.h"

#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/url.h"
#include "foundation/url_opener.h"
#include "shellmodel/appsettings.h"
#include "shellmodel/shelllog.h"
#include "shellui/uistyle.h"
#include "uikit/window.h"

using uikit::Color;
using uikit::Rect;

namespace {
constexpr char kResources[] = "app/shell/ui/resources/";
constexpr size_t kPageMax = 256 * 1024;
}  // namespace

// ---- About ------------------------------------------------------------------------------------

void AboutViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(360, 280);
  auto* logo = new uikit::ImageView(root);
  logo->setScaling(uikit::ImageScaling::kToFit);
  logo->setImageFile(foundation::programDataPath(std::string(kResources) + "登录界面.gif"));
  logo->setAnimates(false);
  logo->setCornerRadius(32);
  logo->setFrame(Rect{148, 28, 64, 64});
  auto* name = new uikit::Label("Nimbo", root);
  uikit::setFontSize(name, 18, true);
  name->setTextAlignment(uikit::TextAlignment::kCenter);
  name->setFrame(Rect{0, 104, 360, 28});
  appVersionLabel = new uikit::Label("", root);
  appVersionLabel->setTextColor(shellstyle::kSubtleText);
  appVersionLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  appVersionLabel->setFrame(Rect{0, 136, 360, 22});
  mainpageButton = shellstyle::LinkButton("", root, true);
  mainpageButton->setFrame(Rect{80, 180, 200, 24});
  mainpageButton->setAction([this] { jumpToMainpage(); });
  privacyButton = shellstyle::LinkButton("", root, true);
  privacyButton->setFrame(Rect{130, 212, 100, 24});
  privacyButton->setAction([this] { privacyButtonClicked(); });
  setView(root);
  checkUpdateViewController = CheckUpdateViewController::shareInstance();
}

void AboutViewController::viewDidLoad() {
  NimboQenViewController::viewDidLoad();
  initAboutView();
}

std::string AboutViewController::homeHost() {
  const std::string url = appSettings().homeUrl;
  // An address without a scheme starts with its host.
  const std::optional<foundation::Url> parts =
      foundation::parseUrl(url.find("://") == std::string::npos ? "//" + url : url);
  return parts && parts->hasAuthority ? parts->authority.host : std::string();
}

void AboutViewController::initAboutView() {
  view()->setBackgroundColor(Color::white());
  appVersionLabel->setStringValue(appVersionString());
  mainpageButton->setTitle(homeHost());
  privacyButton->setTitle("隐私政策 ");
}

void AboutViewController::jumpToMainpage() { foundation::openUrl(appSettings().homeUrl); }

void AboutViewController::privacyButtonClicked() { foundation::openUrl(appSettings().privacyUrl); }

// ---- Update check -----------------------------------------------------------------------------

void CheckUpdateViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(360, 280);
  contentView = new uikit::View(root);
  contentView->setFrame(Rect{40, 50, 280, 180});
  auto* title = new uikit::Label("检查更新", contentView);
  uikit::setFontSize(title, 14, true);
  title->setTextAlignment(uikit::TextAlignment::kCenter);
  title->setFrame(Rect{0, 16, 280, 24});
  versionNumberLabel = new uikit::Label("当前版本：" + appVersionString(), contentView);
  versionNumberLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  versionNumberLabel->setFrame(Rect{0, 56, 280, 22});
  latestVersionLabel = new uikit::Label("已是最新版本", contentView);
  latestVersionLabel->setTextColor(shellstyle::kSubtleText);
  latestVersionLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  latestVersionLabel->setFrame(Rect{0, 84, 280, 22});
  confirmButton = new uikit::PushButton("确定", contentView);
  confirmButton->setFrame(Rect{90, 126, 100, 32});
  confirmButton->setAction([this] { confirmButtonClicked(); });
  root->setDefaultButton(confirmButton);
  setView(root);
}

void CheckUpdateViewController::viewDidLoad() {
  NimboQenViewController::viewDidLoad();
  initCheckUpdateView();
}

void CheckUpdateViewController::initCheckUpdateView() {
  view()->setBackgroundColor(Color::clear());
  contentView->setBackgroundColor(Color::white());
  contentView->setBorder(1, Color::rgb255(112, 112, 112));
  uikit::ButtonStyle s;
  s.background = Color::rgb255(76, 171, 224);
  s.title = Color::white();
  s.cornerRadius = 2;
  confirmButton->setButtonStyle(s);
}

void CheckUpdateViewController::confirmButtonClicked() {
  if (view()->hasSuperview()) view()->removeFromSuperview();
}

// ---- Privacy ----------------------------------------------------------------------------------

void PrivacyContentViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(520, 560);
  privacyBackgroundView = new uikit::View(root);
  privacyBackgroundView->setFrame(Rect{20, 20, 480, 520});
  privacyWebView = new uikit::PageView(privacyBackgroundView);
  privacyWebView->setFrame(Rect{16, 16, 448, 488});
  setView(root);
}

void PrivacyContentViewController::initPrivacyContentView() {
  view()->setBackgroundColor(Color::white());
  if (uikit::Window* w = window()) {
    w->setTitle("");
    w->setMovableByWindowBackground(true);
    w->setTitleBarButtonHidden(uikit::TitleBarButton::kZoom, true);
    w->setTitleBarButtonHidden(uikit::TitleBarButton::kMinimize, true);
  }
  privacyBackgroundView->setBorder(1, Color::rgb255(230, 230, 230));
  std::string page;
  const std::string path = foundation::programDataPath(std::string(kResources) + "QenPrivacy.html");
  if (foundation::readFileLimited(path, kPageMax, &page) != foundation::FileStatus::kOk) {
    ShellLog("QenPrivacy.html is not readable");
    return;
  }
  privacyWebView->setPage(page);
}
