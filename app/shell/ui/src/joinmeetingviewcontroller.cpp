#include "shellui/joinmeetingviewcontroller.h"

#include <malloc.h>

#include <QScreen>
#include <algorithm>
#include <chrono>
#include <utility>

#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "foundation/folders.h"
#include "foundation/queue.h"
#include "shellmodel/nimboqenmodel.h"
#include "shellmodel/shelllog.h"
#include "shellui/masterviewcontroller.h"
#include "shellui/uistyle.h"
#include "shellui/windowcontrollers.h"
#include "shellutil/errorplistutil.h"
#include "shellutil/npverifyutil.h"

using uikit::Color;
using uikit::Rect;

namespace {

const Color kLineBlue = Color::rgb255(0, 140, 205);
constexpr char kWillEndFormat[] = "会议将在%d分钟后结束";
constexpr char kExperienceText[] = "会议召开时长已达45分钟，如议题未结束请重新召会或联系运营人员升级会议服务";
constexpr char kPasswordTooLong[] = "会议密码过长，请重新输入";
// The meeting library's public error of a missing device, after which the
// meeting goes on (its allowNoMic is left at YES).
constexpr int64_t kMeetingGoesOnError = 3;

// A meeting's media frees tens of MB as it comes down, in pieces the
// allocator keeps unless the whole top of its heap is free: whether the
// main panel then held 285 or 330 MB was chance. Once the meeting has come
// down (its media ends shortly after the window), the free pages go back.
constexpr std::chrono::seconds kReturnFreedMemoryAfter{3};

void ReturnFreedMemoryLater() {
  foundation::Queue::main().after(kReturnFreedMemoryAfter, [] { malloc_trim(0); });
}

std::string MeetingErrorText(uint64_t code) {
  return shellutil::ErrorPlistUtil::meetingErrorID(code).value_or("加入会议失败");
}

// The library's events, handed to the panel on the main queue in the order
// they arrive, and only while the meeting they belong to is the panel's.
class JoinMeetingEvents : public QMUISDKMeetingEventDelegate {
 public:
  JoinMeetingEvents(JoinMeetingViewController* panel, std::weak_ptr<bool> alive,
                    std::shared_ptr<const uint64_t> generation, uint64_t mine)
      : panel_(panel), alive_(std::move(alive)), generation_(std::move(generation)), mine_(mine) {}

  void onMeetingJoined() override {
    post([](JoinMeetingViewController* p) { p->onMeetingJoined(); });
  }
  void onMeetingFinish(int64_t code, const std::optional<std::string>& reason) override {
    std::string r = reason.value_or(std::string());
    post([code, r](JoinMeetingViewController* p) { p->onMeetingFinish(code, r); });
  }
  void onError(int64_t code, const std::optional<std::string>& reason) override {
    std::string r = reason.value_or(std::string());
    post([code, r](JoinMeetingViewController* p) { p->onError(code, r); });
  }

 private:
  void post(std::function<void(JoinMeetingViewController*)> fn) {
    JoinMeetingViewController* panel = panel_;
    std::shared_ptr<const uint64_t> generation = generation_;
    const uint64_t mine = mine_;
    ShellOnMain(alive_, [panel, generation, mine, fn = std::move(fn)] {
      if (*generation != mine) {
        ShellLog("JoinMeetingViewController: an event of an earlier meeting; ignored");
        return;
      }
      fn(panel);
    });
  }

  JoinMeetingViewController* panel_;
  std::weak_ptr<bool> alive_;
  std::shared_ptr<const uint64_t> generation_;
  uint64_t mine_;
};

// Which meeting the library's events belong to; read on the main queue only.
std::shared_ptr<uint64_t> MeetingGeneration() {
  static auto* g = new std::shared_ptr<uint64_t>(std::make_shared<uint64_t>(0));
  return *g;
}

}  // namespace

std::string FormatMeetingNumber(const std::string& number) {
  std::string s = number;
  for (size_t pos : {size_t{3}, size_t{8}, size_t{13}}) {
    if (s.size() >= pos + 1 && s[pos] != ' ') s.insert(pos, " ");
  }
  return s;
}

JoinMeetingViewController::JoinMeetingViewController() : joinMeetingModel_(std::make_unique<JoinMeetingModel>()) {}

JoinMeetingViewController::~JoinMeetingViewController() = default;

void JoinMeetingViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(400, 600);
  backButton = shellstyle::LinkButton("返回", root);
  backButton->setFrame(Rect{14, 12, 56, 26});
  backButton->setAction([this] { backButtonClicked(); });

  joinMeetingImageView = new uikit::ImageView(root);
  joinMeetingImageView->setFrame(Rect{140, 50, 120, 120});
  auto* title = new uikit::Label("加入会议", root);
  uikit::setFontSize(title, 20, true);
  title->setTextAlignment(uikit::TextAlignment::kCenter);
  title->setTextColor(shellstyle::kText);
  title->setFrame(Rect{40, 184, 320, 30});

  meetingNumberTextField = new NPNSTextField(root);
  meetingNumberTextField->setPlaceholder("请输入会议号码");
  meetingNumberTextField->setTextColor(Color::black());
  meetingNumberTextField->setFrame(Rect{70, 250, 230, 32});
  meetingNumberTextField->setDelegate(this);
  meetingNumberDeleteButton = new uikit::PushButton("×", root);
  meetingNumberDeleteButton->setFrame(Rect{304, 254, 24, 24});
  meetingNumberDeleteButton->setAction([this] { clearMeetingNumberButtonClicked(); });
  meetingNumberLine = new uikit::View(root);
  meetingNumberLine->setFrame(Rect{70, 284, 260, 1});

  meetingErrorAlertImageView = new uikit::View(root);
  meetingErrorAlertImageView->setBackgroundColor(shellstyle::kError);
  meetingErrorAlertImageView->setCornerRadius(7);
  meetingErrorAlertImageView->setFrame(Rect{70, 297, 14, 14});
  meetingErrorAlertLabel = new uikit::Label("", root);
  meetingErrorAlertLabel->setTextColor(shellstyle::kError);
  meetingErrorAlertLabel->setFrame(Rect{90, 292, 240, 24});

  microphoneButton = new uikit::CheckBox("入会时开启麦克风", root);
  microphoneButton->setFrame(Rect{70, 330, 260, 24});
  cameraButton = new uikit::CheckBox("入会时开启摄像头", root);
  cameraButton->setFrame(Rect{70, 360, 260, 24});

  joinMeetingButton = shellstyle::PrimaryButton("加入会议", root);
  joinMeetingButton->setFrame(Rect{70, 410, 260, 44});
  joinMeetingButton->setAction([this] { joinMeetingButtonClicked(); });
  setView(root);
}

void JoinMeetingViewController::viewDidLoad() {
  NimboQenViewController::viewDidLoad();
  microphoneButton->setState(uikit::ControlState::kOn);
  cameraButton->setState(uikit::ControlState::kOn);
  isPasswordInputViewShow_ = false;
  isShowAlertView_ = false;
  setModelCallback();
  view()->setBackgroundColor(Color::white());
  meetingNumberTextField->setBordered(false);
  meetingAlertWindowController = MeetingAlertWindowController::shareInstance();
  meetingAlertViewController = MeetingAlertViewController::shareInstance();
  meetingAlertViewController->delegate = this;
  meetingCalledWindowController = MeetingCalledWindowController::shareInstance();
  hiddenMeetingErrorLabel();
}

void JoinMeetingViewController::viewWillAppear() {
  joinMeetingImageView->setCornerRadius(60);
  joinMeetingImageView->setImageFile(foundation::programDataPath("app/shell/ui/resources/加入会议.gif"));
  std::weak_ptr<bool> alive = aliveToken();
  foundation::Queue::main().after(std::chrono::milliseconds(1600), [this, alive] {
    if (alive.lock()) joinMeetingImageView->setAnimates(false);
  });
}

void JoinMeetingViewController::setModelCallback() {
  NimboQenViewController::setModelCallback();
  // The model calls its blocks on the main queue already.
  std::weak_ptr<bool> alive = aliveToken();
  joinMeetingModel_->joinQenMeetingResultBlock = [this, alive](bool success, uint64_t code,
                                                               std::shared_ptr<const QenJoinMeetingData> data) {
    if (alive.lock()) joinQenMeetingResult(success, code, data);
  };
  joinMeetingModel_->qenMeetingWillEndBlock = [this, alive](uint64_t seconds, bool experience) {
    if (alive.lock()) qenMeetingWillEnd(seconds, experience);
  };
  joinMeetingModel_->qenMeetingInvitedBlock = [this, alive](const std::string& number, const std::string& name) {
    if (alive.lock()) qenMeetingInvited(number, name);
  };
}

void JoinMeetingViewController::initJoinMeetingView() {
  view();
  std::weak_ptr<bool> alive = aliveToken();
  foundation::Queue::main().after(std::chrono::milliseconds(100), [this, alive] {
    if (!alive.lock()) return;
    meetingNumberTextField->becomeFirstResponder();
    meetingNumberLine->setBackgroundColor(kLineBlue);
  });
  resetNumberField();
  isJoiningMeeting_ = false;
  hiddenMeetingErrorLabel();
}

void JoinMeetingViewController::resetNumberField() {
  meetingNumberTextField->setStringValue("");
  meetingNumberString_.clear();
  meetingNumberDeleteButton->hide();
  joinMeetingButton->setEnabled(false);
}

// ---- Number entry -----------------------------------------------------------------------------

bool JoinMeetingViewController::textFieldShouldBeginEditing(uikit::TextField&) {
  meetingNumberDeleteButton->show();
  return true;
}

void JoinMeetingViewController::textFieldDidChange(uikit::TextField&) { controlTextDidChange(); }

void JoinMeetingViewController::controlTextDidChange() {
  hiddenMeetingErrorLabel();
  if (meetingNumberTextField->length() > kMaxNumberCharacters) {
    if (maxMeetingNumberString_.empty()) {
      meetingNumberTextField->truncateToLength(kMaxNumberCharacters);
      maxMeetingNumberString_ = meetingNumberTextField->stringValue();
    }
    meetingNumberTextField->setStringValue(maxMeetingNumberString_);
  } else {
    maxMeetingNumberString_.clear();
  }
  const std::string text = meetingNumberTextField->stringValue();
  if (shellutil::NPVerifyUtil::isMeetingPhoneNumberString(text)) {
    meetingNumberString_ = text;
  } else {
    meetingNumberTextField->setStringValue(meetingNumberString_);
  }
  const bool empty = meetingNumberTextField->length() == 0;
  meetingNumberDeleteButton->setHidden(empty);
  joinMeetingButton->setEnabled(!empty);
  meetingNumberTextField->setStringValue(FormatMeetingNumber(meetingNumberString_));
}

void JoinMeetingViewController::clearMeetingNumberButtonClicked() {
  hiddenMeetingErrorLabel();
  meetingNumberTextField->setStringValue("");
  meetingNumberString_.clear();
  maxMeetingNumberString_.clear();
  meetingNumberDeleteButton->hide();
  joinMeetingButton->setEnabled(false);
}

void JoinMeetingViewController::keyUp(uikit::Key key) {
  if (key == uikit::Key::kReturn || key == uikit::Key::kKeypadEnter) joinMeetingButtonClicked();
}

void JoinMeetingViewController::joinMeetingButtonClicked() {
  if (isJoiningMeeting_) return;
  if (NimboQenModel::getIsInMeeting()) {
    showMeetingErrorLabelWithString("当前正在会议中");
    return;
  }
  std::string number = meetingNumberTextField->stringValue();
  const bool blank = std::all_of(number.begin(), number.end(),
                                 [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
  if (blank) {
    showMeetingErrorLabelWithString("请输入会议号码");
    return;
  }
  number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
  // A request that was not sent (the stack not started) leaves the button
  // usable for the retry.
  if (joinMeetingModel_->joinQenMeeting(number)) isJoiningMeeting_ = true;
}

void JoinMeetingViewController::backButtonClicked() {
  MasterViewController::shareInstance()->settingButton->show();
  view()->removeFromSuperview();
}

void JoinMeetingViewController::showMeetingErrorLabelWithString(const std::string& text) {
  view();
  meetingErrorAlertLabel->setStringValue(text);
  meetingErrorAlertLabel->show();
  meetingErrorAlertImageView->show();
  std::weak_ptr<bool> alive = aliveToken();
  foundation::Queue::main().after(std::chrono::seconds(2), [this, alive] {
    if (alive.lock()) hiddenMeetingErrorLabel();
  });
}

void JoinMeetingViewController::hiddenMeetingErrorLabel() {
  meetingErrorAlertLabel->hide();
  meetingErrorAlertImageView->hide();
  meetingNumberLine->setBackgroundColor(kLineBlue);
  meetingNumberTextField->setTextColor(Color::black());
}

// ---- Results ----------------------------------------------------------------------------------

void JoinMeetingViewController::joinQenMeetingResult(bool success, uint64_t code,
                                                     const std::shared_ptr<const QenJoinMeetingData>& data) {
  view();
  if (success && data) {
    dismissPasswordSheet();
    joinMeeting(*data);
    return;
  }
  // A join that asks for its password, and the answers to the password
  // given, go through the sheet wherever the join started: the join page,
  // the main panel or an invitation.
  if (view()->hasSuperview() || isPasswordInputViewShow_ || code == kNeedPassword) {
    joinMeetingFailed(code);
    isJoiningMeeting_ = false;
    return;
  }
  MasterViewController::shareInstance()->showErrorLabelWithString(MeetingErrorText(code));
}

void JoinMeetingViewController::showJoinError(const std::string& text) {
  if (view()->hasSuperview()) {
    showMeetingErrorLabelWithString(text);
  } else {
    MasterViewController::shareInstance()->showErrorLabelWithString(text);
  }
}

void JoinMeetingViewController::joinMeetingFailed(uint64_t code) {
  switch (code) {
    case kNeedPassword:
      showInputPasswordView();
      return;
    case kWrongPassword:
      if (isPasswordInputViewShow_ && passwordSheet != nullptr) {
        passwordSheet->showErrorAlert();
      } else {
        ShellLog("JoinMeetingViewController: a wrong-password answer with no password sheet up");
      }
      return;
    case kTooManyTries:
      dismissPasswordSheet();
      showJoinError(MeetingErrorText(code));
      return;
    default:
      showJoinError(MeetingErrorText(code));
  }
}

void JoinMeetingViewController::dismissPasswordSheet() {
  if (!isPasswordInputViewShow_) return;
  if (passwordSheet != nullptr) passwordSheet->dismiss();
  isPasswordInputViewShow_ = false;
}

void JoinMeetingViewController::showInputPasswordView() {
  if (isPasswordInputViewShow_) return;
  passwordSheet = InputPasswordViewController::shareInstance();
  passwordSheet->delegate = this;
  // On the join page when it is open, else on the main panel; its window
  // comes to the front, over whatever window the join was answered from.
  uikit::ViewController* presenter = this;
  if (!view()->hasSuperview()) presenter = MasterViewController::shareInstance();
  showMainPanelWindow();
  if (presenter->presentAsSheet(passwordSheet)) isPasswordInputViewShow_ = true;
}

void JoinMeetingViewController::inputPasswordViewController(InputPasswordViewController* controller,
                                                            bool isConfirm, const std::string& meetingPassword) {
  if (!isConfirm) {
    isPasswordInputViewShow_ = false;
    return;
  }
  // Cut to the record's bytes it would be another, wrong password.
  if (meetingPassword.size() > JoinMeetingModel::kPasswordMaxBytes) {
    controller->showErrorAlert(kPasswordTooLong);
    return;
  }
  joinMeetingModel_->joinQenMeeting(joinMeetingModel_->meetingE164(), meetingPassword);
}

void JoinMeetingViewController::qenMeetingWillEnd(uint64_t seconds, bool experience) {
  if (seconds != 0) {
    char text[128];
    std::snprintf(text, sizeof text, kWillEndFormat, static_cast<int>(seconds / 60));
    showAlertWindow(text);
    return;
  }
  ShellLog("isExperience = %d", experience ? 1 : 0);
  if (experience) showAlertWindow(kExperienceText);
}

void JoinMeetingViewController::showAlertWindow(const std::string& text) {
  view();
  if (!isShowAlertView_) {
    uikit::Window* w = meetingAlertWindowController->window();
    w->center();
    keepAlertClearOfInvitation();
    w->makeKeyAndOrderFront();
    isShowAlertView_ = true;
  }
  meetingAlertViewController->showAlertViewWithString(text);
}

// Both windows centre themselves: a shown alert moves under the shown
// invitation, or over it when there is no room below, so neither hides the
// other.
void JoinMeetingViewController::keepAlertClearOfInvitation() {
  if (!meetingAlertWindowController->isWindowLoaded() || !meetingCalledWindowController->isWindowLoaded()) return;
  uikit::Window* alert = meetingAlertWindowController->window();
  uikit::Window* invitation = meetingCalledWindowController->window();
  if (!invitation->isVisible()) return;
  const QRect inv = invitation->frameGeometry();
  const QRect a = alert->frameGeometry();
  if (!a.intersects(inv)) return;
  QScreen* screen = invitation->screen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
  constexpr int kGap = 12;
  const int below = inv.bottom() + 1 + kGap;
  const int above = inv.top() - kGap - a.height();
  int y = a.top();
  if (area.isNull() || below + a.height() <= area.bottom() + 1) {
    y = below;
  } else if (above >= area.top()) {
    y = above;
  }
  alert->move(a.left(), y);
}

void JoinMeetingViewController::hideAlertView() {
  ShellLog("hideAlertView");
  isShowAlertView_ = false;
}

void JoinMeetingViewController::qenMeetingInvited(const std::string& number, const std::string& name) {
  if (NimboQenModel::getIsInMeeting()) {
    ShellLog("JoinMeetingViewController: an invitation during a meeting; ignored");
    return;
  }
  showMeetingCalledViewWithMeetingName(name, number);
}

void JoinMeetingViewController::showMeetingCalledViewWithMeetingName(const std::string& name,
                                                                     const std::string& e164) {
  view();
  uikit::Window* w = meetingCalledWindowController->window();
  w->center();
  w->makeKeyAndOrderFront();
  if (isShowAlertView_) keepAlertClearOfInvitation();
  MeetingCalledViewController* vc = MeetingCalledViewController::shareInstance();
  vc->initMeetingCalledViewWithMeetingName(name, e164);
  vc->delegate = this;
}

void JoinMeetingViewController::meetingCalledViewController(MeetingCalledViewController* controller,
                                                            bool isAccept) {
  if (isAccept) joinMeetingModel_->joinQenMeeting(controller->meetingE164());
}

// ---- The meeting ------------------------------------------------------------------------------

nlohmann::json JoinMeetingViewController::uiConfig(const QenJoinMeetingData& data) const {
  nlohmann::json ui = nlohmann::json::object();
  ui[QMUISDKGuiConfigLogoBanner] = "";
  ui[QMUISDKGuiConfigMeetingTopic] = data.meetingName;
  ui[QMUISDKGuiConfigMeetingCode] = joinMeetingModel_->meetingE164();
  ui[QMUISDKGuiConfigMeetingRateUrl] = "";
  return ui;
}

nlohmann::json JoinMeetingViewController::meetingConfig(const QenJoinMeetingData& data) const {
  nlohmann::json m = nlohmann::json::object();
  m[QMUISDKMeetingConfigClientAppId] = data.clientAppID;
  m[QMUISDKMeetingConfigLgxInfo] = "";
  m[QMUISDKMeetingConfigMeetingUUID] = data.meetingUUID;
  m[QMUISDKMeetingConfigMemberUUID] = data.memberUUID;
  m[QMUISDKMeetingConfigMeetingToken] = data.meetingToken;
  m[QMUISDKMeetingConfigMeetingDomain] = data.meetingDomain;
  m[QMUISDKMeetingConfigUserId] = data.userID;
  m[QMUISDKMeetingConfigMuteAudio] = microphoneButton->state() == uikit::ControlState::kOn ? 0 : 1;
  m[QMUISDKMeetingConfigMuteVideo] = cameraButton->state() == uikit::ControlState::kOn ? 0 : 1;
  // The meeting speaks the program's own language, as its other windows do.
  m[QMUISDKMeetingConfigLanguage] = kInterfaceLanguage;
  return m;
}

void JoinMeetingViewController::joinMeeting(const QenJoinMeetingData& data) {
  view();
  const nlohmann::json ui = uiConfig(data);
  const nlohmann::json meeting = meetingConfig(data);
  ShellLog("QMUISDKGuiConfigMeetingTopic:%s", data.meetingName.c_str());
  ShellLog("QMUISDKGuiConfigMeetingCode:%s", joinMeetingModel_->meetingE164().c_str());
  static const std::pair<const char*, const char*> kLogged[] = {
      {"QMUISDKMeetingConfigClientAppId", QMUISDKMeetingConfigClientAppId},
      {"QMUISDKMeetingConfigLgxInfo", QMUISDKMeetingConfigLgxInfo},
      {"QMUISDKMeetingConfigMeetingUUID", QMUISDKMeetingConfigMeetingUUID},
      {"QMUISDKMeetingConfigMemberUUID", QMUISDKMeetingConfigMemberUUID},
      {"QMUISDKMeetingConfigMeetingDomain", QMUISDKMeetingConfigMeetingDomain},
      {"QMUISDKMeetingConfigUserId", QMUISDKMeetingConfigUserId},
      {"QMUISDKMeetingConfigMuteAudio", QMUISDKMeetingConfigMuteAudio},
      {"QMUISDKMeetingConfigMuteVideo", QMUISDKMeetingConfigMuteVideo},
      {"QMUISDKMeetingConfigLanguage", QMUISDKMeetingConfigLanguage},
  };
  for (const auto& [name, key] : kLogged) {
    const nlohmann::json& v = meeting.at(key);
    ShellLog("%s:%s", name, v.is_string() ? v.get<std::string>().c_str() : v.dump().c_str());
  }
  if (NimboQenModel::getIsInMeeting()) {
    ShellLog("IsInMeeting,joinMeeting return");
    return;
  }
  std::shared_ptr<uint64_t> generation = MeetingGeneration();
  const uint64_t mine = ++*generation;
  meetingJoined_ = false;
  auto events = std::make_shared<JoinMeetingEvents>(this, aliveToken(), generation, mine);
  qenMeetingWindow_ = std::make_shared<QMUISDKMeetingMainWindow>(ui, meeting, events);
  // Out before the join: a refusal of the credentials comes back within it
  // and brings the main panel back.
  if (uikit::Window* w = LoginWindowController::shareInstance()->window()) w->orderOut();
  qenMeetingWindow_->joinMeeting();
}

void JoinMeetingViewController::showMainPanelWindow() {
  if (uikit::Window* w = LoginWindowController::shareInstance()->window()) w->makeKeyAndOrderFront();
}

void JoinMeetingViewController::endMeetingForQuit() {
  if (!qenMeetingWindow_) return;
  uikit::Window* w = qenMeetingWindow_->getMeetingMainWindow();
  if (w != nullptr && w->isVisible()) {
    ShellLog("endMeetingForQuit");
    w->close();
  }
}

void JoinMeetingViewController::onMeetingJoined() {
  ShellLog("onMeetingJoined");
  NimboQenModel::setIsInMeeting(true);
  isJoiningMeeting_ = false;
  meetingJoined_ = true;
  joinMeetingModel_->notifyCsvConfState(1);
  resetNumberField();
}

void JoinMeetingViewController::onMeetingFinish(int64_t code, const std::string& reason) {
  ShellLog("onMeetingFinish");
  NimboQenModel::setIsInMeeting(false);
  ReturnFreedMemoryLater();
  isJoiningMeeting_ = false;
  meetingJoined_ = false;
  joinMeetingModel_->notifyCsvConfState(0);
  hiddenMeetingErrorLabel();
  resetNumberField();
  showMainPanelWindow();
  if (isShowAlertView_) {
    if (uikit::Window* w = meetingAlertWindowController->window()) w->orderOut();
    isShowAlertView_ = false;
  }
}

void JoinMeetingViewController::onError(int64_t code, const std::string& reason) {
  ShellLog("onError");
  // A missing speaker, microphone or camera is a notice: the library keeps
  // the meeting going without it, so the meeting window stays in front and
  // the terminal stays in the meeting.
  if (code == kMeetingGoesOnError) return;
  isJoiningMeeting_ = false;
  NimboQenModel::setIsInMeeting(false);
  ReturnFreedMemoryLater();
  // The signalling service was told the terminal is in; it leaves now.
  if (meetingJoined_) joinMeetingModel_->notifyCsvConfState(0);
  meetingJoined_ = false;
  showMainPanelWindow();
}
