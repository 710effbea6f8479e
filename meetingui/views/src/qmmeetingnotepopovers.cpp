/*
 * Builds three popovers for meeting notes: the settings for translation, spoken language and
 * stopping, a short message about the notes, and a tip about the new feature. Registration ties
 * each class to a name, by which the popover manager creates it. In the settings, clicks go out as
 * handler calls, notifications or requests to the meeting service, and the replies hold the
 * conference manager only weakly. Much of the set-up calls view() first, because the widgets exist
 * only after loadView has run.
 */
#include "qmviews/qmmeetingnotepopovers.h"

#include "foundation/notification.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmlgxlogger.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmsdkmeetingapiprotocol.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmsdk/userpersistentdata.h"
#include "qmviews/qmtoastmanager.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"

namespace {

constexpr const char* kSettingLog = "QMMeetingNoteSettingViewController";

// The frame is measured from the top left of the parent, unlike the ones given to
// placeFromBottomLeft. Labels made without a text get theirs later.
uikit::Label* plainLabel(QWidget* parent, uikit::Rect frame, const std::string& text = std::string()) {
  auto* l = new uikit::Label(text, parent);
  l->setTextAlignment(uikit::TextAlignment::kLeft);
  uikit::setFrame(l, frame);
  return l;
}

void styleLabel(uikit::Label* l, const char* color, double alpha, double size) {
  l->setTextColor(qmviews::hex(color, alpha));
  l->setFont(QMFontUtils::fontWithName(qmviews::kRegularFont, size));
}

uikit::RadioButton* radio(QWidget* parent, uikit::Rect frame, std::function<void()> action) {
  auto* r = new uikit::RadioButton("", parent);
  // Qt would otherwise pair radio buttons under one parent by itself and refuse to clear the lit
  // one. The pairs are switched by setRadioOn instead, so each action has to call it.
  r->setAutoExclusive(false);
  r->setFrame(frame);
  r->setAction(std::move(action));
  return r;
}

bool isOn(const uikit::RadioButton* b) { return b->state() == uikit::ControlState::kOn; }

QMView* band(QWidget* parent) {
  auto* v = new QMView(parent);
  v->setBackgroundColor(qmviews::hex("#FFFFFF", 1.0));
  return v;
}

}  // namespace

// Has to run before a popover is requested by one of these names. The strings are the lookup keys,
// so renaming a class doesn't change them, and changing a key means changing its users too.
void QMRegisterMeetingNotePopovers() {
  QMPopoverViewManager::registerFactory(
      "QMMeetingNoteSettingViewController",
      [](const std::string& nib, std::shared_ptr<QMBundle> bundle)
          -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<QMMeetingNoteSettingViewController>(nib, std::move(bundle));
      });
  QMPopoverViewManager::registerFactory(
      "QMMeetingNoteActionViewController",
      [](const std::string& nib, std::shared_ptr<QMBundle> bundle)
          -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<QMMeetingNoteActionViewController>(nib, std::move(bundle));
      });
  QMPopoverViewManager::registerFactory(
      "QMMeetingNoteNewTipsViewController",
      [](const std::string& nib, std::shared_ptr<QMBundle> bundle)
          -> std::unique_ptr<QMPopoverContentViewController> {
        return std::make_unique<QMMeetingNoteNewTipsViewController>(nib, std::move(bundle));
      });
}

// ---- note settings ----

QMMeetingNoteSettingViewController::QMMeetingNoteSettingViewController(
    const std::string& nibName, std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle), uikit::PopoverBehavior::kTransient) {}

// Ending the lifetime disarms the guarded block given to the stop dialog, which can outlast this
// popover.
QMMeetingNoteSettingViewController::~QMMeetingNoteSettingViewController() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  lifetime_.end();
}

// Builds four bands, for the translation switch, the translation language, the spoken language and
// the stop button. Only what lies inside the bands is placed here; the bands themselves get their
// places in updateSubviewLayout.
void QMMeetingNoteSettingViewController::loadView() {
  auto* root = new QMView();
  root->setBackgroundColor(qmviews::hex("#FFFFFF", 1.0));
  root->resize(200, 260);
  setView(root);
  translateView = band(root);
  translateLabel = plainLabel(translateView, {16, 15, 120, 20}, QMViewsText("NOTE_TRANSLATE"));
  translateButton = new QMImageButton(translateView);
  uikit::setFrame(translateButton, {152, 13, 32, 24});
  // With root as the context object, the connection ends when root is destroyed, and the captured
  // this isn't used after that.
  QObject::connect(translateButton, &QPushButton::clicked, root, [this] { translateButtonPressed(); });

  translateLanguageView = band(root);
  translateLanguageLabel =
      plainLabel(translateLanguageView, {16, 4, 168, 18}, QMViewsText("NOTE_TRANSLATE_LANGUAGE"));
  translateLanguageChineseButton =
      radio(translateLanguageView, {16, 34, 20, 20}, [this] { translateChineseButtonPressed(); });
  translateLanguageChineseLabel =
      plainLabel(translateLanguageView, {38, 34, 56, 20}, QMViewsText("NOTE_LANGUAGE_CHINESE"));
  translateLanguageEnglishButton =
      radio(translateLanguageView, {100, 34, 20, 20}, [this] { translateEnglishButtonPressed(); });
  translateLanguageEnglishLabel =
      plainLabel(translateLanguageView, {122, 34, 70, 20}, QMViewsText("NOTE_LANGUAGE_ENGLISH"));

  speakerView = band(root);
  selectSpeakerLine = new QMView(speakerView);
  selectSpeakerLanguageLabel =
      plainLabel(speakerView, {16, 18, 168, 18}, QMViewsText("NOTE_SPEAK_LANGUAGE"));
  selectSpeakerChineseButton =
      radio(speakerView, {16, 50, 20, 20}, [this] { selectSpeakerChineseButtonPressed(); });
  selectSpeakerChineseLabel = plainLabel(speakerView, {38, 50, 56, 20}, QMViewsText("NOTE_LANGUAGE_CHINESE"));
  selectSpeakerEnglishButton =
      radio(speakerView, {100, 50, 20, 20}, [this] { selectSpeakerEnglishButtonPressed(); });
  selectSpeakerEnglishLabel = plainLabel(speakerView, {122, 50, 70, 20}, QMViewsText("NOTE_LANGUAGE_ENGLISH"));

  stopNoteView = band(root);
  stopMeetingNoteLine = new QMView(stopNoteView);
  stopNoteButton = new NXFancyButton(stopNoteView);
  uikit::setFrame(stopNoteButton, {16, 10, 168, 30});
  QObject::connect(stopNoteButton, &QPushButton::clicked, root, [this] { stopNoteButtonPressed(); });
}

void QMMeetingNoteSettingViewController::viewDidLoad() { setupView(); }

// May come before or after loading, and more than once, as setupView asks for the view itself. A
// null manager is accepted: the spoken language then shows as English, and choosing a language or
// stopping sends no request.
void QMMeetingNoteSettingViewController::setConferenceManager(
    std::shared_ptr<QMConferenceManagerProtocol> conferenceManager,
    LanguageHandler translateLanguageChangeHandler, LanguageHandler speakerLanguageChangeHandler,
    std::function<void()> translateCloseHandler) {
  conferenceManager_ = std::move(conferenceManager);
  translateLanguageChangeHandler_ = std::move(translateLanguageChangeHandler);
  speakerLanguageChangeHandler_ = std::move(speakerLanguageChangeHandler);
  translateCloseHandler_ = std::move(translateCloseHandler);
  setupView();
}

// Needs the button from loadView, so the view must be loaded by the time this is called.
void QMMeetingNoteSettingViewController::setTranslateImage(const std::string& name) {
  translateImageName_ = name;
  translateButton->setImage(QMViewsImage(name));
}

// Brings the widgets in line with the current state. It runs on loading and again for each
// setConferenceManager, so its steps set values and don't toggle them.
void QMMeetingNoteSettingViewController::setupView() {
  // Makes sure that the widgets exist, as setConferenceManager can get here before the popover has
  // been shown.
  view();
  styleLabel(translateLabel, "#000000", 1.0, 14);
  styleLabel(translateLanguageLabel, "#1F3858", 0.6, 12);
  styleLabel(translateLanguageChineseLabel, "#000000", 0.8, 14);
  styleLabel(translateLanguageEnglishLabel, "#000000", 0.8, 14);
  styleLabel(selectSpeakerLanguageLabel, "#1F3858", 0.8, 12);
  styleLabel(selectSpeakerChineseLabel, "#000000", 0.8, 14);
  styleLabel(selectSpeakerEnglishLabel, "#000000", 0.8, 14);
  stopNoteButton->setFancyTitleWithText(QMViewsText("STOP_MEETING_NOTE"), qmviews::hex("#F04631", 1.0),
                                        QMFontUtils::fontWithName(qmviews::kRegularFont, 14),
                                        uikit::TextAlignment::kLeft);
  for (QMView* line : {selectSpeakerLine, stopMeetingNoteLine}) {
    line->setBackgroundColor(qmviews::hex("#1F3858", 0.06));
    line->setGeometry(0, 0, line->parentWidget()->width(), 1);
  }
  translateLanguageView->show();
  setTranslateImage(translateFlag_ ? "conf_check_on" : "conf_check_off");
  // Until a language has been picked, the lit button follows the language of the interface.
  // translateLanguage_ stays unset and no handler is called, since this is only a default. After a
  // pick the pair is left as the click set it.
  if (!translateLanguage_ || translateLanguage_->empty()) {
    if (QMViewsIsEnglish()) {
      qmviews::setRadioOn(translateLanguageEnglishButton, translateLanguageChineseButton);
    } else {
      qmviews::setRadioOn(translateLanguageChineseButton, translateLanguageEnglishButton);
    }
  }
  // Only "zh" lights the Chinese button. No manager, no language or any other value all light the
  // English one.
  const std::optional<std::string> spoken =
      conferenceManager_ ? conferenceManager_->summary().summaryLanguage : std::nullopt;
  if (spoken == std::optional<std::string>("zh")) {
    qmviews::setRadioOn(selectSpeakerChineseButton, selectSpeakerEnglishButton);
  } else {
    qmviews::setRadioOn(selectSpeakerEnglishButton, selectSpeakerChineseButton);
  }
  // In spite of its name, the flag is true once the layout has been done, so the bands are placed
  // only once however often setupView runs.
  if (!isFirstLoadView_) {
    isFirstLoadView_ = true;
    updateSubviewLayout();
  }
}

// Stacks the bands from the bottom up without gaps: stop 0 to 50, spoken language 50 to 140,
// translation language 140 to 210, switch 210 to 260. The heights 50, 90, 70 and 50 add up to the
// root's 260, so changing one means moving the bands above it and resizing the root.
void QMMeetingNoteSettingViewController::updateSubviewLayout() {
  uikit::View* root = view();
  root->resize(200, 260);
  qmviews::placeFromBottomLeft(translateView, {0, 210, 200, 50});
  qmviews::placeFromBottomLeft(translateLanguageView, {0, 140, 200, 70});
  qmviews::placeFromBottomLeft(speakerView, {0, 50, 200, 90});
  qmviews::placeFromBottomLeft(stopNoteView, {0, 0, 200, 50});
  // The separators take their width from their band. On the first run setupView sized them before
  // the bands had their final width, so it is done again here.
  for (QMView* line : {selectSpeakerLine, stopMeetingNoteLine}) {
    line->setGeometry(0, 0, line->parentWidget()->width(), 1);
  }
  root->update();
}

void QMMeetingNoteSettingViewController::translateButtonPressed() {
  // The state before the click. The language buttons and their labels get the opposite one:
  // turning translation on enables them, turning it off greys them out.
  const bool wasOn = translateFlag_;
  translateLanguageChineseButton->setEnabled(!wasOn);
  translateLanguageEnglishButton->setEnabled(!wasOn);
  for (uikit::Label* l : {translateLanguageChineseLabel, translateLanguageEnglishLabel}) {
    l->setTextColor(wasOn ? qmviews::hex("#1F3858", 0.3) : qmviews::hex("#000000", 0.8));
  }
  if (wasOn) {
    translateFlag_ = false;
    setTranslateImage("conf_check_off");
    // The two directions are reported differently: switching off calls the handler, while
    // switching on posts a notification that carries the language.
    if (translateCloseHandler_) translateCloseHandler_();
    return;
  }
  translateFlag_ = true;
  setTranslateImage("conf_check_on");
  // Read from the buttons and not from translateLanguage_, which is still unset when the user has
  // kept the default. In an English interface with nothing picked, this gives "en".
  std::string language;
  if (isOn(translateLanguageChineseButton)) language = "zh";
  if (isOn(translateLanguageEnglishButton)) language = "en";
  qmnotify::post<qmnotify::MeetingNoteTranslateOpen>({language}, this);
}

// Lights the button, stores the choice and then tells the handler. The stored value is what keeps
// a later setupView from going back to the default.
void QMMeetingNoteSettingViewController::translateChineseButtonPressed() {
  qmviews::setRadioOn(translateLanguageChineseButton, translateLanguageEnglishButton);
  translateLanguage_ = "zh";
  if (translateLanguageChangeHandler_) translateLanguageChangeHandler_("zh");
  QMMessageMode::sharedInstance().actionLog("meetingNote-translate-chinese-button");
}

void QMMeetingNoteSettingViewController::translateEnglishButtonPressed() {
  qmviews::setRadioOn(translateLanguageEnglishButton, translateLanguageChineseButton);
  translateLanguage_ = "en";
  if (translateLanguageChangeHandler_) translateLanguageChangeHandler_("en");
  QMMessageMode::sharedInstance().actionLog("meetingNote-translate-english-button");
}

void QMMeetingNoteSettingViewController::selectSpeakerChineseButtonPressed() {
  // The buttons must be switched before the next call, which reads the language from them.
  qmviews::setRadioOn(selectSpeakerChineseButton, selectSpeakerEnglishButton);
  selectSpeakerLanguageInternal();
  QMMessageMode::sharedInstance().actionLog("meetingNote-speaker-chinese-button");
}

void QMMeetingNoteSettingViewController::selectSpeakerEnglishButtonPressed() {
  qmviews::setRadioOn(selectSpeakerEnglishButton, selectSpeakerChineseButton);
  selectSpeakerLanguageInternal();
  QMMessageMode::sharedInstance().actionLog("meetingNote-speaker-english-button");
}

// Asks the service to change the spoken language and reports the change only when it succeeds.
// Without a manager or its meeting API nothing is sent and the handler isn't called.
void QMMeetingNoteSettingViewController::selectSpeakerLanguageInternal() {
  if (!conferenceManager_ || !conferenceManager_->meetingApi()) return;
  std::string language;
  if (isOn(selectSpeakerChineseButton)) language = "zh";
  if (isOn(selectSpeakerEnglishButton)) language = "en";
  const auto publisher = conferenceManager_->publisher();
  // A weak pointer, so that a request still waiting for its reply doesn't keep the conference
  // alive.
  std::weak_ptr<QMConferenceManagerProtocol> service = conferenceManager_;
  // The handler is copied so that the reply needn't touch this: the popover closes easily and may
  // be gone by then.
  LanguageHandler changed = speakerLanguageChangeHandler_;
  // Without a publisher the participant is passed as null, and the request is still made.
  conferenceManager_->meetingApi()->changeMemberSummaryLangWithAppointment(
      publisher ? publisher->participant.get() : nullptr, language,
      [service, language, changed](const std::optional<nlohmann::json>&) {
        QMLogInfo(kSettingLog, "changeMemberSummaryLang success");
        // The conference manager learns the new language only after the service has accepted it,
        // and before the handler runs, so the handler can already read it there.
        if (auto s = service.lock()) s->chooseSummaryLanguage(language);
        if (changed) changed(language);
      },
      [](const std::optional<std::string>&, const std::optional<std::string>&) {
        QMLogInfo(kSettingLog, "changeMemberSummaryLang failed");
      });
}

// Asks for confirmation first; only the dialog's first button leads to stopMeetingNoteInternal,
// and its second does nothing.
void QMMeetingNoteSettingViewController::stopNoteButtonPressed() {
  QMMessageMode::sharedInstance().actionLog("meetingNote-stop-button");
  // The stop block is guarded by lifetime_, because the dialog belongs to the toast manager and
  // can still be open when this popover has been destroyed.
  QMToastManager::sharedInstance()->showToastDialogWithTitle(
      QMViewsText("STOP_NOTE_TITLE"), QMViewsText("STOP_NOTE_DESC"), QMViewsText("STOP_NOTE"),
      uikit::Color::rgb(1, 0, 0), QMViewsText("CANCEL"), std::nullopt, std::nullopt, std::nullopt,
      false, lifetime_.guard([this] { stopMeetingNoteInternal(); }), [] {}, nullptr);
}

void QMMeetingNoteSettingViewController::stopMeetingNoteInternal() {
  // Posted as soon as the user confirms, even when there is no manager to send the request to.
  // StopMeetingNote, by contrast, is posted only after the service has reported success.
  qmnotify::post<qmnotify::StopMeetingNoteAtion>();
  if (!conferenceManager_ || !conferenceManager_->meetingApi()) return;
  const auto publisher = conferenceManager_->publisher();
  // Held weakly for the same reason as in the language request; the reply doesn't capture this
  // either.
  std::weak_ptr<QMConferenceManagerProtocol> service = conferenceManager_;
  conferenceManager_->meetingApi()->stopSummaryWithAppointment(
      publisher ? publisher->participant.get() : nullptr,
      [service](const std::optional<nlohmann::json>&) {
        // The summary is switched off before the notification goes out, so observers that look at
        // the manager find the new state. If the conference has gone, the notification is posted
        // all the same.
        if (auto s = service.lock()) s->switchSummary(false);
        qmnotify::post<qmnotify::StopMeetingNote>();
        QMLogInfo(kSettingLog, "stopSummary success");
        QMLGXLogger::sharedInstance().commitMonitorLevel(
            QMLGXLogger::kLevelInfo, QMLGXLogger::kGroupAction,
            {{"value", "summaryAction"}, {"isOpen", false}});
      },
      [](const std::optional<std::string>&, const std::optional<std::string>&) {
        QMLogInfo(kSettingLog, "stopSummary failed");
      });
}

// ---- note action ----

QMMeetingNoteActionViewController::QMMeetingNoteActionViewController(
    const std::string& nibName, std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle), uikit::PopoverBehavior::kTransient) {}

// backView is put under root before mainView is created. Qt draws later siblings on top, so
// mainView covers it; changing the order would hide the message.
void QMMeetingNoteActionViewController::loadView() {
  backView = new QMPopoverRootView();
  backView->resize(240, 40);
  auto* root = new uikit::View();
  root->resize(240, 40);
  backView->setParent(root);
  backView->setGeometry(0, 0, 240, 40);
  mainView = new QMView(root);
  mainView->setBackgroundColor(qmviews::hex("#0079F2", 1.0));
  mainView->setGeometry(0, 0, 240, 40);
  tippsView = new QMRoundView(mainView);
  // The dot is 8 high and starts at 16, which centres it at 20 in the 40 high bar, level with the
  // middle of the text.
  tippsView->setGeometry(12, 16, 8, 8);
  noteMessage = plainLabel(mainView, {27, 10, 205, 20});
  setView(root);
}

void QMMeetingNoteActionViewController::viewDidLoad() {
  backView->setBackgroundColor(qmviews::hex("#0079F2", 1.0));
  noteMessage->setFont(QMFontUtils::fontWithName(qmviews::kRegularFont, 14));
  noteMessage->setTextColor(qmviews::hex("#FFFFFF", 1.0));
  // Draws a message that is already stored; without one only the layout is done.
  QMOnMain(lifetime_, [this] { showMeetingNoteInternal(); });
}

void QMMeetingNoteActionViewController::setMessage(const std::optional<std::string>& message) {
  // The message is copied into the block, so the caller's string needn't last until the main
  // thread gets to it. Storing and drawing both happen there, which keeps message_ on one thread.
  QMOnMain(lifetime_, [this, message] {
    message_ = message;
    // Loads the label before its text is set, as a message may come before the popover is first
    // shown.
    view();
    noteMessage->setStringValue(message.value_or(std::string()));
    showMeetingNoteInternal();
  });
}

void QMMeetingNoteActionViewController::showMeetingNoteInternal() {
  view();
  // An absent or empty message leaves the dot's colour as it was; the text has already been
  // cleared by setMessage.
  if (message_ && !message_->empty()) {
    noteMessage->setStringValue(*message_);
    // The orange dot depends on the wording: the message must be exactly the text found under
    // NOTE_OPEN_BY_MASTER in the current language. Any other message, even one that differs by a
    // space, gets a white dot.
    const QMColor dot = *message_ == QMViewsText("NOTE_OPEN_BY_MASTER") ? qmviews::hex("#FF7C18", 1.0)
                                                                        : qmviews::hex("#FFFFFF", 1.0);
    tippsView->setBackgroundColor(dot, dot, 90);
  }
  updateSubviewLayout();
}

// Only the English interface uses this second form, which is narrower and taller: the root goes
// from 240 by 40 to 182 by 62 and the text may wrap. Other languages keep the single line from
// loadView.
void QMMeetingNoteActionViewController::updateSubviewLayout() {
  if (!QMViewsIsEnglish()) return;
  uikit::View* root = view();
  root->resize(182, 62);
  backView->setGeometry(0, 0, 182, 62);
  qmviews::placeFromBottomLeft(noteMessage, {27, 0, 149, 60});
  mainView->setGeometry(root->rect());
  noteMessage->setWordWrap(true);
  noteMessage->setLineSpacing(0.1);
  noteMessage->setFont(QMFontUtils::fontWithName(qmviews::kRegularFont, 14));
  noteMessage->setTextColor(qmviews::hex("#FFFFFF", 1.0));
  // Written again from message_, so the label matches the stored message after the change of form;
  // no message gives an empty label.
  noteMessage->setStringValue(message_.value_or(std::string()));
  root->update();
}

// ---- new-notes tip ----

QMMeetingNoteNewTipsViewController::QMMeetingNoteNewTipsViewController(
    const std::string& nibName, std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, std::move(bundle),
                                     uikit::PopoverBehavior::kApplicationDefined) {}

void QMMeetingNoteNewTipsViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(240, 92);
  // Created before fill, so it lies beneath it; both cover the whole root and have the same blue.
  backView = new QMPopoverRootView(root);
  backView->setGeometry(root->rect());
  auto* fill = new QMView(root);
  fill->setBackgroundColor(qmviews::hex("#0179F2", 1.0));
  fill->setGeometry(root->rect());
  tipsMeetingNoteTitle = plainLabel(fill, {16, 12, 180, 20});
  tipsMeetingNoteDesc = plainLabel(fill, {16, 38, 208, 44});
  tipsMeetingNoteDesc->setWordWrap(true);
  closeHoverButton = new NXFancyButton(fill);
  // The button starts at 208, clear of the title, which ends at 16 + 180 = 196.
  uikit::setFrame(closeHoverButton, {208, 10, 20, 20});
  closeHoverButton->setFancyTitleWithText("×", qmviews::hex("#FFFFFF", 1.0),
                                          QMFontUtils::fontWithName(qmviews::kRegularFont, 16));
  QObject::connect(closeHoverButton, &QPushButton::clicked, root, [this] { closeHoverButtonPressed(); });
  setView(root);
}

// The texts are fixed, so they are set once on loading and there is no method for changing them.
void QMMeetingNoteNewTipsViewController::viewDidLoad() {
  backView->setBackgroundColor(qmviews::hex("#0179F2", 1.0));
  tipsMeetingNoteTitle->setFont(QMFontUtils::fontWithName(qmviews::kRegularFont, 14));
  tipsMeetingNoteTitle->setTextColor(qmviews::hex("#FFFFFF", 1.0));
  tipsMeetingNoteTitle->setStringValue(QMViewsText("NEW_TIPS_MEETING_NOTE_TITLE"));
  tipsMeetingNoteDesc->setFont(QMFontUtils::fontWithName(qmviews::kRegularFont, 12));
  tipsMeetingNoteDesc->setTextColor(qmviews::hex("#FFFFFF", 1.0));
  tipsMeetingNoteDesc->setLineSpacing(0.5);
  tipsMeetingNoteDesc->setStringValue(QMViewsText("NEW_TIPS_MEETING_NOTE_DESC"));
}

void QMMeetingNoteNewTipsViewController::closeHoverButtonPressed() {
  // The flag is written before closing and doesn't depend on a popover being there, so a click on
  // the button records the tip as seen in either case.
  UserPersistentData::sharedInstance().writeNewMeetingNoteAlreadyShowFlag();
  if (currentPopover() != nullptr) currentPopover()->close();
}
