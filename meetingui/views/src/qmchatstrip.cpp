/*
 * Runs the meeting's chat strip: a field for sending messages and a bubble that briefly shows
 * incoming ones. Typed text goes from the editor to the shared chat manager, which cuts it into
 * pieces and sends them through the conference service. An incoming record goes the other way,
 * through the manager to the bubble, which a timer hides again. The manager needs
 * initWithConferenceManager before it can send or find a sender, and a QMChatView must have
 * registered its widgets before it can show anything. A second timer, in the editor, folds the
 * field back to a button when it is left idle.
 */
#include "qmviews/qmchatstrip.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <chrono>

#include "foundation/notification.h"
#include "foundation/queue.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedavatar.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmmessagemode.h"
#include "qmsdk/qmnotifications.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmpagemessages.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"

namespace {

// Seconds without use before the editor folds, and below it the seconds a message stays up.
constexpr double kFoldSeconds = 60;
constexpr double kBubbleSeconds = 5.0;
constexpr auto kPieceGap = std::chrono::seconds(2);
// Text is measured at this width but laid out in a label 252 wide, so the label has 12 to spare
// and does not need more lines than were measured.
constexpr double kBubbleTextWidth = 240;

}  // namespace

// ---- the manager ----

QMChatManager& QMChatManager::sharedInstance() {
  // Allocated once and never deleted, so it is not torn down at exit and the delayed blocks and
  // timers that hold a plain this stay valid.
  static QMChatManager* manager = new QMChatManager();
  return *manager;
}

QMChatManager::QMChatManager() {
  timer_ = std::make_unique<QMTimer>(kBubbleSeconds, false, [this] { messageShowTimeOut(); });
}

void QMChatManager::initWithConferenceManager(
    const std::shared_ptr<QMConferenceManagerProtocol>& service) {
  // The manager lives as long as the program, so it holds the service weakly and does not keep it
  // alive after the meeting. Once the service is gone, sending does nothing and a lookup gives
  // null. Calling this again replaces both functions.
  std::weak_ptr<QMConferenceManagerProtocol> weak = service;
  sender_ = [weak](const std::string& text) {
    if (auto s = weak.lock()) s->sendChatMessage(text);
  };
  lookup_ = [weak](const std::string& uuid) -> std::shared_ptr<QMFeedClient> {
    auto s = weak.lock();
    return s ? s->clientWithUUID(uuid) : nullptr;
  };
}

void QMChatManager::setChatHidden(bool hidden) {
  QMPerformBlockOnMainThread([this, hidden] {
    // The two widgets are opposites: chatView_ is the editor's open field and chatSendButton_ is
    // the button that opens it, as registered in QMChatView::setupView. Hiding one shows the
    // other.
    if (chatView_) chatView_->setHidden(hidden);
    if (chatSendButton_) chatSendButton_->setHidden(!hidden);
  });
}

void QMChatManager::sendChatMessage(const std::string& text) {
  std::vector<std::string> pieces = QMChatPieces(text);
  if (pieces.empty()) return;
  sendChatWithArray(std::move(pieces));
}

// Sends the first piece at once and schedules itself for the rest, one piece every two seconds:
// three pieces go out at about 0, 2 and 4 seconds. A piece whose turn comes while no sender is set
// is dropped, and the chain goes on.
void QMChatManager::sendChatWithArray(std::vector<std::string> pieces) {
  if (pieces.empty()) return;
  if (sender_) sender_(pieces.front());
  pieces.erase(pieces.begin());
  if (pieces.empty()) return;
  // The lambda is mutable so that the remaining pieces can be moved out of it and not copied again
  // at each step.
  foundation::Queue::main().after(kPieceGap, [this, rest = std::move(pieces)]() mutable {
    sendChatWithArray(std::move(rest));
  });
}

void QMChatManager::pushChatMessage(const nlohmann::json& record) { showChatMessage(record); }

void QMChatManager::showChatMessage(const nlohmann::json& record) {
  QMPerformBlockOnMainThread([this, record] {
    // The record is kept and the timer started even when no bubble is registered. A message that
    // arrives while another is up takes its place.
    currentMessage_ = record;
    timer_->startTimer();
    if (!messageView_) return;
    // Checked in this order because value() throws on JSON that is not an object. A missing key
    // gives null, which is not a string, so a missing or numeric source becomes an empty string.
    const std::string source =
        record.is_object() && record.value("source", nlohmann::json()).is_string()
            ? record["source"].get<std::string>()
            : std::string();
    const std::string body = record.is_object() && record.value("text", nlohmann::json()).is_string()
                                 ? record["text"].get<std::string>()
                                 : std::string();
    const std::shared_ptr<QMFeedClient> sender = lookup_ ? lookup_(source) : nullptr;
    // A known sender gives, for example, "Ann：hello"; if the lookup finds nobody, the text starts
    // with the colon.
    const std::string shown = (sender ? sender->qenName() : std::string()) + "：" + body;
    const QSizeF size = sizeWithWidth(shown, kBubbleTextWidth,
                                      QMFontUtils::fontWithName(qmviews::kRegularFont, 12));
    const uikit::Size bubble = QMChatBubbleSize(size.width(), size.height());
    messageView_->show();
    // The new size brings on the bubble's resizeEvent, which places the avatar and the label for
    // this height.
    messageView_->resize(bubble.width, bubble.height);
    if (sender) loadAvatorImage(*messageView_->avatorImageView, *sender);
    messageView_->messageTextField->setStringValue(shown);
  });
}

void QMChatManager::messageShowTimeOut() {
  timer_->stopTimer();
  currentMessage_.reset();
  QMPerformBlockOnMainThread([this] {
    if (messageView_) messageView_->hide();
  });
}

// ---- the field ----

void QMChatTextField::mousePressEvent(QMouseEvent* event) {
  if (clickHandler_) clickHandler_();
  uikit::TextField::mousePressEvent(event);
}

// ---- the editor ----

QMEditorView::QMEditorView(QWidget* parent) : uikit::View(parent) {}

QMEditorView::~QMEditorView() {
  // Everything that could still call hiddenTextView is cut off here: the window notification,
  // blocks guarded by the lifetime, and the timer. Without this, one of them could reach the view
  // after it is gone.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  lifetime_.end();
  if (timer_) timer_->stopTimer();
}

void QMEditorView::setupView() {
  const QMLifetimeHandle life = lifetime_;
  // Created first because the handlers connected below restart this timer. The guard ties the
  // callback to the view's lifetime.
  timer_ = std::make_unique<QMTimer>(kFoldSeconds, false, life.guard([this] { hiddenTextView(); }));
  testChatButton = new NXFancyButton(this);
  testChatButton->setToolTip(QString::fromStdString(QMViewsText("CHAT_TOOLTIP")));
  testChatButton->setImage(QMViewsImage("conf_tool_chat_normal"));
  QObject::connect(testChatButton, &QPushButton::clicked, this, [this] { chatButtonPressed(); });

  chatView = new QMRoundView(this);
  chatView->setBackgroundColor(qmviews::hex("#FFFFFF", 1.0), qmviews::hex("#FFFFFF", 1.0), 20);
  chatView->hide();
  chatImageView = new uikit::ImageView(chatView);
  chatImageView->setImage(QMViewsImage("conf_chat_icon"));
  chatImageButton = new NXFancyButton(chatView);
  QObject::connect(chatImageButton, &QPushButton::clicked, this, [this] { chatImageButtonPressed(); });
  textView = new QMChatTextField(chatView);
  textView->setBordered(false);
  textView->setFont(QMFontUtils::fontWithName(qmviews::kRegularFont, 12));
  textView->setTextColor(qmviews::hex("#001A00", 1.0));
  textView->setBackgroundColor(uikit::Color::white());
  textView->setPlaceholder(QMViewsText("SEND_MESSAGE_TOOLTIPS"));
  textView->setClickHandler([this] {
    textView->becomeFirstResponder();
    textClickAction();
  });
  // QLineEdit emits textChanged for changes made by code as well, so clearing the field after a
  // send also passes through controlTextDidChange.
  QObject::connect(textView, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
  QObject::connect(textView, &QLineEdit::returnPressed, this, [this] { sendMessageInternal(); });
  sendMessageButton = new NXFancyButton(chatView);
  QObject::connect(sendMessageButton, &QPushButton::clicked, this, [this] { sendMessageButtonPressed(); });
  titleSendButton(false);
  seperatorLine = new QMView(chatView);
  seperatorLine->setBackgroundColor(qmviews::hex("#1577DA", 1.0));
  seperatorLine->hide();
  // When a window becomes key, the open field folds. The block may run later on the main thread,
  // so it carries the lifetime handle with it.
  qmnotify::observe<qmnotify::WindowDidBecomeKey>(
      this, [this, life] { QMOnMain(life, [this] { hiddenTextView(); }); });
  resize(328, 52);
}

void QMEditorView::resizeEvent(QResizeEvent* event) {
  uikit::View::resizeEvent(event);
  // A resize can arrive before setupView has made the children. testChatButton is the first one
  // created, and setupView makes the others in the same call, so this one test covers them all.
  if (testChatButton == nullptr) return;
  qmviews::placeFromBottomLeft(testChatButton, {0, 0, 52, 52});
  qmviews::placeFromBottomLeft(chatView, {6, 10, 320, 40});
  qmviews::placeFromBottomLeft(chatImageView, {11, 11, 18, 18});
  qmviews::placeFromBottomLeft(chatImageButton, {11, 11, 18, 18});
  qmviews::placeFromBottomLeft(textView, {35, 10, 255, 20});
  qmviews::placeFromBottomLeft(sendMessageButton, {274, 11, 37, 20});
}

// Changes only the colour: blue with text, faint without. The button stays clickable, and
// sendMessageInternal ignores an empty field.
void QMEditorView::titleSendButton(bool hasText) {
  sendMessageButton->setFancyTitleWithText(
      QMViewsText("SEND_MESSAGE_TIPS"),
      hasText ? qmviews::hex("#1577DA", 1.0) : qmviews::hex("#1F3858", 0.4),
      QMFontUtils::fontWithName(qmviews::kRegularFont, 14));
}

void QMEditorView::chatButtonPressed() {
  testChatButton->hide();
  chatView->show();
  startHiddenViewTimer();
  textView->becomeFirstResponder();
  QMMessageMode::sharedInstance().actionLog("mainview-chat-button");
}

void QMEditorView::startHiddenViewTimer() { timer_->startTimer(); }

void QMEditorView::textClickAction() { startHiddenViewTimer(); }

void QMEditorView::controlTextDidChange() {
  titleSendButton(!textView->text().isEmpty());
  startHiddenViewTimer();
}

void QMEditorView::sendMessageButtonPressed() {
  QMMessageMode::sharedInstance().actionLog("mainview-chat-send");
  sendMessageInternal();
}

void QMEditorView::sendMessageInternal() {
  const std::string text = textView->stringValue();
  // An empty field sends nothing, but the click or the return key still counts as use and starts
  // the idle time again.
  if (!text.empty()) {
    QMChatManager::sharedInstance().sendChatMessage(text);
    textView->setStringValue(std::string());
    titleSendButton(false);
  }
  startHiddenViewTimer();
}

void QMEditorView::chatImageButtonPressed() { hiddenTextView(); }

void QMEditorView::hiddenTextView() {
  // If the field is already folded, the opening button is left as it is. Folding does not clear
  // the text, so a half-written message is there when the field opens again.
  if (!chatView->isHidden()) {
    testChatButton->show();
    chatView->hide();
  }
  timer_->stopTimer();
}

// ---- the bubble ----

QMMessageView::QMMessageView(QWidget* parent) : QMRoundBox(parent) {}

void QMMessageView::setupView() {
  setLineColor(qmviews::hex("#000000", 0.6), 2, qmviews::hex("#000000", 0.6), 25);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(CGColor(qmviews::hex("#000000", 0.5)));
  shadow->setOffset(0, 2);
  shadow->setBlurRadius(4);
  setGraphicsEffect(shadow);
  avatorImageView = new NXRoundImageView(this);
  messageTextField = new uikit::Label("", this);
  messageTextField->setWordWrap(true);
  messageTextField->setFont(QMFontUtils::fontWithName(qmviews::kRegularFont, 12));
  messageTextField->setTextColor(qmviews::hex("#FFFFFF", 1.0));
}

void QMMessageView::resizeEvent(QResizeEvent* event) {
  QMRoundBox::resizeEvent(event);
  // Guards a resize before setupView, which creates the avatar first and the label right after it.
  if (avatorImageView == nullptr) return;
  const int h = height();
  // Measured from the bottom, yet fixed to the top: at height 48 the avatar's lower edge is at 13
  // and at height 80 it is at 45, and both leave 48 - 13 - 26 = 80 - 45 - 26 = 9 above it. The
  // label keeps 17 below and 11 above and takes up the rest.
  qmviews::placeFromBottomLeft(avatorImageView, {12, h - 35, 26, 26});
  qmviews::placeFromBottomLeft(messageTextField, {46, 17, 252, h - 28});
}

// ---- the strip ----

QMChatView::QMChatView(QWidget* parent) : uikit::View(parent) { setupView(); }

void QMChatView::setupView() {
  resize(328, 110);
  editorView = new QMEditorView(this);
  // Has to run before the manager is given editorView->chatView and testChatButton below, because
  // it creates them.
  editorView->setupView();
  messageView = new QMMessageView(this);
  messageView->setupView();
  qmviews::placeFromBottomLeft(editorView, {0, 0, 328, 52});
  // The editor fills the lowest 52 and the bubble starts at 58, which leaves a gap of 6. At its
  // first height of 48 it ends at 106, within the strip's 110.
  qmviews::placeFromBottomLeft(messageView, {0, 58, 328, 48});
  messageView->hide();
  QMChatManager& manager = QMChatManager::sharedInstance();
  // Until this call the manager has no bubble, and showChatMessage stops at its null check after
  // storing the record.
  manager.initChatMessageView(messageView);
  manager.initChatEditView(editorView->chatView);
  manager.initChatSendButton(editorView->testChatButton);
}

// The root view is fully transparent and has the same 328 by 110 as QMChatView, so a strip placed
// in it fits exactly.
void QMChatViewController::loadView() {
  auto* root = new QMView();
  root->setBackgroundColor(qmviews::hex("#FFFFFF", 0));
  root->resize(328, 110);
  setView(root);
}
