/*
 * Runs the popover that acts on one meeting member (pin, hang up, give or take back the host role,
 * three permission check boxes) and a small fixed tip about a host change. The caller hands over
 * the member with setMemberControlView, calls updateSubviewLayout to pick one of seven layouts
 * from the roles, then opens it with showPopoverAt. The button handlers and the layout choice
 * share conferenceManager_ and client_. The controller can be given another member while a server
 * answer is under way, so a permission request keeps the member it was sent for.
 */
#include "qmparticipants/qmmembercontrolviewcontroller.h"

#include <QVariant>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmconferenceservices.h"
#include "qmconference/qmfeedclient.h"
#include "qmparticipants/qmmemberactions.h"
#include "qmparticipants/qmmemberroles.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmview.h"
#include "qmviews/qmviewtexts.h"
#include "uikit/controls.h"
#include "uikit/popover.h"
#include "uikit/view.h"

// The entry at index i holds case i + 1, which the lookups by number - 1 rely on. After number and
// height come the distances of the pin, hang-up, host and permission blocks from the bottom edge,
// with -1 for a hidden block. In case 6, 290 high, the permissions start at 0, hang-up at 140,
// host at 190 and pin at 240, so pin is on top. A null host title goes with a hidden host row.
const QMMemberControlCase kQMMemberControlCases[kQMMemberControlCaseCount] = {
    {1, 100, 50, 0, -1, -1, "MEMBER_CONTROL_HANGUP_SELF", nullptr},
    {2, 150, 100, 50, 0, -1, "MEMBER_CONTROL_HANGUP", "MEMBER_CYCLE_MASTER"},
    {3, 100, 50, 0, -1, -1, "MEMBER_CONTROL_HANGUP", nullptr},
    {4, 50, 0, -1, -1, -1, "MEMBER_CONTROL_HANGUP", nullptr},
    {5, 100, 50, 0, -1, -1, "MEMBER_CONTROL_HANGUP", nullptr},
    {6, 290, 240, 140, 190, 0, "MEMBER_CONTROL_HANGUP", "MEMBER_CONTROL_TRANSFER_TO_HOST"},
    {7, 50, 0, -1, -1, -1, "MEMBER_CONTROL_HANGUP", nullptr},
};

// The row index is shared with flagOf, checkBoxes_ and the switch in permissionPressed, so a
// reordered or added row has to change in those places too.
const QMMemberPermissionRow kQMMemberPermissionRows[kQMMemberPermissionRowCount] = {
    {"unAudioMute", "ALLOW_MEMBER_TO_UNMUTE", "ALLOW_SELF_OPEN_MIC"},
    {"unVideoMute", "ALLOW_MEMBER_TO_OPEN_VIDEO", "ALLOW_OPEN_VIDEO_TIPS"},
    {"share", "ALLOW_MEMBER_TO_SHARE", "ALLOW_SHARE_TIPS"},
};

#include "qmparticipants_internal.h"

namespace {

using qmparticipants::hex;
using qmparticipants::kFont;
using qmparticipants::rgb;
using qmparticipants::styleLabel;

using uikit::Color;
constexpr const char* kMemberControlLog = "QMMeetingMemberControlViewController";
constexpr int kPermissionsHeight = 140;


// Maps a row index to the field it stands for, so one piece of code can read and write the three
// flags. An index of 2 or more gives share; permissionPressed rejects larger ones before it gets
// here.
bool* flagOf(QMSDKMemberPrivilege& record, size_t row) {
  switch (row) {
    case 0:
      return &record.unAudioMute;
    case 1:
      return &record.unVideoMute;
    default:
      return &record.share;
  }
}

// Sets both the image and the normal image to the same picture. The property keeps the picture's
// name, which can be read back from the button.
void setCheckImage(QMImageButton* box, bool on) {
  const char* name = on ? "conf_check_on" : "conf_check_off";
  box->setImage(QMParticipantsImage(name));
  box->setNormalImage(QMParticipantsImage(name));
  box->setProperty("imageName", name);
}

}  // namespace

QMMeetingMemberControlViewController::QMMeetingMemberControlViewController(
    const std::string& nibName, std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle), uikit::PopoverBehavior::kTransient) {
  // The handler is tied to lifetime_ because the popover calls it later, when the controller may
  // be gone.
  currentPopover()->setDidCloseHandler(lifetime_.guard([this] { popoverDidClose(); }));
}

QMMeetingMemberControlViewController::~QMMeetingMemberControlViewController() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

// Takes over the member and both handlers, but picks no layout and opens nothing:
// updateSubviewLayout and showPopoverAt must follow. The same controller can serve one member
// after another, so the role observation is renewed for the manager given here and the check boxes
// are drawn again from the new member's record.
void QMMeetingMemberControlViewController::setMemberControlView(
    std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
    std::shared_ptr<QMFeedClient> client, std::function<void()> leaveHandler,
    std::function<void()> closeHandler) {
  conferenceManager_ = std::move(conferenceManager);
  client_ = std::move(client);
  leaveHandler_ = std::move(leaveHandler);
  closeHandler_ = std::move(closeHandler);
  followRole();
  QMOnMain(lifetime_, [this] { setCheckImages(); });
}

void QMMeetingMemberControlViewController::followRole() {
  // Dropping the old observation first leaves one per controller, however often a member is set.
  // It also ends the observation of a former manager when the new one is null.
  qmnotify::stopObserving<qmnotify::QMConferenceRoleChange>(this);
  const QMConferenceManagerProtocol* service = conferenceManager_.get();
  if (!service) return;
  const QMLifetimeHandle life = lifetime_;
  qmnotify::observe<qmnotify::QMConferenceRoleChange>(
      this, [this, service, life](const qmnotify::ConferenceRolePayload&, const void* from) {
        // The raw pointer is used just to compare the sender, so role changes of another
        // conference are ignored.
        if (from != service) return;
        QMQueueOnMain(life, [this] { updateSubviewLayout(); });
      });
}

// Returns the layout number, 1 to 7, for the current roles. The order of the tests matters: the
// user's own entry wins over the host test, so a user who is host still gets case 1.
int QMMeetingMemberControlViewController::chooseCase() const {
  // Without a member or a manager no role can be told, so the layout with the pin row alone is
  // used.
  if (!client_ || !conferenceManager_) return 7;
  const QMConferenceManagerProtocol& s = *conferenceManager_;
  if (client_->isPublisher) return 1;
  const bool memberIsHost = QMMemberIsMaster(s, client_->uuid);
  const bool localIsHost = s.isMaster();
  if (memberIsHost) {
    const auto self = s.publisher();
    const auto creator = s.meetingCreatorUuid();
    // The meeting's creator may take the role back from a host, whether or not the creator is host
    // too. Another host gets hang-up without the host row (3), and anyone else gets pin alone (4).
    if (self && creator && *creator == self->uuid) return 2;
    return localIsHost ? 3 : 4;
  }
  // From here on the member is no host. A local user who is no host either may just pin; a local
  // host gets hang-up, plus the host row and permissions unless the member came in by cell phone.
  if (!localIsHost) return 7;
  return client_->isCellPhoneEnter ? 5 : 6;
}

void QMMeetingMemberControlViewController::updateSubviewLayout() {
  QMOnMain(lifetime_, [this] {
    int number = chooseCase();
    // No host or permission operation on the HTTP meeting API.
    if (conferenceManager_ && QMUsesHttpMeetingApi(*conferenceManager_)) {
      // Case 3 is case 2 without its host row, and case 5 is case 6 without host row and
      // permissions. Both replacements keep pin and hang-up at a height of 100.
      if (number == 2) number = 3;
      if (number == 6) number = 5;
    }
    applyCase(kQMMemberControlCases[number - 1]);
  });
}

// Gives the bottom distance of a block in the layout now shown, or -1 when the block is hidden.
int QMMeetingMemberControlViewController::itemY(QMMemberControlItem item) const {
  // A shownCase_ of 0 means no layout was applied yet; without this test the lookup would read
  // index -1.
  if (shownCase_ == 0) return -1;
  const QMMemberControlCase& c = kQMMemberControlCases[shownCase_ - 1];
  switch (item) {
    case QMMemberControlItem::kPin:
      return c.pinY;
    case QMMemberControlItem::kHangup:
      return c.hangupY;
    case QMMemberControlItem::kHost:
      return c.hostY;
    case QMMemberControlItem::kPermissions:
      return c.permissionsY;
  }
  return -1;
}

// Puts a block into place or hides it when y is negative. It reads size_, so the size of the
// layout must be set before.
void QMMeetingMemberControlViewController::placeItem(QWidget* item, int y, int height) {
  if (y < 0) {
    item->hide();
    return;
  }
  // The table measures from the bottom while Qt measures from the top. In case 6 the permissions
  // have y 0 and height 140, so their top is 290 - 0 - 140 = 150.
  item->setGeometry(0, size_.height - y - height, kWidth, height);
  item->show();
}

void QMMeetingMemberControlViewController::applyCase(const QMMemberControlCase& c) {
  shownCase_ = c.number;
  size_ = uikit::Size{kWidth, c.height};
  if (!isViewLoaded()) view();
  view()->resize(kWidth, c.height);
  mainView_->setGeometry(0, 0, kWidth, c.height);
  placeItem(pinView_, c.pinY, kRowHeight);
  placeItem(hangupView_, c.hangupY, kRowHeight);
  placeItem(hostView_, c.hostY, kRowHeight);
  placeItem(avControlView_, c.permissionsY, kPermissionsHeight);
  const QFont font = QMFontUtils::fontWithName(kFont, 14);
  hangupButton_->setFancyTitleWithText(QMParticipantsText(c.hangupTitle), hex("#F04631"), font,
                                       uikit::TextAlignment::kLeft);
  // A case without a host title hides the host row, so whatever title the button had before can
  // stay.
  if (c.hostTitle) {
    hostButton_->setFancyTitleWithText(QMParticipantsText(c.hostTitle), hex("#1F3858", 1.0), font,
                                       uikit::TextAlignment::kLeft);
  }
  // An open popover keeps the size it was shown at: shown again at its
  // anchor, it takes the new one.
  if (currentPopover()->isShown() && anchor_) showPopoverAt(anchor_);
}

// Opens the popover at the widget's max-Y edge and remembers the widget, so that applyCase can
// show it again there after a change of size. A null anchor leaves everything as it was.
void QMMeetingMemberControlViewController::showPopoverAt(QWidget* anchor) {
  if (anchor == nullptr) return;
  anchor_ = anchor;
  currentPopover()->showRelativeToRect(uikit::Rect{0, 0, anchor->width(), anchor->height()}, anchor,
                                       uikit::RectEdge::kMaxY);
}

// Draws the three boxes from the member's stored permissions. It loads the view when needed,
// because checkBoxes_ is filled in viewDidLoad.
void QMMeetingMemberControlViewController::setCheckImages() {
  if (!isViewLoaded()) view();
  // A missing member, participant or permission record falls back to a default record, so the
  // boxes do not keep the look of the member shown before.
  const QMSDKMemberPrivilege record =
      client_ && client_->participant && client_->participant->memberPrivilege
          ? *client_->participant->memberPrivilege
          : QMSDKMemberPrivilege();
  // flagOf needs a record it may change, hence a copy of the const one.
  QMSDKMemberPrivilege copy = record;
  for (size_t row = 0; row < 3; ++row) setCheckImage(checkBoxes_[row], *flagOf(copy, row));
}

// Pins the member's feed through the manager. The popover closes even when there was nothing to
// pin.
void QMMeetingMemberControlViewController::pinToBigVideoButtonPressed() {
  if (conferenceManager_ && client_) conferenceManager_->lockClientFeed(client_);
  currentPopover()->close();
}

// Asks for confirmation, then gives the member the host role or takes it back. One button serves
// both ways, and the member's present role decides.
void QMMeetingMemberControlViewController::transferToHostButtonPressed() {
  if (!conferenceManager_ || !client_ || !client_->participant) return;
  if (QMUsesHttpMeetingApi(*conferenceManager_)) {
    QMLogInfo(kMemberControlLog, "no host operation on this meeting API");
    return;
  }
  // Decided at the press and carried into the confirmation, so the request matches the dialog's
  // text even if the role changes while the dialog is open.
  const bool revoke = QMMemberIsMaster(*conferenceManager_, client_->uuid);
  QMDialogTexts texts;
  texts.title = QMFormatWithArgument(
      QMParticipantsText(revoke ? "MEETING_PRIVILEGE_CYCLE_MASTER_TITLE"
                                : "MEETING_PRIVILEGE_TRANSFER_MASTER_TITLE"),
      client_->display());
  texts.descKey = revoke ? "MEETING_PRIVILEGE_CYCLE_MASTER_DESC" : "MEETING_PRIVILEGE_TRANSFER_MASTER_DESC";
  texts.firstKey = "CONFIRM_OK";
  texts.secondKey = "CANCEL";
  // The dialog may outlive the popover and the meeting: the manager is held weakly and checked on
  // confirmation, the member is held strongly, and the controller itself is not used.
  std::weak_ptr<QMConferenceManagerProtocol> manager = conferenceManager_;
  const std::shared_ptr<QMFeedClient> member = client_;
  QMShowDialog(*conferenceManager_, texts, [manager, member, revoke] {
    const auto service = manager.lock();
    const auto api = service ? service->meetingApi() : nullptr;
    // Checked again because time passed since the press: the manager, its API or the participant
    // may be gone by now.
    if (!api || !member->participant) return;
    if (revoke) {
      api->appointmentMasterCycle(
          member->participant.get(),
          [](const std::optional<nlohmann::json>&) { QMLogInfo(kMemberControlLog, "撤销主持人成功"); },
          [](const std::optional<std::string>&, const std::optional<std::string>&) {
            QMLogInfo(kMemberControlLog, "撤销主持人失败");
          });
      return;
    }
    api->appointmentMasterSet(
        member->participant.get(), [](const std::optional<nlohmann::json>&) {},
        [manager](const std::optional<std::string>& code, const std::optional<std::string>&) {
          // Only the host limit has a dialog.
          if (code != std::optional<std::string>("94006")) return;
          // The dialog is user interface and must be opened on the main thread, while the answer
          // may come on another queue. The manager is locked again there for the same reason as
          // before.
          QMPerformBlockOnMainThread([manager] {
            const auto s = manager.lock();
            if (!s) return;
            QMDialogTexts limit;
            limit.title = QMParticipantsText("MEETING_MASTER_REACH_MAX_MEMBER");
            limit.firstKey = "CONFIRM_OK";
            QMShowDialog(*s, limit, {});
          });
        });
  });
}

// Hands over to the shared hang-up routine, with leaveHandler_ for the case where the user leaves.
void QMMeetingMemberControlViewController::hangupMemberInternal(
    const std::shared_ptr<QMFeedClient>& client) {
  QMHangupMember(conferenceManager_, client, leaveHandler_);
}

void QMMeetingMemberControlViewController::hangUpButton() {
  // The member is passed on by reference, so a copy is held for the call in case client_ is
  // replaced meanwhile.
  const auto client = client_;
  hangupMemberInternal(client);
  currentPopover()->close();
}

// Flips one permission on the server. The check box and the stored record change after a success
// answer and not at the press, so a refused request leaves the old look in place.
void QMMeetingMemberControlViewController::permissionPressed(size_t row) {
  if (!conferenceManager_ || !client_ || !client_->participant || row >= 3) return;
  const auto api = conferenceManager_->meetingApi();
  if (!api || QMUsesHttpMeetingApi(*conferenceManager_)) {
    QMLogInfo(kMemberControlLog, "no permission operation on this meeting API");
    return;
  }
  const std::shared_ptr<QMFeedClient> member = client_;
  QMSDKMemberPrivilege record = member->participant->memberPrivilege.value_or(QMSDKMemberPrivilege());
  // The opposite of the stored flag, where a missing record counts as a default one. With false
  // stored, a press sends true; a second press before the answer still finds false and sends true
  // again.
  const bool sent = !*flagOf(record, row);
  const QMLifetimeHandle life = lifetime_;
  std::weak_ptr<QMConferenceManagerProtocol> manager = conferenceManager_;
  const auto success = [this, life, manager, member, row,
                        sent](const std::optional<nlohmann::json>&) {
    // Answers come on the channel's queue: the record and the look change
    // on the main queue, with the value that was sent.
    QMPerformBlockOnMainThread([this, life, manager, member, row, sent] {
      // The participant can be gone by the time the answer arrives, and then there is no record to
      // change.
      if (!member->participant) return;
      auto& privilege = member->participant->memberPrivilege;
      if (!privilege) privilege = QMSDKMemberPrivilege();
      *flagOf(*privilege, row) = sent;
      // The member's record was updated above even if the controller is gone, because it belongs
      // to the member. What follows touches the controller and its widgets, so it needs the
      // controller alive.
      if (!life.alive()) return;
      // The controller may show another member by now, and the answer must not tick that member's
      // box.
      if (client_ != member || !currentPopover()->isShown()) {
        QMLogInfo(kMemberControlLog, "permission answer for %s after its popover closed", member->uuid.c_str());
        return;
      }
      setCheckImage(checkBoxes_[row], sent);
      if (const auto s = manager.lock()) {
        s->services().generateCustomMessage(
            QMParticipantsText(sent ? "ALREADY_ALLOW_TIPS" : "ALREADY_NOT_ALLOW_TIPS") +
            member->display() + QMParticipantsText(kQMMemberPermissionRows[row].toastKey));
      }
    });
  };
  // Nothing was changed ahead of the answer, so a failure has nothing to undo.
  const QMSDKApiFailureBlock failure = [](const std::optional<std::string>&,
                                          const std::optional<std::string>&) {};
  // The API has one call per permission. The rows must match flagOf, or the server would change
  // one flag and the record another.
  switch (row) {
    case 0:
      api->changeMeetingMemberPrivilegeUnAudioMute(sent, member->participant.get(), success, failure);
      break;
    case 1:
      api->changeMeetingMemberPrivilegeUnVideoMute(sent, member->participant.get(), success, failure);
      break;
    default:
      api->changeMeetingMemberPrivilegeShare(sent, member->participant.get(), success, failure);
      break;
  }
}

void QMMeetingMemberControlViewController::popoverDidClose() {
  // The member list uses this to learn that the row it anchored the popover to may be updated
  // again.
  if (closeHandler_) closeHandler_();
}

void QMMeetingMemberControlViewController::loadView() { setView(new uikit::View); }

void QMMeetingMemberControlViewController::viewDidLoad() {
  uikit::View* root = view();
  // 290 is the height of case 6, the tallest layout; applyCase below shrinks the view.
  root->resize(kWidth, 290);
  mainView_ = new uikit::View(root);
  // Builds one bordered row with a button in it and stores both through the references, so the
  // member pointers are set before any layout runs. The positions come later from placeItem.
  const auto row = [this](QMRoundView*& back, NXFancyButton*& button, void (QMMeetingMemberControlViewController::*action)()) {
    back = new QMRoundView(mainView_);
    back->setBackgroundColor(Color::white(), hex("#1F3858", 0.06), 0);
    back->setBorder(0.5, hex("#D8D8D8"));
    button = new NXFancyButton(back);
    button->setGeometry(16, 0, kWidth - 32, kRowHeight);
    // The button is also the connection's context, so the connection ends with the button.
    QObject::connect(button, &QAbstractButton::clicked, button, [this, action] { (this->*action)(); });
  };
  row(pinView_, pinButton_, &QMMeetingMemberControlViewController::pinToBigVideoButtonPressed);
  row(hostView_, hostButton_, &QMMeetingMemberControlViewController::transferToHostButtonPressed);
  row(hangupView_, hangupButton_, &QMMeetingMemberControlViewController::hangUpButton);
  pinButton_->setFancyTitleWithText(QMParticipantsText("MEMBER_CONTROL_PIN"), hex("#1F3858", 1.0),
                                    QMFontUtils::fontWithName(kFont, 14), uikit::TextAlignment::kLeft);
  avControlView_ = new uikit::View(mainView_);
  avControlView_->setBorder(0.5, hex("#D8D8D8"));
  for (size_t i = 0; i < 3; ++i) {
    auto* box = new QMImageButton(avControlView_);
    // Boxes start at 16, 56 and 96, and labels two points higher. A box of 20 and a label of 24
    // thus share a centre, 26 in the first row.
    box->setGeometry(16, 16 + static_cast<int>(i) * 40, 20, 20);
    auto* label = new uikit::Label(QMParticipantsText(kQMMemberPermissionRows[i].labelKey), avControlView_);
    label->setGeometry(44, 14 + static_cast<int>(i) * 40, kWidth - 60, 24);
    label->setTextColor(hex("#1F3858"));
    label->setFont(QMFontUtils::fontWithName(kFont, 14));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QObject::connect(box, &QAbstractButton::clicked, box, [this, i] { permissionPressed(i); });
    checkBoxes_[i] = box;
    checkLabels_[i] = label;
  }
  // Until the member is known.
  setCheckImage(checkBoxes_[0], false);
  setCheckImage(checkBoxes_[1], false);
  setCheckImage(checkBoxes_[2], true);
  // Index 6 is case 7, the pin row alone, which needs no role of the member.
  applyCase(kQMMemberControlCases[6]);
}

QMMeetingHostChangeTipsViewController::QMMeetingHostChangeTipsViewController(
    const std::string& nibName, std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle), uikit::PopoverBehavior::kTransient) {}

void QMMeetingHostChangeTipsViewController::loadView() { setView(new uikit::View); }

// Lays out a fixed panel of 260 by 96. The title ends at 216, which leaves room for the close
// button at 228.
void QMMeetingHostChangeTipsViewController::viewDidLoad() {
  uikit::View* root = view();
  root->resize(260, 96);
  auto* back = new QMView(root);
  back->setGeometry(0, 0, 260, 96);
  back->setBackgroundColor(hex("#0179F2"));
  titleLabel_ = new uikit::Label(QMParticipantsText("MEMBER_CHANGE_TO_HOST_LABEL"), back);
  titleLabel_->setGeometry(16, 12, 200, 22);
  titleLabel_->setTextColor(Color::white());
  titleLabel_->setFont(QMFontUtils::fontWithName("PingFangSC-Medium", 14));
  descLabel_ = new uikit::Label(QMParticipantsText("MEMBER_CHANGE_TO_HOST_LABEL_DESC"), back);
  descLabel_->setGeometry(16, 38, 228, 48);
  descLabel_->setTextColor(Color::white());
  descLabel_->setFont(QMFontUtils::fontWithName(kFont, 12));
  // The text wraps within its 228 by 48 area, which keeps a margin of 16 on both sides.
  descLabel_->setWraps(true);
  descLabel_->setLineSpacing(0.5);
  closeButton_ = new NXFancyButton(back);
  closeButton_->setGeometry(228, 10, 20, 20);
  closeButton_->setFancyTitleWithText("×", Color::white(), QMFontUtils::fontWithName(kFont, 14),
                                      uikit::TextAlignment::kLeft);
  QObject::connect(closeButton_, &QAbstractButton::clicked, closeButton_, [this] { closeButtonPressed(); });
}

void QMMeetingHostChangeTipsViewController::closeButtonPressed() { currentPopover()->close(); }
