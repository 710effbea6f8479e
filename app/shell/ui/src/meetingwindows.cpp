#include "shellui/meetingwindows.h"

#include <chrono>

#include "foundation/queue.h"
#include "foundation/timer.h"
#include "shellmodel/shelllog.h"
#include "shellui/uistyle.h"

using uikit::Color;
using uikit::Rect;

namespace {

const Color kWindowBlue = Color::rgb255(0, 140, 205);
const Color kWindowGrey = Color::rgb255(204, 204, 204);
const Color kConfirmEnabled = Color::rgb255(89, 181, 235);
const Color kConfirmDisabled = Color::rgb255(190, 227, 247);
const Color kAlertConfirm = Color::rgb255(23, 126, 230);

const char* const kInviteTexts[] = {"邀请入会", "邀请入会.", "邀请入会..", "邀请入会..."};
constexpr char kPasswordErrorText[] = "会议密码错误，请重新输入";

void FilledButton(uikit::PushButton* b, Color background, Color title, double radius, double border = 0,
                  Color borderColor = Color::clear()) {
  uikit::ButtonStyle s;
  s.background = background;
  s.title = title;
  s.cornerRadius = radius;
  s.borderWidth = border;
  s.borderColor = borderColor;
  s.fontSize = 13;
  b->setButtonStyle(s);
}

}  // namespace

// ---- Invitation -------------------------------------------------------------------------------

MeetingCalledViewController::~MeetingCalledViewController() { stopTimer(); }

void MeetingCalledViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(360, 220);
  meetingNameLabe = new uikit::Label("", root);
  uikit::setFontSize(meetingNameLabe, 18, true);
  meetingNameLabe->setTextAlignment(uikit::TextAlignment::kCenter);
  meetingNameLabe->setTextColor(shellstyle::kText);
  meetingNameLabe->setFrame(Rect{20, 40, 320, 30});
  inviteLabel = new uikit::Label(kInviteTexts[0], root);
  inviteLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  inviteLabel->setTextColor(shellstyle::kSubtleText);
  inviteLabel->setFrame(Rect{20, 84, 320, 24});
  rejectButton = new uikit::PushButton("拒绝", root);
  FilledButton(rejectButton, Color::rgb255(230, 70, 60), Color::white(), 4);
  rejectButton->setFrame(Rect{50, 150, 110, 36});
  rejectButton->setAction([this] { rejectButtonClicked(); });
  acceptButton = new uikit::PushButton("接听", root);
  FilledButton(acceptButton, Color::rgb255(40, 180, 90), Color::white(), 4);
  acceptButton->setFrame(Rect{200, 150, 110, 36});
  acceptButton->setAction([this] { acceptButtonClicked(); });
  setView(root);
}

void MeetingCalledViewController::initMeetingCalledViewWithMeetingName(const std::string& name,
                                                                        const std::string& e164) {
  view();
  if (meetingWaitingTimer_) return;
  meetingE164_ = e164;
  meetingNameLabe->setStringValue(name);
  waitingCount_ = 0;
  std::weak_ptr<bool> alive = aliveToken();
  meetingWaitingTimer_ = foundation::Timer::schedule(
      foundation::Queue::main(), std::chrono::seconds(1), true,
      [this, alive](foundation::Timer&) {
        if (alive.lock()) meetingWaiting();
      },
      "meetingWaiting");
}

void MeetingCalledViewController::meetingWaiting() {
  setDynamicLabelString();
  const int64_t before = waitingCount_++;
  if (before >= kLastTick) closeMeetingCalledView();
}

void MeetingCalledViewController::setDynamicLabelString() {
  inviteLabel->setStringValue(kInviteTexts[waitingCount_ % 4]);
}

void MeetingCalledViewController::stopTimer() {
  if (!meetingWaitingTimer_) return;
  meetingWaitingTimer_->invalidate();
  meetingWaitingTimer_.reset();
  waitingCount_ = 0;
}

void MeetingCalledViewController::closeMeetingCalledView() {
  if (uikit::Window* w = window()) w->orderOut();
  stopTimer();
}

// The window goes before the delegate hears: what the answer brings (the
// password sheet of the join) is then alone on the screen.
void MeetingCalledViewController::acceptButtonClicked() {
  ShellLog("接听按钮点击事件");
  closeMeetingCalledView();
  if (delegate != nullptr) delegate->meetingCalledViewController(this, true);
}

void MeetingCalledViewController::rejectButtonClicked() {
  ShellLog("拒绝按钮点击事件");
  closeMeetingCalledView();
  if (delegate != nullptr) delegate->meetingCalledViewController(this, false);
}

// ---- Password sheet ---------------------------------------------------------------------------

void InputPasswordViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(360, 220);
  inputPasswordView = new uikit::View(root);
  inputPasswordView->setFrame(Rect{0, 0, 360, 220});
  auto* title = new uikit::Label("请输入会议密码", inputPasswordView);
  uikit::setFontSize(title, 16, true);
  title->setTextAlignment(uikit::TextAlignment::kCenter);
  title->setTextColor(shellstyle::kText);
  title->setFrame(Rect{20, 24, 320, 26});
  inputPasswordTextField = new NPNSTextField(inputPasswordView);
  inputPasswordTextField->setSecure(true);
  inputPasswordTextField->setBordered(false);
  inputPasswordTextField->setPlaceholder("会议密码");
  inputPasswordTextField->setFrame(Rect{40, 74, 250, 30});
  inputPasswordTextField->setDelegate(this);
  deletePasswordButton = new uikit::PushButton("×", inputPasswordView);
  FilledButton(deletePasswordButton, Color::clear(), shellstyle::kSubtleText, 0);
  deletePasswordButton->setFrame(Rect{296, 76, 24, 24});
  deletePasswordButton->setAction([this] { deletePasswordButtonClicked(); });
  bottomLineLabel = new uikit::View(inputPasswordView);
  bottomLineLabel->setFrame(Rect{40, 106, 280, 1});
  passwordErrorLabel = new uikit::Label(kPasswordErrorText, inputPasswordView);
  passwordErrorLabel->setTextColor(shellstyle::kError);
  passwordErrorLabel->setFrame(Rect{40, 114, 280, 22});
  cancelButton = new uikit::PushButton("取消", inputPasswordView);
  cancelButton->setFrame(Rect{40, 160, 130, 36});
  cancelButton->setAction([this] { cancelButtonClicked(); });
  confirmButton = new uikit::PushButton("确定", inputPasswordView);
  confirmButton->setFrame(Rect{190, 160, 130, 36});
  confirmButton->setAction([this] { confirmButtonClicked(); });
  root->setDefaultButton(confirmButton);
  setView(root);
}

void InputPasswordViewController::viewDidLoad() {
  NimboQenViewController::viewDidLoad();
  inputPasswordView->setBackgroundColor(Color::white());
  FilledButton(cancelButton, Color::white(), shellstyle::kText, 2.0, 1.0, kWindowGrey);
}

void InputPasswordViewController::viewWillAppear() { initInputPassswordView(); }

void InputPasswordViewController::initInputPassswordView() {
  view();
  inputPasswordTextField->setStringValue("");
  passwordErrorLabel->hide();
  deletePasswordButton->hide();
  bottomLineLabel->setBackgroundColor(kWindowGrey);
  setConfirmButtonEnable(false);
}

void InputPasswordViewController::setConfirmButtonEnable(bool enable) {
  confirmButton->setEnabled(enable);
  FilledButton(confirmButton, enable ? kConfirmEnabled : kConfirmDisabled, Color::white(), 2.0);
}

void InputPasswordViewController::textFieldDidChange(uikit::TextField&) { controlTextDidChange(); }

void InputPasswordViewController::controlTextDidChange() {
  if (inputPasswordTextField->length() > 0) {
    if (inputPasswordTextField->length() > kMaxCharacters) inputPasswordTextField->truncateToLength(kMaxCharacters);
    deletePasswordButton->show();
    bottomLineLabel->setBackgroundColor(kWindowBlue);
    setConfirmButtonEnable(true);
  } else {
    deletePasswordButton->hide();
    bottomLineLabel->setBackgroundColor(kWindowGrey);
    setConfirmButtonEnable(false);
  }
}

void InputPasswordViewController::confirmButtonClicked() {
  // Stays up: the join panel dismisses the sheet with the result.
  if (delegate != nullptr) delegate->inputPasswordViewController(this, true, inputPasswordTextField->stringValue());
}

void InputPasswordViewController::cancelButtonClicked() {
  if (delegate != nullptr) delegate->inputPasswordViewController(this, false, std::string());
  dismiss();
}

void InputPasswordViewController::deletePasswordButtonClicked() {
  inputPasswordTextField->setStringValue("");
  deletePasswordButton->hide();
  passwordErrorLabel->hide();
  bottomLineLabel->setBackgroundColor(kWindowGrey);
  setConfirmButtonEnable(false);
}

void InputPasswordViewController::showErrorAlert() { showErrorAlert(kPasswordErrorText); }

void InputPasswordViewController::showErrorAlert(const std::string& text) {
  view();
  passwordErrorLabel->setStringValue(text);
  passwordErrorLabel->show();
  bottomLineLabel->setBackgroundColor(kWindowGrey);
}

// ---- Will-end alert ---------------------------------------------------------------------------

void MeetingAlertViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(360, 160);
  alertLabel = new uikit::Label("", root);
  alertLabel->setWraps(true);
  alertLabel->setTextColor(shellstyle::kText);
  alertLabel->setTextAlignment(uikit::TextAlignment::kCenter);
  alertLabel->setFrame(Rect{24, 24, 312, 70});
  confirmButton = new uikit::PushButton("确定", root);
  confirmButton->setFrame(Rect{120, 108, 120, 30});
  confirmButton->setAction([this] { confirmButtonClicekd(); });
  root->setDefaultButton(confirmButton);
  setView(root);
}

void MeetingAlertViewController::viewDidLoad() {
  NimboQenViewController::viewDidLoad();
  view()->setBackgroundColor(Color::white());
  static_cast<uikit::View*>(view())->setCornerRadius(10.0);
  FilledButton(confirmButton, kAlertConfirm, Color::white(), 15.0);
}

void MeetingAlertViewController::showAlertViewWithString(const std::string& text) {
  view();
  alertLabel->setLineSpacing(kLineSpacing);
  alertLabel->setStringValue(text);
}

void MeetingAlertViewController::confirmButtonClicekd() {
  if (uikit::Window* w = window()) w->orderOut();
  if (delegate != nullptr) delegate->hideAlertView();
}
