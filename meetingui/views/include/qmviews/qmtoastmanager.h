// The short notices of a meeting inside its video area, on four strips that
// the meeting's big video view creates, places and hands over:
// - the ordinary strip: one notice at a time, 3.0 s each (a one-shot timer
//   on the platform's clock), later ones waiting; waiting notices of one
//   kind about different people merge into one text ("A、B"), and a client
//   has at most one waiting notice (the newer replaces the older);
// - the permanent strip: a fixed hint of kinds 1 to 4 until that kind is
//   closed;
// - the network strip: one's own weak network or that of the member on the
//   main view, at the ordinary strip's place or 40 points below it while
//   the ordinary or permanent strip shows; its close button marks that
//   member's network normal;
// - the one-person strip, only kept here.
// It also forwards dialog requests to the window manager and turns the
// service's tips notification ("ToastMessageIncoming") into a dialog (level
// 1) or a notice (level 3).
//
// The notice makers are one table (kQMToastMakers); every text is a key of
// the library's texts. Names and tips are plain text, never markup.
//
// Thread safety: every operation may be called from any thread. All state
// lives on the main thread: calls from elsewhere are handed to the main
// queue in their calling order, so the order of one caller's notices stays
// as called. The strips and the accessors belong to the main thread.
#ifndef QMVIEWS_QMTOASTMANAGER_H
#define QMVIEWS_QMTOASTMANAGER_H

#include <QImage>
#include <QPointer>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "qmsdk/qmlifetime.h"
#include "qmsdk/qmnotifications.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmtoastdialog.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/image_view.h"

class QMFeedClient;
class QMWindowManager;
namespace foundation {
class Timer;
}

// One ordinary notice.
class QMToastMessage {
 public:
  using Feed = std::shared_ptr<QMFeedClient>;

  QMToastMessage(Feed client, int64_t messageType, int64_t toastLevel, QMColor backgroundColor,
                 QMColor textColor, QImage toastImage, std::string message,
                 std::optional<std::string> suffix);

  // Null for a notice about nobody.
  const Feed& client() const { return client_; }
  int64_t messageType = 0;
  QMColor backgroundColor;
  QMColor textColor;
  QImage toastImage;  // null: no icon
  std::string displayMessage;
  std::optional<std::string> suffixMessage;
  int64_t toastLevel = 3;

  // The strip's text: the display message, then a blank and the suffix when
  // there is one.
  std::string text() const;
  // Both about the same member: equal, non-empty uuids.
  bool sameClient(const QMToastMessage& other) const;

 private:
  Feed client_;
};

// The strip: an icon, one line of text and a close button.
class QMToastView : public QMView {
 public:
  explicit QMToastView(QWidget* parent = nullptr);

  void setupView();
  // Hides the strip, then runs completeHandler.
  void closeButtonPressed();
  // Places the icon, text and close button in the bounds.
  void layoutContent();

  uikit::ImageView* infoImageView() const { return infoImageView_; }
  uikit::Label* contentText() const { return contentText_; }
  NXFancyButton* closeButton() const { return closeButton_; }
  QMHandler completeHandler;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  uikit::ImageView* infoImageView_ = nullptr;
  uikit::Label* contentText_ = nullptr;
  NXFancyButton* closeButton_ = nullptr;
};

// The notice makers, in the order of kQMToastMakers.
enum class QMToastMaker {
  kAudioMute,
  kAudioUnMute,
  kMemberOnline,
  kMemberOffline,
  kMemberRing,
  kMemberNoAnswer,
  kScreenShare,
  kStopShare,
  kSpeakerMute,
  kSpeakerUnMute,
  kEsc,
  kMeetingCallCellPhone,
  kMeetingCellPhoneOnline,
  kMeetingCellPhoneOffline,
  kPrivilegeAllowMemberMute,
  kPrivilegeNotAllowMemberMute,
  kPrivilegeAllowMemberOpenCamera,
  kPrivilegeNotAllowMemberOpenCamera,
  kPrivilegeAllowMemberShare,
  kPrivilegeNotAllowMemberShare,
  kPrivilegeMeetingLock,
  kPrivilegeMeetingUnLock,
  kPrivilegeAllowOneMemberMute,
  kPrivilegeNotAllowOneMemberMute,
  kPrivilegeAllowOneMemberOpenCamera,
  kPrivilegeNotAllowOneMemberOpenCamera,
  kPrivilegeAllowOneMemberShare,
  kPrivilegeNotAllowOneMemberShare,
  kMeetingMasterChange,
  kMeetingPasswordCopy,
  kMeetingCodeCopy,
  kMeetingURLCopy,
  kMeetingShare,
  kCustom,
};

// How a maker builds its texts from its key.
enum class QMToastText {
  kDisplayThenSuffix,   // display, suffix the key's text
  kKeyText,             // the key's text
  kKeyFormat,           // the key's text as a format of display
  kDisplayAndKeyText,   // "%@%@" of display and the key's text
  kGivenText,           // the text given, about nobody
};

struct QMToastMakerRow {
  QMToastMaker maker;
  const char* operation;
  int64_t messageType;
  QMToastText text;
  const char* key;  // null for kGivenText
};

inline constexpr size_t kQMToastMakerCount = 34;
extern const QMToastMakerRow kQMToastMakers[kQMToastMakerCount];

// A tips message of the service, as the notification carries it.
struct QMTipsMessage {
  int64_t errorLevel = 0;
  std::optional<std::string> errorMsgEn;
  std::optional<std::string> errorMsgZh;
};

// Reads the tips notice's message: the tips dictionary as JSON text
// ({"errorCode", "errorLevel", "errorMsgEn", "errorMsgZh"}). Nothing, with a
// log line, for a notice without user information (none), when the message
// is missing (no text on the wire) or no JSON object, or "errorLevel" is no
// whole number; a text that is no string reads as missing (logged).
std::optional<QMTipsMessage> QMReadTipsMessage(const std::optional<qmnotify::ToastPayload>& notice);

class QMToastManager {
 public:
  using Feed = std::shared_ptr<QMFeedClient>;
  using Block = std::function<void()>;
  static constexpr double kShowSeconds = 3.0;
  static constexpr std::chrono::nanoseconds kShowNs{3'000'000'000};
  // How far the network strip goes below the ordinary strip's place.
  static constexpr int kNetStripDrop = 40;

  // The process's manager, on the shared window manager.
  static QMToastManager* sharedInstance();
  // A manager of its own (tests); null: the shared window manager. Not
  // owned; windows outlives the manager.
  explicit QMToastManager(QMWindowManager* windows = nullptr);
  ~QMToastManager();
  QMToastManager(const QMToastManager&) = delete;
  QMToastManager& operator=(const QMToastManager&) = delete;

  // The strips, not owned (their view owns them); each replaces the last.
  // REQUIRES: the main thread.
  void initToastView(QMToastView* view);
  void initNetToastView(QMToastView* view);
  // Its close button then runs layoutToastView.
  void initPermanentToastView(QMToastView* view);
  void initOnPersonToastView(QWidget* view);

  void pushToastMessage(std::shared_ptr<QMToastMessage> message);
  void pushResidentToastMessage(const std::shared_ptr<QMToastMessage>&) {}

  // Builds the maker's notice about feed (text: generateCustomMessage's)
  // and offers it.
  void generate(QMToastMaker maker, const Feed& feed, const std::string& text = std::string());
  void generateAudioMuteMessage(const Feed& feed) { generate(QMToastMaker::kAudioMute, feed); }
  void generateAudioUnMuteMessage(const Feed& feed) { generate(QMToastMaker::kAudioUnMute, feed); }
  void generateMemberOnlineMessage(const Feed& feed) { generate(QMToastMaker::kMemberOnline, feed); }
  void generateMemberOfflineMessage(const Feed& feed) {
    generate(QMToastMaker::kMemberOffline, feed);
  }
  void generateMemberRingMessage(const Feed& feed) { generate(QMToastMaker::kMemberRing, feed); }
  void generateMemberNoAnswerMessage(const Feed& feed) {
    generate(QMToastMaker::kMemberNoAnswer, feed);
  }
  void generateScreenShareMessage(const Feed& feed) { generate(QMToastMaker::kScreenShare, feed); }
  void generateStopShareMessage(const Feed& feed) { generate(QMToastMaker::kStopShare, feed); }
  void generateSpeakerMuteMessage(const Feed& feed) { generate(QMToastMaker::kSpeakerMute, feed); }
  void generateSpeakerUnMuteMessage(const Feed& feed) {
    generate(QMToastMaker::kSpeakerUnMute, feed);
  }
  void generateEscMessage(const Feed& feed) { generate(QMToastMaker::kEsc, feed); }
  void generateMeetingCallCellPhoneMessage(const Feed& feed) {
    generate(QMToastMaker::kMeetingCallCellPhone, feed);
  }
  void generateMeetingCellPhoneOnlineMessage(const Feed& feed) {
    generate(QMToastMaker::kMeetingCellPhoneOnline, feed);
  }
  void generateMeetingCellPhoneOfflineMessage(const Feed& feed) {
    generate(QMToastMaker::kMeetingCellPhoneOffline, feed);
  }
  void generateMeetingPrivilegeAllowMemberMute(const Feed& feed) {
    generate(QMToastMaker::kPrivilegeAllowMemberMute, feed);
  }
  void generateMeetingPrivilegeNotAllowMemberMute(const Feed& feed) {
    generate(QMToastMaker::kPrivilegeNotAllowMemberMute, feed);
  }
  void generateMeetingPrivilegeAllowMemberOpenCamera(const Feed& feed) {
    generate(QMToastMaker::kPrivilegeAllowMemberOpenCamera, feed);
  }
  void generateMeetingPrivilegeNotAllowMemberOpenCamera(const Feed& feed) {
    generate(QMToastMaker::kPrivilegeNotAllowMemberOpenCamera, feed);
  }
  void generateMeetingPrivilegeAllowMemberShare(const Feed& feed) {
    generate(QMToastMaker::kPrivilegeAllowMemberShare, feed);
  }
  void generateMeetingPrivilegeNotAllowMemberShare(const Feed& feed) {
    generate(QMToastMaker::kPrivilegeNotAllowMemberShare, feed);
  }
  void generateMeetingPrivilegeMeetingLock(const Feed& feed) {
    generate(QMToastMaker::kPrivilegeMeetingLock, feed);
  }
  void generateMeetingPrivilegeMeetingUnLock(const Feed& feed) {
    generate(QMToastMaker::kPrivilegeMeetingUnLock, feed);
  }
  void generateMeetingPrivilegeAllowOneMemberMute(const Feed& feed) {
    generate(QMToastMaker::kPrivilegeAllowOneMemberMute, feed);
  }
  void generateMeetingPrivilegeNotAllowOneMemberMute(const Feed& feed) {
    generate(QMToastMaker::kPrivilegeNotAllowOneMemberMute, feed);
  }
  void generateMeetingPrivilegeAllowOneMemberOpenCamera(const Feed& feed) {
    generate(QMToastMaker::kPrivilegeAllowOneMemberOpenCamera, feed);
  }
  void generateMeetingPrivilegeNotAllowOneMemberOpenCamera(const Feed& feed) {
    generate(QMToastMaker::kPrivilegeNotAllowOneMemberOpenCamera, feed);
  }
  void generateMeetingPrivilegeAllowOneMemberShare(const Feed& feed) {
    generate(QMToastMaker::kPrivilegeAllowOneMemberShare, feed);
  }
  void generateMeetingPrivilegeNotAllowOneMemberShare(const Feed& feed) {
    generate(QMToastMaker::kPrivilegeNotAllowOneMemberShare, feed);
  }
  void generateMeetingMasterChange(const Feed& feed) {
    generate(QMToastMaker::kMeetingMasterChange, feed);
  }
  void generateeMeetingPasswordCpoyMessage(const Feed& feed) {
    generate(QMToastMaker::kMeetingPasswordCopy, feed);
  }
  void generateMeetingCodeCpoyMessage(const Feed& feed) {
    generate(QMToastMaker::kMeetingCodeCopy, feed);
  }
  void generateMeetingURLCopyMessage(const Feed& feed) {
    generate(QMToastMaker::kMeetingURLCopy, feed);
  }
  void generateMeetingShareMessage(const Feed& feed) { generate(QMToastMaker::kMeetingShare, feed); }
  void generateCustomMessage(const std::string& text) {
    generate(QMToastMaker::kCustom, nullptr, text);
  }

  // Kinds 1 to 4; another kind is dropped (logged). Closing hides the strip
  // only when that kind shows.
  void showPermanentMessageWithType(int64_t type);
  void closePermanentMessageWithType(int64_t type);

  // From the two feeds' network states (either may be null).
  void checkWeakTipsForPublisher(const Feed& publisher, const Feed& mainFeed);
  void showNetWeakTipsWithString(const std::string& text, const Feed& client);
  void layoutToastView();

  void showToastDialog(QMToastDialogRequest request);
  void showToastDialogWithTitle(const std::optional<std::string>& title,
                                const std::optional<std::string>& desc,
                                const std::optional<std::string>& firstButtonText,
                                const QMColor& firstButtonBgColor,
                                const std::optional<std::string>& secondButtonText,
                                const QMColor& secondBorderColor,
                                const QMColor& secondButtonBgColor,
                                const QMColor& secondButtonTextColor, bool showThirdButton,
                                Block firstBlock, Block secondBlock, Block thirdBlock);

  // The service's tips: level 1 a dialog, level 3 a notice, in the text of
  // the interface's language.
  void toastMessageIncoming(const std::optional<qmnotify::ToastPayload>& payload);

  // The state, for the owner. REQUIRES: the main thread.
  QMToastView* toastView() const { return toastView_; }
  QMToastView* netToastView() const { return netToastView_; }
  QMToastView* permanentToastView() const { return permanentToastView_; }
  QWidget* onePersonToastView() const { return onePersonToastView_; }
  const std::shared_ptr<QMToastMessage>& currentToastMessage() const {
    return currentToastMessage_;
  }
  const std::deque<std::shared_ptr<QMToastMessage>>& messageArray() const { return messageArray_; }
  int64_t currentPermanentMessageType() const { return currentPermanentMessageType_; }
  bool isTimerRunning() const { return timer_ != nullptr; }

 private:
  void push(std::shared_ptr<QMToastMessage> message);
  void cacheMessage(std::shared_ptr<QMToastMessage> message);
  void showToastMessage(std::shared_ptr<QMToastMessage> message);
  void armShowTimer(std::chrono::nanoseconds in);
  void messageShowTimeOut();
  void moveNetStrip(bool lowered);
  static bool shows(const QWidget* strip) { return strip && !strip->isHidden(); }

  QMWindowManager* windows_;
  QPointer<QMToastView> toastView_;
  QPointer<QMToastView> netToastView_;
  QPointer<QMToastView> permanentToastView_;
  QPointer<QWidget> onePersonToastView_;
  std::shared_ptr<foundation::Timer> timer_;  // while a notice shows
  uint64_t shownUntilNs_ = 0;                 // the shown notice's end, on the clock
  std::deque<std::shared_ptr<QMToastMessage>> messageArray_;
  int64_t currentPermanentMessageType_ = 0;
  std::shared_ptr<QMToastMessage> currentToastMessage_;
  QMLifetime lifetime_;
};

#endif  // QMVIEWS_QMTOASTMANAGER_H
