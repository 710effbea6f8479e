// The services stand-in of the conference tests: records every call, in
// order, and plays the user's part: presses a dialog's buttons and answers
// the enter-name window. Nothing is shown.
//
// A call is its name (the operation's, "generateMemberOnlineMessage"), the
// feeds it was given, in order, and its other arguments as a dictionary
// under their parameter names ("title", "type", "text"...). A colour is
// recorded as "#rrggbb" with its alpha under "<name>Alpha".
//
// Thread safety: any thread. Pressing runs the handler on the caller's
// thread, outside the stand-in's lock, as the user's click on the main
// thread would.
#ifndef QMCONFERENCETEST_QMRECORDINGSERVICES_H
#define QMCONFERENCETEST_QMRECORDINGSERVICES_H

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "qmconference/qmconferenceservices.h"

class QMRecordingServices : public QMConferenceServices {
 public:
  struct Call {
    std::string name;
    std::vector<Feed> feeds;
    nlohmann::json args = nlohmann::json::object();
  };

  // Buttons of a dialog.
  enum Button { kFirstButton = 1, kSecondButton = 2, kThirdButton = 3 };

  std::vector<Call> calls() const;
  std::vector<std::string> names() const;
  size_t count(const std::string& name) const;
  // The last call of that name; an empty one (no name) when there is none.
  Call last(const std::string& name) const;
  // Waits at most realMs real milliseconds until count(name) >= n.
  bool waitForCount(const std::string& name, size_t n, int realMs = 10000) const;
  void clear();

  // The dialogs asked for, in order (their showToastDialogWithTitle calls).
  size_t dialogCount() const;
  // Presses a button of the dialog of that index: false, and nothing runs,
  // when the dialog does not offer it or was already answered. A button
  // without handler closes the dialog (true) and runs nothing.
  bool pressDialogButton(size_t dialog, Button button);
  // Answers the enter-name window of that index (its completion runs);
  // false when there is none or it was answered.
  bool completeEnterName(size_t window = 0);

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
  struct Dialog {
    bool offered[3] = {false, false, false};
    Block blocks[3];
    bool answered = false;
  };
  struct EnterName {
    Block completion;
    bool answered = false;
  };

  void record(Call call);
  void feedCall(const char* name, const Feed& feed);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Call> calls_;
  std::vector<Dialog> dialogs_;
  std::vector<EnterName> enterNames_;
};

#endif  // QMCONFERENCETEST_QMRECORDINGSERVICES_H
