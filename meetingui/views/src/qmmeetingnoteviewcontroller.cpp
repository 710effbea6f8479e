#include "qmviews/qmmeetingnoteviewcontroller.h"

#include <algorithm>
#include <utility>

#include "foundation/notification.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmconference/qmfeednotifications.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotifications.h"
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

uikit::Label* label(QWidget* parent, const std::string& text = std::string()) {
  auto* l = new uikit::Label(text, parent);
  l->setWordWrap(true);
  return l;
}

}  // namespace

QMMeetingNoteViewController::QMMeetingNoteViewController(
    std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
    std::function<void()> cancelHandler)
    : conferenceManager_(std::move(conferenceManager)), cancelHandler_(std::move(cancelHandler)) {
  QMRegisterMeetingNotePopovers();
  const QMLifetimeHandle life = lifetime_;
  onlySelfTimer_ =
      std::make_unique<QMTimer>(kAloneSeconds, false, life.guard([this] { checkOnlySelf(); }));
  qmnotify::observe<qmnotify::GetAppointmentDetail>(this, life.guard([this] { setupView(); }));
  qmnotify::observe<qmnotify::OnlineOfflineChangeNotification>(
      this, life.guard([this] { checkIsSelfInMeeting(); }));
  qmnotify::observe<qmnotify::MeetingNoteTranslateOpen>(
      this, [this, life](const qmnotify::TranslatePayload& p) {
        const std::string language = p.language.value_or(std::string());
        QMOnMain(life, [this, language] { translateOpen(language); });
      });
}

QMMeetingNoteViewController::~QMMeetingNoteViewController() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  lifetime_.end();
  onlySelfTimer_->stopTimer();
  if (meetingNoteView != nullptr &&
      QMMeetingNoteManager::sharedInstance().meetingCaptionView() == meetingNoteView) {
    QMMeetingNoteManager::sharedInstance().initMeetingCaptionView(nullptr);
  }
}

void QMMeetingNoteViewController::loadView() {
  auto* root = new QMView();
  root->setBackgroundColor(qmviews::hex("#FFFFFF", 1.0));
  setView(root);

  meetingNoteTitle = label(root);
  noteSettingButton = new NXFancyButton(root);
  noteSettingButton->setFancyTitleWithText("···", qmviews::hex("#1F3858", 0.6),
                                           QMFontUtils::fontWithName(qmviews::kRegularFont, 14));
  QObject::connect(noteSettingButton, &QPushButton::clicked, root, [this] { meetingNoteButtonPressed(); });
  closeButton = new NXFancyButton(root);
  closeButton->setObjectName("noteCloseButton");
  closeButton->setFancyTitleWithText("×", qmviews::hex("#1F3858", 0.6),
                                     QMFontUtils::fontWithName(qmviews::kRegularFont, 16));
  QObject::connect(closeButton, &QPushButton::clicked, root, [this] { closeButtonPressed(); });

  openMainView = new QMView(root);
  openMainView->setBackgroundColor(qmviews::hex("#FFFFFF", 1.0));
  labelView = new QMView(openMainView);
  labelView->setBackgroundColor(qmviews::hex("#FFFFFF", 1.0));
  sublabelTitle = label(labelView);
  sublabel1 = label(labelView);
  sublabel2 = label(labelView);
  subtips1 = label(labelView);
  subtips2 = label(labelView);

  openSubtitleView = new QMView(openMainView);
  openSubtitleView->setBackgroundColor(qmviews::hex("#FFFFFF", 1.0));
  sendMailCheckBox = new uikit::CheckBox("", openSubtitleView);
  sendMailLabel = label(openSubtitleView, QMViewsText("NOTE_SEND_MAIL"));
  acceptUserInterfaceBetterCheckBox = new uikit::CheckBox("", openSubtitleView);
  acceptUserInterfaceBetterLabel = label(openSubtitleView, QMViewsText("NOTE_ACCEPT_TRAIN"));
  acceptUserInterfaceBetterButton = new NXFancyButton(openSubtitleView);
  QObject::connect(acceptUserInterfaceBetterButton, &QPushButton::clicked, root,
                   [this] { betterPerformanceButtonPressed(); });
  defaultLanguageLabel = label(openSubtitleView, QMViewsText("NOTE_SPEAK_LANGUAGE"));
  chineseButton = new uikit::RadioButton("", openSubtitleView);
  chineseButton->setAutoExclusive(false);
  chineseButton->setAction([this] { chineseButtonPressed(); });
  chineseLabel = label(openSubtitleView, QMViewsText("NOTE_LANGUAGE_CHINESE"));
  englishButton = new uikit::RadioButton("", openSubtitleView);
  englishButton->setAutoExclusive(false);
  englishButton->setAction([this] { englishButtonPressed(); });
  englishLabel = label(openSubtitleView, QMViewsText("NOTE_LANGUAGE_ENGLISH"));

  openCaptionView = new QMView(openMainView);
  openCaptionButton = new NXFancyButton(openCaptionView);
  QObject::connect(openCaptionButton, &QPushButton::clicked, root, [this] { openNoteButtonPressed(); });

  meetingNoteView = new QMMeetingCaptionView(root);
  meetingNoteView->hide();
  noteSettingButton->hide();
  // The pane fills the member panel, whatever its width; its texts wrap
  // and are laid out in their own fonts.
  styleTexts();
  root->setResizeHandler([this] { layoutPane(); });
  root->resize(kWidth, kHeight);
  layoutPane();
}

void QMMeetingNoteViewController::styleTexts() {
  for (const LabelStyleRow& row : kLabelStyles) {
    uikit::Label* l = this->*row.outlet;
    l->setTextColor(qmviews::hex(row.color, row.alpha));
    l->setFont(QMFontUtils::fontWithName(row.font, row.size));
    if (row.key != nullptr) l->setStringValue(QMViewsText(row.key));
  }
  acceptUserInterfaceBetterButton->setFancyTitleWithText(
      QMViewsText("BETTER_PERFORMANCE"), qmviews::hex("#0179F2", 1.0),
      QMFontUtils::fontWithName(qmviews::kRegularFont, 14), uikit::TextAlignment::kLeft);
}

void QMMeetingNoteViewController::layoutPane() {
  QWidget* root = view();
  const int w = root->width();
  const int h = root->height();
  const int inner = std::max(40, w - 2 * kMargin);
  meetingNoteTitle->setGeometry(16, 14, std::max(0, w - 16 - 80), 20);
  noteSettingButton->setGeometry(w - 72, 12, 36, 24);
  closeButton->setGeometry(w - 32, 12, 24, 24);
  openMainView->setGeometry(0, kHeaderHeight, w, std::max(0, h - kHeaderHeight));
  meetingNoteView->setGeometry(0, kHeaderHeight, w, std::max(0, h - kHeaderHeight));

  // The introduction, each text as tall as its lines at this width.
  int y = 12;
  const std::pair<uikit::Label*, int> intro[] = {
      {sublabelTitle, 10}, {sublabel1, 6}, {sublabel2, 12}, {subtips1, 6}, {subtips2, 0}};
  for (const auto& [l, gap] : intro) {
    const int lh = std::max(l->heightForWidth(inner), l->fontMetrics().height());
    l->setGeometry(kMargin, y, inner, lh);
    y += lh + gap;
  }
  labelView->setGeometry(0, 0, w, y + 8);

  // The options: a box or a radio button before each text; a text too
  // long for its row goes on under it.
  const int boxX = kMargin;
  const int textX = kMargin + 24;
  const int textWidth = std::max(40, w - textX - kMargin);
  auto lineHeight = [](uikit::Label* l, int width) {
    return std::max(20, l->heightForWidth(width));
  };
  int oy = 0;
  sendMailCheckBox->setGeometry(boxX, oy, 20, 20);
  int lh = lineHeight(sendMailLabel, textWidth);
  sendMailLabel->setGeometry(textX, oy, textWidth, lh);
  oy += lh + 14;
  acceptUserInterfaceBetterCheckBox->setGeometry(boxX, oy, 20, 20);
  const int trainWidth =
      std::min(textWidth, acceptUserInterfaceBetterLabel->fontMetrics().horizontalAdvance(
                              acceptUserInterfaceBetterLabel->text()) + 4);
  lh = lineHeight(acceptUserInterfaceBetterLabel, trainWidth);
  acceptUserInterfaceBetterLabel->setGeometry(textX, oy, trainWidth, lh);
  const int linkWidth = acceptUserInterfaceBetterButton->titleWidth() + 4;
  if (textX + trainWidth + 4 + linkWidth <= w - kMargin) {
    acceptUserInterfaceBetterButton->setGeometry(textX + trainWidth + 4, oy, linkWidth, 20);
    oy += lh + 14;
  } else {
    // Its own line, under the text where it fits there, else from the box.
    oy += lh + 2;
    const int linkX = linkWidth <= textWidth ? textX : boxX;
    acceptUserInterfaceBetterButton->setGeometry(linkX, oy, std::min(linkWidth, w - linkX - kMargin / 2), 20);
    oy += 20 + 14;
  }
  lh = lineHeight(defaultLanguageLabel, inner);
  defaultLanguageLabel->setGeometry(boxX, oy, inner, lh);
  oy += lh + 6;
  int x = boxX + 4;
  for (const auto& [radio, text] : {std::pair<uikit::RadioButton*, uikit::Label*>{chineseButton, chineseLabel},
                                    {englishButton, englishLabel}}) {
    radio->setGeometry(x, oy, 20, 20);
    const int tw = text->fontMetrics().horizontalAdvance(text->text()) + 6;
    text->setGeometry(x + 22, oy, tw, 20);
    x += 22 + tw + 12;
  }
  oy += 20;
  openSubtitleView->setGeometry(0, labelView->height() + 8, w, oy + 4);
  openCaptionView->setGeometry(kMargin, openSubtitleView->y() + openSubtitleView->height() + 20, inner, 40);
  openCaptionButton->setGeometry(0, 0, inner, 40);
  // The English interface's shifts stay on the frames laid out anew.
  for (int i = 0; i < loadEnViewCount_; ++i) applyEnglishShifts();
}

void QMMeetingNoteViewController::showView() { setupView(); }

void QMMeetingNoteViewController::setupView() {
  QMOnMain(lifetime_, [this] { setupViewOnMain(); });
}

void QMMeetingNoteViewController::setupViewOnMain() {
  view();
  QMMeetingNoteManager::sharedInstance().initMeetingCaptionView(meetingNoteView);
  styleTexts();
  layoutPane();

  const bool english = QMViewsIsEnglish();
  if (!conferenceManager_->summary().isOpenSummary) {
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
                         english, conferenceManager_->summary().summaryLanguage);
  meetingNoteView->loadWebViewWithUrl(address, lifetime_.guard([this] { checkIsSelfInMeeting(); }));
  hasLoadWebView_ = true;
  if (english) updateSubViewLayoutForEnglishApp();
}

void QMMeetingNoteViewController::openNoteButtonPressed() {
  const std::string language =
      chineseButton->state() == uikit::ControlState::kOn ? "zh" : "en";
  const bool sendMail = sendMailCheckBox->state() == uikit::ControlState::kOn;
  const bool isTrain = acceptUserInterfaceBetterCheckBox->state() == uikit::ControlState::kOn;
  QMMessageMode::sharedInstance().actionLog("meetingNote-start-button");
  qmnotify::post<qmnotify::StartMeetingNoteBySelf>();
  const auto publisher = conferenceManager_->publisher();
  const auto api = conferenceManager_->meetingApi();
  if (!api) return;
  const QMLifetimeHandle life = lifetime_;
  std::weak_ptr<QMConferenceManagerProtocol> service = conferenceManager_;
  api->openSummaryWithAppointment(
      publisher ? publisher->participant.get() : nullptr, language, isTrain, sendMail,
      [this, life, service, language](const std::optional<nlohmann::json>& reply) {
        if (auto s = service.lock()) {
          s->switchSummary(true);
          s->chooseSummaryLanguage(language);
        }
        QMLogInfo(kNoteLog, "openSummary success: %s",
                  reply ? reply->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str()
                        : "null");
        if (life.alive()) showView();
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
  QMOnMain(lifetime_, [this] {
    if (!hasLoadWebView_ || lastSelfInMeetingFlag_) return;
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
  applyEnglishShifts();
}

void QMMeetingNoteViewController::applyEnglishShifts() {
  for (size_t i = 0; i < sizeof(kEnglishShifts) / sizeof(kEnglishShifts[0]); ++i) {
    QWidget* w = widgetOf(*this, static_cast<int>(i));
    const ShiftRow& s = kEnglishShifts[i];
    const QRect g = w->geometry();
    // A taller frame grows upwards in the design's coordinates.
    w->setGeometry(g.x() + s.dx, g.y() - s.dy - s.dh, g.width() + s.dw, g.height() + s.dh);
  }
}
