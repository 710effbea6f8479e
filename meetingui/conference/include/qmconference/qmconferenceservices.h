// What the conference engine asks of the library's views and windows: the
// toasts and dialogs, the permanent bars, the weak-network tip, the
// enter-name, share-notice and screen-recording windows, and the pushes to
// the interaction overlay and the notes page. The service holds one
// implementation (QMConferenceService::services()); the window layer
// connects its toast and window managers to it, tests use the recording
// stand-in (tests/qmconferencetest/qmrecordingservices.h).
//
// Every call only asks: nothing is answered. A dialog's handler runs later,
// on the main queue, once the user presses that button (never for a button
// that was not offered, nor when the dialog is dropped).
//
// Thread safety: the engine calls from any thread (a member call's failure
// raises its dialog on the meeting API's reply thread); an implementation
// hops to the main queue itself.
#ifndef QMCONFERENCE_QMCONFERENCESERVICES_H
#define QMCONFERENCE_QMCONFERENCESERVICES_H

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "uikit/geometry.h"

class QMFeedClient;
class QMConferenceManagerProtocol;

// One item of the interaction overlay: a reaction or a request to speak.
struct QMInteractionMessage {
  std::shared_ptr<QMFeedClient> client;  // who sent it
  std::string type;                      // "interact" or "ask"
  std::string text;                      // "" when the message has none
  nlohmann::json indentifier;            // the sender's reaction number, as received
};

class QMConferenceServices {
 public:
  using Block = std::function<void()>;
  using Feed = std::shared_ptr<QMFeedClient>;
  // The permanent bar of a lost network.
  static constexpr int64_t kPermanentMessageNoNetwork = 4;

  virtual ~QMConferenceServices() = default;

  // A dialog over the meeting window. Buttons show only for a given text
  // (the third, a close button, when showThirdButton); colours left out take
  // the dialog's defaults. Dialogs asked for while one shows follow in order.
  virtual void showToastDialogWithTitle(const std::string& title,
                                        const std::optional<std::string>& desc,
                                        const std::optional<std::string>& firstButtonText,
                                        const std::optional<uikit::Color>& firstButtonBgColor,
                                        const std::optional<std::string>& secondButtonText,
                                        const std::optional<uikit::Color>& secondBorderColor,
                                        const std::optional<uikit::Color>& secondButtonBgColor,
                                        const std::optional<uikit::Color>& secondButtonTextColor,
                                        bool showThirdButton, Block firstBlock, Block secondBlock,
                                        Block thirdBlock) = 0;

  // The permanent bar of a type; closing hides it only when it is the one shown.
  virtual void showPermanentMessageWithType(int64_t type) = 0;
  virtual void closePermanentMessageWithType(int64_t type) = 0;

  // One toast each, about the feed's member.
  virtual void generateScreenShareMessage(const Feed& feed) = 0;
  virtual void generateStopShareMessage(const Feed& feed) = 0;
  virtual void generateSpeakerMuteMessage(const Feed& feed) = 0;
  virtual void generateSpeakerUnMuteMessage(const Feed& feed) = 0;
  virtual void generateEscMessage(const Feed& feed) = 0;
  virtual void generateMeetingMasterChange(const Feed& feed) = 0;
  virtual void generateMemberOnlineMessage(const Feed& feed) = 0;
  virtual void generateMemberOfflineMessage(const Feed& feed) = 0;
  virtual void generateAudioMuteMessage(const Feed& feed) = 0;
  virtual void generateAudioUnMuteMessage(const Feed& feed) = 0;
  virtual void generateMeetingCellPhoneOnlineMessage(const Feed& feed) = 0;
  virtual void generateMeetingCellPhoneOfflineMessage(const Feed& feed) = 0;
  // A toast of the given text.
  virtual void generateCustomMessage(const std::string& text) = 0;

  // The weak-network tip for the local user or the main view's member,
  // from their network state; either may be missing.
  virtual void checkWeakTipsForPublisher(const Feed& publisher, const Feed& mainFeed) = 0;

  // Asks the user for a display name (stored where UserPersistentData
  // readQenNames finds it), then runs completion once.
  virtual void showEnterNameDialogWithCompletionHandler(Block completion) = 0;
  virtual void showShareNotifyWindowWithDisplayName(const std::string& name) = 0;
  virtual void closeShareNotifyWindow() = 0;
  virtual void showScreenRecordingDialog() = 0;

  virtual void pushInteractionMessage(const QMInteractionMessage& message) = 0;
  // A subtitle line for the notes page, as a dictionary.
  virtual void pushSubTitle(const nlohmann::json& subTitle) = 0;
  // Offers to call the meeting's offline rooms (the manager lists them).
  virtual void showCallRoomDialogWithConferenceManager(
      const std::weak_ptr<QMConferenceManagerProtocol>& manager) = 0;
};

#endif  // QMCONFERENCE_QMCONFERENCESERVICES_H
