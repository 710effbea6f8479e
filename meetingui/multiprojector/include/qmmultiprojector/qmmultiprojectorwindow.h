// The multi-projector window's widgets: the borderless window with its
// rounded mask, the content (header, loading view, video view, hub, viewer
// list), the hub bar, the viewer list and the more menu. They draw the
// logic of qmmultiprojectorlayoutcontroller.h and qmmultiprojectorhub.h.
//
// REQUIRES: the main thread.
#ifndef QMMULTIPROJECTOR_QMMULTIPROJECTORWINDOW_H
#define QMMULTIPROJECTOR_QMMULTIPROJECTORWINDOW_H

#include <QenMeetingUISDK/QMMultiProjectorWindowController.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qmmultiprojector/qmmultiprojectorhub.h"
#include "qmmultiprojector/qmmultiprojectorlayoutcontroller.h"
#include "qmmultiprojector/qmmultiprojectorview.h"
#include "qmsdk/qmlifetime.h"
#include "qmviews/qmbuttons.h"
#include "qmviews/qmpopoverviewmanager.h"
#include "qmviews/qmroundviews.h"
#include "qmviews/qmview.h"
#include "uikit/controls.h"
#include "uikit/window.h"

// Only the name is needed here, because the service is held and passed by std::shared_ptr. Code
// that calls methods on it has to include the protocol's own header.
class QMConferenceManagerProtocol;

// Borderless whatever is asked, clear, its content masked to a 20-point
// radius.
class QMMultiProjectorWindow : public uikit::Window {
 public:
  explicit QMMultiProjectorWindow(uikit::Size size);
  void setBorderless(bool) { uikit::Window::setBorderless(true); }
  bool canBecomeKeyWindow() const { return true; }
  // Holds a single handler: a second call replaces the first, and an empty function removes it.
  void setResizeHandler(std::function<void()> handler) { resized_ = std::move(handler); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::function<void()> resized_;
};

namespace uikit {
class ImageView;
}

// The hub controller comes in by reference and is not kept as a member. The audio flag is
// therefore the view's own copy, and a change of the meeting's audio state has to be passed on
// through setIsOpenAudioMeeting.
class QMMultiProjectorHubView : public QMView {
 public:
  QMMultiProjectorHubView(QMMultiProjectorHubViewController& hub, QWidget* parent);
  void setIsOpenAudioMeeting(bool open);
  bool isOpenAudioMeeting() const { return isOpenAudioMeeting_; }
  void updateSubViewsLoc();

  QMRoundView* shareBackView = nullptr;
  QMRoundView* fullScreenBackView = nullptr;
  QMRoundView* exitBackView = nullptr;
  uikit::Label* shareScreenLabel = nullptr;
  uikit::Label* fullScreenLabel = nullptr;
  uikit::Label* exitMeetingLabel = nullptr;
  uikit::Label* memberCountLabel = nullptr;
  NXFancyButton* moreButton = nullptr;
  NXFancyButton* memberButton = nullptr;
  QMView* topLine = nullptr;
  // The round buttons' pictures.
  uikit::ImageView* shareImageView = nullptr;
  uikit::ImageView* fullScreenImageView = nullptr;
  uikit::ImageView* exitImageView = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool isOpenAudioMeeting_ = false;
};

class QMMultiProjectorViewerListView : public QMView {
 public:
  QMMultiProjectorViewerListView(QMMultiProjectorViewerListViewController& list, QWidget* parent);
  void reloadData();
  uikit::Label* onlineTextLabel = nullptr;
  // The rows' views, in order; the sharing icon shows on the owner's.
  std::vector<QWidget*> rows;
  std::vector<uikit::Label*> shareIcons;

 private:
  // A reference cannot be rebound or become null, so the controller has to outlive this view. The
  // window controller declares viewerList_ before window_, which gives that order on destruction.
  QMMultiProjectorViewerListViewController& list_;
  QWidget* body_ = nullptr;
};

// The hub's more popover: help, about and feedback, only about for others
// than staff (138 × 58).
class QMMultiProjectorMoreViewController : public QMPopoverContentViewController {
 public:
  static constexpr const char* kClassName = "QMMultiProjectorMoreViewController";
  QMMultiProjectorMoreViewController(const std::string& nibName, std::shared_ptr<QMBundle> bundle);
  void updateSubViewLayout();
  void helpButtonPressed();
  void feedBackPressed();
  // The application name the about panel shows.
  std::string showAboutPanel();

  NXFancyButton* helpGuidButton = nullptr;
  NXFancyButton* aboutButton = nullptr;
  NXFancyButton* feedbackButton = nullptr;
  QMRoundView* helpRoundView = nullptr;
  QMRoundView* aboutRoundView = nullptr;
  QMRoundView* feedRoundView = nullptr;

 protected:
  void loadView() override;
};

// Ties one projection together: the service, the three controllers that hold the logic, and the
// window whose widgets draw them. Service, layout and hub are shared pointers, so others may keep
// them alive longer; the viewer list and the window belong to this object alone.
class QMMultiProjectorWindowControllerImpl {
 public:
  // All three strings may be missing. The uuid stays optional, so a missing one can still be told
  // from an empty one; mode and project id are stored as plain strings, where that difference is
  // lost.
  QMMultiProjectorWindowControllerImpl(const std::optional<std::string>& uuid,
                                       const std::optional<std::string>& clientMode, bool withAudio,
                                       const std::optional<std::string>& projectId);
  ~QMMultiProjectorWindowControllerImpl();

  void windowDidLoad();
  // Runs on each new service before its join (tests give it their doubles).
  using ServicePreparer = std::function<void(const std::shared_ptr<QMConferenceManagerProtocol>&)>;
  // Static, so one preparer serves every controller. It has to be set before the controller whose
  // service it should prepare makes that service.
  static void setServicePreparer(ServicePreparer preparer);
  bool windowShouldClose();
  void setFullScreen(bool full);
  bool isFullScreen() const;

  const std::string& clientMode() const { return clientMode_; }
  const std::string& projectId() const { return projectId_; }
  const std::optional<std::string>& conferenceUuid() const { return conferenceUuid_; }
  bool openAudioInit() const { return openAudioInit_; }
  bool hidesOnDeactivate() const { return hidesOnDeactivate_; }

  // Returns a reference to the member. A caller that needs the service beyond this controller's
  // life has to copy the shared pointer.
  const std::shared_ptr<QMConferenceManagerProtocol>& multiProjectorManager() const {
    return service_;
  }
  // This accessor, hub() and viewerList() dereference their pointers without a check, so they may
  // be called only once the controllers exist. The window and view accessors return plain pointers
  // instead, which can be null.
  QMMultiProjectorLayoutViewController& layout() const { return *layout_; }
  QMMultiProjectorHubViewController& hub() const { return *hub_; }
  QMMultiProjectorViewerListViewController& viewerList() const { return *viewerList_; }
  // The pointer is borrowed: the unique_ptr keeps ownership, so callers must not delete the window
  // or hold the pointer past this object.
  QMMultiProjectorWindow* window() const { return window_.get(); }
  QMMultiProjectorView* videoView() const { return videoView_; }
  QMMultiProjectorHubView* hubView() const { return hubView_; }
  QMMultiProjectorViewerListView* viewerListView() const { return viewerListView_; }
  uikit::Label* meetingTitle() const { return meetingTitle_; }
  QMView* loadingView() const { return loadingView_; }
  QMView* contentView() const { return contentView_; }
  QMView* bottemView() const { return bottemView_; }
  NXFancyButton* closeButton() const { return closeButton_; }

 private:
  void changeViewForFullScreen(bool full);

  std::optional<std::string> conferenceUuid_;
  std::string clientMode_;
  std::string projectId_;
  bool openAudioInit_ = false;
  bool hidesOnDeactivate_ = false;
  bool fullScreen_ = false;
  // Members are destroyed in reverse order of declaration. The window goes first, then the viewer
  // list, hub and layout, and this reference to the service last. Moving window_ above the
  // controllers would leave its views with references to destroyed objects.
  std::shared_ptr<QMConferenceManagerProtocol> service_;
  std::shared_ptr<QMMultiProjectorLayoutViewController> layout_;
  std::shared_ptr<QMMultiProjectorHubViewController> hub_;
  std::unique_ptr<QMMultiProjectorViewerListViewController> viewerList_;
  std::unique_ptr<QMMultiProjectorWindow> window_;
  // This and the following plain pointers own nothing and start null, so code that can run before
  // the window is built has to check them.
  QMView* root_ = nullptr;
  uikit::Label* meetingTitle_ = nullptr;
  NXFancyButton* closeButton_ = nullptr;
  QMView* loadingView_ = nullptr;
  QMView* contentView_ = nullptr;
  QMView* bottemView_ = nullptr;
  QMMultiProjectorView* videoView_ = nullptr;
  QMMultiProjectorHubView* hubView_ = nullptr;
  QMMultiProjectorViewerListView* viewerListView_ = nullptr;
  // Declared last and therefore destroyed first, while the window and the controllers still exist.
  QMLifetime lifetime_;
};

#endif  // QMMULTIPROJECTOR_QMMULTIPROJECTORWINDOW_H
