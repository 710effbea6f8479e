// What the conference service asks of the views, answered by the toast and
// window managers: the service holds one of these in the program
// (QMConferenceService::setServices). The windows and panes that later
// parts of the library bring (the share notice, the screen-recording
// window, the interaction overlay) answer with a log line until they exist;
// the caption records go to the notes' caption page (QMMeetingNoteManager).
//
// Thread safety: any thread, as the managers are.
#ifndef QMVIEWS_QMMANAGERSERVICES_H
#define QMVIEWS_QMMANAGERSERVICES_H

#include "qmconference/qmconferenceservices.h"

class QMToastManager;
class QMWindowManager;

class QMManagerServices : public QMConferenceServices {
 public:
  // Null: the shared managers. Not owned; both outlive this object.
  explicit QMManagerServices(QMToastManager* toasts = nullptr, QMWindowManager* windows = nullptr);

  void showToastDialogWithTitle(const std::string& title, const std::optional<std::string>& desc,
                                const std::optional<std::string>& firstButtonText,
                                const std::optional<uikit::Color>& firstButtonBgColor,
                                const std::optional<std::string>& secondButtonText,
                                const std::optional<uikit::Color>& secondBorderColor,
                                const std::optional<uikit::Color>& secondButtonBgColor,
                                const std::optional<uikit::Color>& secondButtonTextColor,
                                bool showThirdButton, Block firstBlock, Block secondBlock,
                                Block thirdBlock) override;
  void showPermanentMessageWithType(int64_t type) override;
  void closePermanentMessageWithType(int64_t type) override;
  void generateScreenShareMessage(const Feed& feed) override;
  void generateStopShareMessage(const Feed& feed) override;
  void generateSpeakerMuteMessage(const Feed& feed) override;
  void generateSpeakerUnMuteMessage(const Feed& feed) override;
  void generateEscMessage(const Feed& feed) override;
  void generateMeetingMasterChange(const Feed& feed) override;
  void generateMemberOnlineMessage(const Feed& feed) override;
  void generateMemberOfflineMessage(const Feed& feed) override;
  void generateAudioMuteMessage(const Feed& feed) override;
  void generateAudioUnMuteMessage(const Feed& feed) override;
  void generateMeetingCellPhoneOnlineMessage(const Feed& feed) override;
  void generateMeetingCellPhoneOfflineMessage(const Feed& feed) override;
  void generateCustomMessage(const std::string& text) override;
  void checkWeakTipsForPublisher(const Feed& publisher, const Feed& mainFeed) override;
  void showEnterNameDialogWithCompletionHandler(Block completion) override;
  void showShareNotifyWindowWithDisplayName(const std::string& name) override;
  void closeShareNotifyWindow() override;
  void showScreenRecordingDialog() override;
  void pushInteractionMessage(const QMInteractionMessage& message) override;
  void pushSubTitle(const nlohmann::json& subTitle) override;
  void showCallRoomDialogWithConferenceManager(
      const std::weak_ptr<QMConferenceManagerProtocol>& manager) override;

 private:
  QMToastManager* toasts_;
  QMWindowManager* windows_;
};

#endif  // QMVIEWS_QMMANAGERSERVICES_H
