/*
 * Shows incoming reactions and requests as a stack of bubbles over the meeting, sends outgoing
 * reaction text in pieces, and offers the popover from which a reaction is picked.
 * QMInteractionView creates the bubbles and hands them to QMInteractionManager, which keeps the
 * messages newest first and draws message i in bubble i. Pushing or popping changes the list under
 * mutex_ and then asks for a redraw on the main thread. The timer has a lock of its own,
 * timerMutex_, because stopping it can wait for a callback that needs mutex_.
 */
#include "qmviews/qminteraction.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QString>

#include "foundation/queue.h"
#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmconference/qmfeedclient.h"
#include "qmsdk/qmsdklogging.h"
#include "qmsdk/qmtimer.h"
#include "qmsdk/qmutility.h"
#include "qmsdk/qmviewutils.h"
#include "qmviews/qmpagemessages.h"
#include "qmviews/qmviewtexts.h"
#include "qmviews_internal.h"
#include "uikit/shared.h"

// A row's position decides the place of its button in the popover and is also the index into
// buttons_ and labels_. The type is what messages carry and what QMReactionFor searches for.
const QMReactionRow kQMReactionRows[kQMReactionCount] = {
    {0, "appaluseButton", "conf_tool_emoji_applause", "INERACTION_VIEW_APPALUSE_LABEL",
     "emoji-applaud-button"},
    {1, "handupButton", "conf_tool_emoji_handup", "INERACTION_VIEW_HANDUP_LABEL",
     "emoji-handsup-button"},
    {2, "likeButton", "conf_tool_emoji_like", "INERACTION_VIEW_LIKE_LABEL", "emoji-like-button"},
    {3, "okButton", "conf_tool_emoji_ok", "INERACTION_VIEW_OK_LABEL", "emoji-ok-button"},
    {4, "oneButton", "conf_tool_emoji_onePlus", "INERACTION_VIEW_ONEPLUS_LABEL",
     "emoji-agree-button"},
};

const QMRequestRow kQMRequestRows[kQMRequestCount] = {
    {1, "SEND_BULLET_MESSAGE_REQUEST_SPEAKING"},
    {2, "SEND_BULLET_MESSAGE_REQUEST_OPEN_CAMREA"},
    {3, "SEND_BULLET_MESSAGE_REQUEST_SCREEN_SHARE"},
};

// Searches by type, not by position, so any number may be passed in; one without a row, such as
// -1, gives nullptr and callers must test for it.
const QMReactionRow* QMReactionFor(int64_t type) {
  for (const QMReactionRow& row : kQMReactionRows) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

namespace {

// The reaction type whose picture stands for every "ask" message; it has to match a row in
// kQMReactionRows.
constexpr int kHandUp = 1;
constexpr int kBubbleWidth = 132;
constexpr int kMeasureWidth = 240;
// Added to the measured text width to make room for the margins and the picture at the right end.
constexpr int kBubblePadding = 76;

// The identifier as a whole number; nothing for anything else.
std::optional<int64_t> identifierOf(const nlohmann::json& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    const uint64_t v = value.get<uint64_t>();
    if (v <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(v);
  }
  // Strings, fractions and null end here: neither "3" nor 3.0 is taken as 3.
  return std::nullopt;
}

// A missing or unknown identifier gives an empty text, and the bubble then shows the sender's name
// alone.
std::string requestText(const std::optional<int64_t>& identifier) {
  if (!identifier) return std::string();
  for (const QMRequestRow& row : kQMRequestRows) {
    if (row.identifier == *identifier) return QMViewsText(row.textKey);
  }
  return std::string();
}

}  // namespace

// ---- The bubble

QMInteractionMessageView::QMInteractionMessageView(QWidget* parent) : QMRoundBox(parent) {}

void QMInteractionMessageView::setupView() {
  const uikit::Color dark = qmviews::hex("#000000", 0.6);
  setLineColor(dark, 2.0, dark, 18.0);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor(0, 0, 0, 128));
  // The design's offset points up; the kit's y grows downwards.
  shadow->setOffset(0, -2);
  shadow->setBlurRadius(4.0);
  setGraphicsEffect(shadow);
  emojiImageView_ = new uikit::ImageView(this);
  emojiImageView_->setScaling(uikit::ImageScaling::kToFit);
  setEmojiImage("conf_tool_emoji_like");
  messageTextField_ = new uikit::Label(std::string(), this);
  messageTextField_->setFont(QMFontUtils::fontWithName(qmviews::kRegularFont, 12));
  messageTextField_->setTextColor(qmviews::hex("#FFFFFF", 1.0));
  // Mouse events pass through the label to what lies beneath it.
  messageTextField_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The children didn't exist when the bubble was first sized, so they are placed by hand here.
  // Null is fine as the event because resizeEvent doesn't read it.
  resizeEvent(nullptr);
}

void QMInteractionMessageView::setEmojiImage(const std::string& name) {
  emojiImageName_ = name;
  if (emojiImageView_) emojiImageView_->setImage(QMViewsImage(name));
}

void QMInteractionMessageView::resizeEvent(QResizeEvent*) {
  // A resize can arrive before setupView has made the children, hence both tests.
  if (messageTextField_) qmviews::placeFromBottomLeft(messageTextField_, {15, 12, 252, 18});
  if (emojiImageView_) {
    // The picture keeps its distance from the right edge: in a bubble 176 wide it starts at 136
    // and ends at 158, 18 short of the edge.
    qmviews::placeFromBottomLeft(emojiImageView_, {width() - 40, height() - 30, 22, 22});
  }
}

// ---- The overlay

QMInteractionView::QMInteractionView(QWidget* parent) : uikit::View(parent) {}

// May be called again: the old bubbles are deleted and a full new set, all hidden, is given to the
// manager. A bubble appears only once the manager has a message for it.
void QMInteractionView::setupView(QMInteractionManager* manager) {
  for (QMInteractionMessageView* old : messageView_) delete old;
  messageView_.clear();
  for (int k = 0; k < kBubbleCount; ++k) {
    auto* bubble = new QMInteractionMessageView(this);
    bubble->setupView();
    bubble->hide();
    messageView_.push_back(bubble);
  }
  placeBubbles(true);
  (manager ? manager : QMInteractionManager::sharedInstance())
      ->initInteractionMessageView(messageView_);
}

void QMInteractionView::placeBubbles(bool initial) {
  for (size_t k = 0; k < messageView_.size(); ++k) {
    QMInteractionMessageView* bubble = messageView_[k];
    // The bubbles stack upwards from 13 above the bottom in steps of 43, so the first three sit at
    // 13, 56 and 99. As bubble 0 gets the newest message, older ones move up.
    const int y = 13 + 43 * static_cast<int>(k);
    // Later only the place follows the overlay; the width is the manager's.
    const int w = initial ? kBubbleWidth : bubble->width();
    qmviews::placeFromBottomLeft(bubble, {0, y, w, QMInteractionMessageView::kHeight});
  }
}

void QMInteractionView::resizeEvent(QResizeEvent*) { placeBubbles(false); }

// ---- The manager

QMInteractionManager* QMInteractionManager::sharedInstance() {
  // The lock keeps two threads from each creating a manager on first use. The instance is not
  // deleted here.
  static std::mutex classLock;
  static QMInteractionManager* shared = nullptr;
  std::lock_guard<std::mutex> lock(classLock);
  if (!shared) shared = new QMInteractionManager();
  return shared;
}

QMInteractionManager::QMInteractionManager() = default;
QMInteractionManager::~QMInteractionManager() {
  // The guards end first, so that the timer's callback and queued work don't reach members that
  // are being destroyed.
  lifetime_.end();
  std::lock_guard<std::mutex> lock(timerMutex_);
  displayTimer_.reset();
}

void QMInteractionManager::initWithConferenceManager(
    std::shared_ptr<QMConferenceManagerProtocol> conferenceManager) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  conferenceManager_ = std::move(conferenceManager);
}

// When a sender is set, it takes precedence over the conference manager in sendPiece.
void QMInteractionManager::setChatSender(ChatSender sender) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  sender_ = std::move(sender);
}

// The order matters: the view at index i shows the message at index i.
void QMInteractionManager::initInteractionMessageView(
    const std::vector<QMInteractionMessageView*>& views) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  views_.assign(views.begin(), views.end());
}

void QMInteractionManager::setInteractionView(QWidget* view) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  interactionView_ = view;
}

// Puts the message at the front of the list, restarts the timer and redraws. Odd types and
// identifiers are logged but still stored, so they take up a place in the list.
void QMInteractionManager::pushInteractionMessage(const QMInteractionMessage& message) {
  if (message.type != "interact" && message.type != "ask") {
    QMLogWarn(qmviews::kModule, "interaction of type \"%s\" is kept but not shown",
              message.type.c_str());
  } else if (!identifierOf(message.indentifier)) {
    QMLogWarn(qmviews::kModule,
              "interaction without a whole-number identifier: no reaction picture");
  }
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The back holds the oldest message. It goes before the insertion, so the list doesn't grow
    // past kMaxMessages.
    if (messages_.size() >= kMaxMessages) messages_.pop_back();
    messages_.insert(messages_.begin(), message);
  }
  startTimer();
  showInteractionMessage();
}

// Empties the whole list, not just one entry; the redraw that follows then hides all the bubbles.
void QMInteractionManager::popInteractionMessage() {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    messages_.clear();
  }
  showInteractionMessage();
}

void QMInteractionManager::startTimer() {
  // Not under the list's lock: stopping waits for a firing under way on the
  // main thread, which takes that lock.
  std::lock_guard<std::mutex> lock(timerMutex_);
  // The old countdown is called off, so the time runs from the latest push: a second message also
  // keeps the first one on screen for longer.
  if (displayTimer_) displayTimer_->stopTimer();
  displayTimer_ = std::make_unique<QMTimer>(kShowSeconds, false,
                                            lifetime_.guard([this] { messageShowTimeOut(); }));
  displayTimer_->startTimer();
}

// Returns a copy made under the lock, so the caller can go through it while other threads push.
std::vector<QMInteractionMessage> QMInteractionManager::messages() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return messages_;
}

// Widgets belong to the main thread, but a push may come from another. redrawOnMain reads the list
// when it runs, so it draws the state of that moment and not that of the call.
void QMInteractionManager::showInteractionMessage() {
  QMOnMain(lifetime_, [this] { redrawOnMain(); });
}

void QMInteractionManager::redrawOnMain() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The list may be longer than the row of bubbles; the messages beyond the last bubble are kept
  // but not drawn.
  const size_t shown = std::min(messages_.size(), views_.size());
  for (size_t i = 0; i < shown; ++i) {
    const QMInteractionMessage& m = messages_[i];
    QMInteractionMessageView* view = views_[i];
    if (!view) continue;
    const std::optional<int64_t> identifier = identifierOf(m.indentifier);
    if (m.type == "ask") {
      // A request shows the raised hand and a text looked up by identifier; its own text field is
      // not used. Identifier 3, for example, gives the screen share text after the sender's name.
      showEmojiWithMessageView(view, kHandUp, requestText(identifier), m.client);
    } else if (m.type == "interact") {
      // Here the identifier is the reaction type. -1 matches no row, so a message without a usable
      // identifier sets no picture.
      showEmojiWithMessageView(view, identifier.value_or(-1), m.text, m.client);
    }
  }
  // Hides the bubbles that have no message, from the top down. With 3 views and 1 message, i takes
  // the values 3 and 2 and hides indexes 2 and 1. With at least as many messages as views the loop
  // doesn't run.
  for (size_t i = views_.size(); i > messages_.size(); --i) {
    if (views_[i - 1]) views_[i - 1]->hide();
  }
}

void QMInteractionManager::showEmojiWithMessageView(QMInteractionMessageView* view,
                                                    int64_t emojiType, const std::string& text,
                                                    const std::shared_ptr<QMFeedClient>& feed) {
  if (!view) return;
  view->show();
  const std::string name = feed ? feed->qenName() : std::string();
  // A sender "Ann" with the text "Hi" gives "Ann: Hi"; without a text only "Ann" is left.
  const std::string shown = text.empty() ? name : name + ": " + text;
  // The font must be the one setupView gives the label, or the measured width wouldn't fit the
  // drawn text.
  const QSizeF measured =
      sizeWithWidth(shown, kMeasureWidth, QMFontUtils::fontWithName(qmviews::kRegularFont, 12));
  const uikit::Rect frame = uikit::frameOf(view);
  // A text measured at 100 gives a bubble 176 wide. placeBubbles keeps this width when the overlay
  // is resized later.
  const int width = static_cast<int>(measured.width()) + kBubblePadding;
  // Resized about its bottom left, where the overlay placed it.
  uikit::setFrame(
      view, uikit::Rect{frame.x, frame.y + frame.height - QMInteractionMessageView::kHeight, width,
                        QMInteractionMessageView::kHeight});
  if (const QMReactionRow* row = QMReactionFor(emojiType)) view->setEmojiImage(row->image);
  view->messageTextField()->setStringValue(shown);
}

void QMInteractionManager::setInteractionViewHidden(bool hidden) {
  QMOnMain(lifetime_, [this, hidden] {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (interactionView_) interactionView_->setHidden(hidden);
  });
}

std::vector<std::string> QMInteractionManager::interactionPieces(const std::string& text) {
  static_assert(static_cast<size_t>(kPieceUnits) == kQMChatPieceUnits,
                "reactions and the chat strip cut alike");
  return QMChatPieces(text);
}

// The pieces are held by a shared pointer because the later ones go out from delayed callbacks,
// long after this call has returned. An empty list must stop here, since sendPiece reads its index
// without a check.
void QMInteractionManager::sendInteractionMessage(const std::string& text) {
  auto pieces = std::make_shared<std::vector<std::string>>(interactionPieces(text));
  if (pieces->empty()) return;
  sendPiece(pieces, 0);
}

// Sends one piece and schedules the next, so the pieces keep their order with a pause of
// kPieceSeconds between them. Three pieces leave at about 0, 1 and 2 times that pause.
void QMInteractionManager::sendPiece(std::shared_ptr<std::vector<std::string>> pieces,
                                     size_t index) {
  ChatSender sender;
  std::shared_ptr<QMConferenceManagerProtocol> service;
  {
    // Both targets are copied under the lock and used after it is released, so sending doesn't
    // hold up other threads. They are read afresh for each piece, so a change between two pieces
    // applies to the rest.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    sender = sender_;
    service = conferenceManager_;
  }
  const std::string& piece = (*pieces)[index];
  if (sender) {
    sender(piece);
  } else if (service) {
    service->sendChatMessage(piece);
  } else {
    QMLogWarn(qmviews::kModule, "no meeting to send the interaction text to; dropped");
    // Returning here also ends the chain, so the remaining pieces are dropped with this one.
    return;
  }
  if (index + 1 >= pieces->size()) return;
  foundation::Queue::main().after(
      std::chrono::milliseconds(static_cast<int64_t>(kPieceSeconds * 1000)),
      lifetime_.guard([this, pieces, index] { sendPiece(pieces, index + 1); }));
}

// ---- The reaction popover

QMMeetingInteractionViewController::QMMeetingInteractionViewController(
    const std::string& nibName, std::shared_ptr<QMBundle> bundle)
    : QMPopoverContentViewController(nibName, bundle ? bundle : QMViewsBundle(),
                                     uikit::PopoverBehavior::kTransient) {}

// Lays out one column per reaction, 64 apart. Button i is centred at 24 + 22 + 64i and its label
// at 14 + 32 + 64i, both 46 + 64i, so each label sits centred below its button.
void QMMeetingInteractionViewController::loadView() {
  auto* root = new uikit::View();
  root->resize(340, 84);
  root->setBackgroundColor(uikit::Color::white());
  for (size_t i = 0; i < kQMReactionCount; ++i) {
    const int type = kQMReactionRows[i].type;
    auto* button = new NXFancyButton(root);
    button->setObjectName(kQMReactionRows[i].buttonName);
    uikit::setFrame(button, uikit::Rect{24 + 64 * static_cast<int>(i), 12, 44, 44});
    QObject::connect(button, &QPushButton::clicked, [this, type] { reactionClicked(type); });
    auto* label = new uikit::Label(std::string(), root);
    label->setTextAlignment(uikit::TextAlignment::kCenter);
    uikit::setFrame(label, uikit::Rect{14 + 64 * static_cast<int>(i), 58, 64, 18});
    // Filled in row order; setupView, button() and label() count on the index being the same as in
    // kQMReactionRows.
    buttons_.push_back(button);
    labels_.push_back(label);
  }
  setView(root);
}

void QMMeetingInteractionViewController::viewDidLoad() {
  uikit::ViewController::viewDidLoad();
  setupView();
}

void QMMeetingInteractionViewController::setMeetingInfo(
    std::shared_ptr<QMConferenceItemModel> info) {
  meetingInfo_ = std::move(info);
  // Before loading there are no buttons to fill; viewDidLoad then does this work.
  if (isViewLoaded()) setupView();
}

void QMMeetingInteractionViewController::setMeetingGuiConfig(
    std::shared_ptr<QMUISDKGuiConfigInternal> config) {
  guiConfig_ = std::move(config);
  if (isViewLoaded()) setupView();
}

void QMMeetingInteractionViewController::setupView() {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setImage(QMViewsImage(kQMReactionRows[i].image));
    labels_[i]->setTextColor(qmviews::hex("#000000", 0.6));
    labels_[i]->setFont(QMFontUtils::fontWithName(qmviews::kRegularFont, 12));
    labels_[i]->setStringValue(QMViewsText(kQMReactionRows[i].labelKey));
  }
}

NXFancyButton* QMMeetingInteractionViewController::button(int type) {
  // Asking for the view first makes sure that loadView has filled buttons_.
  view();
  const QMReactionRow* row = QMReactionFor(type);
  // Subtracting the start of the table turns the row pointer into its index, which needn't equal
  // the type.
  return row ? buttons_[static_cast<size_t>(row - kQMReactionRows)] : nullptr;
}

uikit::Label* QMMeetingInteractionViewController::label(int type) {
  view();
  const QMReactionRow* row = QMReactionFor(type);
  return row ? labels_[static_cast<size_t>(row - kQMReactionRows)] : nullptr;
}

void QMMeetingInteractionViewController::reactionClicked(int type) {
  const QMReactionRow* row = QMReactionFor(type);
  if (!row) return;
  QMViewsTellHost(delegate_, row->actionId);
  if (emojiHandler_) emojiHandler_(type);
  // Closing comes last, when the host and the handler have both been told of the choice.
  currentPopover()->close();
}

// ---- The small pieces

void QMInteractionViewController::loadView() {
  mainView_ = new QMView();
  mainView_->resize(preferredContentSize().width, preferredContentSize().height);
  setView(mainView_);
}

void QMInteractionViewController::viewDidLoad() {
  uikit::ViewController::viewDidLoad();
  mainView_->setBackgroundColor(qmviews::hex("#FFFFFF", 0));
}

QMInteractionTextField::QMInteractionTextField(QWidget* parent)
    : uikit::Label(std::string(), parent) {
  // White behind the text from the first drawing on; set once, as setting it
  // while drawing would ask for another drawing.
  setBackgroundColor(uikit::Color::white());
}

void QMInteractionTextField::mousePressEvent(QMouseEvent* event) {
  if (clickHandler_) clickHandler_();
  uikit::Label::mousePressEvent(event);
}
