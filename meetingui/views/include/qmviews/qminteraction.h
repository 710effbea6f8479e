// Reactions and requests in a meeting: the reaction popover, the overlay of
// bubbles over the lower left of the main video, its bubble, and the
// process-wide manager that keeps what others sent and shows it.
//
// Placing the overlay (the main video view does this):
//
//   #include "qmviews/qminteraction.h"
//   auto* overlay = new QMInteractionView(bigVideoView);  // owned by its parent
//   overlay->setupView();  // 13 hidden bubbles, handed to the shared manager
//   // 6 from the left, 353 x 700, its bottom 2 above the bottom bar (the
//   // design's frames are given from the bottom left):
//   overlay->setFrame(uikit::rectFromBottomLeft({6, bottomBarHeight + 2, 353, 700},
//                                               bigVideoView->height()));
//
// Place it again when the big view resizes; the bubbles keep to the
// overlay's bottom. Nothing else feeds it by hand: the conference service
// pushes each received message to the shared QMInteractionManager (through
// QMManagerServices, any thread) and the manager fills the bubbles on the
// main thread, the newest at the bottom, at most 13, all gone 10 s after the
// last arrival. A mouse-down in the meeting views calls
// QMInteractionManager::sharedInstance()->setInteractionViewHidden(true),
// which hides the view given with setInteractionView (none unless someone
// sets one). The overlay lets presses where it shows no bubble through to
// the view below.
//
// Texts are plain text, never markup.
//
// REQUIRES: the main thread for the views and the popover; the manager's
// operations may be called from any thread.
#ifndef QMVIEWS_QMINTERACTION_H
#define QMVIEWS_QMINTERACTION_H

#include <QPointer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qmconference/qmconferenceservices.h"
#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmview.h"
#include "qmviews/qmviewshost.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"
#include "uikit/view.h"

class QMConferenceManagerProtocol;
class QMFeedClient;
class QMTimer;
struct QMConferenceItemModel;
class QMUISDKGuiConfigInternal;

// The reaction kinds: the emoji type is the number carried on the wire.
struct QMReactionRow {
  int type;
  const char* buttonName;
  const char* image;
  const char* labelKey;
  const char* actionId;
};
inline constexpr size_t kQMReactionCount = 5;
extern const QMReactionRow kQMReactionRows[kQMReactionCount];
// The row of an emoji type; null for any other.
const QMReactionRow* QMReactionFor(int64_t type);

// The requests ("ask" messages) and their texts' keys.
struct QMRequestRow {
  int identifier;
  const char* textKey;
};
inline constexpr size_t kQMRequestCount = 3;
extern const QMRequestRow kQMRequestRows[kQMRequestCount];

// One bubble: a dark rounded box with the sender's name and text and the
// reaction's picture at its right.
class QMInteractionMessageView : public QMRoundBox {
 public:
  static constexpr int kHeight = 36;
  explicit QMInteractionMessageView(QWidget* parent = nullptr);
  void setupView();
  uikit::ImageView* emojiImageView() const { return emojiImageView_; }
  uikit::Label* messageTextField() const { return messageTextField_; }
  // The picture shown: the reaction image's name.
  const std::string& emojiImageName() const { return emojiImageName_; }
  void setEmojiImage(const std::string& name);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  uikit::ImageView* emojiImageView_ = nullptr;
  uikit::Label* messageTextField_ = nullptr;
  std::string emojiImageName_;
};

// The overlay of the 13 bubbles, bubble 0 the lowest.
class QMInteractionView : public uikit::View {
 public:
  static constexpr int kBubbleCount = 13;
  explicit QMInteractionView(QWidget* parent = nullptr);
  // Builds the bubbles, each 132 x 36 at x 0 and 13 + 43 k from the bottom,
  // hidden, and hands them to the manager (null: the shared one).
  void setupView(class QMInteractionManager* manager = nullptr);
  const std::vector<QMInteractionMessageView*>& messageView() const { return messageView_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeBubbles(bool initial);
  std::vector<QMInteractionMessageView*> messageView_;
};

class QMInteractionManager {
 public:
  static constexpr size_t kMaxMessages = 13;
  static constexpr double kShowSeconds = 10.0;
  // Pieces of a typed text: at most this many UTF-16 units, this far apart.
  static constexpr int kPieceUnits = 113;
  static constexpr double kPieceSeconds = 2.0;
  using ChatSender = std::function<void(const std::string& text)>;

  // The process's manager, made on first use and never released.
  static QMInteractionManager* sharedInstance();
  // One of its own (tests).
  QMInteractionManager();
  ~QMInteractionManager();
  QMInteractionManager(const QMInteractionManager&) = delete;
  QMInteractionManager& operator=(const QMInteractionManager&) = delete;

  // The meeting whose chat sendInteractionMessage uses; replaced at every
  // meeting start.
  void initWithConferenceManager(std::shared_ptr<QMConferenceManagerProtocol> conferenceManager);
  // Where sent pieces go instead of the meeting's chat (tests); empty: the
  // meeting's.
  void setChatSender(ChatSender sender);
  // The overlay's bubbles (QMInteractionView hands them over).
  void initInteractionMessageView(const std::vector<QMInteractionMessageView*>& views);
  // A view the mouse-downs in the meeting views hide; not owned.
  void setInteractionView(QWidget* view);

  // Adds a received message, newest first, and restarts the 10 s timer.
  void pushInteractionMessage(const QMInteractionMessage& message);
  // Empties the list and redraws.
  void popInteractionMessage();
  void messageShowTimeOut() { popInteractionMessage(); }
  // Redraws on the main thread.
  void showInteractionMessage();
  // Fills one bubble. REQUIRES: the main thread.
  void showEmojiWithMessageView(QMInteractionMessageView* view, int64_t emojiType,
                                const std::string& text,
                                const std::shared_ptr<QMFeedClient>& feedClient);
  void setInteractionViewHidden(bool hidden);
  // Sends a text through the meeting's chat: trimmed, without line breaks,
  // in pieces of at most 113 UTF-16 units cut between characters, the first
  // at once and each further one 2.0 s after the one before.
  void sendInteractionMessage(const std::string& text);
  // The pieces a text goes out as.
  static std::vector<std::string> interactionPieces(const std::string& text);

  // The list now, newest first.
  std::vector<QMInteractionMessage> messages() const;

 private:
  void startTimer();
  void sendPiece(std::shared_ptr<std::vector<std::string>> pieces, size_t index);
  void redrawOnMain();

  mutable std::recursive_mutex mutex_;
  std::vector<QMInteractionMessage> messages_;
  std::vector<QPointer<QMInteractionMessageView>> views_;
  QPointer<QWidget> interactionView_;
  std::shared_ptr<QMConferenceManagerProtocol> conferenceManager_;
  ChatSender sender_;
  std::mutex timerMutex_;
  std::unique_ptr<QMTimer> displayTimer_;
  QMLifetime lifetime_;
};

// The reaction popover: five buttons, each telling the host, calling the
// emoji handler with its type and closing the popover.
class QMMeetingInteractionViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kNibName = "QMMeetingInteractionViewController";
  using EmojiHandler = std::function<void(int type)>;

  QMMeetingInteractionViewController(const std::string& nibName = kNibName,
                                     std::shared_ptr<QMBundle> bundle = nullptr);

  void setDelegate(QMViewsHost delegate) { delegate_ = std::move(delegate); }
  const QMViewsHost& delegate() const { return delegate_; }
  void setEmojiHandler(EmojiHandler handler) { emojiHandler_ = std::move(handler); }
  void setMeetingInfo(std::shared_ptr<QMConferenceItemModel> info);
  void setMeetingGuiConfig(std::shared_ptr<QMUISDKGuiConfigInternal> config);
  void setPublisher(std::shared_ptr<QMFeedClient> publisher) { publisher_ = std::move(publisher); }
  const std::shared_ptr<QMFeedClient>& publisher() const { return publisher_; }

  void setupView();
  // The button and label of a reaction type (0 to 4).
  NXFancyButton* button(int type);
  uikit::Label* label(int type);
  // The click of a reaction type's button.
  void reactionClicked(int type);

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::vector<NXFancyButton*> buttons_;
  std::vector<uikit::Label*> labels_;
  QMViewsHost delegate_;
  EmojiHandler emojiHandler_;
  std::shared_ptr<QMConferenceItemModel> meetingInfo_;
  std::shared_ptr<QMUISDKGuiConfigInternal> guiConfig_;
  std::shared_ptr<QMFeedClient> publisher_;
};

// A transparent panel's controller.
class QMInteractionViewController : public uikit::ViewController {
 public:
  QMView* mainView() const { return mainView_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  QMView* mainView_ = nullptr;
};

// A text field on white that reports mouse-downs.
class QMInteractionTextField : public uikit::Label {
 public:
  explicit QMInteractionTextField(QWidget* parent = nullptr);
  void setClickHandler(std::function<void()> handler) { clickHandler_ = std::move(handler); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void()> clickHandler_;
};

#endif  // QMVIEWS_QMINTERACTION_H
