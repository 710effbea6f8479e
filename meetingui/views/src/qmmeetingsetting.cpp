#include "qmviews/qmmeetingsetting.h"

#include "foundation/notification.h"
#include "qmauxviews_internal.h"
#include "qmconference/qmfeedclient.h"
#include "qmrtc/qmrtcmediastream.h"
#include "qmsdk/qmclientconfigmanager.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingconfiginternal.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmsdk/userpersistentdata.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "qmviews_internal.h"

namespace {

using qmviews::hex;
using qmviews::kRegularFont;

QFont regular(double size) { return QMFontUtils::fontWithName(kRegularFont, size); }

// A row's place in the full layout, from the popover's bottom.
struct RowFrame {
  int y;
  int height;
};
constexpr RowFrame kAvRow{0, 50};
constexpr RowFrame kDefaultEnterRow{50, 134};
constexpr RowFrame kBeautyRow{184, 50};
constexpr RowFrame kBackgroundRow{234, 50};
constexpr RowFrame kCellPhoneRow{284, 50};
constexpr RowFrame kNoteRow{334, 50};
// The separators' heights from the bottom, line1 to line5.
constexpr int kLineY[5] = {184, 234, 284, 334, 50};

void placeRow(QWidget* row, int y, int height) {
  row->setProperty("rowY", y);
  row->setProperty("rowHeight", height);
  qmviews::placeFromBottomLeft(row, {0, y, QMMeetingSettingViewController::kWidth, height});
}

// Places every child of page again by its bottom-left place (after the page
// changed height).
void replaceRows(QWidget* page) {
  for (QObject* child : page->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || !w->property("rowY").isValid()) continue;
    placeRow(w, w->property("rowY").toInt(), w->property("rowHeight").toInt());
  }
}

QMView* makeRow(QWidget* page, RowFrame frame) {
  auto* row = new QMView(page);
  row->setBackgroundColor(uikit::Color::white());
  placeRow(row, frame.y, frame.height);
  return row;
}

uikit::Label* rowLabel(QWidget* row, const std::string& text, double size, uikit::Color color,
                       uikit::Rect frame) {
  uikit::Label* label = qmviews::plainLabel(row, text, kRegularFont, size, color);
  label->setTextAlignment(uikit::TextAlignment::kLeft);
  qmviews::placeFromBottomLeft(label, frame);
  return label;
}

NXFancyButton* rowButton(QWidget* row) {
  auto* button = new NXFancyButton(row);
  qmviews::placeFromBottomLeft(button, {16, 12, 214, 26});
  return button;
}

void setRowTitle(NXFancyButton* button, const char* key, double alpha) {
  button->setFancyTitleWithText(QMViewsText(key), hex("#1F3858", alpha), regular(14),
                                uikit::TextAlignment::kLeft);
}

}  // namespace

// ---- The check box

QMCheckImageButton::QMCheckImageButton(QWidget* parent) : NXFancyButton(parent) {
  setChecked(false);
}

void QMCheckImageButton::setChecked(bool on) {
  on_ = on;
  setImage(QMViewsImage(imageName()));
}

// ---- The popover

QMMeetingSettingViewController::QMMeetingSettingViewController(const std::string& nibName,
                                                               std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, bundle ? bundle : QMViewsBundle(),
                                     uikit::PopoverBehavior::kTransient) {
  qmnotify::observe<qmnotify::SelfCellPhoneLeave>(this, [this, life = lifetime_.handle()] {
    QMOnMain(life, [this] { updateCellPhoneLeaveTips(); });
  });
}

QMMeetingSettingViewController::~QMMeetingSettingViewController() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void QMMeetingSettingViewController::setManagers(QMWindowManager* windows, QMToastManager* toasts) {
  windows_ = windows;
  toasts_ = toasts;
}

QMWindowManager* QMMeetingSettingViewController::windows() const {
  return windows_ ? windows_ : QMWindowManager::sharedInstance();
}

QMToastManager* QMMeetingSettingViewController::toasts() const {
  return toasts_ ? toasts_ : QMToastManager::sharedInstance();
}

void QMMeetingSettingViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(kWidth, kFullHeight);
  mainView_ = new QMView(root);
  mainView_->setGeometry(0, 0, kWidth, kFullHeight);
  mainView_->setBackgroundColor(uikit::Color::white());
  QWidget* page = mainView_;

  avSettingView_ = makeRow(page, kAvRow);
  audioAndViewoSettingButton_ = rowButton(avSettingView_);
  audioAndViewoSettingButton_->setObjectName("avSettingButton");

  defaultEnterView_ = makeRow(page, kDefaultEnterRow);
  enterMeetingLabel_ = rowLabel(defaultEnterView_, QMViewsText("MEETING_SETTING_ENTER_MEETING"), 14,
                                hex("#1F3858", 0.4), {16, 100, 214, 20});
  microphoneMuteBox_ = new QMCheckImageButton(defaultEnterView_);
  qmviews::placeFromBottomLeft(microphoneMuteBox_, {16, 64, 16, 16});
  audioOpenLabel_ = rowLabel(defaultEnterView_, QMViewsText("MEETING_SETTING_AUDIO_OPEN"), 14,
                             hex("#1F3858", 1), {40, 62, 180, 20});
  cameraMuteBox_ = new QMCheckImageButton(defaultEnterView_);
  qmviews::placeFromBottomLeft(cameraMuteBox_, {16, 28, 16, 16});
  videoOpenLabel_ = rowLabel(defaultEnterView_, QMViewsText("MEETING_SETTING_VIDEO_OPEN"), 14,
                             hex("#1F3858", 1), {40, 26, 180, 20});

  beautyView_ = makeRow(page, kBeautyRow);
  beautyCheckBox_ = new QMCheckImageButton(beautyView_);
  qmviews::placeFromBottomLeft(beautyCheckBox_, {16, 17, 16, 16});
  videoBeautyLabel_ = rowLabel(beautyView_, QMViewsText("MEETING_SETTING_VIDEO_BEAUTY"), 14,
                               hex("#1F3858", 1), {40, 15, 140, 20});
  beautyBackView_ = new QMRoundView(beautyView_);
  qmviews::placeFromBottomLeft(beautyBackView_, {190, 17, 36, 16});
  beautyLabel_ = qmviews::plainLabel(beautyBackView_, QMViewsText("MEETING_SETTING_BEAUTY_BADGE"),
                                     kRegularFont, 11, hex("#FFFFFF", 1));
  beautyLabel_->setTextAlignment(uikit::TextAlignment::kCenter);
  beautyLabel_->setGeometry(0, 0, 36, 16);

  backgroundBlurView_ = makeRow(page, kBackgroundRow);
  backGroundBlurButton_ = rowButton(backgroundBlurView_);
  backgroundBlurLabel_ =
      rowLabel(backgroundBlurView_, std::string(), 14, hex("#1F3858", 1), {150, 15, 80, 20});

  callCellphoneView_ = makeRow(page, kCellPhoneRow);
  changeAudioToCellPhoneButton_ = rowButton(callCellphoneView_);

  meetingNoteView_ = makeRow(page, kNoteRow);
  autoSummaryLabel_ =
      rowLabel(meetingNoteView_, std::string(), 14, hex("#1F3858", 0.4), {16, 15, 214, 20});
  summaryStatus_ =
      rowLabel(meetingNoteView_, std::string(), 12, hex("#FF6F00", 1), {180, 15, 50, 20});

  for (int i = 0; i < 5; ++i) {
    lines_[i] = new QMView(page);
    lines_[i]->setBackgroundColor(hex("#1F3858", 0.06));
    lines_[i]->setProperty("rowY", kLineY[i]);
    lines_[i]->setProperty("rowHeight", 1);
  }
  replaceRows(page);

  QObject::connect(audioAndViewoSettingButton_, &QPushButton::clicked, root,
                   [this] { avSettingPressed(); });
  QObject::connect(backGroundBlurButton_, &QPushButton::clicked, root,
                   [this] { backgroundBlurPressed(); });
  QObject::connect(beautyCheckBox_, &QPushButton::clicked, root,
                   [this] { beautyCheckBoxClicked(); });
  QObject::connect(microphoneMuteBox_, &QPushButton::clicked, root,
                   [this] { microphoneMuteCheckBoxClicked(); });
  QObject::connect(cameraMuteBox_, &QPushButton::clicked, root,
                   [this] { cameraMuteCheckBoxClicked(); });
  QObject::connect(changeAudioToCellPhoneButton_, &QPushButton::clicked, root,
                   [this] { changeAudioToCellPhoneButtonPressed(); });
  setView(root);
}

void QMMeetingSettingViewController::viewDidLoad() {
  uikit::ViewController::viewDidLoad();
  setupView();
}

void QMMeetingSettingViewController::setConferenceManager(
    std::shared_ptr<QMConferenceManagerProtocol> manager) {
  conferenceManager_ = std::move(manager);
  if (isViewLoaded()) updateBeautyLabel();
}

void QMMeetingSettingViewController::setupView() {
  setCellPhoneTitle(1);
  setRowTitle(audioAndViewoSettingButton_, "MEETING_SETTING_AUDIO_VIDEO_SETTING", 1);
  setRowTitle(backGroundBlurButton_, "MEETING_SETTING_BACKGROUND_SETTING", 1);
  beautyBackView_->setBackgroundColor(hex("#D2D7DE", 1), hex("#D2D7DE", 1), 2);
  if (!QMViewsIsEnglish()) {
    const uikit::Rect f = uikit::frameOf(beautyBackView_);
    uikit::setFrame(beautyBackView_, {f.x - 30, f.y, f.width, f.height});
  }
  const bool open = conferenceManager_ && conferenceManager_->summary().isOpenSummary;
  autoSummaryLabel_->setStringValue(
      QMViewsText(open ? "MEETING_SETTING_SUMMARY_OPEN" : "MEETING_SETTING_SUMMARY_NOT_OPEN"));
  UserPersistentData& stored = UserPersistentData::sharedInstance();
  microphoneMuteBox_->setChecked(stored.readEnterAudioMuteFlag());
  cameraMuteBox_->setChecked(stored.readEnterVideoMuteFlag());
  updateBeautyLabel();
  updateSubviewLayout();
}

void QMMeetingSettingViewController::setCellPhoneTitle(double alpha) {
  setRowTitle(changeAudioToCellPhoneButton_, "MEETING_SETTING_CELLPHONE_TIPS", alpha);
}

void QMMeetingSettingViewController::updateBeautyLabel() {
  const std::shared_ptr<QMConferenceManagerProtocol>& cm = conferenceManager_;
  const std::shared_ptr<QMFeedClient> publisher = cm ? cm->publisher() : nullptr;
  const bool usable = cm && cm->audioVideo().isShowBeauty && publisher &&
                      publisher->videoEnabled() && cm->isVideoMeeting();
  const std::shared_ptr<QMSDKMeetingConfigInternal> config = cm ? cm->meetingConfig() : nullptr;
  videoBeautyLabel_->setTextColor(hex("#1F3858", usable ? 1 : 0.4));
  beautyCheckBox_->setEnabled(usable);
  beautyCheckBox_->setChecked(usable && config && config->beautyEnabled());
  // The background button follows the beauty row both ways.
  setRowTitle(backGroundBlurButton_, "MEETING_SETTING_BACKGROUND_SETTING", usable ? 1 : 0.4);
  backGroundBlurButton_->setEnabled(usable);
}

void QMMeetingSettingViewController::updateSubviewLayout() {
  const std::shared_ptr<QMSDKMeetingConfigInternal> config =
      conferenceManager_ ? conferenceManager_->meetingConfig() : nullptr;
  const bool internal = config && config->isQenInternal();
  if (internal && QMClientConfigManager::sharedInstance().isStaff()) return;
  int height;
  meetingNoteView_->hide();
  callCellphoneView_->hide();
  if (internal) {
    beautyView_->hide();
    lines_[0]->hide();
    height = 184;
    placeRow(defaultEnterView_, 50, kDefaultEnterRow.height);
    placeRow(avSettingView_, 0, kAvRow.height);
  } else {
    defaultEnterView_->hide();
    const bool background = config && config->showBackgroundBlurModule() &&
                            conferenceManager_->audioVideo().isShowBackgroundBlur;
    backgroundBlurView_->setVisible(background);
    if (background) {
      height = 145;
      placeRow(backgroundBlurView_, 50, kBackgroundRow.height);
      placeRow(beautyView_, 100, kBeautyRow.height);
    } else {
      height = 95;
      placeRow(beautyView_, 50, kBeautyRow.height);
    }
    placeRow(avSettingView_, 0, kAvRow.height);
  }
  view()->resize(kWidth, height);
  mainView_->setGeometry(0, 0, kWidth, height);
  replaceRows(mainView_);
}

void QMMeetingSettingViewController::avSettingPressed() {
  QMViewsTellHost(delegate_, "setting-open-button");
  windows()->showSettingWindowWithConferenceManager(conferenceManager_, delegate_);
  currentPopover()->close();
}

void QMMeetingSettingViewController::backgroundBlurPressed() {
  windows()->showBackgroundBlurWindowWithConferenceManager(conferenceManager_, delegate_);
  currentPopover()->close();
}

void QMMeetingSettingViewController::beautyCheckBoxClicked() {
  const std::shared_ptr<QMSDKMeetingConfigInternal> config =
      conferenceManager_ ? conferenceManager_->meetingConfig() : nullptr;
  if (!config) {
    QMLogWarn(qmviews::kModule, "no meeting configuration for the beauty choice");
    return;
  }
  const bool on = !config->beautyEnabled();
  config->setBeautyEnabled(on);
  beautyCheckBox_->setChecked(on);
  QMViewsTellHost(delegate_, on ? "setting-beauty-on-button" : "setting-beauty-off-button");
  QMViewsCommitAction(
      {{"value", "beautyAction"}, {"status", on ? "open" : "close"}, {"stage", "setting"}});
  if (const std::shared_ptr<QMFeedClient> publisher = conferenceManager_->publisher()) {
    // Refused (no effects' library): the service tells the person; the box
    // shows what the camera has.
    if (publisher->mediaStream() && !publisher->mediaStream()->setBeautyFlag(on)) {
      config->setBeautyEnabled(!on);
      beautyCheckBox_->setChecked(!on);
    }
  }
  qmnotify::post<qmnotify::BeautyChange>();
}

void QMMeetingSettingViewController::microphoneMuteCheckBoxClicked() {
  UserPersistentData& stored = UserPersistentData::sharedInstance();
  const bool was = stored.readEnterAudioMuteFlag();
  microphoneMuteBox_->setChecked(!was);
  QMMessageMode::sharedInstance().actionLog(was ? "setting-mic-off" : "setting-mic-on");
  stored.writeEnterAudioMuteFlag(!was);
}

void QMMeetingSettingViewController::cameraMuteCheckBoxClicked() {
  UserPersistentData& stored = UserPersistentData::sharedInstance();
  const bool was = stored.readEnterVideoMuteFlag();
  cameraMuteBox_->setChecked(!was);
  QMMessageMode::sharedInstance().actionLog(was ? "setting-camera-off" : "setting-camera-on");
  stored.writeEnterVideoMuteFlag(!was);
}

void QMMeetingSettingViewController::changeAudioToCellPhoneButtonPressed() {
  const std::shared_ptr<QMFeedClient> publisher =
      conferenceManager_ ? conferenceManager_->publisher() : nullptr;
  if (!publisher || publisher->isExtensionAndCellPhoneOnline() ||
      changeAudioToCellPhoneButton_->titleText() != QMViewsText("MEETING_SETTING_CELLPHONE_TIPS")) {
    return;
  }
  publisher->makeConferenceCellCall();
  setCellPhoneTitle(0.4);
  currentPopover()->close();
  toasts()->generateMeetingCallCellPhoneMessage(publisher);
  QMMessageMode::sharedInstance().actionLog("setting-call-self-phone");
}

void QMMeetingSettingViewController::updateCellPhoneLeaveTips() {
  const std::shared_ptr<QMFeedClient> publisher =
      conferenceManager_ ? conferenceManager_->publisher() : nullptr;
  if (!publisher || publisher->isExtensionAndCellPhoneOnline() || !isViewLoaded()) return;
  setCellPhoneTitle(1);
}

// ---- The new-feature tip

QMMeetingSettingNewTipsViewController::QMMeetingSettingNewTipsViewController(
    const std::string& nibName, std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, bundle ? bundle : QMViewsBundle(),
                                     uikit::PopoverBehavior::kApplicationDefined) {}

void QMMeetingSettingNewTipsViewController::loadView() {
  backView_ = new QMPopoverRootView();
  backView_->resize(240, 96);
  const uikit::Color white = hex("#FFFFFF", 1);
  settingTitle_ = qmviews::plainLabel(backView_, std::string(), "PingFangSC-Medium", 14, white);
  settingDesc_ = qmviews::plainLabel(backView_, std::string(), "PingFangSC-Medium", 14, white);
  settingDescEn_ = qmviews::plainLabel(backView_, std::string(), "PingFangSC-Medium", 14, white);
  settingDescEn_->setWraps(true);
  settingDescEn_->setLineSpacing(1);
  detailDesc_ = qmviews::plainLabel(backView_, std::string(), kRegularFont, 12, white);
  detailDesc_->setWraps(true);
  detailDesc_->setLineSpacing(1);
  qmviews::placeFromBottomLeft(settingDesc_, {14, 64, 190, 20});
  qmviews::placeFromBottomLeft(settingDescEn_, {14, 56, 190, 32});
  qmviews::placeFromBottomLeft(detailDesc_, {14, 14, 212, 40});
  closeButton_ = new NXFancyButton(backView_);
  closeButton_->setImage(QMViewsImage("conf_call_room_close"));
  qmviews::placeFromBottomLeft(closeButton_, {212, 70, 14, 14});
  QObject::connect(closeButton_, &QPushButton::clicked, backView_,
                   [this] { closeHoverButtonPressed(); });
  setView(backView_);
}

void QMMeetingSettingNewTipsViewController::viewDidLoad() {
  uikit::ViewController::viewDidLoad();
  setupView();
}

void QMMeetingSettingNewTipsViewController::setupView() {
  backView_->setBackgroundColor(hex("#0179F2", 1));
  settingDesc_->setStringValue(QMViewsText("NEW_TIPS_TITLE"));
  settingDescEn_->setStringValue(QMViewsText("NEW_TIPS_TITLE"));
  detailDesc_->setStringValue(QMViewsText("NEW_TIPS_DESC"));
  const bool english = QMViewsIsEnglish();
  settingDesc_->setHidden(english);
  settingDescEn_->setHidden(!english);
  if (english) {
    const uikit::Rect f = uikit::frameOf(detailDesc_);
    uikit::setFrame(detailDesc_, {f.x, f.y + 8, f.width, f.height});
  }
}

void QMMeetingSettingNewTipsViewController::closeHoverButtonPressed() {
  UserPersistentData::sharedInstance().writeNewVersionAlreadyShowFlag();
  currentPopover()->close();
}
