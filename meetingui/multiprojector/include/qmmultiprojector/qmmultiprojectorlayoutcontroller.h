// The multi-projector window's content logic in both modes: the service's
// data source, the header's title, the room-entered switch, the busy-room
// check, full screen, and every ending of the projection (host stop, sleep,
// leave reasons, the close button). Widgets observe it; it holds no widget.
// Every ending goes through QMMultiProjectorEnding: one leave, one close.
//
// REQUIRES: create and call on the main thread. Notifications and the data
// source's calls may arrive on any thread; they are moved to the main
// thread first, so the two ending flags only change there.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORLAYOUTCONTROLLER_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORLAYOUTCONTROLLER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qmconference/qmconferencemanagerprotocol.h"
#include "qmmultiprojector/qmmultiprojectorlayout.h"

class QMConferenceManagerProtocol;
class QMTimer;

// What the video view shows, as the rendering rule leaves it; the view
// widget draws from it.
struct QMProjectionVideoState {
  std::shared_ptr<QMFeedClient> client;
  bool isVideoRenderer = false;
  bool rendererHidden = false;
  bool noPersonShareHidden = true;
  bool blackBackground = false;  // else "#0079F2" at 0.1
};

class QMMultiProjectorLayoutViewController
    : public QMConferenceManagerDataSource,
      public std::enable_shared_from_this<QMMultiProjectorLayoutViewController> {
 public:
  static constexpr const char* kLog = "QMMultiProjectorLayoutViewController";
  static constexpr int64_t kEndWorkStatus = 31;
  static constexpr int64_t kSleepErrorStatus = 100;
  static constexpr double kSenderCloseDelay = 2.0;

  // What the window and the hub do for the controller; each may be empty.
  struct Hooks {
    std::function<void()> contentShown;             // loading view hidden
    std::function<void(const std::string&)> title;  // header's title
    std::function<void()> startMProjectorForSender; // the hub
    std::function<void()> isKickByOthers;           // the hub
    std::function<void()> leaveRoomWithDialog;      // the hub
    std::function<bool()> isFullScreen;             // the window's state
    std::function<void()> toggleFullScreen;         // the window
    std::function<void(bool)> changeViewForFullScreen;
    std::function<void()> hideWindow;               // ordered out
    std::function<void(bool)> hubShown;             // full screen's hub
    std::function<void(int)> memberCount;           // the hub's label
    std::function<void()> toggleMemberList;
    std::function<void()> videoChanged;             // the rendering rule ran
  };

  static std::shared_ptr<QMMultiProjectorLayoutViewController> create(
      std::shared_ptr<QMConferenceManagerProtocol> service);
  ~QMMultiProjectorLayoutViewController() override;

  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  const std::shared_ptr<QMConferenceManagerProtocol>& multiProjectorManager() const {
    return service_;
  }

  // ---- Data source.
  void enterRoomSuccess() override;
  void refreshRoom() override {}
  void leaveRoomWithReason(int64_t reason) override;
  void clientRendererViewOnMainScreen(const Feed& feed) override;
  void clientRendererViewOnSmallScreen() override {}
  void updateRendererViewContent(const Feed& feed) override;
  RenderView rendererViewForClient(const std::string& uuid) override;
  RenderView previewRendererViewForClient(const std::string&) override { return nullptr; }
  void clientLeave(const Feed&) override {}
  void setRendererView(RenderView view) { rendererView_ = std::move(view); }
  const QMProjectionVideoState& videoState() const { return video_; }
  // The rendering rule for feed, on the calling thread.
  void clientRendererForView(const Feed& feed);

  // ---- Title.
  void showWindowTitle();
  const std::string& windowTitle() const { return title_; }
  const std::optional<std::string>& mprojectorTitle() const { return mprojectorTitle_; }
  void updateAppointmentInfo();

  // ---- Busy rooms: the reply of getStartMultiScreenRoomStatus.
  void checkForNotReceiveMember();
  void notRecvMember(const std::vector<QMRoomStatusEntry>& entries);

  // ---- Full screen and the hub's hide timer (1.0 s, the platform clock).
  void fullscreenButtonPressed();
  void exitFullScreen();
  void willDesktopShareAction();
  void mouseEnterForFullScreen();
  void mouseExitForScreen();
  void startRightHiddenTimer();
  void stopRightHiddenTimer();
  bool isHideTimerRunning() const { return timer_ != nullptr; }
  void memberButtonPressed();
  void changeMemberCountLabel(int count);

  // ---- Endings.
  void stopShareFromJs();
  void systemWillSleep();
  void showSystemSleepDialog();
  void kickMemberByOther(int64_t reason);
  void closeButtonPressed();
  void leaveRoom(bool close);
  void closeApp();
  void closeAbusolate();
  bool isSleepStage() const { return isSleepStage_; }

 private:
  explicit QMMultiProjectorLayoutViewController(
      std::shared_ptr<QMConferenceManagerProtocol> service);
  void observe();
  bool isSender() const;
  bool isSharingSelf() const;
  void sendProjectionEndReport();
  void sendWatcherStatus(const char* success, const char* failure, std::function<void()> done);
  void stopShareForViewers(std::function<void()> done);
  void commit(QMProjectionEndRecord which);
  void showEndDialog(const std::string& title);

  std::shared_ptr<QMConferenceManagerProtocol> service_;
  Hooks hooks_;
  std::optional<std::string> mprojectorTitle_;
  std::string title_;
  bool isSleepStage_ = false;
  bool fullScreen_ = false;  // without a window: what the last toggle left
  std::unique_ptr<QMTimer> timer_;
  std::unique_ptr<QMTimer> dialogClose_;
  std::unique_ptr<QMTimer> hideWindow_;
  RenderView rendererView_;
  QMProjectionVideoState video_;
};

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORLAYOUTCONTROLLER_H
