// The one owner of the meeting library's auxiliary windows: one parent
// window (the meeting window, or the multi-projector window) and one window
// controller per kind, created by the first request for that kind and kept
// for the life of the process, whatever later requests pass.
//
// Attached shows (the phone call-in tip, the enter-name window) make the
// window a child of the parent, centred on it, and bring it to the front;
// without a parent the window keeps its place. The dialog request is always
// queued on the main queue, also from the main thread; the other shows and
// closes run at once on the main thread and are handed to the main queue
// from any other. A close for a kind never shown does nothing.
//
// Thread safety: the operations below may be called from any thread
// (parentWindow and the controller getters belong to the main thread).
#ifndef QMVIEWS_QMWINDOWMANAGER_H
#define QMVIEWS_QMWINDOWMANAGER_H

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qmsdk/qmlifetime.h"
#include "qmviews/qmtoastdialog.h"
#include "uikit/geometry.h"
#include "uikit/shared.h"
#include "uikit/window.h"

class QMEnterNameWindowController;

class QMWindowManager {
 public:
  using Block = std::function<void()>;
  // The name store of the enter-name window: true when the name was kept.
  using NameStore = std::function<bool(const std::string& name)>;

  // The process's manager (created on first use, on the main thread).
  static QMWindowManager* sharedInstance();

  // A manager of its own (tests); names go to store, the user settings'
  // stored name without one.
  explicit QMWindowManager(NameStore store = NameStore());
  ~QMWindowManager();
  QMWindowManager(const QMWindowManager&) = delete;
  QMWindowManager& operator=(const QMWindowManager&) = delete;

  // The parent of every window shown afterwards; windows already attached
  // stay where they are. Not owned. REQUIRES: the main thread.
  void parentWindowInit(uikit::Window* window);
  uikit::Window* parentWindow() const { return parentWindow_; }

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
  void closeToastDialog();

  // The phone call-in tip.
  void showToastTipsWindow();
  void closeToastTipsWindow();

  // Asks for the display name the meeting shows for this user. Confirming a
  // name (blanks trimmed; an empty one is not accepted) stores it; cancelling
  // or closing the window stores nothing. Either way completion runs once,
  // on the main thread, after the window has closed. A request while the
  // window is up waits for the same answer.
  void showEnterNameDialogWithCompletionHandler(Block completion);
  void closeEnterNameDialog();

  // The controllers, null until their kind's first show. REQUIRES: the main
  // thread.
  QMToastDialogWindowController* toastDialogWindowController() const {
    return toastDialogWindowController_.get();
  }
  QMToastTipsWindowController* toastTipsWindowController() const {
    return toastTipsWindowController_.get();
  }
  QMEnterNameWindowController* enterNameWindowController() const {
    return enterNameWindowController_.get();
  }

  // Steps 3 to 5 of every attached show: a child of the parent, centred on
  // it (origin, when given, instead), then in front.
  void attachedShow(uikit::WindowController& controller,
                    std::optional<uikit::Point> origin = std::nullopt);
  // A window's frame and its placement, in screen coordinates.
  static uikit::Rect windowFrame(const uikit::Window* window);
  static void setWindowOrigin(uikit::Window* window, uikit::Point origin);

 private:
  NameStore store_;
  QPointer<uikit::Window> parentWindow_;
  std::unique_ptr<QMToastDialogWindowController> toastDialogWindowController_;
  std::unique_ptr<QMToastTipsWindowController> toastTipsWindowController_;
  std::unique_ptr<QMEnterNameWindowController> enterNameWindowController_;
  // The completions waiting for the enter-name window's one answer.
  std::vector<Block> pendingNames_;
  QMLifetime lifetime_;

  // ---- The meeting's settings, background, better-performance,
  // share-notice, screen-recording and full-screen windows (defined in
  // qmauxwindows.cpp). Shows and closes run on the main thread, handed there
  // from any other; a close for a window never shown does nothing.
 public:
  using ConferenceManager = std::shared_ptr<class QMConferenceManagerProtocol>;
  using HostDelegate = std::shared_ptr<class QMViewsHostDelegate>;
  void showSettingWindowWithConferenceManager(ConferenceManager manager, HostDelegate delegate);
  void closeSettingWindow();
  void settingVideoViewInitWithConferenceManager(ConferenceManager manager);
  void showBackgroundBlurWindowWithConferenceManager(ConferenceManager manager,
                                                     HostDelegate eventDelegate);
  void closeBackgroundBlurWindow();
  void settingBackgroundBlurWindowInitWithConferenceManager(ConferenceManager manager,
                                                            HostDelegate eventDelegate);
  void showToastSubTitleBetterWindow();
  void closeToastSubTitleBetterWindow();
  // The name of the first request is kept for the life of the process.
  void showShareNotifyWindowWithDisplayName(const std::optional<std::string>& displayName);
  void closeShareNotifyWindow();
  void showScreenRecordingDialog();
  void closeScreenRecordingDialog();
  // h: the height, from the parent's bottom, of the strip's centre line.
  void showFullScreenHiddenWindow(int32_t h);
  void showFullScreenShowWindow();
  void closeFullScreenShowHiddenWindow();
  // The controllers, null until their window's first show. REQUIRES: the
  // main thread.
  class QMSettingWindowController* settingWindowController() const;
  class QMBackgroundBlurWindowController* backgroundBlurWindowController() const;
  class QMToastSubtitleBetterWindowController* toastSubtitleBetterWindowController() const;
  class QMShareNotifyWindowController* shareNotifyWindowController() const;
  class QMScreenRecordingWindowController* screenRecordingWindowController() const;
  class QMFullScreenShowHiddenWindowController* fullScreenShowHiddenWindowController() const;

 private:
  struct AuxWindows;
  AuxWindows& aux();
  std::shared_ptr<AuxWindows> aux_;

  // ---- The call-room window. Its controller lives in the participants
  // library, above this one, which registers the maker at load time.
 public:
  static constexpr const char* kCallRoomNibName = "QMCallRoomWindowController";
  // The conference service (declared here; the views do not include it).
  using CallRoomManager = std::weak_ptr<class QMConferenceManagerProtocol>;
  class CallRoomWindowController : public uikit::WindowController {
   public:
    // Once, after creation: the window's look.
    virtual void setupView() = 0;
    // Every show: the meeting to list, with every listed room ticked afresh.
    virtual void showWithConferenceManager(const CallRoomManager& manager) = 0;
  };
  using CallRoomFactory = std::function<std::unique_ptr<CallRoomWindowController>(
      const std::string& nibName, const CallRoomManager& manager)>;
  // Replaces any earlier maker; an empty one removes it. REQUIRES: the main
  // thread.
  static void registerCallRoomFactory(CallRoomFactory factory);
  // Creates the controller on first use (logged and skipped while no maker
  // is registered), hands it this meeting's service, then the attached show.
  // The earlier meeting's service is never kept: each show passes its own.
  void showCallRoomDialogWithConferenceManager(const CallRoomManager& manager);
  // Closes the window; the controller stays for the next show.
  void closeCallRoomWindow();
  CallRoomWindowController* callRoomWindowController() const {
    return callRoomWindowController_.get();
  }

 private:
  std::unique_ptr<CallRoomWindowController> callRoomWindowController_;

  // ---- The multi-room projection's sharing bar, invite and confirmation
  // windows. Their controllers live in the multiprojector library, above
  // this one, which registers one maker for the three at load time. They are
  // placed by their own controllers (never attached to the parent). Every
  // show binds the caller's service; the controllers stay for the process.
 public:
  using MultiProjectorManager = std::shared_ptr<class QMConferenceManagerProtocol>;
  using MultiProjectorFeeds = std::vector<std::shared_ptr<class QMFeedClient>>;
  class MultiProjectorWindows {
   public:
    virtual ~MultiProjectorWindows() = default;
    virtual void showMultiProjectorView(const MultiProjectorManager& manager) = 0;
    virtual void closeMultiProjectorView() = 0;
    virtual void showMultiProjectorInviteDialog(const MultiProjectorManager& manager) = 0;
    virtual void closeMultiProjectorInviteDialog() = 0;
    virtual void showMultiProjectorConfirmDialog(const MultiProjectorManager& manager,
                                                 const MultiProjectorFeeds& list,
                                                 bool selectedDefault, bool roomBusy,
                                                 bool openAudio) = 0;
    virtual void closeMultiProjectorConfirmDialog() = 0;
  };
  using MultiProjectorFactory =
      std::function<std::unique_ptr<MultiProjectorWindows>(QMWindowManager& manager)>;
  // Replaces any earlier maker; an empty one removes it. REQUIRES: the main
  // thread.
  static void registerMultiProjectorFactory(MultiProjectorFactory factory);
  // Shows and closes run on the main thread, handed there from any other;
  // without a maker a show is logged and skipped, and a close for a window
  // never shown does nothing.
  void showMultiProjectorViewWithManager(const MultiProjectorManager& manager);
  void closeMultiProjectorView();
  void showMultiProjectorInviteDialogWithManager(const MultiProjectorManager& manager);
  void closeMultiProjectorInviteDialog();
  void showMultiProjectorConfirmDialogWithManager(const MultiProjectorManager& manager,
                                                  const MultiProjectorFeeds& list,
                                                  bool shouleSelectedDefault, bool isRoomBusyStatus,
                                                  bool isOpenAudio);
  void closeMultiProjectorConfirmDialog();
  // Null until the first show. REQUIRES: the main thread.
  MultiProjectorWindows* multiProjectorWindows() const { return multiProjectorWindows_.get(); }

 private:
  MultiProjectorWindows* makeMultiProjectorWindows();
  std::unique_ptr<MultiProjectorWindows> multiProjectorWindows_;
};

#endif  // QMVIEWS_QMWINDOWMANAGER_H
