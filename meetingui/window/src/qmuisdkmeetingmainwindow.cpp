#include "QenMeetingUISDK/QenMeetingUISDK.h"
#include "qmsdk/qmbundlebridge.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmwindow/qmuisdkguiconfiginternal.h"
#include "qmwindow/qmuisdkmeetingwindow.h"
#include "rtcbackends/backend_choice.h"

const double QenMeetingUISDKVersionNumber = 1.0;
const unsigned char QenMeetingUISDKVersionString[] =
    "@(#)PROGRAM:QenMeetingUISDK  PROJECT:QenMeetingUISDK-1\n";

namespace {

constexpr const char* kEntryTag = "QMUISDK";

}  // namespace

QMUISDKMeetingEventDelegate::~QMUISDKMeetingEventDelegate() = default;

bool QMUISDKMeetingEventDelegate::respondsToSelector(QMUISDKMeetingEventSelector) const {
  return false;
}

QMUISDKMeetingMainWindow::QMUISDKMeetingMainWindow(
    const nlohmann::json& uiConfig, const nlohmann::json& meetingConfig,
    std::shared_ptr<QMUISDKMeetingEventDelegate> delegate)
    : meetingConfig_(std::make_shared<QMSDKMeetingConfigInternal>(meetingConfig)),
      guiConfig_(std::make_shared<QMUISDKGuiConfigInternal>(uiConfig)),
      delegate_(std::move(delegate)) {
  // A host's meeting has real media unless the process chose a backend.
  corvid::ChooseBackend(corvid::kRealMediaBackendName);
  meetingConfig_->setMeetingCode(guiConfig_->meetingCode());
  // The host's language: its windows and the meeting's speak one.
  if (const std::optional<std::string> language = meetingConfig_->language()) {
    if (!QMBundleBridge::setHostLanguage(*language))
      QMLogWarn(kEntryTag, "language %s has no texts; the system's is used", language->c_str());
  }
}

QMUISDKMeetingMainWindow::~QMUISDKMeetingMainWindow() {
  // The window controller reports to the delegate and reads the configurations:
  // it goes before them.
  meetingWindow_.reset();
}

void QMUISDKMeetingMainWindow::joinMeeting() {
  const char* invalid = nullptr;
  if (StringUtils::isEmpty(meetingConfig_->meetingUUID()))
    invalid = "非法参数: 会议ID为空";
  else if (StringUtils::isEmpty(meetingConfig_->userId()) &&
           StringUtils::isEmpty(meetingConfig_->memberUUID()))
    invalid = "非法参数：用户ID为空";
  else if (StringUtils::isEmpty(meetingConfig_->meetingToken()))
    invalid = "非法参数：会议Token为空";
  if (invalid != nullptr) {
    QMLogError(kEntryTag, "joinMeeting refused: %s", invalid);
    if (delegate_ != nullptr) delegate_->onError(0, std::string(invalid));
    return;
  }
  QMLogInfo(kEntryTag, "joinMeeting: %s", meetingConfig_->description().c_str());
  meetingWindow_ = QMUISDKMeetingWindow::create(guiConfig_, meetingConfig_, delegate_);
  meetingWindow_->joinMeeting();
}

uikit::Window* QMUISDKMeetingMainWindow::getMeetingMainWindow() const {
  return meetingWindow_ ? meetingWindow_->window() : nullptr;
}

std::shared_ptr<QMUISDKMeetingWindow> QMUISDKMeetingMainWindow::meetingWindow() const {
  return meetingWindow_;
}

void QMUISDKMeetingMainWindow::setMeetingWindow(
    std::shared_ptr<QMUISDKMeetingWindow> meetingWindow) {
  meetingWindow_ = std::move(meetingWindow);
}

std::shared_ptr<QMUISDKPreMeetingWindow> QMUISDKMeetingMainWindow::preMeetingWindow() const {
  return preMeetingWindow_;
}

void QMUISDKMeetingMainWindow::setPreMeetingWindow(
    std::shared_ptr<QMUISDKPreMeetingWindow> preMeetingWindow) {
  preMeetingWindow_ = std::move(preMeetingWindow);
}

std::shared_ptr<QMUISDKMeetingEventDelegate> QMUISDKMeetingMainWindow::delegate() const {
  return delegate_;
}

void QMUISDKMeetingMainWindow::setDelegate(std::shared_ptr<QMUISDKMeetingEventDelegate> delegate) {
  delegate_ = std::move(delegate);
}
