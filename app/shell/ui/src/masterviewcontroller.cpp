#include "shellui/masterviewcontroller.h"

#include "foundation/queue.h"
#include "shellmodel/logindata.h"
#include "shellmodel/nimboqenmodel.h"
#include "shellmodel/shelllog.h"
#include "shellui/joinmeetingviewcontroller.h"
#include "shellui/projectionscreenviewcontroller.h"
#include "shellui/settingviewcontroller.h"
#include "shellui/windowcontrollers.h"
#include "shellui/uistyle.h"

using uikit::Color;
using uikit::Rect;

namespace {
constexpr int kWidth = 400;
constexpr int kNameTop = 120;
}  // namespace

void MasterViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(kWidth, 600);

  settingButton = shellstyle::LinkButton("设置", root);
  settingButton->setAction([this] { settingButtonClicked(); });

  auto* avatar = new uikit::View(root);
  avatar->setBackgroundColor(shellstyle::kBlue);
  avatar->setCornerRadius(36);
  avatar->setFrame(Rect{kWidth / 2 - 36, 40, 72, 72});
  auto* avatarText = new uikit::Label("N", avatar);
  uikit::setFontSize(avatarText, 30, true);
  avatarText->setTextColor(Color::white());
  avatarText->setTextAlignment(uikit::TextAlignment::kCenter);
  avatarText->setFrame(Rect{0, 0, 72, 72});

  loginNameLabel = new uikit::Label("", root);
  uikit::setFontSize(loginNameLabel, 20, true);
  loginNameLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  loginNameLabel->setWraps(true);
  loginNameLabel->setTextColor(shellstyle::kText);

  meetingNumberLeftView = new uikit::View(root);
  meetingNumberRightView = new uikit::View(root);
  meetingNumberLabel = new uikit::Label("", root);
  uikit::setFontSize(meetingNumberLabel, 13);
  meetingNumberLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  meetingNumberLabel->setTextColor(shellstyle::kSubtleText);

  createMeetingButton = shellstyle::PrimaryButton("发起会议", root);
  createMeetingButton->setFrame(Rect{70, 300, 260, 44});
  createMeetingButton->setAction([this] { createMeetingButtonClicekd(); });
  joinMeetingButton = shellstyle::SecondaryButton("加入会议", root);
  joinMeetingButton->setFrame(Rect{70, 358, 260, 44});
  joinMeetingButton->setAction([this] { joinMeetingButtonClicked(); });
  projectionScreenButton = shellstyle::SecondaryButton("投屏", root);
  projectionScreenButton->setFrame(Rect{70, 416, 260, 44});
  projectionScreenButton->setAction([this] { projectionScreenButtonClicked(); });

  disconnectServerView = new uikit::View(root);
  disconnectServerView->setFrame(Rect{0, 0, kWidth, 44});
  auto* disconnectText = new uikit::Label("未注册到会议服务器，会议功能暂不可用", disconnectServerView);
  disconnectText->setTextColor(Color::white());
  disconnectText->setTextAlignment(uikit::TextAlignment::kCenter);
  disconnectText->setFrame(Rect{0, 0, kWidth, 44});
  reconnectServerView = new uikit::View(root);
  reconnectServerView->setFrame(Rect{0, 0, kWidth, 44});
  auto* reconnectText = new uikit::Label("正在重新注册到会议服务器…", reconnectServerView);
  reconnectText->setTextColor(shellstyle::kBlue);
  reconnectText->setTextAlignment(uikit::TextAlignment::kCenter);
  reconnectText->setFrame(Rect{0, 0, kWidth, 44});

  isInMeetingImageView = new uikit::View(root);
  isInMeetingImageView->setBackgroundColor(shellstyle::kWarning);
  isInMeetingImageView->setCornerRadius(7);
  isInMeetingImageView->setFrame(Rect{100, 525, 14, 14});
  isInMeetingLabel = new uikit::Label("", root);
  isInMeetingLabel->setTextColor(shellstyle::kWarning);
  isInMeetingLabel->setFrame(Rect{122, 520, 220, 24});
  setView(root);
  setNameHeight(kNameHeightShort);
}

void MasterViewController::viewDidLoad() {
  NimboQenViewController::viewDidLoad();
  view()->setBackgroundColor(Color::white());
  disconnectServerView->setBackgroundColor(Color::black());
  disconnectServerView->hide();
  reconnectServerView->setBackgroundColor(Color::rgb255(220, 233, 253));
  reconnectServerView->hide();
  meetingNumberLeftView->setBackgroundColor(Color::rgb255(128, 128, 128));
  meetingNumberRightView->setBackgroundColor(Color::rgb255(128, 128, 128));
  isInMeetingLabel->hide();
  isInMeetingImageView->hide();
  setSettingTop(kSettingTopBare);
  // The join panel's model takes invitations from the start, not only once
  // the panel was opened.
  JoinMeetingViewController::shareInstance()->view();
}

void MasterViewController::setNameHeight(int height) {
  nameHeight_ = height;
  loginNameLabel->setFrame(Rect{40, kNameTop + 12, kWidth - 80, height});
  const int numberTop = kNameTop + 12 + height + 14;
  meetingNumberLabel->setFrame(Rect{110, numberTop, 180, 22});
  meetingNumberLeftView->setFrame(Rect{60, numberTop + 11, 44, 1});
  meetingNumberRightView->setFrame(Rect{296, numberTop + 11, 44, 1});
}

void MasterViewController::setSettingTop(int top) {
  settingTop_ = top;
  settingButton->setFrame(Rect{kWidth - 96, top - 8, 56, 26});
}

// Signed in again, the panel starts bare: a join or projection view left on
// it at the sign-out goes, and the settings button comes back.
void MasterViewController::initMasterView() {
  view();
  if (uikit::hasSharedInstance<JoinMeetingViewController>()) {
    JoinMeetingViewController* join = JoinMeetingViewController::shareInstance();
    if (join->isViewLoaded() && join->view()->hasSuperview()) join->backButtonClicked();
  }
  if (uikit::hasSharedInstance<ProjectionScreenViewController>()) {
    ProjectionScreenViewController* projection = ProjectionScreenViewController::shareInstance();
    if (projection->isViewLoaded() && projection->view()->hasSuperview()) projection->exitProjectionScreenView();
  }
  settingButton->show();
  showLoginAccountName();
}

void MasterViewController::showLoginAccountName() {
  view();
  std::shared_ptr<const ContactData> contact = NimboQenModel::getLoginUserContactData();
  const std::string name = contact ? contact->name : std::string();
  if (name.empty()) {
    loginNameLabel->setStringValue("");
  } else {
    setNameHeight(shellstyle::Utf16Length(name) > kNameShortMax ? kNameHeightLong : kNameHeightShort);
    loginNameLabel->setStringValue(name);
  }
  meetingNumberLabel->setStringValue("专属会议室号" + (contact ? contact->virtualRoomId : std::string()));
}

void MasterViewController::updateCsvServerStatus(bool registered) {
  view();
  reconnectServerView->hide();
  disconnectServerView->setHidden(registered);
  setSettingTop(registered ? kSettingTopBare : kSettingTopBanner);
}

void MasterViewController::showReConnectServerView() {
  view();
  disconnectServerView->hide();
  reconnectServerView->show();
  setSettingTop(kSettingTopBanner);
}

void MasterViewController::showErrorLabelWithString(const std::string& text) {
  view();
  isInMeetingLabel->setStringValue(text);
  isInMeetingLabel->show();
  isInMeetingImageView->show();
  // The first call's timer still hides the line at its own time.
  std::weak_ptr<bool> alive = aliveToken();
  foundation::Queue::main().after(std::chrono::seconds(2), [this, alive] {
    if (!alive.lock()) return;
    isInMeetingLabel->hide();
    isInMeetingImageView->hide();
    isInMeetingLabel->setStringValue("");
  });
}

void MasterViewController::createMeetingButtonClicekd() {
  ShellLog("发起会议按钮点击事件");
  if (NimboQenModel::getIsInMeeting()) {
    showErrorLabelWithString("当前正在会议中");
    return;
  }
  ShellLog("createQenMeeting");
  JoinMeetingViewController::shareInstance()->joinMeetingModel()->createQenMeeting();
}

void MasterViewController::joinMeetingButtonClicked() {
  ShellLog("加入会议按钮点击事件");
  JoinMeetingViewController* panel = JoinMeetingViewController::shareInstance();
  settingButton->hide();
  view()->addSubview(panel->view());
  panel->view()->setFrame(Rect{0, 0, kWidth, 600});
  panel->initJoinMeetingView();
}

void MasterViewController::projectionScreenButtonClicked() {
  ShellLog("投屏按钮点击事件");
  ProjectionScreenViewController::shareInstance()->showOver(view());
}

void MasterViewController::settingButtonClicked() {
  SettingWindowController* wc = SettingWindowController::shareInstance();
  SettingViewController* vc = SettingViewController::shareInstance();
  // Beside the panel, whose buttons it would cover in the middle.
  wc->window()->placeBeside(view()->window());
  wc->window()->makeKeyAndOrderFront();
  vc->initSettingViewControllerWithLoginSuccess(true);
}
