// The multi-projector window's button bar and its viewer list, as logic:
// starting and stopping this computer's share, a share stopped or taken
// over, the leave dialog, and the list of those who watch. Widgets draw
// from them and forward their buttons.
//
// REQUIRES: create and call on the main thread; notifications from other
// threads are moved there first. The meeting API answers on the main queue.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORHUB_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORHUB_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qmsdk/qmlifetime.h"

class QMConferenceManagerProtocol;
class QMFeedClient;

class QMMultiProjectorHubViewController
    : public std::enable_shared_from_this<QMMultiProjectorHubViewController> {
 public:
  static constexpr const char* kLog = "QMMultiProjectorHubViewController";
  static constexpr double kSenderCloseDelay = 2.0;

  struct Hooks {
    std::function<void(const std::string&)> shareLabel;  // shareScreenLabel's text
    std::function<void(bool)> openAudioMeeting;          // the exit group shown
    std::function<void()> orderOut;                      // the hub's window
    std::function<void()> bringToFront;
    std::function<void()> showMore;                      // the more popover
  };

  static std::shared_ptr<QMMultiProjectorHubViewController> create(
      std::shared_ptr<QMConferenceManagerProtocol> service, std::function<void()> fullScreenHandler,
      std::function<void()> memberClickHandler);
  ~QMMultiProjectorHubViewController();

  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // Buttons.
  void shareScreenButtonPressed();
  void leaveRoomButtonPressed();
  void fullScreenButtonPressed();
  void memberListButtonPressed();
  void moreButtonPressed();

  // The layout's calls.
  void startMProjectorForSender();
  void leaveRoomWithDialog() { leaveRoomButtonPressed(); }
  void isKickByOthers() { isKickedByOther_ = true; }
  bool isKickedByOther() const { return isKickedByOther_; }

  // Steps.
  void shareAction(bool ask);
  void shareActionInternal();
  void shartShareToSls();
  void stopShareAction();
  void closeShareWindow();
  void shareScreenRob();
  void robTips();
  void leaveRoom(bool close);
  void closeApp();
  void openSetting();

  const std::string& shareLabel() const { return shareLabel_; }

 private:
  QMMultiProjectorHubViewController(std::shared_ptr<QMConferenceManagerProtocol> service,
                                    std::function<void()> fullScreenHandler,
                                    std::function<void()> memberClickHandler);
  void observe();
  void setShareLabel(const char* key);
  void sendUsageReport(const char* type, const std::string& projectId);
  void finishLeave();

  std::shared_ptr<QMConferenceManagerProtocol> service_;
  std::function<void()> fullScreenHandler_;
  std::function<void()> memberClickHandler_;
  Hooks hooks_;
  bool isKickedByOther_ = false;
  std::string shareLabel_;
};

// The viewers: the owner of the shared screen first, then every receiving
// member. The count goes to the hub through memberChange.
class QMMultiProjectorViewerListViewController {
 public:
  static constexpr const char* kLog = "QMMultiProjectorViewerListViewController";
  struct Row {
    std::shared_ptr<QMFeedClient> feed;
    bool shareIcon = false;
  };

  QMMultiProjectorViewerListViewController(std::shared_ptr<QMConferenceManagerProtocol> service,
                                           std::function<void(int32_t)> memberChange,
                                           std::function<void()> closeHandler);
  ~QMMultiProjectorViewerListViewController();

  void setReloadHandler(std::function<void()> reload) { reload_ = std::move(reload); }
  // Replaces the rows; an empty list empties them and reports 0.
  void updateMeetingMember();
  void closeButtonPressed();
  size_t numberOfRows() const { return participants_.size(); }
  // nullopt at or past the end.
  std::optional<Row> rowAt(long row) const;

 private:
  std::shared_ptr<QMConferenceManagerProtocol> service_;
  std::function<void(int32_t)> memberCountChange_;
  std::function<void()> closeViewHandler_;
  std::function<void()> reload_;
  std::vector<std::shared_ptr<QMFeedClient>> participants_;
  QMLifetime lifetime_;
};

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORHUB_H
