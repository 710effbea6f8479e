#include "qmparticipants/qmmembercellview.h"

#include <QMouseEvent>
#include <QVariant>
#include <algorithm>
#include <initializer_list>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmparticipants/qmmembernames.h"
#include "qmparticipants/qmmemberroles.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmsdk/qmavatorimageutils.h"
#include "qmsdk/qmdateutils.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmstringutils.h"
#include "qmsdk/qmviewutils.h"

#include "qmparticipants_internal.h"

namespace {

using qmparticipants::hex;
using qmparticipants::kFont;
using qmparticipants::rgb;
using qmparticipants::setGeometryIfNew;
using qmparticipants::styleLabel;

using uikit::Color;
constexpr const char* kImageNameProperty = "imageName";



int64_t memberTypeOf(const QMFeedClient& client) {
  return client.participant ? client.participant->memberType.value_or(0) : 0;
}

}  // namespace

void QMSetButtonImageNamed(QMTitledButton* button, const std::string& name) {
  if (button == nullptr) return;
  const QImage image = QMParticipantsImage(name);
  // A row filled anew with each of its member's events sets the same
  // pictures again: neither the name nor a repaint changes then.
  if (!image.isNull() && button->image().cacheKey() == image.cacheKey() &&
      QMButtonImageName(button) == name)
    return;
  button->setProperty(kImageNameProperty, QString::fromStdString(name));
  button->setImage(image);
}

std::string QMButtonImageName(const QWidget* button) {
  return button ? button->property(kImageNameProperty).toString().toStdString() : std::string();
}

QMMemberCellView::QMMemberCellView(QWidget* parent)
    : QMAVRowView(parent),
      avator_(new uikit::ImageView(this)),
      avatorView_(new QMRoomBackView(this)),
      roomImageView_(new uikit::ImageView(avatorView_)),
      roomRoundView_(new QMRoundView(avatorView_)),
      roomTips_(new uikit::Label(std::string(), avatorView_)),
      ownRoundView_(new QMRoundView(this)),
      ownTips_(new uikit::Label(std::string(), ownRoundView_)),
      textColumn_(new uikit::View(this)),
      name_(new uikit::Label(std::string(), textColumn_)),
      desc_(new uikit::Label(std::string(), textColumn_)),
      hoverLine_(new QMRoundBox(this)),
      shareIconImage_(new uikit::ImageView(this)),
      microphoneView_(new QMRoundView(this)),
      microphoneButton_(new NXFancyButton(microphoneView_)),
      microphoneImageView_(new QMNamedImageView(microphoneView_)),
      hangupBackView_(new QMRoundView(this)),
      hangupButton_(new NXFancyButton(hangupBackView_)),
      hangupTransprantButton_(new NXFancyButton(hangupBackView_)),
      itemMoreView_(new QMRoundView(this)),
      itemMoreButton_(new NXFancyButton(itemMoreView_)),
      itemMoreImageView_(new QMNamedImageView(itemMoreView_)),
      lockButton_(new NXFancyButton(this)),
      callBackView_(new QMRoundView(this)),
      callExtPhoneButton_(new NXFancyButton(callBackView_)),
      callCellPhoneButton_(new NXFancyButton(this)),
      callStatus_(new uikit::Label(std::string(), this)),
      callStaffBackView_(new QMRoundView(this)),
      callStaffExtPhoneButton_(new NXFancyButton(callStaffBackView_)),
      callStaffLine_(new QMRoundBox(callStaffBackView_)),
      callDetailButton_(new QMImageButton(callStaffBackView_)) {
  resize(kRowWidth, kRowHeight);
  // The more picture lies under its transparent button, which takes the
  // clicks; the microphone's lies over its button and lets the pointer
  // through to it, so that nothing covers the picture (see
  // setRowBackground).
  itemMoreImageView_->lower();
  microphoneImageView_->raise();
  microphoneImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The microphone changes with the member's every mute: beside the
  // meeting's video it repaints in the pass of the video's next frame.
  microphoneImageView_->setRepaintsWithWindow(true);
  // Nothing here is a pressable place of its own but the buttons.
  hangupTransprantButton_->lower();
  callCellPhoneButton_->hide();
  shareIconImage_->hide();
  awakeFromNib();
  layoutOutlets();
}

QMMemberCellView::~QMMemberCellView() = default;

void QMMemberCellView::awakeFromNib() {
  setRowBackground(hex("#292929"));
  avatorView_->setBackgroundColor(rgb(69, 152, 234), 90);
  styleLabel(roomTips_, Color::gray(1, 0.8), 9);
  roomTips_->setStringValue(QMParticipantsText("ROOM_COUNT_TIPS"));
  ownRoundView_->setBackgroundColor(rgb(255, 140, 51), rgb(255, 140, 51), 6);
  styleLabel(ownTips_, Color::gray(1, 0.8), 8);
  ownTips_->setStringValue(QMParticipantsText("MEETING_PRIVILEGE_HOST"));
  styleLabel(name_, Color::gray(1, 0.8), 14);
  styleLabel(desc_, Color::gray(1, 0.6), 12);
  styleLabel(callStatus_, rgb(23, 126, 230), 12);
  hangupBackView_->setBackgroundColor(rgb(240, 70, 49), rgb(241, 88, 69), 90);
  callStaffBackView_->setBackgroundColor(hex("#0079F2"), hex("#1A86F3"), 11);
  hoverLine_->setLineColor(hex("#177EE6"), 1.5, std::nullopt, 0);
  callStaffLine_->setLineColor(hex("#FFFFFF", 0.2), 0.5, std::nullopt, 0);
  callDetailButton_->setNormalImage(QMParticipantsImage("conf_list_menu_normal"));
  callDetailButton_->setHoverImage(QMParticipantsImage("conf_list_menu_hover"));
  callDetailButton_->setProperty(kImageNameProperty, "conf_list_menu_normal");
  itemMoreView_->setBackgroundColor(hex("#1A86F3", 0), hex("#1A86F3", 0), 90);
  itemMoreImageView_->setImageNamed("person_item_more");
  callStaffExtPhoneButton_->setToolTip(QString::fromStdString(QMParticipantsText("CALL_VORNIK_TIPS")));
  microphoneView_->setBackgroundColor(rgb(23, 126, 230, 0), rgb(46, 139, 232, 0), 90);
  // The member rows run the calling animation on neither picture.
  callingProgress()->hide();
  callingMobileProgress()->hide();
}

void QMMemberCellView::layoutOutlets() {
  const int h = height();
  const int w = width();
  avator_->setGeometry(16, (h - 32) / 2, 32, 32);
  avatorView_->setGeometry(16, (h - 32) / 2, 32, 32);
  roomImageView_->setGeometry(8, 8, 16, 16);
  roomRoundView_->setGeometry(0, 0, 32, 32);
  roomRoundView_->lower();
  roomTips_->setGeometry(0, 20, 32, 12);
  ownRoundView_->setGeometry(36, h - 18, 24, 12);
  ownTips_->setGeometry(0, 0, 24, 12);
  hoverLine_->setGeometry(0, 0, 2, h);
  shareIconImage_->setGeometry(w - 128, (h - 16) / 2, 16, 16);
  const int button = 24;
  const int y = (h - button) / 2;
  // The microphone keeps its place beside the more button, and the hang-up
  // button comes to their left under the pointer: no control moves under
  // the pointer, and the resting row leaves the name the room of both.
  microphoneView_->setGeometry(w - 76, y, button, button);
  microphoneButton_->setGeometry(0, 0, button, button);
  microphoneImageView_->setGeometry(0, 0, button, button);
  hangupBackView_->setGeometry(w - 104, y, button, button);
  hangupButton_->setGeometry(0, 0, button, button);
  hangupTransprantButton_->setGeometry(0, 0, button, button);
  itemMoreView_->setGeometry(w - 48, y, button, button);
  itemMoreButton_->setGeometry(0, 0, button, button);
  itemMoreImageView_->setGeometry(0, 0, button, button);
  lockButton_->setGeometry(w - 132, y, button, button);
  callBackView_->setGeometry(w - 48, y, button, button);
  callExtPhoneButton_->setGeometry(0, 0, button, button);
  callCellPhoneButton_->setGeometry(w - 76, y, button, button);
  callStatus_->setGeometry(w - 120, (h - 16) / 2, 100, 16);
  callStaffBackView_->setGeometry(w - 92, (h - 22) / 2, 76, 22);
  callStaffExtPhoneButton_->setGeometry(0, 0, 52, 22);
  callStaffLine_->setGeometry(52, 4, 1, 14);
  callDetailButton_->setGeometry(54, 0, 22, 22);
  fitTextColumn();
}

// The name and the description end before the first control shown to
// their right; a longer text ends in an ellipsis and shows whole in its
// tool tip.
void QMMemberCellView::fitTextColumn() {
  auto rightOfText = [this] {
    int right = microphoneView_->x() - 4;
    for (QWidget* control : std::initializer_list<QWidget*>{lockButton_, shareIconImage_, microphoneView_,
                                                            hangupBackView_, callStatus_, callStaffBackView_,
                                                            callBackView_}) {
      if (!control->isHidden()) right = std::min(right, control->x() - 4);
    }
    return right;
  };
  // The pin under the pointer is a shortcut (the more button offers it too):
  // a narrow row leaves it away rather than cut the name beside it.
  if (!lockButton_->isHidden() && !(client_ && client_->isLocked)) {
    const int room = rightOfText() - 58;
    const int needed = std::max(name_->fontMetrics().horizontalAdvance(QString::fromStdString(name_->stringValue())),
                                desc_->fontMetrics().horizontalAdvance(QString::fromStdString(desc_->stringValue())));
    if (needed > room) lockButton_->hide();
  }
  const int right = rightOfText();
  setGeometryIfNew(textColumn_, QRect(58, 0, std::max(0, right - 58), height()));
  setGeometryIfNew(name_, QRect(textOrigin(18, nameOrigin_), QSize(textColumn_->width(), 18)));
  setGeometryIfNew(desc_, QRect(textOrigin(16, descOrigin_), QSize(textColumn_->width(), 16)));
}

void QMMemberCellView::resizeEvent(QResizeEvent* event) {
  QMAVRowView::resizeEvent(event);
  layoutOutlets();
}

// The origins are the design's, from the bottom left of the column.
QPoint QMMemberCellView::textOrigin(int labelHeight, uikit::Point origin) const {
  return QPoint(static_cast<int>(origin.x), textColumn_->height() - static_cast<int>(origin.y) - labelHeight);
}

void QMMemberCellView::placeText(uikit::Label* label, uikit::Point origin) {
  setGeometryIfNew(label, QRect(textOrigin(label->height(), origin), label->size()));
}

std::shared_ptr<QMConferenceManagerProtocol> QMMemberCellView::manager() const {
  return client_ ? client_->conferenceManager.lock() : nullptr;
}

bool QMMemberCellView::userMayControlMember() const {
  if (!client_) return false;
  const auto service = manager();
  if (client_->isPublisher) return true;
  if (!service) return false;
  if (service->isMaster()) return true;
  const auto config = service->meetingConfig();
  return !(config && config->isMeetingHostOpen());
}

// The microphone's picture changes with the member's every mute. Filled
// with the row's solid colour it covers all beneath it, with nothing over
// it: its repaint starts from itself and not from the window, which walks
// every view down to it. Under a translucent colour (the pointer's) it is
// clear again.
void QMMemberCellView::setRowBackground(const QMColor& color) {
  setBackgroundColor(color);
  const bool solid = !color || color->alpha >= 1.0;
  const uikit::Color under = solid ? color.value_or(uikit::Color::white()) : uikit::Color::clear();
  // A colour set repaints: only when it changes.
  if (!(microphoneImageView_->layerStyle().background == under))
    microphoneImageView_->setBackgroundColor(under);
  microphoneImageView_->setAttribute(Qt::WA_OpaquePaintEvent, solid);
}

void QMMemberCellView::setMicrophoneImage(const std::string& name) {
  microphoneImageView_->setImageNamed(name);
  // Only the speaking picture moves.
  microphoneImageView_->setAnimates(name == "speakGif");
}

// Only the hover look tells the microphone's action, by its picture and its
// tip.
void QMMemberCellView::showMicrophone(int64_t mute, bool hover) {
  if (!hover) {
    setMicrophoneImage(mute == 1 ? "conf_member_mic_mute" : (mute == 2 ? "speakGif" : "conf_member_mic_normal"));
    return;
  }
  const bool mayControl = userMayControlMember();
  if (mute == 1)
    setMicrophoneImage(mayControl ? "conf_member_mic_mute_host" : "conf_member_mic_mute");
  else if (mute == 2)
    setMicrophoneImage("speakGif");
  else
    setMicrophoneImage(mayControl ? "conf_member_mic_normal_host" : "conf_member_mic_normal");
  if (!shownOnline()) return;
  const char* tip = mute == 1 ? "UMMUTE_MEMBER" : (client_->isPublisher ? "MUTA_MEMBER_SELF" : "MUTE_MEMBER");
  microphoneButton_->setToolTip(QString::fromStdString(QMParticipantsText(tip)));
}

bool QMMemberCellView::showMicrophoneState() {
  if (!client_ || !paintedOnline_ || !shownOnline()) return false;
  showMicrophone(QMMemberShownMute(*client_), hovered_);
  return true;
}

void QMMemberCellView::showPicture() {
  if (memberTypeOf(*client_) == 2) {
    avator_->hide();
    avatorView_->show();
  } else {
    avator_->show();
    avatorView_->hide();
    QMAvatorImageUtils::loadAvatorImage(*avator_, QMAvatorMember{client_->empId(),
                                                                 memberTypeOf(*client_)});
  }
}

void QMMemberCellView::showControlsOf(bool online, bool hover) {
  for (QWidget* control : {static_cast<QWidget*>(microphoneView_), static_cast<QWidget*>(itemMoreView_)})
    control->setVisible(online);
  // The pin is offered under the pointer and stays shown on the pinned
  // member, so the narrow row keeps its room for the name otherwise.
  lockButton_->setVisible(online && (hover || (client_ && client_->isLocked)));
  if (!online) {
    hangupBackView_->hide();
    return;
  }
  callBackView_->hide();
  callStaffBackView_->hide();
  callStatus_->hide();
}

void QMMemberCellView::showHostBadge() {
  const auto service = manager();
  ownRoundView_->setHidden(!(service && QMMemberIsMaster(*service, client_->uuid)));
}

// The user is in the meeting whatever its record says: an internal meeting's
// list may never mark it online.
bool QMMemberCellView::shownOnline() const {
  return client_ && (client_->isOnline() || client_->isPublisher);
}

void QMMemberCellView::mouseExited() {
  if (!client_) return;
  QMFeedClient& c = *client_;
  hovered_ = false;
  paintedOnline_ = shownOnline();
  setRowBackground(hex("#292929"));
  showPicture();
  showControlsOf(shownOnline(), false);
  if (shownOnline()) {
    hangupBackView_->hide();
    name_->setStringValue(QMShortName(c.display(), QMNamePlace::kRowNormal));
    const bool twoLines = c.isPublisher || isRequestForMasterMode_;
    nameOrigin_ = twoLines ? uikit::Point{0, 30} : uikit::Point{0, 20};
    if (twoLines) descOrigin_ = uikit::Point{0, 10};
    placeText(name_, nameOrigin_);
    placeText(desc_, descOrigin_);
    callExtPhoneButton_->hide();
    showMicrophone(QMMemberShownMute(c), false);
  } else {
    name_->setStringValue(StringUtils::stringWithAvailableBitWidth(c.display(), kOfflineNameBitWidth));
    showCallButton();
  }
  showHostBadge();
  descStr();
  fitTextColumn();
}

void QMMemberCellView::mouseEntered() {
  if (!client_) return;
  QMFeedClient& c = *client_;
  hovered_ = true;
  paintedOnline_ = shownOnline();
  const int64_t mute = QMMemberShownMute(c);
  showMicrophone(mute, true);
  setRowBackground(hex("#363636", 0.8));
  showControlsOf(shownOnline(), true);
  if (shownOnline()) {
    hangupBackView_->show();
    name_->setStringValue(QMShortName(c.display(), QMNamePlace::kRowHover));
    name_->setToolTip(QString::fromStdString(c.display()));
    hangupButton_->setToolTip(
        QString::fromStdString(QMParticipantsText(c.isPublisher ? "HANGUP_TIPS_SELF" : "HANGUP_TIPS")));
    callExtPhoneButton_->setToolTip(QString());
  } else {
    const int64_t type = memberTypeOf(c);
    if (type == 1) {
      if (c.isCalling()) {
        callBackView_->show();
        callStaffBackView_->hide();
        callStatus_->setStringValue(QMParticipantsText("RING_MEMBER_TIPS"));
        QMSetButtonImageNamed(callExtPhoneButton_, "conf_member_hangup_normal");
        callExtPhoneButton_->setToolTip(QString::fromStdString(QMParticipantsText("CANCEL_CALL_TIPS")));
        callBackView_->setBackgroundColor(rgb(240, 70, 49), rgb(241, 88, 69), 90);
      } else {
        callBackView_->hide();
        callStaffBackView_->show();
      }
    } else {
      callBackView_->show();
      callStaffBackView_->hide();
      callExtPhoneButton_->setToolTip(QString::fromStdString(
          QMParticipantsText(c.isCalling() ? "CANCEL_CALL_TIPS" : "CALL_TIPS")));
    }
    // On hover the cancel button takes the ringing text's place.
    callStatus_->hide();
  }
  showHostBadge();
  descStr();
  fitTextColumn();
}

void QMMemberCellView::showCallButton() {
  if (!client_) return;
  QMFeedClient& c = *client_;
  if (c.isCalling()) {
    callStatus_->setStringValue(QMParticipantsText("RING_MEMBER_TIPS"));
    callStatus_->show();
    QMSetButtonImageNamed(callExtPhoneButton_, "conf_member_hangup_normal");
    callBackView_->setBackgroundColor(rgb(240, 70, 49), rgb(241, 88, 69), 90);
    callBackView_->hide();
    callStaffBackView_->hide();
    return;
  }
  callStatus_->hide();
  if (memberTypeOf(c) == 1) {
    callStaffBackView_->show();
    callBackView_->hide();
  } else {
    QMSetButtonImageNamed(callExtPhoneButton_, "conf_member_call_normal");
    callExtPhoneButton_->show();
    callBackView_->setBackgroundColor(rgb(23, 126, 230), rgb(46, 139, 232), 90);
    callBackView_->show();
    callStaffBackView_->hide();
  }
}

void QMMemberCellView::descStr() {
  if (!client_) return;
  QMFeedClient& c = *client_;
  if (c.isPublisher) {
    desc_->setStringValue(QMParticipantsText("MEETING_MEMBER_LIST_SELF"));
    desc_->show();
    return;
  }
  if (!isRequestForMasterMode_) {
    desc_->hide();
    return;
  }
  const std::string types = c.operationType.value_or("");
  std::string request;
  for (const auto& [word, key] : {std::pair<const char*, const char*>{"unAudioMute", "REQUEST_UNMUTE"},
                                  {"unVideoMute", "REQUEST_UNMUTE_VIDEO"},
                                  {"share", "REQUEST_SHARE"}}) {
    if (types.find(word) == std::string::npos) continue;
    if (!request.empty()) request += ",";
    request += QMParticipantsText(key);
  }
  request = QMParticipantsText("REQUEST_LABEL") + request;
  const std::string time = QMRequestTimeText(c.applyTime);
  desc_->setStringValue(time + " " + QMShortName(request, QMNamePlace::kRequestText));
  desc_->setToolTip(QString::fromStdString(time + " " + request));
  desc_->show();
}

void QMMemberCellView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (rightMouseClickHandler_) rightMouseClickHandler_();
    event->accept();
    return;
  }
  // Taken, so the release (the table's row click) comes here too.
  event->accept();
}
