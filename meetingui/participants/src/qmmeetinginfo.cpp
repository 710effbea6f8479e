/*
 * Fills two popovers, one with a meeting's name, times, code, password and link beside copy
 * buttons, the other with dial-in numbers. Both follow one path: a setter stores the data and
 * calls setupView, which loads the view if needed and writes the labels. For the meeting popover,
 * setupView then hides absent rows and ends in updateLayout, which picks the size from what is
 * left showing. Each copy goes back to the stored data and not to the labels. A meeting record,
 * when set, wins over the text config throughout.
 */
#include "qmparticipants/qmmeetinginfo.h"

#include <QPushButton>

#include "foundation/url_opener.h"
#include "qmconference/qmconferenceitemmodel.h"
#include "qmconference/qmfeedclient.h"
#include "qmparticipants/qmparticipantstexts.h"
#include "qmparticipants_internal.h"
#include "qmsdk/qmdateutils.h"
#include "qmsdk/qmhostsetting.h"
#include "qmsdk/qmsdkdispatcher.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmstringutils.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmviewtexts.h"
#include "uikit/clipboard.h"

using qmparticipants::hex;
using qmparticipants::nonEmpty;
using qmparticipants::kMediumFont;
using qmparticipants::kRegularFont;
using qmparticipants::placeFromBottomLeft;
using qmparticipants::typeface;

// The delegate is asked on the caller's thread whether it answers clicks, but called on the IO
// queue. The task holds its own shared pointer and its own copy of the id, so both outlive the
// caller's.
void QMTellHostButtonClicked(const std::shared_ptr<QMMeetingHostDelegate>& delegate,
                             const std::string& actionId) {
  if (!delegate || !delegate->answersInMeetingButtonClicked()) return;
  QMSDKDispatcher::asyncRunOnIoQueue([delegate, actionId] {
    delegate->onInMeetingButtonClicked(actionId);
  });
}

namespace {

constexpr const char* kInfoTag = "QMMeetingInfoViewController";


// Only the label gets the cut link. copiedText reads the stored data, so the cut form never
// reaches the clipboard.
std::string linkShown(const std::string& url) { return qmparticipants::cutAfter(url, 28, 26); }

// Each copy button: its event id, its toast, and what it copies from either
// source.
using Row = QMMeetingInfoViewController::CopyRow;
struct CopyRowAction {
  Row row;
  const char* eventId;
  QMToastMaker toast;
};
// The first entry doubles as the fallback of copyActionFor, so the order matters there.
constexpr CopyRowAction kCopyRows[] = {
    {Row::kCode, "info-code-button", QMToastMaker::kMeetingCodeCopy},
    {Row::kPassword, "info-pwd-button", QMToastMaker::kMeetingPasswordCopy},
    {Row::kLink, "info-url-button", QMToastMaker::kMeetingURLCopy},
    {Row::kInvitation, "info-share-button", QMToastMaker::kMeetingShare},
};

// Returns a reference into the static table, so it stays valid after the call. A row without an
// entry gets the code row's event and toast.
const CopyRowAction& copyActionFor(Row row) {
  for (const CopyRowAction& action : kCopyRows)
    if (action.row == row) return action;
  return kCopyRows[0];
}

// The popover by which of the link and password rows show.
struct SizeRow {
  bool linkShown;
  bool passwordShown;
  uikit::Size view;
  // The height of the background behind the code, password and link rows. It is the view's height
  // less 126: 60 below it for the share button and its line, 66 above it for the name and times.
  int backHeight;
};
// One entry for each combination of the two flags. The code row always counts, and each further
// row adds 30 to both heights: 176 and 50, then 206 and 80, then 236 and 110. A changed row height
// has to change here and in updateLayout together.
constexpr SizeRow kSizeRows[] = {
    {false, false, {318, 176}, 50},
    {false, true, {318, 206}, 80},
    {true, false, {318, 206}, 80},
    {true, true, {318, 236}, 110},  // the full layout
};

uikit::Label* label(QWidget* parent, const char* family, double size, uikit::Color colour) {
  auto* l = new uikit::Label(std::string(), parent);
  // Names and topics come from meeting data. As plain text, a name with angle brackets shows as
  // typed and is not read as markup.
  l->setTextFormat(Qt::PlainText);
  l->setFont(typeface(family, size));
  l->setTextColor(colour);
  return l;
}

NXFancyButton* copyButton(QWidget* parent) {
  auto* b = new NXFancyButton(parent);
  // Left aligned: the link's button is wider in English and runs past the
  // rows' background, and its title still starts where the others do.
  b->setFancyTitleWithText(QMParticipantsText("COPY_TIPS"),
                           uikit::Color{23 / 255.0, 126 / 255.0, 230 / 255.0, 1.0},
                           typeface(kRegularFont, 12), uikit::TextAlignment::kLeft);
  return b;
}

}  // namespace

QMMeetingInfoViewController::QMMeetingInfoViewController(const std::string& nibName,
                                                         std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle), uikit::PopoverBehavior::kTransient) {}

QMMeetingInfoViewController::~QMMeetingInfoViewController() = default;

// Builds the widgets and their fixed texts only. Values come from setupView and positions from
// updateLayout, so a new widget needs a place in those as well.
void QMMeetingInfoViewController::loadView() {
  auto* root = new QMView();
  root->setBackgroundColor(uikit::Color::white());
  root->resize(contentSize_.width, contentSize_.height);
  meetingNameLabel = label(root, kMediumFont, 14, hex("#000000", 0.8));
  timeLabel = label(root, kRegularFont, 12, hex("#000000", 0.6));
  timeLabel->setStringValue(QMParticipantsText("MEETINGINFO_TIME"));
  startEndTextField = label(root, kRegularFont, 12, hex("#1F3858", 0.6));
  idAndLinkBackView = new QMRoundView(root);
  idAndLinkBackView->setBackgroundColor(hex("#F7F8F9", 0.74), hex("#F7F8F9", 0.74), 2);
  QWidget* back = idAndLinkBackView;
  // The passwordLabel, passwordTextField and passwordCopyButton trio is the meeting code's row.
  // The password itself is in the meetingSecret widgets below.
  passwordLabel = label(back, kRegularFont, 12, hex("#000000", 0.6));
  passwordLabel->setStringValue(QMParticipantsText("MEETINGINFO_MEETING_CODE"));
  passwordTextField = label(back, kMediumFont, 12, uikit::Color::black());
  passwordCopyButton = copyButton(back);
  meetingSecretLabel = label(back, kRegularFont, 12, hex("#000000", 0.6));
  meetingSecretLabel->setStringValue(QMParticipantsText("MEETINGINFO_MEETING_SECRET"));
  meetingSecret = label(back, kMediumFont, 12, uikit::Color::black());
  meetingSecretCopyButton = copyButton(back);
  meetingSecretImg = new QWidget(back);
  linkLabel = label(back, kRegularFont, 12, hex("#000000", 0.6));
  linkLabel->setStringValue(QMParticipantsText("MEETINGINFO_LINK"));
  meetingLinkUrl = label(back, kRegularFont, 12, uikit::Color::black());
  meetingUrlButton = copyButton(back);
  meetingUrlImg = new QWidget(back);
  linkCpoyTips = label(root, kRegularFont, 12, hex("#000000", 0.4));
  hovLine = new QMRoundBox(root);
  hovLine->setLineColor(hex("#1F3858", 0.1), 1, hex("#1F3858", 0.1), 0);
  shareMeetingInfoButton = new NXFancyButton(root);
  shareMeetingInfoButton->setFancyTitleWithText(QMParticipantsText("SHARE_MEETING_TIPS"),
                                                hex("#0079F2"), typeface(kRegularFont, 14));
  QObject::connect(passwordCopyButton, &QPushButton::clicked, [this] { copyPasswordButtonPressed(); });
  QObject::connect(meetingSecretCopyButton, &QPushButton::clicked,
                   [this] { meetingSecretButtonPressed(); });
  QObject::connect(meetingUrlButton, &QPushButton::clicked, [this] { urlButtonPressed(); });
  QObject::connect(shareMeetingInfoButton, &QPushButton::clicked,
                   [this] { meetingShareButtonPressed(); });
  setView(root);
}

// Data set before the view was loaded is written to the labels here.
void QMMeetingInfoViewController::viewDidLoad() {
  QMPopoverContentViewController::viewDidLoad();
  setupView();
}

// A null record is allowed: setupView then falls back to the config, if there is one.
void QMMeetingInfoViewController::setMeetingInfo(std::shared_ptr<QMConferenceItemModel> info) {
  meetingInfo_ = std::move(info);
  setupView();
}

void QMMeetingInfoViewController::setMeetingGuiConfig(const std::optional<QMMeetingGuiTexts>& config) {
  guiConfig_ = config;
  setupView();
}

void QMMeetingInfoViewController::setupView() {
  if (!isViewLoaded()) {
    // Loading ends in viewDidLoad, which calls setupView again with the view in place. The work is
    // therefore done already on return, and going on would only repeat it.
    view();  // loading fills it
    return;
  }
  // The width has to be set before updateLayout, which reads it back from the button when it
  // places the link row.
  const int linkButtonWidth = QMViewsIsEnglish() ? 200 : 75;
  meetingUrlButton->resize(linkButtonWidth, 17);
  if (meetingInfo_) {
    const QMConferenceItemModel& info = *meetingInfo_;
    const std::string name = info.appointmentName.value_or(std::string());
    if (name.empty()) {
      meetingNameLabel->setStringValue(QMParticipantsText("NO_APPOINTMENT_NAME"));
      meetingNameLabel->setToolTip(QString());
    } else {
      meetingNameLabel->setStringValue(StringUtils::stringWithAvailableWidth(name, 19));
      // The tool tip is for names too long for the label: 18 code points get none, 19 get the full
      // name. Clearing it otherwise keeps an earlier meeting's tip from staying behind.
      meetingNameLabel->setToolTip(qmparticipants::codePoints(name) > 18
                                       ? QString::fromStdString(name)
                                       : QString());
    }
    const std::string time = QMDateUtils::timeStringWithStartTime(info.starttimeGMT.value_or(0),
                                                                  info.endtimeGMT.value_or(0));
    if (!time.empty()) startEndTextField->setStringValue(time);
    if (nonEmpty(info.password)) passwordTextField->setStringValue(*info.password);
    if (nonEmpty(info.shareUrl)) meetingLinkUrl->setStringValue(linkShown(*info.shareUrl));
  } else if (guiConfig_) {
    // The config may lack any of its texts. This branch hides what belongs to a missing one, and
    // those hidden flags are what updateLayout goes by.
    const QMMeetingGuiTexts& options = *guiConfig_;
    const std::string topic = options.meetingTopic.value_or(std::string());
    meetingNameLabel->setStringValue(StringUtils::stringWithAvailableWidth(topic, 19));
    meetingNameLabel->setToolTip(
        qmparticipants::codePoints(topic) > 18 ? QString::fromStdString(topic) : QString());
    // An empty topic hides the label, where a record without a name shows a placeholder text
    // instead.
    meetingNameLabel->setHidden(topic.empty());
    const bool time = nonEmpty(options.meetingTime);
    startEndTextField->setStringValue(options.meetingTime.value_or(std::string()));
    startEndTextField->setHidden(!time);
    timeLabel->setHidden(!time);
    if (nonEmpty(options.meetingCode)) passwordTextField->setStringValue(*options.meetingCode);
    const bool secret = nonEmpty(options.meetingPassword);
    meetingSecret->setStringValue(options.meetingPassword.value_or(std::string()));
    // A braced list needs one element type, hence the casts to QWidget. The whole row is hidden
    // together, since updateLayout asks only meetingSecret whether the row shows.
    for (QWidget* w : {static_cast<QWidget*>(meetingSecretLabel), static_cast<QWidget*>(meetingSecret),
                       static_cast<QWidget*>(meetingSecretCopyButton), meetingSecretImg})
      w->setHidden(!secret);
    const bool link = nonEmpty(options.meetingUrl);
    meetingLinkUrl->setStringValue(link ? linkShown(*options.meetingUrl) : std::string());
    for (QWidget* w : {static_cast<QWidget*>(linkLabel), static_cast<QWidget*>(meetingLinkUrl),
                       static_cast<QWidget*>(meetingUrlButton), meetingUrlImg})
      w->setHidden(!link);
    // With a config, the invitation is its ready-made share text, so without that text there is
    // nothing for the button to copy.
    shareMeetingInfoButton->setHidden(!nonEmpty(options.meetingShareInfo));
  }
  // Comes last, as it depends on the hidden flags and the link button's width set above.
  updateLayout();
}

// Turns Qt's top-left geometry into a rectangle measured from the bottom left. In the full layout
// the background's top is 66 and its height 110 in a view 236 high, so y is 236 - 66 - 110 = 60.
// Before loading it returns an empty rectangle.
uikit::Rect QMMeetingInfoViewController::idAndLinkBackFrame() const {
  if (!idAndLinkBackView) return uikit::Rect{};
  const QWidget* root = idAndLinkBackView->parentWidget();
  const QRect g = idAndLinkBackView->geometry();
  return uikit::Rect{g.x(), root->height() - g.y() - g.height(), g.width(), g.height()};
}

// Picks the size by the rows showing, resizes the view and then places everything from the bottom
// left. It needs a loaded view.
void QMMeetingInfoViewController::updateLayout() {
  const bool link = qmparticipants::shown(meetingLinkUrl);
  const bool secret = qmparticipants::shown(meetingSecret);
  // Starts at the full layout, so the pointer is valid whatever the loop finds.
  const SizeRow* size = &kSizeRows[3];
  for (const SizeRow& row : kSizeRows)
    if (row.linkShown == link && row.passwordShown == secret) size = &row;
  // Both shown: the full layout, and the popover keeps its size.
  if (!(link && secret)) contentSize_ = size->view;
  const int height = size->view.height;
  view()->resize(size->view.width, height);

  placeFromBottomLeft(meetingNameLabel, uikit::Rect{14, height - 34, 290, 20});
  placeFromBottomLeft(timeLabel, uikit::Rect{14, height - 56, 50, 17});
  placeFromBottomLeft(startEndTextField, uikit::Rect{71, height - 56, 233, 17});
  // Here y counts from the top: 236 - 60 - 110 = 66 in the full layout. The background must have
  // its height before the rows inside are placed, because their positions count from its lower
  // edge.
  idAndLinkBackView->setGeometry(14, height - 60 - size->backHeight, 290, size->backHeight);
  placeFromBottomLeft(idAndLinkBackView, uikit::Rect{14, 60, 290, size->backHeight});
  // The rows inside the background, from its top: code, password, link.
  int y = size->backHeight - 30;
  placeFromBottomLeft(passwordLabel, uikit::Rect{12, y, 58, 17});
  placeFromBottomLeft(passwordTextField, uikit::Rect{71, y - 1, 172, 20});
  placeFromBottomLeft(passwordCopyButton, uikit::Rect{253, y + 2, 38, 17});
  if (secret) {
    y -= 30;
    placeFromBottomLeft(meetingSecretLabel, uikit::Rect{12, y, 58, 17});
    placeFromBottomLeft(meetingSecret, uikit::Rect{71, y - 1, 172, 20});
    placeFromBottomLeft(meetingSecretCopyButton, uikit::Rect{253, y + 2, 38, 17});
    placeFromBottomLeft(meetingSecretImg, uikit::Rect{233, y + 1, 20, 16});
  }
  if (link) {
    placeFromBottomLeft(linkLabel, uikit::Rect{12, 20, 50, 17});
    placeFromBottomLeft(meetingLinkUrl, uikit::Rect{71, 19, 172, 20});
    placeFromBottomLeft(meetingUrlImg, uikit::Rect{233, 21, 20, 16});
    // The button keeps the width setupView gave it by language, unlike the fixed 38 of the other
    // copy buttons.
    placeFromBottomLeft(meetingUrlButton,
                        uikit::Rect{253, 22, meetingUrlButton->width(), 17});
  }
  placeFromBottomLeft(shareMeetingInfoButton, uikit::Rect{164, 14, 140, 20});
  placeFromBottomLeft(hovLine, uikit::Rect{14, 44, 290, 1});
  placeFromBottomLeft(linkCpoyTips, uikit::Rect{14, 14, 140, 20});
}

// With a record the text is put together from translated pieces, and a missing value goes in as an
// empty string. With a config its share text is returned unchanged. With neither the result is
// empty.
std::string QMMeetingInfoViewController::invitationText() const {
  if (!meetingInfo_) {
    return guiConfig_ ? guiConfig_->meetingShareInfo.value_or(std::string()) : std::string();
  }
  const QMConferenceItemModel& info = *meetingInfo_;
  const std::string time = QMDateUtils::timeStringWithStartTime(info.starttimeGMT.value_or(0),
                                                                info.endtimeGMT.value_or(0));
  std::string text = QMParticipantsText("share_meeting_code_text_external");
  text += QMFormatWithArgument(QMParticipantsText("share_meeting_code_text_2"),
                               info.appointmentName.value_or(std::string()));
  text += QMFormatWithArgument(QMParticipantsText("share_meeting_code_text_3"), time);
  text += QMFormatWithArgument(QMParticipantsText("share_meeting_code_text_4"),
                               info.password.value_or(std::string()));
  text += QMFormatWithArgument(QMParticipantsText("share_meeting_code_text_5"),
                               info.shareUrl.value_or(std::string()));
  // These closing pieces take no value, so they are appended without formatting.
  for (const char* key :
       {"share_meeting_code_text_6", "share_meeting_code_text_7", "share_meeting_code_text_8"})
    text += QMParticipantsText(key);
  return text;
}

// Returns nothing when no source is set or the field is absent; copy treats that like an empty
// text.
std::optional<std::string> QMMeetingInfoViewController::copiedText(CopyRow row) const {
  if (row == CopyRow::kInvitation) {
    if (!meetingInfo_ && !guiConfig_) return std::nullopt;
    return invitationText();
  }
  if (meetingInfo_) {
    // The copied link is shortJumpUrl, while the label shows shareUrl. The record's password field
    // is the value shown in the code row.
    return row == CopyRow::kLink ? meetingInfo_->shortJumpUrl : meetingInfo_->password;
  }
  if (!guiConfig_) return std::nullopt;
  switch (row) {
    case CopyRow::kCode:
      return guiConfig_->meetingCode;
    case CopyRow::kPassword:
      return guiConfig_->meetingPassword;
    // The invitation has returned above, so only the link gets here.
    default:
      return guiConfig_->meetingUrl;
  }
}

void QMMeetingInfoViewController::copy(CopyRow row) {
  const CopyRowAction& action = copyActionFor(row);
  QMTellHostButtonClicked(delegate_, action.eventId);
  // Cleared first, so when the row has no text the clipboard ends up empty and a paste doesn't
  // bring back something copied earlier.
  uikit::setClipboardText(std::string());
  const std::optional<std::string> text = copiedText(row);
  if (nonEmpty(text)) uikit::setClipboardText(*text);
  if (currentPopover()) currentPopover()->close();
  // A manager set on this controller takes precedence over the shared one.
  QMToastManager* toasts = toasts_ ? toasts_ : QMToastManager::sharedInstance();
  toasts->generate(action.toast, publisher_);
}

// ---- Phone join

namespace {

// One setting for all controllers, made on first use. It is never deleted, so it stays usable
// while other statics are destroyed at exit.
QMHostSetting& webHostSetting() {
  static auto* h = new QMHostSetting();
  return *h;
}

// A value of another type counts as missing: a number stored as 123 and not "123" gives an empty
// text and a warning. The index serves only the log.
std::string textOf(const nlohmann::json& entry, const char* key, size_t index) {
  const auto it = entry.find(key);
  if (it != entry.end() && it->is_string()) return it->get<std::string>();
  QMLogWarn("QMPhoneEnterViewController", "dial-in entry %zu has no text \"%s\"", index, key);
  return std::string();
}

}  // namespace

bool QMPhoneEnterViewController::setWebHost(const std::string& host) {
  if (!webHostSetting().set(host)) {
    QMLogWarn("QMPhoneEnterViewController", "the web host is a host name and port only");
    return false;
  }
  return true;
}

std::string QMPhoneEnterViewController::webHost() { return webHostSetting().get(); }

QMPhoneEnterViewController::QMPhoneEnterViewController(const std::string& nibName,
                                                       std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle), uikit::PopoverBehavior::kTransient) {}

QMPhoneEnterViewController::~QMPhoneEnterViewController() = default;

// Joins country and number with four spaces: countryEn "France" and number "123" give "France
// 123" in English. An index past the end gives an empty text without a warning, since a list
// shorter than the popover is normal.
std::string QMPhoneEnterViewController::lineText(const std::optional<nlohmann::json>& list,
                                                 size_t i, bool english) {
  if (!list || !list->is_array() || i >= list->size()) return std::string();
  const nlohmann::json& entry = (*list)[i];
  if (!entry.is_object()) {
    QMLogWarn("QMPhoneEnterViewController", "dial-in entry %zu is no dictionary", i);
    return std::string();
  }
  return textOf(entry, english ? "countryEn" : "countryZh", i) + "    " +
         textOf(entry, "number", i);
}

std::string QMPhoneEnterViewController::line(size_t i) const {
  // Also answers before loading, when the labels don't exist yet, with an empty text.
  return i < kLines && lines_[i] ? lines_[i]->stringValue() : std::string();
}

void QMPhoneEnterViewController::loadView() {
  auto* root = new QMView();
  root->setBackgroundColor(uikit::Color::white());
  root->resize(300, 240);
  phoneTitleLabel_ = label(root, kMediumFont, 14, uikit::Color::black());
  phoneTitleLabel_->setStringValue(QMParticipantsText("PHONE_ENTER_TITLE"));
  phoneTitleLabel_->setGeometry(16, 12, 268, 20);
  phoneDescLabel_ = label(root, kRegularFont, 12, hex("#000000", 0.6));
  phoneDescLabel_->setStringValue(QMParticipantsText("PHONE_ENTER_DESC"));
  phoneDescLabel_->setGeometry(16, 36, 268, 18);
  for (size_t i = 0; i < kLines; ++i) {
    lines_[i] = label(root, "ArialMT", 12, hex("#4A4A4A"));
    // Lets the user select a number and copy it from the label.
    lines_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Coordinates count from the top here. Lines start at 62 and follow every 24, so a sixth ends
    // at 202, above the button at 210; a seventh would run into it.
    lines_[i]->setGeometry(16, 62 + static_cast<int>(i) * 24, 268, 20);
  }
  morePhone_ = new NXFancyButton(root);
  morePhone_->setFancyTitleWithText(QMParticipantsText("MORE_PHONE_TIPS"), hex("#177EE6"),
                                    typeface(kRegularFont, 12));
  morePhone_->setGeometry(16, 210, 268, 20);
  QObject::connect(morePhone_, &QPushButton::clicked, [this] { morePhoneButtonPressed(); });
  setView(root);
}

void QMPhoneEnterViewController::viewDidLoad() {
  QMPopoverContentViewController::viewDidLoad();
  setupView();
}

void QMPhoneEnterViewController::setDailPhoneList(const std::optional<nlohmann::json>& list) {
  if (list && !list->is_array())
    QMLogWarn("QMPhoneEnterViewController", "the dial-in list is no list; no line shows");
  // A value that is no array is stored all the same. lineText then gives empty texts, which clears
  // the lines of an earlier list.
  list_ = list;
  setupView();
}

void QMPhoneEnterViewController::setupView() {
  if (!isViewLoaded()) {
    view();
    return;
  }
  const bool english = QMViewsIsEnglish();
  // Writes each label, also those past the end of the list, so no number from a longer list stays.
  for (size_t i = 0; i < kLines; ++i) lines_[i]->setStringValue(lineText(list_, i, english));
}

void QMPhoneEnterViewController::morePhoneButtonPressed() {
  const std::string host = webHost();
  if (host.empty()) {
    QMLogWarn("QMPhoneEnterViewController", "no web host is set; the numbers page stays closed");
    return;
  }
  // Nothing is put between host and path, so the path has to bring its own leading slash.
  foundation::openUrl("https://" + host + kPhonePagePath);
}
