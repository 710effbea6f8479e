// The native chat strip: a chat button that unfolds into a one-line input
// box (folding back after 60 s without a click, a change or a send), and a
// bubble that shows the latest incoming message with the sender's avatar for
// 5 s. QMChatManager sends typed text to the meeting in pieces of at most
// 113 UTF-16 units cut at character boundaries, 2 s apart.
//
// Not placed in the meeting window: its chat button opens the web chat.
//
// Thread safety: showChatMessage and pushChatMessage may be called from any
// thread (the views change on the main thread); everything else belongs to
// the main thread. Timers run on the platform's clock.
#ifndef QMVIEWS_QMCHATSTRIP_H
#define QMVIEWS_QMCHATSTRIP_H

#include <QPointer>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmroundviews.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"
#include "uikit/text_field.h"
#include "uikit/view_controller.h"

class QMConferenceManagerProtocol;
class QMFeedClient;
class QMTimer;
class QMMessageView;

class QMChatManager {
 public:
  using Sender = std::function<void(const std::string& text)>;
  using Lookup = std::function<std::shared_ptr<QMFeedClient>(const std::string& uuid)>;

  static QMChatManager& sharedInstance();

  // Sends through the service's data channel and finds senders among its
  // feeds.
  void initWithConferenceManager(const std::shared_ptr<QMConferenceManagerProtocol>& service);
  // The two seams initWithConferenceManager sets (tests set their own).
  void setSender(Sender sender) { sender_ = std::move(sender); }
  void setLookup(Lookup lookup) { lookup_ = std::move(lookup); }

  void initChatMessageView(QMMessageView* view) { messageView_ = view; }
  void initChatEditView(QWidget* view) { chatView_ = view; }
  void initChatSendButton(QWidget* button) { chatSendButton_ = button; }
  void setChatHidden(bool hidden);

  void sendChatMessage(const std::string& text);
  // A record with "source" (the sender's uuid) and "text".
  void pushChatMessage(const nlohmann::json& record);
  void showChatMessage(const nlohmann::json& record);
  void messageShowTimeOut();

  std::optional<nlohmann::json> currentMessage() const { return currentMessage_; }

 private:
  QMChatManager();
  void sendChatWithArray(std::vector<std::string> pieces);

  Sender sender_;
  Lookup lookup_;
  QPointer<QMMessageView> messageView_;
  QPointer<QWidget> chatView_;
  QPointer<QWidget> chatSendButton_;
  std::unique_ptr<QMTimer> timer_;
  std::optional<nlohmann::json> currentMessage_;
};

class QMChatTextField : public uikit::TextField {
 public:
  using uikit::TextField::TextField;
  void setClickHandler(std::function<void()> handler) { clickHandler_ = std::move(handler); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<void()> clickHandler_;
};

class QMEditorView : public uikit::View {
 public:
  explicit QMEditorView(QWidget* parent = nullptr);
  ~QMEditorView() override;
  void setupView();

  void chatButtonPressed();
  void sendMessageButtonPressed();
  void chatImageButtonPressed();
  void textClickAction();
  void controlTextDidChange();
  void sendMessageInternal();
  void startHiddenViewTimer();
  void hiddenTextView();

  NXFancyButton* testChatButton = nullptr;
  QMRoundView* chatView = nullptr;
  uikit::ImageView* chatImageView = nullptr;
  NXFancyButton* chatImageButton = nullptr;
  QMChatTextField* textView = nullptr;
  NXFancyButton* sendMessageButton = nullptr;
  QMView* seperatorLine = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void titleSendButton(bool hasText);

  std::unique_ptr<QMTimer> timer_;
  QMLifetime lifetime_;
};

class QMMessageView : public QMRoundBox {
 public:
  explicit QMMessageView(QWidget* parent = nullptr);
  void setupView();

  NXRoundImageView* avatorImageView = nullptr;
  uikit::Label* messageTextField = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class QMChatView : public uikit::View {
 public:
  explicit QMChatView(QWidget* parent = nullptr);
  void setupView();

  QMEditorView* editorView = nullptr;
  QMMessageView* messageView = nullptr;
};

class QMChatViewController : public uikit::ViewController {
 protected:
  void loadView() override;
};

#endif  // QMVIEWS_QMCHATSTRIP_H
