#include "qmparticipants/qmhostcontrolviewcontroller.h"

#include <QVariant>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmconferenceservices.h"
#include "qmparticipants/qmmemberroles.h"
#include "qmparticipants/qmnamedimageview.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/popover.h"
#include "uikit/view.h"

const QMHostPermissionRow kQMHostPermissionRows[kQMHostPermissionRowCount] = {
    {"unAudioMute", &QMSDKMeetingPrivilege::unAudioMute, "ALLOW_MEMBER_MUTE_LABEL",
     "MEETING_PRIVILEGE_ALLOW_MEMBER_MUTE", "MEETING_PRIVILEGE_NOT_ALLOW_MEMBER_MUTE", true},
    {"unVideoMute", &QMSDKMeetingPrivilege::unVideoMute, "ALLOW_MEMBER_OPEN_VIDEO_LABEL",
     "MEETING_PRIVILEGE_ALLOW_MEMBER_OPEN_CAMERA", "MEETING_PRIVILEGE_NOT_ALLOW_MEMBER_OPEN_CAMERA",
     true},
    {"share", &QMSDKMeetingPrivilege::share, "ALLOW_MEMBER_SHARE_LABEL",
     "MEETING_PRIVILEGE_ALLOW_MEMBER_SHARE", "MEETING_PRIVILEGE_NOT_ALLOW_MEMBER_SHARE", true},
    {"chat", &QMSDKMeetingPrivilege::chat, "ALLOW_MEMBER_SEND_CHAT",
     "MEETING_PRIVILEGE_ALLOW_MEMBER_CHAT", "MEETING_PRIVILEGE_NOT_ALLOW_MEMBER_CHAT", false},
};

#include "qmparticipants_internal.h"

namespace {

using qmparticipants::hex;
using qmparticipants::kFont;
using qmparticipants::rgb;
using qmparticipants::styleLabel;

using uikit::Color;
constexpr const char* kHostControlLog = "QMMeetingHostControlViewController";
constexpr int kWidth = 295;


void setCheck(NXFancyButton* button, bool on) {
  const char* name = on ? "conf_check_on" : "conf_check_off";
  button->setImage(QMParticipantsImage(name));
  button->setProperty("imageName", name);
}

// A frame given from the bottom of the parent.
void placeFromBottom(QWidget* child, int y, int height) {
  const int parentHeight = child->parentWidget() ? child->parentWidget()->height() : 0;
  child->setGeometry(0, parentHeight - y - height, child->parentWidget() ? child->parentWidget()->width() : kWidth,
                     height);
}

}  // namespace

QMMeetingHostControlViewController::QMMeetingHostControlViewController(
    const std::string& nibName, std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle), uikit::PopoverBehavior::kTransient) {}

QMMeetingHostControlViewController::~QMMeetingHostControlViewController() = default;

uikit::Size QMMeetingHostControlViewController::preferredContentSize() const { return size_; }

void QMMeetingHostControlViewController::setConferenceManager(
    std::shared_ptr<QMConferenceManagerProtocol> conferenceManager) {
  conferenceManager_ = std::move(conferenceManager);
  if (!isViewLoaded()) view();
  changeView();
  updateSubviewLayout();
}

void QMMeetingHostControlViewController::showLock(bool locked) {
  lockImageView_->setImageNamed(locked ? "conf_tool_meeting_control_lock"
                                       : "conf_tool_meeting_control_unlock");
  // The label names what a press will do.
  lockLabel_->setStringValue(QMParticipantsText(locked ? "UN_LOCK_MEETING_LABEL" : "LOCK_MEETING_LABEL"));
}

void QMMeetingHostControlViewController::changeView() {
  if (!isViewLoaded()) return;
  const auto record = conferenceManager_ ? conferenceManager_->meetingPrivilege() : nullptr;
  const QMSDKMeetingPrivilege shown = record ? *record : QMSDKMeetingPrivilege();
  showLock(shown.isLocked);
  for (size_t row = 0; row < kQMHostPermissionRowCount; ++row) {
    setCheck(checkButtons_[row], shown.*(kQMHostPermissionRows[row].flag));
  }
}

void QMMeetingHostControlViewController::updateSubviewLayout() {
  if (!isViewLoaded()) return;
  const auto config = conferenceManager_ ? conferenceManager_->meetingConfig() : nullptr;
  const bool http = conferenceManager_ && QMUsesHttpMeetingApi(*conferenceManager_);
  const bool chat = config && config->usingSDKChatModule();
  uikit::View* root = view();
  if (chat) {
    // The four rows and the heading over them fit the top part whole.
    size_ = uikit::Size{kWidth, 390};
    root->resize(kWidth, 390);
    mainView_->setGeometry(0, 0, kWidth, 390);
    placeFromBottom(bottemView_, 0, 175);
    placeFromBottom(topView_, 175, 215);
    placeFromBottom(rowViews_[kChat], 10, 40);
    placeFromBottom(rowViews_[kShare], 50, 40);
    placeFromBottom(rowViews_[kCamera], 90, 40);
    placeFromBottom(rowViews_[kUnmute], 130, 40);
    placeFromBottom(memberAuthLabelView_, 170, 45);
    rowViews_[kChat]->show();
  } else {
    size_ = uikit::Size{kWidth, 282};
    root->resize(kWidth, 282);
    mainView_->setGeometry(0, 0, kWidth, 282);
    placeFromBottom(bottemView_, 0, 175);
    placeFromBottom(topView_, 175, 107);
    placeFromBottom(rowViews_[kShare], 10, 40);
    placeFromBottom(rowViews_[kCamera], 50, 40);
    placeFromBottom(rowViews_[kUnmute], 90, 40);
    placeFromBottom(memberAuthLabelView_, 130, 45);
    rowViews_[kChat]->hide();
  }
  // The HTTP meeting API has no privilege or lock operation.
  topView_->setHidden(http);
  lockBackView_->setHidden(http);
}

void QMMeetingHostControlViewController::togglePermission(size_t row) {
  if (!conferenceManager_ || row >= kQMHostPermissionRowCount) return;
  const QMHostPermissionRow& r = kQMHostPermissionRows[row];
  const auto api = conferenceManager_->meetingApi();
  if (!api || QMUsesHttpMeetingApi(*conferenceManager_)) {
    QMLogInfo(kHostControlLog, "no privilege operation on this meeting API");
    return;
  }
  const auto record = conferenceManager_->meetingPrivilege();
  const bool v = record && (*record).*(r.flag);
  const bool sent = !v;
  setCheck(checkButtons_[row], sent);
  conferenceManager_->services().generateCustomMessage(
      QMParticipantsText(v ? r.withdrawnToastKey : r.grantedToastKey));
  std::weak_ptr<QMConferenceManagerProtocol> manager = conferenceManager_;
  api->appointmentPrivilegeUpdate(
      nlohmann::json{{r.key, sent ? 1 : 0}},
      [manager, row, sent](const std::optional<nlohmann::json>&) {
        // The answer comes on the channel's queue; the record is the main
        // queue's, and it takes the value that was sent.
        QMPerformBlockOnMainThread([manager, row, sent] {
          const auto service = manager.lock();
          if (!service) return;
          service->changeMeetingPrivilege(kQMHostPermissionRows[row].flag, sent);
          if (kQMHostPermissionRows[row].refreshesMembers) service->updateMeetingMemberPrivilege();
        });
      },
      [](const std::optional<std::string>&, const std::optional<std::string>&) {});
}

void QMMeetingHostControlViewController::lockMeetingButtonPressed() {
  if (!conferenceManager_) return;
  const auto api = conferenceManager_->meetingApi();
  if (!api || QMUsesHttpMeetingApi(*conferenceManager_)) {
    QMLogInfo(kHostControlLog, "no lock operation on this meeting API");
    return;
  }
  const auto record = conferenceManager_->meetingPrivilege();
  const bool v = record && record->isLocked;
  showLock(!v);
  std::weak_ptr<QMConferenceManagerProtocol> manager = conferenceManager_;
  const bool sent = !v;
  api->appointmentLockUpdate(
      sent,
      [manager, sent](const std::optional<nlohmann::json>&) {
        QMPerformBlockOnMainThread([manager, sent] {
          const auto service = manager.lock();
          if (!service) return;
          service->changeMeetingPrivilege(&QMSDKMeetingPrivilege::isLocked, sent);
        });
      },
      [](const std::optional<std::string>&, const std::optional<std::string>&) {});
  // Closed at once, without waiting for the answer.
  currentPopover()->close();
}

void QMMeetingHostControlViewController::muteAllButtonPressed() {
  qmnotify::post<qmnotify::MuteAllByMeetingPrivilegePanel>();
  currentPopover()->close();
}

void QMMeetingHostControlViewController::loadView() { setView(new uikit::View); }

void QMMeetingHostControlViewController::viewDidLoad() {
  uikit::View* root = view();
  root->resize(kWidth, 282);
  mainView_ = new uikit::View(root);
  mainView_->setGeometry(0, 0, kWidth, 282);
  bottemView_ = new uikit::View(mainView_);
  topView_ = new uikit::View(mainView_);
  memberAuthLabelView_ = new uikit::View(topView_);
  memberAuthLabel_ = new uikit::Label(std::string(), memberAuthLabelView_);
  memberAuthLabel_->setGeometry(16, 16, kWidth - 32, 20);
  for (size_t row = 0; row < kQMHostPermissionRowCount; ++row) {
    auto* container = new uikit::View(topView_);
    auto* label = new uikit::Label(std::string(), container);
    label->setGeometry(16, 8, kWidth - 80, 24);
    auto* button = new NXFancyButton(container);
    button->setGeometry(kWidth - 40, 10, 20, 20);
    QObject::connect(button, &QAbstractButton::clicked, button, [this, row] { togglePermission(row); });
    rowViews_[row] = container;
    rowLabels_[row] = label;
    checkButtons_[row] = button;
  }
  muteAllBackView_ = new QMRoundView(bottemView_);
  muteAllBackView_->setGeometry(16, 16, kWidth - 32, 64);
  muteAllImageView_ = new QMNamedImageView(muteAllBackView_);
  muteAllImageView_->setGeometry(16, 20, 24, 24);
  muteAllImageView_->setImageNamed("conf_tool_meeting_control_mute_all");
  muteAllLabel_ = new uikit::Label(std::string(), muteAllBackView_);
  muteAllLabel_->setGeometry(48, 20, 180, 24);
  auto* muteAllButton = new NXFancyButton(muteAllBackView_);
  muteAllButton->setGeometry(0, 0, kWidth - 32, 64);
  QObject::connect(muteAllButton, &QAbstractButton::clicked, muteAllButton, [this] { muteAllButtonPressed(); });
  lockBackView_ = new QMRoundView(bottemView_);
  lockBackView_->setGeometry(16, 92, kWidth - 32, 64);
  lockImageView_ = new QMNamedImageView(lockBackView_);
  lockImageView_->setGeometry(16, 20, 24, 24);
  lockLabel_ = new uikit::Label(std::string(), lockBackView_);
  lockLabel_->setGeometry(48, 20, 180, 24);
  auto* lockButton = new NXFancyButton(lockBackView_);
  lockButton->setGeometry(0, 0, kWidth - 32, 64);
  QObject::connect(lockButton, &QAbstractButton::clicked, lockButton, [this] { lockMeetingButtonPressed(); });
  line_ = new QMRoundBox(mainView_);
  line_->setLineColor(hex("#1F3858", 0.1), 1, std::nullopt, 0);
  setupView();
}

void QMMeetingHostControlViewController::setupView() {
  for (size_t row = 0; row < kQMHostPermissionRowCount; ++row) {
    rowLabels_[row]->setStringValue(QMParticipantsText(kQMHostPermissionRows[row].labelKey));
    rowLabels_[row]->setFont(QMFontUtils::fontWithName(kFont, 14));
    rowLabels_[row]->setTextColor(hex("#1F3858", 0.8));
  }
  memberAuthLabel_->setStringValue(QMParticipantsText("MEMBET_AUTH_LABEL"));
  memberAuthLabel_->setFont(QMFontUtils::fontWithName(kFont, 12));
  memberAuthLabel_->setTextColor(hex("#1F3858", 0.4));
  for (QMRoundView* back : {muteAllBackView_, lockBackView_}) {
    back->setBackgroundColor(Color::white(), hex("#000000", 0.1), 6);
  }
  muteAllLabel_->setStringValue(QMParticipantsText("MUTE_ALL_PERSON_TIPS"));
  lockLabel_->setStringValue(QMParticipantsText("LOCK_MEETING_LABEL"));
  for (uikit::Label* label : {muteAllLabel_, lockLabel_}) {
    label->setFont(QMFontUtils::fontWithName(kFont, 14));
    label->setTextColor(hex("#000000", 0.8));
  }
  line_->setGeometry(0, 174, kWidth, 1);
  changeView();
}
