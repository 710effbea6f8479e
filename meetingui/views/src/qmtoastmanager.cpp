/*
 * Turns meeting events into short notices and shows them on strips laid over the meeting: one for
 * passing notices, one for the network state, one for permanent notices. A table row tells
 * generate how to build a record; push then shows it at once or leaves it to cacheMessage, which
 * merges it into a waiting list that a single timer drains. The passing strip's frame anchors the
 * network strip, which drops below it while another strip shows. The init methods hand over the
 * strips, and QMOnMain carries the work on them. Notification tips are parsed as JSON and end as a
 * dialog or a custom notice.
 */
#include "qmviews/qmtoastmanager.h"

#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "foundation/timer.h"
#include "nex/nexclock.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "qmviews_internal.h"
#include "uikit/main_thread.h"
#include "uikit/shared.h"

namespace {

using qmviews::hex;
using qmviews::kRegularFont;
using qmviews::placeFromBottomLeft;

// The ideographic comma between merged names.
constexpr const char* kNameSeparator = "\xE3\x80\x81";

// A palette set again, even to the same colour, makes the label relayout.
void setTextColorIfNew(uikit::Label* label, const uikit::Color& color) {
  if (label->palette().color(QPalette::WindowText) != CGColor(color)) label->setTextColor(color);
}

}  // namespace

// ---- The record

QMToastMessage::QMToastMessage(Feed client, int64_t type, int64_t level, QMColor background,
                               QMColor text, QImage image, std::string message,
                               std::optional<std::string> suffix)
    : messageType(type),
      backgroundColor(background),
      textColor(text),
      toastImage(std::move(image)),
      displayMessage(std::move(message)),
      suffixMessage(std::move(suffix)),
      toastLevel(level),
      client_(std::move(client)) {}

// The suffix is joined with one space: "Ann" and "is muted" give "Ann is muted". A missing or
// empty suffix adds nothing, so no trailing space is left. The two parts stay apart in the record
// because cacheMessage still adds names to displayMessage, in front of the suffix.
std::string QMToastMessage::text() const {
  std::string text = displayMessage;
  if (suffixMessage && !suffixMessage->empty()) text += " " + *suffixMessage;
  return text;
}

// A notice without a feed, or whose feed has an empty uuid, matches nothing, not even another
// notice of the same kind. push and cacheMessage therefore treat such notices as coming from
// different members.
bool QMToastMessage::sameClient(const QMToastMessage& other) const {
  return client_ && other.client_ && !client_->uuid.empty() && client_->uuid == other.client_->uuid;
}

// ---- The strip

QMToastView::QMToastView(QWidget* parent) : QMView(parent) {}

// Must run before the manager shows anything on the strip: the icon, label and button that
// showToastMessage and the others reach for are created here.
void QMToastView::setupView() {
  infoImageView_ = new uikit::ImageView(this);
  contentText_ = new uikit::Label(std::string(), this);
  contentText_->setFont(QMFontUtils::fontWithName("PingFangSC-Regular", 12));
  contentText_->setTextInteractionFlags(Qt::NoTextInteraction);
  // The strips lie over the meeting's video, which repaints the window with
  // every frame: a new notice's text shows with the next one.
  contentText_->setRepaintsWithWindow(true);
  closeButton_ = new NXFancyButton(this);
  closeButton_->setImage(QMViewsImage("conf_search_page_close_normal"));
  QObject::connect(closeButton_, &QPushButton::clicked, this, [this] { closeButtonPressed(); });
  layoutContent();
}

// The frames below are written with the origin at the bottom left and flipped with the strip's
// height. In a strip 300 wide and 40 high the button spans x 272 to 288 and starts 40 - 12 - 16 =
// 12 from the top; beside an icon the text runs from x 37 to 257.
void QMToastView::layoutContent() {
  // A resize can arrive before setupView has made the children.
  if (!contentText_) return;
  const int w = width();
  const int h = height();
  auto place = [h](QWidget* child, uikit::Rect r) {
    uikit::setFrame(child, uikit::rectFromBottomLeft(r, h));
  };
  // The text's size is fixed where it is placed: a label of a fixed size
  // asks its parent for no layout pass on each new text (a member's mutes,
  // many a second).
  auto placeText = [&](uikit::Rect r) {
    // Beside an icon the width is w - 80, which goes negative in a strip narrower than 80; a fixed
    // size must not be negative.
    contentText_->setFixedSize(std::max(r.width, 0), std::max(r.height, 0));
    place(contentText_, r);
  };
  // isHidden() is the icon's own flag and not its visibility on screen, so the layout comes out
  // right even while the whole strip is hidden.
  if (infoImageView_->isHidden()) {
    placeText({17, 13, w - 30, 18});
  } else {
    place(infoImageView_, {17, 12, 14, 14});
    placeText({37, 13, w - 80, 18});
  }
  place(closeButton_, {w - 28, 12, 16, 16});
}

void QMToastView::resizeEvent(QResizeEvent* event) {
  QMView::resizeEvent(event);
  layoutContent();
}

void QMToastView::closeButtonPressed() {
  // The block holds a QPointer, so a strip destroyed before the block runs is noticed and skipped.
  QMPerformBlockOnMainThread([self = QPointer<QMToastView>(this)] {
    if (!self) return;
    self->setHidden(true);
    if (self->completeHandler) {
      // The handler runs from a copy: it may replace completeHandler or destroy the strip while it
      // is running. The strip is already hidden by then, so the handler sees the closed state.
      const QMHandler handler = self->completeHandler;
      handler();
    }
  });
}

// ---- The makers

const QMToastMakerRow kQMToastMakers[kQMToastMakerCount] = {
    {QMToastMaker::kAudioMute, "generateAudioMuteMessage", 0, QMToastText::kDisplayThenSuffix,
     "MUTED_BY_PERSON"},
    {QMToastMaker::kAudioUnMute, "generateAudioUnMuteMessage", 1, QMToastText::kDisplayThenSuffix,
     "UNMUTED_BY_PERSON"},
    {QMToastMaker::kMemberOnline, "generateMemberOnlineMessage", 4,
     QMToastText::kDisplayThenSuffix, "ONLINE_TOAST_TIPS"},
    {QMToastMaker::kMemberOffline, "generateMemberOfflineMessage", 5,
     QMToastText::kDisplayThenSuffix, "OFFLINE_TOAST_TIPS"},
    {QMToastMaker::kMemberRing, "generateMemberRingMessage", 6, QMToastText::kDisplayThenSuffix,
     "RING_TIPS"},
    {QMToastMaker::kMemberNoAnswer, "generateMemberNoAnswerMessage", 7,
     QMToastText::kDisplayThenSuffix, "NOANSWER_TIPS"},
    {QMToastMaker::kScreenShare, "generateScreenShareMessage", 8, QMToastText::kDisplayThenSuffix,
     "SHARE_TOAST_TIPS"},
    {QMToastMaker::kStopShare, "generateStopShareMessage", 9, QMToastText::kDisplayThenSuffix,
     "STOP_SHARE_TOAST_TIPS"},
    {QMToastMaker::kSpeakerMute, "generateSpeakerMuteMessage", 10, QMToastText::kKeyText,
     "SPEAKER_MUTE_TIPS"},
    {QMToastMaker::kSpeakerUnMute, "generateSpeakerUnMuteMessage", 11, QMToastText::kKeyText,
     "SPEAKER_UNMUTE_TIPS"},
    {QMToastMaker::kEsc, "generateEscMessage", 12, QMToastText::kKeyText, "SHARE_SCREEN_ESC_TIPS"},
    {QMToastMaker::kMeetingCallCellPhone, "generateMeetingCallCellPhoneMessage", 13,
     QMToastText::kKeyText, "CALLING_CELLPHONE_TOAST"},
    {QMToastMaker::kMeetingCellPhoneOnline, "generateMeetingCellPhoneOnlineMessage", 13,
     QMToastText::kKeyText, "ENTER_CELLPHONE_TOAST"},
    {QMToastMaker::kMeetingCellPhoneOffline, "generateMeetingCellPhoneOfflineMessage", 13,
     QMToastText::kKeyText, "Exit_CELLPHONE_TOAST"},
    {QMToastMaker::kPrivilegeAllowMemberMute, "generateMeetingPrivilegeAllowMemberMute", 13,
     QMToastText::kKeyText, "MEETING_PRIVILEGE_ALLOW_MEMBER_MUTE"},
    {QMToastMaker::kPrivilegeNotAllowMemberMute, "generateMeetingPrivilegeNotAllowMemberMute", 13,
     QMToastText::kKeyText, "MEETING_PRIVILEGE_NOT_ALLOW_MEMBER_MUTE"},
    {QMToastMaker::kPrivilegeAllowMemberOpenCamera, "generateMeetingPrivilegeAllowMemberOpenCamera",
     13, QMToastText::kKeyText, "MEETING_PRIVILEGE_ALLOW_MEMBER_OPEN_CAMERA"},
    {QMToastMaker::kPrivilegeNotAllowMemberOpenCamera,
     "generateMeetingPrivilegeNotAllowMemberOpenCamera", 13, QMToastText::kKeyText,
     "MEETING_PRIVILEGE_NOT_ALLOW_MEMBER_OPEN_CAMERA"},
    {QMToastMaker::kPrivilegeAllowMemberShare, "generateMeetingPrivilegeAllowMemberShare", 13,
     QMToastText::kKeyText, "MEETING_PRIVILEGE_ALLOW_MEMBER_SHARE"},
    {QMToastMaker::kPrivilegeNotAllowMemberShare, "generateMeetingPrivilegeNotAllowMemberShare",
     13, QMToastText::kKeyText, "MEETING_PRIVILEGE_NOT_ALLOW_MEMBER_SHARE"},
    {QMToastMaker::kPrivilegeMeetingLock, "generateMeetingPrivilegeMeetingLock", 13,
     QMToastText::kKeyText, "MEETING_PRIVILEGE_MEETING_LOCK"},
    {QMToastMaker::kPrivilegeMeetingUnLock, "generateMeetingPrivilegeMeetingUnLock", 13,
     QMToastText::kKeyText, "MEETING_PRIVILEGE_MEETING_UN_LOCK"},
    {QMToastMaker::kPrivilegeAllowOneMemberMute, "generateMeetingPrivilegeAllowOneMemberMute", 13,
     QMToastText::kKeyFormat, "MEETING_PRIVILEGE_ALLOW_ONE_MEMBER_MUTE"},
    {QMToastMaker::kPrivilegeNotAllowOneMemberMute,
     "generateMeetingPrivilegeNotAllowOneMemberMute", 13, QMToastText::kKeyFormat,
     "MEETING_PRIVILEGE_NOT_ALLOW_ONE_MEMBER_MUTE"},
    {QMToastMaker::kPrivilegeAllowOneMemberOpenCamera,
     "generateMeetingPrivilegeAllowOneMemberOpenCamera", 13, QMToastText::kKeyFormat,
     "MEETING_PRIVILEGE_ALLOW_ONE_MEMBER_OPEN_CAMERA"},
    {QMToastMaker::kPrivilegeNotAllowOneMemberOpenCamera,
     "generateMeetingPrivilegeNotAllowOneMemberOpenCamera", 13, QMToastText::kKeyFormat,
     "MEETING_PRIVILEGE_NOT_ALLOW_ONE_MEMBER_OPEN_CAMERA"},
    {QMToastMaker::kPrivilegeAllowOneMemberShare, "generateMeetingPrivilegeAllowOneMemberShare",
     13, QMToastText::kKeyFormat, "MEETING_PRIVILEGE_ALLOW_ONE_MEMBER_SHARE"},
    {QMToastMaker::kPrivilegeNotAllowOneMemberShare,
     "generateMeetingPrivilegeNotAllowOneMemberShare", 13, QMToastText::kKeyFormat,
     "MEETING_PRIVILEGE_NOT_ALLOW_ONE_MEMBER_SHARE"},
    {QMToastMaker::kMeetingMasterChange, "generateMeetingMasterChange", 13,
     QMToastText::kDisplayAndKeyText, "MSATER_CHANGE_FOR_SELF"},
    {QMToastMaker::kMeetingPasswordCopy, "generateeMeetingPasswordCpoyMessage", 13,
     QMToastText::kKeyText, "MEETING_SECRTE_COPY_TOADT"},
    {QMToastMaker::kMeetingCodeCopy, "generateMeetingCodeCpoyMessage", 13, QMToastText::kKeyText,
     "PASSWORD_COPY_TOAST"},
    {QMToastMaker::kMeetingURLCopy, "generateMeetingURLCopyMessage", 14, QMToastText::kKeyText,
     "COPY_MEETING_URL_TOAST"},
    {QMToastMaker::kMeetingShare, "generateMeetingShareMessage", 15, QMToastText::kKeyText,
     "summary_share_tips"},
    {QMToastMaker::kCustom, "generateCustomMessage", 16, QMToastText::kGivenText, nullptr},
};

// ---- The tips reader

std::optional<QMTipsMessage> QMReadTipsMessage(const std::optional<qmnotify::ToastPayload>& notice) {
  // Reads the level and the two texts out of the JSON in the notice's message. The level is
  // required and its absence drops the whole tip; the texts are optional, and the caller decides
  // what a missing one means.
  if (!notice) {
    QMLogWarn(qmviews::kModule, "a tips notification without user information; dropped");
    return std::nullopt;
  }
  const std::optional<std::string>& text = notice->message;
  if (!text) {
    QMLogWarn(qmviews::kModule, "a tips notification without a message text; dropped");
    return std::nullopt;
  }
  // With exceptions turned off, malformed JSON gives a discarded value, which is no object either,
  // so broken text and a bare array or number leave through the same check.
  const nlohmann::json message = nlohmann::json::parse(*text, nullptr, false);
  if (!message.is_object()) {
    QMLogWarn(qmviews::kModule, "a tips message that is no dictionary; dropped");
    return std::nullopt;
  }
  const auto level = message.find("errorLevel");
  QMTipsMessage tips;
  if (level != message.end() && level->is_number_integer()) {
    // The library holds a parsed non-negative integer as unsigned. One above INT64_MAX is clamped
    // to it, where a plain cast would come out negative and pass for another level.
    tips.errorLevel = level->is_number_unsigned()
                          ? static_cast<int64_t>(std::min<uint64_t>(level->get<uint64_t>(),
                                                                    INT64_MAX))
                          : level->get<int64_t>();
  } else if (level != message.end() && level->is_number_float() &&
             std::isfinite(level->get<double>()) &&
             std::floor(level->get<double>()) == level->get<double>() &&
             std::fabs(level->get<double>()) < 9e18) {
    // A float counts only when it is whole: 3.0 becomes 3, while 3.5 is dropped. The bound of 9e18
    // lies just under the int64 maximum of about 9.22e18 and keeps the cast in range.
    tips.errorLevel = static_cast<int64_t>(level->get<double>());
  } else {
    QMLogWarn(qmviews::kModule, "a tips message without a whole errorLevel; dropped");
    return std::nullopt;
  }
  // A missing text is skipped silently and one of the wrong type is logged; in both cases the
  // field stays unset and the rest of the tip is kept.
  for (const auto& [key, field] : {std::pair<const char*, std::optional<std::string>*>{
                                       "errorMsgEn", &tips.errorMsgEn},
                                   {"errorMsgZh", &tips.errorMsgZh}}) {
    const auto it = message.find(key);
    if (it == message.end()) continue;
    if (it->is_string())
      *field = it->get<std::string>();
    else
      QMLogWarn(qmviews::kModule, "a tips message whose %s is no text", key);
  }
  return tips;
}

// ---- The manager

QMToastManager* QMToastManager::sharedInstance() { return uikit::shareInstance<QMToastManager>(); }

QMToastManager::QMToastManager(QMWindowManager* windows)
    : windows_(windows ? windows : QMWindowManager::sharedInstance()) {
  // The observer is registered under this, which is the key the destructor removes it by.
  qmnotify::observeMaybe<qmnotify::ToastMessageIncoming>(
      this, [this](const std::optional<qmnotify::ToastPayload>& p) { toastMessageIncoming(p); });
}

// Both the notification centre and the timer hold callbacks that lead back into this object, so
// both are cut off before its members go.
QMToastManager::~QMToastManager() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  if (timer_) timer_->invalidate();
}

// A null strip is accepted. showToastMessage then still records the notice and runs the timer, so
// the waiting list goes on draining with nothing drawn.
void QMToastManager::initToastView(QMToastView* view) {
  UIKIT_REQUIRE_MAIN_THREAD();
  toastView_ = view;
}

void QMToastManager::initNetToastView(QMToastView* view) {
  UIKIT_REQUIRE_MAIN_THREAD();
  netToastView_ = view;
}

void QMToastManager::initPermanentToastView(QMToastView* view) {
  UIKIT_REQUIRE_MAIN_THREAD();
  permanentToastView_ = view;
  if (view) {
    // Closing the permanent strip by its button may free the place above the network strip, so the
    // layout is worked out again.
    view->completeHandler = lifetime_.guard([this] { layoutToastView(); });
  }
}

void QMToastManager::initOnPersonToastView(QWidget* view) {
  UIKIT_REQUIRE_MAIN_THREAD();
  onePersonToastView_ = view;
}

void QMToastManager::generate(QMToastMaker maker, const Feed& feed, const std::string& text) {
  // The maker's value is used directly as the index, so the rows of kQMToastMakers must stand in
  // the order of the enum, without gaps. The block may keep a reference to the row because the
  // table is a constant that lives as long as the program.
  const QMToastMakerRow& row = kQMToastMakers[static_cast<size_t>(maker)];
  // The texts are read on the main thread, where the feed's state lives.
  QMOnMain(lifetime_, [this, &row, feed, text] {
    // The custom row has no key; its words come from the text argument, which the other rows
    // ignore.
    const std::string keyText = row.key ? QMViewsText(row.key) : std::string();
    const std::string display = feed ? feed->display() : std::string();
    std::string message;
    std::optional<std::string> suffix;
    switch (row.text) {
      // Name and suffix stay apart here so that waiting notices can be merged by name: "Ann" and
      // "Bob" become one list in front of a single suffix. kDisplayAndKeyText joins both into the
      // message at once, without a space, and leaves the suffix unset.
      case QMToastText::kDisplayThenSuffix:
        message = display;
        suffix = keyText;
        break;
      case QMToastText::kKeyText:
        message = keyText;
        break;
      case QMToastText::kKeyFormat:
        message = QMFormatWithArgument(keyText, display);
        break;
      case QMToastText::kDisplayAndKeyText:
        message = display + keyText;
        break;
      case QMToastText::kGivenText:
        message = text;
        break;
    }
    // Being static, the two colours are parsed from their hex text once, on the first notice.
    static const QMColor kBackground = hex("#000000", 0.8);
    static const QMColor kText = hex("#FFFFFF", 1);
    // A custom notice carries no feed even when one was passed in. sameClient is then false for
    // it, so a second custom notice replaces a shown one at once and does not wait.
    push(std::make_shared<QMToastMessage>(row.text == QMToastText::kGivenText ? nullptr : feed,
                                          row.messageType, 3, kBackground, kText, QImage(),
                                          std::move(message), std::move(suffix)));
  });
}

void QMToastManager::pushToastMessage(std::shared_ptr<QMToastMessage> message) {
  // push dereferences the record without a check, so a null one has to stop here.
  if (!message) {
    QMLogWarn(qmviews::kModule, "no notice to show; dropped");
    return;
  }
  QMOnMain(lifetime_, [this, message = std::move(message)]() mutable { push(std::move(message)); });
}

// Decides between showing and waiting. While "Ann muted" shows, "Bob muted" (same type, other
// member) and "Ann unmuted" (other type, same member) replace it at once; a second "Ann muted" and
// "Bob unmuted" wait. With nothing showing, any notice is shown. A replaced notice does not return
// to the waiting list.
void QMToastManager::push(std::shared_ptr<QMToastMessage> n) {
  const std::shared_ptr<QMToastMessage>& c = currentToastMessage_;
  const bool show = !c || (n->messageType == c->messageType ? !n->sameClient(*c)
                                                            : n->sameClient(*c));
  if (show)
    showToastMessage(std::move(n));
  else
    cacheMessage(std::move(n));
}

// Keeps the waiting list short. A notice joins the first waiting entry of its type that belongs to
// another member; otherwise it goes to the end and takes the place of that member's older waiting
// notice.
void QMToastManager::cacheMessage(std::shared_ptr<QMToastMessage> n) {
  auto sameClient = messageArray_.end();
  for (auto it = messageArray_.begin(); it != messageArray_.end(); ++it) {
    QMToastMessage& e = **it;
    if (e.messageType == n->messageType && !e.sameClient(*n)) {
      // Only the name part grows, while suffix, colours and client stay those of the first notice:
      // a waiting "Ann" with the suffix "muted" and a new "Bob" read as both names followed by one
      // "muted". Types are compared and not makers, so makers that share type 13 also join their
      // texts.
      e.displayMessage += kNameSeparator + n->displayMessage;
      // An older notice of the same member, met before this entry, is outdated by the new one. The
      // method returns right after the erase, since erasing may invalidate the iterators and the
      // reference in use.
      if (sameClient != messageArray_.end()) messageArray_.erase(sameClient);
      return;
    }
    if (e.sameClient(*n)) sameClient = it;
  }
  // Ann's waiting "muted" is dropped when her "unmuted" arrives, and the new one queues at the
  // end, not in the old one's place.
  if (sameClient != messageArray_.end()) messageArray_.erase(sameClient);
  messageArray_.push_back(std::move(n));
}

void QMToastManager::showToastMessage(std::shared_ptr<QMToastMessage> message) {
  // Set before the check for a strip, because push compares new notices with this record whether
  // or not anything is drawn.
  currentToastMessage_ = message;
  // Each notice shows kShowSeconds from its own show. A running timer is not
  // armed anew for every quick notice (a member's mutes, many a second): when
  // it fires it waits on for what the latest one has left.
  shownUntilNs_ = nex::CurrentClock().MonotonicNs() + kShowNs.count();
  if (!timer_) armShowTimer(kShowNs);
  QMToastView* strip = toastView_;
  if (!strip) return;
  if (strip->isHidden()) {
    // The network strip rests at the same place as this one, so it moves down before this strip
    // appears. Once this strip is showing, the move has been made and is not repeated.
    if (shows(netToastView_)) moveNetStrip(true);
    strip->setHidden(false);
  }
  // A record without a background or text colour leaves the strip with the colour it had from the
  // notice before.
  if (message->backgroundColor) strip->setBackgroundColor(message->backgroundColor);
  // The text's place moves only with the icon (a member's mutes, many a
  // second, show none).
  const bool iconless = message->toastImage.isNull();
  // Has to be read before setHidden changes the flag. It is true only when the icon appears or
  // goes, which is when layoutContent at the end must shift the text.
  const bool moves = strip->infoImageView()->isHidden() != iconless;
  strip->infoImageView()->setHidden(iconless);
  if (!iconless) strip->infoImageView()->setImage(message->toastImage);
  const std::string text = message->text();
  if (strip->contentText()->stringValue() != text) strip->contentText()->setStringValue(text);
  if (message->textColor) setTextColorIfNew(strip->contentText(), *message->textColor);
  if (moves) strip->layoutContent();
}

// Arms one wait. messageShowTimeOut arms the next itself when the notice still has time left.
void QMToastManager::armShowTimer(std::chrono::nanoseconds in) {
  timer_ = foundation::Timer::schedule(
      foundation::Queue::main(), in, false,
      [timeOut = lifetime_.guard([this] { messageShowTimeOut(); })](foundation::Timer&) mutable {
        timeOut();
      },
      "toast");
}

// Runs when the timer fires, which can be before the latest notice has had its time. Were kShowNs
// three seconds, a notice at 0 and another at 2 would have the timer fire at 3, see an end at 5
// and wait 2 more. Waiting notices get their turn only after the shown one runs out.
void QMToastManager::messageShowTimeOut() {
  const uint64_t now = nex::CurrentClock().MonotonicNs();
  if (now < shownUntilNs_) {
    armShowTimer(std::chrono::nanoseconds(shownUntilNs_ - now));
    return;
  }
  // Must be cleared before the next notice is shown: showToastMessage arms a timer only when there
  // is none, so a leftover one would leave that notice on screen with nothing to end it.
  timer_.reset();
  currentToastMessage_.reset();
  if (!messageArray_.empty()) {
    // The next notice goes straight to showToastMessage without passing through push. The strip
    // has stayed visible, so the network strip keeps its lowered place.
    std::shared_ptr<QMToastMessage> next = messageArray_.front();
    messageArray_.pop_front();
    showToastMessage(std::move(next));
    return;
  }
  if (toastView_) toastView_->setHidden(true);
  // The network strip moves back up only if the permanent strip does not need the room as well.
  if (shows(netToastView_) && !shows(permanentToastView_)) moveNetStrip(false);
}

// The position is worked out from the passing strip's frame and not from the network strip's own,
// so repeated calls do not add up. With the passing strip at y 60 and a drop of 40, lowered always
// gives 100 and raised always 60. The network strip keeps its own size.
void QMToastManager::moveNetStrip(bool lowered) {
  if (!netToastView_ || !toastView_) return;
  const uikit::Rect place = uikit::frameOf(toastView_);
  const uikit::Rect net = uikit::frameOf(netToastView_);
  // The kit's origin is at the top left: lower is a greater y.
  uikit::setFrame(netToastView_,
                  {place.x, place.y + (lowered ? kNetStripDrop : 0), net.width, net.height});
}

void QMToastManager::layoutToastView() {
  QMOnMain(lifetime_, [this] {
    if (!toastView_ || !netToastView_) return;
    if (toastView_->isHidden()) {
      if (shows(netToastView_)) moveNetStrip(false);
    } else {
      moveNetStrip(true);
    }
  });
}

// ---- The permanent strip

void QMToastManager::showPermanentMessageWithType(int64_t type) {
  // Kinds 1 to 4 each have a text. An unknown kind is dropped before any state changes, so the
  // notice that is showing, and its kind, stay as they are.
  QMOnMain(lifetime_, [this, type] {
    const char* key = type == 1   ? "CLOSE_SPEAKER_AND_MIC_TIPS"
                      : type == 2 ? "CLOSE_MIC_TIPS"
                      : type == 3 ? "NO_LEVEL_NOT_CHANGE"
                      : type == 4 ? "NO_NETWEAK_TIPS"
                                  : nullptr;
    if (!key) {
      QMLogWarn(qmviews::kModule, "no permanent notice of kind %lld; dropped",
                static_cast<long long>(type));
      return;
    }
    QMToastView* strip = permanentToastView_;
    // Tested before the strip is shown below: only the change from hidden to showing has to push
    // the network strip down.
    if (shows(netToastView_) && strip && strip->isHidden()) moveNetStrip(true);
    // Recorded even without a strip, since closePermanentMessageWithType compares against it.
    currentPermanentMessageType_ = type;
    if (!strip) return;
    const bool network = type == 4;
    strip->setHidden(false);
    strip->setBackgroundColor(network ? hex("#FDECEA", 1) : hex("#000000", 0.8));
    strip->infoImageView()->setHidden(false);
    strip->infoImageView()->setImage(
        QMViewsImage(network ? "conf_feedback_notifation_warn" : "conf_feedback_notifaction"));
    strip->contentText()->setStringValue(QMViewsText(key));
    strip->contentText()->setTextColor(network ? hex("#1F3858", 0.8) : hex("#FFFFFF", 1));
    // The icon may just have become visible, and the text has to move right to make room for it.
    strip->layoutContent();
  });
}

void QMToastManager::closePermanentMessageWithType(int64_t type) {
  QMOnMain(lifetime_, [this, type] {
    // Only the kind shown last can be closed. If kind 2 has replaced kind 1, a late close of 1 is
    // ignored and a close of 2 hides the strip. The 0 set afterwards is none of the kinds that can
    // be shown.
    if (type != currentPermanentMessageType_) return;
    currentPermanentMessageType_ = 0;
    if (permanentToastView_) permanentToastView_->setHidden(true);
  });
}

// ---- The network strip

void QMToastManager::checkWeakTipsForPublisher(const Feed& publisher, const Feed& mainFeed) {
  // Picks one network notice out of two feeds. A state of 1 counts as normal, 2 as weak and 3 as
  // disconnected, and a missing feed counts as normal. When the main picture is another member,
  // that member's trouble goes first: other 3 and own 2 give the disconnect notice, other 1 and
  // own 2 the notice about oneself.
  QMOnMain(lifetime_, [this, publisher, mainFeed] {
    const int64_t own = publisher ? publisher->isWeakNet : 1;
    // Two feeds that both lack a uuid are not taken for the same member.
    const bool mainIsSelf = publisher && mainFeed && !publisher->uuid.empty() &&
                            publisher->uuid == mainFeed->uuid;
    auto hide = [this] {
      if (netToastView_) netToastView_->setHidden(true);
    };
    if (mainIsSelf) {
      if (own == 2)
        showNetWeakTipsWithString(QMViewsText("SELF_WEAK_TIPS"), publisher);
      else
        hide();
      return;
    }
    const int64_t other = mainFeed ? mainFeed->isWeakNet : 1;
    if (other == 3 || other == 2) {
      const char* key = other == 3 ? "OTHER_DISCONNECT_TIPS" : "OTHER_WEAK_TIPS";
      // mainFeed cannot be null here: without it, other would be 1 and this branch would not be
      // entered.
      showNetWeakTipsWithString(QMFormatWithArgument(QMViewsText(key), mainFeed->display()),
                                mainFeed);
    } else if (own == 2) {
      showNetWeakTipsWithString(QMViewsText("SELF_WEAK_TIPS"), publisher);
    } else {
      hide();
    }
  });
}

void QMToastManager::showNetWeakTipsWithString(const std::string& text, const Feed& client) {
  QMOnMain(lifetime_, [this, text, client] {
    QMToastView* strip = netToastView_;
    if (!strip) return;
    strip->setHidden(false);
    strip->setBackgroundColor(hex("#FDECEA", 1));
    strip->infoImageView()->setHidden(false);
    strip->infoImageView()->setImage(QMViewsImage("conf_feedback_notifation_warn"));
    // Closed by the user: that member's network counts as normal until the
    // service reports it weak again.
    strip->completeHandler = [weak = std::weak_ptr<QMFeedClient>(client)] {
      if (const Feed feed = weak.lock()) feed->isWeakNet = 1;
    };
    strip->contentText()->setStringValue(text);
    strip->contentText()->setTextColor(hex("#1F3858", 0.8));
    strip->layoutContent();
    // The place is set on each show, because the other strips may have come or gone while this one
    // was hidden.
    moveNetStrip(shows(toastView_) || shows(permanentToastView_));
  });
}

// ---- Dialogs and tips

void QMToastManager::showToastDialog(QMToastDialogRequest request) {
  windows_->showToastDialog(std::move(request));
}

void QMToastManager::showToastDialogWithTitle(
    const std::optional<std::string>& title, const std::optional<std::string>& desc,
    const std::optional<std::string>& firstButtonText, const QMColor& firstButtonBgColor,
    const std::optional<std::string>& secondButtonText, const QMColor& secondBorderColor,
    const QMColor& secondButtonBgColor, const QMColor& secondButtonTextColor, bool showThirdButton,
    Block firstBlock, Block secondBlock, Block thirdBlock) {
  windows_->showToastDialogWithTitle(title, desc, firstButtonText, firstButtonBgColor,
                                     secondButtonText, secondBorderColor, secondButtonBgColor,
                                     secondButtonTextColor, showThirdButton,
                                     std::move(firstBlock), std::move(secondBlock),
                                     std::move(thirdBlock));
}

void QMToastManager::toastMessageIncoming(const std::optional<qmnotify::ToastPayload>& payload) {
  // Parsing happens on the thread that delivers the notification; what needs the main thread is
  // handed on below.
  const std::optional<QMTipsMessage> tips = QMReadTipsMessage(payload);
  if (!tips) return;
  QMOnMain(lifetime_, [this, tips = *tips] {
    // There is no fallback to the other language: in an English interface a tip with only a
    // Chinese text is logged and dropped. Level 1 opens a dialog with a confirm button, level 3
    // becomes a passing notice, and other levels are ignored without a log line.
    const std::optional<std::string>& text =
        QMViewsIsEnglish() ? tips.errorMsgEn : tips.errorMsgZh;
    if (tips.errorLevel == 1 && text && !text->empty()) {
      QMToastDialogRequest request;
      request.title = *text;
      request.firstButtonText = QMViewsText("CONFIRM");
      windows_->showToastDialog(std::move(request));
    } else if (tips.errorLevel == 3 && text) {
      generateCustomMessage(*text);
    } else if (tips.errorLevel == 1 || tips.errorLevel == 3) {
      QMLogInfo(qmviews::kModule, "a tips message of level %lld without text; dropped",
                static_cast<long long>(tips.errorLevel));
    }
  });
}
