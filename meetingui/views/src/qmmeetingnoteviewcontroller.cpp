#include "qmviews/qmmeetingnoteviewcontroller.h"

#include "foundation/notification.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmmeetingnotepopovers.h"
#include "qmviews/qmpagemessages.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews/qmwindowmanager.h"
#include "qmviews_internal.h"

namespace {

constexpr const char* kNoteLog = "QMMeetingNoteViewController";
constexpr double kAloneSeconds = 5.0;

using Outlet = uikit::Label* QMMeetingNoteViewController::*;

// The introduction's labels: colour, font and the text's key (none: the
// layout's own text).
struct LabelStyleRow {
  Outlet outlet;
  const char* color;
  double alpha;
  const char* font;
  double size;
  const char* key;
};
constexpr LabelStyleRow kLabelStyles[] = {
    {&QMMeetingNoteViewController::meetingNoteTitle, "#000000", 0.8, "PingFangSC-Medium", 14, "NOTE_TITLE"},
    {&QMMeetingNoteViewController::sublabelTitle, "#0079F2", 1.0, "PingFangSC-Regular", 16, "WELCOME_USE_NOTE"},
    {&QMMeetingNoteViewController::sublabel1, "#1F3858", 0.6, "PingFangSC-Regular", 14, "NOTE_DESC_1"},
    {&QMMeetingNoteViewController::sublabel2, "#1F3858", 0.6, "PingFangSC-Regular", 14, "NOTE_DESC_2"},
    {&QMMeetingNoteViewController::subtips1, "#1F3858", 0.6, "PingFangSC-Regular", 10, "NOTE_TIPS_1"},
    {&QMMeetingNoteViewController::subtips2, "#1F3858", 0.6, "PingFangSC-Regular", 10, "NOTE_TIPS_2"},
    {&QMMeetingNoteViewController::acceptUserInterfaceBetterLabel, "#000000", 0.8, "PingFangSC-Regular", 14, nullptr},
    {&QMMeetingNoteViewController::sendMailLabel, "#000000", 0.8, "PingFangSC-Regular", 14, nullptr},
    {&QMMeetingNoteViewController::defaultLanguageLabel, "#000000", 0.8, "PingFangSC-Regular", 14, nullptr},
    {&QMMeetingNoteViewController::chineseLabel, "#000000", 0.8, "PingFangSC-Regular", 14, nullptr},
    {&QMMeetingNoteViewController::englishLabel, "#000000", 0.8, "PingFangSC-Regular", 14, nullptr},
};

QWidget* widgetOf(QMMeetingNoteViewController& c, int row) {
  switch (row) {
    case 0: return c.defaultLanguageLabel;
    case 1: return c.chineseButton;
    case 2: return c.chineseLabel;
    case 3: return c.englishButton;
    case 4: return c.englishLabel;
    case 5: return c.sendMailCheckBox;
    case 6: return c.sendMailLabel;
    case 7: return c.acceptUserInterfaceBetterCheckBox;
    case 8: return c.acceptUserInterfaceBetterLabel;
    case 9: return c.acceptUserInterfaceBetterButton;
    default: return nullptr;
  }
}

// The English interface's shifts, relative to the current frames, in the
// design's coordinates (y grows upwards).
struct ShiftRow {
  int dx, dy, dw, dh;
};
// In widgetOf's order.
constexpr ShiftRow kEnglishShifts[] = {
    {-5, 1, 0, 0},  {-10, 0, 0, 0}, {-10, -1, 15, 2}, {-5, 0, 0, 0}, {-5, -1, 15, 2},
    {-5, 0, 0, 0},  {-5, 0, 0, 0},  {-5, 0, 0, 0},    {-5, 0, 0, 0}, {-8, 0, 20, 0},
};

uikit::Label* label(QWidget* parent, uikit::Rect frame, const std::string& text = std::string()) {
  auto* l = new uikit::Label(text, parent);
  l->setWordWrap(true);
  uikit::setFrame(l, frame);
  return l;
}

}  // namespace

QMMeetingNoteViewController::QMMeetingNoteViewController(
    std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
    std::function<void()> cancelHandler)
    : conferenceManager_(std::move(conferenceManager)), cancelHandler_(std::move(cancelHandler)) {
  QMRegisterMeetingNotePopovers();
  std::weak_ptr<int> alive = alive_;
  onlySelfTimer_ = std::make_unique<QMTimer>(kAloneSeconds, false, [this, alive] {
    if (alive.lock()) checkOnlySelf();
  });
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.addObserver(this, "GetAppointmentDetail", [this, alive](const foundation::Notification&) {
    if (alive.lock()) setupView();
  });
  center.addObserver(this, "OnlineOfflineChangeNotification",
                     [this, alive](const foundation::Notification&) {
                       if (alive.lock()) checkIsSelfInMeeting();
                     });
  center.addObserver(this, "MeetingNoteTranslateOpen", [this, alive](const foundation::Notification& n) {
    const foundation::Value* v = n.value("language");
    const std::string language = v ? v->textValue().value_or(std::string()) : std::string();
    QMPerformBlockOnMainThread([this, alive, language] {
      if (alive.lock()) translateOpen(language);
    });
  });
}

QMMeetingNoteViewController::~QMMeetingNoteViewController() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  alive_.reset();
  onlySelfTimer_->stopTimer();
  if (meetingNoteView != nullptr &&
      QMMeetingNoteManager::sharedInstance().meetingCaptionView() == meetingNoteView) {
    QMMeetingNoteManager::sharedInstance().initMeetingCaptionView(nullptr);
  }
}

void QMMeetingNoteViewController::loadView() {
  auto* root = new QMView();
  root->setBackgroundColor(qmviews::hex("#FFFFFF", 1.0));
  root->resize(kWidth, kHeight);
  setView(root);

  meetingNoteTitle = label(root, {16, 14, 200, 20});
  noteSettingButton = new NXFancyButton(root);
  uikit::setFrame(noteSettingButton, {228, 12, 36, 24});
  noteSettingButton->setFancyTitleWithText("···", qmviews::hex("#1F3858", 0.6),
                                           QMFontUtils::fontWithName(qmviews::kRegularFont, 14));
  QObject::connect(noteSettingButton, &QPushButton::clicked, root, [this] { meetingNoteButtonPressed(); });
  closeButton = new NXFancyButton(root);
  uikit::setFrame(closeButton, {268, 12, 24, 24});
  closeButton->setFancyTitleWithText("×", qmviews::hex("#1F3858", 0.6),
                                     QMFontUtils::fontWithName(qmviews::kRegularFont, 16));
  QObject::connect(closeButton, &QPushButton::clicked, root, [this] { closeButtonPressed(); });

  openMainView = new QMView(root);
  openMainView->setBackgroundColor(qmviews::hex("#FFFFFF", 1.0));
  uikit::setFrame(openMainView, {0, 48, kWidth, kHeight - 48});
  labelView = new QMView(openMainView);
  labelView->setBackgroundColor(qmviews::hex("#FFFFFF", 1.0));
  uikit::setFrame(labelView, {0, 0, kWidth, 236});
  sublabelTitle = label(labelView, {24, 12, 252, 26});
  sublabel1 = label(labelView, {24, 48, 252, 44});
  sublabel2 = label(labelView, {24, 98, 252, 44});
  subtips1 = label(labelView, {24, 152, 252, 32});
  subtips2 = label(labelView, {24, 190, 252, 32});

  openSubtitleView = new QMView(openMainView);
  openSubtitleView->setBackgroundColor(qmviews::hex("#FFFFFF", 1.0));
  uikit::setFrame(openSubtitleView, {0, 244, kWidth, 110});
  sendMailCheckBox = new uikit::CheckBox("", openSubtitleView);
  sendMailCheckBox->setFrame({24, 0, 20, 20});
  sendMailLabel = label(openSubtitleView, {48, 0, 228, 20}, QMViewsText("NOTE_SEND_MAIL"));
  acceptUserInterfaceBetterCheckBox = new uikit::CheckBox("", openSubtitleView);
  acceptUserInterfaceBetterCheckBox->setFrame({24, 34, 20, 20});
  acceptUserInterfaceBetterLabel = label(openSubtitleView, {48, 34, 110, 20}, QMViewsText("NOTE_ACCEPT_TRAIN"));
  acceptUserInterfaceBetterButton = new NXFancyButton(openSubtitleView);
  uikit::setFrame(acceptUserInterfaceBetterButton, {160, 34, 116, 20});
  QObject::connect(acceptUserInterfaceBetterButton, &QPushButton::clicked, root,
                   [this] { betterPerformanceButtonPressed(); });
  defaultLanguageLabel = label(openSubtitleView, {24, 72, 96, 20}, QMViewsText("NOTE_SPEAK_LANGUAGE"));
  chineseButton = new uikit::RadioButton("", openSubtitleView);
  chineseButton->setAutoExclusive(false);
  chineseButton->setFrame({128, 72, 20, 20});
  chineseButton->setAction([this] { chineseButtonPressed(); });
  chineseLabel = label(openSubtitleView, {150, 72, 48, 20}, QMViewsText("NOTE_LANGUAGE_CHINESE"));
  englishButton = new uikit::RadioButton("", openSubtitleView);
  englishButton->setAutoExclusive(false);
  englishButton->setFrame({204, 72, 20, 20});
  englishButton->setAction([this] { englishButtonPressed(); });
  englishLabel = label(openSubtitleView, {226, 72, 52, 20}, QMViewsText("NOTE_LANGUAGE_ENGLISH"));

  openCaptionView = new QMView(openMainView);
  uikit::setFrame(openCaptionView, {24, 372, 252, 40});
  openCaptionButton = new NXFancyButton(openCaptionView);
  uikit::setFrame(openCaptionButton, {0, 0, 252, 40});
  QObject::connect(openCaptionButton, &QPushButton::clicked, root, [this] { openNoteButtonPressed(); });

  meetingNoteView = new QMMeetingCaptionView(root);
  uikit::setFrame(meetingNoteView, {0, 48, kWidth, kHeight - 48});
  meetingNoteView->hide();
  noteSettingButton->hide();
}

void QMMeetingNoteViewController::showView() { setupView(); }

void QMMeetingNoteViewController::setupView() {
  std::weak_ptr<int> alive = alive_;
  QMPerformBlockOnMainThread([this, alive] {
    if (alive.lock()) setupViewOnMain();
  });
}

void QMMeetingNoteViewController::setupViewOnMain() {
  view();
  QMMeetingNoteManager::sharedInstance().initMeetingCaptionView(meetingNoteView);
  for (const LabelStyleRow& row : kLabelStyles) {
    uikit::Label* l = this->*row.outlet;
    l->setTextColor(qmviews::hex(row.color, row.alpha));
    l->setFont(QMFontUtils::fontWithName(row.font, row.size));
    if (row.key != nullptr) l->setStringValue(QMViewsText(row.key));
  }
  acceptUserInterfaceBetterButton->setFancyTitleWithText(
      QMViewsText("BETTER_PERFORMANCE"), qmviews::hex("#0179F2", 1.0),
      QMFontUtils::fontWithName(qmviews::kRegularFont, 14), uikit::TextAlignment::kLeft);

  const bool english = QMViewsIsEnglish();
  if (!conferenceManager_->isOpenSummary()) {
    openMainView->show();
    noteSettingButton->hide();
    meetingNoteView->hide();
    openCaptionView->setBackgroundColor(qmviews::hex("#0179F2", 1.0));
    openSubtitleView->show();
    sendMailCheckBox->setState(uikit::ControlState::kOn);
    openCaptionButton->setFancyTitleWithText(QMViewsText("CAPTION_MASTER_OPEN_TIPS"),
                                             qmviews::hex("#FFFFFF", 1.0),
                                             QMFontUtils::fontWithName("PingFangSC-Medium", 14));
    if (english) {
      englishButtonPressed();
      updateSubViewLayoutForEnglishApp();
    } else {
      chineseButtonPressed();
    }
    return;
  }
  openMainView->hide();
  noteSettingButton->show();
  meetingNoteView->show();
  if (hasLoadWebView_) {
    meetingNoteView->onScrollBottom();
    return;
  }
  const std::string address =
      QMNotesPageAddress(conferenceManager_->meetingSummaryRtShowUrl().value_or(std::string()),
                         english, conferenceManager_->summaryLanguage());
  std::weak_ptr<int> alive = alive_;
  meetingNoteView->loadWebViewWithUrl(address, [this, alive] {
    if (alive.lock()) checkIsSelfInMeeting();
  });
  hasLoadWebView_ = true;
  if (english) updateSubViewLayoutForEnglishApp();
}

void QMMeetingNoteViewController::openNoteButtonPressed() {
  const std::string language =
      chineseButton->state() == uikit::ControlState::kOn ? "zh" : "en";
  const bool sendMail = sendMailCheckBox->state() == uikit::ControlState::kOn;
  const bool isTrain = acceptUserInterfaceBetterCheckBox->state() == uikit::ControlState::kOn;
  QMMessageMode::sharedInstance().actionLog("meetingNote-start-button");
  foundation::NotificationCenter::defaultCenter().post("StartMeetingNoteBySelf");
  const auto publisher = conferenceManager_->publisher();
  const auto api = conferenceManager_->meetingApi();
  if (!api) return;
  std::weak_ptr<int> alive = alive_;
  std::weak_ptr<QMConferenceManagerProtocol> service = conferenceManager_;
  api->openSummaryWithAppointment(
      publisher ? publisher->participant.get() : nullptr, language, isTrain, sendMail,
      [this, alive, service, language](const std::optional<nlohmann::json>& reply) {
        if (auto s = service.lock()) {
          s->setIsOpenSummary(true);
          s->setSummaryLanguage(language);
        }
        QMLogInfo(kNoteLog, "openSummary success: %s",
                  reply ? reply->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str()
                        : "null");
        if (alive.lock()) showView();
        QMLGXLogger::sharedInstance().commitMonitorLevel(
            QMLGXLogger::kLevelInfo, QMLGXLogger::kGroupAction,
            {{"value", "summaryAction"}, {"isOpen", true}});
      },
      [](const std::optional<std::string>&, const std::optional<std::string>& message) {
        QMLogInfo(kNoteLog, "openSummary failed: %s", message.value_or("").c_str());
      });
}

void QMMeetingNoteViewController::meetingNoteButtonPressed() {
  auto* settings = dynamic_cast<QMMeetingNoteSettingViewController*>(
      QMPopoverViewManager::sharedInstance()->meetingNoteSettingViewController());
  if (settings == nullptr) return;
  // The handlers may run on the meeting API's delivery queue; the page is
  // only looked at on the main thread.
  QPointer<QMMeetingCaptionView> page(meetingNoteView);
  const auto onPage = [page](std::function<void(QMMeetingCaptionView&)> call) {
    QMPerformBlockOnMainThread([page, call] {
      if (page) call(*page);
    });
  };
  settings->setConferenceManager(
      conferenceManager_,
      [onPage](const std::string& language) {
        onPage([language](QMMeetingCaptionView& v) { v.changeTranslageLanguage(language); });
      },
      [onPage](const std::string& language) {
        onPage([language](QMMeetingCaptionView& v) { v.changeSpeakerLanguage(language); });
      },
      [onPage] { onPage([](QMMeetingCaptionView& v) { v.closeTranslate(); }); });
  settings->currentPopover()->showRelativeToRect(
      uikit::Rect{0, 0, noteSettingButton->width(), noteSettingButton->height()}, noteSettingButton,
      uikit::RectEdge::kMinY);
}

void QMMeetingNoteViewController::chineseButtonPressed() { qmviews::setRadioOn(chineseButton, englishButton); }

void QMMeetingNoteViewController::englishButtonPressed() { qmviews::setRadioOn(englishButton, chineseButton); }

void QMMeetingNoteViewController::betterPerformanceButtonPressed() {
  QMWindowManager::sharedInstance()->showToastSubTitleBetterWindow();
}

void QMMeetingNoteViewController::closeButtonPressed() {
  if (cancelHandler_) cancelHandler_();
}

void QMMeetingNoteViewController::checkIsSelfInMeeting() {
  if (!conferenceManager_->isSelfInMeeting()) {
    lastSelfInMeetingFlag_ = false;
    stopOnlyCheckTimer();
    return;
  }
  if (lastSelfInMeetingFlag_) return;
  std::weak_ptr<int> alive = alive_;
  QMPerformBlockOnMainThread([this, alive] {
    if (!alive.lock() || !hasLoadWebView_ || lastSelfInMeetingFlag_) return;
    startOnlyCheck();
    lastSelfInMeetingFlag_ = true;
  });
}

void QMMeetingNoteViewController::startOnlyCheck() {
  // startTimer drops a pending check first.
  onlySelfTimer_->startTimer();
}

void QMMeetingNoteViewController::stopOnlyCheckTimer() { onlySelfTimer_->stopTimer(); }

void QMMeetingNoteViewController::checkOnlySelf() {
  if (meetingNoteView != nullptr) meetingNoteView->onlyOnePersonInMeeting();
}

void QMMeetingNoteViewController::translateOpen(const std::string& language) {
  if (!language.empty() && meetingNoteView != nullptr) meetingNoteView->changeTranslageLanguage(language);
}

void QMMeetingNoteViewController::updateSubViewLayoutForEnglishApp() {
  if (loadEnViewCount_ > 1) return;
  ++loadEnViewCount_;
  view();
  for (size_t i = 0; i < sizeof(kEnglishShifts) / sizeof(kEnglishShifts[0]); ++i) {
    QWidget* w = widgetOf(*this, static_cast<int>(i));
    const ShiftRow& s = kEnglishShifts[i];
    const QRect g = w->geometry();
    // A taller frame grows upwards in the design's coordinates.
    w->setGeometry(g.x() + s.dx, g.y() - s.dy - s.dh, g.width() + s.dw, g.height() + s.dh);
  }
}
