#include "shellui/settingviewcontroller.h"

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "nex/nextelnet.h"
#include "shellmodel/configfilecontroller.h"
#include "shellmodel/logindata.h"
#include "shellmodel/nimboqenmodel.h"
#include "shellmodel/personout.h"
#include "shellmodel/shelllog.h"
#include "shellui/loginviewcontroller.h"
#include "shellui/uistyle.h"
#include "shellui/windowcontrollers.h"
#include "uikit/alert.h"

using uikit::Color;
using uikit::ControlState;
using uikit::Rect;

namespace {

uikit::Label* Title(const std::string& text, QWidget* parent, Rect frame) {
  auto* l = new uikit::Label(text, parent);
  uikit::setFontSize(l, 13, true);
  l->setTextColor(shellstyle::kText);
  l->setFrame(frame);
  return l;
}

}  // namespace

void SettingViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(kWidth, kHeight);

  beforeLoginSettingView = new uikit::View(root);
  beforeLoginSettingView->setFrame(Rect{0, 0, kWidth, kHeight});
  Title("服务器地址", beforeLoginSettingView, Rect{30, 24, 200, 22});
  autoButton = new uikit::RadioButton("自动获取", beforeLoginSettingView);
  autoButton->setFrame(Rect{30, 58, 120, 24});
  autoButton->setAction([this] { autoButtonClicked(); });
  manulButton = new uikit::RadioButton("手动设置", beforeLoginSettingView);
  manulButton->setFrame(Rect{160, 58, 120, 24});
  manulButton->setAction([this] { manulButtonClicked(); });
  serverAddressTextField = new uikit::TextField(beforeLoginSettingView);
  serverAddressTextField->setPlaceholder("请输入服务器地址");
  serverAddressTextField->setFrame(Rect{30, 94, 250, 30});
  serverAddressTextField->setDelegate(this);
  saveButton = shellstyle::PrimaryButton("保存", beforeLoginSettingView);
  saveButton->setFrame(Rect{292, 94, 78, 30});
  saveButton->setAction([this] { saveButtonClicked(); });
  firstSeparateLabel = new uikit::View(beforeLoginSettingView);
  firstSeparateLabel->setFrame(Rect{30, 150, 340, 1});
  Title("调试", beforeLoginSettingView, Rect{30, 170, 200, 22});
  telnetButton = new uikit::CheckBox("开启 telnet 调试控制台", beforeLoginSettingView);
  telnetButton->setFrame(Rect{30, 202, 300, 24});
  telnetButton->setAction([this] { telnetButtonClicked(telnetButton); });
  auto* hint = new uikit::Label("控制台只在本机回环地址上监听，需要已配置的用户名和密码。", beforeLoginSettingView);
  hint->setTextColor(shellstyle::kSubtleText);
  hint->setWraps(true);
  hint->setFrame(Rect{52, 228, 318, 40});

  afterLoginSettingView = new uikit::View(root);
  afterLoginSettingView->setFrame(Rect{0, 0, kWidth, kHeight});
  Title("当前帐号", afterLoginSettingView, Rect{30, 24, 200, 22});
  accountInfoTextField = new uikit::TextField(afterLoginSettingView);
  accountInfoTextField->setEditable(false);
  accountInfoTextField->setFrame(Rect{30, 56, 228, 30});
  logoutButton = shellstyle::SecondaryButton("退出登录", afterLoginSettingView);
  logoutButton->setFrame(Rect{270, 56, 100, 30});
  logoutButton->setAction([this] { logoutButtonClicked(); });
  separateLabel = new uikit::View(afterLoginSettingView);
  separateLabel->setFrame(Rect{30, 112, 340, 1});
  Title("调试", afterLoginSettingView, Rect{30, 132, 200, 22});
  afterLoginTelnetButton = new uikit::CheckBox("开启 telnet 调试控制台", afterLoginSettingView);
  afterLoginTelnetButton->setFrame(Rect{30, 164, 300, 24});
  afterLoginTelnetButton->setAction([this] { telnetButtonClicked(afterLoginTelnetButton); });
  setView(root);
}

void SettingViewController::viewDidLoad() {
  NimboQenViewController::viewDidLoad();
  view()->setBackgroundColor(Color::white());
  firstSeparateLabel->setBackgroundColor(Color::rgb255(214, 214, 214));
  separateLabel->setBackgroundColor(Color::rgb255(214, 214, 214));
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, uikit::kTextDidChangeNotification, [this](const foundation::Notification&) { textFieldTextDidChange(); });
}

void SettingViewController::viewWillAppear() {
  NimboQenViewController::viewWillAppear();
  setServerSettingState();
}

void SettingViewController::setServerSettingState() {
  std::shared_ptr<LoginData> data = NimboQenModel::getLoginData();
  isAutoSetting_ = data ? data->isAutoLoginAddress : true;
  serverAddressTextField->setStringValue(data ? data->address : std::string());
  // Setting the text raises no change notification: drop a held text.
  maxString_.clear();
  if (isAutoSetting_)
    autoButtonClicked();
  else
    manulButtonClicked();
}

void SettingViewController::manulButtonClicked() {
  saveButton->setEnabled(false);
  autoButton->setState(ControlState::kOff);
  manulButton->setState(ControlState::kOn);
  isAutoSetting_ = false;
  serverAddressTextField->setEditable(true);
  serverAddressTextField->setEnabled(true);
}

void SettingViewController::autoButtonClicked() {
  saveButton->setEnabled(false);
  manulButton->setState(ControlState::kOff);
  autoButton->setState(ControlState::kOn);
  isAutoSetting_ = true;
  serverAddressTextField->setEnabled(false);
  const std::string text = serverAddressTextField->stringValue();
  ConfigFileController::modifySystemSettingPathValueOnKey(kServerAddressKey, text);
  if (std::shared_ptr<LoginData> data = NimboQenModel::getLoginData()) data->address = text;
}

void SettingViewController::textFieldDidChange(uikit::TextField& field) {
  if (&field == serverAddressTextField) saveButton->setEnabled(field.length() > 0);
}

void SettingViewController::textFieldTextDidChange() {
  const size_t n = serverAddressTextField->length();
  if (n <= kAddressMax) {
    maxString_.clear();
    return;
  }
  if (maxString_.empty()) {
    serverAddressTextField->truncateToLength(kAddressMax);
    maxString_ = serverAddressTextField->stringValue();
  }
  serverAddressTextField->setStringValue(maxString_);
}

void SettingViewController::saveButtonClicked() {
  saveButton->setEnabled(false);
  isAutoSetting_ = false;
  std::shared_ptr<LoginData> data = NimboQenModel::getLoginData();
  if (data) data->isAutoLoginAddress = false;
  const std::string text = serverAddressTextField->stringValue();
  ConfigFileController::modifySystemSettingPathValueOnKey(kAutoConfigServerAddressKey, false);
  ConfigFileController::modifySystemSettingPathValueOnKey(kServerAddressKey, text);
  if (data) data->address = text;
}

void SettingViewController::viewWillDisappear() {
  NimboQenViewController::viewWillDisappear();
  ConfigFileController::modifySystemSettingPathValueOnKey(kAutoConfigServerAddressKey, isAutoSetting_);
  std::shared_ptr<LoginData> data = NimboQenModel::getLoginData();
  if (!isAutoSetting_) {
    const std::string text = serverAddressTextField->stringValue();
    ConfigFileController::modifySystemSettingPathValueOnKey(kServerAddressKey, text);
    if (data) data->address = text;
  }
  if (data) data->isAutoLoginAddress = isAutoSetting_;
}

void SettingViewController::initSettingViewControllerWithLoginSuccess(bool signedIn) {
  view();
  if (!safetySettingModel_) {
    safetySettingModel_ = std::make_unique<SafetySettingModel>();
    setModelCallback();
  }
  beforeLoginSettingView->setHidden(signedIn);
  afterLoginSettingView->setHidden(!signedIn);
  if (!signedIn) return;
  const auto users = ConfigFileController::getSystemAllLoginUserArray();
  if (!users || users->empty() || users->front().dict() == nullptr) return;
  const foundation::PlistValue* name =
      foundation::plistLookup(*users->front().dict(), kUsernameKey, foundation::PlistValue::Type::kString);
  if (name != nullptr) accountInfoTextField->setStringValue(*name->string());
}

void SettingViewController::telnetButtonClicked(uikit::CheckBox* box) {
  if (!safetySettingModel_) return;
  if (box->state() == ControlState::kOff)
    safetySettingModel_->setUseTelnetDebug(false);
  else if (box->state() == ControlState::kOn)
    safetySettingModel_->setUseTelnetDebug(true);
}

void SettingViewController::logoutButtonClicked() {
  if (NimboQenModel::getIsInMeeting()) {
    auto alert = uikit::Alert::make();
    alert->setMessageText("退出登录");
    alert->setInformativeText("您当前正在会议中, 请挂断会议后退出。");
    alert->addButton("确定");
    alert->beginSheet(SettingWindowController::shareInstance()->window(), [](int) {});
    return;
  }
  ShellLog("点击注销");
  LoginViewController::shareInstance()->logout(true, false);
  SettingWindowController::shareInstance()->close();
}

void SettingViewController::setModelCallback() {
  NimboQenViewController::setModelCallback();
  if (!safetySettingModel_) return;
  std::weak_ptr<bool> alive = aliveToken();
  safetySettingModel_->setTelnetResultBlock([this, alive](bool on) {
    ShellOnMain(alive, [this, on] {
      ShellLog(on ? "telnet开启" : "telnet关闭");
      const ControlState state = on ? ControlState::kOn : ControlState::kOff;
      telnetButton->setState(state);
      afterLoginTelnetButton->setState(state);
      if (on)
        reportConsolePort(50);
      else
        PersonPrintf("console: off");
    });
  });
}

// The console opens its listener on its daemon's next pass.
void SettingViewController::reportConsolePort(int triesLeft) {
  const u32 port = NexTelnetPortGet();
  if (port != NEX_TELNET_NO_PORT) {
    PersonPrintf("console: telnet 127.0.0.1 %u", port);
    return;
  }
  if (triesLeft <= 0) return;
  std::weak_ptr<bool> alive = aliveToken();
  foundation::Queue::main().after(std::chrono::milliseconds(100), [this, alive, triesLeft] {
    if (alive.lock()) reportConsolePort(triesLeft - 1);
  });
}
